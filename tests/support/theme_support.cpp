#include "support/theme_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <algorithm>
#include <cstdlib>

#include "widgets/theme.h"

namespace testsupport {

void setLiveTheme(bool dark)
{
    Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::content, dark));
    QCoreApplication::processEvents();
}

namespace {

// The number of pixels that differ visibly between two drawings.
qint64 differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size()) return qint64(a.width()) * a.height();
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differ = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                    std::abs(qBlue(p[col]) - qBlue(q[col]))});
            if (d > 40) ++differ;
        }
    }
    return differ;
}

QString describeWidget(const QWidget *w)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    if (text.isEmpty()) text = w->accessibleName();
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) out += QStringLiteral("#") + w->objectName();
    if (!text.isEmpty()) out += QStringLiteral(" \"") + text.left(40) + QStringLiteral("\"");
    return out;
}

bool sameColours(const QWidget *a, const QWidget *b)
{
    static const QPalette::ColorRole roles[] = {QPalette::Window, QPalette::WindowText, QPalette::Base,
                                               QPalette::Text, QPalette::Button, QPalette::ButtonText,
                                               QPalette::PlaceholderText, QPalette::Highlight};
    for (QPalette::ColorRole role : roles)
        if (a->palette().color(QPalette::Active, role) != b->palette().color(QPalette::Active, role)) return false;
    return a->styleSheet() == b->styleSheet();
}

} // namespace

QStringList themeDifferences(QWidget *live, QWidget *fresh)
{
    // The window shown last has the focus, and a focused field draws
    // otherwise: compare both without.
    if (QWidget *focused = QApplication::focusWidget()) focused->clearFocus();
    QCoreApplication::processEvents();
    QStringList out;
    QList<QWidget *> a = live->findChildren<QWidget *>();
    QList<QWidget *> b = fresh->findChildren<QWidget *>();
    a.prepend(live);
    b.prepend(fresh);
    if (a.size() != b.size()) {
        out << QStringLiteral("the pages differ in shape (%1 and %2 widgets)").arg(a.size()).arg(b.size());
        return out;
    }
    // Colours set on a widget are inherited below it: the one to blame is
    // the topmost that differs. Drawn pixels add up upwards: the one to
    // blame is the deepest.
    QList<int> drawn;
    // A few pixels may differ for a text cursor's blink; a colour that
    // stayed behind covers far more.
    constexpr qint64 kTolerance = 40;
    const bool drawnAlike = differingPixels(live->grab().toImage(), fresh->grab().toImage()) <= kTolerance;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i]->metaObject() != b[i]->metaObject() || !a[i]->isVisibleTo(live)) continue;
        if (!sameColours(a[i], b[i])) {
            const int parent = int(a.indexOf(a[i]->parentWidget()));
            if (parent < 0 || sameColours(a[parent], b[parent]))
                out << describeWidget(a[i]) + QStringLiteral(" (colours)");
            continue;
        }
        if (!drawnAlike && a[i]->size() == b[i]->size() && !a[i]->size().isEmpty() &&
            differingPixels(a[i]->grab().toImage(), b[i]->grab().toImage()) > kTolerance)
            drawn << i;
    }
    for (int i : std::as_const(drawn)) {
        bool deepest = true;
        for (int j : std::as_const(drawn))
            if (j != i && a[i]->isAncestorOf(a[j])) deepest = false;
        if (deepest) out << describeWidget(a[i]) + QStringLiteral(" (drawing)");
    }
    return out;
}

} // namespace testsupport

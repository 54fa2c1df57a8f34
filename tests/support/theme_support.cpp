#include "support/theme_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "common/color/contrast.h"
#include "support/test_support.h"
#include "widgets/animation.h"
#include "widgets/form_field.h"
#include "widgets/theme.h"
#include "widgets/scroll_behavior.h"
#include "widgets/themed_label.h"

#include <QHash>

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

// The colour that covers most of rect in image, the text's own left out
// (a big bold word can cover more of its box than the background); the
// text's colour when nearly nothing else is there.
QColor backgroundBehind(const QImage &image, const QRect &rect, const QColor &text)
{
    QHash<QRgb, int> counts;
    const QRect r = rect.intersected(image.rect());
    int total = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            ++total;
            const QRgb px = line[x];
            if (std::max({std::abs(qRed(px) - text.red()), std::abs(qGreen(px) - text.green()),
                          std::abs(qBlue(px) - text.blue())}) <= 8)
                continue;
            ++counts[px | 0xFF000000u];
        }
    }
    int others = 0;
    for (int n : std::as_const(counts)) others += n;
    if (others * 10 < total) return text;
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

QColor over(const QColor &fg, const QColor &bg)
{
    const double a = fg.alphaF();
    return QColor::fromRgbF(float(fg.redF() * a + bg.redF() * (1 - a)), float(fg.greenF() * a + bg.greenF() * (1 - a)),
                            float(fg.blueF() * a + bg.blueF() * (1 - a)));
}

} // namespace

QStringList unreadableTexts(QWidget *root, const QStringList &allowed)
{
    QCoreApplication::processEvents();
    const QImage image = root->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double scale = image.width() / std::max(1.0, double(root->width()));
    QStringList out;
    const QList<QLabel *> labels = root->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->text().trimmed().isEmpty() || !label->isVisibleTo(root) || !label->isEnabled()) continue;
        bool asTold = false;
        for (const QWidget *w = label; w && w != root && !asTold; w = w->parentWidget())
            asTold = !w->objectName().isEmpty() && allowed.contains(w->objectName());
        if (asTold) continue;
        // Only what shows: a label scrolled half out of its view is judged
        // on the part in it.
        const QRect shown = label->visibleRegion().boundingRect();
        if (shown.isEmpty()) continue;
        const QRect visible = QRect(label->mapTo(root, shown.topLeft()), shown.size()).intersected(root->rect());
        if (visible.isEmpty()) continue;
        const QRect pixels(visible.topLeft() * scale, visible.size() * scale);
        const QColor ink = label->palette().color(QPalette::Active, label->foregroundRole());
        const QColor bg = backgroundBehind(image, pixels, QColor::fromRgb(ink.rgb()));
        const QColor fg = over(ink, bg);
        const QFont font = label->font();
        const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
        const bool large = px >= 24 || (px >= 18.66 && font.weight() >= QFont::Bold);
        const double ratio = color::contrastRatio(fg, bg);
        if (ratio + 0.005 < (large ? 3.0 : 4.5))
            out << QStringLiteral("%1 %2 on %3 (%4:1)")
                       .arg(describeWidget(label), fg.name(), bg.name(), QString::number(ratio, 'f', 2));
    }
    return out;
}

QStringList cutTexts(QWidget *root)
{
    QStringList out;
    QList<QLabel *> labels = root->findChildren<QLabel *>();
    if (auto *self = qobject_cast<QLabel *>(root)) labels.prepend(self);
    for (QLabel *label : std::as_const(labels)) {
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull()) continue;
        if (const auto *themed = qobject_cast<ThemedLabel *>(label); themed && themed->isElided()) continue;
        const bool plain = label->textFormat() == Qt::PlainText ||
                           (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
        if (!plain) continue;
        int needed = 0;
        for (const QString &line : label->text().split(QLatin1Char('\n')))
            needed = std::max(needed, label->fontMetrics().horizontalAdvance(line));
        const int has = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
        if (needed > has + 1)
            out << QStringLiteral("%1 needs %2, has %3").arg(describeWidget(label)).arg(needed).arg(has);
    }
    QList<QAbstractButton *> buttons = root->findChildren<QAbstractButton *>();
    if (auto *self = qobject_cast<QAbstractButton *>(root)) buttons.prepend(self);
    for (QAbstractButton *button : std::as_const(buttons)) {
        if (!button->isVisible() || button->text().isEmpty()) continue;
        // A strip of tabs shares its width out and elides the labels itself.
        if (button->parentWidget() && button->parentWidget()->inherits("TabStrip")) continue;
        // A button's size hint is its label's width with its padding.
        const int needed = button->sizeHint().width();
        if (button->width() + 1 < needed)
            out << QStringLiteral("%1 needs %2, has %3").arg(describeWidget(button)).arg(needed).arg(button->width());
    }
    // The hint of an empty text box: a form's field wraps it and must be
    // tall enough for the lines it fills at least; any other box shows it
    // on one line.
    QList<QLineEdit *> edits = root->findChildren<QLineEdit *>();
    if (auto *self = qobject_cast<QLineEdit *>(root)) edits.prepend(self);
    for (QLineEdit *edit : std::as_const(edits)) {
        if (!edit->isVisible() || !edit->text().isEmpty() || edit->placeholderText().isEmpty()) continue;
        QStyleOptionFrame panel;
        panel.initFrom(edit);
        panel.rect = edit->rect();
        panel.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, edit) : 0;
        const QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &panel, edit)
                               .marginsRemoved(edit->textMargins());
        // QLineEdit keeps 2 px free at each side.
        const int has = std::max(1, room.width() - 4);
        const QFontMetrics metrics = edit->fontMetrics();
        const int needed = metrics.horizontalAdvance(edit->placeholderText());
        const QString name = QStringLiteral("hint \"%1\"").arg(edit->placeholderText());
        if (qobject_cast<FieldEdit *>(edit)) {
            const int lines = (needed + has - 1) / has;
            if (room.height() + 1 < lines * metrics.height())
                out << QStringLiteral("%1 needs %2 lines (%3 px), has %4 px")
                           .arg(name).arg(lines).arg(lines * metrics.height()).arg(room.height());
        } else if (needed > has + 1) {
            out << QStringLiteral("%1 needs %2, has %3").arg(name).arg(needed).arg(has);
        }
    }
    return out;
}

// Endless animations (spinners) held at their start: two pages built at
// other moments show them at other angles.
static void holdRepeatingAnimations(QWidget *root)
{
    for (AnimationController *c : root->findChildren<AnimationController *>())
        if (c->isRepeating()) {
            c->stop();
            c->setValue(0);
        }
}

QStringList themeDifferences(QWidget *live, QWidget *fresh)
{
    holdRepeatingAnimations(live);
    holdRepeatingAnimations(fresh);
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

QStringList unseenFocus(QWidget *root, const QStringList &ringedInside)
{
    QWidget *window = root->window();
    QStringList out;
    // Only an active window's widgets take the focus.
    if (!window->isActiveWindow()) {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window)) return {QStringLiteral("the window never became active")};
    }
    // Drawing runs the event loop, where a page may rebuild itself.
    QList<QPointer<QWidget>> all;
    for (QWidget *w : root->findChildren<QWidget *>()) all << w;
    all.prepend(root);
    const auto drawing = [window](const QRect &box) {
        QCoreApplication::processEvents();
        // A box that moves to its new look over a time (a field's outline)
        // is drawn once it has arrived.
        QTest::qWaitFor(
            [window] {
                for (AnimationController *c : AnimationRuns::instance().finite())
                    if (c->host() && c->host()->window() == window && c->isTicking()) return false;
                return true;
            },
            kWaitLimitMs);
        return window->grab(box).toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (const QPointer<QWidget> &guarded : std::as_const(all)) {
        QWidget *w = guarded.data();
        if (!w || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isVisible() || !w->isEnabled()) continue;
        // A frameless scroll area is covered by what it shows: a Tab stop
        // that can never show it has the focus, unless it draws a ring.
        if (const auto *scroll = qobject_cast<QScrollArea *>(w);
            scroll && scroll->frameShape() == QFrame::NoFrame && !scroll->property(kScrollsWithKeyboard).toBool()) {
            out << QStringLiteral("%1 (a frameless scroll area)").arg(describeWidget(w));
            continue;
        }
        if (w->visibleRegion().boundingRect() != w->rect()) continue;
        // Under something else (a notice, an open sheet): not seen either way.
        if (QWidget *top = window->childAt(w->mapTo(window, w->rect().center())); top && top != w && !w->isAncestorOf(top))
            continue;
        std::optional<qint64> measured;
        qint64 changed = 0;
        QRect shown;
        bool gone = false;
        for (int attempt = 0; attempt < 5 && !measured; ++attempt) {
            const QRect placed(w->mapTo(window, QPoint(0, 0)), w->size());
            // Past the window's edge (a page laid out taller than its window).
            if (!window->rect().contains(placed)) {
                gone = true;
                break;
            }
            // Where the focus is drawn: the box of a field whose line it is,
            // the indicator and label of a check box.
            shown = placed;
            // (Only close above it: a dialog that starts on its current option
            // hands its focus to that option, and draws none of its own.)
            int depth = 0;
            for (QWidget *p = w->parentWidget(); p && p != window && depth < 2; p = p->parentWidget(), ++depth)
                if (p->focusProxy() == w) shown = QRect(p->mapTo(window, QPoint(0, 0)), p->size());
            if (auto *check = qobject_cast<QCheckBox *>(w)) {
                QStyleOptionButton option;
                option.initFrom(check);
                option.text = check->text();
                option.iconSize = check->iconSize();
                const QRect ring = check->style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, check);
                shown = QRect(check->mapTo(window, ring.topLeft()), ring.size());
            }
            const QRect box = shown.adjusted(-3, -3, 3, 3).intersected(window->rect());
            if (QWidget *focus = QApplication::focusWidget()) focus->clearFocus();
            const QImage without = drawing(box);
            w->setFocus(Qt::TabFocusReason);
            if (!w->hasFocus()) {
                gone = true;
                break;
            }
            const QImage with = drawing(box);
            // The page rebuilt itself meanwhile (new data, a theme change): the
            // control drawn is gone.
            if (!guarded || !w->isVisible() || !w->hasFocus()) {
                gone = true;
                break;
            }
            w->clearFocus();
            // It moved while drawn (a text above it laid out anew): again.
            if (QRect(w->mapTo(window, QPoint(0, 0)), w->size()) != placed || with.size() != without.size()) continue;
            if (const QString dir = qEnvironmentVariable("DOVRIN_FOCUS_SHOTS"); !dir.isEmpty()) {
                static int n = 0;
                with.save(QStringLiteral("%1/%2-%3-with.png").arg(dir).arg(++n).arg(w->metaObject()->className()));
                without.save(QStringLiteral("%1/%2-%3-without.png").arg(dir).arg(n).arg(w->metaObject()->className()));
            }
            changed = 0;
            for (int y = 0; y < with.height(); ++y) {
                const auto *a = reinterpret_cast<const QRgb *>(without.constScanLine(y));
                const auto *b = reinterpret_cast<const QRgb *>(with.constScanLine(y));
                for (int x = 0; x < with.width(); ++x)
                    if (a[x] != b[x] && color::contrastRatio(QColor::fromRgb(a[x]), QColor::fromRgb(b[x])) >= 3.0) ++changed;
            }
            measured = changed;
        }
        if (gone) continue;
        if (!measured) {
            out << QStringLiteral("%1 (kept moving while drawn)").arg(describeWidget(w));
            continue;
        }
        changed = *measured;
        // A one-pixel ring all round, less what rounded corners and
        // smoothing cut.
        const qint64 outline = 2 * (qint64(shown.width()) + shown.height()) * 9 / 10;
        const bool inside = ringedInside.contains(QString::fromLatin1(w->metaObject()->className()));
        if (inside ? changed == 0 : changed < outline)
            out << QStringLiteral("%1 (%2 of %3 pixels)").arg(describeWidget(w)).arg(changed).arg(outline);
    }
    return out;
}

} // namespace testsupport

#include "support/test_support.h"

#include <QAccessible>
#include <QImage>
#include <QStandardPaths>
#include <QWidget>

namespace testsupport {

QString toolsDir()
{
    return QStringLiteral(DOVRIN_TOOLS_DIR);
}

QString sourceDir()
{
    return QStringLiteral(DOVRIN_SOURCE_DIR);
}

void prepareEnvironment()
{
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

double drawnLightness(QWidget &widget)
{
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return 0;
    double sum = 0;
    qint64 count = 0;
    // Every fourth pixel each way is plenty for a mean.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            sum += QColor(image.pixel(x, y)).lightnessF();
            ++count;
        }
    }
    return count ? sum / double(count) : 0;
}

QStringList namelessControls(QWidget *root)
{
    QStringList out;
    const auto reachable = [root](QWidget *w) {
        return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(root);
    };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!reachable(w)) continue;
        // A scroll area's viewport or a line edit inside a spin box takes
        // focus for its owner, which carries the name.
        if (w->focusProxy()) continue;
        QString name = w->accessibleName();
        if (name.isEmpty()) {
            if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w))
                name = iface->text(QAccessible::Name);
        }
        if (name.trimmed().isEmpty()) {
            QString what = QString::fromLatin1(w->metaObject()->className());
            if (!w->objectName().isEmpty()) what += QLatin1Char('#') + w->objectName();
            out << what;
        }
    }
    return out;
}

ScopedXdgDirs::ScopedXdgDirs(const QString &root)
    : m_config(qgetenv("XDG_CONFIG_HOME")), m_cache(qgetenv("XDG_CACHE_HOME"))
{
    qputenv("XDG_CONFIG_HOME", root.toUtf8() + "/xdg-config");
    qputenv("XDG_CACHE_HOME", root.toUtf8() + "/xdg-cache");
}

ScopedXdgDirs::~ScopedXdgDirs()
{
    const auto restore = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("XDG_CONFIG_HOME", m_config);
    restore("XDG_CACHE_HOME", m_cache);
}

} // namespace testsupport

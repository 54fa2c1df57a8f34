#include "support/test_support.h"

#include <QAccessible>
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

} // namespace testsupport

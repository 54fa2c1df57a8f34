/*
 * Keeps one menu for the object's whole life and makes the tray icon the first time an image is
 * set. setContextMenu refills that menu in place, so an existing icon shows the new entries
 * without being touched. Removing the icon only hides it, and the next setIcon reuses the same
 * object.
 */
#include "widgets/platform/qt_tray_control.h"

#include <QAction>

namespace platform {

QtTrayControl::QtTrayControl(QObject *parent) : TrayControl(parent), m_menu(std::make_unique<QMenu>()) {}

QtTrayControl::~QtTrayControl()
{
    // The icon is a child object, deleted after the members, so it would otherwise outlive the
    // menu it points to.
    if (m_icon) m_icon->setContextMenu(nullptr);
}

QSystemTrayIcon *QtTrayControl::ensureIcon()
{
    if (m_icon) return m_icon;
    // Made when first shown, after the first frame: the platform's tray
    // waits for the session bus.
    m_icon = new QSystemTrayIcon(this);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) Q_EMIT iconMouseDown();
        else if (reason == QSystemTrayIcon::Context) Q_EMIT iconRightMouseDown();
    });
    return m_icon;
}

QCoro::Task<> QtTrayControl::setContextMenu(QList<TrayMenuItem> items)
{
    m_menu->clear();
    for (const auto &item : items) {
        if (item.kind == TrayMenuKind::separator) {
            m_menu->addSeparator();
            continue;
        }
        QString text = item.label;
        // A single ampersand marks a shortcut letter in a menu; doubled, "A&B" becomes "A&&B" and
        // shows as given.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = m_menu->addAction(text);
        action->setObjectName(item.labelKey);
        action->setEnabled(!item.disabled);
        if (item.kind == TrayMenuKind::checkbox) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        // The callback and id are captured by copy, since items is gone by the time of a click.
        connect(action, &QAction::triggered, this, [this, run = item.action, id = item.id] {
            if (run) run();
            Q_EMIT menuItemClicked(id);
        });
    }
    co_return;
}

QCoro::Task<> QtTrayControl::removeIcon()
{
    if (m_icon) m_icon->hide();
    co_return;
}

QCoro::Task<> QtTrayControl::setIcon(QString assetPath)
{
    m_iconAssetPath = assetPath;
    QSystemTrayIcon *icon = ensureIcon();
    icon->setIcon(QIcon(QStringLiteral(":/") + assetPath));
    icon->setContextMenu(m_menu.get());
    if (QSystemTrayIcon::isSystemTrayAvailable()) icon->show();
    co_return;
}

} // namespace platform

#include "widgets/platform/qt_tray_control.h"

#include <QAction>

namespace platform {

QtTrayControl::QtTrayControl(QObject *parent)
    : TrayControl(parent), m_menu(std::make_unique<QMenu>()), m_icon(new QSystemTrayIcon(this))
{
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) Q_EMIT iconMouseDown();
        else if (reason == QSystemTrayIcon::Context) Q_EMIT iconRightMouseDown();
    });
}

QtTrayControl::~QtTrayControl()
{
    m_icon->setContextMenu(nullptr);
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
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = m_menu->addAction(text);
        action->setObjectName(item.labelKey);
        action->setEnabled(!item.disabled);
        if (item.kind == TrayMenuKind::checkbox) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        connect(action, &QAction::triggered, this, [this, run = item.action, id = item.id] {
            if (run) run();
            Q_EMIT menuItemClicked(id);
        });
    }
    co_return;
}

QCoro::Task<> QtTrayControl::removeIcon()
{
    m_icon->hide();
    co_return;
}

QCoro::Task<> QtTrayControl::setIcon(QString assetPath)
{
    m_iconAssetPath = assetPath;
    m_icon->setIcon(QIcon(QStringLiteral(":/") + assetPath));
    m_icon->setContextMenu(m_menu.get());
    if (QSystemTrayIcon::isSystemTrayAvailable()) m_icon->show();
    co_return;
}

} // namespace platform

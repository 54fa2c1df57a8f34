#pragma once
// The tray icon on QSystemTrayIcon. The context menu is kept across icon
// changes, so the next right click shows the menu last set.

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

#include "common/tray.h"

namespace platform {

class QtTrayControl final : public TrayControl {
    Q_OBJECT
public:
    explicit QtTrayControl(QObject *parent = nullptr);
    ~QtTrayControl() override;

    QCoro::Task<> setContextMenu(QList<TrayMenuItem> items) override;
    QCoro::Task<> removeIcon() override;
    QCoro::Task<> setIcon(QString assetPath) override;

    QMenu *menu() const { return m_menu.get(); }
    // None until the first icon is set.
    QSystemTrayIcon *icon() const { return m_icon; }
    QString iconAssetPath() const { return m_iconAssetPath; }

private:
    QSystemTrayIcon *ensureIcon();

    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon = nullptr;
    QString m_iconAssetPath;
};

} // namespace platform

#pragma once
// The system-tray icon and its menu, rebuilt from one tray state on every
// update. The icon itself comes from the widgets layer.

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

#include "enum/enums.h"

struct TrayState;

namespace platform {

// What the tray reads of the tray state.
struct TrayInput {
    bool isStart = false;
    bool tunEnable = false;
    bool systemProxy = false;
    bool autoLaunch = false;
    int port = 0;
    bool showTrayTitle = false;
    bool operator==(const TrayInput &) const = default;

    static TrayInput from(const TrayState &state);
};

enum class TrayMenuKind { normal, checkbox, separator };

struct TrayMenuItem {
    QString id;
    TrayMenuKind kind = TrayMenuKind::normal;
    QString labelKey;  // message key: "show", "tun", ...; empty for separators
    QString label;
    bool checked = false;
    bool disabled = false;
    std::function<void()> action;
};

struct TrayActions {
    std::function<void()> show;
    std::function<void()> updateTun;
    std::function<void()> updateSystemProxy;
    std::function<void()> updateAutoLaunch;
    std::function<void()> exit;
};

// The tray icon of the platform. Events: a press on the icon and a click on
// a menu item (after the item's action has run).
class TrayControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<> setContextMenu(QList<TrayMenuItem> items) = 0;
    virtual QCoro::Task<> removeIcon() = 0;
    // `assetPath` as "assets/images/icon.png".
    virtual QCoro::Task<> setIcon(QString assetPath) = 0;

Q_SIGNALS:
    void iconMouseDown();
    void iconRightMouseDown();
    void menuItemClicked(const QString &id);
};

TrayIconColor trayIconColor(const TrayInput &state);
// "assets/images/icon.png" for the default colour, "assets/images/icon_<colour>.png" otherwise.
QString trayIconPath(TrayIconColor color);
// The line the "copy environment variables" item puts on the clipboard.
QString proxyEnvironmentLine(int port);

class Tray {
public:
    using Labels = std::function<QString(const QString &key)>;
    using Clipboard = std::function<void(const QString &text)>;

    Tray(TrayControl *control, TrayActions actions, Labels labels = {}, Clipboard clipboard = {});
    void setControl(TrayControl *control) { m_control = control; }
    void setActions(TrayActions actions) { m_actions = std::move(actions); }
    void setLabels(Labels labels);

    // The menu rows for a state, in order; actions capture that state.
    QList<TrayMenuItem> buildMenu(const TrayInput &state);

    QCoro::Task<> update(TrayInput state);
    QCoro::Task<> update(const TrayState &state) { return update(TrayInput::from(state)); }
    // No title is shown next to the icon on this desktop.
    QCoro::Task<> updateTrayTitle(bool showTrayTitle);

private:
    TrayMenuItem item(TrayMenuKind kind, const QString &key, bool checked, std::function<void()> action);

    TrayControl *m_control;
    TrayActions m_actions;
    Labels m_labels;
    Clipboard m_clipboard;
    quint64 m_nextId = 0;
};

Tray &tray();

} // namespace platform

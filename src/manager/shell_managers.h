#pragma once
// The invisible managers the root view wraps around every page. Each
// watches a few values and turns a change of them into a call of the
// controller or a platform service; none acts on a value equal to the last.

#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

#include "common/constants.h"
#include "manager/shell_box.h"
#include "models/config.h"
#include "models/selector.h"

namespace platform {
class TrayControl;
}

// The "PRE" corner banner of a pre-release build.
class AppEnvManager : public ShellBox {
    Q_OBJECT
public:
    explicit AppEnvManager(QWidget *child, QWidget *parent = nullptr);
    // The banner, shown while the build is a pre-release.
    QWidget *banner() const { return m_banner; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_banner;
};

// The application's text scale for everything inside, and the view size
// for the controller.
class ThemeManager : public ShellBox {
    Q_OBJECT
public:
    explicit ThemeManager(QWidget *child, QWidget *parent = nullptr);
    // `enable ? scale : 1`, clamped to 0.8 … 1.4.
    // The user's scale when enabled, else the system's; within 0.8 … 1.4.
    static double textScaleFactor(const TextScale &textScale, double platformFactor = defaultTextScaleFactor());

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// Tray events and the tray's rebuild when its state changes.
class TrayManager : public ShellBox {
    Q_OBJECT
public:
    struct Hooks {
        platform::TrayControl *control = nullptr;
        std::function<void()> updateTray;
        std::function<void()> showWindow;
        std::function<void()> renderActive;
    };
    static Hooks applicationHooks(platform::TrayControl *control);
    TrayManager(QWidget *child, Hooks hooks, QWidget *parent = nullptr);

private:
    Hooks m_hooks;
};

// The desktop proxy follows the proxy state: applied once at start (so it
// is switched off at every start) and then on every change.
class ProxyManager : public ShellBox {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int port, QStringList bypass)> startProxy;
        std::function<void()> stopProxy;
    };
    static Hooks applicationHooks();
    explicit ProxyManager(QWidget *child, QWidget *parent = nullptr);
    ProxyManager(QWidget *child, Hooks hooks, QWidget *parent = nullptr);

private:
    void updateProxy(const ProxyState &state);
    Hooks m_hooks;
};

// Saves the settings after each change, refreshes the groups when their
// inputs change, and brings rendering back on activity.
class AppStateManager : public ShellBox {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> savePreferencesDebounce;
        std::function<void()> updateGroupsDebounce;
        std::function<void()> resumeRendering;
    };
    static Hooks applicationHooks();
    explicit AppStateManager(QWidget *child, QWidget *parent = nullptr);
    AppStateManager(QWidget *child, Hooks hooks, QWidget *parent = nullptr);

    // The platform's brightness as the palette shows it.
    static Brightness platformBrightness();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateBrightness();
    Hooks m_hooks;
};

// Kinds of connection the platform reports.
namespace connectivity {
inline const QString wifi = QStringLiteral("wifi");
inline const QString ethernet = QStringLiteral("ethernet");
inline const QString mobile = QStringLiteral("mobile");
inline const QString bluetooth = QStringLiteral("bluetooth");
inline const QString vpn = QStringLiteral("vpn");
inline const QString other = QStringLiteral("other");
inline const QString none = QStringLiteral("none");
} // namespace connectivity

// Hands the platform's network changes to a callback.
class ConnectivityManager : public ShellBox {
    Q_OBJECT
public:
    using Callback = std::function<void(const QStringList &kinds)>;
    ConnectivityManager(QWidget *child, Callback onConnectivityChanged, QWidget *parent = nullptr);
    // What the platform reports, as a change would.
    void report(const QStringList &kinds);

private:
    void readPlatform();
    Callback m_onChanged;
};

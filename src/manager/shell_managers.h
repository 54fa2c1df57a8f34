#pragma once
// The invisible managers the root view wraps around every page. Each
// watches a few values and turns a change of them into a call of the
// controller or a platform service; none acts on a value equal to the last.

#include <QNetworkInterface>
#include <QStringList>
#include <optional>
#include <functional>
#include <qcoro/qcorotask.h>

#include "common/constants.h"
#include "manager/shell_box.h"
#include "models/config.h"
#include "models/selector.h"
#include "plugins/proxy.h"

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

// The desktop proxy follows the proxy state: applied once at start and
// then on every change. Switching it off undoes only what this application
// set (in this run, or in one that ended without clearing it, with the tool
// of the desktop it was set on): a launch or a stop leaves the user's own
// setting alone. A start that fails is told in a notice and turns the
// system-proxy switch off, so nothing shows the desktop proxy as set; one
// whose setting cannot be kept track of (its record cannot be written) is
// told once what that means. A stop that fails is told in a message that
// stays until the user closes it or asks to try again, for other programs
// still use that address.
class ProxyManager : public ShellBox {
    Q_OBJECT
public:
    struct Hooks {
        std::function<QCoro::Task<plugins::ProxyOutcome>(int port, QStringList bypass)> startProxy;
        std::function<QCoro::Task<plugins::ProxyOutcome>()> stopProxy;
        std::function<void(QString)> showNotifier;
        // A message dialog with Cancel and Retry; true when the user asks
        // to try again.
        std::function<QCoro::Task<bool>(QString title, QString text)> askToRetry;
    };
    static Hooks applicationHooks();
    explicit ProxyManager(QWidget *child, QWidget *parent = nullptr);
    ProxyManager(QWidget *child, Hooks hooks, QWidget *parent = nullptr);

private:
    void updateProxy(const ProxyState &state);
    void proxyRan(const plugins::ProxyOutcome &outcome, bool starting, int port);
    void tellLeftSet(const QString &reasons, const QString &address);
    Hooks m_hooks;
    // The message of a failed clear is on screen: a further failure adds none.
    bool m_leftSetShown = false;
    // A setting that cannot be kept track of is told once.
    bool m_untrackedTold = false;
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

// What the desktop's connectivity service says of the network.
struct Platform {
    // A service answers; without one the kind is "other".
    bool known = false;
    bool disconnected = false;
    // wifi, ethernet, mobile, bluetooth or other.
    QString medium = other;
};

// One network interface of the machine.
struct Link {
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    QNetworkInterface::InterfaceFlags flags;
};

// A tunnel that carries traffic: a point-to-point, PPP or virtual
// interface (tun, WireGuard, a VPN client's own), up and running.
bool isVpn(const Link &link);
// The kinds now available: the platform's medium ("none" while it has no
// network), and "vpn" while a tunnel carries traffic.
QStringList kindsOf(const Platform &platform, const QList<Link> &links);
} // namespace connectivity

// Hands the platform's network changes to a callback: once for how things
// stand when the window first shows, then once for each change of the
// kinds, however many signals the platform sends for it.
class ConnectivityManager : public ShellBox {
    Q_OBJECT
public:
    using Callback = std::function<void(const QStringList &kinds)>;
    struct Source {
        std::function<connectivity::Platform()> platform;
        std::function<QList<connectivity::Link>()> links;
        // Starts the platform's change signals, which call platformChanged;
        // run when the window first shows, before the first read.
        std::function<void(ConnectivityManager *)> watch;
    };
    // The desktop's connectivity service and the machine's interfaces.
    static Source platformSource();
    ConnectivityManager(QWidget *child, Callback onConnectivityChanged, QWidget *parent = nullptr);
    ConnectivityManager(QWidget *child, Callback onConnectivityChanged, Source source, QWidget *parent = nullptr);
    // What the platform reports, as a change would: handed on unless it
    // is what was handed on last.
    void report(const QStringList &kinds);
    // The platform signalled a change: the state is read once on the next
    // turn of the loop, after the rest of the signals of that change.
    void platformChanged();

private:
    void readPlatform();
    Callback m_onChanged;
    Source m_source;
    std::optional<QStringList> m_last;
    bool m_readQueued = false;
};

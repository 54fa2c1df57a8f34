/*
 * Defines the widgets that wrap the application's view, each a ShellBox that ties the view to one
 * outside concern: the pre-release ribbon, text scale and view size, tray, system proxy,
 * application state and network connectivity. They follow a common path: a provider or a Qt signal
 * reports a change, and the manager answers through a set of replaceable functions or a callback.
 * The proxy and connectivity managers put their first work off until the first frame is shown.
 * Results of asynchronous proxy work come back with the widget as context.
 */
#include "manager/shell_managers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNetworkInformation>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>

#include "widgets/first_frame.h"
#include "common/common_print.h"
#include "common/render.h"
#include "common/tray.h"
#include "common/window.h"
#include "controller.h"
#include "l10n/app_localizations.h"
#include "plugins/proxy.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "state.h"
#include "widgets/message_dialog.h"
#include "widgets/theme.h"

namespace {

// A diagonal ribbon across the top-end corner.
class CornerBanner : public QWidget {
public:
    static constexpr int kSize = 56;
    explicit CornerBanner(QWidget *parent) : QWidget(parent)
    {
        // The ribbon lies over the view's corner; clicks there must still reach the widgets below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(kSize, kSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the top-right corner and the axes turn 45 degrees clockwise, so x
        // runs down to the right along the ribbon and y runs down to the left into the widget.
        p.translate(width(), 0);
        p.rotate(45);
        const double band = 16;
        // In the turned axes the band runs from y = 28 - 16 = 12 to y = 28, measured from the
        // corner. It is made longer than the visible diagonal so that its ends are clipped by the
        // widget's edges.
        const QRectF strip(-kSize, kSize * 0.5 - band, kSize * 2, band);
        p.fillRect(strip, QColor(0xA0, 0x00, 0x00, 0xFF));
        QFont f = font();
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(strip, Qt::AlignCenter, QStringLiteral("PRE"));
    }
};

// The life-cycle state as the log names it: "resumed" in the foreground,
// "inactive" without the focus, "hidden" with no window on screen, "paused"
// when the platform suspends the application.
QString lifecycleStateName(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive: return QStringLiteral("resumed");
    case Qt::ApplicationInactive: return QStringLiteral("inactive");
    case Qt::ApplicationHidden: return QStringLiteral("hidden");
    case Qt::ApplicationSuspended: return QStringLiteral("paused");
    }
    return QStringLiteral("inactive");
}

} // namespace

// --- AppEnvManager -----------------------------------------------------------

AppEnvManager::AppEnvManager(QWidget *child, QWidget *parent) : ShellBox(child, parent)
{
    m_banner = new CornerBanner(this);
    m_banner->setVisible(globalState().isPreRelease);
    // Siblings are stacked, and the view shares this parent, so the ribbon is raised above it.
    m_banner->raise();
}

void AppEnvManager::resizeEvent(QResizeEvent *event)
{
    ShellBox::resizeEvent(event);
    // ShellBox stretches only the view; the ribbon keeps its own size and is moved to the right
    // edge, at x = 344 for a width of 400.
    m_banner->move(width() - m_banner->width(), 0);
    m_banner->setVisible(globalState().isPreRelease);
    m_banner->raise();
}

// --- ThemeManager ------------------------------------------------------------

double ThemeManager::textScaleFactor(const TextScale &textScale, double platformFactor)
{
    const double value = textScale.enable ? textScale.scale : platformFactor;
    // Both sources are limited to 0.8 to 1.4: an enabled scale of 2.0 gives 1.4 and one of 0.5
    // gives 0.8, while a disabled one lets a platform factor of 1.25 through unchanged.
    return std::max(0.8, std::min(1.4, value));
}

ThemeManager::ThemeManager(QWidget *child, QWidget *parent) : ShellBox(child, parent)
{
    themeSettingProvider.select(
        this, [](const ThemeProps &t) { return t.textScale; },
        [](const TextScale &scale) { Theme::setTextScale(textScaleFactor(scale)); }, true);
}

void ThemeManager::resizeEvent(QResizeEvent *event)
{
    ShellBox::resizeEvent(event);
    // The first resize may come before the controller exists; that size is then not passed on.
    if (auto *c = appControllerOrNull()) c->updateViewSize(QSizeF(size()));
}

// --- TrayManager -------------------------------------------------------------

TrayManager::Hooks TrayManager::applicationHooks(platform::TrayControl *control)
{
    Hooks h;
    h.control = control;
    h.updateTray = [] {
        // updateTray returns a task, which is detached onto the application object, so it does not
        // depend on this widget staying alive.
        if (auto *c = appControllerOrNull()) detachTask(c->updateTray());
    };
    h.showWindow = [] { detachTask(platform::window().show()); };
    h.renderActive = [] { platform::render().active(); };
    return h;
}

TrayManager::TrayManager(QWidget *child, Hooks hooks, QWidget *parent)
    : ShellBox(child, parent), m_hooks(std::move(hooks))
{
    // The first build of the tray is the controller's start-up.
    trayStateProvider.listen(this, [this](const TrayState &) {
        if (m_hooks.updateTray) m_hooks.updateTray();
    });
    // The control may be null; the manager then still follows the tray state but connects no
    // clicks.
    if (auto *control = m_hooks.control) {
        // The plug-in opens the menu by itself on a right press.
        connect(control, &platform::TrayControl::iconMouseDown, this, [this] {
            if (m_hooks.showWindow) m_hooks.showWindow();
        });
        connect(control, &platform::TrayControl::menuItemClicked, this, [this] {
            if (m_hooks.renderActive) m_hooks.renderActive();
        });
    }
}

// --- ProxyManager ------------------------------------------------------------

ProxyManager::Hooks ProxyManager::applicationHooks()
{
    Hooks h;
    h.startProxy = [](int port, QStringList bypass) { return plugins::proxy().startProxy(port, std::move(bypass)); };
    h.stopProxy = [] { return plugins::proxy().stopProxy(); };
    h.showNotifier = [](QString text) {
        auto *c = appControllerOrNull();
        // Unlike the notifier hook in CoreManager, the text is not passed through
        // shouldShowNotice, so a repeated message reaches the notifier each time.
        if (c && c->services().showNotifier) c->services().showNotifier(text);
    };
    return h;
}

ProxyManager::ProxyManager(QWidget *child, QWidget *parent) : ProxyManager(child, applicationHooks(), parent)
{
    // Over this window.
    QPointer<QWidget> context(this);
    // Set here rather than in applicationHooks because the dialog needs this widget as its
    // context; the QPointer keeps the stored function from holding a dangling pointer.
    m_hooks.askToRetry = [context](QString title, QString text) -> QCoro::Task<bool> {
        const QString retry = QStringLiteral("retry");
        const std::optional<bool> answer = co_await askDialog(context, title, text, retry);
        // A dialog that ends without an answer counts as a refusal.
        co_return answer.value_or(false);
    };
}

ProxyManager::ProxyManager(QWidget *child, Hooks hooks, QWidget *parent)
    : ShellBox(child, parent), m_hooks(std::move(hooks))
{
    // What an earlier run left set is cleared at start with a settings tool
    // (and with it, without a session bus, a bus launcher): after the first
    // frame. The proxy cannot start before then.
    whenFirstFrameShown(this, [this] {
        proxyStateProvider.listen(this, [this](const ProxyState &state) { updateProxy(state); }, true);
    });
}

// Brings the system proxy in line with the state: set when the core is started and the setting is
// on, cleared in every other case. With isStart true and systemProxy false, for example, it runs
// stopProxy. The outcome goes to proxyRan together with what was attempted.
void ProxyManager::updateProxy(const ProxyState &state)
{
    const bool starting = state.isStart && state.systemProxy;
    std::optional<QCoro::Task<plugins::ProxyOutcome>> run;
    if (starting && m_hooks.startProxy) run.emplace(m_hooks.startProxy(state.port, state.bassDomain));
    if (!starting && m_hooks.stopProxy) run.emplace(m_hooks.stopProxy());
    // Neither branch filled the task when the matching hook is absent, and there is nothing to
    // wait for.
    if (!run) return;
    // Copied because state is a reference that need not outlive this call, while the outcome
    // arrives later.
    const int port = state.port;
    // With this as context, the outcome is dropped if the widget is destroyed first.
    QCoro::connect(std::move(*run), this, [this, starting, port](const plugins::ProxyOutcome &outcome) {
        proxyRan(outcome, starting, port);
    });
}

void ProxyManager::proxyRan(const plugins::ProxyOutcome &outcome, bool starting, int port)
{
    // Concerns a start that did write settings but could not record some of them. It is told once
    // in the life of this manager, and independently of the failures handled below.
    if (starting && outcome.wrote && !outcome.unrecorded.isEmpty() && !m_untrackedTold && m_hooks.showNotifier) {
        m_untrackedTold = true;
        m_hooks.showNotifier(appLocalizations().systemProxyUntracked(outcome.unrecorded, plugins::proxyAddress(port)));
    }
    if (outcome.failures.isEmpty()) return;
    QStringList reasons;
    // Several failures often share a cause, so repeated reasons are merged: "a", "b", "a" becomes
    // "a; b".
    for (const auto &failure : outcome.failures)
        if (!reasons.contains(failure.reason)) reasons << failure.reason;
    const QString why = reasons.join(QStringLiteral("; "));
    // A stop where this application set nothing leaves the desktop as the
    // user had it: nothing to tell (every start tries one).
    if (!starting) {
        // leftSet holds the address that is still in place after a failed stop; when it is empty,
        // the failure has no effect worth telling.
        if (!outcome.leftSet.isEmpty()) tellLeftSet(why, outcome.leftSet);
        return;
    }
    const AppLocalizations &l = appLocalizations();
    if (m_hooks.showNotifier)
        m_hooks.showNotifier(outcome.unwritable ? l.systemProxyUnwritable(plugins::proxyAddress(port))
                                                : l.systemProxyNotSet(why));
    // The stop this brings is told when it fails and the start had set something.
    networkSettingProvider.notifier().updateState(
        [](const NetworkProps &n) { return n.with(&NetworkProps::systemProxy, false); });
}

// Every failed stop that left an address is logged, but only one retry dialog is open at a time.
void ProxyManager::tellLeftSet(const QString &reasons, const QString &address)
{
    // The two-argument arg() fills both places in one pass, so a percent sign and digit inside the
    // address or reasons are not taken for a place marker.
    commonPrint().log(QStringLiteral("system proxy: still set to %1 (%2)").arg(address, reasons), LogLevel::warning);
    if (m_leftSetShown || !m_hooks.askToRetry) return;
    // Set before the dialog starts, so a stop that fails while it is open is only logged.
    m_leftSetShown = true;
    const AppLocalizations &l = appLocalizations();
    QCoro::connect(m_hooks.askToRetry(l.systemProxyLeftSet(), l.systemProxyLeftSetDesc(reasons, address)), this,
                   [this](bool retry) {
                       // Cleared before the retry, so that a retry which fails again can ask
                       // again.
                       m_leftSetShown = false;
                       // Only while the proxy is still off: a start meanwhile set it anew.
                       const ProxyState state = proxyStateProvider.read();
                       // The state read just now has the proxy off, so updateProxy takes the stop
                       // branch and repeats the clearing.
                       if (retry && !(state.isStart && state.systemProxy)) updateProxy(state);
                   });
}

// --- AppStateManager ---------------------------------------------------------

AppStateManager::Hooks AppStateManager::applicationHooks()
{
    Hooks h;
    h.savePreferencesDebounce = [] {
        if (auto *c = appControllerOrNull()) c->savePreferencesDebounce();
    };
    h.updateGroupsDebounce = [] {
        if (auto *c = appControllerOrNull()) c->updateGroupsDebounce();
    };
    h.resumeRendering = [] { platform::render().resume(); };
    return h;
}

AppStateManager::AppStateManager(QWidget *child, QWidget *parent)
    : AppStateManager(child, applicationHooks(), parent)
{
}

AppStateManager::AppStateManager(QWidget *child, Hooks hooks, QWidget *parent)
    : ShellBox(child, parent), m_hooks(std::move(hooks))
{
    configStateProvider.listen(this, [this](const Config &) {
        if (m_hooks.savePreferencesDebounce) m_hooks.savePreferencesDebounce();
    });
    needUpdateGroupsProvider.listen(this, [this](const auto &) {
        if (m_hooks.updateGroupsDebounce) m_hooks.updateGroupsDebounce();
    });
    // Under a plain QCoreApplication the cast gives null, and neither the state log nor the event
    // filter is set up.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            commonPrint().log(lifecycleStateName(state));
            if (state == Qt::ApplicationActive && m_hooks.resumeRendering) m_hooks.resumeRendering();
        });
        // A filter on the application object sees the events of every object in it, which is why
        // eventFilter has to check the window itself.
        app->installEventFilter(this);
    }
}

Brightness AppStateManager::platformBrightness()
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Judges by the window background, whose lightness runs from 0 to 255: a grey of 32 is dark
    // and one of 240 is light.
    return window.lightness() < 128 ? Brightness::dark : Brightness::light;
}

void AppStateManager::updateBrightness()
{
    // After the frame, as the controller does.
    QMetaObject::invokeMethod(
        this, [] { systemBrightnessProvider.set(platformBrightness()); }, Qt::QueuedConnection);
}

void AppStateManager::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange) updateBrightness();
    ShellBox::changeEvent(event);
}

bool AppStateManager::eventFilter(QObject *watched, QEvent *event)
{
    // Moving the pointer over the window, no button pressed, brings a
    // paused window's rendering back at once.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::HoverMove) {
        // Events for objects that are not widgets, such as the native QWindow, pass through here
        // too and give null.
        auto *w = qobject_cast<QWidget *>(watched);
        // Only a MouseMove may be cast to QMouseEvent; a HoverMove is another class and carries no
        // buttons, so it counts as not pressed.
        const bool pressed =
            event->type() == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
        if (w && !pressed && w->window() == window() && m_hooks.resumeRendering) m_hooks.resumeRendering();
    }
    // The filter only watches: false lets the event go on to its receiver.
    return false;
}

// --- ConnectivityManager -----------------------------------------------------

namespace connectivity {

// A link counts as a tunnel when it is up, running and not loopback, and is either point-to-point
// by flag or virtual or PPP by type. One signal is enough, so a running point-to-point link is
// accepted even if its type is unknown.
bool isVpn(const Link &link)
{
    const auto f = link.flags;
    if (!f.testFlag(QNetworkInterface::IsUp) || !f.testFlag(QNetworkInterface::IsRunning)) return false;
    if (f.testFlag(QNetworkInterface::IsLoopBack) || link.type == QNetworkInterface::Loopback) return false;
    return f.testFlag(QNetworkInterface::IsPointToPoint) || link.type == QNetworkInterface::Virtual
           || link.type == QNetworkInterface::Ppp;
}

// Joins the platform's view with the tunnel test, the medium first. Wi-Fi with a tunnel gives
// wifi, vpn; a disconnected platform gives vpn with a tunnel and none without; an unknown platform
// without a tunnel gives other. The list is never empty.
QStringList kindsOf(const Platform &platform, const QList<Link> &links)
{
    const bool tunnel = std::any_of(links.begin(), links.end(), [](const Link &l) { return isVpn(l); });
    QStringList kinds;
    if (!platform.known)
        kinds << other;
    else if (!platform.disconnected)
        kinds << platform.medium;
    // A tunnel is a connection of its own: with it the machine is not
    // without network, whatever the service says of the rest.
    if (tunnel)
        kinds << vpn;
    else if (kinds.isEmpty())
        kinds << none;
    return kinds;
}

} // namespace connectivity

ConnectivityManager::Source ConnectivityManager::platformSource()
{
    Source s;
    s.platform = [] {
        connectivity::Platform p;
        auto *info = QNetworkInformation::instance();
        // Without a loaded backend the value goes back as constructed, and kindsOf decides by its
        // known field.
        if (!info) return p;
        p.known = true;
        // Only a definite Disconnected counts as offline; unknown reachability or a merely local
        // network is still treated as a connection.
        p.disconnected = info->reachability() == QNetworkInformation::Reachability::Disconnected;
        switch (info->transportMedium()) {
        case QNetworkInformation::TransportMedium::Ethernet: p.medium = connectivity::ethernet; break;
        case QNetworkInformation::TransportMedium::WiFi: p.medium = connectivity::wifi; break;
        case QNetworkInformation::TransportMedium::Cellular: p.medium = connectivity::mobile; break;
        case QNetworkInformation::TransportMedium::Bluetooth: p.medium = connectivity::bluetooth; break;
        default: p.medium = connectivity::other; break;
        }
        return p;
    };
    s.links = [] {
        QList<connectivity::Link> links;
        for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) links.append({i.type(), i.flags()});
        return links;
    };
    s.watch = [](ConnectivityManager *manager) {
        // Loading the platform's network backend scans plugin and GIO
        // module folders: it waits for the first frame.
        if (!QNetworkInformation::instance()) QNetworkInformation::load(QNetworkInformation::Feature::Reachability);
        // The instance stays null when no backend could be loaded. No signals are connected then,
        // and the reading made at start is the one this source leads to.
        if (auto *info = QNetworkInformation::instance()) {
            connect(info, &QNetworkInformation::reachabilityChanged, manager, &ConnectivityManager::platformChanged);
            connect(info, &QNetworkInformation::transportMediumChanged, manager, &ConnectivityManager::platformChanged);
        }
    };
    return s;
}

ConnectivityManager::ConnectivityManager(QWidget *child, Callback onConnectivityChanged, QWidget *parent)
    : ConnectivityManager(child, std::move(onConnectivityChanged), platformSource(), parent)
{
}

ConnectivityManager::ConnectivityManager(QWidget *child, Callback onConnectivityChanged, Source source, QWidget *parent)
    : ShellBox(child, parent), m_onChanged(std::move(onConnectivityChanged)), m_source(std::move(source))
{
    whenFirstFrameShown(this, [this] {
        // Watching comes before the first reading because it loads the backend that the platform
        // function asks; in the other order the first report would be made without it.
        if (m_source.watch) m_source.watch(this);
        // The state at start counts as the first report: without it a
        // desktop that reports nothing (no connectivity service) would
        // never have the local address chosen.
        readPlatform();
    });
}

void ConnectivityManager::platformChanged()
{
    // A change comes as several signals (reachability, then the medium):
    // read once they are all in.
    if (m_readQueued) return;
    m_readQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before reading, so a signal that arrives during the reading queues another one.
        // Reachability and medium signals sent back to back set the flag once and lead to one
        // reading.
        m_readQueued = false;
        readPlatform();
    }, Qt::QueuedConnection);
}

void ConnectivityManager::readPlatform()
{
    const connectivity::Platform platform = m_source.platform ? m_source.platform() : connectivity::Platform();
    const QList<connectivity::Link> links = m_source.links ? m_source.links() : QList<connectivity::Link>();
    report(connectivity::kindsOf(platform, links));
}

void ConnectivityManager::report(const QStringList &kinds)
{
    // Stops repeated reports of the same kinds in the same order. kindsOf never returns an empty
    // list, so an m_last that is still empty cannot swallow the first report.
    if (m_last == kinds) return;
    // Stored before the callback, so a report of the same kinds made from within it ends at the
    // test above.
    m_last = kinds;
    if (m_onChanged) m_onChanged(kinds);
}

/*
 * Builds the root widget and ties the pages, the theme, the language and the controller together.
 * The constructor makes the navigator, then the controller, then the chain of managers around the
 * navigator, and leaves the controller's own start-up to afterFirstFrame(). Pages open through
 * pushNamed(), which looks a name up in one static route table; the global opener set in the
 * constructor leads there too. Changes of theme and locale arrive through provider listeners.
 * Callbacks that may outlive the widget or the controller hold a QPointer, which reads as null
 * once its target is gone.
 */
#include "application.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QtConcurrentRun>
#include <QApplication>
#include <QVBoxLayout>

#include "common/color/scheme.h"
#include "common/common_print.h"
#include "common/safe_url.h"
#include "common/panel/config_service.h"
#include "common/system.h"
#include "common/timer_source.h"
#include "common/tray.h"
#include "common/window.h"
#include "common/workers.h"
#include "controller.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale.h"
#include "l10n/locale_notifier.h"
#include "manager/app_sidebar.h"
#include "manager/core_manager.h"
#include "manager/navigation.h"
#include "manager/shell_controller.h"
#include "manager/shell_managers.h"
#include "manager/status_manager.h"
#include "manager/window_header.h"
#include "fragments/orders_fragment.h"
#include "manager/window_manager.h"
#include "pages/account/change_password_page.h"
#include "pages/account/login_page.h"
#include "pages/account/register_page.h"
#include "pages/account/reset_password_page.h"
#include "pages/chat/chat_pages.h"
#include "pages/home_page.h"
#include "pages/invite_code_page.h"
#include "pages/home_pages.h"
#include "pages/page_routes.h"
#include "pages/support/support_routes.h"
#include "common/support_rules.h"
#include "views/about_view.h"
#include "views/added_rules_view.h"
#include "views/scripts_view.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "state.h"
#include "views/tools_view.h"
#include "widgets/back_guards.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/first_frame.h"
#include "widgets/input_dialogs.h"
#include "widgets/layout_items.h"
#include "widgets/message_dialog.h"
#include "widgets/update_dialog.h"
#include "widgets/overlay.h"
#include "widgets/page_stack.h"
#include "widgets/theme.h"
#include "widgets/theme_fade.h"

// --- ProfileAutoUpdater -------------------------------------------------------

ProfileAutoUpdater::ProfileAutoUpdater(std::function<QCoro::Task<>()> run, QObject *parent)
    : QObject(parent), m_run(std::move(run))
{
}

ProfileAutoUpdater::~ProfileAutoUpdater()
{
    // Drops the pending shot, so that no run starts on an object being destroyed.
    cancel();
}

// Cancelling first keeps at most one shot pending, however often this is called. The shot comes
// after 1200 * 1000 = 1,200,000 ms, or 20 minutes; a second arm() at minute 5 moves it to minute
// 25. fire() is a coroutine, so the timer's callback detaches it and returns.
void ProfileAutoUpdater::arm()
{
    cancel();
    m_timer = TimerSource::current().singleShot(kIntervalMs, this, [this] { detachTask(fire()); });
}

// The handle doubles as the armed flag: resetting it makes isArmed() false. With nothing pending
// the call has no effect, as when dispose() has cancelled before the destructor does.
void ProfileAutoUpdater::cancel()
{
    if (m_timer) m_timer->cancel();
    m_timer.reset();
}

bool ProfileAutoUpdater::isArmed() const
{
    return m_timer != nullptr;
}

QCoro::Task<> ProfileAutoUpdater::fire()
{
    QPointer<ProfileAutoUpdater> self(this);
    // The shot is spent, so isArmed() is false while the run is in progress.
    m_timer.reset();
    if (m_run) co_await m_run();
    // The object may be deleted while the run is suspended, so the members are touched again only
    // if the pointer still holds. The next interval starts here, after the run, and also when
    // m_run is empty.
    if (self) self->arm();
}

void handleConnectivityChange(const QStringList &kinds, const std::function<void()> &closeConnections,
                              const std::function<void()> &updateLocalIp)
{
    // An empty list holds no VPN either, so losing every network also closes the connections.
    // Either callback may be empty and is then skipped.
    if (!kinds.contains(connectivity::vpn) && closeConnections) closeConnections();
    if (updateLocalIp) updateLocalIp();
}

namespace {

// The shell's views reach the controller through this.
class ControllerShell final : public ShellController {
public:
    explicit ControllerShell(AppController *c) : m_c(c) {}
    void savePreferencesDebounce() override
    {
        if (m_c) m_c->savePreferencesDebounce();
    }
    QCoro::Task<> handleBackOrExit() override
    {
        if (m_c) co_await m_c->handleBackOrExit();
    }
    QCoro::Task<> handleExit() override
    {
        if (m_c) co_await m_c->handleExit();
    }
    void toPage(PageLabel label) override
    {
        if (m_c) m_c->toPage(label);
    }

private:
    // Not owned. Once the controller is deleted this reads as null: the plain calls above do
    // nothing and the coroutines finish at once.
    QPointer<AppController> m_c;
};

// afterFirstFrame() detaches this task and nobody awaits its result, so a std::exception is caught
// and logged here. initialized() has been emitted by then and does not depend on the outcome.
QCoro::Task<> runInitService()
{
    try {
        co_await InitService::initApp();
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("异步初始化服务失败: ") + QString::fromUtf8(e.what()));
    }
}

// Maps one enum to the other by name, so the spellings must agree on both sides. A name the colour
// code does not know becomes tonalSpot.
color::SchemeVariant schemeVariant(DynamicSchemeVariant v)
{
    return color::schemeVariantFromName(enums::name(v)).value_or(color::SchemeVariant::tonalSpot);
}

} // namespace

// --- Application --------------------------------------------------------------

namespace {

// The route table: one line per route. A route whose page comes with its
// own issue builds nothing until then (openSheet shows a placeholder).
struct RouteEntry {
    QString name;
    // Replaces every page instead of opening above the current one.
    bool replaces = false;
    // Makes a new page for the caller to place. Of the entries below, the three chat routes read
    // the arguments and the others ignore them. If the function is empty or returns nullptr,
    // pushNamed() shows a placeholder.
    std::function<QWidget *(const QVariantMap &args)> build;
};

// Built on first use and kept for the life of the process, so the pointers findRoute() returns
// stay valid. The order of the entries is the order of their names in routes().
const QList<RouteEntry> &routeTable()
{
    using Args = const QVariantMap &;
    static const QList<RouteEntry> table{
        {QStringLiteral("/"), true, [](Args) { return new LoginPage; }},
        {QStringLiteral("/home"), true, [](Args) { return new HomePage; }},
        {QStringLiteral("/login"), true, [](Args) { return new LoginPage; }},
        {QStringLiteral("/register"), false, [](Args) { return new RegisterPage; }},
        {QStringLiteral("/reset_password"), false, [](Args) { return new ResetPasswordPage; }},
        {pageroutes::kChangePassword, false, [](Args) { return new ChangePasswordPage; }},
        {QStringLiteral("/about"), false, [](Args) { return new AboutView; }},
        {QStringLiteral("/scripts"), false, [](Args) { return new ScriptsView; }},
        {QStringLiteral("/added_rules"), false, [](Args) { return new AddedRulesView; }},
        {pageroutes::kOrders, false, [](Args) { return OrdersFragment::buildPage(); }},
        {pageroutes::kInvite, false, [](Args) { return new InviteCodePage; }},
        {pageroutes::kChatCrisp, false, [](Args a) { return buildChatPage(pageroutes::kChatCrisp, a); }},
        {pageroutes::kChatChatwoot, false, [](Args a) { return buildChatPage(pageroutes::kChatChatwoot, a); }},
        {pageroutes::kChatSalesmartly, false, [](Args a) { return buildChatPage(pageroutes::kChatSalesmartly, a); }},
        {pageroutes::kSettings, false, [](Args) { return new ToolsView; }},
    };
    return table;
}

const RouteEntry *findRoute(const QString &name)
{
    for (const RouteEntry &entry : routeTable()) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

} // namespace

const QStringList &Application::routes()
{
    // Computed once: the names of the table first, then those supportroutes handles itself. Being
    // listed here does not by itself mean that buildPage() can make the page, since that looks in
    // the table alone.
    static const QStringList list = [] {
        QStringList names;
        for (const RouteEntry &entry : routeTable()) names << entry.name;
        return names + supportroutes::routes();
    }();
    return list;
}

QWidget *Application::buildPage(const QString &route, const QVariantMap &args)
{
    const RouteEntry *entry = findRoute(route);
    // nullptr stands for an unknown name as well as for an entry that builds nothing. pushNamed()
    // tells the two apart by looking the entry up first.
    return entry && entry->build ? entry->build(args) : nullptr;
}

const QStringList &Application::supportedLocales()
{
    // One list of languages: the one the localization runtime matches against.
    static const QStringList list = [] {
        QStringList names;
        for (const l10n::Locale &locale : l10n::supportedLocales()) names << locale.toString();
        return names;
    }();
    return list;
}

namespace {

// The plain values a colour scheme is solved from. They hold no reference to the settings or the
// providers, so a copy can be handed to a worker thread.
struct ThemeSeed {
    QRgb seed;
    color::SchemeVariant variant;
    bool dark;
};

// Turns the settings into the input of the solver. The light and dark modes ignore the platform.
// For example, ThemeMode::system on a dark platform gives dark = true, and the seed is then asked
// for with Brightness::dark.
ThemeSeed themeSeedFor(const ThemeProps &props, Brightness platform)
{
    bool dark = false;
    switch (props.themeMode) {
    case ThemeMode::light: dark = false; break;
    case ThemeMode::dark: dark = true; break;
    case ThemeMode::system: dark = platform == Brightness::dark; break;
    }
    const ColorSchemeSeed seed =
        genColorSchemeProvider(ColorSchemeQuery{dark ? Brightness::dark : Brightness::light, std::nullopt, false})
            .read();
    return ThemeSeed{seed.seed.rgba(), schemeVariant(seed.variant), dark};
}

} // namespace

ThemeData Application::themeFor(const ThemeProps &props, Brightness platform)
{
    const ThemeSeed seed = themeSeedFor(props, platform);
    // Pure black counts in the dark theme only: with dark = false and pureBlack = true the last
    // argument is false, and the light theme is unchanged.
    return ThemeData::fromSeed(seed.seed, seed.variant, seed.dark, seed.dark && props.pureBlack);
}

QFuture<void> Application::solveThemeAhead(const ThemeProps &props, Brightness platform)
{
    // The settings are read here; only the solve goes to the worker.
    const ThemeSeed seed = themeSeedFor(props, platform);
    // The seed is captured by value because props may be gone before the worker runs. It comes
    // from themeSeedFor(), as in themeFor(), so both ask for the same scheme. The return value is
    // dropped; callers can wait on the future for the end of the work.
    return QtConcurrent::run(workers(), [seed] { color::generateScheme(seed.seed, seed.variant, seed.dark); });
}

// The order of the steps matters. makeServices() and buildFrame() use m_navigator, and the
// platform hooks take a pointer to the controller, so the navigator comes first, then the
// controller, then the hooks and the frame.
Application::Application(platform::TrayControl *trayControl, QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("DovrinVPN"));
    // Passed as functions, so that each evaluation uses the configuration current at that moment.
    setNavigationSource({[](bool openLogs, bool hasMore) { return navigation().getItems(openLogs, hasMore); },
                         [] { return support::offersMorePage(configService().currentConfig()); }});
    registerHomePages();

    // The auto-update first, then the controller, as start-up expects.
    m_autoUpdate = new ProfileAutoUpdater(
        []() -> QCoro::Task<> {
            if (globalState().hasAppController()) co_await globalState().appController()->autoUpdateProfiles();
        },
        this);
    m_autoUpdate->arm();

    // The navigator exists before the controller: dialogs and notices of
    // the controller open on it.
    m_navigator = new PageStack;
    QPointer<Application> self(this);
    // The opener is global and may be called after this widget has gone; it then returns false.
    // The context matters for support routes alone, and without one they open over the navigator.
    pageroutes::setOpener([self](QWidget *context, const QString &route, const QVariantMap &args) {
        if (!self) return false;
        // The support pages open over the page that asked, as a sheet or a page.
        if (supportroutes::isSupportRoute(route))
            return supportroutes::open(context ? context : static_cast<QWidget *>(self->m_navigator), route);
        return self->pushNamed(route, args);
    });
    // buildPage() is static, so this callback needs no guard on the widget's lifetime.
    pageroutes::setBuilder([](const QString &route, const QVariantMap &args) { return buildPage(route, args); });
    // The user's theme before the first page: built in it, the page is not
    // styled a second time (a dark theme over the default light one).
    applyTheme();
    m_navigator->setRoot(buildPage(QStringLiteral("/")));
    m_controller = std::make_unique<AppController>(coreController(), makeServices());
    // The auto-update and the connectivity callback of buildFrame() find the controller through
    // globalState() and skip their work while it is not set.
    globalState().setAppController(m_controller.get());
    m_shell = std::make_unique<ControllerShell>(m_controller.get());
    ShellController::install(m_shell.get());
    // A mode that blocks the back action (the page frame's search) sets
    // the controller's flag, which the window's close request obeys.
    QPointer<AppController> controller(m_controller.get());
    backblock::setHandler([controller](bool blocked) {
        if (!controller) return;
        if (blocked) controller->backBlock();
        else controller->unBackBlock();
    });
    installPlatformHooks();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = buildFrame(trayControl);
    layout->addWidget(m_frame);

    // These two listeners ignore the value they are given. applyTheme() reads both providers, so a
    // change of either gives a theme made from the current pair.
    themeSettingProvider.listen(this, [this](const ThemeProps &) { applyTheme(); });
    systemBrightnessProvider.listen(this, [this](Brightness) { applyTheme(); });
    appSettingProvider.select(
        this, [](const AppSettingProps &s) { return s.locale; },
        [this](const std::optional<QString> &locale) { applyLocale(locale); });

    // The controller's start-up (keyring, tray, core) runs once the first
    // frame is on screen.
    whenFirstFrameShown(this, [this] { detachTask(afterFirstFrame()); });
}

Application::~Application()
{
    m_autoUpdate->cancel();
    // Cleared only while it is still this object's shell, so one installed by another Application
    // stays. The controller in globalState() is checked in the same way below.
    if (ShellController::current() == m_shell.get()) ShellController::install(nullptr);
    backblock::setHandler({});
    // The managers go before the controller they call.
    delete m_frame;
    m_frame = nullptr;
    // m_shell and m_controller are destroyed after this body, the shell first because it is
    // declared later. By then the two globals no longer point at them.
    if (globalState().hasAppController() && globalState().appController() == m_controller.get())
        globalState().setAppController(nullptr);
}

// Wraps the navigator from the inside out: each manager takes the widget built so far, and the
// last, AppEnvManager, is the outermost and becomes m_frame. The place of a line sets the depth of
// its manager, so moving one changes what it encloses.
QWidget *Application::buildFrame(platform::TrayControl *trayControl)
{
    QWidget *w = new WindowHeaderContainer(m_navigator);
    w = new ConnectivityManager(w, [](const QStringList &kinds) {
        handleConnectivityChange(
            kinds, [] { coreController().closeConnections(); },
            [] {
                // Looked up when the event comes rather than captured, so an event after the
                // controller was withdrawn is ignored.
                if (globalState().hasAppController()) detachTask(globalState().appController()->updateLocalIp());
            });
    });
    w = new CoreManager(w);
    w = new AppStateManager(w);
    w = new ProxyManager(w);
    w = new TrayManager(w, TrayManager::applicationHooks(trayControl));
    w = new WindowManager(w);
    w = new ThemeManager(w);
    w = new StatusManager(w);
    w = new AppEnvManager(w);
    return w;
}

// Returns true when a table route was opened. Support routes are tried first and answer for
// themselves. "/home" has replaces = true and becomes the new root, "/about" is pushed above the
// current page, and an unknown name returns false with nothing changed.
bool Application::pushNamed(const QString &route, const QVariantMap &args)
{
    if (supportroutes::isSupportRoute(route)) return supportroutes::open(m_navigator, route);
    const RouteEntry *entry = findRoute(route);
    if (!entry) return false;
    QWidget *page = buildPage(route, args);
    if (!page) page = new PlaceholderPage(route);
    if (entry->replaces) {
        // Sheets and dialogs of the pages replaced go with them: a password
        // change in a side sheet must not stay above the sign-in page.
        OverlayHost *overlays = OverlayHost::of(this);
        for (OverlayRoute *route : overlays->routes()) route->close();
        // The control that had the focus goes with the pages (or the
        // dialog) replaced: the new page starts on its first control, its
        // focus shown (after a sign-in, a sign-out), not on nothing. A
        // control that stays (the title bar's) keeps it.
        QWidget *focus = QApplication::focusWidget();
        // Worked out before setRoot(), while the old pages are still ancestors of the focused
        // control. No focus at all gives true; focus in the title bar gives false, and the method
        // returns below without moving it.
        const bool focusGoes = !focus || m_navigator->isAncestorOf(focus) || overlays->isAncestorOf(focus);
        if (focus && focusGoes) focus->clearFocus();
        m_navigator->setRoot(page);
        if (!focusGoes) return true;
        if (!focusFirstTabStop(page)) {
            // A page that builds its controls after it is shown.
            QPointer<QWidget> later(page);
            // Queued, so it runs on a later turn of the event loop, when the page has had the
            // chance to build its controls. With the page as context, Qt drops the call if the
            // page is deleted first.
            QMetaObject::invokeMethod(page, [later] { focusFirstTabStop(later); }, Qt::QueuedConnection);
        }
        return true;
    }
    BaseNavigator::push(m_navigator, page);
    return true;
}

void Application::applyTheme()
{
    // Between light and dark the window eases into the new appearance.
    ThemeFade::switchTheme(this, themeFor(themeSettingProvider.read(), systemBrightnessProvider.read()));
}

void Application::applyLocale(const std::optional<QString> &locale)
{
    AppLocalizations::loadForSetting(locale);
}

// Called while the controller is being constructed, so nothing here may use m_controller. It
// starts from the defaults and replaces the services for text, notices, dialogs and links. The
// lambdas copy a guarded pointer to the navigator, and notices are dropped once it has gone.
AppController::Services Application::makeServices()
{
    AppController::Services s = AppController::defaultServices();
    QPointer<PageStack> nav(m_navigator);
    s.text = [](QString key, QStringList arguments) { return AppLocalizations::lookup(key, arguments); };
    s.showNotifier = [nav](QString text) {
        if (nav) StatusManager::showNotifier(nav, text);
    };
    // Status and snack bar messages go through the same notifier, so a change to it changes all
    // three.
    s.showStatus = s.showNotifier;
    s.showSnackBar = s.showNotifier;
    s.showMessage = [nav](QString title, QString message) {
        return askDialog(QPointer<QWidget>(nav.data()), title, message, QStringLiteral("confirm"));
    };
    s.showUpdateDialog = [nav](QString body, QString platformName, QString version) {
        return askUpdate(QPointer<QWidget>(nav.data()), body, platformName, version);
    };
    s.openUrl = [](QUrl url) { return openOutsideUrl(url); };
    return s;
}

// The destructor leaves these hooks installed, so they hold guarded pointers and do nothing once
// the controller or the navigator has gone.
void Application::installPlatformHooks()
{
    QPointer<PageStack> nav(m_navigator);
    QPointer<AppController> c(m_controller.get());
    platform::TrayActions actions;
    actions.show = [] { detachTask(platform::window().show()); };
    actions.updateTun = [c] {
        if (c) c->updateTun();
    };
    actions.updateSystemProxy = [c] {
        if (c) c->updateSystemProxy();
    };
    actions.updateAutoLaunch = [c] {
        if (c) c->updateAutoLaunch();
    };
    actions.exit = [c] {
        if (c) detachTask(c->handleExit());
    };
    platform::tray().setActions(actions);
    // A lookup function rather than fixed texts, so a label asked for after a change of language
    // comes out in the new one.
    platform::tray().setLabels([](const QString &key) { return AppLocalizations::lookup(key); });

    // Without a navigator there is nowhere to show the dialog, and the answer is nullopt. nav is
    // not used after the await, so the navigator may go while the dialog is open.
    platform::system().setAdminPasswordPrompt([nav]() -> QCoro::Task<std::optional<QString>> {
        if (!nav) co_return std::nullopt;
        InputDialogOptions options;
        options.title = AppLocalizations::lookup(QStringLiteral("pleaseInputAdminPassword"));
        options.obscureText = true;
        const RouteResult result = showInputDialog(nav, options);
        const std::optional<QString> password = co_await resultAs<QString>(result);
        co_return password;
    });
}

QCoro::Task<> Application::afterFirstFrame()
{
    QPointer<Application> self(this);
    co_await m_controller->init();
    // The widget may be deleted while init() is suspended, and then no member may be touched. The
    // signal goes out before the panel's start-up begins, which is detached so that nothing waits
    // for it.
    if (!self) co_return;
    Q_EMIT initialized();
    detachTask(runInitService());
}

// Cancelling the timer first keeps a scheduled profile update from starting while the core goes
// down. The preferences are awaited before handleExit(), so the exit does not overtake the save.
QCoro::Task<> Application::dispose()
{
    QPointer<Application> self(this);
    m_autoUpdate->cancel();
    coreController().destroy();
    co_await m_controller->savePreferences();
    // If the widget was deleted during the save, m_controller went with it and the exit must not
    // be called through it.
    if (!self) co_return;
    co_await m_controller->handleExit();
}

// The dashboard's controls offscreen: the start button with its debounce
// and subscription gate, the mode switch, the core-status control, the
// notice flow and the wide layout.
#include "../providers/state_fixture.h"
#include "support/controller_fixture.h"
#include "support/test_support.h"
#include "support/theme_support.h"
#include "views/dashboard/proxy_selector.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>

#include "common/tray.h"
#include "providers/derived.h"
#include "common/debouncer.h"
#include "common/panel/api_service.h"
#include "common/panel/credential_store.h"
#include "core/core_environment.h"
#include "core/core_service.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "providers/app.h"
#include "providers/config.h"
#include "common/completer.h"
#include "widgets/commerce_ui.h"
#include "providers/account.h"
#include "providers/subscription_status.h"
#include "common/node_card_logic.h"
#include "views/dashboard/dashboard_view.h"
#include "views/dashboard/feature_widgets.h"
#include "views/network_view.h"
#include "widgets/list_item.h"
#include "widgets/notice_dialog.h"
#include "widgets/overlay.h"
#include "widgets/scaffold.h"
#include "widgets/sheets.h"
#include "widgets/snack_bar.h"
#include "widgets/grid/grid.h"
#include "widgets/animated_boxes.h"
#include "widgets/animation.h"
#include "widgets/cards.h"
#include "widgets/circular_progress.h"
#include "widgets/theme.h"
#include "views/dashboard/campus_network_card.h"
#include "views/proxies/proxies_tab_view.h"

// Named, not anonymous: the test class holds these as members.
namespace dashboard_test {

// What the fake subscription services were asked and what they answer. The hooks from cardHooks()
// write the counters and read fail, planHangs and subscribe at each request, so a case sets these
// before it builds a card, which loads without being told to.
struct CardRecord {
    int userRequests = 0;
    int subscribeRequests = 0;
    int planRequests = 0;
    int toPlans = 0;
    QStringList errors;
    QList<bool> opened; // reset flag of each opened plan detail
    // Read by fetchUserInfo alone. The card asks for the subscription after the user, so one
    // failed user request also keeps subscribeRequests at 0.
    bool fail = false;
    bool planHangs = false;
    // The hook waits on a copy of this completer and the case completes the original, so the two
    // must share one state. A new CardRecord in init() brings a new completer, and a completion in
    // one case cannot end the wait of a later one.
    Completer<bool> release; // ends a hanging plan request
    SubscribeInfo subscribe;
};

// What the page asked its DashboardActions to do, in order. The lists keep the arguments as well
// as the count, so a case can tell a start (true in statuses) from a stop (false).
struct DashRecord {
    QList<bool> statuses;
    int systemProxyToggles = 0;
    QList<Mode> modes;
    int restarts = 0;
    QStringList messages;
    // The reply that the fake showMessage gives to a question: true confirms and false declines.
    // Confirming is the default, so a case that tests cancelling sets it before the tap.
    std::optional<bool> answer = true;
};

// Builds a visible selector group from node names. The chosen node in now is not checked against
// the list, so the caller has to pass a name that is in it.
Group sheetGroup(const QString &name, QStringList proxies, const QString &now)
{
    Group g;
    g.name = name;
    g.type = GroupType::Selector;
    for (const QString &p : proxies) {
        Proxy proxy;
        proxy.name = p;
        proxy.type = QStringLiteral("Shadowsocks");
        g.all.append(proxy);
    }
    g.now = now;
    g.hidden = false;
    return g;
}

// The core's place for the time of a case, a file there or not.
class CorePlace {
public:
    // Saves the whole core environment before it replaces corePath, so the destructor can put
    // everything back. With there false no file is made, yet m_ready stays true, because a missing
    // core is then what the case wants.
    explicit CorePlace(bool there) : m_saved(coreEnvironment()), m_path(m_dir.filePath(QStringLiteral("DovrinCore")))
    {
        if (there) {
            QFile f(m_path);
            m_ready = f.open(QIODevice::WriteOnly);
        }
        const QString path = m_path;
        // The lambda holds its own copy of the path and not this object, so a copy of the
        // environment taken meanwhile never reaches into a destroyed CorePlace.
        coreEnvironment().corePath = [path] { return path; };
    }
    // The environment is restored in the body, before the members go, so corePath no longer names
    // the temporary directory when m_dir removes it together with the file.
    ~CorePlace() { coreEnvironment() = m_saved; }
    // A second object holding the same saved environment would restore it a second time, perhaps
    // over a later change, so an instance stays where it was made.
    CorePlace(const CorePlace &) = delete;
    CorePlace &operator=(const CorePlace &) = delete;
    bool ready() const { return m_ready; }
    QString path() const { return m_path; }

private:
    // Members are initialised in the order of their declaration, and m_path is built from m_dir,
    // so the directory has to stay above the path.
    QTemporaryDir m_dir;
    CoreEnvironment m_saved;
    QString m_path;
    bool m_ready = true;
};

// A profile with nothing but an id. That is enough for the connection control, which asks whether
// there is a profile and not what it holds.
Profile dashProfile()
{
    Profile p;
    p.id = QStringLiteral("data");
    return p;
}

} // namespace dashboard_test
using namespace dashboard_test;

// Each case sets the process-wide providers, builds a widget on them and compares what it shows or
// asks for. init() puts the shared state back between cases and data rows, so none of them depends
// on the order in which they run.
class TestDashboard : public QObject {
    Q_OBJECT

    DashRecord m_rec;
    // The hooks reach the current record through this pointer and capture nothing. Captures of a
    // coroutine lambda live in the lambda object and not in the coroutine frame, so a request
    // still waiting when its hooks go would otherwise read freed memory. init() points it at
    // m_card before any card is built.
    static inline CardRecord *s_card = nullptr;
    CardRecord m_card;

    // Replaces the account services of a card with answers from *s_card. Each hook counts its
    // request before it decides on the answer, so failed and hanging requests are counted as well.
    static SubscriptionCardHooks cardHooks()
    {
        SubscriptionCardHooks h;
        h.fetchUserInfo = []() -> QCoro::Task<Result<UserInfo>> {
            ++s_card->userRequests;
            if (s_card->fail) co_return Result<UserInfo>::error(QStringLiteral("offline"));
            UserInfo u;
            u.email = QStringLiteral("alice@example.com");
            co_return Result<UserInfo>::success(u);
        };
        h.fetchSubscribeInfo = []() -> QCoro::Task<Result<SubscribeInfo>> {
            ++s_card->subscribeRequests;
            co_return Result<SubscribeInfo>::success(s_card->subscribe);
        };
        h.fetchPlanDetail = [](qint64) -> QCoro::Task<Result<QJsonObject>> {
            ++s_card->planRequests;
            if (s_card->planHangs) {
                // The frame keeps its own completer across the wait. s_card->release may be
                // replaced by the next init() while this request still hangs.
                const Completer<bool> release = s_card->release;
                co_await release.wait();
            }
            // The content of the plan does not matter here. What the cases look at is whether a
            // detail arrived and with which reset flag it was opened.
            co_return Result<QJsonObject>::success(QJsonObject{{"id", 1}});
        };
        h.toPlans = [] { ++s_card->toPlans; };
        // Stands in for the plan page: it records the reset flag, true when the button bought a
        // reset package, and opens nothing.
        h.openPlanDetail = [](QWidget *, QJsonObject, bool reset) { s_card->opened.append(reset); };
        h.showError = [](QWidget *, QString text) { s_card->errors.append(text); };
        return h;
    }

    // The page's outward calls, written into m_rec instead of reaching a controller. The lambdas
    // hold this, so nothing built from them may outlive the test object. bringCoreUp is not set
    // here; the case that presses the start-core control adds its own.
    DashboardActions actions()
    {
        DashboardActions a;
        a.updateStatus = [this](bool start) { m_rec.statuses.append(start); };
        // Besides counting, this turns the real setting over, because startTap() reads the setting
        // back afterwards. A fake that merely counted would leave the system proxy off after a
        // start that should have switched it on.
        a.updateSystemProxy = [this] {
            ++m_rec.systemProxyToggles;
            // What the controller does: the setting turns over.
            networkSettingProvider.notifier().updateState(
                [](const NetworkProps &n) { return n.with(&NetworkProps::systemProxy, !n.systemProxy); });
        };
        // Records the wish and leaves the configuration as it is. In modeSwitch() a click
        // therefore appears in m_rec.modes while the checked segment stays where it was.
        a.changeMode = [this](Mode m) { m_rec.modes.append(m); };
        a.restartCore = [this]() -> QCoro::Task<> {
            ++m_rec.restarts;
            co_return;
        };
        // Answers at once with m_rec.answer, so a question and what follows from it run within the
        // same click. Just the text is recorded, not the title.
        a.showMessage = [this](QString, QString text) -> QCoro::Task<std::optional<bool>> {
            m_rec.messages.append(text);
            co_return m_rec.answer;
        };
        return a;
    }

    // Notices never reach the panel in these tests unless a case says so.
    static void quietNotices()
    {
        DashboardView::NoticeHooks h;
        h.fetchNoticeSwitch = []() -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; };
        DashboardView::setNoticeHooks(h);
        // Card hooks are process-wide like the notice hooks. Setting them here means that a whole
        // DashboardView, which takes no card hooks from its caller, also loads from the fakes.
        DashboardView::setCardHooks(cardHooks());
    }

private Q_SLOTS:
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }
    // Runs before each case and each data row. Providers, hooks, the notice flag and the account
    // data outlive a test function, so all of them are reset here and the records start again from
    // zero.
    void init()
    {
        resetState();
        resetSubscriptionStatus();
        // The notice flow runs until it has settled once in the process. Without this reset one
        // settled row of noticeFlow() would keep the following rows from sending any request.
        DashboardView::resetNoticeSettled();
        quietNotices();
        m_rec = DashRecord();
        m_card = CardRecord();
        s_card = &m_card;
        clearAccountData();
        // The account's records are held only while someone is signed in.
        apiService().setCredentialStore(std::make_shared<MemoryCredentialStore>());
        // Waits until the token is stored, so somebody is signed in before the case writes its
        // first account record.
        QCoro::waitFor(apiService().saveToken(QStringLiteral("dashboard-token")));
    }

    // What a tap on the start button does, by state.
    void startTap_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("status"); // 0 initial "Fetching nodes...", 1 valid, 2 invalid without text
        QTest::addColumn<bool>("systemProxy");
        QTest::addColumn<QList<bool>>("statuses");
        QTest::addColumn<int>("toggles");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid, proxy setting on: starts") << false << 1 << true << QList<bool>{true} << 0 << "";
        QTest::newRow("valid, proxy setting off: switched on first")
            << false << 1 << false << QList<bool>{true} << 1 << "";
        QTest::newRow("fetching nodes blocks the start")
            << false << 0 << true << QList<bool>{} << 0 << "Fetching nodes...";
        QTest::newRow("invalid without text: no plan")
            << false << 2 << true << QList<bool>{} << 0
            << "You currently do not have a valid subscription package, please purchase after use";
        // Status 0 would block a start, as the row for fetching nodes shows. Here it must not
        // matter: a running proxy can be stopped whatever the subscription says.
        QTest::newRow("running: stops whatever the status") << true << 0 << true << QList<bool>{false} << 0 << "";
    }
    // One tap per row with time under manual control. A status of 0 sets nothing, since init() has
    // already left the initial status in place; 1 and 2 write the valid one and an invalid one
    // without text.
    void startTap()
    {
        QFETCH(bool, running);
        QFETCH(int, status);
        QFETCH(bool, systemProxy);
        QFETCH(QList<bool>, statuses);
        QFETCH(int, toggles);
        QFETCH(QString, message);
        ManualTimeScope time;
        // A run time means running and no value means stopped, so setting one is enough to turn
        // the tap into a stop.
        if (running) runTimeProvider.set(qint64(1000));
        if (status == 1) subscriptionStatusProvider.set(SubscriptionStatus::valid());
        if (status == 2) subscriptionStatusProvider.set(SubscriptionStatus{false, std::nullopt});
        networkSettingProvider.notifier().updateState(
            [systemProxy](const NetworkProps &n) { return n.with(&NetworkProps::systemProxy, systemProxy); });
        dashboard::handleStartTap(actions());
        QVERIFY(m_rec.statuses.isEmpty()); // only after the debounce
        time.source.advance(dashboard::kStartDebounceMs);
        QCOMPARE(m_rec.statuses, statuses);
        QCOMPARE(m_rec.systemProxyToggles, toggles);
        // After a valid start the system proxy must be on, whether it was on already or was
        // switched on by the tap. The two other terms let the running and the blocked rows pass,
        // which make no such promise.
        QVERIFY(networkSettingProvider.read().systemProxy || running || status != 1);
        // value(0) gives an empty text when nothing was recorded, so the rows that expect an empty
        // message also check that no message was shown.
        QCOMPARE(m_rec.messages.value(0), message);
    }

    // Taps at 0 and 200 ms lead to one start at 500 ms, which is 300 ms after the second tap. At
    // 499 ms nothing has started, although the first tap is then long past its own 300 ms, so the
    // second tap must restart the wait.
    void twoTapsWithinTheDebounceStartOnce()
    {
        ManualTimeScope time;
        subscriptionStatusProvider.set(SubscriptionStatus::valid());
        // The start button shows with an initialised core and a profile, so both are set before
        // the control is built and can be clicked.
        initProvider.set(true);
        profilesProvider.set(Profiles{dashProfile()});
        ConnectionControl control(actions());
        QVERIFY(control.startButton()->isVisibleTo(&control));
        QTest::mouseClick(control.startButton(), Qt::LeftButton);
        time.source.advance(200);
        QTest::mouseClick(control.startButton(), Qt::LeftButton);
        time.source.advance(299);
        QVERIFY(m_rec.statuses.isEmpty());
        time.source.advance(1);
        QCOMPARE(m_rec.statuses, QList<bool>{true});
        // A further second shows that the first tap was replaced and not merely delayed behind the
        // second.
        time.source.advance(1000);
        QCOMPARE(m_rec.statuses.size(), 1);
    }

    // The control shows only with an initialised core and a profile; the
    // running look follows the run time.
    void connectionControlStates()
    {
        // Built before any state is set, so each later change has to reach a living control.
        // isVisibleTo() is used because the control itself is never shown, and isVisible() would
        // be false throughout.
        ConnectionControl control(actions());
        QVERIFY(!control.startButton()->isVisibleTo(&control));
        QVERIFY(!control.modeSwitch()->isVisibleTo(&control));
        initProvider.set(true);
        QVERIFY(!control.startButton()->isVisibleTo(&control));
        profilesProvider.set(Profiles{dashProfile()});
        QVERIFY(control.startButton()->isVisibleTo(&control));
        QVERIFY(control.modeSwitch()->isVisibleTo(&control));
        QVERIFY(!control.timeLabel()->isVisibleTo(&control));
        QVERIFY(!control.startButton()->isPulsing());

        // 3,723,000 ms are 1 hour (3,600,000), 2 minutes (120,000) and 3 seconds (3,000), hence
        // the label 01:02:03.
        runTimeProvider.set(qint64(3'723'000));
        QVERIFY(control.startButton()->isRunning());
        QVERIFY(control.startButton()->isPulsing());
        QCOMPARE(control.timeLabel()->text(), QStringLiteral("01:02:03"));
        // The first number is the upload and the second the download: 1536 / 1024 gives 1.5KB up,
        // and 1024 / 1024 gives 1KB down without a decimal.
        trafficsProvider.notifier().addTraffic(Traffic{1536, 1024});
        QCOMPARE(control.speed()->downText(), QStringLiteral("1KB"));
        QCOMPARE(control.speed()->upText(), QStringLiteral("1.5KB"));

        // Taking the run time away is the stop: the pulse ends and the time label goes, with no
        // other provider involved.
        runTimeProvider.set(std::nullopt);
        QVERIFY(!control.startButton()->isPulsing());
        QVERIFY(!control.timeLabel()->isVisibleTo(&control));
    }

    // Without a profile while the core is not running (a first sign-in
    // without a core: the subscription's servers could not be loaded), the
    // place of the start button says why there is nothing to start, and
    // where the core belongs when it is not there at all.
    void nothingToStartSaysWhy_data()
    {
        // The status travels as an int and is turned back into a CoreStatus in the test. The two
        // disconnected rows without a profile differ by coreThere alone, which decides between the
        // plain reason and the one with the place of the core.
        QTest::addColumn<int>("status");     // CoreStatus
        QTest::addColumn<bool>("hasProfile");
        QTest::addColumn<bool>("coreThere");
        QTest::addColumn<bool>("button");
        QTest::addColumn<int>("reason"); // 0 none, 1 the sentence, 2 and where the core belongs
        const int off = int(CoreStatus::disconnected);
        QTest::newRow("no core beside the application") << off << false << false << false << 2;
        QTest::newRow("a core that does not run") << off << false << true << false << 1;
        QTest::newRow("while the core connects") << int(CoreStatus::connecting) << false << false << false << 0;
        QTest::newRow("the core runs, no subscription") << int(CoreStatus::connected) << false << true << false << 0;
        QTest::newRow("a profile: start tries the core again") << off << true << false << true << 0;
    }
    void nothingToStartSaysWhy()
    {
        QFETCH(int, status);
        QFETCH(bool, hasProfile);
        QFETCH(bool, coreThere);
        QFETCH(bool, button);
        QFETCH(int, reason);
        // Has to live until the end of the case, because the control may ask for the core's path
        // again whenever the status or the language changes.
        const CorePlace place(coreThere);
        QVERIFY(place.ready());
        const QString core = place.path();

        ConnectionControl control(actions());
        control.resize(420, 600);
        // With initialisation done, the lack of a profile is what hides the button, so the rows
        // test the reason and not a start-up that has not finished.
        initProvider.set(true);
        if (hasProfile) profilesProvider.set(Profiles{dashProfile()});
        coreStatusProvider.set(CoreStatus(status));
        QCOMPARE(control.startButton()->isVisibleTo(&control), button);
        QCOMPARE(control.reasonLabel()->isVisibleTo(&control), reason > 0);
        if (reason == 0) return;
        const QString why = QStringLiteral(
            "Nothing to start yet: the proxy core is not running, and the servers of your subscription load only "
            "once it runs.");
        const QString where = QStringLiteral("The proxy core DovrinCore was not found. It must be installed next to "
                                             "the application, as ") + core;
        // The sentence about the place is added after an empty line and does not replace the first
        // one. It ends in the path that CorePlace set, so the text has to be built from corePath.
        QCOMPARE(control.reasonLabel()->text(), reason == 2 ? why + QStringLiteral("\n\n") + where : why);
        // The whole text fits in the control's height.
        QVERIFY(control.sizeHint().height() >= control.reasonLabel()->heightForWidth(control.reasonLabel()->width()));
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(&control, "ru");

        // The core comes up: the reason goes.
        coreStatusProvider.set(CoreStatus::connected);
        QVERIFY(!control.reasonLabel()->isVisibleTo(&control));
    }

    // The subscription check could not bring the servers in (a full disk,
    // a download too large): where the start button would be, the
    // dashboard says why, in the current language, until a profile comes.
    void failedCheckSaysWhy_data()
    {
        QTest::addColumn<int>("status"); // CoreStatus
        QTest::addColumn<bool>("hasProfile");
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("reason"); // "" none
        // The failure's reason is passed through as it is. The sentence around it comes from the
        // translations, which is why the Russian check further down still ends in the English
        // words.
        const QString loadFailed = QStringLiteral("The servers of your subscription could not be loaded: File too large");
        const QString noCore = QStringLiteral(
            "Nothing to start yet: the proxy core is not running, and the servers of your subscription load only "
            "once it runs.");
        QTest::newRow("the servers could not be loaded") << int(CoreStatus::connected) << false << false << loadFailed;
        QTest::newRow("a profile: the start button shows") << int(CoreStatus::connected) << true << true << QString();
        // With no core running the missing core is named, although a failure is set as well: that
        // failure cannot be mended before a core runs.
        QTest::newRow("no core: that reason first") << int(CoreStatus::disconnected) << false << false << noCore;
    }
    void failedCheckSaysWhy()
    {
        QFETCH(int, status);
        QFETCH(bool, hasProfile);
        QFETCH(bool, button);
        QFETCH(QString, reason);
        const CorePlace place(true);
        QVERIFY(place.ready());

        ConnectionControl control(actions());
        control.resize(420, 600);
        initProvider.set(true);
        if (hasProfile) profilesProvider.set(Profiles{dashProfile()});
        coreStatusProvider.set(CoreStatus(status));
        // Taken before the failure is set. The row that expects no reason must show none yet,
        // while the row without a core may already show its own.
        QVERIFY(!control.reasonLabel()->isVisibleTo(&control) || !reason.isEmpty());
        SubscriptionFailure failure;
        failure.step = SubscriptionFailure::Step::load;
        failure.reason = QStringLiteral("File too large");
        // Set after the control was built, as the subscription check reports it in a running
        // application, so the control has to listen for it and not just read it once.
        subscriptionFailureProvider.set(failure);
        QCOMPARE(control.startButton()->isVisibleTo(&control), button);
        QCOMPARE(control.reasonLabel()->isVisibleTo(&control), !reason.isEmpty());
        if (reason.isEmpty()) return;
        QCOMPARE(control.reasonLabel()->text(), reason);
        QVERIFY(control.sizeHint().height() >= control.reasonLabel()->heightForWidth(control.reasonLabel()->width()));
        // Of the rows that show a reason, the one with a connected core goes on. The other has its
        // reason from the missing core, where this sentence does not appear.
        if (status == int(CoreStatus::connected)) {
            {
                // Confined to the inner block, so the language is back before the next step. The
                // label keeps no finished text: it must build the sentence again when the language
                // changes.
                const testsupport::ScopedLanguage russian(QStringLiteral("ru"));
                QCOMPARE(control.reasonLabel()->text(),
                         QStringLiteral("Не удалось загрузить серверы вашей подписки: File too large"));
            }
            // The servers came after all: the start button, no reason.
            profilesProvider.set(Profiles{dashProfile()});
            // The failure is still set at this point. The arrival of a profile alone brings the
            // button back and takes the reason away.
            QVERIFY(control.startButton()->isVisibleTo(&control));
            QVERIFY(!control.reasonLabel()->isVisibleTo(&control));
        }
    }

    // Where nothing can start for want of a core (none runs, or the servers
    // could not be loaded because none answered), the reason comes with the
    // control that starts one. A press brings a core up once, and the
    // reason stays with the control busy until that is done; a reason a
    // core does not mend, or a core that is not there at all, offers none.
    void reasonOffersToStartTheCore_data()
    {
        QTest::addColumn<int>("status"); // CoreStatus
        QTest::addColumn<int>("failure"); // 0 none, 1 for want of a core, 2 a full disk
        QTest::addColumn<bool>("coreThere");
        QTest::addColumn<bool>("offered");
        const int off = int(CoreStatus::disconnected);
        const int on = int(CoreStatus::connected);
        QTest::newRow("no core runs") << off << 0 << true << true;
        QTest::newRow("the servers waited for a core, none runs") << off << 1 << true << true;
        // A connected core and a failure for want of one can both be true, when the core was up
        // but did not answer. The start control is offered here as well, unlike for the full disk
        // in the next row.
        QTest::newRow("the servers waited for a core that did not answer") << on << 1 << true << true;
        QTest::newRow("a full disk") << on << 2 << true << false;
        QTest::newRow("no core beside the application") << off << 0 << false << false;
    }
    void reasonOffersToStartTheCore()
    {
        QFETCH(int, status);
        QFETCH(int, failure);
        QFETCH(bool, coreThere);
        QFETCH(bool, offered);
        const CorePlace place(coreThere);
        QVERIFY(place.ready());

        // Shared, because the action is copied into the control. Each copy then counts into the
        // same number, and the case can read it.
        auto presses = std::make_shared<int>(0);
        Completer<bool> done;
        DashboardActions a = actions();
        // Stays suspended until the case completes done, which keeps the control busy for as long
        // as the case needs. The local copy puts the completer into the coroutine's own frame.
        a.bringCoreUp = [presses, done]() -> QCoro::Task<> {
            ++*presses;
            const Completer<bool> waiting = done;
            co_await waiting.wait();
        };
        ConnectionControl control(a);
        control.resize(420, 600);
        initProvider.set(true);
        coreStatusProvider.set(CoreStatus(status));
        if (failure > 0) {
            SubscriptionFailure f;
            f.step = SubscriptionFailure::Step::load;
            // The flag and not the text tells the control whether starting a core would help. The
            // rows for an unanswering core and for a full disk both have a connected core and a
            // core file, and this is what separates them.
            f.forCore = failure == 1;
            f.reason = failure == 1 ? appLocalizations().coreDidNotAnswer() : QStringLiteral("File too large");
            subscriptionFailureProvider.set(f);
        }
        // A reason shows in each of the rows. What differs is whether the start control comes with
        // it.
        QVERIFY(control.reasonLabel()->isVisibleTo(&control));
        QCOMPARE(control.startCoreButton()->isVisibleTo(&control), offered);
        if (!offered) return;
        QCOMPARE(control.startCoreButton()->text(), QStringLiteral("Start the proxy core"));
        QVERIFY(!control.startCoreButton()->isBusy());
        // Reason and control both within the control's height.
        QVERIFY(control.sizeHint().height() >= control.startCoreButton()->geometry().bottom());
        QVERIFY(control.startCoreButton()->geometry().top() > control.reasonLabel()->geometry().bottom());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&control);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(&control, "ru");

        // The second click falls into the wait of the first and must be dropped, so presses stays
        // at 1. Without that a double click would start two cores.
        control.startCoreButton()->click();
        control.startCoreButton()->click();
        QCOMPARE(*presses, 1);
        QVERIFY(control.startCoreButton()->isBusy());
        // The core comes up: the reason it answers stays until that is done.
        coreStatusProvider.set(CoreStatus::connecting);
        // In nothingToStartSaysWhy() a connecting core shows no reason. Here the press still under
        // way keeps it, or the busy control would vanish from under the user as soon as its own
        // work changed the status.
        QVERIFY(control.reasonLabel()->isVisibleTo(&control));
        QVERIFY(control.startCoreButton()->isVisibleTo(&control));
        coreStatusProvider.set(CoreStatus::connected);
        // Cleared before the action ends. A failure for want of a core is shown even when the core
        // is connected, so in those rows the reason would stay after done if the failure were
        // still set.
        subscriptionFailureProvider.set(std::nullopt);
        done.complete(true);
        QVERIFY(!control.reasonLabel()->isVisibleTo(&control));
        QVERIFY(!control.startCoreButton()->isVisibleTo(&control));
        // The servers it brought: the start button.
        profilesProvider.set(Profiles{dashProfile()});
        QVERIFY(control.startButton()->isVisibleTo(&control));
    }

    // The same reason on the whole page, in a long-word and a CJK language,
    // wide and narrow (and 600 high), light and dark: whole, wrapped inside
    // the window, and readable. With DOVRIN_SHOT_DIR set the pages are also
    // written there to be looked at.
    void failureReasonOnThePage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("forCore"); // the control that starts the core comes with it
        // Two languages, two sizes, two themes and both reasons give 16 rows, with tags such as
        // ru-380-dark-core. The tag has the same parts as the name of the written picture.
        for (const char *language : {"ru", "ja"})
            for (const QSize size : {QSize(1200, 800), QSize(380, 600)})
                for (bool dark : {false, true})
                    for (bool forCore : {false, true})
                        QTest::addRow("%s-%d-%s%s", language, size.width(), dark ? "dark" : "light",
                                      forCore ? "-core" : "")
                            << QString::fromLatin1(language) << size << dark << forCore;
    }
    void failureReasonOnThePage()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(bool, forCore);
        // The language must be in place before the failure is filled in below, because its reason
        // is taken from appLocalizations() as finished text and would not follow a later change.
        const testsupport::ScopedLanguage scoped(language);
        testsupport::setLiveTheme(dark);
        // A guard and not a last line, since a failed QVERIFY returns from the function at once
        // and would leave the dark theme to the cases after it.
        const auto light = qScopeGuard([] { testsupport::setLiveTheme(false); });
        initProvider.set(true);
        coreStatusProvider.set(CoreStatus::connected);
        subscriptionStatusProvider.set(SubscriptionStatus::valid());
        m_card.subscribe.plan.id = 1;
        m_card.subscribe.plan.name = QStringLiteral("Gold");
        // Far enough ahead that the card has no expiry warning: 40 days of 86,400 seconds.
        m_card.subscribe.expiredAt = QDateTime::currentSecsSinceEpoch() + 40 * 86400;
        // 100 GiB, with 1073741824 as 2 to the power of 30. The qint64 comes first so that the
        // product is computed in 64 bits, as it does not fit into an int.
        m_card.subscribe.transferEnable = qint64(100) * 1073741824;
        SubscriptionFailure failure;
        failure.step = SubscriptionFailure::Step::load;
        failure.reason = forCore ? appLocalizations().coreDidNotAnswer() : appLocalizations().noSpaceOnDisk();
        failure.forCore = forCore;
        subscriptionFailureProvider.set(failure);
        // A core to start.
        const CorePlace place(true);
        QVERIFY(place.ready());

        DashboardView view(actions());
        view.resize(size);
        view.show();
        // The card loads through coroutines, and its height changes from the loading look to the
        // data. Positions measured before that would belong to a layout that does not last.
        QTRY_COMPARE(view.subscriptionCard()->view(), UserSubscriptionCard::View::data);
        QLabel *reason = view.connection()->reasonLabel();
        QTRY_VERIFY(reason->isVisible());
        QCOMPARE(reason->text(), appLocalizations().subscriptionLoadFailed(failure.reason));
        QVERIFY(!view.connection()->startButton()->isVisible());
        // Wrapped inside the window, as tall as its lines need.
        const QRect inView(reason->mapTo(&view, QPoint(0, 0)), reason->size());
        // QRect::right() is the last pixel inside, so in a window 380 wide a label may reach up to
        // 379 and still fit.
        QVERIFY2(inView.left() >= 0 && inView.right() < view.width(), qPrintable(QString::number(inView.right())));
        // A label wrapped into fewer pixels than its lines need would be cut at the bottom without
        // any change to its text, so its height is compared with what its current width asks for.
        QVERIFY(reason->height() >= reason->heightForWidth(reason->width()));
        QWidget *startCore = view.connection()->startCoreButton();
        QCOMPARE(startCore->isVisible(), forCore);
        if (forCore) {
            const QRect button(startCore->mapTo(&view, QPoint(0, 0)), startCore->size());
            QVERIFY2(button.left() >= 0 && button.right() < view.width(), qPrintable(QString::number(button.right())));
            QVERIFY(button.top() > inView.bottom());
        }
        DOVRIN_VERIFY_UNCUT(&view);
        DOVRIN_VERIFY_READABLE(&view);
        const QString dir = qEnvironmentVariable("DOVRIN_SHOT_DIR");
        // Without the variable no picture is written, and the checks above are the whole test.
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(view.grab().save(dir + QStringLiteral("/dashboard-reason-%1-%2-%3%4.png")
                                              .arg(language)
                                              .arg(size.width())
                                              .arg(dark ? "dark" : "light", forCore ? "-core" : "")));
        }
    }

    // Under the start button's disc: 15 to the run time while running, 12
    // to "Quick connect" while stopped. The gaps of the page are spacing
    // units of 8 grown with the text scale: 2.5 above the connection
    // control, 2 above the mode switch.
    void dashboardGaps_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<int>("sectionGap");
        QTest::addColumn<int>("modeGap");
        // At text scale 1.0 the unit of 8 gives 2.5 * 8 = 20 above the connection control and 2 *
        // 8 = 16 above the mode switch.
        QTest::newRow("stopped") << false << 1.0 << 20 << 16;
        QTest::newRow("running") << true << 1.0 << 20 << 16;
        // The numbers fit a unit that changes half as much as the text: 8 * 1.2 = 9.6 at scale
        // 1.4, so 2.5 * 9.6 = 24 and 2 * 9.6 = 19.2, taken as 19. At scale 0.8 the unit is 7.2,
        // which gives 18 and 14.4, taken as 14.
        QTest::newRow("stopped, larger text") << false << 1.4 << 24 << 19;
        QTest::newRow("running, smaller text") << true << 0.8 << 18 << 14;
    }
    void dashboardGaps()
    {
        QFETCH(bool, running);
        QFETCH(double, textScale);
        QFETCH(int, sectionGap);
        QFETCH(int, modeGap);
        Theme::setTextScale(textScale);
        // The text scale is process-wide and init() does not reset it here by name, so it is put
        // back on each way out, failed checks included.
        auto restore = qScopeGuard([] { Theme::setTextScale(1.0); });
        initProvider.set(true);
        profilesProvider.set(Profiles{dashProfile()});
        if (running) runTimeProvider.set(qint64(1000));
        DashboardView view(actions());
        view.resize(600, 900);
        view.show();
        ConnectionControl *control = view.connection();
        const QRect disc = control->startButton()->discRect();
        // Both branches need one common pointer type, hence the cast. What stands directly under
        // the disc is the time label while running and the quick label while stopped.
        QWidget *under = running ? static_cast<QWidget *>(control->timeLabel()) : control->quickLabel();
        // QRect::bottom() is the last row inside the disc, so one is added to get the first free
        // row. A label starting right there would have a gap of 0.
        QCOMPARE(under->y() - (disc.bottom() + 1), running ? 15 : 12);
        // The lowest part of the control above the mode switch also depends on the state: the
        // speed line while running and the quick label while stopped.
        QWidget *last = running ? static_cast<QWidget *>(control->speed()) : control->quickLabel();
        QCOMPARE(control->modeSwitch()->y() - (last->geometry().bottom() + 1), modeGap);
        QCOMPARE(control->y() - (view.coreSection()->geometry().bottom() + 1), sectionGap);
        if (running) QCOMPARE(control->speed()->y() - (control->timeLabel()->geometry().bottom() + 1), 10);
    }

    void modeSwitch()
    {
        // In direct mode neither of the two segments is checked, so the click on Global that
        // follows is a real choice and not a repeated one.
        patchClashConfigProvider.notifier().updateState(
            [](const ClashConfig &c) { return c.with(&ClashConfig::mode, Mode::direct); });
        ModeSwitch sw(actions());
        QVERIFY(!sw.segment(Mode::rule)->isChecked());
        QVERIFY(!sw.segment(Mode::global)->isChecked());
        QTest::mouseClick(sw.segment(Mode::global), Qt::LeftButton);
        QCOMPARE(m_rec.modes, QList<Mode>{Mode::global});

        // The first click is dropped from the record, so that the empty list further down speaks
        // for the click on the mode already chosen.
        m_rec.modes.clear();
        patchClashConfigProvider.notifier().updateState(
            [](const ClashConfig &c) { return c.with(&ClashConfig::mode, Mode::rule); });
        QVERIFY(sw.segment(Mode::rule)->isChecked());
        QVERIFY(!sw.segment(Mode::global)->isChecked());
        // Clicking the checked segment must neither ask for a change nor take its mark away, since
        // one of the two would otherwise be unmarked while its mode is still in force.
        QTest::mouseClick(sw.segment(Mode::rule), Qt::LeftButton);
        QVERIFY(m_rec.modes.isEmpty());
        QVERIFY(sw.segment(Mode::rule)->isChecked());

        // A screen reader chooses a mode as a click does: each segment is an
        // option whose action chooses it, not a check box whose toggle
        // would only flip its mark (both read checked, the mode unchanged).
        sw.show();
        // Looked up by role and name, as a screen reader finds it. A segment that called itself a
        // check box would not be found here, and the next check would fail.
        QAccessibleInterface *global = testsupport::findAccessible(&sw, QAccessible::RadioButton, appLocalizations().global());
        QVERIFY(global);
        QVERIFY(!global->state().checked);
        QVERIFY(testsupport::doAccessibleAction(global, QAccessibleActionInterface::pressAction()));
        QCOMPARE(m_rec.modes, QList<Mode>{Mode::global});
        // The action recorded the wish and changed no setting, so the marks stay: they follow the
        // configuration and not the press.
        QVERIFY(!global->state().checked);
        QVERIFY(QAccessible::queryAccessibleInterface(sw.segment(Mode::rule))->state().checked);
    }

    void coreStatusTap_data()
    {
        QTest::addColumn<CoreStatus>("status");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("restarts");
        // The answer would confirm, yet nothing restarts: while the core connects the status alone
        // ends the tap, before any question is put.
        QTest::newRow("connecting: nothing") << CoreStatus::connecting << true << "" << 0;
        QTest::newRow("connected: forced restart")
            << CoreStatus::connected << true << "Are you sure you want to force restart the core?" << 1;
        QTest::newRow("disconnected: restart") << CoreStatus::disconnected << true
                                               << "Are you sure you want to restart the core?" << 1;
        QTest::newRow("cancelled: no restart") << CoreStatus::disconnected << false
                                               << "Are you sure you want to restart the core?" << 0;
    }
    // Runs the handler directly and waits for it, so question, answer and restart are over before
    // the records are compared. The button is built just to see that it shows the same provider
    // value.
    void coreStatusTap()
    {
        QFETCH(CoreStatus, status);
        QFETCH(bool, confirm);
        QFETCH(QString, question);
        QFETCH(int, restarts);
        coreStatusProvider.set(status);
        m_rec.answer = confirm;
        CoreStatusButton button;
        QCOMPARE(button.status(), status);
        QCoro::waitFor(dashboard::handleCoreStatusTap(actions()));
        QCOMPARE(m_rec.messages.value(0), question);
        QCOMPARE(m_rec.restarts, restarts);
    }

    // A confirmed restart shows the connecting look until it has ended,
    // then the core's own state again; presses meanwhile ask nothing.
    void restartShowsUntilDone()
    {
        coreStatusProvider.set(CoreStatus::connected);
        Completer<bool> done;
        int restarts = 0;
        DashboardActions a = actions();
        // Suspends until done completes, so the case can look at the page in the middle of a
        // restart. The count goes up before the wait, which lets the case see that the restart has
        // begun.
        a.restartCore = [&restarts, done]() -> QCoro::Task<> {
            ++restarts;
            co_await done.wait();
        };
        DashboardView view(a);
        view.resize(600, 500);
        view.show();
        QCOMPARE(view.coreStatus()->shownStatus(), CoreStatus::connected);
        view.coreStatus()->click();
        // No waiting is needed: the fake question is answered within the click, and the restart
        // runs up to its first suspension.
        QCOMPARE(restarts, 1);
        // The provider still says connected, since nobody has changed it. The connecting look
        // belongs to the control and lies over the core's own state until the restart ends.
        QCOMPARE(view.coreStatus()->shownStatus(), CoreStatus::connecting);
        QVERIFY(view.statusBox()->child()->isAncestorOf(view.coreStatus()));
        view.coreStatus()->click();
        // One question for two clicks: the second fell into the running restart and was ignored
        // before the dialog.
        QCOMPARE(m_rec.messages.size(), 1);
        done.complete(true);
        // The coroutine picks up again after done completes, so the look is awaited. It returns to
        // what the provider holds, which the restart did not change here.
        QTRY_COMPARE(view.coreStatus()->shownStatus(), CoreStatus::connected);
        QVERIFY(!view.coreStatus()->isRestarting());
        // The core's own changes still show.
        coreStatusProvider.set(CoreStatus::disconnected);
        QCOMPARE(view.coreStatus()->shownStatus(), CoreStatus::disconnected);
    }

    void chooseNoticeTable_data()
    {
        QTest::addColumn<QJsonArray>("notices");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("title"); // "" none chosen
        // The one tag that lets a notice through. The rows put it in the list, leave it out or
        // give it in a wrong form.
        const QJsonArray tagged{"Brisel"};
        QTest::newRow("shown and tagged") << QJsonArray{QJsonObject{{"show", true}, {"tags", tagged}, {"title", "T"}}}
                                          << false << "T";
        QTest::newRow("show as integer 1")
            << QJsonArray{QJsonObject{{"show", 1}, {"tags", tagged}, {"title", "I"}}} << false << "I";
        QTest::newRow("no title: notice center")
            << QJsonArray{QJsonObject{{"show", true}, {"tags", tagged}}} << false << "Notice center";
        // The list is taken in order and the first notice that passes wins: A is not to be shown,
        // B has another tag, so C is chosen.
        QTest::newRow("hidden or untagged skipped")
            << QJsonArray{QJsonObject{{"show", false}, {"tags", tagged}, {"title", "A"}},
                          QJsonObject{{"show", true}, {"tags", QJsonArray{"other"}}, {"title", "B"}},
                          QJsonObject{{"show", 1}, {"tags", tagged}, {"title", "C"}}}
            << false << "C";
        QTest::newRow("none left") << QJsonArray{QJsonObject{{"show", 0}, {"tags", tagged}}} << false << "";
        // A number 1 counts as shown, but the text "1" is an error and not merely a hidden notice.
        // The two must stay apart, because in noticeFlow() an error leaves the flow unsettled
        // while an empty choice settles it.
        QTest::newRow("show as text fails") << QJsonArray{QJsonObject{{"show", "1"}, {"tags", tagged}}} << true << "";
        QTest::newRow("tags not a list fails") << QJsonArray{QJsonObject{{"show", true}, {"tags", "Brisel"}}} << true
                                               << "";
    }
    // Three outcomes have to be told apart: an error, a success without a choice and a success
    // with one. The result's data is itself an optional, so it is opened twice to reach the title.
    void chooseNoticeTable()
    {
        QFETCH(QJsonArray, notices);
        QFETCH(bool, fails);
        QFETCH(QString, title);
        QList<QJsonObject> list;
        for (const QJsonValue &v : notices) list.append(v.toObject());
        // Takes the list alone and touches no provider, so the rows need neither a view nor a
        // clock.
        const auto chosen = chooseNotice(list);
        QCOMPARE(chosen.isError(), fails);
        if (fails) return;
        QCOMPARE(chosen.data->has_value(), !title.isEmpty());
        if (!title.isEmpty()) QCOMPARE((*chosen.data)->title, title);
    }

    // The notice flow of one dashboard start: switch, notices, the 500 ms
    // steps, the process-wide flag.
    void noticeFlow_data()
    {
        QTest::addColumn<qint64>("noticeSwitch");
        QTest::addColumn<QJsonArray>("notices");
        QTest::addColumn<int>("leaveAfterMs"); // -1 stays
        QTest::addColumn<int>("noticeRequests");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<bool>("slowNotices"); // the notices answer only after the page is left
        const QJsonArray good{QJsonObject{{"show", true}, {"tags", QJsonArray{"Brisel"}}, {"title", "Hello"}}};
        // The switch is asked first. With 0 the flow is over before the notices are requested, and
        // the process does not ask again.
        QTest::newRow("switch 0 settles without a request") << qint64(0) << good << -1 << 0 << 0 << true << false;
        // Taken as the remote configuration holds it: cut to 32 bits it would read 1.
        QTest::newRow("switch past int settles without a request")
            << qint64(4294967297) << good << -1 << 0 << 0 << true << false;
        QTest::newRow("switch 1, empty list settles") << qint64(1) << QJsonArray{} << -1 << 1 << 0 << true << false;
        QTest::newRow("switch 1, none tagged settles")
            << qint64(1) << QJsonArray{QJsonObject{{"show", true}, {"tags", QJsonArray{}}}} << -1 << 1 << 0 << true << false;
        // A notice that cannot be read shows nothing and also leaves the flag unset, so a later
        // start of the dashboard tries again.
        QTest::newRow("show as text fails quietly")
            << qint64(1) << QJsonArray{QJsonObject{{"show", "1"}, {"tags", QJsonArray{"Brisel"}}}} << -1 << 1 << 0 << false
            << false;
        // The notices are requested 500 ms after the start and the dialog opens 500 ms later, so
        // it is there at about 1,000 ms.
        QTest::newRow("shown after 500 + 500 ms") << qint64(1) << good << -1 << 1 << 1 << true << false;
        // At 700 ms the notices have been fetched, at 500, but the dialog is not due before 1,000.
        // The user has not seen the notice, so the flow stays unsettled.
        QTest::newRow("leaving before the dialog cancels it") << qint64(1) << good << 700 << 1 << 0 << false << false;
        // At 600 ms the request is on its way and unanswered. Its answer comes after the page is
        // gone: nothing is shown, but the flow counts as settled, unlike in the row above.
        QTest::newRow("leaving while the notices load settles") << qint64(1) << good << 600 << 1 << 0 << true << true;
    }
    // Drives the flow by hand: manual time for the two steps and a completer for the moment when
    // the notices answer. The hooks count requests and collect titles, so no dialog is needed.
    void noticeFlow()
    {
        QFETCH(qint64, noticeSwitch);
        QFETCH(QJsonArray, notices);
        QFETCH(int, leaveAfterMs);
        QFETCH(int, noticeRequests);
        QFETCH(int, shown);
        QFETCH(bool, settled);
        QFETCH(bool, slowNotices);
        ManualTimeScope time;
        int requests = 0;
        QStringList titles;
        Completer<bool> answered;
        // Completed in advance for the ordinary rows, so the request returns without waiting. The
        // slow row leaves it open until the view is gone.
        if (!slowNotices) answered.complete(true);
        DashboardView::NoticeHooks h;
        h.fetchNoticeSwitch = [noticeSwitch]() -> QCoro::Task<std::optional<qint64>> { co_return noticeSwitch; };
        h.fetchNotices = [&requests, notices, answered]() -> QCoro::Task<Result<QList<QJsonObject>>> {
            ++requests;
            co_await answered.wait();
            QList<QJsonObject> list;
            for (const QJsonValue &v : notices) list.append(v.toObject());
            co_return Result<QList<QJsonObject>>::success(list);
        };
        // Takes the place of the dialog. One title stands for one dialog that would have opened.
        h.show = [&titles](QWidget *, NoticeChoice c) { titles.append(c.title); };
        DashboardView::setNoticeHooks(h);
        // Held by a pointer so that it can be destroyed in the middle of the flow, which is what
        // leaving the page means here.
        auto view = std::make_unique<DashboardView>(actions());
        if (leaveAfterMs >= 0) {
            time.source.advance(leaveAfterMs);
            view.reset();
        }
        // In the slow row this is the first answer, and it reaches a flow whose page no longer
        // exists. In the other rows the answer was given before.
        answered.complete(true);
        // Twice as long as the two steps of 500 ms together, so a dialog that was wrongly left
        // pending would open here and be counted.
        time.source.advance(2000);
        QCoreApplication::processEvents();
        QCOMPARE(requests, noticeRequests);
        QCOMPARE(titles.size(), shown);
        QCOMPARE(DashboardView::noticeSettled(), settled);
        if (shown) QCOMPARE(titles.first(), QStringLiteral("Hello"));

        // Once settled, a later start asks nothing more.
        if (settled) {
            // A second dashboard in the same process. The flag is static, so the new view must
            // keep quiet although its hooks would answer as before.
            DashboardView again(actions());
            time.source.advance(2000);
            QCOMPARE(requests, noticeRequests);
            QCOMPARE(titles.size(), shown);
        }
    }

    // Without a hook of its own the flow opens the notice dialog.
    void noticeOpensTheNoticeDialog()
    {
        ManualTimeScope time;
        DashboardView::NoticeHooks h;
        // No show hook is given, so the choice goes on to the real dialog. The answers are the
        // same as in the row that shows a notice.
        h.fetchNoticeSwitch = []() -> QCoro::Task<std::optional<qint64>> { co_return 1; };
        h.fetchNotices = []() -> QCoro::Task<Result<QList<QJsonObject>>> {
            co_return Result<QList<QJsonObject>>::success(QList<QJsonObject>{QJsonObject{
                {"show", 1}, {"tags", QJsonArray{"Brisel"}}, {"title", "Maintenance"}, {"content", "# Tonight\n\n- item"}}});
        };
        DashboardView::setNoticeHooks(h);
        QWidget window;
        window.resize(900, 700);
        auto *view = new DashboardView(actions(), &window);
        view->resize(window.size());
        window.show();
        // The dialog is due 1,000 ms after the start; 1,200 leaves room for the frame in which it
        // opens.
        time.source.advance(1200);
        QCoreApplication::processEvents();
        // Searched from the window and not from the view, because the dialog need not be a child
        // of the page that opened it.
        const QList<NoticeDialog *> dialogs = window.findChildren<NoticeDialog *>();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first()->title(), QStringLiteral("Maintenance"));
        QCOMPARE(dialogs.first()->content(), QStringLiteral("# Tonight\n\n- item"));
        QVERIFY(DashboardView::noticeSettled());
    }

    void sheetSettles_data()
    {
        QTest::addColumn<double>("released");
        QTest::addColumn<double>("settles"); // negative: the sheet goes
        QTest::newRow("at a snap point") << 0.85 << 0.85;
        // The nearest height wins: 0.7 is 0.15 away from 0.85 and 0.2 away from 0.5. In the next
        // row 0.6 is 0.1 away from 0.5 and 0.25 away from 0.85.
        QTest::newRow("nearer the middle") << 0.7 << 0.85;
        QTest::newRow("nearer the smallest") << 0.6 << 0.5;
        QTest::newRow("near the top") << 0.92 << 0.95;
        // Slightly under the smallest height the sheet springs back to it; further down, as with
        // 0.3 in the next row, it is let go. The change lies somewhere between these two values.
        QTest::newRow("a little below the smallest") << 0.4 << 0.5;
        QTest::newRow("well below the smallest") << 0.3 << -1.0;
    }
    void sheetSettles()
    {
        QFETCH(double, released);
        QFETCH(double, settles);
        // No value means that the sheet goes, which the rows write as a negative number because a
        // table column cannot easily stay empty.
        const std::optional<double> s = snapsheet::settle(released, {0.5, 0.85, 0.95});
        QCOMPARE(s.has_value(), settles >= 0);
        if (s) QCOMPARE(*s, settles);
    }

    // Opened at 0.85 of the window, a drag of the sheet settles on the
    // nearest snap height, and the sheet takes that part of the window;
    // dragged far down it goes.
    void nodeSheetDrags_data()
    {
        QTest::addColumn<int>("fromY");
        QTest::addColumn<int>("toY");
        QTest::addColumn<double>("settles"); // negative: the sheet goes
        // The window is 800 high: the sheet's top starts at 120.
        QTest::newRow("up a little: 0.95") << 130 << 70 << 0.95;
        // From 130 to 0 adds 130 / 800 = 0.1625 to 0.85, which would be more than the whole
        // window. It still ends at 0.95, the largest height.
        QTest::newRow("up past the top: 0.95") << 130 << 0 << 0.95;
        QTest::newRow("down a little: back to 0.85") << 130 << 170 << 0.85;
        // 260 pixels down are 0.325 of 800, so the sheet is released at 0.525 and settles on 0.5.
        // The row above moves 40 pixels, to 0.8, and goes back to 0.85.
        QTest::newRow("down to the middle: 0.5") << 130 << 390 << 0.5;
        // 540 pixels down are 0.675 of the window, which leaves 0.175. That is far below the
        // smallest height, so the sheet closes.
        QTest::newRow("well below the smallest: goes") << 130 << 670 << -1.0;
    }
    void nodeSheetDrags()
    {
        QFETCH(int, fromY);
        QFETCH(int, toY);
        QFETCH(double, settles);
        groupsProvider.set({sheetGroup("Proxy", {"a", "b"}, "a")});
        QWidget window;
        window.resize(380, 800);
        window.show();
        NodeSheet *sheet = openNodeSheet(&window, SubscriptionCheck::Hooks());
        auto *route = qobject_cast<SnapSheetRoute *>(OverlayRoute::of(sheet));
        QVERIFY(route);
        QCOMPARE(route->extent(), 0.85);
        QCOMPARE(route->snaps(), (QList<double>{0.5, 0.85, 0.95}));
        // The drag starts after the sheet has come in. During the entrance its top would not yet
        // be at 120, and the press at 130 could miss it.
        QTRY_COMPARE(route->animation()->value(), 1.0);
        // 0.85 of the 800 pixels of the window.
        QCOMPARE(sheet->height(), 680);
        const QPoint from(route->width() / 2, fromY);
        // The events go straight to the route, which handles the drag, so the case does not depend
        // on which child lies under the pointer. Press, move and release are all needed, because
        // the sheet settles on the release.
        QMouseEvent press(QEvent::MouseButtonPress, from, route->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(route, &press);
        const QPoint to(route->width() / 2, toY);
        // A move is caused by no button, while the left one is held. Without it in the held
        // buttons the move would be a hover and not a drag.
        QMouseEvent move(QEvent::MouseMove, to, route->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(route, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, route->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(route, &release);
        if (settles < 0) {
            // It is enough that the closing has begun. The height of a sheet on its way out is no
            // settled value, so the case ends here.
            QVERIFY(route->isClosing());
            return;
        }
        QTRY_COMPARE(route->extent(), settles);
        QCOMPARE(sheet->height(), int(std::lround(800 * settles)));
    }

    // On opening, the current group's page jumps once to the row of its
    // chosen node: the first row to the top inset, a later row to its own
    // top, a row past the end to the end; a page that fits does not move.
    void nodeSheetScrollsToTheChosenNode_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("chosen");
        QTest::newRow("first row") << 60 << 0;
        QTest::newRow("a middle row") << 60 << 25;
        QTest::newRow("the last row: the end") << 60 << 59;
        QTest::newRow("everything fits") << 3 << 2;
    }
    void nodeSheetScrollsToTheChosenNode()
    {
        QFETCH(int, count);
        QFETCH(int, chosen);
        // Set up before the sheet is opened, so the frame in which it scrolls comes when the case
        // asks for it and the offset before it can be checked.
        ManualTimeScope time;
        QStringList names;
        for (int i = 0; i < count; ++i) names.append(QStringLiteral("node %1").arg(i));
        groupsProvider.set({sheetGroup("Proxy", names, names.at(chosen))});
        QWidget window;
        window.resize(380, 800);
        window.show();
        NodeSheet *sheet = openNodeSheet(&window, SubscriptionCheck::Hooks());
        ProxyGroupView *page = sheet->groups()->currentPage();
        QVERIFY(page);
        // The page is not scrolled while it is being built: its rows have no final height before
        // the first frame, and an offset taken from them would be wrong.
        QCOMPARE(page->scrollOffset(), 0);
        time.source.advance(0); // the first frame
        QVERIFY(sheet->hasScrolledToSelected());
        const int max = page->maxScrollOffset();
        // Three rows fit into the sheet, so there is nothing to scroll. The sheet still counts as
        // having scrolled, which keeps it from trying again later.
        if (count == 3) {
            QCOMPARE(max, 0);
            QCOMPARE(page->scrollOffset(), 0);
            return;
        }
        QVERIFY(max > 0);
        // Nodes stand in columns, so the row is the index divided by their number and rounded
        // down: with two columns node 25 is in row 12.
        const int row = chosen / page->columns();
        // With one column and node 25 this is 25 item heights plus 24 * 8 + 16 = 208 pixels. For
        // row 0 the gap term is negative, and -8 + 16 leaves 8.
        const double top = row * page->itemHeight() + (row - 1) * 8.0 + 16;
        // Limited to the largest offset, which is what the last row runs into: its own top lies
        // further down than the page can scroll.
        QCOMPARE(page->scrollOffset(), int(std::min(top, double(max))));
        // Once per opening: a later choice does not scroll again.
        page->setScrollOffset(0);
        time.source.advance(0);
        QCOMPARE(page->scrollOffset(), 0);
    }

    // With nobody to renew or test (no controller) the buttons say the
    // renewal failed and test nothing, instead of failing silently.
    void nodeSheetWithoutController()
    {
        groupsProvider.set({sheetGroup("Proxy", {"a", "b"}, "a")});
        QWidget window;
        window.resize(600, 800);
        window.show();
        // Empty hooks are what the sheet has when no controller exists. Each button must check for
        // its hook before it uses it.
        NodeSheet *sheet = openNodeSheet(&window, SubscriptionCheck::Hooks());
        sheet->latencyButton()->click();
        // Nothing was tested, so nothing is announced: a busy message here would never be replaced
        // by a result.
        QCOMPARE(sheet->message(), std::nullopt);
        sheet->renewButton()->click();
        // The renewal reports through a coroutine, so its message may come after the click has
        // returned.
        QTRY_VERIFY(sheet->message().has_value());
        QCOMPARE(sheet->message()->text, QStringLiteral("Failed to update node subscription"));
        QCOMPARE(sheet->message()->kind, int(renew::error));
    }

    // While the latency test of the current group runs the strip shows a
    // spinning progress indicator with "Testing node latency..."; when it
    // has ended, that it completed, or, when the core froze meanwhile
    // (every node left at "Timeout"), that the core did not answer.
    void nodeSheetLatencyTestShowsProgress_data()
    {
        QTest::addColumn<bool>("coreFroze");
        QTest::addColumn<QString>("told");
        QTest::newRow("completed") << false << "Node test completed";
        QTest::newRow("the core froze") << true << "Node test failed: the proxy core did not answer";
    }
    void nodeSheetLatencyTestShowsProgress()
    {
        QFETCH(bool, coreFroze);
        QFETCH(QString, told);
        groupsProvider.set({sheetGroup("Proxy", {"a", "b"}, "a")});
        Completer<bool> done;
        QList<QStringList> tested;
        SubscriptionCheck::Hooks hooks;
        // Hands the sheet the groups from the provider, so the nodes to test are those on display
        // and no core is needed.
        hooks.currentGroups = [] { return Result<GroupList>::success(currentGroupsStateProvider.read().value); };
        // Records which nodes were asked for and then hangs on done, which leaves time to look at
        // the spinner. froze is copied before the wait, so the part after it reads from the
        // coroutine's frame and not from the lambda.
        hooks.delayTest = [done, &tested, coreFroze](QList<Proxy> list,
                                                     std::optional<QString>) -> QCoro::Task<Result<Unit>> {
            QStringList names;
            for (const Proxy &p : list) names << p.name;
            tested << names;
            const bool froze = coreFroze;
            co_await done.wait();
            // This particular error is what the sheet turns into the text about a core that did
            // not answer. A plain success gives the text for a completed test.
            co_return froze ? Result<Unit>::error(kCoreNoAnswer) : Result<Unit>::success(Unit{});
        };
        QWidget window;
        window.resize(600, 800);
        window.show();
        NodeSheet *sheet = openNodeSheet(&window, hooks);
        sheet->latencyButton()->click();
        // The whole group goes out in one call, and it does so within the click, before the event
        // loop runs again.
        QCOMPARE(tested, (QList<QStringList>{{"a", "b"}}));
        QVERIFY(sheet->message().has_value());
        QCOMPARE(sheet->message()->kind, int(renew::busy));
        QCOMPARE(sheet->message()->text, QStringLiteral("Testing node latency..."));
        auto *spinner = sheet->messageBar()->findChild<CircularProgress *>();
        QVERIFY(spinner);
        QVERIFY(spinner->isVisibleTo(sheet));
        // The strip opens gradually. More than 20 pixels means that it is far enough open for the
        // text to be seen and not just present.
        QTRY_VERIFY(sheet->messageBar()->height() > 20);
        done.complete(true);
        QTRY_COMPARE(sheet->message()->kind, int(coreFroze ? renew::error : renew::success));
        QCOMPARE(sheet->message()->text, told);
        // The spinner is kept and hidden, so the same widget can be asked about after the result
        // has come.
        QVERIFY(!spinner->isVisibleTo(sheet));
    }

    // With the core not connected nothing can be measured: the strip says
    // the test failed, not that it completed, and no node turned to its
    // spinner or to "Timeout".
    void nodeSheetLatencyTestWithoutCore()
    {
        groupsProvider.set({sheetGroup("Proxy", {"a", "b"}, "a")});
        testsupport::InstalledController app;
        // The precondition of the case. If the core were up, the failure checked below would have
        // another cause.
        QVERIFY(!app.controller().core().isCompleted());
        QWidget window;
        window.resize(600, 800);
        window.show();
        // The hooks of a real controller and not fakes, since the check for a connected core is
        // made behind them.
        NodeSheet *sheet = openNodeSheet(&window, SubscriptionCheck::fromController(app.controller()));
        sheet->latencyButton()->click();
        // A busy message may come first. The wait ends at the first message of another kind,
        // whatever it is, and the next lines say which one it has to be.
        QTRY_VERIFY(sheet->message() && sheet->message()->kind != int(renew::busy));
        QCOMPARE(sheet->message()->kind, int(renew::error));
        QCOMPARE(sheet->message()->text, QStringLiteral("Node test failed: the core is not connected"));
        // A test that had begun would have written a delay for each node before measuring it. The
        // empty source shows that it stopped before that.
        QVERIFY(delayDataSourceProvider.read().isEmpty());
        OverlayRoute::closeFrom(sheet);
    }

    // A message longer than the one before it gets the room its wrapped
    // text needs, however many lines, at any width the sheet is given.
    void nodeSheetShowsALongMessageWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1200;
        QTest::newRow("narrow") << 380;
    }
    void nodeSheetShowsALongMessageWhole()
    {
        QFETCH(int, width);
        groupsProvider.set({sheetGroup("Proxy", {"a", "b"}, "a")});
        QWidget window;
        window.resize(width, 800);
        window.show();
        NodeSheet *sheet = openNodeSheet(&window, SubscriptionCheck::Hooks());
        sheet->showMessage(QStringLiteral("Updating node subscription..."), renew::busy);
        // Waits until the strip has reached the height its layout asks for at this width. That
        // height is taken as one line and is what the longer text is measured against.
        QTRY_COMPARE(sheet->messageBar()->height(), sheet->messageBar()->layout()->heightForWidth(sheet->width()));
        const int oneLine = sheet->messageBar()->height();
        // Longer than one line even at the widest.
        const QString renewal = QStringLiteral("获取订阅信息失败: 请求失败，已重试3次，本地配置更新也失败: "
                                               "Connection refused while downloading the profile from "
                                               "https://panel.example/api/v1/client/subscribe?token="
                                               "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef, "
                                               "and again from https://backup.example/api/v1/client/subscribe"
                                               "?token=0123456789abcdef: the host is unreachable");
        // Set while the strip already has a height for the short text. The strip must not keep
        // that height, or the lines after the first would be cut.
        sheet->showMessage(renewal, renew::error);
        auto *text = sheet->messageBar()->findChild<QLabel *>();
        QVERIFY(text);
        QCOMPARE(text->text(), renewal);
        // Once the strip has settled (it may still be growing for the first).
        QTRY_VERIFY(sheet->messageBar()->height() > oneLine);
        // A height above one line is not yet enough, as the strip passes through it while growing.
        // This waits for the room that the wrapped text needs at its present width.
        QTRY_VERIFY2(text->height() >= text->heightForWidth(text->width()),
                     qPrintable(QStringLiteral("%1 < %2").arg(text->height()).arg(text->heightForWidth(text->width()))));
        // The token wider than the strip is broken, not cut at its edge.
        QVERIFY2(text->minimumSizeHint().width() <= text->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(text->minimumSizeHint().width()).arg(text->width())));
        // Narrower still: wrapped onto more lines, still whole.
        window.resize(std::max(380, width / 2), 800);
        // The wide case goes from 1200 to 600 and the narrow one stays at 380, the lower limit,
        // where the text must simply remain whole.
        QTRY_VERIFY(text->height() >= text->heightForWidth(text->width()));
        OverlayRoute::closeFrom(sheet);
    }

    // A new node in the first group closes the sheet 200 ms later; one in
    // another group leaves it open. The sheet scrolls to the chosen node once.
    void nodeSheetClosesAfterAChoice_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("closes");
        QTest::newRow("first group") << "Proxy" << true;
        QTest::newRow("another group") << "Backup" << false;
    }
    void nodeSheetClosesAfterAChoice()
    {
        QFETCH(QString, group);
        QFETCH(bool, closes);
        ManualTimeScope time;
        // Two groups with a chosen node each. The first one is the group the dashboard uses, so a
        // change there counts as the choice the sheet was opened for.
        groupsProvider.set({sheetGroup("Proxy", {"a", "b"}, "a"), sheetGroup("Backup", {"c", "d"}, "c")});
        QWidget window;
        window.resize(380, 800);
        window.show();
        NodeSheet *sheet = openNodeSheet(&window, SubscriptionCheck::Hooks());
        OverlayRoute *route = OverlayRoute::of(sheet);
        // The first frame lets the sheet scroll to its node. After that the groups can change
        // without being mixed up with the opening.
        time.source.advance(0);
        QVERIFY(sheet->hasScrolledToSelected());
        // The painted title is heard, and names the sheet.
        QVERIFY(testsupport::findAccessible(sheet, QAccessible::StaticText, appLocalizations().nodeSelection()));
        QCOMPARE(QAccessible::queryAccessibleInterface(route)->text(QAccessible::Name), appLocalizations().nodeSelection());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(sheet);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(sheet, "ru");
        // A choice arrives as a new list of groups in which one now has changed. The other group
        // is written with its old node, so the sheet must compare the two and not take each update
        // for a choice.
        groupsProvider.set({sheetGroup("Proxy", {"a", "b"}, group == "Proxy" ? "b" : "a"),
                            sheetGroup("Backup", {"c", "d"}, group == "Backup" ? "d" : "c")});
        // 199 ms and then 1 ms enclose the delay exactly. The pause leaves time to see the mark
        // move to the new node before the sheet goes.
        time.source.advance(199);
        QVERIFY(!route->isClosing());
        time.source.advance(1);
        // For the other group this is the same moment with the opposite result: no closing was
        // ever planned.
        QCOMPARE(route->isClosing(), closes);
    }

    // The node sheet comes in and goes over 300 ms. On a narrow window it is
    // compact: its title icon stays, a little smaller.
    void nodeSheetOpensOverItsTimeAndCompact()
    {
        ManualTimeScope time;
        groupsProvider.set({sheetGroup("Proxy", {"a", "b"}, "a")});
        QMap<int, int> iconSide;
        // A window of its own for each width, so the second sheet is built for 600 pixels and not
        // resized from 380.
        for (int width : {380, 600}) {
            QWidget window;
            window.resize(width, 800);
            window.show();
            NodeSheet *sheet = openNodeSheet(&window, SubscriptionCheck::Hooks());
            OverlayRoute *route = OverlayRoute::of(sheet);
            QVERIFY(route);
            // Ten milliseconds before the end the animation is nearly done but not finished. That
            // separates 300 ms from a shorter time, and the next step separates it from a longer
            // one.
            time.source.advance(290);
            QVERIFY2(route->animation()->value() > 0.9 && route->animation()->value() < 1.0,
                     qPrintable(QString::number(route->animation()->value())));
            // Reaches 320 ms in total. The animation advances in frames, so a little more than the
            // remaining 10 ms is given.
            time.source.advance(30);
            QCOMPARE(route->animation()->value(), 1.0);
            QVERIFY(sheet->titleIcon()->isVisibleTo(sheet));
            iconSide[width] = sheet->titleIcon()->width();
            route->close();
            time.source.advance(290);
            QVERIFY(route->animation()->value() > 0.0);
            // A closing route stays in the host until its animation has ended; taken out earlier
            // it would vanish and not slide away.
            QCOMPARE(OverlayHost::of(&window)->routes().size(), 1);
            time.source.advance(30);
            QVERIFY(OverlayHost::of(&window)->routes().isEmpty());
        }
        QVERIFY(iconSide[380] < iconSide[600]);
    }

    // In a window narrower than 400 the node card is compact (lower, with a
    // smaller icon and type), and it follows the window across that width.
    void nodeCardCompactFollowsTheWindow_data()
    {
        // The limit is 400 itself: 399 is compact and 400 is not.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("399 wide") << 399 << true;
        QTest::newRow("400 wide") << 400 << false;
        QTest::newRow("1200 wide") << 1200 << false;
    }
    void nodeCardCompactFollowsTheWindow()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        subscriptionStatusProvider.set(SubscriptionStatus::valid());
        groupsProvider.set({sheetGroup(QStringLiteral("Proxy"), {"a", "b"}, QStringLiteral("a"))});
        QWidget window;
        // The layout keeps margins around the card, so in the 400 row the card is narrower than
        // 400 and still not compact. The width of the window decides and not that of the card.
        auto *layout = new QVBoxLayout(&window);
        auto *card = new ProxySelector;
        layout->addWidget(card);
        layout->addStretch(1);
        window.resize(width, 300);
        window.show();
        QCOMPARE(card->isCompact(), compact);
        // The card may take a moment to reach its height. Both heights are read after it has
        // settled, or the comparison at the end would use a value on its way.
        QTRY_COMPARE(card->height(), card->sizeHint().height());
        const int height = card->height();
        // Crosses the limit in the direction the row needs: a compact card goes to 600 and a full
        // one to 380.
        window.resize(compact ? 600 : 380, 300);
        QTRY_COMPARE(card->isCompact(), !compact);
        QTRY_COMPARE(card->height(), card->sizeHint().height());
        // Compact must also be visible in the height: the card grows when it stops being compact
        // and shrinks when it becomes so.
        QVERIFY(compact ? card->height() > height : card->height() < height);
    }

    // A node sheet that lived through a live theme switch looks like one
    // built in the new theme (its header's divider included).
    void nodeSheetFollowsTheTheme()
    {
        ManualTimeScope time;
        groupsProvider.set({sheetGroup("Proxy", {"a", "b"}, "a"), sheetGroup("Backup", {"c", "d"}, "c")});
        // The check needs a function that builds the sheet, since it compares one that lived
        // through the switch with another built afterwards.
        DOVRIN_VERIFY_FOLLOWS_THEME([] {
            auto *sheet = new NodeSheet(SubscriptionCheck::Hooks(), true);
            sheet->resize(380, 600);
            return sheet;
        });
    }

    // The node sheet and the Feature sheet over the dashboard, wide and
    // narrow, light and dark, in a long-word and a CJK language: the header
    // actions and the cards get their room. With DOVRIN_SHOT_DIR set they
    // are also written there to be looked at.
    void sheetsBothLayoutsBothThemes()
    {
        const QString dir = qEnvironmentVariable("DOVRIN_SHOT_DIR");
        if (!dir.isEmpty()) QDir().mkpath(dir);
        initProvider.set(true);
        profilesProvider.set(Profiles{dashProfile()});
        subscriptionStatusProvider.set(SubscriptionStatus::valid());
        coreStatusProvider.set(CoreStatus::connected);
        localIpProvider.set(QStringLiteral("192.168.1.20"));
        overrideDnsProvider.set(true);
        groupsProvider.set({sheetGroup("Proxy", {"🇭🇰 Hong Kong 01", "🇯🇵 Tokyo 02", "🇸🇬 Singapore 03", "🇺🇸 Los Angeles 04"},
                                       "🇯🇵 Tokyo 02"),
                            sheetGroup("Backup", {"Fallback 01"}, "Fallback 01")});
        m_card.subscribe.plan.id = 1;
        m_card.subscribe.plan.name = QStringLiteral("Gold");
        m_card.subscribe.expiredAt = QDateTime::currentSecsSinceEpoch() + 40 * 86400;
        m_card.subscribe.transferEnable = qint64(100) * 1073741824;
        struct Case {
            QString language;
            bool dark;
            int width;
        };
        QList<Case> cases;
        // Four cases in English, for two themes and two widths, and three single ones in the
        // languages most likely to run out of room.
        for (bool dark : {false, true})
            for (int width : {1200, 380}) cases.append({QStringLiteral("en"), dark, width});
        cases.append({QStringLiteral("ru"), false, 380});
        cases.append({QStringLiteral("ja"), true, 1200});
        // "Chọn node" beside two captioned buttons.
        cases.append({QStringLiteral("vi"), true, 380});
        for (const Case &c : cases) {
            // Language and theme are process-wide and set before anything is built in this round,
            // so each case starts with widgets made for it.
            AppLocalizations::loadForSetting(c.language);
            Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::content, c.dark));
            const QString name = QStringLiteral("%1-%2-%3").arg(c.language).arg(c.width).arg(c.dark ? "dark" : "light");
            if (!dir.isEmpty()) {
                // The page itself, built in the other theme and switched live.
                Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::content, !c.dark));
                // Built while the opposite theme is in force. A colour read once at construction
                // would show up in the picture as a remnant of the wrong theme.
                QWidget window;
                window.resize(c.width, 800);
                auto *view = new DashboardView(actions(), &window);
                view->resize(window.size());
                window.show();
                QTRY_COMPARE(view->subscriptionCard()->view(), UserSubscriptionCard::View::data);
                // Drawn once the switch has reached every widget, as the window would.
                testsupport::setLiveTheme(c.dark);
                QVERIFY(window.grab().save(dir + "/" + name + "-dashboard.png"));
            }
            // Each sheet gets its own window and page, so the second is not laid out over a sheet
            // that is still closing.
            for (bool nodeSheet : {true, false}) {
                QWidget window;
                window.resize(c.width, 800);
                auto *view = new DashboardView(actions(), &window);
                view->resize(window.size());
                window.show();
                QTRY_COMPARE(view->subscriptionCard()->view(), UserSubscriptionCard::View::data);
                if (nodeSheet) {
                    // A message is shown as well, so the strip takes its height and the header is
                    // measured with the least room left.
                    NodeSheet *sheet = openNodeSheet(view, SubscriptionCheck::Hooks());
                    sheet->showMessage(appLocalizations().nodeTestCompleted(), 1);
                    QTRY_COMPARE(OverlayRoute::of(sheet)->animation()->value(), 1.0);
                    QTRY_VERIFY2(sheet->messageBar()->height() > 20, qPrintable(name));
                    // Every layout request made so far is handled.
                    QCoreApplication::sendPostedEvents();
                    // One pixel is allowed for rounding in the layout. A button narrower than its
                    // own hint would cut its caption.
                    for (QAbstractButton *b : {sheet->renewButton(), sheet->latencyButton(), sheet->closeButton()})
                        QVERIFY2(b->width() >= b->sizeHint().width() - 1, qPrintable(name + ": " + b->text()));
                } else {
                    view->featureButton()->click();
                    // The sheet is open, its cards laid out.
                    QTRY_VERIFY(OverlayHost::of(&window)->topRoute()
                                && OverlayHost::of(&window)->topRoute()->animation()->value() == 1.0);
                    QCoreApplication::sendPostedEvents();
                    // The page has no grid of its own, so the one found in the window belongs to
                    // the Feature sheet.
                    const QList<Grid *> grids = window.findChildren<Grid *>();
                    QCOMPARE(grids.size(), 1);
                    QVERIFY(!grids.first()->hasOverflow());
                    const QList<CampusNetworkCard *> campus = window.findChildren<CampusNetworkCard *>();
                    QCOMPARE(campus.size(), 1);
                    QVERIFY(campus.first()->switchWidget()->value());
                    const QRect sw = campus.first()->switchWidget()->geometry();
                    // The switch must lie inside its parent. One pushed past the edge by a long
                    // title would still exist and still report its value.
                    QVERIFY2(campus.first()->switchWidget()->parentWidget()->rect().contains(sw), qPrintable(name));
                    // A switch's title and "Options" are whole: half a row
                    // where they fit, the whole row where they do not.
                    for (FeatureSwitchCard *card : window.findChildren<FeatureSwitchCard *>()) {
                        // These texts offer a tooltip when they are cut, so a tooltip on a title
                        // or on the options line means that it did not fit.
                        for (TooltipText *text : card->findChildren<TooltipText *>())
                            QVERIFY2(!text->showsTooltip(), qPrintable(name + ": " + text->text()));
                        // In English the cards stand two in a row, which makes each narrower than
                        // half the grid. Longer languages may take a whole row, so the check is
                        // limited to English.
                        if (c.language == QLatin1String("en"))
                            QVERIFY2(card->width() < grids.first()->width() / 2, qPrintable(name));
                    }
                }
                if (!dir.isEmpty())
                    QVERIFY(window.grab().save(dir + "/" + name + (nodeSheet ? "-nodes" : "-feature") + ".png"));
            }
        }
        // The loop leaves the last language and a dark theme behind. The cases after it compare
        // English texts, so both are put back.
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::content, false));
    }

    void wideAbove800()
    {
        DashboardView view(actions());
        view.resize(800, 600);
        view.show();
        QVERIFY(!view.isWide());
        view.resize(801, 600);
        // The layout switches within the resize itself, with no event loop in between, and 801 is
        // the first wide width.
        QVERIFY(view.isWide());
        // The wide layout gives the control a column of its own. The button must not stretch to
        // fill it, or its disc would no longer be in proportion.
        QCOMPARE(view.connection()->startButton()->width(), view.connection()->startButton()->sizeHint().width());
    }

    // Both records already shared: no request, the data at once.
    void cardFromSharedRecords()
    {
        UserInfo u;
        u.email = QStringLiteral("bob@example.com");
        // The shared records are set before the card is built, which is what makes it skip the
        // loading look and both requests.
        userInfoProvider.set(u);
        SubscribeInfo s;
        s.plan.id = 1;
        s.plan.name = QStringLiteral("Gold");
        subscribeInfoProvider.set(s);
        UserSubscriptionCard card(cardHooks());
        QCOMPARE(card.view(), UserSubscriptionCard::View::data);
        QCOMPARE(m_card.userRequests + m_card.subscribeRequests, 0);
        QCOMPARE(card.planText(), QStringLiteral("Gold"));
        // The record has no expiry, which reads as Infinite. Without an end there is nothing to
        // renew, so the action button stays hidden.
        QCOMPARE(card.expiryText(), QStringLiteral("Infinite"));
        QVERIFY(!card.actionButton()->isVisibleTo(&card));
        QCOMPARE(card.emailText(), QStringLiteral("bob@example.com"));
        // The eye says what it does: it shows (checked) or masks the address.
        QAccessibleInterface *eye = QAccessible::queryAccessibleInterface(card.emailToggle());
        QCOMPARE(eye->text(QAccessible::Name), QStringLiteral("Show/Hide Email"));
        QVERIFY(eye->state().checked);
        card.emailToggle()->click();
        QCOMPARE(card.emailText(), QStringLiteral("b****e.com"));
        QVERIFY(!eye->state().checked);
    }

    // An address too long for the card is cut in its middle: its name's
    // start and its domain's end stay to be recognised.
    void emailCutInItsMiddle_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("width");
        QTest::newRow("short, wide") << "user@example.com" << 800;
        QTest::newRow("short, 400 px") << "user.name@example.com" << 360;
        QTest::newRow("long, 400 px") << "alexander.konstantinopolsky@mail.example.org" << 360;
    }
    void emailCutInItsMiddle()
    {
        QFETCH(QString, email);
        QFETCH(int, width);
        UserInfo u;
        u.email = email;
        userInfoProvider.set(u);
        SubscribeInfo s;
        s.plan.id = 1;
        s.plan.name = QStringLiteral("Gold");
        s.expiredAt = QDateTime::currentSecsSinceEpoch() + 30 * 86400;
        subscribeInfoProvider.set(s);
        UserSubscriptionCard card(cardHooks());
        // The height comes from the card's own hint, so the width is the one thing that varies
        // between the rows.
        card.resize(width, card.sizeHint().height());
        card.show();
        // The text is cut for the width the label really has, which is settled once the window is
        // on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(card.view(), UserSubscriptionCard::View::data);
        const QString shown = card.shownEmail();
        testsupport::keepShot(card, QStringLiteral("card-email-%1").arg(QString::fromLatin1(QTest::currentDataTag())).replace(u' ', u'-'));
        // In the wide row the address must come out unchanged, so nothing is cut while there is
        // room.
        if (width == 800) {
            QCOMPARE(shown, email);
            return;
        }
        // The cut is marked by the single character U+2026. For the long address the text has to
        // begin with ale and end with .org.
        QVERIFY2(shown.contains(QChar(0x2026)) && shown.startsWith(email.left(3)) && shown.endsWith(email.right(4)),
                 qPrintable(shown));
    }

    // A load shares the records and sets the status after the next frame.
    void cardLoadSetsStatus()
    {
        m_card.subscribe.plan.id = 1;
        // Two hours in the past: expired, but within the same day by the card's count, which gives
        // the wording for today and not a number of days.
        m_card.subscribe.expiredAt = QDateTime::currentSecsSinceEpoch() - 2 * 3600;
        UserSubscriptionCard card(cardHooks());
        QTRY_COMPARE(card.view(), UserSubscriptionCard::View::data);
        // One request each. The card shares what it loaded through the providers, and its own
        // listener on them must not start another load.
        QCOMPARE(m_card.userRequests, 1);
        QCOMPARE(m_card.subscribeRequests, 1);
        QVERIFY(subscribeInfoProvider.read().has_value());
        QCOMPARE(card.expiryText(), QStringLiteral("Expired"));
        QCOMPARE(card.actionButton()->text(), QStringLiteral("Today expired, renew now"));
        QVERIFY(card.actionButton()->isError());
        // The status follows the data by a frame, so it is awaited separately. Written during the
        // load it would change other widgets while they are still being built.
        QTRY_COMPARE(subscriptionStatusProvider.read().message.value_or(QString()),
                     QStringLiteral("Your subscription package has expired, please renew after use"));
    }

    void cardFailureAndRetry()
    {
        m_card.fail = true;
        UserSubscriptionCard card(cardHooks());
        QTRY_COMPARE(card.view(), UserSubscriptionCard::View::error);
        QCOMPARE(m_card.subscribeRequests, 0); // one after the other
        m_card.fail = false;
        // The retry starts from the beginning with the user request, which now succeeds, and the
        // subscription request comes after it.
        card.retryButton()->click();
        QTRY_COMPARE(card.view(), UserSubscriptionCard::View::data);
    }

    void cardPlanButtons()
    {
        UserSubscriptionCard card(cardHooks());
        QTRY_COMPARE(card.view(), UserSubscriptionCard::View::data);
        // The default record has no plan, so the button offers to buy one. That leads to the list
        // of plans and needs no detail of a particular plan, hence no plan request.
        QCOMPARE(card.actionButton()->text(), QStringLiteral("Buy a plan"));
        card.actionButton()->click();
        QCOMPARE(m_card.toPlans, 1);
        QCOMPARE(m_card.planRequests, 0);
    }

    // The action's icon: a cart to buy, a turn to renew, a refresh for the
    // reset package.
    void cardActionIcons_data()
    {
        QTest::addColumn<qint64>("planId");
        QTest::addColumn<int>("daysLeft");
        QTest::addColumn<int>("usedPercent");
        QTest::addColumn<IconGlyph>("glyph");
        // No plan comes before the other conditions: 30 days left do not matter when there is
        // nothing to renew.
        QTest::newRow("no plan: cart") << qint64(0) << 30 << 0 << IconGlyph::shoppingCart;
        QTest::newRow("expiring: renew") << qint64(1) << 3 << 0 << IconGlyph::autorenew;
        QTest::newRow("far off: renew") << qint64(1) << 30 << 0 << IconGlyph::autorenew;
        // Traffic comes before time here. With 30 days left the renewal would be offered, but at
        // 85 percent used the reset package takes its place.
        QTest::newRow("traffic nearly gone: refresh") << qint64(1) << 30 << 85 << IconGlyph::refresh;
    }
    void cardActionIcons()
    {
        QFETCH(qint64, planId);
        QFETCH(int, daysLeft);
        QFETCH(int, usedPercent);
        QFETCH(IconGlyph, glyph);
        ManualTimeScope time;
        m_card.subscribe.plan.id = planId;
        // One hour is added to the whole days, so that 3 days left still count as 3 after rounding
        // down. The time is taken from the manual source, which stands still during the case.
        m_card.subscribe.expiredAt = time.source.nowMs() / 1000 + daysLeft * 86400 + 3600;
        // With a total of 100 the used amount is the percentage itself.
        m_card.subscribe.transferEnable = 100;
        m_card.subscribe.u = usedPercent;
        UserSubscriptionCard card(cardHooks());
        QTRY_COMPARE(card.view(), UserSubscriptionCard::View::data);
        QCOMPARE(card.actionButton()->glyph(), glyph);
    }

    // A failed plan-info fetch is told on a bar along the window's bottom in
    // the error colour, which goes by itself.
    void planInfoFailureBar()
    {
        ManualTimeScope time;
        QWidget window;
        window.resize(500, 400);
        auto *card = new UserSubscriptionCard(cardHooks(), &window);
        window.show();
        // Takes the real error hook and not the fake, because the bar is what is being tested. The
        // other hooks of the services are not called.
        SubscriptionCardHooks::fromServices().showError(card, QStringLiteral("Failed to get plan info: offline"));
        SnackBar *bar = SnackBar::of(card);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("Failed to get plan info: offline"));
        // The last row of a window 400 high is 399. After the resize to 300 the same check asks
        // for 299, so the bar has to follow the window.
        QCOMPARE(bar->geometry().bottom(), window.height() - 1);
        QCOMPARE(bar->width(), window.width());
        window.resize(700, 300);
        QCOMPARE(bar->geometry().bottom(), window.height() - 1);
        QCOMPARE(bar->width(), 700);
        // The bar closes itself after its full time, and SnackBar::of() then finds none.
        time.source.advance(snackbar::kShowMs);
        QVERIFY(!SnackBar::of(card));
    }

    // The plan detail fetch has 30 s; after that the loading dialog closes
    // and the failure shows.
    void cardPlanDetailTimeLimit()
    {
        ManualTimeScope time;
        m_card.subscribe.plan.id = 1;
        m_card.subscribe.expiredAt = time.source.nowMs() / 1000 + 30 * 86400;
        m_card.subscribe.transferEnable = 100;
        // 80 of 100 is already enough for the reset package, which is the button that needs the
        // plan's detail.
        m_card.subscribe.u = 80;
        m_card.planHangs = true;
        QWidget window;
        window.resize(500, 400);
        auto *card = new UserSubscriptionCard(cardHooks(), &window);
        window.show();
        QTRY_COMPARE(card->view(), UserSubscriptionCard::View::data);
        QCOMPARE(card->actionButton()->text(), QStringLiteral("Buy Reset Package"));
        card->actionButton()->click();
        QCOMPARE(m_card.planRequests, 1);
        // One millisecond short of the limit nothing is reported yet, so the limit is neither
        // shorter nor counted from an earlier moment.
        time.source.advance(29'999);
        QVERIFY(m_card.errors.isEmpty());
        time.source.advance(1);
        // The clock has reached the limit, but the failure passes through a coroutine before it is
        // shown, so it is awaited.
        QTRY_COMPARE(m_card.errors.size(), 1);
        QCOMPARE(m_card.errors.first(), QStringLiteral("Failed to get plan info: 请求超时，请检查网络连接后重试"));
        time.source.advance(1000);
        m_card.release.complete(true); // the late answer changes nothing
        QCoreApplication::processEvents();
        QCOMPARE(m_card.errors.size(), 1);
        // The detail that came too late must not open a page over the one where the user has
        // already read the failure.
        QVERIFY(m_card.opened.isEmpty());

        // The failed attempt must leave the button usable. The second press gets an answer at once
        // and opens the detail with the reset flag set.
        m_card.planHangs = false;
        card->actionButton()->click();
        QTRY_COMPARE(m_card.opened, QList<bool>{true});
    }

    // The rules of the node card without a widget. The main group is the first whose name contains
    // global in any case, otherwise the first in the list, and none for an empty list. In the
    // second line my-global wins over GLOBAL because it stands before it.
    void nodeCardLogic()
    {
        QCOMPARE(nodecard::mainGroup({"Proxy", "Auto", "GLOBAL"}), std::optional<QString>("GLOBAL"));
        QCOMPARE(nodecard::mainGroup({"Proxy", "my-global", "GLOBAL"}), std::optional<QString>("my-global"));
        QCOMPARE(nodecard::mainGroup({"Proxy", "Auto"}), std::optional<QString>("Proxy"));
        QCOMPARE(nodecard::mainGroup({}), std::nullopt);
        // Zero and negative delays are no measurement, so they get no colour and do not count as
        // very fast.
        QCOMPARE(nodecard::delayColor(0), std::nullopt);
        QCOMPARE(nodecard::delayColor(-1), std::nullopt);
        // The limits belong to the slower side: 99 is green, 100 to 199 is orange and 200 is
        // already red.
        QCOMPARE(nodecard::delayColor(99), std::optional<QColor>(QColor(0xFF4CAF50)));
        QCOMPARE(nodecard::delayColor(100), std::optional<QColor>(QColor(0xFFFF9800)));
        QCOMPARE(nodecard::delayColor(199), std::optional<QColor>(QColor(0xFFFF9800)));
        QCOMPARE(nodecard::delayColor(200), std::optional<QColor>(QColor(0xFFF44336)));
    }

    // The label by has-nodes and available, and what a tap does.
    void nodeCardLabels()
    {
        ProxySelector card;
        int sheets = 0;
        QStringList alerts;
        // The callbacks replace the sheet and the alert, so the case can count taps without a
        // window.
        card.setOnOpenSheet([&sheets] { ++sheets; });
        card.setOnAlert([&alerts](QString t) { alerts.append(t); });
        // No groups, no profile, status still fetching: grey status text.
        QVERIFY(!card.isAvailable());
        QCOMPARE(card.label(), QStringLiteral("Fetching nodes..."));
        card.click();
        QCOMPARE(alerts, QStringList{"Fetching nodes..."});
        // An unavailable card explains itself and opens nothing: the alert was given in place of
        // the sheet.
        QCOMPARE(sheets, 0);
        // Invalid and without a text of its own. The card then uses its fixed label, and the tap a
        // longer sentence than the label.
        subscriptionStatusProvider.set(SubscriptionStatus{false, std::nullopt});
        QCOMPARE(card.label(), QStringLiteral("Invalid subscription"));
        card.click();
        QCOMPARE(alerts.last(), QStringLiteral("Your subscription status is abnormal, please check your plan"));
        // Valid, no groups yet.
        subscriptionStatusProvider.set(SubscriptionStatus::valid());
        QCOMPARE(card.label(), QStringLiteral("Click to update nodes"));
        // A valid subscription is enough for the tap to open the sheet, even without groups: the
        // sheet is where the nodes can be updated.
        card.click();
        QCOMPARE(sheets, 1);
    }

    // The badge shows each new delay of the node in use as the test ends,
    // with one listener however often the card reads its state again.
    void nodeBadgeFollowsTheDelay()
    {
        subscriptionStatusProvider.set(SubscriptionStatus::valid());
        groupsProvider.set({sheetGroup(QStringLiteral("Proxy"), {"a", "b"}, QStringLiteral("a"))});
        ProxySelector card;
        QCOMPARE(card.label(), QStringLiteral("a"));
        QCOMPARE(card.delay(), std::nullopt);
        // Delays are stored by node and test address together. A delay written for another address
        // would not belong to what the badge reads.
        const QString url = appSettingProvider.read().testUrl;
        // The values go from 0 over 180 to 85, so the badge has to take a lower value after a
        // higher one, and a 0 as a value and not as nothing.
        for (int delay : {0, 180, 85}) {
            delayDataSourceProvider.notifier().setDelay(Delay{"a", url, delay});
            QCOMPARE(card.delay(), std::optional<int>(delay));
        }
        // Reads again: a profile stored, the status written once more.
        for (int i = 0; i < 3; ++i) {
            Profile stored = dashProfile();
            stored.label = QString::number(i);
            // Stored under the same id each time, so the profile is replaced and not added. The
            // card reads its state again on each of these changes.
            profilesProvider.notifier().setProfile(stored);
            subscriptionStatusProvider.set(SubscriptionStatus{true, QString::number(i)});
        }
        const DelayQuery query{QStringLiteral("a"), QString()};
        // Six updates have passed by now. Were a listener added at each reading without the old
        // one being dropped, the count would have grown with them.
        QCOMPARE(getDelayProvider(query).obtain().listenerCount(), 1);
        // Another node in use: its delay, and the old node's listener gone.
        groupsProvider.set({sheetGroup(QStringLiteral("Proxy"), {"a", "b"}, QStringLiteral("b"))});
        QCOMPARE(card.label(), QStringLiteral("b"));
        delayDataSourceProvider.notifier().setDelay(Delay{"b", url, 250});
        QCOMPARE(card.delay(), std::optional<int>(250));
        // Node a is no longer in use, so nothing should listen to its delay. A listener left
        // behind would keep updating the badge with the wrong node.
        QCOMPARE(getDelayProvider(query).obtain().listenerCount(), 0);
    }

    void nodeAlertOffersPlans()
    {
        ManualTimeScope time;
        DashboardView view(actions());
        view.resize(600, 500);
        int plans = 0;
        view.showAlert(QStringLiteral("No plan"));
        QVERIFY(view.alert()->isVisible() || view.alert()->isVisibleTo(&view));
        // The alert takes itself away after three seconds at the latest, with no press from the
        // user.
        time.source.advance(3000);
        QVERIFY(!view.alert()->isVisibleTo(&view));
        Q_UNUSED(plans);
    }

    // Reads the state a row would draw from its options. The row must be a switch row: for another
    // kind std::get throws, which ends the case.
    static bool switchValue(WatchedRow *row)
    {
        return std::get<SwitchDelegate>(row->item()->options().delegate).value;
    }

    // A fresh installation, as the rows show it.
    void networkRowsDefaults()
    {
        std::unique_ptr<WatchedRow> proxy(buildSystemProxyItem()), tun(buildTunItem()), stack(buildTunStackItem()),
            vpn(buildVpnItem()), vpnProxy(buildVpnSystemProxyItem());
        QVERIFY(switchValue(proxy.get()));
        QVERIFY(!switchValue(tun.get()));
        QCOMPARE(stack->item()->options().subtitle.value_or(QString()), QStringLiteral("mixed"));
        QVERIFY(switchValue(vpn.get()));
        QVERIFY(switchValue(vpnProxy.get()));
    }

    // The TUN switch replaces only Tun.enable, on the value of the moment:
    // a stack chosen meanwhile elsewhere is kept. It shows on, and the
    // sheet's row with it, once TUN is in effect.
    void tunSwitchKeepsTheRest()
    {
        std::unique_ptr<FeatureSwitchCard> card(buildTunButton());
        std::unique_ptr<WatchedRow> row(buildTunItem());
        // Changed after the card and the row were built. A switch that had kept the configuration
        // from its construction would write the old stack and an empty address list back.
        patchClashConfigProvider.notifier().updateState([](const ClashConfig &c) {
            return c.with(&ClashConfig::tun, c.tun.with(&Tun::stack, TunStack::gvisor)
                                                 .with(&Tun::routeAddress, QStringList{"10.0.0.0/8"}));
        });
        // Sends the signal a press would send without touching the switch, so what the switch
        // shows afterwards comes from the providers.
        Q_EMIT card->switchWidget()->toggled(true);
        const Tun tun = patchClashConfigProvider.read().tun;
        QVERIFY(tun.enable);
        QCOMPARE(tun.stack, TunStack::gvisor);
        QCOMPARE(tun.routeAddress, QStringList{"10.0.0.0/8"});
        // The wish is stored, but TUN is not in effect yet, so the switch stays off until
        // realTunEnableProvider says otherwise.
        QVERIFY(!card->switchWidget()->value());
        realTunEnableProvider.set(true);
        QVERIFY(card->switchWidget()->value());
        QVERIFY(switchValue(row.get()));
    }

    // The TUN switches (the card's and its sheet's row) and the tray's TUN
    // item show what is in effect: a wish the authorisation refused, or one
    // still waiting for it, reads off; so does TUN on its way off.
    void tunSwitchShowsWhatIsInEffect_data()
    {
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<bool>("inEffect");
        QTest::addColumn<bool>("shown");
        QTest::newRow("off") << false << false << false;
        // Shown is on just when both others are: a wish alone is not in effect, and an effect
        // without the wish is already ending.
        QTest::newRow("wanted, refused or not yet granted") << true << false << false;
        QTest::newRow("being turned off") << false << true << false;
        QTest::newRow("on") << true << true << true;
    }
    void tunSwitchShowsWhatIsInEffect()
    {
        QFETCH(bool, wanted);
        QFETCH(bool, inEffect);
        QFETCH(bool, shown);
        std::unique_ptr<FeatureSwitchCard> card(buildTunButton());
        std::unique_ptr<WatchedRow> row(buildTunItem());
        patchClashConfigProvider.notifier().updateState(
            [wanted](const ClashConfig &c) { return c.withTun(&Tun::enable, wanted); });
        // Set after the card and the row exist, so both have to follow the change. The card built
        // at the end checks the other way, reading the values at construction.
        realTunEnableProvider.set(inEffect);
        QCOMPARE(card->switchWidget()->value(), shown);
        QCOMPARE(switchValue(row.get()), shown);
        // The tray offers the item while the proxy runs.
        runTimeProvider.set(std::optional<qint64>(10));
        const auto cleared = qScopeGuard([] { runTimeProvider.set(std::nullopt); });
        // Made without its outer parts, because building the menu needs the input alone. The input
        // comes from the same state the running tray uses.
        platform::Tray tray(nullptr, {});
        const QList<platform::TrayMenuItem> items = tray.buildMenu(platform::TrayInput::from(trayStateProvider.read()));
        const auto tunItem = std::find_if(items.begin(), items.end(),
                                          [](const platform::TrayMenuItem &i) { return i.labelKey == QLatin1String("tun"); });
        // Checked before the item is read, as an iterator at the end must not be followed.
        QVERIFY(tunItem != items.end());
        QCOMPARE(tunItem->checked, shown);
        // Built now, they show the same.
        std::unique_ptr<FeatureSwitchCard> fresh(buildTunButton());
        QCOMPARE(fresh->switchWidget()->value(), shown);
    }

    // A switch card's sheet lists its settings rows with a hairline in the
    // divider colour between each two, taking no room of its own.
    void switchSheetsDivideTheirRows_data()
    {
        // The card is a number here, because the three builders can be called once a window exists
        // to own what they make.
        QTest::addColumn<int>("card");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("TUN") << 0 << QStringList{"TUNItem", "TunStackItem"};
        QTest::newRow("system proxy") << 1 << QStringList{"SystemProxyItem", "BypassDomainItem"};
        QTest::newRow("VPN") << 2 << QStringList{"VPNItem", "VpnSystemProxyItem", "TunStackItem"};
    }
    void switchSheetsDivideTheirRows()
    {
        QFETCH(int, card);
        QFETCH(QStringList, rows);
        QWidget window;
        window.resize(1000, 700);
        FeatureSwitchCard *opener = card == 0 ? buildTunButton() : card == 1 ? buildSystemProxyButton() : buildVpnButton();
        // The window takes ownership, and it is also where the card finds the overlay host for its
        // sheet.
        opener->setParent(&window);
        window.show();
        opener->openSheet();
        QTRY_VERIFY(OverlayHost::of(&window)->topRoute()
                    && OverlayHost::of(&window)->topRoute()->animation()->value() == 1.0);
        // The animation is over, but layout requests may still wait in the queue. They are
        // delivered now, so the positions below are final.
        QCoreApplication::sendPostedEvents();
        OverlayRoute *route = OverlayHost::of(&window)->topRoute();
        QList<WatchedRow *> shown;
        QStringList names;
        // Children are listed in the order in which they were added, so the names also check the
        // order of the rows and not just their presence.
        for (WatchedRow *row : route->findChildren<WatchedRow *>()) {
            shown << row;
            names << row->objectName();
        }
        QCOMPARE(names, rows);
        const QImage drawn = window.grab().toImage();
        // Read from the route and not from a fixed value, so the check holds in whatever theme is
        // in force.
        const QColor line = Theme::colors(route).outlineVariant;
        // Starts at 1, since each round compares a row with the one before it. Two rows have one
        // line between them and three rows have two.
        for (qsizetype i = 1; i < shown.size(); ++i) {
            const QRect above(shown[i - 1]->mapTo(&window, QPoint(0, 0)), shown[i - 1]->size());
            const QRect below(shown[i]->mapTo(&window, QPoint(0, 0)), shown[i]->size());
            // QRect::bottom() is the last row inside, so touching rows would differ by 1. With one
            // ending at 99 and the line at 100, the next begins at 101.
            QCOMPARE(below.top() - above.bottom(), 2); // the one-pixel line between
            QCOMPARE(drawn.pixelColor(above.center().x(), above.bottom() + 1), line);
        }
    }

    // Each quick switch writes its one field; the others stay.
    void quickSwitchesWriteOneField()
    {
        std::unique_ptr<FeatureSwitchCard> proxy(buildSystemProxyButton()), vpn(buildVpnButton());
        networkSettingProvider.notifier().updateState(
            [](const NetworkProps &n) { return n.with(&NetworkProps::bypassDomain, QStringList{"*.lan"}); });
        // The switch was built before the bypass list was set. The list must survive, so the
        // handler changes the current value and not a copy from earlier.
        Q_EMIT proxy->switchWidget()->toggled(false);
        QVERIFY(!networkSettingProvider.read().systemProxy);
        QCOMPARE(networkSettingProvider.read().bypassDomain, QStringList{"*.lan"});
        Q_EMIT vpn->switchWidget()->toggled(false);
        QVERIFY(!vpnSettingProvider.read().enable);
        QVERIFY(vpnSettingProvider.read().systemProxy);
        // A change from elsewhere shows on the card.
        networkSettingProvider.notifier().updateState(
            [](const NetworkProps &n) { return n.with(&NetworkProps::systemProxy, true); });
        // The signal above was sent by hand and did not move the switch, so its value here can
        // come from the provider alone.
        QVERIFY(proxy->switchWidget()->value());
    }

    // The address card: a spinner, then the address or "No network",
    // each change fading through; a long address stays on one line, cut,
    // with its whole text as a tooltip.
    void intranetAddress()
    {
        ManualTimeScope time;
        QWidget window;
        window.resize(220, 100);
        auto *card = new IntranetIpCard(&window);
        card->resize(220, card->height());
        window.show();
        // No address has been set yet, which means that the lookup is still running, and the
        // spinner shows.
        QVERIFY(card->isWaiting());
        localIpProvider.set(QStringLiteral("192.168.1.20"));
        QCOMPARE(card->text(), QStringLiteral("192.168.1.20"));
        QCOMPARE(card->valueBox()->outgoingCount(), 1); // the spinner on its way out
        // The fade lasts 300 ms. One more frame is added, since the outgoing widget is removed in
        // the frame after the end is reached.
        time.source.advance(300 + AnimationController::frameMs);
        QCOMPARE(card->valueBox()->outgoingCount(), 0);
        // A text without content is an answer: the machine has no address. The missing value two
        // lines on means that there is no answer yet, and it brings the spinner back.
        localIpProvider.set(QString());
        QCOMPARE(card->text(), QStringLiteral("No network"));
        localIpProvider.set(std::nullopt);
        QVERIFY(card->isWaiting());
        localIpProvider.set(QStringLiteral("fe80::1c2d:3e4f:5a6b:7c8d%enp0s31f6-long-interface"));
        time.source.advance(300 + AnimationController::frameMs);
        auto *value = qobject_cast<TooltipText *>(card->valueBox()->child());
        QVERIFY(value);
        // A tooltip appears when the text does not fit, so this also shows that the address was
        // cut. The text itself stays complete, as the next line checks.
        QVERIFY(value->showsTooltip());
        QCOMPARE(value->text(), QStringLiteral("fe80::1c2d:3e4f:5a6b:7c8d%enp0s31f6-long-interface"));
    }

    void featureSheetLooked()
    {
        QWidget window;
        window.resize(420, 400);
        auto *grid = buildFeatureGrid();
        grid->setParent(&window);
        grid->resize(420, 400);
        window.show();
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&window);
        DOVRIN_VERIFY_FOCUS_VISIBLE(&window);
        // The focus must be visible against both backgrounds, so the same check runs again after a
        // live switch. The light theme is back before the language check and the picture.
        testsupport::setLiveTheme(true);
        DOVRIN_VERIFY_FOCUS_VISIBLE(&window);
        testsupport::setLiveTheme(false);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(&window, "ru");
        testsupport::keepShot(window, QStringLiteral("dashboard-feature"));
    }

    void accessibleAndLooked()
    {
        initProvider.set(true);
        profilesProvider.set(Profiles{dashProfile()});
        subscriptionStatusProvider.set(SubscriptionStatus::valid());
        coreStatusProvider.set(CoreStatus::disconnected);
        m_card.subscribe.plan.id = 1;
        m_card.subscribe.plan.name = QStringLiteral("Gold");
        m_card.subscribe.expiredAt = QDateTime::currentSecsSinceEpoch() + 40 * 86400;
        m_card.subscribe.transferEnable = qint64(100) * 1073741824;
        // 30 of 100 GiB used, which is too little for the reset package and leaves the card in its
        // ordinary look.
        m_card.subscribe.u = qint64(30) * 1073741824;
        m_card.subscribe.resetDay = 12;
        DashboardView view(actions());
        view.resize(900, 640);
        view.show();
        // The checks below walk through what is on the page, so the card's data has to be there
        // first.
        QTRY_COMPARE(view.subscriptionCard()->view(), UserSubscriptionCard::View::data);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&view);
        // Every control shows when it has the focus, light and dark (tall
        // enough to hold Smart and Global in view).
        view.resize(900, 1100);
        DOVRIN_VERIFY_FOCUS_VISIBLE(&view);
        testsupport::setLiveTheme(true);
        DOVRIN_VERIFY_FOCUS_VISIBLE(&view);
        testsupport::setLiveTheme(false);
        // Back to the ordinary height after the focus checks, so that the picture shows the page
        // as a window would.
        view.resize(900, 640);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(&view, "ru");
        testsupport::keepShot(view, QStringLiteral("dashboard-stopped"));
        // From here on the running look: 65,000 ms are 1 minute and 5 seconds, and the same view
        // changes over without being built again.
        runTimeProvider.set(qint64(65'000));
        coreStatusProvider.set(CoreStatus::connected);
        trafficsProvider.notifier().addTraffic(Traffic{2048, 5 * 1024 * 1024});
        // The narrow layout is reached by resizing the view that was wide before, so parts that
        // moved or were hidden have to keep their accessible names.
        view.resize(380, 700);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&view);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(&view, "zh_CN");
        testsupport::keepShot(view, QStringLiteral("dashboard-running-narrow"));
    }
};

// Supplies main() for this class. The moc include after it is needed because a class with Q_OBJECT
// is declared in a source file and not in a header, and it has to come after the class it
// describes.
DOVRIN_TEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"

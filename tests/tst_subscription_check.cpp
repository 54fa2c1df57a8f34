// The subscription check against the stand-in panel, with the controller's
// side recorded: which profiles it adds, replaces, deletes and applies, and
// which proxies it tests. Downloads are real requests to the stand-in.
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>

#include "common/common_print.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/request.h"
#include "common/profile_store.h"
#include "common/timer_source.h"
#include "common/utils.h"
#include "common/panel/standin_process.h"
#include "core/core_service.h"
#include "l10n/app_localizations.h"
#include "providers/account.h"
#include "providers/config.h"
#include "providers/state_fixture.h"
#include "providers/subscription_status.h"
#include "subscription_check.h"
#include "support/test_support.h"
#include "support/watched_clock.h"

// Named, not anonymous: the test class holds these as members.
namespace subscription_check_test {

// init() saves this one token both in m_api, which the hooks use, and in the process-wide
// apiService(). A test for a signed-out user replaces m_api alone.
const QString kCheckToken = QStringLiteral("standin-auth-token");

// What the controller side of the check was asked to do.
struct CheckRecord {
    // A URL goes in before the download's outcome is known, so failed tries are listed too, in the
    // order in which they were made.
    QStringList downloads;
    QStringList added;    // "id url"
    QStringList replaced; // "id url"
    QStringList deleted;
    // Counted before the answer is taken from applyAnswers, so an apply the core refuses counts as
    // much as one that works.
    int applies = 0;
    // The names of the proxies tested, then one last entry for the test URL, or "-" without one.
    // It stays empty when delayFailure is set, so a non-empty list means that a latency test got
    // through.
    QStringList tested;
    QStringList reports;
    // A finished run leaves true and then false here. Tests that cannot await a run wait on the
    // size instead: 4 entries are two whole runs, 6 are three.
    QList<bool> loading;
    int deleteFailures = 0; // how many deletions fail before one works
    // Each apply takes the first: "" works, else the core's refusal; one
    // that starts with kUnreadable is the core unable to read the profile.
    QStringList applyAnswers;
    QString delayFailure;     // the latency test fails with it when set
    QString downloadFailure;  // every download fails with it when set (the store's own failure)
    // Counts the attempts, those that end in delayFailure included; tested grows on success alone.
    int delayTests = 0;
    // Makes currentGroups fail, as when the controller has gone before the latency test could ask
    // for the groups.
    bool controllerGone = false;
};

// A marker between the tests and the apply hook. The hook strips it: "unreadable: core: no
// proxies" sets profileUnreadable and passes on "core: no proxies" as the error.
const QString kUnreadable = QStringLiteral("unreadable: ");

// Makes the record and does not store it; callers hand it to profilesProvider. The time decides
// whether a check finds the profile fresh or due. Tests in which the age plays no part pass an
// empty QDateTime.
Profile storedSubscription(const QString &url, const QDateTime &updated)
{
    Profile p = newSubscriptionProfile(url);
    p.lastUpdateDate = updated;
    return p;
}

// The proxies carry a name and nothing else, which is enough here because the tests tell them
// apart by name.
Group checkGroup(const QString &name, const QStringList &proxies, const QString &testUrl = QString())
{
    Group g;
    g.name = name;
    for (const QString &n : proxies) {
        Proxy p;
        p.name = n;
        g.all.append(p);
    }
    // A group without an address keeps the field at its default, so that uniqueProxies has to look
    // for one in another group.
    if (!testUrl.isEmpty()) g.testUrl = testUrl;
    return g;
}

} // namespace subscription_check_test
using namespace subscription_check_test;

class TestSubscriptionCheck : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    // The hooks reach it through this object when they are called, so a test may put another
    // client here, as the signed-out row of scenarios() does.
    std::unique_ptr<ApiService> m_api;
    // The clock that the tests move by hand. It has to outlive the sleeps started under it, which
    // is why cleanup() runs those out before it lets go of the clock.
    std::unique_ptr<testsupport::WatchedTimeScope> m_time;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Downloads, checks and writes profile files for real. A test can therefore look at the file
    // on disk as well as at the record in the provider.
    std::unique_ptr<ProfileStore> m_store;
    CheckRecord m_rec;
    // The lines printed through commonPrint() since init(). The printer is set once for the class,
    // and the list is emptied for each test.
    QStringList m_log;
    QString m_replaceTo; // the origin replaceUrl moves addresses onto; empty: unchanged
    // What the isValid hook answers. False stands for a host that has gone away while a request
    // was on its way.
    bool m_valid = true;

    // The lambdas hold this object and read its members when they are called, so answers and
    // failures may be set before or after the hooks are made. The test object must outlive any run
    // that uses them.
    SubscriptionCheck::Hooks hooks()
    {
        SubscriptionCheck::Hooks h;
        h.hasToken = [this] { return m_api->token().has_value(); };
        // Takes the subscription out of the response's data envelope. An error passes with its
        // message unchanged, since the tests look for the words the check makes of it.
        h.fetchSubscribeInfo = [this]() -> QCoro::Task<Result<SubscribeInfo>> {
            const Result<SubscribeResponse> r = co_await m_api->fetchSubscribeInfo();
            if (r.isError()) co_return Result<SubscribeInfo>::error(r.message);
            co_return Result<SubscribeInfo>::success(r.data->data);
        };
        h.replaceUrl = [this](QString url) {
            if (m_replaceTo.isEmpty()) return url;
            return utils::replaceSubscribeUrlDomain(url, m_replaceTo);
        };
        h.downloadProfile = [this](Profile p, std::shared_ptr<CancelToken> cancel) -> QCoro::Task<Result<Profile>> {
            m_rec.downloads.append(p.url);
            // A scripted failure returns before the store is asked: no request is sent and no file
            // is written, but the try is already recorded.
            if (!m_rec.downloadFailure.isEmpty()) co_return Result<Profile>::error(m_rec.downloadFailure);
            Result<Profile> r = co_await m_store->update(p, std::move(cancel));
            co_return r;
        };
        h.applyProfileSilently = [this]() -> QCoro::Task<SubscriptionCheck::Applied> {
            ++m_rec.applies;
            // Each apply uses up one answer, and an exhausted list means success. With {"", "core:
            // no proxies"} the first apply works, the second is refused and a third would work
            // again.
            const QString refusal = m_rec.applyAnswers.isEmpty() ? QString() : m_rec.applyAnswers.takeFirst();
            SubscriptionCheck::Applied applied;
            applied.result = Result<Unit>::success(Unit{});
            if (!refusal.isEmpty()) {
                applied.profileUnreadable = refusal.startsWith(kUnreadable);
                applied.result = Result<Unit>::error(applied.profileUnreadable ? refusal.mid(kUnreadable.size()) : refusal);
            }
            co_return applied;
        };
        // Adding and replacing write to the provider in the same way; they are told apart by the
        // list in which the call is recorded.
        h.addProfile = [this](Profile p) {
            m_rec.added.append(p.id + u' ' + p.url);
            profilesProvider.notifier().setProfile(p);
            return true;
        };
        h.setProfile = [this](Profile p) {
            m_rec.replaced.append(p.id + u' ' + p.url);
            profilesProvider.notifier().setProfile(p);
            return true;
        };
        // The id is recorded before the outcome, so deleted counts attempts. With deleteFailures
        // at 1 the first call fails and leaves the profile in the provider, and the second removes
        // it.
        h.deleteProfile = [this](QString id) -> QCoro::Task<Result<Unit>> {
            m_rec.deleted.append(id);
            if (m_rec.deleteFailures > 0) {
                --m_rec.deleteFailures;
                co_return Result<Unit>::error(QStringLiteral("Permission denied"));
            }
            profilesProvider.notifier().deleteProfileById(id);
            co_return Result<Unit>::success(Unit{});
        };
        h.currentGroups = [this]() -> Result<GroupList> {
            if (m_rec.controllerGone) return Result<GroupList>::error(QStringLiteral("the application is closing"));
            return Result<GroupList>::success(
                GroupList{checkGroup("Proxy", {"a", "b"}, "http://t.test/204"), checkGroup("Auto", {"b", "c"})});
        };
        // The attempt is counted first. On failure nothing is added to tested, which lets a test
        // tell "tried and failed" from "tested".
        h.delayTest = [this](QList<Proxy> proxies, std::optional<QString> url) -> QCoro::Task<Result<Unit>> {
            ++m_rec.delayTests;
            if (!m_rec.delayFailure.isEmpty()) co_return Result<Unit>::error(m_rec.delayFailure);
            for (const Proxy &p : proxies) m_rec.tested.append(p.name);
            m_rec.tested.append(url.value_or(QStringLiteral("-")));
            co_return Result<Unit>::success(Unit{});
        };
        h.report = [this](QString text) { m_rec.reports.append(text); };
        h.isValid = [this] { return m_valid; };
        h.setLoading = [this](bool on) { m_rec.loading.append(on); };
        return h;
    }

    // Runs the check to its end: real events are served while manual time
    // moves on in small steps, well below the client's time limits.
    void runCheck(SubscriptionCheck &check, bool force)
    {
        // The flag is shared with the coroutine instead of being a local, because a run that
        // outlasts the wait would otherwise write to a frame that is gone.
        auto done = std::make_shared<bool>(false);
        // The lambda captures nothing: its closure is destroyed at the end of this statement while
        // the coroutine may still be suspended. What the coroutine needs comes in as parameters,
        // which live in its own frame. The check is passed by reference and must outlive the run.
        [](SubscriptionCheck &c, bool f, std::shared_ptr<bool> flag) -> QCoro::Task<> {
            co_await c.run(f);
            *flag = true;
        }(check, force, done);
        // The run is not simply waited for, because its sleeps are on manual time and would not
        // end unless the clock is moved between events.
        pumpUntil([done] { return *done; });
        // In a helper a failed QVERIFY leaves the helper and not the test: the test function goes
        // on, though it is already marked as failed.
        QVERIFY(*done);
        // The latency test runs detached: let it finish too.
        pumpFor(1000);
    }

    // Serves real events and moves manual time on in small steps, but only
    // while no request is on its way: a client's limit never runs out under
    // an answer that is still coming, however slow the machine.
    void pumpUntil(const std::function<bool()> &until)
    {
        // Both clients are asked, since the panel's calls and the profile downloads go through
        // different ones and either may have a request under way.
        const auto idle = [this] {
            return m_api->client()->inFlight() == 0 && request().downloadClient()->inFlight() == 0;
        };
        // This limit is on real time. Manual time stands still while a request is in flight, so it
        // could not end a wait for an answer that does not come.
        const QDeadlineTimer deadline(testsupport::kWaitLimitMs);
        while (!until() && !deadline.hasExpired()) {
            QTest::qWait(1);
            if (idle()) m_time->source.advance(5);
        }
    }
    // Moves time on whatever is in flight, unlike pumpUntil, so it is for the time after the
    // requests are done. 1000 ms are 200 rounds of 5 ms, each serving the pending events first.
    void pumpFor(qint64 ms)
    {
        for (qint64 t = 0; t < ms; t += 5) {
            QCoreApplication::processEvents();
            m_time->source.advance(5);
        }
    }

    void setSubscription(const QJsonObject &patch)
    {
        QJsonObject sub{{"plan_id", 1}, {"token", "sub-token"}, {"expired_at", 1893456000}, {"u", 0}, {"d", 0},
                        {"transfer_enable", qint64(107374182400)}, {"subscribe_url", m_standin.url("/sub/sub-token")},
                        {"plan", QJsonObject{{"id", 1}, {"name", "Standard"}}}};
        // A key in the patch replaces the whole value: {"plan": {"id": 0}} leaves a plan without a
        // name, not the standard plan with another id.
        for (auto it = patch.begin(); it != patch.end(); ++it) sub.insert(it.key(), it.value());
        m_standin.script(QJsonObject{{"path", "/api/v1/user/getSubscribe"}, {"body", QJsonObject{{"data", sub}}}});
    }

    int panelRequests() { return int(m_standin.log("/api/v1/user/getSubscribe").size()); }

    // The node sheet's renewal to its end; every message it showed.
    bool renewInto(QList<QPair<QString, int>> *messages)
    {
        // Shared for the same reason as in runCheck: the coroutine may still hold the flag after
        // the wait has given up.
        auto done = std::make_shared<bool>(false);
        // The hooks are passed by value so that they live in the coroutine's frame. The message
        // list is the caller's and is written through the pointer, so it must stay alive until the
        // renewal ends.
        [](SubscriptionCheck::Hooks h, QList<QPair<QString, int>> *out, std::shared_ptr<bool> flag) -> QCoro::Task<> {
            co_await renew::renewSubscription(
                h, [out](QString t, int k) { out->append({t, k}); }, [] { return true; });
            *flag = true;
        }(hooks(), messages, done);
        pumpUntil([done] { return *done; });
        // False means that the real-time limit ran out first, and callers check this before they
        // read the messages.
        return *done;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_standin.start());
        ConfigService::setApiBaseUrl(m_standin.url("/api/v1"));
        // The printer holds this object, so cleanupTestCase() must take it off before the object
        // is destroyed.
        commonPrint().setPrinter([this](const QString &line) { m_log.append(line); });
    }
    void cleanupTestCase() { commonPrint().setPrinter({}); }

    // Runs before each data row too, so the rows share no profiles, status, scripts or records.
    void init()
    {
        m_standin.reset();
        resetState();
        resetSubscriptionStatus();
        clearAccountData();
        // The manual clock is put in place before the clients and the store are made, so that what
        // they start in a test starts on it.
        m_time = std::make_unique<testsupport::WatchedTimeScope>();
        // A new credential store for each test, so a token saved by one does not carry over to the
        // next.
        m_api = std::make_unique<ApiService>(std::make_shared<MemoryCredentialStore>());
        QCoro::waitFor(m_api->saveToken(kCheckToken));
        // The process's panel client too: the account's records are held
        // only while it has a token.
        apiService().setCredentialStore(std::make_shared<MemoryCredentialStore>());
        QCoro::waitFor(apiService().saveToken(kCheckToken));
        // Replacing the directory removes the previous test's one with its profile files.
        m_dir = std::make_unique<QTemporaryDir>();
        const QString dir = m_dir->path();
        m_store = std::make_unique<ProfileStore>(ProfileStore::Hooks{
            [](QString url, std::shared_ptr<CancelToken> cancel) {
                // The process's own download client, the one on which tests set the size cap and
                // whose open requests pumpUntil watches.
                return request().getFileResponseForUrl(std::move(url), std::move(cancel));
            },
            [](QByteArray bytes) -> QCoro::Task<QString> {
                // An empty answer accepts the profile. A body counts as a profile if it contains
                // "proxies:", so no core is needed to check the downloads.
                co_return bytes.contains("proxies:") ? QString() : QStringLiteral("no proxies in profile");
            },
            [dir](QString id) { return dir + u'/' + id + QStringLiteral(".yaml"); },
            [] { return TimerSource::current().now(); },
        });
        m_rec = CheckRecord();
        m_log.clear();
        m_replaceTo.clear();
        m_valid = true;
    }
    void cleanup()
    {
        pumpFor(2000); // sleeps still pending end before their clock goes
        // The client goes before the clock, so that nothing it still holds is left with a time
        // source that no longer exists.
        m_api.reset();
        m_time.reset();
        // The cap belongs to the process-wide client and some tests lower it to 4096 bytes.
        // Restoring it here also covers a test that failed halfway, which would otherwise make
        // later downloads too large.
        request().setMaxDownloadBytes(Request::maxDownloadBytes);
    }

    // Each row: the stored profile, the panel's answer and what the check does.
    void scenarios_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("storedAgeHours"); // -1: no stored subscription profile
        QTest::addColumn<QJsonObject>("subscription");
        QTest::addColumn<QString>("replaceTo");  // "same": the panel's own origin; "other": localhost
        QTest::addColumn<int>("subFailures");    // answers of the subscription address that fail first
        // Requests for the subscription that reach the panel. Apart from the signed-out row it is
        // 1, since even a check that has to try two addresses asks the panel once.
        QTest::addColumn<int>("panelCalls");
        QTest::addColumn<QStringList>("downloads"); // "A" the panel's address, "R" the replaced one
        QTest::addColumn<QString>("profileUrl");    // of the "data" profile afterwards; "" none
        // Whether the subscription is valid, not whether its servers loaded: the rows in which
        // every download fails still expect true.
        QTest::addColumn<bool>("valid");
        // The status message. Empty stands for no message at all, because the comparison turns an
        // absent one into an empty string.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logLine");       // a line the check must log

        const QJsonObject plain;
        // The signed-out user gets a message and no request. The loading overlay still goes on and
        // off, as the common check at the end of scenarios() requires.
        QTest::newRow("no token sends no request")
            << false << false << -1 << plain << "" << 0 << 0 << QStringList{} << "" << false << "请先登录" << "";
        QTest::newRow("new subscription is loaded and made current")
            << true << false << -1 << plain << "" << 0 << 1 << QStringList{"A"} << "A" << true << "" << "订阅配置加载成功";
        // This row and the next enclose the age at which a stored profile is due: at 23 hours
        // nothing is downloaded, at 25 hours the panel's address is.
        QTest::newRow("refreshed 23 h ago is applied only")
            << true << false << 23 << plain << "" << 0 << 1 << QStringList{} << "A" << true << "" << "";
        QTest::newRow("refreshed 25 h ago is downloaded")
            << true << false << 25 << plain << "" << 0 << 1 << QStringList{"A"} << "A" << true << "" << "订阅配置更新成功";
        // At one hour old the profile would be left alone, so the download here comes from the
        // force flag.
        QTest::newRow("forced is downloaded even when fresh")
            << true << true << 1 << plain << "" << 0 << 1 << QStringList{"A"} << "A" << true << "" << "强制更新订阅配置";
        // The profile is one hour old and could still be used. It is the expiry that removes it,
        // so the row expects no address afterwards.
        QTest::newRow("expired deletes the profile")
            << true << false << 1 << QJsonObject{{"expired_at", 1600000000}} << "" << 0 << 1 << QStringList{} << ""
            << false << "Your subscription package has expired, please renew after use" << "";
        // Both conditions hold here, the expiry past and no plan. The row fixes which message
        // wins.
        QTest::newRow("expired without plan reads expired")
            << true << false << -1 << QJsonObject{{"expired_at", 1600000000}, {"plan_id", 0},
                                                 {"plan", QJsonObject{{"id", 0}}}}
            << "" << 0 << 1 << QStringList{} << "" << false
            << "Your subscription package has expired, please renew after use" << "";
        // The expiry is still ahead in this row, so the missing plan is the one thing wrong and
        // gets its own message.
        QTest::newRow("no plan")
            << true << false << -1 << QJsonObject{{"plan_id", 0}, {"plan", QJsonObject{{"id", 0}}}} << "" << 0 << 1
            << QStringList{} << "" << false
            << "You currently do not have a valid subscription package, please purchase after use" << "";
        // An empty address is not an error: the status is valid without a message, and there is
        // nothing to download.
        QTest::newRow("no address applies nothing new")
            << true << false << -1 << QJsonObject{{"subscribe_url", ""}} << "" << 0 << 1 << QStringList{} << ""
            << true << "" << "";
        QTest::newRow("load: A fails, fallback differs: second try stored")
            << true << false << -1 << plain << "other" << 1 << 1 << QStringList{"A", "R"} << "R" << true << ""
            << "使用替换后的订阅URL加载成功";
        // The fallback comes out equal to the address that has just failed, so it is not asked
        // again: one download, no profile, and the error is logged.
        QTest::newRow("load: fallback equal to A: the first error")
            << true << false << -1 << plain << "same" << 1 << 1 << QStringList{"A"} << "" << true << ""
            << "订阅配置加载失败: ";
        // The download goes to the panel's address, but what is stored is the replaced form, here
        // the one on localhost.
        QTest::newRow("update: A works, the stored address is the panel's form")
            << true << true << 1 << plain << "other" << 0 << 1 << QStringList{"A"} << "R" << true << ""
            << "使用原始订阅URL更新成功";
        QTest::newRow("update: A fails, fallback differs: second try stored")
            << true << true << 1 << plain << "other" << 1 << 1 << QStringList{"A", "R"} << "R" << true << ""
            << "使用替换后的订阅URL更新成功";
        // Two failures use up both tries. The old record keeps the address it had, and the status
        // stays valid.
        QTest::newRow("update: both fail, the stored address equals A: old profile kept")
            << true << true << 1 << plain << "other" << 2 << 1 << QStringList{"A", "R"} << "A" << true << ""
            << "更新订阅配置失败: ";
        // "__status" is no field of the panel's answer: scenarios() sees the key and scripts a
        // response with status 500 instead of a subscription.
        QTest::newRow("panel failure sets the error status")
            << true << false << -1 << QJsonObject{{"__status", 500}} << "" << 0 << 1 << QStringList{} << "" << false
            << "检查订阅状态失败" << "检查订阅状态失败: ";
    }
    void scenarios()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, force);
        QFETCH(int, storedAgeHours);
        QFETCH(QJsonObject, subscription);
        QFETCH(QString, replaceTo);
        QFETCH(int, subFailures);
        QFETCH(int, panelCalls);
        QFETCH(QStringList, downloads);
        QFETCH(QString, profileUrl);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        QFETCH(QString, logLine);

        // The addresses that the rows call "A" and "R". The path and port are the same and the
        // host name differs, so the scripted failures on the path count for both.
        const QString a = m_standin.url("/sub/sub-token");
        const QString r = QStringLiteral("http://localhost:%1/sub/sub-token").arg(m_standin.port());
        if (replaceTo == "same") m_replaceTo = m_standin.origin();
        if (replaceTo == "other") m_replaceTo = QStringLiteral("http://localhost:%1").arg(m_standin.port());
        // A client without a token takes the place of the one from init(). apiService() keeps its
        // own, so the row also shows that the check goes by the hasToken hook.
        if (!signedIn) m_api = std::make_unique<ApiService>(std::make_shared<MemoryCredentialStore>());
        if (subscription.contains("__status")) {
            m_standin.script(QJsonObject{{"path", "/api/v1/user/getSubscribe"}, {"status", 500}, {"body", "down"}});
        } else {
            setSubscription(subscription);
        }
        if (subFailures > 0)
            m_standin.script(QJsonObject{{"path", "/sub/sub-token"}, {"status", 502}, {"body", "bad gateway"},
                                         {"times", subFailures}});
        if (storedAgeHours >= 0) {
            // The age is taken from the manual clock, which the store's own clock hook reads too.
            // 25 hours are 90000 seconds back from there.
            const QDateTime updated = TimerSource::current().now().addSecs(-qint64(storedAgeHours) * 3600);
            profilesProvider.notifier().setProfile(storedSubscription(a, updated));
            // Storing a profile does not select it. An existing user has both, so the current id
            // is set as well.
            currentProfileIdProvider.set(SubscriptionCheck::kProfileId);
        }

        SubscriptionCheck check(hooks());
        runCheck(check, force);

        QCOMPARE(panelRequests(), panelCalls);
        QStringList seen;
        // An address that is neither of the two is kept whole, so that a failed comparison shows
        // what was really asked for.
        for (const QString &u : m_rec.downloads) seen << (u == a ? "A" : u == r ? "R" : u);
        QCOMPARE(seen, downloads);
        const std::optional<Profile> data = getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId);
        const QString expectUrl = profileUrl == "A" ? a : profileUrl == "R" ? r : QString();
        // An absent profile compares as an empty address, which is how the rows write "none".
        QCOMPARE(data ? data->url : QString(), expectUrl);
        // The selection is compared where a download was made and the log has no failure line.
        // Where a load failed there may be no new profile to select.
        if (data && !downloads.isEmpty() && m_rec.downloads.size() > 0 && !m_log.join('\n').contains("失败: "))
            QCOMPARE(currentProfileIdProvider.read(), std::optional<QString>(SubscriptionCheck::kProfileId));
        const SubscriptionStatus status = subscriptionStatusProvider.read();
        QCOMPARE(status.isValid, valid);
        QCOMPARE(status.message.value_or(QString()), message);
        if (!logLine.isEmpty())
            QVERIFY2(m_log.join('\n').contains(logLine), qPrintable(m_log.join('\n')));
        // The overlay goes on and off once, whatever the road.
        QCOMPARE(m_rec.loading, (QList<bool>{true, false}));
        // Addresses reach the log masked: the subscription token never shows.
        QVERIFY(!m_log.join('\n').contains("sub-token"));
    }

    // Every valid road ends with one latency test of the distinct proxies.
    void latencyTestAfterLoad()
    {
        setSubscription({});
        SubscriptionCheck check(hooks());
        runCheck(check, false);
        // "b" is in both groups and is tested once, in the place where it first came up. The last
        // entry is the address the test was run with.
        QCOMPARE(m_rec.tested, (QStringList{"a", "b", "c", "http://t.test/204"}));
        QVERIFY(subscribeInfoProvider.read().has_value());
    }

    // The core refuses a profile, or the test cannot run: the check takes
    // the failure's own road and never logs a success after it.
    void failuresTakeTheirRoads_data()
    {
        QTest::addColumn<int>("storedAgeHours"); // -1: none stored
        QTest::addColumn<bool>("otherUrlProfile"); // a URL profile besides the subscription's
        // Used up in the order of the applies. For a stored profile the first answer is for that
        // profile as it is and the second for the one downloaded after it.
        QTest::addColumn<QStringList>("applyAnswers");
        QTest::addColumn<QString>("delayFailure");
        QTest::addColumn<bool>("controllerGone");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QStringList>("notLogged");
        // Whether a latency test got through, which is not the same as having been tried: the row
        // in which it fails expects false.
        QTest::addColumn<bool>("tested");
        const QString no = QStringLiteral("core: no proxies");
        // A stored profile the core cannot read is what an update replaces:
        // the check downloads it again, fresh or not, and applies the new one.
        const QString unreadable = kUnreadable + no;
        // At 23 hours the profile is not due, so the download comes from the unreadable answer.
        // That answer is the only one, so the second apply, of the new profile, works.
        QTest::newRow("fresh profile unreadable: downloaded again and applied")
            << 23 << false << QStringList{unreadable} << "" << false << true
            << QStringList{"cannot be applied, downloading it again: core: no proxies", "订阅配置更新成功", "节点延迟测试完成"}
            << QStringList{"检查订阅状态失败"} << true;
        // The refusal lacks the unreadable marker, so it is the age of 25 hours that leads to the
        // download. The refusal must not stop it.
        QTest::newRow("refused before the update: downloaded all the same")
            << 25 << false << QStringList{no} << "" << false << true
            << QStringList{"尝试使用原始订阅URL更新配置", "订阅配置更新成功"} << QStringList{"检查订阅状态失败"} << true;
        // Both applies are refused: the stored profile as unreadable, the new one with the plain
        // error. The latency test still runs, on the groups there are.
        QTest::newRow("fresh profile unreadable, the new one refused: the subscription stays valid")
            << 23 << false << QStringList{unreadable, no} << "" << false << true
            << QStringList{"更新订阅配置失败: core: no proxies，使用现有配置"}
            << QStringList{"订阅配置更新成功", "检查订阅状态失败"} << true;
        // The empty first answer lets the stored profile through, and the second refuses its
        // replacement. The log must name the reason and must not claim an update.
        QTest::newRow("updated profile refused: the old one stays")
            << 25 << false << QStringList{"", no} << "" << false << true
            << QStringList{"更新订阅配置失败: core: no proxies，使用现有配置"} << QStringList{"订阅配置更新成功"} << true;
        // A first load applies the new profile, and on refusal falls back to the other URL
        // profile. Two answers refuse both, so nothing is left to test.
        QTest::newRow("loaded profile refused, the default too")
            << -1 << true << QStringList{no, no} << "" << false << true
            << QStringList{"订阅配置加载失败: core: no proxies", "应用默认配置失败: core: no proxies"}
            << QStringList{"订阅配置加载成功"} << false;
        // currentGroups answers and the test is started, so this failure comes from the test
        // itself.
        QTest::newRow("latency test fails")
            << 23 << false << QStringList{} << "the core is not running" << false << true
            << QStringList{"延迟测试失败: the core is not running"} << QStringList{"节点延迟测试完成"} << false;
        // currentGroups fails, which comes before the test is started, so the line that announces
        // the test must not be in the log.
        QTest::newRow("nobody left to test")
            << 23 << false << QStringList{} << "" << true << true
            << QStringList{"自动测试延迟失败: the application is closing"} << QStringList{"开始自动测试节点延迟"} << false;
    }
    void failuresTakeTheirRoads()
    {
        QFETCH(int, storedAgeHours);
        QFETCH(bool, otherUrlProfile);
        QFETCH(QStringList, applyAnswers);
        QFETCH(QString, delayFailure);
        QFETCH(bool, controllerGone);
        QFETCH(bool, valid);
        QFETCH(QStringList, logged);
        QFETCH(QStringList, notLogged);
        QFETCH(bool, tested);
        setSubscription({});
        const QString a = m_standin.url("/sub/sub-token");
        if (storedAgeHours >= 0) {
            const QDateTime updated = TimerSource::current().now().addSecs(-qint64(storedAgeHours) * 3600);
            profilesProvider.notifier().setProfile(storedSubscription(a, updated));
            currentProfileIdProvider.set(SubscriptionCheck::kProfileId);
        }
        if (otherUrlProfile) {
            Profile other = newSubscriptionProfile(m_standin.url("/sub/other"));
            // The other profile needs an id of its own. With the id it was made with, it would
            // take the place of the subscription's profile in the provider.
            other.id = QStringLiteral("other");
            profilesProvider.notifier().setProfile(other);
        }
        m_rec.applyAnswers = applyAnswers;
        m_rec.delayFailure = delayFailure;
        m_rec.controllerGone = controllerGone;
        SubscriptionCheck check(hooks());
        runCheck(check, false);
        const QString log = m_log.join('\n');
        for (const QString &line : logged) QVERIFY2(log.contains(line), qPrintable(log));
        for (const QString &line : notLogged) QVERIFY2(!log.contains(line), qPrintable(log));
        QCOMPARE(subscriptionStatusProvider.read().isValid, valid);
        if (!valid) QCOMPARE(subscriptionStatusProvider.read().message, std::optional<QString>("检查订阅状态失败"));
        QCOMPARE(!m_rec.tested.isEmpty(), tested);
        QCOMPARE(m_rec.loading, (QList<bool>{true, false}));
    }

    void uniqueProxiesTable()
    {
        // The empty group is skipped together with its address. "y" comes twice and is kept once,
        // and as G1 has no address, the plan takes that of G2.
        const DelayTestPlan plan =
            uniqueProxies({checkGroup("Empty", {}, "http://skip.test"), checkGroup("G1", {"x", "y"}),
                           checkGroup("G2", {"y", "z"}, "http://g2.test")});
        QStringList names;
        for (const Proxy &p : plan.proxies) names << p.name;
        QCOMPARE(names, (QStringList{"x", "y", "z"}));
        QCOMPARE(plan.testUrl, std::optional<QString>("http://g2.test"));
        // No groups give an empty plan and not an error.
        QVERIFY(uniqueProxies({}).proxies.isEmpty());
    }

    // Only the first run after the first frame passes the gate; a payment
    // opens it again; a sign-in runs forced whatever the gate says.
    void runOnceGate()
    {
        setSubscription({});
        SubscriptionCheck check(hooks());
        // The second of these two calls ends at the gate: it returns without a request, so the
        // panel has been asked once.
        runCheck(check, false);
        runCheck(check, false);
        QCOMPARE(panelRequests(), 1);
        // Starts a run of its own that is not awaited here. The call below does not add one, which
        // makes two requests in all.
        check.onPaymentSuccess();
        runCheck(check, false); // gate closed again by the payment run
        QTRY_COMPARE(panelRequests(), 2);
        // Sent before anything listens, so it must not start a run. If it did, the count at the
        // end would be 4 and not 3.
        loginSuccessNotifierProvider.notifier().notifyLoginSuccess();
        check.listenToSignIn();
        loginSuccessNotifierProvider.notifier().notifyLoginSuccess();
        // Three runs have passed the gate, the first, the payment's and the sign-in's, and each
        // leaves two entries. Calls stopped at the gate leave none.
        pumpUntil([this] { return m_rec.loading.size() >= 6; });
        QCOMPARE(panelRequests(), 3);
        QVERIFY(m_log.join('\n').contains("登录成功，开始强制更新订阅配置"));
    }

    // A sign-in while the home page's own first check still waits for the
    // panel joins that check: one answer, one download, one latency test.
    // A sign-in after it ended runs again, forced.
    void oneRunPerSignIn_data()
    {
        QTest::addColumn<int>("storedAgeHours"); // -1: no stored subscription profile
        QTest::addColumn<bool>("whileWaiting");
        QTest::addColumn<int>("panelCalls");
        QTest::addColumn<int>("downloads");
        QTest::addColumn<int>("applies");
        QTest::addColumn<int>("delayTests");
        // A new profile is applied once; a stored one first as it is, then the new one.
        QTest::newRow("new user, while the first check waits") << -1 << true << 1 << 1 << 1 << 1;
        // The stored profile is applied as it is and then the downloaded one, which makes two
        // applies. At 23 hours it would not have been downloaded without the sign-in's force.
        QTest::newRow("fresh profile, while the first check waits: downloaded, forced") << 23 << true << 1 << 1 << 2 << 1;
        // The first run applies the fresh profile and downloads nothing. The second applies it
        // again, downloads and applies the new one: three applies, one download, two latency
        // tests.
        QTest::newRow("after the first check ended: checked again, forced") << 23 << false << 2 << 1 << 3 << 2;
    }
    void oneRunPerSignIn()
    {
        QFETCH(int, storedAgeHours);
        QFETCH(bool, whileWaiting);
        QFETCH(int, panelCalls);
        QFETCH(int, downloads);
        QFETCH(int, applies);
        QFETCH(int, delayTests);
        setSubscription({});
        if (storedAgeHours >= 0) {
            const QDateTime updated = TimerSource::current().now().addSecs(-qint64(storedAgeHours) * 3600);
            profilesProvider.notifier().setProfile(storedSubscription(m_standin.url("/sub/sub-token"), updated));
            currentProfileIdProvider.set(SubscriptionCheck::kProfileId);
        }
        SubscriptionCheck check(hooks());
        // Listening starts before the first run, so the sign-in's notice is heard while that run
        // is still waiting.
        check.listenToSignIn();
        if (whileWaiting) {
            // As the home page does: its first check, then the sign-in's
            // notice on the next turn, before the panel has answered.
            auto done = std::make_shared<bool>(false);
            [](SubscriptionCheck &c, std::shared_ptr<bool> flag) -> QCoro::Task<> {
                co_await c.run(false);
                *flag = true;
            }(check, done);
            // No events are served between the start of the run and this notice, so the panel's
            // answer cannot have been taken in yet.
            loginSuccessNotifierProvider.notifier().notifyLoginSuccess();
            pumpUntil([done] { return *done; });
            QVERIFY(*done);
        } else {
            runCheck(check, false);
            loginSuccessNotifierProvider.notifier().notifyLoginSuccess();
        }
        // Every run the check began has ended with its latency test.
        pumpUntil([this, delayTests] { return m_rec.delayTests >= delayTests && m_rec.loading.size() >= 2 * delayTests; });
        // Extra time in which a surplus run or latency test would show up before the exact counts
        // are compared.
        pumpFor(1000);
        QCOMPARE(panelRequests(), panelCalls);
        QCOMPARE(m_rec.downloads.size(), qsizetype(downloads));
        QCOMPARE(m_rec.applies, applies);
        QCOMPARE(m_rec.delayTests, delayTests);
        QCOMPARE(m_rec.loading.last(), false);
    }

    // Only a profile the core cannot read is downloaded again: without a
    // core, or with one that refused for another reason, a new download
    // would fail the same way. Those are told instead.
    void onlyAnUnreadableProfileIsDownloadedAgain_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("downloads");
        QTest::addColumn<QStringList>("reports");
        // The one row with the unreadable marker. The profile is downloaded and applied again,
        // which works, so there is nothing to tell.
        QTest::newRow("unreadable: downloaded again") << kUnreadable + "yaml: line 3: did not find expected key" << 1
                                                     << QStringList{};
        // The core's constant goes in as the refusal, and the report is expected to have a
        // readable sentence in its place.
        QTest::newRow("no core or no answer: told") << kCoreNoAnswer << 0
            << QStringList{"The servers of your subscription could not be handed to the proxy core: The proxy core is not "
                           "running or did not answer"};
        QTest::newRow("refused for another reason: told") << "start listener: address already in use" << 0
            << QStringList{"The servers of your subscription could not be handed to the proxy core: start listener: "
                           "address already in use"};
    }
    void onlyAnUnreadableProfileIsDownloadedAgain()
    {
        QFETCH(QString, refusal);
        QFETCH(int, downloads);
        QFETCH(QStringList, reports);
        setSubscription({});
        // One hour old, so not due: a download in this test can come from the refusal alone.
        const QDateTime updated = TimerSource::current().now().addSecs(-3600);
        profilesProvider.notifier().setProfile(storedSubscription(m_standin.url("/sub/sub-token"), updated));
        currentProfileIdProvider.set(SubscriptionCheck::kProfileId);
        m_rec.applyAnswers = QStringList{refusal};
        SubscriptionCheck check(hooks());
        runCheck(check, false);
        QCOMPARE(m_rec.downloads.size(), qsizetype(downloads));
        QCOMPARE(m_rec.reports, reports);
        QCOMPARE(subscriptionStatusProvider.read().isValid, true);
        // The latency test runs all the same.
        QCOMPARE(m_rec.delayTests, 1);
    }

    // A download, a store or an apply that fails after sign-in is told on
    // screen in the user's language, with its reason: too large, a full
    // disk, the core's or the server's own words. A failed first load is
    // also what the dashboard says where the start button would be.
    void failuresAreTold_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("storedAgeHours"); // -1: none stored
        // Picks how the failure is made: "large" goes over the size cap, "disk" fails in the
        // download hook, "server" is a 502 answer, and "apply" is a refusal by the core.
        QTest::addColumn<QString>("cause");      // "large", "disk", "server", "apply"
        QTest::addColumn<QString>("told");       // "%1": the download's own words
        QTest::addColumn<int>("step");           // SubscriptionFailure::Step
        const int load = int(SubscriptionFailure::Step::load);
        const int update = int(SubscriptionFailure::Step::update);
        const int apply = int(SubscriptionFailure::Step::apply);
        // The "%1" is filled in by the test with the text for the cap it sets, because the row
        // cannot know that text before the language is chosen.
        QTest::newRow("first load too large") << "en" << -1 << "large"
                                              << "The servers of your subscription could not be loaded: %1" << load;
        // The hook fails with the system's own text for a full disk, while the user is expected to
        // read it in the language chosen.
        QTest::newRow("first load, full disk, Chinese") << "zh_CN" << -1 << "disk" << "订阅配置加载失败: 磁盘空间不足" << load;
        QTest::newRow("first load, full disk, Russian")
            << "ru" << -1 << "disk" << "Не удалось загрузить серверы вашей подписки: На диске не осталось места" << load;
        QTest::newRow("first load, the server's words, Japanese")
            << "ja" << -1 << "server" << "サブスクリプションのサーバーを読み込めませんでした: %1" << load;
        // At 25 hours there is a profile in use, so the text says that the old servers stay, and
        // the step is update instead of load.
        QTest::newRow("update too large, the old one kept")
            << "en" << 25 << "large"
            << "The servers of your subscription could not be updated, those loaded before stay in use: %1" << update;
        QTest::newRow("update, full disk, Chinese") << "zh_CN" << 25 << "disk" << "更新订阅配置失败: 磁盘空间不足，使用现有配置"
                                                    << update;
        // The download works and the core refuses the result. The step is therefore apply, even
        // though this is a first load.
        QTest::newRow("first load refused by the core")
            << "en" << -1 << "apply" << "The servers of your subscription could not be handed to the proxy core: core: no proxies"
            << apply;
    }
    void failuresAreTold()
    {
        QFETCH(QString, locale);
        QFETCH(int, storedAgeHours);
        QFETCH(QString, cause);
        QFETCH(QString, told);
        QFETCH(int, step);
        // Held to the end of the test, so that the texts made by the check and those made below
        // for comparison are in the same language.
        const testsupport::ScopedLanguage language(locale);
        setSubscription({});
        const QString a = m_standin.url("/sub/sub-token");
        if (storedAgeHours >= 0) {
            const QDateTime updated = TimerSource::current().now().addSecs(-qint64(storedAgeHours) * 3600);
            profilesProvider.notifier().setProfile(storedSubscription(a, updated));
            currentProfileIdProvider.set(SubscriptionCheck::kProfileId);
        }
        QString words;
        if (cause == "large") {
            constexpr qint64 cap = 4096;
            // The cap is 4096 bytes and the scripted body 16384, four times as much, so the
            // download is over the limit by a wide margin.
            request().setMaxDownloadBytes(cap);
            m_standin.script(QJsonObject{{"path", "/sub/sub-token"}, {"size", cap * 4}});
            words = Request::downloadTooLargeText(cap);
        } else if (cause == "disk") {
            // What the store says when the profile's file cannot be written.
            m_rec.downloadFailure = qt_error_string(ENOSPC);
        } else if (cause == "server") {
            // m_replaceTo is empty in this test, so there is no second address and the one failure
            // decides the outcome.
            m_standin.script(QJsonObject{{"path", "/sub/sub-token"}, {"status", 502}, {"body", "bad gateway"}});
        } else {
            m_rec.applyAnswers = QStringList{QStringLiteral("core: no proxies")};
        }
        SubscriptionCheck check(hooks());
        runCheck(check, false);

        // Told once: a failure reported both by the step that failed and by the run as a whole
        // would give two.
        QCOMPARE(m_rec.reports.size(), qsizetype(1));
        const QString text = m_rec.reports.first();
        if (cause == "server") {
            // The server's words as they came, its address masked.
            const QString prefix = told.arg(QString());
            // The server's exact words are not fixed by the test. It asks for the translated
            // opening and for something after it.
            QVERIFY2(text.startsWith(prefix) && text.size() > prefix.size(), qPrintable(text));
            QVERIFY2(!text.contains("sub-token"), qPrintable(text));
        } else {
            QCOMPARE(text, told.contains("%1") ? told.arg(words) : told);
        }
        // The dashboard reads the failure from this provider. Its text must be the same as the one
        // reported on screen.
        const std::optional<SubscriptionFailure> failure = subscriptionFailureProvider.read();
        QVERIFY(failure.has_value());
        QCOMPARE(int(failure->step), step);
        QCOMPARE(failure->text(), text);
        // The check's own log keeps its words.
        QVERIFY(m_log.join('\n').contains(storedAgeHours >= 0 ? "更新订阅配置失败: " : "订阅配置加载失败: "));

        // The next run starts clean and does not tell it again.
        m_rec.reports.clear();
        // The causes of the failure are taken away one by one, so that the second run has no
        // reason to fail.
        m_rec.downloadFailure.clear();
        m_rec.applyAnswers.clear();
        request().setMaxDownloadBytes(Request::maxDownloadBytes);
        m_standin.reset();
        setSubscription({});
        // A plain second run would be stopped at the gate. The payment opens it.
        check.onPaymentSuccess();
        pumpUntil([this] { return m_rec.loading.size() >= 4; });
        // The wait above ends at four entries or more, or when its time is up. This asks for
        // exactly four, so two runs and no third.
        QTRY_COMPARE(m_rec.loading.size(), qsizetype(4));
        QVERIFY(m_rec.reports.isEmpty());
        QVERIFY(!subscriptionFailureProvider.read().has_value());
    }

    // One deadline for an update, whichever addresses it tries: it runs from
    // the first address's start, a later address gets what is left, and
    // the user is told once it has passed. The clock moves a second at a
    // time under the trickling replies (a silent one is run out at its
    // receive limit).
    void oneDeadlinePerUpdate_data()
    {
        QTest::addColumn<QString>("road");      // "load", "update" (a profile stored a day ago), "renew"
        QTest::addColumn<bool>("firstSilent");  // the first address never answers; else it trickles too
        QTest::addColumn<QStringList>("downloads");
        QTest::addColumn<QString>("told");      // %1: the deadline's words
        // The first address uses up the whole deadline by trickling, so the second has no time
        // left and is not asked at all.
        QTest::newRow("first load, both addresses trickle")
            << "load" << false << QStringList{"A"} << "The servers of your subscription could not be loaded: %1";
        // The silent address is given up at its receive limit, before the deadline, so the second
        // is tried with what remains.
        QTest::newRow("update, the first address silent, the second trickles")
            << "update" << true << QStringList{"A", "R"}
            << "The servers of your subscription could not be updated, those loaded before stay in use: %1";
        QTest::newRow("renewal from the node sheet, the first silent")
            << "renew" << true << QStringList{"A", "R"} << "%1";
    }
    void oneDeadlinePerUpdate()
    {
        QFETCH(QString, road);
        QFETCH(bool, firstSilent);
        QFETCH(QStringList, downloads);
        QFETCH(QString, told);
        const testsupport::ScopedLanguage language(QStringLiteral("en"));
        setSubscription({});
        const QString a = m_standin.url("/sub/sub-token");
        const QString r = QStringLiteral("http://localhost:%1/sub/sub-token").arg(m_standin.port());
        m_replaceTo = QStringLiteral("http://localhost:%1").arg(m_standin.port());
        if (road != "load") {
            // 25 hours old, so that the check does download. A fresh profile would be applied and
            // no address would be asked.
            const QDateTime updated = TimerSource::current().now().addSecs(-25 * 3600);
            profilesProvider.notifier().setProfile(storedSubscription(a, updated));
            currentProfileIdProvider.set(SubscriptionCheck::kProfileId);
        }
        // The silence is for one request. The next one to the same path, which comes by the other
        // host name, gets the trickle scripted below.
        if (firstSilent) m_standin.script(QJsonObject{{"path", "/sub/sub-token"}, {"hang", true}, {"times", 1}});
        m_standin.script(StandinProcess::tricklingForever("/sub/sub-token"));

        SubscriptionCheck check(hooks());
        auto done = std::make_shared<bool>(false);
        QList<QPair<QString, int>> messages;
        if (road == "renew") {
            [](SubscriptionCheck::Hooks h, QList<QPair<QString, int>> *out, std::shared_ptr<bool> flag) -> QCoro::Task<> {
                co_await renew::renewSubscription(
                    h, [out](QString t, int k) { out->append({t, k}); }, [] { return true; });
                *flag = true;
            }(hooks(), &messages, done);
        } else {
            [](SubscriptionCheck &c, std::shared_ptr<bool> flag) -> QCoro::Task<> {
                co_await c.run(false);
                *flag = true;
            }(check, done);
        }
        // The clock is moved in whole seconds here, so the deadline is compared in seconds too.
        constexpr int deadline = int(Request::downloadDeadlineMs / 1000);
        int spent = 0;
        // The clock must not move before the request has arrived. runCheck is of no use in this
        // test, because its pump stops the clock while a request is in flight, and here time has
        // to pass under one.
        QTRY_COMPARE(m_standin.log("/sub/sub-token").size(), qsizetype(1));
        if (firstSilent) {
            // Sent, and its receive limit runs: the silence ends there.
            QTRY_VERIFY(m_time->source.isArmed(Request::inactivityTimeoutMs));
            m_time->source.advance(Request::inactivityTimeoutMs);
            // These seconds come off the deadline: what is left for the second address is the
            // deadline less the receive limit.
            spent = int(Request::inactivityTimeoutMs / 1000);
            // The second entry is the fallback's request. Until it has arrived there is no trickle
            // to move the clock under.
            QTRY_COMPARE(m_standin.log("/sub/sub-token").size(), qsizetype(2));
        }
        const int seconds = testsupport::moveWhileTrickling(m_time->source, [done] { return *done; },
                                                            Request::inactivityTimeoutMs, deadline - spent);
        QVERIFY2(seconds >= 0, "the update stopped waiting on the clock");
        // The sum must be exact. If the second address were given a deadline of its own, the sum
        // would be over by the seconds spent on the silent one.
        QCOMPARE(spent + seconds, deadline);
        QTRY_VERIFY(*done);
        QStringList seen;
        for (const QString &u : m_rec.downloads) seen << (u == a ? "A" : u == r ? "R" : u);
        QCOMPARE(seen, downloads);
        const QString words = Request::downloadTooSlowText(Request::downloadDeadlineMs);
        // The node sheet gets its outcome as messages, and the check through the report hook, so
        // the same words are looked for in different places.
        if (road == "renew") {
            QVERIFY(!messages.isEmpty());
            QVERIFY2(messages.last().first.endsWith(words), qPrintable(messages.last().first));
            QCOMPARE(messages.last().second, int(renew::error));
        } else {
            QCOMPARE(m_rec.reports, QStringList{told.arg(words)});
        }
        // Nothing was stored in place of the profile in use.
        const std::optional<Profile> data = getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId);
        // The old address is still there, or there is no profile where none was stored: a download
        // cut off by the deadline leaves no record.
        QCOMPARE(data ? data->url : QString(), road == "load" ? QString() : a);
    }

    // A subscription address that serves far more than the cap: refused at
    // its head when it announces its length, cut soon past the cap when it
    // does not; the profile in use stays as it was, and the reason told is
    // the cap's.
    void oversizedProfileLeavesTheOldOne_data()
    {
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("chunked"); // else announced, and its body never sent
        QTest::addColumn<qint64>("mostSent");
        constexpr qint64 mib = 1024 * 1024;
        QTest::newRow("200 MiB announced") << Request::maxDownloadBytes << 200 * mib << false << qint64(0);
        // Past the cap, what the network stack reads ahead and the socket
        // buffers of loopback at most.
        QTest::newRow("64 MiB chunked") << 4 * mib << 64 * mib << true << 4 * mib + 16 * mib;
    }
    void oversizedProfileLeavesTheOldOne()
    {
        QFETCH(qint64, cap);
        QFETCH(qint64, size);
        QFETCH(bool, chunked);
        QFETCH(qint64, mostSent);
        const testsupport::ScopedLanguage language(QStringLiteral("en"));
        setSubscription({});
        const QString a = m_standin.url("/sub/sub-token");
        const QDateTime updated = TimerSource::current().now().addSecs(-25 * 3600);
        profilesProvider.notifier().setProfile(storedSubscription(a, updated));
        currentProfileIdProvider.set(SubscriptionCheck::kProfileId);
        // The same path as the store's own hook makes from the id, so this is the file that a
        // successful download would replace.
        const QString file = m_dir->filePath(SubscriptionCheck::kProfileId + QStringLiteral(".yaml"));
        const QByteArray old = "proxies: [old]\n";
        {
            // The file is closed at the end of this block, so its content is on disk before the
            // check starts.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        request().setMaxDownloadBytes(cap);
        // With a length announced, the body is held back, so the client can refuse by the head
        // alone. In chunks no length is given, and the client has to count what comes in.
        m_standin.script(QJsonObject{{"path", "/sub/sub-token"}, {"size", size}, {"chunked", chunked}, {"holdBody", !chunked}});

        SubscriptionCheck check(hooks());
        runCheck(check, false);

        QCOMPARE(m_rec.reports,
                 QStringList{QStringLiteral("The servers of your subscription could not be updated, those loaded before "
                                            "stay in use: ") + Request::downloadTooLargeText(cap)});
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The old content is compared byte for byte, so a part of the refused download in its
        // place would show.
        QCOMPARE(kept.readAll(), old);
        const std::optional<Profile> record = getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId);
        QVERIFY(record.has_value());
        // The time stays as it was, so the profile still counts as due and a later check will try
        // again.
        QCOMPARE(record->lastUpdateDate, std::optional<QDateTime>(updated));
        QCOMPARE(record->url, a);
        // The stand-in tells once the client has closed the connection.
        QJsonValue entry;
        QTRY_VERIFY((entry = m_standin.log("/sub/sub-token").first()).toObject().contains("bodyBytesSent"));
        QVERIFY(!entry["bodyWhole"].toBool());
        QVERIFY2(entry["bodyBytesSent"].toInteger() <= mostSent, qPrintable(QString::number(entry["bodyBytesSent"].toInteger())));
    }

    // The node sheet's renewal: which addresses it tries, what it stores
    // and the one message it ends with.
    void renewTable_data()
    {
        QTest::addColumn<QString>("stored");     // "" none, "S" an older address of the stand-in
        QTest::addColumn<QJsonObject>("subscription");
        QTest::addColumn<bool>("panelDown");
        QTest::addColumn<int>("subFailures");
        QTest::addColumn<QStringList>("downloads");
        QTest::addColumn<QString>("profileUrl");
        QTest::addColumn<QString>("message");
        // In these rows 1 goes with a success text and 2 with a failure. The first message of a
        // renewal is of kind 3.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("refusal"); // the core refuses the applied profile with it
        // Nothing was stored, so this is an import. It is downloaded from the panel's address and
        // stored under the replaced one.
        QTest::newRow("import: new profile") << "" << QJsonObject{} << false << 0 << QStringList{"A"} << "R"
                                             << "Node subscription updated successfully" << 1 << "";
        QTest::newRow("update: the panel's address first, stored in the panel-host form")
            << "S" << QJsonObject{} << false << 0 << QStringList{"A"} << "R" << "Node subscription updated successfully"
            << 1 << "";
        // One scripted failure is used up by the panel's address, and its replaced form then gets
        // the profile.
        QTest::newRow("update: A fails, its panel-host form works")
            << "S" << QJsonObject{} << false << 1 << QStringList{"A", "R"} << "R"
            << "Node subscription updated successfully" << 1 << "";
        // Without the panel there is no new address. The stored one is downloaded and kept, and
        // the success text says that the panel was not reached.
        QTest::newRow("panel down: refreshed from the stored address")
            << "S" << QJsonObject{} << true << 0 << QStringList{"S"} << "S" << "使用本地配置更新成功（网络请求失败）" << 1
            << "";
        // With no panel and no stored profile there is no address to try, so no download is made
        // and the failure is the outcome.
        QTest::newRow("panel down, nothing stored") << "" << QJsonObject{} << true << 0 << QStringList{} << ""
                                                    << "获取订阅信息失败: " << 2 << "";
        QTest::newRow("no address: nothing changes") << "S" << QJsonObject{{"subscribe_url", ""}} << false << 0
                                                     << QStringList{} << "S" << "No found subscription" << 2 << "";
        // The profile is stored before the core refuses it, so its address is there afterwards
        // although the renewal ends as a failure.
        QTest::newRow("import refused by the core") << "" << QJsonObject{} << false << 0 << QStringList{"A"} << "R"
                                                    << "导入配置失败: core: no proxies" << 2 << "core: no proxies";
        QTest::newRow("update refused by the core") << "S" << QJsonObject{} << false << 0 << QStringList{"A"} << "R"
                                                    << "更新配置失败: core: no proxies" << 2 << "core: no proxies";
        // The message opens with the panel's failure and must end with the core's reason, so that
        // neither is lost.
        QTest::newRow("panel down, the stored profile refused")
            << "S" << QJsonObject{} << true << 0 << QStringList{"S"} << "S"
            << "获取订阅信息失败: " << 2 << "core: no proxies";
    }
    void renewTable()
    {
        QFETCH(QString, stored);
        QFETCH(QJsonObject, subscription);
        QFETCH(bool, panelDown);
        QFETCH(int, subFailures);
        QFETCH(QStringList, downloads);
        QFETCH(QString, profileUrl);
        QFETCH(QString, message);
        QFETCH(int, kind);
        QFETCH(QString, refusal);
        // An empty refusal is one answer that works, the same as no answer at all, so the list can
        // be set for each row.
        m_rec.applyAnswers = QStringList{refusal};
        const QString a = m_standin.url("/sub/sub-token");
        const QString r = QStringLiteral("http://localhost:%1/sub/sub-token").arg(m_standin.port());
        const QString old = m_standin.url("/sub/old-token");
        m_replaceTo = QStringLiteral("http://localhost:%1").arg(m_standin.port());
        if (panelDown)
            m_standin.script(QJsonObject{{"path", "/api/v1/user/getSubscribe"}, {"status", 500}, {"body", "down"}});
        else
            setSubscription(subscription);
        if (subFailures)
            m_standin.script(QJsonObject{{"path", "/sub/sub-token"}, {"status", 502}, {"body", "x"}, {"times", subFailures}});
        // The stored address has an older token, so the downloads show whether the new address or
        // the old one was asked.
        if (stored == "S") profilesProvider.notifier().setProfile(storedSubscription(old, {}));

        QList<QPair<QString, int>> messages;
        QVERIFY(renewInto(&messages));

        QStringList seen;
        for (const QString &u : m_rec.downloads) seen << (u == a ? "A" : u == r ? "R" : u == old ? "S" : u);
        QCOMPARE(seen, downloads);
        const std::optional<Profile> data = getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId);
        const QString expectUrl = profileUrl == "R" ? r : profileUrl == "S" ? old : QString();
        QCOMPARE(data ? data->url : QString(), expectUrl);
        // At least the opening message and the outcome. What comes between them is left open.
        QVERIFY(messages.size() >= 2);
        QCOMPARE(messages.first().second, 3);
        // Compared as an opening, because some failures go on with a reason that differs from run
        // to run.
        QVERIFY2(messages.last().first.startsWith(message), qPrintable(messages.last().first));
        QCOMPARE(messages.last().second, kind);
        if (!refusal.isEmpty()) {
            QVERIFY2(messages.last().first.endsWith(refusal), qPrintable(messages.last().first));
            // No success is told before the failure.
            for (const auto &m : messages) QVERIFY(m.second != 1);
        }
    }

    // Every address failed: the fixed text says so, and why follows it in
    // the user's words (each reason once).
    void renewTellsWhyEveryAddressFailed_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("downloads");
        QTest::addColumn<QString>("text");
        // With a stored profile there are three addresses: the panel's, its replaced form and the
        // stored one. An import has the first two.
        QTest::newRow("update") << true << QStringList{"A", "R", "S"} << "更新配置失败: 无法使用任何URL更新配置: %1";
        QTest::newRow("import") << false << QStringList{"A", "R"} << "导入配置失败: 无法使用任何URL加载配置: %1";
    }
    void renewTellsWhyEveryAddressFailed()
    {
        QFETCH(bool, stored);
        QFETCH(QStringList, downloads);
        QFETCH(QString, text);
        const testsupport::ScopedLanguage language(QStringLiteral("ru"));
        constexpr qint64 cap = 4096;
        request().setMaxDownloadBytes(cap);
        m_replaceTo = QStringLiteral("http://localhost:%1").arg(m_standin.port());
        setSubscription({});
        // Both paths are made too large. The first serves the panel's address and its replaced
        // form, the second the stored address.
        for (const char *path : {"/sub/sub-token", "/sub/old-token"})
            m_standin.script(QJsonObject{{"path", path}, {"size", cap * 4}});
        const QString a = m_standin.url("/sub/sub-token");
        const QString r = QStringLiteral("http://localhost:%1/sub/sub-token").arg(m_standin.port());
        const QString old = m_standin.url("/sub/old-token");
        if (stored) profilesProvider.notifier().setProfile(storedSubscription(old, {}));

        QList<QPair<QString, int>> messages;
        QVERIFY(renewInto(&messages));
        QStringList seen;
        for (const QString &u : m_rec.downloads) seen << (u == a ? "A" : u == r ? "R" : u == old ? "S" : u);
        QCOMPARE(seen, downloads);
        // All addresses failed for the same reason. The whole text is compared, so a reason
        // repeated for each address would not match.
        QCOMPARE(messages.last().first, text.arg(Request::downloadTooLargeText(cap)));
        // The expected text above comes from the same translation as the message, so it would
        // match in any language. This line makes sure that it was the Russian one.
        QVERIFY(messages.last().first.contains(QStringLiteral("Загрузка остановлена")));
        QCOMPARE(messages.last().second, int(renew::error));
        // Nothing was stored in its place.
        const std::optional<Profile> data = getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId);
        QCOMPARE(data ? data->url : QString(), stored ? old : QString());
    }

    // Nobody to do the work (no controller): the sheet says the renewal failed.
    void renewWithoutControllerIsReported()
    {
        QList<QPair<QString, int>> messages;
        // The hooks are all empty here, so the renewal has to notice this before it calls one. It
        // ends without waiting on time, and no pumping is needed.
        const bool reported = QCoro::waitFor(renew::renewSubscription(
            SubscriptionCheck::Hooks{}, [&messages](QString t, int k) { messages.append({t, k}); }, [] { return true; }));
        // The caller learns of it by the result alone: false is returned and no message is sent.
        QVERIFY(!reported);
        QVERIFY(messages.isEmpty());
    }

    // A host that left while the panel answered gets no writes.
    void hostGoneDuringRequest()
    {
        setSubscription({});
        // The delay keeps the answer from coming before the host is marked as gone.
        m_standin.script(QJsonObject{{"path", "/api/v1/user/getSubscribe"}, {"delayMs", 200},
                                     {"body", QJsonObject{{"data", QJsonObject{{"plan_id", 1}}}}}});
        SubscriptionCheck check(hooks());
        auto done = std::make_shared<bool>(false);
        [](SubscriptionCheck &c, std::shared_ptr<bool> flag) -> QCoro::Task<> {
            co_await c.run(false);
            *flag = true;
        }(check, done);
        // Set once the run has started and before events are served again, so the check finds the
        // host gone when it resumes with the answer.
        m_valid = false;
        pumpUntil([done] { return *done; });
        QVERIFY(*done);
        // The text set before the request is still there, which shows that nothing was written
        // after the host had left.
        QCOMPARE(subscriptionStatusProvider.read().message.value_or(QString()), QStringLiteral("Fetching nodes..."));
        // The overlay was switched on before the request. Switching it off would be a call to a
        // host that is gone, so there is no second entry.
        QCOMPARE(m_rec.loading, QList<bool>{true});
        QVERIFY(m_rec.downloads.isEmpty());
    }

    // The profile's address carries the subscription token: a failed
    // removal is tried again once, then reported.
    void failedDeletionRetriedAndReported_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("attempts");
        // A failure that the second try makes good is not told, so a report is expected in the
        // last row alone.
        QTest::addColumn<int>("reports");
        QTest::newRow("works") << 0 << 1 << 0;
        QTest::newRow("second try works") << 1 << 2 << 0;
        QTest::newRow("both fail") << 2 << 2 << 1;
    }
    void failedDeletionRetriedAndReported()
    {
        QFETCH(int, failures);
        QFETCH(int, attempts);
        QFETCH(int, reports);
        // An expired subscription is what makes the check delete the profile.
        setSubscription(QJsonObject{{"expired_at", 1600000000}});
        profilesProvider.notifier().setProfile(storedSubscription(m_standin.url("/sub/sub-token"), {}));
        m_rec.deleteFailures = failures;
        SubscriptionCheck check(hooks());
        runCheck(check, false);
        QCOMPARE(m_rec.deleted.size(), attempts);
        QCOMPARE(m_rec.reports.size(), reports);
        // The report has to carry the reason given by the hook, not just say that the removal
        // failed.
        if (reports) QVERIFY(m_rec.reports.first().contains("Permission denied"));
    }
};

DOVRIN_TEST_MAIN(TestSubscriptionCheck)
#include "tst_subscription_check.moc"

#include <QJsonArray>
#include <QTcpServer>
#include <QJsonObject>

#include "common/common_print.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/preferences.h"
#include "common/timer_source.h"
#include "standin_process.h"
#include "support/test_support.h"
#include "support/watched_clock.h"

namespace {
// Passed to handleError as the caller's prefix. The client's own messages are expected behind it
// as prefix, colon, space and reason; a message sent by the server is expected to stand without
// it.
const QString kPrefix = QStringLiteral("获取订单数据失败");

// Counts the attempts of every request, with the clock time of each.
struct AttemptLog {
    // Milliseconds of the current TimerSource, so under a WatchedTimeScope the gaps between
    // attempts are exact numbers that can be compared.
    QList<qint64> times;
    void attach(ApiService &api)
    {
        // The hook already installed is kept and called after logging; dropping it would take away
        // whatever the client does to a request there. The new hook captures this, so the log must
        // stay where it is while requests can still start.
        auto inner = api.client()->requestHook;
        api.client()->requestHook = [this, inner](HttpRequest &request) {
            times.append(TimerSource::current().nowMs());
            return inner(request);
        };
    }
};
} // namespace

class TestPanelApi : public QObject {
    Q_OBJECT
    StandinProcess m_standin;
    // Shared with the ApiService under test, so a test can plant entries or failing keys in it and
    // look at what is left after the service has worked on it.
    std::shared_ptr<MemoryCredentialStore> m_store;

    // Moves the clock a second on whenever no request is in flight (none
    // of the client's limits armed: only a retry waits), until the task ends.
    template <class T>
    void drive(testsupport::WatchedTimeScope &time, const std::shared_ptr<Pending<T>> &pending, int maxSteps = 400)
    {
        // Timers are looked up by their length. This works as long as none of the three limits
        // equals a retry wait of 1, 2 or 3 s; otherwise a waiting retry would look like a request
        // in flight and the clock would stand still.
        const auto idle = [&] {
            return !time.source.isArmed(ApiService::connectTimeoutMs) && !time.source.isArmed(ApiService::sendTimeoutMs)
                && !time.source.isArmed(ApiService::receiveTimeoutMs);
        };
        // At most maxSteps seconds of clock time pass, 400 by default. Running out of steps is not
        // a failure here, and a failed QVERIFY below leaves just this function, so callers check
        // pending->done() themselves afterwards.
        for (int i = 0; i < maxSteps && !pending->done(); ++i) {
            QVERIFY(QTest::qWaitFor([&] { return pending->done() || idle(); }, testsupport::kWaitLimitMs));
            // The wait above also ends when the task finishes, hence the second look: the clock
            // must not move on past the end of the task.
            if (!pending->done()) time.source.advance(1000);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_standin.start());
        // The base URL carries /api/v1, so a request for "/probe" reaches the server as
        // "/api/v1/probe". Scripts and log look-ups use the long form, requests the short one.
        ConfigService::setApiBaseUrl(m_standin.url(QStringLiteral("/api/v1")));
    }
    // Requests that lost a race end once their client is gone; let them.
    void cleanup() { testsupport::turnLoop(); }
    void init()
    {
        // Tests count log entries from zero, and one of them counts the entries of all paths, so
        // nothing may be left over from the test before.
        m_standin.reset();
        m_store = std::make_shared<MemoryCredentialStore>();
    }

    void failureKinds_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QJsonObject>("script");
        // Attempts are passes through the client's request hook; serverHits are requests the
        // server logged. They differ when redirects are followed, since these happen inside a
        // single attempt.
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("serverHits");
        QTest::addColumn<QString>("expected"); // empty: success
        QTest::addColumn<bool>("exact");       // else: expected is a prefix

        const qint64 cap = ApiService::maxReplyCharacters;
        QTest::newRow("500 is sent once; the server's message is the text")
            << QByteArray("GET") << QJsonObject{{"status", 500}, {"body", QJsonObject{{"message", "服务器繁忙"}}}} << 1
            << 1 << QStringLiteral("服务器繁忙") << true;
        // Two spaces count as no message, so the text comes from the client's own error, this time
        // behind the prefix.
        QTest::newRow("blank server message falls back to the client's")
            << QByteArray("GET") << QJsonObject{{"status", 500}, {"body", QJsonObject{{"message", "  "}}}} << 1 << 1
            << QString(kPrefix + ": The request returned an invalid status code of 500.") << true;
        QTest::newRow("non-text message is shown in its text form")
            << QByteArray("GET") << QJsonObject{{"status", 400}, {"body", QJsonObject{{"message", 42}}}} << 1 << 1
            << QStringLiteral("42") << true;
        // The value has eight significant digits. A conversion with the usual six would show
        // 1.23457e+06.
        QTest::newRow("a fractional message keeps every digit")
            << QByteArray("GET") << QJsonObject{{"status", 400}, {"body", QJsonObject{{"message", 1234567.5}}}} << 1 << 1
            << QStringLiteral("1234567.5") << true;
        QTest::newRow("reply one over the cap is refused, not retried")
            << QByteArray("GET") << QJsonObject{{"size", cap + 1}} << 1 << 1
            << QString(kPrefix + ": 响应数据过大，可能导致内存溢出") << true;
        // The cap is inclusive: exactly cap characters succeed, cap + 1 in the row for the larger
        // reply fails.
        QTest::newRow("reply exactly at the cap passes")
            << QByteArray("GET") << QJsonObject{{"size", cap}} << 1 << 1 << QString() << true;
        // The cap counts the characters of the text: a byte that is no
        // UTF-8 becomes one, a two-byte sequence is one.
        QTest::newRow("stray continuation bytes one over the cap are refused")
            << QByteArray("GET") << QJsonObject{{"size", cap + 1}, {"fillHex", "80"}} << 1 << 1
            << QString(kPrefix + ": 响应数据过大，可能导致内存溢出") << true;
        // The size is in bytes: 2 * cap bytes make cap characters, as c3 a9 is one character in
        // UTF-8. A limit that counted bytes would refuse this reply at half its allowed length.
        QTest::newRow("two-byte characters exactly at the cap pass")
            << QByteArray("GET") << QJsonObject{{"size", 2 * cap}, {"fillHex", "c3a9"}} << 1 << 1 << QString() << true;
        // The location leads back to the same path, so each reply redirects again. The first
        // request and 3 redirects make 4 server hits, all within 1 attempt.
        QTest::newRow("redirect loop ends after 3 redirects, not retried")
            << QByteArray("GET") << QJsonObject{{"status", 302}, {"location", "/api/v1/probe"}} << 1 << 4
            << QString(kPrefix + ": ") << false;
        // The first sending and 3 retries make 4 attempts. drive() carries the task through the
        // waits between them.
        QTest::newRow("dropped connection is retried 3 times")
            << QByteArray("GET") << QJsonObject{{"drop", true}} << 4 << -1
            << QString(kPrefix + ": 请求失败，已重试3次") << true;
        // The server has logged the request before the connection drops, so it may have acted on
        // it; a second sending could do the same thing twice.
        QTest::newRow("POST dropped after sending is not sent again")
            << QByteArray("POST") << QJsonObject{{"drop", true}} << 1 << 1 << QString(kPrefix + ": ") << false;
    }
    void failureKinds()
    {
        QFETCH(QByteArray, method);
        QFETCH(QJsonObject, script);
        QFETCH(int, attempts);
        QFETCH(int, serverHits);
        QFETCH(QString, expected);
        QFETCH(bool, exact);

        script.insert("path", "/api/v1/probe");
        m_standin.script(script);
        // Declared before the service and therefore destroyed after it, so the service lives
        // wholly under the replaced clock.
        testsupport::WatchedTimeScope time;
        ApiService api(m_store);
        AttemptLog log;
        log.attach(api);

        HttpRequest request;
        request.method = method;
        request.path = QStringLiteral("/probe");
        if (method == "POST") request.body = "{}";
        auto pending = startTask(api.send(request));
        drive(time, pending);
        QVERIFY(pending->done());

        QCOMPARE(log.times.size(), attempts);
        // -1: the network stack may itself send an idempotent request again.
        if (serverHits >= 0) QCOMPARE(m_standin.log(QStringLiteral("/api/v1/probe")).size(), serverHits);
        // The value is there once the task is done, which is why done() is verified before this
        // line.
        const HttpResult &result = *pending->value;
        if (expected.isEmpty()) {
            QVERIFY(result.ok());
            return;
        }
        QVERIFY(!result.ok());
        const QString text = ApiService::handleError(*result.error, kPrefix);
        // With exact off, some reason must still follow the prefix: the bare prefix with its colon
        // fails the length check.
        if (exact) QCOMPARE(text, expected);
        else QVERIFY2(text.startsWith(expected) && text.size() > expected.size(), qPrintable(text));
    }

    // A request that never gets an answer times out after 35 s and is sent
    // again after 1, 2 and 3 s; the fourth time-out ends it.
    void receiveTimeoutRetriedWithGrowingWaits()
    {
        m_standin.script(QJsonObject{{"path", "/api/v1/slow"}, {"hang", true}});
        testsupport::WatchedTimeScope time;
        ApiService api(m_store);
        AttemptLog log;
        log.attach(api);

        HttpRequest request;
        request.path = QStringLiteral("/slow");
        auto pending = startTask(api.send(request));
        // One round per attempt: wait until the request is out, let its limit expire, then step
        // through the retry wait. The fourth round has no wait, as no retry follows it.
        for (int attempt = 1; attempt <= 4; ++attempt) {
            // Sent, and the client knows it: its answer's limit runs.
            QTRY_VERIFY(time.source.isArmed(ApiService::receiveTimeoutMs));
            QCOMPARE(m_standin.log(QStringLiteral("/api/v1/slow")).size(), attempt);
            QVERIFY(!pending->done());
            time.source.advance(ApiService::receiveTimeoutMs);
            if (attempt < 4) {
                // One millisecond short of the wait nothing is sent.
                time.source.advance(attempt * 1000 - 1);
                // The log still holds just the attempts made so far; the single millisecond below
                // completes the wait. For attempt 2 that is 1999 ms, then 1 ms.
                QCOMPARE(log.times.size(), attempt);
                time.source.advance(1);
                QCOMPARE(log.times.size(), attempt + 1);
            }
        }
        QTRY_VERIFY(pending->done());
        const qint64 t0 = log.times[0];
        // Each gap is the 35 s limit plus the wait after it: 35 + 1 = 36, then 36 + 35 + 2 = 73,
        // then 73 + 35 + 3 = 111 seconds after the first attempt.
        QCOMPARE(log.times, (QList<qint64>{t0, t0 + 36'000, t0 + 73'000, t0 + 111'000}));
        QCOMPARE(ApiService::handleError(*pending->value->error, kPrefix), kPrefix + ": 请求失败，已重试3次");
    }

    // Money moves on POST: once the request went out, a time-out is
    // reported and the request is not sent again.
    void postTimeoutAfterSendingIsReported()
    {
        m_standin.script(QJsonObject{{"path", "/api/v1/order/save"}, {"hang", true}});
        testsupport::WatchedTimeScope time;
        ApiService api(m_store);
        AttemptLog log;
        log.attach(api);

        HttpRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/order/save");
        request.body = "plan_id=1";
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        auto pending = startTask(api.send(request));
        // The receive limit runs once the request is out. Advancing the clock earlier could trip
        // another limit, and a failure before sending is not what this test is about.
        QTRY_VERIFY(time.source.isArmed(ApiService::receiveTimeoutMs));
        QCOMPARE(m_standin.log(QStringLiteral("/api/v1/order/save")).size(), 1);
        time.source.advance(ApiService::receiveTimeoutMs);
        QTRY_VERIFY(pending->done());
        // Ten seconds exceed the 1 + 2 + 3 s that all retry waits take together, so a retry that
        // had been scheduled would show up in the log.
        time.source.advance(10'000);
        QCOMPARE(log.times.size(), 1);
        // The error keeps its own kind instead of turning into the message about used-up retries.
        QCOMPARE(pending->value->error->kind, HttpErrorKind::receiveTimeout);
    }

    void connectionRefusedIsRetried()
    {
        // Listening without a port number lets the system pick a free one. Once the socket is
        // closed nobody listens there, so connecting is refused at once.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();

        testsupport::WatchedTimeScope time;
        ApiService api(m_store);
        AttemptLog log;
        log.attach(api);
        HttpRequest request;
        // An absolute URL as the path is used as it stands, without the base URL in front.
        request.path = QStringLiteral("http://127.0.0.1:%1/x").arg(port);
        auto pending = startTask(api.send(request));
        drive(time, pending);
        QVERIFY(pending->done());
        QCOMPARE(log.times.size(), 4);
        // This is the error's raw message; the caller's prefix is added later by handleError.
        QCOMPARE(pending->value->error->message, QStringLiteral("请求失败，已重试3次"));
    }

    void defaultHeadersAndBareToken()
    {
        ApiService api(m_store);
        QCoro::waitFor(api.saveToken(QStringLiteral("tok-123")));
        HttpRequest panel;
        panel.path = QStringLiteral("/user/info");
        QCoro::waitFor(api.send(panel));
        HttpRequest elsewhere;
        // Same server as the panel, but an absolute URL outside the base URL's path. It shows that
        // sharing the host and port is not enough to get the token.
        elsewhere.path = m_standin.url(QStringLiteral("/update/manifest.json"));
        QCoro::waitFor(api.send(elsewhere));

        const QJsonValue toPanel = m_standin.log(QStringLiteral("/api/v1/user/info")).first();
        // The header holds the token alone, without a scheme word such as Bearer before it.
        QCOMPARE(StandinProcess::header(toPanel, "Authorization"), QStringLiteral("tok-123"));
        QCOMPARE(StandinProcess::header(toPanel, "Content-Type"), QStringLiteral("application/json"));
        QCOMPARE(StandinProcess::header(toPanel, "Accept"), QStringLiteral("application/json"));
        QVERIFY(StandinProcess::header(toPanel, "User-Agent").startsWith(QLatin1String("Mozilla/5.0 (")));
        QVERIFY(StandinProcess::header(toPanel, "User-Agent").endsWith(QLatin1String(") Morvessa")));

        const QJsonValue toOther = m_standin.log(QStringLiteral("/update/manifest.json")).first();
        QVERIFY(!StandinProcess::hasHeader(toOther, "Authorization"));
    }

    // The token belongs to the panel's origin: a redirect elsewhere must not
    // carry it there; one within the origin keeps working.
    void redirectKeepsTheTokenAtHome_data()
    {
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("to another server") << true;
        QTest::newRow("within the panel") << false;
    }
    void redirectKeepsTheTokenAtHome()
    {
        QFETCH(bool, elsewhere);
        // A second process listens at an address of its own, which makes it a different origin
        // even on the same machine.
        StandinProcess other;
        QVERIFY(other.start());
        const QString target = elsewhere ? other.url(QStringLiteral("/landing")) : QStringLiteral("/api/v1/landing");
        m_standin.script(QJsonObject{{"path", "/api/v1/moved"}, {"status", 302}, {"location", target}});
        // Both landing pages are scripted to answer well, so a redirect that was wrongly followed
        // would succeed and be logged rather than fail for some other reason.
        m_standin.script(QJsonObject{{"path", "/api/v1/landing"}, {"body", QJsonObject{{"data", true}}}});
        other.script(QJsonObject{{"path", "/landing"}, {"body", QJsonObject{{"data", true}}}});

        ApiService api(m_store);
        QCoro::waitFor(api.saveToken(QStringLiteral("tok-123")));
        HttpRequest request;
        request.path = QStringLiteral("/moved");
        const HttpResult result = QCoro::waitFor(api.send(request));

        for (const QJsonValue &entry : other.log(QStringLiteral("/landing")))
            QVERIFY(!StandinProcess::hasHeader(entry, "Authorization"));
        if (elsewhere) {
            // A redirect to another origin is not followed without the token; it is not followed
            // at all, so the request fails and the other server sees nothing.
            QVERIFY(!result.ok());
            QVERIFY(other.log(QStringLiteral("/landing")).isEmpty());
        } else {
            QVERIFY(result.ok());
            const QJsonArray arrived = m_standin.log(QStringLiteral("/api/v1/landing"));
            QCOMPARE(arrived.size(), 1);
            QCOMPARE(StandinProcess::header(arrived.first(), "Authorization"), QStringLiteral("tok-123"));
        }
    }

    void credentialsFollowOnlyTheirOrigin_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("keeps");
        // Host names ignore case and 443 is the default port of https, so both URLs name the same
        // origin.
        QTest::newRow("same origin") << "https://panel.example/a" << "https://PANEL.example:443/b" << true;
        // The one change of scheme that keeps credentials. The opposite direction, in the last
        // row, would send them unencrypted.
        QTest::newRow("upgrade to https") << "http://panel.example/a" << "https://panel.example/b" << true;
        QTest::newRow("another port") << "http://127.0.0.1:8000/a" << "http://127.0.0.1:8001/b" << false;
        QTest::newRow("another host") << "https://panel.example/a" << "https://cdn.example/a" << false;
        QTest::newRow("a sub-domain") << "https://panel.example/a" << "https://x.panel.example/a" << false;
        QTest::newRow("down to http") << "https://panel.example/a" << "http://panel.example/a" << false;
    }
    void credentialsFollowOnlyTheirOrigin()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, keeps);
        QCOMPARE(HttpClient::keepsCredentials(QUrl(from), QUrl(to)), keeps);
    }

    void handleErrorFallbacks_data()
    {
        QTest::addColumn<QString>("clientMessage");
        QTest::addColumn<QString>("expected");
        // These errors carry no server reply, so handleError goes from the client's message
        // straight to its general text when that message is blank or missing.
        QTest::newRow("own message") << "boom" << QString(kPrefix + ": boom");
        QTest::newRow("blank own message") << "   " << QString(kPrefix + ": 网络请求失败");
        QTest::newRow("no message") << QString() << QString(kPrefix + ": 网络请求失败");
    }
    void handleErrorFallbacks()
    {
        QFETCH(QString, clientMessage);
        QFETCH(QString, expected);
        HttpError e;
        e.message = clientMessage;
        QCOMPARE(ApiService::handleError(e, kPrefix), expected);
    }

    // The 11th gated operation waits; a finished one lets the first waiter
    // in; dispose fails whoever still waits.
    void gateQueuesInOrderAndDisposeFailsWaiters()
    {
        ApiService api(m_store);
        GateWaiter release; // completed by the test to end the operations
        QList<int> started;
        // Builds an operation that notes its id when it starts and then holds until release. A
        // lambda coroutine reads its captures from the closure, not from its own frame, so the
        // std::function must stay alive until the coroutine has ended.
        auto operation = [&](int id) {
            return std::function<QCoro::Task<Result<int>>(std::shared_ptr<CancelToken>)>(
                [&started, &release, id](std::shared_ptr<CancelToken>) -> QCoro::Task<Result<int>> {
                    started.append(id);
                    // An operation that starts after complete() would miss the signal and wait
                    // forever, so the flag is checked first.
                    if (!release.completed) co_await qCoro(&release, &GateWaiter::done);
                    co_return Result<int>::success(id);
                });
        };
        std::vector<std::shared_ptr<Pending<Result<int>>>> tasks;
        for (int i = 0; i < 12; ++i) tasks.push_back(startTask(api.executeRequest<int>(operation(i))));
        // Of 12 operations, numbers 0 to 9 run and 10 and 11 queue. The counts are right without a
        // turn of the event loop, because a started task runs on until it first has to wait.
        QCOMPARE(api.activeRequests(), 10);
        QCOMPARE(api.queuedRequests(), 2);
        QCOMPARE(started.size(), 10);

        QStringList logLines;
        commonPrint().setPrinter([&](const QString &line) { logLines << line; });
        api.dispose();
        // Disposing twice must be harmless: the clean-up line is expected in the log once.
        api.dispose();
        // The printer is shared and captures the local logLines, so it is taken out before any
        // check can leave the function early.
        commonPrint().setPrinter(nullptr);

        QTRY_VERIFY(tasks[10]->done() && tasks[11]->done());
        QCOMPARE(tasks[10]->value->message, apitext::releasing);
        QCOMPARE(tasks[11]->value->message, apitext::releasing);
        // The count drops to 0 at once, although the ten running operations are still held by
        // release.
        QCOMPARE(api.activeRequests(), 0);
        QCOMPARE(logLines.filter(QStringLiteral("ApiService 资源已清理，所有请求已取消")).size(), 1);

        release.complete();
        QTRY_VERIFY(tasks[0]->done());
        // Those operations finish now, after the count was cleared. If each still gave back its
        // slot, the count would end up at -10.
        QCOMPARE(api.activeRequests(), 0); // never below 0
        // A request made after dispose gets a different text from one that was waiting when
        // dispose came.
        auto late = startTask(api.executeRequest<int>(operation(99)));
        QTRY_VERIFY(late->done());
        QCOMPARE(late->value->message, apitext::releasedUnusable);
    }

    void gateWakesFirstWaiterFirst()
    {
        ApiService api(m_store);
        QList<std::shared_ptr<GateWaiter>> releases;
        QList<int> started;
        auto operation = [&](int id) {
            // Each operation has its own gate here, unlike the shared one in the test above, so a
            // single one can be ended while the others go on.
            auto gate = std::make_shared<GateWaiter>();
            releases.append(gate);
            return std::function<QCoro::Task<Result<int>>(std::shared_ptr<CancelToken>)>(
                [&started, gate, id](std::shared_ptr<CancelToken>) -> QCoro::Task<Result<int>> {
                    started.append(id);
                    if (!gate->completed) co_await qCoro(gate.get(), &GateWaiter::done);
                    co_return Result<int>::success(id);
                });
        };
        std::vector<std::shared_ptr<Pending<Result<int>>>> tasks;
        for (int i = 0; i < 12; ++i) tasks.push_back(startTask(api.executeRequest<int>(operation(i))));
        // Ending number 3 frees one slot. Number 10, the first in the queue, takes it, so 11 have
        // started, 10 are active again and number 11 still waits.
        releases[3]->complete();
        QTRY_COMPARE(started.size(), 11);
        QCOMPARE(started.last(), 10);
        QCOMPARE(api.activeRequests(), 10);
        QCOMPARE(api.queuedRequests(), 1);
        // The last gate is completed before its operation has started. That operation gets through
        // on the completed flag, not on the signal.
        for (auto &r : releases) r->complete();
        QTRY_VERIFY(tasks[11]->done());
        QCOMPARE(api.activeRequests(), 0);
    }

    void afterDisposeRequestsAreRejected()
    {
        ApiService api(m_store);
        QCoro::waitFor(api.saveToken(QStringLiteral("t")));
        api.dispose();
        // Disposing also drops the token held in memory.
        QVERIFY(!api.token());
        HttpRequest request;
        request.path = QStringLiteral("/passport/auth/login");
        const HttpResult result = QCoro::waitFor(api.send(request));
        // The refusal comes as an ordinary result of kind cancel, so callers can pass it to
        // handleError like any other failure.
        QCOMPARE(result.error->kind, HttpErrorKind::cancel);
        QCOMPARE(ApiService::handleError(*result.error, QStringLiteral("登录失败")),
                 QStringLiteral("登录失败: ApiService 已被释放"));
        // The whole log is counted, not one path: the request must be turned down before anything
        // is sent.
        QCOMPARE(m_standin.log().size(), 0);
    }

    void tokenStore()
    {
        ApiService api(m_store);
        // An entry that exists but holds no text loads as no token, the same as a missing one.
        m_store->entries.insert(QStringLiteral("auth_token"), QString());
        QCoro::waitFor(api.loadSavedToken());
        QVERIFY(!api.token());

        m_store->entries.insert(QStringLiteral("auth_token"), QStringLiteral("saved"));
        QCoro::waitFor(api.loadSavedToken());
        QCOMPARE(api.token(), QStringLiteral("saved"));

        // A store that fails on the token entry still loses the rest.
        m_store->entries.insert(QStringLiteral("email"), QStringLiteral("a@b.c"));
        m_store->entries.insert(QStringLiteral("password"), QStringLiteral("pw"));
        m_store->failingKeys << QStringLiteral("auth_token");
        // Both switches are set to true first; otherwise false at the end might be just the
        // default and prove nothing.
        preferences().setBool(QStringLiteral("autoLogin"), true);
        preferences().setBool(QStringLiteral("rememberAccount"), true);
        QCoro::waitFor(api.clearSavedToken());
        // The token is gone from memory even though its entry in the store could not be removed.
        QVERIFY(!api.token());
        QVERIFY(!m_store->entries.contains(QStringLiteral("email")));
        QVERIFY(!m_store->entries.contains(QStringLiteral("password")));
        QCOMPARE(preferences().getBool(QStringLiteral("autoLogin")), false);
        QCOMPARE(preferences().getBool(QStringLiteral("rememberAccount")), false);
        QCOMPARE(ApiService::currencySymbol(), QStringLiteral("¥"));
    }
};

// Because the Q_OBJECT class is defined in a source file and not in a header, moc's output has to
// be included after it.
DOVRIN_TEST_CORE_MAIN(TestPanelApi)
#include "tst_panel_api.moc"

// The bridge against the stand-in core, started as a real child process.
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTimer>
#include <signal.h>

#include "core/core_service.h"
#include "core/core_test_helpers.h"
#include "support/child_processes.h"
#include "support/test_support.h"
#include "support/watched_clock.h"

namespace {

QByteArray controlText(const QJsonObject &command)
{
    return QJsonDocument(command).toJson(QJsonDocument::Compact);
}

// Sends a scripting command to the stand-in and waits for its "ok". The
// call's own limit runs on the test's manual clock: short, so that its entry
// has gone before the limits a case checks.
bool script(CoreService &service, const QJsonObject &command)
{
    auto done = track(service.invoke(ActionMethod::message, QString::fromUtf8(controlText(command)), 5000));
    return QTest::qWaitFor([&] { return done->has_value(); }, testsupport::kWaitLimitMs) && done->value()
           && (*done)->value().data.toString() == QLatin1String("ok");
}

// A call the stand-in answers after every call sent before it: those have
// reached it and been answered (or, scripted so, left unanswered).
bool fence(CoreService &service)
{
    return script(service, {{"cmd", "fence"}});
}

bool processGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0;
}

} // namespace

class TestCoreService : public QObject {
    Q_OBJECT

    std::unique_ptr<BridgeSandbox> m_box;
    std::unique_ptr<testsupport::WatchedTimeScope> m_time;
    // Cores a case stopped with SIGSTOP or told to ignore SIGTERM: killed at its end.
    QList<qint64> m_stubborn;
    std::unique_ptr<CoreService> m_service;

    // The service (a new one unless the case made it) with a connected stand-in.
    CoreService &started()
    {
        if (!m_service) m_service = std::make_unique<CoreService>();
        auto result = track(m_service->start());
        if (!QTest::qWaitFor([&] { return result->has_value(); }, 60000)) qFatal("the stand-in did not connect");
        if (!(*result)->isEmpty()) qFatal("start failed: %s", qPrintable(**result));
        return *m_service;
    }

private Q_SLOTS:
    void init()
    {
        m_box = std::make_unique<BridgeSandbox>();
        m_time = std::make_unique<testsupport::WatchedTimeScope>();
    }
    void cleanup()
    {
        // Only those not reaped yet: a reaped one's number may be another program's now.
        for (const qint64 pid : std::as_const(m_stubborn)) testsupport::killUnreapedChild(pid);
        m_stubborn.clear();
        m_service.reset();
        m_time.reset();
        m_box.reset();
        for (const char *name : {"DOVRIN_CORE_STANDIN_EXIT", "DOVRIN_CORE_STANDIN_NO_CONNECT",
                                 "DOVRIN_CORE_STANDIN_CONNECT_TWICE", "DOVRIN_CORE_STANDIN_STDERR",
                                 "DOVRIN_CORE_STANDIN_BUSY", "DOVRIN_CORE_STANDIN_FREEZE"})
            qunsetenv(name);
    }

    void bindsPrivateSocketAfterRemovingStaleFile()
    {
        m_box->writeFile(QStringLiteral("core.sock"), "left over from an earlier run");
        CoreService service;
        QCOMPARE(service.serverError(), QString());
        QVERIFY(m_box->fatals.isEmpty());
        const QFileInfo info(m_box->socketPath());
        QVERIFY(info.exists());
        QCOMPARE(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                       QFileDevice::WriteOther | QFileDevice::ExeOwner),
                 QFileDevice::Permissions());
    }

    void bindFailureIsFatalWithMessage()
    {
        coreEnvironment().socketPath = [] { return QStringLiteral("/nonexistent-dir/for/sure/core.sock"); };
        CoreService service;
        QVERIFY(!service.serverError().isEmpty());
        QCOMPARE(m_box->fatals.size(), 1);
        auto result = track(service.start());
        QVERIFY(result->has_value());
        QCOMPARE(**result, service.serverError());
    }

    // The application's own handler: raised while the window is built, before
    // the event loop runs, it still ends the application with status 1.
    void defaultFatalEndsTheEventLoopStartedLater()
    {
        const auto fatal = defaultCoreEnvironment().fatal;
        fatal(QStringLiteral("no socket"));
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        bound.start(5000);
        QCOMPARE(QCoreApplication::exec(), 1);
    }

    void startedCoreConnectsAndAnswers()
    {
        CoreService &service = started();
        QVERIFY(service.isConnected());
        QVERIFY(service.corePid() > 0);
        auto before = track(service.isInit());
        QTRY_VERIFY(before->has_value());
        QCOMPARE(**before, false);
        auto init = track(service.init(InitParams{m_box->home(), 0}));
        QTRY_VERIFY(init->has_value());
        QCOMPARE(**init, true);
        auto after = track(service.isInit());
        QTRY_VERIFY(after->has_value());
        QCOMPARE(**after, true);
    }

    void answersOutOfOrderReachTheirCallers()
    {
        CoreService &service = started();
        const QString plain = m_box->writeFile(QStringLiteral("a.yaml"), "proxies: []\n");
        const QString empty = m_box->writeFile(QStringLiteral("b.yaml"), "mode: rule\n");
        const QString missing = m_box->dir.path() + QStringLiteral("/missing.yaml");
        QVERIFY(script(service, {{"cmd", "hold"}, {"count", 3}}));
        auto a = track(service.validateConfig(plain));
        auto b = track(service.validateConfig(empty));
        auto c = track(service.validateConfig(missing));
        QTRY_VERIFY(a->has_value() && b->has_value() && c->has_value());
        QCOMPARE(**a, QString());
        QCOMPARE(**b, QStringLiteral("configuration has no proxies"));
        QVERIFY2((*c)->contains(QLatin1String("missing.yaml")), qPrintable(**c));
    }

    void silentCoreYieldsDefaultAfterTimeLimit_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("getProxies: empty map after 180 s") << int(ActionMethod::getProxies) << qint64(180'000);
        QTest::newRow("validateConfig: no answer is a failure") << int(ActionMethod::validateConfig) << qint64(180'000);
        QTest::newRow("getConfig: no answer is a failure") << int(ActionMethod::getConfig) << qint64(180'000);
        QTest::newRow("asyncTestDelay: -1 after 6 s") << int(ActionMethod::asyncTestDelay) << qint64(6'000);
    }
    void silentCoreYieldsDefaultAfterTimeLimit()
    {
        QFETCH(int, method);
        QFETCH(qint64, limit);
        CoreService &service = started();
        const auto m = ActionMethod(method);
        QVERIFY(script(service, {{"cmd", "silence"}, {"methods", QJsonArray{enums::name(m)}}}));

        std::function<bool()> done;
        std::function<void()> check;
        if (m == ActionMethod::getProxies) {
            auto r = track(service.getProxies());
            done = [r] { return r->has_value(); };
            check = [r] { QVERIFY((*r)->isEmpty()); };
        } else if (m == ActionMethod::validateConfig) {
            auto r = track(service.validateConfig(QStringLiteral("/x.yaml")));
            done = [r] { return r->has_value(); };
            check = [r] { QCOMPARE(**r, kCoreNoAnswer); };
        } else if (m == ActionMethod::getConfig) {
            auto r = track(service.getConfig(QStringLiteral("/x.yaml")));
            done = [r] { return r->has_value(); };
            check = [r] {
                QVERIFY((*r)->isError());
                QCOMPARE((*r)->message, kCoreNoAnswer);
            };
        } else {
            auto r = track(service.asyncTestDelay(QStringLiteral("https://t.example/gen_204"), QStringLiteral("p1")));
            done = [r] { return r->has_value(); };
            check = [r] {
                const QJsonObject o = QJsonDocument::fromJson((*r)->toUtf8()).object();
                QCOMPARE(o.value("name").toString(), QStringLiteral("p1"));
                QCOMPARE(o.value("url").toString(), QStringLiteral("https://t.example/gen_204"));
                QCOMPARE(o.value("value").toInt(), -1);
            };
        }
        // The request reached the core, which stays silent.
        QVERIFY(fence(service));
        m_time->source.advance(limit - 1);
        QVERIFY(!done());
        m_time->source.advance(1);
        QVERIFY(done());
        check();
        QCOMPARE(service.pendingCount(), 1);
        m_time->source.advance(CoreService::kCleanUpDelayMs);
        QCOMPARE(service.pendingCount(), 0);
        QVERIFY(m_box->logs.filter(QStringLiteral("Invoke pre")).isEmpty());
    }

    void answerOfWrongShapeCompletesNothing()
    {
        CoreService &service = started();
        QVERIFY(script(service, {{"cmd", "wrong"}, {"method", "getIsInit"}, {"data", "yes"}}));
        auto r = track(service.isInit());
        // The answer of the wrong shape came before the fence's.
        QVERIFY(fence(service));
        QVERIFY(!r->has_value());
        m_time->source.advance(CoreHandlerInterface::kDefaultTimeLimitMs);
        QVERIFY(r->has_value());
        QCOMPARE(**r, false);
    }

    void errorAnswers()
    {
        CoreService &service = started();
        QVERIFY(script(service, {{"cmd", "fail"}, {"method", "getConfig"}, {"data", "bad"}}));
        QVERIFY(script(service, {{"cmd", "fail"}, {"method", "updateConfig"}, {"data", "port in use"}}));
        auto config = track(service.getConfig(QStringLiteral("/x.yaml")));
        auto update = track(service.updateConfig(UpdateParams{}));
        QTRY_VERIFY(config->has_value() && update->has_value());
        QVERIFY((*config)->isError());
        QCOMPARE((*config)->message, QStringLiteral("bad"));
        QCOMPARE(**update, QStringLiteral("port in use"));
    }

    void shutdownCompletesWaitingCallsAndStopsCore()
    {
        CoreService &service = started();
        const qint64 pid = service.corePid();
        QVERIFY(script(service, {{"cmd", "silence"}, {"methods", QJsonArray{"getProxies", "startListener"}}}));
        auto proxies = track(service.getProxies());
        auto listener = track(service.startListener());
        QVERIFY(fence(service));
        QVERIFY(!proxies->has_value() && !listener->has_value());
        QVERIFY(service.shutdown());
        QVERIFY(proxies->has_value() && listener->has_value());
        QVERIFY((*proxies)->isEmpty());
        QCOMPARE(**listener, false);
        QVERIFY(!service.isConnected());
        QTRY_VERIFY(processGone(pid));
    }

    // A restart ends the old core and waits until it is reaped before the
    // new one starts: a real core holds the mixed port and the TUN device
    // until it is gone. One that ignores SIGTERM is killed after the grace.
    void restartEndsTheOldCoreFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("killed");
        QTest::newRow("ends when asked") << "plain" << false;
        QTest::newRow("stopped (SIGSTOP)") << "stopped" << false;
        QTest::newRow("ignores SIGTERM") << "ignoreTerm" << true;
        QTest::newRow("stopped and ignores SIGTERM") << "both" << true;
    }
    void restartEndsTheOldCoreFirst()
    {
        QFETCH(QString, how);
        QFETCH(bool, killed);
        CoreService &service = started();
        const qint64 old = service.corePid();
        m_stubborn.append(old);
        if (how == QLatin1String("ignoreTerm") || how == QLatin1String("both"))
            QVERIFY(script(service, {{"cmd", "ignoreTerm"}}));
        if (how == QLatin1String("stopped") || how == QLatin1String("both")) QCOMPARE(::kill(pid_t(old), SIGSTOP), 0);
        QList<bool> oldGoneAtLaunch;
        QObject watching;
        connect(&service, &CoreService::processStarted, &watching,
                [&oldGoneAtLaunch, old](qint64) { oldGoneAtLaunch.append(processGone(old)); });

        auto restarted = track(service.start());
        // Nothing is launched while the old core may still be there.
        QCOMPARE(service.corePid(), qint64(0));
        QVERIFY(m_time->source.isArmed(CoreService::kEndGraceMs));
        if (killed) {
            QVERIFY(!processGone(old));
            m_time->source.advance(CoreService::kEndGraceMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(restarted->has_value(), 60000);
        QCOMPARE(**restarted, QString());
        QCOMPARE(oldGoneAtLaunch, QList<bool>{true});
        QVERIFY(service.corePid() != old);
        auto answer = track(service.isInit());
        QTRY_VERIFY(answer->has_value());
    }

    // A core busy with long work (the answer held) still answers the cheap
    // question: asked after every 5 s of silence, at that pace, it is never
    // taken for a frozen one, and its call waits up to its own limit.
    void busyCoreIsAskedAndWaitedFor_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("startListener") << int(ActionMethod::startListener);
        QTest::newRow("setupConfig") << int(ActionMethod::setupConfig);
        QTest::newRow("getProxies") << int(ActionMethod::getProxies);
    }
    void busyCoreIsAskedAndWaitedFor()
    {
        QFETCH(int, method);
        CoreService &service = started();
        QSignalSpy frozen(&service, &CoreService::stoppedAnswering);
        QSignalSpy asked(&service, &CoreService::checkAnswered);
        const auto m = ActionMethod(method);
        QVERIFY(script(service, {{"cmd", "busy"}, {"method", enums::name(m)}}));
        std::function<bool()> answered;
        if (m == ActionMethod::startListener) {
            auto r = track(service.startListener());
            answered = [r] { return r->has_value() && **r; };
        } else if (m == ActionMethod::setupConfig) {
            auto r = track(service.setupConfig(SetupParams{}));
            answered = [r] { return r->has_value() && **r != kCoreNoAnswer; };
        } else {
            auto r = track(service.getProxies());
            answered = [r] { return r->has_value() && !(*r)->isEmpty(); };
        }
        const QString busy = QStringLiteral("warning stand-in core: busy with ") + enums::name(m);
        QTRY_VERIFY(!m_box->logs.filter(busy).isEmpty());
        const qint64 held = CoreHandlerInterface::kDefaultTimeLimitMs - 1000;
        QVERIFY(advanceAnswered(m_time->source, service, held));
        QCOMPARE(frozen.size(), 0);
        QCOMPARE(asked.size(), int(held / CoreService::kSilenceMs));
        QVERIFY(!answered());
        QVERIFY(script(service, {{"cmd", "release"}}));
        QTRY_VERIFY(answered());
        QCOMPARE(frozen.size(), 0);
    }

    // A core that froze (stopped) while a call waits answers nothing, the
    // question included: it is found frozen once it has been silent for the
    // watch and the question's limit, not a moment before, and is asked
    // nothing more.
    void frozenCoreIsFoundWithinTheWatch()
    {
        CoreService &service = started();
        m_stubborn.append(service.corePid());
        QSignalSpy frozen(&service, &CoreService::stoppedAnswering);
        QVERIFY(script(service, {{"cmd", "freeze"}, {"method", "getConfig"}}));
        auto config = track(service.getConfig(QStringLiteral("/x.yaml")));
        QTRY_VERIFY(!m_box->logs.filter(QStringLiteral("stand-in core: frozen at getConfig")).isEmpty());
        const qint64 limit = CoreService::kSilenceMs + CoreService::kCheckLimitMs;
        m_time->source.advance(CoreService::kSilenceMs);
        QVERIFY(service.isChecking());
        m_time->source.advance(CoreService::kCheckLimitMs - 1);
        QCOMPARE(frozen.size(), 0);
        m_time->source.advance(1);
        QCOMPARE(frozen.size(), 1);
        QCOMPARE(frozen.first().first().toLongLong(), limit);
        QCOMPARE(service.frozenCount(), 1);
        QVERIFY(!service.isChecking());
        // Its call still ends by its own limit (the application stops such a core).
        QVERIFY(!config->has_value());
        m_time->source.advance(CoreHandlerInterface::kDefaultTimeLimitMs);
        QVERIFY(config->has_value());
        QCOMPARE(frozen.size(), 1);
    }

    // One rule wherever the core is asked (a start's check, the watch of a
    // waiting call, the watch of a running proxy's idle core): it is taken
    // for frozen once it has owed an answer for kFrozenAfterMs without a
    // word, not a moment before; a 7 s pause is a pause for all of them.
    void oneRuleForASilentCore_data()
    {
        QTest::addColumn<QString>("asker");
        QTest::addColumn<bool>("resumes"); // goes on (SIGCONT) 7 s after it stopped
        QTest::addColumn<qint64>("owedAfter"); // when it first owes an answer, from the stop
        for (const char *asker : {"a start's check", "a waiting call", "the watch of an idle core"}) {
            const qint64 owed = QLatin1String(asker) == QLatin1String("the watch of an idle core") ? CoreService::kSilenceMs : 0;
            QTest::addRow("%s, paused 7 s", asker) << QString::fromLatin1(asker) << true << owed;
            QTest::addRow("%s, frozen", asker) << QString::fromLatin1(asker) << false << owed;
        }
    }
    void oneRuleForASilentCore()
    {
        QFETCH(QString, asker);
        QFETCH(bool, resumes);
        QFETCH(qint64, owedAfter);
        CoreService &service = started();
        const qint64 pid = service.corePid();
        m_stubborn.append(pid);
        QSignalSpy frozen(&service, &CoreService::stoppedAnswering);
        QSignalSpy answered(&service, &CoreService::checkAnswered);
        if (asker == QLatin1String("the watch of an idle core")) service.setWatchedWhenIdle(true);
        // Stopped right after its "ok": from here it reads and sends nothing.
        QVERIFY(script(service, {{"cmd", "freeze"}}));
        QTRY_VERIFY(!m_box->logs.filter(QStringLiteral("stand-in core: frozen at once told")).isEmpty());
        std::shared_ptr<std::optional<bool>> check;
        std::shared_ptr<std::optional<QJsonObject>> call;
        if (asker == QLatin1String("a start's check")) check = track(service.checkAnswering());
        if (asker == QLatin1String("a waiting call")) call = track(service.getProxies());
        if (resumes) {
            m_time->source.advance(7000);
            QCOMPARE(frozen.size(), 0);
            QVERIFY(testsupport::signalChild(pid, SIGCONT));
            QTRY_COMPARE(answered.size(), 1);
            QTRY_VERIFY(!service.isChecking());
            if (check) QCOMPARE(check->value_or(false), true);
            if (call) QTRY_VERIFY(call->has_value() && !(*call)->isEmpty());
            QVERIFY(advanceAnswered(m_time->source, service, CoreService::kFrozenAfterMs + CoreService::kSilenceMs));
            QCOMPARE(frozen.size(), 0);
            QCOMPARE(service.frozenCount(), 0);
            return;
        }
        m_time->source.advance(owedAfter + CoreService::kFrozenAfterMs - 1);
        QCOMPARE(frozen.size(), 0);
        m_time->source.advance(1);
        QCOMPARE(frozen.size(), 1);
        QCOMPARE(frozen.first().first().toLongLong(), CoreService::kFrozenAfterMs);
        if (check) QCOMPARE(check->value_or(true), false);
    }

    // While watched when idle (the proxy runs), the core is asked the cheap
    // question once nothing else has been asked of it for the watch's
    // interval, and only then: calls that keep coming ask nothing more.
    void idleCoreIsAskedOnlyWhenNothingElseWas_data()
    {
        QTest::addColumn<bool>("watched");
        QTest::addColumn<bool>("calls"); // one every second
        QTest::addColumn<int>("questions"); // over 30 s
        QTest::newRow("not watched") << false << false << 0;
        QTest::newRow("watched, nothing else asked") << true << false << int(30'000 / CoreService::kSilenceMs);
        QTest::newRow("watched, a call every second") << true << true << 0;
    }
    void idleCoreIsAskedOnlyWhenNothingElseWas()
    {
        QFETCH(bool, watched);
        QFETCH(bool, calls);
        QFETCH(int, questions);
        CoreService &service = started();
        QSignalSpy asked(&service, &CoreService::checkAnswered);
        service.setWatchedWhenIdle(watched);
        for (int second = 0; second < 30; ++second) {
            if (calls) {
                auto r = track(service.isInit());
                QTRY_VERIFY(r->has_value());
            }
            QVERIFY(advanceAnswered(m_time->source, service, 1000));
        }
        QCOMPARE(asked.size(), questions);
        QCOMPARE(service.frozenCount(), 0);
    }

    // A call that ran out its limit unanswered (a latency test's 6 s) keeps
    // the core watched until it is heard again; asked, a live core answers,
    // a frozen one is found so within the question's limit.
    void callThatRanOutIsCheckedOn_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::newRow("a live core that let the call go") << false;
        QTest::newRow("a frozen core") << true;
    }
    void callThatRanOutIsCheckedOn()
    {
        QFETCH(bool, frozen);
        CoreService &service = started();
        m_stubborn.append(service.corePid());
        QSignalSpy found(&service, &CoreService::stoppedAnswering);
        QVERIFY(script(service, {{"cmd", frozen ? "freeze" : "silence"},
                                 {"method", "asyncTestDelay"},
                                 {"methods", QJsonArray{QStringLiteral("asyncTestDelay")}}}));
        QVERIFY(!service.owesAnswers());
        auto delay = track(service.asyncTestDelay(QStringLiteral("https://t.example/gen_204"), QStringLiteral("p1")));
        if (frozen)
            QTRY_VERIFY(!m_box->logs.filter(QStringLiteral("stand-in core: frozen at asyncTestDelay")).isEmpty());
        else
            QVERIFY(fence(service));
        if (frozen)
            m_time->source.advance(CoreHandlerInterface::kDelayTimeLimitMs);
        else
            QVERIFY(advanceAnswered(m_time->source, service, CoreHandlerInterface::kDelayTimeLimitMs));
        QVERIFY(delay->has_value());
        QVERIFY(service.owesAnswers());
        auto answering = track(service.checkAnswering());
        if (frozen) m_time->source.advance(CoreService::kCheckLimitMs);
        QTRY_VERIFY(answering->has_value());
        QCOMPARE(**answering, !frozen);
        QCOMPARE(found.size(), frozen ? 1 : 0);
        QCOMPARE(service.owesAnswers(), frozen);
    }

    void connectionFromAnotherProcessIsRefused()
    {
        CoreService &service = started();
        QSignalSpy refused(&service, &CoreService::peerRefused);
        QSignalSpy events(&service, &CoreService::eventReceived);
        QLocalSocket intruder;
        intruder.connectToServer(m_box->socketPath());
        QVERIFY(intruder.waitForConnected(testsupport::kWaitLimitMs));
        QTRY_COMPARE(refused.size(), 1);
        QCOMPARE(refused.first().first().toLongLong(), qint64(QCoreApplication::applicationPid()));
        QTRY_COMPARE(intruder.state(), QLocalSocket::UnconnectedState);
        auto r = track(service.startListener());
        QTRY_VERIFY(r->has_value());
        QCOMPARE(**r, true);
        QVERIFY(events.isEmpty());
    }

    void reconnectReplacesLinkWithoutCrashEvent()
    {
        CoreService &service = started();
        QSignalSpy events(&service, &CoreService::eventReceived);
        QVERIFY(script(service, {{"cmd", "reconnect"}}));
        auto r = track(service.startListener());
        QTRY_VERIFY(r->has_value());
        QCOMPARE(**r, true);
        QVERIFY(fence(service));
        QVERIFY(events.isEmpty());
    }

    void coreThatConnectsTwiceAtStartKeepsSecondLink()
    {
        qputenv("DOVRIN_CORE_STANDIN_CONNECT_TWICE", "1");
        m_service = std::make_unique<CoreService>();
        auto *server = m_service->findChild<QLocalServer *>();
        QVERIFY(server);
        QSignalSpy links(server, &QLocalServer::newConnection);
        CoreService &service = started();
        QSignalSpy events(&service, &CoreService::eventReceived);
        // Asked once the service has taken in the second link.
        QTRY_COMPARE(links.size(), 2);
        auto r = track(service.isInit());
        QTRY_VERIFY(r->has_value());
        QCOMPARE(**r, false);
        QVERIFY(events.isEmpty());
    }

    void lostConnectionRaisesCrashEvent_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("core crashes") << "crash";
        QTest::newRow("core closes its socket") << "close";
    }
    void lostConnectionRaisesCrashEvent()
    {
        QFETCH(QString, command);
        CoreService &service = started();
        QSignalSpy events(&service, &CoreService::eventReceived);
        auto r = track(service.invoke(ActionMethod::message,
                                      QString::fromUtf8(controlText({{"cmd", command}})), testsupport::kWaitLimitMs));
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.first().first().value<CoreEvent>(),
                 (CoreEvent{CoreEventType::crash, QStringLiteral("socket done")}));
        // The end of input alone does not drop the link; the crash listener does.
        QVERIFY(service.isConnected());
    }

    void malformedLinesAreDroppedAndLinkStaysUp()
    {
        CoreService &service = started();
        QSignalSpy dropped(&service, &CoreService::lineDropped);
        const QByteArray junk = QByteArray("not json\n") + "{\"method\":\"nope\",\"id\":\"x\"}\n" +
                                "{\"method\":\"getIsInit\",\"id\":\"x\",\"code\":3}\n" + "\xff\xfe{}\n" +
                                "[1,2]\n" + "{\"method\":\"message\",\"id\":\"\",\"data\":{\"type\":\"boom\"}}\n";
        QVERIFY(script(service, {{"cmd", "raw"}, {"base64", QString::fromLatin1(junk.toBase64())}}));
        QTRY_COMPARE(dropped.size(), 6);
        auto r = track(service.startListener());
        QTRY_VERIFY(r->has_value());
        QCOMPARE(**r, true);
    }

    void coreThatDiesAtOnceEndsStartWithMessage()
    {
        qputenv("DOVRIN_CORE_STANDIN_EXIT", "3");
        m_service = std::make_unique<CoreService>();
        auto r = track(m_service->start());
        QTRY_VERIFY_WITH_TIMEOUT(r->has_value(), 60000);
        QVERIFY2((*r)->contains(QLatin1String("status 3")), qPrintable(**r));
        QVERIFY(!m_service->isConnected());
        // No core is coming: a later call ends at once and logs why.
        auto call = track(m_service->isInit());
        QVERIFY(call->has_value());
        QCOMPARE(**call, false);
        const QStringList lines = m_box->logs.filter(QStringLiteral("Invoke pre getIsInit timeout"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QLatin1String("status 3")), qPrintable(lines.first()));
    }

    // After the core was shut down (a crash, a sign-out with the core
    // gone) nothing waits for a connection that is not coming; a new start
    // makes calls wait and answer again.
    void callsToAStoppedCoreEndAtOnce()
    {
        CoreService &service = started();
        QVERIFY(service.shutdown());
        auto stop = track(service.deleteFile(QStringLiteral("/nowhere")));
        QVERIFY(stop->has_value());
        QCOMPARE(**stop, kCoreNoAnswer);
        QCOMPARE(m_box->logs.filter(QStringLiteral("Invoke pre deleteFile timeout the core is not running")).size(), 1);
        auto start = track(service.start());
        auto whileStarting = track(service.startListener());
        QTRY_VERIFY_WITH_TIMEOUT(start->has_value(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(whileStarting->has_value(), 60000);
        QCOMPARE(**whileStarting, true);
    }

    void coreThatNeverConnectsTimesOutAndIsStopped()
    {
        qputenv("DOVRIN_CORE_STANDIN_NO_CONNECT", "1");
        m_service = std::make_unique<CoreService>();
        auto r = track(m_service->start());
        // Started: the wait for its connection runs from here.
        QTRY_VERIFY(m_service->corePid() > 0);
        const qint64 pid = m_service->corePid();
        QVERIFY(!r->has_value());
        m_time->source.advance(CoreService::kStartWaitMs);
        QVERIFY(r->has_value());
        QCOMPARE(**r, QStringLiteral("The core did not connect within 15 s"));
        QTRY_VERIFY(processGone(pid));
    }

    void callWithoutCoreWaitsTenSecondsAndLogsOnce()
    {
        m_service = std::make_unique<CoreService>();
        auto r = track(m_service->getProxies());
        m_time->source.advance(CoreService::kConnectWaitMs - 1);
        QVERIFY(!r->has_value());
        m_time->source.advance(1);
        QVERIFY(r->has_value());
        QVERIFY((*r)->isEmpty());
        const QStringList lines = m_box->logs.filter(QStringLiteral("Invoke pre"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(QLatin1String("error Invoke pre getProxies timeout ")));
    }

    void callBeforeConnectIsSentOnceCoreConnects()
    {
        m_service = std::make_unique<CoreService>();
        auto r = track(m_service->startListener());
        auto start = track(m_service->start());
        QTRY_VERIFY_WITH_TIMEOUT(start->has_value(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(r->has_value(), 60000);
        QCOMPARE(**r, true);
    }

    void coreStandardErrorIsLogged()
    {
        qputenv("DOVRIN_CORE_STANDIN_STDERR", "warming up");
        started();
        QTRY_VERIFY(m_box->logs.contains(QStringLiteral("warning warming up")));
    }

    void destroyRemovesSocketFile()
    {
        CoreService &service = started();
        const qint64 pid = service.corePid();
        QVERIFY(service.destroy());
        QVERIFY(!QFileInfo::exists(m_box->socketPath()));
        QTRY_VERIFY(processGone(pid));
    }
};

DOVRIN_TEST_CORE_MAIN(TestCoreService)
#include "tst_core_service.moc"

// The application ends in order however it is told to end: by the signals
// that a service manager, `kill` or a terminal send, and by the end of the
// desktop session. Each leaves the desktop proxy switched off, as the tray's
// Exit does; a save point of the session ends nothing. The real program runs
// as a child against the stand-in core beside it, in a private D-Bus session
// whose dconf store the desktop proxy is written to; the session case runs
// it on an X server of its own with this test as its session manager.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <signal.h>

#include "support/gsettings_schemas.h"
#include "support/test_support.h"
#include "support/tool_recorder.h"

#ifdef DOVRIN_HAVE_XSMP
#include <X11/SM/SMlib.h>
#endif

namespace tst_app_ending {

QString programPath()
{
    return QStringLiteral(DOVRIN_TOOLS_DIR "/DovrinVPN");
}

using testsupport::desktopProxyMode;
using testsupport::gsettings;

// The processes whose parent is `pid`: their ids and names.
QList<QPair<qint64, QString>> childProcessesOf(qint64 pid)
{
    QList<QPair<qint64, QString>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const qsizetype open = line.indexOf('(');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest.at(1).toLongLong() == pid)
            children.append({child, QString::fromUtf8(line.mid(open + 1, close - open - 1))});
    }
    return children;
}

// The processes whose parent is `pid`, by their names.
QStringList childrenOf(qint64 pid)
{
    QStringList names;
    for (const auto &child : childProcessesOf(pid)) names << child.second;
    return names;
}

// The socket the program's core was started with (its one argument).
QString coreSocketOf(qint64 pid)
{
    for (const auto &child : childProcessesOf(pid)) {
        if (child.second != QLatin1String("DovrinCore")) continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(child.first));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> arguments = cmdline.readAll().split('\0');
        if (arguments.size() > 1) return QString::fromLocal8Bit(arguments.at(1));
    }
    return {};
}

bool endedBadly(const QByteArray &output)
{
    for (const char *mark : {"AddressSanitizer", "runtime error:", "Segmentation fault", "QMutex: destroying locked mutex"})
        if (output.contains(mark)) return true;
    return false;
}

// An X server of the test's own, for the one case that needs the desktop
// platform (a session manager speaks to an X client only).
class XServer {
public:
    ~XServer()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        m_process.waitForFinished(testsupport::kWaitLimitMs);
    }
    // The display's name (":3"); empty, with the reason, when none starts.
    QString start(QString *why)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            *why = QStringLiteral("Xvfb is not installed");
            return {};
        }
        // It names the display it took once it accepts connections.
        m_process.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        QByteArray said;
        QTest::qWaitFor(
            [&] {
                said += m_process.readAllStandardOutput();
                return said.contains('\n') || m_process.state() == QProcess::NotRunning;
            },
            testsupport::kWaitLimitMs);
        bool number = false;
        const int display = said.trimmed().toInt(&number);
        if (!number) {
            *why = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
            return {};
        }
        return QStringLiteral(":") + QString::number(display);
    }

private:
    QProcess m_process;
};

#ifdef DOVRIN_HAVE_XSMP
// The desktop's session manager (XSMP over ICE), as far as an application
// meets it: it registers clients, asks them to save (a save point, or the
// save before the session ends) and tells them to die.
class SessionManagerStandIn : public QObject {
public:
    int registered = 0;
    int savesDone = 0;
    int closed = 0;

    ~SessionManagerStandIn() override
    {
        for (Client &c : m_clients) drop(c);
        if (m_listeners) IceFreeListenObjs(m_listenerCount, m_listeners);
        s_current = nullptr;
    }

    // The SESSION_MANAGER value that leads to it; empty, with the reason,
    // when it cannot listen.
    QString listen(QString *why)
    {
        s_current = this;
        IceSetIOErrorHandler([](IceConn) {});
        IceSetErrorHandler([](IceConn, Bool, int, unsigned long, int, int, IcePointer) {});
        SmsSetErrorHandler([](SmsConn, Bool, int, unsigned long, int, int, SmPointer) {});
        char error[256] = {};
        if (!SmsInitialize("dovrin-test", "1", &SessionManagerStandIn::newClient, nullptr,
                           [](char *) -> Bool { return True; }, sizeof error, error)) {
            *why = QStringLiteral("no XSMP: ") + QString::fromLocal8Bit(error);
            return {};
        }
        if (!IceListenForConnections(&m_listenerCount, &m_listeners, sizeof error, error) || m_listenerCount == 0) {
            *why = QStringLiteral("cannot listen for ICE connections: ") + QString::fromLocal8Bit(error);
            return {};
        }
        for (int i = 0; i < m_listenerCount; ++i) {
            // Anyone on this machine: the client has no ICE authority file.
            IceSetHostBasedAuthProc(m_listeners[i], [](char *) -> Bool { return True; });
            auto *notifier = new QSocketNotifier(IceGetListenConnectionNumber(m_listeners[i]), QSocketNotifier::Read, this);
            IceListenObj listener = m_listeners[i];
            connect(notifier, &QSocketNotifier::activated, this, [this, listener] { accept(listener); });
        }
        char *ids = IceComposeNetworkIdList(m_listenerCount, m_listeners);
        const QString value = QString::fromLocal8Bit(ids);
        free(ids);
        return value;
    }

    // To every client: a save (`shutdown`: the one before the session ends).
    void saveYourself(bool shutdown)
    {
        for (Client &c : m_clients)
            if (c.sms) SmsSaveYourself(c.sms, SmSaveBoth, shutdown ? True : False, SmInteractStyleNone, False);
    }
    void die()
    {
        for (Client &c : m_clients)
            if (c.sms) SmsDie(c.sms);
    }

private:
    struct Client {
        IceConn ice = nullptr;
        SmsConn sms = nullptr;
        QSocketNotifier *notifier = nullptr;
    };

    static inline SessionManagerStandIn *s_current = nullptr;

    void accept(IceListenObj listener)
    {
        IceAcceptStatus status;
        IceConn ice = IceAcceptConnection(listener, &status);
        if (!ice || status != IceAcceptSuccess) return;
        Client client;
        client.ice = ice;
        client.notifier = new QSocketNotifier(IceConnectionNumber(ice), QSocketNotifier::Read, this);
        connect(client.notifier, &QSocketNotifier::activated, this, [this, ice] { readFrom(ice); });
        m_clients.append(client);
    }

    void readFrom(IceConn ice)
    {
        const IceProcessMessagesStatus status = IceProcessMessages(ice, nullptr, nullptr);
        for (Client &c : m_clients) {
            if (c.ice != ice) continue;
            if (!c.sms) c.sms = m_pending;  // the protocol set-up just made it
            m_pending = nullptr;
            if (status == IceProcessMessagesConnectionClosed) {
                // Closed and freed by the library itself.
                c.ice = nullptr;
                c.sms = nullptr;
                c.notifier->deleteLater();
                c.notifier = nullptr;
            } else if (status != IceProcessMessagesSuccess || IceConnectionStatus(ice) == IceConnectRejected) {
                drop(c);
            }
        }
    }

    void drop(Client &c)
    {
        if (!c.ice) return;
        if (c.sms) SmsCleanUp(c.sms);
        c.sms = nullptr;
        IceSetShutdownNegotiation(c.ice, False);
        IceCloseConnection(c.ice);
        c.ice = nullptr;
        if (c.notifier) c.notifier->deleteLater();
        c.notifier = nullptr;
    }

    Client *clientOf(SmsConn sms)
    {
        for (Client &c : m_clients)
            if (c.sms == sms) return &c;
        return nullptr;
    }

    static Status newClient(SmsConn sms, SmPointer, unsigned long *mask, SmsCallbacks *callbacks, char **)
    {
        *callbacks = {};
        s_current->m_pending = sms;
        callbacks->register_client.callback = [](SmsConn sms, SmPointer, char *) -> Status {
            char *id = SmsGenerateClientID(sms);
            static char fallback[] = "1dovrin-test-client";
            SmsRegisterClientReply(sms, id ? id : fallback);
            free(id);
            ++s_current->registered;
            return 1;
        };
        callbacks->interact_request.callback = [](SmsConn sms, SmPointer, int) { SmsInteract(sms); };
        callbacks->interact_done.callback = [](SmsConn, SmPointer, Bool) {};
        callbacks->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
        callbacks->save_yourself_phase2_request.callback = [](SmsConn sms, SmPointer) { SmsSaveYourselfPhase2(sms); };
        callbacks->save_yourself_done.callback = [](SmsConn, SmPointer, Bool) { ++s_current->savesDone; };
        callbacks->close_connection.callback = [](SmsConn sms, SmPointer, int count, char **reasons) {
            SmFreeReasons(count, reasons);
            ++s_current->closed;
            // Closed by the client: the connection goes once the messages
            // of this turn have been read.
            if (Client *c = s_current->clientOf(sms)) {
                SmsCleanUp(sms);
                c->sms = nullptr;
            }
        };
        callbacks->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp **properties) {
            for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
            free(properties);
        };
        callbacks->delete_properties.callback = [](SmsConn, SmPointer, int count, char **names) {
            for (int i = 0; i < count; ++i) free(names[i]);
            free(names);
        };
        callbacks->get_properties.callback = [](SmsConn sms, SmPointer) { SmsReturnProperties(sms, 0, nullptr); };
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
                SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
                SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
                SmsGetPropertiesProcMask;
        return 1;
    }

    int m_listenerCount = 0;
    IceListenObj *m_listeners = nullptr;
    QList<Client> m_clients;
    SmsConn m_pending = nullptr;
};
#endif

} // namespace tst_app_ending

using namespace tst_app_ending;

class TestAppEnding : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;

    // The program in the test's home, its proxy started at launch against
    // the stand-in core beside it (unless autoRun is off), on the desktop
    // platform given.
    void prepare(QProcess &app, const QString &platform, const QProcessEnvironment &extra = {}, bool autoRun = true)
    {
        const QString home = m_home->path();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("XDG_CURRENT_DESKTOP", "GNOME");
        env.insert("QT_QPA_PLATFORM", platform);
        env.remove("SESSION_MANAGER");
        env.insert("ASAN_OPTIONS", "detect_leaks=0:exitcode=66");
        for (const QString &key : extra.keys()) env.insert(key, extra.value(key));
        app.setProcessEnvironment(env);
        app.setProgram(programPath());
        app.setArguments({"--config-source", "http://127.0.0.1:9/unreachable"});
        app.setProcessChannelMode(QProcess::MergedChannels);
        // Whatever this test's runner ignores or blocks, the program meets
        // these signals as a terminal or a service manager would send them.
        app.setChildProcessModifier([] {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) std::signal(s, SIG_DFL);
        });

        QJsonObject settings;
        settings.insert("autoRun", autoRun);
        settings.insert("autoCheckUpdate", false);
        QJsonObject config;
        config.insert("appSetting", settings);
        QJsonObject store;
        store.insert("config", QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)));
        const QString folder = home + "/data/DovrinVPN";
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + "/shared_preferences.json");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(store).toJson());
    }

    // Starts the program and waits until its running proxy is the desktop's.
    static void startProxied(QProcess &app, QByteArray &output)
    {
        app.start();
        QVERIFY(app.waitForStarted(testsupport::kWaitLimitMs));
        const bool proxied = QTest::qWaitFor(
            [&] {
                output += app.readAll();
                return app.state() == QProcess::NotRunning || desktopProxyMode() == QLatin1String("'manual'");
            },
            120'000);
        QVERIFY2(proxied && app.state() == QProcess::Running, output.constData());
    }

    // The program started with the proxy on, the desktop's settings tool
    // recorded and hanging on the commands that carry `argument`.
    void startWithAHungTool(testsupport::ToolRecorder &tools, const QString &argument, QProcess &app,
                            QByteArray &output)
    {
        QVERIFY(tools.isValid());
        tools.passThrough();
        tools.hangOn("gsettings", argument);
        QProcessEnvironment extra;
        tools.addTo(extra);
        prepare(app, QStringLiteral("offscreen"), extra);
        startProxied(app, output);
    }

    static void waitForTheEnd(QProcess &app, QByteArray &output)
    {
        QVERIFY(QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, 120'000));
        output += app.readAll();
        QVERIFY2(!endedBadly(output), output.constData());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(programPath()), qPrintable(programPath()));
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) QSKIP("needs scripts/with-dbus.sh");
        if (QStandardPaths::findExecutable("gsettings").isEmpty()) QSKIP("gsettings is not installed");
    }

    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        gsettings({"set", "org.gnome.system.proxy", "mode", "none"});
        gsettings({"set", "org.gnome.system.proxy.socks", "port", "0"});
        QCOMPARE(desktopProxyMode(), QStringLiteral("'none'"));
    }

    void endingSignalSwitchesTheProxyOff_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("TERM (a service manager, kill)") << int(SIGTERM);
        QTest::newRow("INT (Ctrl+C)") << int(SIGINT);
        QTest::newRow("HUP (the terminal closed)") << int(SIGHUP);
        QTest::newRow("QUIT (Ctrl+\\)") << int(SIGQUIT);
    }
    void endingSignalSwitchesTheProxyOff()
    {
        QFETCH(int, signal);
        QProcess app;
        prepare(app, QStringLiteral("offscreen"));
        QByteArray output;
        startProxied(app, output);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(::kill(pid_t(app.processId()), signal), 0);
        waitForTheEnd(app, output);
        QCOMPARE(desktopProxyMode(), QStringLiteral("'none'"));
    }

    // The user's own proxy setting, or none, is left as it is by a launch
    // and a quit of the application, on a fresh home as after a clean quit,
    // on every desktop: no settings tool runs at all. (What an earlier run
    // left set is cleared: see below.)
    void launchAndQuitLeaveTheUsersOwnProxy_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("cleanQuitBefore");
        QTest::newRow("GNOME, a fresh home") << "GNOME" << "" << false;
        QTest::newRow("GNOME, after a clean quit") << "GNOME" << "" << true;
        QTest::newRow("KDE 5, a fresh home") << "KDE" << "5" << false;
        QTest::newRow("KDE 6, after a clean quit") << "KDE" << "6" << true;
        QTest::newRow("XFCE, a fresh home") << "XFCE" << "" << false;
    }
    void launchAndQuitLeaveTheUsersOwnProxy()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, version);
        QFETCH(bool, cleanQuitBefore);
        // GNOME's on the private dconf store, the others' only recorded.
        testsupport::ToolRecorder tools({"gsettings", "kwriteconfig5", "kwriteconfig6", "dbus-send"}, false);
        QVERIFY(tools.isValid());
        if (desktop == "GNOME") tools.passThrough();
        QProcessEnvironment extra;
        tools.addTo(extra);
        extra.insert("XDG_CURRENT_DESKTOP", desktop);
        if (!version.isEmpty()) extra.insert("KDE_SESSION_VERSION", version);
        const QString record = m_home->path() + "/data/DovrinVPN/system_proxy_set";
        if (cleanQuitBefore) {
            QProcess app;
            prepare(app, QStringLiteral("offscreen"), extra);
            app.start();
            QByteArray output;
            // Its proxy started at launch, on the desktop too.
            const bool set = QTest::qWaitFor(
                [&] {
                    output += app.readAll();
                    return app.state() == QProcess::NotRunning || QFileInfo::exists(record);
                },
                120'000);
            QVERIFY2(set && app.state() == QProcess::Running, output.constData());
            QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
            waitForTheEnd(app, output);
            QVERIFY(!QFileInfo::exists(record));
        }
        // The user's own.
        gsettings({"set", "org.gnome.system.proxy", "mode", "manual"});
        gsettings({"set", "org.gnome.system.proxy.http", "host", "10.1.2.3"});
        tools.clearRuns();
        QProcess app;
        prepare(app, QStringLiteral("offscreen"), extra, false);
        app.start();
        QByteArray output;
        const bool shown = QTest::qWaitFor(
            [&] {
                output += app.readAll();
                return app.state() == QProcess::NotRunning || output.contains("first frame shown");
            },
            120'000);
        QVERIFY2(shown && app.state() == QProcess::Running, output.constData());
        QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
        waitForTheEnd(app, output);
        QCOMPARE(tools.runs(), QList<QStringList>());
        QCOMPARE(desktopProxyMode(), QStringLiteral("'manual'"));
        QCOMPARE(gsettings({"get", "org.gnome.system.proxy.http", "host"}), QStringLiteral("'10.1.2.3'"));
    }

    // A start whose settings tool hangs holds neither the stop at quit nor
    // the end: the desktop proxy is switched off before the program ends,
    // within the exit's own guard, and the hung tool ends with it.
    void quitWhileAToolHangsSwitchesTheProxyOff()
    {
        testsupport::ToolRecorder tools({"gsettings"}, false);
        QProcess app;
        QByteArray output;
        // The start's first command passes through; its first port hangs.
        startWithAHungTool(tools, QStringLiteral("port"), app, output);
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE(tools.hung().size(), 1);
        const qint64 hungTool = tools.hung().first();
        QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
        waitForTheEnd(app, output);
        QCOMPARE(desktopProxyMode(), QStringLiteral("'none'"));
        QVERIFY(testsupport::processGone(hungTool));
        QCOMPARE(tools.runs().last(), (QStringList{"gsettings", "set", "org.gnome.system.proxy", "mode", "none"}));
    }

    // What the program had set on the desktop when it was killed is
    // remembered in its data folder: the next launch clears it, and when
    // that clear fails it tells so and remembers it still, until a launch
    // (or a quit) whose clear succeeds.
    void killedWithTheProxySetIsClearedAtALaterLaunch_data()
    {
        QTest::addColumn<bool>("nextClearFails");
        QTest::newRow("the next launch clears it") << false;
        QTest::newRow("the next launch's clear fails, the one after clears it") << true;
    }
    void killedWithTheProxySetIsClearedAtALaterLaunch()
    {
        QFETCH(bool, nextClearFails);
        const QString record = m_home->path() + "/data/DovrinVPN/system_proxy_set";
        {
            QProcess app;
            prepare(app, QStringLiteral("offscreen"));
            QByteArray output;
            startProxied(app, output);
            if (QTest::currentTestFailed()) return;
            QVERIFY(QFileInfo::exists(record));
            QCOMPARE(::kill(pid_t(app.processId()), SIGKILL), 0);
            QVERIFY(app.waitForFinished(testsupport::kWaitLimitMs));
        }
        QCOMPARE(desktopProxyMode(), QStringLiteral("'manual'"));
        QVERIFY(QFileInfo::exists(record));

        if (nextClearFails) {
            testsupport::ToolRecorder tools({"gsettings"}, false);
            QVERIFY(tools.isValid());
            tools.failOn("gsettings");
            QProcessEnvironment extra;
            tools.addTo(extra);
            QProcess app;
            prepare(app, QStringLiteral("offscreen"), extra, false);
            app.start();
            QByteArray output;
            const bool told = QTest::qWaitFor(
                [&] {
                    output += app.readAll();
                    return app.state() == QProcess::NotRunning || output.contains("system proxy: still set");
                },
                120'000);
            QVERIFY2(told && app.state() == QProcess::Running, output.constData());
            QCOMPARE(desktopProxyMode(), QStringLiteral("'manual'"));
            QVERIFY(QFileInfo::exists(record));
            // Its quit tries again, and fails again.
            QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
            waitForTheEnd(app, output);
            QVERIFY(QFileInfo::exists(record));
            QCOMPARE(desktopProxyMode(), QStringLiteral("'manual'"));
        }

        QProcess app;
        prepare(app, QStringLiteral("offscreen"), {}, false);
        app.start();
        QByteArray output;
        const bool cleared = QTest::qWaitFor(
            [&] {
                output += app.readAll();
                return app.state() == QProcess::NotRunning || !QFileInfo::exists(record);
            },
            120'000);
        QVERIFY2(cleared && app.state() == QProcess::Running, output.constData());
        QCOMPARE(desktopProxyMode(), QStringLiteral("'none'"));
        QVERIFY(!output.contains("system proxy: still set"));
        QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
        waitForTheEnd(app, output);
    }

    // The stop at quit hangs past the exit's guard, which ends the program:
    // the core's socket file goes with it all the same.
    void guardedExitRemovesTheCoresSocket()
    {
        testsupport::ToolRecorder tools({"gsettings"}, false);
        QProcess app;
        QByteArray output;
        // Every switching off hangs: at launch (the start ends it) and at quit.
        startWithAHungTool(tools, QStringLiteral("none"), app, output);
        if (QTest::currentTestFailed()) return;
        const QString socket = coreSocketOf(app.processId());
        QVERIFY2(socket.startsWith(QLatin1String("/tmp/DovrinSocket_")), qPrintable(socket));
        QVERIFY(QFileInfo::exists(socket));
        const int hungBefore = int(tools.hung().size());
        QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
        // The quit's stop is the one that hangs; the guard ends the program.
        QTRY_COMPARE(int(tools.hung().size()), hungBefore + 1);
        waitForTheEnd(app, output);
        QVERIFY2(!QFileInfo::exists(socket), qPrintable(socket));
    }

    // A session manager asks for a save at times of its own (a checkpoint)
    // as well as before the session ends; only the session's end, when it
    // tells the application to die, ends it.
    void sessionSavePointKeepsItRunningItsEndEndsIt()
    {
#ifndef DOVRIN_HAVE_XSMP
        QSKIP("built without libSM (libsm-dev), which the stand-in session manager needs");
#else
        SessionManagerStandIn session;
        QString why;
        const QString address = session.listen(&why);
        if (address.isEmpty()) QSKIP(qPrintable(why));
        XServer x;
        const QString display = x.start(&why);
        if (display.isEmpty()) QSKIP(qPrintable(why));

        QProcess app;
        QProcessEnvironment extra;
        extra.insert("DISPLAY", display);
        extra.insert("SESSION_MANAGER", address);
        prepare(app, QStringLiteral("xcb"), extra);
        QByteArray output;
        startProxied(app, output);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(session.registered, 1);
        // The proxy's last setting written and its tool gone: from here on
        // the core is its only child.
        QTRY_COMPARE(gsettings({"get", "org.gnome.system.proxy.socks", "port"}), QStringLiteral("7892"));
        QTRY_COMPARE(childrenOf(app.processId()), QStringList{QStringLiteral("DovrinCore")});

        session.saveYourself(false);
        QTRY_COMPARE(session.savesDone, 1);
        // An exit would have begun before the save was answered: the
        // desktop proxy switched off, or the tool doing it still running
        // beside the core.
        QCOMPARE(childrenOf(app.processId()), QStringList{QStringLiteral("DovrinCore")});
        QCOMPARE(desktopProxyMode(), QStringLiteral("'manual'"));
        QCOMPARE(app.state(), QProcess::Running);

        session.saveYourself(true);
        QTRY_COMPARE(session.savesDone, 2);
        QCOMPARE(desktopProxyMode(), QStringLiteral("'manual'"));
        session.die();
        waitForTheEnd(app, output);
        QCOMPARE(desktopProxyMode(), QStringLiteral("'none'"));
#endif
    }
};

DOVRIN_TEST_MAIN(TestAppEnding)
#include "tst_app_ending_dbus.moc"

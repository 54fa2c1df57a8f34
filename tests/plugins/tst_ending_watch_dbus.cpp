// An ending signal ends the application whatever its event loop does. The
// same executable is the application here: its real desktop proxy (on a
// private dconf store), its real core bridge with the stand-in core, the
// real signal handling, and an event loop that the test holds (its main
// thread waits on standard input) or lets run.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "common/app_path.h"
#include "common/ending_watch.h"
#include "common/file_write.h"
#include "core/core_environment.h"
#include "core/core_service.h"
#include "plugins/proxy.h"
#include "plugins/window_ext.h"
#include "support/gsettings_schemas.h"
#include "support/test_support.h"
#include "support/tool_recorder.h"

namespace {

// Ends the application in order once a line comes on its standard input,
// as the controller's exit would once its steps are done.
class OrderlyEnd : public plugins::WindowExtListener {
public:
    explicit OrderlyEnd(CoreService *service) : m_service(service) {}
    void onShouldTerminate() override
    {
        std::fputs("child: ending in order\n", stderr);
        auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(input, &QSocketNotifier::activated, input, [this, input] {
            input->setEnabled(false);
            delete std::exchange(m_service, nullptr);
            QCoreApplication::exit(0);
        });
    }

private:
    CoreService *m_service;
};

// The application in a case below:
//   --ending DIR LOOP_MS SET LOOP TOOL_MS
// its data in DIR; LOOP_MS for the event loop to begin to end; SET 1 sets
// the desktop proxy; LOOP "held" blocks the event loop once ready, "alive"
// runs it; TOOL_MS for each desktop tool the watch runs. Prints
// "ready PID SOCKET" (the core's) once the core is up.
int endingChild(const QStringList &args)
{
    const QString dir = args.value(0);
    const QString home = dir + QStringLiteral("/home");
    makePrivateFolders(home);
    appPath().setHomeDirOverride(home);
    CoreEnvironment env = defaultCoreEnvironment();
    env.socketPath = [dir] { return dir + QStringLiteral("/core.sock"); };
    env.corePath = [] { return testsupport::toolsDir() + QStringLiteral("/DovrinCore"); };
    env.homeDirPath = [home] { return home; };
    env.log = [](const QString &text, LogLevel) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    coreEnvironment() = env;

    auto *service = new CoreService(QCoreApplication::instance());
    OrderlyEnd orderly(service);
    plugins::WindowExtManager &ext = plugins::windowExtManager();
    ext.addListener(&orderly);
    ext.connectPlatform();
    ending::Limits limits;
    limits.loopMs = args.value(1).toInt();
    limits.toolMs = args.value(4).toInt();
    ext.watchEnding(limits);

    const QString why = QCoro::waitFor(service->start());
    if (!why.isEmpty()) {
        std::fprintf(stderr, "child: no core: %s\n", qPrintable(why));
        return 3;
    }
    if (args.value(2) == QLatin1String("1")) {
        const plugins::ProxyOutcome set = QCoro::waitFor(plugins::proxy().startProxy(7892, {"localhost"}));
        if (!set.succeeded()) return 4;
    }
    std::printf("ready %lld %s\n", service->corePid(), qPrintable(service->socketPath()));
    std::fflush(stdout);
    if (args.value(3) == QLatin1String("held")) {
        // The event loop never turns again: no answer, whatever comes.
        char line[64];
        while (::read(STDIN_FILENO, line, sizeof line) > 0) {}
        return 5;
    }
    return QCoreApplication::exec();
}

// A core the application left behind is no child of this test: it is
// ended only when it is still that core (its command line names the socket).
void endStrayCore(qint64 pid, const QString &socket)
{
    if (pid <= 0 || testsupport::processGone(pid)) return;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(QFile::encodeName(socket)))
        ::kill(pid_t(pid), SIGKILL);
}

} // namespace

using testsupport::desktopProxyMode;
using testsupport::gsettings;

class TestEndingWatch : public QObject {
    Q_OBJECT

    struct Child {
        QProcess process;
        QByteArray output;  // standard error
        qint64 corePid = 0;
        QString socket;
    };

    // Starts the application and waits until its core is up (and the
    // desktop proxy set, when asked).
    static bool start(Child &child, const QString &dir, int loopMs, bool set, const QString &loop, int toolMs = 5000)
    {
        child.process.setProgram(QCoreApplication::applicationFilePath());
        child.process.setArguments(
            {"--ending", dir, QString::number(loopMs), set ? "1" : "0", loop, QString::number(toolMs)});
        // The application meets these signals as a terminal or a service
        // manager would send them, whatever this runner ignores.
        child.process.setChildProcessModifier([] {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) std::signal(s, SIG_DFL);
        });
        child.process.start();
        if (!child.process.waitForStarted(testsupport::kWaitLimitMs)) return false;
        QByteArray out;
        const bool ready = QTest::qWaitFor(
            [&] {
                out += child.process.readAllStandardOutput();
                child.output += child.process.readAllStandardError();
                return out.contains('\n') || child.process.state() == QProcess::NotRunning;
            },
            testsupport::kWaitLimitMs);
        const QList<QByteArray> words = out.trimmed().split(' ');
        if (!ready || words.size() != 3 || words.first() != "ready") {
            qWarning("%s%s", out.constData(), child.output.constData());
            return false;
        }
        child.corePid = words.at(1).toLongLong();
        child.socket = QString::fromLocal8Bit(words.at(2));
        return child.corePid > 0;
    }

    // Whatever a failed case left running.
    static void endWhatIsLeft(Child &child)
    {
        child.process.closeWriteChannel();
        if (child.process.state() != QProcess::NotRunning) {
            child.process.kill();
            child.process.waitForFinished(testsupport::kWaitLimitMs);
        }
        endStrayCore(child.corePid, child.socket);
    }

    static bool saidOnError(Child &child, const QByteArray &words)
    {
        return QTest::qWaitFor(
            [&] {
                child.output += child.process.readAllStandardError();
                return child.output.contains(words) || child.process.state() == QProcess::NotRunning;
            },
            testsupport::kWaitLimitMs)
               && child.output.contains(words);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) QSKIP("needs scripts/with-dbus.sh");
        if (QStandardPaths::findExecutable("gsettings").isEmpty()) QSKIP("gsettings is not installed");
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    }

    // Held: the signal is never taken by the loop, and the application's
    // own thread ends it, the desktop proxy switched off only where the
    // application set it, the core and its socket gone. A second signal
    // does not wait for the loop's time. Alive: the loop takes the signal
    // and ends in order, however long that takes within its own limit.
    void endsWhateverTheLoopDoes_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("loopMs");
        QTest::addColumn<bool>("set");     // the application sets the desktop proxy
        QTest::addColumn<QString>("loop"); // "held" or "alive"
        QTest::addColumn<int>("signals");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("mode"); // the desktop proxy afterwards
        QTest::newRow("TERM, the loop held") << int(SIGTERM) << 100 << true << "held" << 1 << 128 + SIGTERM << "'none'";
        QTest::newRow("HUP, the loop held, the user's own proxy untouched")
            << int(SIGHUP) << 100 << false << "held" << 1 << 128 + SIGHUP << "'manual'";
        // The loop's time would outlast the test: only the second signal ends it.
        QTest::newRow("INT twice, the loop held: the second at once")
            << int(SIGINT) << 600'000 << true << "held" << 2 << 128 + SIGINT << "'none'";
        QTest::newRow("QUIT twice, the loop held: the second at once")
            << int(SIGQUIT) << 600'000 << true << "held" << 2 << 128 + SIGQUIT << "'none'";
        // Its own exit switches nothing off here; the watch does not either.
        QTest::newRow("TERM, the loop takes it and ends in order")
            << int(SIGTERM) << 3000 << true << "alive" << 1 << 0 << "'manual'";
    }
    void endsWhateverTheLoopDoes()
    {
        QFETCH(int, signal);
        QFETCH(int, loopMs);
        QFETCH(bool, set);
        QFETCH(QString, loop);
        QFETCH(int, signals);
        QFETCH(int, exitCode);
        QFETCH(QString, mode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The user's own setting, or one the application will replace.
        gsettings({"set", "org.gnome.system.proxy", "mode", "manual"});
        gsettings({"set", "org.gnome.system.proxy.http", "host", "10.1.2.3"});
        Child child;
        const auto cleanup = qScopeGuard([&] { endWhatIsLeft(child); });
        QVERIFY(start(child, dir.path(), loopMs, set, loop));
        const QString record = dir.filePath("home/system_proxy_set");
        QCOMPARE(QFileInfo::exists(record), set);
        QVERIFY(QFileInfo::exists(child.socket));
        QCOMPARE(::kill(pid_t(child.process.processId()), signal), 0);
        // Its own thread heard it.
        QVERIFY2(saidOnError(child, "ending: signal " + QByteArray::number(signal)), child.output.constData());
        if (signals == 2) QCOMPARE(::kill(pid_t(child.process.processId()), signal), 0);
        if (loop == "alive") {
            QVERIFY2(saidOnError(child, "child: ending in order"), child.output.constData());
            QVERIFY2(saidOnError(child, "ending: the event loop begins to end"), child.output.constData());
            child.process.write("go\n");
        }
        QVERIFY(child.process.waitForFinished(testsupport::kWaitLimitMs));
        child.output += child.process.readAllStandardError();
        QVERIFY2(!child.output.contains("runtime error:") && !child.output.contains("AddressSanitizer"),
                 child.output.constData());
        QCOMPARE(child.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.process.exitCode(), exitCode);
        QCOMPARE(desktopProxyMode(), mode);
        QCOMPARE(gsettings({"get", "org.gnome.system.proxy.http", "host"}), set ? QStringLiteral("'127.0.0.1'")
                                                                               : QStringLiteral("'10.1.2.3'"));
        QTRY_VERIFY(testsupport::processGone(child.corePid));
        QVERIFY(!QFileInfo::exists(child.socket));
        // Cleared, it is forgotten; left set (the loop's own end), remembered.
        QCOMPARE(QFileInfo::exists(record), mode == "'manual'" && set);
    }

    // The tool that switches the desktop proxy off hangs: it is ended at
    // its limit and the application still ends, remembering the setting
    // for the next start to clear.
    void aHungToolDoesNotHoldTheEnd()
    {
        testsupport::ToolRecorder tools({"gsettings"}, false);
        QVERIFY(tools.isValid());
        tools.passThrough();
        tools.hangOn("gsettings", "none");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        tools.addTo(env);
        QTemporaryDir dir;
        Child child;
        child.process.setProcessEnvironment(env);
        const auto cleanup = qScopeGuard([&] { endWhatIsLeft(child); });
        QVERIFY(start(child, dir.path(), 100, true, "held", 1000));
        QCOMPARE(::kill(pid_t(child.process.processId()), SIGTERM), 0);
        QVERIFY(child.process.waitForFinished(testsupport::kWaitLimitMs));
        QCOMPARE(child.process.exitCode(), 128 + SIGTERM);
        // Ended with whatever it started, wherever it had got to.
        for (const qint64 hung : tools.hung()) QTRY_VERIFY(testsupport::processGone(hung));
        QTRY_VERIFY(testsupport::processGone(child.corePid));
        QVERIFY(QFileInfo::exists(dir.filePath("home/system_proxy_set")));
        QCOMPARE(desktopProxyMode(), QStringLiteral("'manual'"));
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], "--ending") == 0) {
        QCoreApplication app(argc, argv);
        QStringList args = app.arguments().mid(2);
        return endingChild(args);
    }
    testsupport::prepareEnvironment();
    QCoreApplication app(argc, argv);
    TestEndingWatch tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_ending_watch_dbus.moc"

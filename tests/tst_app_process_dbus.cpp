// The application as a user starts it: the real program, as a child
// process in a home of its own, inside a private D-Bus session where this
// test stands in for the desktop's notification service.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "support/test_support.h"

namespace {

QString programPath()
{
    return QStringLiteral(DOVRIN_TOOLS_DIR "/DovrinVPN");
}

// What a crash or a sanitizer leaves on the way out.
bool endedBadly(const QByteArray &output)
{
    for (const char *mark : {"AddressSanitizer", "runtime error:", "Segmentation fault", "QMutex: destroying locked mutex"})
        if (output.contains(mark)) return true;
    return false;
}

} // namespace

// The desktop's notification service, as far as the application uses it.
class NotificationsStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList bodies;

public Q_SLOTS:
    uint Notify(const QString &, uint, const QString &, const QString &, const QString &body, const QStringList &,
                const QVariantMap &, int)
    {
        bodies.append(body);
        return uint(bodies.size());
    }
};

class TestAppProcess : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    NotificationsStandIn m_notifications;

    // The application in the test's home, never reaching outside this machine.
    void prepare(QProcess &process)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = m_home->path();
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // A crash must not pass for the exit status the application chose.
        env.insert("ASAN_OPTIONS", "detect_leaks=0:exitcode=66");
        process.setProcessEnvironment(env);
        process.setProgram(programPath());
        process.setArguments({"--config-source", "http://127.0.0.1:9/unreachable"});
    }

    static bool waitForLine(QProcess &process, QByteArray &seen, const QByteArray &line)
    {
        return QTest::qWaitFor(
            [&] {
                seen += process.readAllStandardOutput();
                return seen.contains(line) || process.state() == QProcess::NotRunning;
            },
            120'000) &&
               seen.contains(line);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(programPath()), qPrintable(programPath()));
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        QVERIFY(bus.registerObject("/org/freedesktop/Notifications", &m_notifications, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService("org.freedesktop.Notifications"));
    }

    void init()
    {
        // Outside /tmp: one case makes /tmp read-only for the child.
        m_home = std::make_unique<QTemporaryDir>(QDir::current().filePath(QStringLiteral("app-process-XXXXXX")));
        QVERIFY(m_home->isValid());
        m_notifications.bodies.clear();
    }

    // A second start shows the running copy's window (which may be hidden
    // where no tray can bring it back) and ends at once, cleanly, with 0.
    void secondStartShowsTheRunningWindow()
    {
        QProcess first;
        prepare(first);
        first.setProcessChannelMode(QProcess::SeparateChannels);
        first.start();
        QByteArray firstOutput;
        QVERIFY2(waitForLine(first, firstOutput, "first frame shown"), firstOutput.constData());

        QProcess second;
        prepare(second);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start();
        QVERIFY(second.waitForFinished(120'000));
        const QByteArray secondOutput = second.readAll();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(!endedBadly(secondOutput), secondOutput.constData());
        QVERIFY2(waitForLine(first, firstOutput, "shown at the request of a second start"), firstOutput.constData());
        QCOMPARE(first.state(), QProcess::Running);

        first.kill();
        first.waitForFinished(30'000);
    }

    // The core's socket cannot be made (a read-only /tmp, in a mount
    // namespace of the child's own): the application quits, tells the user
    // why, and ends without crashing on the way out.
    void noCoreSocketQuitsAndSaysWhy()
    {
        QProcess process;
        prepare(process);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setChildProcessModifier([] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("/tmp", "/tmp", nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, "/tmp", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                _exit(97);
        });
        process.start();
        QVERIFY(process.waitForStarted(30'000));
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120'000));
        const QByteArray output = process.readAll();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(!endedBadly(output), output.constData());
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(m_notifications.bodies.size(), 1);
        QVERIFY2(m_notifications.bodies.first().contains("/tmp/DovrinSocket_"), qPrintable(m_notifications.bodies.first()));
    }
};

DOVRIN_TEST_MAIN(TestAppProcess)
#include "tst_app_process_dbus.moc"

// The application as a user starts it: the real program, as a child
// process in a home of its own, inside a private D-Bus session where this
// test stands in for the desktop's notification service.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.h"

namespace {

QString programPath()
{
    return QStringLiteral(DOVRIN_TOOLS_DIR "/DovrinVPN");
}

// Makes /tmp read-only for this process, in a mount namespace of its own
// (keep, when given, a folder under /tmp, stays writable); 0, or the errno
// of the step that failed. Runs in a forked child: system calls only.
int makeTmpReadOnly(const char *keep)
{
    if (unshare(CLONE_NEWNS) != 0) return errno;
    // Nothing mounted here may reach the parent's namespace. In a chroot /
    // is no mount point, but /tmp may be one (then it alone is enough:
    // every mount below is made on it).
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 &&
        mount(nullptr, "/tmp", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return errno;
    // A mount of its own keeps the folder writable under the read-only /tmp.
    if (*keep && mount(keep, keep, nullptr, MS_BIND, nullptr) != 0) return errno;
    if (mount("/tmp", "/tmp", nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        mount(nullptr, "/tmp", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return errno;
    return 0;
}

// Why this machine does not let a child make /tmp read-only (not root, no
// mount namespace, / and /tmp no mount points), or empty when it does.
QString tmpCannotBeMadeReadOnly(const QByteArray &keep)
{
    const pid_t pid = fork();
    if (pid == 0) _exit(makeTmpReadOnly(keep.constData()));
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return QStringLiteral("no child process");
    if (!WIFEXITED(status)) return QStringLiteral("the child ended abnormally");
    if (WEXITSTATUS(status) == 0) return QString();
    return QString::fromLocal8Bit(std::strerror(WEXITSTATUS(status)));
}

// The folder lies under /tmp, links resolved.
bool underTmp(const QString &path)
{
    return QFileInfo(path).canonicalFilePath().startsWith(QLatin1String("/tmp/"));
}

// The folder's entries with their bytes and modification times, and the
// folder's own modification time (an entry made and removed changes it).
QStringList folderState(const QString &folder)
{
    const auto stamp = [](const QString &path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("gone");
        return QStringLiteral("%1.%2").arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec, 9, 10, QLatin1Char('0'));
    };
    QStringList state{QStringLiteral(". modified ") + stamp(folder)};
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile file(dir.filePath(name));
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        state << name + QStringLiteral(" modified ") + stamp(dir.filePath(name)) + QStringLiteral(": ") +
                     QString::fromUtf8(bytes);
    }
    return state;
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
    void prepare(QProcess &process, const QString &dataHome = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = m_home->path();
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", dataHome.isEmpty() ? home + "/data" : dataHome);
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

    // Starts the prepared process and waits for its end; its standard
    // error is in `errors`, the rest in `output`.
    static void runToTheEnd(QProcess &process, QByteArray &output, QByteArray &errors)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start();
        QVERIFY(process.waitForStarted(30'000));
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120'000));
        output = process.readAllStandardOutput();
        errors = process.readAllStandardError();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(!endedBadly(output + errors), (output + errors).constData());
        QVERIFY2(process.exitCode() != 97, "the child could not make /tmp read-only");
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
        m_home = std::make_unique<QTemporaryDir>();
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
        // Quietly: a running copy is no failure.
        QVERIFY(!secondOutput.contains("dovrinvpn:"));
        QVERIFY(m_notifications.bodies.isEmpty());
        QVERIFY2(waitForLine(first, firstOutput, "shown at the request of a second start"), firstOutput.constData());
        QCOMPARE(first.state(), QProcess::Running);

        first.kill();
        first.waitForFinished(30'000);
    }

    // A second start writes nothing before it finds the lock held: not the
    // migration of a legacy settings key, not the copy of a settings
    // document it cannot read. Either would race the running copy's own
    // writes of the same store. The test holds the lock, as a running copy
    // does, and the data folder stays as it was, to the byte and the
    // modification time.
    void secondStartWritesNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("readable settings") << "config" << "{\"overrideDns\": true}";
        QTest::newRow("a legacy key to migrate") << "clash_config" << "{\"mixed-port\": 7111}";
        QTest::newRow("settings that cannot be read") << "config" << "{\"profiles\": 7}";
    }
    void secondStartWritesNothing()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QString folder = m_home->filePath("data/DovrinVPN");
        QVERIFY(QDir().mkpath(folder));
        {
            QFile file(folder + "/shared_preferences.json");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(QJsonObject{{key, value}}).toJson());
        }
        const int lock = ::open(QFile::encodeName(folder + "/Dovrin.lock").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(lock >= 0);
        const auto unlock = qScopeGuard([lock] { ::close(lock); });
        QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
        const QStringList before = folderState(folder);

        QProcess second;
        prepare(second);
        QByteArray output, errors;
        runToTheEnd(second, output, errors);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(m_notifications.bodies.isEmpty());
        QCOMPARE(folderState(folder), before);
    }

    // The core's socket cannot be made (a read-only /tmp, in a mount
    // namespace of the child's own; its home stays writable): the
    // application quits, tells the user why, and ends without crashing on
    // the way out.
    void noCoreSocketQuitsAndSaysWhy()
    {
        const QByteArray keep = underTmp(m_home->path()) ? QFile::encodeName(QFileInfo(m_home->path()).canonicalFilePath())
                                                        : QByteArray();
        if (const QString missing = tmpCannotBeMadeReadOnly(keep); !missing.isEmpty())
            QSKIP(qPrintable("needs root and a mount namespace in which /tmp can be made read-only: " + missing));
        QProcess process;
        prepare(process);
        process.setChildProcessModifier([keep] {
            if (makeTmpReadOnly(keep.constData()) != 0) _exit(97);
        });
        QByteArray output, errors;
        runToTheEnd(process, output, errors);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(m_notifications.bodies.size(), 1);
        QVERIFY2(m_notifications.bodies.first().contains("/tmp/DovrinSocket_"), qPrintable(m_notifications.bodies.first()));
        QVERIFY2(errors.contains("/tmp/DovrinSocket_"), errors.constData());
    }

    // A data folder that cannot be written: the lock file beside the data
    // cannot be made, which is not another copy holding it. The user is
    // told why (the desktop and standard error) and the start ends with a
    // non-zero status.
    void unwritableDataFolderIsTold_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("beneath a plain file") << "file";
        QTest::newRow("folder without write permission") << "permissions";
        QTest::newRow("on a read-only mount") << "mount";
    }
    void unwritableDataFolderIsTold()
    {
        QFETCH(QString, how);
        QProcess process;
        QString dataHome;
        if (how == "file") {
            dataHome = m_home->filePath("plain");
            QFile plain(dataHome);
            QVERIFY(plain.open(QIODevice::WriteOnly));
        } else if (how == "permissions") {
            dataHome = m_home->filePath("data");
            QVERIFY(QDir().mkpath(dataHome));
            QVERIFY(QFile::setPermissions(dataHome, QFile::ReadOwner | QFile::ExeOwner));
            QFile probe(dataHome + "/probe");
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QSKIP("needs a user whom write permission binds (root writes into a read-only folder)");
            }
        } else {
            // The home must lie under /tmp for the read-only /tmp to hold it.
            if (!underTmp(m_home->path())) {
                m_home = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/dovrin-app-XXXXXX"));
                if (!m_home->isValid()) QSKIP("needs a writable /tmp");
            }
            if (const QString missing = tmpCannotBeMadeReadOnly({}); !missing.isEmpty())
                QSKIP(qPrintable("needs root and a mount namespace in which /tmp can be made read-only: " + missing));
            dataHome = m_home->filePath("data");
            process.setChildProcessModifier([] {
                if (makeTmpReadOnly("") != 0) _exit(97);
            });
        }
        prepare(process, dataHome);
        QByteArray output, errors;
        runToTheEnd(process, output, errors);
        if (how == "permissions") QFile::setPermissions(dataHome, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(process.exitCode(), 1);
        const QString folder = dataHome + "/DovrinVPN";
        QVERIFY2(errors.contains(QFile::encodeName(folder)), errors.constData());
        QCOMPARE(m_notifications.bodies.size(), 1);
        QVERIFY2(m_notifications.bodies.first().contains(folder), qPrintable(m_notifications.bodies.first()));
        // It never got as far as the core or a window.
        QVERIFY2(!output.contains("first frame shown"), output.constData());
    }
};

DOVRIN_TEST_MAIN(TestAppProcess)
#include "tst_app_process_dbus.moc"

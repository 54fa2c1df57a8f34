/*
 * Checks how the autostart entry of a Linux desktop is written, quoted, given its file mode and
 * removed. Before each test a fresh temporary folder becomes XDG_CONFIG_HOME, so the entries land
 * there and not in the user's own autostart folder. The tests run the coroutines of AutoLaunch to
 * their end and then look at the file on disk, not just at the returned value. The folder lookup
 * and the quoting of the program path are also checked on their own, from tables of inputs and
 * results.
 */
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "common/auto_launch.h"
#include "support/test_support.h"

using namespace platform;

// The entry is written under a private XDG_CONFIG_HOME, as the desktop
// reads it at login.
class TestAutoLaunch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this before each test function and each data row, so no row finds an entry left
    // by another.
    void init()
    {
        // Replacing the pointer deletes the previous QTemporaryDir, which removes its folder and
        // whatever was written in it.
        m_config.reset(new QTemporaryDir);
        qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
    }
    void cleanup() { qunsetenv("XDG_CONFIG_HOME"); }

    void enableWritesEntryAndDisableRemovesIt()
    {
        AutoLaunch launch(QStringLiteral("/opt/Dovrin VPN/DovrinVPN"));
        // The entry has a fixed file name in the autostart folder; the blank in the program path
        // does not affect it.
        const QString entry = m_config->filePath("autostart/DovrinVPN.desktop");
        QCOMPARE(launch.entryPath(), entry);
        QVERIFY(!QCoro::waitFor(launch.isEnable()));

        QVERIFY(QCoro::waitFor(launch.enable()));
        QVERIFY(QCoro::waitFor(launch.isEnable()));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        QVERIFY(lines.contains("Type=Application"));
        QVERIFY(lines.contains("Name=DovrinVPN"));
        // The blank in the path makes the quotes necessary: without them the desktop would read
        // "/opt/Dovrin" as the program and the rest as an argument.
        QVERIFY(lines.contains("Exec=\"/opt/Dovrin VPN/DovrinVPN\""));

        QVERIFY(QCoro::waitFor(launch.disable()));
        QVERIFY(!QFileInfo::exists(entry));
        QVERIFY(!QCoro::waitFor(launch.isEnable()));
        QVERIFY(QCoro::waitFor(launch.disable()));  // nothing to remove is fine
    }

    // The desktop's own checker (desktop-file-utils) reads the entry as the
    // session will: keys, quoting of the program path, the icon name.
    void entryPassesTheDesktopValidator_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("installed") << QStringLiteral("/usr/lib/dovrinvpn/DovrinVPN");
        QTest::newRow("blank") << QStringLiteral("/opt/Dovrin VPN/DovrinVPN");
        // Holds the characters that need care in an Exec line: double quote, dollar, backtick,
        // percent and backslash.
        QTest::newRow("reserved") << QStringLiteral("/home/a\"b/$x`y`/50%/Dovrin\\VPN");
    }
    void entryPassesTheDesktopValidator()
    {
        QFETCH(QString, path);
        AutoLaunch launch(path);
        QVERIFY(QCoro::waitFor(launch.enable()));
        QFile file(launch.entryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).split('\n').contains("Icon=com.dovrinvpn.DovrinVPN"));
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {launch.entryPath()});
        // False also when the program cannot be started, so a machine without the tool fails this
        // test instead of skipping it.
        QVERIFY2(validate.waitForFinished(30000), "desktop-file-validate (desktop-file-utils) did not run");
        const QByteArray report = validate.readAllStandardOutput() + validate.readAllStandardError();
        // The validator can print warnings and still exit with 0, so its output has to be empty as
        // well. The report doubles as the failure message.
        QVERIFY2(validate.exitCode() == 0 && report.isEmpty(), report.constData());
    }

    // The entry and its folder stay the owner's to change whatever the
    // umask: one of 277 (no write for the owner) made the folder read-only,
    // so the entry could not be written in it (as root it could, but was
    // left read-only). A missing folder is made 0700, as the XDG rules ask;
    // the entry is readable by others only where the umask allows it.
    void entryIsTheOwnersWhateverTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("folderThere"); // its mode, or 0: made here
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("entryMode");
        // A plain 0666 under this umask would give 0400, and a 0700 folder would become 0500. The
        // owner's write bit has to be there in spite of the mask.
        QTest::newRow("umask 277") << 0277 << 0 << 0700 << 0600;
        QTest::newRow("umask 077") << 0077 << 0 << 0700 << 0600;
        // 0666 without the bits of 022 is 0644, while the new folder stays at 0700.
        QTest::newRow("umask 022") << 0022 << 0 << 0700 << 0644;
        // A folder that already exists keeps its mode; it is not tightened to 0700.
        QTest::newRow("umask 277, folder there") << 0277 << 0755 << 0755 << 0600;
    }
    void entryIsTheOwnersWhateverTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(int, folderThere);
        QFETCH(int, folderMode);
        QFETCH(int, entryMode);
        AutoLaunch launch(QStringLiteral("/usr/lib/dovrinvpn/DovrinVPN"));
        const QString folder = QFileInfo(launch.entryPath()).path();
        // Done before the umask changes. The explicit chmod is needed because the mode mkpath
        // gives depends on the umask in force.
        if (folderThere) {
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderThere)), 0);
        }
        // The umask belongs to the whole process. A failing QVERIFY returns from the function at
        // once, so the guard is what puts the old mask back for later tests.
        const mode_t saved = ::umask(mode_t(mask));
        const auto restore = qScopeGuard([saved] { ::umask(saved); });
        for (int round = 0; round < 2; ++round) { // made, then written again over itself
            QVERIFY(QCoro::waitFor(launch.enable()));
            // Compared as octal text, so that a failure prints modes in their usual form.
            QCOMPARE(QString::number(testsupport::fileMode(folder), 8), QString::number(folderMode, 8));
            QCOMPARE(QString::number(testsupport::fileMode(launch.entryPath()), 8), QString::number(entryMode, 8));
        }
        QFile entry(launch.entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().startsWith("[Desktop Entry]\n"));
        QVERIFY(QCoro::waitFor(launch.disable()));
        QVERIFY(!QFileInfo::exists(launch.entryPath()));
    }

    void updateStatusOnlyActsOnADifference()
    {
        AutoLaunch launch(QStringLiteral("/usr/bin/DovrinVPN"));
        // The entry is off at this point, so asking for on has to create it.
        QCoro::waitFor(launch.updateStatus(true));
        QTRY_VERIFY(QFileInfo::exists(launch.entryPath()));

        // Already on: the entry must be left as it is.
        QFile file(launch.entryPath());
        // The appended line is a marker: a second write of the entry would replace the file and
        // lose it.
        QVERIFY(file.open(QIODevice::Append));
        file.write("# kept\n");
        file.close();
        QCoro::waitFor(launch.updateStatus(true));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith("# kept\n"));
        file.close();

        // Now the wish and the state differ again, and the entry goes.
        QCoro::waitFor(launch.updateStatus(false));
        QTRY_VERIFY(!QFileInfo::exists(launch.entryPath()));
    }

    // Without a path the object takes the running program, with symbolic links resolved.
    void runningExecutableIsTheDefault()
    {
        AutoLaunch launch;
        QCOMPARE(launch.executablePath(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    }

    void autostartDir_data()
    {
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("XDG_CONFIG_HOME set") << "/x/cfg" << "/x/cfg/autostart";
        // An empty cell means the variable is not set at all, see the test body.
        QTest::newRow("unset falls back to HOME") << "" << "/home/u/.config/autostart";
        QTest::newRow("relative value is ignored") << "cfg" << "/home/u/.config/autostart";
    }
    void autostartDir()
    {
        QFETCH(QString, configHome);
        QFETCH(QString, expected);
        // Starts out empty, so neither the real HOME nor the folder set in init() has any
        // influence.
        QProcessEnvironment env;
        env.insert("HOME", "/home/u");
        if (!configHome.isEmpty()) env.insert("XDG_CONFIG_HOME", configHome);
        QCOMPARE(xdgAutostartDir(env), expected);
    }

    // Two layers of escaping apply, one for the quoted argument and one for the string value of
    // the file. A dollar becomes \$ and then \\$; a single backslash becomes two and then four.
    void execQuoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/DovrinVPN" << "\"/usr/bin/DovrinVPN\"";
        QTest::newRow("blanks") << "/opt/My Apps/DovrinVPN" << "\"/opt/My Apps/DovrinVPN\"";
        QTest::newRow("dollar and quote") << "/opt/a$b\"c/x" << "\"/opt/a\\\\$b\\\\\"c/x\"";
        QTest::newRow("backslash") << "/opt/a\\b/x" << "\"/opt/a\\\\\\\\b/x\"";
        // A single percent sign would start a field code, so it is doubled.
        QTest::newRow("percent is not a field code") << "/opt/100%/x" << "\"/opt/100%%/x\"";
    }
    void execQuoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(desktopEntryExecArgument(path), exec);
    }

private:
    // The configuration folder of the running test, owned here and replaced in init().
    std::unique_ptr<QTemporaryDir> m_config;
};

DOVRIN_TEST_CORE_MAIN(TestAutoLaunch)
#include "tst_auto_launch.moc"

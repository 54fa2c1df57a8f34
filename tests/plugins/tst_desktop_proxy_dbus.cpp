/*
 * Drives the proxy code through real command line tools and checks the result by reading the
 * settings back with separate tool calls, so what counts is what the desktop would see, not which
 * commands ran. Each test gives the Proxy a function that returns an altered copy of the process
 * environment, which picks the desktop. It then starts, reads, stops and reads again. A test whose
 * tool is not installed is skipped, not failed.
 */
#include <QProcess>
#include <QStandardPaths>

#include "plugins/proxy.h"
#include "support/test_support.h"

using namespace plugins;

// The desktop proxy against the real tools: gsettings on a real dconf store
// and kwriteconfig5 on a kioslaverc in a private home. Runs inside
// scripts/with-dbus.sh.
class TestDesktopProxyDbus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class, so none of them runs without a
        // session bus.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) QSKIP("needs scripts/with-dbus.sh");
    }

    void gnomeSettingsAreWrittenAndSwitchedOff()
    {
        if (QStandardPaths::findExecutable("gsettings").isEmpty()) QSKIP("gsettings is not installed");
        // Only the desktop name is replaced. HOME must stay in the copy, because a start without
        // it runs nothing and fails.
        Proxy proxy([] {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_CURRENT_DESKTOP", "GNOME");
            return env;
        });
        // The quote in the last pattern tests the escaping: it is sent as 'it\'s' and gsettings
        // prints it back as "it's", since GVariant text uses double quotes around a string that
        // holds a single one.
        QVERIFY(QCoro::waitFor(proxy.startProxy(7892, {"localhost", "*.lan", "it's"})));
        QCOMPARE(gsettings("org.gnome.system.proxy", "mode"), QStringLiteral("'manual'"));
        // A real string array: the desktop bypasses exactly these patterns.
        QCOMPARE(gsettings("org.gnome.system.proxy", "ignore-hosts"), QStringLiteral("['localhost', '*.lan', \"it's\"]"));
        for (const char *kind : {"http", "https", "socks"}) {
            const QString schema = QStringLiteral("org.gnome.system.proxy.") + kind;
            QCOMPARE(gsettings(schema, "host"), QStringLiteral("'127.0.0.1'"));
            QCOMPARE(gsettings(schema, "port"), QStringLiteral("7892"));
        }

        // A second start with no stop between replaces port and bypass list. The empty list reads
        // back with its type, @as, because an empty array alone does not show what it holds.
        QVERIFY(QCoro::waitFor(proxy.startProxy(7893, {})));
        QCOMPARE(gsettings("org.gnome.system.proxy", "ignore-hosts"), QStringLiteral("@as []"));

        // Only the mode is switched off; the port of the second start, 7893, stays.
        QVERIFY(QCoro::waitFor(proxy.stopProxy()));
        QCOMPARE(gsettings("org.gnome.system.proxy", "mode"), QStringLiteral("'none'"));
        QCOMPARE(gsettings("org.gnome.system.proxy.http", "port"), QStringLiteral("7893"));
    }

    void kdeSettingsAreWrittenAndSwitchedOff()
    {
        if (QStandardPaths::findExecutable("kwriteconfig5").isEmpty()) QSKIP("kwriteconfig5 is not installed");
        // The blank in the path shows that the file name reaches the tool as one argument.
        const QString home = qEnvironmentVariable("HOME") + "/kde home";
        QDir().mkpath(home + "/.config");
        Proxy proxy([home] {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_CURRENT_DESKTOP", "KDE");
            env.insert("HOME", home);
            return env;
        });
        QVERIFY(QCoro::waitFor(proxy.startProxy(7892, {"localhost", "*.lan"})));
        const QString file = home + "/.config/kioslaverc";
        QCOMPARE(kread(file, "ProxyType"), QStringLiteral("1"));
        QCOMPARE(kread(file, "NoProxyFor"), QStringLiteral("localhost,*.lan"));
        QCOMPARE(kread(file, "httpProxy"), QStringLiteral("http://127.0.0.1:7892"));
        QCOMPARE(kread(file, "httpsProxy"), QStringLiteral("https://127.0.0.1:7892"));
        QCOMPARE(kread(file, "socksProxy"), QStringLiteral("socks://127.0.0.1:7892"));

        // The stop turns ProxyType from 1 to 0 and leaves the addresses in place.
        QVERIFY(QCoro::waitFor(proxy.stopProxy()));
        QCOMPARE(kread(file, "ProxyType"), QStringLiteral("0"));
        QCOMPARE(kread(file, "httpProxy"), QStringLiteral("http://127.0.0.1:7892"));
    }

    // A start and at once a stop, the stop not waiting for the start (Stop
    // pressed as the proxy came up): the desktop ends switched off, every
    // time.
    void startThenStopEndsSwitchedOff_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("tool");
        QTest::newRow("GNOME") << "GNOME" << "gsettings";
        QTest::newRow("KDE") << "KDE" << "kwriteconfig5";
    }
    void startThenStopEndsSwitchedOff()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, tool);
        if (QStandardPaths::findExecutable(tool).isEmpty()) QSKIP(qPrintable(tool + " is not installed"));
        const QString home = qEnvironmentVariable("HOME") + "/start then stop";
        QDir().mkpath(home + "/.config");
        Proxy proxy([home, desktop] {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_CURRENT_DESKTOP", desktop);
            env.insert("HOME", home);
            return env;
        });
        for (int round = 0; round < 10; ++round) {
            // A QCoro task begins running when it is called, so the stop is asked for while the
            // start is still in progress.
            QCoro::Task<ProxyOutcome> start = proxy.startProxy(7892, {"localhost"});
            QCoro::Task<ProxyOutcome> stop = proxy.stopProxy();
            // The start's outcome is not checked, as the stop may have overtaken it.
            QCoro::waitFor(std::move(start));
            QVERIFY(QCoro::waitFor(std::move(stop)));
            if (desktop == "KDE")
                QCOMPARE(kread(home + "/.config/kioslaverc", "ProxyType"), QStringLiteral("0"));
            else
                QCOMPARE(gsettings("org.gnome.system.proxy", "mode"), QStringLiteral("'none'"));
        }
    }

private:
    static QString output(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        // Also false when the program could not be started. The marker matches no expected value,
        // so the comparison fails and shows it.
        if (!process.waitForFinished(testsupport::kWaitLimitMs)) return QStringLiteral("<timeout>");
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    static QString gsettings(const QString &schema, const QString &key)
    {
        // Prints GVariant text: strings keep their quotes, as in 'none', and numbers are bare.
        return output("gsettings", {"get", schema, key});
    }
    static QString kread(const QString &file, const QString &key)
    {
        // Prints the plain value, without quotes.
        return output("kreadconfig5", {"--file", file, "--group", "Proxy Settings", "--key", key});
    }
};

DOVRIN_TEST_CORE_MAIN(TestDesktopProxyDbus)
#include "tst_desktop_proxy_dbus.moc"

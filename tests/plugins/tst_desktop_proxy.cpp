#include <QTemporaryDir>

#include "plugins/proxy.h"
#include "support/test_support.h"

using namespace plugins;

namespace {

// Recording stand-in installed under each tool's name, first on PATH: every
// run leaves "run.N" with the tool's name and then one argument per line. A
// file "fail-<tool>" in the log folder makes that tool exit 1.
const char kRecorder[] = "#!/bin/sh\n"
                         "log=\"$FAKE_TOOL_LOG\"\n"
                         "n=$(ls \"$log\" | grep -c '^run\\.')\n"
                         "n=$((n + 1))\n"
                         "{ basename \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$log/run.$n\"\n"
                         "[ -e \"$log/fail-$(basename \"$0\")\" ] && exit 1\n"
                         "exit 0\n";

const QStringList kTools = {"gsettings", "kwriteconfig5", "kwriteconfig6", "dbus-send"};

QProcessEnvironment environment(const QString &home, const QString &desktop, const QString &version = {})
{
    QProcessEnvironment env;
    if (!home.isNull()) env.insert("HOME", home);
    if (!desktop.isNull()) env.insert("XDG_CURRENT_DESKTOP", desktop);
    if (!version.isNull()) env.insert("KDE_SESSION_VERSION", version);
    return env;
}

QStringList cmd(std::initializer_list<QString> parts)
{
    return QStringList(parts);
}

} // namespace

Q_DECLARE_METATYPE(plugins::DesktopKind)

class TestDesktopProxy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QDir root(m_dir->path());
        root.mkpath("bin");
        root.mkpath("log");
        root.mkpath("my home");
        for (const auto &tool : kTools) {
            QFile file(root.filePath("bin/" + tool));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kRecorder);
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_savedPath = qgetenv("PATH");
        qputenv("PATH", root.filePath("bin").toLocal8Bit() + ':' + m_savedPath);
        qputenv("FAKE_TOOL_LOG", root.filePath("log").toLocal8Bit());
        m_home = root.filePath("my home");
    }
    void cleanup() { qputenv("PATH", m_savedPath); }

    void detection_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("version");
        QTest::addColumn<DesktopKind>("expected");
        QTest::newRow("KDE") << "KDE" << QString() << DesktopKind::kde5;
        QTest::newRow("KDE, Plasma 5") << "KDE" << "5" << DesktopKind::kde5;
        QTest::newRow("KDE, Plasma 6") << "KDE" << "6" << DesktopKind::kde6;
        QTest::newRow("contains KDE") << "KDE:plasma" << "6" << DesktopKind::gnome;
        QTest::newRow("lower case") << "kde" << QString() << DesktopKind::gnome;
        QTest::newRow("GNOME") << "GNOME" << QString() << DesktopKind::gnome;
        QTest::newRow("ubuntu:GNOME") << "ubuntu:GNOME" << QString() << DesktopKind::gnome;
        QTest::newRow("unset") << QString() << QString() << DesktopKind::gnome;
    }
    void detection()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, version);
        QFETCH(DesktopKind, expected);
        QCOMPARE(detectDesktop(environment("/h", desktop, version)), expected);
    }

    void ignoreHostsText_data()
    {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QStringList() << "[]";
        QTest::newRow("two") << QStringList{"localhost", "*.lan"} << "['localhost', '*.lan']";
        QTest::newRow("quote and backslash escaped") << QStringList{"a'b", "c\\d"} << "['a\\'b', 'c\\\\d']";
    }
    void ignoreHostsText()
    {
        QFETCH(QStringList, hosts);
        QFETCH(QString, text);
        QCOMPARE(gvariantStringArray(hosts), text);
    }

    void gnomeStartRunsEightCommands()
    {
        Proxy proxy([this] { return environment(m_home, "GNOME"); });
        QVERIFY(QCoro::waitFor(proxy.startProxy(7892, {"localhost", "127.0.0.0/8"})));
        const QString g = "gsettings", s = "set", schema = "org.gnome.system.proxy";
        const QList<QStringList> expected = {
            cmd({g, s, schema, "mode", "manual"}),
            cmd({g, s, schema, "ignore-hosts", "['localhost', '127.0.0.0/8']"}),
            cmd({g, s, schema + ".http", "host", "127.0.0.1"}),
            cmd({g, s, schema + ".http", "port", "7892"}),
            cmd({g, s, schema + ".https", "host", "127.0.0.1"}),
            cmd({g, s, schema + ".https", "port", "7892"}),
            cmd({g, s, schema + ".socks", "host", "127.0.0.1"}),
            cmd({g, s, schema + ".socks", "port", "7892"}),
        };
        QCOMPARE(recorded(), expected);
    }

    void kdeStart_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("tool");
        QTest::newRow("Plasma 5") << "5" << "kwriteconfig5";
        QTest::newRow("Plasma 6") << "6" << "kwriteconfig6";
    }
    void kdeStart()
    {
        QFETCH(QString, version);
        QFETCH(QString, tool);
        Proxy proxy([&] { return environment(m_home, "KDE", version); });
        QVERIFY(QCoro::waitFor(proxy.startProxy(7892, {"localhost", "*.lan"})));
        // The home path has a blank and must arrive as one argument.
        const QStringList head = {tool, "--file", m_home + "/.config/kioslaverc", "--group", "Proxy Settings", "--key"};
        const QList<QStringList> expected = {
            head + QStringList{"ProxyType", "1"},
            head + QStringList{"NoProxyFor", "localhost,*.lan"},
            head + QStringList{"httpProxy", "http://127.0.0.1:7892"},
            head + QStringList{"httpsProxy", "https://127.0.0.1:7892"},
            head + QStringList{"socksProxy", "socks://127.0.0.1:7892"},
            kioReparse(),
        };
        QCOMPARE(recorded(), expected);
    }

    void kdeEmptyBypassIsAnEmptyValue()
    {
        Proxy proxy([this] { return environment(m_home, "KDE"); });
        QVERIFY(QCoro::waitFor(proxy.startProxy(1, {})));
        const auto runs = recorded();
        QCOMPARE(runs.at(1).mid(6), (QStringList{"NoProxyFor", ""}));
    }

    void stopRunsOnlyTheSwitch_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::newRow("GNOME") << "GNOME"
                               << QList<QStringList>{cmd({"gsettings", "set", "org.gnome.system.proxy", "mode", "none"})};
        QTest::newRow("KDE") << "KDE"
                             << QList<QStringList>{cmd({"kwriteconfig5", "--file", "HOME/.config/kioslaverc", "--group",
                                                        "Proxy Settings", "--key", "ProxyType", "0"}),
                                                   kioReparse()};
    }
    void stopRunsOnlyTheSwitch()
    {
        QFETCH(QString, desktop);
        QFETCH(QList<QStringList>, expected);
        for (auto &command : expected) command.replaceInStrings("HOME", m_home);
        Proxy proxy([&] { return environment(m_home, desktop); });
        QVERIFY(QCoro::waitFor(proxy.stopProxy()));
        QCOMPARE(recorded(), expected);
    }

    void withoutHomeNothingRuns()
    {
        Proxy proxy([] { return environment(QString(), "GNOME"); });
        QVERIFY(!QCoro::waitFor(proxy.startProxy(7892, {})));
        QVERIFY(!QCoro::waitFor(proxy.stopProxy()));
        QVERIFY(recorded().isEmpty());
    }

    void failingToolStopsTheList()
    {
        touch("log/fail-gsettings");
        Proxy proxy([this] { return environment(m_home, "GNOME"); });
        QVERIFY(!QCoro::waitFor(proxy.startProxy(7892, {})));
        QCOMPARE(recorded().size(), 1);
    }

    void failingNotificationIsReported()
    {
        touch("log/fail-dbus-send");
        Proxy proxy([this] { return environment(m_home, "KDE"); });
        QVERIFY(!QCoro::waitFor(proxy.stopProxy()));
    }

    void missingToolIsAFailure()
    {
        QFile::remove(m_dir->filePath("bin/kwriteconfig6"));
        qputenv("PATH", m_dir->filePath("bin").toLocal8Bit());
        Proxy proxy([this] { return environment(m_home, "KDE", "6"); });
        QVERIFY(!QCoro::waitFor(proxy.startProxy(7892, {})));
        QVERIFY(recorded().isEmpty());
    }

    // Wishes in quick succession, each started without waiting as the proxy
    // manager does (a start that completes as the core goes down, Stop
    // pressed at once): the tool runs never overlap, a wish overtaken before
    // its run began is not run, and the last wish is what the desktop keeps.
    void quickWishesLandInOrder_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("wishes");  // "start PORT" or "stop"
        QTest::addColumn<QList<bool>>("ran");
        QTest::newRow("GNOME: start, stop") << "GNOME" << QStringList{"start 7892", "stop"} << QList<bool>{true, true};
        QTest::newRow("KDE: start, stop") << "KDE" << QStringList{"start 7892", "stop"} << QList<bool>{true, true};
        QTest::newRow("start, stop, start, stop: the middle two overtaken")
            << "GNOME" << QStringList{"start 7892", "stop", "start 7892", "stop"} << QList<bool>{true, false, false, true};
        QTest::newRow("stop, start on a new port")
            << "GNOME" << QStringList{"stop", "start 7893"} << QList<bool>{true, true};
        QTest::newRow("start, stop, start: the stop overtaken")
            << "KDE" << QStringList{"start 7892", "stop", "start 7893"} << QList<bool>{true, false, true};
    }
    void quickWishesLandInOrder()
    {
        QFETCH(QString, desktop);
        QFETCH(QStringList, wishes);
        QFETCH(QList<bool>, ran);
        const DesktopKind kind = detectDesktop(environment(m_home, desktop));
        QList<QStringList> expected;
        for (qsizetype i = 0; i < wishes.size(); ++i) {
            if (!ran[i]) continue;
            const QStringList words = wishes[i].split(' ');
            const auto commands = words[0] == "stop" ? stopProxyCommands(kind, m_home)
                                                     : startProxyCommands(kind, m_home, words[1].toInt(), {"localhost"});
            for (const auto &command : commands) expected << QStringList{command.program} + command.arguments;
        }
        // The order must hold every time, not by luck of the scheduler.
        for (int round = 0; round < 10; ++round) {
            clearRecords();
            Proxy proxy([&] { return environment(m_home, desktop); });
            std::vector<QCoro::Task<bool>> runs;
            for (const QString &wish : wishes) {
                const QStringList words = wish.split(' ');
                if (words[0] == "stop")
                    runs.push_back(proxy.stopProxy());
                else
                    runs.push_back(proxy.startProxy(words[1].toInt(), {"localhost"}));
            }
            QList<bool> results;
            for (auto &run : runs) results << QCoro::waitFor(std::move(run));
            QCOMPARE(proxy.running(), 0);
            QCOMPARE(results, ran);
            QCOMPARE(recorded(), expected);
        }
    }

private:
    void clearRecords()
    {
        QDir log(m_dir->filePath("log"));
        for (const QString &name : log.entryList({"run.*"}, QDir::Files)) log.remove(name);
    }
    static QStringList kioReparse()
    {
        return {"dbus-send", "--type=signal", "/KIO/Scheduler", "org.kde.KIO.Scheduler.reparseSlaveConfiguration",
                "string:"};
    }
    void touch(const QString &name)
    {
        QFile file(m_dir->filePath(name));
        file.open(QIODevice::WriteOnly);
    }
    QList<QStringList> recorded() const
    {
        QList<QStringList> runs;
        for (int n = 1;; ++n) {
            QFile file(m_dir->filePath(QStringLiteral("log/run.%1").arg(n)));
            if (!file.open(QIODevice::ReadOnly)) break;
            QString text = QString::fromUtf8(file.readAll());
            text.chop(1);
            runs << text.split('\n');
        }
        return runs;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_savedPath;
    QString m_home;
};

DOVRIN_TEST_CORE_MAIN(TestDesktopProxy)
#include "tst_desktop_proxy.moc"

#include <QScopeGuard>
#include <QTemporaryDir>

#include "common/file_write.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "plugins/proxy.h"
#include "support/test_support.h"
#include "support/gsettings_schemas.h"
#include "support/tool_recorder.h"

using namespace plugins;

namespace {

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
        AppLocalizations::load(l10n::Locale{QStringLiteral("en"), {}, std::nullopt});
        m_dir.reset(new QTemporaryDir);
        QDir(m_dir->path()).mkpath("my home");
        m_home = m_dir->filePath("my home");
        m_tools.reset(new testsupport::ToolRecorder);
        QVERIFY(m_tools->isValid());
    }
    void cleanup() { m_tools.reset(); }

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

    // A stop undoes only what this application set: the switch alone
    // (host, port and bypass list stay), and nothing at all where it set
    // nothing, so the user's own setting is left as it is.
    void stopUndoesOnlyWhatWasSet_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QList<QStringList>>("expected");
        const QList<QStringList> gnome{cmd({"gsettings", "set", "org.gnome.system.proxy", "mode", "none"})};
        const QList<QStringList> kde{cmd({"kwriteconfig5", "--file", "HOME/.config/kioslaverc", "--group",
                                          "Proxy Settings", "--key", "ProxyType", "0"}),
                                     kioReparse()};
        QTest::newRow("GNOME, set") << "GNOME" << true << gnome;
        QTest::newRow("KDE, set") << "KDE" << true << kde;
        QTest::newRow("GNOME, nothing set") << "GNOME" << false << QList<QStringList>{};
        QTest::newRow("KDE, nothing set") << "KDE" << false << QList<QStringList>{};
    }
    void stopUndoesOnlyWhatWasSet()
    {
        QFETCH(QString, desktop);
        QFETCH(bool, set);
        QFETCH(QList<QStringList>, expected);
        for (auto &command : expected) command.replaceInStrings("HOME", m_home);
        Proxy proxy([&] { return environment(m_home, desktop); });
        if (set) QVERIFY(QCoro::waitFor(proxy.startProxy(7892, {})));
        m_tools->clearRuns();
        QVERIFY(QCoro::waitFor(proxy.stopProxy()));
        QCOMPARE(recorded(), expected);
        QCOMPARE(proxy.leftSet(), QString());
    }

    void withoutHomeNothingRuns()
    {
        Proxy proxy([] { return environment(QString(), "GNOME"); });
        QVERIFY(!QCoro::waitFor(proxy.startProxy(7892, {})));
        QVERIFY(!QCoro::waitFor(proxy.stopProxy()));
        QVERIFY(recorded().isEmpty());
    }

    // A tool that ends with another status is a failure and the list goes
    // on; one that cannot be started ends it. Each failure names the tool.
    void toolFailures_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("failing");  // "fail TOOL" or "remove TOOL"
        QTest::addColumn<bool>("start");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QStringList>("reasons");
        // Its schema list is asked after the first failure (see unwritableDesktop).
        QTest::newRow("gsettings exits 1: every command still runs, each told")
            << "GNOME" << QString() << "fail gsettings" << true << 9
            << QStringList(8, "gsettings ended with status 1: gsettings: told to fail");
        QTest::newRow("the KIO notification exits 1 on a stop")
            << "KDE" << QString() << "fail dbus-send" << false << 2
            << QStringList{"dbus-send ended with status 1: dbus-send: told to fail"};
        QTest::newRow("the KIO notification exits 1 after a full start")
            << "KDE" << "6" << "fail dbus-send" << true << 6
            << QStringList{"dbus-send ended with status 1: dbus-send: told to fail"};
        QTest::newRow("kwriteconfig6 missing: nothing more runs")
            << "KDE" << "6" << "remove kwriteconfig6" << true << 0
            << QStringList{"kwriteconfig6 could not be started"};
        QTest::newRow("gsettings missing on a stop")
            << "GNOME" << QString() << "remove gsettings" << false << 0
            << QStringList{"gsettings could not be started"};
    }
    void toolFailures()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, version);
        QFETCH(QString, failing);
        QFETCH(bool, start);
        QFETCH(int, runs);
        QFETCH(QStringList, reasons);
        Proxy proxy([&] { return environment(m_home, desktop, version); });
        // A stop has something to undo.
        if (!start) QVERIFY(QCoro::waitFor(proxy.startProxy(7892, {})));
        m_tools->clearRuns();
        const QStringList how = failing.split(' ');
        if (how[0] == "fail")
            m_tools->failOn(how[1]);
        else
            m_tools->remove(how[1]);
        const ProxyOutcome outcome = QCoro::waitFor(start ? proxy.startProxy(7892, {}) : proxy.stopProxy());
        QVERIFY(!outcome.succeeded());
        QVERIFY(!outcome.overtaken);
        QCOMPARE(m_tools->runs().size(), runs);
        QStringList told;
        for (const auto &failure : outcome.failures) {
            QVERIFY(failure.reason.startsWith(failure.program + ' '));
            QCOMPARE(failure.started, how[0] == "fail");
            told << failure.reason;
        }
        QCOMPARE(told, reasons);
    }

    // A desktop whose proxy settings cannot be written at all is told apart
    // from a tool that failed: the writing tool missing, or gsettings without
    // the proxy schema (asked in its list of schemas, which no language
    // changes). Nothing more is tried then.
    void unwritableDesktop_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("fault");  // "remove TOOL", "fail TOOL", "schema-less" or "no schemas"
        QTest::addColumn<bool>("unwritable");
        QTest::addColumn<QList<QStringList>>("runs");
        const QStringList mode{"gsettings", "set", "org.gnome.system.proxy", "mode", "manual"};
        const QStringList schemas{"gsettings", "list-schemas"};
        QTest::newRow("XFCE, gsettings without the proxy schema")
            << "XFCE" << "schema-less" << true << QList<QStringList>{mode, schemas};
        QTest::newRow("no desktop named, gsettings missing") << QString() << "remove gsettings" << true << QList<QStringList>{};
        QTest::newRow("KDE, kwriteconfig5 missing") << "KDE" << "remove kwriteconfig5" << true << QList<QStringList>{};
        // Every command fails alike, the schema list too: nothing says the
        // schema is missing, so each failure is told as it is.
        QTest::newRow("gsettings without any schema") << "GNOME" << "no schemas" << false << QList<QStringList>{};
        QTest::newRow("gsettings exits 1, its schema there") << "GNOME" << "fail gsettings" << false << QList<QStringList>{};
        // The settings were written; only KIO was not told.
        QTest::newRow("KDE, dbus-send missing") << "KDE" << "remove dbus-send" << false << QList<QStringList>{};
    }
    void unwritableDesktop()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, fault);
        QFETCH(bool, unwritable);
        QFETCH(QList<QStringList>, runs);
        std::unique_ptr<testsupport::SchemaLessGsettings> schemas;
        const QStringList how = fault.split(' ');
        if (how[0] == "remove") m_tools->remove(how[1]);
        if (how[0] == "fail") m_tools->failOn(how[1]);
        if (how[0] == "schema-less" || how[0] == "no") {
            using Kind = testsupport::SchemaLessGsettings::Kind;
            schemas = std::make_unique<testsupport::SchemaLessGsettings>(how[0] == "no" ? Kind::noSchemas : Kind::otherSchemaOnly);
            if (!schemas->why().isEmpty()) QSKIP(qPrintable(schemas->why()));
            m_tools->passThrough();
        }
        Proxy proxy([&] { return environment(m_home, desktop); });
        const ProxyOutcome outcome = QCoro::waitFor(proxy.startProxy(7892, {}));
        QVERIFY(!outcome.succeeded());
        QCOMPARE(outcome.unwritable, unwritable);
        QVERIFY(!outcome.failures.isEmpty());
        if (unwritable) {
            QCOMPARE(outcome.failures.size(), 1);
            QCOMPARE(m_tools->runs(), runs);
        }
        // A stop says nothing of the kind.
        QVERIFY(!QCoro::waitFor(proxy.stopProxy()).unwritable);
    }

    // What the desktop holds of this application's is remembered in a file,
    // with the desktop it was set on, from before a start's first command
    // until a stop clears it: a run that ends without clearing it (killed,
    // or its clear failed) leaves it for the next launch, whose stop learns
    // it was set and clears it with the tool of that desktop. A start that
    // wrote nothing leaves what was remembered before. The file is written
    // whole or not at all.
    void recordFollowsWhatTheDesktopHolds_data()
    {
        QTest::addColumn<QString>("left");  // the record an earlier run left
        // "start PORT", "stop", "fail TOOL", "remove TOOL", "launch", "desktop NAME"
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("stops");  // what each stop learns was left set
        QTest::addColumn<QString>("set");        // afterwards
        QTest::addColumn<QString>("file");       // afterwards
        const QString at7892 = "127.0.0.1:7892";
        QTest::newRow("a stop that succeeds forgets")
            << QString() << QStringList{"start 7892", "stop", "stop"} << QStringList{at7892, ""} << QString() << QString();
        QTest::newRow("a clear that failed is cleared at the next launch")
            << QString() << QStringList{"start 7892", "fail gsettings", "stop", "launch", "stop"}
            << QStringList{at7892, at7892} << QString() << QString();
        QTest::newRow("a clear that fails again stays remembered")
            << QString() << QStringList{"start 7892", "fail gsettings", "stop", "launch", "fail gsettings", "stop"}
            << QStringList{at7892, at7892} << at7892 << "gnome 127.0.0.1:7892";
        QTest::newRow("a start on a new port remembers that one")
            << QString() << QStringList{"start 7892", "start 7893"} << QStringList{} << "127.0.0.1:7893"
            << "gnome 127.0.0.1:7893";
        QTest::newRow("a start that wrote nothing")
            << QString() << QStringList{"fail gsettings", "start 7892", "stop"} << QStringList{""} << QString()
            << QString();
        QTest::newRow("a start that wrote nothing keeps an earlier run's")
            << "127.0.0.1:7893" << QStringList{"fail gsettings", "start 7892", "stop"} << QStringList{"127.0.0.1:7893"}
            << "127.0.0.1:7893" << "127.0.0.1:7893";
        QTest::newRow("a start where gsettings is missing")
            << QString() << QStringList{"remove gsettings", "start 7892", "stop"} << QStringList{""} << QString()
            << QString();
        QTest::newRow("set on KDE, cleared after a launch on GNOME")
            << QString() << QStringList{"desktop KDE", "start 7892", "launch", "desktop GNOME", "stop", "stop"}
            << QStringList{at7892, ""} << QString() << QString();
        QTest::newRow("set on KDE and on GNOME, only KDE's clear fails")
            << QString()
            << QStringList{"desktop KDE", "start 7892", "launch", "desktop GNOME", "start 7893", "fail kwriteconfig5",
                           "stop"}
            << QStringList{"127.0.0.1:7892, 127.0.0.1:7893"} << at7892 << "kde5 127.0.0.1:7892";
    }
    void recordFollowsWhatTheDesktopHolds()
    {
        QFETCH(QString, left);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, stops);
        QFETCH(QString, set);
        QFETCH(QString, file);
        const QString path = m_dir->filePath("system_proxy_set");
        if (!left.isEmpty()) {
            QFile record(path);
            QVERIFY(record.open(QIODevice::WriteOnly));
            record.write(left.toUtf8() + '\n');
        }
        QStringList temporaries;
        filewrite::setCreatedHook([&](const QString &temporary) { temporaries << temporary; });
        const auto unhook = qScopeGuard([] { filewrite::setCreatedHook({}); });
        QString desktop = "GNOME";
        const auto makeProxy = [&] {
            return std::make_unique<Proxy>([&] { return environment(m_home, desktop); }, [path] { return path; });
        };
        auto proxy = makeProxy();
        QStringList learnt;
        for (const QString &step : steps) {
            const QStringList words = step.split(' ');
            if (words[0] == "fail") m_tools->failOn(words[1]);
            if (words[0] == "remove") m_tools->remove(words[1]);
            if (words[0] == "desktop") desktop = words[1];
            if (words[0] == "start") {
                const int port = words[1].toInt();
                const ProxyOutcome started = QCoro::waitFor(proxy->startProxy(port, {}));
                // Remembered from before the first command on.
                if (started.wrote) QVERIFY2(proxy->leftSet().contains(proxyAddress(port)), qPrintable(proxy->leftSet()));
            }
            if (words[0] == "stop") learnt << QCoro::waitFor(proxy->stopProxy()).leftSet;
            if (words[0] == "launch") {
                proxy = makeProxy();
                // The old one first: it puts back the PATH it found.
                m_tools.reset();
                m_tools = std::make_unique<testsupport::ToolRecorder>();
            }
        }
        QCOMPARE(learnt, stops);
        QCOMPARE(proxy->leftSet(), set);
        QFile record(path);
        QCOMPARE(record.exists(), !file.isEmpty());
        if (record.open(QIODevice::ReadOnly)) QCOMPARE(QString::fromUtf8(record.readAll()).trimmed(), file);
        // Each record went through a temporary file beside it, swapped in whole.
        if (steps.contains("start 7892") && !steps.contains("fail gsettings") && !steps.contains("remove gsettings"))
            QVERIFY2(!temporaries.filter("/.system_proxy_set.").isEmpty(), qPrintable(temporaries.join('|')));
    }

    // The record is read within its limit and only what the application
    // writes is taken from it: a desktop's name and a host:port. Anything
    // else still says that something was set, and is shown as no address.
    void recordIsReadCheckedAndCapped_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("read");  // "DESKTOP ADDRESS" per entry, "-" for none
        QTest::newRow("one desktop") << QByteArray("kde6 127.0.0.1:7892\n") << QStringList{"kde6 127.0.0.1:7892"};
        QTest::newRow("two desktops") << QByteArray("gnome 127.0.0.1:7892\nkde5 127.0.0.1:7893\n")
                                      << QStringList{"gnome 127.0.0.1:7892", "kde5 127.0.0.1:7893"};
        QTest::newRow("the older form: an address alone") << QByteArray("127.0.0.1:7892\n") << QStringList{"- 127.0.0.1:7892"};
        QTest::newRow("blank lines and blanks") << QByteArray("\n  gnome   127.0.0.1:7892  \n\n")
                                                << QStringList{"gnome 127.0.0.1:7892"};
        QTest::newRow("a desktop twice: the first") << QByteArray("gnome 127.0.0.1:1\ngnome 127.0.0.1:2\n")
                                                    << QStringList{"gnome 127.0.0.1:1"};
        QTest::newRow("empty") << QByteArray() << QStringList{"- -"};
        QTest::newRow("a desktop unknown here") << QByteArray("cosmic 127.0.0.1:7892\n") << QStringList{"- 127.0.0.1:7892"};
        QTest::newRow("markup for an address") << QByteArray("gnome <b>here</b>:80\n") << QStringList{"gnome -"};
        QTest::newRow("no port") << QByteArray("gnome 127.0.0.1\n") << QStringList{"gnome -"};
        QTest::newRow("port 0") << QByteArray("gnome 127.0.0.1:0\n") << QStringList{"gnome -"};
        QTest::newRow("port past 65535") << QByteArray("gnome 127.0.0.1:65536\n") << QStringList{"gnome -"};
        QTest::newRow("a part past 255") << QByteArray("gnome 127.0.0.256:7892\n") << QStringList{"gnome -"};
        QTest::newRow("three words") << QByteArray("gnome 127.0.0.1:7892 more\n") << QStringList{"- -"};
        QTest::newRow("binary") << QByteArray("\x01\xff\xfe:\x00", 5) << QStringList{"- -"};
        QTest::newRow("past its size") << (QByteArray("gnome 127.0.0.1:7892\n") + QByteArray(kProxyRecordLimit, ' '))
                                       << QStringList{"- -"};
    }
    void recordIsReadCheckedAndCapped()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, read);
        QStringList got;
        for (const SetProxy &s : parseProxyRecord(text))
            got << (s.desktop ? desktopKindName(*s.desktop) : QStringLiteral("-")) + QLatin1Char(' ')
                       + (s.address.isEmpty() ? QStringLiteral("-") : s.address);
        QCOMPARE(got, read);
        // Through a file as well, however long.
        const QString path = m_dir->filePath("record");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text + QByteArray(text.size() > 100 ? 1 << 20 : 0, 'x'));
        file.close();
        Proxy proxy([this] { return environment(m_home, "GNOME"); }, [path] { return path; });
        QCOMPARE(proxy.setOnDesktops().size(), read.size());
    }

    void failingNotificationIsReported()
    {
        m_tools->failOn("dbus-send");
        Proxy proxy([this] { return environment(m_home, "KDE"); });
        // The settings were written; only KIO was not told.
        QVERIFY(!QCoro::waitFor(proxy.startProxy(7892, {})));
        QVERIFY(!QCoro::waitFor(proxy.stopProxy()));
    }

    void missingToolIsAFailure()
    {
        m_tools->remove("kwriteconfig6");
        Proxy proxy([this] { return environment(m_home, "KDE", "6"); });
        QVERIFY(!QCoro::waitFor(proxy.startProxy(7892, {})));
        QVERIFY(recorded().isEmpty());
    }

    // Wishes in quick succession, each started without waiting as the proxy
    // manager does (a start that completes as the core goes down, Stop
    // pressed at once): each later wish ends the run in progress, the tool
    // runs never overlap, and the last wish runs whole and last, so it is
    // what the desktop keeps. At most the first tool of the first wish began
    // before the next wish ended it.
    void quickWishesLandInOrder_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("wishes");  // "start PORT" or "stop"
        QTest::newRow("GNOME: start, stop") << "GNOME" << QStringList{"start 7892", "stop"};
        QTest::newRow("KDE: start, stop") << "KDE" << QStringList{"start 7892", "stop"};
        QTest::newRow("start, stop, start, stop") << "GNOME" << QStringList{"start 7892", "stop", "start 7892", "stop"};
        QTest::newRow("stop, start on a new port") << "GNOME" << QStringList{"stop", "start 7893"};
        QTest::newRow("start, stop, start") << "KDE" << QStringList{"start 7892", "stop", "start 7893"};
    }
    void quickWishesLandInOrder()
    {
        QFETCH(QString, desktop);
        QFETCH(QStringList, wishes);
        const DesktopKind kind = detectDesktop(environment(m_home, desktop));
        const auto commandsOf = [&](const QString &wish) {
            const QStringList words = wish.split(' ');
            const auto commands = words[0] == "stop" ? stopProxyCommands(kind, m_home)
                                                     : startProxyCommands(kind, m_home, words[1].toInt(), {"localhost"});
            QList<QStringList> lines;
            for (const auto &command : commands) lines << QStringList{command.program} + command.arguments;
            return lines;
        };
        const QList<QStringList> last = commandsOf(wishes.last());
        const QStringList firstTool = commandsOf(wishes.first()).first();
        // The order must hold every time, not by luck of the scheduler.
        for (int round = 0; round < 10; ++round) {
            Proxy proxy([&] { return environment(m_home, desktop); });
            // Set already, so a stop has something to undo.
            QVERIFY(QCoro::waitFor(proxy.startProxy(7891, {"localhost"})));
            m_tools->clearRuns();
            std::vector<QCoro::Task<ProxyOutcome>> runs;
            for (const QString &wish : wishes) {
                const QStringList words = wish.split(' ');
                if (words[0] == "stop")
                    runs.push_back(proxy.stopProxy());
                else
                    runs.push_back(proxy.startProxy(words[1].toInt(), {"localhost"}));
            }
            QList<ProxyOutcome> results;
            for (auto &run : runs) results << QCoro::waitFor(std::move(run));
            QCOMPARE(proxy.running(), 0);
            for (qsizetype i = 0; i + 1 < results.size(); ++i) {
                QVERIFY(results[i].overtaken);
                QVERIFY(results[i].failures.isEmpty());
            }
            QVERIFY(results.last().succeeded());
            const QList<QStringList> recorded = m_tools->runs();
            QVERIFY(recorded.size() >= last.size());
            QCOMPARE(recorded.mid(recorded.size() - last.size()), last);
            const QList<QStringList> before = recorded.mid(0, recorded.size() - last.size());
            QVERIFY2(before.size() <= 1, qPrintable(QString::number(before.size())));
            // Killed as it wrote its record, the tool may have left part of it.
            for (const QStringList &partial : before) QVERIFY2(isBeginningOf(partial, firstTool), qPrintable(partial.join('|')));
        }
    }

    // A later call does not wait behind a tool that hangs: it ends the run
    // in progress (its tool killed, not left behind) and lands at once. The
    // clock stands still, so no time limit plays a part.
    void laterCallEndsAHungRun_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("hangOn");  // "TOOL ARGUMENT"
        QTest::addColumn<QString>("later");   // "stop" or "start PORT"
        QTest::addColumn<int>("begun");       // tools of the ended run that began
        QTest::newRow("GNOME: Stop while the start's mode hangs") << "GNOME" << "gsettings manual" << "stop" << 1;
        QTest::newRow("GNOME: Stop while the start's port hangs") << "GNOME" << "gsettings port" << "stop" << 4;
        QTest::newRow("KDE: Stop while the start's bypass list hangs") << "KDE" << "kwriteconfig5 NoProxyFor" << "stop" << 2;
        QTest::newRow("GNOME: a new port while the start hangs") << "GNOME" << "gsettings 7892" << "start 7893" << 4;
    }
    void laterCallEndsAHungRun()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, hangOn);
        QFETCH(QString, later);
        QFETCH(int, begun);
        ManualTimeScope time;
        const QStringList hang = hangOn.split(' ');
        m_tools->hangOn(hang[0], hang[1]);
        Proxy proxy([&] { return environment(m_home, desktop); });
        std::optional<ProxyOutcome> first, second;
        QObject heard;  // a late answer after the test ended goes nowhere
        QCoro::connect(proxy.startProxy(7892, {"localhost"}), &heard, [&](const ProxyOutcome &o) { first = o; });
        QTRY_COMPARE(m_tools->hung().size(), 1);
        const qint64 hungTool = m_tools->hung().first();
        QCOMPARE(m_tools->runs().size(), begun);

        const QStringList words = later.split(' ');
        auto laterRun = words[0] == "stop" ? proxy.stopProxy() : proxy.startProxy(words[1].toInt(), {"localhost"});
        QCoro::connect(std::move(laterRun), &heard, [&](const ProxyOutcome &o) { second = o; });
        QTRY_VERIFY(second.has_value());
        QVERIFY2(second->succeeded(), qPrintable(second->failures.isEmpty() ? QString() : second->failures.first().reason));
        QVERIFY(first.has_value());
        QVERIFY(first->overtaken);
        QVERIFY(first->failures.isEmpty());
        QVERIFY(testsupport::processGone(hungTool));
        const DesktopKind kind = detectDesktop(environment(m_home, desktop));
        const auto commands = words[0] == "stop" ? stopProxyCommands(kind, m_home)
                                                 : startProxyCommands(kind, m_home, words[1].toInt(), {"localhost"});
        QList<QStringList> landed;
        for (const auto &command : commands) landed << QStringList{command.program} + command.arguments;
        QCOMPARE(m_tools->runs().mid(begun), landed);
        QCOMPARE(proxy.running(), 0);
    }

    // A tool still running at its limit is ended with what it started and
    // counted as failed; the list ends there.
    void toolPastItsLimitIsEnded()
    {
        ManualTimeScope time;
        m_tools->hangOn("gsettings", "ignore-hosts");
        Proxy proxy([&] { return environment(m_home, "GNOME"); });
        std::optional<ProxyOutcome> outcome;
        QObject heard;  // a late answer after the test ended goes nowhere
        QCoro::connect(proxy.startProxy(7892, {}), &heard, [&](const ProxyOutcome &o) { outcome = o; });
        QTRY_COMPARE(m_tools->hung().size(), 1);
        const qint64 hungTool = m_tools->hung().first();
        time.source.advance(Proxy::kToolRunLimitMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!outcome.has_value());
        QVERIFY(!testsupport::processGone(hungTool));
        time.source.advance(1);
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(testsupport::processGone(hungTool));
        QVERIFY(!outcome->succeeded());
        QCOMPARE(outcome->failures.size(), 1);
        QCOMPARE(outcome->failures.first().program, QStringLiteral("gsettings"));
        QCOMPARE(outcome->failures.first().reason, QStringLiteral("gsettings did not finish within 5 s"));
        QCOMPARE(m_tools->runs().size(), 2);
        QCOMPARE(proxy.running(), 0);
    }

private:
    // A record cut short: whole arguments, then the start of the next one.
    static bool isBeginningOf(const QStringList &partial, const QStringList &whole)
    {
        if (partial.size() > whole.size()) return false;
        for (qsizetype i = 0; i + 1 < partial.size(); ++i)
            if (partial[i] != whole[i]) return false;
        return partial.isEmpty() || whole[partial.size() - 1].startsWith(partial.last());
    }
    static QStringList kioReparse()
    {
        return {"dbus-send", "--type=signal", "/KIO/Scheduler", "org.kde.KIO.Scheduler.reparseSlaveConfiguration",
                "string:"};
    }
    QList<QStringList> recorded() const { return m_tools->runs(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testsupport::ToolRecorder> m_tools;
    QString m_home;
};

DOVRIN_TEST_CORE_MAIN(TestDesktopProxy)
#include "tst_desktop_proxy.moc"

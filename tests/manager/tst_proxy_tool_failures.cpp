// The proxy manager over the desktop's settings tools replaced by
// recorders: a start that fails is told once, in the user's language, and
// leaves nothing showing the system proxy as set; a desktop whose proxy
// settings cannot be written is told so. A stop that fails is told only
// where the desktop still holds what this application set, in this run or
// in one that ended without clearing it, and then in a message that stays.
// A start that a Stop ends is no failure.
#include "../providers/state_fixture.h"
#include "support/gsettings_schemas.h"
#include "support/test_support.h"
#include "support/tool_recorder.h"

#include <QTemporaryDir>

#include <cerrno>

#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "manager/shell_managers.h"
#include "plugins/proxy.h"
#include "providers/derived.h"

namespace tst_proxy_tool_failures {

// The recorder's ways to fail, as the rows write them: "remove TOOL",
// "fail TOOL", "hang TOOL ARGUMENT", or "schema-less" / "no schemas" (the
// real gsettings without the proxy schema, or without any).
struct Fault {
    QStringList how;
    std::unique_ptr<testsupport::SchemaLessGsettings> schemas;

    // Empty when in place, else why it cannot be (a reason to skip).
    QString apply(testsupport::ToolRecorder &tools, const QString &fault)
    {
        how = fault.split(' ');
        if (how[0] == "remove") tools.remove(how[1]);
        if (how[0] == "fail") tools.failOn(how[1]);
        if (how[0] == "hang") tools.hangOn(how[1], how[2]);
        if (how[0] == "schema-less" || how[0] == "no") {
            using Kind = testsupport::SchemaLessGsettings::Kind;
            schemas = std::make_unique<testsupport::SchemaLessGsettings>(how[0] == "no" ? Kind::noSchemas
                                                                                        : Kind::otherSchemaOnly);
            tools.passThrough();
            return schemas->why();
        }
        return {};
    }
    bool hangs() const { return !how.isEmpty() && how[0] == "hang"; }
};

QProcessEnvironment desktopEnvironment(const QString &home, const QString &desktop, const QString &version)
{
    QProcessEnvironment env;
    env.insert("HOME", home);
    if (!desktop.isEmpty()) env.insert("XDG_CURRENT_DESKTOP", desktop);
    if (!version.isEmpty()) env.insert("KDE_SESSION_VERSION", version);
    return env;
}

} // namespace tst_proxy_tool_failures

using namespace tst_proxy_tool_failures;

class TestProxyToolFailures : public QObject {
    Q_OBJECT

    QStringList m_notices;
    // Message dialogs, as "title: text".
    QStringList m_messages;
    // The answers to them in turn: true asks to try again; Cancel when none is left.
    QList<bool> m_answers;
    int m_stops = 0;

    ProxyManager::Hooks hooksFor(plugins::Proxy &proxy)
    {
        ProxyManager::Hooks hooks;
        hooks.startProxy = [&proxy](int port, QStringList bypass) { return proxy.startProxy(port, std::move(bypass)); };
        hooks.stopProxy = [this, &proxy] {
            ++m_stops;
            return proxy.stopProxy();
        };
        hooks.showNotifier = [this](QString text) { m_notices << text; };
        hooks.askToRetry = [this](QString title, QString text) -> QCoro::Task<bool> {
            m_messages << title + QStringLiteral(": ") + text;
            co_return !m_answers.isEmpty() && m_answers.takeFirst();
        };
        return hooks;
    }

    static QString readRecord(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).trimmed();
    }

    static void writeRecord(const QString &path, const QString &text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8() + '\n');
    }

    // The manager over a window shown: its launch has asked the plug-in to
    // clear what an earlier run left.
    void launch(testsupport::PaintCounter &window, plugins::Proxy &proxy)
    {
        window.resize(200, 100);
        new ProxyManager(new QWidget, hooksFor(proxy), &window);
        window.show();
        QTRY_COMPARE(m_stops, 1);
        QTRY_COMPARE(proxy.running(), 0);
    }

private Q_SLOTS:
    void init()
    {
        resetState();
        m_notices.clear();
        m_messages.clear();
        m_answers.clear();
        m_stops = 0;
    }
    void cleanup()
    {
        store::Store::instance().flush();
        AppLocalizations::load(l10n::Locale{QStringLiteral("en"), {}, std::nullopt});
    }

    void failuresAreToldOnce_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("fault");  // before the start (see Fault)
        QTest::addColumn<QString>("later");  // once the start ran or hangs
        QTest::addColumn<QString>("then");   // "", "switch off" or "stop"
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("shownSet");  // the system-proxy switch (and tray) afterwards
        const QString unwritableId =
            "Pengaturan proksi desktop ini tidak dapat ditulis, jadi proksi sistem dimatikan. Proksi sistem berfungsi "
            "di GNOME dan KDE; di desktop lain, gunakan TUN atau atur 127.0.0.1:7892 sebagai proksi di setiap program.";
        const QString stillSetEn =
            "System proxy still on: The desktop's proxy settings could not be switched off (%1). Other programs still "
            "send their connections to 127.0.0.1:7892, and while the proxy is stopped they cannot reach the network. "
            "Switch the proxy off in your desktop's network settings, or start the proxy again. The application tries "
            "again when it quits and when it next starts.";
        QTest::newRow("Plasma 6 without kwriteconfig6")
            << "KDE" << "6" << "id" << "remove kwriteconfig6" << "" << "" << QStringList{unwritableId} << QStringList{}
            << false;
        QTest::newRow("XFCE with a gsettings without the proxy schema")
            << "XFCE" << "" << "id" << "schema-less" << "" << "" << QStringList{unwritableId} << QStringList{} << false;
        QTest::newRow("sway without gsettings")
            << "sway" << "" << "en" << "remove gsettings" << "" << ""
            << QStringList{"This desktop's proxy settings could not be written, so the system proxy is off. It works on "
                           "GNOME and KDE; elsewhere, use TUN or set 127.0.0.1:7892 as the proxy in each program."}
            << QStringList{} << false;
        // Nothing was written, so the stop that follows is not told either.
        QTest::newRow("gsettings exits 1 on every command")
            << "GNOME" << "" << "en" << "fail gsettings" << "" << ""
            << QStringList{"The system proxy was not set: gsettings ended with status 1: gsettings: told to fail"}
            << QStringList{} << false;
        // The settings were written: the stop after the failed start fails
        // alike, and the desktop is left pointing at the proxy.
        QTest::newRow("the KIO notification exits 1")
            << "KDE" << "5" << "ja" << "fail dbus-send" << "" << ""
            << QStringList{"システムプロキシを設定できませんでした: dbus-send はステータス 1 で終了しました: dbus-send: told to fail"}
            << QStringList{"システムプロキシがオンのままです: デスクトップのプロキシ設定をオフにできませんでした（dbus-send "
                           "はステータス 1 で終了しました: dbus-send: told to fail）。ほかのプログラムは今も 127.0.0.1:7892 "
                           "に接続を送っているため、プロキシが停止している間はネットワークにつながりません。デスクトップの"
                           "ネットワーク設定でプロキシをオフにするか、プロキシをもう一度開始してください。アプリは終了時と"
                           "次回の起動時にもう一度試します。"}
            << false;
        QTest::newRow("a start that hangs, and its stop fails")
            << "KDE" << "5" << "en" << "hang kwriteconfig5 NoProxyFor" << "fail kwriteconfig5" << ""
            << QStringList{"The system proxy was not set: kwriteconfig5 did not finish within 5 s"}
            << QStringList{stillSetEn.arg("kwriteconfig5 ended with status 1: kwriteconfig5: told to fail")} << false;
        QTest::newRow("switched off while gsettings fails")
            << "GNOME" << "" << "en" << "" << "fail gsettings" << "switch off" << QStringList{}
            << QStringList{stillSetEn.arg("gsettings ended with status 1: gsettings: told to fail")} << false;
        QTest::newRow("KDE 5, Stop while kwriteconfig5 hangs")
            << "KDE" << "5" << "id" << "" << "hang kwriteconfig5 0" << "stop" << QStringList{}
            << QStringList{"Proksi sistem masih aktif: Pengaturan proksi desktop tidak dapat dimatikan (kwriteconfig5 "
                           "tidak selesai dalam 5 detik). Program lain masih mengirim koneksinya ke 127.0.0.1:7892, dan "
                           "selama proksi berhenti program tersebut tidak dapat terhubung ke jaringan. Matikan proksi di "
                           "pengaturan jaringan desktop Anda, atau jalankan proksi lagi. Aplikasi akan mencoba lagi saat "
                           "ditutup dan saat dibuka berikutnya."}
            << true;
        QTest::newRow("Stop while the start's tool hangs: nothing to tell")
            << "GNOME" << "" << "en" << "hang gsettings manual" << "" << "stop" << QStringList{} << QStringList{} << true;
        // Set all the same, and cleared within this run; a crash would leave
        // it set with nothing to say so at the next launch.
        const QString untracked =
            "The system proxy is on, but the application cannot keep a note of it (%1). Should the application end "
            "without switching the proxy off (a crash, a forced stop), other programs would still send their "
            "connections to 127.0.0.1:7892 and could not reach the network: then switch the proxy off in your "
            "desktop's network settings.";
        QTest::newRow("a record that cannot be written, then a stop")
            << "GNOME" << "" << "en" << "unrecordable" << "" << "stop"
            << QStringList{untracked.arg(qt_error_string(ENOTDIR))} << QStringList{} << true;
        // Told once: a start on a new port adds nothing.
        QTest::newRow("KDE 6, a record that cannot be written, then a new port")
            << "KDE" << "6" << "en" << "unrecordable" << "" << "new port"
            << QStringList{untracked.arg(qt_error_string(ENOTDIR))} << QStringList{} << true;
    }
    void failuresAreToldOnce()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, version);
        QFETCH(QString, language);
        QFETCH(QString, fault);
        QFETCH(QString, later);
        QFETCH(QString, then);
        QFETCH(QStringList, told);
        QFETCH(QStringList, messages);
        QFETCH(bool, shownSet);
        AppLocalizations::load(l10n::Locale{language, {}, std::nullopt});
        ManualTimeScope time;
        QTemporaryDir home;
        testsupport::ToolRecorder tools;
        QVERIFY(tools.isValid());
        // A record that cannot be written: its folder is a plain file,
        // which stops root too.
        const bool unrecordable = fault == "unrecordable";
        const QString record = home.filePath(unrecordable ? "file/record" : "record");
        if (unrecordable) writeRecord(home.filePath("file"), "not a folder");
        const auto environment = [&] { return desktopEnvironment(home.path(), desktop, version); };
        plugins::Proxy proxy(environment, [record] { return record; });
        testsupport::PaintCounter window;
        launch(window, proxy);
        // Nothing was set: nothing to switch off.
        QCOMPARE(tools.runs(), QList<QStringList>());
        QCOMPARE(m_notices, QStringList());

        Fault before;
        if (!fault.isEmpty() && !unrecordable) {
            const QString why = before.apply(tools, fault);
            if (!why.isEmpty()) QSKIP(qPrintable(why));
        }
        runTimeProvider.set(1000);
        if (before.hangs()) {
            QTRY_COMPARE(tools.hung().size(), 1);
        } else {
            QTRY_COMPARE(proxy.running(), 0);
        }
        // A start that ran whole is remembered, with its desktop, before
        // anything else happens.
        const plugins::DesktopKind kind = plugins::detectDesktop(environment());
        if (fault.isEmpty())
            QCOMPARE(readRecord(record), plugins::desktopKindName(kind) + QStringLiteral(" 127.0.0.1:7892"));
        Fault after;
        if (!later.isEmpty()) after.apply(tools, later);
        if (then == "switch off")
            networkSettingProvider.update([](const NetworkProps &n) { return n.with(&NetworkProps::systemProxy, false); });
        if (then == "stop") runTimeProvider.set(std::nullopt);
        if (then == "new port") {
            patchClashConfigProvider.update([](const ClashConfig &c) { return c.with(&ClashConfig::mixedPort, 7893); });
            // The new start's last command: KIO told to read its settings again.
            QTRY_COMPARE(tools.runs().count(QStringList{"dbus-send", "--type=signal", "/KIO/Scheduler",
                                                        "org.kde.KIO.Scheduler.reparseSlaveConfiguration", "string:"}),
                         2);
        }
        // A hung tool is ended at its limit, not before.
        const bool limitEnds = (before.hangs() && then != "stop") || after.hangs();
        if (limitEnds) {
            QTRY_COMPARE(tools.hung().size(), 1);
            time.source.advance(plugins::Proxy::kToolRunLimitMs - 1);
            QCoreApplication::processEvents();
            QCOMPARE(m_notices, QStringList());
            QCOMPARE(m_messages, QStringList());
            time.source.advance(1);
        }
        QTRY_COMPARE(proxy.running(), 0);

        QCOMPARE(m_notices, told);
        QCOMPARE(m_messages, messages);
        QCOMPARE(networkSettingProvider.read().systemProxy, shownSet);
        QCOMPARE(trayStateProvider.read().systemProxy, shownSet);
        // What the desktop may still hold is remembered for the next try.
        QCOMPARE(QFileInfo::exists(record), !messages.isEmpty());
        if (then == "stop" && desktop == "GNOME")
            QCOMPARE(tools.runs().last(), (QStringList{"gsettings", "set", "org.gnome.system.proxy", "mode", "none"}));
    }

    // A launch touches the desktop's proxy only where an earlier run left
    // this application's setting (killed, or its clear failed): it clears
    // it with the tool of the desktop it was set on, and when that fails
    // says so in a message that stays, remembering it until a clear
    // succeeds. A user's own setting, a fresh home or one after a clean quit,
    // sees no tool at all, on any desktop.
    void launchClearsOnlyWhatWasLeftSet_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("fault");     // see Fault; "" for none
        QTest::addColumn<QString>("left");      // the record an earlier run left; "clean quit": a run that quit cleanly
        QTest::addColumn<QStringList>("tools"); // the programs the launch runs
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("record");    // afterwards
        const QString stillSet = "Proksi sistem masih aktif: Pengaturan proksi desktop tidak dapat dimatikan (%1). "
                                 "Program lain masih mengirim koneksinya ke %2, dan selama proksi berhenti program "
                                 "tersebut tidak dapat terhubung ke jaringan. Matikan proksi di pengaturan jaringan "
                                 "desktop Anda, atau jalankan proksi lagi. Aplikasi akan mencoba lagi saat ditutup dan "
                                 "saat dibuka berikutnya.";
        const QStringList none;
        const QStringList kde5{"kwriteconfig5", "dbus-send"};
        for (const QString &left : {QString(), QStringLiteral("clean quit")}) {
            const QString when = left.isEmpty() ? " (a fresh home)" : " (after a clean quit)";
            QTest::newRow(qPrintable("GNOME" + when)) << "GNOME" << "" << "" << left << none << none << "";
            QTest::newRow(qPrintable("KDE 5" + when)) << "KDE" << "5" << "" << left << none << none << "";
            QTest::newRow(qPrintable("KDE 6" + when)) << "KDE" << "6" << "" << left << none << none << "";
        }
        QTest::newRow("XFCE, gsettings without the proxy schema")
            << "XFCE" << "" << "schema-less" << "" << none << none << "";
        QTest::newRow("no desktop named, gsettings without any schema")
            << "" << "" << "no schemas" << "" << none << none << "";
        QTest::newRow("GNOME, gsettings fails") << "GNOME" << "" << "fail gsettings" << "" << none << none << "";
        QTest::newRow("GNOME, left set by a run that was killed: cleared")
            << "GNOME" << "" << "" << "gnome 127.0.0.1:7892" << QStringList{"gsettings"} << none << "";
        QTest::newRow("GNOME, left set by a run that was killed, gsettings fails")
            << "GNOME" << "" << "fail gsettings" << "gnome 127.0.0.1:7893" << QStringList{"gsettings"}
            << QStringList{stillSet.arg("gsettings berakhir dengan status 1: gsettings: told to fail", "127.0.0.1:7893")}
            << "gnome 127.0.0.1:7893";
        QTest::newRow("KDE 5, left set, kwriteconfig5 hangs")
            << "KDE" << "5" << "hang kwriteconfig5 0" << "kde5 127.0.0.1:7892" << QStringList{"kwriteconfig5"}
            << QStringList{stillSet.arg("kwriteconfig5 tidak selesai dalam 5 detik", "127.0.0.1:7892")}
            << "kde5 127.0.0.1:7892";
        // The desktop changed between the runs: the setting is cleared where
        // it was made.
        QTest::newRow("set on KDE 5, launched on GNOME") << "GNOME" << "" << "" << "kde5 127.0.0.1:7892" << kde5 << none << "";
        QTest::newRow("set on GNOME, launched on KDE 6")
            << "KDE" << "6" << "" << "gnome 127.0.0.1:7892" << QStringList{"gsettings"} << none << "";
        QTest::newRow("set on KDE 6, launched on GNOME without kwriteconfig6")
            << "GNOME" << "" << "remove kwriteconfig6" << "kde6 127.0.0.1:7892" << none
            << QStringList{stillSet.arg("kwriteconfig6 tidak dapat dijalankan", "127.0.0.1:7892")}
            << "kde6 127.0.0.1:7892";
        QTest::newRow("set on GNOME and on KDE 5, launched on sway")
            << "sway" << "" << "" << "gnome 127.0.0.1:7892\nkde5 127.0.0.1:7893" << QStringList{"gsettings"} + kde5 << none
            << "";
        // A record of the older form names no desktop: this one's tool clears it.
        QTest::newRow("older record, launched on KDE 5")
            << "KDE" << "5" << "" << "127.0.0.1:7892" << kde5 << none << "";
        QTest::newRow("older record, gsettings fails")
            << "GNOME" << "" << "fail gsettings" << "127.0.0.1:7893" << QStringList{"gsettings"}
            << QStringList{stillSet.arg("gsettings berakhir dengan status 1: gsettings: told to fail", "127.0.0.1:7893")}
            << "127.0.0.1:7893";
        // What is shown is only an address of the form the application writes.
        QTest::newRow("a record of something else, gsettings fails")
            << "GNOME" << "" << "fail gsettings" << "gnome <b>evil</b>:80" << QStringList{"gsettings"}
            << QStringList{stillSet.arg("gsettings berakhir dengan status 1: gsettings: told to fail", "127.0.0.1")}
            << "gnome <b>evil</b>:80";
        QTest::newRow("a record past its size, gsettings fails")
            << "GNOME" << "" << "fail gsettings" << QString(5000, 'x') << QStringList{"gsettings"}
            << QStringList{stillSet.arg("gsettings berakhir dengan status 1: gsettings: told to fail", "127.0.0.1")}
            << QString(5000, 'x');
    }
    void launchClearsOnlyWhatWasLeftSet()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, version);
        QFETCH(QString, fault);
        QFETCH(QString, left);
        QFETCH(QStringList, tools);
        QFETCH(QStringList, messages);
        QFETCH(QString, record);
        AppLocalizations::load(l10n::Locale{QStringLiteral("id"), {}, std::nullopt});
        ManualTimeScope time;
        QTemporaryDir home;
        testsupport::ToolRecorder recorder;
        QVERIFY(recorder.isValid());
        const QString path = home.filePath("record");
        const auto environment = [&] { return desktopEnvironment(home.path(), desktop, version); };
        if (left == "clean quit") {
            plugins::Proxy earlier(environment, [path] { return path; });
            QVERIFY(QCoro::waitFor(earlier.startProxy(7892, {})));
            QVERIFY(QCoro::waitFor(earlier.stopProxy()));
            QVERIFY(!QFileInfo::exists(path));
            recorder.clearRuns();
        } else if (!left.isEmpty()) {
            writeRecord(path, left);
        }
        Fault broken;
        if (!fault.isEmpty()) {
            const QString why = broken.apply(recorder, fault);
            if (!why.isEmpty()) QSKIP(qPrintable(why));
        }
        plugins::Proxy proxy(environment, [path] { return path; });
        testsupport::PaintCounter window;
        window.resize(200, 100);
        new ProxyManager(new QWidget, hooksFor(proxy), &window);
        window.show();
        QTRY_COMPARE(m_stops, 1);
        if (broken.hangs()) {
            QTRY_COMPARE(recorder.hung().size(), 1);
            time.source.advance(plugins::Proxy::kToolRunLimitMs);
        }
        QTRY_COMPARE(proxy.running(), 0);
        QStringList ran;
        for (const QStringList &run : recorder.runs()) ran << run.first();
        QCOMPARE(ran, tools);
        QCOMPARE(m_notices, QStringList());
        QCOMPARE(m_messages, messages);
        QCOMPARE(readRecord(path), record);
    }

    // The message of a clear that failed offers to try again, and only
    // that does: Cancel closes it, Retry clears again (and tells again
    // while it still fails).
    void retryClearsAgainCancelDoesNot_data()
    {
        QTest::addColumn<QList<bool>>("answers");  // to each message in turn
        QTest::addColumn<int>("fixedAfter");       // the tool works again after this many messages (-1: never)
        QTest::addColumn<int>("clears");           // the clears run
        QTest::addColumn<int>("messages");
        QTest::newRow("Cancel") << QList<bool>{false} << -1 << 1 << 1;
        QTest::newRow("Retry, still failing, then Cancel") << QList<bool>{true, false} << -1 << 2 << 2;
        QTest::newRow("Retry once it works") << QList<bool>{true} << 1 << 2 << 1;
    }
    void retryClearsAgainCancelDoesNot()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(int, fixedAfter);
        QFETCH(int, clears);
        QFETCH(int, messages);
        QTemporaryDir home;
        testsupport::ToolRecorder recorder;
        QVERIFY(recorder.isValid());
        const QString path = home.filePath("record");
        writeRecord(path, "gnome 127.0.0.1:7892");
        recorder.failOn("gsettings");
        m_answers = answers;
        // The tool is mended once the given message is up.
        const int fixAt = fixedAfter;
        plugins::Proxy proxy([&] { return desktopEnvironment(home.path(), "GNOME", {}); }, [path] { return path; });
        testsupport::PaintCounter window;
        ProxyManager::Hooks hooks = hooksFor(proxy);
        const auto ask = hooks.askToRetry;
        hooks.askToRetry = [this, ask, &recorder, fixAt](QString title, QString text) {
            if (m_messages.size() + 1 == fixAt) recorder.mend("gsettings");
            return ask(title, text);
        };
        window.resize(200, 100);
        new ProxyManager(new QWidget, hooks, &window);
        window.show();
        QTRY_COMPARE(recorder.runs().size(), clears);
        QTRY_COMPARE(proxy.running(), 0);
        QTRY_COMPARE(m_messages.size(), messages);
        // The last answer has been acted on: a further clear would have begun in its turn.
        testsupport::turnLoop();
        QCOMPARE(recorder.runs().size(), clears);
        QCOMPARE(QFileInfo::exists(path), fixedAfter < 0);
    }

};

DOVRIN_TEST_MAIN(TestProxyToolFailures)
#include "tst_proxy_tool_failures.moc"

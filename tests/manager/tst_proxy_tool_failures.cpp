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

    ProxyManager::Hooks hooksFor(plugins::Proxy &proxy)
    {
        ProxyManager::Hooks hooks;
        hooks.startProxy = [&proxy](int port, QStringList bypass) { return proxy.startProxy(port, std::move(bypass)); };
        hooks.stopProxy = [&proxy] { return proxy.stopProxy(); };
        hooks.showNotifier = [this](QString text) { m_notices << text; };
        hooks.showMessage = [this](QString title, QString text) -> QCoro::Task<> {
            m_messages << title + QStringLiteral(": ") + text;
            co_return;
        };
        return hooks;
    }

    static QString readRecord(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).trimmed();
    }

private Q_SLOTS:
    void init()
    {
        resetState();
        m_notices.clear();
        m_messages.clear();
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
        const QString record = home.filePath("record");
        const auto environment = [&] { return desktopEnvironment(home.path(), desktop, version); };
        plugins::Proxy proxy(environment, [record] { return record; });
        testsupport::PaintCounter window;
        window.resize(200, 100);
        new ProxyManager(new QWidget, hooksFor(proxy), &window);
        window.show();
        // The stop after the first frame, whole.
        const plugins::DesktopKind kind = plugins::detectDesktop(environment());
        QTRY_COMPARE(tools.runs().size(), plugins::stopProxyCommands(kind, home.path()).size());
        QTRY_COMPARE(proxy.running(), 0);
        QCOMPARE(m_notices, QStringList());

        Fault before;
        if (!fault.isEmpty()) {
            const QString why = before.apply(tools, fault);
            if (!why.isEmpty()) QSKIP(qPrintable(why));
        }
        runTimeProvider.set(1000);
        if (before.hangs()) {
            QTRY_COMPARE(tools.hung().size(), 1);
        } else {
            QTRY_COMPARE(proxy.running(), 0);
        }
        // A start that ran whole is remembered before anything else happens.
        if (fault.isEmpty()) QCOMPARE(readRecord(record), QStringLiteral("127.0.0.1:7892"));
        Fault after;
        if (!later.isEmpty()) after.apply(tools, later);
        if (then == "switch off")
            networkSettingProvider.update([](const NetworkProps &n) { return n.with(&NetworkProps::systemProxy, false); });
        if (then == "stop") runTimeProvider.set(std::nullopt);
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

    // The switch-off at launch says nothing unless the desktop still holds
    // what an earlier run set (killed, or its clear failed): then it is
    // told in a message that stays, and remembered until a clear succeeds.
    void launchTellsOnlyWhatWasLeftSet_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("fault");  // see Fault; "" for none
        QTest::addColumn<QString>("left");   // the record an earlier run left, "" for none
        QTest::addColumn<QStringList>("messages");
        const QString stillSet = "Proksi sistem masih aktif: Pengaturan proksi desktop tidak dapat dimatikan (%1). "
                                 "Program lain masih mengirim koneksinya ke %2, dan selama proksi berhenti program "
                                 "tersebut tidak dapat terhubung ke jaringan. Matikan proksi di pengaturan jaringan "
                                 "desktop Anda, atau jalankan proksi lagi. Aplikasi akan mencoba lagi saat ditutup dan "
                                 "saat dibuka berikutnya.";
        QTest::newRow("XFCE, gsettings without the proxy schema") << "XFCE" << "" << "schema-less" << "" << QStringList{};
        QTest::newRow("sway, gsettings without the proxy schema") << "sway" << "" << "schema-less" << "" << QStringList{};
        QTest::newRow("no desktop named, gsettings without the proxy schema") << "" << "" << "schema-less" << "" << QStringList{};
        QTest::newRow("no desktop named, gsettings without any schema") << "" << "" << "no schemas" << "" << QStringList{};
        QTest::newRow("KDE 5, kwriteconfig5 hangs") << "KDE" << "5" << "hang kwriteconfig5 0" << "" << QStringList{};
        QTest::newRow("GNOME, gsettings fails") << "GNOME" << "" << "fail gsettings" << "" << QStringList{};
        QTest::newRow("GNOME, left set by a run that was killed: cleared")
            << "GNOME" << "" << "" << "127.0.0.1:7892" << QStringList{};
        QTest::newRow("GNOME, left set by a run that was killed, gsettings fails")
            << "GNOME" << "" << "fail gsettings" << "127.0.0.1:7893"
            << QStringList{stillSet.arg("gsettings berakhir dengan status 1: gsettings: told to fail", "127.0.0.1:7893")};
        QTest::newRow("KDE 5, left set, kwriteconfig5 hangs")
            << "KDE" << "5" << "hang kwriteconfig5 0" << "127.0.0.1:7892"
            << QStringList{stillSet.arg("kwriteconfig5 tidak selesai dalam 5 detik", "127.0.0.1:7892")};
    }
    void launchTellsOnlyWhatWasLeftSet()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, version);
        QFETCH(QString, fault);
        QFETCH(QString, left);
        QFETCH(QStringList, messages);
        AppLocalizations::load(l10n::Locale{QStringLiteral("id"), {}, std::nullopt});
        ManualTimeScope time;
        QTemporaryDir home;
        testsupport::ToolRecorder tools;
        QVERIFY(tools.isValid());
        Fault broken;
        if (!fault.isEmpty()) {
            const QString why = broken.apply(tools, fault);
            if (!why.isEmpty()) QSKIP(qPrintable(why));
        }
        const QString record = home.filePath("record");
        if (!left.isEmpty()) {
            QFile file(record);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(left.toUtf8() + '\n');
        }
        plugins::Proxy proxy([&] { return desktopEnvironment(home.path(), desktop, version); }, [record] { return record; });
        testsupport::PaintCounter window;
        window.resize(200, 100);
        new ProxyManager(new QWidget, hooksFor(proxy), &window);
        window.show();
        QTRY_VERIFY(!tools.runs().isEmpty());
        if (broken.hangs()) {
            QTRY_COMPARE(tools.hung().size(), 1);
            time.source.advance(plugins::Proxy::kToolRunLimitMs);
        }
        QTRY_COMPARE(proxy.running(), 0);
        QCOMPARE(tools.runs().first().mid(0, 2), (QStringList{kdeOr(desktop, "kwriteconfig5", "gsettings"), kdeOr(desktop, "--file", "set")}));
        QCOMPARE(m_notices, QStringList());
        QCOMPARE(m_messages, messages);
        QCOMPARE(readRecord(record), messages.isEmpty() ? QString() : left);
    }

private:
    static QString kdeOr(const QString &desktop, const QString &kde, const QString &other)
    {
        return desktop == QLatin1String("KDE") ? kde : other;
    }
};

DOVRIN_TEST_MAIN(TestProxyToolFailures)
#include "tst_proxy_tool_failures.moc"

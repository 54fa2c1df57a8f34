// The proxy manager over the desktop's settings tools replaced by
// recorders: a tool that fails is told once, in the user's language, with
// the tool and why, and a start that failed leaves nothing showing the
// system proxy as set. A start that a Stop ends is no failure.
#include "../providers/state_fixture.h"
#include "support/test_support.h"
#include "support/tool_recorder.h"

#include <QTemporaryDir>

#include "l10n/app_localizations.h"
#include "manager/shell_managers.h"
#include "plugins/proxy.h"
#include "providers/derived.h"

class TestProxyToolFailures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { resetState(); }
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
        QTest::addColumn<QString>("fault");  // "remove TOOL", "fail TOOL" or "hang TOOL ARGUMENT"
        QTest::addColumn<QString>("then");   // after the proxy started: "", "switch off" or "stop"
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<bool>("shownSet");  // the system-proxy switch (and tray) afterwards
        QTest::newRow("Plasma 6 without kwriteconfig6")
            << "KDE" << "6" << "id" << "remove kwriteconfig6" << ""
            << QStringList{"Proksi sistem tidak disetel: kwriteconfig6 tidak dapat dijalankan"} << false;
        QTest::newRow("gsettings exits 1 on every command")
            << "GNOME" << "" << "en" << "fail gsettings" << ""
            << QStringList{"The system proxy was not set: gsettings ended with status 1: gsettings: told to fail"} << false;
        QTest::newRow("the KIO notification exits 1")
            << "KDE" << "5" << "ja" << "fail dbus-send" << ""
            << QStringList{"システムプロキシを設定できませんでした: dbus-send はステータス 1 で終了しました: dbus-send: told to fail"}
            << false;
        QTest::newRow("switched off while gsettings fails")
            << "GNOME" << "" << "en" << "fail gsettings" << "switch off"
            << QStringList{"The system proxy was not switched off: gsettings ended with status 1: gsettings: told to fail"}
            << false;
        QTest::newRow("Stop while the start's tool hangs: nothing to tell")
            << "GNOME" << "" << "en" << "hang gsettings manual" << "stop" << QStringList{} << true;
    }
    void failuresAreToldOnce()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, version);
        QFETCH(QString, language);
        QFETCH(QString, fault);
        QFETCH(QString, then);
        QFETCH(QStringList, told);
        QFETCH(bool, shownSet);
        AppLocalizations::load(l10n::Locale{language, {}, std::nullopt});
        QTemporaryDir home;
        testsupport::ToolRecorder tools;
        QVERIFY(tools.isValid());
        const auto environment = [&] {
            QProcessEnvironment env;
            env.insert("HOME", home.path());
            env.insert("XDG_CURRENT_DESKTOP", desktop);
            if (!version.isEmpty()) env.insert("KDE_SESSION_VERSION", version);
            return env;
        };
        plugins::Proxy proxy(environment);
        QStringList notices;
        ProxyManager::Hooks hooks;
        hooks.startProxy = [&proxy](int port, QStringList bypass) { return proxy.startProxy(port, std::move(bypass)); };
        hooks.stopProxy = [&proxy] { return proxy.stopProxy(); };
        hooks.showNotifier = [&notices](QString text) { notices << text; };
        testsupport::PaintCounter window;
        window.resize(200, 100);
        new ProxyManager(new QWidget, hooks, &window);
        window.show();
        // The stop after the first frame, whole.
        const plugins::DesktopKind kind = plugins::detectDesktop(environment());
        QTRY_COMPARE(tools.runs().size(), plugins::stopProxyCommands(kind, home.path()).size());
        QTRY_COMPARE(proxy.running(), 0);
        QCOMPARE(notices, QStringList());
        const QStringList how = fault.split(' ');
        if (how[0] == "remove") tools.remove(how[1]);
        if (how[0] == "hang") tools.hangOn(how[1], how[2]);
        if (how[0] == "fail" && then.isEmpty()) tools.failOn(how[1]);

        runTimeProvider.set(1000);
        if (how[0] == "hang")
            QTRY_COMPARE(tools.hung().size(), 1);
        else
            QTRY_COMPARE(proxy.running(), 0);
        if (how[0] == "fail" && !then.isEmpty()) tools.failOn(how[1]);
        if (then == "switch off")
            networkSettingProvider.update([](const NetworkProps &n) { return n.with(&NetworkProps::systemProxy, false); });
        if (then == "stop") runTimeProvider.set(std::nullopt);
        QTRY_COMPARE(proxy.running(), 0);

        QCOMPARE(notices, told);
        QCOMPARE(networkSettingProvider.read().systemProxy, shownSet);
        QCOMPARE(trayStateProvider.read().systemProxy, shownSet);
        if (then == "stop")
            QCOMPARE(tools.runs().last(), (QStringList{"gsettings", "set", "org.gnome.system.proxy", "mode", "none"}));
    }
};

DOVRIN_TEST_MAIN(TestProxyToolFailures)
#include "tst_proxy_tool_failures.moc"

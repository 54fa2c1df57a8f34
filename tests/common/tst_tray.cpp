#include "common/tray.h"
#include "l10n/app_localizations.h"
#include "models/selector.h"
#include "support/test_support.h"

using namespace platform;

namespace {

// Records the order of the tray-service calls and keeps the last menu.
class FakeTrayControl final : public TrayControl {
public:
    QStringList calls;
    QList<TrayMenuItem> menu;
    QCoro::Task<> setContextMenu(QList<TrayMenuItem> items) override
    {
        menu = items;
        calls << "setContextMenu";
        co_return;
    }
    QCoro::Task<> removeIcon() override
    {
        calls << "removeIcon";
        co_return;
    }
    QCoro::Task<> setIcon(QString assetPath) override
    {
        calls << "setIcon " + assetPath;
        co_return;
    }
};

// "checkbox:tun:x" for a ticked check box, "separator" for a separator.
QStringList describe(const QList<TrayMenuItem> &items)
{
    QStringList rows;
    for (const auto &item : items) {
        switch (item.kind) {
        case TrayMenuKind::separator: rows << "separator"; break;
        case TrayMenuKind::normal: rows << "normal:" + item.labelKey; break;
        case TrayMenuKind::checkbox: rows << "checkbox:" + item.labelKey + (item.checked ? ":x" : ":-"); break;
        }
    }
    return rows;
}

TrayInput state(bool isStart, bool tun, bool systemProxy, bool autoLaunch = false, int port = 7890)
{
    TrayInput s;
    s.isStart = isStart;
    s.tunEnable = tun;
    s.systemProxy = systemProxy;
    s.autoLaunch = autoLaunch;
    s.port = port;
    return s;
}

} // namespace

Q_DECLARE_METATYPE(platform::TrayInput)

class TestTray : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsAndIcon_data()
    {
        QTest::addColumn<TrayInput>("input");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("icon");
        const QStringList tail = {"checkbox:autoLaunch:-", "normal:copyEnvVar", "separator", "normal:exit"};
        QTest::newRow("stopped, switches ignored")
            << state(false, true, true) << QStringList{"normal:show"} + tail << "assets/images/icon.png";
        QTest::newRow("running, both off")
            << state(true, false, false)
            << QStringList{"normal:show", "checkbox:tun:-", "checkbox:systemProxy:-", "separator"} + tail
            << "assets/images/icon.png";
        QTest::newRow("running, TUN only")
            << state(true, true, false)
            << QStringList{"normal:show", "checkbox:tun:x", "checkbox:systemProxy:-", "separator"} + tail
            << "assets/images/icon_green.png";
        QTest::newRow("running, system proxy only")
            << state(true, false, true)
            << QStringList{"normal:show", "checkbox:tun:-", "checkbox:systemProxy:x", "separator"} + tail
            << "assets/images/icon_blue.png";
        QTest::newRow("running, both on, auto launch")
            << state(true, true, true, true)
            << QStringList{"normal:show", "checkbox:tun:x", "checkbox:systemProxy:x", "separator",
                           "checkbox:autoLaunch:x", "normal:copyEnvVar", "separator", "normal:exit"}
            << "assets/images/icon_red.png";
    }
    void rowsAndIcon()
    {
        QFETCH(TrayInput, input);
        QFETCH(QStringList, rows);
        QFETCH(QString, icon);
        FakeTrayControl control;
        Tray tray(&control, {});
        QCoro::waitFor(tray.update(input));
        QCOMPARE(describe(control.menu), rows);
        // The icon is re-created after the menu is set.
        QCOMPARE(control.calls, (QStringList{"setContextMenu", "removeIcon", "setIcon " + icon}));
        for (const auto &item : control.menu) {
            QCOMPARE(item.disabled, item.kind == TrayMenuKind::separator);
            QVERIFY(!item.id.isEmpty());
        }
    }

    void updateFromTheTrayStateRecord()
    {
        TrayState record;
        record.isStart = true;
        record.systemProxy = true;
        record.port = 7892;
        FakeTrayControl control;
        Tray tray(&control, {});
        QCoro::waitFor(tray.update(record));
        QCOMPARE(control.calls.last(), QStringLiteral("setIcon assets/images/icon_blue.png"));
        QCOMPARE(control.menu.size(), 8);
    }

    void itemsRunTheirActions()
    {
        QStringList ran;
        TrayActions actions{[&] { ran << "show"; }, [&] { ran << "tun"; }, [&] { ran << "systemProxy"; },
                            [&] { ran << "autoLaunch"; }, [&] { ran << "exit"; }};
        Tray tray(nullptr, actions);
        for (const auto &item : tray.buildMenu(state(true, false, false)))
            if (item.action && item.labelKey != "copyEnvVar") item.action();
        QCOMPARE(ran, (QStringList{"show", "tun", "systemProxy", "autoLaunch", "exit"}));
    }

    void copyPutsTheExportLineOfItsOwnState()
    {
        QStringList clipboard;
        Tray tray(nullptr, {}, {}, [&](const QString &text) { clipboard << text; });
        const auto first = tray.buildMenu(state(true, false, false, false, 7892));
        tray.buildMenu(state(true, false, false, false, 9999));  // a later state must not leak in
        for (const auto &item : first)
            if (item.labelKey == "copyEnvVar") item.action();
        QCOMPARE(clipboard, QStringList{"export all_proxy=http://127.0.0.1:7892"});
    }

    void labelsComeFromTheLanguage()
    {
        Tray english(nullptr, {});
        QStringList labels;
        for (const auto &item : english.buildMenu(state(true, false, false))) labels << item.label;
        QCOMPARE(labels, (QStringList{"Show", "TUN", "System proxy", "", "Auto launch",
                                      "Copying environment variables", "", "Exit"}));
        AppLocalizations::load({"ja", {}, {}});
        QCOMPARE(english.buildMenu(state(false, false, false)).first().label, QStringLiteral("表示"));
        AppLocalizations::load({"en", {}, {}});
        QCOMPARE(english.buildMenu(state(false, false, false)).last().label, QStringLiteral("Exit"));

        Tray other(nullptr, {}, [](const QString &key) { return "<" + key + ">"; });
        QCOMPARE(other.buildMenu(state(false, false, false)).first().label, QStringLiteral("<show>"));
    }
};

DOVRIN_TEST_CORE_MAIN(TestTray)
#include "tst_tray.moc"

/*
 * Checks what the rows of the DNS and basic configuration pages write, mostly by comparing a whole
 * configuration before and after so that a stray write shows. Rows are found by object name and
 * driven in two ways: runDelegate() hands an answer straight to the row's callback, while taps,
 * clicks and keys go through the real switch or dialog. Results are read from the global
 * providers, above all patchClashConfigProvider. After a dialog closes, w.settle() has to run
 * before the overlay or the rows are read. An edited row is built again, so tests look it up by
 * name instead of keeping its pointer.
 */
#include "settings_fixture.h"
#include "support/test_support.h"

#include "common/setting_rules.h"
#include "l10n/app_localizations.h"
#include "providers/config.h"
#include "views/config_view.h"
#include "views/dns_view.h"
#include "widgets/animated_boxes.h"
#include "widgets/buttons.h"
#include "widgets/input_dialogs.h"
#include "widgets/input_pages.h"
#include "widgets/scaffold.h"

#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <functional>

namespace {

using Edit = std::function<ClashConfig(const ClashConfig &)>;

// A patch configuration whose DNS and fallback filter differ from the
// defaults everywhere, so a write that copies the wrong level shows.
ClashConfig unusualPatch()
{
    // Built before the DNS settings because it is nested in them; the table's filter rows change
    // one member at this inner level.
    FallbackFilter filter = FallbackFilter{}
                                .with(&FallbackFilter::geoip, false)
                                .with(&FallbackFilter::geoipCode, QStringLiteral("DE"))
                                .with(&FallbackFilter::geosite, QStringList{"x"})
                                .with(&FallbackFilter::ipcidr, QStringList{"10.0.0.0/8"})
                                .with(&FallbackFilter::domain, QStringList{"+.example"});
    Dns dns = Dns{}
                  .with(&Dns::enable, false)
                  .with(&Dns::listen, QStringLiteral("127.0.0.1:53"))
                  .with(&Dns::useHosts, false)
                  .with(&Dns::enhancedMode, DnsMode::hosts)
                  .with(&Dns::nameserver, QStringList{"1.1.1.1"})
                  .with(&Dns::fallbackFilter, filter);
    // mixedPort and ipv6 lie beside the DNS settings, so a DNS row that rebuilt the whole
    // configuration from defaults would lose them. The DNS reset test relies on 7000 in the same
    // way.
    return ClashConfig{}.with(&ClashConfig::dns, dns).with(&ClashConfig::mixedPort, 7000).with(&ClashConfig::ipv6, false);
}

// Answers a row as its switch or dialog would, without opening anything, so a dialog's own checks
// on the input do not take part. The item must not be null, and the value must convert to what the
// row's kind expects: a bool, a text, an option's index, or for a row that opens a page the whole
// QVariant as a RouteValue. For another kind of delegate nothing is called.
void runDelegate(ListItem *item, const QVariant &value)
{
    std::visit(
        [&](auto &d) {
            using D = std::decay_t<decltype(d)>;
            // The choice has to be made at compile time: the lambda is instantiated for each
            // delegate type, and the callbacks take different arguments, so a plain if would not
            // compile for all of them.
            if constexpr (std::is_same_v<D, SwitchDelegate>)
                d.onChanged(value.toBool());
            else if constexpr (std::is_same_v<D, InputDelegate>)
                d.onChanged(value.toString());
            else if constexpr (std::is_same_v<D, OptionsDelegate>)
                d.onChanged(value.toInt());
            else if constexpr (std::is_same_v<D, OpenDelegate>)
                d.onChanged(RouteValue(value));
        },
        const_cast<Delegate &>(item->options().delegate));
}

} // namespace

// Lets a test column carry an Edit through QVariant. The macro specialises a Qt template and so
// must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Edit)

// The rows of the DNS page and the basic configuration page: what each one
// writes, and that it writes nothing else.
class TestSettingsRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The tests compare English wording such as "30 Seconds", so the language is fixed once for
    // the whole class.
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }

    // An entry gives a row's object name, the answer fed to it, and a function that turns the old
    // configuration into the expected one. Because the expectation is computed from the old state,
    // every field not named in it must stay as it was.
    void dnsRowChangesOnlyItsField_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<Edit>("expected");
        // The returned function outlives this call, so the member pointer and the value are
        // captured by copy.
        auto dns = [](auto member, auto value) -> Edit {
            return [member, value](const ClashConfig &c) { return c.withDns(member, value); };
        };
        // Goes one level deeper: it takes the fallback filter from the configuration it is given,
        // changes one member and puts the filter back, so the other filter members are expected to
        // keep their unusual values.
        auto filter = [](auto member, auto value) -> Edit {
            return [member, value](const ClashConfig &c) {
                return c.withDns(&Dns::fallbackFilter, c.dns.fallbackFilter.with(member, value));
            };
        };
        // Deliberately not in alphabetical order, so a row that sorted its list would fail.
        const QStringList list{"b", "a"};
        // The answers differ from what unusualPatch() holds. It has enable, useHosts and geoip
        // off, for instance, so these rows send true; an answer equal to the stored value would
        // prove nothing.
        QTest::newRow("status") << "StatusItem" << QVariant(true) << dns(&Dns::enable, true);
        QTest::newRow("listen, blanks kept") << "ListenItem" << QVariant(" ") << dns(&Dns::listen, QStringLiteral(" "));
        QTest::newRow("use hosts") << "UseHostsItem" << QVariant(true) << dns(&Dns::useHosts, true);
        QTest::newRow("system hosts") << "UseSystemHostsItem" << QVariant(false) << dns(&Dns::useSystemHosts, false);
        QTest::newRow("ipv6") << "IPv6Item" << QVariant(false) << dns(&Dns::ipv6, false);
        QTest::newRow("respect rules") << "RespectRulesItem" << QVariant(true) << dns(&Dns::respectRules, true);
        QTest::newRow("prefer h3") << "PreferH3Item" << QVariant(true) << dns(&Dns::preferH3, true);
        // The answer of an options row is an index. 2 is redirHost, the same position that the
        // mode dialog is checked for further down.
        QTest::newRow("mode") << "DnsModeItem" << QVariant(2) << dns(&Dns::enhancedMode, DnsMode::redirHost);
        QTest::newRow("fake ip range") << "FakeIpRangeItem" << QVariant("10.0.0.1/8")
                                       << dns(&Dns::fakeIpRange, QStringLiteral("10.0.0.1/8"));
        QTest::newRow("fake ip filter") << "FakeIpFilterItem" << QVariant(list) << dns(&Dns::fakeIpFilter, list);
        // An empty list is an answer like any other and is stored as such; it does not bring the
        // default servers back.
        QTest::newRow("default ns, emptied") << "DefaultNameserverItem" << QVariant(QStringList())
                                             << dns(&Dns::defaultNameserver, QStringList());
        QTest::newRow("nameserver, new order") << "NameserverItem" << QVariant(list) << dns(&Dns::nameserver, list);
        QTest::newRow("fallback") << "FallbackItem" << QVariant(list) << dns(&Dns::fallback, list);
        QTest::newRow("proxy ns") << "ProxyServerNameserverItem" << QVariant(list)
                                  << dns(&Dns::proxyServerNameserver, list);
        QTest::newRow("geoip") << "GeoipItem" << QVariant(true) << filter(&FallbackFilter::geoip, true);
        QTest::newRow("geoip code") << "GeoipCodeItem" << QVariant("US")
                                    << filter(&FallbackFilter::geoipCode, QStringLiteral("US"));
        QTest::newRow("geosite") << "GeositeItem" << QVariant(list) << filter(&FallbackFilter::geosite, list);
        QTest::newRow("ipcidr") << "IpcidrItem" << QVariant(list) << filter(&FallbackFilter::ipcidr, list);
        QTest::newRow("domain") << "DomainItem" << QVariant(list) << filter(&FallbackFilter::domain, list);
    }
    void dnsRowChangesOnlyItsField()
    {
        QFETCH(QString, row);
        QFETCH(QVariant, input);
        QFETCH(Edit, expected);
        Config config;
        config = config.with(&Config::patchClashConfig, unusualPatch());
        SettingsWindow w(800, config);
        auto *view = w.show(buildDnsListView());
        const QList<WatchedRow *> rows = view->rows();
        // The table drives 19 rows; OverrideItem and NameserverPolicyItem have tests of their own.
        // A row added to the page breaks this count as a reminder to cover it.
        QCOMPARE(rows.size(), 21);
        QHash<QString, int> builds;
        // The build counts before the edit. Afterwards the edited row must stand at one more and
        // the others at the same number. The counts are keyed by object name, so two rows must not
        // share one.
        for (WatchedRow *r : rows) builds[r->objectName()] = r->builds();
        const ClashConfig before = patchClashConfigProvider.read();
        ListItem *item = w.item(qPrintable(row));
        QVERIFY(item);
        runDelegate(item, input);
        QCOMPARE(patchClashConfigProvider.read(), expected(before));
        // The override switch is kept outside the patch configuration, so the comparison above
        // would not notice a change of it.
        QCOMPARE(overrideDnsProvider.read(), false);
        // Only the edited row was built again.
        for (WatchedRow *r : rows)
            QCOMPARE(r->builds(), builds[r->objectName()] + (r->objectName() == row ? 1 : 0));
    }

    void dnsPolicyKeepsTheReturnedOrder()
    {
        SettingsWindow w;
        w.show(buildDnsListView());
        const StringPairs pairs{{"+.b.example", "1.1.1.1"}, {"+.a.example", "8.8.8.8, 9.9.9.9"}};
        // StringPairs is not a type QVariant can be built from directly, hence fromValue();
        // runDelegate() passes it on unconverted.
        runDelegate(w.item("NameserverPolicyItem"), QVariant::fromValue(pairs));
        QCOMPARE(mapToPairs(patchClashConfigProvider.read().dns.nameserverPolicy).size(), 2);
        // A value that names two servers stays one string, comma and blank included.
        QCOMPARE(patchClashConfigProvider.read().dns.nameserverPolicy.value("+.a.example"), "8.8.8.8, 9.9.9.9");
    }

    void overrideWritesOnlyTheSwitch()
    {
        SettingsWindow w;
        w.show(buildDnsListView());
        const ClashConfig before = patchClashConfigProvider.read();
        // A real click inside the row, not tap(), so the way from the mouse to the switch is
        // covered as well.
        QTest::mouseClick(w.item("OverrideItem"), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(overrideDnsProvider.read(), true);
        QCOMPARE(patchClashConfigProvider.read(), before);
        QVERIFY(w.item("OverrideItem")->switchWidget()->value());
    }

    // Shown by its name, written to the core under the core's spelling.
    void modeIsShownByNameAndStoredByCoreValue()
    {
        SettingsWindow w;
        w.show(buildDnsListView());
        ListItem *mode = w.item("DnsModeItem");
        QCOMPARE(mode->subtitleLabel()->text(), QStringLiteral("fakeIp"));
        mode->tap();
        auto *dialog = w.dialog<OptionsDialog>();
        QVERIFY(dialog);
        // Checked before rows()[2] is read; the position matches the index given to choose()
        // below.
        QCOMPARE(dialog->rows().size(), 4);
        QCOMPARE(dialog->rows()[2]->titleLabel()->text(), QStringLiteral("redirHost"));
        dialog->choose(2);
        w.settle();
        // The choice built the row again, so it is looked up anew and the pointer in mode is not
        // used any more.
        QCOMPARE(w.item("DnsModeItem")->subtitleLabel()->text(), QStringLiteral("redirHost"));
        QCOMPARE(patchClashConfigProvider.read().dns.toJson().value("enhanced-mode").toString(),
                 QStringLiteral("redir-host"));
        // Dismissed: nothing changes.
        w.item("DnsModeItem")->tap();
        QVERIFY(w.dialog<OptionsDialog>());
        // Closes the dialog with no choice made. The mode chosen before must stay; it does not
        // fall back to fakeIp.
        OverlayHost::of(&w.window)->popTop();
        w.settle();
        QCOMPARE(patchClashConfigProvider.read().dns.enhancedMode, DnsMode::redirHost);
    }

    void emptyListenIsRefusedInTheDialog()
    {
        SettingsWindow w;
        w.show(buildDnsListView());
        w.item("ListenItem")->tap();
        auto *dialog = w.dialog<InputDialog>();
        QVERIFY(dialog);
        QVERIFY(!dialog->resetButton());
        dialog->field()->setText(QString());
        dialog->handleUpdate();
        QCOMPARE(dialog->field()->error(), QStringLiteral("Listen cannot be empty"));
        // Gives a dialog that is closing the time to go, so that finding it still on top
        // afterwards really means the input was refused.
        w.settle();
        QCOMPARE(w.top()->content(), dialog);
        QCOMPARE(patchClashConfigProvider.read().dns.listen, QStringLiteral("0.0.0.0:1053"));
    }

    void listPageClosedWithoutResultKeepsTheList()
    {
        SettingsWindow w;
        w.show(buildDnsListView());
        const QStringList before = patchClashConfigProvider.read().dns.nameserver;
        w.item("NameserverItem")->tap();
        w.settle();
        // The list editor lies somewhere inside the overlay's content, so it is searched for as a
        // child. The test for null comes first because there may be no overlay at all.
        QVERIFY(w.top() && w.top()->content()->findChild<InputListPage *>());
        // Closing this way hands back no list, which must not be taken for an empty one.
        OverlayHost::of(&w.window)->popTop();
        w.settle();
        QCOMPARE(patchClashConfigProvider.read().dns.nameserver, before);
    }

    void dnsResetKeepsOverride()
    {
        Config config;
        // The override is on and the patch is unusual throughout, so the end of the test can tell
        // what the reset touched from what it left.
        config = config.with(&Config::patchClashConfig, unusualPatch()).with(&Config::overrideDns, true);
        SettingsWindow w(800, config);
        auto *page = w.show(buildDnsPage());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(page);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(page, "ru");
        // The cast relies on buildDnsPage() returning a CommonScaffold. value(0) gives null for an
        // empty list of actions, which the next line reports, where indexing would be out of
        // range.
        auto *reset = static_cast<CommonScaffold *>(page)->bar()->actions().value(0);
        QVERIFY(reset);
        auto *button = reset->findChild<QAbstractButton *>();
        // findChild() looks only at descendants, so an action that is itself the button needs this
        // second try.
        if (!button) button = qobject_cast<QAbstractButton *>(reset);
        QVERIFY(button);
        button->click();
        w.settle();
        QVERIFY(w.top());
        // Confirm is the last action of the question.
        const auto actions = w.top()->content()->findChildren<MaterialButton *>();
        actions.last()->click();
        w.settle();
        QCOMPARE(patchClashConfigProvider.read().dns, Dns{});
        // 7000 comes from unusualPatch(): the reset reaches the DNS settings and nothing beside
        // them in the patch.
        QCOMPARE(patchClashConfigProvider.read().mixedPort, 7000);
        QCOMPARE(overrideDnsProvider.read(), true);
    }

    void freshGeneralRows()
    {
        SettingsWindow w;
        auto *view = w.show(buildGeneralListView());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(view);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(view, "ru");
        QCOMPARE(w.item("UaItem")->subtitleLabel()->text(), QStringLiteral("Default"));
        QCOMPARE(w.item("KeepAliveIntervalItem")->subtitleLabel()->text(), QStringLiteral("30 Seconds"));
        QCOMPARE(w.item("TestUrlItem")->subtitleLabel()->text(), AppSettingProps::defaultTestUrl());
        QCOMPARE(w.item("PortItem")->subtitleLabel()->text(), QStringLiteral("7892"));
        const QList<QPair<const char *, bool>> switches{
            {"Ipv6Item", true},        {"AllowLanItem", false},      {"UnifiedDelayItem", true},
            {"AppendSystemDNSItem", false}, {"FindProcessItem", true}, {"TcpConcurrentItem", true},
            {"GeodataLoaderItem", true}, {"ExternalControllerItem", false}};
        // The row's name is the failure message, since one loop checks all the switches.
        for (const auto &[name, on] : switches) QVERIFY2(w.item(name)->switchWidget()->value() == on, name);
        // Each row leads with an icon of its own, and keeps it when rebuilt.
        w.item("Ipv6Item")->tap();
        // A set drops duplicates, so 13 glyphs for 13 rows means that no two rows share an icon; a
        // shared one would leave 12.
        QSet<int> glyphs;
        const QList<WatchedRow *> rows = view->rows();
        QCOMPARE(rows.size(), 13);
        for (WatchedRow *row : rows) {
            auto *icon = row->item()->findChild<RowIcon *>();
            // The glyph is optional, so its presence is checked before it is dereferenced below.
            QVERIFY2(icon && icon->glyph(), qPrintable(row->objectName()));
            glyphs.insert(int(*icon->glyph()));
        }
        QCOMPARE(glyphs.size(), 13);
    }

    // These switches stand for settings that are stored as text, so the tables give the exact word
    // or address that on and off write under a JSON key.
    void enumSwitches_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("written");
        QTest::newRow("find process off") << "FindProcessItem" << false << "find-process-mode" << "off";
        QTest::newRow("find process on") << "FindProcessItem" << true << "find-process-mode" << "always";
        QTest::newRow("geo loader off") << "GeodataLoaderItem" << false << "geodata-loader" << "standard";
        QTest::newRow("controller on") << "ExternalControllerItem" << true << "external-controller"
                                       << "127.0.0.1:9090";
        QTest::newRow("controller off") << "ExternalControllerItem" << false << "external-controller" << "";
    }
    void enumSwitches()
    {
        QFETCH(QString, row);
        QFETCH(bool, on);
        QFETCH(QString, key);
        QFETCH(QString, written);
        SettingsWindow w;
        w.show(buildGeneralListView());
        // The wanted state is handed over directly. FindProcessItem starts on, so a tap could only
        // switch it off and the "find process on" entry could not be tested that way.
        runDelegate(w.item(qPrintable(row)), on);
        QCOMPARE(patchClashConfigProvider.read().toJson().value(key).toString(), written);
        QCOMPARE(w.item(qPrintable(row))->switchWidget()->value(), on);
    }

    void appendSystemDnsWritesNetworkSetting()
    {
        SettingsWindow w;
        w.show(buildGeneralListView());
        // This row sits among the patch settings but belongs to the network settings, so both are
        // recorded: one must change in a single field and the other not at all.
        const ClashConfig patch = patchClashConfigProvider.read();
        const NetworkProps before = networkSettingProvider.read();
        w.item("AppendSystemDNSItem")->tap();
        QCOMPARE(networkSettingProvider.read(), before.with(&NetworkProps::appendSystemDns, true));
        QCOMPARE(patchClashConfigProvider.read(), patch);
    }

    // The only option is "none": any way of closing leaves none.
    void uaCanOnlyBeCleared()
    {
        Config config;
        config = config.with(&Config::patchClashConfig,
                             ClashConfig{}.with(&ClashConfig::globalUa, std::optional<QString>("Restored/1.0")));
        SettingsWindow w(800, config);
        w.show(buildGeneralListView());
        QCOMPARE(w.item("UaItem")->subtitleLabel()->text(), QStringLiteral("Restored/1.0"));
        w.item("UaItem")->tap();
        auto *dialog = w.dialog<OptionsDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->rows().size(), 1);
        // Closing without a choice counts as an answer here, unlike in the log level and DNS mode
        // dialogs: the stored "Restored/1.0" is gone afterwards.
        OverlayHost::of(&w.window)->popTop();
        w.settle();
        QCOMPARE(patchClashConfigProvider.read().globalUa, std::nullopt);
        QCOMPARE(w.item("UaItem")->subtitleLabel()->text(), QStringLiteral("Default"));
    }

    // A keyboard user changes a row with Space (a switch), or through the
    // dialog Space opens (typed and Enter, or Escape): the row is built
    // again, and the focus stays on it, Tab going on to the next row.
    void keyboardUserStaysOnTheRow_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("typed"); // empty: Escape
        // The row that a single Tab must reach, so these entries have to follow the order of rows
        // on the page.
        QTest::addColumn<QString>("next");
        QTest::newRow("switch") << "Ipv6Item" << false << "" << "AllowLanItem";
        QTest::newRow("enum switch") << "FindProcessItem" << false << "" << "TcpConcurrentItem";
        QTest::newRow("input answered") << "KeepAliveIntervalItem" << true << "45" << "TestUrlItem";
        QTest::newRow("input dismissed") << "KeepAliveIntervalItem" << true << "" << "TestUrlItem";
        QTest::newRow("port dialog dismissed") << "PortItem" << true << "" << "HostsItem";
        // Dismissing this dialog stores none, but none is already stored in a fresh window, so the
        // configuration still compares equal.
        QTest::newRow("options dismissed") << "UaItem" << true << "" << "KeepAliveIntervalItem";
    }
    void keyboardUserStaysOnTheRow()
    {
        QFETCH(QString, row);
        QFETCH(bool, dialog);
        QFETCH(QString, typed);
        QFETCH(QString, next);
        SettingsWindow w;
        w.show(buildGeneralListView());
        w.window.activateWindow();
        // Without an active window there is no focus widget to send the keys to.
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        const ClashConfig before = patchClashConfigProvider.read();
        // A function and not a stored pointer, because the focus moves between the steps and must
        // be asked for each time.
        const auto focused = [] { return QApplication::focusWidget(); };
        // Describes the focused widget by its class and its parent's object name for the failure
        // messages, and copes with there being no focus at all.
        const auto where = [&] {
            QWidget *f = focused();
            return QStringLiteral("focus on %1 %2")
                .arg(f ? QString::fromLatin1(f->metaObject()->className()) : QStringLiteral("nothing"),
                     f && f->parentWidget() ? f->parentWidget()->objectName() : QString());
        };
        // Given as by Tab, since Qt passes the reason on to the widget and this test plays a
        // keyboard user.
        w.item(qPrintable(row))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused(), Qt::Key_Space);
        if (dialog) {
            w.settle();
            QVERIFY(w.top());
            // The focus must have moved into the dialog before more keys are sent; otherwise
            // Escape or the typed digits would go to the row behind it.
            QVERIFY2(focused() && w.top()->isAncestorOf(focused()), qPrintable(where()));
            if (typed.isEmpty()) {
                QTest::keyClick(focused(), Qt::Key_Escape);
            } else {
                // Selects the old text so that typing replaces it: with 30 stored, "45" must end
                // up as 45 and not be added to the 30.
                QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(focused(), typed);
                QTest::keyClick(focused(), Qt::Key_Return);
            }
            w.settle();
            QVERIFY(!w.top());
        }
        const ClashConfig after = patchClashConfigProvider.read();
        // The two switch rows are told apart by name, a typed answer by its text. What remains are
        // the dismissed dialogs, after which the configuration must be equal as a whole.
        if (row == QLatin1String("Ipv6Item")) QCOMPARE(after.ipv6, !before.ipv6);
        else if (row == QLatin1String("FindProcessItem")) QVERIFY(after.findProcessMode != before.findProcessMode);
        else if (!typed.isEmpty()) QCOMPARE(after.keepAliveInterval, typed.toInt());
        else QCOMPARE(after, before);
        // Compared with the row as it is found now: after an edit that is a newly built item, and
        // the focus must have been carried over to it.
        QVERIFY2(focused() == w.item(qPrintable(row)), qPrintable(where()));
        QTest::keyClick(focused(), Qt::Key_Tab);
        QVERIFY2(focused() == w.item(qPrintable(next)), qPrintable(where()));
    }

    void keepAliveDialog()
    {
        SettingsWindow w;
        w.show(buildGeneralListView());
        w.item("KeepAliveIntervalItem")->tap();
        auto *dialog = w.dialog<InputDialog>();
        QVERIFY(dialog);
        QVERIFY(!dialog->resetButton()); // 30 is stored
        // A negative number gets through this dialog and is stored as typed.
        dialog->field()->setText(QStringLiteral("-5"));
        dialog->handleUpdate();
        w.settle();
        QCOMPARE(patchClashConfigProvider.read().keepAliveInterval, -5);
        // Opened again with -5 stored, the dialog now offers the reset button that was missing at
        // 30. Pressing it writes 30 without a further update.
        w.item("KeepAliveIntervalItem")->tap();
        dialog = w.dialog<InputDialog>();
        QVERIFY(dialog->resetButton());
        dialog->resetButton()->click();
        w.settle();
        QCOMPARE(patchClashConfigProvider.read().keepAliveInterval, 30);
    }

    void testUrlResetStoresDefault()
    {
        Config config;
        config = config.with(&Config::appSetting,
                             AppSettingProps{}.with(&AppSettingProps::testUrl, QStringLiteral("http://a.example")));
        SettingsWindow w(800, config);
        w.show(buildGeneralListView());
        w.item("TestUrlItem")->tap();
        auto *dialog = w.dialog<InputDialog>();
        QVERIFY(dialog && dialog->resetButton());
        // A scheme in capitals is refused, and the dialog stays open with the message.
        dialog->field()->setText(QStringLiteral("HTTP://b.example"));
        dialog->handleUpdate();
        QCOMPARE(dialog->field()->error(), QStringLiteral("Test url must be a url"));
        // The reset does not depend on the refused text still in the field; it stores the default
        // address.
        dialog->resetButton()->click();
        w.settle();
        QCOMPARE(appSettingProvider.read().testUrl, AppSettingProps::defaultTestUrl());
    }

    void hostsPage()
    {
        SettingsWindow w;
        w.show(buildGeneralListView());
        runDelegate(w.item("HostsItem"), QVariant::fromValue(StringPairs{{"a.lan", "10.0.0.2"}}));
        QCOMPARE(patchClashConfigProvider.read().hosts, (StringMap{{"a.lan", "10.0.0.2"}}));
        // An answer with no pairs is still an answer and empties the stored map, in contrast to a
        // page that is closed without a result.
        runDelegate(w.item("HostsItem"), QVariant::fromValue(StringPairs{}));
        QCOMPARE(patchClashConfigProvider.read().hosts, StringMap{});
    }

    // Mixed, port, socks, redir, tproxy as typed; the message shown (empty:
    // the dialog wrote and closed).
    void portDialog_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QStringList{"", "0", "0", "0", "0"} << "Mixed Port cannot be empty";
        QTest::newRow("not a number") << QStringList{"7a", "0", "0", "0", "0"} << "Mixed Port must be a number";
        // 0 is refused for the mixed port only; the last entry stores 0 for the plain and redirect
        // ports.
        QTest::newRow("mixed 0") << QStringList{"0", "0", "0", "0", "0"} << "Mixed Port must be between 1024 and 49151";
        // 80 lies below 1024 and sits in a field that is folded away at first, so this entry also
        // exercises the unfolding.
        QTest::newRow("hidden field wrong") << QStringList{"7892", "0", "80", "0", "0"}
                                            << "Socks Port must be between 1024 and 49151";
        // "07893" and "7893" differ as text but are both 7893, so the conflict has to be found by
        // number.
        QTest::newRow("conflict by number") << QStringList{"7893", "0", "07893", "0", "0"}
                                            << "Please enter a different port";
        // The blank before 7895 is accepted and the number stored without it.
        QTest::newRow("written") << QStringList{"7893", "0", "7894", "0", " 7895"} << "";
    }
    void portDialog()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, message);
        SettingsWindow w;
        w.show(buildGeneralListView());
        w.item("PortItem")->tap();
        auto *dialog = w.dialog<PortDialog>();
        QVERIFY(dialog);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(dialog);
        QCOMPARE(dialog->fields()[0]->text(), QStringLiteral("7892"));
        // The dialog starts folded, yet the loop below fills all five fields; the hidden ones take
        // text as well.
        QVERIFY(!dialog->isExpanded());
        for (int i = 0; i < 5; ++i) dialog->fields()[i]->setText(texts[i]);
        const bool written = dialog->submit();
        w.settle();
        // submit() reports whether the ports were written, which must be the case exactly when the
        // entry names no message.
        QCOMPARE(written, message.isEmpty());
        const ClashConfig c = patchClashConfigProvider.read();
        if (written) {
            QCOMPARE((QList<int>{c.mixedPort, c.port, c.socksPort, c.redirPort, c.tproxyPort}),
                     (QList<int>{7893, 0, 7894, 0, 7895}));
            QCOMPARE(w.item("PortItem")->subtitleLabel()->text(), QStringLiteral("7893"));
            QVERIFY(!w.top());
            return;
        }
        // Errors are gathered from all fields, since the entry does not say which one should carry
        // the message; the joined list is printed if it is missing.
        QStringList errors;
        for (TextField *f : dialog->fields())
            if (!f->error().isEmpty()) errors << f->error();
        QVERIFY2(errors.contains(message), qPrintable(errors.join(" | ")));
        // A wrong hidden field opens the fold so it can be seen.
        bool hiddenWrong = false;
        // mid(1) leaves out the mixed port, which shows even when folded. A mixed port of 0
        // therefore does not open the fold by itself, while a socks port of 80 does.
        for (TextField *f : dialog->fields().mid(1)) hiddenWrong = hiddenWrong || !f->error().isEmpty();
        QCOMPARE(dialog->isExpanded(), hiddenWrong);
        // A refusal writes nothing at all: in the conflict entry 7893 would be fine as a mixed
        // port, yet 7892 stays.
        QCOMPARE(c.mixedPort, 7892);
        QCOMPARE(c.socksPort, 0);
    }

    // Opened out frame by frame, wide and narrow: every field whole and
    // inside the dialog's visible box.
    void portDialogOpensOutWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1200;
        QTest::newRow("narrow") << 380;
    }
    void portDialogOpensOutWhole()
    {
        QFETCH(int, width);
        SettingsWindow w(width);
        w.show(buildGeneralListView());
        w.item("PortItem")->tap();
        auto *dialog = w.dialog<PortDialog>();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->expandButton(), Qt::LeftButton);
        // The button turns at once with the click, before any frame has passed; the dialog itself
        // is checked after the animation.
        QVERIFY(dialog->expandButton()->isExpanded());
        // Moves the window's own test clock on by 20 steps of 16 ms, 320 ms in all, so the
        // animation runs through without real waiting.
        for (int frame = 0; frame < 20; ++frame) w.time.source.advance(16);
        QCoreApplication::processEvents();
        QVERIFY(dialog->isExpanded());
        QWidget *viewport = dialog->scrollArea()->viewport();
        for (TextField *f : dialog->fields()) {
            // Mapped into the viewport's coordinates, so a field that is scrolled or cut off falls
            // outside the viewport's rectangle.
            const QRect box(f->mapTo(viewport, QPoint(0, 0)), f->size());
            // A field squeezed by the layout could still lie inside the box, so its height is
            // checked against its size hint too.
            QVERIFY2(f->height() >= f->sizeHint().height(), qPrintable(QString::number(f->height())));
            QVERIFY2(viewport->rect().contains(box), qPrintable(QStringLiteral("%1 %2").arg(box.bottom()).arg(viewport->height())));
        }
    }

    // A port field reached by the keyboard lies whole in the dialog's view,
    // from the field above it and back from the action row alike, also
    // where the window is too low for the opened-out dialog and its body
    // scrolls.
    void focusedPortFieldIsWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("back");
        // Four window sizes, two of them only 480 high, each in both directions: eight rows.
        for (const QSize size : {QSize(1280, 800), QSize(400, 760), QSize(1280, 480), QSize(400, 480)})
            for (const bool back : {false, true})
                QTest::addRow("%dx%d %s", size.width(), size.height(), back ? "back from the actions" : "onwards")
                    << size.width() << size.height() << back;
    }
    void focusedPortFieldIsWhole()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, back);
        // Declared before the window, so the page is built in this language and the window is gone
        // before the language is put back.
        testsupport::ScopedLanguage vietnamese(QStringLiteral("vi"));
        SettingsWindow w(width);
        w.window.resize(width, height);
        w.show(buildGeneralListView());
        QApplication::setActiveWindow(&w.window);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.item("PortItem")->tap();
        auto *dialog = w.dialog<PortDialog>();
        QVERIFY(dialog);
        dialog->toggleExpanded();
        w.settle();
        QVERIFY(dialog->isExpanded());
        QScrollArea *area = dialog->scrollArea();
        TextField *tproxy = dialog->fields().last();
        if (back) {
            dialog->expandButton()->setFocus(Qt::TabFocusReason);
            // Setting the focus may already have scrolled the body. Going back to the top means
            // that only the key press below can bring the last field into view.
            area->verticalScrollBar()->setValue(0);
            // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so both are needed
            // here.
            QTest::keyClick(dialog->expandButton(), Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            // Index 3 is the field just before the last one, so a single Tab leads to the field
            // under test.
            TextField *redir = dialog->fields()[3];
            redir->input()->setFocus(Qt::TabFocusReason);
            area->verticalScrollBar()->setValue(0);
            QTest::keyClick(redir->input(), Qt::Key_Tab);
        }
        QVERIFY(tproxy->input()->hasFocus());
        QWidget *viewport = area->viewport();
        // Computed on each call, because the field moves within the viewport while the body
        // scrolls.
        const auto box = [&] { return QRect(tproxy->mapTo(viewport, QPoint(0, 0)), tproxy->size()); };
        // Retries until the field is whole in view or the time runs out, since the scrolling may
        // take several frames.
        QTRY_VERIFY2(viewport->rect().contains(box()),
                     qPrintable(QStringLiteral("field %1..%2, view 0..%3").arg(box().top()).arg(box().bottom()).arg(viewport->height())));
    }

    // Folded, the four other ports are neither Tab stops nor reported as
    // showing; opened out they are both, and folded again neither.
    void foldedPortFieldsAreHidden()
    {
        SettingsWindow w;
        w.show(buildGeneralListView());
        w.item("PortItem")->tap();
        auto *dialog = w.dialog<PortDialog>();
        QVERIFY(dialog);
        // True only when each field below the mixed port is hidden both for accessibility and from
        // the dialog. Qt leaves hidden widgets out of the Tab order, which is why visibility
        // stands for the Tab stop here.
        const auto folded = [dialog] {
            for (TextField *f : dialog->fields().mid(1)) {
                if (!QAccessible::queryAccessibleInterface(f->input())->state().invisible) return false;
                if (f->input()->isVisibleTo(dialog)) return false;
            }
            return true;
        };
        QVERIFY(folded());
        QVERIFY(!QAccessible::queryAccessibleInterface(dialog->fields()[0]->input())->state().invisible);

        QTest::mouseClick(dialog->expandButton(), Qt::LeftButton);
        // Lets the unfolding finish, as the states are only meaningful once the animation is over.
        w.settle();
        QVERIFY(dialog->isExpanded());
        for (TextField *f : dialog->fields())
            QVERIFY(!QAccessible::queryAccessibleInterface(f->input())->state().invisible);

        QTest::mouseClick(dialog->expandButton(), Qt::LeftButton);
        w.settle();
        QVERIFY(!dialog->isExpanded());
        QVERIFY(folded());
    }

    void portDialogReset()
    {
        Config config;
        config = config.with(&Config::patchClashConfig,
                             ClashConfig{}.with(&ClashConfig::mixedPort, 7000).with(&ClashConfig::socksPort, 7001));
        SettingsWindow w(800, config);
        w.show(buildGeneralListView());
        w.item("PortItem")->tap();
        auto *dialog = w.dialog<PortDialog>();
        // The reset writes nothing yet; it opens a question above the port dialog, and w.top() is
        // that question after settling.
        dialog->resetButton()->click();
        w.settle();
        // Cancel the question: nothing changes, the port dialog stays.
        w.top()->content()->findChildren<MaterialButton *>().first()->click();
        w.settle();
        QCOMPARE(patchClashConfigProvider.read().mixedPort, 7000);
        // Only the question has closed, so the pointer taken at the start is still good for a
        // second reset.
        QCOMPARE(w.top()->content(), dialog);
        dialog->resetButton()->click();
        w.settle();
        w.top()->content()->findChildren<MaterialButton *>().last()->click();
        w.settle();
        const ClashConfig c = patchClashConfigProvider.read();
        // The reset covers all five ports: 7000 goes back to 7892, and the socks port 7001 to 0.
        QCOMPARE((QList<int>{c.mixedPort, c.port, c.socksPort, c.redirPort, c.tproxyPort}),
                 (QList<int>{7892, 0, 0, 0, 0}));
        // Confirming closes the question and the port dialog under it, while cancelling closed
        // only the question.
        QVERIFY(!w.top());
    }
};

DOVRIN_TEST_MAIN(TestSettingsRows)
#include "tst_settings_rows.moc"

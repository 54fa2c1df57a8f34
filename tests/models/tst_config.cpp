/*
 * Pins how the whole settings document is read, migrated and written. Config::compatibleFromJson()
 * takes documents in the present and in an older layout, and Config::migrate() moves the old keys
 * on raw JSON. A few parts, such as the theme, fall back to defaults alone, while other unreadable
 * input throws and fails the document. The round trip goes through the stored text and not a
 * QJsonObject, because the order of the nameserver policy would be lost there.
 */
#include "common/yaml_writer.h"
#include "models/config.h"
#include "support/fixtures.h"
#include "support/test_support.h"

namespace {

// Gives the message of a failed read, or an empty text if the read succeeded. Only json::JsonError
// is caught; another exception would escape and fail the test.
QString readConfigError(const QJsonObject &o)
{
    try {
        Config::compatibleFromJson(o);
        return {};
    } catch (const json::JsonError &e) {
        return e.message();
    }
}

// A document with every section away from its defaults.
Config changedConfig()
{
    // The id is the same as currentProfileId below, so the document refers to a profile that it
    // contains.
    Profile profile;
    profile.id = QStringLiteral("data");
    profile.autoUpdateDuration = std::chrono::hours(24);
    Config c;
    c.appSetting = c.appSetting.with(&AppSettingProps::locale, QStringLiteral("zh_CN"))
                       .with(&AppSettingProps::dashboardWidgets, DashboardWidgets{DashboardWidget::campusNetwork})
                       .with(&AppSettingProps::recoveryStrategy, RecoveryStrategy::override)
                       .with(&AppSettingProps::autoRun, true);
    c.profiles = {profile};
    c.currentProfileId = QStringLiteral("data");
    c.overrideDns = true;
    // The password is left empty on purpose: the writer leaves it out, so a document with one
    // would not equal itself after a round trip.
    c.dav = DAV{QStringLiteral("https://dav"), QStringLiteral("u"), QString(), QStringLiteral("b.zip")};
    c.networkProps = c.networkProps.with(&NetworkProps::routeMode, RouteMode::bypassPrivate)
                         .with(&NetworkProps::bypassDomain, QStringList{QStringLiteral("a")});
    c.vpnProps.accessControl = c.vpnProps.accessControl.with(&AccessControl::mode, AccessControlMode::acceptSelected)
                                   .with(&AccessControl::acceptList, QStringList{QStringLiteral("x")});
    // The primary colour of a default document is set, so clearing it here checks that "no colour"
    // is stored and isn't read back as the default colour.
    c.themeProps = c.themeProps.with(&ThemeProps::themeMode, ThemeMode::dark)
                       .with(&ThemeProps::schemeVariant, DynamicSchemeVariant::fruitSalad)
                       .with(&ThemeProps::primaryColor, std::nullopt)
                       .withTextScale(&TextScale::scale, 1.25);
    c.proxiesStyle = c.proxiesStyle.with(&ProxiesStyle::cardType, ProxyCardType::min)
                         .with(&ProxiesStyle::iconMap, StringMap{{QStringLiteral("g"), QStringLiteral("i")}});
    // The order is width, height, top, left. The half pixel in the width shows that sizes are kept
    // as floating-point numbers.
    c.windowProps = WindowProps{1024.5, 700, 10, 20};
    c.patchClashConfig = c.patchClashConfig.withTun(&Tun::enable, true);
    c.scripts = {Script{QStringLiteral("s"), QStringLiteral("l"), QStringLiteral("c")}};
    c.rules = {Rule{QStringLiteral("r"), QStringLiteral("MATCH,DIRECT")}};
    return c;
}

// Empty object gives the record's defaults, and the defaults survive a
// trip through the stored text.
template <class R>
void checkDefaults()
{
    // On failure QCOMPARE returns from this helper only. The failure is recorded and the second
    // check is skipped, but the caller goes on with the next record.
    QCOMPARE(R::fromJson(QJsonObject()), R());
    QCOMPARE(yaml::fromStoredText<R>(yaml::toStoredText(R())), R());
}

// Takes the record types as a list and checks them from left to right, so covering a new record
// only needs its name in the call.
template <class... Rs>
void checkAllDefaults()
{
    (checkDefaults<Rs>(), ...);
}

} // namespace

class TestConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyDocumentIsTheDefault()
    {
        // The old-layout keys are absent as well, so this also shows that migration leaves an
        // empty document alone.
        const Config c = Config::compatibleFromJson({});
        QCOMPARE(c, Config());
        // With its alpha byte the colour is 4279858898, above the largest 32-bit signed value of
        // 2147483647, so colours are held as qint64.
        QCOMPARE(c.themeProps.primaryColor, std::optional<qint64>(0xFF1976D2));
        QCOMPARE(c.themeProps.primaryColors.first(), 4286141768);
        QCOMPARE(c.appSetting.dashboardWidgets,
                 (DashboardWidgets{DashboardWidget::outboundMode, DashboardWidget::trafficUsage,
                                   DashboardWidget::systemProxyButton, DashboardWidget::tunButton}));
        QVERIFY(c.appSetting.testUrl.endsWith("/generate_204"));
        QCOMPARE(c.networkProps.bypassDomain.size(), 17);
        QCOMPARE(c.networkProps.bypassDomain.at(13), QStringLiteral("172.2*"));
        // An unset position is distinct from 0, which would be a real place on the screen.
        QCOMPARE(c.windowProps, (WindowProps{800.0, 600.0, std::nullopt, std::nullopt}));
        QCOMPARE(c.vpnProps.accessControl.mode, AccessControlMode::rejectSelected);
        QVERIFY(!c.dav && !c.currentProfileId && !c.overrideDns);
    }

    void everyRecordDefaults()
    {
        // A record that is stored on its own or inside Config belongs in this list; nothing adds
        // it automatically.
        checkAllDefaults<AppSettingProps, WindowProps, TextScale, ThemeProps, NetworkProps, AccessControl, VpnProps,
                         ProxiesStyle, Config, ClashConfig, Tun, GeoXUrl, Dns, FallbackFilter, SubscriptionInfo,
                         StandardOverwrite, ScriptOverwrite, Overwrite, OverrideRule, OverrideData>();
    }

    // The stored text keeps the nameserver policy in the user's order: the
    // core applies its entries in that order.
    void roundTripThroughText()
    {
        Config c = changedConfig();
        // The keys are deliberately out of alphabetical order. QJsonObject sorts its keys, which
        // would give "+.a.example", "m.example", "z.example"; with a sorted policy the last check
        // of this test could not hold.
        const OrderedStringMap policy{{"z.example", "1.1.1.1"}, {"+.a.example", "10.0.0.1"}, {"m.example", "2.2.2.2"}};
        c = c.with(&Config::patchClashConfig, c.patchClashConfig.withDns(&Dns::nameserverPolicy, policy));
        const QByteArray text = c.toJsonText();
        const QJsonObject stored = QJsonDocument::fromJson(text).object();
        // Counts the top-level keys, so a section added to or dropped from the writer is noticed
        // here.
        QCOMPARE(stored.keys().size(), 13);
        // Undefined means that the key is missing altogether, not that it holds an empty text.
        QVERIFY(stored.value("dav").toObject().value("password").isUndefined());
        // The cleared colour is written as an explicit null. A missing key would read as undefined
        // and fail this comparison.
        QCOMPARE(stored.value("themeProps").toObject().value("primaryColor"), QJsonValue(QJsonValue::Null));
        const Config back = yaml::fromStoredText<Config>(text);
        // Comparing the key lists first gives a clear failure when only the order is wrong.
        QCOMPARE(back.patchClashConfig.dns.nameserverPolicy.keys(), policy.keys());
        QCOMPARE(back, c);
        // Read without its text the order is lost, and that is a different value.
        QVERIFY(Config::compatibleFromJson(stored) != c);
    }

    void themeFallsBackAlone_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("defaultTheme");
        QTest::newRow("missing theme") << R"({"overrideDns": true})" << true;
        QTest::newRow("unknown theme mode") << R"({"overrideDns": true, "themeProps": {"themeMode": "dim"}})" << true;
        QTest::newRow("theme not an object") << R"({"overrideDns": true, "themeProps": 3})" << true;
        QTest::newRow("colour as text") << R"({"overrideDns": true, "themeProps": {"primaryColor": "red"}})" << true;
        // A stored theme without the key has no primary colour, whereas a document without a theme
        // gets defaultThemeProps(), which has one. The two cases must not be merged into one set
        // of defaults.
        QTest::newRow("stored theme without primary")
            << R"({"overrideDns": true, "themeProps": {"themeMode": "dark"}})" << false;
    }
    void themeFallsBackAlone()
    {
        QFETCH(QString, json);
        QFETCH(bool, defaultTheme);
        const Config c = Config::compatibleFromJson(testsupport::jsonObject(json.toUtf8().constData()));
        // Each row sets this switch, whose default is false, so it proves that the rest of the
        // document was still read.
        QVERIFY(c.overrideDns);
        if (defaultTheme) {
            QCOMPARE(c.themeProps, defaultThemeProps());
        } else {
            QCOMPARE(c.themeProps.primaryColor, std::nullopt);
            QCOMPARE(c.themeProps.themeMode, ThemeMode::dark);
        }
    }

    void colourNumbersAreTruncated()
    {
        const Config c = Config::compatibleFromJson(
            testsupport::jsonObject(R"({"themeProps": {"primaryColor": 4286141768.9, "primaryColors": [4294967295, 1.5]}})"));
        // 4286141768.9 loses its fraction and is not rounded up to 4286141769; in the list 1.5
        // becomes 1 in the same way. 4294967295 is the largest 32-bit unsigned value and must come
        // through whole.
        QCOMPARE(c.themeProps.primaryColor, std::optional<qint64>(4286141768));
        QCOMPARE(c.themeProps.primaryColors, (ColorList{4294967295, 1}));
    }

    // Anything else that cannot be read fails the whole document, so the
    // caller can keep the stored text instead of saving defaults over it.
    void strictFailures_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("message"); // a part of it
        QTest::newRow("proxies style type") << R"({"proxiesStyle": {"type": "grid"}})"
                                            << "`grid` is not one of the supported values: tab, list";
        // A list with a bad entry falls back to the default widgets, but a text in place of the
        // list is an error.
        QTest::newRow("widgets as one text") << R"({"appSetting": {"dashboardWidgets": "trafficUsage"}})"
                                             << "type 'string'";
        QTest::newRow("override switch as text") << R"({"overrideDns": "yes"})" << "type 'string'";
        QTest::newRow("current id as number") << R"({"currentProfileId": 3})" << "type 'number'";
        QTest::newRow("profile element not an object") << R"({"profiles": ["data"]})" << "type 'string'";
        // A required key that is missing inside a list element fails the whole document; the
        // element is not skipped.
        QTest::newRow("profile without duration") << R"({"profiles": [{"id": "data"}]})" << "type 'null'";
        QTest::newRow("script without content") << R"({"scripts": [{"id": "1", "label": "l"}]})" << "type 'null'";
        QTest::newRow("route mode") << R"({"networkProps": {"routeMode": "all"}})" << "`all`";
        QTest::newRow("bypass entry not text") << R"({"networkProps": {"bypassDomain": [1]}})" << "type 'number'";
        QTest::newRow("access sort") << R"({"vpnProps": {"accessControl": {"sort": "size"}}})" << "`size`";
        QTest::newRow("window width as text") << R"({"windowProps": {"width": "800"}})" << "type 'string'";
        // An unknown mode in the patch is fatal for the document, although a bad "tun" in the same
        // patch only resets that section.
        QTest::newRow("patch mode") << R"({"patchClashConfig": {"mode": "script"}})"
                                    << "`script` is not one of the supported values: rule, global, direct";
        // "dav" may be missing as a whole, but once it is present the user is required.
        QTest::newRow("dav without user") << R"({"dav": {"uri": "x"}})" << "type 'null'";
    }
    void strictFailures()
    {
        QFETCH(QString, json);
        QFETCH(QString, message);
        const QString error = readConfigError(testsupport::jsonObject(json.toUtf8().constData()));
        QVERIFY2(!error.isEmpty() && error.contains(message), qPrintable(error));
    }

    void dashboardWidgets_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<DashboardWidgets>("expected");
        const DashboardWidgets defaults = AppSettingProps::defaultDashboardWidgets();
        QTest::newRow("named in order") << R"(["intranetIp", "vpnButton"])"
                                        << DashboardWidgets{DashboardWidget::intranetIp, DashboardWidget::vpnButton};
        // One unreadable entry discards the whole list: the valid "trafficUsage" is not kept
        // alone, the default set is used.
        QTest::newRow("one unknown name") << R"(["trafficUsage", "weather"])" << defaults;
        QTest::newRow("a null entry") << R"(["trafficUsage", null])" << defaults;
        // An empty list is kept as it is, so a dashboard without widgets stays that way; null
        // counts as not set and gives the defaults.
        QTest::newRow("empty list") << "[]" << DashboardWidgets{};
        QTest::newRow("null") << "null" << defaults;
    }
    void dashboardWidgets()
    {
        QFETCH(QString, json);
        QFETCH(DashboardWidgets, expected);
        // The row's text is spliced in as the value of the key, so "[]" becomes {"appSetting":
        // {"dashboardWidgets": []}}.
        const QJsonObject o = testsupport::jsonObject(("{\"appSetting\": {\"dashboardWidgets\": " + json + "}}").toUtf8().constData());
        QCOMPARE(Config::compatibleFromJson(o).appSetting.dashboardWidgets, expected);
    }

    void sectionsOfThePatchFallBackAlone()
    {
        // The unknown stack name resets only "tun". The port beside it and the switch outside the
        // patch show that neither the patch nor the document was dropped.
        const Config c = Config::compatibleFromJson(
            testsupport::jsonObject(R"({"patchClashConfig": {"mixed-port": 7000, "tun": {"stack": "lwip"}}, "overrideDns": true})"));
        QCOMPARE(c.patchClashConfig.tun, Tun());
        QCOMPARE(c.patchClashConfig.mixedPort, 7000);
        QVERIFY(c.overrideDns);
    }

    void windowNumbers()
    {
        // The JSON holds whole numbers, which must be accepted for the floating-point width and
        // height.
        const Config c = Config::compatibleFromJson(testsupport::jsonObject(R"({"windowProps": {"width": 800, "height": 600}})"));
        QCOMPARE(c.windowProps.width, 800.0);
        QVERIFY(!c.windowProps.top && !c.windowProps.left);
    }

    void accessControlMigration_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("migrated");
        // In the old layout both keys stood at the top level. The settings move into vpnProps and
        // the separate switch becomes their enable flag.
        QTest::newRow("into vpnProps, enabled from the old switch")
            << R"({"isAccessControl": true, "accessControl": {"mode": "acceptSelected", "acceptList": ["a"]}, "vpnProps": {"ipv6": false}})"
            << true;
        // The move needs an existing vpnProps object. Without one the old settings are dropped and
        // the defaults apply.
        QTest::newRow("lost without vpnProps")
            << R"({"isAccessControl": true, "accessControl": {"mode": "acceptSelected", "acceptList": ["a"]}})"
            << false;
    }
    void accessControlMigration()
    {
        QFETCH(QString, json);
        QFETCH(bool, migrated);
        const Config c = Config::compatibleFromJson(testsupport::jsonObject(json.toUtf8().constData()));
        if (migrated) {
            // The old object has no enable key of its own, so the true expected here can only come
            // from isAccessControl.
            QCOMPARE(c.vpnProps.accessControl,
                     AccessControl()
                         .with(&AccessControl::enable, true)
                         .with(&AccessControl::mode, AccessControlMode::acceptSelected)
                         .with(&AccessControl::acceptList, QStringList{QStringLiteral("a")}));
            // The key that vpnProps already had must survive the move, so the old settings are
            // added to the object and don't replace it.
            QVERIFY(!c.vpnProps.ipv6);
        } else {
            QCOMPARE(c.vpnProps, VpnProps());
        }
        // The old keys are not written back.
        QVERIFY(!c.toJson().contains("accessControl"));
    }

    void scriptPropsMigration_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("scriptIds");
        QTest::newRow("old scripts taken over")
            << R"({"scriptProps": {"scripts": [{"id": "old", "label": "l", "content": "c"}]}})" << QStringList{"old"};
        // Presence decides, not content: even an empty "scripts" list keeps the old scripts from
        // being taken over.
        QTest::newRow("present scripts win")
            << R"({"scripts": [], "scriptProps": {"scripts": [{"id": "old", "label": "l", "content": "c"}]}})"
            << QStringList{};
        // Access control is migrated before the scripts. When that step meets something it can't
        // use, the script step is not reached, so no ids are expected.
        QTest::newRow("bad access control stops the migration")
            << R"({"accessControl": "on", "scriptProps": {"scripts": [{"id": "old", "label": "l", "content": "c"}]}})"
            << QStringList{};
        QTest::newRow("bad vpnProps stops it too")
            << R"({"accessControl": {}, "vpnProps": 1, "scriptProps": {"scripts": [{"id": "old", "label": "l", "content": "c"}]}})"
            << QStringList{};
    }
    void scriptPropsMigration()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, scriptIds);
        // The migration is run alone and its raw JSON inspected; no section is read into a record,
        // so unreadable ones don't throw here.
        const QJsonObject migrated = Config::migrate(testsupport::jsonObject(json.toUtf8().constData()));
        QStringList ids;
        // A missing "scripts" key reads as an empty array, so an empty id list also stands for a
        // migration that stopped early.
        for (const QJsonValue &s : migrated.value("scripts").toArray()) ids.append(s.toObject().value("id").toString());
        QCOMPARE(ids, scriptIds);
    }

    void textForm()
    {
        // Whole floating-point values keep one decimal, 800.0, and unset ones print as null. The
        // text is matched exactly, so the order of the fields counts too.
        QCOMPARE(WindowProps().toString(), QStringLiteral("WindowProps(width: 800.0, height: 600.0, top: null, left: null)"));
        QCOMPARE(TextScale().with(&TextScale::scale, 1.25).toString(), QStringLiteral("TextScale(enable: false, scale: 1.25)"));
        QVERIFY(Config().toString().contains(QStringLiteral("themeMode: ThemeMode.light")));
        // The password is set here so that its absence from the text below means something: it
        // must not end up in a log through toString().
        const DAV dav{QStringLiteral("u"), QStringLiteral("me"), QStringLiteral("secret"), QStringLiteral("b.zip")};
        QCOMPARE(dav.toString(), QStringLiteral("DAV(uri: u, user: me, fileName: b.zip)"));
    }

    void currentProfileIsTheFirstMatch()
    {
        Profile a, b;
        // Both profiles share one id, so only the url can tell which of them was returned.
        a.id = b.id = QStringLiteral("p");
        a.url = QStringLiteral("first");
        Config c;
        c.profiles = {a, b};
        // Without a current id there is no current profile, even though the list is not empty.
        QVERIFY(!c.currentProfile());
        c.currentProfileId = QStringLiteral("p");
        QCOMPARE(c.currentProfile()->url, QStringLiteral("first"));
    }
};

DOVRIN_TEST_CORE_MAIN(TestConfig)
#include "tst_config.moc"

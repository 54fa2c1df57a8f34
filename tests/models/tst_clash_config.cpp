/*
 * Pins the JSON form of ClashConfig and its nested sections: the defaults, the exact keys and
 * names written, and what happens to input that doesn't fit. Most tests read a small JSON object
 * and compare the result with a value built through with(). The reader treats bad input in three
 * ways, each with its own tests: some errors fail the whole read, some reset a single section, and
 * some values are quietly replaced or cut. The last test covers getRealTun(), which derives the
 * tun settings in effect from the stored ones and the route mode.
 */
#include "common/yaml_writer.h"
#include "models/clash_config.h"
#include "support/fixtures.h"
#include "support/test_support.h"

using testsupport::readError;

namespace {

// Through the text form, as the settings store keeps it.
template <class R>
R throughText(const R &r)
{
    // Writer and reader are both involved, so a key spelled differently in the two shows up as a
    // lost value.
    return yaml::fromStoredText<R>(yaml::toStoredText(r));
}

// The empty nameserver list matters: a reader that took an empty list for a missing one would
// bring the default servers back, and the round trip would fail.
ClashConfig customised()
{
    ProxyGroup group{QStringLiteral("auto"), GroupType::URLTest};
    group.proxies = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    group.interval = 300;
    group.expectedStatus = QStringLiteral("200/302");
    // with() takes a pointer to a member and gives back the changed value, so the settings can be
    // chained on a temporary. withTun() and withDns() do the same for a member of the nested
    // record.
    return ClashConfig()
        .with(&ClashConfig::mixedPort, 7890)
        .with(&ClashConfig::mode, Mode::global)
        .with(&ClashConfig::logLevel, LogLevel::debug)
        .with(&ClashConfig::findProcessMode, FindProcessMode::off)
        .with(&ClashConfig::geodataLoader, GeodataLoader::standard)
        .with(&ClashConfig::externalController, ExternalControllerStatus::open)
        .with(&ClashConfig::globalUa, QStringLiteral("ua/1.0"))
        .with(&ClashConfig::hosts, StringMap{{QStringLiteral("a.lan"), QStringLiteral("10.0.0.2, 10.0.0.3")}})
        .with(&ClashConfig::rule, QStringList{QStringLiteral("MATCH,DIRECT")})
        .with(&ClashConfig::proxyGroups, ProxyGroups{group})
        .withTun(&Tun::enable, true)
        .withTun(&Tun::stack, TunStack::system)
        .withDns(&Dns::enhancedMode, DnsMode::redirHost)
        .withDns(&Dns::nameserver, QStringList())
        .withDns(&Dns::fallbackFilter, FallbackFilter().with(&FallbackFilter::geoip, false));
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot it is named after, which then runs once per row.
class TestClashConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyObjectGivesDefaults()
    {
        const ClashConfig c = ClashConfig::fromJson({});
        // This comparison only shows that the reader and the default constructor agree. The
        // literal values below pin the defaults themselves, so changing one in both places still
        // fails.
        QCOMPARE(c, ClashConfig());
        QCOMPARE(c.mixedPort, 7892);
        QCOMPARE(c.port, 0);
        QCOMPARE(c.mode, Mode::rule);
        QCOMPARE(c.logLevel, LogLevel::error);
        QVERIFY(c.ipv6 && c.unifiedDelay && c.tcpConcurrent && !c.allowLan);
        QCOMPARE(c.keepAliveInterval, 30);
        QCOMPARE(c.geodataLoader, GeodataLoader::memconservative);
        QCOMPARE(c.externalController, ExternalControllerStatus::close);
        QCOMPARE(c.tun.device, QStringLiteral("DovrinVPN"));
        QCOMPARE(c.tun.dnsHijack, QStringList{QStringLiteral("any:53")});
        QVERIFY(!c.globalUa && c.hosts.isEmpty() && c.rule.isEmpty() && c.proxyGroups.isEmpty());

        const Dns d = Dns::fromJson({});
        QVERIFY(d.enable && d.useHosts && d.useSystemHosts && d.ipv6 && !d.respectRules && !d.preferH3);
        QCOMPARE(d.listen, QStringLiteral("0.0.0.0:1053"));
        QCOMPARE(d.enhancedMode, DnsMode::fakeIp);
        QCOMPARE(d.fakeIpRange, QStringLiteral("198.18.0.1/16"));
        QCOMPARE(d.nameserverPolicy.size(), 3);
        // Only the first entries are compared, so this ties the two default lists together without
        // fixing the address here.
        QCOMPARE(d.proxyServerNameserver.first(), d.nameserver.first());
        QCOMPARE(d.fallbackFilter.geoipCode, QStringLiteral("CN"));
        QCOMPARE(d.fallbackFilter.domain.size(), 3);
    }

    void roundTrips()
    {
        QCOMPARE(throughText(ClashConfig()), ClashConfig());
        QCOMPARE(throughText(customised()), customised());
        QCOMPARE(throughText(Dns()), Dns());
        const QJsonObject written = Dns().toJson();
        // The key counts catch a field that was added to or dropped from the writer. Adding a
        // stored field means raising the number here.
        QCOMPARE(written.size(), 16);
        QCOMPARE(written.value("fallback-filter").toObject().size(), 5);
        QCOMPARE(written.value("enhanced-mode").toString(), QStringLiteral("fake-ip"));
        QCOMPARE(ClashConfig().toJson().size(), 22);
        // The open state is stored as the controller's address, not as the enumerator's name; the
        // closed state is the empty text.
        QCOMPARE(customised().toJson().value("external-controller").toString(), QStringLiteral("127.0.0.1:9090"));
    }

    void proxyGroupTypes_data()
    {
        // The enumerator travels through the table as an int and is cast back in the test. The
        // second column is the spelling in the JSON, which differs from the enumerator: Selector
        // is written as "select".
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("written");
        QTest::newRow("select") << int(GroupType::Selector) << "select";
        QTest::newRow("url-test") << int(GroupType::URLTest) << "url-test";
        QTest::newRow("fallback") << int(GroupType::Fallback) << "fallback";
        QTest::newRow("load-balance") << int(GroupType::LoadBalance) << "load-balance";
        QTest::newRow("relay") << int(GroupType::Relay) << "relay";
    }
    void proxyGroupTypes()
    {
        QFETCH(int, type);
        QFETCH(QString, written);
        const ProxyGroup g{QStringLiteral("g"), GroupType(type)};
        const QJsonObject o = g.toJson();
        // Only the name and type are set, yet 15 keys are written, because unset options are
        // stored as null and not left out.
        QCOMPARE(o.size(), 15);
        QCOMPARE(o.value("type").toString(), written);
        // isNull() is false for a missing key, which reads as undefined, so this also proves that
        // both keys are present.
        QVERIFY(o.value("proxies").isNull() && o.value("expected-status").isNull());
        QCOMPARE(throughText(g), g);
    }

    // A wrong type or an unknown name fails the whole read, with the
    // enumeration's own message for names.
    void strictFailures_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("message"); // the whole message, or a part after "~"
        QTest::newRow("unknown mode") << R"({"mode": "script"})"
                                      << "`script` is not one of the supported values: rule, global, direct";
        // The list of supported values starts with an empty name because the closed state is
        // stored as "". That is why the message has a comma straight after the colon.
        QTest::newRow("other controller address")
            << R"({"external-controller": "0.0.0.0:9090"})"
            << "`0.0.0.0:9090` is not one of the supported values: , 127.0.0.1:9090";
        QTest::newRow("port as text") << R"({"mixed-port": "7890"})" << "~type 'string'";
        QTest::newRow("list for a boolean") << R"({"allow-lan": []})" << "~type 'list'";
        // A section that is not an object at all fails the read. A section that is an object with
        // a bad entry inside only falls back, as tolerantSections() shows.
        QTest::newRow("tun not an object") << R"({"tun": "on"})" << "~type 'string'";
        QTest::newRow("dns not an object") << R"({"dns": 1})" << "~type 'number'";
        QTest::newRow("geox-url not an object") << R"({"geox-url": true})" << "~type 'bool'";
        QTest::newRow("host value not text") << R"({"hosts": {"a": 1}})" << "~type 'number'";
        QTest::newRow("rule not text") << R"({"rule": [1]})" << "~type 'number'";
        // The names are matched as written in the JSON, so the enumerator's own spelling is
        // rejected.
        QTest::newRow("group type by stored name")
            << R"({"proxy-groups": [{"name": "g", "type": "Selector"}]})" << "~Selector";
        // A missing required key is reported as type 'null', the same as an explicit null.
        QTest::newRow("group without name") << R"({"proxy-groups": [{"type": "select"}]})" << "~type 'null'";
        QTest::newRow("group element not an object") << R"({"proxy-groups": ["g"]})" << "~type 'string'";
    }
    void strictFailures()
    {
        QFETCH(QString, json);
        QFETCH(QString, message);
        const QString error = readError<ClashConfig>(testsupport::jsonObject(json.toUtf8().constData()));
        // For "~type 'list'" the mark is cut off and "type 'list'" is looked for anywhere in the
        // error. Without the mark the whole text must match.
        if (message.startsWith(u'~')) QVERIFY2(error.contains(message.mid(1)), qPrintable(error));
        else QCOMPARE(error, message);
    }

    // A bad "tun", "dns" or "geox-url" section falls back whole; the other
    // keys are still read.
    void tolerantSections_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("section");
        QTest::newRow("tun stack unknown") << R"({"tun": {"enable": true, "stack": "lwip"}})" << "tun";
        // The device "x" is valid by itself but is lost with the bad switch, since nothing of a
        // failed section is kept.
        QTest::newRow("tun enable not bool") << R"({"tun": {"enable": "yes", "device": "x"}})" << "tun";
        QTest::newRow("dns mode unknown")
            << R"({"dns": {"listen": "127.0.0.1:53", "enhanced-mode": "fakeIp"}})" << "dns";
        // The error sits one level deeper, in the fallback filter, and still resets all of "dns",
        // including the valid listen address.
        QTest::newRow("dns filter geoip number")
            << R"({"dns": {"listen": "127.0.0.1:53", "fallback-filter": {"geoip": 1}}})" << "dns";
        QTest::newRow("dns policy value not text") << R"({"dns": {"nameserver-policy": {"a": ["b"]}}})" << "dns";
        QTest::newRow("geox-url entry not text") << R"({"geox-url": {"mmdb": 1, "asn": "x"}})" << "geox-url";
    }
    void tolerantSections()
    {
        QFETCH(QString, json);
        QFETCH(QString, section);
        QJsonObject o = testsupport::jsonObject(json.toUtf8().constData());
        // These two keys are added to each row. Both differ from their defaults, 7892 and rule, so
        // finding them in the result proves that reading went on past the bad section.
        o.insert("mixed-port", 1234);
        o.insert("mode", "direct");
        const ClashConfig c = ClashConfig::fromJson(o);
        // All three sections are compared in each row: the bad one must have fallen back, and the
        // other two are absent and so have their defaults.
        QCOMPARE(c.tun, Tun());
        QCOMPARE(c.dns, Dns());
        QCOMPARE(c.geoXUrl, GeoXUrl());
        QCOMPARE(c.mixedPort, 1234);
        QCOMPARE(c.mode, Mode::direct);
    }

    void lenientValues()
    {
        // Unlike "mode", an unknown name here is no error and gives a fixed value.
        QCOMPARE(ClashConfig::fromJson(testsupport::jsonObject(R"({"find-process-mode": "sometimes"})")).findProcessMode,
                 FindProcessMode::always);
        // The fraction is cut off, not rounded: 7890.9 gives 7890, not 7891.
        QCOMPARE(ClashConfig::fromJson(testsupport::jsonObject(R"({"mixed-port": 7890.9})")).mixedPort, 7890);
        QCOMPARE(ClashConfig::fromJson(testsupport::jsonObject(R"({"external-controller": ""})")).externalController,
                 ExternalControllerStatus::close);
        QCOMPARE(ClashConfig::fromJson(testsupport::jsonObject(R"({"external-controller": "127.0.0.1:9090"})")).externalController,
                 ExternalControllerStatus::open);
    }

    void dnsPartialSections()
    {
        // A key that is present replaces its default even when its list is empty, while the
        // missing "fallback" keeps its default.
        const Dns emptyList = Dns::fromJson(testsupport::jsonObject(R"({"nameserver": []})"));
        QVERIFY(emptyList.nameserver.isEmpty());
        QCOMPARE(emptyList.fallback, Dns().fallback);

        const Dns two = Dns::fromJson(testsupport::jsonObject(R"({"enhanced-mode": "redir-host", "prefer-h3": true})"));
        QCOMPARE(two, Dns().with(&Dns::enhancedMode, DnsMode::redirHost).with(&Dns::preferH3, true));

        // The given map replaces the default policy and is not merged into it: one entry is left,
        // not the three defaults plus one.
        const Dns policy = Dns::fromJson(testsupport::jsonObject(R"({"nameserver-policy": {"a.com": "1.1.1.1"}})"));
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // macro arguments.
        QCOMPARE(policy.nameserverPolicy, (OrderedStringMap{{"a.com", "1.1.1.1"}}));
    }

    void effectiveTun_data()
    {
        QTest::addColumn<int>("routeMode");
        QTest::newRow("bypassPrivate") << int(RouteMode::bypassPrivate);
        QTest::newRow("config") << int(RouteMode::config);
    }
    void effectiveTun()
    {
        QFETCH(int, routeMode);
        // The route address is set so that its removal can be seen; enable and stack are set to
        // show that they pass through unchanged.
        const Tun stored = Tun()
                               .with(&Tun::enable, true)
                               .with(&Tun::stack, TunStack::system)
                               .with(&Tun::routeAddress, QStringList{QStringLiteral("10.0.0.0/8")});
        const Tun real = getRealTun(stored, RouteMode(routeMode));
        QCOMPARE(real, stored.with(&Tun::autoRoute, true).with(&Tun::routeAddress, QStringList()));
    }
};

// The generated moc file is included below because the Q_OBJECT class is declared in a .cpp file
// and not in a header.
DOVRIN_TEST_CORE_MAIN(TestClashConfig)
#include "tst_clash_config.moc"

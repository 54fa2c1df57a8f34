// Campus-network lookups: the host lines, the server-name scanner and the
// core's parse, the DNS-over-HTTPS race against the stand-in panel (each
// resolver a path of its own), the groups of five and the pin bookkeeping.
#include "support/test_support.h"
#include "panel/standin_process.h"
#include "support/watched_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <qcoro/qcorotask.h>

#include "common/campus_network.h"
#include "common/completer.h"

using campus::HostMap;
using campus::Pin;
using campus::Pins;

// Lets the pins table hold this type in its columns.
Q_DECLARE_METATYPE(Pins)

namespace {

// Builds the JSON body of a resolver's answer around the given records.
QJsonObject campusAnswer(QJsonArray answers)
{
    return QJsonObject{{"Status", 0}, {"Answer", answers}};
}
// The rows below use type 1 for an address record and type 5 for a cname, whose data is another
// name.
QJsonObject campusRecord(int type, const QString &data)
{
    return QJsonObject{{"name", "x.test."}, {"type", type}, {"TTL", 60}, {"data", data}};
}

} // namespace

class TestCampusNetwork : public QObject {
    Q_OBJECT
    StandinProcess m_standin;

    QJsonArray resolverLog(const char *path) { return m_standin.log(QString::fromLatin1(path)); }

private Q_SLOTS:
    void initTestCase()
    {
        // The server has to run before the settings are pointed at it.
        QVERIFY(m_standin.start());
        m_standin.pointSettingsHere();
    }
    // Runs before each data row too, so the scripts of one row do not steer the next.
    void init() { m_standin.reset(); }

    // The accepted form is strict: an address, exactly one space, a name, and nothing around them.
    // A line that breaks it is skipped without affecting the others.
    void hostLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<HostMap>("expected");
        QTest::newRow("address, space, name") << QStringList{"10.1.2.3 a.example.com"}
                                              << HostMap{{"a.example.com", "10.1.2.3"}};
        QTest::newRow("ipv6 address") << QStringList{"2001:db8::1 b.example.com"}
                                      << HostMap{{"b.example.com", "2001:db8::1"}};
        QTest::newRow("leading space skipped") << QStringList{" 10.1.2.3 a.example.com"} << HostMap{};
        QTest::newRow("trailing space skipped") << QStringList{"10.1.2.3 a.example.com "} << HostMap{};
        QTest::newRow("tab skipped") << QStringList{"10.1.2.3\ta.example.com"} << HostMap{};
        QTest::newRow("two spaces skipped") << QStringList{"10.1.2.3  a.example.com"} << HostMap{};
        QTest::newRow("blank lines skipped") << QStringList{"", "   "} << HostMap{};
        QTest::newRow("later line wins")
            << QStringList{"10.0.0.1 a.example.com", "10.0.0.2 b.example.com", "10.0.0.3 a.example.com"}
            << HostMap{{"a.example.com", "10.0.0.3"}, {"b.example.com", "10.0.0.2"}};
        // Only addresses reach the core's hosts table.
        QTest::newRow("a name in the address place") << QStringList{"evil.example a.example.com"} << HostMap{};
        QTest::newRow("shell text in the address place") << QStringList{"$(reboot) a.example.com"} << HostMap{};
        QTest::newRow("short ipv4 form") << QStringList{"10.1 a.example.com"} << HostMap{};
        QTest::newRow("ipv4 out of range") << QStringList{"10.1.2.300 a.example.com"} << HostMap{};
        // An address with an interface scope is refused, although it is valid on the machine that
        // has the interface.
        QTest::newRow("scoped ipv6") << QStringList{"fe80::1%eth0 a.example.com"} << HostMap{};
        // The space is there but the name after it is empty.
        QTest::newRow("no name") << QStringList{"10.1.2.3 "} << HostMap{};
    }
    void hostLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(HostMap, expected);
        QCOMPARE(campus::parseHostLines(lines), expected);
    }

    void cleanServer_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("clean");
        QTest::newRow("bare") << " a.example.com " << "a.example.com";
        QTest::newRow("double quotes") << "\"a.example.com\"" << "a.example.com";
        // For a quoted value the text between the quotes counts, and what follows the closing
        // quote is dropped.
        QTest::newRow("single quotes") << "'a.example.com'  # main" << "a.example.com";
        // An unquoted value ends at the first comma or #, so the rest of an inline map falls away
        // with it.
        QTest::newRow("further keys") << "a.example.com, port: 443}" << "a.example.com";
        QTest::newRow("comment") << "a.example.com#main" << "a.example.com";
        QTest::newRow("port after a comma") << "a.example.com,443" << "a.example.com";
        // Without a closing quote the value is left as it is, opening quote included.
        QTest::newRow("unclosed quote kept") << "\"a.example.com" << "\"a.example.com";
    }
    void cleanServer()
    {
        QFETCH(QString, raw);
        QFETCH(QString, clean);
        QCOMPARE(campus::cleanServerString(raw), clean);
    }

    // The scanner has to cope with text that is not proper YAML, such as assignments and loose
    // JSON lines. It returns names in the order they first appear.
    void scanner_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("block style") << "proxies:\n  - name: a\n    type: ss\n    server: a.example.com\n    port: 443\n"
                                     << QStringList{"a.example.com"};
        QTest::newRow("quoted values")
            << "proxies:\n  - name: a\n    server: \"a.example.com\"\n  - name: b\n    server: 'b.example.com'\n"
            << QStringList{"a.example.com", "b.example.com"};
        QTest::newRow("inline map with further keys")
            << "proxies:\n  - {name: a, server: a.example.com, port: 443, type: ss}\n" << QStringList{"a.example.com"};
        // Here the key itself is quoted, and the second entry is a line of its own ending in a
        // comma.
        QTest::newRow("json style with a trailing comma")
            << "proxies:\n  - {\"name\": \"a\", \"server\": \"a.example.com\", \"port\": 443}\n    \"server\": \"b.example.com\",\n"
            << QStringList{"a.example.com", "b.example.com"};
        // The section name may also be "Proxy", and the server may be given with an equals sign
        // inside a longer line.
        QTest::newRow("assignment with a port")
            << "Proxy:\nnode = ss, server = a.example.com, 443\n" << QStringList{"a.example.com"};
        // Addresses need no lookup, so both IPv4 and IPv6 values are left out.
        QTest::newRow("addresses are not names")
            << "proxies:\n  - server: 10.0.0.1\n  - server: 2001:db8::2\n  - server: a.example.com\n"
            << QStringList{"a.example.com"};
        QTest::newRow("the same name once")
            << "proxies:\n  - server: a.example.com\n  - server: b.example.com\n  - server: a.example.com\n"
            << QStringList{"a.example.com", "b.example.com"};
        // A server line counts only inside a proxy section, which keeps the DNS server of the
        // configuration out of the result.
        QTest::newRow("before the section nothing")
            << "dns:\n  server: dns.example.com\nproxies:\n  - server: a.example.com\n" << QStringList{"a.example.com"};
        QTest::newRow("a top-level key ends it")
            << "proxies:\n  - server: a.example.com\nrules:\n  - server: r.example.com\n"
            << QStringList{"a.example.com"};
        // Both proxy-groups and proxy-providers are top-level keys, yet they do not close the
        // section; rules does.
        QTest::newRow("proxy sections keep it open")
            << "proxies:\n  - server: a.example.com\nproxy-groups:\n  - name: g\nproxy-providers:\n  p:\n    server: p.example.com\nrules:\n  - x\n"
            << QStringList{"a.example.com", "p.example.com"};
        // These lines start in the first column and contain a colon, as a top-level key would, but
        // must not be taken for one.
        QTest::newRow("comments and list items do not end it")
            << "proxies:\n# note: x\n- server: a.example.com\n- server: b.example.com\n"
            << QStringList{"a.example.com", "b.example.com"};
        QTest::newRow("no section") << "mixed-port: 7890\n" << QStringList{};
    }
    void scanner()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QCOMPARE(campus::parseDomainsFromYaml(text), names);
    }

    // Entries that are no map, or whose server is empty, a number or an address, are passed over.
    // The quoted name is cleaned, and the repeated one appears once.
    void coreParse()
    {
        const QJsonObject config{{"proxies", QJsonArray{QJsonObject{{"server", "a.example.com"}},
                                                      QJsonObject{{"server", "10.0.0.1"}},
                                                      QJsonObject{{"server", ""}},
                                                      QJsonObject{{"server", 5}},
                                                      "not a map",
                                                      QJsonObject{{"server", "\"b.example.com\""}},
                                                      QJsonObject{{"server", "a.example.com"}}}}};
        QCOMPARE(campus::domainsFromCoreConfig(config), (QStringList{"a.example.com", "b.example.com"}));
        // A proxies value that is no list gives an empty result.
        QCOMPARE(campus::domainsFromCoreConfig(QJsonObject{{"proxies", "x"}}), QStringList{});
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<std::optional<QString>>("address");
        // An answer may list the alias first, so the search has to go on past the cname to the
        // address record.
        QTest::newRow("cname then a") << 200
                                      << campusAnswer({campusRecord(5, "edge.x.test."), campusRecord(1, "10.0.0.7")})
                                      << std::optional<QString>("10.0.0.7");
        // The record type is accepted as text as well as a number.
        QTest::newRow("type as text") << 200 << campusAnswer({QJsonObject{{"type", "1"}, {"data", "10.0.0.8"}}})
                                      << std::optional<QString>("10.0.0.8");
        QTest::newRow("cname only") << 200 << campusAnswer({campusRecord(5, "edge.x.test.")})
                                    << std::optional<QString>();
        // The type alone is not enough: the data has to be an address too.
        QTest::newRow("an a record that is no address") << 200 << campusAnswer({campusRecord(1, "evil.test")})
                                                        << std::optional<QString>();
        // The body would be usable, but any answer with this status is discarded unread.
        QTest::newRow("other status") << 500 << campusAnswer({campusRecord(1, "10.0.0.7")})
                                      << std::optional<QString>();
        QTest::newRow("no answer list") << 200 << QJsonObject{{"Status", 3}} << std::optional<QString>();
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, body);
        QFETCH(std::optional<QString>, address);
        QCOMPARE(campus::answerAddress(status, QJsonDocument(body).toJson()), address);
    }

    // The three resolvers race; what each one does is scripted per path.
    void race_data()
    {
        QTest::addColumn<QJsonArray>("scripts");
        QTest::addColumn<std::optional<QString>>("address");
        QTest::addColumn<bool>("systemAsked");
        // Shared by two rows: an answer that arrives properly but holds no address.
        const QJsonObject cnameOnly{{"path", "/tencent/dns-query"},
                                    {"body", campusAnswer({campusRecord(5, "edge.x.test.")})}};
        // The address comes from the dnsA data set in race(), so it does not matter which resolver
        // wins.
        QTest::newRow("every resolver answers") << QJsonArray{} << std::optional<QString>("10.0.0.1") << false;
        // The first answer to arrive does not decide the race, the first usable one does. Two
        // resolvers fail at once, and the query still has to wait for the third, which answers 150
        // ms later.
        QTest::newRow("a cname-only answer loses")
            << QJsonArray{cnameOnly, QJsonObject{{"path", "/ali/resolve"}, {"status", 500}, {"body", "down"}},
                          QJsonObject{{"path", "/cloudflare/dns-query"}, {"delayMs", 150},
                                      {"body", campusAnswer({campusRecord(1, "10.0.0.3")})}}}
            << std::optional<QString>("10.0.0.3") << false;
        // Three kinds of failure together: no address in the answer, an error status and a dropped
        // connection. Only after all three is the system asked.
        QTest::newRow("all fail: the system lookup decides")
            << QJsonArray{cnameOnly, QJsonObject{{"path", "/ali/resolve"}, {"status", 500}, {"body", "down"}},
                          QJsonObject{{"path", "/cloudflare/dns-query"}, {"drop", true}}}
            << std::optional<QString>("10.9.9.9") << true;
    }
    void race()
    {
        QFETCH(QJsonArray, scripts);
        QFETCH(std::optional<QString>, address);
        QFETCH(bool, systemAsked);
        m_standin.setData(QJsonObject{{"dnsA", QJsonObject{{"x.test", "10.0.0.1"}}}});
        if (!scripts.isEmpty()) m_standin.script(scripts);
        QStringList asked;
        // The captures live in the lambda object and not in the coroutine's frame, so both system
        // and asked must outlive the lookup. Waiting inside this scope ensures that.
        campus::Lookup system = [&asked](QString d) -> QCoro::Task<std::optional<QString>> {
            asked.append(d);
            co_return QStringLiteral("10.9.9.9");
        };
        QCOMPARE(QCoro::waitFor(campus::queryDomainIP(QStringLiteral("x.test"), system)), address);
        // The system lookup must stay unused as long as a resolver gave an address, so both
        // directions are checked.
        QCOMPARE(!asked.isEmpty(), systemAsked);
        // Every query asks for an A record in the resolvers' JSON form.
        for (const char *path : {"/tencent/dns-query", "/ali/resolve", "/cloudflare/dns-query"}) {
            for (const QJsonValue &e : resolverLog(path)) {
                QCOMPARE(StandinProcess::header(e, "Accept"), QStringLiteral("application/dns-json"));
                QVERIFY2(e["query"].toString().contains("type=A"), qPrintable(e["query"].toString()));
                QVERIFY(e["query"].toString().contains("name=x.test"));
            }
        }
    }

    void blankNameAsksNobody()
    {
        // Checked on a stand-in no earlier case has talked to: the lookups
        // that lost an earlier race may still be on their way.
        StandinProcess quiet;
        QVERIFY(quiet.start());
        quiet.pointSettingsHere();
        const auto back = qScopeGuard([this] { m_standin.pointSettingsHere(); });
        int asked = 0;
        campus::Lookup system = [&asked](QString) -> QCoro::Task<std::optional<QString>> {
            ++asked;
            co_return QStringLiteral("10.9.9.9");
        };
        // A name of blanks only gives no address and does not fall back to the system lookup
        // either.
        QCOMPARE(QCoro::waitFor(campus::queryDomainIP(QStringLiteral("  "), system)), std::nullopt);
        QCOMPARE(asked, 0);
        QVERIFY(quiet.log().isEmpty());
    }

    void systemLookupOfLocalhost()
    {
        // The expected value is the IPv4 address, also on machines where localhost resolves to ::1
        // as well.
        QCOMPARE(QCoro::waitFor(campus::systemLookup(QStringLiteral("localhost"))), std::optional<QString>("127.0.0.1"));
    }

    // A resolver whose answer never ends is read within bounds: streamed
    // fast, up to the size an answer can have; trickled in slowly enough to
    // keep the receive limit from ever running, up to the deadline of the
    // whole query. Then the system lookup decides. The clock is the test's:
    // it moves only a second at a time, and only once every receive limit
    // has restarted since it last moved, so a limit that restarts with each
    // chunk alone never ends the read.
    void endlessAnswerIsCut_data()
    {
        QTest::addColumn<int>("sliceBytes");
        QTest::addColumn<int>("trickleMs");
        QTest::addColumn<bool>("byDeadline");
        // Large slices arrive quickly and the test clock stands still, so only the size cap can
        // end this read.
        QTest::newRow("streamed: the size cap") << 4096 << 1 << false;
        // Small slices take long to reach the size cap, so the deadline comes first.
        QTest::newRow("trickled: the deadline") << 16 << 4 << true;
    }
    void endlessAnswerIsCut()
    {
        QFETCH(int, sliceBytes);
        QFETCH(int, trickleMs);
        QFETCH(bool, byDeadline);
        // The other two resolvers fail at once. That leaves the endless answer as the only thing
        // the query can still be waiting for.
        m_standin.script(QJsonArray{
            QJsonObject{{"path", "/tencent/dns-query"}, {"endless", true}, {"fillHex", "7b22416e73776572223a5b"},
                        {"sliceBytes", sliceBytes}, {"trickleMs", trickleMs}},
            QJsonObject{{"path", "/ali/resolve"}, {"status", 500}, {"body", "down"}},
            QJsonObject{{"path", "/cloudflare/dns-query"}, {"status", 500}, {"body", "down"}}});
        // Set up before the query starts, so that the query's time limits run on the test's clock.
        testsupport::WatchedTimeScope time;
        QStringList asked;
        campus::Lookup system = [&asked](QString d) -> QCoro::Task<std::optional<QString>> {
            asked.append(d);
            co_return QStringLiteral("10.9.9.9");
        };
        // Started without waiting for it, because the test has to move the clock while the query
        // is reading.
        const auto pending = startTask(campus::queryDomainIP(QStringLiteral("x.test"), system));
        // Moves the clock until the query is done or the deadline is reached, and gives the
        // seconds it took. In the size row the clock is never moved, hence 0.
        const int seconds = byDeadline ? testsupport::moveWhileTrickling(time.source, [&] { return pending->done(); },
                                                                         campus::kQueryTimeoutMs,
                                                                         campus::kQueryDeadlineMs / 1000)
                                       : 0;
        QVERIFY2(seconds <= campus::kQueryDeadlineMs / 1000, "still reading past the deadline");
        QTRY_VERIFY(pending->done());
        QCOMPARE(*pending->value, std::optional<QString>("10.9.9.9"));
        // The fallback ran exactly once, after the endless read was given up.
        QCOMPARE(asked, QStringList{"x.test"});
        // Cut by its own bound, not by anything before it.
        QCOMPARE(seconds, byDeadline ? campus::kQueryDeadlineMs / 1000 : 0);
    }

    // Eleven names: five at a time, the next group only once the last ended.
    void groupsOfFive()
    {
        QStringList names;
        for (int i = 0; i < 11; ++i) names << QStringLiteral("n%1.test").arg(i);
        QList<Completer<QString>> pending;
        QStringList started;
        // Each lookup parks on a Completer until the test completes it, so the test decides when a
        // group ends and can count how many lookups run at once.
        campus::Lookup lookup = [&](QString d) -> QCoro::Task<std::optional<QString>> {
            started.append(d);
            Completer<QString> slot;
            // The copy shares its state with slot: completing the one in the list wakes the
            // coroutine waiting on the other.
            pending.append(slot);
            const std::optional<QString> got = co_await slot.wait();
            co_return got;
        };
        // The task runs up to its first wait right away, so the first group is already in pending
        // when the loop begins.
        auto task = campus::buildHostsFromDomains(names, lookup);
        QList<int> groups;
        // The second condition ends the loop after five rounds, should the groups never run out.
        while (!pending.isEmpty() && groups.size() < 5) {
            groups.append(int(pending.size()));
            // Both lists are copied and emptied before anything is completed. Completing can
            // resume the task, which then adds the next group to the same lists.
            const QList<Completer<QString>> now = pending;
            const QStringList nowNames = started;
            pending.clear();
            started.clear();
            // Every name gets an address but n3 (an empty answer).
            for (qsizetype i = 0; i < now.size(); ++i) {
                Completer<QString> c = now[i];
                c.complete(nowNames[i] == "n3.test" ? QString() : QStringLiteral("10.0.0.%1").arg(i + 1));
            }
            // Lets the woken lookups finish and the next group start before the loop looks at
            // pending again.
            QCoreApplication::processEvents();
        }
        // Eleven names make 5, 5 and 1. A sixth lookup running at once, or a group started early,
        // would change these sizes.
        QCOMPARE(groups, (QList<int>{5, 5, 1}));
        const HostMap hosts = QCoro::waitFor(std::move(task));
        // Eleven names less n3.test, whose empty answer must not become an entry.
        QCOMPARE(hosts.size(), 10);
        QVERIFY(!hosts.contains("n3.test"));
        QCOMPARE(hosts.value("n0.test"), QStringLiteral("10.0.0.1"));
        // The address counts from 1 within each group. n10.test is alone in the third group, so it
        // gets the same address as n0.test.
        QCOMPARE(hosts.value("n10.test"), QStringLiteral("10.0.0.1"));
    }

    // A pin holds the address that was set and, if there was one, the entry it replaced. Switching
    // off uses the first to tell whether the entry is still the program's, and the second to
    // restore it.
    void pins_data()
    {
        QTest::addColumn<HostMap>("hosts");
        QTest::addColumn<Pins>("earlier");
        QTest::addColumn<HostMap>("pairs");
        QTest::addColumn<HostMap>("userChanges"); // between on and off
        QTest::addColumn<HostMap>("afterOn");
        QTest::addColumn<HostMap>("afterOff");
        const HostMap own{{"mine.test", "192.168.1.9"}};
        QTest::newRow("added and taken out, the user's own stay")
            << own << Pins{} << HostMap{{"a.test", "10.0.0.1"}} << HostMap{}
            << HostMap{{"mine.test", "192.168.1.9"}, {"a.test", "10.0.0.1"}} << own;
        QTest::newRow("a replaced entry comes back")
            << own << Pins{} << HostMap{{"mine.test", "10.0.0.1"}} << HostMap{}
            << HostMap{{"mine.test", "10.0.0.1"}} << own;
        QTest::newRow("an entry the user changed since stays")
            << own << Pins{} << HostMap{{"a.test", "10.0.0.1"}} << HostMap{{"a.test", "10.0.0.50"}}
            << HostMap{{"mine.test", "192.168.1.9"}, {"a.test", "10.0.0.1"}}
            << HostMap{{"mine.test", "192.168.1.9"}, {"a.test", "10.0.0.50"}};
        // On twice: the second run's pin keeps what the user had first.
        QTest::newRow("on again over an earlier pin")
            << HostMap{{"mine.test", "10.0.0.1"}} << Pins{{"mine.test", Pin{"10.0.0.1", QString("192.168.1.9")}}}
            << HostMap{{"mine.test", "10.0.0.2"}} << HostMap{} << HostMap{{"mine.test", "10.0.0.2"}} << own;
        QTest::newRow("an earlier pin the user changed is no longer ours")
            << HostMap{{"mine.test", "192.168.1.77"}} << Pins{{"mine.test", Pin{"10.0.0.1", std::nullopt}}}
            << HostMap{{"a.test", "10.0.0.2"}} << HostMap{}
            << HostMap{{"mine.test", "192.168.1.77"}, {"a.test", "10.0.0.2"}} << HostMap{{"mine.test", "192.168.1.77"}};
    }
    void pins()
    {
        QFETCH(HostMap, hosts);
        QFETCH(Pins, earlier);
        QFETCH(HostMap, pairs);
        QFETCH(HostMap, userChanges);
        QFETCH(HostMap, afterOn);
        QFETCH(HostMap, afterOff);
        // The first two arguments have the same type: the current hosts come first, then the pairs
        // to add.
        const campus::Pinned on = campus::addPins(hosts, pairs, earlier);
        QCOMPARE(on.hosts, afterOn);
        // Kept across restarts of the program.
        const Pins stored = campus::pinsFromJson(campus::pinsToJson(on.pins));
        // The round trip through JSON must also keep apart a pin that replaced an entry and one
        // that replaced nothing.
        QCOMPARE(stored, on.pins);
        // Plays the user's edits made between on and off, on a copy of the table with the pins in
        // it.
        HostMap edited = on.hosts;
        for (auto it = userChanges.begin(); it != userChanges.end(); ++it) edited.insert(it.key(), it.value());
        // Uses the pins read back from JSON, as a program started anew would.
        QCOMPARE(campus::removePins(edited, stored), afterOff);
    }
};

DOVRIN_TEST_CORE_MAIN(TestCampusNetwork)
#include "tst_campus_network.moc"

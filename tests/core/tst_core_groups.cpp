// Group building, sorting and the resolution of a member through the groups' choices.
#include "core/core_groups.h"
#include "support/test_support.h"

namespace {

// The default type is not that of a group, so buildGroups shows such a record as a member and not
// as a group of its own.
QJsonObject proxy(const QString &name, const QString &type = QStringLiteral("Shadowsocks"))
{
    return QJsonObject{{"name", name}, {"type", type}};
}

// An empty now or testUrl leaves the key out altogether, so the cases work with a missing key and
// not with an empty text.
QJsonObject group(const QString &name, const QString &type, const QStringList &all, const QString &now = {},
                  const QString &testUrl = {})
{
    QJsonObject o{{"name", name}, {"type", type}, {"all", QJsonArray::fromStringList(all)}};
    if (!now.isEmpty()) o.insert("now", now);
    if (!testUrl.isEmpty()) o.insert("testUrl", testUrl);
    return o;
}

QStringList names(const QList<Proxy> &members)
{
    QStringList out;
    for (const Proxy &p : members) out.append(p.name);
    return out;
}

QStringList groupNames(const QList<Group> &groups)
{
    QStringList out;
    for (const Group &g : groups) out.append(g.name);
    return out;
}

// Makes a group directly, without the JSON decoding. Members get a proxy type even where they name
// another group, so nesting has to be found by looking the name up among the groups.
Group makeGroup(const QString &name, GroupType type, const QStringList &members, std::optional<QString> now = {},
                std::optional<QString> testUrl = {})
{
    Group g;
    g.name = name;
    g.type = type;
    for (const QString &m : members) g.all.append(Proxy{m, QStringLiteral("Shadowsocks"), std::nullopt});
    g.now = now;
    g.testUrl = testUrl;
    return g;
}

} // namespace

class TestCoreGroups : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void building_data()
    {
        QTest::addColumn<QJsonObject>("proxies");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("globalMembers");
        // An empty map gives an empty list, while a map with records but no GLOBAL is an error, as
        // buildingFailures shows.
        QTest::newRow("empty map") << QJsonObject{} << QStringList{} << QStringList{};
        QTest::newRow("only GLOBAL") << QJsonObject{{"GLOBAL", group("GLOBAL", "Selector", {"p1"})}, {"p1", proxy("p1")}}
                                     << QStringList{"GLOBAL"} << QStringList{"p1"};
        // The name ghost has no record and disappears from both lists; p1 has one and stays a
        // member without becoming a group. GLOBAL itself comes first, ahead of the groups it
        // lists.
        QTest::newRow("groups in GLOBAL's order; proxies and unknown names left out")
            << QJsonObject{{"GLOBAL", group("GLOBAL", "Selector", {"Auto", "p1", "ghost", "Fall"})},
                           {"Fall", group("Fall", "Fallback", {"p1"})},
                           {"Auto", group("Auto", "URLTest", {"p1", "ghost"})},
                           {"p1", proxy("p1")}}
            << QStringList{"GLOBAL", "Auto", "Fall"} << QStringList{"Auto", "p1", "Fall"};
        QTest::newRow("a group listed twice comes twice")
            << QJsonObject{{"GLOBAL", group("GLOBAL", "Selector", {"A", "A"})}, {"A", group("A", "Relay", {})}}
            << QStringList{"GLOBAL", "A", "A"} << QStringList{"A", "A"};
    }
    void building()
    {
        QFETCH(QJsonObject, proxies);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, globalMembers);
        const QList<Group> built = buildGroups(proxies, "u", {}, {}, ProxiesSortType::none);
        QCOMPARE(groupNames(built), groups);
        // The first row builds nothing, and first() must not be called on an empty list.
        if (!built.isEmpty()) QCOMPARE(names(built.first().all), globalMembers);
    }

    void buildingFailures_data()
    {
        QTest::addColumn<QJsonObject>("proxies");
        QTest::addColumn<QString>("error");
        QTest::newRow("no GLOBAL") << QJsonObject{{"p1", proxy("p1")}} << "the core reported no GLOBAL group";
        QTest::newRow("GLOBAL without all")
            << QJsonObject{{"GLOBAL", QJsonObject{{"name", "GLOBAL"}, {"type", "Selector"}}}}
            << "the GLOBAL group has no member list";
        // X itself can be read; the missing key is in its member p, and one bad member fails the
        // whole build.
        QTest::newRow("member group of unreadable type")
            << QJsonObject{{"GLOBAL", group("GLOBAL", "Selector", {"X"})}, {"X", group("X", "Selector", {"p"})},
                           {"p", QJsonObject{{"name", "p"}}}}
            << "Missing required key `type`";
        // A's member fails before B's own record is read.
        QTest::newRow("the first fault in GLOBAL's order")
            << QJsonObject{{"GLOBAL", group("GLOBAL", "Selector", {"A", "B"})},
                           {"A", group("A", "Selector", {"p"})},
                           {"B", QJsonObject{{"name", "B"}, {"type", "Selector"}, {"hidden", "no"}}},
                           {"p", QJsonObject{{"name", "p"}}}}
            << "Missing required key `type`";
    }
    void buildingFailures()
    {
        QFETCH(QJsonObject, proxies);
        QFETCH(QString, error);
        try {
            buildGroups(proxies, "u", {}, {}, ProxiesSortType::none);
            // Reached only when buildGroups returns normally. Without it, a build that stopped
            // failing would pass unnoticed.
            QFAIL("no error");
        } catch (const json::JsonError &e) {
            QCOMPARE(e.message(), error);
        }
    }

    // Building sorts as sorting the built groups does: the members of nested
    // groups, a proxy listed by several groups, a record named unlike its key.
    void buildingSortsAsSortingBuilt_data()
    {
        QTest::addColumn<ProxiesSortType>("sortType");
        QTest::newRow("none") << ProxiesSortType::none;
        QTest::newRow("name") << ProxiesSortType::name;
        QTest::newRow("delay") << ProxiesSortType::delay;
    }
    void buildingSortsAsSortingBuilt()
    {
        QFETCH(ProxiesSortType, sortType);
        // The record under k calls itself "Key differs". Members carry the record's name, so
        // delays and sorting have to use that name and not the key.
        const QJsonObject proxies{
            {"GLOBAL", group("GLOBAL", "Selector", {"Out", "p3", "Auto", "p1", "k", "p2"})},
            {"Out", group("Out", "Selector", {"Auto", "p3", "p1", "k"})},
            {"Auto", group("Auto", "URLTest", {"p2", "p3", "p1"}, "p3", "https://auto")},
            {"p1", proxy("p1")},
            {"p2", proxy("p2", "Vmess")},
            {"p3", proxy("p3")},
            {"k", proxy("Key differs")},
        };
        DelayMap delays;
        delays["u"] = {{"p1", 30}, {"p2", 10}, {"p3", -1}, {"Key differs", 20}};
        delays["https://auto"] = {{"p1", 5}, {"p2", 60}, {"p3", 40}};
        const SelectedMap selected{{"Out", "Auto"}};
        const QList<Group> built = buildGroups(proxies, "u", delays, selected, sortType);
        // The expected side builds unsorted groups and sorts them in a second step, so buildGroups
        // and computeSort must agree on every member list, not just GLOBAL's.
        QCOMPARE(built, computeSort("u", delays, buildGroups(proxies, "u", {}, {}, ProxiesSortType::none), selected,
                                    sortType));
        // Makes sure that sorting moved something; otherwise two functions that both did nothing
        // would compare equal.
        if (sortType != ProxiesSortType::none)
            QVERIFY(names(built.first().all) != (QStringList{"Out", "p3", "Auto", "p1", "Key differs", "p2"}));
    }

    void sortByDelayAndName()
    {
        const QList<Group> groups{makeGroup("G", GroupType::Selector, {"a", "b", "c", "d"})};
        DelayMap delays;
        // The measured members come first, d with 20 before a with 80. The unmeasured b and the
        // failed c follow, so -1 must not be taken for the shortest time.
        delays["u"] = {{"a", 80}, {"b", std::nullopt}, {"c", -1}, {"d", 20}};
        QCOMPARE(names(computeSort("u", delays, groups, {}, ProxiesSortType::delay).first().all),
                 (QStringList{"d", "a", "b", "c"}));
        // The names A and a differ only in case and stay as listed, both ahead of b.
        const QList<Group> named{makeGroup("G", GroupType::Selector, {"b", "A", "a"})};
        QCOMPARE(names(computeSort("u", {}, named, {}, ProxiesSortType::name).first().all),
                 (QStringList{"A", "a", "b"}));
        // Delays are passed on purpose: with no sorting asked for, they must not affect the order.
        QCOMPARE(names(computeSort("u", delays, groups, {}, ProxiesSortType::none).first().all),
                 (QStringList{"a", "b", "c", "d"}));
    }

    // A member that is a group sorts by the proxy it leads to, under the
    // address of the last group passed that has one.
    void nestedGroupSortsByWhatItLeadsTo_data()
    {
        QTest::addColumn<QString>("autoUrl");
        QTest::addColumn<QString>("sortedUrl");
        QTest::addColumn<QString>("expectedUrl");
        QTest::newRow("Auto's own address") << "https://auto" << "https://sorted" << "https://auto";
        QTest::newRow("else the sorted group's") << "" << "https://sorted" << "https://sorted";
        QTest::newRow("else the default") << "" << "" << "https://default";
    }
    void nestedGroupSortsByWhatItLeadsTo()
    {
        QFETCH(QString, autoUrl);
        QFETCH(QString, sortedUrl);
        QFETCH(QString, expectedUrl);
        // Columns hold plain text, so an empty one stands for a group without an address of its
        // own.
        const auto opt = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
        const QList<Group> groups{
            makeGroup("Sorted", GroupType::Selector, {"Out", "p1"}, std::nullopt, opt(sortedUrl)),
            makeGroup("Out", GroupType::Selector, {"Auto", "p1"}, std::nullopt, QStringLiteral("https://out")),
            makeGroup("Auto", GroupType::URLTest, {"p1", "p2"}, QStringLiteral("p2"), opt(autoUrl)),
        };
        const SelectedMap selected{{"Out", "Auto"}};
        DelayMap delays;
        for (const QString url : {"https://auto", "https://sorted", "https://default", "https://out"})
            delays[url] = {{"p1", 50}, {"p2", 999}};
        delays[expectedUrl]["p2"] = 10;
        // The address passed is the one computeSort falls back to by itself: the sorted group's,
        // or the default when it has none.
        QCOMPARE(computeProxyDelayState(delays, groups, "Out", selected, sortedUrl.isEmpty() ? "https://default" : sortedUrl),
                 (DelayState{10, true}));
        const QList<Group> sorted = computeSort("https://default", delays, groups, selected, ProxiesSortType::delay);
        QCOMPARE(names(sorted.first().all), (QStringList{"Out", "p1"}));
    }

    void resolution_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("proxyName");
        // True even for the plain proxy p1; among these rows only the empty name gives false.
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("testUrl"); // "-" for none
        QTest::newRow("empty name") << "" << "" << false << "-";
        QTest::newRow("plain proxy") << "p1" << "p1" << true << "-";
        // Out is a selector and goes to Auto by the stored choice; Auto has no stored choice, and
        // its own now leads on to p2. The address comes from Auto, as Out has none.
        QTest::newRow("selector follows the stored choice") << "Out" << "p2" << true << "https://auto";
        // Loop1 leads to Loop2 and back to Loop1, which has been passed already, so the walk ends
        // there and does not run forever.
        QTest::newRow("cycle stops at a group already passed") << "Loop1" << "Loop1" << true << "-";
    }
    void resolution()
    {
        QFETCH(QString, start);
        QFETCH(QString, proxyName);
        QFETCH(bool, group);
        QFETCH(QString, testUrl);
        const QList<Group> groups{
            makeGroup("Out", GroupType::Selector, {"Auto", "p1"}),
            makeGroup("Auto", GroupType::URLTest, {"p1", "p2"}, QStringLiteral("p2"), QStringLiteral("https://auto")),
            makeGroup("Loop1", GroupType::Selector, {"Loop2"}),
            makeGroup("Loop2", GroupType::Selector, {"Loop1"}),
        };
        const SelectedMap selected{{"Out", "Auto"}, {"Loop1", "Loop2"}, {"Loop2", "Loop1"}};
        const SelectedProxyState state = computeRealSelectedProxyState(start, groups, selected);
        QCOMPARE(state.proxyName, proxyName);
        QCOMPARE(state.group, group);
        // A result without an address compares as "-", matching the column.
        QCOMPARE(state.testUrl.value_or("-"), testUrl);
    }
};

DOVRIN_TEST_CORE_MAIN(TestCoreGroups)
#include "tst_core_groups.moc"

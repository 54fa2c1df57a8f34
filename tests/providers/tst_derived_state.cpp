/*
 * Checks values computed from the settings and runtime state by changing inputs through their
 * providers, then reading the dependent provider or counting its notices. The cases share one
 * global state and one store, so init() puts a known configuration in place before a case and
 * cleanup() demands that no node outlives it. Listeners are therefore local objects, gone by the
 * time cleanup() runs. Table rows hold the inputs and expected results; rows that must change
 * state carry the change as a function, to be run inside the case.
 */
#include "state_fixture.h"
#include "support/test_support.h"

using SetupEdit = std::function<void()>;
// Lets a function be a column of a test table: QTest stores and fetches its cells through Qt's
// type system, which has to know the type.
Q_DECLARE_METATYPE(SetupEdit)

// The derived values: set-up rules, groups, chains, delays, navigation.
class TestDerivedState : public QObject {
    Q_OBJECT

    static Rule rule(const QString &id) { return Rule{id, "DOMAIN," + id + ",DIRECT"}; }
    static Proxy proxy(const QString &name, const QString &type = "Shadowsocks")
    {
        return Proxy{name, type, std::nullopt};
    }
    // The hidden flag has three states: true, false and not set. The default here is false, a
    // group known to be visible; groupsPerMode() relies on the difference between false and not
    // set.
    static Group group(const QString &name, GroupType type, QList<Proxy> all, std::optional<QString> now = {},
                       std::optional<bool> hidden = false, std::optional<QString> testUrl = {})
    {
        Group g;
        g.name = name;
        g.type = type;
        g.all = std::move(all);
        g.now = std::move(now);
        g.hidden = hidden;
        g.testUrl = std::move(testUrl);
        return g;
    }
    // Keeps the order of the groups, so comparing the result checks order as well as content.
    static QStringList names(const GroupList &groups)
    {
        QStringList out;
        for (const Group &g : groups) out.append(g.name);
        return out;
    }
    static NavigationItem item(PageLabel label, QList<NavigationItemMode> modes)
    {
        NavigationItem i;
        i.label = label;
        i.modes = std::move(modes);
        return i;
    }

    // Two profiles; "p1" is current and disables the global rule "g2".
    static Config twoProfiles()
    {
        Config c;
        Profile p1;
        p1.id = "p1";
        p1.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1000);
        // With the three global rules below, "p1" works out to own, g1, g3: its own rule is added
        // and g2 is left out. "p2" has neither additions nor exclusions.
        p1.overwrite.standardOverwrite.addedRules = {rule("own")};
        p1.overwrite.standardOverwrite.disabledRuleIds = {"g2"};
        Profile p2;
        p2.id = "p2";
        c.profiles = {p1, p2};
        c.currentProfileId = "p1";
        c.rules = {rule("g1"), rule("g2"), rule("g3")};
        return c;
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each row of a table as well as before plain cases, so an edit made by one
        // row is not seen by the next.
        resetState(twoProfiles());
        // navigation() installs a source that refers to its own local variable; it must be
        // replaced before another case can cause it to be called.
        setNavigationSource({});
    }
    void cleanup()
    {
        store::Store::instance().flush();
        // The locals of the case are destroyed by now, so after the flush a remaining node means
        // that something still holds on to a provider.
        QCOMPARE(store::Store::instance().liveNodes(), 0);
    }

    void needSetup_data()
    {
        QTest::addColumn<SetupState>("last");
        QTest::addColumn<SetupState>("now");
        QTest::addColumn<bool>("expected");
        // Most rows below change a single field of this state, so that a wrong answer points to
        // the field that caused it.
        SetupState base;
        base.profileId = "p";
        base.profileLastUpdateDate = 5;
        base.addedRules = {rule("a")};
        base.scriptContent = "main = 1";
        // Differs from the base in the overwrite type alone; rules and script content are the
        // same, which lets the rows show which of the two counts for which type.
        const SetupState script = base.with(&SetupState::overwriteType, OverwriteType::script);
        const Dns otherDns = Dns().with(&Dns::listen, QStringLiteral("0.0.0.0:53"));

        QTest::newRow("same") << base << base << false;
        QTest::newRow("other profile") << base << base.with(&SetupState::profileId, std::optional<QString>("q"))
                                       << true;
        QTest::newRow("profile updated") << base << base.with(&SetupState::profileLastUpdateDate, std::optional<qint64>())
                                         << true;
        // With the standard overwrite the script is not applied, so a new script text needs no new
        // set-up.
        QTest::newRow("standard: script changed") << base
                                                  << base.with(&SetupState::scriptContent, std::optional<QString>("x"))
                                                  << false;
        QTest::newRow("standard: rules changed") << base << base.with(&SetupState::addedRules, QList<Rule>{}) << true;
        // The reverse of the standard case: under a script the added rules have no effect on the
        // result, while the script's content does.
        QTest::newRow("script: rules changed") << script << script.with(&SetupState::addedRules, QList<Rule>{})
                                               << false;
        QTest::newRow("script: script changed")
            << script << script.with(&SetupState::scriptContent, std::optional<QString>()) << true;
        // Switching the overwrite type applies the other overwrite.
        QTest::newRow("type switched alone") << base << script << true;
        // The dns settings are compared only when the override is on; the same change of the
        // listen address gives true further down, where both states override.
        QTest::newRow("override off: dns changed") << base << base.with(&SetupState::dns, otherDns) << false;
        QTest::newRow("override switched") << base << base.with(&SetupState::overrideDns, true) << true;
        const SetupState overriding = base.with(&SetupState::overrideDns, true);
        QTest::newRow("override on: dns changed") << overriding << overriding.with(&SetupState::dns, otherDns)
                                                  << true;
    }
    void needSetup()
    {
        QFETCH(SetupState, last);
        QFETCH(SetupState, now);
        QFETCH(bool, expected);
        // The question is put to the new state, with the last applied one as argument. Swapping
        // them could hide a mistake, since the rules that count depend on the overwrite type.
        QCOMPARE(now.needSetup(last), expected);
        // Without an earlier set-up there is nothing to compare with, so the answer is yes
        // whatever the new state holds.
        QVERIFY(now.needSetup(std::nullopt));
    }

    void getSetupStateGathersRules()
    {
        const SetupState s = globalState().getSetupState(QStringLiteral("p1"));
        // The profile's own rule comes first, then the global rules in their order without the
        // disabled g2. The order matters, as the comparison is between lists.
        QCOMPARE(s.addedRules, (QList<Rule>{rule("own"), rule("g1"), rule("g3")}));
        QCOMPARE(s.profileLastUpdateDate, std::optional<qint64>(1000));
        // The provider must give the same state as the direct call, or a set-up could be judged by
        // one and carried out with the other.
        QCOMPARE(setupStateProvider(QStringLiteral("p1")).read(), s);

        // With no profile there is no list of disabled rules either: g2, missing for "p1", is
        // back, and the overwrite type falls back to standard.
        const SetupState none = globalState().getSetupState(std::nullopt);
        QCOMPARE(none.profileId, std::optional<QString>());
        QCOMPARE(none.overwriteType, OverwriteType::standard);
        QCOMPARE(none.addedRules, (QList<Rule>{rule("g1"), rule("g2"), rule("g3")}));
        // A null string as the profile id has to give the same rules as no id at all.
        QCOMPARE(setupStateProvider(QString()).read().addedRules, none.addedRules);
    }

    void setupStateFollowsItsInputs()
    {
        QObject view;
        QList<SetupState> seen;
        // The listener hears of changes, not of the value present when it starts: a single change
        // below leaves exactly one entry.
        setupStateProvider(QStringLiteral("p1")).listen(&view, [&](const SetupState &s) { seen.append(s); });
        rulesProvider.set({rule("g1")});
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.last().addedRules, (QList<Rule>{rule("own"), rule("g1")}));
        networkSettingProvider.set(NetworkProps().with(&NetworkProps::systemProxy, false)); // not an input
        QCOMPARE(seen.size(), 1);
    }

    void settingEdits_data()
    {
        QTest::addColumn<SetupEdit>("edit");
        QTest::addColumn<bool>("setup");
        QTest::addColumn<bool>("update");
        // Only wraps the edit. The rows are built before init() resets the state, so running it
        // here would be undone; the function is captured by copy because it is called after this
        // one has returned.
        auto patch = [](auto fn) {
            return SetupEdit([fn] { patchClashConfigProvider.update(fn); });
        };
        auto network = [](auto fn) {
            return SetupEdit([fn] { networkSettingProvider.update(fn); });
        };
        QTest::newRow("current profile") << SetupEdit([] { currentProfileIdProvider.set(QStringLiteral("p2")); })
                                         << true << false;
        QTest::newRow("override dns on") << SetupEdit([] { overrideDnsProvider.set(true); }) << true << false;
        // The dns settings have no effect while the override is off, so neither kind of notice may
        // come.
        QTest::newRow("dns while override off")
            << patch([](const ClashConfig &c) { return c.withDns(&Dns::ipv6, false); }) << false << false;
        // Lives among the network settings, yet it needs a complete set-up, unlike the route mode
        // below, which concerns neither path.
        QTest::newRow("append system dns")
            << network([](const NetworkProps &n) { return n.with(&NetworkProps::appendSystemDns, true); }) << true
            << false;
        QTest::newRow("mixed port") << patch([](const ClashConfig &c) { return c.with(&ClashConfig::mixedPort, 7000); })
                                    << false << true;
        QTest::newRow("allow lan") << patch([](const ClashConfig &c) { return c.with(&ClashConfig::allowLan, true); })
                                   << false << true;
        QTest::newRow("mode") << patch([](const ClashConfig &c) { return c.with(&ClashConfig::mode, Mode::global); })
                              << false << true;
        QTest::newRow("log level")
            << patch([](const ClashConfig &c) { return c.with(&ClashConfig::logLevel, LogLevel::debug); }) << false
            << true;
        QTest::newRow("tun") << patch([](const ClashConfig &c) { return c.withTun(&Tun::enable, true); }) << false
                             << true;
        QTest::newRow("external controller") << patch([](const ClashConfig &c) {
            return c.with(&ClashConfig::externalController, ExternalControllerStatus::open);
        }) << false << true;
        QTest::newRow("route mode") << network([](const NetworkProps &n) {
            return n.with(&NetworkProps::routeMode, RouteMode::bypassPrivate);
        }) << false << false;
        QTest::newRow("test address") << SetupEdit([] {
            appSettingProvider.update([](AppSettingProps a) { return a.with(&AppSettingProps::testUrl, QStringLiteral("http://x")); });
        }) << false << false;
    }
    // Which edit leads to a complete new configuration ("setupConfig") and
    // which to an update of the running core ("updateConfig").
    void settingEdits()
    {
        QFETCH(SetupEdit, edit);
        QFETCH(bool, setup);
        QFETCH(bool, update);
        // Both counters have to listen before the edit runs, since they count changes and not the
        // current value.
        NoticeCounter setupNotices(needSetupProvider);
        NoticeCounter updateNotices(updateParamsProvider);
        edit();
        // Tests whether a notice came, not how many: an edit may pass through several inputs and
        // still be right.
        QCOMPARE(setupNotices.count > 0, setup);
        QCOMPARE(updateNotices.count > 0, update);
    }

    void dnsCountsOnlyWhileOverriding()
    {
        NoticeCounter setup(needSetupProvider);
        overrideDnsProvider.set(true);
        patchClashConfigProvider.update([](const ClashConfig &c) { return c.withDns(&Dns::ipv6, false); });
        // One notice for switching the override on and one for the dns change made while it is on.
        // If dns were still left out, the count would stay at 1.
        QCOMPARE(setup.count, 2);
        QCOMPARE(needSetupProvider.read().b, std::optional<Dns>(globalState().config().patchClashConfig.dns));
    }

    void groupsPerMode_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("myGlobalMembers");
        QTest::newRow("direct") << Mode::direct << QStringList{} << QStringList{};
        // Rule mode leaves out GLOBAL, the hidden group and also the group whose hidden flag is
        // not set: only an explicit false shows a group.
        QTest::newRow("rule") << Mode::rule << QStringList{"MyGlobal", "Proxy"} << QStringList{"DIRECT", "REJECT", "a"};
        // Global mode shows all five groups, hidden or not, but drops DIRECT and REJECT from the
        // members: MyGlobal goes from three proxies to "a" alone.
        QTest::newRow("global") << Mode::global << QStringList{"GLOBAL", "MyGlobal", "Proxy", "Hidden", "NoFlag"}
                                << QStringList{"a"};
    }
    void groupsPerMode()
    {
        QFETCH(Mode, mode);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, myGlobalMembers);
        groupsProvider.set({group("GLOBAL", GroupType::Selector, {proxy("Proxy")}),
                            group("MyGlobal", GroupType::Selector, {proxy("DIRECT"), proxy("REJECT"), proxy("a")}),
                            group("Proxy", GroupType::Selector, {proxy("a")}),
                            group("Hidden", GroupType::Selector, {proxy("a")}, {}, true),
                            group("NoFlag", GroupType::Selector, {proxy("a")}, {}, std::nullopt)});
        patchClashConfigProvider.update([mode](const ClashConfig &c) { return c.with(&ClashConfig::mode, mode); });
        const GroupList groups = currentGroupsStateProvider.read().value;
        QCOMPARE(names(groups), shown);
        QStringList members;
        // In direct mode the group is not found and the list stays empty, which is what that row
        // expects.
        if (auto g = getGroup(groups, "MyGlobal"))
            for (const Proxy &p : g->all) members.append(p.name);
        QCOMPARE(members, myGlobalMembers);
    }

    void coreChoiceAloneChangesNoShownGroups()
    {
        groupsProvider.set({group("Proxy", GroupType::Selector, {proxy("a"), proxy("b")}, "a")});
        // Listening starts with choice "a" in place, so the counters see only the move to "b".
        NoticeCounter shown(currentGroupsStateProvider);
        NoticeCounter tray(trayStateProvider);
        groupsProvider.set({group("Proxy", GroupType::Selector, {proxy("a"), proxy("b")}, "b")});
        QCOMPARE(shown.count, 0);
        QCOMPARE(tray.count, 0);
        // The new choice must still be readable here, which shows that the update was taken in and
        // merely kept from the views that do not depend on it.
        QCOMPARE(getSelectedProxyNameProvider("Proxy").read(), std::optional<QString>("b"));
    }

    void searchFiltersProxiesNotGroups()
    {
        // The query "hk" matches HK-01 whatever its case. The third group matches by its own name
        // only, and its one proxy does not, so it must drop out.
        groupsProvider.set({group("Asia", GroupType::Selector, {proxy("HK-01"), proxy("JP-01")}),
                            group("Europe", GroupType::Selector, {proxy("DE-01")}),
                            group("hk-group", GroupType::Selector, {proxy("US-01")})});
        const GroupList found = filterGroupsStateProvider("hk").read().value;
        QCOMPARE(names(found), QStringList{"Asia"});
        // Asia keeps its matching proxy and loses JP-01; a group is not shown whole because one
        // member matches.
        QCOMPARE(found[0].all.size(), 1);
        // An empty query filters nothing, so all three groups remain.
        QCOMPARE(filterGroupsStateProvider(QString()).read().value.size(), 3);

        QObject page;
        proxiesTabStateProvider.listen(&page, [](const ProxiesTabState &) {});
        // The page's query has to reach its groups while the page listens: "de" matches DE-01 and
        // none of the other proxies, leaving Europe.
        queryProvider(QueryTag::proxies).set("de");
        QCOMPARE(names(proxiesTabStateProvider.read().groups), QStringList{"Europe"});
    }

    void columns_data()
    {
        QTest::addColumn<double>("contentWidth");
        QTest::addColumn<ProxiesLayout>("layout");
        QTest::addColumn<int>("columns");
        // Just above 600 the layout no longer matters: two columns for tight, standard and loose
        // alike.
        for (double w : {601.0, 900.0})
            for (ProxiesLayout l : {ProxiesLayout::tight, ProxiesLayout::standard, ProxiesLayout::loose})
                QTest::addRow("%g %s", w, qPrintable(enums::name(l))) << w << l << 2;
        // The limit itself belongs to the narrow side, so 600 gives the same 3, 2 and 1 columns as
        // 250.
        for (double w : {600.0, 250.0}) {
            QTest::addRow("%g tight", w) << w << ProxiesLayout::tight << 3;
            QTest::addRow("%g standard", w) << w << ProxiesLayout::standard << 2;
            QTest::addRow("%g loose", w) << w << ProxiesLayout::loose << 1;
        }
    }
    void columns()
    {
        QFETCH(double, contentWidth);
        QFETCH(ProxiesLayout, layout);
        QFETCH(int, columns);
        // The content width is what the side bar leaves over: for the 601 row the view is 681
        // wide, and 681 - 80 = 601.
        viewSizeProvider.set(QSizeF(contentWidth + 80, 700));
        sideWidthProvider.set(80);
        proxiesStyleSettingProvider.set(ProxiesStyle().with(&ProxiesStyle::layout, layout));
        QCOMPARE(contentWidthProvider.read(), contentWidth);
        QCOMPARE(getProxiesColumnsProvider.read(), columns);
    }

    void chainResolvesToTheProxyInUse()
    {
        profilesProvider.update([](Profiles list) {
            // The first profile is the current one. Its stored choice "U" has to win over the "N1"
            // that the core reports for "S" below.
            list[0].selectedMap = {{"S", "U"}};
            return list;
        });
        groupsProvider.set({group("S", GroupType::Selector, {proxy("U", "URLTest"), proxy("N1")}, "N1"),
                            group("U", GroupType::URLTest, {proxy("N1"), proxy("N2")}, "N2", false, "http://t"),
                            group("Empty", GroupType::Selector, {}, std::nullopt)});
        const SelectedProxyState s = realSelectedProxyStateProvider("S").read();
        // S leads to U by the stored choice and U to N2 by its own current proxy, where the chain
        // ends. The test address comes from U, the group passed on the way; following the core's
        // choice for S would have ended at N1.
        QCOMPARE(s, (SelectedProxyState{"N2", true, std::optional<QString>("http://t")}));

        // The same proxy gets two delays under two addresses, so the results below tell which
        // address was used for the lookup.
        delayDataSourceProvider.notifier().setDelay(Delay{"N2", "http://t", 80});
        delayDataSourceProvider.notifier().setDelay(Delay{"N2", globalState().config().appSetting.testUrl, 999});
        // Asked through S, the address of U applies and gives 80. Asked for N2 directly, no group
        // supplies an address, so the one from the settings applies and gives 999.
        QCOMPARE(getDelayProvider(DelayQuery{"S", std::nullopt}).read(), std::optional<int>(80));
        QCOMPARE(getDelayProvider(DelayQuery{"N2", std::nullopt}).read(), std::optional<int>(999));

        // A group is described by its type and the proxy at the end of its chain, not by its
        // direct choice "U".
        QCOMPARE(getProxyDescProvider(proxy("S", "Selector")).read(), QStringLiteral("Selector(N2)"));
        // A group with no choice resolves to itself.
        QCOMPARE(getProxyDescProvider(proxy("Empty", "Selector")).read(), QStringLiteral("Selector(Empty)"));
        // A plain proxy has no chain to follow, so its type stands alone.
        QCOMPARE(getProxyDescProvider(proxy("N1")).read(), QStringLiteral("Shadowsocks"));
    }

    void chainEndsOnACycle()
    {
        // A points to B and B back to A. Following the choices without noticing the repeat would
        // never return.
        groupsProvider.set({group("A", GroupType::Selector, {proxy("B", "Selector")}, "B"),
                            group("B", GroupType::Selector, {proxy("A", "Selector")}, "A")});
        QCOMPARE(realSelectedProxyStateProvider("A").read().group, true);
        // Only the start is checked: which name the cycle ends on is left open, as long as an
        // answer comes.
        QCOMPARE(getProxyDescProvider(proxy("A", "Selector")).read().startsWith("Selector("), true);
    }

    void realTestUrlFallsBackToTheSetting()
    {
        const QString app = globalState().config().appSetting.testUrl;
        // Null and absent addresses are treated alike; only one with content replaces the address
        // from the settings.
        QCOMPARE(getRealTestUrlProvider(QString()).read(), app);
        QCOMPARE(getRealTestUrlProvider(std::nullopt).read(), app);
        QCOMPARE(getRealTestUrlProvider(QStringLiteral("http://own")).read(), QStringLiteral("http://own"));
    }

    void autoSetSystemDnsNeedsARunningProxy()
    {
        realTunEnableProvider.set(true);
        // Tun is already on, yet the first value stays false until a run time is set. Setting 10
        // then turns it true and leaves the second as it was.
        QCOMPARE(autoSetSystemDnsStateProvider.read(), (VM2<bool, bool>{false, true}));
        runTimeProvider.set(std::optional<qint64>(10));
        QCOMPARE(autoSetSystemDnsStateProvider.read(), (VM2<bool, bool>{true, true}));
        QVERIFY(proxyStateProvider.read().isStart);
        // The port must come from the mixed port of the core's settings, with no copy of its own
        // to fall out of step.
        QCOMPARE(proxyStateProvider.read().port, globalState().config().patchClashConfig.mixedPort);
    }

    void navigation_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<PageLabel>("page");
        QTest::addColumn<QList<PageLabel>>("offered");
        QTest::addColumn<int>("currentIndex");
        QTest::addColumn<QList<PageLabel>>("tools");
        const QList<PageLabel> mobile{PageLabel::dashboard, PageLabel::proxies, PageLabel::more};
        const QList<PageLabel> desktop{PageLabel::dashboard, PageLabel::proxies, PageLabel::logs};
        // 600 is still the mobile layout; the next row is half a unit wider and gets the desktop
        // one, which pins the limit down from both sides.
        QTest::newRow("600 on proxies") << 600.0 << PageLabel::proxies << mobile << 1
                                        << QList<PageLabel>{PageLabel::logs, PageLabel::resources};
        // Logs has moved into the main list at index 2, so it must no longer appear among the
        // tools as well.
        QTest::newRow("600.5 on logs") << 600.5 << PageLabel::logs << desktop << 2
                                       << QList<PageLabel>{PageLabel::resources};
        // Logs is not in the mobile list, so there is no index for it and the first entry, 0, is
        // taken instead.
        QTest::newRow("page not offered") << 600.0 << PageLabel::logs << mobile << 0
                                          << QList<PageLabel>{PageLabel::logs, PageLabel::resources};
    }
    void navigation()
    {
        QFETCH(double, width);
        QFETCH(PageLabel, page);
        QFETCH(QList<PageLabel>, offered);
        QFETCH(int, currentIndex);
        QFETCH(QList<PageLabel>, tools);
        using M = NavigationItemMode;
        bool openLogsSeen = false;
        // Modes decide where an item goes: logs has desktop and more, so it is a tool at 600 and a
        // main entry at 600.5, while resources has more alone and is a tool at both widths.
        setNavigationSource({[&](bool openLogs, bool) {
                                 openLogsSeen = openLogs;
                                 return NavigationItems{item(PageLabel::dashboard, {M::mobile, M::desktop}),
                                                        item(PageLabel::proxies, {M::mobile, M::desktop}),
                                                        item(PageLabel::logs, {M::desktop, M::more}),
                                                        item(PageLabel::resources, {M::more}),
                                                        item(PageLabel::more, {M::mobile})};
                             },
                             [] { return true; }});
        appSettingProvider.set(AppSettingProps().with(&AppSettingProps::openLogs, true));
        viewSizeProvider.set(QSizeF(width, 700));
        currentPageLabelProvider.set(page);
        const NavigationState s = navigationStateProvider.read();
        // Shows that the setting was handed to the source; the list above is the same either way
        // and could not reveal it.
        QVERIFY(openLogsSeen);
        QList<PageLabel> labels;
        for (const NavigationItem &i : s.navigationItems) labels.append(i.label);
        QCOMPARE(labels, offered);
        QCOMPARE(s.currentIndex, currentIndex);
        QList<PageLabel> toolLabels;
        for (const NavigationItem &i : moreToolsSelectorStateProvider.read().navigationItems)
            toolLabels.append(i.label);
        QCOMPARE(toolLabels, tools);
    }

    void colourSeedChoice()
    {
        // Four different colours stand for the possible origins, so the seed that comes back names
        // the origin that won.
        globalState().accentColor = QColor(Qt::red);
        themeSettingProvider.set(ThemeProps().with(&ThemeProps::primaryColor, std::optional<qint64>(0xFF00FF00)));
        auto seed = [](ColorSchemeQuery q) { return genColorSchemeProvider(q).read().seed; };
        // A colour given in the query wins over the configured one.
        QCOMPARE(seed({Brightness::light, QColor(Qt::blue), false}), QColor(Qt::blue));
        // With no colour in the query, the configured primary colour is used: 0xFF00FF00 is opaque
        // green.
        QCOMPARE(seed({Brightness::light, std::nullopt, false}), QColor(Qt::green));
        // The last field set to true passes over the configured green; with no core palette
        // present, the accent colour is taken.
        QCOMPARE(seed({Brightness::dark, std::nullopt, true}), QColor(Qt::red));
        globalState().corePalette = {{Brightness::dark, QColor(Qt::yellow)}};
        store::Store::instance().flush(); // the palette is no input: drop the cached member
        // A core palette for the asked brightness goes before the accent colour, which is still
        // red here.
        QCOMPARE(seed({Brightness::dark, std::nullopt, true}), QColor(Qt::yellow));
        // resetState() replaces only the settings and the runtime state, so the palette would
        // otherwise carry over into later cases.
        globalState().corePalette.clear();
    }

    void startButtonAndDashboard()
    {
        // The fixture has profiles but has not finished initialising. The two changes that follow
        // flip both values, which shows that they are not mixed up.
        QCOMPARE(startButtonSelectorStateProvider.read(), (StartButtonSelectorState{false, true}));
        profilesProvider.set({});
        initProvider.set(true);
        QCOMPARE(startButtonSelectorStateProvider.read(), (StartButtonSelectorState{true, false}));
        QCOMPARE(dashboardStateProvider.read().dashboardWidgets, AppSettingProps::defaultDashboardWidgets());
    }
};

DOVRIN_TEST_CORE_MAIN(TestDerivedState)
#include "tst_derived_state.moc"

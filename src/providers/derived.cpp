/*
 * Turns the settings containers and run-time providers into the values that the views, the tray,
 * the system proxy and the core's set-up work from. Inputs come through the Reader, which records
 * them as dependencies: watch ties a result to a whole value, select to the part its lambda
 * returns, so a narrow select keeps unrelated edits from recomputing. Shared steps, such as the
 * current groups or the selected map, are read through their providers in derived.h and not by
 * direct calls. Whatever comes from globalState() or the navigation source lies outside this
 * tracking and is picked up when a tracked input next changes.
 */
#include "providers/derived.h"

#include <cmath>

namespace {

// A function-local static is built on first use, so it can be set or read whatever the order in
// which static objects of other files are built. Both callbacks start empty.
NavigationSource &navigationSource()
{
    static NavigationSource source;
    return source;
}

bool isGroupTypeName(const QString &type)
{
    return groupTypeValueList().contains(type);
}

} // namespace

// Installing a source marks nothing dirty: a navigation list computed earlier stays as it is until
// one of its watched inputs changes. So this belongs before the first read of the navigation
// providers.
void setNavigationSource(NavigationSource source)
{
    navigationSource() = std::move(source);
}

// Set-up, shell and navigation.

Config computeConfigState(store::Reader &r)
{
    // Each field is copied by hand. One that is left out here keeps the default of Config in the
    // result, whatever its container holds, so a new slice needs a line here too.
    Config c;
    c.appSetting = r.watch(appSettingProvider);
    c.profiles = r.watch(profilesProvider);
    c.currentProfileId = r.watch(currentProfileIdProvider);
    c.overrideDns = r.watch(overrideDnsProvider);
    c.dav = r.watch(appDAVSettingProvider);
    c.networkProps = r.watch(networkSettingProvider);
    c.vpnProps = r.watch(vpnSettingProvider);
    c.themeProps = r.watch(themeSettingProvider);
    c.proxiesStyle = r.watch(proxiesStyleSettingProvider);
    c.windowProps = r.watch(windowSettingProvider);
    c.patchClashConfig = r.watch(patchClashConfigProvider);
    c.scripts = r.watch(scriptsProvider);
    c.rules = r.watch(rulesProvider);
    return c;
}

// The id is captured by copy because the selector can be run again on a later change of the list,
// long after this call and its reference argument are gone.
std::optional<Profile> computeProfile(store::Reader &r, const QString &profileId)
{
    return r.select(profilesProvider, [profileId](const Profiles &list) { return getProfile(list, profileId); });
}

// Works in two steps: the id is watched whole, then the list is narrowed to the profile with that
// id. An edit to some other profile therefore leaves the result alone.
std::optional<Profile> computeCurrentProfile(store::Reader &r)
{
    const std::optional<QString> id = r.watch(currentProfileIdProvider);
    return r.select(profilesProvider, [id](const Profiles &list) { return getProfile(list, id); });
}

SetupState computeSetupState(store::Reader &r, const QString &profileId)
{
    using Triple = VM3<std::optional<QString>, std::optional<QDateTime>, std::optional<Overwrite>>;
    // The results of these reads are thrown away; they are made to register dependencies, since
    // getSetupState gets no Reader and can register none. Of the profile, the id, the update date
    // and the overwrite count, so choosing another proxy or group in it does not rebuild the
    // set-up. A missing profile gives an empty triple.
    r.select(profileProvider(profileId), [](const std::optional<Profile> &p) {
        return p ? Triple{p->id, p->lastUpdateDate, p->overwrite} : Triple{};
    });
    r.select(patchClashConfigProvider, [](const ClashConfig &c) { return c.dns; });
    r.watch(overrideDnsProvider);
    r.watch(scriptsProvider);
    r.watch(rulesProvider);
    return globalState().getSetupState(profileId);
}

VM3<std::optional<QString>, std::optional<Dns>, bool> computeNeedSetup(store::Reader &r)
{
    const std::optional<QString> id = r.watch(currentProfileIdProvider);
    // Staying empty while the override is off also makes the switch itself visible: with DNS
    // settings D stored, turning it on moves the result from {id, empty, flag} to {id, D, flag}.
    std::optional<Dns> dns;
    // While the override is off, DNS edits reach nobody and set up nothing.
    if (r.watch(overrideDnsProvider)) dns = r.select(patchClashConfigProvider, [](const ClashConfig &c) { return c.dns; });
    const bool appendSystemDns = r.select(networkSettingProvider, [](const NetworkProps &n) { return n.appendSystemDns; });
    return {id, dns, appendSystemDns};
}

UpdateParams computeUpdateParams(store::Reader &r)
{
    const RouteMode routeMode = r.select(networkSettingProvider, [](const NetworkProps &n) { return n.routeMode; });
    // The lambda sees the clash settings alone, so the route mode is read first and captured. When
    // the route mode changes, the whole function runs again and builds the parameters with the new
    // capture.
    return r.select(patchClashConfigProvider, [routeMode](const ClashConfig &c) {
        UpdateParams p;
        // TUN goes out as getRealTun derives it from the settings and the route mode, not as
        // stored.
        p.tun = getRealTun(c.tun, routeMode).toJson();
        p.mixedPort = c.mixedPort;
        p.allowLan = c.allowLan;
        p.findProcessMode = c.findProcessMode;
        p.mode = c.mode;
        p.logLevel = c.logLevel;
        p.ipv6 = c.ipv6;
        p.tcpConcurrent = c.tcpConcurrent;
        p.externalController = c.externalController;
        p.unifiedDelay = c.unifiedDelay;
        return p;
    });
}

namespace {
// Looks at whether a run time is present, not at its value, so a counter that moves on recomputes
// nothing. A run time of 0 still counts as started; an empty one means stopped.
bool readIsStart(store::Reader &r)
{
    return r.select(runTimeProvider, [](const std::optional<qint64> &t) { return t.has_value(); });
}
} // namespace

bool computeIsStart(store::Reader &r)
{
    return readIsStart(r);
}

ProxyState computeProxyState(store::Reader &r)
{
    const bool isStart = readIsStart(r);
    const auto network = r.select(networkSettingProvider, [](const NetworkProps &n) {
        return VM2<bool, QStringList>{n.systemProxy, n.bypassDomain};
    });
    const int port = r.select(patchClashConfigProvider, [](const ClashConfig &c) { return c.mixedPort; });
    ProxyState s;
    s.isStart = isStart;
    s.systemProxy = network.a;
    s.bassDomain = network.b;
    s.port = port;
    return s;
}

bool computeTunInEffect(store::Reader &r)
{
    // The wish is tested first: while it is off, the result is false and realTunEnableProvider is
    // not even read.
    const bool wanted = r.select(patchClashConfigProvider, [](const ClashConfig &c) { return c.tun.enable; });
    return wanted && r.watch(realTunEnableProvider);
}

TrayState computeTrayState(store::Reader &r)
{
    const bool isStart = readIsStart(r);
    const bool systemProxy = r.select(networkSettingProvider, [](const NetworkProps &n) { return n.systemProxy; });
    const auto clash = r.select(patchClashConfigProvider, [](const ClashConfig &c) {
        return VM2<Mode, int>{c.mode, c.mixedPort};
    });
    const auto app = r.select(appSettingProvider, [](const AppSettingProps &a) {
        return VM3<bool, std::optional<QString>, bool>{a.autoLaunch, a.locale, a.showTrayTitle};
    });
    TrayState s;
    s.mode = clash.a;
    s.port = clash.b;
    s.autoLaunch = app.a;
    s.systemProxy = systemProxy;
    s.tunEnable = r.watch(tunInEffectProvider);
    s.isStart = isStart;
    s.locale = app.b;
    s.brightness = r.watch(systemBrightnessProvider);
    // These groups carry no current choices, as computeCurrentGroupsState strips them. The map
    // below brings the choices, so a newly chosen proxy reaches the tray through that field.
    s.groups = r.watch(currentGroupsStateProvider).value;
    s.selectedMap = r.watch(selectedMapProvider);
    s.showTrayTitle = app.c;
    return s;
}

VM2<bool, bool> computeAutoSetSystemDnsState(store::Reader &r)
{
    const bool isStart = readIsStart(r);
    const bool realTun = r.watch(realTunEnableProvider);
    const bool autoSet = r.select(networkSettingProvider, [](const NetworkProps &n) { return n.autoSetSystemDns; });
    return {isStart && realTun, autoSet};
}

VM3<bool, qint64, ProxiesSortType> computeNeedUpdateGroups(store::Reader &r)
{
    // Reduced to yes or no, so moving between two pages other than proxies leaves this at false
    // and notifies nobody.
    const bool onProxies = r.select(currentPageLabelProvider, [](PageLabel p) { return p == PageLabel::proxies; });
    const qint64 sortNum = r.watch(sortNumProvider);
    const ProxiesSortType sortType = r.select(proxiesStyleSettingProvider, [](const ProxiesStyle &s) { return s.sortType; });
    return {onProxies, sortNum, sortType};
}

VM2<double, TextScale> computeLayoutChange(store::Reader &r)
{
    const double width = r.watch(viewWidthProvider);
    return {width, r.select(themeSettingProvider, [](const ThemeProps &t) { return t.textScale; })};
}

NavigationItemsState computeNavigationItemsState(store::Reader &r)
{
    const bool openLogs = r.watch(appSettingProvider).openLogs;
    // Not used, but a change of any of them rebuilds the list.
    r.select(profilesProvider, [](const Profiles &l) { return !l.isEmpty(); });
    r.select(currentGroupsStateProvider, [](const GroupsState &g) { return !g.value.isEmpty(); });
    r.watch(initProvider);
    const NavigationSource &source = navigationSource();
    // Either callback may be missing: without hasMore the answer is false, without getItems the
    // list stays empty. The tests are needed because calling an empty std::function throws.
    const bool hasMore = source.hasMore ? source.hasMore() : false;
    NavigationItemsState s;
    if (source.getItems) s.value = source.getItems(openLogs, hasMore);
    return s;
}

namespace {
// Keeps the order of the items, on which the index found in computeNavigationState depends.
NavigationItems itemsWithMode(const NavigationItems &items, NavigationItemMode mode)
{
    NavigationItems out;
    for (const NavigationItem &item : items)
        if (item.modes.contains(mode)) out.append(item);
    return out;
}
} // namespace

NavigationItemsState computeCurrentNavigationItemsState(store::Reader &r)
{
    const double width = r.watch(viewWidthProvider);
    const NavigationItems all = r.watch(navigationItemsStateProvider).value;
    // NaN compares false with every number, so without the second test an undefined width would
    // fall to the mobile list. A width of exactly 600 is mobile, 600.5 is desktop.
    const bool desktop = width > 600 || std::isnan(width);
    return NavigationItemsState{itemsWithMode(all, desktop ? NavigationItemMode::desktop : NavigationItemMode::mobile)};
}

NavigationState computeNavigationState(store::Reader &r)
{
    NavigationState s;
    s.pageLabel = r.watch(currentPageLabelProvider);
    s.navigationItems = r.watch(currentNavigationItemsStateProvider).value;
    s.viewMode = r.watch(viewModeProvider);
    s.locale = r.watch(appSettingProvider).locale;
    // Index 0 stands when the current page is not among the offered items, and also when the list
    // is empty, so a reader must check the list before indexing with it. If a label occurs twice
    // the last one wins, as the loop runs to the end.
    s.currentIndex = 0;
    for (qsizetype i = 0; i < s.navigationItems.size(); ++i)
        if (s.navigationItems[i].label == s.pageLabel) s.currentIndex = int(i);
    return s;
}

MoreToolsSelectorState computeMoreToolsSelectorState(store::Reader &r)
{
    const ViewMode mode = r.watch(viewModeProvider);
    return MoreToolsSelectorState{r.select(navigationItemsStateProvider, [mode](const NavigationItemsState &s) {
        NavigationItems out;
        for (const NavigationItem &item : s.value) {
            if (!item.modes.contains(NavigationItemMode::more)) continue;
            // An item marked both more and desktop is left out unless the view mode is mobile,
            // since the desktop navigation can offer it directly. An item marked more but not
            // desktop is listed in each view mode.
            if (item.modes.contains(NavigationItemMode::desktop) && mode != ViewMode::mobile) continue;
            out.append(item);
        }
        return out;
    })};
}

// Proxies, delays, dashboard and colours.

GroupsState computeCurrentGroupsState(store::Reader &r)
{
    const Mode mode = r.select(patchClashConfigProvider, [](const ClashConfig &c) { return c.mode; });
    // Without the core's current choices: nothing derived from the shown
    // groups changes when only a choice changed.
    const GroupList groups = r.select(groupsProvider, [](const GroupList &list) {
        GroupList out;
        out.reserve(list.size());
        for (const Group &g : list) {
            Group copy = g;
            copy.now = QString();
            // Two traces of a choice are cleared, the group's now and the third member of each
            // proxy. Code that needs them reads groupsProvider itself, as
            // computeRealSelectedProxyStateValue does.
            for (Proxy &p : copy.all) p = Proxy{p.name, p.type, QString()};
            out.append(copy);
        }
        return out;
    });
    GroupsState s;
    // Direct mode offers no groups. Global mode keeps each group but takes DIRECT and REJECT out
    // of those whose name contains GLOBAL in any letter case: [DIRECT, REJECT, hk] becomes [hk].
    // Rule mode leaves out the group named exactly GLOBAL and does not strip the others.
    switch (mode) {
    case Mode::direct:
        break;
    case Mode::global:
        for (Group g : groups) {
            if (g.name.toUpper().contains(QLatin1String("GLOBAL")))
                g.all.removeIf([](const Proxy &p) { return p.name == u"DIRECT" || p.name == u"REJECT"; });
            s.value.append(g);
        }
        break;
    case Mode::rule:
        for (const Group &g : groups)
            if (g.hidden == false && g.name != u"GLOBAL") s.value.append(g);
        break;
    }
    return s;
}

GroupsState computeFilterGroupsState(store::Reader &r, const QString &query)
{
    const GroupsState current = r.watch(currentGroupsStateProvider);
    // This return is more than a shortcut: the loop below drops groups that hold no proxies, while
    // an empty query must leave the list untouched.
    if (query.isEmpty()) return current;
    const QString q = query.toLower();
    GroupsState s;
    for (Group g : current.value) {
        // Matches part of the proxy's name, not the group's, without regard to case. With the
        // query "HK", a group of [hk-1, us-1] shrinks to [hk-1], and a group of [us-1] disappears.
        g.all.removeIf([&q](const Proxy &p) { return !p.name.toLower().contains(q); });
        if (!g.all.isEmpty()) s.value.append(g);
    }
    return s;
}

ProxiesTabState computeProxiesTabState(store::Reader &r)
{
    const QString query = r.watch(queryProvider(QueryTag::proxies));
    ProxiesTabState s;
    s.groups = r.watch(filterGroupsStateProvider(query)).value;
    // Taken from the profile as stored, so it may name a group that the query has just filtered
    // out, or be empty without a profile.
    s.currentGroupName = r.select(currentProfileProvider, [](const std::optional<Profile> &p) {
        return p ? p->currentGroupName : std::nullopt;
    });
    s.proxyCardType = r.select(proxiesStyleSettingProvider, [](const ProxiesStyle &st) { return st.cardType; });
    s.columns = r.watch(getProxiesColumnsProvider);
    return s;
}

VM2<GroupNames, std::optional<QString>> computeProxiesTabControllerState(store::Reader &r)
{
    // Passes on the names alone. A change to the proxies inside a group, the card type or the
    // column count alters the tab state but leaves this result equal.
    return r.select(proxiesTabStateProvider, [](const ProxiesTabState &s) {
        GroupNames names;
        for (const Group &g : s.groups) names.append(g.name);
        return VM2<GroupNames, std::optional<QString>>{names, s.currentGroupName};
    });
}

double computeContentWidth(store::Reader &r)
{
    return r.watch(viewWidthProvider) - r.watch(sideWidthProvider);
}

int computeGetProxiesColumns(store::Reader &r)
{
    const double width = r.watch(contentWidthProvider);
    const ProxiesLayout layout = r.select(proxiesStyleSettingProvider, [](const ProxiesStyle &s) { return s.layout; });
    if (width > 600) return 2;
    switch (layout) {
    case ProxiesLayout::tight: return 3;
    case ProxiesLayout::standard: return 2;
    case ProxiesLayout::loose: return 1;
    }
    return 2;
}

SelectedMap computeSelectedMap(store::Reader &r)
{
    // Without a current profile the map is empty, so lookups by group name simply find nothing.
    return r.select(currentProfileProvider, [](const std::optional<Profile> &p) {
        return p ? p->selectedMap : SelectedMap{};
    });
}

SelectedProxyState computeRealSelectedProxyStateValue(store::Reader &r, const QString &groupName)
{
    // Takes the groups as the core reported them, current choices included, so this recomputes
    // when a choice changes there as well as when the profile's map does.
    const GroupList groups = r.watch(groupsProvider);
    const SelectedMap selected = r.watch(selectedMapProvider);
    return computeRealSelectedProxyState(groupName, groups, selected);
}

std::optional<QString> computeGetProxyName(store::Reader &r, const QString &groupName)
{
    return r.select(selectedMapProvider, [groupName](const SelectedMap &m) -> std::optional<QString> {
        const auto it = m.constFind(groupName);
        // No entry gives an empty optional, while a stored empty string comes back as such; a
        // caller can tell the two apart.
        if (it == m.constEnd()) return std::nullopt;
        return *it;
    });
}

std::optional<QString> computeGetSelectedProxyName(store::Reader &r, const QString &groupName)
{
    const std::optional<QString> stored = r.watch(getProxyNameProvider(groupName));
    const std::optional<Group> group =
        r.select(groupsProvider, [groupName](const GroupList &list) { return getGroup(list, groupName); });
    // An unknown group gives no name even when the profile still stores a choice for it. For a
    // known group, a missing choice is handed on as an empty string.
    if (!group) return std::nullopt;
    return getCurrentSelectedName(*group, stored.value_or(QString()));
}

QString computeGetProxyDesc(store::Reader &r, const Proxy &proxy)
{
    if (isGroupTypeName(proxy.type)) {
        const GroupList groups = r.watch(groupsProvider);
        // The type alone is not enough: a group of that name must exist too, or the bare type is
        // returned. For a group of type T whose chain ends in hk the text is T(hk), and T(*) when
        // no name was found.
        if (getGroup(groups, proxy.name)) {
            const QString name = r.watch(realSelectedProxyStateProvider(proxy.name)).proxyName;
            return proxy.type + u'(' + (name.isEmpty() ? QStringLiteral("*") : name) + u')';
        }
    }
    return proxy.type;
}

QString computeGetRealTestUrl(store::Reader &r, const std::optional<QString> &testUrl)
{
    const AppSettingProps app = r.watch(appSettingProvider);
    return testUrl && !testUrl->isEmpty() ? *testUrl : app.testUrl;
}

std::optional<int> computeGetDelay(store::Reader &r, const DelayQuery &query)
{
    const QString fallbackUrl = r.watch(getRealTestUrlProvider(query.testUrl));
    const SelectedProxyState state = r.watch(realSelectedProxyStateProvider(query.proxyName));
    // The order is the URL of the resolved state, then the one in the query, then the one in the
    // application settings. An empty string counts as absent in the first two.
    const QString url = state.testUrl && !state.testUrl->isEmpty() ? *state.testUrl : fallbackUrl;
    // The lookup uses the resolved name, so asking for a group gives the delay of the proxy behind
    // it.
    const QString name = state.proxyName;
    return r.select(delayDataSourceProvider, [url, name](const DelayMap &m) -> std::optional<int> {
        const auto inner = m.constFind(url);
        if (inner == m.constEnd()) return std::nullopt;
        return inner->value(name, std::nullopt);
    });
}

DashboardState computeDashboardState(store::Reader &r)
{
    DashboardState s;
    s.dashboardWidgets = r.select(appSettingProvider, [](const AppSettingProps &a) { return a.dashboardWidgets; });
    s.contentWidth = r.watch(contentWidthProvider);
    return s;
}

StartButtonSelectorState computeStartButtonSelectorState(store::Reader &r)
{
    StartButtonSelectorState s;
    s.isInit = r.watch(initProvider);
    s.hasProfile = r.select(profilesProvider, [](const Profiles &l) { return !l.isEmpty(); });
    return s;
}

double computeOverlayTopOffset(store::Reader &)
{
    // Includes the 40 px window header.
    return 96;
}

ColorSchemeSeed computeGenColorScheme(store::Reader &r, const ColorSchemeQuery &query)
{
    const auto theme = r.select(themeSettingProvider, [](const ThemeProps &t) {
        return VM2<std::optional<qint64>, DynamicSchemeVariant>{t.primaryColor, t.schemeVariant};
    });
    QColor seed;
    // The first source that applies wins: the colour in the query, the stored primary colour, the
    // palette entry for this brightness, then the accent colour. The last two are read from
    // globalState() directly, so a change to them does not recompute the scheme by itself.
    if (query.color)
        seed = *query.color;
    else if (!query.ignoreConfig && theme.a)
        seed = QColor::fromRgba(QRgb(quint32(*theme.a)));
    else if (globalState().corePalette.contains(query.brightness))
        seed = globalState().corePalette.value(query.brightness);
    else
        seed = globalState().accentColor;
    return ColorSchemeSeed{seed, query.brightness, theme.b};
}

/*
 * Ties each compute function to the provider through which other code reads it. A DerivedProvider
 * holds one value, a DerivedFamily one for each argument, which is why the argument structs below
 * compare by value. A function must be declared before the provider that takes it, but the bodies
 * in derived.cpp see all the providers and may read those further down. Results build on each
 * other: the groups and the mode give the current groups, those the filtered groups, then the tab
 * state and at last its group names.
 */
#pragma once
// Values computed from the containers: what the tray shows, what the
// desktop proxy must be, whether the core needs a complete new configuration
// or only an update, which navigation items are offered, which groups the
// proxies page shows, the proxy in use behind a chain of groups and its
// delay. Each recomputes when something it reads changed and notifies only
// when its result changed.

#include <QColor>

#include "core/core_groups.h"
#include "core/core_protocol.h"
#include "models/config.h"
#include "models/selector.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/store.h"

// Parts built elsewhere that the navigation values read; the application
// installs them at start-up, tests install fakes.
struct NavigationSource {
    // The navigation items for these switches, in order.
    std::function<NavigationItems(bool openLogs, bool hasMore)> getItems;
    // Whether the accepted remote configuration offers the more page; false
    // while none has been accepted.
    std::function<bool()> hasMore;
};
// Replaces the whole structure, so a caller that fills in one callback clears the other.
void setNavigationSource(NavigationSource source);

// The argument of getDelayProvider.
struct DelayQuery {
    // May name a group as well as a single proxy; it is resolved before the delay is looked up.
    QString proxyName;
    // Unset or empty means that the query asks for no URL of its own.
    std::optional<QString> testUrl;
    // Compares the fields as given, so an unset and an empty URL are different arguments although
    // they lead to the same test URL.
    bool operator==(const DelayQuery &) const = default;
    // An unset URL prints as null, the same as a URL with that text, so this form does not replace
    // the comparison above. Passing both texts to one arg call matters: a proxy name that contains
    // %2 is not taken for a placeholder.
    QString toString() const { return QStringLiteral("(%1, %2)").arg(proxyName, testUrl.value_or("null")); }
};

// The argument of genColorSchemeProvider.
struct ColorSchemeQuery {
    Brightness brightness = Brightness::light;
    // When set, it wins over all other sources of the seed, whatever ignoreConfig says.
    std::optional<QColor> color;
    // Passes over the stored primary colour but not the stored variant, which applies in either
    // case.
    bool ignoreConfig = false;
    bool operator==(const ColorSchemeQuery &) const = default;
};

// What a colour scheme is generated from; the theme turns it into colours.
struct ColorSchemeSeed {
    // Always filled from one of four sources, with the accent colour as the last resort.
    QColor seed;
    Brightness brightness = Brightness::light;
    DynamicSchemeVariant variant = DynamicSchemeVariant::content;
    bool operator==(const ColorSchemeSeed &) const = default;
};

using GroupNames = QStringList;


// Set-up, shell and navigation.
Config computeConfigState(store::Reader &r);
// Empty when no profile has this id.
std::optional<Profile> computeProfile(store::Reader &r, const QString &profileId);
std::optional<Profile> computeCurrentProfile(store::Reader &r);
// Takes the id as an argument and does not look at which profile is current, so a set-up can be
// built for another profile as well.
SetupState computeSetupState(store::Reader &r, const QString &profileId);
// In order: the current profile's id, the DNS settings if the override is on, and whether system
// DNS is appended. A change in one of them calls for a new configuration.
VM3<std::optional<QString>, std::optional<Dns>, bool> computeNeedSetup(store::Reader &r);
// Settings the core can take as an update, such as port, mode or log level. DNS is not among them;
// it belongs to computeNeedSetup.
UpdateParams computeUpdateParams(store::Reader &r);
bool computeIsStart(store::Reader &r);
// Carries the port and the bypass list even while stopped, so a reader must test isStart and
// systemProxy before applying them.
ProxyState computeProxyState(store::Reader &r);
TrayState computeTrayState(store::Reader &r);
// TUN as in effect: wished and carried by the core's rights. The switches
// and the tray show this, not the stored wish alone.
bool computeTunInEffect(store::Reader &r);
// The first member says that the core is started and that realTunEnableProvider holds, the second
// is the bare setting. They are kept apart so that a listener can tell which one changed.
VM2<bool, bool> computeAutoSetSystemDnsState(store::Reader &r);
// In order: whether the proxies page is open, the sort number and the sort type.
VM3<bool, qint64, ProxiesSortType> computeNeedUpdateGroups(store::Reader &r);
VM2<double, TextScale> computeLayoutChange(store::Reader &r);
// The full list for all widths and modes; the current list and the more page each filter it.
NavigationItemsState computeNavigationItemsState(store::Reader &r);
NavigationItemsState computeCurrentNavigationItemsState(store::Reader &r);
NavigationState computeNavigationState(store::Reader &r);
MoreToolsSelectorState computeMoreToolsSelectorState(store::Reader &r);

inline const store::DerivedProvider<Config> configStateProvider("configStateProvider", computeConfigState);
// Holds one value for each profile id, so a reader of one profile is not notified when another is
// edited.
inline const store::DerivedFamily<std::optional<Profile>, QString> profileProvider("profileProvider", computeProfile);
inline const store::DerivedProvider<std::optional<Profile>> currentProfileProvider("currentProfileProvider",
                                                                                    computeCurrentProfile);
inline const store::DerivedFamily<SetupState, QString> setupStateProvider("setupStateProvider", computeSetupState);
inline const store::DerivedProvider<VM3<std::optional<QString>, std::optional<Dns>, bool>>
    needSetupProvider("needSetupProvider", computeNeedSetup);
inline const store::DerivedProvider<UpdateParams> updateParamsProvider("updateParamsProvider", computeUpdateParams);
// For readers outside this group; the compute functions here test the run time themselves and do
// not go through it.
inline const store::DerivedProvider<bool> isStartProvider("isStartProvider", computeIsStart);
inline const store::DerivedProvider<ProxyState> proxyStateProvider("proxyStateProvider", computeProxyState);
inline const store::DerivedProvider<bool> tunInEffectProvider("tunInEffectProvider", computeTunInEffect);
inline const store::DerivedProvider<TrayState> trayStateProvider("trayStateProvider", computeTrayState);
inline const store::DerivedProvider<VM2<bool, bool>> autoSetSystemDnsStateProvider("autoSetSystemDnsStateProvider",
                                                                                    computeAutoSetSystemDnsState);
inline const store::DerivedProvider<VM3<bool, qint64, ProxiesSortType>>
    needUpdateGroupsProvider("needUpdateGroupsProvider", computeNeedUpdateGroups);
inline const store::DerivedProvider<VM2<double, TextScale>> layoutChangeProvider("layoutChangeProvider",
                                                                                  computeLayoutChange);
inline const store::DerivedProvider<NavigationItemsState>
    navigationItemsStateProvider("navigationItemsStateProvider", computeNavigationItemsState);
inline const store::DerivedProvider<NavigationItemsState>
    currentNavigationItemsStateProvider("currentNavigationItemsStateProvider", computeCurrentNavigationItemsState);
inline const store::DerivedProvider<NavigationState> navigationStateProvider("navigationStateProvider",
                                                                              computeNavigationState);
inline const store::DerivedProvider<MoreToolsSelectorState>
    moreToolsSelectorStateProvider("moreToolsSelectorStateProvider", computeMoreToolsSelectorState);

// Proxies, delays, dashboard and colours.
GroupsState computeCurrentGroupsState(store::Reader &r);
// An empty query returns the current groups unchanged.
GroupsState computeFilterGroupsState(store::Reader &r, const QString &query);
ProxiesTabState computeProxiesTabState(store::Reader &r);
VM2<GroupNames, std::optional<QString>> computeProxiesTabControllerState(store::Reader &r);
int computeGetProxiesColumns(store::Reader &r);
// The view's width less the side's; the column count and the dashboard build on it, not on the
// full width.
double computeContentWidth(store::Reader &r);
SelectedMap computeSelectedMap(store::Reader &r);
SelectedProxyState computeRealSelectedProxyStateValue(store::Reader &r, const QString &groupName);
// The choice stored in the current profile, without a look at the groups.
std::optional<QString> computeGetProxyName(store::Reader &r, const QString &groupName);
// The stored choice weighed against the group itself by getCurrentSelectedName; empty when the
// group does not exist.
std::optional<QString> computeGetSelectedProxyName(store::Reader &r, const QString &groupName);
QString computeGetProxyDesc(store::Reader &r, const Proxy &proxy);
QString computeGetRealTestUrl(store::Reader &r, const std::optional<QString> &testUrl);
// Empty when nothing is recorded for the URL and name, and also when the recorded entry is itself
// empty, so it must not be read as a delay of 0.
std::optional<int> computeGetDelay(store::Reader &r, const DelayQuery &query);
DashboardState computeDashboardState(store::Reader &r);
StartButtonSelectorState computeStartButtonSelectorState(store::Reader &r);
// Reads nothing through the Reader, so no change elsewhere makes it recompute.
double computeOverlayTopOffset(store::Reader &r);
ColorSchemeSeed computeGenColorScheme(store::Reader &r, const ColorSchemeQuery &query);

inline const store::DerivedProvider<GroupsState> currentGroupsStateProvider("currentGroupsStateProvider",
                                                                             computeCurrentGroupsState);
// Each search text has a value of its own. Once nothing reads the one for an earlier text, the
// store can release it.
inline const store::DerivedFamily<GroupsState, QString> filterGroupsStateProvider("filterGroupsStateProvider",
                                                                                   computeFilterGroupsState);
inline const store::DerivedProvider<ProxiesTabState> proxiesTabStateProvider("proxiesTabStateProvider",
                                                                              computeProxiesTabState);
inline const store::DerivedProvider<VM2<GroupNames, std::optional<QString>>>
    proxiesTabControllerStateProvider("proxiesTabControllerStateProvider", computeProxiesTabControllerState);
inline const store::DerivedProvider<int> getProxiesColumnsProvider("getProxiesColumnsProvider",
                                                                   computeGetProxiesColumns);
inline const store::DerivedProvider<double> contentWidthProvider("contentWidthProvider", computeContentWidth);
inline const store::DerivedProvider<SelectedMap> selectedMapProvider("selectedMapProvider", computeSelectedMap);
// Keyed by group name and shared by the description and the delay, so both follow a chain to the
// same proxy.
inline const store::DerivedFamily<SelectedProxyState, QString>
    realSelectedProxyStateProvider("realSelectedProxyStateProvider", computeRealSelectedProxyStateValue);
inline const store::DerivedFamily<std::optional<QString>, QString> getProxyNameProvider("getProxyNameProvider",
                                                                                         computeGetProxyName);
inline const store::DerivedFamily<std::optional<QString>, QString>
    getSelectedProxyNameProvider("getSelectedProxyNameProvider", computeGetSelectedProxyName);
inline const store::DerivedFamily<QString, Proxy> getProxyDescProvider("getProxyDescProvider", computeGetProxyDesc);
// An unset argument is a valid key and gives the URL from the application settings.
inline const store::DerivedFamily<QString, std::optional<QString>> getRealTestUrlProvider("getRealTestUrlProvider",
                                                                                          computeGetRealTestUrl);
inline const store::DerivedFamily<std::optional<int>, DelayQuery> getDelayProvider("getDelayProvider",
                                                                                   computeGetDelay);
inline const store::DerivedProvider<DashboardState> dashboardStateProvider("dashboardStateProvider",
                                                                            computeDashboardState);
inline const store::DerivedProvider<StartButtonSelectorState>
    startButtonSelectorStateProvider("startButtonSelectorStateProvider", computeStartButtonSelectorState);
inline const store::DerivedProvider<double> overlayTopOffsetProvider("overlayTopOffsetProvider",
                                                                     computeOverlayTopOffset);
// The brightness is part of the argument, so a light and a dark scheme can be held side by side.
inline const store::DerivedFamily<ColorSchemeSeed, ColorSchemeQuery> genColorSchemeProvider("genColorSchemeProvider",
                                                                                            computeGenColorScheme);

#pragma once
// Small immutable values that gather exactly what one consumer reacts to.
// Consumers act only when a new one is unequal to the last, so equality is
// the behaviour here: same inputs give equal records, any change of a
// gathered field gives an unequal one.

#include <QMap>

#include "common/json.h"
#include "enum/enums.h"
#include "models/common.h"
#include "models/dns.h"
#include "models/profile.h"
#include "models/rule.h"
#include "models/runtime.h"
#include "models/runtime_selected.h"

using NavigationItems = QList<NavigationItem>;
using DashboardWidgetList = QList<DashboardWidget>;

// What the tray menu and icon show.
struct TrayState {
#define DOVRIN_TRAY_STATE_FIELDS(F)                                              \
    F(Mode, mode, "mode", Mode::rule)                                            \
    F(int, port, "port", 0)                                                      \
    F(bool, autoLaunch, "autoLaunch", false)                                     \
    F(bool, systemProxy, "systemProxy", false)                                   \
    F(bool, tunEnable, "tunEnable", false)                                       \
    F(bool, isStart, "isStart", false)                                           \
    F(std::optional<QString>, locale, "locale", std::nullopt)                    \
    F(Brightness, brightness, "brightness", Brightness::light)                   \
    F(QList<Group>, groups, "groups", {})                                        \
    F(SelectedMap, selectedMap, "selectedMap", {})                               \
    F(bool, showTrayTitle, "showTrayTitle", false)
    DOVRIN_VALUE(TrayState, DOVRIN_TRAY_STATE_FIELDS)
#undef DOVRIN_TRAY_STATE_FIELDS
};

// What the desktop proxy must be.
struct ProxyState {
#define DOVRIN_PROXY_STATE_FIELDS(F)                                             \
    F(bool, isStart, "isStart", false)                                           \
    F(bool, systemProxy, "systemProxy", false)                                   \
    F(QStringList, bassDomain, "bassDomain", {})                                 \
    F(int, port, "port", 0)
    DOVRIN_VALUE(ProxyState, DOVRIN_PROXY_STATE_FIELDS)
#undef DOVRIN_PROXY_STATE_FIELDS
};

// The inputs of a complete core configuration for one profile.
struct SetupState {
#define DOVRIN_SETUP_STATE_FIELDS(F)                                             \
    F(std::optional<QString>, profileId, "profileId", std::nullopt)              \
    F(std::optional<qint64>, profileLastUpdateDate, "profileLastUpdateDate", std::nullopt) \
    F(OverwriteType, overwriteType, "overwriteType", OverwriteType::standard)    \
    F(QList<Rule>, addedRules, "addedRules", {})                                 \
    F(std::optional<QString>, scriptContent, "scriptContent", std::nullopt)      \
    F(bool, overrideDns, "overrideDns", false)                                   \
    F(Dns, dns, "dns", {})
    DOVRIN_VALUE(SetupState, DOVRIN_SETUP_STATE_FIELDS)
#undef DOVRIN_SETUP_STATE_FIELDS

    // Whether a start of the proxy must first push a complete new
    // configuration, with this as the state now and last as the one last
    // applied. The DNS section counts only while the override is on, the
    // script only under script overwrite, the rules only under standard.
    bool needSetup(const std::optional<SetupState> &last) const;
};

// The home navigation.
struct NavigationState {
#define DOVRIN_NAVIGATION_STATE_FIELDS(F)                                        \
    F(PageLabel, pageLabel, "pageLabel", PageLabel::dashboard)                   \
    F(NavigationItems, navigationItems, "navigationItems", {})                   \
    F(ViewMode, viewMode, "viewMode", ViewMode::mobile)                          \
    F(std::optional<QString>, locale, "locale", std::nullopt)                    \
    F(int, currentIndex, "currentIndex", 0)
    DOVRIN_VALUE(NavigationState, DOVRIN_NAVIGATION_STATE_FIELDS)
#undef DOVRIN_NAVIGATION_STATE_FIELDS
};

struct GroupsState {
#define DOVRIN_GROUPS_STATE_FIELDS(F) F(QList<Group>, value, "value", {})
    DOVRIN_VALUE(GroupsState, DOVRIN_GROUPS_STATE_FIELDS)
#undef DOVRIN_GROUPS_STATE_FIELDS
};

struct NavigationItemsState {
#define DOVRIN_NAVIGATION_ITEMS_STATE_FIELDS(F) F(NavigationItems, value, "value", {})
    DOVRIN_VALUE(NavigationItemsState, DOVRIN_NAVIGATION_ITEMS_STATE_FIELDS)
#undef DOVRIN_NAVIGATION_ITEMS_STATE_FIELDS
};

struct DashboardState {
#define DOVRIN_DASHBOARD_STATE_FIELDS(F)                                         \
    F(DashboardWidgetList, dashboardWidgets, "dashboardWidgets", {})             \
    F(double, contentWidth, "contentWidth", 0.0)
    DOVRIN_VALUE(DashboardState, DOVRIN_DASHBOARD_STATE_FIELDS)
#undef DOVRIN_DASHBOARD_STATE_FIELDS
};

// The proxies page.
struct ProxiesTabState {
#define DOVRIN_PROXIES_TAB_STATE_FIELDS(F)                                       \
    F(QList<Group>, groups, "groups", {})                                        \
    F(std::optional<QString>, currentGroupName, "currentGroupName", std::nullopt) \
    F(ProxyCardType, proxyCardType, "proxyCardType", ProxyCardType::expand)      \
    F(int, columns, "columns", 2)
    DOVRIN_VALUE(ProxiesTabState, DOVRIN_PROXIES_TAB_STATE_FIELDS)
#undef DOVRIN_PROXIES_TAB_STATE_FIELDS
};

struct MoreToolsSelectorState {
#define DOVRIN_MORE_TOOLS_FIELDS(F) F(NavigationItems, navigationItems, "navigationItems", {})
    DOVRIN_VALUE(MoreToolsSelectorState, DOVRIN_MORE_TOOLS_FIELDS)
#undef DOVRIN_MORE_TOOLS_FIELDS
};

struct StartButtonSelectorState {
#define DOVRIN_START_BUTTON_FIELDS(F)                                            \
    F(bool, isInit, "isInit", false)                                             \
    F(bool, hasProfile, "hasProfile", false)
    DOVRIN_VALUE(StartButtonSelectorState, DOVRIN_START_BUTTON_FIELDS)
#undef DOVRIN_START_BUTTON_FIELDS
};

// Small tuples for derived values that gather a few plain values.
template <class A, class B>
struct VM2 {
    A a;
    B b;
    bool operator==(const VM2 &) const = default;
};

template <class A, class B, class C>
struct VM3 {
    A a;
    B b;
    C c;
    bool operator==(const VM3 &) const = default;
};

template <class A, class B, class C, class D>
struct VM4 {
    A a;
    B b;
    C c;
    D d;
    bool operator==(const VM4 &) const = default;
};

template <class A, class B, class C, class D, class E>
struct VM5 {
    A a;
    B b;
    C c;
    D d;
    E e;
    bool operator==(const VM5 &) const = default;
};

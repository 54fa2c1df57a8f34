#pragma once
// The persisted settings document, stored as one JSON text under the
// preference key "config".

#include "enum/enums.h"
#include "models/clash_config.h"
#include "models/common.h"
#include "models/profile.h"
#include "models/record_support.h"
#include "models/rule.h"

using DashboardWidgets = QList<DashboardWidget>;

// The dashboard items named in list, in order; the default four when list
// is none or names anything that is not an item (a null entry included).
DashboardWidgets dashboardWidgetsSafeFormJson(const std::optional<QJsonArray> &list);

struct AppSettingProps {
#define DOVRIN_APP_SETTING_FIELDS(F)                                                              \
    F(std::optional<QString>, locale, "locale", std::nullopt)                                     \
    F(DashboardWidgets, dashboardWidgets, "dashboardWidgets", (AppSettingProps::defaultDashboardWidgets())) \
    F(bool, onlyStatisticsProxy, "onlyStatisticsProxy", true)                                     \
    F(bool, autoLaunch, "autoLaunch", false)                                                      \
    F(bool, silentLaunch, "silentLaunch", false)                                                  \
    F(bool, autoRun, "autoRun", false)                                                            \
    F(bool, openLogs, "openLogs", false)                                                          \
    F(bool, closeConnections, "closeConnections", true)                                           \
    F(QString, testUrl, "testUrl", (AppSettingProps::defaultTestUrl()))                           \
    F(bool, isAnimateToPage, "isAnimateToPage", true)                                             \
    F(bool, autoCheckUpdate, "autoCheckUpdate", true)                                             \
    F(bool, showLabel, "showLabel", true)                                                         \
    F(bool, crashlytics, "crashlytics", false)                                                    \
    F(bool, minimizeOnExit, "minimizeOnExit", true)                                               \
    F(bool, hidden, "hidden", false)                                                              \
    F(bool, developerMode, "developerMode", false)                                                \
    F(RecoveryStrategy, recoveryStrategy, "recoveryStrategy", RecoveryStrategy::compatible)       \
    F(bool, showTrayTitle, "showTrayTitle", false)
    DOVRIN_RECORD_CUSTOM_READER(AppSettingProps, DOVRIN_APP_SETTING_FIELDS)
    DOVRIN_FIELD_ORDER(AppSettingProps, DOVRIN_APP_SETTING_FIELDS)
#undef DOVRIN_APP_SETTING_FIELDS

    // The defaults for none, else the record read; errors propagate.
    static AppSettingProps safeFromJson(const std::optional<QJsonObject> &json);
    static DashboardWidgets defaultDashboardWidgets();
    static QString defaultTestUrl();
};

struct WindowProps {
#define DOVRIN_WINDOW_PROPS_FIELDS(F)                                            \
    F(double, width, "width", 800.0)                                             \
    F(double, height, "height", 600.0)                                           \
    F(std::optional<double>, top, "top", std::nullopt)                           \
    F(std::optional<double>, left, "left", std::nullopt)
    DOVRIN_RECORD(WindowProps, DOVRIN_WINDOW_PROPS_FIELDS)
    DOVRIN_FIELD_ORDER(WindowProps, DOVRIN_WINDOW_PROPS_FIELDS)
#undef DOVRIN_WINDOW_PROPS_FIELDS
};

struct TextScale {
#define DOVRIN_TEXT_SCALE_FIELDS(F)                                              \
    F(bool, enable, "enable", false)                                             \
    F(double, scale, "scale", 1.0)
    DOVRIN_RECORD(TextScale, DOVRIN_TEXT_SCALE_FIELDS)
    DOVRIN_FIELD_ORDER(TextScale, DOVRIN_TEXT_SCALE_FIELDS)
#undef DOVRIN_TEXT_SCALE_FIELDS
};

using ColorList = QList<qint64>;

// Colours are 32-bit ARGB values kept as plain integers, as stored.
struct ThemeProps {
#define DOVRIN_THEME_PROPS_FIELDS(F)                                                             \
    F(std::optional<qint64>, primaryColor, "primaryColor", std::nullopt)                         \
    F(ColorList, primaryColors, "primaryColors", (ThemeProps::defaultPrimaryColors()))           \
    F(ThemeMode, themeMode, "themeMode", ThemeMode::light)                                       \
    F(DynamicSchemeVariant, schemeVariant, "schemeVariant", DynamicSchemeVariant::content)       \
    F(bool, pureBlack, "pureBlack", false)                                                       \
    F(TextScale, textScale, "textScale", {})
    DOVRIN_RECORD(ThemeProps, DOVRIN_THEME_PROPS_FIELDS)
    DOVRIN_FIELD_ORDER(ThemeProps, DOVRIN_THEME_PROPS_FIELDS)
#undef DOVRIN_THEME_PROPS_FIELDS

    // defaultThemeProps() when json is null, not an object or unreadable.
    static ThemeProps safeFromJson(const QJsonValue &json);
    static ColorList defaultPrimaryColors();

    template <class M, class V>
    [[nodiscard]] ThemeProps withTextScale(M TextScale::*member, V &&value) const
    {
        return with(&ThemeProps::textScale, textScale.with(member, std::forward<V>(value)));
    }
};

// The theme of a document that has none: like a stored theme without
// "primaryColor", but with the brand colour as primary.
const ThemeProps &defaultThemeProps();

struct NetworkProps {
#define DOVRIN_NETWORK_PROPS_FIELDS(F)                                                          \
    F(bool, systemProxy, "systemProxy", true)                                                   \
    F(QStringList, bypassDomain, "bypassDomain", (NetworkProps::defaultBypassDomain()))         \
    F(RouteMode, routeMode, "routeMode", RouteMode::config)                                     \
    F(bool, autoSetSystemDns, "autoSetSystemDns", true)                                         \
    F(bool, appendSystemDns, "appendSystemDns", false)
    DOVRIN_RECORD(NetworkProps, DOVRIN_NETWORK_PROPS_FIELDS)
    DOVRIN_FIELD_ORDER(NetworkProps, DOVRIN_NETWORK_PROPS_FIELDS)
#undef DOVRIN_NETWORK_PROPS_FIELDS

    static QStringList defaultBypassDomain();
};

struct AccessControl {
#define DOVRIN_ACCESS_CONTROL_FIELDS(F)                                                   \
    F(bool, enable, "enable", false)                                                      \
    F(AccessControlMode, mode, "mode", AccessControlMode::rejectSelected)                 \
    F(QStringList, acceptList, "acceptList", {})                                          \
    F(QStringList, rejectList, "rejectList", {})                                          \
    F(AccessSortType, sort, "sort", AccessSortType::none)                                 \
    F(bool, isFilterSystemApp, "isFilterSystemApp", true)                                 \
    F(bool, isFilterNonInternetApp, "isFilterNonInternetApp", true)
    DOVRIN_RECORD(AccessControl, DOVRIN_ACCESS_CONTROL_FIELDS)
    DOVRIN_FIELD_ORDER(AccessControl, DOVRIN_ACCESS_CONTROL_FIELDS)
#undef DOVRIN_ACCESS_CONTROL_FIELDS
};

struct VpnProps {
#define DOVRIN_VPN_PROPS_FIELDS(F)                                               \
    F(bool, enable, "enable", true)                                              \
    F(bool, systemProxy, "systemProxy", true)                                    \
    F(bool, ipv6, "ipv6", true)                                                  \
    F(bool, allowBypass, "allowBypass", true)                                    \
    F(bool, dnsHijacking, "dnsHijacking", false)                                 \
    F(AccessControl, accessControl, "accessControl", {})
    DOVRIN_RECORD(VpnProps, DOVRIN_VPN_PROPS_FIELDS)
    DOVRIN_FIELD_ORDER(VpnProps, DOVRIN_VPN_PROPS_FIELDS)
#undef DOVRIN_VPN_PROPS_FIELDS
};

struct ProxiesStyle {
#define DOVRIN_PROXIES_STYLE_FIELDS(F)                                           \
    F(ProxiesType, type, "type", ProxiesType::tab)                               \
    F(ProxiesSortType, sortType, "sortType", ProxiesSortType::none)              \
    F(ProxiesLayout, layout, "layout", ProxiesLayout::standard)                  \
    F(ProxiesIconStyle, iconStyle, "iconStyle", ProxiesIconStyle::standard)      \
    F(ProxyCardType, cardType, "cardType", ProxyCardType::expand)                \
    F(StringMap, iconMap, "iconMap", {})
    DOVRIN_RECORD(ProxiesStyle, DOVRIN_PROXIES_STYLE_FIELDS)
    DOVRIN_FIELD_ORDER(ProxiesStyle, DOVRIN_PROXIES_STYLE_FIELDS)
#undef DOVRIN_PROXIES_STYLE_FIELDS
};

using Profiles = QList<Profile>;
using Scripts = QList<Script>;
using Rules = QList<Rule>;

struct Config {
#define DOVRIN_CONFIG_FIELDS(F)                                                  \
    F(AppSettingProps, appSetting, "appSetting", {})                             \
    F(Profiles, profiles, "profiles", {})                                        \
    F(std::optional<QString>, currentProfileId, "currentProfileId", std::nullopt) \
    F(bool, overrideDns, "overrideDns", false)                                   \
    F(std::optional<DAV>, dav, "dav", std::nullopt)                              \
    F(NetworkProps, networkProps, "networkProps", {})                            \
    F(VpnProps, vpnProps, "vpnProps", {})                                        \
    F(ThemeProps, themeProps, "themeProps", (defaultThemeProps()))               \
    F(ProxiesStyle, proxiesStyle, "proxiesStyle", {})                            \
    F(WindowProps, windowProps, "windowProps", {})                               \
    F(ClashConfig, patchClashConfig, "patchClashConfig", {})                     \
    F(Scripts, scripts, "scripts", {})                                           \
    F(Rules, rules, "rules", {})
    DOVRIN_RECORD_CUSTOM_READER(Config, DOVRIN_CONFIG_FIELDS)
    DOVRIN_FIELD_ORDER(Config, DOVRIN_CONFIG_FIELDS)
#undef DOVRIN_CONFIG_FIELDS

    // Reads a stored document after moving the keys of older layouts into
    // place. Throws json::JsonError when the document cannot be read; the
    // caller must keep the stored text rather than save defaults over it.
    static Config compatibleFromJson(const QJsonObject &json);
    // The document as it is stored: compact JSON keeping the order of the
    // fields and of the ordered maps (QJsonObject would sort both).
    QByteArray toJsonText() const;
    // Its ordered maps back in the order of the document (see Dns).
    [[nodiscard]] Config withOrderFrom(const yaml::Node &written) const;
    // The moves alone: access control into vpnProps, old scriptProps into
    // scripts. A document the moves cannot handle comes back as it was.
    static QJsonObject migrate(const QJsonObject &json);

    // The first profile whose id is currentProfileId.
    std::optional<Profile> currentProfile() const;
};

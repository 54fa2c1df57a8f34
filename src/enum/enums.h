#pragma once
// Every enumeration of the application, in declaration order (the order
// matters: several operations compare indexes).

#include <QColor>
#include <QList>
#include <optional>

#include "enum/enum_table.h"

// Stored in JSON.
DOVRIN_ENUM(Mode, rule, global, direct)
DOVRIN_ENUM(LogLevel, debug, info, warning, error, silent)
DOVRIN_ENUM(DnsMode, normal, fakeIp, redirHost, hosts)
DOVRIN_ENUM_STORED(DnsMode, "normal", "fake-ip", "redir-host", "hosts")
DOVRIN_ENUM(TunStack, gvisor, system, mixed)
DOVRIN_ENUM(FindProcessMode, always, off)
DOVRIN_ENUM(GeodataLoader, standard, memconservative)
DOVRIN_ENUM(ExternalControllerStatus, close, open)
DOVRIN_ENUM_STORED(ExternalControllerStatus, "", "127.0.0.1:9090")
DOVRIN_ENUM(GroupType, Selector, URLTest, Fallback, LoadBalance, Relay)
DOVRIN_ENUM(OverwriteType, standard, script)
DOVRIN_ENUM(OverrideRuleType, override, added)
DOVRIN_ENUM(ProxiesType, tab, list)
DOVRIN_ENUM(ProxiesSortType, none, delay, name)
DOVRIN_ENUM(ProxiesLayout, loose, standard, tight)
DOVRIN_ENUM(ProxiesIconStyle, none, standard, icon)
DOVRIN_ENUM(ProxyCardType, expand, shrink, min)
DOVRIN_ENUM(AccessControlMode, acceptSelected, rejectSelected)
DOVRIN_ENUM(AccessSortType, none, name, time)
DOVRIN_ENUM(RouteMode, bypassPrivate, config)
DOVRIN_ENUM(RecoveryStrategy, compatible, override)
DOVRIN_ENUM(DashboardWidget, outboundMode, trafficUsage, tunButton, vpnButton, systemProxyButton,
            intranetIp, campusNetwork)
// Theme settings (ThemeProps): how light or dark, and the palette variant
// the colour scheme is generated with.
DOVRIN_ENUM(ThemeMode, system, light, dark)
DOVRIN_ENUM(DynamicSchemeVariant, tonalSpot, fidelity, monochrome, neutral, vibrant, expressive, content,
            rainbow, fruitSalad)
DOVRIN_ENUM(ResultType, success, error)
DOVRIN_ENUM_STORED(ResultType, "0", "-1")

// The rule types of the core's rule syntax; keyword: the name with "_" as "-".
DOVRIN_ENUM(RuleAction, DOMAIN, DOMAIN_SUFFIX, DOMAIN_KEYWORD, DOMAIN_REGEX, GEOSITE, IP_CIDR, IP_CIDR6,
            IP_SUFFIX, IP_ASN, GEOIP, SRC_GEOIP, SRC_IP_ASN, SRC_IP_CIDR, SRC_IP_SUFFIX, DST_PORT, SRC_PORT,
            IN_PORT, IN_TYPE, IN_USER, IN_NAME, PROCESS_PATH, PROCESS_PATH_REGEX, PROCESS_NAME,
            PROCESS_NAME_REGEX, UID, NETWORK, DSCP, RULE_SET, AND, OR, NOT, SUB_RULE, MATCH)

// Not stored.
DOVRIN_ENUM(RuleTarget, DIRECT, REJECT, MATCH)
DOVRIN_ENUM(CoreStatus, connecting, connected, disconnected)
DOVRIN_ENUM(AuthorizeCode, none, success, error)
DOVRIN_ENUM(ViewMode, mobile, laptop, desktop)
DOVRIN_ENUM(Brightness, light, dark)
DOVRIN_ENUM(NavigationItemMode, mobile, desktop, more)
DOVRIN_ENUM(PageLabel, dashboard, proxies, logs, resources, plans, profile, more)
DOVRIN_ENUM(SupportPlatform, Windows, MacOS, Linux, Android)
DOVRIN_ENUM(TrayIconColor, default_, blue, green, red)
DOVRIN_ENUM(TrafficUnit, B, KB, MB, GB, TB)
DOVRIN_ENUM(ProfileType, file, url)
DOVRIN_ENUM(Language, yaml, javaScript, json)
DOVRIN_ENUM(SheetType, page, bottomSheet, sideSheet)
DOVRIN_ENUM(ChipType, action, delete_)
DOVRIN_ENUM(CommonCardType, plain, filled)
DOVRIN_ENUM(QueryTag, proxies)
DOVRIN_ENUM(FunctionTag, updateClashConfig, updateStatus, updateGroups, applyProfile, savePreferences,
            changeProxy, handleWill, updateDelay, autoLaunch, renderPause, logs, loadedProvider, releaseMemory)

// Extensions that compute with the enumerations.

// "Selector", "URLTest", "Fallback", "LoadBalance", "Relay".
QStringList groupTypeValueList();
// URLTest and Fallback: the core picks the current proxy itself.
bool isComputedSelected(GroupType type);
// The group type as a profile writes it ("url-test", "select", ...); none
// for anything else (the reader of proxy groups turns that into its error).
std::optional<GroupType> parseProfileGroupType(const QString &text);
QString profileGroupTypeName(GroupType type);

// "DOMAIN-SUFFIX" for DOMAIN_SUFFIX.
QString ruleActionValue(RuleAction action);
std::optional<RuleAction> ruleActionFromValue(const QString &value);
// Rule types that may carry trailing flags such as no-resolve.
bool ruleActionHasParams(RuleAction action);
// The rule types a user may choose for an added rule.
QList<RuleAction> addedRuleActions();

// The colour of a log line; none means the surrounding text colour.
std::optional<QColor> logLevelColor(LogLevel level);

QList<SupportPlatform> dashboardWidgetPlatforms(DashboardWidget widget);
constexpr SupportPlatform currentPlatform = SupportPlatform::Linux;

// The stored text that the core receives for an external controller.
inline QString externalControllerValue(ExternalControllerStatus s)
{
    return enums::stored(s);
}

/*
 * Maps group types, rule actions, log levels and dashboard widgets to the texts, flags, colours
 * and platforms that go with them. Rule keywords and the lists of rule actions are derived from
 * the enum table, so a new action appears there by itself. The other mappings are written out by
 * hand and need an edit for a new value.
 */
#include "enum/enums.h"

#include "common/color_ext.h"

QStringList groupTypeValueList()
{
    return enums::names<GroupType>();
}

bool isComputedSelected(GroupType type)
{
    return type == GroupType::URLTest || type == GroupType::Fallback;
}

// Must mirror profileGroupTypeName so that a type survives being written and read back. Profile
// spellings differ from the enum names: "select" gives Selector, but "Selector" gives none.
std::optional<GroupType> parseProfileGroupType(const QString &text)
{
    if (text == QLatin1String("url-test")) return GroupType::URLTest;
    if (text == QLatin1String("select")) return GroupType::Selector;
    if (text == QLatin1String("fallback")) return GroupType::Fallback;
    if (text == QLatin1String("load-balance")) return GroupType::LoadBalance;
    if (text == QLatin1String("relay")) return GroupType::Relay;
    return std::nullopt;
}

QString profileGroupTypeName(GroupType type)
{
    switch (type) {
    case GroupType::URLTest: return QStringLiteral("url-test");
    case GroupType::Selector: return QStringLiteral("select");
    case GroupType::Fallback: return QStringLiteral("fallback");
    case GroupType::LoadBalance: return QStringLiteral("load-balance");
    case GroupType::Relay: return QStringLiteral("relay");
    }
    return {};
}

QString ruleActionValue(RuleAction action)
{
    // name() returns its own copy, so replacing here leaves the shared name list untouched.
    return enums::name(action).replace(QLatin1Char('_'), QLatin1Char('-'));
}

std::optional<RuleAction> ruleActionFromValue(const QString &value)
{
    // Searches with ruleActionValue itself, so the two directions cannot drift apart: "IP-CIDR" is
    // found, "IP_CIDR" is not.
    for (RuleAction a : enums::values<RuleAction>()) {
        if (ruleActionValue(a) == value) return a;
    }
    return std::nullopt;
}

bool ruleActionHasParams(RuleAction action)
{
    switch (action) {
    case RuleAction::GEOIP:
    case RuleAction::IP_ASN:
    case RuleAction::SRC_IP_ASN:
    case RuleAction::IP_CIDR:
    case RuleAction::IP_CIDR6:
    case RuleAction::IP_SUFFIX:
    case RuleAction::RULE_SET:
        return true;
    // A rule type not listed above, such as SRC_IP_CIDR, counts as taking no flags.
    default:
        return false;
    }
}

QList<RuleAction> addedRuleActions()
{
    QList<RuleAction> out;
    for (RuleAction a : enums::values<RuleAction>()) {
        // The remaining actions keep their declaration order.
        if (a != RuleAction::MATCH && a != RuleAction::RULE_SET && a != RuleAction::SUB_RULE) out.append(a);
    }
    return out;
}

std::optional<QColor> logLevelColor(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return QColor::fromRgba(0xFFBDBDBD);
    case LogLevel::info: return std::nullopt;
    // The toolkit's orange and red accents (shade A200 of each swatch).
    case LogLevel::warning: return colorext::darken(QColor::fromRgba(0xFFFFAB40));
    case LogLevel::error: return QColor::fromRgba(0xFFFF5252);
    case LogLevel::silent: return QColor::fromRgba(0xFF616161);
    }
    return std::nullopt;
}

QList<SupportPlatform> dashboardWidgetPlatforms(DashboardWidget widget)
{
    using P = SupportPlatform;
    switch (widget) {
    case DashboardWidget::tunButton:
    case DashboardWidget::systemProxyButton:
        return {P::Linux, P::MacOS, P::Windows};
    case DashboardWidget::vpnButton:
        return {P::Android};
    // A widget without its own case is offered on all four platforms.
    default:
        return {P::Windows, P::MacOS, P::Linux, P::Android};
    }
}

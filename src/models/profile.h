#pragma once
// Subscription profiles and what the user overrides in them.

#include <QDateTime>

#include "enum/enums.h"
#include "models/record_support.h"
#include "models/rule.h"

// Traffic and expiry as the subscription server states them.
struct SubscriptionInfo {
#define DOVRIN_SUBSCRIPTION_INFO_FIELDS(F)                                       \
    F(qint64, upload, "upload", 0)                                               \
    F(qint64, download, "download", 0)                                           \
    F(qint64, total, "total", 0)                                                 \
    F(qint64, expire, "expire", 0)
    DOVRIN_RECORD(SubscriptionInfo, DOVRIN_SUBSCRIPTION_INFO_FIELDS)
    DOVRIN_FIELD_ORDER(SubscriptionInfo, DOVRIN_SUBSCRIPTION_INFO_FIELDS)
#undef DOVRIN_SUBSCRIPTION_INFO_FIELDS

    // From a "subscription-userinfo" header ("upload=1; download=2; ...").
    static SubscriptionInfo formHString(const std::optional<QString> &header);
};

struct StandardOverwrite {
#define DOVRIN_STANDARD_OVERWRITE_FIELDS(F)                                      \
    F(QList<Rule>, addedRules, "addedRules", {})                                 \
    F(QStringList, disabledRuleIds, "disabledRuleIds", {})
    DOVRIN_RECORD(StandardOverwrite, DOVRIN_STANDARD_OVERWRITE_FIELDS)
    DOVRIN_FIELD_ORDER(StandardOverwrite, DOVRIN_STANDARD_OVERWRITE_FIELDS)
#undef DOVRIN_STANDARD_OVERWRITE_FIELDS
};

struct ScriptOverwrite {
#define DOVRIN_SCRIPT_OVERWRITE_FIELDS(F) F(std::optional<QString>, scriptId, "scriptId", std::nullopt)
    DOVRIN_RECORD(ScriptOverwrite, DOVRIN_SCRIPT_OVERWRITE_FIELDS)
    DOVRIN_FIELD_ORDER(ScriptOverwrite, DOVRIN_SCRIPT_OVERWRITE_FIELDS)
#undef DOVRIN_SCRIPT_OVERWRITE_FIELDS
};

struct Overwrite {
#define DOVRIN_OVERWRITE_FIELDS(F)                                                       \
    F(OverwriteType, type, "type", OverwriteType::standard)                              \
    F(StandardOverwrite, standardOverwrite, "standardOverwrite", {})                     \
    F(ScriptOverwrite, scriptOverwrite, "scriptOverwrite", {})
    DOVRIN_RECORD(Overwrite, DOVRIN_OVERWRITE_FIELDS)
    DOVRIN_FIELD_ORDER(Overwrite, DOVRIN_OVERWRITE_FIELDS)
#undef DOVRIN_OVERWRITE_FIELDS
};

struct OverrideRule {
#define DOVRIN_OVERRIDE_RULE_FIELDS(F)                                           \
    F(OverrideRuleType, type, "type", OverrideRuleType::added)                   \
    F(QList<Rule>, overrideRules, "overrideRules", {})                           \
    F(QList<Rule>, addedRules, "addedRules", {})
    DOVRIN_RECORD(OverrideRule, DOVRIN_OVERRIDE_RULE_FIELDS)
    DOVRIN_FIELD_ORDER(OverrideRule, DOVRIN_OVERRIDE_RULE_FIELDS)
#undef DOVRIN_OVERRIDE_RULE_FIELDS
};

struct OverrideData {
#define DOVRIN_OVERRIDE_DATA_FIELDS(F)                                           \
    F(bool, enable, "enable", false)                                             \
    F(OverrideRule, rule, "rule", {})
    DOVRIN_RECORD(OverrideData, DOVRIN_OVERRIDE_DATA_FIELDS)
    DOVRIN_FIELD_ORDER(OverrideData, DOVRIN_OVERRIDE_DATA_FIELDS)
#undef DOVRIN_OVERRIDE_DATA_FIELDS
};

using SelectedMap = QMap<QString, QString>;
using NameSet = QSet<QString>;

struct Profile {
#define DOVRIN_PROFILE_FIELDS(F)                                                                 \
    F(QString, id, "id", {})                                                                     \
    F(std::optional<QString>, label, "label", std::nullopt)                                      \
    F(std::optional<QString>, currentGroupName, "currentGroupName", std::nullopt)                \
    F(QString, url, "url", {})                                                                   \
    F(std::optional<QDateTime>, lastUpdateDate, "lastUpdateDate", std::nullopt)                  \
    F(std::chrono::microseconds, autoUpdateDuration, "autoUpdateDuration", {})                   \
    F(std::optional<SubscriptionInfo>, subscriptionInfo, "subscriptionInfo", std::nullopt)       \
    F(bool, autoUpdate, "autoUpdate", true)                                                      \
    F(SelectedMap, selectedMap, "selectedMap", {})                                               \
    F(NameSet, unfoldSet, "unfoldSet", {})                                                       \
    F(OverrideData, overrideData, "overrideData", {})                                            \
    F(Overwrite, overwrite, "overwrite", {})
    DOVRIN_RECORD_CUSTOM_READER(Profile, DOVRIN_PROFILE_FIELDS)
    DOVRIN_FIELD_ORDER(Profile, DOVRIN_PROFILE_FIELDS)
#undef DOVRIN_PROFILE_FIELDS

    // A run-time flag, never stored; nothing sets it yet.
    bool isUpdating = false;
};

// The first profile with that id; none for no id or no such profile.
std::optional<Profile> getProfile(const QList<Profile> &profiles, const std::optional<QString> &id);

// The label a download gives a profile: its own label when it has one
// (even an empty one), else the file name carried by the response's
// "content-disposition" header, else its id.
QString profileLabelFor(const Profile &profile, const std::optional<QString> &contentDisposition);

// The failure of a download whose response repeats a header that must come
// once ("subscription-userinfo", "content-disposition").
QString repeatedHeaderMessage(const QString &name);

#pragma once
// What the core reports: proxy groups and their members, traffic, log lines,
// connections, latency results and providers, plus the small values the
// views derive from them to sort and show them.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "common/json.h"
#include "common/num_ext.h"
#include "enum/enums.h"
#include "models/profile.h"

namespace runtime_detail {
// Fails the read when a required key is absent or null.
void requireKeys(const QJsonObject &o, std::initializer_list<const char *> keys);
} // namespace runtime_detail

// One member of a group: a proxy or a nested group.
struct Proxy {
#define PROXY_FIELDS(F)                                                         \
    F(QString, name, "name", {})                                                \
    F(QString, type, "type", {})                                                \
    F(std::optional<QString>, now, "now", std::nullopt)
    DOVRIN_RECORD_CUSTOM_READER(Proxy, PROXY_FIELDS)
#undef PROXY_FIELDS
};

// A proxy group as the core reports it.
struct Group {
#define GROUP_FIELDS(F)                                                         \
    F(GroupType, type, "type", GroupType::Selector)                             \
    F(QList<Proxy>, all, "all", {})                                             \
    F(std::optional<QString>, now, "now", std::nullopt)                         \
    F(std::optional<bool>, hidden, "hidden", std::nullopt)                      \
    F(std::optional<QString>, testUrl, "testUrl", std::nullopt)                 \
    F(QString, icon, "icon", {})                                                \
    F(QString, name, "name", {})
    DOVRIN_RECORD_CUSTOM_READER(Group, GROUP_FIELDS)
#undef GROUP_FIELDS
};

// Bytes up and down: a rate per second, or running totals. Zero both ways
// stands for no data yet.
struct Traffic {
#define TRAFFIC_FIELDS(F)                                                       \
    F(double, up, "up", 0)                                                      \
    F(double, down, "down", 0)
    DOVRIN_RECORD(Traffic, TRAFFIC_FIELDS)
#undef TRAFFIC_FIELDS
};

// One log line. The reader ignores any time in the JSON and stamps the time
// of reading, so lines show when this side saw them.
struct Log {
#define LOG_FIELDS(F)                                                           \
    F(LogLevel, logLevel, "LogLevel", LogLevel::info)                           \
    F(QString, payload, "Payload", {})                                          \
    F(QString, dateTime, "dateTime", {})
    DOVRIN_RECORD_CUSTOM_READER(Log, LOG_FIELDS)
#undef LOG_FIELDS
    // A line of level info made by the application itself.
    static Log app(const QString &text);
    // "Log(logLevel: LogLevel.info, payload: x, dateTime: 2024-05-01 08:09:10)"
    QString toString() const;
};

// The current local time as "yyyy-MM-dd HH:mm:ss", from the current timer source.
QString showFullNow();

// The state of the log view.
struct LogsState {
#define LOGS_STATE_FIELDS(F)                                                    \
    F(QList<Log>, logs, "logs", {})                                             \
    F(QStringList, keywords, "keywords", {})                                    \
    F(QString, query, "query", {})                                              \
    F(bool, autoScrollToEnd, "autoScrollToEnd", true)
    DOVRIN_VALUE(LogsState, LOGS_STATE_FIELDS)
#undef LOGS_STATE_FIELDS
    // The lines the view shows: every keyword must equal the line's level
    // name, and the query (any case) must occur in the payload or level name.
    QList<Log> list() const;
};

// A connection's addresses and origin; every key equals the field name.
struct Metadata {
#define METADATA_FIELDS(F)                                                      \
    F(int, uid, "uid", 0)                                                       \
    F(QString, network, "network", {})                                          \
    F(QString, sourceIP, "sourceIP", {})                                        \
    F(QString, sourcePort, "sourcePort", {})                                    \
    F(QString, destinationIP, "destinationIP", {})                              \
    F(QString, destinationPort, "destinationPort", {})                          \
    F(QString, host, "host", {})                                                \
    F(std::optional<DnsMode>, dnsMode, "dnsMode", std::nullopt)                 \
    F(QString, process, "process", {})                                          \
    F(QString, processPath, "processPath", {})                                  \
    F(QString, remoteDestination, "remoteDestination", {})                      \
    F(QStringList, sourceGeoIP, "sourceGeoIP", {})                              \
    F(QStringList, destinationGeoIP, "destinationGeoIP", {})                    \
    F(QString, destinationIPASN, "destinationIPASN", {})                        \
    F(QString, sourceIPASN, "sourceIPASN", {})                                  \
    F(QString, specialRules, "specialRules", {})                                \
    F(QString, specialProxy, "specialProxy", {})
    DOVRIN_RECORD(Metadata, METADATA_FIELDS)
#undef METADATA_FIELDS
};

// One connection, from the core's request events.
struct TrackerInfo {
#define TRACKER_INFO_FIELDS(F)                                                  \
    F(QString, id, "id", {})                                                    \
    F(qint64, upload, "upload", 0)                                              \
    F(qint64, download, "download", 0)                                          \
    F(QDateTime, start, "start", {})                                            \
    F(Metadata, metadata, "metadata", {})                                       \
    F(QStringList, chains, "chains", {})                                        \
    F(QString, rule, "rule", {})                                                \
    F(QString, rulePayload, "rulePayload", {})                                  \
    F(std::optional<qint64>, downloadSpeed, "downloadSpeed", std::nullopt)      \
    F(std::optional<qint64>, uploadSpeed, "uploadSpeed", std::nullopt)
    DOVRIN_RECORD_CUSTOM_READER(TrackerInfo, TRACKER_INFO_FIELDS)
#undef TRACKER_INFO_FIELDS
};

// One latency result: milliseconds when positive, -1 when the test failed,
// 0 while a test is under way.
struct Delay {
#define DELAY_FIELDS(F)                                                         \
    F(QString, name, "name", {})                                                \
    F(QString, url, "url", {})                                                  \
    F(std::optional<int>, value, "value", std::nullopt)
    DOVRIN_RECORD_CUSTOM_READER(Delay, DELAY_FIELDS)
#undef DELAY_FIELDS
};

// The sort key of a proxy: its delay, and whether the name was resolved
// through a selection (carried along, not used for ordering).
struct DelayState {
#define DELAY_STATE_FIELDS(F)                                                   \
    F(int, delay, "delay", 0)                                                   \
    F(bool, group, "group", false)
    DOVRIN_VALUE(DelayState, DELAY_STATE_FIELDS)
#undef DELAY_STATE_FIELDS
    // Positive delays first, then 0, then negative; smaller first within each.
    int compareTo(const DelayState &other) const;
};

// A proxy or rule provider of the loaded configuration. Its subscription
// figures come with the core's capitalised keys ("Upload", ...) and are
// written back in the record's own form.
struct ExternalProvider {
#define EXTERNAL_PROVIDER_FIELDS(F)                                                          \
    F(QString, name, "name", {})                                                             \
    F(QString, type, "type", {})                                                             \
    F(std::optional<QString>, path, "path", std::nullopt)                                    \
    F(int, count, "count", 0)                                                                \
    F(std::optional<SubscriptionInfo>, subscriptionInfo, "subscription-info", std::nullopt)         \
    F(bool, isUpdating, "isUpdating", false)                                                 \
    F(QString, vehicleType, "vehicle-type", {})                                              \
    F(QDateTime, updateAt, "update-at", {})
    DOVRIN_RECORD_CUSTOM_READER(ExternalProvider, EXTERNAL_PROVIDER_FIELDS)
#undef EXTERNAL_PROVIDER_FIELDS
};

// The name that counts as the group's choice, given the stored selection.
QString getCurrentSelectedName(const Group &group, const QString &stored);
// The first group of that name.
std::optional<Group> getGroup(const QList<Group> &groups, const QString &name);

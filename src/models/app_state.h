#pragma once
// What the application knows while it runs and never saves. One current
// value lives in the global state; the runtime containers replace it with
// copies that differ in their own field only.

#include <QMap>
#include <QSet>
#include <QSizeF>

#include "common/fixed_list.h"
#include "common/json.h"
#include "enum/enums.h"
#include "models/common.h"
#include "models/runtime.h"

// Test address -> proxy name -> delay in ms (none: no result).
using DelayMap = QMap<QString, QMap<QString, std::optional<int>>>;
using QueryMap = QMap<QueryTag, QString>;
using SelectedItemMap = QMap<QString, QString>;
using SelectedItemsMap = QMap<QString, QSet<QString>>;
using PackageList = QList<Package>;
using GroupList = QList<Group>;
using ExternalProviderList = QList<ExternalProvider>;
using RequestList = FixedList<TrackerInfo>;
using LogList = FixedList<Log>;
using TrafficList = FixedList<Traffic>;

inline constexpr int kMaxRequests = 1000;
inline constexpr int kMaxLogs = 1000;
inline constexpr int kMaxTraffics = 30;
// After a profile change the request and log lists start again smaller.
inline constexpr int kMaxListsAfterProfileChange = 500;

// At most 600 wide is mobile, at most 840 laptop, anything else (a width
// that is not a number too) desktop.
ViewMode viewModeForWidth(double width);

struct AppState {
#define DOVRIN_APP_STATE_FIELDS(F)                                               \
    F(bool, isInit, "isInit", false)                                             \
    F(bool, backBlock, "backBlock", false)                                       \
    F(PageLabel, pageLabel, "pageLabel", PageLabel::dashboard)                   \
    F(PackageList, packages, "packages", {})                                        \
    F(qint64, sortNum, "sortNum", 0)                                             \
    F(QSizeF, viewSize, "viewSize", (QSizeF(0, 0)))                              \
    F(double, sideWidth, "sideWidth", 0.0)                                       \
    F(DelayMap, delayMap, "delayMap", {})                                        \
    F(GroupList, groups, "groups", {})                                              \
    F(Brightness, brightness, "brightness", Brightness::light)                   \
    F(std::optional<qint64>, runTime, "runTime", std::nullopt)                   \
    F(ExternalProviderList, providers, "providers", {})                             \
    F(std::optional<QString>, localIp, "localIp", std::nullopt)                  \
    F(RequestList, requests, "requests", (RequestList(kMaxRequests)))                  \
    F(qint64, version, "version", 0)                                             \
    F(LogList, logs, "logs", (LogList(kMaxLogs)))                                      \
    F(TrafficList, traffics, "traffics", (TrafficList(kMaxTraffics)))                  \
    F(Traffic, totalTraffic, "totalTraffic", {})                                 \
    F(bool, realTunEnable, "realTunEnable", false)                               \
    F(bool, loading, "loading", false)                                           \
    F(bool, tunAuthorising, "tunAuthorising", false)                             \
    F(QueryMap, queryMap, "queryMap", {})                                        \
    F(SelectedItemMap, selectedItemMap, "selectedItemMap", {})                   \
    F(SelectedItemsMap, selectedItemsMap, "selectedItemsMap", {})                \
    F(CoreStatus, coreStatus, "coreStatus", CoreStatus::connecting)
    DOVRIN_VALUE(AppState, DOVRIN_APP_STATE_FIELDS)
#undef DOVRIN_APP_STATE_FIELDS

    ViewMode viewMode() const { return viewModeForWidth(viewSize.width()); }
};

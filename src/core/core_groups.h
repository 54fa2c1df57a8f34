#pragma once
// Turns the core's "getProxies" answer into sorted proxy groups, and
// resolves a member through the groups' choices to the proxy that carries
// the traffic. Pure functions of their arguments: safe on any thread.

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include "models/runtime.h"
#include "models/runtime_selected.h"

// Test address -> proxy name -> delay in ms (none while unknown).
using DelayMap = QMap<QString, QMap<QString, std::optional<int>>>;
// Group name -> chosen proxy name.
using SelectedMap = QMap<QString, QString>;

// "GLOBAL" first, then the groups named in GLOBAL's "all", members sorted.
// Throws json::JsonError when GLOBAL or its "all" is missing or a group does
// not read.
QList<Group> buildGroups(const QJsonObject &proxies, const QString &defaultTestUrl, const DelayMap &delayMap,
                         const SelectedMap &selectedMap, ProxiesSortType sortType);

QList<Group> computeSort(const QString &defaultTestUrl, const DelayMap &delayMap, const QList<Group> &groups,
                         const SelectedMap &selectedMap, ProxiesSortType sortType);

DelayState computeProxyDelayState(const DelayMap &delayMap, const QList<Group> &groups, const QString &proxyName,
                                  const SelectedMap &selectedMap, const QString &testUrl);

// Follows the choices from the name; stops at a group already passed, so
// groups that choose each other in a cycle end there.
SelectedProxyState computeRealSelectedProxyState(const QString &proxyName, const QList<Group> &groups,
                                                 const SelectedMap &selectedMap);

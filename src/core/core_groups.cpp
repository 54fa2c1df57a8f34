#include "core/core_groups.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>

QList<Group> buildGroups(const QJsonObject &proxies, const QString &defaultTestUrl, const DelayMap &delayMap,
                         const SelectedMap &selectedMap, ProxiesSortType sortType)
{
    if (proxies.isEmpty()) return {};
    const QJsonValue global = proxies.value(QStringLiteral("GLOBAL"));
    if (!global.isObject()) throw json::JsonError(QStringLiteral("the core reported no GLOBAL group"));
    const QJsonValue globalAll = global.toObject().value(QStringLiteral("all"));
    if (!globalAll.isArray()) throw json::JsonError(QStringLiteral("the GLOBAL group has no member list"));

    const QStringList groupTypes = groupTypeValueList();
    QStringList names{QStringLiteral("GLOBAL")};
    for (const QJsonValue &v : globalAll.toArray()) {
        const QString name = v.toString();
        const QJsonValue record = proxies.value(name);
        if (!record.isObject()) continue;
        if (groupTypes.contains(record.toObject().value(QStringLiteral("type")).toString())) names.append(name);
    }

    QList<Group> groups;
    groups.reserve(names.size());
    for (const QString &name : names) {
        QJsonObject record = proxies.value(name).toObject();
        QJsonArray members;
        for (const QJsonValue &m : record.value(QStringLiteral("all")).toArray()) {
            const QJsonValue member = proxies.value(m.toString());
            if (member.isObject()) members.append(member);
        }
        record.insert(QStringLiteral("all"), members);
        groups.append(Group::fromJson(record));
    }
    return computeSort(defaultTestUrl, delayMap, groups, selectedMap, sortType);
}

QList<Group> computeSort(const QString &defaultTestUrl, const DelayMap &delayMap, const QList<Group> &groups,
                         const SelectedMap &selectedMap, ProxiesSortType sortType)
{
    QList<Group> out;
    out.reserve(groups.size());
    for (const Group &group : groups) {
        QList<Proxy> members = group.all;
        switch (sortType) {
        case ProxiesSortType::none: break;
        case ProxiesSortType::name:
            std::stable_sort(members.begin(), members.end(),
                             [](const Proxy &a, const Proxy &b) { return a.name < b.name; });
            break;
        case ProxiesSortType::delay: {
            const QString testUrl = group.testUrl.value_or(QString()).isEmpty() ? defaultTestUrl : *group.testUrl;
            // One resolution per member, not per comparison.
            QList<std::pair<DelayState, Proxy>> keyed;
            keyed.reserve(members.size());
            for (const Proxy &p : members)
                keyed.append({computeProxyDelayState(delayMap, groups, p.name, selectedMap, testUrl), p});
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto &a, const auto &b) { return a.first.compareTo(b.first) < 0; });
            members.clear();
            for (const auto &k : keyed) members.append(k.second);
            break;
        }
        }
        out.append(group.with(&Group::all, members));
    }
    return out;
}

DelayState computeProxyDelayState(const DelayMap &delayMap, const QList<Group> &groups, const QString &proxyName,
                                  const SelectedMap &selectedMap, const QString &testUrl)
{
    const SelectedProxyState state = computeRealSelectedProxyState(proxyName, groups, selectedMap);
    const QString url = state.testUrl.value_or(QString()).isEmpty() ? testUrl : *state.testUrl;
    int delay = 0;
    const auto byUrl = delayMap.constFind(url);
    if (byUrl != delayMap.constEnd()) {
        const auto entry = byUrl->constFind(state.proxyName);
        if (entry != byUrl->constEnd() && entry->has_value()) delay = **entry;
    }
    return DelayState{delay, state.group};
}

SelectedProxyState computeRealSelectedProxyState(const QString &proxyName, const QList<Group> &groups,
                                                 const SelectedMap &selectedMap)
{
    SelectedProxyState state{proxyName, false, std::nullopt};
    QSet<QString> passed;
    for (;;) {
        if (state.proxyName.isEmpty()) return state;
        state.group = true;
        if (passed.contains(state.proxyName)) return state;
        passed.insert(state.proxyName);
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&](const Group &g) { return g.name == state.proxyName; });
        if (group == groups.end()) return state;
        const QString choice = getCurrentSelectedName(*group, selectedMap.value(group->name));
        if (choice.isEmpty()) return state;
        state = SelectedProxyState{choice, state.group, group->testUrl};
    }
}

/*
 * Builds the group list out of the core's proxy records, orders each group's members by name or
 * delay, and follows the groups' choices to a final name. buildGroups first reads the groups with
 * no members, then sorts each member list through a MemberOrder and attaches the lists last.
 * computeSort runs the same ordering over groups that are already complete. Both rest on
 * resolveSelected when the order is by delay. A record that does not read sends buildGroups to
 * buildGroupsByRecords, which starts again from the same names and ends in computeSort.
 */
#include "core/core_groups.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The first group of each name, for resolving many members against one list.
class GroupIndex {
public:
    // Keeps pointers to the list's elements, so the list must outlive the index and must not grow
    // or be reordered while the index is in use.
    explicit GroupIndex(const QList<Group> &groups)
    {
        byName_.reserve(groups.size());
        // With duplicate names the first group wins, the same one that the linear search in
        // computeRealSelectedProxyState finds.
        for (const Group &g : groups)
            if (!byName_.contains(g.name)) byName_.insert(g.name, &g);
    }
    const Group *operator()(const QString &name) const
    {
        const auto it = byName_.constFind(name);
        return it == byName_.constEnd() ? nullptr : *it;
    }

private:
    QHash<QString, const Group *> byName_;
};

// Steps from a name to its group's choice until the name has no group, no choice is made or the
// name comes round again. Example: group A has chosen B and B is a plain proxy; the state goes
// from A to B with A's test address, and the next lookup finds no group, so B is returned.
template <class FindGroup>
SelectedProxyState resolveSelected(const QString &proxyName, const FindGroup &findGroup,
                                   const SelectedMap &selectedMap)
{
    SelectedProxyState state{proxyName, false, std::nullopt};
    // Chains are a few groups long: a list beats a hash set here.
    QVarLengthArray<QString, 8> passed;
    for (;;) {
        if (state.proxyName.isEmpty()) return state;
        // Set before the lookup, so the flag is true for a plain proxy's name as well; only an
        // empty starting name returns false.
        state.group = true;
        // Ends a cycle. If A chooses B and B chooses A, the state is back at A after two steps and
        // is returned with B's test address.
        if (std::find(passed.cbegin(), passed.cend(), state.proxyName) != passed.cend()) return state;
        passed.append(state.proxyName);
        const Group *group = findGroup(state.proxyName);
        if (!group) return state;
        const QString choice = getCurrentSelectedName(*group, selectedMap.value(group->name));
        if (choice.isEmpty()) return state;
        // The address of the group just left replaces the earlier one, even with none, so the last
        // group in the chain decides.
        state = SelectedProxyState{choice, state.group, group->testUrl};
    }
}

DelayState delayStateOf(const DelayMap &delayMap, const SelectedProxyState &state, const QString &testUrl)
{
    // An absent address and an empty one both fall back to testUrl, so the dereference is reached
    // only when a value is there.
    const QString url = state.testUrl.value_or(QString()).isEmpty() ? testUrl : *state.testUrl;
    // Stays 0 when the address is not in the map, the name is not under it, or the entry holds no
    // value yet.
    int delay = 0;
    const auto byUrl = delayMap.constFind(url);
    if (byUrl != delayMap.constEnd()) {
        const auto entry = byUrl->constFind(state.proxyName);
        if (entry != byUrl->constEnd() && entry->has_value()) delay = **entry;
    }
    return DelayState{delay, state.group};
}

// Sorts the members' places, not the members: each member is then copied
// once, into its place. memberAt(i) is the i-th member; groups resolve the
// members' choices for the delay order.
class MemberOrder {
public:
    // Holds references to the address and the two maps and, through the index, pointers into
    // groups: all of them must outlive this object.
    MemberOrder(const QString &defaultTestUrl, const DelayMap &delayMap, const QList<Group> &groups,
                const SelectedMap &selectedMap, ProxiesSortType sortType)
        : defaultTestUrl_(defaultTestUrl), delayMap_(delayMap), selectedMap_(selectedMap), sortType_(sortType)
    {
        // Only the delay order follows choices; the name order does without the cost of the index,
        // and sort reads it in the delay case alone.
        if (sortType == ProxiesSortType::delay) index_.emplace(groups);
    }

    // The places in order; empty when the members are in order already.
    template <class MemberAt>
    const std::vector<qsizetype> &sort(const Group &group, qsizetype count, const MemberAt &memberAt)
    {
        // The vector is reused for each group, so the reference returned below holds only until
        // the next call of sort.
        order_.resize(count);
        std::iota(order_.begin(), order_.end(), qsizetype(0));
        switch (sortType_) {
        case ProxiesSortType::none: break;
        case ProxiesSortType::name:
            // Stable: members with equal names keep the order they came in.
            std::stable_sort(order_.begin(), order_.end(),
                             [&](qsizetype a, qsizetype b) { return memberAt(a).name < memberAt(b).name; });
            break;
        case ProxiesSortType::delay: {
            const QString testUrl = group.testUrl.value_or(QString()).isEmpty() ? defaultTestUrl_ : *group.testUrl;
            // One resolution per member, not per comparison.
            keys_.clear();
            keys_.reserve(count);
            for (qsizetype i = 0; i < count; ++i)
                keys_.push_back(
                    delayStateOf(delayMap_, resolveSelected(memberAt(i).name, *index_, selectedMap_), testUrl));
            // Only the places move. keys_ stays in member order, so keys_[a] is still the key of
            // member a halfway through the sort.
            std::stable_sort(order_.begin(), order_.end(),
                             [this](qsizetype a, qsizetype b) { return keys_[a].compareTo(keys_[b]) < 0; });
            break;
        }
        }
        // The places are a permutation of 0 to count - 1, so they are sorted only if nothing
        // moved: 0 1 2 is cleared, 2 0 1 is returned.
        if (std::is_sorted(order_.begin(), order_.end())) order_.clear();
        return order_;
    }

private:
    const QString &defaultTestUrl_;
    const DelayMap &delayMap_;
    const SelectedMap &selectedMap_;
    ProxiesSortType sortType_;
    std::optional<GroupIndex> index_;
    std::vector<qsizetype> order_;
    std::vector<DelayState> keys_;
};

// The groups' own reader over their records with "all" replaced by the member
// records, then the sort. Slow: kept to give a profile that does not read
// exactly the error it has always given.
QList<Group> buildGroupsByRecords(const QJsonObject &proxies, const QStringList &names,
                                  const QString &defaultTestUrl, const DelayMap &delayMap,
                                  const SelectedMap &selectedMap, ProxiesSortType sortType)
{
    QList<Group> groups;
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

} // namespace

QList<Group> buildGroups(const QJsonObject &proxies, const QString &defaultTestUrl, const DelayMap &delayMap,
                         const SelectedMap &selectedMap, ProxiesSortType sortType)
{
    if (proxies.isEmpty()) return {};
    const QJsonValue global = proxies.value(QStringLiteral("GLOBAL"));
    if (!global.isObject()) throw json::JsonError(QStringLiteral("the core reported no GLOBAL group"));
    const QJsonValue globalAll = global.toObject().value(QStringLiteral("all"));
    if (!globalAll.isArray()) throw json::JsonError(QStringLiteral("the GLOBAL group has no member list"));

    // The records by name: one pass over the answer costs less than a search
    // in it per name. A member is read at most once (GLOBAL lists every proxy
    // that the groups list again).
    struct Entry {
        QJsonObject record;
        std::optional<Proxy> proxy;
    };
    // Takes no insertion once filled: members below points at proxies inside its values, and an
    // insertion could move them.
    QHash<QString, Entry> entries;
    entries.reserve(proxies.size());
    for (auto it = proxies.constBegin(); it != proxies.constEnd(); ++it)
        if (it->isObject()) entries.insert(it.key(), Entry{it->toObject(), std::nullopt});

    const QStringList groupTypes = groupTypeValueList();
    const QString typeKey = QStringLiteral("type");
    QStringList names{QStringLiteral("GLOBAL")};
    for (const QJsonValue &v : globalAll.toArray()) {
        const QString name = v.toString();
        const auto entry = entries.constFind(name);
        if (entry == entries.constEnd()) continue;
        if (groupTypes.contains(entry->record.value(typeKey).toString())) names.append(name);
    }

    try {
        // The groups without members first: the delay order follows their choices.
        const QString allKey = QStringLiteral("all");
        QList<Group> groups;
        groups.reserve(names.size());
        QList<QJsonArray> memberNames;
        memberNames.reserve(names.size());
        for (const QString &name : names) {
            QJsonObject record = entries.value(name).record;
            // take removes the names from this copy of the record, so Group::fromJson meets no
            // member list. memberNames[g] belongs to groups[g].
            memberNames.append(record.take(allKey).toArray());
            groups.append(Group::fromJson(record));
        }

        QSet<QString> types;
        std::vector<const Proxy *> members;
        // Made after the last append to groups, because its index points at the elements and a
        // later append could move them.
        MemberOrder order(defaultTestUrl, delayMap, groups, selectedMap, sortType);
        QList<QList<Proxy>> sorted;
        sorted.reserve(groups.size());
        for (qsizetype g = 0; g < groups.size(); ++g) {
            members.clear();
            for (const QJsonValue &m : memberNames[g]) {
                const auto it = entries.find(m.toString());
                if (it == entries.end()) continue;
                if (!it->proxy) {
                    Proxy proxy = Proxy::fromJson(it->record);
                    // Thousands of members share a few types, and a name is
                    // mostly its key: one copy of each text, not one per member.
                    if (proxy.name == it.key()) proxy.name = it.key();
                    const auto type = types.constFind(proxy.type);
                    if (type != types.constEnd()) proxy.type = *type;
                    else types.insert(proxy.type);
                    it->proxy = std::move(proxy);
                }
                members.push_back(&*it->proxy);
            }
            const auto &places = order.sort(groups[g], qsizetype(members.size()),
                                            [&members](qsizetype i) -> const Proxy & { return *members[i]; });
            QList<Proxy> all;
            all.reserve(qsizetype(members.size()));
            if (places.empty())
                for (const Proxy *p : members) all.append(*p);
            else
                for (const qsizetype i : places) all.append(*members[i]);
            sorted.append(std::move(all));
        }
        // The order read the groups without members; they get theirs now.
        for (qsizetype g = 0; g < groups.size(); ++g) groups[g].all = std::move(sorted[g]);
        return groups;
    } catch (const json::JsonError &) {
        // Whatever the fast path had built is dropped. The second reading either succeeds or
        // throws its own JsonError to the caller.
        return buildGroupsByRecords(proxies, names, defaultTestUrl, delayMap, selectedMap, sortType);
    }
}

QList<Group> computeSort(const QString &defaultTestUrl, const DelayMap &delayMap, const QList<Group> &groups,
                         const SelectedMap &selectedMap, ProxiesSortType sortType)
{
    if (sortType == ProxiesSortType::none) return groups;
    // Choices are looked up in the groups passed in, never in out, so groups already sorted do not
    // affect later ones.
    MemberOrder order(defaultTestUrl, delayMap, groups, selectedMap, sortType);
    QList<Group> out;
    out.reserve(groups.size());
    for (const Group &group : groups) {
        const QList<Proxy> &members = group.all;
        const auto &places =
            order.sort(group, members.size(), [&members](qsizetype i) -> const Proxy & { return members[i]; });
        if (places.empty()) {
            out.append(group);
            continue;
        }
        QList<Proxy> all;
        all.reserve(members.size());
        for (const qsizetype i : places) all.append(members[i]);
        out.append(group.with(&Group::all, std::move(all)));
    }
    return out;
}

DelayState computeProxyDelayState(const DelayMap &delayMap, const QList<Group> &groups, const QString &proxyName,
                                  const SelectedMap &selectedMap, const QString &testUrl)
{
    // testUrl counts only if the last group passed has no address of its own.
    return delayStateOf(delayMap, computeRealSelectedProxyState(proxyName, groups, selectedMap), testUrl);
}

SelectedProxyState computeRealSelectedProxyState(const QString &proxyName, const QList<Group> &groups,
                                                 const SelectedMap &selectedMap)
{
    const auto findGroup = [&groups](const QString &name) -> const Group * {
        const auto it = std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.name == name; });
        return it == groups.end() ? nullptr : &*it;
    };
    return resolveSelected(proxyName, findGroup, selectedMap);
}

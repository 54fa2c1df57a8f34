/*
 * Changes the runtime-state containers and computes the values derived from the view size. Each
 * change is made on a copy of the current state, which is then handed to set(). The keyed
 * containers each own one entry of a map they share with their siblings. Width, view mode and the
 * mobile flag form a chain, each watching the one before.
 */
#include "providers/app.h"

void Providers::setProvider(const std::optional<ExternalProvider> &provider)
{
    if (!provider) return;
    const ExternalProviderList &current = state();
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (current[i].name != provider->name) continue;
        ExternalProviderList next(current.begin(), current.end());
        next[i] = *provider;
        set(next);
        return;
    }
}

void Traffics::clear()
{
    TrafficList next = state().copyWith();
    next.clear();
    set(next);
}

void DelayDataSource::setDelay(const Delay &delay)
{
    const std::optional<int> value = delay.value;
    const DelayMap &current = state();
    const auto inner = current.constFind(delay.url);
    std::optional<int> previous;
    if (inner != current.constEnd()) previous = inner->value(delay.name, std::nullopt);
    // A missing entry and one stored without a value both read as empty, so an empty delay for an
    // unknown name stops here, whereas setDelays stores it.
    if (previous == value) return;
    DelayMap next = current;
    next[delay.url][delay.name] = value;
    set(next);
}

void DelayDataSource::setDelays(const QList<Delay> &delays)
{
    DelayMap next = state();
    bool changed = false;
    for (const Delay &d : delays) {
        // Looked up in the copy, so a repeated name is compared with the earlier result of the
        // same burst: 120 then 80 leaves 80.
        const auto inner = next.constFind(d.url);
        if (inner != next.constEnd() && inner->contains(d.name) && inner->value(d.name) == d.value) continue;
        next[d.url][d.name] = d.value;
        changed = true;
    }
    if (changed) set(next);
}

qint64 SortNum::add()
{
    const qint64 old = state();
    set(old + 1);
    return old;
}

QString Query::build()
{
    return globalState().appState().queryMap.value(m_tag);
}

void Query::onUpdate(const QString &value)
{
    // Starts from the map as it is now, which keeps the texts of the other tags.
    QueryMap next = globalState().appState().queryMap;
    next.insert(m_tag, value);
    globalState().setAppState(globalState().appState().with(&AppState::queryMap, next));
}

QSet<QString> SelectedItems::build()
{
    // A key without an entry gives an empty set, so removing the entry loses nothing.
    return globalState().appState().selectedItemsMap.value(m_key);
}

void SelectedItems::onUpdate(const QSet<QString> &value)
{
    SelectedItemsMap next = globalState().appState().selectedItemsMap;
    if (value.isEmpty())
        next.remove(m_key);
    else
        next.insert(m_key, value);
    globalState().setAppState(globalState().appState().with(&AppState::selectedItemsMap, next));
}

double computeViewWidth(store::Reader &r)
{
    return r.watch(viewSizeProvider).width();
}

ViewMode computeViewMode(store::Reader &r)
{
    return viewModeForWidth(r.watch(viewWidthProvider));
}

bool computeIsMobileView(store::Reader &r)
{
    return r.watch(viewModeProvider) == ViewMode::mobile;
}

#pragma once
// One container per field of the runtime state that changes while the
// application runs, two keyed families, and the view-size values derived
// from them. Each reads its field from globalState().appState() when built
// and stores a copy of the current state with only that field replaced.

#include "models/app_state.h"
#include "providers/store.h"
#include "state.h"

namespace providers {

template <class T, T AppState::*Field>
class AppSlice : public store::Container<T> {
public:
    T build() override { return globalState().appState().*Field; }
    void onUpdate(const T &value) override { globalState().setAppState(globalState().appState().with(Field, value)); }
};

// Bounded lists: each add goes through a new copy that shares the items, so
// it always counts as a change.
template <class Item, FixedList<Item> AppState::*Field>
class BoundedSlice : public AppSlice<FixedList<Item>, Field> {
protected:
    void addItem(Item item)
    {
        FixedList<Item> next = this->state().copyWith();
        next.add(std::move(item));
        this->set(next);
    }
};

} // namespace providers

using SystemBrightness = providers::AppSlice<Brightness, &AppState::brightness>;
using SideWidth = providers::AppSlice<double, &AppState::sideWidth>;
using ViewSize = providers::AppSlice<QSizeF, &AppState::viewSize>;
using CurrentPageLabel = providers::AppSlice<PageLabel, &AppState::pageLabel>;
using CoreStatusSlice = providers::AppSlice<CoreStatus, &AppState::coreStatus>;
using Groups = providers::AppSlice<GroupList, &AppState::groups>;
using TotalTraffic = providers::AppSlice<Traffic, &AppState::totalTraffic>;
using Loading = providers::AppSlice<bool, &AppState::loading>;
using RealTunEnable = providers::AppSlice<bool, &AppState::realTunEnable>;
// From the administrator password given for TUN until sudo has ended.
using TunAuthorising = providers::AppSlice<bool, &AppState::tunAuthorising>;
// Only ever set to true: the core has been connected and initialised.
using Init = providers::AppSlice<bool, &AppState::isInit>;
using LocalIp = providers::AppSlice<std::optional<QString>, &AppState::localIp>;
using RunTime = providers::AppSlice<std::optional<qint64>, &AppState::runTime>;
using BackBlock = providers::AppSlice<bool, &AppState::backBlock>;
using Version = providers::AppSlice<qint64, &AppState::version>;

class Providers : public providers::AppSlice<ExternalProviderList, &AppState::providers> {
public:
    // Replaces the provider of the same name; one not in the list is not added.
    void setProvider(const std::optional<ExternalProvider> &provider);
};

class Requests : public providers::BoundedSlice<TrackerInfo, &AppState::requests> {
public:
    void addRequest(const TrackerInfo &info) { addItem(info); }
};

class Logs : public providers::BoundedSlice<Log, &AppState::logs> {
public:
    void addLog(const Log &log) { addItem(log); }
};

class Traffics : public providers::BoundedSlice<Traffic, &AppState::traffics> {
public:
    void addTraffic(const Traffic &traffic) { addItem(traffic); }
    void clear();
};

class DelayDataSource : public providers::AppSlice<DelayMap, &AppState::delayMap> {
public:
    // Stores one latency result as measured; an unchanged value notifies nobody.
    void setDelay(const Delay &delay);
    // Stores several at once with one notification (a burst of results).
    void setDelays(const QList<Delay> &delays);
    // A burst is stored in pieces at most this often: each piece copies the
    // delay table and wakes every view that shows a delay.
    static constexpr qint64 kPieceMs = 100;
};

class SortNum : public providers::AppSlice<qint64, &AppState::sortNum> {
public:
    // Raises the counter by one and returns the value before.
    qint64 add();
};

// The search text of one search context.
class Query : public store::Container<QString> {
public:
    explicit Query(QueryTag tag) : m_tag(tag) {}
    QString build() override;
    void onUpdate(const QString &value) override;

private:
    const QueryTag m_tag;
};

// The items selected in one multi-selection list.
class SelectedItems : public store::Container<QSet<QString>> {
public:
    explicit SelectedItems(QString key) : m_key(std::move(key)) {}
    QSet<QString> build() override;
    // An empty selection removes the list's entry.
    void onUpdate(const QSet<QString> &value) override;

private:
    const QString m_key;
};

inline const store::ContainerProvider<SystemBrightness> systemBrightnessProvider("systemBrightnessProvider");
inline const store::ContainerProvider<SideWidth> sideWidthProvider("sideWidthProvider");
inline const store::ContainerProvider<ViewSize> viewSizeProvider("viewSizeProvider");
inline const store::ContainerProvider<CurrentPageLabel> currentPageLabelProvider("currentPageLabelProvider");
inline const store::ContainerProvider<CoreStatusSlice> coreStatusProvider("coreStatusProvider");
inline const store::ContainerProvider<Providers> providersProvider("providersProvider");
inline const store::ContainerProvider<Groups> groupsProvider("groupsProvider");
inline const store::ContainerProvider<Requests> requestsProvider("requestsProvider");
inline const store::ContainerProvider<Logs> logsProvider("logsProvider");
inline const store::ContainerProvider<Traffics> trafficsProvider("trafficsProvider");
inline const store::ContainerProvider<TotalTraffic> totalTrafficProvider("totalTrafficProvider");
inline const store::ContainerProvider<Loading> loadingProvider("loadingProvider");
inline const store::ContainerProvider<RealTunEnable> realTunEnableProvider("realTunEnableProvider");
inline const store::ContainerProvider<TunAuthorising> tunAuthorisingProvider("tunAuthorisingProvider");
inline const store::ContainerProvider<Init> initProvider("initProvider");
inline const store::ContainerProvider<LocalIp> localIpProvider("localIpProvider");
inline const store::ContainerProvider<RunTime> runTimeProvider("runTimeProvider");
inline const store::ContainerProvider<BackBlock> backBlockProvider("backBlockProvider");
inline const store::ContainerProvider<DelayDataSource> delayDataSourceProvider("delayDataSourceProvider");
inline const store::ContainerProvider<SortNum> sortNumProvider("sortNumProvider");
inline const store::ContainerProvider<Version> versionProvider("versionProvider");
inline const store::ContainerFamily<Query, QueryTag> queryProvider("queryProvider");
inline const store::ContainerFamily<SelectedItems, QString> selectedItemsProvider("selectedItemsProvider");

double computeViewWidth(store::Reader &r);
ViewMode computeViewMode(store::Reader &r);
bool computeIsMobileView(store::Reader &r);
inline const store::DerivedProvider<double> viewWidthProvider("viewWidthProvider", computeViewWidth);
inline const store::DerivedProvider<ViewMode> viewModeProvider("viewModeProvider", computeViewMode);
inline const store::DerivedProvider<bool> isMobileViewProvider("isMobileViewProvider", computeIsMobileView);

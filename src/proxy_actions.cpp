#include "proxy_actions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>
#include <vector>

#include "common/completer.h"
#include "common/paced.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_groups.h"
#include "l10n/app_localizations.h"
#include "providers/app.h"
#include "providers/derived.h"
#include "state.h"
#include "common/proxy_logic.h"

namespace proxies {

namespace {

void storeDelay(const Delay &delay)
{
    if (globalState().hasAppController())
        globalState().appController()->setDelay(delay);
    else
        delayDataSourceProvider.notifier().setDelay(delay);
}

QCoro::Task<Result<Delay>> coreDelay(QString testUrl, QString proxyName)
{
    const Result<Delay> result = co_await coreController().getDelay(testUrl, proxyName);
    co_return result;
}

// What one test measures: the proxy really carrying the traffic, and where.
struct Planned {
    QString name;
    QString url;
};

std::optional<Planned> plan(const QString &proxyName, const QString &fallbackUrl, const GroupList &groups,
                            const SelectedMap &selected)
{
    const SelectedProxyState real = computeRealSelectedProxyState(proxyName, groups, selected);
    if (real.proxyName.isEmpty()) return std::nullopt;
    const QString url = real.testUrl && !real.testUrl->isEmpty() ? *real.testUrl : fallbackUrl;
    return Planned{real.proxyName, url};
}

SelectedMap currentSelectedMap()
{
    const std::optional<Profile> profile = currentProfileProvider.read();
    return profile ? profile->selectedMap : SelectedMap{};
}

Delay delayOf(const Planned &p, std::optional<int> value)
{
    Delay d;
    d.name = p.name;
    d.url = p.url;
    d.value = value;
    return d;
}

// The core's answer, or -1 when it gave none.
QCoro::Task<Delay> measureOne(Planned p, MeasureDelay measure)
{
    const MeasureDelay run = measure ? measure : MeasureDelay(coreDelay);
    const Result<Delay> result = co_await run(p.url, p.name);
    Delay done = delayOf(p, -1);
    if (result.data) {
        done = *result.data;
        if (done.name.isEmpty()) done.name = p.name;
        if (done.url.isEmpty()) done.url = p.url;
        if (!done.value) done.value = -1;
    }
    co_return done;
}

// Results of a list test are stored in pieces, as the core's own delay
// events are: a burst of answers then costs one copy of the delay table and
// one round of notifications, not one per answer.
class DelayBatch : public std::enable_shared_from_this<DelayBatch> {
public:
    void add(const Delay &d)
    {
        m_pending << d;
        std::weak_ptr<DelayBatch> weak = weak_from_this();
        m_pieces.request(qApp, [weak] {
            if (auto self = weak.lock()) self->flush();
        });
    }
    void flush()
    {
        if (m_pending.isEmpty()) return;
        const QList<Delay> batch = std::exchange(m_pending, {});
        delayDataSourceProvider.notifier().setDelays(batch);
    }

private:
    QList<Delay> m_pending;
    Paced m_pieces{DelayDataSource::kPieceMs};
};

QCoro::Task<> runOne(Planned p, MeasureDelay measure, std::shared_ptr<DelayBatch> batch)
{
    const Delay done = co_await measureOne(p, measure);
    batch->add(done);
}

// Thousands of nodes are planned and started a share a turn, so that paints
// and input in between keep every frame: at most so many, and no more once
// a few milliseconds have gone (on a busy processor, far fewer).
constexpr int kPlansPerTurn = 2000;
constexpr int kStartsPerTurn = 500;
constexpr qint64 kTurnShareMs = 8;

QCoro::Task<> nextTurn()
{
    Completer<bool> turn;
    QMetaObject::invokeMethod(
        qApp, [turn]() mutable { turn.complete(true); }, Qt::QueuedConnection);
    co_await turn.wait();
}

} // namespace

QCoro::Task<> proxyDelayTest(Proxy proxy, std::optional<QString> testUrl, MeasureDelay measure)
{
    const std::optional<Planned> p =
        plan(proxy.name, getRealTestUrlProvider(testUrl).read(), groupsProvider.read(), currentSelectedMap());
    if (!p) co_return;
    const Planned target = *p;
    storeDelay(delayOf(target, 0));
    const Delay done = co_await measureOne(target, measure);
    storeDelay(done);
}

QCoro::Task<> delayTest(QList<Proxy> proxies, std::optional<QString> testUrl, DelayTestOptions options)
{
    const QString fallbackUrl = getRealTestUrlProvider(testUrl).read();
    const GroupList groups = groupsProvider.read();
    const SelectedMap selected = currentSelectedMap();
    QList<Planned> plans;
    QList<Delay> running;
    const QStringList names = distinctNames(proxies);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0 && i % kPlansPerTurn == 0) co_await nextTurn();
        const std::optional<Planned> p = plan(names[i], fallbackUrl, groups, selected);
        if (!p) continue;
        plans << *p;
        running << delayOf(*p, 0);
    }
    // Every card turns to its spinner at once, before the first request.
    delayDataSourceProvider.notifier().setDelays(running);

    auto batch = std::make_shared<DelayBatch>();
    std::vector<QCoro::Task<>> started;
    started.reserve(plans.size());
    // Each runs up to its request at once; the next one starts after.
    QElapsedTimer share;
    share.start();
    int inTurn = 0;
    for (qsizetype i = 0; i < plans.size(); ++i) {
        if (inTurn >= kStartsPerTurn || (inTurn > 0 && share.elapsed() >= kTurnShareMs)) {
            co_await nextTurn();
            share.restart();
            inTurn = 0;
        }
        started.push_back(runOne(plans[i], options.measure, batch));
        ++inTurn;
    }
    for (size_t start = 0; start < started.size(); start += kDelayRun) {
        const size_t end = std::min(started.size(), start + kDelayRun);
        for (size_t i = start; i < end; ++i) co_await std::move(started[i]);
        if (options.runFinished) options.runFinished(int(end - start));
    }
    batch->flush();
    if (globalState().hasAppController())
        globalState().appController()->addSortNum();
    else
        sortNumProvider.notifier().add();
    if (plans.size() >= kStartsPerTurn) AppController::releaseFreedMemory();
}

} // namespace proxies

namespace proxies {

void selectProxy(const QString &groupName, GroupType groupType, const QString &proxyName)
{
    AppController *c = globalState().hasAppController() ? globalState().appController() : nullptr;
    const std::optional<QString> name = selectionFor(groupType, proxyName, getProxyNameProvider(groupName).read());
    if (!name) {
        const QString tip = AppLocalizations::current() ? appLocalizations().notSelectedTip()
                                                        : QStringLiteral("The current proxy group cannot be selected.");
        if (c && c->services().showNotifier) c->services().showNotifier(tip);
        return;
    }
    if (!c) return;
    c->updateCurrentSelectedMap(groupName, *name);
    c->changeProxyDebounce(groupName, *name);
}

} // namespace proxies

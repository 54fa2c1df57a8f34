#include "proxy_actions.h"

#include <vector>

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

} // namespace

QCoro::Task<> proxyDelayTest(Proxy proxy, std::optional<QString> testUrl, MeasureDelay measure)
{
    const std::optional<Profile> profile = currentProfileProvider.read();
    const SelectedMap selected = profile ? profile->selectedMap : SelectedMap{};
    const SelectedProxyState real = computeRealSelectedProxyState(proxy.name, groupsProvider.read(), selected);
    const QString url = real.testUrl && !real.testUrl->isEmpty() ? *real.testUrl
                                                                   : getRealTestUrlProvider(testUrl).read();
    const QString name = real.proxyName;
    if (name.isEmpty()) co_return;

    Delay running;
    running.name = name;
    running.url = url;
    running.value = 0;
    storeDelay(running);

    const MeasureDelay run = measure ? measure : MeasureDelay(coreDelay);
    const Result<Delay> result = co_await run(url, name);
    Delay done = running;
    done.value = -1;
    if (result.data) {
        done = *result.data;
        if (done.name.isEmpty()) done.name = name;
        if (done.url.isEmpty()) done.url = url;
        if (!done.value) done.value = -1;
    }
    storeDelay(done);
}

QCoro::Task<> delayTest(QList<Proxy> proxies, std::optional<QString> testUrl, DelayTestOptions options)
{
    std::vector<QCoro::Task<>> running;
    for (const QString &name : distinctNames(proxies)) {
        Proxy p;
        p.name = name;
        // Runs up to its request at once; the next one starts after.
        running.push_back(proxyDelayTest(p, testUrl, options.measure));
    }
    for (size_t start = 0; start < running.size(); start += kDelayRun) {
        const size_t end = std::min(running.size(), start + kDelayRun);
        for (size_t i = start; i < end; ++i) co_await std::move(running[i]);
        if (options.runFinished) options.runFinished(int(end - start));
    }
    if (globalState().hasAppController())
        globalState().appController()->addSortNum();
    else
        sortNumProvider.notifier().add();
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

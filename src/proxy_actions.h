#pragma once
// Latency tests of proxies. Results go into the application state's delay
// table (through AppController.setDelay); the cards read them from there.

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/result.h"
#include "models/runtime.h"

namespace proxies {

// One measurement: the core's getDelay by default; tests pass their own.
using MeasureDelay = std::function<QCoro::Task<Result<Delay>>(QString testUrl, QString proxyName)>;

struct DelayTestOptions {
    MeasureDelay measure;
    // Told the size of each run of tests once all of it has finished.
    std::function<void(int size)> runFinished;
};

// Tests the proxy that really carries the traffic behind this one (a group
// is followed through its choices), under the innermost group's test
// address when it has one, else testUrl or the application's setting. The
// delay turns to 0 (running) at once and to the result when it arrives; a
// failed or unanswered test stores -1 unless the core gave its own value.
QCoro::Task<> proxyDelayTest(Proxy proxy, std::optional<QString> testUrl, MeasureDelay measure = {});

// Tests every distinct proxy of the list: all are started at once, then
// awaited in runs of 100; the sort counter goes up once at the end.
QCoro::Task<> delayTest(QList<Proxy> proxies, std::optional<QString> testUrl, DelayTestOptions options = {});

} // namespace proxies

namespace proxies {

// A tap on a proxy card: stores the choice in the current profile and
// sends it to the core after the debounce; a group that cannot be chosen
// from (load balance, relay) answers with a notice.
void selectProxy(const QString &groupName, GroupType groupType, const QString &proxyName);

} // namespace proxies

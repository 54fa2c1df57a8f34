#pragma once
// The face of the core bridge for the rest of the application: every
// operation on the proxy core goes through here. Adds to the service the
// geo-data copy, the file handling around validation, the decoding of the
// core's text answers and the group building off the UI thread.

#include <QByteArray>
#include <QList>
#include <functional>
#include <qcoro/qcorotask.h>

#include "core/core_groups.h"
#include "core/core_service.h"
#include "models/result.h"
#include "models/runtime.h"

class CoreController {
public:
    // Works on the given service; the process-wide one is coreController().
    explicit CoreController(CoreService &service);

    // "" when the core runs and is connected, else why not.
    QCoro::Task<QString> preload();
    QCoro::Task<bool> isInit();
    // Makes the home directory, then initialises the core there. False when
    // either step fails.
    QCoro::Task<bool> init(int version);
    // Makes the home directory the core keeps its geo data in; failure is
    // fatal. No geo data ships with the application: the core downloads
    // each file from its geo address when it first needs it, and never
    // finds one of ours in the way.
    bool initGeo();
    // The callback runs once the request is under way, before its answer.
    QCoro::Task<QString> setupConfig(SetupParams params, std::function<void()> preloadInvoke = {});
    QCoro::Task<QString> updateConfig(UpdateParams params);
    // The parsed configuration of a stored profile, or the core's error.
    QCoro::Task<Result<QJsonObject>> getConfig(QString profileId);
    // "" when valid, else the error text; the bytes pass through a temporary file.
    QCoro::Task<QString> validateConfigFormBytes(QByteArray bytes);
    QCoro::Task<Result<QList<Group>>> getProxiesGroups(QString defaultTestUrl, DelayMap delayMap,
                                                       SelectedMap selectedMap, ProxiesSortType sortType);
    QCoro::Task<QString> changeProxy(ChangeProxyParams params);
    QCoro::Task<Result<Delay>> getDelay(QString testUrl, QString proxyName);
    // Zero both ways when the core has no data; kCoreNoAnswer when it did
    // not answer, so a running proxy can say so.
    QCoro::Task<Result<Traffic>> getTraffic(bool onlyStatisticsProxy);
    QCoro::Task<Result<Traffic>> getTotalTraffic(bool onlyStatisticsProxy);
    void resetTraffic();
    void closeConnections();
    QCoro::Task<Result<QList<ExternalProvider>>> getExternalProviders();
    // None inside the result when the core knows no such provider.
    QCoro::Task<Result<std::optional<ExternalProvider>>> getExternalProvider(QString name);
    QCoro::Task<QString> updateGeoData(UpdateGeoDataParams params);
    void startLog();
    void stopLog();
    QCoro::Task<bool> startListener();
    // None when the core did not answer.
    QCoro::Task<std::optional<bool>> startListenerAnswer();
    QCoro::Task<bool> stopListener();
    QCoro::Task<QString> deleteFile(QString path);
    void shutdown();
    void destroy();
    bool isCompleted() const;
    // Whether the core sent anything since the mark (CoreService::heardSince).
    quint64 outputMark() const;
    bool heardSince(quint64 mark) const;
    // Asks the core the cheap question (CoreService::checkAnswering).
    QCoro::Task<bool> checkAnswering();
    bool owesAnswers() const;
    int frozenCount() const;
    CoreService &service() const { return m_service; }
    // Calls sent to the core and not answered yet.
    int pendingCount() const;

private:
    CoreService &m_service;
};

CoreController &coreController();

/*
 * Passes the application's requests to the core service and turns its raw replies into values
 * callers can use. Calls go through the one shared CoreService reference; paths and the fatal hook
 * come from coreEnvironment(). Text replies are decoded here, and a parse or conversion failure
 * comes back as the Result's error instead of an exception. Writing the file to validate, building
 * groups and decoding the provider list run on workers(), and the coroutine resumes with the
 * outcome. init() makes the home directory before the core initialises there.
 */
#include "core/core_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "common/file_write.h"
#include "common/workers.h"
#include "core/core_environment.h"

namespace {

// Reads a JSON text answer into a record; failures become the result's error.
template <class T>
Result<T> decodeRecord(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) return Result<T>::error(error.errorString());
    try {
        // An array root is handed over as an array, so the same helper reads one record or a QList
        // of them.
        return Result<T>::success(json::read<T>(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array())));
    } catch (const json::JsonError &e) {
        return Result<T>::error(e.message());
    }
}

void fatal(const QString &message)
{
    // Logged first, since the fatal hook may end the process. An unset hook is skipped, so this
    // function can return and callers still need their own failure path.
    if (const auto &log = coreEnvironment().log) log(message, LogLevel::error);
    if (const auto &fn = coreEnvironment().fatal) fn(message);
}

} // namespace

CoreController::CoreController(CoreService &service) : m_service(service) {}

QCoro::Task<QString> CoreController::preload()
{
    co_return co_await m_service.preload();
}

QCoro::Task<bool> CoreController::isInit()
{
    co_return co_await m_service.isInit();
}

bool CoreController::initGeo()
{
    const QString home = coreEnvironment().homeDirPath();
    if (makePrivateFolders(home) != 0) {
        fatal(QStringLiteral("Cannot create the directory ") + home);
        return false;
    }
    return true;
}

QCoro::Task<bool> CoreController::init(int version)
{
    if (!initGeo()) co_return false;
    // A named argument: GCC 12 destroys a braced temporary in a co_await twice.
    InitParams params{coreEnvironment().homeDirPath(), version};
    co_return co_await m_service.init(std::move(params));
}

QCoro::Task<QString> CoreController::setupConfig(SetupParams params, std::function<void()> preloadInvoke)
{
    // A QCoro task starts running when it is called, so the request is already under way when the
    // callback runs; awaiting it first would put the callback after the answer.
    auto request = m_service.setupConfig(std::move(params));
    if (preloadInvoke) preloadInvoke();
    co_return co_await request;
}

QCoro::Task<QString> CoreController::updateConfig(UpdateParams params)
{
    co_return co_await m_service.updateConfig(std::move(params));
}

QCoro::Task<Result<QJsonObject>> CoreController::getConfig(QString profileId)
{
    co_return co_await m_service.getConfig(coreEnvironment().profilePath(profileId));
}

QCoro::Task<QString> CoreController::validateConfigFormBytes(QByteArray bytes)
{
    // The path is taken once, before the worker starts, so the write, the check and the removal
    // all concern the same file. The write must have finished before the core is asked to read it,
    // and a failed write returns without asking.
    const QString path = coreEnvironment().validateFilePath();
    // Futures are awaited from named locals: GCC 12 mishandles temporaries
    // that live across a co_await.
    QFuture<QString> write = QtConcurrent::run(workers(), [path, bytes]() -> QString {
        if (makePrivateFolders(QFileInfo(path).path()) != 0) return QStringLiteral("Cannot create ") + QFileInfo(path).path();
        // A profile, passwords and all, for the time of the check.
        return writeFileAtomically(path, bytes, FileAccess::ownerOnly);
    });
    const QString writeError = co_await write;
    if (!writeError.isEmpty()) co_return writeError;
    const QString answer = co_await m_service.validateConfig(path);
    // The file is removed whatever the core said. When that fails, the removal error replaces the
    // answer, so even a valid configuration comes back with a non-empty text.
    if (QFileInfo::exists(path) && !QFile::remove(path)) co_return QStringLiteral("Cannot delete ") + path;
    co_return answer;
}

QCoro::Task<Result<QList<Group>>> CoreController::getProxiesGroups(QString defaultTestUrl, DelayMap delayMap,
                                                                   SelectedMap selectedMap, ProxiesSortType sortType)
{
    const QJsonObject proxies = co_await m_service.getProxies();
    // An empty object ends here as a successful empty list, without the trip to a worker.
    if (proxies.isEmpty()) co_return Result<QList<Group>>::success({});
    // Everything is captured by value because the lambda runs on another thread. The JsonError is
    // caught inside it, so it travels as the result's error rather than as an exception through
    // the future.
    QFuture<Result<QList<Group>>> building = QtConcurrent::run(workers(), [=]() -> Result<QList<Group>> {
        try {
            return Result<QList<Group>>::success(buildGroups(proxies, defaultTestUrl, delayMap, selectedMap, sortType));
        } catch (const json::JsonError &e) {
            return Result<QList<Group>>::error(e.message());
        }
    });
    co_return co_await building;
}

QCoro::Task<QString> CoreController::changeProxy(ChangeProxyParams params)
{
    co_return co_await m_service.changeProxy(std::move(params));
}

QCoro::Task<Result<Delay>> CoreController::getDelay(QString testUrl, QString proxyName)
{
    const QString text = co_await m_service.asyncTestDelay(testUrl, proxyName);
    // Empty text gets no special case here, unlike in the traffic and provider calls: it does not
    // parse as JSON and so gives an error.
    co_return decodeRecord<Delay>(text);
}

namespace {

// An empty answer is no traffic yet; no answer at all is the core's silence.
Result<Traffic> readTraffic(const std::optional<QString> &text)
{
    if (!text) return Result<Traffic>::error(kCoreNoAnswer);
    if (text->isEmpty()) return Result<Traffic>::success(Traffic{});
    return decodeRecord<Traffic>(*text);
}

} // namespace

QCoro::Task<Result<Traffic>> CoreController::getTraffic(bool onlyStatisticsProxy)
{
    const std::optional<QString> text = co_await m_service.trafficAnswer(ActionMethod::getTraffic, onlyStatisticsProxy);
    co_return readTraffic(text);
}

QCoro::Task<Result<Traffic>> CoreController::getTotalTraffic(bool onlyStatisticsProxy)
{
    const std::optional<QString> text =
        co_await m_service.trafficAnswer(ActionMethod::getTotalTraffic, onlyStatisticsProxy);
    co_return readTraffic(text);
}

void CoreController::resetTraffic()
{
    m_service.resetTraffic();
}

void CoreController::closeConnections()
{
    // Fire and forget: the task is dropped and the coroutine finishes by itself. The service is a
    // parameter, not a capture, because captures live in the lambda object, which is gone after
    // this statement, while parameters are kept in the coroutine's frame. The service itself must
    // outlive the call.
    [](CoreService &service) -> QCoro::Task<> { co_await service.closeConnections(); }(m_service);
}

QCoro::Task<Result<QList<ExternalProvider>>> CoreController::getExternalProviders()
{
    const QString text = co_await m_service.getExternalProviders();
    if (text.isEmpty()) co_return Result<QList<ExternalProvider>>::success({});
    QFuture<Result<QList<ExternalProvider>>> decoding =
        QtConcurrent::run(workers(), [text] { return decodeRecord<QList<ExternalProvider>>(text); });
    co_return co_await decoding;
}

QCoro::Task<Result<std::optional<ExternalProvider>>> CoreController::getExternalProvider(QString name)
{
    using R = Result<std::optional<ExternalProvider>>;
    const QString text = co_await m_service.getExternalProvider(name);
    if (text.isEmpty()) co_return R::success(std::nullopt);
    const Result<ExternalProvider> decoded = decodeRecord<ExternalProvider>(text);
    if (decoded.isError()) co_return R::error(decoded.message);
    co_return R::success(decoded.data);
}

QCoro::Task<QString> CoreController::updateGeoData(UpdateGeoDataParams params)
{
    co_return co_await m_service.updateGeoData(std::move(params));
}

void CoreController::startLog()
{
    m_service.startLog();
}

void CoreController::stopLog()
{
    m_service.stopLog();
}

QCoro::Task<bool> CoreController::startListener()
{
    co_return co_await m_service.startListener();
}

QCoro::Task<std::optional<bool>> CoreController::startListenerAnswer()
{
    co_return co_await m_service.startListenerAnswer();
}

QCoro::Task<bool> CoreController::stopListener()
{
    co_return co_await m_service.stopListener();
}

QCoro::Task<QString> CoreController::deleteFile(QString path)
{
    co_return co_await m_service.deleteFile(std::move(path));
}

void CoreController::shutdown()
{
    m_service.shutdown();
}

void CoreController::destroy()
{
    m_service.destroy();
}

bool CoreController::isCompleted() const
{
    return m_service.isConnected();
}

quint64 CoreController::outputMark() const
{
    return m_service.outputMark();
}

bool CoreController::heardSince(quint64 mark) const
{
    return m_service.heardSince(mark);
}

QCoro::Task<bool> CoreController::checkAnswering()
{
    co_return co_await m_service.checkAnswering();
}

bool CoreController::owesAnswers() const
{
    return m_service.owesAnswers();
}

int CoreController::frozenCount() const
{
    return m_service.frozenCount();
}

int CoreController::pendingCount() const
{
    return m_service.pendingCount();
}

CoreController &coreController()
{
    // Built at the first call and kept until the process exits, so callers may hold the reference.
    // C++ runs this initialisation once even when threads race to it.
    static CoreController controller(coreService());
    return controller;
}

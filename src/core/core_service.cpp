#include "core/core_service.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <cerrno>
#include <csignal>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include "common/ending_watch.h"
#include "common/utils.h"
#include "common/workers.h"
#include "core/core_environment.h"
#include "core/core_event_manager.h"
#include "core/core_link.h"
#include "l10n/app_localizations.h"
#include "models/runtime.h"

namespace {

enum class AnswerShape { boolean, text, object, any };

AnswerShape expectedShape(ActionMethod method)
{
    switch (method) {
    case ActionMethod::initClash:
    case ActionMethod::getIsInit:
    case ActionMethod::closeConnections:
    case ActionMethod::startListener:
    case ActionMethod::stopListener: return AnswerShape::boolean;
    case ActionMethod::validateConfig:
    case ActionMethod::updateConfig:
    case ActionMethod::changeProxy:
    case ActionMethod::getTraffic:
    case ActionMethod::getTotalTraffic:
    case ActionMethod::asyncTestDelay:
    case ActionMethod::getExternalProviders:
    case ActionMethod::getExternalProvider:
    case ActionMethod::updateGeoData:
    case ActionMethod::setupConfig:
    case ActionMethod::deleteFile: return AnswerShape::text;
    case ActionMethod::getProxies:
    case ActionMethod::getConfig: return AnswerShape::object;
    default: return AnswerShape::any;
    }
}

const QString kConnectTimeoutText = QStringLiteral("TimeoutException after 0:00:10.000000: Future not completed");
const QString kCoreNotRunningText = QStringLiteral("the core is not running");

} // namespace

QString readableCoreFailure(const QString &message)
{
    return message == kCoreNoAnswer ? AppLocalizations().coreDidNotAnswer() : message;
}

QString readableCoreCrash(const QString &message)
{
    if (message.isEmpty() || message == kCoreConnectionLost) return AppLocalizations().coreStoppedUnexpectedly();
    return AppLocalizations().coreStoppedUnexpectedlySaying(message);
}

bool answerFitsMethod(ActionMethod method, const ActionResult &answer)
{
    // An error of "getConfig" carries its message in whatever form.
    if (method == ActionMethod::getConfig && answer.code == ResultType::error) return true;
    switch (expectedShape(method)) {
    case AnswerShape::boolean: return answer.data.isBool();
    case AnswerShape::text: return answer.data.isString();
    case AnswerShape::object: return answer.data.isObject();
    case AnswerShape::any: return true;
    }
    return true;
}

bool isCorePeer(qint64 startedPid, qint64 peerPid, quint32 peerUid, quint32 ourUid)
{
    // Authorised for TUN, the core is set-uid root: the peer's credentials
    // carry its effective user, root, whoever started it.
    return startedPid > 0 && peerPid == startedPid && (peerUid == ourUid || peerUid == 0);
}

QString makeRequestId(ActionMethod method)
{
    return enums::name(method) + QLatin1Char('#') + utils::id();
}

// ---- typed operations ----

QCoro::Task<bool> CoreHandlerInterface::init(InitParams params)
{
    const auto r = co_await callCore(ActionMethod::initClash, QString::fromUtf8(params.toJsonText()));
    co_return r ? r->data.toBool() : false;
}

QCoro::Task<bool> CoreHandlerInterface::isInit()
{
    const auto r = co_await callCore(ActionMethod::getIsInit);
    co_return r ? r->data.toBool() : false;
}

QCoro::Task<QString> CoreHandlerInterface::setupConfig(SetupParams params)
{
    // The selections of a large profile are encoded off the UI thread.
    QFuture<QByteArray> encoding = QtConcurrent::run(workers(), [params] { return params.toJsonText(); });
    const QByteArray text = co_await encoding;
    const auto r = co_await callCore(ActionMethod::setupConfig, QString::fromUtf8(text));
    co_return r ? r->data.toString() : kCoreNoAnswer;
}

QCoro::Task<QString> CoreHandlerInterface::updateConfig(UpdateParams params)
{
    const auto r = co_await callCore(ActionMethod::updateConfig, QString::fromUtf8(params.toJsonText()));
    co_return r ? r->data.toString() : kCoreNoAnswer;
}

QCoro::Task<Result<QJsonObject>> CoreHandlerInterface::getConfig(QString path)
{
    const auto r = co_await callCore(ActionMethod::getConfig, path);
    if (!r) co_return Result<QJsonObject>::error(kCoreNoAnswer);
    const Result<QJsonValue> result = r->toResult();
    if (result.isError()) co_return Result<QJsonObject>::error(result.message);
    co_return Result<QJsonObject>::success(result.data->toObject());
}

QCoro::Task<QString> CoreHandlerInterface::validateConfig(QString path)
{
    const auto r = co_await callCore(ActionMethod::validateConfig, path);
    co_return r ? r->data.toString() : kCoreNoAnswer;
}

QCoro::Task<QJsonObject> CoreHandlerInterface::getProxies()
{
    const auto r = co_await callCore(ActionMethod::getProxies);
    co_return r ? r->data.toObject() : QJsonObject();
}

QCoro::Task<QString> CoreHandlerInterface::changeProxy(ChangeProxyParams params)
{
    const auto r = co_await callCore(ActionMethod::changeProxy, QString::fromUtf8(params.toJsonText()));
    co_return r ? r->data.toString() : QString();
}

QCoro::Task<QString> CoreHandlerInterface::asyncTestDelay(QString testUrl, QString proxyName)
{
    const auto r = co_await callCore(ActionMethod::asyncTestDelay,
                                     QString::fromUtf8(delayRequestText(proxyName, testUrl)), kDelayTimeLimitMs);
    if (r) co_return r->data.toString();
    Delay failed;
    failed.name = proxyName;
    failed.url = testUrl;
    failed.value = -1;
    co_return QString::fromUtf8(QJsonDocument(failed.toJson()).toJson(QJsonDocument::Compact));
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::trafficAnswer(ActionMethod method, bool onlyStatisticsProxy)
{
    const auto r = co_await callCore(method, onlyStatisticsProxy);
    if (!r) co_return std::nullopt;
    co_return r->data.toString();
}

QCoro::Task<QString> CoreHandlerInterface::getTraffic(bool onlyStatisticsProxy)
{
    const std::optional<QString> text = co_await trafficAnswer(ActionMethod::getTraffic, onlyStatisticsProxy);
    co_return text.value_or(QString());
}

QCoro::Task<QString> CoreHandlerInterface::getTotalTraffic(bool onlyStatisticsProxy)
{
    const std::optional<QString> text = co_await trafficAnswer(ActionMethod::getTotalTraffic, onlyStatisticsProxy);
    co_return text.value_or(QString());
}

void CoreHandlerInterface::fireAndForget(ActionMethod method)
{
    [](CoreHandlerInterface *self, ActionMethod m) -> QCoro::Task<> { co_await self->callCore(m); }(this, method);
}

void CoreHandlerInterface::resetTraffic()
{
    fireAndForget(ActionMethod::resetTraffic);
}

QCoro::Task<bool> CoreHandlerInterface::closeConnections()
{
    const auto r = co_await callCore(ActionMethod::closeConnections);
    co_return r ? r->data.toBool() : false;
}

QCoro::Task<QString> CoreHandlerInterface::getExternalProviders()
{
    const auto r = co_await callCore(ActionMethod::getExternalProviders);
    co_return r ? r->data.toString() : QString();
}

QCoro::Task<QString> CoreHandlerInterface::getExternalProvider(QString name)
{
    const auto r = co_await callCore(ActionMethod::getExternalProvider, name);
    co_return r ? r->data.toString() : QString();
}

QCoro::Task<QString> CoreHandlerInterface::updateGeoData(UpdateGeoDataParams params)
{
    const auto r = co_await callCore(ActionMethod::updateGeoData, QString::fromUtf8(params.toJsonText()));
    co_return r ? r->data.toString() : kCoreNoAnswer;
}

void CoreHandlerInterface::startLog()
{
    fireAndForget(ActionMethod::startLog);
}

void CoreHandlerInterface::stopLog()
{
    fireAndForget(ActionMethod::stopLog);
}

QCoro::Task<std::optional<bool>> CoreHandlerInterface::startListenerAnswer()
{
    const auto r = co_await callCore(ActionMethod::startListener);
    if (!r) co_return std::nullopt;
    co_return r->data.toBool();
}

QCoro::Task<bool> CoreHandlerInterface::startListener()
{
    const std::optional<bool> listening = co_await startListenerAnswer();
    co_return listening.value_or(false);
}

QCoro::Task<bool> CoreHandlerInterface::stopListener()
{
    const auto r = co_await callCore(ActionMethod::stopListener);
    co_return r ? r->data.toBool() : false;
}

QCoro::Task<QString> CoreHandlerInterface::deleteFile(QString path)
{
    const auto r = co_await callCore(ActionMethod::deleteFile, path);
    co_return r ? r->data.toString() : kCoreNoAnswer;
}

// ---- transport ----

CoreService::CoreService(QObject *parent) : CoreHandlerInterface(parent)
{
    initServer();
}

CoreService::~CoreService()
{
    // Coroutines woken below see the expired life and leave `this` alone.
    m_life.reset();
    destroySocket();
    m_connection.failWaiters();
    for (auto &p : m_pending) p.slot.complete(std::nullopt);
    m_pending.clear();
    // The current core and any earlier one still ending are stopped for good.
    for (QProcess *process : findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(2000);
        }
        delete process;
    }
    if (m_server) {
        m_server->close();
        if (QFileInfo::exists(m_socketPath)) QFile::remove(m_socketPath);
        ending::removeFile(QFile::encodeName(m_socketPath).toStdString());
    }
}

void CoreService::log(const QString &text, LogLevel level) const
{
    if (const auto &fn = coreEnvironment().log) fn(text, level);
}

void CoreService::initServer()
{
    m_socketPath = coreEnvironment().socketPath();
    QString lastError;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (QFileInfo::exists(m_socketPath) || QFileInfo(m_socketPath).isSymLink()) QFile::remove(m_socketPath);
        auto *server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (server->listen(m_socketPath)) {
            // Only the owner may connect; the peer check still decides who is the core.
            QFile::setPermissions(m_socketPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            ending::addFile(QFile::encodeName(m_socketPath).toStdString());
            m_server = server;
            connect(m_server, &QLocalServer::newConnection, this, &CoreService::acceptConnections);
            return;
        }
        lastError = server->errorString();
        delete server;
    }
    m_serverError = AppLocalizations().coreCannotListen(m_socketPath, lastError);
    log(m_serverError, LogLevel::error);
    if (const auto &fatal = coreEnvironment().fatal) fatal(m_serverError);
}

qint64 CoreService::corePid() const
{
    return m_process ? m_process->processId() : 0;
}

void CoreService::acceptConnections()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        struct ucred cred {};
        socklen_t len = sizeof(cred);
        const bool known = ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
        if (!known || !isCorePeer(corePid(), cred.pid, cred.uid, ::getuid())) {
            log(QStringLiteral("Refused a core connection from process ") + QString::number(cred.pid),
                LogLevel::warning);
            socket->abort();
            socket->deleteLater();
            Q_EMIT peerRefused(cred.pid);
            continue;
        }
        attachConnection(socket, true);
    }
}

void CoreService::attachConnection(QIODevice *device, bool takeOwnership)
{
    destroySocket();
    m_ownsConnection = takeOwnership;
    // Counted before the link reads the line: a caller its answer wakes may
    // mark what was heard at once, and must not find this line still to come.
    connect(device, &QIODevice::readyRead, this, &CoreService::heard);
    m_link = new CoreLink(device, this);
    connect(m_link, &CoreLink::resultReceived, this, &CoreService::handleResult);
    connect(m_link, &CoreLink::lineDropped, this, [this](const QString &reason) {
        log(reason, LogLevel::error);
        Q_EMIT lineDropped(reason);
    });
    connect(m_link, &CoreLink::inputEnded, this, [this] {
        Q_EMIT eventReceived(CoreEvent{CoreEventType::crash, kCoreConnectionLost});
    });
    ++m_heard;
    m_device = device;
    m_frozen = false;
    // A new core: nothing has been asked of it yet.
    m_askedAt = watchNow();
    m_connection.complete(device);
    // Calls sent before it connected wait on it now.
    watchSilence();
}

bool CoreService::heardSince(quint64 mark) const
{
    return m_heard != mark || unreadInput();
}

void CoreService::destroySocket()
{
    // Whatever was asked of that core is moot now; whoever waits on the
    // question hears so once the connection is gone.
    if (m_silenceTimer) m_silenceTimer->cancel();
    m_silenceTimer.reset();
    m_owed = false;
    std::optional<Completer<bool>> asked;
    if (m_check) {
        if (m_check->timer) m_check->timer->cancel();
        asked = m_check->answered;
        m_check.reset();
    }
    const auto tellAsked = qScopeGuard([&asked] {
        if (asked) asked->complete(false);
    });
    if (m_link) {
        m_link->detach();
        m_link->deleteLater();
        m_link = nullptr;
    }
    if (!m_connection.isCompleted()) return;
    // The device may already be gone when its owner deleted it first.
    QIODevice *device = m_device;
    m_device = nullptr;
    m_connection = Completer<QIODevice *>();
    if (!device) return;
    disconnect(device, nullptr, this, nullptr);
    if (auto *socket = qobject_cast<QLocalSocket *>(device)) socket->abort();
    else device->close();
    if (m_ownsConnection) device->deleteLater();
}

namespace {

// A line goes straight into the core's socket when nothing waits before it.
// The socket's own write buffers it and turns its write notifier on and off
// again, each a wake-up of the event loop: two per call, most of a call's cost.
void writeLine(QIODevice *device, const QByteArray &line)
{
    auto *socket = qobject_cast<QLocalSocket *>(device);
    const qintptr fd = socket && socket->bytesToWrite() == 0 ? socket->socketDescriptor() : -1;
    qsizetype done = 0;
    while (fd >= 0 && done < line.size()) {
        const ssize_t n = ::send(int(fd), line.constData() + done, size_t(line.size() - done), MSG_NOSIGNAL);
        if (n > 0) done += n;
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    // The rest, and any error, take the socket's own way.
    if (done < line.size()) device->write(line.constData() + done, line.size() - done);
}

} // namespace

void CoreService::sendMessage(const QByteArray &text)
{
    if (m_connection.isCompleted()) {
        if (m_device && m_device->isWritable()) writeLine(m_device, text + '\n');
        return;
    }
    [](CoreService *self, std::weak_ptr<int> life, QByteArray line) -> QCoro::Task<> {
        const auto connected = co_await self->m_connection.wait();
        if (life.expired() || !connected) co_return;
        if (self->m_device && self->m_device->isWritable()) self->m_device->write(line);
    }(this, m_life, text + '\n');
}

namespace {

// The clock of the call limits: one that never jumps under real time (the
// wall clock can), the manual clock in tests.
qint64 steadyNowMs()
{
    const TimerSource &source = TimerSource::current();
    if (!dynamic_cast<const SystemTimerSource *>(&source)) return source.nowMs();
    static const QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

} // namespace

QCoro::Task<std::optional<ActionResult>> CoreService::invoke(ActionMethod method, QJsonValue data,
                                                             std::optional<qint64> timeLimitMs)
{
    const QString id = makeRequestId(method);
    const qint64 limit = timeLimitMs.value_or(kDefaultTimeLimitMs);
    const qint64 now = steadyNowMs();
    Pending pending{method, {}, now + limit, now + limit + kCleanUpDelayMs};
    const Completer<std::optional<ActionResult>> slot = pending.slot;
    m_pending.insert(id, pending);
    // The silence counts from the first call the core owes.
    const qint64 watched = watchNow();
    m_askedAt = watched;
    if (m_waiting++ == 0 && !m_owed) m_watchedSince = watched;
    sendMessage(Action{method, data, id}.toJsonText());
    watchSilence();

    // The entry outlives its limit a little so that a late answer still finds it.
    watchDeadline(pending.timesOutAt, id);
    watchDeadline(pending.dropsAt, id);
    const auto answer = co_await slot.wait();
    if (!answer) co_return std::nullopt;
    co_return *answer;
}

void CoreService::watchDeadline(qint64 at, const QString &id)
{
    m_deadlines.emplace(at, id);
    armDeadlineTimer();
}

void CoreService::armDeadlineTimer()
{
    if (m_deadlines.empty()) {
        if (m_deadlineTimer) m_deadlineTimer->cancel();
        m_deadlineTimer.reset();
        return;
    }
    const qint64 earliest = m_deadlines.begin()->first;
    TimerSource &source = TimerSource::current();
    // Tests swap the clock: a timer of another source may never fire.
    if (m_deadlineTimer && m_deadlineSource == &source && m_deadlineTimerAt <= earliest) return;
    if (m_deadlineTimer) m_deadlineTimer->cancel();
    m_deadlineTimerAt = earliest;
    m_deadlineSource = &source;
    const qint64 wait = std::max<qint64>(0, earliest - steadyNowMs());
    m_deadlineTimer = source.singleShot(wait, this, [this] {
        m_deadlineTimer.reset();
        passDeadlines();
    });
}

void CoreService::passDeadlines()
{
    const qint64 now = steadyNowMs();
    QList<QString> due;
    while (!m_deadlines.empty() && m_deadlines.begin()->first <= now) {
        due.append(m_deadlines.begin()->second);
        m_deadlines.erase(m_deadlines.begin());
    }
    // Copies: waking a caller may start new calls, which change the table.
    QList<Completer<std::optional<ActionResult>>> timedOut;
    QList<Completer<std::optional<ActionResult>>> dropped;
    for (const QString &id : std::as_const(due)) {
        const auto it = m_pending.find(id);
        if (it == m_pending.end()) continue;
        if (it->dropsAt <= now) {
            stopWaiting(*it);
            dropped.append(it->slot);
            m_pending.erase(it);
        } else if (it->timesOutAt <= now) {
            if (it->waiting) timedOut.append(it->slot);
            stopWaiting(*it);
        }
    }
    // A call that ran out unanswered keeps the core watched until it is
    // heard again: a short call (a latency test) ends before the watch
    // could ask.
    if (!timedOut.isEmpty() && m_connection.isCompleted()) {
        m_owed = true;
        watchSilence();
    }
    for (auto &slot : timedOut) slot.failWaiters();
    for (auto &slot : dropped) slot.complete(std::nullopt);
    armDeadlineTimer();
}

// Tests swap the clock: times taken on another clock mean nothing on this
// one, and a timer armed there may never fire.
qint64 CoreService::watchNow()
{
    TimerSource &source = TimerSource::current();
    const qint64 now = steadyNowMs();
    if (&source == m_watchSource) return now;
    m_watchSource = &source;
    m_heardAt = now;
    m_watchedSince = now;
    m_askedAt = now;
    if (m_check) {
        m_check->silentSince = now;
        m_check->askedAt = now;
        if (m_check->timer) m_check->timer->cancel();
        m_check->timer = source.singleShot(kCheckLimitMs, this, [this] { checkPassed(); });
    }
    if (m_silenceTimer) {
        m_silenceTimer->cancel();
        m_silenceTimer.reset();
        if (!m_check) armSilence(now + kSilenceMs);
    }
    return now;
}

void CoreService::heard()
{
    ++m_heard;
    m_heardAt = watchNow();
    m_owed = false;
    m_frozen = false;
    // Not from inside the socket's signal: the answer wakes its waiters.
    if (m_check)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_check && m_heard != m_check->mark) endCheck(true);
            },
            Qt::QueuedConnection);
}

bool CoreService::callsWaiting() const
{
    return m_waiting > 0;
}

void CoreService::stopWaiting(Pending &pending)
{
    if (!pending.waiting) return;
    pending.waiting = false;
    --m_waiting;
}

// Bytes the core sent that the loop has not read yet (after a long turn).
bool CoreService::unreadInput() const
{
    if (!m_device) return false;
    if (m_device->bytesAvailable() > 0) return true;
    auto *socket = qobject_cast<QLocalSocket *>(m_device.data());
    int waiting = 0;
    return socket && socket->socketDescriptor() >= 0
           && ::ioctl(int(socket->socketDescriptor()), FIONREAD, &waiting) == 0 && waiting > 0;
}

void CoreService::watchSilence()
{
    const qint64 now = watchNow();
    if (m_silenceTimer || m_check || m_frozen || !m_connection.isCompleted()) return;
    armSilence(std::max({m_heardAt, m_watchedSince, now}) + kSilenceMs);
}

void CoreService::armSilence(qint64 at)
{
    m_silenceTimer = TimerSource::current().singleShot(std::max<qint64>(0, at - steadyNowMs()), this, [this] {
        m_silenceTimer.reset();
        silencePassed();
    });
}

void CoreService::setWatchedWhenIdle(bool on)
{
    if (m_watchIdle == on) return;
    m_watchIdle = on;
    if (on) watchSilence();
}

void CoreService::silencePassed()
{
    const qint64 now = watchNow();
    if (m_check || m_frozen || !m_connection.isCompleted()) return;
    if (!(m_owed || callsWaiting())) {
        if (!m_watchIdle) return;
        // Nothing waits: asked once nothing else has been asked for the
        // watch's interval. It owes an answer from the question on.
        if (m_askedAt + kSilenceMs > now) {
            armSilence(m_askedAt + kSilenceMs);
            return;
        }
        ask(now);
        return;
    }
    if (unreadInput()) m_heardAt = now;
    const qint64 silentSince = std::max(m_heardAt, m_watchedSince);
    if (silentSince + kSilenceMs > now) {
        armSilence(silentSince + kSilenceMs);
        return;
    }
    ask(silentSince);
}

void CoreService::ask(qint64 silentSince)
{
    const qint64 now = watchNow();
    Check check;
    check.mark = m_heard;
    check.silentSince = silentSince;
    check.askedAt = now;
    m_check = check;
    armCheckLimit(now);
    m_askedAt = now;
    m_checkId = makeRequestId(ActionMethod::getIsInit);
    m_checkAskedAt = now;
    sendMessage(Action{ActionMethod::getIsInit, QJsonValue(), m_checkId}.toJsonText());
}

// Frozen once it has owed an answer for kFrozenAfterMs without a word, and
// the question has had its own limit.
void CoreService::armCheckLimit(qint64 now)
{
    const qint64 at = std::max(m_check->silentSince + kFrozenAfterMs, now + kCheckLimitMs);
    m_check->timer = TimerSource::current().singleShot(at - now, this, [this] { checkPassed(); });
}

void CoreService::checkPassed()
{
    const qint64 now = watchNow();
    if (!m_check) return;
    if (m_heard != m_check->mark || unreadInput()) {
        endCheck(true);
        return;
    }
    const qint64 silent = now - m_check->silentSince;
    Completer<bool> answered = m_check->answered;
    m_check.reset();
    m_frozen = true;
    ++m_frozenCount;
    log(QStringLiteral("the core sent nothing for ") + QString::number(silent) +
            QStringLiteral(" ms, not even to a check: it froze"),
        LogLevel::warning);
    Q_EMIT stoppedAnswering(silent);
    answered.complete(false);
}

void CoreService::endCheck(bool answered)
{
    if (!m_check) return;
    if (m_check->timer) m_check->timer->cancel();
    Completer<bool> outcome = m_check->answered;
    m_check.reset();
    // Alive: the calls still waiting are watched on, from now, and so is
    // a core watched when idle.
    if (answered && m_connection.isCompleted()) {
        m_heardAt = std::max(m_heardAt, watchNow());
        if (callsWaiting() || m_owed || m_watchIdle) watchSilence();
    }
    outcome.complete(answered);
}

QCoro::Task<bool> CoreService::checkAnswering()
{
    const std::weak_ptr<int> life = m_life;
    if (!m_connection.isCompleted()) co_return false;
    const qint64 now = watchNow();
    if (!m_check) {
        if (m_silenceTimer) m_silenceTimer->cancel();
        m_silenceTimer.reset();
        m_frozen = false;
        // Owed since its calls began, or from this question on.
        ask(callsWaiting() || m_owed ? std::max(m_heardAt, m_watchedSince) : now);
    }
    const Completer<bool> answered = m_check->answered;
    const std::optional<bool> outcome = co_await answered.wait();
    if (life.expired()) co_return false;
    co_return outcome.value_or(false);
}

QCoro::Task<std::optional<ActionResult>> CoreService::callCore(ActionMethod method, QJsonValue data,
                                                               std::optional<qint64> timeLimitMs)
{
    const std::weak_ptr<int> life = m_life;
    // A core that was stopped, died or never came up is not about to
    // connect: waiting for it would only hold the caller up.
    if (!m_connection.isCompleted() && m_coreGone) {
        const QString reason = m_processError.isEmpty() ? kCoreNotRunningText : m_processError;
        log(QStringLiteral("Invoke pre ") + enums::name(method) + QStringLiteral(" timeout ") + reason,
            LogLevel::error);
        co_return std::nullopt;
    }
    const auto device = co_await m_connection.wait(kConnectWaitMs);
    if (life.expired()) co_return std::nullopt;
    if (!device) {
        const QString reason = m_processError.isEmpty() ? kConnectTimeoutText : m_processError;
        log(QStringLiteral("Invoke pre ") + enums::name(method) + QStringLiteral(" timeout ") + reason,
            LogLevel::error);
        co_return std::nullopt;
    }
    co_return co_await invoke(method, data, timeLimitMs);
}

void CoreService::handleResult(const ActionResult &result)
{
    if (result.isEvent()) {
        try {
            if (!result.data.isObject()) json::typeMismatch(result.data, "Map<String, dynamic>");
            Q_EMIT eventReceived(CoreEvent::fromJson(result.data.toObject()));
        } catch (const json::JsonError &e) {
            log(e.message(), LogLevel::error);
            Q_EMIT lineDropped(e.message());
        }
        return;
    }
    if (!result.id) return;
    if (!m_checkId.isEmpty() && *result.id == m_checkId) {
        m_checkId.clear();
        Q_EMIT checkAnswered(watchNow() - m_checkAskedAt);
        return;
    }
    const auto it = m_pending.find(*result.id);
    if (it == m_pending.end() || it->slot.isCompleted()) return;
    if (!answerFitsMethod(it->method, result)) return;
    // Copy: completing resumes the caller, which may change the table.
    stopWaiting(*it);
    Completer<std::optional<ActionResult>> slot = it->slot;
    // Answered: the entry goes now, not at its drop time, or it would keep
    // the answer (a large profile's whole configuration) for minutes.
    m_pending.erase(it);
    slot.complete(result);
}

QCoro::Task<QString> CoreService::start()
{
    const std::weak_ptr<int> life = m_life;
    if (m_process) shutdown();
    // A copy: co_return moves from what it is given.
    if (!m_serverError.isEmpty()) {
        m_coreGone = true;
        co_return QString(m_serverError);
    }

    m_processError.clear();
    m_coreGone = false;
    const quint64 seq = ++m_startSeq;
    // The earlier core holds the mixed port and the TUN device until it is
    // gone: the new one starts only once it has been reaped.
    if (!m_ending.isEmpty()) {
        const Completer<bool> ended = m_ended;
        const std::optional<bool> gone = co_await ended.wait(kEndGraceMs + kKillWaitMs);
        if (life.expired()) co_return QStringLiteral("The core service was destroyed");
        if (seq != m_startSeq) co_return AppLocalizations().coreReplacedWhileStarting();
        if (!gone) {
            const QString why = AppLocalizations().corePreviousDidNotEnd();
            log(why, LogLevel::error);
            m_coreGone = true;
            if (!m_connection.isCompleted()) m_connection.failWaiters();
            co_return why;
        }
    }
    const QString corePath = coreEnvironment().corePath();
    if (!QFileInfo::exists(corePath)) {
        log(QStringLiteral("The core DovrinCore is missing: nothing at ") + corePath, LogLevel::error);
        const QString why = AppLocalizations().coreMissing(corePath);
        m_coreGone = true;
        if (!m_connection.isCompleted()) m_connection.failWaiters();
        co_return why;
    }
    auto *process = new QProcess(this);
    process->setProgram(corePath);
    process->setArguments({m_socketPath});
    connect(process, &QProcess::readyReadStandardOutput, process, [process] { process->readAllStandardOutput(); });
    connect(process, &QProcess::readyReadStandardError, this, [this, process] {
        const QString text = QString::fromUtf8(process->readAllStandardError());
        if (!text.isEmpty()) log(text, LogLevel::warning);
    });
    const auto failed = [this, process](const QString &why) {
        if (process != m_process || !m_processError.isEmpty()) return;
        m_processError = why;
        m_coreGone = true;
        // Nobody is coming: callers waiting for the connection stop waiting.
        if (!m_connection.isCompleted()) m_connection.failWaiters();
    };
    connect(process, &QProcess::errorOccurred, this, [process, failed](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            failed(AppLocalizations().coreCouldNotStart(process->errorString()));
    });
    connect(process, &QProcess::finished, this, [failed](int code, QProcess::ExitStatus status) {
        failed(status == QProcess::CrashExit ? AppLocalizations().coreCrashedBeforeConnecting()
                                             : AppLocalizations().coreExitedBeforeConnecting(code));
    });
    connect(process, &QProcess::started, this, [this, process] {
        const qint64 pid = process->processId();
        // Ended by the application's own thread too, should its event loop
        // not come to end it.
        ending::watchChild(pid);
        const auto forget = [pid] { ending::forgetChild(pid); };
        connect(process, &QProcess::finished, process, forget);
        connect(process, &QObject::destroyed, forget);
        Q_EMIT processStarted(pid);
    });
    m_process = process;
    process->start();

    const auto device = co_await m_connection.wait(kStartWaitMs);
    if (life.expired()) co_return QStringLiteral("The core service was destroyed");
    if (device && *device) co_return QString();
    if (process != m_process) co_return AppLocalizations().coreReplacedWhileStarting();
    const QString why = m_processError.isEmpty() ? AppLocalizations().coreDidNotConnect(kStartWaitMs / 1000)
                                                 : m_processError;
    log(why, LogLevel::error);
    stopProcess();
    m_coreGone = true;
    co_return why;
}

void CoreService::stopProcess()
{
    if (!m_process) return;
    QProcess *process = m_process;
    m_process = nullptr;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    if (m_ending.isEmpty()) m_ended = Completer<bool>();
    m_ending.append(process);
    connect(process, &QProcess::finished, this, [this, process] { processEnded(process); });
    process->terminate();
    // A stopped core (SIGSTOP) takes the request only once it goes on.
    if (const qint64 pid = process->processId(); pid > 0) ::kill(pid_t(pid), SIGCONT);
    // A core that ignores the request to end is killed.
    TimerSource::current().singleShot(kEndGraceMs, process, [process] { process->kill(); });
}

// Reaped: QProcess has collected the exit status, so the process is gone.
void CoreService::processEnded(QProcess *process)
{
    m_ending.removeAll(process);
    process->deleteLater();
    if (m_ending.isEmpty()) m_ended.complete(true);
}

bool CoreService::shutdown()
{
    m_coreGone = true;
    // A start still waiting for an earlier core to end launches nothing.
    ++m_startSeq;
    destroySocket();
    // Copies: completing resumes callers, which may start new calls.
    QList<Completer<std::optional<ActionResult>>> slots;
    for (auto &p : m_pending) {
        stopWaiting(p);
        slots.append(p.slot);
    }
    for (auto &slot : slots) slot.complete(std::nullopt);
    stopProcess();
    return true;
}

bool CoreService::destroy()
{
    if (m_server) disconnect(m_server, &QLocalServer::newConnection, this, &CoreService::acceptConnections);
    shutdown();
    if (m_server) {
        m_server->close();
        if (QFileInfo::exists(m_socketPath)) QFile::remove(m_socketPath);
        ending::removeFile(QFile::encodeName(m_socketPath).toStdString());
    }
    return true;
}

CoreService &coreService()
{
    static CoreService *service = [] {
        auto *s = new CoreService(QCoreApplication::instance());
        QObject::connect(s, &CoreService::eventReceived, s,
                         [](const CoreEvent &event) { coreEventManager().sendEvent(event); });
        return s;
    }();
    return *service;
}

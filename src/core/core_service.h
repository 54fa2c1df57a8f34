#pragma once
// The transport to the proxy core: a local socket server, the core process
// that connects back to it, the one live connection and the calls waiting
// for an answer. CoreHandlerInterface turns the transport into one typed
// operation per request method, each with its time limit and its value for
// "no answer".

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/completer.h"
#include "core/core_protocol.h"

class CoreLink;
class QLocalServer;
class QProcess;

// What text operations yield when the core never answered: a failure that
// callers see as an error, never the "" that means success. A mark callers
// compare against; the user reads readableCoreFailure of it.
inline const QString kCoreNoAnswer = QStringLiteral("core did not answer");
// The user's words for a failure a core operation gave back: the no-answer
// mark in the user's language; anything else (the core's own words) as it is.
QString readableCoreFailure(const QString &message);
// The data of the crash event the service raises itself when the core's
// connection ends: a mark for the code that reads the event, never shown.
inline const QString kCoreConnectionLost = QStringLiteral("socket done");
// A crash of the core as the user reads it: that it stopped unexpectedly,
// in the user's language, and the core's own words when it sent any.
QString readableCoreCrash(const QString &message);

class CoreHandlerInterface : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Waits up to 10 s for a connected core (none at once when no core is
    // running or starting), sends the request and waits up to the time
    // limit (180 s by default) for its answer; none otherwise.
    virtual QCoro::Task<std::optional<ActionResult>> callCore(ActionMethod method, QJsonValue data = {},
                                                              std::optional<qint64> timeLimitMs = std::nullopt) = 0;

    QCoro::Task<bool> init(InitParams params);
    QCoro::Task<bool> isInit();
    QCoro::Task<QString> setupConfig(SetupParams params);
    QCoro::Task<QString> updateConfig(UpdateParams params);
    // An error answer becomes an error result with the data's text form.
    QCoro::Task<Result<QJsonObject>> getConfig(QString path);
    QCoro::Task<QString> validateConfig(QString path);
    QCoro::Task<QJsonObject> getProxies();
    QCoro::Task<QString> changeProxy(ChangeProxyParams params);
    // JSON text of a Delay; value -1 when the core did not answer within 6 s.
    QCoro::Task<QString> asyncTestDelay(QString testUrl, QString proxyName);
    QCoro::Task<QString> getTraffic(bool onlyStatisticsProxy);
    QCoro::Task<QString> getTotalTraffic(bool onlyStatisticsProxy);
    // The text a traffic call (getTraffic or getTotalTraffic) was answered
    // with; none when the core did not answer, which the two above give as "".
    QCoro::Task<std::optional<QString>> trafficAnswer(ActionMethod method, bool onlyStatisticsProxy);
    void resetTraffic();
    QCoro::Task<bool> closeConnections();
    QCoro::Task<QString> getExternalProviders();
    QCoro::Task<QString> getExternalProvider(QString name);
    QCoro::Task<QString> updateGeoData(UpdateGeoDataParams params);
    void startLog();
    void stopLog();
    QCoro::Task<bool> startListener();
    // None when the core did not answer; startListener gives false then too.
    QCoro::Task<std::optional<bool>> startListenerAnswer();
    QCoro::Task<bool> stopListener();
    QCoro::Task<QString> deleteFile(QString path);

    static constexpr qint64 kDefaultTimeLimitMs = 180'000;
    static constexpr qint64 kDelayTimeLimitMs = 6'000;

private:
    void fireAndForget(ActionMethod method);
};

class CoreService : public CoreHandlerInterface {
    Q_OBJECT
public:
    // Binds the server at the environment's socket path right away.
    explicit CoreService(QObject *parent = nullptr);
    ~CoreService() override;

    static constexpr qint64 kConnectWaitMs = 10'000;
    static constexpr qint64 kStartWaitMs = 15'000;
    static constexpr qint64 kCleanUpDelayMs = 300;
    // A core asked to end (SIGTERM) is killed when it has not ended after
    // this; a start waits until every earlier core has ended and been
    // reaped, at most this long after the kill.
    static constexpr qint64 kEndGraceMs = 3'000;
    static constexpr qint64 kKillWaitMs = 2'000;
    // A core that has sent nothing for kSilenceMs while a call waits on it
    // (or after one ran out unanswered) is asked a cheap question,
    // "getIsInit", which any core answers at once, busy or not. Anything
    // heard from it within kCheckLimitMs shows it alive: its calls wait on,
    // up to their own limits, and it is asked again at the same pace.
    // Nothing means it froze (stoppedAnswering).
    static constexpr qint64 kSilenceMs = 5'000;
    static constexpr qint64 kCheckLimitMs = 5'000;
    // One rule, whoever asks (the watch of waiting calls, a start's check,
    // the watch of a running proxy): a core is frozen once it has owed an
    // answer this long without sending anything, and never before its
    // question has had kCheckLimitMs. A shorter pause is a pause.
    static constexpr qint64 kFrozenAfterMs = kSilenceMs + kCheckLimitMs;

    QCoro::Task<std::optional<ActionResult>> callCore(ActionMethod method, QJsonValue data = {},
                                                      std::optional<qint64> timeLimitMs = std::nullopt) override;
    // Sends without waiting for a connection first; none after the time limit.
    QCoro::Task<std::optional<ActionResult>> invoke(ActionMethod method, QJsonValue data = {},
                                                    std::optional<qint64> timeLimitMs = std::nullopt);
    // Writes the text and a line feed once a core is connected.
    void sendMessage(const QByteArray &text);
    // Routes one answer to its waiting call, or one event to eventReceived.
    void handleResult(const ActionResult &result);

    // Starts the core once every earlier one has ended and waits until it
    // connects: "" when it did, else why not (an earlier core did not end,
    // it exited, could not be started, or did not connect within 15 s).
    QCoro::Task<QString> start();
    QCoro::Task<QString> preload() { return start(); }
    // Drops the connection, completes every waiting call with none and
    // asks the core process to end (it is killed if it does not).
    bool shutdown();
    // Also closes the server and removes the socket file.
    bool destroy();

    bool isConnected() const { return m_connection.isCompleted(); }
    // A mark of what the core has sent so far; heardSince tells whether it
    // sent anything after the mark (read yet or still waiting to be read,
    // as after a long turn of the event loop) or a new connection came.
    quint64 outputMark() const { return m_heard; }
    bool heardSince(quint64 mark) const;
    // Asks the connected core the cheap question now, or joins the one
    // under way: true when it was heard within kCheckLimitMs; false when it
    // was not (stoppedAnswering has been emitted) or no core is connected.
    QCoro::Task<bool> checkAnswering();
    // The cheap question is under way, nothing heard since it was asked.
    bool isChecking() const { return m_check.has_value(); }
    // While on (the proxy runs), the connected core is asked the cheap
    // question whenever nothing else has been asked of it for kSilenceMs,
    // whether or not a call waits: a core nobody happens to ask is watched too.
    void setWatchedWhenIdle(bool on);
    // A call ran out its limit unanswered and the core has sent nothing since.
    bool owesAnswers() const { return m_owed; }
    // How many times a connected core was found frozen.
    int frozenCount() const { return m_frozenCount; }
    QString socketPath() const { return m_socketPath; }
    // Why the server could not be bound, "" when it was.
    QString serverError() const { return m_serverError; }
    qint64 corePid() const;
    int pendingCount() const { return int(m_pending.size()); }

    // Takes the device as the core's connection, replacing the current one.
    // The accepted socket of the started core comes through here; tests
    // attach any QIODevice. With takeOwnership the device is deleted when dropped.
    void attachConnection(QIODevice *device, bool takeOwnership);

Q_SIGNALS:
    void eventReceived(const CoreEvent &event);
    // A line from the core that could not be read.
    void lineDropped(const QString &reason);
    // A connection that was not the started core's and was closed.
    void peerRefused(qint64 pid);
    // A core process was launched.
    void processStarted(qint64 pid);
    // The connected core sent nothing for silentMs while a call waited on
    // it, not even to the cheap question: it froze. Nothing more is asked
    // of it until it is heard again or another core connects.
    void stoppedAnswering(qint64 silentMs);
    // The cheap question's own answer came, ms after it was asked.
    void checkAnswered(qint64 ms);

private:
    struct Pending {
        ActionMethod method;
        Completer<std::optional<ActionResult>> slot;
        // Steady-clock moments: the caller gets none at the first, the
        // entry goes at the second (a late answer still finds it before).
        qint64 timesOutAt = 0;
        qint64 dropsAt = 0;
        // Neither answered nor past its limit: the core owes it.
        bool waiting = true;
    };
    // The cheap question under way.
    struct Check {
        quint64 mark = 0;
        // Since when the core has been silent, and when it was asked.
        qint64 silentSince = 0;
        qint64 askedAt = 0;
        Completer<bool> answered;
        std::shared_ptr<TimerHandle> timer;
    };

    void initServer();
    void acceptConnections();
    void destroySocket();
    void stopProcess();
    void processEnded(QProcess *process);
    void log(const QString &text, LogLevel level) const;
    void watchDeadline(qint64 at, const QString &id);
    void armDeadlineTimer();
    void passDeadlines();
    void heard();
    qint64 watchNow();
    // The silence watch: armed while calls wait on a connected core.
    void watchSilence();
    void stopWaiting(Pending &pending);
    void armSilence(qint64 at);
    void silencePassed();
    bool callsWaiting() const;
    bool unreadInput() const;
    void ask(qint64 silentSince);
    void armCheckLimit(qint64 now);
    void checkPassed();
    void endCheck(bool answered);

    std::shared_ptr<int> m_life = std::make_shared<int>(0);
    QString m_socketPath;
    QString m_serverError;
    QLocalServer *m_server = nullptr;
    // Filled while a core is connected; waiting on it waits for a core.
    Completer<QIODevice *> m_connection;
    QPointer<QIODevice> m_device;
    bool m_ownsConnection = false;
    QPointer<CoreLink> m_link;
    quint64 m_heard = 0;
    // When the core was last heard (steady clock), and since when the
    // silence watch runs on the calls now waiting.
    qint64 m_heardAt = 0;
    qint64 m_watchedSince = 0;
    int m_waiting = 0;
    // When the core was last asked anything (a call or the question).
    qint64 m_askedAt = 0;
    bool m_watchIdle = false;
    const TimerSource *m_watchSource = nullptr;
    std::shared_ptr<TimerHandle> m_silenceTimer;
    std::optional<Check> m_check;
    // The last question asked, to time its own answer.
    QString m_checkId;
    qint64 m_checkAskedAt = 0;
    bool m_owed = false;
    // Found frozen: nothing more is asked until it is heard again.
    bool m_frozen = false;
    int m_frozenCount = 0;
    QHash<QString, Pending> m_pending;
    // One timer for the limits of every pending call, armed for the
    // earliest: a list test starts thousands of calls in one turn, and a
    // timer each made the event loop's timer list the bottleneck.
    std::multimap<qint64, QString> m_deadlines;
    std::shared_ptr<TimerHandle> m_deadlineTimer;
    qint64 m_deadlineTimerAt = 0;
    const TimerSource *m_deadlineSource = nullptr;
    QPointer<QProcess> m_process;
    QString m_processError;
    // Cores asked to end and not yet reaped; m_ended is completed when the
    // last of them is gone.
    QList<QProcess *> m_ending;
    Completer<bool> m_ended;
    // Counts starts and shutdowns: a start waiting for earlier cores to end
    // gives way to whatever came after it.
    quint64 m_startSeq = 0;
    // No core is running or starting: set by a shutdown and by a start
    // that failed, cleared when a start begins. Until the first start a
    // call still waits, since start-up brings the core up right after.
    bool m_coreGone = false;
};

// Whether the answer's data has the type its method expects; an answer
// that does not completes nothing and its call ends by its time limit.
bool answerFitsMethod(ActionMethod method, const ActionResult &answer);
// Whether a connection comes from the core: the process the service
// started, running as this user or as root (set-uid once authorised for TUN).
bool isCorePeer(qint64 startedPid, qint64 peerPid, quint32 peerUid, quint32 ourUid);
// "getProxies#" + microseconds since the epoch + eight random letters.
QString makeRequestId(ActionMethod method);

// The process-wide service; its events go to coreEventManager.
CoreService &coreService();

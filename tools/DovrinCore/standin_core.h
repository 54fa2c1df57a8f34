#pragma once
// The stand-in core: one connection to the application's socket, the
// loaded profile, and the scripted misbehaviours tests ask for.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QTimer;

#include "core/core_protocol.h"

// A profile's YAML (plain or scrambled) as JSON; throws std::runtime_error.
QJsonObject readProfileFile(const QString &path);

class StandinCore : public QObject {
    Q_OBJECT
public:
    explicit StandinCore(QString socketPath, QObject *parent = nullptr);
    void connectToApp();

private:
    struct Answer {
        QJsonObject line;
    };

    void attach(QLocalSocket *socket);
    void readLines();
    void handleRequest(const QJsonObject &request);
    void handleControl(const QString &id, const QJsonObject &command);
    void answer(ActionMethod method, const QString &id, const QJsonValue &data, ResultType code = ResultType::success);
    void answerOnWorker(ActionMethod method, const QString &id, const QJsonObject &data);
    void sendLine(const QJsonObject &line);
    void writeRaw(const QByteArray &bytes);
    void flood(int lines, int perSecond);
    void emitEvent(CoreEventType type, const QJsonValue &data);
    void log(const QString &text, const QString &level = QStringLiteral("info"));

    QJsonValue dispatch(ActionMethod method, const QJsonValue &data, ResultType &code, bool &deferred,
                        const QString &id);
    // Reads a profile or configuration on a worker, as a real core parses
    // one; then, back on this thread, done gets the result (or the error).
    void readOnWorker(const QString &method, const QString &path,
                      std::function<void(const QJsonObject &config, const QString &error)> done);
    void setupConfig(const QString &id, const QJsonObject &params);
    void indexConfig();
    QJsonObject proxies() const;
    QString groupNow(const QJsonObject &group) const;
    void testDelay(const QString &id, const QJsonObject &request);
    std::optional<std::pair<QString, int>> serverOf(const QString &name, int depth = 0) const;
    // Reads started per method (setupConfig, getConfig, validateConfig).
    QHash<QString, int> m_reads;
    // While held, reads wait to start until "releaseReads".
    bool m_readsHeld = false;
    QList<std::function<void()>> m_heldReads;
    // Proxies and groups by name, for the delay test of thousands.
    QHash<QString, std::pair<QString, int>> m_servers;
    QHash<QString, QJsonObject> m_groups;
    QJsonObject providerJson(const QJsonObject &provider) const;
    void setFlood(int linesPerSecond);
    void floodTick();
    void downloadGeo(const QString &id, const QString &url, const QString &fileName);

    QString m_socketPath;
    QPointer<QLocalSocket> m_socket;
    QByteArray m_buffer;

    // State of the core.
    bool m_init = false;
    QString m_homeDir;
    QJsonObject m_config;
    QHash<QString, QString> m_selected;
    QString m_testUrl;
    bool m_listening = false;
    bool m_logging = false;
    double m_up = 0, m_down = 0, m_totalUp = 0, m_totalDown = 0;
    int m_tick = 0;
    QJsonObject m_fixedDelays;
    bool m_hasFixedDelays = false;
    QHash<QString, int> m_lastDelay;

    // Script.
    QSet<QString> m_silenced;
    // When set, every method but these is left unanswered.
    std::optional<QSet<QString>> m_answersOnly;
    QHash<QString, QJsonValue> m_failures;
    // How many more times a failure is answered before it ends; none: for good.
    QHash<QString, int> m_failTimes;
    QHash<QString, QJsonValue> m_wrong;
    QHash<QString, int> m_late;
    int m_holdCount = 0;
    QList<QJsonObject> m_held;
    // Busy: the answer to the next request of m_busyOn is held until
    // "release"; every other request is answered, events and logs flow.
    QString m_busyOn;
    QString m_holdingId;
    std::optional<QJsonObject> m_heldAnswer;
    // Frozen: at the next request of m_freezeAt the process stops itself
    // (SIGSTOP), as a core that hangs: nothing is read or sent any more.
    QString m_freezeAt;
    void freeze(const QString &at);
    // Ends only when killed: ignores SIGTERM and outlives its connection.
    bool m_stubborn = false;

    // Log flood: lines a second while logging is on.
    int m_floodRate = 0;
    double m_floodDue = 0;
    qint64 m_floodSeq = 0;
    qint64 m_floodLastMs = 0;
    QTimer *m_floodTimer = nullptr;
    QNetworkAccessManager *m_network = nullptr;
};

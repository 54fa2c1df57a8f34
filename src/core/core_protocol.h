#pragma once
// The messages exchanged with the proxy core over its socket: one compact
// JSON object per line, UTF-8, ending in "\n". Requests carry a method, an
// argument and an id; answers echo the id; events carry an empty id.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <variant>

#include "common/json.h"
#include "enum/enums.h"
#include "models/result.h"

// Longest run of work on the core's input in one turn of the event loop, for
// each of its two steps: the link decoding lines, then the event manager
// delivering them. One after the other they take at most twice this of a
// turn, so paints and timers run between the slices of a flood.
inline constexpr qint64 kCoreInputSliceMs = 4;

DOVRIN_ENUM(ActionMethod, message, initClash, getIsInit, forceGc, shutdown, validateConfig, updateConfig, getConfig,
            getProxies, changeProxy, getTraffic, getTotalTraffic, resetTraffic, asyncTestDelay, getConnections,
            closeConnections, resetConnections, closeConnection, getExternalProviders, getExternalProvider,
            updateGeoData, updateExternalProvider, sideLoadExternalProvider, startLog, stopLog, startListener,
            stopListener, getCountryCode, getMemory, crash, setupConfig, deleteFile, setState, startTun, stopTun,
            getRunTime, updateDns, getAndroidVpnOptions, getCurrentProfileName)

DOVRIN_ENUM(CoreEventType, log, delay, request, loaded, crash)

// A request to the core.
struct Action {
    ActionMethod method = ActionMethod::message;
    QJsonValue data; // null, a string (parameter records travel as JSON text) or a bool
    QString id;
    bool operator==(const Action &) const = default;
    // {"method":...,"data":...,"id":...} in that order, compact, no newline.
    QByteArray toJsonText() const;
    QString toString() const;
};

// An answer or an event from the core.
struct ActionResult {
    ActionMethod method = ActionMethod::message;
    QJsonValue data;
    std::optional<QString> id;
    ResultType code = ResultType::success;
    bool operator==(const ActionResult &) const = default;

    // Throws json::JsonError when "method" or "code" cannot be decoded.
    static ActionResult fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    QString toString() const;

    // An empty id marks an event; an absent id is neither event nor answer.
    bool isEvent() const { return id.has_value() && id->isEmpty(); }
    // Success carries the data; an error carries the data's text form.
    Result<QJsonValue> toResult() const;
};

// An event, carried as the "data" object of an ActionResult with an empty id.
struct CoreEvent {
    CoreEventType type = CoreEventType::log;
    QJsonValue data;
    bool operator==(const CoreEvent &) const = default;

    static CoreEvent fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    QString toString() const;
};

// The text form of any JSON value: strings as they are, the rest as compact JSON.
QString jsonValueText(const QJsonValue &v);
// Compact JSON text of a value, non-ASCII written as UTF-8.
QByteArray jsonText(const QJsonValue &v);
// Compact JSON text of an object with its keys in the given order.
QByteArray orderedJsonText(const QList<std::pair<QString, QJsonValue>> &fields);

// Parameter records: each is written as its JSON text inside the request's "data".

struct InitParams {
    QString homeDir;
    int version = 0;
    bool operator==(const InitParams &) const = default;
    QByteArray toJsonText() const;
};

struct SetupParams {
    QMap<QString, QString> selectedMap;
    QString testUrl;
    bool operator==(const SetupParams &) const = default;
    QByteArray toJsonText() const;
};

// The part of the configuration the core can change while running. The TUN
// settings travel in their own JSON form.
struct UpdateParams {
    QJsonObject tun;
    int mixedPort = 7890;
    bool allowLan = false;
    FindProcessMode findProcessMode = FindProcessMode::off;
    Mode mode = Mode::rule;
    LogLevel logLevel = LogLevel::error;
    bool ipv6 = false;
    bool tcpConcurrent = true;
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    bool unifiedDelay = true;
    bool operator==(const UpdateParams &) const = default;
    QByteArray toJsonText() const;
    [[nodiscard]] UpdateParams withTun(const QJsonObject &newTun) const
    {
        UpdateParams copy = *this;
        copy.tun = newTun;
        return copy;
    }
};

struct ChangeProxyParams {
    QString groupName;
    QString proxyName;
    bool operator==(const ChangeProxyParams &) const = default;
    QByteArray toJsonText() const;
};

struct UpdateGeoDataParams {
    QString geoType;
    QString geoName;
    bool operator==(const UpdateGeoDataParams &) const = default;
    QByteArray toJsonText() const;
};

// The argument of "asyncTestDelay"; the core gives up after 5000 ms.
QByteArray delayRequestText(const QString &proxyName, const QString &testUrl);

// Decoding of one received line (without its line break).
using DecodedLine = std::variant<ActionResult, QString>; // the record, or why it was dropped
DecodedLine decodeLine(const QByteArray &line);

// Cuts a byte stream into lines at "\n", "\r\n" or a lone "\r", also when
// the two bytes of "\r\n" arrive in different reads.
class LineSplitter {
public:
    QList<QByteArray> feed(const QByteArray &chunk);
    // End of input: the unfinished last line, if any.
    std::optional<QByteArray> finish();

private:
    QByteArray m_buffer;
    bool m_skipLf = false;
};

/*
 * Writes requests to the core as compact JSON text and reads its lines back. On the way out,
 * Action and the parameter records list their fields to orderedJsonText, which writes each value
 * through jsonText. On the way in, LineSplitter cuts the byte stream into lines, keeping an
 * unfinished one between calls, and decodeLine makes each line an ActionResult or a text that says
 * why it was dropped. The fromJson methods report bad input by throwing json::JsonError, which
 * decodeLine turns into such a text.
 */
#include "core/core_protocol.h"

#include <QJsonArray>
#include <algorithm>
#include <QJsonDocument>
#include <QStringDecoder>

namespace {

// Plain printable ASCII needs no escape: the text between quotes is the
// string itself, as Qt's writer would give it.
bool plainAscii(const QString &s)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        // Quotes, backslashes and control characters need escapes. From 0x80 up, the Latin-1 that
        // jsonText writes is no longer UTF-8: é is the one byte E9 in the first and C3 A9 in the
        // second.
        if (u < 0x20 || u >= 0x80 || u == u'"' || u == u'\\') return false;
    }
    return true;
}

} // namespace

QByteArray jsonText(const QJsonValue &v)
{
    // Every call writes its keys, its id and often a null: these skip the
    // document round trip, which cost more than the socket.
    if (v.isNull()) return QByteArrayLiteral("null");
    if (v.isString()) {
        const QString s = v.toString();
        if (plainAscii(s)) {
            QByteArray out;
            out.reserve(s.size() + 2);
            out += '"';
            out += s.toLatin1();
            out += '"';
            return out;
        }
    }
    // QJsonDocument only holds arrays and objects: wrap and cut the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    // For the number 5 the wrapped text is [5]: three bytes, of which the one in the middle is
    // kept.
    return wrapped.mid(1, wrapped.size() - 2);
}

QString jsonValueText(const QJsonValue &v)
{
    if (v.isString()) return v.toString();
    return QString::fromUtf8(jsonText(v));
}

// A QJsonObject sorts its keys; joining the text by hand keeps the fields in the order listed.
// Keys are not checked for duplicates.
QByteArray orderedJsonText(const QList<std::pair<QString, QJsonValue>> &fields)
{
    QByteArray out = "{";
    bool first = true;
    for (const auto &[key, value] : fields) {
        if (!first) out += ',';
        first = false;
        out += jsonText(key);
        out += ':';
        out += jsonText(value);
    }
    out += '}';
    return out;
}

QByteArray Action::toJsonText() const
{
    // An undefined value is written as null, so the data key is there in each request.
    return orderedJsonText({{QStringLiteral("method"), enums::name(method)},
                            {QStringLiteral("data"), data.isUndefined() ? QJsonValue() : data},
                            {QStringLiteral("id"), id}});
}

QString Action::toString() const
{
    return QStringLiteral("Action(method: ") + enums::text(method) + QStringLiteral(", data: ") +
           jsonValueText(data) + QStringLiteral(", id: ") + id + QLatin1Char(')');
}

ActionResult ActionResult::fromJson(const QJsonObject &o)
{
    ActionResult r;
    const QJsonValue method = o.value(QStringLiteral("method"));
    if (!method.isString()) json::typeMismatch(method, "String");
    const auto m = enums::fromName<ActionMethod>(method.toString());
    if (!m) throw json::JsonError(enums::unsupportedMessage<ActionMethod>(method.toString()));
    r.method = *m;
    r.data = o.value(QStringLiteral("data"));
    if (r.data.isUndefined()) r.data = QJsonValue();
    r.id = json::readField<std::optional<QString>>(o, QStringLiteral("id"), std::nullopt);
    const QJsonValue code = o.value(QStringLiteral("code"));
    // A missing or null code counts as success. Otherwise only the numbers 0 and -1 pass: 7
    // throws, and so does the string "0".
    if (code.isNull() || code.isUndefined()) {
        r.code = ResultType::success;
    } else if (code.isDouble() && code.toDouble() == 0) {
        r.code = ResultType::success;
    } else if (code.isDouble() && code.toDouble() == -1) {
        r.code = ResultType::error;
    } else {
        throw json::JsonError(QLatin1Char('`') + jsonValueText(code) +
                              QStringLiteral("` is not one of the supported values: 0, -1"));
    }
    return r;
}

QJsonObject ActionResult::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("method"), enums::name(method));
    o.insert(QStringLiteral("data"), data);
    o.insert(QStringLiteral("id"), id ? QJsonValue(*id) : QJsonValue());
    o.insert(QStringLiteral("code"), code == ResultType::success ? 0 : -1);
    return o;
}

QString ActionResult::toString() const
{
    return QStringLiteral("ActionResult(method: ") + enums::text(method) + QStringLiteral(", data: ") +
           jsonValueText(data) + QStringLiteral(", id: ") + id.value_or(QStringLiteral("null")) +
           QStringLiteral(", code: ") + enums::text(code) + QLatin1Char(')');
}

Result<QJsonValue> ActionResult::toResult() const
{
    if (code == ResultType::success) return Result<QJsonValue>::success(data);
    // The error's message is the data: a string as it stands, an object as its JSON text.
    return Result<QJsonValue>::error(jsonValueText(data));
}

CoreEvent CoreEvent::fromJson(const QJsonObject &o)
{
    CoreEvent e;
    // The log default never gets out: the check that follows throws when the type is absent or
    // null.
    e.type = json::readField<CoreEventType>(o, QStringLiteral("type"), CoreEventType::log);
    if (!o.contains(QStringLiteral("type")) || o.value(QStringLiteral("type")).isNull())
        throw json::JsonError(QStringLiteral("Missing required key `type`"));
    e.data = o.value(QStringLiteral("data"));
    if (e.data.isUndefined()) e.data = QJsonValue();
    return e;
}

QJsonObject CoreEvent::toJson() const
{
    return QJsonObject{{QStringLiteral("type"), enums::name(type)}, {QStringLiteral("data"), data}};
}

QString CoreEvent::toString() const
{
    return QStringLiteral("CoreEvent(type: ") + enums::text(type) + QStringLiteral(", data: ") + jsonValueText(data) +
           QLatin1Char(')');
}

QByteArray InitParams::toJsonText() const
{
    return orderedJsonText({{QStringLiteral("home-dir"), homeDir}, {QStringLiteral("version"), version}});
}

QByteArray SetupParams::toJsonText() const
{
    QJsonObject selected;
    // A nested object, so its names come out in key order; an empty map gives {}.
    for (auto it = selectedMap.begin(); it != selectedMap.end(); ++it) selected.insert(it.key(), it.value());
    return orderedJsonText({{QStringLiteral("selected-map"), selected}, {QStringLiteral("test-url"), testUrl}});
}

QByteArray UpdateParams::toJsonText() const
{
    return orderedJsonText({
        {QStringLiteral("tun"), tun},
        {QStringLiteral("mixed-port"), mixedPort},
        {QStringLiteral("allow-lan"), allowLan},
        {QStringLiteral("find-process-mode"), enums::stored(findProcessMode)},
        {QStringLiteral("mode"), enums::stored(mode)},
        {QStringLiteral("log-level"), enums::stored(logLevel)},
        {QStringLiteral("ipv6"), ipv6},
        {QStringLiteral("tcp-concurrent"), tcpConcurrent},
        {QStringLiteral("external-controller"), enums::stored(externalController)},
        {QStringLiteral("unified-delay"), unifiedDelay},
    });
}

QByteArray ChangeProxyParams::toJsonText() const
{
    return orderedJsonText({{QStringLiteral("group-name"), groupName}, {QStringLiteral("proxy-name"), proxyName}});
}

QByteArray UpdateGeoDataParams::toJsonText() const
{
    return orderedJsonText({{QStringLiteral("geo-type"), geoType}, {QStringLiteral("geo-name"), geoName}});
}

QByteArray delayRequestText(const QString &proxyName, const QString &testUrl)
{
    // The timeout is fixed here; callers choose only the proxy and the address.
    return orderedJsonText({{QStringLiteral("proxy-name"), proxyName},
                            {QStringLiteral("timeout"), 5000},
                            {QStringLiteral("test-url"), testUrl}});
}

// Uses nothing but its argument, so CoreLink can run it on a worker thread for long lines.
// Failures to read come back as text and not as an exception.
DecodedLine decodeLine(const QByteArray &line)
{
    // Checked in place: a large configuration's line is tens of megabytes,
    // and a decoded copy of it would be twice that again.
    if (!QUtf8StringView(line).isValidUtf8()) return QStringLiteral("malformed UTF-8 on the core socket");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError) return QStringLiteral("bad line from the core: ") + error.errorString();
    if (!doc.isObject()) return QStringLiteral("bad line from the core: not a JSON object");
    try {
        ActionResult r = ActionResult::fromJson(doc.object());
        if (r.isEvent()) {
            // An event whose kind is unknown is dropped like any bad line.
            if (!r.data.isObject()) return QStringLiteral("bad event from the core: data is not an object");
            // Called for its check alone: the event is discarded, but a missing or unknown type
            // throws and lands in the catch below.
            CoreEvent::fromJson(r.data.toObject());
        }
        return r;
    } catch (const json::JsonError &e) {
        return QStringLiteral("bad line from the core: ") + e.message();
    }
}

// Grows the buffer through reserve(), which reallocates in place (a large
// block is remapped, not copied); append() on a full buffer copies the whole
// line so far into a new block, tens of megabytes for a large configuration.
static void appendTo(QByteArray &buffer, const char *data, qsizetype size)
{
    if (size <= 0) return;
    // At least doubles, so a line that comes in many chunks needs few growth steps. With 90 of 100
    // bytes used, 20 more reserve 200, and 500 more reserve 590.
    if (buffer.size() + size > buffer.capacity()) buffer.reserve(std::max(buffer.capacity() * 2, buffer.size() + size));
    buffer.append(data, size);
}

// Returns the lines that end in this chunk, without their line ends, and keeps the rest. \n, \r
// and \r\n each end a line; two ends in a row give an empty line.
QList<QByteArray> LineSplitter::feed(const QByteArray &chunk)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    // The last chunk ended in \r, whose line is already out: a \n that starts this one is its
    // second half, not an empty line. An empty chunk leaves the flag for the next.
    if (m_skipLf && !chunk.isEmpty()) {
        if (chunk.front() == '\n') start = 1;
        m_skipLf = false;
    }
    for (qsizetype i = start; i < chunk.size(); ++i) {
        const char c = chunk.at(i);
        if (c != '\n' && c != '\r') continue;
        appendTo(m_buffer, chunk.constData() + start, i - start);
        lines.append(std::exchange(m_buffer, {}));
        if (c == '\r') {
            if (i + 1 < chunk.size()) {
                // Steps over the \n of a pair: in a\r\nb, i goes from 1 to 2 and start becomes 3,
                // at b.
                if (chunk.at(i + 1) == '\n') ++i;
            } else {
                m_skipLf = true;
            }
        }
        start = i + 1;
    }
    // What follows the last line end waits here for the next feed or for finish; after a chunk
    // that ends a line it is nothing.
    appendTo(m_buffer, chunk.constData() + start, chunk.size() - start);
    return lines;
}

// Hands out a last line that had no line end, or none if nothing is waiting. Buffer and flag are
// both reset, so nothing carries over into a later feed.
std::optional<QByteArray> LineSplitter::finish()
{
    m_skipLf = false;
    if (m_buffer.isEmpty()) return std::nullopt;
    return std::exchange(m_buffer, {});
}

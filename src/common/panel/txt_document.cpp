/*
 * Fetches a JSON document stored in DNS TXT records by asking two DNS-over-HTTPS resolvers at
 * once. lookupDocument builds both addresses and races two lookupOne tasks; each sends its request
 * through the caller's Sender, then passes the reply through replyObject, joinTxtAnswers and
 * decodeDocument. A failure at any of these steps becomes nullopt with no reason kept, so the
 * other resolver can still win.
 */
#include "common/panel/txt_document.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include "common/panel/panel_settings.h"

namespace txtdoc {

std::optional<QString> tryBase64Decode(const QString &text)
{
    const QByteArray raw = text.trimmed().toLatin1();
    // Padding is required: "e30=" has four characters and decodes to "{}", while "e30" stops here.
    if (raw.isEmpty() || raw.size() % 4 != 0) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    // With no state kept between calls, a sequence cut off at the end counts as an error instead
    // of waiting for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = utf8.decode(*decoded);
    if (utf8.hasError()) return std::nullopt;
    return out;
}

std::optional<QJsonObject> decodeDocument(const QJsonValue &value)
{
    if (value.isObject()) return value.toObject();
    QString text;
    if (value.isString()) {
        text = value.toString();
    } else if (value.isArray()) {
        text = QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    } else {
        return std::nullopt;
    }
    const std::optional<QString> decoded = tryBase64Decode(text);
    QJsonParseError error;
    // "eyJhIjoxfQ==" decodes to {"a":1}. Plain JSON contains a brace, which is not in the Base64
    // alphabet, so it fails to decode and is parsed as it stands.
    const QJsonDocument doc = QJsonDocument::fromJson((decoded ? *decoded : text).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

QString stripScheme(const QString &name)
{
    if (name.startsWith(QLatin1String("https://"))) return name.mid(8);
    if (name.startsWith(QLatin1String("http://"))) return name.mid(7);
    return name;
}

QString queryUrl(const QString &host, const QString &path, const QString &name)
{
    return host + path + QStringLiteral("?name=") + name + QStringLiteral("&type=TXT");
}

std::optional<QJsonObject> replyObject(const HttpResponse &response)
{
    const QJsonValue data = response.data();
    if (data.isObject()) return data.toObject();
    if (data.isString()) {
        const QJsonDocument doc = QJsonDocument::fromJson(data.toString().toUtf8());
        if (doc.isObject()) return doc.object();
    }
    return std::nullopt;
}

std::optional<QString> joinTxtAnswers(const QJsonObject &body, bool lowerCaseKeys)
{
    QJsonValue list = body.value(QLatin1String("Answer"));
    // Only a missing "Answer" falls back; one that is null or of another type does not.
    if (lowerCaseKeys && list.isUndefined()) list = body.value(QLatin1String("answer"));
    if (!list.isArray() || list.toArray().isEmpty()) return std::nullopt;
    QString joined;
    for (const QJsonValue &answer : list.toArray()) {
        // A malformed entry voids the whole list, since skipping it would leave a gap in the
        // document.
        if (!answer.isObject()) return std::nullopt;
        const QJsonObject a = answer.toObject();
        const QJsonValue type = a.value(QLatin1String("type"));
        // Resolvers also list the aliases (type 5) they followed on the way to the text.
        if (!type.isDouble() || type.toDouble() != 16) continue;
        const QJsonValue data = a.value(QLatin1String("data"));
        if (!data.isString()) return std::nullopt;
        QString chunk = data.toString();
        // A long record arrives as several quoted strings: "eyJh" "Ijox" becomes eyJhIjox. Plain
        // JSON would lose the quotes around its keys here, so a document with keys has to be
        // Base64.
        chunk.remove(QLatin1Char('"'));
        chunk.remove(QLatin1Char(' '));
        joined += chunk;
    }
    if (joined.isEmpty()) return std::nullopt;
    return joined;
}

namespace {
// The parameters are taken by value so that the coroutine owns them across its suspension.
QCoro::Task<std::optional<QJsonObject>> lookupOne(QString url, bool dnsJsonHeader, Sender sender)
{
    HttpRequest request;
    request.path = url;
    request.acceptAllStatuses = true;
    if (dnsJsonHeader) request.setHeader("accept", "application/dns-json");
    const HttpResult result = co_await sender(std::move(request));
    if (!result.ok() || result.response->status != 200) co_return std::nullopt;
    const auto body = replyObject(*result.response);
    if (!body) co_return std::nullopt;
    const QJsonValue status = body->value(QLatin1String("Status"));
    // DNS status 0 means no error; a name that does not exist gives 3.
    if (!status.isDouble() || status.toDouble() != 0) co_return std::nullopt;
    const auto joined = joinTxtAnswers(*body, false);
    if (!joined) co_return std::nullopt;
    co_return decodeDocument(*joined);
}
} // namespace

QCoro::Task<std::optional<QJsonObject>> lookupDocument(QString name, Sender sender, bool acceptHeaderOnBoth)
{
    const QString bare = stripScheme(name);
    const PanelSettings &s = panelSettings();
    std::vector<QCoro::Task<std::optional<QJsonObject>>> lookups;
    lookups.push_back(lookupOne(queryUrl(s.aliDnsHost, QStringLiteral("/resolve"), bare), acceptHeaderOnBoth, sender));
    // The Cloudflare lookup sends the accept header whatever the flag says; the flag only decides
    // for the Alibaba one.
    lookups.push_back(lookupOne(queryUrl(s.cloudflareDnsHost, QStringLiteral("/dns-query"), bare), true, sender));
    co_return co_await firstValue(std::move(lookups));
}

} // namespace txtdoc

#pragma once
// Documents published at an address or in DNS TXT records (the remote
// configuration, the update manifest, the more-links list): Base64 of JSON
// or plain JSON, and the DNS-over-HTTPS JSON answers that carry them.

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/panel/http_client.h"

namespace txtdoc {

// Trimmed, strict standard Base64, then strict UTF-8.
std::optional<QString> tryBase64Decode(const QString &text);
// An object stays as it is; other values are printed as JSON first. Base64
// that decodes is taken as JSON with no second try of the raw text.
std::optional<QJsonObject> decodeDocument(const QJsonValue &value);
// "https://x" and "http://x" lose their scheme.
QString stripScheme(const QString &name);
// resolver host + path + "?name=<name>&type=TXT", the name as given.
QString queryUrl(const QString &host, const QString &path, const QString &name);
// The reply as a JSON object: parsed when it came as text.
std::optional<QJsonObject> replyObject(const HttpResponse &response);
// The TXT strings of type-16 answers joined, with every quote and space
// removed; nullopt when there is no list, or it is empty, or the result is.
// lowerCaseKeys also accepts "answer".
std::optional<QString> joinTxtAnswers(const QJsonObject &body, bool lowerCaseKeys);

using Sender = std::function<QCoro::Task<HttpResult>(HttpRequest)>;
// The Alibaba and Cloudflare lookups raced; the first document wins.
QCoro::Task<std::optional<QJsonObject>> lookupDocument(QString name, Sender sender, bool acceptHeaderOnBoth);

// Settles on the first task that gives a value; nullopt once every task
// has ended without one. Late results are dropped.
template <class T>
QCoro::Task<std::optional<T>> firstValue(std::vector<QCoro::Task<std::optional<T>>> tasks);

} // namespace txtdoc

#include "common/panel/race.h"

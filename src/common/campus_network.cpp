/*
 * Turns host lines, or the server names of a profile, into a map from name to address, and merges
 * that map into a hosts table in a way that can be undone. Names come from a text scan or from
 * parsed JSON, and both routes go through cleanServerString and appendOnce. buildHostsFromDomains
 * resolves them in groups with queryDomainIP, which races the HTTPS resolvers and turns to
 * systemLookup when none gives an address. addPins records what each new entry replaced,
 * removePins works from that record, and the two JSON functions write and read it.
 */
#include "common/campus_network.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>
#include <memory>
#include <vector>

#include "common/completer.h"
#include "common/panel/cancel_token.h"
#include "common/panel/http_client.h"
#include "common/panel/panel_settings.h"
#include "common/panel/race.h"

namespace campus {

namespace {

const QRegularExpression &dottedIpv4()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3}\\.){3}\\d{1,3}$"));
    return re;
}

void appendOnce(QStringList &out, const QString &name)
{
    if (!name.isEmpty() && !isIPAddress(name) && !out.contains(name)) out.append(name);
}

// Takes what follows the first marker and leaves most of the trimming to cleanServerString. From
// "- {name: a, server: h1, port: 443}" it returns "h1, port: 443}", which the caller then cuts to
// h1. The plain marker cannot match a quoted key, because there a quote stands between the word
// and the colon.
std::optional<QString> serverValue(const QString &trimmed)
{
    static const QString plain = QStringLiteral("server:");
    static const QString doubleQuoted = QStringLiteral("\"server\":");
    static const QString singleQuoted = QStringLiteral("'server':");
    static const QString assigned = QStringLiteral("server =");
    if (trimmed.contains(plain)) {
        const QStringList pieces = trimmed.split(plain);
        if (pieces.size() >= 2) return pieces[1].trimmed();
        return std::nullopt;
    }
    if (trimmed.contains(doubleQuoted) || trimmed.contains(singleQuoted)) {
        const QStringList pieces = trimmed.split(trimmed.contains(doubleQuoted) ? doubleQuoted : singleQuoted);
        if (pieces.size() < 2) return std::nullopt;
        QString v = pieces[1].trimmed();
        // Quotes come off here only when they enclose the whole rest of the line. For {"server":
        // "h1", "port": 1} the rest ends in a brace, so the quotes stay, the comma and brace are
        // dropped, and cleanServerString later takes h1 from the first quoted pair.
        if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            v = v.mid(1, v.size() - 2);
        else if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
            v = v.mid(1, v.size() - 2);
        v.remove(QLatin1Char(','));
        v.remove(QLatin1Char('}'));
        v = v.trimmed();
        if (v.isEmpty()) return std::nullopt;
        return v;
    }
    if (trimmed.contains(assigned)) {
        const QStringList pieces = trimmed.split(assigned);
        if (pieces.size() >= 2) return pieces[1].trimmed();
    }
    return std::nullopt;
}

// Created on first use and kept: the lookups of every group share its
// connections.
HttpClient &queryClient()
{
    static QPointer<HttpClient> client;
    // The client belongs to the application object and is deleted with it. The QPointer then turns
    // null, so a later call makes a new client instead of using a dangling one.
    if (!client) {
        client = new HttpClient(QCoreApplication::instance());
        client->setTimeouts(kQueryTimeoutMs, kQueryTimeoutMs, kQueryTimeoutMs);
        client->setDeadline(kQueryDeadlineMs);
        client->setSizeCap(kMaxAnswerBytes, HttpClient::SizeMeasure::bytes, QStringLiteral("DNS answer too large"));
        client->setMaxRedirects(kMaxRedirects);
    }
    return *client;
}

// The arguments are taken by value because the coroutine is suspended during the request and must
// own them: a reference to the caller's loop variable would not last that long.
QCoro::Task<std::optional<QString>> queryResolver(QString url, QString domain, std::shared_ptr<CancelToken> token)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("name"), domain);
    query.addQueryItem(QStringLiteral("type"), QStringLiteral("A"));
    HttpRequest request;
    request.path = url + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
    request.acceptAllStatuses = true;
    request.setHeader("accept", "application/dns-json");
    request.cancelToken = token;
    const HttpResult result = co_await queryClient().send(std::move(request));
    // The token is looked at again after the wait, since another resolver may have won the race in
    // the meantime. A failed request counts as no answer and not as an error.
    if (token->isCancelled() || !result.ok()) co_return std::nullopt;
    co_return answerAddress(result.response->status, result.response->body);
}

} // namespace

bool isIpLiteral(const QString &text)
{
    if (text.isEmpty() || text.contains(QLatin1Char('%'))) return false;
    QHostAddress address;
    if (!address.setAddress(text)) return false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) return dottedIpv4().match(text).hasMatch();
    return address.protocol() == QAbstractSocket::IPv6Protocol;
}

HostMap parseHostLines(const QStringList &lines)
{
    HostMap out;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty()) continue;
        const QStringList pieces = line.split(QLatin1Char(' '));
        // The line is split untrimmed, so a leading blank or a double space adds an empty piece
        // and the line is skipped: "a  b" gives three pieces.
        if (pieces.size() != 2 || pieces[1].isEmpty()) continue;
        // The core's hosts table takes addresses only.
        if (!isIpLiteral(pieces[0])) continue;
        // The order turns round here: the line has the address first, while the map is keyed by
        // the domain.
        out.insert(pieces[1], pieces[0]);
    }
    return out;
}

bool isIPAddress(const QString &name)
{
    if (dottedIpv4().match(name).hasMatch()) return true;
    return name.contains(QLatin1Char(':')) && name.size() > 2;
}

QString cleanServerString(const QString &text)
{
    const QString t = text.trimmed();
    for (QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
        // Quotes are handled before the separators, so a blank, comma or # inside them does not
        // cut the value. Without a closing quote the text is returned as it is.
        if (!t.startsWith(quote)) continue;
        const qsizetype end = t.indexOf(quote, 1);
        if (end < 0) return t;
        return t.mid(1, end - 1).trimmed();
    }
    // The earliest separator wins, whichever kind it is. In "h1, port: 443}" the comma is at 2 and
    // the blank at 3, so the cut falls at 2 and leaves h1.
    qsizetype cut = -1;
    for (QChar stop : {QLatin1Char(' '), QLatin1Char(','), QLatin1Char('#')}) {
        const qsizetype at = t.indexOf(stop);
        if (at > 0 && (cut < 0 || at < cut)) cut = at;
    }
    return (cut < 0 ? t : t.left(cut)).trimmed();
}

QStringList parseDomainsFromYaml(const QString &text)
{
    QStringList out;
    // Set by a proxies or proxy header and not cleared again, because the loop ends with the
    // section. Given "proxies:", "- {name: a, server: h1}", "proxy-groups:" and "rules:", the scan
    // collects h1, passes the groups line and stops at the rules line.
    bool inSection = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        const QString lower = trimmed.toLower();
        if (trimmed.startsWith(QLatin1String("proxies:")) || lower.startsWith(QLatin1String("proxy:"))) {
            inSection = true;
            continue;
        }
        // A new top-level key ends the section; proxy-groups and
        // proxy-providers keep it open.
        if (inSection && !trimmed.isEmpty() && !line.startsWith(QLatin1Char(' ')) && !line.startsWith(QLatin1Char('\t'))
            && !trimmed.startsWith(QLatin1Char('#')) && !trimmed.startsWith(QLatin1Char('-'))
            && trimmed.contains(QLatin1Char(':')) && !lower.startsWith(QLatin1String("proxy")))
            break;
        if (!inSection) continue;
        const std::optional<QString> value = serverValue(trimmed);
        if (value && !value->isEmpty()) appendOnce(out, cleanServerString(*value));
    }
    return out;
}

QStringList domainsFromCoreConfig(const QJsonObject &config)
{
    QStringList out;
    const QJsonValue proxies = config.value(QLatin1String("proxies"));
    if (!proxies.isArray()) return out;
    for (const QJsonValue &p : proxies.toArray()) {
        const QJsonValue server = p.toObject().value(QLatin1String("server"));
        if (!p.isObject() || !server.isString() || server.toString().isEmpty()) continue;
        appendOnce(out, cleanServerString(server.toString()));
    }
    return out;
}

QStringList resolverUrls()
{
    const PanelSettings &s = panelSettings();
    return {s.tencentDnsHost + QStringLiteral("/dns-query"), s.aliDnsHost + QStringLiteral("/resolve"),
            s.cloudflareDnsHost + QStringLiteral("/dns-query")};
}

std::optional<QString> answerAddress(int status, const QByteArray &body)
{
    if (status != 200) return std::nullopt;
    // A body that is not JSON parses to an empty object, so it ends at the array test below like
    // an answer without records.
    const QJsonValue answers = QJsonDocument::fromJson(body).object().value(QLatin1String("Answer"));
    if (!answers.isArray()) return std::nullopt;
    for (const QJsonValue &a : answers.toArray()) {
        if (!a.isObject()) continue;
        const QJsonValue type = a.toObject().value(QLatin1String("type"));
        // The resolvers may write the type as a number or as text. Records of other types are
        // passed over: for an alias the list can start with a CNAME (type 5), and the A record
        // after it is taken.
        const bool isA = (type.isDouble() && type.toDouble() == 1) || (type.isString() && type.toString() == QLatin1String("1"));
        const QJsonValue data = a.toObject().value(QLatin1String("data"));
        if (!isA || data.isUndefined() || data.isNull()) continue;
        const QString address = data.isString() ? data.toString() : data.toVariant().toString();
        if (isIpLiteral(address)) return address;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> systemLookup(QString domain)
{
    // The lookup's callback is tied to this object, which lives as long as the coroutine. If the
    // coroutine is destroyed early, the object goes too and the callback is not run.
    auto context = std::make_unique<QObject>();
    Completer<std::optional<QString>> slot;
    const int id = QHostInfo::lookupHost(domain, context.get(), [slot](const QHostInfo &info) mutable {
        for (const QHostAddress &a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                slot.complete(a.toString());
                return;
            }
        }
        slot.complete(std::nullopt);
    });
    // There are two layers: the outer one is empty when the time ran out, the inner one when the
    // lookup ended without an IPv4 address. Only in the first case is a lookup still running that
    // has to be aborted.
    const std::optional<std::optional<QString>> found = co_await slot.wait(kSystemLookupMs);
    if (!found) QHostInfo::abortHostLookup(id);
    const std::optional<QString> address = found ? *found : std::nullopt;
    co_return address;
}

QCoro::Task<std::optional<QString>> queryDomainIP(QString domain, Lookup fallback)
{
    if (domain.trimmed().isEmpty()) co_return std::nullopt;
    // One token for each name, so ending this race leaves the lookups of other names alone.
    auto token = CancelToken::create();
    std::vector<QCoro::Task<std::optional<QString>>> queries;
    for (const QString &url : resolverUrls()) queries.push_back(queryResolver(url, domain, token));
    const std::optional<QString> raced = co_await txtdoc::firstValue(std::move(queries));
    if (raced) {
        // The first A record wins; the others stop.
        token->cancel(QStringLiteral("DNS 查询已完成"));
        co_return QString(*raced);
    }
    const Lookup system = fallback ? fallback : Lookup(systemLookup);
    const std::optional<QString> found = co_await system(domain);
    co_return found;
}

QCoro::Task<HostMap> buildHostsFromDomains(QStringList domains, Lookup lookup)
{
    HostMap out;
    // The lambda is needed because a std::function cannot supply queryDomainIP's default second
    // argument.
    const Lookup one = lookup ? lookup : Lookup([](QString d) { return queryDomainIP(std::move(d)); });
    // Twelve names make groups of 5, 5 and 2, which bounds how many lookups run at once.
    for (qsizetype start = 0; start < domains.size(); start += kGroupSize) {
        const QStringList group = domains.mid(start, kGroupSize);
        // Started together; the group ends when every one has ended.
        std::vector<QCoro::Task<std::optional<QString>>> running;
        for (const QString &d : group) running.push_back(one(d));
        for (qsizetype i = 0; i < group.size(); ++i) {
            // Waiting in list order costs nothing, since the rest of the group keeps running
            // meanwhile. A name without an address is left out of the map and does not stop the
            // others.
            const std::optional<QString> address = co_await std::move(running[size_t(i)]);
            if (address && isIpLiteral(*address)) out.insert(group[i], *address);
        }
    }
    co_return HostMap(out);
}

Pinned addPins(const HostMap &hosts, const HostMap &pairs, const Pins &earlier)
{
    Pinned r;
    r.hosts = hosts;
    // A pin whose entry was changed or removed since is dropped here. If the name is pinned again
    // below, the value now in the table counts as the user's own. The contains() test tells a
    // missing entry from an empty one.
    for (auto it = earlier.begin(); it != earlier.end(); ++it)
        if (hosts.value(it.key()) == it.value().address && hosts.contains(it.key())) r.pins.insert(it.key(), it.value());
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        Pin pin{it.value(), std::nullopt};
        // Keeps the user's value through repeated pinning. If h was U and is pinned to A, the pin
        // holds A with previous U; pinning h to B then gives B with previous U. Taking previous
        // from the table instead would record A, and removePins would put back an old pin.
        if (r.pins.contains(it.key()))
            pin.previous = r.pins.value(it.key()).previous;
        else if (hosts.contains(it.key()))
            pin.previous = hosts.value(it.key());
        r.hosts.insert(it.key(), it.value());
        r.pins.insert(it.key(), pin);
    }
    return r;
}

HostMap removePins(const HostMap &hosts, const Pins &pins)
{
    HostMap out = hosts;
    for (auto it = pins.begin(); it != pins.end(); ++it) {
        if (!out.contains(it.key()) || out.value(it.key()) != it.value().address) continue;
        // No previous value means that the name was absent before, so the entry goes. An empty
        // previous string is still a value and is put back.
        if (it.value().previous)
            out.insert(it.key(), *it.value().previous);
        else
            out.remove(it.key());
    }
    return out;
}

QJsonObject pinsToJson(const Pins &pins)
{
    QJsonObject o;
    for (auto it = pins.begin(); it != pins.end(); ++it) {
        QJsonObject pin{{QStringLiteral("address"), it.value().address}};
        // The key is left out when there was no earlier entry, and pinsFromJson reads its absence
        // the same way.
        if (it.value().previous) pin.insert(QStringLiteral("previous"), *it.value().previous);
        o.insert(it.key(), pin);
    }
    return o;
}

Pins pinsFromJson(const QJsonObject &o)
{
    Pins pins;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonObject pin = it.value().toObject();
        const QJsonValue address = pin.value(QLatin1String("address"));
        // An entry that is not an object becomes an empty one and is skipped here as well, so one
        // bad entry does not lose the rest.
        if (!address.isString()) continue;
        const QJsonValue previous = pin.value(QLatin1String("previous"));
        pins.insert(it.key(), Pin{address.toString(),
                                  previous.isString() ? std::optional<QString>(previous.toString()) : std::nullopt});
    }
    return pins;
}

} // namespace campus

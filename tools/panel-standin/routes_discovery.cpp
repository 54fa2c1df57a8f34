// What the application reads before it knows a panel host: the remote
// configuration file, DNS-over-HTTPS answers, the host probe, the update
// manifest, the more-links document and the subscription download.

#include <QJsonDocument>

#include "standin.h"

namespace {

// Gives the smallest JSON text, without spaces or line breaks. QJsonObject keeps its keys sorted,
// so equal data gives equal bytes.
QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// TXT answers as the public resolvers give them: a CNAME first, then the
// Base64 document split over two records of several quoted strings each.
StandinReply dnsAnswer(const StandinRequest &req, Standin &s)
{
    // The name is looked up exactly as the query spells it: a trailing dot or another letter case
    // finds nothing and leads to status 3.
    const QString name = req.query().queryItemValue(QStringLiteral("name"));
    if (req.query().queryItemValue(QStringLiteral("type")) == QLatin1String("A")) {
        // A lookups of "dnsA" (name -> address): a CNAME first, as resolvers
        // answer for most hosted names, then the address.
        const QString ip = s.data.value("dnsA").toObject().value(name).toString();
        if (ip.isEmpty()) return StandinReply::json(QJsonObject{{"Status", 3}, {"Question", QJsonArray{}}});
        // Types 5 and 1 are CNAME and A. A client that takes the first answer without checking its
        // type gets "edge.<name>." instead of the address.
        return StandinReply::json(QJsonObject{
            {"Status", 0},
            {"Answer", QJsonArray{QJsonObject{{"name", QString(name + ".")}, {"type", 5}, {"TTL", 60}, {"data", QString("edge." + name + ".")}},
                                  QJsonObject{{"name", QString("edge." + name + ".")}, {"type", 1}, {"TTL", 60}, {"data", ip}}}}});
    }
    // Two steps: "dns" maps the name to the key of another top-level entry, and that entry is the
    // document sent. With "dns" holding {"a.test": "config"}, a TXT query for a.test answers with
    // "config".
    const QString key = s.data.value("dns").toObject().value(name).toString();
    if (key.isEmpty() || req.query().queryItemValue(QStringLiteral("type")) != QLatin1String("TXT"))
        return StandinReply::json(QJsonObject{{"Status", 3}, {"Question", QJsonArray{}}});
    // A missing entry encodes as "{}", that is "e30=", so there is at least one chunk below.
    const QByteArray b64 = compact(s.data.value(key).toObject()).toBase64();
    QStringList chunks;
    for (qsizetype i = 0; i < b64.size(); i += 40) chunks << QString::fromLatin1(b64.mid(i, 40));
    // Rounded up so the first record is the longer one: 5 chunks split 3 and 2, while a single
    // chunk gives 1 and 0.
    const qsizetype half = (chunks.size() + 1) / 2;
    // Takes the chunks from "from" up to but not including "to". Base64 has no quotes or
    // backslashes, so the strings need no escaping. A reader has to drop the quotes and spaces and
    // join both records in order.
    auto record = [&](qsizetype from, qsizetype to) {
        QStringList quoted;
        for (qsizetype i = from; i < to; ++i) quoted << QString(QLatin1Char('"') + chunks[i] + QLatin1Char('"'));
        return QJsonObject{{"name", QString(name + ".")}, {"type", 16}, {"TTL", 600}, {"data", quoted.join(QLatin1Char(' '))}};
    };
    QJsonArray answers{QJsonObject{{"name", QString(name + ".")}, {"type", 5}, {"TTL", 600}, {"data", QString("txt." + name + ".")}}};
    answers.append(record(0, half));
    // With a single chunk the second half is empty, and no record is sent for it.
    if (half < chunks.size()) answers.append(record(half, chunks.size()));
    return StandinReply::json(QJsonObject{{"Status", 0}, {"Answer", answers}});
}

// Only the key is captured; the entry is read on each request, so a change to the data shows in
// the next answer.
Router::Route document(const QString &key, bool base64)
{
    return [key, base64](const StandinRequest &, Standin &s) {
        const QByteArray body = compact(s.data.value(key).toObject());
        return base64 ? StandinReply::text(body.toBase64()) : StandinReply::text(body, "application/json");
    };
}

} // namespace

void addDiscoveryRoutes(Router &router)
{
    router.add("GET", "/api/v1/guest/comm/config",
               [](const StandinRequest &, Standin &s) { return Standin::panelData(s.data.value("guestConfig")); });

    router.add("GET", "/ConFigOss.json", document("config", false));
    router.add("GET", "/ConFigOss.b64", document("config", true));
    router.add("GET", "/update/manifest.json", document("manifest", false));
    router.add("GET", "/update/manifest.b64", document("manifest", true));
    router.add("GET", "/more/links.json", document("moreLinks", false));

    for (const char *path : {"/resolve", "/dns-query", "/ali/resolve", "/cloudflare/dns-query", "/google/resolve", "/tencent/dns-query"})
        router.add("GET", QString::fromLatin1(path), dnsAnswer);

    // Whatever follows "/sub/" is ignored. Bytes from --profile-file win over the "profile" text,
    // but both headers still come from the "subscription" entry.
    router.addPrefix("GET", "/sub/", [](const StandinRequest &, Standin &s) {
        const QJsonObject sub = s.data.value("subscription").toObject();
        const QByteArray profile = s.profileBytes.isEmpty() ? sub.value("profile").toString().toUtf8() : s.profileBytes;
        return StandinReply::text(profile, "text/yaml; charset=utf-8")
            .withHeader("Subscription-Userinfo", sub.value("userinfo").toString().toUtf8())
            .withHeader("Content-Disposition", sub.value("disposition").toString().toUtf8());
    });
}

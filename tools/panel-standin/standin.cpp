#include "standin.h"

#include <QJsonDocument>
#include <QUrl>

void Router::add(const QByteArray &method, const QString &path, Route route)
{
    m_entries.append({method, path, false, std::move(route)});
}

void Router::addPrefix(const QByteArray &method, const QString &prefix, Route route)
{
    m_entries.append({method, prefix, true, std::move(route)});
}

std::optional<StandinReply> Router::dispatch(const StandinRequest &request, Standin &standin) const
{
    // The first matching entry wins, in the order of adding. An exact path must therefore be added
    // before a prefix that covers it, and the order of the calls in Standin's constructor decides
    // between route families.
    for (const Entry &e : m_entries) {
        if (e.method != "*" && e.method != request.method) continue;
        const bool hit = e.prefix ? request.path.startsWith(e.path) : request.path == e.path;
        if (hit) return e.route(request, standin);
    }
    return std::nullopt;
}

// Only the routes are set up here. The data set stays empty, because defaultData() builds its URLs
// from the port, which is still 0 at this point; set the port first, then fill the data.
Standin::Standin()
{
    addDiscoveryRoutes(m_router);
    addPanelRoutes(m_router);
    addMediaRoutes(m_router);
    addChatRoutes(m_router);
}

// The origin is written into the strings when this runs, so a port changed afterwards doesn't
// reach data that was already built.
QJsonObject Standin::defaultData() const
{
    const QString o = origin();
    QJsonObject config{
        {"Authentication", ""},
        {"host_source", "https://www.example.com"},
        {"Customer", ""},
        {"crisp", ""},
        {"InviteLink", ""},
        {"UpdateUrl", o + "/update/manifest.json"},
        {"notice", 1},
        {"exchange", 2},
        {"TrafficDetails", 1},
        {"OnlineTicket", 1},
        {"KnowledgeCenter", 1},
        {"hosts", QJsonArray{o}},
        {"Carousel", QJsonArray{}},
        {"campusHosts", QJsonArray{}},
        {"More", ""},
    };
    QJsonObject manifest{
        {"version", "1.0.1"},
        {"body", "Fixes and improvements"},
        {"download_url", o + "/download/DovrinVPN.tar.gz"},
        {"platforms", QJsonObject{{"linux", QJsonObject{{"download_url", o + "/download/DovrinVPN-linux.tar.gz"}}}}},
    };
    QJsonObject moreLinks{
        {"groups", QJsonArray{QJsonObject{
                       {"name", "Service links"},
                       {"list", QJsonArray{QJsonObject{{"text", "Uptime board"},
                                                       {"icon", o + "/icons/status.png"},
                                                       {"link", "https://status.example.com"},
                                                       {"needConnected", true}}}},
                   }}},
    };
    QJsonObject guestConfig{
        {"tos_url", ""},
        {"is_email_verify", 0},
        {"is_invite_force", 0},
        {"email_whitelist_suffix", 0},
        {"is_recaptcha", 0},
        {"recaptcha_site_key", QJsonValue::Null},
        {"app_description", "Stand-in panel"},
        {"app_url", o},
        {"logo", QJsonValue::Null},
    };
    const QString profile = QStringLiteral(
        "mixed-port: 7890\n"
        "proxies:\n"
        "  - {name: standin-a, type: ss, server: 127.0.0.1, port: 8388, cipher: aes-128-gcm, password: x}\n"
        "proxy-groups:\n"
        "  - {name: Proxy, type: select, proxies: [standin-a]}\n"
        "rules:\n"
        "  - MATCH,Proxy\n");
    // The values under "dns" are top-level keys of this same object, so renaming "config",
    // "manifest" or "moreLinks" means changing them there too.
    return QJsonObject{
        {"config", config},
        {"manifest", manifest},
        {"moreLinks", moreLinks},
        {"guestConfig", guestConfig},
        {"panel", defaultPanelData()},
        // DNS names whose TXT records carry one of the documents above.
        {"dns", QJsonObject{{"config.standin.test", "config"},
                            {"update.standin.test", "manifest"},
                            {"more.standin.test", "moreLinks"}}},
        {"subscription", QJsonObject{{"profile", profile},
                                     {"userinfo", "upload=1024; download=2048; total=10737418240; expire=1893456000"},
                                     {"disposition", "attachment; filename*=UTF-8''Dovrin%20Standin.yaml"}}},
    };
}

StandinReply Standin::panelData(const QJsonValue &data)
{
    return StandinReply::json(QJsonObject{{"data", data}});
}

StandinReply Standin::panelMessage(const QString &message, int status)
{
    return StandinReply::json(QJsonObject{{"message", message}, {"data", QJsonValue::Null}}, status);
}

StandinReply Standin::handle(const StandinRequest &request)
{
    // Tested on the raw path before logging, so control calls use up no serial and no script. A
    // path such as "/vh/a/__standin/log" doesn't count as control and goes on to the scripts and
    // routes.
    if (request.path.startsWith(QLatin1String("/__standin/"))) return control(request);
    // Logged before an answer is chosen, so requests that a script hangs or drops still show up in
    // the log.
    const qint64 serial = logRequest(request);
    const std::optional<StandinReply> script = scripted(request);
    StandinReply reply = script ? *script : routed(request);
    reply.serial = serial;
    return reply;
}

// Searches from the newest entry, as reports mostly concern recent requests. If a reset has
// emptied the log in the meantime, no serial matches and the report is dropped.
void Standin::delivered(qint64 serial, qint64 bodyBytesSent, bool whole)
{
    for (qsizetype i = m_log.size() - 1; i >= 0; --i) {
        QJsonObject entry = m_log[i].toObject();
        if (entry.value("serial").toInteger() != serial) continue;
        entry.insert("bodyBytesSent", bodyBytesSent);
        entry.insert("bodyWhole", whole);
        // toObject() gave a copy, so the changed entry has to be written back.
        m_log[i] = entry;
        return;
    }
}

StandinReply Standin::routed(const StandinRequest &request)
{
    StandinRequest routed = request;
    if (routed.path.startsWith(QLatin1String("/vh/"))) {
        // The search starts at 4, just past "/vh/". For "/vh/a/sub/x" it finds the slash at 5 and
        // leaves "/sub/x"; "/vh/a" has none and becomes "/". Only this copy changes: the log and
        // the scripts see the full path.
        const qsizetype slash = routed.path.indexOf(QLatin1Char('/'), 4);
        routed.path = slash < 0 ? QStringLiteral("/") : routed.path.mid(slash);
    }
    if (auto reply = m_router.dispatch(routed, *this)) return *reply;
    return panelMessage(QStringLiteral("Not found"), 404);
}

std::optional<StandinReply> Standin::scripted(const StandinRequest &request)
{
    // The first live match in posting order answers, so a script without "times" hides later ones
    // for the same request. Used-up scripts stay in the list at 0 and are skipped.
    for (Script &s : m_scripts) {
        if (s.remaining == 0) continue;
        if (s.answer.value("path").toString() != request.path) continue;
        const QString method = s.answer.value("method").toString();
        if (!method.isEmpty() && method.toUtf8() != request.method) continue;
        // A missing "query" accepts any query, while one that is present must equal the raw text,
        // with the same order and encoding.
        if (s.answer.contains("query") && s.answer.value("query").toString() != request.rawQuery) continue;
        // With "times" 2 the count goes 2, 1, 0 and the third request falls through. A negative
        // count is never lowered and so never runs out.
        if (s.remaining > 0) --s.remaining;

        const QJsonObject &answer = s.answer;
        // A script that only holds: the usual answer, once released.
        static const QStringList answering{"status", "body", "size", "endless", "hang", "drop", "delayMs", "location"};
        if (answer.contains("hold") && std::none_of(answering.begin(), answering.end(), [&](const QString &k) { return answer.contains(k); })) {
            // The route runs now, when the request arrives, not at the release. Script keys
            // outside the list above, such as "headers", have no effect on this path.
            StandinReply r = routed(request);
            r.hold = answer.value("hold").toString();
            return r;
        }
        StandinReply r;
        r.status = answer.value("status").toInt(200);
        const QJsonValue body = answer.value("body");
        // The body's source is chosen in this order: "endless", "size", a JSON "body", then text.
        // A "body" beside "size" is ignored.
        if (answer.value("endless").toBool()) {
            // "fillHex": the bytes repeated for ever, 'a' when none.
            r.body = QByteArray::fromHex(answer.value("fillHex").toString().toLatin1());
            r.headers.emplaceBack("Content-Type", answer.value("contentType").toString("text/plain").toUtf8());
        } else if (answer.contains("size")) {
            // "fillHex": the bytes repeated to make the size, 'a' when none.
            QByteArray fill = QByteArray::fromHex(answer.value("fillHex").toString().toLatin1());
            if (fill.isEmpty()) fill = "a";
            // Rounds the repeats up, then cuts: size 10 with a 4-byte fill gives (10 + 3) / 4 = 3
            // repeats, 12 bytes, cut to 10.
            const qint64 size = answer.value("size").toInteger();
            // A body that is never sent is only announced.
            if (answer.value("holdBody").toBool()) r.headers.emplaceBack("Content-Length", QByteArray::number(size));
            else r.body = fill.repeated((size + fill.size() - 1) / fill.size()).left(size);
            r.headers.emplaceBack("Content-Type", answer.value("contentType").toString("text/plain").toUtf8());
        } else if (body.isObject() || body.isArray()) {
            // Replaces the whole reply, so the status is passed in again and the remaining fields
            // must be set after this point.
            r = StandinReply::json(body, r.status);
        } else {
            // A missing body, a number or a boolean gives an empty string here.
            r.body = body.toString().toUtf8();
            r.headers.emplaceBack("Content-Type", answer.value("contentType").toString("text/plain; charset=utf-8").toUtf8());
        }
        const QJsonObject headers = answer.value("headers").toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            r.headers.emplaceBack(it.key().toUtf8(), it.value().toString().toUtf8());
        if (answer.contains("location")) r.headers.emplaceBack("Location", answer.value("location").toString().toUtf8());
        r.delayMs = answer.value("delayMs").toInt();
        r.trickleMs = answer.value("trickleMs").toInt();
        r.sliceBytes = answer.value("sliceBytes").toInt(16);
        r.endless = answer.value("endless").toBool();
        r.chunked = answer.value("chunked").toBool();
        r.holdBody = answer.value("holdBody").toBool();
        r.hold = answer.value("hold").toString();
        r.hang = answer.value("hang").toBool();
        r.drop = answer.value("drop").toBool();
        return r;
    }
    return std::nullopt;
}

StandinReply Standin::control(const StandinRequest &request)
{
    // A body that isn't valid JSON gives an empty object, so the merges below change nothing and
    // still answer ok. Endpoints are told apart by path alone, whatever the method.
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (request.path == QLatin1String("/__standin/log")) return StandinReply::json(m_log);
    if (request.path == QLatin1String("/__standin/release")) {
        StandinReply r = StandinReply::json(QJsonObject{{"ok", true}});
        // Held requests aren't kept here; the reply only carries the name to release.
        r.releases = QStringList{doc.object().value("hold").toString()};
        return r;
    }
    if (request.path == QLatin1String("/__standin/reset")) {
        // m_serial is left running, so a late report for a request from before the reset can't hit
        // a new entry.
        m_scripts.clear();
        m_log = QJsonArray();
        data = defaultData();
        StandinReply r = StandinReply::json(QJsonObject{{"ok", true}});
        r.dropHeld = true;
        return r;
    }
    if (request.path == QLatin1String("/__standin/script")) {
        const QJsonArray list = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
        for (const QJsonValue &v : list) {
            const QJsonObject answer = v.toObject();
            // Appended behind the scripts already there; posting one for the same path doesn't
            // replace the earlier one.
            m_scripts.append({answer, answer.value("times").toInt(-1)});
        }
        return StandinReply::json(QJsonObject{{"ok", true}});
    }
    if (request.path == QLatin1String("/__standin/panel")) {
        QJsonObject panel = data.value("panel").toObject();
        const QJsonObject patch = doc.object();
        // The merge is one level deep: a key in the patch replaces the panel's whole value for it,
        // nested objects included.
        for (auto it = patch.begin(); it != patch.end(); ++it) panel.insert(it.key(), it.value());
        data.insert("panel", panel);
        return StandinReply::json(QJsonObject{{"ok", true}});
    }
    if (request.path == QLatin1String("/__standin/data")) {
        // Without a body: the whole data, for a test that changes one field.
        if (request.body.isEmpty()) return StandinReply::json(data);
        const QJsonObject patch = doc.object();
        // Also one level deep: {"config": {"notice": 0}} leaves a config with nothing but
        // "notice". To change one field, read the data, edit it and send the whole key back.
        for (auto it = patch.begin(); it != patch.end(); ++it) data.insert(it.key(), it.value());
        return StandinReply::json(QJsonObject{{"ok", true}});
    }
    return panelMessage(QStringLiteral("Unknown control"), 404);
}

qint64 Standin::logRequest(const StandinRequest &request)
{
    const qint64 serial = ++m_serial;
    // Pairs in an array rather than an object, which keeps the order and repeated names.
    QJsonArray headers;
    for (const auto &[name, value] : request.headers)
        headers.append(QJsonArray{QString::fromUtf8(name), QString::fromUtf8(value)});
    QJsonArray form;
    for (const auto &[key, value] : request.formFields()) form.append(QJsonArray{key, value});
    m_log.append(QJsonObject{
        {"method", QString::fromUtf8(request.method)},
        {"path", request.path},
        {"query", request.rawQuery},
        {"headers", headers},
        {"form", form},
        {"body", QString::fromUtf8(request.body)},
        {"proxiedHost", request.proxiedHost},
        {"serial", serial},
    });
    return serial;
}

/*
 * Reads invitations, commissions and knowledge base records, with more tolerance for some keys
 * than for others. Lenient keys go through the bool-to-int converter or the safe readers, and the
 * rest through required or the strict reader. The knowledge list also has to keep the order of its
 * categories, which QJsonObject loses. For that, jsonKeyOrder scans the raw text with KeyScanner,
 * and its result is passed to KnowledgeListResponse::fromJson as keyOrder.
 */
#include "models/panel/support_records.h"

#include <QSet>

#include "models/bool_to_int.h"

using paneljson::required;
using paneljson::safeInt;
using paneljson::safeIntRequired;
using paneljson::safeString;

namespace {
// The strict reader for the rest of the keys, after the lenient ones are
// taken out.
QJsonObject without(QJsonObject o, std::initializer_list<const char *> keys)
{
    // The object came in by value, so the caller's own still has these keys.
    for (const char *k : keys) o.remove(QLatin1String(k));
    return o;
}
qint64 lenient(const QJsonObject &o, const char *key)
{
    return BoolToIntConverter::fromJson(o.value(QLatin1String(key)));
}
} // namespace

InviteCode InviteCode::fromJson(const QJsonObject &o)
{
    InviteCode r = fromJsonStrict(without(o, {"status"}));
    // Read from the full object, since the copy given to the strict reader no longer has the key.
    r.status = lenient(o, "status");
    return r;
}

InviteCodeResponse InviteCodeResponse::fromJson(const QJsonObject &o)
{
    return InviteCodeResponse{required<QList<InviteCode>>(o, "codes"), required<QList<qint64>>(o, "stat")};
}

CommissionRecord CommissionRecord::fromJson(const QJsonObject &o)
{
    // No field here goes through required, so the record is filled leniently throughout, with an
    // empty string for a missing trade_no.
    CommissionRecord r;
    r.id = lenient(o, "id");
    r.tradeNo = paneljson::optional<QString>(o, "trade_no", {});
    r.orderAmount = lenient(o, "order_amount");
    r.getAmount = lenient(o, "get_amount");
    r.createdAt = lenient(o, "created_at");
    return r;
}

CommissionRecordsResponse CommissionRecordsResponse::fromJson(const QJsonObject &o)
{
    return CommissionRecordsResponse{required<QList<CommissionRecord>>(o, "data"), lenient(o, "total")};
}

KnowledgeItem KnowledgeItem::fromJson(const QJsonObject &o)
{
    KnowledgeItem r;
    r.id = safeIntRequired(o.value(QLatin1String("id")), false);
    r.category = safeString(o.value(QLatin1String("category")));
    r.title = safeString(o.value(QLatin1String("title")));
    r.updatedAt = safeInt(o.value(QLatin1String("updated_at")), false);
    return r;
}

KnowledgeDetail KnowledgeDetail::fromJson(const QJsonObject &o)
{
    auto text = [&o](const char *key) { return safeString(o.value(QLatin1String(key))); };
    auto opt = [&o](const char *key) { return safeInt(o.value(QLatin1String(key)), false); };
    KnowledgeDetail r;
    r.id = safeIntRequired(o.value(QLatin1String("id")), false);
    r.language = text("language");
    r.category = text("category");
    r.title = text("title");
    r.body = text("body");
    r.sort = opt("sort");
    r.show = opt("show");
    r.createdAt = opt("created_at");
    r.updatedAt = opt("updated_at");
    return r;
}

KnowledgeDetailResponse KnowledgeDetailResponse::fromJson(const QJsonObject &o)
{
    return KnowledgeDetailResponse{required<KnowledgeDetail>(o, "data")};
}

KnowledgeListResponse KnowledgeListResponse::fromJson(const QJsonObject &o, const QStringList &keyOrder)
{
    KnowledgeListResponse r;
    const QJsonValue data = o.value(QLatin1String("data"));
    // A missing "data" or one that is no object gives an empty list of categories.
    if (!data.isObject()) return r;
    const QJsonObject categories = data.toObject();
    // The answer's own order, then any key it missed; a set keeps this
    // linear for an answer with very many categories.
    QStringList order;
    // With categories a, b, c and keyOrder b, x, b, the first loop keeps one b and drops the
    // unknown x. The second adds a and c, so the order is b, a, c.
    QSet<QString> taken;
    taken.reserve(categories.size());
    for (const QString &k : keyOrder) {
        if (categories.contains(k) && !taken.contains(k)) {
            taken.insert(k);
            order << k;
        }
    }
    for (auto it = categories.begin(); it != categories.end(); ++it) {
        if (!taken.contains(it.key())) order << it.key();
    }
    for (const QString &name : order) {
        const QJsonValue items = categories.value(name);
        // A category whose value is no array is left out, and the others are still read.
        if (!items.isArray()) continue;
        r.data.append({name, json::read<QList<KnowledgeItem>>(items)});
    }
    return r;
}

QJsonObject KnowledgeListResponse::toJson() const
{
    // The object sorts its keys, so the category order is not kept in the output. Reading it back
    // without a keyOrder gives sorted categories.
    QJsonObject categories;
    for (const auto &[name, items] : data) categories.insert(name, json::write(items));
    return QJsonObject{{QStringLiteral("data"), categories}};
}

namespace {
// A small reader over JSON text that can skip values, for key order.
struct KeyScanner {
    // A reference, so the text must outlive the scanner. The methods share the byte position i and
    // move it forward, which lets one call go on where another stopped.
    const QByteArray &s;
    qsizetype i = 0;

    void space()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
    }
    // At a '"': the decoded string, i past its closing quote.
    std::optional<QString> string()
    {
        const qsizetype start = i;
        if (i >= s.size() || s[i] != '"') return std::nullopt;
        // A backslash moves i by two, so an escaped quote does not end the string. The step can
        // pass the end of a cut-off text, which the size check after the loop catches.
        ++i;
        while (i < s.size() && s[i] != '"') i += s[i] == '\\' ? 2 : 1;
        if (i >= s.size()) return std::nullopt;
        ++i;
        // Qt decodes the escapes. The brackets make the string an array, a form QJsonDocument
        // accepts at the top level.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + s.mid(start, i - start) + "]");
        return doc.array().at(0).toString();
    }
    // Moves i past one value of whatever kind; false when the text ends inside a string, object or
    // array, or before a value starts.
    bool skipValue()
    {
        space();
        if (i >= s.size()) return false;
        if (s[i] == '"') return string().has_value();
        if (s[i] == '{' || s[i] == '[') {
            // Both bracket kinds share one count, and strings are skipped whole so that brackets
            // inside them do not count. In {"a":["}"]} the depth goes 1, 2, 1, 0, and i ends after
            // the last brace.
            int depth = 0;
            while (i < s.size()) {
                const char c = s[i];
                if (c == '"') {
                    if (!string()) return false;
                    // string() has already moved i past the closing quote.
                    continue;
                }
                if (c == '{' || c == '[') ++depth;
                if (c == '}' || c == ']') --depth;
                ++i;
                if (depth == 0) return true;
            }
            return false;
        }
        while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']') ++i;
        return true;
    }
    // At a '{': calls visit(key) with i at the value; visit returns true
    // when it consumed the value itself and wants to stop.
    template <class Visit>
    bool object(Visit visit)
    {
        space();
        if (i >= s.size() || s[i] != '{') return false;
        ++i;
        for (;;) {
            space();
            if (i < s.size() && s[i] == '}') return true;
            const auto key = string();
            if (!key) return false;
            space();
            if (i >= s.size() || s[i] != ':') return false;
            ++i;
            space();
            // The visitor runs before the value is skipped, so stopping here leaves i at that
            // value. A visitor that returns false must not move i, because skipValue starts from
            // it.
            if (visit(*key)) return true;
            if (!skipValue()) return false;
            space();
            if (i < s.size() && s[i] == ',') ++i;
        }
    }
};
} // namespace

QStringList jsonKeyOrder(const QByteArray &json, const QStringList &path)
{
    // Stopping at a matching key leaves the scanner at its value, so the next object() call goes
    // one level down. For {"code":1,"data":{"b":[],"a":[]}} and the path "data" the result is b,
    // a.
    KeyScanner scan{json};
    for (const QString &step : path) {
        bool found = false;
        scan.object([&](const QString &key) {
            if (key != step) return false;
            found = true;
            return true;
        });
        // object() also returns true at the closing brace, so its result cannot tell whether the
        // key was there.
        if (!found) return {};
    }
    QStringList keys;
    // Returning false has the values skipped, so keys of nested objects are not collected. A text
    // that breaks off leaves the keys gathered up to there, and an empty path lists the outermost
    // object.
    scan.object([&](const QString &key) {
        keys << key;
        return false;
    });
    return keys;
}

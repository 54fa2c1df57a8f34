/*
 * Turns the core's JSON reports into records and derives from them what the views show. Readers
 * with mandatory keys call requireKeys before fromJsonStrict, so a missing key raises an error
 * that names it. Log lines take their time from showFullNow, which caches its text per thread and
 * so needs no lock.
 */
#include "models/runtime.h"

#include <limits>

#include "common/timer_source.h"

namespace runtime_detail {

void requireKeys(const QJsonObject &o, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue v = o.value(QLatin1String(key));
        // An absent key gives Undefined and an explicit null gives Null, so both are tested; an
        // empty string passes.
        if (v.isNull() || v.isUndefined())
            throw json::JsonError(QStringLiteral("Missing required key `%1`").arg(QLatin1String(key)));
    }
}

} // namespace runtime_detail

using runtime_detail::requireKeys;

Proxy Proxy::fromJson(const QJsonObject &o)
{
    requireKeys(o, {"name", "type"});
    return fromJsonStrict(o);
}

Group Group::fromJson(const QJsonObject &o)
{
    requireKeys(o, {"type", "name"});
    return fromJsonStrict(o);
}

QString showFullNow()
{
    // Written once per second: every core log line asks, and the local-time
    // conversion reads the zone each time. The format is ext::showFull's,
    // written here because the fuzzing readers link this file without it.
    thread_local qint64 second = std::numeric_limits<qint64>::min();
    thread_local QString text;
    const QDateTime now = TimerSource::current().now();
    const qint64 at = now.toSecsSinceEpoch();
    // Testing for inequality also refreshes the text when the clock is set back; the initial
    // minimum makes a thread's first call format.
    if (at != second) {
        second = at;
        text = now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return text;
}

Log Log::fromJson(const QJsonObject &o)
{
    QJsonObject copy = o;
    // Removed before the strict read, so a dateTime of the wrong type cannot fail the line.
    copy.remove(QStringLiteral("dateTime"));
    Log log = fromJsonStrict(copy);
    log.dateTime = showFullNow();
    return log;
}

Log Log::app(const QString &text)
{
    Log log;
    log.logLevel = LogLevel::info;
    log.payload = text;
    log.dateTime = showFullNow();
    return log;
}

QString Log::toString() const
{
    return QStringLiteral("Log(logLevel: ") + enums::text(logLevel) + QStringLiteral(", payload: ") + payload +
           QStringLiteral(", dateTime: ") + dateTime + QLatin1Char(')');
}

QList<Log> LogsState::list() const
{
    const QString q = query.toLower();
    QList<Log> out;
    for (const Log &log : logs) {
        const QString level = enums::name(log.logLevel);
        bool keep = true;
        // No keywords lets the line through; two different ones, such as info and error, cannot
        // both equal one level, so nothing is left.
        for (const QString &keyword : keywords) {
            if (keyword != level) {
                keep = false;
                break;
            }
        }
        if (!keep) continue;
        if (q.isEmpty() || log.payload.toLower().contains(q) || level.contains(q)) out.append(log);
    }
    return out;
}

TrackerInfo TrackerInfo::fromJson(const QJsonObject &o)
{
    requireKeys(o, {"id", "start", "metadata", "chains", "rule", "rulePayload"});
    return fromJsonStrict(o);
}

Delay Delay::fromJson(const QJsonObject &o)
{
    requireKeys(o, {"name", "url"});
    return fromJsonStrict(o);
}

int DelayState::compareTo(const DelayState &other) const
{
    // Delays 0, 120, -1, 50 sort as 50, 120, 0, -1.
    const auto klass = [](int d) { return d > 0 ? 0 : (d == 0 ? 1 : 2); };
    const int a = klass(delay), b = klass(other.delay);
    if (a != b) return a - b;
    return delay < other.delay ? -1 : (delay > other.delay ? 1 : 0);
}

ExternalProvider ExternalProvider::fromJson(const QJsonObject &o)
{
    requireKeys(o, {"name", "type", "count", "vehicle-type", "update-at"});
    QJsonObject rest = o;
    // Taking the key out of the copy keeps the capitalised figures away from the strict reader;
    // absent or null leaves subscriptionInfo empty.
    const QJsonValue info = rest.take(QStringLiteral("subscription-info"));
    ExternalProvider r = fromJsonStrict(rest);
    if (!info.isNull() && !info.isUndefined()) {
        const QJsonObject figures = json::read<QJsonObject>(info);
        SubscriptionInfo s;
        s.upload = json::readField<qint64>(figures, QStringLiteral("Upload"), 0);
        s.download = json::readField<qint64>(figures, QStringLiteral("Download"), 0);
        s.total = json::readField<qint64>(figures, QStringLiteral("Total"), 0);
        s.expire = json::readField<qint64>(figures, QStringLiteral("Expire"), 0);
        r.subscriptionInfo = s;
    }
    return r;
}

QString getCurrentSelectedName(const Group &group, const QString &stored)
{
    const QString now = group.now.value_or(QString());
    // With stored A and now B, a computed group gives B and any other gives A; each falls back to
    // the other value when its own is empty.
    if (isComputedSelected(group.type)) return now.isEmpty() ? stored : now;
    if (!stored.isEmpty()) return stored;
    return now;
}

std::optional<Group> getGroup(const QList<Group> &groups, const QString &name)
{
    for (const Group &g : groups)
        if (g.name == name) return g;
    return std::nullopt;
}

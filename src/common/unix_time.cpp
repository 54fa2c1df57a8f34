#include "common/unix_time.h"

#include "common/bounded.h"

namespace unixtime {

namespace {
// The range of a date in milliseconds (±8.64e15, the calendar every
// browser holds): the millisecond value and the local offset both fit.
constexpr qint64 kMaxSeconds = 8'640'000'000'000;

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
} // namespace

std::optional<QDateTime> localMoment(qint64 seconds)
{
    if (seconds > kMaxSeconds || seconds < -kMaxSeconds) return std::nullopt;
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(seconds * 1000).toLocalTime();
    if (!t.isValid()) return std::nullopt;
    return t;
}

QString localText(qint64 seconds, const QString &format)
{
    const std::optional<QDateTime> t = localMoment(seconds);
    return t ? t->toString(format) : QString();
}

QString yearMonthDay(qint64 seconds)
{
    const std::optional<QDateTime> t = localMoment(seconds);
    if (!t) return QString();
    const QDate d = t->date();
    return QString::number(d.year()) + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') + twoDigits(d.day());
}

std::optional<qint64> secondsOf(const QJsonValue &value)
{
    if (!value.isDouble()) return std::nullopt;
    // Every second a date holds is exact as a double.
    const std::optional<qint64> seconds = bounded::truncated(value.toDouble());
    if (!seconds || !localMoment(*seconds)) return std::nullopt;
    return seconds;
}

} // namespace unixtime

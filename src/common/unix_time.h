#pragma once
// The panel's times are Unix seconds, shown in local time. The panel may
// send any number: a time past the dates a calendar holds reads as no time
// at all, never as a date worked out past the integer range.

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace unixtime {

// The local moment of Unix seconds; none beyond about 273,000 years either
// side of 1970.
std::optional<QDateTime> localMoment(qint64 seconds);

// The local moment in this format; empty when there is none.
QString localText(qint64 seconds, const QString &format);

// Year (not padded), "-", two-digit month, "-", two-digit day of the local
// date; empty when there is none.
QString yearMonthDay(qint64 seconds);

// A JSON number of Unix seconds, its fraction dropped; none for any other
// kind of value and for a time that has no local moment.
std::optional<qint64> secondsOf(const QJsonValue &value);

} // namespace unixtime

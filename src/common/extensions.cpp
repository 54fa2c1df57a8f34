/*
 * Stateless helpers that split, hash and check text and turn date-times into display strings; the
 * relative ages take their wording from the current localizations.
 */
#include "common/extensions.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include "l10n/app_localizations.h"

namespace ext {

QStringList splitByMultipleSeparators(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[, ;]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QString toMd5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool isUrl(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^(http|https|ftp)://"));
    return scheme.match(text).hasMatch();
}

QString show(const QDateTime &t)
{
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString showFull(const QDateTime &t)
{
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString lastUpdateTimeDesc(const QDateTime &t, const QDateTime &now)
{
    const AppLocalizations &l = appLocalizations();
    // Every division drops the remainder, so 364 days still read as 12 months and 365 as 1 year. A
    // t later than now gives negative counts, which fail each test down to "just now".
    const qint64 ms = t.msecsTo(now);
    const qint64 days = ms / 86'400'000;
    if (days > 364) return l.yearsAgo(days / 365);
    if (days >= 30) return l.monthsAgo(days / 30);
    if (days >= 1) return l.daysAgo(days);
    const qint64 hours = ms / 3'600'000;
    if (hours > 0) return l.hoursAgo(hours);
    const qint64 minutes = ms / 60'000;
    if (minutes < 1) return l.justNow();
    return l.minutesAgo(minutes);
}

} // namespace ext

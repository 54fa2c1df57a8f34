#include "common/extensions.h"

#include <QCryptographicHash>
#include <QRegularExpression>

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

} // namespace ext

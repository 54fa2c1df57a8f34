/*
 * Checks typed setting values, giving the first failure as message text, and computes list, grid
 * and colour values. Port and interval checks share wholeNumber(), so both parse alike; port()
 * also reads the sibling fields, and ports() runs it over the list until one gives a message.
 */
#include "common/setting_rules.h"

#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

namespace settingrules {

std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

Message notEmpty(const QString &text, const QString &subject)
{
    if (text.isEmpty()) return appLocalizations().emptyTip(subject);
    return std::nullopt;
}

Message keepAliveInterval(const QString &text)
{
    const QString subject = appLocalizations().interval();
    if (text.isEmpty()) return appLocalizations().emptyTip(subject);
    if (!wholeNumber(text)) return appLocalizations().numberTip(subject);
    return std::nullopt;
}

Message testUrl(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^(http|https|ftp)://"));
    const QString subject = appLocalizations().testUrl();
    if (text.isEmpty()) return appLocalizations().emptyTip(subject);
    if (!scheme.match(text).hasMatch()) return appLocalizations().urlTip(subject);
    return std::nullopt;
}

Message port(const QList<PortText> &fields, int index)
{
    if (index < 0 || index >= fields.size()) return std::nullopt;
    const PortText &f = fields[index];
    if (f.text.trimmed().isEmpty()) return appLocalizations().emptyTip(f.label);
    const std::optional<int> n = wholeNumber(f.text);
    if (!n) return appLocalizations().numberTip(f.label);
    const bool mixed = index == 0;
    // A 0 in the mixed port goes on to the range check and fails there.
    if (!mixed && *n == 0) return std::nullopt;
    if (*n < 1024 || *n > 49151) return appLocalizations().portTip(f.label);
    for (int i = 0; i < fields.size(); ++i) {
        if (i == index) continue;
        // An empty or malformed sibling parses to none and cannot equal a number. The value itself
        // is not 0 at this point, so listeners that are off never match.
        if (wholeNumber(fields[i].text) == n) return appLocalizations().portConflictTip();
    }
    return std::nullopt;
}

Message ports(const QList<PortText> &fields)
{
    for (int i = 0; i < fields.size(); ++i)
        if (Message m = port(fields, i)) return m;
    return std::nullopt;
}

int textScalePercent(double scale)
{
    // Rounding matters: 1.15 * 100 is slightly below 115 in binary, and truncation would show 114.
    return int(std::lround(scale * 100));
}

QString decodeImport(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error, not as input to be
    // continued.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy and runs when the QString is made, so hasError() is meaningful only after
    // this line.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

QString cleanRuleField(const QString &text)
{
    return text.trimmed();
}

Message ruleField(const QString &text, const QString &subject)
{
    const QString clean = cleanRuleField(text);
    if (clean.isEmpty()) return appLocalizations().emptyTip(subject);
    if (clean.contains(u'\n') || clean.contains(u'\r')) return appLocalizations().singleLineTip(subject);
    return std::nullopt;
}

Message ruleField(const QString &text, const QString &subject, bool commasAllowed)
{
    if (Message m = ruleField(text, subject)) return m;
    if (!commasAllowed && text.contains(u',')) return appLocalizations().ruleCommaTip(subject);
    return std::nullopt;
}

QList<int> gridLines(int extent, int cell)
{
    QList<int> out;
    // A step of 0 or less would never reach the extent.
    if (cell <= 0) return out;
    for (int p = 0; p < extent; p += cell) out.append(p);
    return out;
}

int swatchColumns(double width)
{
    // Rounds up: a width of 400 gives 5 columns, and swatchSide() then gives (400 - 64) / 5 =
    // 67.2.
    return std::max(3, int(std::ceil(width / 96.0)));
}

double swatchSide(double width, int columns)
{
    if (columns <= 0) return 0;
    return std::max(0.0, (width - 16.0 * (columns - 1)) / columns);
}

qint64 opaqueColor(qint64 argb)
{
    // Replaces the alpha bits: 0x1976D2 becomes 0xFF1976D2. The literal is unsigned, so it widens
    // to a positive 64-bit value.
    return (argb & 0x00FFFFFF) | 0xFF000000;
}

std::optional<qint64> primaryAfterDelete(const QList<qint64> &remaining, std::optional<qint64> primary,
                                         qint64 removed, qint64 defaultColor)
{
    // With no colour chosen the comparison is also unequal, so none stays none.
    if (primary != removed) return primary;
    if (remaining.contains(defaultColor)) return defaultColor;
    return std::nullopt;
}

Message geoUrl(const QString &text)
{
    // Plain web addresses only: the core fetches them as they are.
    static const QRegularExpression scheme(QStringLiteral("^(http|https)://"));
    if (!scheme.match(text).hasMatch()) return QStringLiteral("Invalid url");
    return std::nullopt;
}

} // namespace settingrules

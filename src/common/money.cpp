/*
 * Converts between integer cents and text without floating point, so no amount is rounded; the
 * symbol is file-wide state read at each format call that names none.
 */
#include "common/money.h"

#include <limits>

#include "models/bool_to_int.h"

namespace money {

namespace {
QString g_currencySymbol = QStringLiteral("¥");
}

QString currencySymbol()
{
    return g_currencySymbol;
}

void resetCurrencySymbol()
{
    g_currencySymbol = QStringLiteral("¥");
}

QString format(qint64 cents, const QString &symbol)
{
    // Unsigned, so the most negative amount has a magnitude too.
    const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    const QString units = QString::number(magnitude / 100);
    // Padded to two digits: -1205 splits into 12 and "05" and comes out as "-¥12.05".
    const QString fraction = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return (cents < 0 ? QStringLiteral("-") : QString()) + symbol + units + QLatin1Char('.') + fraction;
}

QString format(qint64 cents)
{
    return format(cents, currencySymbol());
}

std::optional<qint64> wholeUnitsToCents(const QString &text)
{
    const std::optional<qint64> units = integerFromText(text.trimmed());
    if (!units) return std::nullopt;
    // Checked before multiplying, since signed overflow is undefined; the division rounds down, so
    // limit * 100 still fits.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 100;
    if (*units > limit || *units < -limit) return std::nullopt;
    return *units * 100;
}

} // namespace money

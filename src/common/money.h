#pragma once
// Money of the panel: integer cents everywhere, written in one place.

#include <QString>
#include <optional>

namespace money {

// The currency symbol followed by the amount with exactly two decimals; a
// negative amount keeps its sign in front of the symbol: -500 is "-¥5.00".
// The symbol is the panel client's unless one is given.
QString format(qint64 cents);
QString format(qint64 cents, const QString &symbol);
// None gives the "not available" text of the current language.
QString format(std::optional<qint64> cents);

// x rounded to the nearest integer, halves away from zero.
qint64 roundHalfAway(double x);

// A whole number of currency units typed by the user (blanks around it
// allowed) as cents; none when it is no whole number or does not fit.
std::optional<qint64> wholeUnitsToCents(const QString &text);

} // namespace money

#pragma once
// Money of the panel: integer cents everywhere, written in one place.
// Amounts computed from the panel's numbers (a coupon, a fee) go through
// common/bounded.h: the panel may send a figure no price can hold.

#include <QString>
#include <optional>

namespace money {

// The currency symbol followed by the amount with exactly two decimals; a
// negative amount keeps its sign in front of the symbol: -500 is "-¥5.00".
// The symbol is the panel client's unless one is given.
QString format(qint64 cents);
QString format(qint64 cents, const QString &symbol);
// None gives the "not available" text of the current language (defined
// with the interface texts, in money_text.cpp).
QString format(std::optional<qint64> cents);

// The panel client's currency symbol, "¥".
QString currencySymbol();
void resetCurrencySymbol();

// A whole number of currency units typed by the user (blanks around it
// allowed) as cents; none when it is no whole number or does not fit.
std::optional<qint64> wholeUnitsToCents(const QString &text);

} // namespace money

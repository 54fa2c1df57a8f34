// The one money text that speaks the interface's language; the rest of
// money.cpp is free of it, so the fuzzing programs take it without the
// message tables.

#include "common/money.h"
#include "l10n/app_localizations.h"

namespace money {

QString format(std::optional<qint64> cents)
{
    if (!cents) return appLocalizations().noAvailable();
    return format(*cents);
}

} // namespace money

#pragma once
// The compiled-in tables, one per data file under data/, generated at build
// time by tools/l10n-gen; each is built at its first use and lives until the
// process ends.

#include "l10n/message_lookup.h"

namespace l10n::intl {
// The table whose locale name is exactly this one, or null when no data file
// gives one.
const MessageLookup *builtInTable(const QString &localeName);
} // namespace l10n::intl

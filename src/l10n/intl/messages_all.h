#pragma once
// The registry of the message tables: which locale names have a table and
// how a name is registered with the process-wide lookup.

#include <QString>
#include <QStringList>

#include "l10n/message_lookup.h"

namespace l10n::intl {

// Every table is compiled in, so loading one does nothing; these are the
// names that initializeMessages() accepts, in menu order.
const QStringList &deferredLibraries();

// The table whose locale name is exactly this one, made at first use; null
// for any other name (and for a language whose table is not built in yet).
const MessageLookup *findExact(const QString &localeName);
bool messagesExistFor(const QString &localeName);
// The table for the name after locale matching, or null.
const MessageLookup *findGeneratedMessagesFor(const QString &localeName);

// Registers the table for the name with the lookup. False, with nothing
// changed, when the name matches none of the known locales.
bool initializeMessages(const QString &localeName);

} // namespace l10n::intl

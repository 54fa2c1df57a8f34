#pragma once
// The compiled-in tables, one per language; each is built at its first use
// and lives until the process ends.

#include "l10n/message_lookup.h"

namespace l10n::intl {
namespace messages_en { const MessageLookup &messages(); }
namespace messages_id { const MessageLookup &messages(); }
namespace messages_ja { const MessageLookup &messages(); }
namespace messages_ko { const MessageLookup &messages(); }
} // namespace l10n::intl

/*
 * Turns a requested locale name into a registered message table. The name is first matched against
 * the fixed list of accepted names, and only a match touches the catalog. The table is then found
 * by a second match, this time against the tables that exist.
 */
#include "l10n/intl/messages_all.h"

#include "l10n/intl/message_tables.h"
#include "l10n/locale.h"
#include "l10n/message_catalog.h"

namespace l10n::intl {

const QStringList &deferredLibraries()
{
    static const QStringList names{
        QStringLiteral("en"), QStringLiteral("id"), QStringLiteral("ja"), QStringLiteral("ko"),
        QStringLiteral("ru"), QStringLiteral("vi"), QStringLiteral("zh_CN"), QStringLiteral("zh_TW"),
    };
    return names;
}

const MessageLookup *findExact(const QString &localeName)
{
    // Each known name has a data file; any other name has no table and its
    // accessors give the English texts.
    return builtInTable(localeName);
}

bool messagesExistFor(const QString &localeName)
{
    return findExact(localeName) != nullptr;
}

const MessageLookup *findGeneratedMessagesFor(const QString &localeName)
{
    const auto matched = verifiedLocale(localeName, messagesExistFor);
    return matched ? findExact(*matched) : nullptr;
}

bool initializeMessages(const QString &localeName)
{
    // The list decides here, not the presence of a table, so a listed name without one still gives
    // true.
    const auto matched = verifiedLocale(localeName, [](const QString &name) {
        return deferredLibraries().contains(name);
    });
    if (!matched) return false;

    MessageCatalog &catalog = MessageCatalog::instance();
    if (!catalog.isInitialized()) catalog.initialize();
    // A repeated call stops here, with no second registration or cache invalidation.
    if (catalog.isRegistered(*matched)) return true;

    const QString canonical = canonicalizedLocale(*matched);
    if (const MessageLookup *table = findGeneratedMessagesFor(canonical)) {
        catalog.registerTable(*matched, table);
        catalog.registerTable(canonical, table);
        catalog.invalidateCacheFor(*matched);
    }
    return true;
}

} // namespace l10n::intl

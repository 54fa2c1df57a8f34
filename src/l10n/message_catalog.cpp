/*
 * Turns an English text into the current language: the current locale name is matched to a
 * registered table, the table gives the entry, and the entry joins in the arguments. A miss at any
 * of these steps hands back the caller's English text.
 */
#include "l10n/message_catalog.h"

#include "l10n/locale.h"

namespace l10n {

MessageCatalog &MessageCatalog::instance()
{
    static MessageCatalog catalog;
    return catalog;
}

void MessageCatalog::registerTable(const QString &localeName, const MessageLookup *table)
{
    m_tables.insert(localeName, table);
}

void MessageCatalog::invalidateCacheFor(const QString &localeName)
{
    if (m_cachedLocale == localeName) {
        m_cachedLocale.reset();
        m_cachedTable = nullptr;
    }
}

const MessageLookup *MessageCatalog::tableForCurrent()
{
    if (!m_current) return nullptr;
    // A null table is cached as well, so a name without a table is matched just once.
    // registerTable() leaves this cache alone: a table added for the current name after a lookup
    // shows once invalidateCacheFor() is called.
    if (m_cachedLocale == m_current) return m_cachedTable;
    const QString matched = verifiedLocale(*m_current, [this](const QString &name) {
                                return m_tables.contains(name);
                            }).value_or(*m_current);
    m_cachedLocale = m_current;
    m_cachedTable = m_tables.value(matched, nullptr);
    return m_cachedTable;
}

QString MessageCatalog::lookup(const QString &english, const QString &key, const QStringList &arguments)
{
    if (!m_initialized) return english;
    const MessageLookup *table = tableForCurrent();
    if (!table) return english;
    const MessageEntry *entry = table->entry(key.isEmpty() ? english : key);
    if (!entry) return english;
    return entry->evaluate(arguments);
}

QString message(const QString &english, const QString &key, const QStringList &arguments)
{
    return MessageCatalog::instance().lookup(english, key, arguments);
}

} // namespace l10n

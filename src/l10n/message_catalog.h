#pragma once
// The process-wide message lookup: the current locale name, the tables
// registered so far and a one-entry cache of the table for the current name.
// Everything runs on the interface's event loop; nothing is locked.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "l10n/message_lookup.h"

namespace l10n {

class MessageCatalog {
public:
    static MessageCatalog &instance();

    // Until the first table is registered every lookup gives the caller's
    // English text.
    bool isInitialized() const { return m_initialized; }
    void initialize() { m_initialized = true; }

    bool isRegistered(const QString &localeName) const { return m_tables.contains(localeName); }
    void registerTable(const QString &localeName, const MessageLookup *table);
    // Forgets the cached table when it was cached for this name.
    void invalidateCacheFor(const QString &localeName);

    const std::optional<QString> &currentLocale() const { return m_current; }
    void setCurrentLocale(const QString &localeName) { m_current = localeName; }

    // The current table's text for the key (the English text itself when no
    // key is given), or the English text when no table or entry serves.
    QString lookup(const QString &english, const QString &key = {}, const QStringList &arguments = {});

private:
    const MessageLookup *tableForCurrent();

    bool m_initialized = false;
    std::optional<QString> m_current;
    QHash<QString, const MessageLookup *> m_tables;
    std::optional<QString> m_cachedLocale;
    const MessageLookup *m_cachedTable = nullptr;
};

// Shorthand for MessageCatalog::instance().lookup(...).
QString message(const QString &english, const QString &key = {}, const QStringList &arguments = {});

} // namespace l10n

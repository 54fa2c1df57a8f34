/*
 * Finds one locale's message table by exact name and evaluates single keys from it.
 */
#pragma once
// Reading the generated message tables in tests.

#include <QStringList>

#include "l10n/intl/messages_all.h"

namespace l10nfixture {

inline const l10n::MessageLookup &table(const QString &name)
{
    const l10n::MessageLookup *t = l10n::intl::findExact(name);
    // qFatal ends the process, so the reference below is never made from null.
    if (!t) qFatal("no table for %s", qPrintable(name));
    return *t;
}

inline QString text(const QString &locale, const QString &key, const QStringList &args = {})
{
    const auto *entry = table(locale).entry(key);
    return entry ? entry->evaluate(args) : QStringLiteral("<missing>");
}

} // namespace l10nfixture

#pragma once
// Every interface text in the current language: one accessor per message key,
// named like the key, each carrying its English text. The accessors are
// generated at build time from src/l10n/intl/data/en.txt (see tools/l10n-gen). Where the current
// locale has no table, or its table lacks the key, the English text is shown.
// Keys that are C++ keywords get a trailing underscore: auto_(), delete_(),
// register_(), import_(); the key strings themselves stay unchanged.

#include <QString>
#include <optional>

#include "l10n/locale.h"

class AppLocalizations {
public:
    // Makes the locale current and gives an instance; complete on return.
    static AppLocalizations load(const l10n::Locale &locale);
    // The settings' stored language (AppSettingProps.locale); Indonesian
    // when none is stored. It is loaded as the window's language scope
    // resolves it (spokenLocale).
    static AppLocalizations loadForSetting(const std::optional<QString> &setting);
    // The locale the interface speaks for a stored one: itself when a table
    // serves it ("en_US" by the English one, "in" by the Indonesian one);
    // else, as the language scope resolves it against the eight, the one of
    // its language and country ("zh_Hant_TW"), the first of its language
    // ("zh" and "zh_HK" speak Simplified Chinese), or English. A name no
    // table serves would show labels looked up by their own text as those
    // bare names.
    static l10n::Locale spokenLocale(const l10n::Locale &asked);
    // The instance of the last load, or null before the first one.
    static const AppLocalizations *current();
    // For the few labels looked up by their own text as the key (language
    // names, colour-scheme variants, navigation labels): the current table's
    // text, or the name itself.
    static QString lookup(const QString &name);
    // A text by its key, with the arguments of a text that takes some.
    static QString lookup(const QString &key, const QStringList &arguments);

    // QString about() const; ... QString yearsAgo(qint64 count) const;
#include "l10n/app_localizations_accessors.inc"
};

// The process-wide instance. It holds no state, so it follows every later
// load. Reading it before the first load is a programming error.
const AppLocalizations &appLocalizations();

// What the interface's language scope asks: the eight supported languages
// (any script or country of them), and how to load one.
class AppLocalizationDelegate {
public:
    bool isSupported(const l10n::Locale &locale) const;
    AppLocalizations load(const l10n::Locale &locale) const;
    bool shouldReload(const AppLocalizationDelegate &) const { return false; }
};

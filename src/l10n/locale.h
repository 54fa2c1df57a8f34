#pragma once
// Locales as the settings store them ("zh_CN") and the rules that match a
// locale name against the names the tables are registered under.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace l10n {

struct Locale {
    QString languageCode;
    QString scriptCode;
    // Present but empty is not the same as absent: a load then uses the
    // language code alone.
    std::optional<QString> countryCode;

    // Language, then "_" and the script, then "_" and the country, each
    // only when it is non-empty: "en", "zh_CN".
    QString toString() const;
    bool operator==(const Locale &) const = default;
};

// The stored language of the settings as a locale: split at "_"; one part is
// the language, two are language and country, three are language, script and
// country. No text (or an empty one) and any other count give none.
std::optional<Locale> localeForString(const std::optional<QString> &text);

// The eight locales the interface speaks, in menu order.
const QList<Locale> &supportedLocales();

// "zh-tw" -> "zh_TW"; names of four characters or fewer, and names without a
// separator after a two- or three-letter language, stay as they are.
QString canonicalizedLocale(const QString &name);
// The language part in small letters: "zh_TW" -> "zh".
QString shortLocale(const QString &name);
// Withdrawn language codes and their successors stand for each other.
QString legacyAlias(const QString &name);
// A language code as a locale reports it, withdrawn codes replaced.
QString currentLanguageCode(const QString &code);

// The first candidate for which exists() holds: the name, its canonical form,
// its language part, then the legacy alias of each of these, then "fallback".
std::optional<QString> verifiedLocale(const QString &name,
                                      const std::function<bool(const QString &)> &exists);

// The name a load makes current: the language alone when the country is
// present but empty, else the text form; always in canonical form.
QString localeNameOf(const Locale &locale);

} // namespace l10n

/*
 * Converts locales to and from their text form and finds which known name a requested one stands
 * for. Canonical form, language part and legacy alias are each computed by a small function on
 * plain strings, and verifiedLocale() tries their results in order against a test the caller
 * supplies. No state changes here; the lists and maps are constants built at first use.
 */
#include "l10n/locale.h"

#include <QHash>

namespace l10n {

QString Locale::toString() const
{
    QString out = languageCode;
    if (!scriptCode.isEmpty()) out += QLatin1Char('_') + scriptCode;
    if (countryCode && !countryCode->isEmpty()) out += QLatin1Char('_') + *countryCode;
    return out;
}

std::optional<Locale> localeForString(const std::optional<QString> &text)
{
    if (!text || text->isEmpty()) return std::nullopt;
    // Empty parts are kept, so "zh_" gives language "zh" with a country that is present but empty,
    // while "zh" gives no country.
    const QStringList parts = text->split(QLatin1Char('_'));
    switch (parts.size()) {
    case 1: return Locale{parts[0], {}, std::nullopt};
    case 2: return Locale{parts[0], {}, parts[1]};
    case 3: return Locale{parts[0], parts[1], parts[2]};
    default: return std::nullopt;
    }
}

const QList<Locale> &supportedLocales()
{
    static const QList<Locale> locales{
        {QStringLiteral("en"), {}, std::nullopt},
        {QStringLiteral("id"), {}, std::nullopt},
        {QStringLiteral("ja"), {}, std::nullopt},
        {QStringLiteral("ko"), {}, std::nullopt},
        {QStringLiteral("ru"), {}, std::nullopt},
        {QStringLiteral("vi"), {}, std::nullopt},
        {QStringLiteral("zh"), {}, QStringLiteral("CN")},
        {QStringLiteral("zh"), {}, QStringLiteral("TW")},
    };
    return locales;
}

static bool isSeparator(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('_'); }

// Index of the separator after a two- or three-letter language, or -1.
static qsizetype languageSeparator(const QString &name)
{
    // The size checks must come first, since at() needs a valid index.
    if (name.size() > 2 && isSeparator(name.at(2))) return 2;
    if (name.size() > 3 && isSeparator(name.at(3))) return 3;
    return -1;
}

QString canonicalizedLocale(const QString &name)
{
    if (name.size() <= 4) return name;
    const qsizetype sep = languageSeparator(name);
    if (sep < 0) return name;
    QString rest = name.mid(sep + 1);
    // Only a rest of up to three characters is put in capitals: "zh-tw" gives "zh_TW", but
    // "zh-hant" gives "zh_hant".
    if (rest.size() < 4) rest = rest.toUpper();
    return name.left(sep) + QLatin1Char('_') + rest;
}

QString shortLocale(const QString &name)
{
    const qsizetype sep = languageSeparator(name);
    return (sep < 0 ? name : name.left(sep)).toLower();
}

QString legacyAlias(const QString &name)
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("id"), QStringLiteral("in")},
        {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("he"), QStringLiteral("iw")},
    };
    // The whole string is looked up, so "in" gives "id" while "in_ID" comes back unchanged.
    return aliases.value(name, name);
}

QString currentLanguageCode(const QString &code)
{
    static const QHash<QString, QString> replaced{
        {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")},
        {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    // Goes one way only, unlike legacyAlias(): "id" stays "id".
    return replaced.value(code, code);
}

std::optional<QString> verifiedLocale(const QString &name,
                                      const std::function<bool(const QString &)> &exists)
{
    const QString canonical = canonicalizedLocale(name);
    const QString language = shortLocale(name);
    // The order sets the preference, exact forms before the bare language. If only "id" exists,
    // "in_ID" fails as itself, as its canonical form and as "in", then matches through the alias
    // of its language. Repeated candidates are harmless, as they only ask the same question again.
    const QString candidates[] = {
        name, canonical, language,
        legacyAlias(name), legacyAlias(language), legacyAlias(canonical),
        QStringLiteral("fallback"),
    };
    for (const QString &candidate : candidates)
        if (exists(candidate)) return candidate;
    return std::nullopt;
}

QString localeNameOf(const Locale &locale)
{
    // A present but empty country also drops the script: "zh" with script "Hant" gives "zh", but
    // "zh_Hant" when the country is absent.
    const QString name = (locale.countryCode && locale.countryCode->isEmpty())
        ? locale.languageCode
        : locale.toString();
    return canonicalizedLocale(name);
}

} // namespace l10n

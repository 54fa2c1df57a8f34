#include "l10n/app_localizations.h"

#include "l10n/intl/messages_all.h"
#include "l10n/locale_notifier.h"
#include "l10n/message_catalog.h"

namespace {
// AppLocalizations holds no state: every instance reads the catalogue's
// current locale, so one shared object serves as "the instance of the last
// load" and keeps giving the texts of whichever locale was loaded last.
const AppLocalizations sharedInstance{};
bool loaded = false;
} // namespace

AppLocalizations AppLocalizations::load(const l10n::Locale &locale)
{
    const QString name = l10n::localeNameOf(locale);
    // Complete at once; its result only says whether a table was found, and
    // the name becomes current either way (accessors then give English).
    l10n::intl::initializeMessages(name);

    l10n::MessageCatalog &catalog = l10n::MessageCatalog::instance();
    const bool changed = catalog.currentLocale() != name;
    catalog.setCurrentLocale(name);
    loaded = true;
    if (changed) l10n::LocaleNotifier::instance()->notify(name);
    return AppLocalizations();
}

AppLocalizations AppLocalizations::loadForSetting(const std::optional<QString> &setting)
{
    return load(spokenLocale(l10n::localeForString(setting).value_or(l10n::Locale{QStringLiteral("id"), {}, std::nullopt})));
}

l10n::Locale AppLocalizations::spokenLocale(const l10n::Locale &asked)
{
    if (l10n::intl::findGeneratedMessagesFor(l10n::localeNameOf(asked))) return asked;
    const QString language = l10n::currentLanguageCode(asked.languageCode.toLower());
    const QString country = asked.countryCode.value_or(QString()).toUpper();
    std::optional<l10n::Locale> firstOfLanguage;
    for (const l10n::Locale &supported : l10n::supportedLocales()) {
        if (supported.languageCode != language) continue;
        if (!country.isEmpty() && supported.countryCode == country) return supported;
        if (!firstOfLanguage) firstOfLanguage = supported;
    }
    return firstOfLanguage.value_or(l10n::supportedLocales().first());
}

const AppLocalizations *AppLocalizations::current()
{
    return loaded ? &sharedInstance : nullptr;
}

QString AppLocalizations::lookup(const QString &name)
{
    return l10n::message(name);
}

QString AppLocalizations::lookup(const QString &key, const QStringList &arguments)
{
    return l10n::message(key, key, arguments);
}

const AppLocalizations &appLocalizations()
{
    Q_ASSERT_X(loaded, "appLocalizations", "read before the first AppLocalizations::load");
    return sharedInstance;
}

bool AppLocalizationDelegate::isSupported(const l10n::Locale &locale) const
{
    const QString language = l10n::currentLanguageCode(locale.languageCode);
    for (const l10n::Locale &supported : l10n::supportedLocales())
        if (l10n::currentLanguageCode(supported.languageCode) == language) return true;
    return false;
}

AppLocalizations AppLocalizationDelegate::load(const l10n::Locale &locale) const
{
    return AppLocalizations::load(locale);
}

#include "views/locale_item.h"

#include "l10n/app_localizations.h"
#include "l10n/locale.h"
#include "providers/config.h"
#include "widgets/icons.h"

namespace {

// The options in order: none (the default), then the supported locales.
QList<std::optional<QString>> localeOptions()
{
    QList<std::optional<QString>> out{std::nullopt};
    for (const l10n::Locale &locale : l10n::supportedLocales()) out.append(locale.toString());
    return out;
}

// "Default", or the language's own name; a stored text with no entry in
// the table is shown as it is.
QString localeOptionText(const std::optional<QString> &locale)
{
    return locale ? AppLocalizations::lookup(*locale) : appLocalizations().defaultText();
}

} // namespace

WatchedRow *localeItem()
{
    auto *row = watchedRow(
        appSettingProvider, [](const AppSettingProps &p) { return p.locale; },
        [](const std::optional<QString> &locale) -> QWidget * {
            auto &loc = appLocalizations();
            const QList<std::optional<QString>> options = localeOptions();
            ListItemOptions o;
            o.leading = new RowIcon(IconGlyph::language);
            o.title = loc.language();
            o.subtitle = localeOptionText(locale);
            OptionsDelegate d;
            d.title = loc.language();
            for (const auto &option : options) d.labels << localeOptionText(option);
            const qsizetype current = options.indexOf(locale);
            if (current >= 0) d.current = int(current);
            d.onChanged = [options](std::optional<int> index) {
                // No choice (dismissed): the language stays as it was.
                if (!index || *index < 0 || *index >= options.size()) return;
                const std::optional<QString> chosen = options[*index];
                appSettingProvider.notifier().updateState(
                    [chosen](const AppSettingProps &p) { return p.with(&AppSettingProps::locale, chosen); });
            };
            o.delegate = d;
            auto *item = new ListItem(o);
            item->setObjectName(QStringLiteral("LocaleItem"));
            item->setAccessibleName(loc.language());
            return item;
        });
    return namedRow(row, "LocaleItem");
}

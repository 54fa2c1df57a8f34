/*
 * Builds two pages: the advanced settings page, with four rows that each lead to a further page,
 * and the network page that the first of them opens. A row takes its page as a builder function,
 * which is handed on uncalled in an open delegate, so listing the rows creates none of the pages
 * behind them. The network and DNS rows name their builders directly, while the last two ask the
 * page routes for a page by its path.
 */
#include "views/advanced_config_view.h"

#include "l10n/app_localizations.h"
#include "pages/page_routes.h"
#include "views/dns_view.h"
#include "views/network_view.h"
#include "views/setting_row.h"
#include "widgets/scaffold.h"

namespace {

// The texts come as functions rather than strings, because the row calls them again at each
// rebuild and so reads them in the language then in force.
QWidget *advancedEntry(const char *name, TextFn title, TextFn subtitle, IconGlyph glyph,
                       std::function<QWidget *()> page)
{
    // Rebuilt when the language changes, like the other rows.
    auto *row = new WatchedRow([=]() -> QWidget * {
        ListItemOptions o;
        o.leading = new RowIcon(glyph);
        o.title = title();
        o.subtitle = subtitle();
        OpenDelegate d;
        d.widget = page;
        d.maxWidth = 450;
        d.blur = false;
        o.delegate = d;
        auto *item = new ListItem(o);
        // Follows the translated title, while the name given to namedRow stays the same in every
        // language.
        item->setAccessibleName(o.title);
        return item;
    });
    return namedRow(row, name);
}

} // namespace

QWidget *buildNetworkPage()
{
    return new BaseScaffold(appLocalizations().network(), {}, buildNetworkListView());
}

QWidget *buildAdvancedConfigView()
{
    auto *view = new SettingsListView([] { return appLocalizations().advancedConfig(); });
    view->addSection({
        advancedEntry("NetworkItem", [] { return appLocalizations().network(); }, [] { return appLocalizations().networkDesc(); },
                      IconGlyph::vpnKey, buildNetworkPage),
        // The DNS page reads "DNS" in every language.
        advancedEntry("DnsItem", [] { return QStringLiteral("DNS"); }, [] { return appLocalizations().dnsDesc(); },
                      IconGlyph::dns, buildDnsPage),
        advancedEntry("AddedRulesItem", [] { return appLocalizations().addedRules(); },
                      [] { return appLocalizations().controlGlobalAddedRules(); }, IconGlyph::libraryBooks,
                      [] { return pageroutes::buildOrPlaceholder(QStringLiteral("/added_rules")); }),
        advancedEntry("ScriptItem", [] { return appLocalizations().script(); }, [] { return appLocalizations().overrideScript(); },
                      IconGlyph::rocket, [] { return pageroutes::buildOrPlaceholder(QStringLiteral("/scripts")); }),
    });
    view->finish();
    return new BaseScaffold(appLocalizations().advancedConfig(), {}, view);
}

/*
 * Builds the rows of the network settings and the list that holds some of them. Most rows tie a
 * settings provider to one record field: the field's getter picks the value to show, and
 * writeField sends a new value back through the same field. The TUN switch is the exception, since
 * it shows the value of tunInEffectProvider but sends its changes through turnTun(). What it shows
 * therefore follows the effect of a request, not the press itself.
 */
#include "views/network_view.h"

#include "controller.h"
#include "l10n/app_localizations.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "state.h"
#include "widgets/input_pages.h"

namespace {

// Only one field of the TUN section changes; the rest carries over.
template <class T>
RecordField<ClashConfig, T> tunField(T Tun::*member)
{
    // The first function reads the member, the second writes it through two nested copies: a Tun
    // with the member replaced, then a config holding that Tun. The config passed in is const and
    // stays as it was.
    return {[member](const ClashConfig &c) { return c.tun.*member; },
            [member](const ClashConfig &c, const T &v) { return c.with(&ClashConfig::tun, c.tun.with(member, v)); }};
}

} // namespace

WatchedRow *buildSystemProxyItem()
{
    return switchRow(networkSettingProvider, "SystemProxyItem", [] { return appLocalizations().systemProxy(); },
                     std::optional<TextFn>([] { return appLocalizations().systemProxyDesc(); }),
                     memberField(&NetworkProps::systemProxy));
}

WatchedRow *buildBypassDomainItem()
{
    // The lambdas below capture the field by value, because they run long after this function has
    // returned.
    const RecordField<NetworkProps, QStringList> field = memberField(&NetworkProps::bypassDomain);
    return namedRow(watchedRow(networkSettingProvider, field.get,
                               [field](const QStringList &list) -> QWidget * {
                                   ListItemOptions o;
                                   o.title = appLocalizations().bypassDomain();
                                   o.subtitle = appLocalizations().bypassDomainDesc();
                                   OpenDelegate d;
                                   // The page opens with the list this row was built from, held as
                                   // a copy.
                                   d.widget = [list] { return InputListPage::forList(appLocalizations().bypassDomain(), list); };
                                   d.onChanged = [field](RouteValue v) {
                                       // An empty result means the page closed without a list to
                                       // store, so the stored domains stay.
                                       if (v) writeField(networkSettingProvider, field, listPageResult(v));
                                   };
                                   o.delegate = d;
                                   return new ListItem(o);
                               }),
                    "BypassDomainItem");
}

bool tunSwitchValue()
{
    // A single read that subscribes to nothing. A widget showing this value also needs
    // watchTunSwitch() to stay current.
    return tunInEffectProvider.read();
}

void watchTunSwitch(QObject *context, std::function<void()> changed)
{
    // The new value is dropped on purpose: `changed` takes no argument and its caller reads
    // tunSwitchValue() again.
    tunInEffectProvider.listen(context, [changed](bool) { changed(); });
}

void turnTun(bool on)
{
    // With a controller this only makes a request, and the return keeps the setting from being
    // written here as well. Without one, the enable flag is written straight to the config.
    if (AppController *c = appControllerOrNull()) {
        c->requestTun(on);
        return;
    }
    writeField(patchClashConfigProvider, tunField(&Tun::enable), on);
}

WatchedRow *buildTunItem()
{
    // The builder runs again on every rebuild, so the texts and the switch value are read afresh
    // each time.
    auto *row = new WatchedRow([] {
        return new ListItem(switchOptions(appLocalizations().tun(), appLocalizations().tunDesc(), tunSwitchValue(),
                                          [](bool on) { turnTun(on); }));
    });
    // The row is both the context and the captured pointer, so the listener ends with the row and
    // never calls a deleted one.
    watchTunSwitch(row, [row] { row->rebuild(); });
    return namedRow(row, "TUNItem");
}

WatchedRow *buildTunStackItem()
{
    const RecordField<ClashConfig, TunStack> field = tunField(&Tun::stack);
    return namedRow(watchedRow(patchClashConfigProvider, field.get,
                               [field](const TunStack &stack) -> QWidget * {
                                   ListItemOptions o;
                                   o.title = appLocalizations().stackMode();
                                   o.subtitle = enums::name(stack);
                                   o.delegate = optionsDelegate<TunStack>(
                                       {TunStack::gvisor, TunStack::system, TunStack::mixed}, appLocalizations().stackMode(), stack,
                                       [](const TunStack &s) { return enums::name(s); },
                                       [field](std::optional<TunStack> chosen) {
                                           // Without a choice the stack in use is kept.
                                           if (chosen) writeField(patchClashConfigProvider, field, *chosen);
                                       });
                                   return new ListItem(o);
                               }),
                    "TunStackItem");
}

WatchedRow *buildVpnItem()
{
    return switchRow(vpnSettingProvider, "VPNItem", [] { return QStringLiteral("VPN"); },
                     std::optional<TextFn>([] { return appLocalizations().vpnEnableDesc(); }), memberField(&VpnProps::enable));
}

WatchedRow *buildVpnSystemProxyItem()
{
    return switchRow(vpnSettingProvider, "VpnSystemProxyItem", [] { return appLocalizations().systemProxy(); },
                     std::optional<TextFn>([] { return appLocalizations().systemProxyDesc(); }),
                     memberField(&VpnProps::systemProxy));
}

SettingsListView *buildNetworkListView()
{
    auto *view = new SettingsListView([] { return appLocalizations().network(); });
    view->addSection({buildSystemProxyItem(), buildBypassDomainItem()}, [] { return appLocalizations().system(); }, true);
    view->addSection({buildTunItem(), buildTunStackItem()}, [] { return appLocalizations().options(); });
    view->finish();
    return view;
}

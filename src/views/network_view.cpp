#include "views/network_view.h"

#include "l10n/app_localizations.h"
#include "providers/config.h"
#include "widgets/input_pages.h"

namespace {

const AppLocalizations &loc()
{
    return appLocalizations();
}

// Only one field of the TUN section changes; the rest carries over.
template <class T>
RecordField<ClashConfig, T> tunField(T Tun::*member)
{
    return {[member](const ClashConfig &c) { return c.tun.*member; },
            [member](const ClashConfig &c, const T &v) { return c.with(&ClashConfig::tun, c.tun.with(member, v)); }};
}

} // namespace

WatchedRow *buildSystemProxyItem()
{
    return switchRow(networkSettingProvider, "SystemProxyItem", [] { return loc().systemProxy(); },
                     std::optional<TextFn>([] { return loc().systemProxyDesc(); }),
                     memberField(&NetworkProps::systemProxy));
}

WatchedRow *buildBypassDomainItem()
{
    const RecordField<NetworkProps, QStringList> field = memberField(&NetworkProps::bypassDomain);
    return namedRow(watchedRow(networkSettingProvider, field.get,
                               [field](const QStringList &list) -> QWidget * {
                                   ListItemOptions o;
                                   o.title = loc().bypassDomain();
                                   o.subtitle = loc().bypassDomainDesc();
                                   OpenDelegate d;
                                   d.widget = [list] { return InputListPage::forList(loc().bypassDomain(), list); };
                                   d.onChanged = [field](RouteValue v) {
                                       if (v) writeField(networkSettingProvider, field, listPageResult(v));
                                   };
                                   o.delegate = d;
                                   return new ListItem(o);
                               }),
                    "BypassDomainItem");
}

WatchedRow *buildTunItem()
{
    return switchRow(patchClashConfigProvider, "TUNItem", [] { return loc().tun(); },
                     std::optional<TextFn>([] { return loc().tunDesc(); }), tunField(&Tun::enable));
}

WatchedRow *buildTunStackItem()
{
    const RecordField<ClashConfig, TunStack> field = tunField(&Tun::stack);
    return namedRow(watchedRow(patchClashConfigProvider, field.get,
                               [field](const TunStack &stack) -> QWidget * {
                                   ListItemOptions o;
                                   o.title = loc().stackMode();
                                   o.subtitle = enums::name(stack);
                                   o.delegate = optionsDelegate<TunStack>(
                                       {TunStack::gvisor, TunStack::system, TunStack::mixed}, loc().stackMode(), stack,
                                       [](const TunStack &s) { return enums::name(s); },
                                       [field](std::optional<TunStack> chosen) {
                                           if (chosen) writeField(patchClashConfigProvider, field, *chosen);
                                       });
                                   return new ListItem(o);
                               }),
                    "TunStackItem");
}

WatchedRow *buildVpnItem()
{
    return switchRow(vpnSettingProvider, "VPNItem", [] { return QStringLiteral("VPN"); },
                     std::optional<TextFn>([] { return loc().vpnEnableDesc(); }), memberField(&VpnProps::enable));
}

WatchedRow *buildVpnSystemProxyItem()
{
    return switchRow(vpnSettingProvider, "VpnSystemProxyItem", [] { return loc().systemProxy(); },
                     std::optional<TextFn>([] { return loc().systemProxyDesc(); }),
                     memberField(&VpnProps::systemProxy));
}

SettingsListView *buildNetworkListView()
{
    auto *view = new SettingsListView([] { return loc().network(); });
    view->addSection({buildSystemProxyItem(), buildBypassDomainItem()}, [] { return loc().system(); }, true);
    view->addSection({buildTunItem(), buildTunStackItem()}, [] { return loc().options(); });
    view->finish();
    return view;
}

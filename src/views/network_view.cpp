#include "views/network_view.h"

#include "l10n/app_localizations.h"
#include "providers/config.h"
#include "widgets/input_pages.h"

namespace {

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
    return switchRow(networkSettingProvider, "SystemProxyItem", [] { return appLocalizations().systemProxy(); },
                     std::optional<TextFn>([] { return appLocalizations().systemProxyDesc(); }),
                     memberField(&NetworkProps::systemProxy));
}

WatchedRow *buildBypassDomainItem()
{
    const RecordField<NetworkProps, QStringList> field = memberField(&NetworkProps::bypassDomain);
    return namedRow(watchedRow(networkSettingProvider, field.get,
                               [field](const QStringList &list) -> QWidget * {
                                   ListItemOptions o;
                                   o.title = appLocalizations().bypassDomain();
                                   o.subtitle = appLocalizations().bypassDomainDesc();
                                   OpenDelegate d;
                                   d.widget = [list] { return InputListPage::forList(appLocalizations().bypassDomain(), list); };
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
    return switchRow(patchClashConfigProvider, "TUNItem", [] { return appLocalizations().tun(); },
                     std::optional<TextFn>([] { return appLocalizations().tunDesc(); }), tunField(&Tun::enable));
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

#include "views/dns_view.h"

#include "l10n/app_localizations.h"
#include "providers/config.h"
#include "common/setting_rules.h"
#include "views/setting_row.h"
#include "widgets/buttons.h"
#include "widgets/message_dialog.h"
#include "widgets/scaffold.h"

namespace {

using Text = std::function<QString()>;
const AppLocalizations &loc()
{
    return appLocalizations();
}
Text fixed(const char *text)
{
    return [t = QString::fromUtf8(text)] { return t; };
}

template <class T>
using CField = RecordField<ClashConfig, T>;

template <class T>
CField<T> dnsField(T Dns::*member)
{
    return {[member](const ClashConfig &c) { return c.dns.*member; },
            [member](const ClashConfig &c, const T &v) { return c.withDns(member, v); }};
}

template <class T>
CField<T> filterField(T FallbackFilter::*member)
{
    return {[member](const ClashConfig &c) { return c.dns.fallbackFilter.*member; },
            [member](const ClashConfig &c, const T &v) {
                return c.withDns(&Dns::fallbackFilter, c.dns.fallbackFilter.with(member, v));
            }};
}

template <class T>
void write(const CField<T> &field, T value)
{
    writeField(patchClashConfigProvider, field, std::move(value));
}

WatchedRow *named(WatchedRow *row, const char *name)
{
    return namedRow(row, name);
}

WatchedRow *switchRow(const char *name, Text title, std::optional<Text> subtitle, CField<bool> field)
{
    return ::switchRow(patchClashConfigProvider, name, std::move(title), std::move(subtitle), std::move(field));
}

WatchedRow *inputRow(const char *name, Text title, CField<QString> field)
{
    return named(watchedRow(patchClashConfigProvider, field.get,
                            [title, field](const QString &value) -> QWidget * {
                                const QString t = title();
                                ListItemOptions o;
                                o.title = t;
                                o.subtitle = value;
                                InputDelegate d;
                                d.title = t;
                                d.value = value;
                                d.validator = [t](const QString &text) { return settingrules::notEmpty(text, t); };
                                d.onChanged = [field](std::optional<QString> v) {
                                    if (v) write(field, *v);
                                };
                                o.delegate = d;
                                return new ListItem(o);
                            }),
                 name);
}

WatchedRow *listRow(const char *name, Text title, std::optional<Text> subtitle, CField<QStringList> field)
{
    return named(watchedRow(patchClashConfigProvider, field.get,
                            [title, subtitle, field](const QStringList &value) -> QWidget * {
                                const QString t = title();
                                ListItemOptions o;
                                o.title = t;
                                if (subtitle) o.subtitle = (*subtitle)();
                                OpenDelegate d;
                                d.widget = [t, value] { return InputListPage::forList(t, value); };
                                d.onChanged = [field](RouteValue v) {
                                    if (v) write(field, listPageResult(v));
                                };
                                o.delegate = d;
                                return new ListItem(o);
                            }),
                 name);
}

using Policy = decltype(Dns::nameserverPolicy);

WatchedRow *policyRow()
{
    const CField<Policy> field = dnsField(&Dns::nameserverPolicy);
    return named(watchedRow(patchClashConfigProvider, field.get,
                            [field](const Policy &value) -> QWidget * {
                                const QString t = loc().nameserverPolicy();
                                ListItemOptions o;
                                o.title = t;
                                o.subtitle = loc().nameserverPolicyDesc();
                                OpenDelegate d;
                                d.widget = [t, pairs = mapToPairs(value)] { return InputListPage::forMap(t, pairs); };
                                d.onChanged = [field](RouteValue v) {
                                    if (v) write(field, pairsToMap<Policy>(mapPageResult(v)));
                                };
                                o.delegate = d;
                                return new ListItem(o);
                            }),
                 "NameserverPolicyItem");
}

WatchedRow *modeRow()
{
    const CField<DnsMode> field = dnsField(&Dns::enhancedMode);
    return named(watchedRow(patchClashConfigProvider, field.get,
                            [field](DnsMode mode) -> QWidget * {
                                ListItemOptions o;
                                o.title = loc().dnsMode();
                                o.subtitle = enums::name(mode);
                                o.delegate = optionsDelegate<DnsMode>(
                                    enums::values<DnsMode>(), loc().dnsMode(), mode,
                                    [](const DnsMode &m) { return enums::name(m); },
                                    [field](std::optional<DnsMode> m) {
                                        if (m) write(field, *m);
                                    });
                                return new ListItem(o);
                            }),
                 "DnsModeItem");
}

WatchedRow *overrideRow()
{
    return named(watchedRow(overrideDnsProvider, [](bool v) { return v; },
                            [](bool value) -> QWidget * {
                                return new ListItem(switchOptions(loc().overrideDns(), loc().overrideDnsDesc(), value,
                                                                  [](bool v) { overrideDnsProvider.set(v); }));
                            }),
                 "OverrideItem");
}

} // namespace

SettingsListView *buildDnsListView()
{
    auto *view = new SettingsListView([] { return QStringLiteral("DNS"); });
    view->addWidget(overrideRow());
    view->addSection(
        {
            switchRow("StatusItem", [] { return loc().status(); }, Text([] { return loc().statusDesc(); }),
                      dnsField(&Dns::enable)),
            inputRow("ListenItem", [] { return loc().listen(); }, dnsField(&Dns::listen)),
            switchRow("UseHostsItem", [] { return loc().useHosts(); }, std::nullopt, dnsField(&Dns::useHosts)),
            switchRow("UseSystemHostsItem", [] { return loc().useSystemHosts(); }, std::nullopt,
                      dnsField(&Dns::useSystemHosts)),
            switchRow("IPv6Item", fixed("IPv6"), std::nullopt, dnsField(&Dns::ipv6)),
            switchRow("RespectRulesItem", [] { return loc().respectRules(); },
                      Text([] { return loc().respectRulesDesc(); }), dnsField(&Dns::respectRules)),
            switchRow("PreferH3Item", fixed("PreferH3"), Text([] { return loc().preferH3Desc(); }),
                      dnsField(&Dns::preferH3)),
            modeRow(),
            inputRow("FakeIpRangeItem", [] { return loc().fakeipRange(); }, dnsField(&Dns::fakeIpRange)),
            listRow("FakeIpFilterItem", [] { return loc().fakeipFilter(); }, std::nullopt,
                    dnsField(&Dns::fakeIpFilter)),
            listRow("DefaultNameserverItem", [] { return loc().defaultNameserver(); },
                    Text([] { return loc().defaultNameserverDesc(); }), dnsField(&Dns::defaultNameserver)),
            policyRow(),
            listRow("NameserverItem", [] { return loc().nameserver(); }, Text([] { return loc().nameserverDesc(); }),
                    dnsField(&Dns::nameserver)),
            listRow("FallbackItem", [] { return loc().fallback(); }, Text([] { return loc().fallbackDesc(); }),
                    dnsField(&Dns::fallback)),
            listRow("ProxyServerNameserverItem", [] { return loc().proxyNameserver(); },
                    Text([] { return loc().proxyNameserverDesc(); }), dnsField(&Dns::proxyServerNameserver)),
        },
        [] { return loc().options(); });
    view->addSection(
        {
            switchRow("GeoipItem", fixed("Geoip"), std::nullopt, filterField(&FallbackFilter::geoip)),
            inputRow("GeoipCodeItem", [] { return loc().geoipCode(); }, filterField(&FallbackFilter::geoipCode)),
            listRow("GeositeItem", fixed("Geosite"), std::nullopt, filterField(&FallbackFilter::geosite)),
            listRow("IpcidrItem", [] { return loc().ipcidr(); }, std::nullopt, filterField(&FallbackFilter::ipcidr)),
            listRow("DomainItem", [] { return loc().domain(); }, std::nullopt, filterField(&FallbackFilter::domain)),
        },
        [] { return loc().fallbackFilter(); });
    view->finish();
    return view;
}

QWidget *buildDnsPage()
{
    auto *body = buildDnsListView();
    auto *reset = new MaterialButton(loc().reset());
    reset->setToolTip(loc().reset());
    auto *page = new BaseScaffold(QStringLiteral("DNS"), {reset}, body);
    QObject::connect(reset, &QAbstractButton::clicked, page, [page] {
        whenConfirmed(page, loc().reset(), loc().resetTip(), [] {
            patchClashConfigProvider.notifier().updateState(
                [](const ClashConfig &c) { return c.with(&ClashConfig::dns, Dns{}); });
        });
    });
    return page;
}

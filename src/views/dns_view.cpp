/*
 * Builds the DNS settings page out of rows that each edit one value of the stored ClashConfig. A
 * row is given a field, a getter and setter pair that reaches from the whole config down to its
 * value; the getter supplies what is shown, and an accepted edit goes back through the setter into
 * patchClashConfigProvider. The override switch is the exception, as it has a provider of its own.
 * buildDnsListView assembles the rows, and buildDnsPage puts them in a scaffold with a reset
 * button.
 */
#include "views/dns_view.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "providers/config.h"
#include "common/setting_rules.h"
#include "views/setting_row.h"
#include "widgets/buttons.h"
#include "widgets/message_dialog.h"
#include "widgets/scaffold.h"

namespace {

using DnsText = std::function<QString()>;
// For labels that read the same in every language. It wraps them as a function, so they fit where
// the rows expect a translated text, and converts the UTF-8 only once.
DnsText dnsFixed(const char *text)
{
    return [t = QString::fromUtf8(text)] { return t; };
}

// Typed by the value alone: a row builder need not know whether that value sits directly in Dns or
// one level deeper.
template <class T>
using DnsField = RecordField<ClashConfig, T>;

// Turns a Dns member into a field of the whole config. For &Dns::ipv6 the getter reads c.dns.ipv6,
// and the setter returns the config that withDns yields instead of changing c, which is const.
template <class T>
DnsField<T> dnsField(T Dns::*member)
{
    return {[member](const ClashConfig &c) { return c.dns.*member; },
            [member](const ClashConfig &c, const T &v) { return c.withDns(member, v); }};
}

// The same for a member of the fallback filter, which is nested in Dns: for &FallbackFilter::geoip
// the getter reads c.dns.fallbackFilter.geoip.
template <class T>
DnsField<T> filterField(T FallbackFilter::*member)
{
    return {[member](const ClashConfig &c) { return c.dns.fallbackFilter.*member; },
            [member](const ClashConfig &c, const T &v) {
                // Works from the inside out: the current filter with the one member set, then that
                // filter as a whole put into Dns. Starting from an empty filter instead would lose
                // its other members.
                return c.withDns(&Dns::fallbackFilter, c.dns.fallbackFilter.with(member, v));
            }};
}

// The way back for the input, list, policy and mode rows. T is deduced from both arguments, so a
// value whose type differs from the field's does not compile.
template <class T>
void dnsWrite(const DnsField<T> &field, T value)
{
    writeField(patchClashConfigProvider, field, std::move(value));
}

WatchedRow *dnsNamed(WatchedRow *row, const char *name)
{
    return namedRow(row, name);
}

// The leading :: names the global switchRow, which reads and writes through the field by itself;
// hence no change handler here.
WatchedRow *dnsSwitch(const char *name, DnsText title, std::optional<DnsText> subtitle, DnsField<bool> field)
{
    return ::switchRow(patchClashConfigProvider, name, std::move(title), std::move(subtitle), std::move(field));
}

WatchedRow *dnsInputRow(const char *name, DnsText title, DnsField<QString> field)
{
    return dnsNamed(watchedRow(patchClashConfigProvider, field.get,
                            [title, field](const QString &value) -> QWidget * {
                                // Asked for inside the builder, so each build takes the title in
                                // the language of that moment. The row, its editor and the
                                // validator then share this one string.
                                const QString t = title();
                                ListItemOptions o;
                                o.title = t;
                                o.subtitle = value;
                                InputDelegate d;
                                d.title = t;
                                d.value = value;
                                d.validator = [t](const QString &text) { return settingrules::notEmpty(text, t); };
                                d.onChanged = [field](std::optional<QString> v) {
                                    // Without a value the config is not touched. This differs from
                                    // an empty string, which is a value and is the validator's
                                    // concern.
                                    if (v) dnsWrite(field, *v);
                                };
                                o.delegate = d;
                                return new ListItem(o);
                            }),
                 name);
}

// The row shows the title and an optional description, not the entries; these appear on the page
// it opens.
WatchedRow *dnsListRow(const char *name, DnsText title, std::optional<DnsText> subtitle, DnsField<QStringList> field)
{
    return dnsNamed(watchedRow(patchClashConfigProvider, field.get,
                            [title, subtitle, field](const QStringList &value) -> QWidget * {
                                const QString t = title();
                                ListItemOptions o;
                                o.title = t;
                                if (subtitle) o.subtitle = (*subtitle)();
                                OpenDelegate d;
                                // The list is captured by copy, so the page can be created later
                                // without referring to the builder's argument, which is gone by
                                // then.
                                d.widget = [t, value] { return InputListPage::forList(t, value); };
                                d.onChanged = [field](RouteValue v) {
                                    // The result is tested before it is unpacked: a page closed
                                    // without one must not overwrite the stored list.
                                    if (v) dnsWrite(field, listPageResult(v));
                                };
                                o.delegate = d;
                                return new ListItem(o);
                            }),
                 name);
}

using DnsPolicy = decltype(Dns::nameserverPolicy);

// The policy is a map, but the edit page works on pairs. It is therefore converted on the way in
// and turned back into the map type before the write.
WatchedRow *dnsPolicyRow()
{
    const DnsField<DnsPolicy> field = dnsField(&Dns::nameserverPolicy);
    return dnsNamed(watchedRow(patchClashConfigProvider, field.get,
                            [field](const DnsPolicy &value) -> QWidget * {
                                const QString t = appLocalizations().nameserverPolicy();
                                ListItemOptions o;
                                o.title = t;
                                o.subtitle = appLocalizations().nameserverPolicyDesc();
                                OpenDelegate d;
                                // The conversion happens when the row is built, not when the page
                                // opens; the page starts from the pairs of the value the row was
                                // built with.
                                d.widget = [t, pairs = mapToPairs(value)] { return InputListPage::forMap(t, pairs); };
                                d.onChanged = [field](RouteValue v) {
                                    if (v) dnsWrite(field, pairsToMap<DnsPolicy>(mapPageResult(v)));
                                };
                                o.delegate = d;
                                return new ListItem(o);
                            }),
                 "NameserverPolicyItem");
}

// Offers every value enums::values lists for DnsMode, so the choices are not repeated here. The
// subtitle and the options use the same naming function and cannot differ.
WatchedRow *dnsModeRow()
{
    const DnsField<DnsMode> field = dnsField(&Dns::enhancedMode);
    return dnsNamed(watchedRow(patchClashConfigProvider, field.get,
                            [field](DnsMode mode) -> QWidget * {
                                ListItemOptions o;
                                o.title = appLocalizations().dnsMode();
                                o.subtitle = enums::name(mode);
                                o.delegate = optionsDelegate<DnsMode>(
                                    enums::values<DnsMode>(), appLocalizations().dnsMode(), mode,
                                    [](const DnsMode &m) { return enums::name(m); },
                                    [field](std::optional<DnsMode> m) {
                                        if (m) dnsWrite(field, *m);
                                    });
                                return new ListItem(o);
                            }),
                 "DnsModeItem");
}

// This provider holds the bare bool, so the selector returns its argument unchanged and the switch
// sets the provider directly, without a field. The value is not part of Dns, and the reset action
// below does not write it.
WatchedRow *dnsOverrideRow()
{
    return dnsNamed(watchedRow(overrideDnsProvider, [](bool v) { return v; },
                            [](bool value) -> QWidget * {
                                return new ListItem(switchOptions(appLocalizations().overrideDns(), appLocalizations().overrideDnsDesc(), value,
                                                                  [](bool v) { overrideDnsProvider.set(v); }));
                            }),
                 "OverrideItem");
}

} // namespace

// Rows appear in the order they are added. The first argument of most row helpers is the row's
// fixed name, which, unlike the title, does not follow the language.
SettingsListView *buildDnsListView()
{
    auto *view = new SettingsListView([] { return QStringLiteral("DNS"); });
    view->addWidget(dnsOverrideRow());
    view->addSection(
        {
            dnsSwitch("StatusItem", [] { return appLocalizations().status(); }, DnsText([] { return appLocalizations().statusDesc(); }),
                      dnsField(&Dns::enable)),
            dnsInputRow("ListenItem", [] { return appLocalizations().listen(); }, dnsField(&Dns::listen)),
            dnsSwitch("UseHostsItem", [] { return appLocalizations().useHosts(); }, std::nullopt, dnsField(&Dns::useHosts)),
            dnsSwitch("UseSystemHostsItem", [] { return appLocalizations().useSystemHosts(); }, std::nullopt,
                      dnsField(&Dns::useSystemHosts)),
            dnsSwitch("IPv6Item", dnsFixed("IPv6"), std::nullopt, dnsField(&Dns::ipv6)),
            dnsSwitch("RespectRulesItem", [] { return appLocalizations().respectRules(); },
                      DnsText([] { return appLocalizations().respectRulesDesc(); }), dnsField(&Dns::respectRules)),
            dnsSwitch("PreferH3Item", dnsFixed("PreferH3"), DnsText([] { return appLocalizations().preferH3Desc(); }),
                      dnsField(&Dns::preferH3)),
            dnsModeRow(),
            dnsInputRow("FakeIpRangeItem", [] { return appLocalizations().fakeipRange(); }, dnsField(&Dns::fakeIpRange)),
            dnsListRow("FakeIpFilterItem", [] { return appLocalizations().fakeipFilter(); }, std::nullopt,
                    dnsField(&Dns::fakeIpFilter)),
            dnsListRow("DefaultNameserverItem", [] { return appLocalizations().defaultNameserver(); },
                    DnsText([] { return appLocalizations().defaultNameserverDesc(); }), dnsField(&Dns::defaultNameserver)),
            dnsPolicyRow(),
            dnsListRow("NameserverItem", [] { return appLocalizations().nameserver(); }, DnsText([] { return appLocalizations().nameserverDesc(); }),
                    dnsField(&Dns::nameserver)),
            dnsListRow("FallbackItem", [] { return appLocalizations().fallback(); }, DnsText([] { return appLocalizations().fallbackDesc(); }),
                    dnsField(&Dns::fallback)),
            dnsListRow("ProxyServerNameserverItem", [] { return appLocalizations().proxyNameserver(); },
                    DnsText([] { return appLocalizations().proxyNameserverDesc(); }), dnsField(&Dns::proxyServerNameserver)),
        },
        [] { return appLocalizations().options(); });
    // These rows use filterField because their values belong to the nested filter.
    view->addSection(
        {
            dnsSwitch("GeoipItem", dnsFixed("Geoip"), std::nullopt, filterField(&FallbackFilter::geoip)),
            dnsInputRow("GeoipCodeItem", [] { return appLocalizations().geoipCode(); }, filterField(&FallbackFilter::geoipCode)),
            dnsListRow("GeositeItem", dnsFixed("Geosite"), std::nullopt, filterField(&FallbackFilter::geosite)),
            dnsListRow("IpcidrItem", [] { return appLocalizations().ipcidr(); }, std::nullopt, filterField(&FallbackFilter::ipcidr)),
            dnsListRow("DomainItem", [] { return appLocalizations().domain(); }, std::nullopt, filterField(&FallbackFilter::domain)),
        },
        [] { return appLocalizations().fallbackFilter(); });
    // Called last, once both sections are in the view.
    view->finish();
    return view;
}

QWidget *buildDnsPage()
{
    auto *body = buildDnsListView();
    auto *reset = new IconButton(IconGlyph::replay);
    // Both texts are set in one function, so a language change can renew them together. An icon
    // button has no caption, and these are its only words.
    l10n::applyTexts(reset, [reset] {
        reset->setAccessibleName(appLocalizations().reset());
        reset->setToolTip(appLocalizations().reset());
    });
    auto *page = new BaseScaffold(QStringLiteral("DNS"), {reset}, body);
    // The page is the connection's context object: Qt drops the connection when the page is
    // destroyed, so the captured pointer is not used after that.
    QObject::connect(reset, &QAbstractButton::clicked, page, [page] {
        whenConfirmed(page, appLocalizations().reset(), appLocalizations().resetTip(), [] {
            // Starts from the config as it is on confirmation, not as it was when the page opened.
            // Only dns is replaced, by a default-constructed Dns; the fallback filter is part of
            // it and returns to its defaults too, while members such as logLevel are left alone.
            patchClashConfigProvider.notifier().updateState(
                [](const ClashConfig &c) { return c.with(&ClashConfig::dns, Dns{}); });
        });
    });
    return page;
}

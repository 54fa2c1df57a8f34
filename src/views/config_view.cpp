/*
 * Builds the basic configuration page and the dialog that edits the five ports. A row watches one
 * value of a provider, is rebuilt from it and writes the new value back through the same field, so
 * the provider's record is the single state that the rows and the dialog share. The port row shows
 * one port but opens the dialog for all five, which keeps its own texts until submit or reset
 * writes them in one update. The dialog's fields, labels and write arguments are matched by index,
 * so their order must stay the same throughout.
 */
#include "views/config_view.h"

#include "common/setting_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "providers/config.h"
#include "views/setting_row.h"
#include "widgets/animated_boxes.h"
#include "widgets/animation.h"
#include "widgets/buttons.h"
#include "widgets/message_dialog.h"
#include "widgets/scaffold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Ties a member of the core configuration to its reading and writing, so that a row can be given
// one value instead of a getter and a setter.
template <class T>
using CoreField = RecordField<ClashConfig, T>;

// T is deduced from the member pointer, so the value type of a row follows the declaration of the
// field.
template <class T>
CoreField<T> coreField(T ClashConfig::*member)
{
    return memberField(member);
}

WatchedRow *coreSwitch(const char *name, TextFn title, TextFn subtitle, bool ClashConfig::*member, IconGlyph icon)
{
    return switchRow(patchClashConfigProvider, name, std::move(title), std::optional<TextFn>(std::move(subtitle)),
                     coreField(member), icon);
}

// A switch that stands for one value of an enumeration: on writes `onValue`,
// off writes `offValue`; it shows on exactly for `onValue`.
template <class E>
WatchedRow *enumSwitch(const char *name, TextFn title, TextFn subtitle, E ClashConfig::*member, E onValue, E offValue,
                       IconGlyph icon)
{
    // A stored value that is neither of the two also shows as off, and stays stored until the
    // switch is used. For FindProcessItem, on writes FindProcessMode::always and off writes
    // FindProcessMode::off.
    return switchRow<decltype(patchClashConfigProvider), ClashConfig, E>(
        patchClashConfigProvider, name, std::move(title), std::optional<TextFn>(std::move(subtitle)), coreField(member),
        [onValue](const E &v) { return v == onValue; }, [onValue, offValue](bool on) { return on ? onValue : offValue; },
        icon);
}

WatchedRow *uaItem()
{
    const CoreField<std::optional<QString>> field = coreField(&ClashConfig::globalUa);
    return namedRow(watchedRow(patchClashConfigProvider, field.get,
                               [field](const std::optional<QString> &ua) -> QWidget * {
                                   ListItemOptions o;
                                   o.icon = IconGlyph::computer;
                                   o.title = QStringLiteral("UA");
                                   // Without a stored User-Agent the row shows the default text,
                                   // the same text as the one option of the dialog.
                                   o.subtitle = ua.value_or(appLocalizations().defaultText());
                                   OptionsDelegate d;
                                   d.title = QStringLiteral("UA");
                                   d.labels = {appLocalizations().defaultText()};
                                   // With a User-Agent stored no option is marked as current,
                                   // since the list has no entry for it; the subtitle still shows
                                   // the stored text.
                                   if (!ua) d.current = 0;
                                   // The one option is "no User-Agent": every answer, a dismissal
                                   // included, stores none.
                                   d.onChanged = [field](std::optional<int>) {
                                       writeField(patchClashConfigProvider, field, std::optional<QString>());
                                   };
                                   o.delegate = d;
                                   return new ListItem(o);
                               }),
                    "UaItem");
}

WatchedRow *keepAliveItem()
{
    const CoreField<int> field = coreField(&ClashConfig::keepAliveInterval);
    return namedRow(watchedRow(patchClashConfigProvider, field.get,
                               [field](int seconds) -> QWidget * {
                                   ListItemOptions o;
                                   o.icon = IconGlyph::timer;
                                   o.title = appLocalizations().keepAliveIntervalDesc();
                                   o.subtitle = QString::number(seconds) + u' ' + appLocalizations().seconds();
                                   InputDelegate d;
                                   d.title = appLocalizations().keepAliveIntervalDesc();
                                   d.value = QString::number(seconds);
                                   d.suffixText = appLocalizations().seconds();
                                   // Given as text, since the input dialog works on text; the
                                   // number is parsed when the answer comes back.
                                   d.resetValue = QStringLiteral("30");
                                   d.validator = settingrules::keepAliveInterval;
                                   d.onChanged = [field](std::optional<QString> text) {
                                       // An answer without text leaves the stored interval as it
                                       // is.
                                       if (!text) return;
                                       // The text is parsed again here, because the dialog returns
                                       // a string. If no whole number comes out, nothing is
                                       // written, rather than a made-up value such as 0; the text
                                       // 45 writes the number 45.
                                       if (auto n = settingrules::wholeNumber(*text))
                                           writeField(patchClashConfigProvider, field, *n);
                                   };
                                   o.delegate = d;
                                   return new ListItem(o);
                               }),
                    "KeepAliveIntervalItem");
}

// This row sits among the core settings, but its value belongs to the application settings, so
// both the watching and the writing go through appSettingProvider.
WatchedRow *testUrlItem()
{
    const auto field = memberField(&AppSettingProps::testUrl);
    return namedRow(watchedRow(appSettingProvider, field.get,
                               [field](const QString &url) -> QWidget * {
                                   ListItemOptions o;
                                   o.icon = IconGlyph::timeline;
                                   o.title = appLocalizations().testUrl();
                                   o.subtitle = url;
                                   InputDelegate d;
                                   d.title = appLocalizations().testUrl();
                                   d.value = url;
                                   d.resetValue = AppSettingProps::defaultTestUrl();
                                   d.validator = settingrules::testUrl;
                                   d.onChanged = [field](std::optional<QString> text) {
                                       if (text) writeField(appSettingProvider, field, *text);
                                   };
                                   o.delegate = d;
                                   return new ListItem(o);
                               }),
                    "TestUrlItem");
}

WatchedRow *hostsItem()
{
    const CoreField<StringMap> field = coreField(&ClashConfig::hosts);
    return namedRow(watchedRow(patchClashConfigProvider, field.get,
                               [field](const StringMap &hosts) -> QWidget * {
                                   ListItemOptions o;
                                   o.icon = IconGlyph::listView;
                                   o.title = QStringLiteral("Hosts");
                                   o.subtitle = appLocalizations().hostsDesc();
                                   OpenDelegate d;
                                   // The pairs are copied into the builder when the row is built.
                                   // The page therefore starts from the hosts of the latest
                                   // rebuild, and a change of the map rebuilds the row with new
                                   // pairs.
                                   d.widget = [pairs = mapToPairs(hosts)] {
                                       return InputListPage::forMap(QStringLiteral("Hosts"), pairs);
                                   };
                                   d.onChanged = [field](RouteValue v) {
                                       // The page returns the whole edited list, which replaces
                                       // the stored map, so a pair deleted on the page is gone
                                       // from the map as well. A page closed without a result
                                       // changes nothing.
                                       if (v) writeField(patchClashConfigProvider, field, pairsToMap<StringMap>(mapPageResult(v)));
                                   };
                                   o.delegate = d;
                                   return new ListItem(o);
                               }),
                    "HostsItem");
}

// Sets the five ports in a single update, so that nobody watching the configuration sees a mix of
// old and new ports. The parameters stand in the order of the dialog's fields. They are five plain
// integers, so the compiler will not notice two of them swapped.
void writePorts(int mixed, int port, int socks, int redir, int tproxy)
{
    patchClashConfigProvider.notifier().updateState([=](const ClashConfig &c) {
        return c.with(&ClashConfig::mixedPort, mixed)
            .with(&ClashConfig::port, port)
            .with(&ClashConfig::socksPort, socks)
            .with(&ClashConfig::redirPort, redir)
            .with(&ClashConfig::tproxyPort, tproxy);
    });
}

} // namespace

// Watches the mixed port alone, the one port the row displays; the dialog reads the other four
// itself when it opens.
WatchedRow *buildPortItem()
{
    return namedRow(watchedRow(patchClashConfigProvider, [](const ClashConfig &c) { return c.mixedPort; },
                               [](int mixed) -> QWidget * {
                                   ListItemOptions o;
                                   o.icon = IconGlyph::adjust;
                                   o.title = appLocalizations().port();
                                   o.subtitle = QString::number(mixed);
                                   // The tap handler goes into the options before the item exists,
                                   // yet it needs the item as context for the dialog. The shared
                                   // holder bridges this: it is filled right after construction,
                                   // and its QPointer turns null when the item is destroyed, so a
                                   // late tap does nothing.
                                   auto holder = std::make_shared<QPointer<ListItem>>();
                                   o.onTap = [holder] {
                                       if (*holder) showCommonDialog(*holder, new PortDialog);
                                   };
                                   auto *item = new ListItem(o);
                                   *holder = item;
                                   return item;
                               }),
                    "PortItem");
}

// The order here is the order on the page. The rows do not all write to one place: the test URL
// goes to the application settings, the system DNS switch to the network settings, and the others
// to the core configuration.
QList<QWidget *> generalItems()
{
    return {
        uaItem(),
        keepAliveItem(),
        testUrlItem(),
        buildPortItem(),
        hostsItem(),
        coreSwitch("Ipv6Item", [] { return QStringLiteral("IPv6"); }, [] { return appLocalizations().ipv6Desc(); }, &ClashConfig::ipv6,
                   IconGlyph::water),
        coreSwitch("AllowLanItem", [] { return appLocalizations().allowLan(); }, [] { return appLocalizations().allowLanDesc(); },
                   &ClashConfig::allowLan, IconGlyph::deviceHub),
        coreSwitch("UnifiedDelayItem", [] { return appLocalizations().unifiedDelay(); }, [] { return appLocalizations().unifiedDelayDesc(); },
                   &ClashConfig::unifiedDelay, IconGlyph::compress),
        switchRow(networkSettingProvider, "AppendSystemDNSItem", [] { return appLocalizations().appendSystemDns(); },
                  std::optional<TextFn>([] { return appLocalizations().appendSystemDnsTip(); }),
                  memberField(&NetworkProps::appendSystemDns), IconGlyph::dns),
        enumSwitch("FindProcessItem", [] { return appLocalizations().findProcessMode(); }, [] { return appLocalizations().findProcessModeDesc(); },
                   &ClashConfig::findProcessMode, FindProcessMode::always, FindProcessMode::off, IconGlyph::polymer),
        coreSwitch("TcpConcurrentItem", [] { return appLocalizations().tcpConcurrent(); }, [] { return appLocalizations().tcpConcurrentDesc(); },
                   &ClashConfig::tcpConcurrent, IconGlyph::doubleArrow),
        enumSwitch("GeodataLoaderItem", [] { return appLocalizations().geodataLoader(); }, [] { return appLocalizations().geodataLoaderDesc(); },
                   &ClashConfig::geodataLoader, GeodataLoader::memconservative, GeodataLoader::standard,
                   IconGlyph::memory),
        enumSwitch("ExternalControllerItem", [] { return appLocalizations().externalController(); },
                   [] { return appLocalizations().externalControllerDesc(); }, &ClashConfig::externalController,
                   ExternalControllerStatus::open, ExternalControllerStatus::close, IconGlyph::api),
    };
}

SettingsListView *buildGeneralListView()
{
    auto *view = new SettingsListView([] { return appLocalizations().basicConfig(); });
    view->addSection(generalItems());
    view->finish();
    return view;
}

QWidget *buildConfigPage()
{
    return new BaseScaffold(l10n::textOf(&AppLocalizations::basicConfig), {}, buildGeneralListView());
}

// ---- port dialog ----

PortDialog::PortDialog(QWidget *parent) : DialogFrame(appLocalizations().port(), parent)
{
    // Read once, without watching: the fields start from the ports at the moment of opening, and a
    // later change elsewhere does not overwrite what the user is typing.
    const ClashConfig c = patchClashConfigProvider.read();
    // The position in this list is the port's identity from here on: it indexes the labels, the
    // fields and the arguments of writePorts. The mixed port must stay first, because entry 0 is
    // placed outside the folding part.
    const QList<QPair<QString, int>> ports{{appLocalizations().mixedPort(), c.mixedPort},
                                           {appLocalizations().port(), c.port},
                                           {appLocalizations().socksPort(), c.socksPort},
                                           {appLocalizations().redirPort(), c.redirPort},
                                           {appLocalizations().tproxyPort(), c.tproxyPort}};
    auto *content = new QWidget;
    m_content = content;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_more = new QWidget;
    auto *moreLayout = new QVBoxLayout(m_more);
    // The gap under the first field is a margin inside the folding part, so it disappears with the
    // fold; the outer layout adds no spacing of its own.
    moreLayout->setContentsMargins(0, 24, 0, 0);
    moreLayout->setSpacing(24);
    // The labels are filled before the first validator is attached, since a validator pairs labels
    // with fields through portTexts.
    for (const auto &p : ports) m_labels.append(p.first);
    for (int i = 0; i < ports.size(); ++i) {
        auto *field = new TextField(ports[i].first, QString::number(ports[i].second), 1);
        field->setSubmitOnEnter(true);
        // Validated against the other fields as they are at each edit.
        // Checked against the other fields as they are at this edit.
        field->setValidator([this, i](const QString &) { return settingrules::port(portTexts(), i); });
        connect(field, &TextField::submitted, this, [this] { submit(); });
        m_fields.append(field);
        if (i == 0)
            layout->addWidget(field);
        else
            moreLayout->addWidget(field);
    }
    layout->addWidget(m_more);
    m_animation = new AnimationController(200, this);
    // The folded start is set by hand, because the handler below acts when the animation's value
    // changes and not before.
    m_more->setMaximumHeight(0);
    // Folded away the fields are hidden, not only squeezed to no height:
    // Tab passes them by and a screen reader does not report them.
    m_more->hide();
    connect(m_animation, &AnimationController::valueChanged, this, [this](double t) {
        m_more->setVisible(t > 0);
        // While moving, the height is a share of the wanted height: with a hint of 300, t = 0.5
        // gives 150. At the end the limit is lifted altogether, so that the fields can still grow
        // beyond the hint measured on the way.
        m_more->setMaximumHeight(t >= 1 ? QWIDGETSIZE_MAX : int(m_more->sizeHint().height() * t));
        // The frame fits the fields at each step, at once, not when the
        // posted layout request comes.
        QEvent request(QEvent::LayoutRequest);
        // sendEvent delivers before it returns and does not take ownership, so the event may live
        // on the stack; postEvent would need one on the heap.
        QCoreApplication::sendEvent(m_content, &request);
    });
    setContent(content);

    // One action holding the whole row: the fold button at the left, Reset
    // and Submit at the right.
    auto *actions = new QWidget;
    auto *actionLayout = new QHBoxLayout(actions);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    actionLayout->setSpacing(8);
    auto *expand = new ExpandButton(false);
    expand->setAccessibleName(appLocalizations().more());
    expand->setToolTip(appLocalizations().more());
    connect(expand, &QAbstractButton::clicked, this, &PortDialog::toggleExpanded);
    m_expand = expand;
    actionLayout->addWidget(expand);
    actionLayout->addStretch(1);
    m_resetButton = new MaterialButton(appLocalizations().reset());
    connect(m_resetButton, &QAbstractButton::clicked, this, &PortDialog::reset);
    actionLayout->addWidget(m_resetButton);
    m_submit = new MaterialButton(appLocalizations().submit());
    connect(m_submit, &QAbstractButton::clicked, this, [this] { submit(); });
    actionLayout->addWidget(m_submit);
    actions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addAction(actions);
    build();
    // Has to come after build(), because the row's parent and its layout are looked up here. The
    // stretch lets the action row take the full width, without which the inner stretch would have
    // no room to push the buttons apart. If the layout is not a box layout, the row keeps its own
    // width.
    if (auto *row = qobject_cast<QBoxLayout *>(actions->parentWidget()->layout())) row->setStretchFactor(actions, 1);
    // Focus given to the dialog goes to the input of the mixed port, which is visible even when
    // the rest is folded.
    setFocusProxy(m_fields.first()->input());
}

// Takes the texts as they stand now, not the stored ports, so a validator compares its port with
// unsaved edits in the other fields. The result has the order of the fields, which lets the
// validator find its own entry by index.
QList<settingrules::PortText> PortDialog::portTexts() const
{
    QList<settingrules::PortText> texts;
    for (int k = 0; k < m_fields.size(); ++k) texts.append({m_labels.value(k), m_fields[k]->text()});
    return texts;
}

// Goes by the direction of the animation, not by how far it has come: the answer is true from the
// moment unfolding starts. A second click halfway therefore folds the fields again.
bool PortDialog::isExpanded() const
{
    return m_animation->isForwardOrCompleted();
}

void PortDialog::toggleExpanded()
{
    const bool expand = !isExpanded();
    if (expand)
        m_animation->forward();
    else
        m_animation->reverse();
    m_expand->setExpanded(expand);
}

// Validates the fields, writes the five ports and closes the dialog; false means that it stays
// open with nothing written. The loop does not stop at the first wrong field, so all of them are
// checked in one go.
bool PortDialog::submit()
{
    bool valid = true;
    bool hiddenWrong = false;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i]->validate()) continue;
        valid = false;
        // Index 0 is the mixed port, which is never folded away; a wrong field at any other index
        // may be out of sight.
        if (i > 0) hiddenWrong = true;
    }
    if (!valid) {
        // Unfolds the fields so that the wrong one can be seen. If the socks port fails while
        // folded, the fold opens and nothing is saved. The check of isExpanded matters, since
        // toggling an open fold would hide the field instead.
        if (hiddenWrong && !isExpanded()) toggleExpanded();
        return false;
    }
    QList<int> n;
    // The list must end up with five entries in field order for the indexing below. A text that
    // gives no whole number counts as 0.
    for (TextField *f : m_fields) n.append(settingrules::wholeNumber(f->text()).value_or(0));
    writePorts(n[0], n[1], n[2], n[3], n[4]);
    OverlayRoute::closeFrom(this, true);
    return true;
}

void PortDialog::reset()
{
    // The answer to the question comes later, when this dialog may already be gone, so the
    // callback holds a guarded pointer instead of this.
    QPointer<PortDialog> self(this);
    whenConfirmed(this, appLocalizations().reset(), appLocalizations().resetTip(), [self] {
        // Writes the values directly, past the fields and their validators, so unfinished or wrong
        // input does not block a reset. The mixed port becomes 7892 and the other four become 0.
        // This happens even if the dialog has gone meanwhile; closing it is then skipped.
        writePorts(7892, 0, 0, 0, 0);
        if (self) OverlayRoute::closeFrom(self, true);
    });
}

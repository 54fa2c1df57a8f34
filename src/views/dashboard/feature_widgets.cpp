/*
 * Builds the body of the Feature sheet: featureSheetWidgets picks the values offered on a
 * platform, dashboardWidgetItem turns a value into a card with its spans, and buildFeatureGrid
 * puts the cards into a scrolling grid. A switch card knows its setting only through the functions
 * of its Spec: a toggle goes out through write, and the switch is set from read when watch reports
 * a change. The intranet card follows localIpProvider instead. Once the grid has a width,
 * FeatureSpans measures the switch cards and gives them half a row or a whole one, all alike.
 */
#include "views/dashboard/feature_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "common/constants.h"
#include "common/num_ext.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "providers/app.h"
#include "providers/config.h"
#include "views/dashboard/campus_network_card.h"
#include "views/network_view.h"
#include "widgets/animated_boxes.h"
#include "widgets/cards.h"
#include "widgets/circular_progress.h"
#include "widgets/list_item.h"
#include "widgets/sheets.h"
#include "widgets/theme.h"
#include "widgets/scroll_behavior.h"

namespace {

int cardHeight(int rows)
{
    return int(std::round(ap(getWidgetHeightBase(rows))));
}

// The "Options" caption: the title style two sizes smaller, lighter.
TextStyle optionsStyle(const QWidget *w)
{
    // Read from the theme at the moment of the call, so a style already handed out goes stale when
    // the theme changes and has to be taken again.
    const TextStyle title = Theme::text(w).titleMedium;
    return title.withSize(title.size - 2).withColor(Theme::colors(w).onSurface).toLight();
}

// The intranet address: the body style one size larger, lighter.
TextStyle addressStyle(const QWidget *w)
{
    const TextStyle body = Theme::text(w).bodyMedium;
    return body.withSize(body.size + 1).withColor(Theme::colors(w).onSurface).toLight();
}

} // namespace

// The parameter is moved from before the body runs, so everything below, the lambdas included,
// goes through m_spec.
FeatureSwitchCard::FeatureSwitchCard(Spec spec, QWidget *parent) : QWidget(parent), m_spec(std::move(spec))
{
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(16, 0, 12, 8);
    auto *options = new TooltipText(appLocalizations().options(), optionsStyle(this), body);
    // The lighter colour is the theme's: taken again when it changes.
    connect(&Theme::instance(), &Theme::changed, options, [this, options] { options->setStyle(optionsStyle(this)); });
    m_switch = new ListSwitch(m_spec.read(), body);
    m_switch->setAccessibleName(m_spec.title());
    row->addWidget(options, 1);
    row->addWidget(m_switch);
    CommonCardOptions o;
    o.info = Info{m_spec.title(), m_spec.icon};
    o.onPressed = [this] { openSheet(); };
    m_card = new CommonCard(body, o, this);
    m_card->setAccessibleName(m_spec.title());
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_card);
    setFixedHeight(cardHeight(1));
    // Only hands on the requested value. What the switch shows after a change comes from read,
    // through the watch below, so it follows the setting and not the request.
    connect(m_switch, &ListSwitch::toggled, this, [this](bool requested) { m_spec.write(requested); });
    m_spec.watch(this, [this] { m_switch->setValue(m_spec.read()); });
    // The texts were copied into the widgets when they were built. The title is a function in the
    // Spec so that it can be asked for again here in the new language.
    l10n::onLanguageChange(this, [this, options] {
        options->setText(appLocalizations().options());
        m_switch->setAccessibleName(m_spec.title());
        m_card->setAccessibleName(m_spec.title());
        m_card->setInfoTitle(m_spec.title());
    });
}

// For each text, the card's width less the text's present width is the fixed part; adding the
// text's full width gives the card width it needs, and the largest wins. In a card 200 wide, a
// text laid out at 120 that needs 150 gives 200 - 120 + 150 = 230.
int FeatureSwitchCard::uncutWidth() const
{
    int out = 0;
    // What is not the text (insets, icon, switch) stays as it is; the text
    // takes what is left.
    for (const TooltipText *text : findChildren<TooltipText *>()) {
        // A text without a width has not been laid out and would give a false sum. If all are
        // skipped the result stays 0, which FeatureSpans::fit takes as "cannot tell yet".
        if (text->width() <= 0 || !text->isVisibleTo(this)) continue;
        out = std::max(out, width() - text->width() + text->textWidth());
    }
    return out;
}

void FeatureSwitchCard::openSheet()
{
    // The builder below captures this copy and not the card, so it does not depend on the card
    // being alive when it runs.
    const Spec spec = m_spec;
    showSheet(this, [spec](QWidget *, SheetType type) -> QWidget * {
        auto *list = new QWidget;
        auto *col = new QVBoxLayout(list);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        // A hairline between rows, taking no room of its own.
        const QList<QWidget *> rows = spec.rows();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i > 0) col->addWidget(makeDivider());
            col->addWidget(rows[i]);
        }
        // Takes the height left over, so that the rows stay together at the top of a tall sheet.
        col->addStretch(1);
        return new AdaptiveSheetScaffold(type, list, spec.title(), {});
    });
}

FeatureSwitchCard *buildTunButton()
{
    FeatureSwitchCard::Spec s;
    s.title = [] { return appLocalizations().tun(); };
    s.icon = IconGlyph::stackedLineChart;
    // What is in effect, as the sheet's row shows it; a refused password
    // leaves it off.
    s.read = tunSwitchValue;
    s.write = turnTun;
    s.watch = watchTunSwitch;
    // The rows are made anew at each call, because the sheet's layout takes them over as children;
    // one stored set could not serve a second opening.
    s.rows = [] { return QList<QWidget *>{buildTunItem(), buildTunStackItem()}; };
    return new FeatureSwitchCard(s);
}

FeatureSwitchCard *buildSystemProxyButton()
{
    FeatureSwitchCard::Spec s;
    s.title = [] { return appLocalizations().systemProxy(); };
    s.icon = IconGlyph::shuffle;
    s.read = [] { return networkSettingProvider.read().systemProxy; };
    s.write = [](bool on) {
        // with() changes one field of the state passed in, so the other network settings keep
        // their values.
        networkSettingProvider.notifier().updateState(
            [on](const NetworkProps &n) { return n.with(&NetworkProps::systemProxy, on); });
    };
    // Selects the one field the switch shows. The new value is dropped on the way, since the card
    // reads it again through read.
    s.watch = [](QObject *context, std::function<void()> changed) {
        networkSettingProvider.select(context, [](const NetworkProps &n) { return n.systemProxy; },
                                      [changed](bool) { changed(); });
    };
    s.rows = [] { return QList<QWidget *>{buildSystemProxyItem(), buildBypassDomainItem()}; };
    return new FeatureSwitchCard(s);
}

FeatureSwitchCard *buildVpnButton()
{
    FeatureSwitchCard::Spec s;
    // The same in every language, yet still a function, as the Spec asks for one.
    s.title = [] { return QStringLiteral("VPN"); };
    s.icon = IconGlyph::stackedLineChart;
    s.read = [] { return vpnSettingProvider.read().enable; };
    s.write = [](bool on) {
        vpnSettingProvider.notifier().updateState([on](const VpnProps &v) { return v.with(&VpnProps::enable, on); });
    };
    s.watch = [](QObject *context, std::function<void()> changed) {
        vpnSettingProvider.select(context, [](const VpnProps &v) { return v.enable; }, [changed](bool) { changed(); });
    };
    // The stack row is the one the TUN sheet ends with as well.
    s.rows = [] { return QList<QWidget *>{buildVpnItem(), buildVpnSystemProxyItem(), buildTunStackItem()}; };
    return new FeatureSwitchCard(s);
}

// --- IntranetIpCard ----------------------------------------------------------------

IntranetIpCard::IntranetIpCard(QWidget *parent) : QWidget(parent)
{
    auto *area = new QWidget;
    auto *ac = new QVBoxLayout(area);
    ac->setContentsMargins(16, 0, 12, 8);
    // Pushes the value down to the bottom edge of the card.
    ac->addStretch(1);
    // Waiting, the address and "No network" fade through one another.
    m_box = new FadeThroughBox(nullptr, Qt::AlignLeft | Qt::AlignVCenter);
    // One fixed height for the spinner, the address and "No network", so that the card does not
    // jump as they change. A font height of 17.3 gives 18 + 2 = 20, and refresh then makes the
    // spinner 20 - 4 = 16.
    m_box->setFixedHeight(int(std::ceil(QFontMetricsF(addressStyle(this).font()).height())) + 2);
    m_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ac->addWidget(m_box);
    CommonCardOptions o;
    o.info = Info{appLocalizations().intranetIP(), IconGlyph::devices};
    m_card = new CommonCard(area, o, this);
    // The card has no action to press, so the keyboard focus passes it by.
    m_card->setFocusPolicy(Qt::NoFocus);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_card);
    setFixedHeight(cardHeight(1));
    localIpProvider.listen(this, [this](const std::optional<QString> &) { refresh(); });
    l10n::onLanguageChange(this, [this] {
        m_card->setInfoTitle(appLocalizations().intranetIP());
        refresh();
    });
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        // The cast fails while the spinner is shown, which has no text to restyle.
        if (auto *value = qobject_cast<TooltipText *>(m_box->child())) value->setStyle(addressStyle(this));
    });
    refresh();
}

// No flag is kept: the box's child tells the state. An empty box counts as waiting too, which is
// why refresh also asks whether there is a child.
bool IntranetIpCard::isWaiting() const
{
    return !qobject_cast<TooltipText *>(m_box->child());
}

QString IntranetIpCard::text() const
{
    const auto *value = qobject_cast<TooltipText *>(m_box->child());
    return value ? value->text() : QString();
}

// Three cases: no value means the address is not known yet, an empty one means "No network", and
// anything else is shown as it is.
void IntranetIpCard::refresh()
{
    const std::optional<QString> ip = localIpProvider.read();
    if (!ip) {
        // A spinner already in place is left alone, so a repeated report without an address does
        // not start it over. On the first call the box is empty and isWaiting() already true; only
        // the second test lets the spinner in.
        if (!isWaiting() || !m_box->child()) {
            // A small spinner, square, inset 2.
            auto *waiting = new QWidget;
            auto *wl = new QHBoxLayout(waiting);
            wl->setContentsMargins(2, 2, 2, 2);
            wl->addWidget(new CircularProgress(std::max(8, m_box->height() - 4), 2, waiting));
            m_box->setChild(waiting, QStringLiteral("waiting"));
        }
        return;
    }
    const QString shown = ip->isEmpty() ? appLocalizations().noNetwork() : *ip;
    auto *value = new TooltipText(shown, addressStyle(this));
    value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_box->setChild(value, QStringLiteral("value"));
}

namespace {
// Tags a card with its DashboardWidget value: written by dashboardWidgetItem, read back by
// getDashboardWidget.
constexpr char kWidgetProperty[] = "dashboardWidget";
constexpr int kFeatureColumns = 8;
} // namespace

// Keeps the order of enums::values. The two values skipped are those for which dashboardWidgetItem
// has no card.
QList<DashboardWidget> featureSheetWidgets(SupportPlatform platform)
{
    QList<DashboardWidget> out;
    for (DashboardWidget w : enums::values<DashboardWidget>()) {
        if (w == DashboardWidget::outboundMode || w == DashboardWidget::trafficUsage) continue;
        if (dashboardWidgetPlatforms(w).contains(platform)) out.append(w);
    }
    return out;
}

std::optional<GridItem> dashboardWidgetItem(DashboardWidget widget)
{
    QWidget *card = nullptr;
    // There is no default: a new value needs a case of its own, since card starts as null and is
    // used right after the switch.
    switch (widget) {
    case DashboardWidget::tunButton: card = buildTunButton(); break;
    case DashboardWidget::vpnButton: card = buildVpnButton(); break;
    case DashboardWidget::systemProxyButton: card = buildSystemProxyButton(); break;
    case DashboardWidget::intranetIp: card = new IntranetIpCard; break;
    case DashboardWidget::campusNetwork: card = new CampusNetworkCard; break;
    case DashboardWidget::outboundMode:
    case DashboardWidget::trafficUsage: return std::nullopt;
    }
    card->setProperty(kWidgetProperty, int(widget));
    // The switches half a row each; the two cards whose text is the point,
    // a whole row. Each at its own height.
    const bool wholeRow = widget == DashboardWidget::intranetIp || widget == DashboardWidget::campusNetwork;
    // For a switch, 4 of 8 columns is only the start; FeatureSpans may make it 8 once the widths
    // are known.
    return GridItem{wholeRow ? kFeatureColumns : kFeatureColumns / 2, std::nullopt, card};
}

std::optional<DashboardWidget> getDashboardWidget(const GridItem &item)
{
    if (!item.child) return std::nullopt;
    const QVariant v = item.child->property(kWidgetProperty);
    // Without this test an untagged widget would read as 0, which could pass for a real value.
    if (!v.isValid()) return std::nullopt;
    return DashboardWidget(v.toInt());
}

namespace {

// The switches take half a row where their titles and "Options" fit
// there uncut, else a whole row each (long words on a narrow window).
class FeatureSpans : public QObject {
public:
    // The grid is the parent and deletes this object with itself. Only the cards in the grid at
    // this moment are watched, so the items must be set before.
    explicit FeatureSpans(Grid *grid) : QObject(grid), m_grid(grid)
    {
        // A card is measured once its own layout has placed its texts,
        // which it has done by the time its resize reaches a filter.
        grid->installEventFilter(this);
        for (const GridItem &item : grid->items())
            if (qobject_cast<FeatureSwitchCard *>(item.child)) item.child->installEventFilter(this);
        l10n::onLanguageChange(this, [this] { fit(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) fit();
        // Only watches: the grid and the cards still get the event.
        return false;
    }

private:
    void fit()
    {
        if (m_grid->width() <= 0) return;
        // The same as four columns with their three inner gaps. At a width of 408 with gaps of 8 a
        // column is (408 - 56) / 8 = 44, so 4 * 44 + 24 = 200, and (408 - 8) / 2 = 200.
        const int half = int((m_grid->width() - m_grid->crossAxisSpacing()) / 2);
        // All alike: one whole row beside two halves looks like a gap.
        bool fit = true;
        const QList<GridItem> items = m_grid->items();
        for (const GridItem &item : items) {
            const auto *card = qobject_cast<FeatureSwitchCard *>(item.child);
            if (!card) continue;
            const int needed = card->uncutWidth();
            // One card that cannot be measured yet puts off the whole decision; its own resize
            // brings the filter back here.
            if (needed <= 0) return;
            fit = fit && needed <= half;
        }
        const int span = fit ? kFeatureColumns / 2 : kFeatureColumns;
        // Only a differing span is set. New spans can resize the cards and so lead back here;
        // uncutWidth does not depend on the span in force, so the second pass finds nothing to
        // change and the cycle ends.
        for (const GridItem &item : items)
            if (qobject_cast<FeatureSwitchCard *>(item.child) && span != item.crossAxisCellCount)
                m_grid->setSpans(item.child, span, item.mainAxisCellCount);
    }

    Grid *m_grid;
};

} // namespace

QWidget *buildFeatureGrid()
{
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(16, 16, 16, 16);
    auto *grid = new Grid(kFeatureColumns, 8, 8);
    QList<GridItem> items;
    for (DashboardWidget w : featureSheetWidgets())
        if (std::optional<GridItem> item = dashboardWidgetItem(w)) items.append(*item);
    grid->setItems(items);
    // After setItems, because the constructor goes through the grid's items to find the cards to
    // watch.
    new FeatureSpans(grid);
    col->addWidget(grid);
    col->addStretch(1);
    // Has no parent yet: the caller takes it over, and with it the body, which setWidget makes its
    // child.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(scroll);
    scroll->setWidget(body);
    return scroll;
}

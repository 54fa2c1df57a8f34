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
#include "widgets/list_item.h"
#include "widgets/sheets.h"
#include "widgets/theme.h"

namespace {

int cardHeight(int rows)
{
    return int(std::round(ap(getWidgetHeightBase(rows))));
}

// The TUN switch replaces only Tun.enable; the rest of the section stays.
void writeTunEnable(bool on)
{
    patchClashConfigProvider.notifier().updateState(
        [on](const ClashConfig &c) { return c.with(&ClashConfig::tun, c.tun.with(&Tun::enable, on)); });
}

} // namespace

FeatureSwitchCard::FeatureSwitchCard(Spec spec, QWidget *parent) : QWidget(parent), m_spec(std::move(spec))
{
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(16, 0, 12, 8);
    TextStyle style = Theme::text(this).titleMedium;
    style = style.withSize(style.size - 2).toLight();
    auto *options = new TooltipText(appLocalizations().options(), style, body);
    m_switch = new ListSwitch(m_spec.read(), body);
    m_switch->setAccessibleName(m_spec.title());
    row->addWidget(options, 1);
    row->addWidget(m_switch);
    CommonCardOptions o;
    o.info = Info{m_spec.title(), IconGlyph::settings};
    o.onPressed = [this] { openSheet(); };
    m_card = new CommonCard(body, o, this);
    m_card->setAccessibleName(m_spec.title());
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_card);
    setFixedHeight(cardHeight(1));
    connect(m_switch, &ListSwitch::toggled, this, [this](bool requested) { m_spec.write(requested); });
    m_spec.watch(this, [this] { m_switch->setValue(m_spec.read()); });
    l10n::onLanguageChange(this, [this, options] {
        options->setText(appLocalizations().options());
        m_switch->setAccessibleName(m_spec.title());
        m_card->setAccessibleName(m_spec.title());
        m_card->setInfoTitle(m_spec.title());
    });
}

void FeatureSwitchCard::openSheet()
{
    const Spec spec = m_spec;
    showSheet(this, [spec](QWidget *, SheetType type) -> QWidget * {
        auto *list = new QWidget;
        auto *col = new QVBoxLayout(list);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        for (QWidget *row : spec.rows()) col->addWidget(row);
        col->addStretch(1);
        return new AdaptiveSheetScaffold(type, list, spec.title(), {});
    });
}

FeatureSwitchCard *buildTunButton()
{
    FeatureSwitchCard::Spec s;
    s.title = [] { return appLocalizations().tun(); };
    s.read = [] { return patchClashConfigProvider.read().tun.enable; };
    s.write = writeTunEnable;
    s.watch = [](QObject *context, std::function<void()> changed) {
        patchClashConfigProvider.select(context, [](const ClashConfig &c) { return c.tun.enable; },
                                        [changed](bool) { changed(); });
    };
    s.rows = [] { return QList<QWidget *>{buildTunItem(), buildTunStackItem()}; };
    return new FeatureSwitchCard(s);
}

FeatureSwitchCard *buildSystemProxyButton()
{
    FeatureSwitchCard::Spec s;
    s.title = [] { return appLocalizations().systemProxy(); };
    s.read = [] { return networkSettingProvider.read().systemProxy; };
    s.write = [](bool on) {
        networkSettingProvider.notifier().updateState(
            [on](const NetworkProps &n) { return n.with(&NetworkProps::systemProxy, on); });
    };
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
    s.title = [] { return QStringLiteral("VPN"); };
    s.read = [] { return vpnSettingProvider.read().enable; };
    s.write = [](bool on) {
        vpnSettingProvider.notifier().updateState([on](const VpnProps &v) { return v.with(&VpnProps::enable, on); });
    };
    s.watch = [](QObject *context, std::function<void()> changed) {
        vpnSettingProvider.select(context, [](const VpnProps &v) { return v.enable; }, [changed](bool) { changed(); });
    };
    s.rows = [] { return QList<QWidget *>{buildVpnItem(), buildVpnSystemProxyItem(), buildTunStackItem()}; };
    return new FeatureSwitchCard(s);
}

// --- IntranetIpCard ----------------------------------------------------------------

IntranetIpCard::IntranetIpCard(QWidget *parent) : QWidget(parent)
{
    auto *area = new QWidget;
    m_stack = new QStackedLayout(area);
    auto *spinnerBox = new QWidget;
    auto *sb = new QHBoxLayout(spinnerBox);
    sb->setContentsMargins(16, 2, 2, 8);
    auto *spinner = new CommonCircleLoading(spinnerBox);
    spinner->setFixedSize(16, 16);
    sb->addWidget(spinner);
    sb->addStretch(1);
    m_value = new QLabel;
    m_value->setTextFormat(Qt::PlainText);
    m_value->setContentsMargins(16, 0, 12, 8);
    TextStyle style = Theme::text(this).bodyMedium;
    m_value->setFont(style.withSize(style.size + 1).font());
    m_stack->addWidget(spinnerBox);
    m_stack->addWidget(m_value);
    CommonCardOptions o;
    o.info = Info{appLocalizations().intranetIP(), IconGlyph::info};
    auto *card = new CommonCard(area, o, this);
    card->setFocusPolicy(Qt::NoFocus);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(card);
    setFixedHeight(cardHeight(1));
    localIpProvider.listen(this, [this](const std::optional<QString> &) { refresh(); });
    refresh();
}

bool IntranetIpCard::isWaiting() const
{
    return m_stack->currentIndex() == 0;
}

QString IntranetIpCard::text() const
{
    return isWaiting() ? QString() : m_value->text();
}

void IntranetIpCard::refresh()
{
    const std::optional<QString> ip = localIpProvider.read();
    if (!ip) {
        m_stack->setCurrentIndex(0);
        return;
    }
    const QString shown = ip->isEmpty() ? appLocalizations().noNetwork() : *ip;
    m_value->setText(shown);
    m_value->setToolTip(shown);
    m_stack->setCurrentIndex(1);
}

namespace {
constexpr char kWidgetProperty[] = "dashboardWidget";
constexpr int kFeatureColumns = 8;
} // namespace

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
    return GridItem{wholeRow ? kFeatureColumns : kFeatureColumns / 2, std::nullopt, card};
}

std::optional<DashboardWidget> getDashboardWidget(const GridItem &item)
{
    if (!item.child) return std::nullopt;
    const QVariant v = item.child->property(kWidgetProperty);
    if (!v.isValid()) return std::nullopt;
    return DashboardWidget(v.toInt());
}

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
    col->addWidget(grid);
    col->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(body);
    return scroll;
}

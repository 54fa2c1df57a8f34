#include "views/dashboard/proxy_selector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "common/node_card_logic.h"
#include "controller.h"
#include "l10n/app_localizations.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "providers/subscription_status.h"
#include "state.h"
#include "views/dashboard/dashboard_glyphs.h"
#include "views/proxies/proxies_tab_view.h"
#include "proxy_actions.h"
#include "widgets/buttons.h"
#include "widgets/sheets.h"
#include "widgets/theme.h"

namespace {

QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

QColor messageColor(int kind)
{
    switch (kind) {
    case renew::success: return QColor(0xFF4CAF50);
    case renew::error: return QColor(0xFFF44336);
    default: return QColor(0xFF2196F3);
    }
}

} // namespace

// --- NodeSheet --------------------------------------------------------------------

NodeSheet::NodeSheet(SubscriptionCheck::Hooks hooks, QWidget *parent)
    : QWidget(parent), m_hooks(std::move(hooks))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 16, 8);
    auto *renew = new MaterialButton(appLocalizations().renewSubscription(), MaterialButton::Kind::tonal, this);
    auto *latency = new MaterialButton(appLocalizations().latencyTest(), MaterialButton::Kind::tonal, this);
    renew->setAccessibleName(renew->text());
    latency->setAccessibleName(latency->text());
    m_renew = renew;
    m_latency = latency;
    header->addWidget(renew);
    header->addWidget(latency);
    header->addStretch(1);
    col->addLayout(header);
    m_groups = new ProxiesTabView(this);
    col->addWidget(m_groups, 1);
    m_bar = new QLabel(this);
    m_bar->setTextFormat(Qt::PlainText);
    m_bar->setWordWrap(true);
    m_bar->setContentsMargins(16, 10, 16, 10);
    m_bar->setVisible(false);
    col->addWidget(m_bar);

    QPointer<NodeSheet> self(this);
    connect(renew, &QAbstractButton::clicked, this, [this, self] {
        renew::renewSubscription(
            m_hooks,
            [self](QString text, int kind) {
                if (self) self->showMessage(text, kind);
            },
            [self] { return !self.isNull(); });
    });
    connect(latency, &QAbstractButton::clicked, this, [this] { testLatency(); });
}

NodeSheet::~NodeSheet()
{
    m_alive = false;
}

void NodeSheet::showMessage(const QString &text, int kind)
{
    m_message = NodeSheetMessage{text, kind};
    const QColor c = messageColor(kind);
    m_bar->setText(text);
    m_bar->setStyleSheet(QStringLiteral("color: %1; background: %2; border-top: 1px solid %3; font-weight: 500;")
                             .arg(c.name(), alpha(c, 0.12).name(QColor::HexArgb), alpha(c, 0.3).name(QColor::HexArgb)));
    m_bar->setVisible(true);
}

QCoro::Task<> NodeSheet::testLatency()
{
    QPointer<NodeSheet> self(this);
    const GroupList groups = m_hooks.currentGroups();
    if (groups.isEmpty()) co_return;
    const std::optional<QString> current =
        globalState().hasAppController() ? globalState().appController()->getCurrentGroupName() : std::nullopt;
    Group chosen = groups.first();
    for (const Group &g : groups)
        if (current && g.name == *current) chosen = g;
    showMessage(appLocalizations().testingNodeLatency(), renew::busy);
    co_await m_hooks.delayTest(chosen.all, chosen.testUrl);
    if (self) showMessage(appLocalizations().nodeTestCompleted(), renew::success);
}

// --- ProxySelector --------------------------------------------------------------

ProxySelector::ProxySelector(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { tapped(); });
    auto again = [this](const auto &) { refresh(); };
    currentGroupsStateProvider.listen(this, again);
    groupsProvider.listen(this, again);
    profilesProvider.listen(this, again);
    subscriptionStatusProvider.listen(this, again);
    refresh();
}

void ProxySelector::refresh()
{
    QStringList names;
    for (const Group &g : currentGroupsStateProvider.read().value) names.append(g.name);
    const std::optional<QString> main = nodecard::mainGroup(names);
    m_hasNodes = nodecard::hasNodes(main, groupsProvider.read());
    const std::optional<Profile> data = getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId);
    const SubscriptionStatus status = subscriptionStatusProvider.read();
    m_available = !names.isEmpty() || (data && !data->url.isEmpty()) || status.isValid;

    if (main != m_main || !m_watch) {
        m_main = main;
        delete m_watch;
        m_watch = new QObject(this);
        if (m_main) {
            getSelectedProxyNameProvider(*m_main).listen(m_watch, [this](const auto &) { refresh(); });
        }
    }
    std::optional<QString> chosen;
    if (m_main) chosen = getSelectedProxyNameProvider(*m_main).read();

    switch (nodecard::labelKind(m_hasNodes, m_available)) {
    case nodecard::LabelKind::statusMessage:
        m_label = status.message.value_or(appLocalizations().invalidSubscription());
        break;
    case nodecard::LabelKind::chosenNode:
        m_label = chosen && !chosen->isEmpty() ? *chosen : appLocalizations().noNodesAvailable();
        break;
    case nodecard::LabelKind::clickToUpdate: m_label = appLocalizations().clickToUpdateNodes(); break;
    }
    m_delay.reset();
    if (m_hasNodes && m_available && chosen && !chosen->isEmpty()) {
        std::optional<QString> testUrl;
        for (const Group &g : groupsProvider.read())
            if (g.name == *m_main) testUrl = g.testUrl.value_or(QString());
        const DelayQuery query{*chosen, testUrl};
        getDelayProvider(query).listen(m_watch, [this](const auto &) { update(); });
        m_delay = getDelayProvider(query).read();
    }
    setAccessibleName(appLocalizations().nodeSelection() + QStringLiteral(": ") + m_label);
    updateGeometry();
    update();
}

void ProxySelector::tapped()
{
    if (m_available) {
        if (m_openSheet) {
            m_openSheet();
            return;
        }
        SheetProps props;
        props.isScrollControlled = true;
        showSheet(
            this,
            [](QWidget *, SheetType type) -> QWidget * {
                SubscriptionCheck::Hooks hooks;
                if (globalState().hasAppController())
                    hooks = SubscriptionCheck::fromController(*globalState().appController());
                auto *sheet = new NodeSheet(hooks);
                return new AdaptiveSheetScaffold(type, sheet, appLocalizations().nodeSelection(), {});
            },
            props);
        return;
    }
    const QString text = subscriptionStatusProvider.read().message.value_or(appLocalizations().planError());
    if (m_alert) m_alert(text);
}

QSize ProxySelector::sizeHint() const
{
    return {300, 64};
}

void ProxySelector::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = m_available ? c.primary : c.outline;
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(alpha(accent, hasFocus() ? 0.9 : 0.35), hasFocus() ? 2 : 1));
    p.setBrush(alpha(accent, underMouse() ? 0.08 : 0.04));
    p.drawRoundedRect(r, 14, 14);

    const double iconBox = 36;
    const QRectF circle(12, (height() - iconBox) / 2, iconBox, iconBox);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(accent, 0.14));
    p.drawEllipse(circle);
    dashglyph::paint(p, DashGlyph::globe, circle.adjusted(8, 8, -8, -8), accent);

    double right = width() - 12;
    // Arrow.
    p.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double ay = height() / 2.0;
    p.drawPolyline(QPolygonF({QPointF(right - 10, ay - 6), QPointF(right - 4, ay), QPointF(right - 10, ay + 6)}));
    right -= 22;
    // Delay pill.
    if (m_delay) {
        if (const std::optional<QColor> color = nodecard::delayColor(*m_delay)) {
            const QString text = QString::number(*m_delay) + QStringLiteral("ms");
            QFont f = Theme::text(this).labelMedium.font();
            p.setFont(f);
            const int w = QFontMetrics(f).horizontalAdvance(text) + 16;
            const QRectF pill(right - w, ay - 11, w, 22);
            p.setPen(QPen(alpha(*color, 0.3), 1));
            p.setBrush(alpha(*color, 0.12));
            p.drawRoundedRect(pill, 11, 11);
            p.setPen(*color);
            p.drawText(pill, Qt::AlignCenter, text);
            right = pill.left() - 8;
        }
    }
    const double textX = circle.right() + 12;
    QFont caption = Theme::text(this).labelMedium.font();
    p.setFont(caption);
    p.setPen(c.onSurfaceVariant);
    p.drawText(QRectF(textX, ay - 20, right - textX, 18), Qt::AlignLeft | Qt::AlignVCenter,
               appLocalizations().nodeSelection());
    QFont body = Theme::text(this).titleSmall.font();
    p.setFont(body);
    p.setPen(m_available ? c.onSurface : c.outline);
    const QString shown = QFontMetrics(body).elidedText(m_label, Qt::ElideRight, int(right - textX));
    p.drawText(QRectF(textX, ay, right - textX, 20), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

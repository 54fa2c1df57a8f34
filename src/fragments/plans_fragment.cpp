/*
 * Fetches the plans and lays them out as cards on three stacked pages, one for each entry of the
 * tab strip, in one or two columns by the width of the window. fetchPlans stores the reply in
 * m_plans and showPlans builds the pages from it, so a resize across the width limit or a language
 * change needs no new request. Pages are built anew and not adjusted, so running purchases are
 * kept in m_busy by plan id and buildCard reads them back. Buy buttons are found by their planId
 * property, since one plan can have a card on more than one tab.
 */
#include "fragments/plans_fragment.h"

#include <QEvent>
#include <QGridLayout>
#include <QJsonObject>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/async.h"
#include "common/commerce_rules.h"
#include "common/money.h"
#include "common/panel/api_service.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "pages/plan_detail_page.h"
#include "widgets/commerce_ui.h"
#include "widgets/page_stack.h"
#include "widgets/panel_page_state.h"
#include "widgets/rich_content.h"
#include "widgets/scaffold.h"
#include "widgets/refresh_action.h"
#include "widgets/layout_items.h"
#include "widgets/scroll_behavior.h"

namespace {

// The limit itself still counts as narrow: a window of 600 gets one column, one of 601 gets two.
constexpr int kPlansNarrowMax = 600;
constexpr int kPlansGap = 8;
constexpr int kPlansRefreshHoldMs = 500;
constexpr int kPlanFeatureLines = 3;


// A missing limit and a limit of 0 both read as unlimited; 100 gives "100 GB".
QString planTrafficText(const std::optional<qint64> &gb)
{
    if (!gb || *gb == 0) return appLocalizations().unlimited();
    return QString::number(*gb) + QStringLiteral(" GB");
}

// Shows the first three features in their order and drops the rest, as the box they go into has a
// fixed height. The stretch at the end keeps a shorter list at the top.
QWidget *planFeatureList(const QList<commerce::Feature> &features)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    for (int i = 0; i < features.size() && i < kPlanFeatureLines; ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        // Copied into a local because the colour function outlives the list it was read from.
        const bool ok = features[i].supported;
        row->addWidget(new GlyphLabel(ok ? IconGlyph::checkCircle : IconGlyph::cancel, 16,
                                      [ok](const color::ColorScheme &c) { return ok ? c.primary : c.error; }),
                       0, Qt::AlignTop);
        row->addWidget(new ThemedLabel(features[i].text, [](const TextTheme &t) { return t.bodySmall; }), 1);
        col->addLayout(row);
    }
    col->addStretch(1);
    return box;
}

} // namespace

PlansFragment::PlansFragment(QWidget *parent) : QWidget(parent)
{
    auto *data = new QWidget;
    auto *dataCol = new QVBoxLayout(data);
    dataCol->setContentsMargins(0, 8, 0, 0);
    dataCol->setSpacing(8);
    // The order of the entries matters: the index picks the page in m_pages and is cast to
    // commerce::PlanTab in rebuildTab. A change here has to be repeated in that enum and in
    // changeEvent, which sets the labels again in the same order.
    m_tabs = new TabStrip({{IconGlyph::chart, appLocalizations().all()},
                           {IconGlyph::calendar, appLocalizations().periodic()},
                           {IconGlyph::offer, appLocalizations().oneTimePrice()}});
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(12, 0, 12, 0);
    // Once the strip has reached the maximum width that resizeEvent sets, the spacers on both
    // sides share the rest and keep it centred.
    tabRow->addStretch(0);
    tabRow->addWidget(m_tabs, 1);
    tabRow->addStretch(0);
    dataCol->addLayout(tabRow);
    m_pages = new QStackedWidget;
    for (int i = 0; i < 3; ++i) m_pages->addWidget(new QWidget);
    dataCol->addWidget(m_pages, 1);
    connect(m_tabs, &TabStrip::currentChanged, this, [this](int index) { m_pages->setCurrentIndex(index); });

    m_state = new PanelPageState(data, l10n::textOf(&AppLocalizations::noPlanUse), EmptyIllustration::Kind::data);
    m_state->setRetry([this] { detachTask(fetchPlans()); });

    m_refresh = new RefreshAction;
    connect(m_refresh, &RefreshAction::triggered, this, [this] { detachTask(handleRefresh()); });

    CommonScaffold::Config config;
    config.title = l10n::textOf(&AppLocalizations::plans);
    config.actions = {m_refresh};
    m_scaffold = new CommonScaffold(m_state, config, this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    // Comes last because a QCoro task runs at once up to its first wait, and fetchPlans already
    // uses m_state there.
    detachTask(fetchPlans());
}

PlansFragment::~PlansFragment()
{
    m_busy.clear();
}

QCoro::Task<> PlansFragment::fetchPlans()
{
    QPointer<PlansFragment> self(this);
    // Marks this fetch. Retry, the refresh action and the start can overlap, and the ticket tells
    // whose reply may still be shown.
    const quint64 ticket = m_state->begin();
    m_state->showLoading();
    const Result<PlanResponse> reply = co_await apiService().fetchPlans();
    // The pointer is tested first, as m_state belongs to the fragment. A reply whose ticket is no
    // longer current leaves both m_plans and the page as they are.
    if (!self || !m_state->isCurrent(ticket)) co_return;
    if (reply.isError() || !reply.data) {
        // The label and the panel's words straight after it.
        m_state->showFailed([why = reply.message] { return appLocalizations().getPlanDetailFailed() + why; });
        co_return;
    }
    m_plans = reply.data->data;
    showPlans();
}

QCoro::Task<> PlansFragment::handleRefresh()
{
    if (m_refreshing) co_return;
    QPointer<PlansFragment> self(this);
    m_refreshing = true;
    m_refresh->setBusy(true);
    // Returns after a failure or a dropped reply as well, so the button is released below whatever
    // came of the fetch.
    co_await fetchPlans();
    if (!self) co_return;
    // Held a moment longer, so a double press cannot start a second fetch.
    co_await sleepFor(kPlansRefreshHoldMs);
    if (!self) co_return;
    m_refreshing = false;
    m_refresh->setBusy(false);
}

void PlansFragment::showPlans()
{
    // With no plans at all the whole page shows its empty state. A single tab without plans gets
    // its own note in rebuildTab, as the other tabs may have some.
    if (m_plans.isEmpty()) {
        m_state->showEmpty();
        return;
    }
    // Set before the tabs are built, since rebuildTab and buildCard read it. All three tabs thus
    // share one layout, and resizeEvent compares against it later.
    m_laidOutWide = isWide();
    for (int i = 0; i < 3; ++i) rebuildTab(i);
    m_state->showData();
}

// Measures the top-level window and not the fragment, which may be narrower than its window.
bool PlansFragment::isWide() const
{
    const QWidget *w = window();
    return (w ? w->width() : width()) > kPlansNarrowMax;
}

void PlansFragment::rebuildTab(int index)
{
    const QList<Plan> plans = commerce::plansOfTab(m_plans, commerce::PlanTab(index));
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(scroll);
    // Read from the tab, so the tab labels must be in the new language before the pages are
    // rebuilt.
    scroll->setAccessibleName(m_tabs->tabButton(index)->text());
    auto *content = new QWidget;
    if (plans.isEmpty()) {
        auto *col = new QVBoxLayout(content);
        col->addStretch(1);
        col->addWidget(new GlyphLabel(IconGlyph::searchOff, 64, [](const color::ColorScheme &c) { return c.outline; }),
                       0, Qt::AlignHCenter);
        auto *none = new ThemedLabel(appLocalizations().noPlanUse(), [](const TextTheme &t) { return t.titleMedium; });
        none->setAlignment(Qt::AlignCenter);
        col->addWidget(none);
        auto *hint = new ThemedLabel(appLocalizations().switchCategory(), [](const TextTheme &t) { return t.bodyMedium; },
                                     [](const color::ColorScheme &c) { return c.onSurfaceVariant; });
        hint->setAlignment(Qt::AlignCenter);
        col->addWidget(hint);
        col->addStretch(1);
    } else {
        auto *grid = new QGridLayout(content);
        grid->setContentsMargins(12, 4, 12, 12);
        grid->setSpacing(kPlansGap);
        const int columns = m_laidOutWide ? 2 : 1;
        // Fills row by row: with two columns, index 3 lands in row 1, column 1.
        for (int i = 0; i < plans.size(); ++i) grid->addWidget(buildCard(plans[i]), i / columns, i % columns, Qt::AlignTop);
        // Equal stretch keeps the columns equally wide, so a lone plan in the wide layout takes
        // half the width.
        for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
        // Gives the spare height to the first row below the cards, which keeps them at the top.
        // Five plans in two columns fill rows 0 to 2, and (5 + 2 - 1) / 2 is 3.
        grid->setRowStretch(int((plans.size() + columns - 1) / columns), 1);
    }
    scroll->setWidget(content);
    replaceStackedPage(m_pages, index, scroll);
}

QWidget *PlansFragment::buildCard(const Plan &plan)
{
    auto *card = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainerLow; }, 16);
    card->setBorder([](const color::ColorScheme &c) { return c.outlineVariant; });
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 12);
    col->setSpacing(10);

    auto *header = new TintBox([](const color::ColorScheme &c) { return c.primaryContainer; }, 16);
    auto *hcol = new QVBoxLayout(header);
    hcol->setContentsMargins(16, 12, 16, 12);
    hcol->setSpacing(4);
    auto onHeader = [](const color::ColorScheme &c) { return c.onPrimaryContainer; };
    auto *name = new ThemedLabel(plan.name, [](const TextTheme &t) { return t.titleMedium.toBold(); }, onHeader);
    hcol->addWidget(name);
    // A plan without a headline price gets a header with its name alone.
    if (const std::optional<commerce::Headline> headline = commerce::headlinePrice(plan)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(new ThemedLabel(money::format(headline->price),
                                       [](const TextTheme &t) { return t.headlineSmall.toBold(); }, onHeader));
        auto *period = new ThemedLabel(AppLocalizations::lookup(headline->labelKey),
                                       [](const TextTheme &t) { return t.bodySmall; }, onHeader);
        row->addWidget(period, 1, Qt::AlignBottom);
        hcol->addLayout(row);
    }
    col->addWidget(header);

    auto *figures = new QHBoxLayout;
    figures->setContentsMargins(16, 0, 16, 0);
    auto figure = [](const QString &label, const QString &value) {
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        box->addWidget(new ThemedLabel(label, [](const TextTheme &t) { return t.labelMedium; },
                                       [](const color::ColorScheme &c) { return c.onSurfaceVariant; }));
        box->addWidget(new ThemedLabel(value, [](const TextTheme &t) { return t.titleSmall; }));
        return box;
    };
    figures->addLayout(figure(appLocalizations().trafficLimit(), planTrafficText(plan.transferEnable)), 1);
    // Unlike the traffic figure, only a missing value is replaced by words here; a limit of 0 is
    // printed as 0.
    figures->addLayout(figure(appLocalizations().deviceLimit(),
                              plan.deviceLimit ? QString::number(*plan.deviceLimit)
                                               : appLocalizations().subjectToPackageDescription()),
                       1);
    col->addLayout(figures);

    const QString content = plan.content.value_or(QString());
    auto *contentBox = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainerHighest; }, 10);
    // The same height for a long, a short or an empty description, so the text does not decide how
    // tall a card is.
    contentBox->setFixedHeight(120);
    auto *ccol = new QVBoxLayout(contentBox);
    ccol->setContentsMargins(10, 8, 10, 8);
    ccol->setSpacing(4);
    if (!content.isEmpty()) {
        ccol->addWidget(new ThemedLabel(appLocalizations().planContent(), [](const TextTheme &t) { return t.labelMedium; },
                                        [](const color::ColorScheme &c) { return c.primary; }));
        // A description that can be read as a feature list is drawn as one; any other is shown as
        // rich text.
        if (const auto features = commerce::planFeatures(content)) {
            ccol->addWidget(planFeatureList(*features), 1);
        } else {
            // As written, with the descriptions' own small style table.
            auto *rich = new RichContentView;
            rich->setFrameShape(QFrame::NoFrame);
            // The look depends on the layout, a further reason why crossing the width limit
            // rebuilds the cards and does not just move them.
            rich->setLook(m_laidOutWide ? RichLook::planWide : RichLook::planNarrow);
            rich->setHtmlContent(content);
            // The heading above already says "Plan content": a screen
            // reader hears the content itself as the view's name.
            const QString said = rich->toPlainText().simplified();
            rich->setAccessibleName(said.isEmpty() ? appLocalizations().planContent() : said);
            ccol->addWidget(rich, 1);
        }
    } else {
        // The empty box keeps its place and height but loses its fill.
        contentBox->setFill([](const color::ColorScheme &) { return QColor(Qt::transparent); });
    }
    auto *contentWrap = new QHBoxLayout;
    contentWrap->setContentsMargins(12, 0, 12, 0);
    contentWrap->addWidget(contentBox);
    col->addLayout(contentWrap);

    auto *buy = new BusyButton(appLocalizations().buy(), MaterialButton::Kind::filled);
    // Names the plan as well, or a screen reader would hear the same word on every card.
    buy->setAccessibleName(appLocalizations().buy() + QLatin1Char(' ') + plan.name);
    // Keeps the button busy when the cards are rebuilt while its request still runs.
    buy->setBusy(m_busy.value(plan.id));
    const qint64 id = plan.id;
    // buyButton, shownPlanIds and fetchAndShowPlanDetail recognise the button by this property.
    buy->setProperty("planId", id);
    buy->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(buy, &QAbstractButton::clicked, this, [this, id] { detachTask(fetchAndShowPlanDetail(id)); });
    auto *buyWrap = new QHBoxLayout;
    buyWrap->setContentsMargins(12, 0, 12, 0);
    buyWrap->addWidget(buy);
    col->addLayout(buyWrap);
    return card;
}

// Searches the shown tab only: null if the plan has no card there, even when another tab lists it.
BusyButton *PlansFragment::buyButton(qint64 planId) const
{
    auto *scroll = qobject_cast<QScrollArea *>(m_pages->currentWidget());
    if (!scroll || !scroll->widget()) return nullptr;
    for (BusyButton *b : scroll->widget()->findChildren<BusyButton *>()) {
        if (b->property("planId").toLongLong() == planId) return b;
    }
    return nullptr;
}

QList<qint64> PlansFragment::shownPlanIds() const
{
    QList<qint64> ids;
    auto *scroll = qobject_cast<QScrollArea *>(m_pages->currentWidget());
    if (!scroll || !scroll->widget()) return ids;
    // The buttons come in the order their cards were added to the grid, which is the order of the
    // plans.
    for (BusyButton *b : scroll->widget()->findChildren<BusyButton *>()) ids << b->property("planId").toLongLong();
    return ids;
}

QCoro::Task<> PlansFragment::fetchAndShowPlanDetail(qint64 planId)
{
    // Blocks a second request for the same plan only; details of different plans may be fetched
    // side by side.
    if (m_busy.value(planId)) co_return;
    QPointer<PlansFragment> self(this);
    // Goes through the buttons of all tabs, since the same plan can be listed on several. They are
    // searched anew at each call because the cards may have been rebuilt during the request.
    auto setBusy = [this, planId](bool busy) {
        if (busy)
            m_busy.insert(planId, true);
        else
            m_busy.remove(planId);
        for (BusyButton *b : findChildren<BusyButton *>())
            if (b->property("planId").toLongLong() == planId) b->setBusy(busy);
    };
    setBusy(true);
    const Result<QJsonObject> reply = co_await apiService().fetchPlanDetail(planId);
    if (!self) co_return;
    setBusy(false);
    if (reply.isError() || !reply.data) {
        // The label, a colon and the panel's words, as they came.
        commerceui::notify(this, appLocalizations().gettingPlanInfoFailed() + QLatin1Char(':')
                                     + QString(reply.message).remove(QStringLiteral("Exception: ")),
                           NoticeKind::error);
        co_return;
    }
    // The user went elsewhere while it came: the page opens nowhere.
    if (!pagenav::isInView(this)) co_return;
    BaseNavigator::push(this, new PlanDetailScaffold(PlanDetail::fromJson(*reply.data), false));
}

void PlansFragment::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_tabs->setMaximumWidth(isWide() ? 400 : QWIDGETSIZE_MAX);
    // Lays out again only when the limit is crossed: 590 to 610 does, 610 to 900 does not. The
    // phase is checked so that a resize does not put old plans over a spinner or an error.
    if (!m_plans.isEmpty() && isWide() != m_laidOutWide && m_state->phase() == PanelPageState::Phase::data) showPlans();
}

void PlansFragment::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Must come before showPlans, which names each page after its tab's label.
        m_tabs->setLabels({appLocalizations().all(), appLocalizations().periodic(), appLocalizations().oneTimePrice()});
        if (!m_plans.isEmpty()) showPlans();
    }
}

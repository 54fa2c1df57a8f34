/*
 * Fetches the panel's traffic records and shows each one as a card. Each load goes through
 * fetchTrafficLogs, which stores the result in m_records and has rebuildCards make new widgets,
 * while render passes only the busy, loading, error and has-data values to the widgets that show
 * them. New records therefore need rebuildCards, and changed flags need render. The coroutines
 * touch the page after they resume, so they check a QPointer to it first and stop when it is gone.
 */
#include "pages/support/traffic_detail_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "common/panel/api_service.h"
#include "common/support_rules.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "pages/support/support_widgets.h"
#include "widgets/panel_page_state.h"
#include "widgets/refresh_action.h"
#include "widgets/sheets.h"
#include "widgets/layout_items.h"

using supportui::TintedBox;

namespace {

// A theme may leave the tertiary colour unset; the secondary one then stands in, and the total
// shares its colour with the download figure.
QColor trafficTotalColor(const ThemeData &t)
{
    return t.colors.tertiary.isValid() ? t.colors.tertiary : t.colors.secondary;
}

} // namespace

// ---- TrafficDetailPage ---------------------------------------------------------------

TrafficDetailPage::TrafficDetailPage(SheetType type, QWidget *parent) : QWidget(parent)
{
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 16, 16, 16);
    m_listLayout->setSpacing(12);
    // The trailing stretch keeps a short list at the top, so cards have to be inserted in front of
    // it.
    m_listLayout->addStretch(1);
    auto *scroll = supportui::scrollArea(m_list, l10n::textOf(&AppLocalizations::trafficDetail));
    m_state = new PanelPageState(scroll, l10n::textOf(&AppLocalizations::noTrafficRecord), EmptyIllustration::Kind::data);
    // Retry and the refresh shortcut call the fetch directly, so they neither set m_refreshing nor
    // are held back by it; only the bar's button goes through handleRefresh.
    m_state->setRetry([this] { detachTask(fetchTrafficLogs()); });
    m_state->setFailureIcon(64);
    m_state->setEmptyIcon(IconGlyph::dataUsage, 64);

    m_refresh = new RefreshAction;
    connect(m_refresh, &RefreshAction::triggered, this, [this] { detachTask(handleRefresh()); });
    auto *frame = supportui::pageFrame(type, m_state, l10n::textOf(&AppLocalizations::trafficDetail), {m_refresh});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    supportui::addRefreshShortcut(this, [this] { detachTask(fetchTrafficLogs()); });
    // Cards take their translated labels when they are built, so a language change builds them
    // again from m_records without a new fetch.
    l10n::onLanguageChange(this, [this] { rebuildCards(); });
    render();
    detachTask(fetchTrafficLogs());
}

TrafficDetailPage::~TrafficDetailPage() = default;

// Cards are found by the object name that buildCard gives them; the two strings have to stay the
// same.
QList<QWidget *> TrafficDetailPage::cards() const
{
    return keptChildren<QWidget>(m_list, QStringLiteral("trafficCard"));
}

QCoro::Task<> TrafficDetailPage::fetchTrafficLogs()
{
    QPointer<TrafficDetailPage> self(this);
    // Not serialised: the fetch that ends last decides what shows.
    ++m_fetches;
    m_loading = true;
    m_error.reset();
    render();
    const Result<QList<TrafficLog>> result = co_await apiService().fetchTrafficLogs();
    if (!self) co_return;
    // Success without data takes the failure branch too. A failure leaves m_records and the cards
    // as they were, so after an earlier success the state widget gets both an error and a true
    // has-data value.
    if (result.isSuccess() && result.data) {
        m_records = *result.data;
        m_error.reset();
        rebuildCards();
    } else {
        m_error = result.message;
    }
    m_loading = false;
    render();
}

QCoro::Task<> TrafficDetailPage::handleRefresh()
{
    if (m_refreshing) co_return;
    QPointer<TrafficDetailPage> self(this);
    m_refreshing = true;
    render();
    co_await fetchTrafficLogs();
    if (!self) co_return;
    // m_refreshing stays set through this pause: a fetch of 200 ms keeps the button busy for about
    // 700 ms, and presses in that time return at the guard above.
    co_await sleepFor(500);
    if (!self) co_return;
    m_refreshing = false;
    render();
}

void TrafficDetailPage::rebuildCards()
{
    // Old cards go, the new ones come in the panel's order.
    clearLayoutItems(m_listLayout, 0, 1);
    // Card i goes to index i, so three records take 0 to 2 ahead of the stretch. Inserting also
    // gives the parentless card its parent, the list widget, which then owns it.
    for (int i = 0; i < m_records.size(); ++i) m_listLayout->insertWidget(i, buildCard(m_records[i]));
}

void TrafficDetailPage::render()
{
    m_refresh->setBusy(m_refreshing);
    m_state->showFor(m_loading, m_error, !m_records.isEmpty());
}

QWidget *TrafficDetailPage::buildCard(const TrafficLog &record)
{
    const AppLocalizations &l = appLocalizations();
    auto *card = new TintedBox([](const ThemeData &t) { return t.colors.surfaceContainerLow; }, 12);
    card->setObjectName(QStringLiteral("trafficCard"));
    card->setBorder([](const ThemeData &t) { return t.colors.outlineVariant; });
    // Without margins at the top and sides the header's tint reaches the card's edges; its top
    // corners use the card's own radius of 12.
    card->contentLayout()->setContentsMargins(0, 0, 0, 12);

    auto *header = new TintedBox(
        [](const ThemeData &t) {
            QColor c = t.colors.primaryContainer;
            c.setAlphaF(0.5);
            return c;
        },
        12, TintedBox::Corners::top);
    auto *row = new QHBoxLayout;
    header->contentLayout()->setContentsMargins(12, 8, 12, 8);
    header->contentLayout()->addLayout(row);
    // On half the container's colour the page's text colour reads; the
    // container's own does not.
    const auto onTint = [](const ThemeData &t) { return t.colors.onSurface; };
    row->addWidget(new GlyphLabel(IconGlyph::calendar, 18, onTint));
    row->addWidget(new ThemedLabel(support::trafficDate(record.recordAt), [onTint](const ThemeData &t) {
        TextStyle s = t.text.titleSmall;
        s.weight = 600;
        return s.withColor(onTint(t));
    }));
    row->addStretch(1);
    // A rate of 1.5 reads as the label, a colon and 1.5x.
    row->addWidget(supportui::chip(
        l.magnification() + QLatin1Char(':') + record.serverRate + QLatin1Char('x'),
        [](const ThemeData &t) { return t.colors.surface; }, [](const ThemeData &t) { return t.colors.primary; }));
    card->contentLayout()->addWidget(header);

    auto *figures = new QHBoxLayout;
    figures->setContentsMargins(8, 4, 8, 0);
    const auto column = [](IconGlyph glyph, const QString &label, const QString &value,
                           supportui::ColorOf color) -> QWidget * {
        auto *box = new QWidget;
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto *top = new QHBoxLayout;
        top->setSpacing(4);
        top->addStretch(1);
        top->addWidget(new GlyphLabel(glyph, 18, color));
        top->addWidget(new ThemedLabel(label, [](const ThemeData &t) {
            return t.text.bodySmall.withColor(t.colors.onSurfaceVariant);
        }));
        top->addStretch(1);
        v->addLayout(top);
        // The colour function is captured by value because the label's style function can be
        // called after buildCard has returned.
        auto *figure = new ThemedLabel(value, [color](const ThemeData &t) {
            TextStyle s = t.text.bodyLarge.withSize(15);
            s.weight = 600;
            return s.withColor(color(t));
        });
        figure->setAlignment(Qt::AlignCenter);
        v->addWidget(figure);
        return box;
    };
    const auto rule = [] {
        auto *line = new TintedBox([](const ThemeData &t) { return t.colors.outlineVariant; }, 0,
                                   TintedBox::Corners::none);
        line->setFixedSize(1, 50);
        return line;
    };
    // The three columns have stretch 1 and the lines between them none, so the columns share the
    // width that is left.
    figures->addWidget(column(IconGlyph::upload, l.upload(), support::formatTrafficBytes(record.u),
                              [](const ThemeData &t) { return t.colors.primary; }),
                       1);
    figures->addWidget(rule());
    figures->addWidget(column(IconGlyph::download, l.download(), support::formatTrafficBytes(record.d),
                              [](const ThemeData &t) { return t.colors.secondary; }),
                       1);
    figures->addWidget(rule());
    figures->addWidget(column(IconGlyph::dataUsage, l.total(), support::formatTrafficBytes(record.total()),
                              trafficTotalColor),
                       1);
    card->contentLayout()->addLayout(figures);
    return card;
}

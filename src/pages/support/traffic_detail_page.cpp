#include "pages/support/traffic_detail_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "common/bounded.h"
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

constexpr int kChartLeft = 8;
constexpr int kChartRight = 8;
constexpr int kChartTop = 28;
constexpr int kChartBottom = 24;

QColor trafficTotalColor(const ThemeData &t)
{
    return t.colors.tertiary.isValid() ? t.colors.tertiary : t.colors.secondary;
}

// The chart's two colours: upload as its figure, download in another hue
// (the download figure's secondary is the primary's hue at the same tone,
// which two stacked bars cannot be told apart by).
QColor trafficUpColor(const ThemeData &t)
{
    return t.colors.primary;
}

QColor trafficDownColor(const ThemeData &t)
{
    return trafficTotalColor(t);
}

QString trafficDayTip(const TrafficLog &r)
{
    const AppLocalizations &l = appLocalizations();
    return support::trafficDate(r.recordAt) + QLatin1Char('\n') + l.upload() + QStringLiteral(": ")
           + support::formatTrafficBytes(r.u) + QLatin1Char('\n') + l.download() + QStringLiteral(": ")
           + support::formatTrafficBytes(r.d) + QLatin1Char('\n') + l.total() + QStringLiteral(": ")
           + support::formatTrafficBytes(r.total());
}

} // namespace

// ---- TrafficChart --------------------------------------------------------------------

TrafficChart::TrafficChart(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    l10n::onLanguageChange(this, [this] { setRecords(m_days); });
    setAccessibleName(appLocalizations().trafficDetail());
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void TrafficChart::setRecords(const QList<TrafficLog> &records)
{
    m_days = records;
    std::stable_sort(m_days.begin(), m_days.end(),
                     [](const TrafficLog &a, const TrafficLog &b) { return a.recordAt < b.recordAt; });
    m_max = 0;
    qint64 up = 0;
    qint64 down = 0;
    for (const TrafficLog &r : m_days) {
        m_max = std::max(m_max, bounded::saturatedAdd(std::max<qint64>(r.u, 0), std::max<qint64>(r.d, 0)));
        up = bounded::saturatedAdd(up, r.u);
        down = bounded::saturatedAdd(down, r.d);
    }
    const AppLocalizations &l = appLocalizations();
    setAccessibleName(l.trafficDetail());
    setAccessibleDescription(l.upload() + QStringLiteral(": ") + support::formatTrafficBytes(up) + QStringLiteral(", ")
                             + l.download() + QStringLiteral(": ") + support::formatTrafficBytes(down));
    m_hover = -1;
    update();
}

QRectF TrafficChart::plotRect() const
{
    return QRectF(kChartLeft, kChartTop, std::max(0, width() - kChartLeft - kChartRight),
                  std::max(0, height() - kChartTop - kChartBottom));
}

int TrafficChart::barAt(int x) const
{
    const QRectF plot = plotRect();
    if (m_days.isEmpty() || plot.width() <= 0 || x < plot.left() || x >= plot.right()) return -1;
    const int i = int((x - plot.left()) / (plot.width() / m_days.size()));
    return std::clamp(i, 0, int(m_days.size()) - 1);
}

void TrafficChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = Theme::of(this);
    const QRectF plot = plotRect();

    // Legend and the scale's top.
    QFont small = theme.text.labelSmall.font();
    p.setFont(small);
    const QFontMetrics fm(small);
    double x = kChartLeft;
    const auto legend = [&](const QColor &c, const QString &label) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(x, 8, 10, 10), 2, 2);
        x += 14;
        p.setPen(theme.colors.onSurfaceVariant);
        p.drawText(QPointF(x, 8 + fm.ascent() - 1), label);
        x += fm.horizontalAdvance(label) + 12;
    };
    legend(trafficUpColor(theme), appLocalizations().upload());
    legend(trafficDownColor(theme), appLocalizations().download());
    if (m_max > 0) {
        const QString top = support::formatTrafficBytes(m_max);
        p.setPen(theme.colors.onSurfaceVariant);
        p.drawText(QPointF(plot.right() - fm.horizontalAdvance(top), 8 + fm.ascent() - 1), top);
    }

    // Base line and a middle guide.
    QColor guide = theme.colors.outlineVariant;
    p.setPen(QPen(guide, 1));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    guide.setAlphaF(0.5);
    p.setPen(QPen(guide, 1, Qt::DashLine));
    p.drawLine(QPointF(plot.left(), plot.center().y()), QPointF(plot.right(), plot.center().y()));

    if (m_days.isEmpty() || m_max <= 0 || plot.height() <= 0) return;
    // The scale in floating point: the highest day may not fit m_max.
    double scale = 0;
    for (const TrafficLog &r : m_days) scale = std::max(scale, double(std::max<qint64>(r.u, 0)) + double(std::max<qint64>(r.d, 0)));
    const double slot = plot.width() / m_days.size();
    const double barWidth = std::max(1.0, slot * 0.7);
    for (int i = 0; i < m_days.size(); ++i) {
        const TrafficLog &r = m_days[i];
        const double up = plot.height() * double(std::max<qint64>(r.u, 0)) / scale;
        const double down = plot.height() * double(std::max<qint64>(r.d, 0)) / scale;
        const double left = plot.left() + i * slot + (slot - barWidth) / 2;
        QColor downColor = trafficDownColor(theme);
        QColor upColor = trafficUpColor(theme);
        if (m_hover >= 0 && m_hover != i) {
            downColor.setAlphaF(0.45);
            upColor.setAlphaF(0.45);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(downColor);
        p.drawRect(QRectF(left, plot.bottom() - down, barWidth, down));
        p.setBrush(upColor);
        // A hair of the card between the two parts of a bar.
        const double gap = up >= 3 && down >= 3 ? 1 : 0;
        p.drawRect(QRectF(left, plot.bottom() - down - up, barWidth, up - gap));
    }
    // First and last day under the bars.
    p.setPen(theme.colors.onSurfaceVariant);
    const QString first = support::trafficDate(m_days.first().recordAt);
    p.drawText(QPointF(plot.left(), height() - 6), first);
    if (m_days.size() > 1) {
        const QString last = support::trafficDate(m_days.last().recordAt);
        const double w = fm.horizontalAdvance(last);
        if (plot.right() - w > plot.left() + fm.horizontalAdvance(first) + 8)
            p.drawText(QPointF(plot.right() - w, height() - 6), last);
    }
}

void TrafficChart::mouseMoveEvent(QMouseEvent *e)
{
    const int bar = barAt(int(e->position().x()));
    if (bar != m_hover) {
        m_hover = bar;
        update();
    }
    if (bar >= 0)
        QToolTip::showText(e->globalPosition().toPoint(), trafficDayTip(m_days[bar]), this);
    else
        QToolTip::hideText();
}

void TrafficChart::leaveEvent(QEvent *)
{
    m_hover = -1;
    update();
}

// ---- TrafficDetailPage ---------------------------------------------------------------

TrafficDetailPage::TrafficDetailPage(SheetType type, QWidget *parent) : QWidget(parent)
{
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 16, 16, 16);
    m_listLayout->setSpacing(12);
    auto *chartCard = new TintedBox([](const ThemeData &t) { return t.colors.surfaceContainerLow; }, 12);
    chartCard->setBorder([](const ThemeData &t) { return t.colors.outlineVariant; });
    m_chart = new TrafficChart;
    chartCard->contentLayout()->addWidget(m_chart);
    m_listLayout->addWidget(chartCard);
    m_listLayout->addStretch(1);
    auto *scroll = supportui::scrollArea(m_list, l10n::textOf(&AppLocalizations::trafficDetail));
    m_state = new PanelPageState(scroll, l10n::textOf(&AppLocalizations::noTrafficRecord), EmptyIllustration::Kind::data);
    m_state->setRetry([this] { detachTask(fetchTrafficLogs()); });
    m_state->setFailureIcon(64);

    m_refresh = new RefreshAction;
    connect(m_refresh, &RefreshAction::triggered, this, [this] { detachTask(handleRefresh()); });
    auto *frame = supportui::pageFrame(type, m_state, l10n::textOf(&AppLocalizations::trafficDetail), {m_refresh});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    supportui::addRefreshShortcut(this, [this] { detachTask(fetchTrafficLogs()); });
    l10n::onLanguageChange(this, [this] { rebuildCards(); });
    render();
    detachTask(fetchTrafficLogs());
}

TrafficDetailPage::~TrafficDetailPage() = default;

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
    if (result.isSuccess() && result.data) {
        m_records = *result.data;
        m_error.reset();
        rebuildCards();
        m_chart->setRecords(m_records);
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
    co_await sleepFor(500);
    if (!self) co_return;
    m_refreshing = false;
    render();
}

void TrafficDetailPage::rebuildCards()
{
    // Old cards go, the new ones come in the panel's order.
    clearLayoutItems(m_listLayout, 1, 1);
    for (int i = 0; i < m_records.size(); ++i) m_listLayout->insertWidget(1 + i, buildCard(m_records[i]));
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
    figures->addWidget(column(IconGlyph::upload, l.upload(), support::formatTrafficBytes(record.u),
                              [](const ThemeData &t) { return t.colors.primary; }),
                       1);
    figures->addWidget(rule());
    figures->addWidget(column(IconGlyph::download, l.download(), support::formatTrafficBytes(record.d),
                              [](const ThemeData &t) { return t.colors.secondary; }),
                       1);
    figures->addWidget(rule());
    figures->addWidget(column(IconGlyph::barChart, l.total(), support::formatTrafficBytes(record.total()),
                              trafficTotalColor),
                       1);
    card->contentLayout()->addLayout(figures);
    return card;
}

/*
 * Shows an optional carousel banner above groups of link tiles, both driven by the remote
 * configuration. loadBoth runs two coroutines: one takes the link source from the configuration
 * already held and fetches the links, the other fetches the configuration anew for its slides.
 * Each stores its result, lowers its own loading flag and calls render(), which swaps in the
 * content only once both flags are down. The toolbar and retry refreshes pass through m_guard,
 * while the refresh shortcut and the first load do not. Clicking a tile leads to openLink, which
 * hands the address to openOutsideUrl.
 */
#include "pages/support/more_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "common/common_print.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/safe_url.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "manager/status_manager.h"
#include "pages/support/support_widgets.h"
#include "widgets/buttons.h"
#include "widgets/refresh_action.h"
#include "widgets/carousel_banner.h"
#include "widgets/panel_page_state.h"
#include "widgets/scaffold.h"
#include "widgets/layout_items.h"

using supportui::ClickableBox;
using supportui::TintedBox;

namespace {

// Used for measuring in heightForWidth and for placing in resizeEvent; the two must agree or the
// tiles will not fit the height the grid asked for.
constexpr int kTileGap = 10;
constexpr int kTileIcon = 52;
constexpr qint64 kTooFrequentNoticeMs = 1500;

} // namespace

// ---- MoreLinkGrid --------------------------------------------------------------------

MoreLinkGrid::MoreLinkGrid(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The grid places its tiles itself and has no QLayout, so this flag is what makes the parent
    // layout ask heightForWidth(). Without it the height would come from sizeHint() and not follow
    // the real width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MoreLinkGrid::addTile(QWidget *tile)
{
    // The grid becomes the tile's owner. setParent leaves a widget hidden and resizeEvent gives it
    // its place, so tiles are added before the grid is first shown and sized, as buildGroup does.
    tile->setParent(this);
    m_tiles << tile;
    updateGeometry();
}

// The tallest tile sets the height for the whole grid, so the rows are equal. Tiles whose height
// depends on their width are asked for exactly this width. Without tiles the result is 0.
int MoreLinkGrid::tileHeight(int tileWidth) const
{
    int h = 0;
    for (QWidget *t : m_tiles) {
        const int hint = t->hasHeightForWidth() ? t->heightForWidth(tileWidth) : t->sizeHint().height();
        h = std::max({h, hint, t->minimumHeight()});
    }
    return h;
}

int MoreLinkGrid::heightForWidth(int w) const
{
    if (m_tiles.isEmpty()) return 0;
    const int cols = support::moreLinkColumns(w);
    // With 3 columns at a width of 320, each tile gets (320 - 20) / 3 = 100. The floor of 1 keeps
    // a very narrow grid from asking the tiles about a zero or negative width.
    const int tileWidth = std::max(1, (w - (cols - 1) * kTileGap) / cols);
    // Rounds up, so a part-filled last row counts: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows.
    // At a tile height of 90 the grid then needs 3 * 90 + 2 * 10 = 290.
    const int rows = int((m_tiles.size() + cols - 1) / cols);
    return rows * tileHeight(tileWidth) + (rows - 1) * kTileGap;
}

QSize MoreLinkGrid::sizeHint() const
{
    // A grid that is still narrower than 300 answers as if it were 300 wide, so the hint does not
    // describe a tall, cramped column.
    const int w = std::max(width(), 300);
    return {w, heightForWidth(w)};
}

void MoreLinkGrid::resizeEvent(QResizeEvent *)
{
    const int cols = columns();
    // Kept as a fraction so that rounding does not add up over the columns. At a width of 325 with
    // 3 columns it is 101.67, and the tiles start at 0, 111 and 223; with whole numbers the last
    // would start at 222.
    const double tileWidth = double(width() - (cols - 1) * kTileGap) / cols;
    const int h = tileHeight(int(tileWidth));
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int r = i / cols;
        const int c = i % cols;
        m_tiles[i]->setGeometry(int(c * (tileWidth + kTileGap)), r * (h + kTileGap), int(tileWidth), h);
    }
}

// ---- MorePage --------------------------------------------------------------------------

MorePage::MorePage(QWidget *parent) : QWidget(parent)
{
    m_content = new QWidget;
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(16, 16, 16, 16);
    m_contentLayout->setSpacing(16);
    m_contentLayout->addStretch(1);
    auto *scroll = supportui::scrollArea(m_content, l10n::textOf(&AppLocalizations::more));
    m_state = new PanelPageState(scroll, QStringLiteral("暂无内容\n请检查配置是否正确"), EmptyIllustration::Kind::data);
    // Retry goes through the same guard as the toolbar action, so pressing one right after the
    // other can be refused. The shortcut below calls reload() and is not limited.
    m_state->setRetry([this] { detachTask(refreshWithDebounce()); });
    m_state->setLoadingText(QStringLiteral("正在加载..."));

    m_refreshAction = new RefreshAction;
    connect(m_refreshAction, &RefreshAction::triggered, this, [this] { detachTask(refreshWithDebounce()); });
    auto *frame = new BaseScaffold(l10n::textOf(&AppLocalizations::more), {m_refreshAction}, m_state);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    supportui::addRefreshShortcut(this, [this] { detachTask(reload()); });
    render();
    detachTask(loadBoth());
}

MorePage::~MorePage() = default;

CarouselBanner *MorePage::banner() const
{
    return m_content->findChild<CarouselBanner *>();
}

QList<MoreLinkGrid *> MorePage::grids() const
{
    return m_content->findChildren<MoreLinkGrid *>();
}

QList<ClickableBox *> MorePage::tiles() const
{
    return keptChildren<ClickableBox>(m_content, QStringLiteral("moreLinkTile"));
}

QWidget *MorePage::hintCard() const
{
    return m_content->findChild<QWidget *>(QStringLiteral("moreHint"));
}

QCoro::Task<> MorePage::refreshWithDebounce()
{
    const qint64 now = TimerSource::current().monotonicMs();
    // Read before tryAccept, which may change the guard, so that the log tells the gap to the
    // earlier refresh.
    const std::optional<qint64> since = m_guard.sinceLast(now);
    if (!m_guard.tryAccept(now)) {
        StatusManager::showNotifier(this, appLocalizations().refreshTooFrequent(), kTooFrequentNoticeMs);
        commonPrint().log(QStringLiteral("刷新操作被防抖限制，距离上次刷新仅 ") + QString::number(since.value_or(0))
                          + QStringLiteral("ms"));
        co_return;
    }
    co_await loadBoth();
}

QCoro::Task<> MorePage::reload()
{
    co_await loadBoth();
}

QCoro::Task<> MorePage::loadBoth()
{
    QPointer<MorePage> self(this);
    // Both flags go up together so the loading view shows until both end.
    m_loading = true;
    // loadMoreConfig can finish without suspending when there is no link source. Were this flag
    // still down at that moment, its render() would briefly show the page as finished, before the
    // slides were even requested.
    m_carouselLoading = true;
    render();
    // A QCoro task starts running when it is called, so both loads are under way before the first
    // co_await. The awaits only wait for the two to end and do not put one after the other.
    QCoro::Task<> links = loadMoreConfig();
    QCoro::Task<> slides = loadCarouselData();
    co_await links;
    co_await slides;
    if (!self) co_return;
}

QCoro::Task<> MorePage::loadMoreConfig()
{
    QPointer<MorePage> self(this);
    ++m_linkLoads;
    m_loading = true;
    m_failed = false;
    render();
    const std::optional<RemoteConfig> config = configService().currentConfig();
    // No configuration or no source is not an error: m_failed stays false and old links are
    // dropped. The page then shows the banner with the hint card, or the empty view if there are
    // no slides either.
    if (!config || config->more.isEmpty()) {
        m_links.reset();
        m_loading = false;
        render();
        co_return;
    }
    const QString source = config->more;
    const std::optional<MoreLinkConfig> links = co_await apiService().fetchMoreLinkConfig(source);
    if (!self) co_return;
    if (!links) {
        // m_links is left as it was, but render() checks m_failed first, so older links are not
        // shown in place of the error.
        m_failed = true;
        commonPrint().log(QStringLiteral("加载更多链接配置异常: ") + appLocalizations().cannotGetConfigError());
    } else {
        m_links = *links;
    }
    m_loading = false;
    render();
}

QCoro::Task<> MorePage::loadCarouselData()
{
    QPointer<MorePage> self(this);
    m_carouselLoading = true;
    render();
    ++m_configFetches;
    const Result<RemoteConfig> fetched = co_await configService().fetchConfig();
    if (!self) co_return;
    std::optional<RemoteConfig> config;
    if (fetched.isSuccess() && fetched.data) config = *fetched.data;
    // A failed configuration fetch raises no error here. It leaves the slide list empty, and the
    // page goes without a banner while the links can still show.
    m_slides.clear();
    if (config) {
        for (const Carousel &slide : config->carousel) {
            // A slide without an image is left out, so a configuration holding only such slides
            // counts as having none.
            if (!slide.carouselimages.isEmpty()) m_slides << slide;
        }
    }
    m_carouselLoading = false;
    render();
}

void MorePage::render()
{
    const bool loading = m_loading || m_carouselLoading;
    const bool hasGroups = m_links && !m_links->groups.isEmpty();
    // The content is built only when both loads have ended, the links did not fail, and there is
    // at least one slide or one group. Otherwise the state view takes over and the old widgets are
    // left untouched behind it.
    if (loading || m_failed || (m_slides.isEmpty() && !hasGroups)) {
        // The one failure here is the page's own text.
        m_state->showFor(loading, m_failed ? l10n::textOf(&AppLocalizations::cannotGetConfigError) : nullptr, false);
        return;
    }
    clearLayoutItems(m_contentLayout, 0, 1);
    // Counts the widgets inserted so far, which keeps the banner first and the sections in
    // configuration order, all ahead of the stretch from the constructor.
    int at = 0;
    if (!m_slides.isEmpty()) {
        auto *banner = new CarouselBanner(m_slides);
        connect(banner, &CarouselBanner::linkRefused, this,
                [this](const QString &text) { supportui::notify(this, text, NoticeKind::error); });
        m_contentLayout->insertWidget(at++, banner);
    }
    if (hasGroups) {
        for (const MoreLinkGroup &group : m_links->groups) {
            if (QWidget *section = buildGroup(group)) m_contentLayout->insertWidget(at++, section);
        }
    } else {
        // Reached only with slides but no groups, since having neither was handled above. The card
        // tells that the links are missing, not the whole page.
        auto *hint = new TintedBox([](const ThemeData &t) { return t.colors.surfaceContainerLow; }, 12);
        hint->setObjectName(QStringLiteral("moreHint"));
        hint->setBorder([](const ThemeData &t) { return t.colors.outlineVariant; });
        hint->contentLayout()->setContentsMargins(16, 24, 16, 24);
        hint->contentLayout()->addWidget(
            new GlyphLabel(IconGlyph::info, 48, [](const ThemeData &t) { return t.colors.onSurfaceVariant; }), 0,
            Qt::AlignHCenter);
        auto *text = new ThemedLabel(QStringLiteral("未配置更多链接"), [](const ThemeData &t) {
            TextStyle s = t.text.titleMedium;
            s.weight = 600;
            return s;
        });
        text->setAlignment(Qt::AlignCenter);
        hint->contentLayout()->addWidget(text);
        m_contentLayout->insertWidget(at++, hint);
    }
    m_state->showData();
}

QWidget *MorePage::buildGroup(const MoreLinkGroup &group)
{
    const QList<MoreLink> links = support::shownLinks(group);
    // A group with nothing to show takes no room, heading included.
    if (links.isEmpty()) return nullptr;
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *heading = new QHBoxLayout;
    auto *bar = new TintedBox([](const ThemeData &t) { return t.colors.primary; }, 2);
    bar->setFixedSize(4, 18);
    heading->addWidget(bar);
    heading->addWidget(new ThemedLabel(group.name, [](const ThemeData &t) {
        return t.text.titleMedium.withSize(16).toBold();
    }));
    // Counts the links that are shown, not those configured: if shownLinks keeps 4 of 5, the chip
    // reads 4.
    heading->addWidget(supportui::chip(
        QString::number(links.size()),
        [](const ThemeData &t) {
            QColor c = t.colors.primary;
            c.setAlphaF(0.12);
            return c;
        },
        [](const ThemeData &t) { return t.colors.primary; }));
    heading->addStretch(1);
    column->addLayout(heading);
    auto *grid = new MoreLinkGrid;
    for (const MoreLink &link : links) grid->addTile(buildTile(link));
    column->addWidget(grid);
    return section;
}

QWidget *MorePage::buildTile(const MoreLink &link)
{
    auto *tile = new ClickableBox([](const ThemeData &t) { return t.colors.surfaceContainerLow; }, 12);
    tile->setObjectName(QStringLiteral("moreLinkTile"));
    tile->setAccessibleName(link.text);
    tile->setToolTip(link.link);
    tile->contentLayout()->setContentsMargins(6, 10, 6, 10);
    tile->contentLayout()->setSpacing(6);
    if (!link.icon.isEmpty()) {
        auto *icon = new supportui::NetworkPicture(link.icon, 12, 24, true);
        icon->setObjectName(QStringLiteral("moreLinkIcon"));
        // The same size as the placeholder square in the other branch, so the texts of a row start
        // at the same height with or without an icon.
        icon->setFixedSize(kTileIcon, kTileIcon);
        icon->setFailColor([](const ThemeData &t) { return t.colors.error; });
        tile->contentLayout()->addWidget(icon, 0, Qt::AlignHCenter);
    } else {
        auto *square = new TintedBox(
            [](const ThemeData &t) {
                QColor c = t.colors.primary;
                c.setAlphaF(0.12);
                return c;
            },
            12);
        square->setFixedSize(kTileIcon, kTileIcon);
        // Leaves just the glyph's room: 52 - 2 * 14 = 24.
        square->contentLayout()->setContentsMargins(14, 14, 14, 14);
        square->contentLayout()->addWidget(
            new GlyphLabel(IconGlyph::link, 24, [](const ThemeData &t) { return t.colors.primary; }));
        tile->contentLayout()->addWidget(square, 0, Qt::AlignHCenter);
    }
    auto *text = new ThemedLabel(link.text, [](const ThemeData &t) { return t.text.bodySmall; });
    text->setObjectName(QStringLiteral("moreLinkText"));
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Two lines at most, the second ending in "…" where the label goes on.
    text->setMaxLines(2);
    // Fixed at two lines plus 2 pixels, even for a one-line text, so the text areas match across
    // tiles. A line spacing of 16 gives 34.
    text->setFixedHeight(QFontMetrics(text->font()).lineSpacing() * 2 + 2);
    tile->contentLayout()->addWidget(text);
    // The list that link refers to is local to buildGroup and ends with that call, while the tile
    // can be clicked long after.
    const MoreLink copy = link;
    connect(tile, &ClickableBox::activated, this, [this, copy] { openLink(copy); });
    return tile;
}

void MorePage::openLink(const MoreLink &link)
{
    // StrictMode makes a malformed address invalid instead of letting Qt repair it. An empty
    // address is invalid too and ends in the log.
    const QUrl url(link.link, QUrl::StrictMode);
    // An address that does not parse is a fault of the configuration: logged, not shown.
    if (!url.isValid()) {
        commonPrint().log(appLocalizations().unableToOpenLink() + QStringLiteral(": ") + url.errorString());
        return;
    }
    // Unlike a parse error, a valid address that could not be opened is reported to the user, who
    // would otherwise see a click do nothing.
    if (!openOutsideUrl(url)) supportui::notify(this, appLocalizations().unableToOpenLink());
}

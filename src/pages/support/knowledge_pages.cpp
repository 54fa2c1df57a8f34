/*
 * Fetches the panel's article list and single articles and turns them into themed widgets, with
 * loading, failure and empty views around them. In both pages refresh() is a coroutine that raises
 * the loading flag, awaits the API, stores either data or an error text, and calls render() to
 * bring the view in line. Activating a row sends its item through openArticle to
 * knowledgeArticleSheet, which builds a second page that fetches the body by the item's id. The
 * refresh action sits either in the page's own bar or in the sheet around it, so m_refreshAction
 * may be null.
 */
#include "pages/support/knowledge_pages.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/panel/api_service.h"
#include "common/support_rules.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "manager/status_manager.h"
#include "pages/support/support_widgets.h"
#include "providers/config.h"
#include "widgets/buttons.h"
#include "widgets/panel_page_state.h"
#include "widgets/refresh_action.h"
#include "widgets/rich_content.h"
#include "widgets/scaffold.h"
#include "widgets/sheets.h"
#include "widgets/layout_items.h"
#include "widgets/list_item.h"

using supportui::ClickableBox;
using supportui::TintedBox;

namespace {

// The category cards' soft shadow.
constexpr int kCategoryElevation = 2;

// Read once per fetch, not watched: a language change shows at the next fetch.
QString knowledgeLanguageNow()
{
    return support::articleLanguage(appSettingProvider.read().locale);
}

QWidget *knowledgeOwnFrame(QWidget *page, QWidget *body, ThemedLabel *title, QWidget *action)
{
    // A long article title ends in "…" before the refresh action.
    title->setElided(true);
    // The caller makes the title and the action and keeps its own pointers to them, so it can
    // still change the text or disable the action after the bar has taken them in. The body's
    // stretch of 1 gives it the spare height.
    auto *bar = new AppBar;
    bar->setTitle(title);
    bar->setActions(genActions({action}));
    auto *box = new QWidget(page);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(bar);
    l->addWidget(body, 1);
    return box;
}

// A sheet frame whose refresh action is busy until the page's refresh ends.
template <class Page>
QWidget *knowledgeSheet(Page *page, SheetType type, std::function<QString()> title)
{
    // Page must have a refresh() that returns its task: the action follows that task to know when
    // to stop being busy. A page shown this way is built without its own bar, otherwise there
    // would be two.
    auto *action = new RefreshAction(RefreshAction::whileAlive(page, [page] { return page->refresh(); }));
    return supportui::pageFrame(type, page, std::move(title), {action});
}

} // namespace

// ---- KnowledgeCenterPage ------------------------------------------------------------

KnowledgeCenterPage::KnowledgeCenterPage(bool ownFrame, QWidget *parent) : QWidget(parent)
{
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 16, 16, 16);
    // 12 between the cards themselves; their shadows take part of it.
    const QMargins shadow = shadowMargins(kCategoryElevation);
    // The spacing and the shadow margins add up to 12. With margins of 1 above and 3 below, for
    // example, the spacing is 8. Margins above 12 in total would make it negative, hence the floor
    // of 0.
    m_listLayout->setSpacing(std::max(0, 12 - shadow.bottom() - shadow.top()));
    // The stretch stays last in the layout. render() inserts cards from index 0, ahead of it, so a
    // short list keeps to the top instead of spreading over the height.
    m_listLayout->addStretch(1);
    m_state = new PanelPageState(supportui::scrollArea(m_list, l10n::textOf(&AppLocalizations::knowledgeCenter)),
                                 l10n::textOf(&AppLocalizations::noKnowledge), EmptyIllustration::Kind::data);
    m_state->setRetry([this] { detachTask(refresh()); });
    m_state->setFailureIcon(48);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (ownFrame) {
        m_refreshAction = new RefreshAction;
        connect(m_refreshAction, &RefreshAction::triggered, this, [this] { detachTask(refresh()); });
        auto *title = new ThemedLabel(QString(), [](const ThemeData &t) { return t.text.titleLarge; });
        l10n::applyTexts(title, [title] { title->setText(appLocalizations().knowledgeCenter()); });
        layout->addWidget(knowledgeOwnFrame(this, m_state, title, m_refreshAction));
    } else {
        // Inside a sheet m_refreshAction stays null, which render() checks for. The sheet's own
        // action calls refresh() directly.
        layout->addWidget(m_state);
    }
    supportui::addRefreshShortcut(this, [this] { detachTask(refresh()); });
    // The rows say how old each article is in words of the language.
    l10n::onLanguageChange(this, [this] { render(); });
    render();
    detachTask(refresh());
}

KnowledgeCenterPage::~KnowledgeCenterPage() = default;

// Reads the names back from the widgets rather than from m_data, so it tells what is really on the
// page. It depends on the object name and the "category" property that buildCategory sets, and on
// the cards being direct children of m_list.
QStringList KnowledgeCenterPage::shownCategories() const
{
    QStringList out;
    for (QWidget *w : m_list->findChildren<QWidget *>(QStringLiteral("knowledgeCategory"), Qt::FindDirectChildrenOnly))
        out << w->property("category").toString();
    return out;
}

QList<ClickableBox *> KnowledgeCenterPage::rows() const
{
    return keptChildren<ClickableBox>(m_list, QStringLiteral("knowledgeRow"));
}

QCoro::Task<> KnowledgeCenterPage::refresh()
{
    // The page can be closed while the request is under way. After the await no member may be
    // touched until this pointer has been checked.
    QPointer<KnowledgeCenterPage> self(this);
    // Fetches may overlap (the sheet's refresh during a load); the one that
    // ends last is what shows.
    const quint64 mine = ++m_fetches;
    m_loading = true;
    m_error.reset();
    render();
    // Stored before the request goes out, so lastLanguage() answers for a fetch that is still
    // running or has failed as well.
    m_language = knowledgeLanguageNow();
    const Result<KnowledgeListResponse> result = co_await apiService().fetchKnowledgeList(m_language);
    if (!self) co_return;
    // A success that carries no data is treated as a failure. On failure m_data keeps the answer
    // of an earlier fetch.
    if (result.isSuccess() && result.data)
        m_data = *result.data;
    else
        m_error = support::withoutException(result.message);
    // Only the fetch started last may end the loading state. If fetch 1 ends while fetch 2 is
    // running, mine is 1 and m_fetches is 2, so the page goes on loading until fetch 2 is done.
    if (mine == m_fetches) m_loading = false;
    render();
}

void KnowledgeCenterPage::render()
{
    if (m_refreshAction) m_refreshAction->setEnabled(!m_loading);
    // An answer with no categories counts as no data, the same as no answer yet.
    const bool hasData = m_data && !m_data->data.isEmpty();
    // The cards are rebuilt only from a settled, successful state. During a load or after a
    // failure the old widgets stay in m_list, and showFor is told whether there is data behind
    // them.
    if (!m_loading && !m_error) {
        clearLayoutItems(m_listLayout, 0, 1);
        int at = 0;
        if (hasData)
            for (const auto &[name, items] : m_data->data) m_listLayout->insertWidget(at++, buildCategory(name, items));
    }
    m_state->showFor(m_loading, m_error, hasData);
}

// Builds one card: a tinted header with the name and the article count, then a clickable row per
// article. The card has no parent yet; it gets one when render() inserts it into the list layout.
QWidget *KnowledgeCenterPage::buildCategory(const QString &name, const QList<KnowledgeItem> &items)
{
    auto *card = new TintedBox([](const ThemeData &t) { return t.colors.surfaceContainerLow; }, 12);
    card->setObjectName(QStringLiteral("knowledgeCategory"));
    card->setProperty("category", name);
    card->setBorder([](const ThemeData &t) { return t.colors.outlineVariant; });
    // No margin at the top and sides, so the header's tint reaches the card's edges. Its top
    // corners use the card's own radius of 12 to follow the same curve.
    card->contentLayout()->setContentsMargins(0, 0, 0, 4);
    card->setElevation(kCategoryElevation);
    card->contentLayout()->setSpacing(0);

    auto *header = new TintedBox(
        [](const ThemeData &t) {
            QColor c = t.colors.primaryContainer;
            c.setAlphaF(0.5);
            return c;
        },
        12, TintedBox::Corners::top);
    auto *row = new QHBoxLayout;
    header->contentLayout()->addLayout(row);
    row->addWidget(new GlyphLabel(IconGlyph::folder, 20, [](const ThemeData &t) { return t.colors.primary; }));
    auto *title = new ThemedLabel(name, [](const ThemeData &t) {
        TextStyle s = t.text.titleMedium;
        s.weight = 600;
        return s;
    });
    title->setWordWrap(true);
    row->addWidget(title, 1);
    // On the surface: the primary count does not read on a primary tint
    // over the header's own.
    row->addWidget(supportui::chip(
        QString::number(items.size()), [](const ThemeData &t) { return t.colors.surface; },
        [](const ThemeData &t) { return t.colors.primary; }));
    card->contentLayout()->addWidget(header);

    // Taken once in whole seconds, so the rows of a card are measured against the same moment:
    // 90500 ms becomes 90.
    const qint64 now = TimerSource::current().nowMs() / 1000;
    for (const KnowledgeItem &item : items) {
        auto *entry = new ClickableBox([](const ThemeData &) { return QColor(Qt::transparent); }, 12);
        entry->setObjectName(QStringLiteral("knowledgeRow"));
        // The visible title is in a child label, so the row itself needs a name for screen
        // readers.
        entry->setAccessibleName(item.title);
        auto *line = new QHBoxLayout;
        entry->contentLayout()->setContentsMargins(12, 10, 12, 10);
        entry->contentLayout()->addLayout(line);
        line->addWidget(new GlyphLabel(IconGlyph::article, 18, [](const ThemeData &t) { return t.colors.primary; }));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *itemTitle = new ThemedLabel(item.title, [](const ThemeData &t) {
            TextStyle s = t.text.bodyLarge;
            s.weight = 500;
            return s;
        });
        itemTitle->setWordWrap(true);
        texts->addWidget(itemTitle);
        // The time is optional; a row without it shows the title alone.
        if (item.updatedAt) {
            auto *when = new QHBoxLayout;
            when->setSpacing(4);
            // Copied into the label's style function below, which is kept after this block has
            // ended.
            const auto secondary = [](const ThemeData &t) { return t.colors.onSurfaceVariant; };
            when->addWidget(new GlyphLabel(IconGlyph::schedule, 12, secondary));
            when->addWidget(new ThemedLabel(support::knowledgeAgeText(*item.updatedAt, now), [secondary](const ThemeData &t) {
                return t.text.bodySmall.withSize(11).withColor(secondary(t));
            }));
            when->addStretch(1);
            texts->addLayout(when);
        }
        line->addLayout(texts, 1);
        line->addWidget(
            new GlyphLabel(IconGlyph::chevronRight, 18, [](const ThemeData &t) { return t.colors.onSurfaceVariant; }));
        // The handler needs its own item: the row stays clickable after this loop, and a later
        // refresh may replace the list in m_data that item refers to.
        const KnowledgeItem copy = item;
        connect(entry, &ClickableBox::activated, this, [this, copy] { openArticle(copy); });
        // A thin line parts each row from what stands above it.
        card->contentLayout()->addWidget(makeDivider());
        card->contentLayout()->addWidget(entry);
    }
    return card;
}

void KnowledgeCenterPage::openArticle(const KnowledgeItem &item)
{
    // The builder keeps the item by value, so it does not depend on the row or list it came from.
    showExtend(
        this, [item](QWidget *, SheetType type) { return knowledgeArticleSheet(item, type); }, ExtendProps{600, true});
}

// ---- KnowledgeArticlePage -----------------------------------------------------------

KnowledgeArticlePage::KnowledgeArticlePage(qint64 articleId, bool ownFrame, QWidget *parent)
    : QWidget(parent), m_articleId(articleId)
{
    // The title and the category row scroll away with the body.
    auto *data = new QWidget;
    auto *column = new QVBoxLayout(data);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    m_title = new ThemedLabel(QString(), [](const ThemeData &t) {
        TextStyle s = t.text.headlineSmall;
        s.weight = 700;
        return s.withColor(t.colors.onSurface);
    });
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_title);
    m_meta = new QWidget;
    // render() takes this layout back through m_meta->layout() and casts it to QHBoxLayout, so its
    // type must not change without changing the cast.
    new QHBoxLayout(m_meta);
    m_meta->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_meta);
    m_content = new RichContentView;
    m_content->setLook(RichLook::article);
    supportui::fitToContent(m_content);
    column->addWidget(m_content);
    column->addStretch(1);
    m_state = new PanelPageState(supportui::scrollArea(data, l10n::textOf(&AppLocalizations::knowledgeDetail)),
                                 l10n::textOf(&AppLocalizations::noKnowledge), EmptyIllustration::Kind::data);
    m_state->setRetry([this] { detachTask(refresh()); });
    m_state->setFailureIcon(48);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (ownFrame) {
        m_refreshAction = new RefreshAction;
        connect(m_refreshAction, &RefreshAction::triggered, this, [this] { detachTask(refresh()); });
        auto *barTitle = new ThemedLabel(appLocalizations().knowledgeDetail(), [](const ThemeData &t) { return t.text.titleLarge; });
        m_barTitle = barTitle;
        layout->addWidget(knowledgeOwnFrame(this, m_state, barTitle, m_refreshAction));
    } else {
        layout->addWidget(m_state);
    }
    supportui::addRefreshShortcut(this, [this] { detachTask(refresh()); });
    // Must come after the labels, the content view and m_state exist, since render() uses them. It
    // is part of the language update because the bar falls back to a localized title while no
    // article is loaded.
    l10n::applyTexts(this, [this] {
        m_content->setAccessibleName(appLocalizations().knowledgeDetail());
        render();
    });
    detachTask(refresh());
}

KnowledgeArticlePage::~KnowledgeArticlePage() = default;

QCoro::Task<> KnowledgeArticlePage::refresh()
{
    QPointer<KnowledgeArticlePage> self(this);
    m_loading = true;
    m_error.reset();
    render();
    const QString language = knowledgeLanguageNow();
    const Result<KnowledgeDetailResponse> result = co_await apiService().fetchKnowledgeDetail(m_articleId, language);
    if (!self) co_return;
    if (result.isSuccess() && result.data) {
        // Replaced only on success. After a failed refresh the earlier article is still held, so a
        // page with its own bar keeps that title above the error.
        m_article = result.data->data;
        // The body is set here and not in render(), so a language change or a loading update does
        // not load the document again.
        m_content->setHtmlContent(support::articleHtml(m_article->body));
    } else {
        m_error = support::withoutException(result.message);
    }
    m_loading = false;
    render();
}

void KnowledgeArticlePage::render()
{
    if (m_refreshAction) m_refreshAction->setEnabled(!m_loading);
    if (m_barTitle) m_barTitle->setText(m_article ? m_article->title : appLocalizations().knowledgeDetail());
    // Passes false even when an earlier article is held: unlike the list page, this one does not
    // report old data during a load or after an error.
    if (m_loading || m_error || !m_article) {
        m_state->showFor(m_loading, m_error, false);
        return;
    }
    m_title->setText(m_article->title);
    QLayout *meta = m_meta->layout();
    // The row is rebuilt from nothing each time, because the time part may be there for one answer
    // and missing for the next. The stretch at its end goes too and is added again below.
    clearLayoutItems(meta);
    // The category chip shows even when the category is empty.
    meta->addWidget(supportui::chip(
        m_article->category,
        [](const ThemeData &t) {
            QColor c = t.colors.primaryContainer;
            c.setAlphaF(0.6);
            return c;
        },
        [](const ThemeData &t) { return t.colors.onSurface; }));
    if (m_article->updatedAt) {
        const auto secondary = [](const ThemeData &t) { return t.colors.onSurfaceVariant; };
        meta->addWidget(new GlyphLabel(IconGlyph::schedule, 14, secondary));
        meta->addWidget(new ThemedLabel(support::ticketCardTime(*m_article->updatedAt), [secondary](const ThemeData &t) {
            return t.text.bodySmall.withColor(secondary(t));
        }));
    }
    static_cast<QHBoxLayout *>(meta)->addStretch(1);
    m_state->showData();
}

QWidget *knowledgeCenterSheet(SheetType type)
{
    return knowledgeSheet(new KnowledgeCenterPage(false), type, l10n::textOf(&AppLocalizations::knowledgeCenter));
}

QWidget *knowledgeArticleSheet(const KnowledgeItem &item, SheetType type)
{
    // The sheet's title comes from the list item, so it is there before the article has been
    // fetched.
    return knowledgeSheet(new KnowledgeArticlePage(item.id, false), type, l10n::fixedText(item.title));
}

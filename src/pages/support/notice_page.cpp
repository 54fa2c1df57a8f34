/*
 * Fetches the panel's notices and shows them as cards in a scrolling list. Data takes one path:
 * fetchNotices() filters the reply into m_notices, rebuildCards() turns the entries into widgets
 * through buildCard(), and render() passes the loading, failure and content flags to the page
 * state. A card's index in the layout equals its notice's index in m_notices, and m_expanded is
 * keyed by the same number, so the three have to change together. Opening or closing a card goes
 * through toggleExpanded(), which replaces that one widget.
 */
#include "pages/support/notice_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/panel/api_service.h"
#include "common/unix_time.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "pages/support/support_widgets.h"
#include "widgets/panel_page_state.h"
#include "widgets/refresh_action.h"
#include "widgets/sheets.h"
#include "widgets/rich_content.h"
#include "widgets/layout_items.h"

using supportui::ClickableBox;
using supportui::TintedBox;

NoticePage::NoticePage(SheetType type, QWidget *parent) : QWidget(parent)
{
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 16, 16, 16);
    m_listLayout->setSpacing(12);
    // The stretch stays the last item and keeps a short list at the top; cards are inserted before
    // it.
    m_listLayout->addStretch(1);
    auto *scroll = supportui::scrollArea(m_list, l10n::textOf(&AppLocalizations::noticeCenter));
    m_state = new PanelPageState(
        scroll, [] { return appLocalizations().noNotice() + QLatin1Char('\n') + appLocalizations().noNoticeDesc(); },
        EmptyIllustration::Kind::data);
    // Retry, the refresh button and the shortcut all end in fetchNotices(), so they share one rate
    // limit, which the fetch at the end of this constructor already starts.
    m_state->setRetry([this] { detachTask(fetchNotices()); });
    m_state->setFailureIcon(48);
    m_state->setEmptyIcon(IconGlyph::notificationsOff, 48);

    m_refresh = new RefreshAction;
    connect(m_refresh, &RefreshAction::triggered, this, [this] { detachTask(fetchNotices()); });
    auto *frame = supportui::pageFrame(type, m_state, l10n::textOf(&AppLocalizations::noticeCenter), {m_refresh});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    supportui::addRefreshShortcut(this, [this] { detachTask(fetchNotices()); });
    // A notice without a title is named by an interface text.
    l10n::onLanguageChange(this, [this] { rebuildCards(); });
    render();
    detachTask(fetchNotices());
}

NoticePage::~NoticePage() = default;

QList<ClickableBox *> NoticePage::headers() const
{
    return keptChildren<ClickableBox>(m_list, QStringLiteral("noticeHeader"));
}

// An index equal to the number of notices meets the stretch and one outside the layout meets no
// item; both give nullptr.
QWidget *NoticePage::card(int index) const
{
    QLayoutItem *item = m_listLayout->itemAt(index);
    return item && index < m_notices.size() ? item->widget() : nullptr;
}

QCoro::Task<> NoticePage::fetchNotices()
{
    // The page can be closed while the request is pending. The pointer is then null, and no member
    // may be touched after the await.
    QPointer<NoticePage> self(this);
    if (!m_guard.tryAccept()) {
        supportui::notify(this, appLocalizations().noRefresh());
        co_return;
    }
    // A QCoro task runs at once up to its first suspension, so the loading state is on screen
    // before the reply can arrive. A refused call has returned above and leaves the state as it
    // was.
    m_loading = true;
    m_refreshing = true;
    m_failure = nullptr;
    render();
    const Result<QList<QJsonObject>> result = co_await apiService().fetchNotices();
    if (!self) co_return;
    if (result.isSuccess() && result.data) {
        QList<QJsonObject> shown;
        for (const QJsonObject &n : *result.data) {
            if (support::isNoticeShown(n.value(QLatin1String("show")))) shown << n;
        }
        m_notices = shown;
        // The keys are positions in the previous list; kept, they would open whichever notices
        // stand there now. This has to precede rebuildCards(), which reads them.
        m_expanded.clear();
        rebuildCards();
    } else {
        // m_notices keeps the previous reply after a failure. Only the error text is captured; the
        // translated line is looked up at each call.
        m_failure = [error = support::withoutException(result.message)] {
            return appLocalizations().loadingFailed() + QLatin1Char('\n') + error;
        };
    }
    m_loading = false;
    m_refreshing = false;
    render();
}

// Flips the flag first, because buildCard() reads it through isExpanded(). With card 2 closed, the
// flag turns true and the new card at position 2 gets a body and no hint.
void NoticePage::toggleExpanded(int index)
{
    m_expanded[index] = !m_expanded.value(index, false);
    // Only that card changes.
    QLayoutItem *item = m_listLayout->itemAt(index);
    if (!item || !item->widget() || index >= m_notices.size()) return;
    QWidget *old = item->widget();
    QWidget *fresh = buildCard(index, m_notices[index]);
    // replaceWidget() returns the layout item that held the old card, and the caller must delete
    // it. The old widget outlives that item and is discarded separately below.
    delete m_listLayout->replaceWidget(old, fresh);
    // The new header takes the focus before the old card hides: hidden
    // with the focus, it handed it to the next Tab stop first (Back).
    fresh->show();
    if (auto *header = fresh->findChild<ClickableBox *>(QStringLiteral("noticeHeader"))) header->setFocus();
    discardWidget(old);
}

void NoticePage::render()
{
    m_refresh->setBusy(m_refreshing);
    // After a failed refresh both the failure and the content flag can be set, since earlier
    // notices are kept.
    m_state->showFor(m_loading, m_failure, !m_notices.isEmpty());
}

// Leaves m_expanded alone, so open cards stay open through a language change.
void NoticePage::rebuildCards()
{
    clearLayoutItems(m_listLayout, 0, 1);
    for (int i = 0; i < m_notices.size(); ++i) m_listLayout->insertWidget(i, buildCard(i, m_notices[i]));
}

// Builds the whole card for the state m_expanded holds now. The click handlers capture the index
// and not the notice, so a card must be rebuilt if its position changes.
QWidget *NoticePage::buildCard(int index, const QJsonObject &notice)
{
    const bool expanded = isExpanded(index);
    // Only a missing key brings the fallback; a null or non-string title becomes an empty string.
    const QString title = notice.contains(QLatin1String("title")) ? notice.value(QLatin1String("title")).toString()
                                                                  : appLocalizations().noticeCenter();
    const QString content = notice.value(QLatin1String("content")).toString();
    const QString image = notice.value(QLatin1String("img_url")).toString();

    auto *card = new TintedBox([](const ThemeData &t) { return t.colors.surfaceContainerLow; }, 12);
    card->setBorder([](const ThemeData &t) { return t.colors.outlineVariant; });
    card->contentLayout()->setContentsMargins(0, 0, 0, 0);
    card->contentLayout()->setSpacing(0);

    auto *header = new ClickableBox(
        [](const ThemeData &t) {
            QColor c = t.colors.primaryContainer;
            c.setAlphaF(0.5);
            return c;
        },
        12);
    header->setObjectName(QStringLiteral("noticeHeader"));
    header->setAccessibleName(title);
    header->setExpanded(expanded);
    auto *row = new QHBoxLayout;
    header->contentLayout()->setContentsMargins(12, 10, 12, 10);
    header->contentLayout()->addLayout(row);
    // The tint is half the container's colour over the card: the colour
    // that goes with the full container (white on the seed's blue) does
    // not read on it, the page's own text colour does.
    const auto onTint = [](const ThemeData &t) { return t.colors.onSurface; };
    row->addWidget(new GlyphLabel(IconGlyph::campaign, 20, onTint));
    auto *titleLabel = new ThemedLabel(title, [onTint](const ThemeData &t) {
        TextStyle s = t.text.titleSmall;
        s.weight = 600;
        return s.withColor(onTint(t));
    });
    titleLabel->setMinimumWidth(40);
    // The label's preferred width is ignored, so a long title is elided between the glyph and the
    // chip instead of widening the card.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLabel->setElided(true);
    row->addWidget(titleLabel, 1);
    // A "created_at" that is no number of seconds a date holds has no chip.
    if (const std::optional<qint64> at = unixtime::secondsOf(notice.value(QLatin1String("created_at")))) {
        row->addWidget(supportui::chip(
            unixtime::yearMonthDay(*at), [](const ThemeData &t) { return t.colors.surface; },
            [](const ThemeData &t) { return t.colors.onSurfaceVariant; }, IconGlyph::calendar));
    }
    auto *chevron = new GlyphLabel(IconGlyph::expandMore, 20, onTint);
    // Up when expanded.
    chevron->setFlipped(expanded);
    row->addWidget(chevron);
    connect(header, &ClickableBox::activated, this, [this, index] { toggleExpanded(index); });
    card->contentLayout()->addWidget(header);

    // Shown in both states. The fixed height holds the room before the image arrives, so loading
    // does not move the cards below.
    if (!image.isEmpty()) {
        auto *picture = new supportui::NetworkPicture(image, 0, 48, false);
        picture->setObjectName(QStringLiteral("noticePicture"));
        picture->setFixedHeight(180);
        card->contentLayout()->addWidget(picture);
    }
    // A second way to open a closed card, calling the same toggle as the header. A notice without
    // content gets none.
    if (!expanded && !content.isEmpty()) {
        auto *hint = new ClickableBox([](const ThemeData &) { return QColor(Qt::transparent); }, 12);
        hint->setObjectName(QStringLiteral("noticeHint"));
        hint->setAccessibleName(QStringLiteral("点击查看详情"));
        auto *hintRow = new QHBoxLayout;
        hint->contentLayout()->setContentsMargins(12, 8, 12, 8);
        hint->contentLayout()->addLayout(hintRow);
        const auto secondary = [](const ThemeData &t) { return t.colors.onSurfaceVariant; };
        hintRow->addWidget(new GlyphLabel(IconGlyph::info, 16, secondary));
        hintRow->addWidget(new ThemedLabel(QStringLiteral("点击查看详情"), [secondary](const ThemeData &t) {
            return t.text.bodySmall.withColor(secondary(t));
        }));
        hintRow->addStretch(1);
        connect(hint, &ClickableBox::activated, this, [this, index] { toggleExpanded(index); });
        card->contentLayout()->addWidget(hint);
    }
    if (expanded) {
        auto *bodyBox = new TintedBox(
            [](const ThemeData &t) {
                QColor c = t.colors.surfaceContainerHighest;
                c.setAlphaF(0.3);
                return c;
            },
            12, TintedBox::Corners::bottom);
        auto *body = new RichContentView;
        body->setObjectName(QStringLiteral("noticeBody"));
        body->setAccessibleName(title);
        body->setFrameShape(QFrame::NoFrame);
        body->viewport()->setAutoFillBackground(false);
        // The content goes in before fitToContent(), which measures the document at once.
        body->setContent(content);
        supportui::fitToContent(body);
        bodyBox->contentLayout()->addWidget(body);
        card->contentLayout()->addWidget(bodyBox);
    }
    return card;
}

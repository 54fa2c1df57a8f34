/*
 * Draws the frame around a page: a top bar with back button, title and actions, wrapped keyword
 * chips, the body and an optional floating button. One state value decides what the bar shows:
 * publish stores a changed state, has rebuildBar switch the slot between the ordinary bar and the
 * search bar, then signals. AppBar places its children by hand from their size hints, while
 * FlowLayout breaks the chips into rows. Widgets handed to a setter are reparented, so a rebuild
 * can pass the same ones again and they are kept. Keyword lists reach the page from the event
 * loop, after the call that changed them has returned.
 */
#include "widgets/scaffold.h"
#include "widgets/themed_label.h"
#include "widgets/widget_texts.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "widgets/back_guards.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/overlay.h"
#include "widgets/page_stack.h"
#include "widgets/theme.h"
#include "widgets/layout_items.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace scaffoldsize;

namespace {

// An empty spacer for a bar's action list. AppBar::relayout knows it by its object name and takes
// its real width, so the name here and the one tested there must stay the same.
QWidget *gap(int width)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("gap"));
    w->setFixedSize(width, 0);
    return w;
}

} // namespace

// Puts a gap between neighbours and a trailing one at the end: two actions a and b give a, gap, b,
// trailing gap. An empty list still gives the trailing gap. The spacers are new on each call and
// have no parent until a bar adopts them.
QList<QWidget *> genActions(const QList<QWidget *> &actions, std::optional<double> space)
{
    const int inner = int(std::lround(space.value_or(kActionSpace)));
    QList<QWidget *> out;
    for (int i = 0; i < actions.size(); ++i) {
        if (i > 0) out.append(gap(inner));
        out.append(actions[i]);
    }
    out.append(gap(kActionTrailing));
    return out;
}

// AppBar -------------------------------------------------------------------------

AppBar::AppBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize AppBar::sizeHint() const
{
    return QSize(200, kBarHeight);
}

void AppBar::setLeading(QWidget *leading)
{
    // The comparison lets a caller set the same widget again without losing it; null takes the
    // leading widget away.
    if (m_leading != leading) discardWidget(m_leading);
    m_leading = leading;
    if (leading) {
        leading->setParent(this);
        // setParent hides a widget, so it has to be shown again after the move.
        leading->show();
    }
    relayout();
}

void AppBar::setTitle(QWidget *title, bool centred)
{
    if (m_title != title) discardWidget(m_title);
    m_title = title;
    m_centred = centred;
    if (title) {
        title->setParent(this);
        title->show();
        accessible::markTitle(title);
    }
    relayout();
}

void AppBar::setActions(const QList<QWidget *> &actions)
{
    // Only widgets absent from the new list are discarded. rebuildBar relies on this: it passes
    // the page's own actions again each time, while the old gaps and search button go.
    for (QWidget *old : std::as_const(m_actions)) {
        if (!actions.contains(old)) discardWidget(old);
    }
    m_actions = actions;
    for (QWidget *a : actions) {
        a->setParent(this);
        a->show();
    }
    relayout();
}

void AppBar::setBackground(const QColor &c)
{
    m_background = c;
    update();
}

void AppBar::resizeEvent(QResizeEvent *)
{
    relayout();
}

// Places the leading widget first, then the actions from the right edge inwards, and gives the
// title what is left. It runs after every setter that changes a child and on each resize, since no
// QLayout manages these widgets.
void AppBar::relayout()
{
    const int h = height();
    int left = 0;
    if (m_leading) {
        const QSize s = m_leading->sizeHint();
        m_leading->setGeometry((kLeadingWidth - s.width()) / 2, (h - s.height()) / 2, s.width(), s.height());
        left = kLeadingWidth;
    } else {
        left = kTitleSpacing;
    }
    int right = width();
    // Going backwards keeps the list's order on screen: the last entry ends at the right edge. In
    // a bar 400 wide, a last entry of 10 takes 390 to 400, and one of 40 before it takes 350 to
    // 390.
    for (auto it = m_actions.rbegin(); it != m_actions.rend(); ++it) {
        QWidget *a = *it;
        // A plain QWidget without a layout has an invalid size hint, so a gap falls back to its
        // fixed size here.
        const QSize s = a->sizeHint().isValid() ? a->sizeHint() : a->size();
        const int w = a->objectName() == QLatin1String("gap") ? a->width() : s.width();
        right -= w;
        a->setGeometry(right, (h - s.height()) / 2, w, std::max(0, s.height()));
    }
    if (m_title) {
        // With a leading widget the title starts right after its slot, and the spacing is kept
        // free before the actions instead. The floor of 0 covers a bar too narrow for its actions.
        const int available = std::max(0, right - left - (m_leading ? kTitleSpacing : 0));
        // A title that wraps where it does not fit (a frame's) takes its lines.
        const int th = std::min(h, std::max({m_title->sizeHint().height(), m_title->heightForWidth(available), 24}));
        // A centred title is centred on the whole bar, not on the room between leading widget and
        // actions; that room only limits its width.
        if (m_centred) {
            const int tw = std::min(available, m_title->sizeHint().width());
            m_title->setGeometry((width() - tw) / 2, (h - th) / 2, tw, th);
        } else {
            m_title->setGeometry(left, (h - th) / 2, available, th);
        }
    }
}

void AppBar::paintEvent(QPaintEvent *)
{
    // Without a visible colour nothing is painted, and what lies behind the bar shows through.
    if (!m_background.isValid() || m_background.alpha() == 0) return;
    QPainter p(this);
    p.fillRect(rect(), m_background);
}

// FlowLayout -----------------------------------------------------------------------

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), m_spacing(spacing) {}

// Frees the layout items only. The widgets they wrap belong to their parent widget and live on.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

// The largest minimum of the items is enough, not their sum, because each item can stand in a row
// of its own.
QSize FlowLayout::minimumSize() const
{
    QSize s;
    for (QLayoutItem *item : m_items) s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &r)
{
    QLayout::setGeometry(r);
    doLayout(r, false);
}

// Gives the height the rows need, margins included; with testOnly it measures without moving an
// item. For an area 100 wide, spacing 8 and items 40, 40 and 30 wide, the first two fit (88), the
// third would make 126 and starts a new row. With items 20 high that is 20 + 8 + 20 = 48 plus the
// margins. With no items only the margins remain.
int FlowLayout::doLayout(const QRect &r, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect area = r.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int y = area.y();
    // Rows first, then placed: a centred row needs its whole width.
    int first = 0;
    // The first item of a row is taken without a width test, so one wider than the area still gets
    // a row and the loop moves on.
    while (first < m_items.size()) {
        int last = first;
        int rowWidth = m_items[first]->sizeHint().width();
        int lineHeight = m_items[first]->sizeHint().height();
        while (last + 1 < m_items.size()) {
            const QSize next = m_items[last + 1]->sizeHint();
            if (rowWidth + m_spacing + next.width() > area.width()) break;
            rowWidth += m_spacing + next.width();
            lineHeight = std::max(lineHeight, next.height());
            ++last;
        }
        if (!testOnly) {
            // The floor of 0 keeps an overwide row starting at the left edge instead of running
            // out on both sides.
            int x = area.x() + (m_centered ? std::max(0, (area.width() - rowWidth) / 2) : 0);
            for (int i = first; i <= last; ++i) {
                const QSize s = m_items[i]->sizeHint();
                m_items[i]->setGeometry(QRect(QPoint(x, y), s));
                x += s.width() + m_spacing;
            }
        }
        first = last + 1;
        // Spacing goes between rows only; the last one adds just its own height.
        if (first < m_items.size()) y += lineHeight + m_spacing;
        else y += lineHeight;
    }
    return y - r.y() + m.bottom();
}

// CommonScaffold -------------------------------------------------------------------

CommonScaffold::CommonScaffold(QWidget *body, Config config, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_body(body)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_barSlot = new QWidget(this);
    m_barSlot->setFixedHeight(kBarHeight);
    auto *slotLayout = new QVBoxLayout(m_barSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->setSpacing(0);
    // The stretch pushes whatever bar is in the slot to its bottom edge, which shows when a
    // caller's bar is lower than the slot.
    slotLayout->addStretch();
    m_layout->addWidget(m_barSlot);

    // A caller's own bar replaces the AppBar. rebuildBar then returns at once, so the title,
    // actions and search it would draw do not appear.
    if (m_config.appBar) {
        slotLayout->addWidget(m_config.appBar);
    } else {
        m_bar = new AppBar(m_barSlot);
        slotLayout->addWidget(m_bar);
    }
    m_pageActions = m_config.actions;

    m_keywordArea = new QWidget(this);
    auto *flow = new FlowLayout(m_keywordArea, kKeywordGap);
    flow->setContentsMargins(kKeywordPadding, kKeywordPadding, kKeywordPadding, kKeywordPadding);
    m_keywordArea->hide();
    m_layout->addWidget(m_keywordArea);
    if (m_body) m_layout->addWidget(m_body, 1);

    if (m_config.floatingActionButton) {
        // The floating button is a child but in no layout, so it can lie over the body; placeFab
        // gives it its position.
        m_fab = m_config.floatingActionButton;
        m_fab->setParent(this);
        m_fab->show();
    }

    // Set directly and not through publish, so the first build happens whatever the state is and
    // no change signal goes out from the constructor.
    m_appBarState = AppBarState{m_config.searchState};
    rebuildBar();
    rebuildKeywords();
    connect(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged, this, [this] {
        if (m_searchField) m_searchField->setPlaceholderText(searchHint());
        if (m_titleLabel) m_titleLabel->setText(titleText());
    });
}

// The ordinary bar's leading button, not the arrow that leaves a search. Null when the caller
// brought the bar or no back button is due.
QAbstractButton *CommonScaffold::backButton() const
{
    return m_bar ? qobject_cast<QAbstractButton *>(m_bar->leading()) : nullptr;
}

QString CommonScaffold::searchHint() const
{
    if (!m_searchHint.isEmpty()) return m_searchHint;
    const AppLocalizations *texts = AppLocalizations::current();
    return texts ? texts->search() : QString();
}

// The search starts at the parent, so a frame that asks about itself gets the frame around it, or
// null.
CommonScaffold *CommonScaffold::of(const QWidget *w)
{
    for (const QWidget *it = w ? w->parentWidget() : nullptr; it; it = it->parentWidget()) {
        if (auto *s = qobject_cast<const CommonScaffold *>(it)) return const_cast<CommonScaffold *>(s);
    }
    return nullptr;
}

// A query that is present but empty counts as searching: enterSearch opens the search with an
// empty string, and only nullopt closes it.
bool CommonScaffold::isSearch() const
{
    return m_appBarState.searchState && m_appBarState.searchState->query.has_value();
}

QString CommonScaffold::searchText() const
{
    return m_searchField ? m_searchField->text() : QString();
}

// Does nothing until the first search has created the field. setText does not emit textEdited, so
// the search callback is called by hand here and runs once.
void CommonScaffold::setSearchText(const QString &text)
{
    if (!m_searchField) return;
    m_searchField->setText(text);
    if (m_appBarState.searchState) m_appBarState.searchState->search(text);
}

// An equal state is dropped, which spares a rebuild. The bar is rebuilt before the signal, so
// listeners find it already in the new state.
void CommonScaffold::publish(const AppBarState &s)
{
    if (s == m_appBarState) return;
    m_appBarState = s;
    rebuildBar();
    Q_EMIT appBarStateChanged();
}

void CommonScaffold::enterSearch()
{
    if (!m_appBarState.searchState) return;
    publish(AppBarState{m_appBarState.searchState->withQuery(QString())});
}

void CommonScaffold::clearInput()
{
    if (m_searchField) m_searchField->clear();
    if (m_appBarState.searchState) m_appBarState.searchState->search(QString());
}

// Works in two steps: with text in the field the first press empties it and the search stays open;
// the next press, on an empty field, closes it.
void CommonScaffold::handleClear()
{
    if (!searchText().isEmpty()) {
        clearInput();
        return;
    }
    if (m_appBarState.searchState) publish(AppBarState{m_appBarState.searchState->withQuery(std::nullopt)});
}

// Clears before closing, so the search callback is told of the empty text and the page does not
// keep filtering by the old one.
void CommonScaffold::handleExitSearching()
{
    if (!isSearch()) return;
    clearInput();
    publish(AppBarState{m_appBarState.searchState->withQuery(std::nullopt)});
}

void CommonScaffold::setSearchState(const std::optional<AppBarSearchState> &state)
{
    // Compares with the last configured state, not the published one. Passing the same state again
    // while the user is searching therefore leaves the search open.
    const bool same = state == m_config.searchState;
    m_config.searchState = state;
    if (!same) publish(AppBarState{state});
    scheduleKeywordReport();
}

QString CommonScaffold::titleText() const
{
    return m_config.title ? m_config.title() : QString();
}

void CommonScaffold::setTitle(const QString &title)
{
    // The fixed text replaces the title function, so a later change of language leaves this title
    // as it is.
    m_config.title = l10n::fixedText(title);
    if (m_titleLabel) m_titleLabel->setText(title);
    scheduleKeywordReport();
}

void CommonScaffold::setActions(const QList<QWidget *> &actions)
{
    for (QWidget *old : std::as_const(m_pageActions)) {
        if (!actions.contains(old)) discardWidget(old);
    }
    m_pageActions = actions;
    m_config.actions = actions;
    rebuildBar();
    scheduleKeywordReport();
}

void CommonScaffold::setBackgroundColor(const std::optional<QColor> &c)
{
    m_config.backgroundColor = c;
    update();
}

// The new callback soon gets the current list, even if no keyword changes.
void CommonScaffold::setOnKeywordsUpdate(std::function<void(const QStringList &)> fn)
{
    m_config.onKeywordsUpdate = std::move(fn);
    scheduleKeywordReport();
}

void CommonScaffold::setSearchHint(const QString &hint)
{
    m_searchHint = hint;
    if (m_searchField) m_searchField->setPlaceholderText(searchHint());
}

// Brings the bar in line with the state. The search block is made at the first search and reused,
// hidden, afterwards; the ordinary bar's back and search buttons are made anew each time, while
// the title label and page actions are kept.
void CommonScaffold::rebuildBar()
{
    if (!m_bar) return;
    const ThemeData &theme = Theme::of(this);
    const bool searching = isSearch();

    if (searching && !m_searchBlock) {
        m_searchBar = new AppBar;
        m_searchField = new QLineEdit;
        m_searchField->setFrame(false);
        m_searchField->setPlaceholderText(searchHint());
        m_searchField->setFont(theme.text.titleLarge.font());
        m_searchField->setAttribute(Qt::WA_MacShowFocusRect, false);
        m_searchField->setAccessibleName(searchHint());
        // textEdited fires for typing only. With textChanged, setSearchText and clearInput would
        // run the callback twice, as they call it themselves.
        connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (m_appBarState.searchState) m_appBarState.searchState->search(text);
        });
        m_searchBar->setTitle(m_searchField);
        auto *exit = new IconButton(IconGlyph::arrowBack);
        nameWithWidgetText(exit, &WidgetTexts::back);
        connect(exit, &QAbstractButton::clicked, this, [this] { handleExitSearching(); });
        m_exitButton = exit;
        m_searchBar->setLeading(exit);
        auto *clear = new IconButton(IconGlyph::close);
        nameWithWidgetText(clear, &WidgetTexts::clear);
        connect(clear, &QAbstractButton::clicked, this, [this] { handleClear(); });
        m_clearButton = clear;
        m_searchBar->setActions(genActions({clear}));
        // While searching, a back request leaves the search, not the page.
        m_searchScope = new CommonPopScope(
            [this](QWidget *) -> QCoro::Task<bool> {
                if (isSearch()) {
                    handleExitSearching();
                    co_return false;
                }
                co_return true;
            },
            m_searchBar);
        m_searchBlock = new SystemBackBlock(m_searchScope, m_barSlot);
        m_barSlot->layout()->addWidget(m_searchBlock);
    }
    if (m_searchBlock) {
        // Colours are set on each rebuild, not just at creation, so a reused block takes the theme
        // in force when it is shown again.
        const QColor bg = QColor::fromRgba(theme.isDark() ? kSearchBarDark : kSearchBarLight);
        m_searchBar->setBackground(bg);
        QPalette pal = m_searchBar->palette();
        pal.setColor(QPalette::Base, bg);
        pal.setColor(QPalette::Window, bg);
        pal.setColor(QPalette::Text, theme.colors.onSurface);
        m_searchBar->setPalette(pal);
        for (QWidget *w : {m_exitButton.data(), m_clearButton.data()}) {
            if (auto *b = qobject_cast<IconButton *>(w)) b->setColor(QColor::fromRgba(kSearchIcon));
        }
        m_searchBlock->setVisible(searching);
    }
    m_bar->setVisible(!searching);
    // The ordinary bar is hidden now, so its parts are left alone; closing the search publishes a
    // new state and comes back here to build them.
    if (searching) {
        m_searchField->setFocus();
        return;
    }

    // The standard back button shows when the frame's route or pushed page
    // can be closed; it runs the same back handling as Escape.
    if (hasBackControl()) {
        auto *back = new IconButton(IconGlyph::arrowBack);
        back->setObjectName(QStringLiteral("frameBack"));
        nameWithWidgetText(back, &WidgetTexts::back, true);
        connect(back, &QAbstractButton::clicked, this, [this] { pagenav::back(this); });
        m_bar->setLeading(back);
    } else {
        m_bar->setLeading(nullptr);
    }
    // A title widget from the config wins over the text, and no label is made for it. Otherwise
    // the label is created once and only its text is renewed below.
    if (m_config.titleWidget) {
        m_bar->setTitle(m_config.titleWidget);
    } else if (!m_titleLabel) {
        auto *title = new ThemedLabel(QString(), [](const ThemeData &t) { return t.text.titleLarge; });
        title->setTextFormat(Qt::PlainText);
        // A long title takes two lines in a smaller size before the bar's
        // actions, and only a longer one ends in "…".
        title->setElided(true);
        title->setSmallerWhenCut([](const ThemeData &t) { return t.text.titleMedium; });
        m_titleLabel = title;
    }
    if (m_titleLabel) {
        m_titleLabel->setText(titleText());
        m_bar->setTitle(m_titleLabel);
    }

    QList<QWidget *> actions;
    // The search button goes before the page's own actions, and only if the state asks for it.
    if (m_appBarState.searchState && m_appBarState.searchState->autoAddSearch) {
        auto *search = new IconButton(IconGlyph::search);
        const AppLocalizations *texts = AppLocalizations::current();
        search->setAccessibleName(texts ? texts->search() : QStringLiteral("search"));
        search->setToolTip(search->accessibleName());
        connect(search, &QAbstractButton::clicked, this, [this] { enterSearch(); });
        m_searchButton = search;
        actions.append(search);
    } else {
        m_searchButton = nullptr;
    }
    actions += m_pageActions;
    m_bar->setActions(genActions(actions));
}

void CommonScaffold::addKeyword(const QString &keyword)
{
    // Keywords are unique: a repeated one changes nothing and causes no report. deleteKeyword
    // relies on this, as it removes a single match.
    if (m_keywords.contains(keyword)) return;
    m_keywords.append(keyword);
    rebuildKeywords();
}

void CommonScaffold::deleteKeyword(const QString &keyword)
{
    if (!m_keywords.removeOne(keyword)) return;
    rebuildKeywords();
}

// Makes all chips again from the list. With no keywords the area is hidden, so its padding takes
// no height above the body.
void CommonScaffold::rebuildKeywords()
{
    QLayout *flow = m_keywordArea->layout();
    clearLayoutItems(flow);
    for (const QString &k : std::as_const(m_keywords)) {
        auto *chip = new CommonChip(k, [this, k] {
            // Deleting from the chip's own handler: let the press finish.
            QTimer::singleShot(0, this, [this, k] { deleteKeyword(k); });
        }, ChipType::delete_, std::nullopt, m_keywordArea);
        flow->addWidget(chip);
    }
    m_keywordArea->setVisible(!m_keywords.isEmpty());
    scheduleKeywordReport();
}

void CommonScaffold::scheduleKeywordReport()
{
    if (!m_config.onKeywordsUpdate) return;
    // The list is copied now but the callback is looked up when the timer fires. Adding two
    // keywords in a row thus gives two reports, with one entry and then two, and a callback
    // replaced in between receives both.
    const QStringList list = m_keywords;
    QTimer::singleShot(0, this, [this, list] {
        if (m_config.onKeywordsUpdate) m_config.onKeywordsUpdate(list);
    });
}

// Keeps the button at the bottom right, a margin away from both edges. With a hint of 40 and a
// fixed size of 56, the minimum raises it to 56, and the maximum holds it there.
void CommonScaffold::placeFab()
{
    if (!m_fab) return;
    // A button of fixed size may hint less than it is: place what it takes.
    const QSize s = m_fab->sizeHint().expandedTo(m_fab->minimumSize()).boundedTo(m_fab->maximumSize());
    m_fab->setGeometry(width() - kFabMargin - s.width(), height() - kFabMargin - s.height(), s.width(), s.height());
    // Keeps the button above the body, which shares the same parent.
    m_fab->raise();
}

void CommonScaffold::resizeEvent(QResizeEvent *)
{
    placeFab();
}

// A frame inside an overlay route has one at once. On a pushed page the walk goes up to and
// including the page and stops at another frame: if A holds B, B gets none and A does. It needs
// the page to be this widget or one of its ancestors.
bool CommonScaffold::hasBackControl() const
{
    if (OverlayRoute::of(this)) return true;
    // On a pushed page the outermost frame carries it.
    QWidget *page = pagenav::pushedPageOf(this);
    if (!page) return false;
    for (const QWidget *w = this; w != page; ) {
        w = w->parentWidget();
        if (qobject_cast<const CommonScaffold *>(w)) return false;
    }
    return true;
}

void CommonScaffold::updateBackControl()
{
    // Only once the frame is placed is it known whether a route or a
    // pushed page holds it.
    if (m_bar && !isSearch() && hasBackControl() != (m_bar->leading() != nullptr)) rebuildBar();
}

bool CommonScaffold::event(QEvent *e)
{
    // A pushed page is polished just before its way in is drawn.
    if (e->type() == QEvent::Polish) updateBackControl();
    return QWidget::event(e);
}

// Polish comes only once, so the back button is checked again at each show, in case the frame has
// been moved since.
void CommonScaffold::showEvent(QShowEvent *)
{
    updateBackControl();
    placeFab();
}

void CommonScaffold::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_config.backgroundColor.value_or(Theme::colors(this).surface));
}

BaseScaffold::BaseScaffold(const QString &title, QList<QWidget *> actions, QWidget *body, QWidget *parent)
    : BaseScaffold(l10n::fixedText(title), std::move(actions), body, parent)
{
}

// The title function is kept and called again when the language changes, unlike the fixed string
// of the other constructor. Config is filled by position, so this list must follow the order of
// its fields.
BaseScaffold::BaseScaffold(std::function<QString()> title, QList<QWidget *> actions, QWidget *body, QWidget *parent)
    : CommonScaffold(body, Config{nullptr, std::nullopt, std::move(title), std::move(actions), nullptr, std::nullopt, {}},
                     parent)
{
}

/*
 * Builds the screens for support tickets: a dialog for a new one, a list of cards, and a detail
 * view with the message thread and a reply box. Each page keeps its state in a few members
 * (fetched data, an error, flags for running work); its coroutines change them around service
 * calls and then call render(), which brings the widgets in line. The list opens the detail in a
 * sheet and fetches again when that closes, so the two pages share no ticket object. The dialog
 * returns its input through a Draft shared with createTicket(). A page can be destroyed while a
 * call runs, so each coroutine checks a QPointer to it after every await before it touches a
 * member.
 */
#include "pages/support/ticket_pages.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "common/panel/api_service.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "pages/support/support_widgets.h"
#include "widgets/animated_boxes.h"
#include "widgets/buttons.h"
#include "widgets/message_dialog.h"
#include "widgets/outlined_combo_box.h"
#include "widgets/overlay.h"
#include "widgets/panel_page_state.h"
#include "widgets/refresh_action.h"
#include "widgets/sheets.h"
#include "widgets/layout_items.h"
#include "widgets/scroll_behavior.h"

using supportui::ClickableBox;
using supportui::TintedBox;

namespace {

// The limit for the whole bubble; buildThread() takes the bubble's side margins off it to get the
// limit for the text.
constexpr int kBubbleMaxWidth = 480;

// A message's text, as wide as its longest line up to the bubble's limit. A
// wrapping label left to itself takes a narrow width even for a short text,
// and its bubble, given a height for another width, cut the lines off.
class MessageText final : public ThemedLabel {
public:
    using ThemedLabel::ThemedLabel;
    // Depends on setMaximumWidth() and word wrap being set, as buildThread() does. With a limit of
    // 456, a text whose longest line measures 120 asks for 120, and a long paragraph for at most
    // 456.
    QSize sizeHint() const override
    {
        // The height given is practically unlimited, so only the width makes the text wrap.
        const QRect lines = fontMetrics().boundingRect(QRect(0, 0, maximumWidth(), QWIDGETSIZE_MAX),
                                                       Qt::TextWordWrap, text());
        // A single word wider than the limit can't wrap and makes the measured width exceed it;
        // the smaller value is used both as the width and to ask for the height, so the two belong
        // together.
        const int width = std::min(lines.width(), maximumWidth());
        return {width, heightForWidth(width)};
    }
};

// A text cut to a number of lines, the last one ending in "…" when more
// would follow (a wrapping label can only clip).
class ClampedText final : public ThemedLabel {
public:
    // The base label starts empty: its text is only ever the cut version, set by refit() once a
    // width is known.
    ClampedText(const QString &text, ThemeStyle style, int maxLines)
        : ThemedLabel(QString(), std::move(style)), m_full(text), m_maxLines(maxLines)
    {
        // A message is shown as typed: characters that look like markup stay characters, and the
        // breaks put in by refit() stay breaks.
        setTextFormat(Qt::PlainText);
        // The breaks come from lines(); a second wrapping by the label could add more lines than
        // were counted.
        setWordWrap(false);
        // Ignored lets the layout choose the width however long the text is, and the
        // height-for-width flag makes it ask for the height that goes with that width.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The full text, so that a screen reader gets what the ellipsis leaves out.
        setAccessibleName(text);
    }
    bool hasHeightForWidth() const override { return true; }
    // Counts the lines after the cut, so a short text takes less room than a long one: two lines
    // with a spacing of 18 and no vertical margins make 36.
    int heightForWidth(int width) const override
    {
        return int(lines(width).size()) * fontMetrics().lineSpacing() + contentsMargins().top() + contentsMargins().bottom();
    }
    QSize sizeHint() const override { return {0, heightForWidth(width())}; }
    // One line is the least; the height hint depends on the present width and would be a poor
    // lower bound.
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing()}; }

protected:
    // Where the lines break depends on the width, so the shown text is worked out again at each
    // new size.
    void resizeEvent(QResizeEvent *event) override
    {
        ThemedLabel::resizeEvent(event);
        refit();
    }
    void changeEvent(QEvent *event) override
    {
        ThemedLabel::changeEvent(event);
        // Another font moves the breaks and changes the line height as well, so the layout has to
        // ask for the height again even if the shown text stays the same.
        if (event->type() == QEvent::FontChange) {
            refit();
            updateGeometry();
        }
    }

private:
    void refit()
    {
        const QString shown = lines(contentsRect().width()).join(QLatin1Char('\n'));
        // Setting a label's text asks for a new layout, which can resize the label and lead back
        // here; the comparison ends that circle.
        if (shown != text()) setText(shown);
    }
    // Breaks the full text for a width with QTextLayout and returns the lines to show. Both the
    // height and the shown text come from here.
    QStringList lines(int width) const
    {
        // Before the first layout there may be no width at all. One empty line keeps the height at
        // a line rather than nothing.
        if (width <= 0) return {QString()};
        QString text = m_full;
        // QTextLayout doesn't break at a newline character, but does at a line separator.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, font());
        layout.beginLayout();
        QStringList out;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The line holds no text until it has a width; its start and length can be read only
            // after this.
            line.setLineWidth(width);
            const QString own = text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
            const bool more = !QStringView(text).mid(line.textStart() + line.textLength()).trimmed().isEmpty();
            // With m_maxLines 2 this holds on the second line: one line is stored already and
            // there is text other than blanks still to come.
            if (int(out.size()) == m_maxLines - 1 && more) {
                // The last line shown says that more follows.
                const QString ellipsis(QChar(0x2026));
                // Cut with room left for one more ellipsis. A line that was too long comes back
                // ending in "…"; one that fitted comes back whole and gets its "…" below, still
                // within the width.
                QString cut = fontMetrics().elidedText(own, Qt::ElideRight, width - fontMetrics().horizontalAdvance(ellipsis));
                if (!cut.endsWith(ellipsis)) cut += ellipsis;
                out << cut;
                break;
            }
            out << own;
        }
        layout.endLayout();
        // Callers rely on at least one entry: heightForWidth() multiplies by the size of this
        // list.
        if (out.isEmpty()) out << QString();
        return out;
    }
    // The uncut text. text() may have lost its end already, so each new fit starts from this one.
    QString m_full;
    int m_maxLines;
};

// The thin line between two messages of a thread.
class MessageDivider final : public QWidget {
public:
    MessageDivider()
    {
        setObjectName(QStringLiteral("messageDivider"));
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The colour is read at each painting rather than stored, so a repaint is enough to follow
        // a theme change.
        p.fillRect(rect(), Theme::colors(this).outlineVariant);
    }
};

// The band colour of a ticket's priority and the text colour on it.
QColor ticketBandColor(const ThemeData &t, qint64 level)
{
    // 2 takes the error colours and 1 the secondary ones; 0 and any value not known here fall to
    // the primary ones. The cases must match those in ticketOnBandColor(), or the text gets a
    // colour meant for another background.
    QColor c = level == 2 ? t.colors.errorContainer : level == 1 ? t.colors.secondaryContainer : t.colors.primaryContainer;
    c.setAlphaF(0.5);
    return c;
}

// Left at full strength, while the band behind it is half transparent.
QColor ticketOnBandColor(const ThemeData &t, qint64 level)
{
    return level == 2 ? t.colors.onErrorContainer
                      : level == 1 ? t.colors.onSecondaryContainer : t.colors.onPrimaryContainer;
}

// Holds the list and keeps the floating button at its bottom-right corner.
class TicketFabHost : public QWidget {
public:
    // The host has no layout: it becomes the parent, and so the owner, of both widgets and places
    // them itself. Siblings are stacked, so the button is raised to stay above the list.
    TicketFabHost(QWidget *body, QWidget *fab) : m_body(body), m_fab(fab)
    {
        body->setParent(this);
        fab->setParent(this);
        fab->raise();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        m_body->setGeometry(rect());
        const QSize s = m_fab->sizeHint();
        // Sixteen pixels from the right and bottom edges: in a host of 400 by 600, a button of 120
        // by 40 stands at 264, 544.
        m_fab->setGeometry(width() - s.width() - 16, height() - s.height() - 16, s.width(), s.height());
    }

private:
    QWidget *m_body;
    QWidget *m_fab;
};

} // namespace

// ---- CreateTicketDialog -------------------------------------------------------------

CreateTicketDialog::CreateTicketDialog(std::shared_ptr<Draft> draft, QWidget *parent)
    : DialogFrame(appLocalizations().createTicket(), parent), m_draft(std::move(draft))
{
    // The draft is shared with the coroutine that opened the dialog, so what submit() writes can
    // be read after the dialog is gone.
    const AppLocalizations &l = appLocalizations();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // A subject longer than the field's width wraps, and the field grows
    // with it (up to three lines, then it scrolls).
    m_title = new TextField(l.ticketTitle(), QString(), 3);
    // Returns the error to show, or nothing when the text will do. Blanks alone count as empty, in
    // keeping with submit(), which trims. The words are looked up when it runs, so they are in the
    // language of that moment.
    m_title->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty()) return appLocalizations().pleaseInputTicketTitle();
        return std::nullopt;
    });
    m_level = new OutlinedComboBox(l.priority());
    // The second value is the level sent to the service, read back through currentData(); it uses
    // the numbers that ticketBandColor() tells apart.
    m_level->addItem(l.low(), 0);
    m_level->addItem(l.medium(), 1);
    m_level->addItem(l.high(), 2);
    m_level->setCurrentIndex(0);
    m_content = new TextField(l.ticketContent(), QString(), 3);
    m_content->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty()) return appLocalizations().pleaseInputTicketContent();
        return std::nullopt;
    });
    // Three lines high from the start.
    m_content->setMinLines(3);

    column->addWidget(m_title);
    column->addWidget(m_level);
    column->addWidget(m_content);
    setContent(content);

    m_cancel = new MaterialButton(l.cancel(), MaterialButton::Kind::text);
    m_cancel->setAccessibleName(l.cancel());
    m_create = new MaterialButton(l.create(), MaterialButton::Kind::filled);
    m_create->setAccessibleName(l.create());
    // createTicket() takes false like a dialog closed without any answer: nothing is sent.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { OverlayRoute::closeFrom(this, QVariant(false)); });
    connect(m_create, &QAbstractButton::clicked, this, &CreateTicketDialog::submit);
    addAction(m_cancel);
    addAction(m_create);
    build();
    // Focus given to the dialog lands in the subject's editor, so typing can start at once.
    setFocusProxy(m_title->input());
}

void CreateTicketDialog::submit()
{
    // Both fields are checked before deciding. Joined in one condition, a bad subject would keep
    // the content from being checked, and its error would come only on the next try.
    const bool titleOk = m_title->validate();
    const bool contentOk = m_content->validate();
    if (!titleOk || !contentOk) return;
    // Written only when both fields are valid, and before the dialog closes: the waiting coroutine
    // reads the draft as soon as it gets true.
    m_draft->subject = m_title->text().trimmed();
    m_draft->level = m_level->currentData().toLongLong();
    m_draft->message = m_content->text().trimmed();
    OverlayRoute::closeFrom(this, QVariant(true));
}

// ---- TicketListPage -----------------------------------------------------------------

TicketListPage::TicketListPage(SheetType type, QWidget *parent) : QWidget(parent)
{
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 16, 16, 88); // room for the floating button
    m_listLayout->setSpacing(12);
    // Takes up the spare height so that a few cards stay at the top. Cards are inserted from index
    // 0 on, which keeps it behind them.
    m_listLayout->addStretch(1);
    m_state = new PanelPageState(supportui::scrollArea(m_list, l10n::textOf(&AppLocalizations::myTickets)),
                                 l10n::textOf(&AppLocalizations::noTicket), EmptyIllustration::Kind::data);
    m_state->setRetry([this] { detachTask(fetchTickets()); });

    m_fab = new MaterialButton(QString(), MaterialButton::Kind::filled);
    m_fab->setIconGlyph(IconGlyph::add);
    connect(m_fab, &QAbstractButton::clicked, this, [this] { detachTask(createTicket()); });

    m_refresh = new RefreshAction;
    connect(m_refresh, &RefreshAction::triggered, this, [this] { detachTask(fetchTickets()); });

    auto *body = new TicketFabHost(m_state, m_fab);
    auto *frame = supportui::pageFrame(type, body, l10n::textOf(&AppLocalizations::myTickets), {m_refresh});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    supportui::addRefreshShortcut(this, [this] { detachTask(fetchTickets()); });

    // The cards are built again too: their priority, time and status words.
    l10n::applyTexts(this, [this] {
        m_fab->setText(appLocalizations().createTicket());
        m_fab->setAccessibleName(appLocalizations().createTicket());
        render();
    });
    detachTask(fetchTickets());
}

TicketListPage::~TicketListPage() = default;

// Found by type and by the object name that buildCard() sets; with the name changed in one place
// only, renderCards() would no longer find its own cards to reuse.
QList<ClickableBox *> TicketListPage::cards() const
{
    return keptChildren<ClickableBox>(m_list, QStringLiteral("ticketCard"));
}

// Only open tickets have this button, and while m_closing holds buildCard() puts a loading ring in
// its place.
QList<MaterialButton *> TicketListPage::closeButtons() const
{
    return keptChildren<MaterialButton>(m_list, QStringLiteral("closeTicket"));
}

// Can be called after any change of state, as it works from the members alone.
void TicketListPage::render()
{
    m_refresh->setBusy(m_refreshing);
    // Busy, not disabled: a disabled button would hand the keyboard user's
    // focus away, and the dialog it opens would give it back elsewhere.
    m_fab->setBusy(m_creating);
    // During a first load or after an error the cards stay as they were; m_tickets has nothing
    // newer to show then.
    if (!m_loading && !m_error) renderCards();
    m_state->showFor(m_loading, m_error, !m_tickets.isEmpty());
}

// Matches cards to tickets by id: old cards are indexed, each ticket takes its own, and what is
// left over goes. With cards 7 and 5 and tickets 8 and 7, a new card for 8 comes first, 7 is used
// again at index 1 and 5 is discarded.
void TicketListPage::renderCards()
{
    // A ticket's card stays the same widget, its insides built again: a
    // card with the focus keeps it through a fetch (the detail closed, a
    // refresh), where a new card would take it once more and a screen
    // reader would hear of a card that is dropped a moment later.
    const QWidget *focus = QApplication::focusWidget();
    QHash<qint64, ClickableBox *> old;
    for (ClickableBox *card : cards()) old.insert(card->property("ticketId").toLongLong(), card);
    // True only when the focus is on a card itself, not on something inside it, and its ticket is
    // still in the list. Only then does the focused widget outlive the rebuild.
    const bool onCard = focus && std::any_of(old.cbegin(), old.cend(), [focus](const ClickableBox *c) { return c == focus; })
                        && std::any_of(m_tickets.cbegin(), m_tickets.cend(), [focus](const Ticket &t) {
                               return focus->property("ticketId").toLongLong() == t.id;
                           });
    // The focus inside a card (its Close), or on one that goes, goes to
    // what stands for it after.
    std::optional<RebuildFocus> keepFocus;
    // Has to exist before the first widget is taken away, while the focus is still where the user
    // left it; being a local, it lasts until the new cards are in place.
    if (!onCard) keepFocus.emplace(m_list);
    // The cards leave the layout first, so that clearing it can't take widgets that are about to
    // be used again.
    for (ClickableBox *card : std::as_const(old)) m_listLayout->removeWidget(card);
    clearLayoutItems(m_listLayout, 0, 1);
    for (int i = 0; i < m_tickets.size(); ++i) {
        // Gives null when the id has no card, and buildCard() then makes one. Taking also removes
        // the entry, so an id that came twice would get a second card rather than the same widget
        // twice.
        ClickableBox *card = old.take(m_tickets[i].id);
        m_listLayout->insertWidget(i, buildCard(m_tickets[i], card));
    }
    // Only cards whose ticket is no longer in the list are left here.
    for (ClickableBox *gone : std::as_const(old)) discardWidget(gone);
    // The cards' insides are new (Qt puts them at the end of the window's
    // Tab chain, after "Create ticket"): Tab walks them where they show.
    if (onCard) placeTabOrder(m_list);
}

// Fills a given card again, or makes one when card is null. What is set in the branch for a new
// card isn't touched on reuse, so it may depend on the id but not on the subject, level or status,
// which a fetch can change.
QWidget *TicketListPage::buildCard(const Ticket &ticket, ClickableBox *card)
{
    const qint64 level = ticket.level;
    if (card) {
        clearLayoutItems(card->contentLayout());
    } else {
        card = new ClickableBox([](const ThemeData &t) { return t.colors.surfaceContainerLow; }, 12);
        card->setObjectName(QStringLiteral("ticketCard"));
        card->setProperty("ticketId", ticket.id);
        setRebuildKey(card, ticket.id);
        card->setBorder([](const ThemeData &t) { return t.colors.outlineVariant; });
        card->contentLayout()->setContentsMargins(0, 0, 0, 12);
        // Captured by value: the ticket is a reference into m_tickets, whose content the next
        // fetch replaces.
        const qint64 id = ticket.id;
        connect(card, &ClickableBox::activated, this, [this, id] { openTicket(id); });
    }
    card->setAccessibleName(ticket.subject + QStringLiteral(", ") + support::priorityLabel(level));

    // The level is copied into the colour functions because they can run long after this call. The
    // band's radius is that of the card, and only its top corners are round, since the card goes
    // on below.
    auto *band = new TintedBox([level](const ThemeData &t) { return ticketBandColor(t, level); }, 12,
                               TintedBox::Corners::top);
    band->setObjectName(QStringLiteral("priorityBand"));
    auto *bandRow = new QHBoxLayout;
    band->contentLayout()->setContentsMargins(12, 8, 12, 8);
    band->contentLayout()->addLayout(bandRow);
    const auto onBand = [level](const ThemeData &t) { return ticketOnBandColor(t, level); };
    bandRow->addWidget(new GlyphLabel(IconGlyph::headset, 18, onBand));
    bandRow->addWidget(new ThemedLabel(support::priorityLabel(level), [onBand](const ThemeData &t) {
        return t.text.labelLarge.withColor(onBand(t));
    }));
    bandRow->addStretch(1);
    bandRow->addWidget(new ThemedLabel(support::ticketCardTime(ticket.createdAt), [onBand](const ThemeData &t) {
        QColor c = onBand(t);
        c.setAlphaF(0.8);
        return t.text.bodySmall.withColor(c);
    }));
    card->contentLayout()->addWidget(band);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 4, 12, 0);
    auto *subject = new ThemedLabel(ticket.subject, [](const ThemeData &t) { return t.text.titleMedium.toBold(); });
    subject->setWordWrap(true);
    row->addWidget(subject, 1);
    // Status 0 is an open ticket. Any other shows its status as a chip; an open one shows the
    // Close button, or a ring while a close is running, which is drawn on each open card and not
    // just on the one being closed.
    if (ticket.status != 0) {
        row->addWidget(supportui::chip(
            support::ticketStatusText(ticket.status), [](const ThemeData &t) { return t.colors.surfaceContainerHighest; },
            [](const ThemeData &t) { return t.colors.onSurfaceVariant; }, IconGlyph::check));
    } else if (m_closing) {
        auto *ring = new CommonCircleLoading;
        ring->setFixedSize(20, 20);
        row->addWidget(ring);
    } else {
        auto *close = new MaterialButton(appLocalizations().closeTicket(), MaterialButton::Kind::outlined);
        close->setObjectName(QStringLiteral("closeTicket"));
        close->setIconGlyph(IconGlyph::check);
        close->setAccessibleName(appLocalizations().closeTicket() + QStringLiteral(": ") + ticket.subject);
        // The click comes later, when the reference may no longer hold this ticket, so the handler
        // keeps its own copy.
        const Ticket copy = ticket;
        connect(close, &QAbstractButton::clicked, this, [this, copy] { detachTask(closeTicket(copy)); });
        row->addWidget(close);
    }
    card->contentLayout()->addLayout(row);

    // The messages may be missing altogether or be an empty list, and last() needs at least one.
    if (ticket.messages && !ticket.messages->isEmpty()) {
        auto *last = new ClampedText(ticket.messages->last().message, [](const ThemeData &t) {
            return t.text.bodyMedium.withColor(t.colors.onSurfaceVariant);
        }, 2);
        last->setObjectName(QStringLiteral("lastMessage"));
        last->setContentsMargins(12, 0, 12, 0);
        card->contentLayout()->addWidget(last);
    }
    return card;
}

// Loads the list for the first view, the refresh actions and the steps that follow a create, a
// close or a visit to the detail.
QCoro::Task<> TicketListPage::fetchTickets()
{
    // A call during a running refresh isn't queued: it returns at once, and a coroutine awaiting
    // it goes straight on.
    if (m_refreshing) co_return;
    // Turns null when the page is destroyed. After an await, this alone couldn't tell whether the
    // members still exist.
    QPointer<TicketListPage> self(this);
    // The first load has no cards to keep, so it shows the loading state; later ones keep the list
    // in view and only make the refresh button busy.
    if (!m_loading) m_refreshing = true;
    m_error.reset();
    render();
    const Result<QList<Ticket>> result = co_await apiService().fetchTickets();
    if (!self) co_return;
    // A success without data is treated as an error. The old tickets stay in m_tickets then, and a
    // later fetch that works replaces them.
    if (result.isSuccess() && result.data)
        m_tickets = *result.data;
    else
        m_error = result.message;
    m_loading = false;
    m_refreshing = false;
    render();
}

// m_creating holds from the click until the dialog, the request and the new fetch are all done, so
// a second click in that time does nothing. Each way out with the page still alive has to clear it
// and render again.
QCoro::Task<> TicketListPage::createTicket()
{
    if (m_creating) co_return;
    QPointer<TicketListPage> self(this);
    m_creating = true;
    render();
    // When the guard refuses, the flag set just above is taken back; otherwise the button would
    // stay busy for good.
    if (!m_guard.tryAccept()) {
        m_creating = false;
        render();
        co_return;
    }
    auto draft = std::make_shared<CreateTicketDialog::Draft>();
    const RouteResult dialog = showCommonDialog(this, new CreateTicketDialog(draft));
    const std::optional<bool> confirmed = co_await resultAs<bool>(dialog);
    if (!self) co_return;
    // A dialog that went away without a bool result counts as cancelled.
    if (!confirmed.value_or(false)) {
        m_creating = false;
        render();
        co_return;
    }
    const Result<bool> created = co_await apiService().createTicket(draft->subject, draft->level, draft->message);
    if (!self) co_return;
    if (!created.isSuccess()) {
        supportui::notify(this, created.message);
    } else if (!created.data.value_or(false)) {
        // The panel said no without a reason: still a failure, not silence.
        supportui::notify(this, QStringLiteral("创建工单失败"));
    } else {
        // The list is fetched before the notice, so the user hears of success once the fetch has
        // ended; the button stays busy until then.
        co_await fetchTickets();
        if (!self) co_return;
        supportui::notify(this, appLocalizations().ticketCreatedSuccessfully());
    }
    m_creating = false;
    render();
}

// Takes the ticket by value: the coroutine goes on after its caller has returned, and a reference
// could point to something already gone.
QCoro::Task<> TicketListPage::closeTicket(Ticket ticket)
{
    QPointer<TicketListPage> self(this);
    if (!m_guard.tryAccept()) co_return;
    if (m_closing) co_return;
    const QString title = appLocalizations().closeTicket();
    const QString question = appLocalizations().confirmCloseTicket();
    const QString confirmKey = QStringLiteral("confirm");
    // Named: GCC 12 destroys a converted temporary argument of co_await twice.
    const QPointer<QWidget> context(this);
    const std::optional<bool> confirmed = co_await askDialog(context, title, question, confirmKey, ConfirmLook::filled);
    if (!self || !confirmed.value_or(false)) co_return;
    // Set only after the user has agreed, so a cancelled question leaves nothing to undo. The
    // render that follows swaps the Close buttons for rings.
    m_closing = true;
    render();
    const Result<bool> closed = co_await apiService().closeTicket(ticket.id);
    if (!self) co_return;
    if (!closed.isSuccess()) {
        supportui::notify(this, closed.message);
    } else if (!closed.data.value_or(false)) {
        supportui::notify(this, appLocalizations().failedToCloseTicket());
    } else {
        // m_closing still holds during this fetch, so the cards it builds show rings too; the
        // render at the end brings the buttons back for tickets still open.
        co_await fetchTickets();
        if (!self) co_return;
        supportui::notify(this, appLocalizations().ticketClosed());
    }
    m_closing = false;
    render();
}

void TicketListPage::openTicket(qint64 id)
{
    // Only the id is handed over. The detail page fetches the ticket itself, so it doesn't depend
    // on the list's copy, which may be replaced while the sheet is open.
    const RouteResult shown = showExtend(
        this, [id](QWidget *, SheetType type) { return new TicketDetailPage(id, type); }, ExtendProps{600, true});
    // Whatever the detail did, the list is fetched again when it closes.
    shown.then(this, [this](RouteValue) { detachTask(fetchTickets()); });
}

// ---- TicketDetailPage ---------------------------------------------------------------

TicketDetailPage::TicketDetailPage(qint64 ticketId, SheetType type, QWidget *parent)
    : QWidget(parent), m_ticketId(ticketId)
{
    // Holds the thread and the reply bar together, so that m_state can show its loading or error
    // view in place of both.
    m_data = new QWidget;
    auto *dataLayout = new QVBoxLayout(m_data);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->setSpacing(0);

    m_threadBox = new QWidget;
    m_threadLayout = new QVBoxLayout(m_threadBox);
    m_threadLayout->setContentsMargins(16, 16, 16, 16);
    m_threadLayout->setSpacing(8);
    // A Tab stop while it holds only text (so the keys scroll it), named
    // by what it holds: the page's title again told nothing new.
    m_threadArea = supportui::scrollArea(m_threadBox, l10n::textOf(&AppLocalizations::conversation));
    // The thread takes the spare height, and the reply bar below only what it asks for.
    dataLayout->addWidget(m_threadArea, 1);

    m_replyBar = new TintedBox([](const ThemeData &t) { return t.colors.surface; }, 0, TintedBox::Corners::none);
    auto *replyRow = new QHBoxLayout;
    // The cast holds because m_replyBar was created as a TintedBox just above; the member itself
    // has a more general type.
    static_cast<TintedBox *>(m_replyBar)->contentLayout()->addLayout(replyRow);
    m_input = new QPlainTextEdit;
    // Tab moves on to Send rather than typing a tab, so the keyboard can leave the box.
    m_input->setTabChangesFocus(true);
    showsFocusRing(m_input);
    // One line stands as high as the Send button beside it.
    m_input->document()->setDocumentMargin(10);
    m_input->installEventFilter(this);
    // One line at first, growing with the text up to a few lines; past
    // them it scrolls.
    connect(m_input->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitReplyInput(); });
    // The signal comes only when the size changes, so the height for the empty box is set by hand
    // once.
    fitReplyInput();
    m_send = new MaterialButton(QString(), MaterialButton::Kind::filled);
    replyRow->addWidget(m_input, 1);
    // As the box grows upwards line by line, the button stays level with its last line.
    replyRow->addWidget(m_send, 0, Qt::AlignBottom);
    dataLayout->addWidget(m_replyBar);
    connect(m_send, &QAbstractButton::clicked, this, [this] { detachTask(submitReply()); });

    m_state = new PanelPageState(m_data, l10n::textOf(&AppLocalizations::noTicket));
    m_state->setRetry([this] { detachTask(fetchTicketDetail()); });

    auto *close = new IconButton(IconGlyph::close);
    connect(close, &QAbstractButton::clicked, this, [this] { detachTask(closeTicket()); });
    auto *refresh = new RefreshAction;
    connect(refresh, &RefreshAction::triggered, this, [this] { detachTask(fetchTicketDetail()); });
    m_closeAction = close;
    m_refreshAction = refresh;

    m_frame = supportui::pageFrame(type, m_state, l10n::textOf(&AppLocalizations::ticketDetail), {close, refresh});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    supportui::addRefreshShortcut(this, [this] { detachTask(fetchTicketDetail()); });

    l10n::applyTexts(this, [this, close] {
        const AppLocalizations &l = appLocalizations();
        m_input->setPlaceholderText(l.inputReplyContent());
        m_input->setAccessibleName(l.inputReplyContent());
        m_send->setText(l.send());
        m_send->setAccessibleName(l.send());
        close->setToolTip(l.closeTicket());
        close->setAccessibleName(l.closeTicket());
        // The thread's status, priority and time words.
        if (m_ticket) buildThread();
    });
    render();
    detachTask(fetchTicketDetail());
}

TicketDetailPage::~TicketDetailPage() = default;

void TicketDetailPage::fitReplyInput()
{
    constexpr int kMaxLines = 6;
    // For a plain text edit the layout gives the document's height in lines, wrapped ones
    // included, not in pixels. Nine lines are held to 6, and an empty document still gets 1.
    const int lines = std::clamp(int(m_input->document()->documentLayout()->documentSize().height()), 1, kMaxLines);
    const QMargins margins = m_input->contentsMargins();
    // Three lines with a spacing of 17, a document margin of 10 and contents margins of 1 above
    // and below make 51 + 20 + 2 + 2 = 75.
    const int height = lines * m_input->fontMetrics().lineSpacing() + 2 * int(m_input->document()->documentMargin()) +
                       margins.top() + margins.bottom() + 2;
    // A new height lays the box out again, which can bring the same signal; setting it only when
    // it differs keeps that from going round.
    if (m_input->height() != height) m_input->setFixedHeight(height);
}

QWidget *TicketDetailPage::closeAction() const
{
    return m_closeAction;
}

RefreshAction *TicketDetailPage::refreshAction() const
{
    return m_refreshAction;
}

bool TicketDetailPage::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Enter sends; Enter alone starts a new line.
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return is the main key and Enter the one on the number pad. Ctrl is tested as a bit,
        // since the number pad adds a modifier of its own that a plain comparison would trip over.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            detachTask(submitReply());
            // Keeps the key press from the text box, which would otherwise handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Sets what can be seen and pressed from the ticket, the loading and error state and m_sending.
// The thread's content isn't touched here; that is buildThread()'s part.
void TicketDetailPage::render()
{
    // Without a ticket, as before the first fetch, nothing is pending, so the close action stays
    // hidden.
    const bool pending = m_ticket && m_ticket->status == 0;
    if (m_closeAction) m_closeAction->setVisible(pending);
    // Send is disabled while a reply goes; a keyboard user who pressed it
    // goes on in the reply box rather than wherever Qt would put the focus.
    if (m_sending && m_send->hasFocus()) m_input->setFocus(Qt::OtherFocusReason);
    m_send->setEnabled(!m_sending);
    if (!m_loading && !m_error) {
        // A ticket closed meanwhile takes the reply bar away: the focus in
        // it goes to the thread rather than wherever Qt would put it.
        if (!pending && m_replyBar->isAncestorOf(QApplication::focusWidget()))
            m_threadArea->setFocus(Qt::OtherFocusReason);
        m_replyBar->setVisible(pending);
    }
    // The list tells here whether it has tickets; this page passes true, because buildThread()
    // itself puts a line of text where messages are missing.
    m_state->showFor(m_loading, m_error, true);
}

// Builds the header and the messages anew from m_ticket, after each fetch that worked and on a
// change of language. Unlike the list's cards, no widget is kept.
void TicketDetailPage::buildThread()
{
    clearLayoutItems(m_threadLayout);
    if (!m_ticket) return;
    // A reference into m_ticket, which the next fetch overwrites. The colour functions below
    // outlive this call, so they capture plain values such as the level and never this reference.
    const Ticket &t = *m_ticket;

    auto *header = new TintedBox([](const ThemeData &th) { return th.colors.surfaceContainerLow; }, 12);
    header->setBorder([](const ThemeData &th) { return th.colors.outlineVariant; });
    auto *first = new QHBoxLayout;
    auto *subject = new ThemedLabel(t.subject, [](const ThemeData &th) { return th.text.titleLarge.toBold(); });
    subject->setWordWrap(true);
    first->addWidget(subject, 1);
    const bool pending = t.status == 0;
    first->addWidget(supportui::chip(
        support::ticketStatusText(t.status),
        [pending](const ThemeData &th) { return pending ? th.colors.primaryContainer : th.colors.surfaceContainer; },
        [pending](const ThemeData &th) { return pending ? th.colors.onPrimaryContainer : th.colors.onSurfaceVariant; }),
        0, Qt::AlignTop);
    header->contentLayout()->addLayout(first);
    auto *second = new QHBoxLayout;
    const qint64 level = t.level;
    second->addWidget(supportui::chip(
        support::priorityLabel(level),
        [level](const ThemeData &th) {
            // The lowest level takes the neutral surface colours here, where the list's band uses
            // the primary ones.
            return level == 2 ? th.colors.errorContainer
                              : level == 1 ? th.colors.secondaryContainer : th.colors.surfaceContainer;
        },
        [level](const ThemeData &th) {
            return level == 2 ? th.colors.onErrorContainer
                              : level == 1 ? th.colors.onSecondaryContainer : th.colors.onSurfaceVariant;
        }));
    second->addStretch(1);
    second->addWidget(new ThemedLabel(support::ticketMessageTime(t.createdAt), [](const ThemeData &th) {
        return th.text.bodySmall.withColor(th.colors.onSurfaceVariant);
    }));
    header->contentLayout()->addLayout(second);
    m_threadLayout->addWidget(header);

    if (!t.messages || t.messages->isEmpty()) {
        auto *none = new ThemedLabel(appLocalizations().noTicket(), [](const ThemeData &th) {
            return th.text.bodyMedium.withColor(th.colors.onSurfaceVariant);
        });
        none->setAlignment(Qt::AlignCenter);
        m_threadLayout->addWidget(none);
    } else {
        bool first = true;
        for (const TicketMessage &m : *t.messages) {
            // exchange() gives the old value and sets the flag to false, so only the first message
            // goes without a divider: three messages get two.
            if (!std::exchange(first, false)) {
                m_threadLayout->addWidget(new MessageDivider);
            }
            // Own messages stand on the right in the primary colours, others on the left in the
            // surface ones.
            const bool mine = m.isMe;
            const Qt::Alignment side = mine ? Qt::AlignRight : Qt::AlignLeft;
            auto *bubble = new TintedBox(
                [mine](const ThemeData &th) { return mine ? th.colors.primaryContainer : th.colors.surfaceContainer; },
                12);
            auto *text = new MessageText(m.message, [mine](const ThemeData &th) {
                return th.text.bodyMedium.withColor(mine ? th.colors.onPrimaryContainer : th.colors.onSurfaceVariant);
            });
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            const QMargins margins = bubble->contentLayout()->contentsMargins();
            // With margins of 12 on each side the text may be 480 - 24 = 456 wide.
            // MessageText::sizeHint() reads this limit, so a text without it would never be made
            // to wrap there.
            text->setMaximumWidth(kBubbleMaxWidth - margins.left() - margins.right());
            bubble->contentLayout()->addWidget(text);
            // The bubble may be narrower than its hint but not wider, so the space left in the row
            // goes to the stretch beside it.
            bubble->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
            auto *time = new ThemedLabel(support::ticketMessageTime(m.createdAt), [](const ThemeData &th) {
                return th.text.bodySmall.withColor(th.colors.onSurfaceVariant);
            });
            // In a row rather than aligned in the column: the row asks the
            // bubble's height for the width it really gets.
            auto *row = new QHBoxLayout;
            // The stretch goes on the side away from the bubble: before it for an own message,
            // after it for the others.
            if (mine) row->addStretch(1);
            row->addWidget(bubble);
            if (!mine) row->addStretch(1);
            m_threadLayout->addLayout(row);
            m_threadLayout->addWidget(time, 0, side);
        }
    }
    // Keeps a short thread at the top. Clearing the layout at the start removed the previous one,
    // so it is added at each build.
    m_threadLayout->addStretch(1);
}

// Fetches the ticket with its thread, trying three times before it shows an error. When quietly is
// true the present view stays up instead of the loading state, though a final failure is still
// shown.
QCoro::Task<> TicketDetailPage::fetchTicketDetail(bool quietly)
{
    QPointer<TicketDetailPage> self(this);
    if (!quietly) {
        m_loading = true;
        m_error.reset();
        render();
    }
    // The loop has no condition because it ends from inside, by a success or by the third failure.
    // At worst that makes three requests with two pauses between them.
    for (int attempt = 1;; ++attempt) {
        const Result<Ticket> result = co_await apiService().fetchTicketDetail(m_ticketId);
        if (!self) co_return;
        if (result.isSuccess() && result.data) {
            // Stored first: both buildThread() and render() read m_ticket, the second to decide
            // whether the reply bar and the close action are shown.
            m_ticket = *result.data;
            m_loading = false;
            buildThread();
            render();
            co_return;
        }
        if (attempt >= 3) {
            // Only the last failure's message is kept; the earlier ones are followed by a new try
            // and stay unseen.
            m_error = support::withoutException(result.message);
            m_loading = false;
            render();
            co_return;
        }
        co_await sleepFor(1000);
        if (!self) co_return;
    }
}

QCoro::Task<> TicketDetailPage::submitReply()
{
    QPointer<TicketDetailPage> self(this);
    if (!m_guard.tryAccept()) co_return;
    // Taken before the request starts, so typing that goes on meanwhile doesn't change what is
    // sent.
    const QString text = m_input->toPlainText().trimmed();
    if (text.isEmpty()) co_return;
    m_sending = true;
    render();
    const Result<bool> sent = co_await apiService().replyTicket(m_ticketId, text);
    if (!self) co_return;
    if (sent.isSuccess() && sent.data.value_or(false)) {
        // Emptied only once the service has accepted the reply. The document's size changes with
        // it, so fitReplyInput() brings the box back to one line.
        m_input->clear();
        // The thread and the reply box stay while it is fetched again (Send
        // still busy): hidden behind the loading ring, the box would lose
        // the focus to the ring and take it back, two moves a screen
        // reader speaks, with nothing new in either.
        co_await fetchTicketDetail(true);
        if (!self) co_return;
        // Heard like a failure is, the thread fetched again saying nothing
        // a screen reader speaks.
        supportui::notify(this, appLocalizations().replySuccess(), NoticeKind::green);
    } else {
        // A refusal keeps the typed text too, so it can be sent again.
        const QString why = sent.isSuccess() ? QString() : support::withoutException(sent.message);
        supportui::notify(this,
                          why.isEmpty() ? appLocalizations().replyFailed()
                                        : appLocalizations().replyFailed() + QLatin1Char(':') + why,
                          NoticeKind::red);
    }
    // Cleared only after the thread has been fetched again, and on the failure path too, or Send
    // would stay disabled.
    m_sending = false;
    render();
}

// Doesn't fetch anything itself: on success the sheet closes, and openTicket() has the list
// fetched again then.
QCoro::Task<> TicketDetailPage::closeTicket()
{
    QPointer<TicketDetailPage> self(this);
    if (!m_guard.tryAccept()) co_return;
    const Result<bool> closed = co_await apiService().closeTicket(m_ticketId);
    if (!self) co_return;
    if (closed.isSuccess() && closed.data.value_or(false)) {
        // Closed first: the focus goes back to the ticket's card, then the
        // notice is heard (a focus move would cut it short).
        OverlayRoute::closeFrom(this, QVariant(true));
        supportui::notify(this, appLocalizations().ticketClosed(), NoticeKind::green);
        co_return;
    }
    // On a failure the sheet stays open with the thread as it was, so closing can be tried again
    // from here.
    const QString why = closed.isSuccess() ? QString() : support::withoutException(closed.message);
    supportui::notify(this,
                      why.isEmpty() ? appLocalizations().failedToCloseTicket()
                                    : appLocalizations().failedToCloseTicket() + QLatin1Char(':') + why,
                      NoticeKind::red);
}

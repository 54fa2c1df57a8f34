/*
 * Shows the account's balances, the invite statistics, the invite codes and the commission
 * records, and lets the user create, copy and share codes and move commission. Loads store their
 * replies in m_invite, m_user and m_records; the rebuild methods make new widgets from these,
 * while refreshView and refreshButtons only adjust the widgets already there. Codes and user info
 * load at construction, the records on the first visit of their tab. Requests run in coroutines
 * that hold a QPointer to the page and test it before using members again, as the page may close
 * during a wait. The QR dialog draws its box into a PNG and hands it to the platform's file
 * picker.
 */
#include "pages/invite_code_page.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/commerce_rules.h"
#include "common/invite_rules.h"
#include "common/money.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/picker.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "providers/account.h"
#include "pages/commission_dialogs.h"
#include "widgets/animated_boxes.h"
#include "widgets/commerce_ui.h"
#include "widgets/overlay.h"
#include "widgets/panel_page_state.h"
#include "widgets/qr_code_view.h"
#include "widgets/scaffold.h"
#include "widgets/refresh_action.h"
#include "widgets/layout_items.h"
#include "widgets/scroll_behavior.h"
#include "widgets/wrap_row.h"

namespace {

// The least time between two accepted create attempts. The test is a strict "less than": a press
// 2999 ms after the last one is refused, one at 3000 ms passes.
constexpr qint64 kCreateGuardMs = 3000;
constexpr qint64 kCommissionGuardMs = 2000;
// The create button is built only below this count: with 9 codes it is there, with 10 the heading
// stands alone.
constexpr int kMaxCodes = 10;
constexpr int kInviteTabHeight = 44;
// Both tab pages share this fixed height, so the card keeps its size when the tab changes and long
// lists scroll inside it.
constexpr int kInviteTabContent = 380;
constexpr int kQrDialogWidth = 300;
// The padding takes 16 from each side, which leaves 200 by 200 for the QR code.
constexpr int kQrBoxSide = 232;
constexpr int kQrBoxPadding = 16;
constexpr int kQrSaveDelayMs = 100;
// Image pixels per logical pixel in the saved picture.
constexpr double kQrCaptureRatio = 3;

// An empty string means either that no config is loaded or that the loaded one has no link; a
// caller that must tell the two apart has to ask for the config itself.
QString configuredInviteLink()
{
    const std::optional<RemoteConfig> config = configService().currentConfig();
    return config ? config->inviteLink : QString();
}

// Gives back two things: the card, which the caller adds to its own layout, and through col the
// card's layout, which the caller fills. The card owns that layout.
QWidget *inviteCard(QVBoxLayout *&col)
{
    auto *card = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainerLow; }, 16);
    card->setBorder([](const color::ColorScheme &c) { return c.outlineVariant; });
    col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(10);
    return card;
}

QHBoxLayout *inviteHeading(IconGlyph glyph, const QString &text)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new GlyphLabel(glyph, 20, [](const color::ColorScheme &c) { return c.primary; }));
    auto *label = new ThemedLabel(text, [](const TextTheme &t) { return t.titleMedium.toBold(); });
    row->addWidget(label, 1);
    return row;
}

// The background is the same colour role as the glyph and the value, at 10% opacity. The role is a
// function of the scheme and is captured by value, as the box keeps the lambda after this call has
// returned.
QWidget *inviteTile(IconGlyph glyph, const QString &label, const QString &value, commerceui::ColorRole color)
{
    auto *tile = new TintBox([color](const color::ColorScheme &c) {
        QColor t = color(c);
        t.setAlphaF(0.10f);
        return t;
    }, 12);
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->addWidget(new GlyphLabel(glyph, 16, color));
    auto *l = new ThemedLabel(label, [](const TextTheme &t) { return t.labelSmall; },
                              [](const color::ColorScheme &c) { return c.onSurfaceVariant; });
    // A second line rather than a cut label where one line cannot hold it
    // (Russian on a narrow window).
    l->setWordWrap(true);
    head->addWidget(l, 1);
    col->addLayout(head);
    auto *v = new ThemedLabel(value, [](const TextTheme &t) { return t.titleMedium.toBold(); }, color);
    // statTexts() looks the values up by this name, so the two strings must stay the same.
    v->setObjectName(QStringLiteral("statValue"));
    col->addWidget(v);
    return tile;
}

// One code: the code, its time, and its QR and copy buttons; a tap on the
// row copies too.
class CodeRow : public TintBox {
public:
    // Takes the page for its actions only: the row itself holds no state beyond its copy action,
    // and both buttons and the row end up in the page's own methods.
    CodeRow(const InviteCode &code, InviteCodePage *page)
        : TintBox([](const color::ColorScheme &c) { return c.surfaceContainerHighest; }, 12)
    {
        setProperty("code", code.code);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 8, 8);
        row->addWidget(new GlyphLabel(IconGlyph::link, 18, [](const color::ColorScheme &c) { return c.primary; }));
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        auto *text = new ThemedLabel(code.code, [](const TextTheme &t) {
            TextStyle s = t.bodyLarge;
            s.weight = 600;
            s.letterSpacing = 0.3;
            return s;
        });
        // Starts from the label's own font, so the size and weight set by the style stay and only
        // the family changes. The families are tried in order, the generic one last.
        QFont mono = text->font();
        mono.setFamilies({QStringLiteral("JetBrainsMono"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        text->setFont(mono);
        col->addWidget(text);
        auto *time = new QHBoxLayout;
        time->addWidget(new GlyphLabel(IconGlyph::schedule, 12, [](const color::ColorScheme &c) { return c.onSurfaceVariant; }));
        time->addWidget(new ThemedLabel(invite::inviteTime(code.createdAt), [](const TextTheme &t) { return t.bodySmall; },
                                        [](const color::ColorScheme &c) { return c.onSurfaceVariant; }),
                        1);
        col->addLayout(time);
        row->addLayout(col, 1);
        auto *qr = new IconButton(IconGlyph::qrCode);
        qr->setObjectName(QStringLiteral("qr"));
        // Every row has the same two buttons, so the code is part of the accessible name;
        // otherwise a screen reader would read all rows alike.
        qr->setAccessibleName(appLocalizations().qrcode() + QLatin1Char(' ') + code.code);
        qr->setToolTip(appLocalizations().qrcode());
        auto *copy = new IconButton(IconGlyph::copy);
        copy->setObjectName(QStringLiteral("copy"));
        copy->setAccessibleName(appLocalizations().copy() + QLatin1Char(' ') + code.code);
        copy->setToolTip(appLocalizations().copy());
        row->addWidget(qr);
        row->addWidget(copy);
        // A copy, because the reference points into m_invite, which the next load replaces while
        // the lambdas may still be alive.
        const QString value = code.code;
        QPointer<InviteCodePage> target(page);
        QObject::connect(qr, &QAbstractButton::clicked, page, [target, value] {
            if (target) target->showQrCode(value);
        });
        QObject::connect(copy, &QAbstractButton::clicked, page, [target, value] {
            if (target) target->copyInviteCode(value);
        });
        m_copy = [target, value] {
            if (target) target->copyInviteCode(value);
        };
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        TintBox::mouseReleaseEvent(e);
        // Only a release inside the row copies, so the user can press, drag off the row and let go
        // to cancel.
        if (rect().contains(e->position().toPoint()) && m_copy) m_copy();
    }

private:
    std::function<void()> m_copy;
};

// Two widgets side by side while both fit, else one above the other,
// rather than a page wider than its sheet: the create button beside its
// heading, the Transfer and Withdraw buttons, in Russian or a narrow sheet.
class WrappingPair : public QWidget {
public:
    // equalShares: side by side, each takes half the width.
    WrappingPair(QWidget *first, QWidget *second, bool equalShares)
        : m_first(first), m_second(second), m_box(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        m_box->setContentsMargins(0, 0, 0, 0);
        m_box->setSpacing(8);
        m_box->addWidget(m_first, 1);
        // With stretch 0 the second widget stays near its preferred width and the first takes the
        // spare room, as the create button beside its heading needs.
        m_box->addWidget(m_second, equalShares ? 1 : 0);
    }
    // Reports the wider of the two, not their sum. With minimum widths of 120 and 90 it asks for
    // 120, although side by side they need 218. A sum would keep the surrounding layout from ever
    // making the pair narrow enough to stack.
    QSize minimumSizeHint() const override
    {
        const QSize a = m_first->minimumSizeHint();
        const QSize b = m_second->minimumSizeHint();
        return {std::max(a.width(), b.width()), std::max(a.height(), b.height())};
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        // Both minimum widths and the gap must fit, and an exact fit counts: for widths of 120 and
        // 90 with a gap of 8, a width of 218 keeps them side by side and 217 stacks them.
        const bool fits =
            width() >= m_first->minimumSizeHint().width() + m_box->spacing() + m_second->minimumSizeHint().width();
        const auto direction = fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_box->direction() != direction) m_box->setDirection(direction);
    }

private:
    QWidget *m_first;
    QWidget *m_second;
    QBoxLayout *m_box;
};

// A heading row as a widget, for a WrappingPair.
QWidget *headingWidget(QHBoxLayout *heading)
{
    // The heading's labels have no parent until setLayout, which gives the layout and its labels
    // to w.
    auto *w = new QWidget;
    heading->setContentsMargins(0, 0, 0, 0);
    w->setLayout(heading);
    return w;
}

// Fills a tab page that has nothing to list; the equal stretches above and below keep the glyph
// and text at mid-height.
QWidget *centredNote(IconGlyph glyph, const QString &text)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->addStretch(1);
    col->addWidget(new GlyphLabel(glyph, 48, [](const color::ColorScheme &c) { return c.outline; }), 0, Qt::AlignHCenter);
    auto *l = new ThemedLabel(text, [](const TextTheme &t) { return t.bodyMedium; },
                              [](const color::ColorScheme &c) { return c.onSurfaceVariant; });
    l->setAlignment(Qt::AlignCenter);
    col->addWidget(l);
    col->addStretch(1);
    return w;
}

} // namespace

// --- InviteCodePage ---------------------------------------------------------------

InviteCodePage::InviteCodePage(QWidget *parent) : QWidget(parent)
{
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(m_scroll);
    // The cards follow the sheet's width; nothing is there to scroll to.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_state = new PanelPageState(m_scroll, l10n::textOf(&AppLocalizations::noMessage));
    // Retry runs the same load as the first one, which clears the old error before it asks again.
    m_state->setRetry([this] { detachTask(fetchData()); });

    m_refresh = new RefreshAction;
    connect(m_refresh, &RefreshAction::triggered, this, [this] {
        detachTask(fetchData());
        // Only records that were loaded before are fetched again, so a refresh does not start the
        // first load of a tab nobody has opened.
        if (m_records) detachTask(fetchCommissionRecords());
    });
    CommonScaffold::Config config;
    config.title = l10n::textOf(&AppLocalizations::inviteCodeManagement);
    config.actions = {m_refresh};
    auto *scaffold = new CommonScaffold(m_state, config, this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scaffold);

    // The cards hold their texts as plain strings, so new texts need a rebuild. m_content is set
    // only by rebuildContent, which first runs once m_invite is filled; the test therefore also
    // keeps rebuildContent from reading an empty m_invite.
    l10n::applyTexts(this, [this] {
        m_scroll->setAccessibleName(appLocalizations().inviteCodeManagement());
        if (m_content) rebuildContent();
        refreshView();
    });
    detachTask(fetchData());
}

InviteCodePage::~InviteCodePage() = default;

// Brings the state view, the refresh action and the buttons in line with the flags. Nothing
// watches those flags, so code that changes m_loading, m_error or m_recordsInFlight has to call
// this afterwards.
void InviteCodePage::refreshView()
{
    m_state->showFor(m_loading, m_error, bool(m_invite));
    // The records count as loading from the start until their first load
    // has ended, so the refresh waits for a first visit of their tab.
    m_refresh->button()->setEnabled(!m_loading && !isRecordsLoading());
    refreshButtons();
}

// Asks for the codes, then for the user info, and changes the shown data only when both replies
// are good. Calls may overlap, for instance a refresh during the reload after a dialog; the load
// number settles which of them may write.
QCoro::Task<> InviteCodePage::fetchData()
{
    QPointer<InviteCodePage> self(this);
    m_loading = true;
    m_error.reset();
    refreshView();
    // Each call takes the next number and its replies count only while that number is the latest.
    // If load 4 is still waiting when load 5 starts, load 4 finds m_loads at 5 and leaves the
    // data, the error and m_loading to load 5.
    const quint64 load = ++m_loads;
    const Result<InviteCodeResponse> codes = co_await apiService().fetchInviteCodes();
    if (!self) co_return;
    if (codes.isError() || !codes.data) {
        // A failure of an overtaken load must neither show its error nor end the loading state of
        // the newer one.
        if (load == m_loads) {
            m_error = codes.message;
            m_loading = false;
        }
        refreshView();
        co_return;
    }
    const Result<UserInfoResponse> user = co_await apiService().fetchUserInfo();
    if (!self) co_return;
    // Past this point only the latest load is left, so the members can be written without further
    // tests.
    if (load != m_loads) co_return;
    m_loading = false;
    if (user.isError() || !user.data) {
        m_error = user.message;
    } else {
        // Both are stored together, so the codes and the balance come from the same load, and a
        // failed reload leaves the earlier content in place.
        m_invite = codes.data;
        m_user = user.data->data;
        // The account page shows the commission balance too.
        userInfoProvider.set(m_user);
        rebuildContent();
    }
    refreshView();
}

// Loads the records and redraws their tab twice: at once for the spinner, and again for the
// result. It does not touch m_loading or m_error, so a failure here stays inside the tab.
QCoro::Task<> InviteCodePage::fetchCommissionRecords()
{
    QPointer<InviteCodePage> self(this);
    // A count rather than a flag, so the spinner stays until the last of several overlapping calls
    // ends: with two running, the first to finish takes it from 2 to 1 and the second to 0.
    ++m_recordsInFlight;
    m_recordsError.reset();
    rebuildRecords();
    refreshView();
    const Result<CommissionRecordsResponse> reply = co_await apiService().fetchCommissionDetails();
    if (!self) co_return;
    --m_recordsInFlight;
    m_recordsLoadEnded = true;
    // A failed reload keeps the earlier m_records, but rebuildRecords shows the error in their
    // place until another load starts.
    if (reply.isError() || !reply.data)
        m_recordsError = reply.message;
    else
        m_records = reply.data;
    rebuildRecords();
    refreshView();
}

// Reads the values back from the built widgets, not from the data. That takes in the balance tiles
// and, once records are listed, their amounts too; before the first content the list is empty.
QStringList InviteCodePage::statTexts() const
{
    QStringList out;
    if (!m_content) return out;
    for (ThemedLabel *l : m_content->findChildren<ThemedLabel *>(QStringLiteral("statValue"))) out << l->text();
    return out;
}

// Builds a whole new content tree from m_invite and m_user and swaps it in at the end. m_invite
// must be filled, as it is read without a test; without m_user the account card is left out.
void InviteCodePage::rebuildContent()
{
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(12, 12, 12, 16);
    col->setSpacing(12);
    // The old buttons go away with the old content. Without m_user no new ones are made, and
    // refreshButtons relies on null to skip them.
    m_transfer = nullptr;
    m_withdraw = nullptr;

    if (m_user) {
        QVBoxLayout *acol = nullptr;
        QWidget *account = inviteCard(acol);
        acol->addLayout(inviteHeading(IconGlyph::wallet, appLocalizations().accountInfo()));
        auto *tiles = new QHBoxLayout;
        tiles->addWidget(inviteTile(IconGlyph::wallet, appLocalizations().balance(), money::format(m_user->balance),
                                    [](const color::ColorScheme &c) { return c.primary; }));
        tiles->addWidget(inviteTile(IconGlyph::people, appLocalizations().commissionBalance(),
                                    money::format(m_user->commissionBalance),
                                    [](const color::ColorScheme &c) { return c.secondary; }));
        acol->addLayout(tiles);
        m_transfer = new BusyButton(appLocalizations().transfer(), MaterialButton::Kind::outlined);
        m_transfer->setIconGlyph(IconGlyph::swap);
        m_withdraw = new BusyButton(appLocalizations().withdraw(), MaterialButton::Kind::filled);
        m_withdraw->setIconGlyph(IconGlyph::bank);
        // Rebuilt after each load; a keyboard user stays on the button.
        setRebuildKey(m_transfer, QStringLiteral("transfer"));
        setRebuildKey(m_withdraw, QStringLiteral("withdraw"));
        m_transfer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_withdraw->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        acol->addWidget(new WrappingPair(m_transfer, m_withdraw, true));
        connect(m_transfer, &QAbstractButton::clicked, this, [this] { detachTask(handleTransfer()); });
        connect(m_withdraw, &QAbstractButton::clicked, this, [this] { detachTask(handleWithdraw()); });
        col->addWidget(account);
    }

    // The statistics; a short list from the panel counts the rest as 0.
    const QList<qint64> stat = m_invite->stat;
    QVBoxLayout *scol = nullptr;
    QWidget *stats = inviteCard(scol);
    scol->addLayout(inviteHeading(IconGlyph::chart, appLocalizations().inviteStatistics()));
    auto *r1 = new QHBoxLayout;
    // The tiles do not follow the order of stat: 0 is the invite count, 1 the total commission, 2
    // the pending commission and 3 the rate. A stat of [5, 1200, 300, 10] gives 5 and 10% in this
    // row, and 1200 and 300, as money, in the next.
    r1->addWidget(inviteTile(IconGlyph::people, appLocalizations().inviteCount(), QString::number(invite::statAt(stat, 0)),
                             [](const color::ColorScheme &c) { return c.primary; }));
    r1->addWidget(inviteTile(IconGlyph::offer, appLocalizations().commissionRate(),
                             QString::number(invite::statAt(stat, 3)) + QStringLiteral("%"),
                             [](const color::ColorScheme &c) { return c.secondary; }));
    scol->addLayout(r1);
    auto *r2 = new QHBoxLayout;
    r2->addWidget(inviteTile(IconGlyph::wallet, appLocalizations().totalCommission(), money::format(invite::statAt(stat, 1)),
                             [](const color::ColorScheme &c) { return c.tertiary; }));
    r2->addWidget(inviteTile(IconGlyph::pending, appLocalizations().pendingCommission(),
                             money::format(invite::statAt(stat, 2)), [](const color::ColorScheme &c) { return c.error; }));
    scol->addLayout(r2);
    col->addWidget(stats);

    // The two tabs.
    QVBoxLayout *tcol = nullptr;
    QWidget *tabsCard = inviteCard(tcol);
    // Read from the old strip before m_tabs is replaced, so a reload keeps the user on the same
    // tab; the first build starts at 0.
    const int index = m_tabs ? m_tabs->currentIndex() : 0;
    m_tabs = new TabStrip({{IconGlyph::qrCode, appLocalizations().inviteCodeList()},
                           {IconGlyph::receipt, appLocalizations().commissionRecords()}},
                          kInviteTabHeight);
    tcol->addWidget(m_tabs);
    m_tabPages = new QStackedWidget;
    m_tabPages->setFixedHeight(kInviteTabContent);
    // Empty pages hold positions 0 and 1, so that rebuildCodes and rebuildRecords can later
    // replace each by its index, in either order.
    m_tabPages->addWidget(new QWidget);
    m_tabPages->addWidget(new QWidget);
    tcol->addWidget(m_tabPages);
    col->addWidget(tabsCard);
    col->addStretch(1);
    // The in-flight count keeps quick switching between the tabs from starting a second load while
    // the first still runs.
    connect(m_tabs, &TabStrip::currentChanged, this, [this](int i) {
        m_tabPages->setCurrentIndex(i);
        // Records load on the first visit, and again on a visit after a failure.
        if (i == 1 && !m_records && m_recordsInFlight == 0) detachTask(fetchCommissionRecords());
    });
    m_tabs->setCurrentIndex(index);
    // Set here as well, so that strip and pages agree without relying on currentChanged.
    m_tabPages->setCurrentIndex(index);

    // The page stays where the user had scrolled it (to the create button,
    // say), not back at its top.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The scroll area deletes its old content here, along with the old tabs, pages and buttons.
    // Whatever is wanted from them, such as the tab index, has to be read before this line.
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    m_content = content;
    // The tab pages are filled only now, through the same methods that later refresh each tab
    // alone.
    rebuildCodes();
    rebuildRecords();
    // The new transfer and withdraw buttons know neither the balance nor a running action until
    // this call.
    refreshButtons();
}

// Replaces the codes tab only. It does nothing until there are both tab pages to put it in and
// codes to show.
void InviteCodePage::rebuildCodes()
{
    if (!m_tabPages || !m_invite) return;
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 8, 0, 0);
    auto *head = inviteHeading(IconGlyph::link, appLocalizations().inviteCodeList() + QStringLiteral(" (")
                                                    + QString::number(m_invite->codes.size()) + QStringLiteral(")"));
    // At the limit no button is made, and refreshButtons must then find null rather than the
    // button of the replaced page.
    m_create = nullptr;
    if (m_invite->codes.size() < kMaxCodes) {
        m_create = new BusyButton(appLocalizations().createInviteCode(), MaterialButton::Kind::filled);
        m_create->setIconGlyph(IconGlyph::add);
        m_create->setAllowed(!m_loading);
        setRebuildKey(m_create, QStringLiteral("createInviteCode"));
        connect(m_create, &QAbstractButton::clicked, this, [this] { detachTask(createInviteCode()); });
        col->addWidget(new WrappingPair(headingWidget(head), m_create, false));
    } else {
        col->addLayout(head);
    }
    if (m_invite->codes.isEmpty()) {
        col->addWidget(centredNote(IconGlyph::searchOff, appLocalizations().noInviteCode()), 1);
    } else {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scrollsWithKeyboard(scroll);
        scroll->setAccessibleName(appLocalizations().inviteCodeList());
        scroll->viewport()->setAutoFillBackground(false);
        auto *list = new QWidget;
        auto *lcol = new QVBoxLayout(list);
        lcol->setContentsMargins(0, 0, 0, 0);
        lcol->setSpacing(8);
        for (const InviteCode &c : m_invite->codes) lcol->addWidget(new CodeRow(c, this));
        // The stretch takes the spare height, so a few rows stay together at the top.
        lcol->addStretch(1);
        scroll->setWidget(list);
        col->addWidget(scroll, 1);
    }
    replaceStackedPage(m_tabPages, 0, page);
}

// Shows the first state that applies: loading, error, list, empty note. Earlier records are thus
// hidden while a reload runs and after it fails. Before the first load none of the first three
// applies, so the tab starts with the empty note.
void InviteCodePage::rebuildRecords()
{
    if (!m_tabPages) return;
    QWidget *page = nullptr;
    if (m_recordsInFlight > 0) {
        page = new QWidget;
        auto *col = new QVBoxLayout(page);
        col->addWidget(new CommonCircleLoading, 0, Qt::AlignCenter);
    } else if (m_recordsError) {
        page = new QWidget;
        auto *col = new QVBoxLayout(page);
        col->addStretch(1);
        auto *text = new ThemedLabel(*m_recordsError, [](const TextTheme &t) { return t.bodyMedium; },
                                     [](const color::ColorScheme &c) { return c.error; });
        text->setAlignment(Qt::AlignCenter);
        col->addWidget(text);
        auto *retry = new MaterialButton(appLocalizations().retry(), MaterialButton::Kind::filled);
        retry->setIconGlyph(IconGlyph::refresh);
        retry->setAccessibleName(retry->text());
        connect(retry, &QAbstractButton::clicked, this, [this] { detachTask(fetchCommissionRecords()); });
        col->addWidget(retry, 0, Qt::AlignHCenter);
        col->addStretch(1);
    } else if (m_records && !m_records->data.isEmpty()) {
        page = new QWidget;
        auto *col = new QVBoxLayout(page);
        col->setContentsMargins(0, 8, 0, 0);
        col->addLayout(inviteHeading(IconGlyph::receipt, appLocalizations().commissionRecords() + QStringLiteral(" (")
                                                             + QString::number(m_records->data.size())
                                                             + QStringLiteral(")")));
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scrollsWithKeyboard(scroll);
        scroll->setAccessibleName(appLocalizations().commissionRecords());
        scroll->viewport()->setAutoFillBackground(false);
        auto *list = new QWidget;
        auto *lcol = new QVBoxLayout(list);
        lcol->setContentsMargins(0, 0, 0, 0);
        lcol->setSpacing(8);
        for (const CommissionRecord &r : m_records->data) {
            auto *row = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainerHighest; }, 12);
            auto *rcol = new QVBoxLayout(row);
            rcol->setContentsMargins(12, 8, 12, 8);
            auto *time = new QHBoxLayout;
            time->addWidget(new GlyphLabel(IconGlyph::schedule, 14, [](const color::ColorScheme &c) { return c.onSurfaceVariant; }));
            time->addWidget(new ThemedLabel(invite::inviteTime(r.createdAt), [](const TextTheme &t) { return t.bodySmall; }), 1);
            rcol->addLayout(time);
            auto *tiles = new QHBoxLayout;
            tiles->addWidget(inviteTile(IconGlyph::receipt, appLocalizations().orderAmount(), money::format(r.orderAmount),
                                        [](const color::ColorScheme &c) { return c.secondary; }));
            tiles->addWidget(inviteTile(IconGlyph::wallet, appLocalizations().commissionAmount(), money::format(r.getAmount),
                                        [](const color::ColorScheme &c) { return c.primary; }));
            rcol->addLayout(tiles);
            lcol->addWidget(row);
        }
        lcol->addStretch(1);
        scroll->setWidget(list);
        col->addWidget(scroll, 1);
    } else {
        page = centredNote(IconGlyph::receipt, appLocalizations().noCommissionRecords());
    }
    replaceStackedPage(m_tabPages, 1, page);
}

// Sets the state of whichever buttons exist. The busy flags belong to the page, not to the
// buttons, so when a reload rebuilds the content while the transfer dialog is open, the new
// Transfer button becomes busy again here.
void InviteCodePage::refreshButtons()
{
    // Without user info, or with a commission balance of 0, there is nothing to move and both
    // buttons are disallowed.
    const bool canMove = m_user && m_user->commissionBalance != 0;
    if (m_transfer) {
        m_transfer->setAllowed(canMove);
        m_transfer->setBusy(m_transferBusy);
    }
    if (m_withdraw) {
        m_withdraw->setAllowed(canMove);
        m_withdraw->setBusy(m_withdrawBusy);
    }
    if (m_create) m_create->setAllowed(!m_loading);
}

// Creates a code and then reloads everything, since the reply is used only to tell success from
// failure and the new code reaches the list through fetchData.
QCoro::Task<> InviteCodePage::createInviteCode()
{
    const qint64 now = TimerSource::current().monotonicMs();
    // For a create accepted at 10000 ms, a press at 12000 is refused with a notice and one at
    // 13000 passes. A refused press does not move the stored time, so repeated pressing does not
    // extend the wait.
    if (m_lastCreateMs && now - *m_lastCreateMs < kCreateGuardMs) {
        commerceui::notify(this, appLocalizations().createInviteCodeBusy());
        co_return;
    }
    // Stored before the request, so the guard also covers the time it runs and attempts that fail.
    m_lastCreateMs = now;
    QPointer<InviteCodePage> self(this);
    m_loading = true;
    m_error.reset();
    refreshView();
    const VoidResult created = co_await apiService().createInviteCode();
    if (!self) co_return;
    if (created.isError()) {
        m_error = created.message;
        m_loading = false;
        refreshView();
        commerceui::notify(this, commerce::failureText(appLocalizations().createInviteCodeFailed(), created.message));
        co_return;
    }
    // m_loading is still true here; fetchData sets it again and clears it when it ends, so the
    // create button stays disallowed from the press to the end of the reload.
    co_await fetchData();
    if (self) commerceui::notify(this, appLocalizations().createInviteCodeSuccess());
}

// Whether a config is loaded is passed apart from the link, since configuredInviteLink gives an
// empty string in both cases. When copyText returns nothing the clipboard keeps what it had and
// the user gets the reason.
void InviteCodePage::copyInviteCode(const QString &code)
{
    const std::optional<QString> text =
        invite::copyText(configService().currentConfig().has_value(), configuredInviteLink(), code);
    if (!text) {
        commerceui::notify(this, commerce::failureText(appLocalizations().copyInviteCodeFailed(),
                                                       appLocalizations().cannotGetConfigError()));
        return;
    }
    QGuiApplication::clipboard()->setText(*text);
    commerceui::notify(this, appLocalizations().copyInviteCodeSuccess());
}

// Unlike copying, this opens without asking whether a config is loaded: inviteLink then gets an
// empty configured link, with the API base address beside it.
InviteQrDialog *InviteCodePage::showQrCode(const QString &code)
{
    const QString link = invite::inviteLink(configuredInviteLink(), ConfigService::apiBaseUrl(), code);
    auto *dialog = new InviteQrDialog(code, link);
    showCommonDialog(this, dialog);
    return dialog;
}

// Holds the time guard and the busy flag around withdrawFlow. The flow can end at several points,
// and clearing the flag here covers them all.
QCoro::Task<> InviteCodePage::handleWithdraw()
{
    const qint64 now = TimerSource::current().monotonicMs();
    if (m_lastWithdrawMs && now - *m_lastWithdrawMs < kCommissionGuardMs) {
        commerceui::notify(this, appLocalizations().operationTooFrequent());
        co_return;
    }
    // The time test comes first, so a press 500 ms after the last one gets the notice, while one 5
    // s later with the dialog still open ends here without a word.
    if (m_withdrawBusy) co_return;
    m_lastWithdrawMs = now;
    QPointer<InviteCodePage> self(this);
    m_withdrawBusy = true;
    refreshButtons();
    co_await withdrawFlow();
    if (!self) co_return;
    m_withdrawBusy = false;
    refreshButtons();
}

// Asks for the withdrawal methods first and opens the dialog only when there is at least one.
QCoro::Task<> InviteCodePage::withdrawFlow()
{
    QPointer<InviteCodePage> self(this);
    const Result<QJsonObject> config = co_await apiService().fetchWithdrawConfig();
    if (!self) co_return;
    // Missing data becomes a null value, which is not an array, so the test below catches a failed
    // request, an empty reply and a field of the wrong type alike.
    const QJsonValue methods = config.data ? config.data->value(QLatin1String("withdraw_methods")) : QJsonValue();
    if (config.isError() || !methods.isArray()) {
        // When the request itself went well there is no error message, so the name of the unusable
        // field is given as the reason.
        const QString why = config.isError() ? config.message : QStringLiteral("withdraw_methods");
        commerceui::notify(this, commerce::failureText(appLocalizations().getWithdrawConfigFailed(), why));
        co_return;
    }
    QStringList list;
    for (const QJsonValue &m : methods.toArray()) list << paneljson::safeString(m);
    if (list.isEmpty()) {
        commerceui::notify(this, appLocalizations().disableWithdraw());
        co_return;
    }
    // The callback holds the guarded pointer, so it does nothing once the page is gone; otherwise
    // it reloads the codes and the balance. Without user info the dialog gets a balance of 0.
    auto *dialog = new WithdrawDialog(list, m_user ? m_user->commissionBalance : 0, [self] {
        if (self) detachTask(self->fetchData());
    });
    const RouteResult closed = showCommonDialog(this, dialog);
    // Waiting for the dialog to close keeps this flow, and with it the busy state set by
    // handleWithdraw, going for as long as the dialog is open.
    co_await closed;
}

// Works like handleWithdraw but with its own time and busy flag, so a recent or running withdrawal
// does not hold up a transfer.
QCoro::Task<> InviteCodePage::handleTransfer()
{
    const qint64 now = TimerSource::current().monotonicMs();
    if (m_lastTransferMs && now - *m_lastTransferMs < kCommissionGuardMs) {
        commerceui::notify(this, appLocalizations().operationTooFrequent());
        co_return;
    }
    if (m_transferBusy) co_return;
    m_lastTransferMs = now;
    QPointer<InviteCodePage> self(this);
    m_transferBusy = true;
    refreshButtons();
    co_await transferFlow();
    if (!self) co_return;
    m_transferBusy = false;
    refreshButtons();
}

// Needs no request beforehand, so the dialog opens at once; it ends when the dialog closes, which
// lets handleTransfer clear the busy state.
QCoro::Task<> InviteCodePage::transferFlow()
{
    QPointer<InviteCodePage> self(this);
    auto *dialog = new TransferDialog(m_user ? m_user->commissionBalance : 0, [self] {
        if (self) detachTask(self->fetchData());
    });
    const RouteResult closed = showCommonDialog(this, dialog);
    co_await closed;
}

void InviteCodePage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
}

// --- InviteQrDialog ---------------------------------------------------------------

InviteQrDialog::InviteQrDialog(const QString &code, const QString &link, QWidget *parent)
    : QWidget(parent), m_code(code), m_link(link)
{
    setFixedWidth(kQrDialogWidth);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *frame = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainerHigh; }, 24);
    root->addWidget(frame);
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(20, 20, 20, 16);
    col->setSpacing(12);
    auto *title = new ThemedLabel(appLocalizations().qrcode(), [](const TextTheme &t) { return t.headlineSmall; });
    accessible::markTitle(title);
    col->addWidget(title);
    // The box has the same fill as the background given to the QR code below, in both themes, so
    // code and padding look like one surface on screen and in the saved picture.
    auto *box = new TintBox([](const color::ColorScheme &c) { return c.dark ? c.surfaceContainerHighest : QColor(Qt::white); }, 12);
    box->setBorder([](const color::ColorScheme &c) {
        QColor o = c.outline;
        o.setAlphaF(0.2f);
        return o;
    });
    box->setFixedSize(kQrBoxSide, kQrBoxSide);
    auto *bcol = new QVBoxLayout(box);
    bcol->setContentsMargins(kQrBoxPadding, kQrBoxPadding, kQrBoxPadding, kQrBoxPadding);
    auto *qr = new QrCodeView(link);
    qr->setColors(std::nullopt, std::nullopt);
    // The code takes fixed colours rather than roles, so they are set anew at each theme change.
    // With qr as the context object the connection ends when the view is destroyed.
    connect(&Theme::instance(), &Theme::changed, qr, [qr] {
        const ThemeData &t = Theme::of(qr);
        qr->setColors(t.isDark() ? QColor(Qt::white) : QColor(Qt::black),
                      t.isDark() ? t.colors.surfaceContainerHighest : QColor(Qt::white));
    });
    const ThemeData &t = Theme::of(this);
    // The signal reports only later changes, so the colours of the current theme are set here
    // once.
    qr->setColors(t.isDark() ? QColor(Qt::white) : QColor(Qt::black),
                  t.isDark() ? t.colors.surfaceContainerHighest : QColor(Qt::white));
    bcol->addWidget(qr);
    // Kept for capturePng, which draws this box alone, without the title, hint and buttons.
    m_box = box;
    col->addWidget(box, 0, Qt::AlignHCenter);
    auto *hint = new ThemedLabel(QStringLiteral("扫描二维码或保存图片分享给好友"), [](const TextTheme &tt) { return tt.bodySmall; },
                                 [](const color::ColorScheme &c) { return c.onSurfaceVariant; });
    hint->setAlignment(Qt::AlignCenter);
    col->addWidget(hint);
    auto *cancel = new MaterialButton(appLocalizations().cancel(), MaterialButton::Kind::text);
    cancel->setAccessibleName(cancel->text());
    m_save = new MaterialButton(appLocalizations().save(), MaterialButton::Kind::filled);
    m_save->setIconGlyph(IconGlyph::save);
    m_save->setAccessibleName(m_save->text());
    col->addWidget(new WrapRow({cancel, m_save}, WrapRow::Align::end));
    connect(cancel, &QAbstractButton::clicked, this, [this] { OverlayRoute::closeFrom(this); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { detachTask(save()); });
}

// Draws the box at three times its size, so 232 by 232 becomes an image of 696 by 696 pixels, and
// returns it as PNG data.
QByteArray InviteQrDialog::capturePng() const
{
    const QSize size = m_box->size() * kQrCaptureRatio;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Lets render work in logical coordinates; without it the box would cover only the top left
    // 232 by 232 pixels of the image.
    image.setDevicePixelRatio(kQrCaptureRatio);
    // A new QImage holds undefined pixels. Clearing it keeps the area outside the rounded corners
    // transparent, and DrawChildren alone, without the window background flag, leaves it so.
    image.fill(Qt::transparent);
    m_box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QCoro::Task<> InviteQrDialog::save()
{
    QPointer<InviteQrDialog> self(this);
    co_await sleepFor(kQrSaveDelayMs);
    // The dialog can be closed during the wait, and capturePng reads m_box.
    if (!self) co_return;
    const QByteArray png = capturePng();
    // Without image data the save ends here: no picker, no notice, and the dialog stays open.
    if (png.isEmpty()) co_return;
    const platform::SavedFile saved = co_await platform::picker().saveFile(invite::qrFileName(m_code), png);
    if (!self) co_return;
    // The notices go to the window rather than the dialog, because the dialog closes right after
    // them.
    QWidget *context = self->window();
    // Three outcomes: written, cancelled by the user, or failed, and only the last adds the path
    // and the reason.
    if (saved.written())
        commerceui::notify(context, appLocalizations().save() + QStringLiteral("成功"));
    else if (saved.cancelled())
        commerceui::notify(context, appLocalizations().save() + QStringLiteral("失败"));
    else
        commerceui::notify(context, appLocalizations().save() + QStringLiteral("失败: ")
                                        + appLocalizations().saveFileFailed(saved.path, saved.failure));
    // Closes the dialog after each of the three outcomes, and comes last because the dialog should
    // not be used after it.
    OverlayRoute::closeFrom(self);
}

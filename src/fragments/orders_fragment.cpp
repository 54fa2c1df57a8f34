/*
 * Loads the user's orders from the panel and shows them as a scrolling column of cards, from which
 * a payment, a cancellation or a copy of the trade number starts. fetchOrders fills m_orders,
 * rebuildList turns them into widgets, and refreshView hands m_loading, m_error and whether orders
 * exist to the page state. Apart from the busy mark on a Cancel button, cards are replaced and not
 * updated, so what must outlive a card is kept in the fragment: m_cancelBusy goes by trade number
 * and buildCard reads it back. The coroutines may resume after the fragment is deleted, so they
 * check a QPointer before touching a member again.
 */
#include "fragments/orders_fragment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/commerce_rules.h"
#include "common/invite_rules.h"
#include "common/money.h"
#include "common/panel/api_service.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "pages/payment_page.h"
#include "widgets/animated_boxes.h"
#include "widgets/commerce_ui.h"
#include "widgets/page_stack.h"
#include "widgets/panel_page_state.h"
#include "widgets/scaffold.h"
#include "widgets/refresh_action.h"
#include "widgets/scroll_behavior.h"
#include "widgets/accessible.h"

namespace {

// How long handleRefresh keeps m_refreshing set after its fetch has ended; a press within that
// time starts no new fetch.
constexpr int kOrdersRefreshHoldMs = 500;
constexpr int kOrderCardElevation = 2;
// The copied trade number is told briefly.
constexpr qint64 kCopiedNoticeMs = 1000;

struct StatusLook {
    IconGlyph icon;
    QColor accent;
    QColor band;
};

// Takes the colour by value, so the scheme's own entry keeps its alpha. The alpha is replaced, not
// multiplied: 0.5 gives half opacity whatever the colour had before.
QColor orderAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// A status outside 0 to 4 falls to the error colours, so a number this table does not know still
// gets a look. The colours depend on the scheme passed in and are asked for again at painting,
// which lets a theme change show without a new card.
StatusLook statusLook(qint64 status, const color::ColorScheme &c)
{
    switch (status) {
    case 0: return {IconGlyph::pending, c.tertiary, orderAlpha(c.tertiaryContainer, 0.5)};
    case 1: return {IconGlyph::sync, c.primary, orderAlpha(c.secondaryContainer, 0.5)};
    case 2: return {IconGlyph::cancel, c.onSurfaceVariant, c.surfaceContainerHighest};
    case 3: return {IconGlyph::checkCircle, c.primary, orderAlpha(c.primaryContainer, 0.5)};
    case 4: return {IconGlyph::sync, c.onSurfaceVariant, orderAlpha(c.secondaryContainer, 0.5)};
    default: return {IconGlyph::sync, c.error, orderAlpha(c.errorContainer, 0.5)};
    }
}

// The status chip: its text in the accent colour on the accent at 15 %.
// Painted, so it tells a screen reader its text itself.
class StatusChip : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    StatusChip(qint64 status, QWidget *parent) : QWidget(parent), m_status(status)
    {
        setFixedHeight(24);
    }
    // Looked up at each call, so the painted text, the width in sizeHint and what a screen reader
    // hears come from the same source.
    QString text() const { return AppLocalizations::lookup(commerce::statusKey(m_status)); }
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return text(); }
    bool activate() override { return false; }
    QSize sizeHint() const override
    {
        return {QFontMetrics(Theme::text(this).labelSmall.font()).horizontalAdvance(text()) + 20, 24};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const StatusLook look = statusLook(m_status, Theme::colors(this));
        p.setPen(Qt::NoPen);
        p.setBrush(orderAlpha(look.accent, 0.15));
        // The radius of 12 is half the fixed height of 24, which makes both ends full half
        // circles.
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        p.setPen(look.accent);
        p.setFont(Theme::text(this).labelSmall.toBold().font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    qint64 m_status;
};

// The header band of a card in its status colour.
class StatusBand : public QWidget {
public:
    StatusBand(qint64 status, QWidget *parent = nullptr) : QWidget(parent), m_status(status) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(statusLook(m_status, Theme::colors(this)).band);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        // The lower half is covered by a plain rectangle, which squares the bottom corners where
        // the band meets the card's body and leaves the top ones round. The two shapes are united
        // before painting because most bands are half transparent: painted one after the other,
        // they would show a darker lower half.
        QPainterPath bottom;
        bottom.addRect(QRectF(0, height() / 2.0, width(), height() / 2.0));
        p.drawPath(path.united(bottom));
    }

private:
    qint64 m_status;
};

// The trade-number row: a tap anywhere on it copies the number.
class TradeNoRow : public QAbstractButton {
public:
    TradeNoRow(const QString &tradeNo, QWidget *parent) : QAbstractButton(parent)
    {
        // The button's text is the bare number; paintEvent puts the label before it. The
        // accessible name is fixed here, which is enough because a language change builds new
        // cards.
        setText(tradeNo);
        setObjectName(QStringLiteral("tradeNo"));
        // Said as what a press does, as the invite codes' copy buttons are.
        setAccessibleName(appLocalizations().copy() + QLatin1Char(' ') + appLocalizations().tradeNo() + QStringLiteral(": ")
                          + tradeNo);
        // With focus from Tab, QAbstractButton turns the space bar into a click, so the number can
        // be copied without a mouse.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(28);
    }
    QSize sizeHint() const override { return {200, 28}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const color::ColorScheme &c = Theme::colors(this);
        icons::paint(p, IconGlyph::receipt, QRectF(0, 6, 16, 16), c.onSurfaceVariant);
        const QFont f = Theme::text(this).bodyMedium.font();
        p.setFont(f);
        p.setPen(c.onSurface);
        const QString line = appLocalizations().tradeNo() + QStringLiteral(": ") + text();
        // The text starts 6 pixels after the 16 pixel icon and ends 6 pixels before the copy icon.
        // At a width of 200 it runs from 22 to 174 and the copy icon starts at 180. Only the drawn
        // line is shortened; the copied number stays whole.
        p.drawText(QRect(22, 0, width() - 48, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(line, Qt::ElideRight, width() - 48));
        icons::paint(p, IconGlyph::copy, QRectF(width() - 20, 6, 16, 16), c.primary);
        if (hasFocus()) accessible::paintFocusRing(p, this, QRectF(rect()), 6);
    }
};

// The labels have no parent until the row joins a layout that belongs to a widget, so the caller
// must add the returned row to one. The text takes the stretch, which pushes anything added later,
// such as the amount in buildCard, to the right end.
QHBoxLayout *iconLine(IconGlyph glyph, const QString &text)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new GlyphLabel(glyph, 16, [](const color::ColorScheme &c) { return c.onSurfaceVariant; }));
    row->addWidget(new ThemedLabel(text, [](const TextTheme &t) { return t.bodyMedium; },
                                   [](const color::ColorScheme &c) { return c.onSurfaceVariant; }),
                   1);
    return row;
}

} // namespace

OrdersFragment::OrdersFragment(QWidget *parent) : QWidget(parent)
{
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(m_scroll);
    m_state = new PanelPageState(m_scroll, l10n::textOf(&AppLocalizations::noOrderRecord));
    m_state->setRetry([this] { detachTask(fetchOrders()); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_state);

    // m_list is null until a fetch has succeeded; before that there are no cards to translate and
    // only the scroll area gets its name.
    l10n::applyTexts(this, [this] {
        m_scroll->setAccessibleName(appLocalizations().orders());
        // The cards' labels, periods and times.
        if (m_list) rebuildList();
    });
    refreshView();
    detachTask(fetchOrders());
}

OrdersFragment::~OrdersFragment()
{
    m_cancelBusy.clear();
}

// The returned scaffold has no parent, so the caller must take it over.
QWidget *OrdersFragment::buildPage()
{
    auto *orders = new OrdersFragment;
    auto *refresh = new RefreshAction(RefreshAction::whileAlive(orders, [orders] { return orders->handleRefresh(); }));
    CommonScaffold::Config config;
    config.title = l10n::textOf(&AppLocalizations::orders);
    config.actions = {refresh};
    return new CommonScaffold(orders, config);
}

QString OrdersFragment::errorText() const
{
    return m_error ? commerce::failureText(appLocalizations().failedGetOrderInfo(), *m_error) : QString();
}

// The error goes in as a function, not as a finished string, so its text can be asked for again in
// another language. A failed fetch leaves m_orders alone, so an error and existing orders can be
// passed together.
void OrdersFragment::refreshView()
{
    m_state->showFor(m_loading, m_error ? std::function<QString()>([this] { return errorText(); }) : nullptr,
                     !m_orders.isEmpty());
}

QCoro::Task<> OrdersFragment::fetchOrders()
{
    QPointer<OrdersFragment> self(this);
    m_loading = true;
    m_error.reset();
    refreshView();
    const Result<OrderResponse> reply = co_await apiService().fetchOrders();
    // The fragment may have been closed while the request ran; even m_loading must not be written
    // then.
    if (!self) co_return;
    m_loading = false;
    // A reply without data counts as failed too. What marks the failure is that m_error holds a
    // value, so an empty message still does.
    if (reply.isError() || !reply.data) {
        m_error = reply.message;
    } else {
        m_orders = reply.data->data;
        rebuildList();
    }
    refreshView();
}

QCoro::Task<> OrdersFragment::handleRefresh()
{
    // Guards this path only: Retry and a finished cancellation call fetchOrders directly.
    if (m_refreshing) co_return;
    QPointer<OrdersFragment> self(this);
    m_refreshing = true;
    co_await fetchOrders();
    if (!self) co_return;
    co_await sleepFor(kOrdersRefreshHoldMs);
    if (self) m_refreshing = false;
}

void OrdersFragment::rebuildList()
{
    auto *list = new QWidget;
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(12, 12, 12, 24);
    col->setSpacing(10);
    for (const Order &o : m_orders) col->addWidget(buildCard(o));
    col->addStretch(1);
    // QScrollArea deletes its previous widget here, and all old cards with it, so a card pointer
    // must not be kept across a rebuild. The layout is already set on the new list, as setWidget
    // requires.
    m_scroll->setWidget(list);
    m_list = list;
}

QWidget *OrdersFragment::buildCard(const Order &order)
{
    auto *card = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainerLow; }, 12);
    card->setElevation(kOrderCardElevation);
    // card() finds the card by this property.
    card->setProperty("tradeNo", order.tradeNo);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 12);
    col->setSpacing(8);

    const qint64 status = order.status;
    auto *band = new StatusBand(status);
    auto *brow = new QHBoxLayout(band);
    brow->setContentsMargins(14, 10, 14, 10);
    brow->addWidget(new GlyphLabel(statusLook(status, Theme::colors(this)).icon, 20,
                                   [status](const color::ColorScheme &c) { return statusLook(status, c).accent; }));
    auto *name = new ThemedLabel(order.plan.name, [](const TextTheme &t) { return t.titleSmall.toBold(); });
    name->setWordWrap(false);
    // An explicit minimum replaces the label's own minimum in the layout, so a long plan name is
    // squeezed to as little as 40 pixels instead of widening the card.
    name->setMinimumWidth(40);
    brow->addWidget(name, 1);
    brow->addWidget(new StatusChip(status, band));
    col->addWidget(band);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(14, 0, 14, 0);
    body->setSpacing(6);
    auto *periodRow = iconLine(IconGlyph::calendar, AppLocalizations::lookup(commerce::periodKey(order.period)));
    periodRow->addWidget(new ThemedLabel(money::format(order.totalAmount),
                                         [](const TextTheme &t) { return t.titleLarge.toBold(); },
                                         [](const color::ColorScheme &c) { return c.primary; }));
    body->addLayout(periodRow);
    auto *trade = new TradeNoRow(order.tradeNo, card);
    // Copied for the handlers below, since the order refers into m_orders, which the next fetch
    // replaces.
    const QString tradeNo = order.tradeNo;
    connect(trade, &QAbstractButton::clicked, this, [this, tradeNo] { copyTradeNo(tradeNo); });
    body->addWidget(trade);
    body->addLayout(iconLine(IconGlyph::schedule, appLocalizations().createTime() + invite::orderTime(order.createdAt)));
    if (order.paidAt)
        body->addLayout(iconLine(IconGlyph::payment, appLocalizations().paidTime() + invite::orderTime(*order.paidAt)));
    if (status == 0) {
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        auto *cancel = new BusyButton(appLocalizations().cancel(), MaterialButton::Kind::outlined);
        cancel->setObjectName(QStringLiteral("cancel"));
        cancel->setIconGlyph(IconGlyph::cancel);
        // A rebuild during a running cancellation, for example on a language change, would
        // otherwise show an idle button. A number not in the hash reads as false.
        cancel->setBusy(m_cancelBusy.value(tradeNo));
        auto *pay = new MaterialButton(appLocalizations().pay(), MaterialButton::Kind::filled);
        pay->setObjectName(QStringLiteral("pay"));
        pay->setIconGlyph(IconGlyph::payment);
        pay->setAccessibleName(pay->text());
        actions->addWidget(cancel);
        actions->addWidget(pay);
        body->addLayout(actions);
        connect(cancel, &QAbstractButton::clicked, this, [this, tradeNo] { detachTask(cancelOrder(tradeNo)); });
        const Order copy = order;
        connect(pay, &QAbstractButton::clicked, this, [this, copy] { payOrder(copy); });
    }
    // Only now do the labels and buttons inside body get the card as their parent.
    col->addLayout(body);
    return card;
}

// Null before the first successful fetch or for an unknown number. The pointer holds only until
// the next rebuildList.
QWidget *OrdersFragment::card(const QString &tradeNo) const
{
    if (!m_list) return nullptr;
    for (QWidget *w : m_list->findChildren<TintBox *>())
        if (w->property("tradeNo").toString() == tradeNo) return w;
    return nullptr;
}

void OrdersFragment::payOrder(const Order &order)
{
    BaseNavigator::push(this, new PaymentPage(order.tradeNo, std::nullopt, commerce::orderOriginalPrice(order),
                                              order.totalAmount));
}

void OrdersFragment::copyTradeNo(const QString &tradeNo)
{
    QGuiApplication::clipboard()->setText(tradeNo);
    commerceui::notify(this, appLocalizations().copyTradeNo(), kCopiedNoticeMs);
}

// The number is taken by value so that it lives in the coroutine's frame: the handler that passed
// it goes away with its card, which may happen before the reply comes.
QCoro::Task<> OrdersFragment::cancelOrder(QString tradeNo)
{
    if (m_cancelBusy.value(tradeNo)) co_return;
    QPointer<OrdersFragment> self(this);
    // Looks the button up at each call, since a rebuild may have replaced the card, and does
    // nothing to it if the order no longer has one. Removing the key, not storing false, keeps
    // only running cancellations in the hash.
    auto setBusy = [this, tradeNo](bool busy) {
        if (busy)
            m_cancelBusy.insert(tradeNo, true);
        else
            m_cancelBusy.remove(tradeNo);
        if (QWidget *c = card(tradeNo))
            if (auto *b = c->findChild<BusyButton *>(QStringLiteral("cancel"))) b->setBusy(busy);
    };
    setBusy(true);
    const Result<bool> reply = co_await apiService().cancelOrder(tradeNo);
    if (!self) co_return;
    // Cleared before the reply is judged, so every outcome below frees the button.
    setBusy(false);
    if (reply.isError() || !reply.data) {
        commerceui::notify(this, commerce::failureText(appLocalizations().orderCancelFailed(), reply.message));
        co_return;
    }
    // The request went through but the panel answered no; there is no reason to show, only the
    // plain failure text.
    if (!*reply.data) {
        commerceui::notify(this, appLocalizations().orderCancelFailed());
        co_return;
    }
    // The list gives way to the spinner first: the focus moves there from
    // the Cancel pressed before the notice is told, not over it.
    detachTask(fetchOrders());
    commerceui::notify(this, appLocalizations().orderCancelSuccess());
}

#include "orders_fragment.moc"

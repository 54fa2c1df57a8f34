/*
 * Shows an order's price summary and payment methods, submits the chosen method, then finishes
 * directly, shows a QR code or hands an address to the browser. Order detail and methods load side
 * by side; changes to them, to m_loading or to m_error end in refreshView, which rebuilds the
 * content from the members instead of patching widgets. The payment dialog calls back into the
 * page to check the status, cancel the order or report success. Coroutines that use the page after
 * a wait check a QPointer first, since the page can be destroyed meanwhile.
 */
#include "pages/payment_page.h"

#include <limits>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "common/async.h"
#include "common/bounded.h"
#include "common/commerce_rules.h"
#include "common/money.h"
#include "common/network_image_cache.h"
#include "common/panel/api_service.h"
#include "common/safe_url.h"
#include "common/timer_source.h"
#include "controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "pages/payment_dialog.h"
#include "providers/payment.h"
#include "state.h"
#include "widgets/accessible.h"
#include "widgets/animated_boxes.h"
#include "widgets/back_guards.h"
#include "widgets/commerce_ui.h"
#include "widgets/overlay.h"
#include "widgets/panel_page_state.h"
#include "widgets/page_stack.h"
#include "widgets/scaffold.h"
#include "widgets/refresh_action.h"
#include "widgets/layout_items.h"
#include "widgets/scroll_behavior.h"

namespace {

// The page writes every amount without its sign: a row's own "-" or "+"
// says which way it goes, and a negative figure from the panel is not
// written as "--¥5.00".
QString amountText(qint64 cents)
{
    // The lowest qint64 has no positive counterpart, so qAbs would overflow on it; it is mapped to
    // the highest value instead. Any other amount just loses its sign: -500 is formatted as 500.
    return money::format(cents == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : qAbs(cents));
}

// Counted from m_lastRefreshMs, which refreshData sets only after a refresh without an error, so a
// failed refresh can be repeated at once.
constexpr qint64 kPaymentRefreshGuardMs = 1500;
// How long the page stays after a direct payment before it leaves. kSuccessMessageDelayMs starts
// only then, so the final notice comes about 1000 + 500 = 1500 ms after the payment.
constexpr int kDirectSuccessHoldMs = 1000;
constexpr int kSuccessMessageDelayMs = 500;
// The cancel callback returns true to the dialog before this delay ends, so the dialog has its
// answer before the page closes.
constexpr int kCloseAfterCancelMs = 300;

// Status 0 is the one handleBackPressed treats as still pending. A status without a case here gets
// the ordinary text colour, so an unknown number from the panel still shows legibly.
QColor statusColor(qint64 status, const color::ColorScheme &c)
{
    switch (status) {
    case 0: return c.primary;
    case 2: return QColor(0xFFF44336);
    case 3: return commerceui::successColor(c.dark);
    default: return c.onSurface;
    }
}

// One payment method: its picture (or a generic icon), name and fee line.
class MethodCard : public QAbstractButton {
    Q_OBJECT
public:
    // The card copies the method and receives its fee line ready made. It does not keep the
    // selection itself: a click leads to selectMethod, whose rebuild replaces the cards and passes
    // the new selected value to each.
    MethodCard(const PaymentMethod &method, QString feeLine, bool selected, QWidget *parent)
        : QAbstractButton(parent), m_method(method), m_fee(std::move(feeLine))
    {
        accessible::setChoice(this);
        setCheckable(true);
        setChecked(selected);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(method.name);
        // An empty fee line means a one-line card of 56 pixels; with a fee the card needs 68 for
        // the second line. sizeHint returns this minimum height, so both stay in step.
        setMinimumHeight(m_fee.isEmpty() ? 56 : 68);
        const QUrl url(method.icon.value_or(QString()));
        if (NetworkImageCache::isLoadable(url)) {
            // The picture may arrive long after the first paint. Until then, and also when the
            // address is not loadable or the load fails, m_picture stays null and paintEvent draws
            // the generic icon in its place.
            NetworkImageCache::instance().load(
                url, this,
                [this](const ImageLoad &load) {
                    if (!load.ok()) return;
                    m_picture = load.image;
                    update();
                },
                {}, QSize(64, 64));
        }
    }
    QSize sizeHint() const override { return {240, minimumHeight()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const color::ColorScheme &c = Theme::colors(this);
        const TextTheme &t = Theme::text(this);
        // A pen is centred on the outline, so the 2 pixel border of a chosen card reaches 1 pixel
        // outside this rectangle. The inset keeps that border from being cut off at the widget's
        // edge.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        QColor fill = c.surfaceContainerLow;
        if (isChecked()) {
            fill = c.primary;
            fill.setAlphaF(0.08f);
        }
        QColor faint = c.outlineVariant;
        p.setPen(isChecked() ? QPen(c.primary, 2) : QPen(faint, 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, 12, 12);
        if (hasFocus()) accessible::paintFocusRing(p, this, r.adjusted(2, 2, -2, -2), 10);
        const QRectF pic(14, (height() - 32) / 2.0, 32, 32);
        if (!m_picture.isNull())
            p.drawImage(pic, m_picture);
        else
            icons::paint(p, IconGlyph::payment, pic.adjusted(4, 4, -4, -4), c.primary);
        const int x = 58;
        // A chosen card gives up more room on the right for its check mark. At a width of 240 the
        // text runs from 58 to 200 and the mark begins at 206; without the mark the text may run
        // to 226.
        const int right = width() - (isChecked() ? 40 : 14);
        QFont name = t.titleSmall.toBold().font();
        const QFontMetrics nm(name);
        p.setFont(name);
        p.setPen(c.onSurface);
        // Without a fee line the name is centred vertically; with one it starts at 12, and the fee
        // follows 2 pixels below the name's font height.
        const int top = m_fee.isEmpty() ? (height() - nm.height()) / 2 : 12;
        p.drawText(QRect(x, top, right - x, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nm.elidedText(m_method.name, Qt::ElideRight, right - x));
        if (!m_fee.isEmpty()) {
            QFont small = t.bodySmall.font();
            p.setFont(small);
            p.setPen(c.onSurfaceVariant);
            p.drawText(QRect(x, top + nm.height() + 2, right - x, QFontMetrics(small).height()),
                       Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(small).elidedText(m_fee, Qt::ElideRight, right - x));
        }
        if (isChecked()) icons::paint(p, IconGlyph::checkCircle, QRectF(width() - 34, (height() - 22) / 2.0, 22, 22), c.primary);
    }

private:
    PaymentMethod m_method;
    QString m_fee;
    // Null until a load succeeds.
    QImage m_picture;
};

// An empty result means that no fee line is shown at all, and MethodCard picks its height by it. A
// method that has a fee line but yields no parts still gets the label, followed by the "not
// available" text.
QString feeLineOf(const PaymentMethod &m)
{
    if (!commerce::hasFeeLine(m)) return QString();
    const QStringList parts = commerce::handlingFeeParts(m);
    return appLocalizations().handlingAmount() + QStringLiteral(":")
           + (parts.isEmpty() ? appLocalizations().noAvailable() : parts.join(QStringLiteral(" + ")));
}

} // namespace

PaymentPage::PaymentPage(QString tradeNo, std::optional<QString> couponCode, qint64 originalPrice, qint64 finalPrice,
                         QWidget *parent)
    : QWidget(parent), m_tradeNo(std::move(tradeNo)), m_couponCode(std::move(couponCode)),
      m_originalPrice(originalPrice), m_finalPrice(finalPrice)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(scroll);
    m_content = new QWidget;
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(16, 16, 16, 16);
    m_contentLayout->setSpacing(12);
    scroll->setWidget(m_content);
    // Only the content guards the back action: a pending order asks first.
    QPointer<PaymentPage> self(this);
    // The captures of a coroutine lambda live in the closure, not in the coroutine's frame, so
    // self is read only before the wait and the answer is carried in a local. If the page is
    // already gone, nothing is left to ask and leaving is allowed.
    auto *guard = new CommonPopScope([self](QWidget *) -> QCoro::Task<bool> {
        if (!self) co_return true;
        const bool leave = co_await self->handleBackPressed();
        co_return leave;
    });
    guard->setChild(scroll);
    // No empty state: the content always shows something.
    m_state = new PanelPageState(guard, QString());
    // The old error has to be cleared here, because a load that succeeds does not clear it and the
    // page would stay on the error view. m_loading is set by hand too; fetchPaymentMethods is the
    // load that ends it.
    m_state->setRetry([this] {
        m_loading = true;
        m_error = nullptr;
        refreshView();
        detachTask(loadInitialData());
    });

    m_refresh = new RefreshAction;
    connect(m_refresh, &RefreshAction::triggered, this, [this] { detachTask(refreshData()); });
    CommonScaffold::Config config;
    config.title = l10n::textOf(&AppLocalizations::orderPayment);
    config.actions = {m_refresh};
    m_scaffold = new CommonScaffold(m_state, config, this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    // Must come after m_state, m_refresh and m_contentLayout are set, since refreshView uses them
    // without a null check. The labels take their text when they are built, so new texts need a
    // rebuild.
    l10n::applyTexts(this, [this, scroll] {
        scroll->setAccessibleName(appLocalizations().orderPayment());
        refreshView();
    });
    detachTask(loadInitialData());
}

PaymentPage::~PaymentPage() = default;

MaterialButton *PaymentPage::retryButton() const
{
    return m_state->retryButton();
}

// Loading wins over an error: when the order detail fails while the methods are still under way,
// the error stays hidden until m_loading is cleared.
PaymentPage::View PaymentPage::view() const
{
    if (m_loading) return View::loading;
    if (m_error) return View::error;
    return View::content;
}

// The one place where the members become visible; code that changes them has to end here. The
// content is rebuilt only when it is the current view, so changes made during loading or an error
// show up with the next content view.
void PaymentPage::refreshView()
{
    const View v = view();
    m_state->showFor(m_loading, m_error, true);
    m_refresh->setTooltipText(v == View::loading ? appLocalizations().refresh() : QStringLiteral("刷新"));
    m_refresh->setBusy(m_refreshing);
    if (v == View::content) rebuildContent();
}

void PaymentPage::setLoading(bool loading)
{
    m_loading = loading;
    refreshView();
}

// Takes a function instead of finished text, so the message can be worded in the language in use
// when it is shown.
void PaymentPage::setError(std::function<QString()> error)
{
    m_error = std::move(error);
    refreshView();
}

QCoro::Task<> PaymentPage::loadInitialData()
{
    // Both at once; whichever ends last, the view follows each.
    QCoro::Task<> detail = fetchOrderDetail();
    // A QCoro task starts running when it is called, so this request is sent before the first
    // co_await and does not wait for the order detail. After the waits no member is touched,
    // because the page may be gone by then; each load checks that for itself.
    QCoro::Task<> methods = fetchPaymentMethods();
    co_await detail;
    co_await methods;
}

// Leaves m_loading alone. If the detail comes first, it is stored and becomes visible when the
// methods end the loading; if it comes last, the content already shows the price given to the
// constructor and is rebuilt with the panel's total.
QCoro::Task<> PaymentPage::fetchOrderDetail()
{
    QPointer<PaymentPage> self(this);
    const Result<QJsonObject> reply = co_await apiService().fetchOrderDetail(m_tradeNo);
    if (!self) co_return;
    std::optional<OrderDetail> detail;
    if (reply.isSuccess() && reply.data) detail = OrderDetail::fromJson(*reply.data);
    if (!detail) {
        // A reply can succeed and still give no usable detail, through missing data or JSON that
        // fromJson rejects. It has no error message then, so a fixed reason is used. An earlier
        // m_detail is kept.
        const QString why = reply.isError() ? reply.message : QStringLiteral("订单数据格式错误");
        setError([why] { return commerce::failureText(appLocalizations().failedGetOrderInfo(), why); });
        co_return;
    }
    m_detail = detail;
    refreshView();
}

QCoro::Task<> PaymentPage::fetchPaymentMethods()
{
    QPointer<PaymentPage> self(this);
    const Result<QList<QJsonObject>> reply = co_await apiService().fetchPaymentMethods();
    if (!self) co_return;
    if (reply.isError() || !reply.data) {
        // Set directly instead of through setLoading, because setError refreshes the view anyway;
        // setLoading would first show the content for a moment.
        m_loading = false;
        setError([why = reply.message] { return commerce::failureText(appLocalizations().failedGetPaymentMethod(), why); });
        co_return;
    }
    // An empty list is not an error: the user gets a notice, loading still ends and the content
    // view is shown.
    if (reply.data->isEmpty()) {
        commerceui::notify(this, appLocalizations().noPaymentMethod(), commerceui::kNoMethodNoticeMs);
    } else {
        QList<PaymentMethod> methods;
        for (const QJsonObject &o : *reply.data) methods.append(PaymentMethod::fromJson(o));
        m_methods = methods;
    }
    setLoading(false);
}

qint64 PaymentPage::finalPayAmount() const
{
    return commerce::finalPayAmount(payBase(), m_selected);
}

// The panel's total counts as soon as the detail is loaded; until then the final price given to
// the constructor stands in, so the summary and the pay button have an amount from the start.
qint64 PaymentPage::payBase() const
{
    return m_detail ? m_detail->totalAmount : m_finalPrice;
}

// The fee is taken as the difference between the two amounts, so the fee row and the amount to pay
// agree: a base of 1000 and a final amount of 1030 give 30. The subtraction stops at the qint64
// limits instead of overflowing.
qint64 PaymentPage::methodFee() const
{
    return bounded::saturatedSubtract(finalPayAmount(), payBase());
}

// Stores a copy of the method, which stays valid when m_methods is replaced by a later load. An id
// that is not in the list leaves the earlier choice as it is. Without an order detail the detail
// is requested again, since paying depends on it.
void PaymentPage::selectMethod(qint64 id)
{
    for (const PaymentMethod &m : m_methods)
        if (m.id == id) m_selected = m;
    if (!m_detail) detachTask(fetchOrderDetail());
    refreshView();
}

QString PaymentPage::feeLine(qint64 methodId) const
{
    for (const PaymentMethod &m : m_methods)
        if (m.id == methodId) return feeLineOf(m);
    return QString();
}

// Reads the summary back from the labels on screen, one string per row, with the label and its
// value joined by a space.
QStringList PaymentPage::summaryRows() const
{
    QStringList rows;
    for (QWidget *row : m_content->findChildren<QWidget *>(QStringLiteral("summaryRow"))) {
        // Rows of a summary built before wait for their deletion, hidden.
        bool discarded = false;
        // isHidden is also true for a widget that has not been shown yet, so the second attribute
        // is needed to tell a deliberate hide from that. The walk goes through the parents because
        // the hidden widget may be the box around the row, and it stops at m_content so that a
        // hidden page does not count.
        for (QWidget *w = row; w && w != m_content; w = w->parentWidget())
            discarded = discarded || (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
        if (discarded) continue;
        QStringList parts;
        for (QLabel *l : row->findChildren<QLabel *>()) parts << l->text();
        rows << parts.join(QLatin1Char(' '));
    }
    return rows;
}

void PaymentPage::rebuildContent()
{
    // Has to be created before the layout is cleared and to live until the end of the method: the
    // focused card or button is thrown away, and its successor is recognised by the same rebuild
    // key, such as "method 7" or "pay".
    const RebuildFocus keepFocus(m_content);
    clearLayoutItems(m_contentLayout);
    // The old button went with the layout, so the member must not point to it while the new
    // content is being built.
    m_payButton = nullptr;
    const TextTheme &tt = Theme::text(this);
    Q_UNUSED(tt);

    // Order summary.
    auto *summary = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainerLow; }, 16);
    summary->setBorder([](const color::ColorScheme &c) { return c.outlineVariant; });
    auto *rows = new QVBoxLayout(summary);
    rows->setContentsMargins(16, 12, 16, 12);
    rows->setSpacing(8);
    rows->addWidget(new ThemedLabel(appLocalizations().orderInfo(), [](const TextTheme &t) { return t.titleMedium.toBold(); }));
    // Returns the value label so that the caller can still restyle it after it is in the row, as
    // the original price does below.
    auto row = [rows](const QString &label, ThemedLabel *value) {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("summaryRow"));
        auto *line = new QHBoxLayout(w);
        line->setContentsMargins(0, 0, 0, 0);
        auto *l = new ThemedLabel(label, [](const TextTheme &t) { return t.bodyMedium; },
                                  [](const color::ColorScheme &c) { return c.onSurfaceVariant; });
        line->addWidget(l, 1);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(value, 1);
        rows->addWidget(w);
        return value;
    };
    auto body = [](const TextTheme &t) { return t.bodyMedium; };
    auto bold = [](const TextTheme &t) { return t.bodyMedium.toBold(); };
    auto green = [](const color::ColorScheme &c) { return commerceui::successColor(c.dark); };
    row(appLocalizations().tradeNo(), new ThemedLabel(m_tradeNo, bold));
    if (m_couponCode) row(appLocalizations().couponCode(), new ThemedLabel(*m_couponCode, bold));
    auto *price = row(appLocalizations().originalPrice(), new ThemedLabel(amountText(m_originalPrice), body));
    // With equal prices the original price is what the order costs, so it is bold. With different
    // prices it is only a comparison and is struck through in a muted colour.
    if (m_originalPrice == m_finalPrice) {
        price->setBold(true);
    } else {
        price->setStruck(true);
        price->setColorRole([](const color::ColorScheme &c) { return c.onSurfaceVariant; });
    }
    // The rows below come from the loaded detail. An absent amount counts as 0 and gets no row.
    // The sign is written here because amountText drops it: a discount of 500 becomes "-" plus the
    // amount for 500.
    if (m_detail) {
        if (m_detail->surplusAmount.value_or(0) > 0)
            row(appLocalizations().oldPlanDeduction() + QStringLiteral(":"),
                new ThemedLabel(QStringLiteral("-") + amountText(*m_detail->surplusAmount), bold, green));
        if (m_detail->discountAmount.value_or(0) > 0)
            row(appLocalizations().couponDeduction(),
                new ThemedLabel(QStringLiteral("-") + amountText(*m_detail->discountAmount), bold, green));
        if (m_detail->balanceAmount.value_or(0) > 0)
            row(appLocalizations().balanceDeduction(),
                new ThemedLabel(QStringLiteral("-") + amountText(*m_detail->balanceAmount), bold, green));
        if (m_detail->handlingAmount.value_or(0) > 0)
            row(appLocalizations().handlingAmount(),
                new ThemedLabel(QStringLiteral("+") + amountText(*m_detail->handlingAmount), body,
                                [](const color::ColorScheme &c) { return c.error; }));
    }
    // The chosen method's own fee is in the amount to pay: say so, so that
    // the summary adds up.
    const qint64 fee = methodFee();
    // A fee other than 0 must mean that a method is chosen, because the label reads m_selected
    // without a check; with no choice, commerce::finalPayAmount has to return the base unchanged.
    // A negative fee of -20 is written as "-" plus the amount for 20.
    if (fee != 0)
        row(appLocalizations().handlingAmount() + QStringLiteral(" (") + m_selected->name + QStringLiteral(")"),
            new ThemedLabel((fee > 0 ? QStringLiteral("+") : QStringLiteral("-")) + amountText(fee), body,
                            [](const color::ColorScheme &c) { return c.error; }));
    if (commerce::shouldShowFinalAmount(m_originalPrice, m_finalPrice, m_detail, fee))
        row(appLocalizations().amountToPay() + QStringLiteral(":"),
            new ThemedLabel(amountText(finalPayAmount()), [](const TextTheme &t) { return t.titleMedium.toBold(); },
                            [](const color::ColorScheme &c) { return c.primary; }));
    if (m_detail) {
        // Copied into a local because the colour function stays with the label after this method
        // ends, while m_detail may be replaced.
        const qint64 status = m_detail->status;
        row(appLocalizations().status(), new ThemedLabel(AppLocalizations::lookup(commerce::statusKey(status)), bold,
                                                         [status](const color::ColorScheme &c) { return statusColor(status, c); }));
    }
    m_contentLayout->addWidget(summary);

    // Methods.
    m_contentLayout->addWidget(new ThemedLabel(appLocalizations().selectPaymentMethod(),
                                               [](const TextTheme &t) { return t.titleMedium.toBold(); }));
    if (m_methods.isEmpty()) {
        auto *hint = new TintBox([](const color::ColorScheme &c) { return c.errorContainer; }, 12);
        auto *hrow = new QHBoxLayout(hint);
        hrow->setContentsMargins(12, 10, 12, 10);
        hrow->addWidget(new GlyphLabel(IconGlyph::info, 20, [](const color::ColorScheme &c) { return c.error; }));
        hrow->addWidget(new ThemedLabel(appLocalizations().noPaymentMethod(), body,
                                        [](const color::ColorScheme &c) { return c.onErrorContainer; }),
                        1);
        m_contentLayout->addWidget(hint);
    } else {
        for (const PaymentMethod &m : m_methods) {
            auto *card = new MethodCard(m, feeLineOf(m), m_selected && m_selected->id == m.id, m_content);
            card->setProperty("methodId", m.id);
            setRebuildKey(card, QStringLiteral("method %1").arg(m.id));
            // The click comes after the loop is over, when its reference to the method is no
            // longer valid, so the handler keeps its own copy of the id.
            const qint64 id = m.id;
            connect(card, &QAbstractButton::clicked, this, [this, id] { selectMethod(id); });
            m_contentLayout->addWidget(card);
        }
    }

    // Pay.
    const QString payText = m_methods.isEmpty()
                                ? appLocalizations().noPaymentMethod()
                                : appLocalizations().immediatelyPay() + QLatin1Char(' ') + amountText(finalPayAmount());
    m_payButton = new BusyButton(payText, MaterialButton::Kind::filled);
    m_payButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRebuildKey(m_payButton, QStringLiteral("pay"));
    // A completed or cancelled order is not paid a second time.
    m_payButton->setAllowed(m_selected.has_value() && !m_methods.isEmpty() && commerce::isPayable(m_detail));
    // A rebuild makes a new button, so its busy state has to be taken from m_submitting each time
    // instead of being carried over from the old one.
    m_payButton->setBusy(m_submitting);
    connect(m_payButton, &QAbstractButton::clicked, this, [this] { detachTask(submitPayment()); });
    m_contentLayout->addWidget(m_payButton);

    // Instructions.
    auto *info = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainerHighest; }, 12);
    auto *icol = new QVBoxLayout(info);
    icol->setContentsMargins(14, 12, 14, 12);
    icol->setSpacing(4);
    auto *ihead = new QHBoxLayout;
    ihead->addWidget(new GlyphLabel(IconGlyph::info, 18, [](const color::ColorScheme &c) { return c.primary; }));
    ihead->addWidget(new ThemedLabel(appLocalizations().paymentInstructions(), bold), 1);
    icol->addLayout(ihead);
    for (const QString &line : {appLocalizations().paymentInstructions1(), appLocalizations().paymentInstructions2(),
                                appLocalizations().paymentInstructions3()})
        icol->addWidget(new ThemedLabel(line, [](const TextTheme &t) { return t.bodySmall; },
                                        [](const color::ColorScheme &c) { return c.onSurfaceVariant; }));
    m_contentLayout->addWidget(info);
    m_contentLayout->addStretch(1);
}

// Repeats the payable check that the button makes, and refuses a second run while a payment or
// load is under way. Changing a plan needs a confirmation first; after that the reply of the panel
// decides which of the three ways the checkout goes on.
QCoro::Task<> PaymentPage::submitPayment()
{
    if (m_submitting || m_loading || !commerce::isPayable(m_detail)) co_return;
    if (!m_selected) {
        commerceui::notify(this, appLocalizations().selectPaymentMethod());
        co_return;
    }
    QPointer<PaymentPage> self(this);
    if (m_detail && m_detail->type == OrderDetail::kChangePlan) {
        // Amounts are whole cents, so one cent of credit from the old plan is enough for the first
        // question; an absent amount or 0 leads to the second.
        const QString question = m_detail->surplusAmount.value_or(0) >= 1 ? appLocalizations().changePlanConfirm()
                                                                          : appLocalizations().changePlanConfirmDesc();
        const RouteResult answer = commerceui::showConfirm(this, appLocalizations().changePlanConfirmTitle(), question,
                                                           appLocalizations().confirmChangePlan(),
                                                           appLocalizations().cancel(), true);
        const std::optional<bool> confirmed = co_await resultAs<bool>(answer);
        if (!self || !confirmed.value_or(false)) co_return;
        // The page can change while the question is open, so the state is checked again before
        // m_selected is read.
        if (m_submitting || m_loading || !m_selected) co_return;
    }
    m_submitting = true;
    setLoading(true);
    const Result<QJsonObject> reply = co_await apiService().submitPayment(m_tradeNo, m_selected->id);
    if (!self) co_return;
    // Must be cleared before setLoading, which rebuilds the content at once: in the reverse order
    // the new pay button would be built busy and stay so until the next rebuild.
    m_submitting = false;
    setLoading(false);
    if (reply.isError() || !reply.data) {
        commerceui::notify(this, commerce::failureText(appLocalizations().paymentFailed(), reply.message));
        co_return;
    }
    // A type that is missing or not a whole number counts as 1, and data that is not a string
    // becomes an empty string, so checkoutKind always gets two usable values.
    const qint64 type = reply.data->value(QLatin1String("type")).toInteger(1);
    const QString data = reply.data->value(QLatin1String("data")).toString();
    switch (commerce::checkoutKind(type, data)) {
    case commerce::Checkout::direct: handleDirectPaymentSuccess(); break;
    case commerce::Checkout::qrCode: handleQrCodePayment(data); break;
    case commerce::Checkout::external: co_await handleExternalPayment(data); break;
    }
}

void PaymentPage::handleQrCodePayment(const QString &data)
{
    openDialog(true, data);
}

QCoro::Task<> PaymentPage::handleExternalPayment(QString data)
{
    // Only a web address goes to the browser; the panel's answer decides
    // nothing else that runs on this machine. Redirecting is said once the
    // desktop took the address, never before.
    if (commerce::isPaymentAddress(data) && openOutsideUrl(QUrl(data.trimmed()))) {
        commerceui::notify(this, appLocalizations().redirectingToPayment());
        openDialog(false, QString());
        co_return;
    }
    // Reached both when the data is not a web address and when the desktop did not open it.
    commerceui::notify(this, commerce::labelled(appLocalizations().openPaymentPageFailed(), data));
    // The order still waits: the dialog keeps the address to copy.
    const QString address = data.trimmed();
    // Blank data leaves nothing to copy, so only the notice is shown and no dialog opens.
    if (!address.isEmpty()) openDialog(false, QString(), address);
}

void PaymentPage::openDialog(bool qrMode, const QString &content, std::optional<QString> unopened)
{
    QPointer<PaymentPage> self(this);
    PaymentDialog::Callbacks callbacks;
    // The callbacks hold a guarded pointer because the dialog may call after the page is gone;
    // they then do nothing or answer false or kNoStatus. The two coroutines read self only before
    // their wait, for the same reason as the back guard.
    callbacks.onPaymentSuccess = [self] {
        if (self) self->onPaymentSuccess();
    };
    callbacks.onCancelOrder = [self]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        const bool done = co_await self->onCancelOrder();
        co_return done;
    };
    callbacks.checkOrderStatus = [self](QString tradeNo) -> QCoro::Task<qint64> {
        if (!self) co_return commerce::kNoStatus;
        const qint64 status = co_await self->checkOrderStatus(tradeNo);
        co_return status;
    };
    // Stays without a value outside QR mode, so the dialog can tell "no QR code" from a code with
    // empty content.
    std::optional<QString> qr;
    if (qrMode) qr = content;
    m_dialog = new PaymentDialog(m_tradeNo, qrMode, qr, callbacks, std::move(unopened));
    DialogOptions options;
    options.dismissible = false;
    showCommonDialog(this, m_dialog, options);
}

// Answers kNoStatus when a payment is being submitted, the page is gone or the request fails, so
// the dialog does not take any of these for a real status. The status goes to the caller alone:
// m_detail keeps what it last loaded.
QCoro::Task<qint64> PaymentPage::checkOrderStatus(QString tradeNo)
{
    if (m_submitting) co_return commerce::kNoStatus;
    QPointer<PaymentPage> self(this);
    setLoading(true);
    const Result<qint64> reply = co_await apiService().checkOrderStatus(tradeNo);
    if (!self) co_return commerce::kNoStatus;
    setLoading(false);
    if (reply.isError() || !reply.data) {
        commerceui::notify(this, commerce::failureText(appLocalizations().checkOrderStatusFailed(), reply.message));
        co_return commerce::kNoStatus;
    }
    co_return *reply.data;
}

// The dialog's way to cancel. It answers true only when the panel confirms, and then closes the
// page itself a little later; a failed request and a plain refusal each get their own notice and
// leave the page open.
QCoro::Task<bool> PaymentPage::onCancelOrder()
{
    QPointer<PaymentPage> self(this);
    setLoading(true);
    const Result<bool> reply = co_await apiService().cancelOrder(m_tradeNo);
    if (!self) co_return false;
    setLoading(false);
    if (reply.isError() || !reply.data) {
        commerceui::notify(this, commerce::failureText(appLocalizations().cancelOrderFailed(), reply.message));
        co_return false;
    }
    if (!*reply.data) {
        commerceui::notify(this, appLocalizations().orderCancelFailed());
        co_return false;
    }
    commerceui::notify(this, appLocalizations().orderCanceled());
    TimerSource::current().singleShot(kCloseAfterCancelMs, this, [self] {
        if (self) pagenav::close(self, QVariant(false));
    });
    co_return true;
}

void PaymentPage::onPaymentSuccess()
{
    // The dashboard first: it is built anew when shown, and must be there
    // to hear the payment and load the renewed subscription.
    if (globalState().hasAppController()) globalState().appController()->toPage(PageLabel::dashboard);
    paymentSuccessNotifierProvider.notifier().notifyPaymentSuccess();
    // The window is fetched before the routes are popped, because the page may be destroyed with
    // them. The timer belongs to the window for the same reason: a timer tied to the page could be
    // lost, and the final notice with it.
    QWidget *window = this->window();
    commerceui::popToFirstRoute(this);
    QPointer<QWidget> root(window);
    TimerSource::current().singleShot(kSuccessMessageDelayMs, window, [root] {
        if (root) commerceui::notify(root, appLocalizations().buySuccess(), NoticeKind::green);
    });
}

// Differs from onPaymentSuccess in that no dialog has been shown: the page first stays for
// kDirectSuccessHoldMs so that its own success notice can be read, and only then leaves.
void PaymentPage::handleDirectPaymentSuccess()
{
    commerceui::notify(this, appLocalizations().paymentSuccess());
    if (globalState().hasAppController()) globalState().appController()->toPage(PageLabel::dashboard);
    paymentSuccessNotifierProvider.notifier().notifyPaymentSuccess();
    QPointer<PaymentPage> self(this);
    TimerSource::current().singleShot(kDirectSuccessHoldMs, this, [self] {
        if (!self) return;
        // As above, the window is taken while the page still exists, and the second timer hangs on
        // the window instead of the page.
        QWidget *window = self->window();
        commerceui::popToFirstRoute(self);
        QPointer<QWidget> root(window);
        TimerSource::current().singleShot(kSuccessMessageDelayMs, window, [root] {
            if (root) commerceui::notify(root, appLocalizations().buySuccess(), NoticeKind::green);
        });
    });
}

// The result says whether the page may be left. It stays while a request is running; it leaves at
// once when the detail is unknown or the order is no longer pending. Otherwise leaving needs both
// a yes from the user and a successful cancellation, so a refused one keeps the page open.
QCoro::Task<bool> PaymentPage::handleBackPressed()
{
    if (m_loading || m_submitting) co_return false;
    if (!m_detail || m_detail->status != 0) co_return true;
    QPointer<PaymentPage> self(this);
    const RouteResult answer =
        commerceui::showConfirm(this, appLocalizations().cancelOrderConfirm(), appLocalizations().cancelOrderDesc(),
                                appLocalizations().continueCancel(), appLocalizations().confirmReturn());
    const std::optional<bool> confirmed = co_await resultAs<bool>(answer);
    if (!self || !confirmed.value_or(false)) co_return false;
    const bool cancelled = co_await cancelOrderSilently();
    co_return cancelled;
}

// Unlike onCancelOrder it shows no loading view and does not close the page: its true result
// travels through handleBackPressed to the back guard, which lets the page go. Closing here as
// well would leave twice.
QCoro::Task<bool> PaymentPage::cancelOrderSilently()
{
    QPointer<PaymentPage> self(this);
    const Result<bool> reply = co_await apiService().cancelOrder(m_tradeNo);
    if (!self) co_return false;
    if (reply.isError() || !reply.data) {
        commerceui::notify(this, commerce::failureText(appLocalizations().cancelOrderFailed(), reply.message));
        co_return false;
    }
    if (!*reply.data) {
        commerceui::notify(this, appLocalizations().orderCancelFailed());
        co_return false;
    }
    commerceui::notify(this, appLocalizations().orderCanceled());
    co_return true;
}

QCoro::Task<> PaymentPage::refreshData()
{
    // A second refresh while one is running, or during a payment, is dropped without a notice.
    if (m_refreshing || m_submitting) co_return;
    if (commerceui::refreshTooSoon(this, m_lastRefreshMs, kPaymentRefreshGuardMs)) co_return;
    QPointer<PaymentPage> self(this);
    m_refreshing = true;
    // Neither load clears an old error, so without this the check at the end would still find it
    // and the error view would remain. m_loading is not set, so content that is on screen stays
    // there and only the refresh button turns busy.
    m_error = nullptr;
    refreshView();
    co_await loadInitialData();
    if (!self) co_return;
    m_refreshing = false;
    refreshView();
    // Said only when both loads came back: a failed load shows its own view.
    if (m_error) co_return;
    // Recorded only after success, and from a monotonic clock, so changing the system time neither
    // blocks nor frees the next refresh.
    m_lastRefreshMs = TimerSource::current().monotonicMs();
    commerceui::notify(this, appLocalizations().refreshSuccess(), NoticeKind::darkGreen, commerceui::kRefreshNoticeMs);
}

#include "payment_page.moc"

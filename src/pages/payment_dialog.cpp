/*
 * Asks the user to confirm a payment or back out, and reports the outcome through callbacks. The
 * constructor builds one layout for two modes: scanning a QR code, or paying on a page elsewhere.
 * Both buttons first ask checkOrderStatus for the order's state, share m_checking so that one
 * check runs at a time, and act on the answer after the await. refreshStatusLine() derives the
 * status rows from m_checking, m_qrMode and m_statusMessage, so it must run after a change to
 * them.
 */
#include "pages/payment_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "common/async.h"
#include "common/commerce_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "widgets/animated_boxes.h"
#include "widgets/commerce_ui.h"
#include "widgets/overlay.h"
#include "widgets/qr_code_view.h"
#include "widgets/wrap_row.h"

namespace {
// The code gets what the box leaves inside its margins: 220 - 2 * 8 = 204 pixels a side. The box
// must also fit the body, which has 320 - 2 * 16 = 288 pixels across.
constexpr int kDialogQrBox = 220;
constexpr int kDialogQrMargin = 8;
constexpr int kDialogWidth = 320;
} // namespace

PaymentDialog::PaymentDialog(QString tradeNo, bool qrMode, std::optional<QString> qrContent, Callbacks callbacks,
                             std::optional<QString> unopenedAddress, QWidget *parent)
    : QWidget(parent), m_tradeNo(std::move(tradeNo)), m_qrMode(qrMode), m_callbacks(std::move(callbacks))
{
    setFixedWidth(kDialogWidth);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *frame = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainerHigh; }, 24);
    root->addWidget(frame);
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(12);

    auto *header = new TintBox([](const color::ColorScheme &c) { return c.primary; }, 24);
    auto *hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(20, 16, 20, 16);
    auto *badge = new TintBox([](const color::ColorScheme &c) { return c.onPrimary; }, 18);
    badge->setFixedSize(36, 36);
    auto *brow = new QHBoxLayout(badge);
    brow->setContentsMargins(6, 6, 6, 6);
    brow->addWidget(new GlyphLabel(qrMode ? IconGlyph::qrCode : IconGlyph::payment, 24,
                                   [](const color::ColorScheme &c) { return c.primary; }));
    hrow->addWidget(badge);
    auto *title = new ThemedLabel(qrMode ? QStringLiteral("扫码支付") : appLocalizations().paymentConfirmTitle(),
                                  [](const TextTheme &t) { return t.titleMedium.toBold(); },
                                  [](const color::ColorScheme &c) { return c.onPrimary; });
    accessible::markTitle(title);
    hrow->addWidget(title, 1);
    col->addWidget(header);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 0);
    body->setSpacing(10);
    // QR mode without content falls to the hint as well, so m_qr is assigned here only when there
    // is something to encode.
    if (qrMode && qrContent) {
        auto *box = new TintBox([](const color::ColorScheme &c) { return c.dark ? c.surface : QColor(Qt::white); }, 12);
        box->setBorder([](const color::ColorScheme &c) { return c.outlineVariant; });
        box->setFixedSize(kDialogQrBox, kDialogQrBox);
        auto *brow2 = new QVBoxLayout(box);
        brow2->setContentsMargins(kDialogQrMargin, kDialogQrMargin, kDialogQrMargin, kDialogQrMargin);
        m_qr = new QrCodeView(*qrContent);
        brow2->addWidget(m_qr);
        body->addWidget(box, 0, Qt::AlignHCenter);
    } else {
        auto *hint = new TintBox([](const color::ColorScheme &c) { return c.secondaryContainer; }, 12);
        auto *irow = new QHBoxLayout(hint);
        irow->setContentsMargins(12, 10, 12, 10);
        irow->addWidget(new GlyphLabel(IconGlyph::info, 20, [](const color::ColorScheme &c) { return c.secondary; }), 0,
                        Qt::AlignTop);
        irow->addWidget(new ThemedLabel(appLocalizations().paymentConfirmDescription(),
                                        [](const TextTheme &t) { return t.bodyMedium; }),
                        1);
        body->addWidget(hint);
    }
    // m_address and m_copyAddress are created only when an address was handed over outside QR
    // mode; in QR mode an address passed in is ignored.
    if (!qrMode && unopenedAddress) {
        // No browser took the address: it stays here, whole, to be copied
        // into one by hand.
        const QString address = *unopenedAddress;
        auto *box = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainerHighest; }, 12);
        auto *acol = new QVBoxLayout(box);
        acol->setContentsMargins(12, 10, 12, 10);
        acol->setSpacing(6);
        auto *why = new ThemedLabel(appLocalizations().openPaymentPageFailed().trimmed(),
                                    [](const TextTheme &t) { return t.bodySmall; },
                                    [](const color::ColorScheme &c) { return c.onSurfaceVariant; });
        acol->addWidget(why);
        m_address = new ThemedLabel(address, [](const TextTheme &t) { return t.bodyMedium; });
        m_address->setBreaksAnywhere(true);
        acol->addWidget(m_address);
        m_copyAddress = new MaterialButton(commerceui::text("copyLink"), MaterialButton::Kind::tonal);
        m_copyAddress->setIconGlyph(IconGlyph::copy);
        l10n::applyTexts(m_copyAddress, [why, copy = m_copyAddress] {
            why->setText(appLocalizations().openPaymentPageFailed().trimmed());
            copy->setText(commerceui::text("copyLink"));
            copy->setAccessibleName(copy->text());
        });
        acol->addWidget(m_copyAddress, 0, Qt::AlignRight);
        connect(m_copyAddress, &QAbstractButton::clicked, this, [this, address] {
            QGuiApplication::clipboard()->setText(address);
            commerceui::notify(this, commerceui::text("copySuccess"));
        });
        body->addWidget(box);
    }

    m_checkingRow = new QWidget;
    auto *crow = new QHBoxLayout(m_checkingRow);
    crow->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new CommonCircleLoading;
    spinner->setFixedSize(16, 16);
    crow->addStretch(1);
    crow->addWidget(spinner);
    crow->addWidget(new ThemedLabel(appLocalizations().checkpaymentstatus(), [](const TextTheme &t) { return t.bodySmall; }));
    crow->addStretch(1);
    body->addWidget(m_checkingRow);

    m_scanRow = new QWidget;
    auto *srow = new QHBoxLayout(m_scanRow);
    srow->setContentsMargins(0, 0, 0, 0);
    srow->addWidget(new GlyphLabel(IconGlyph::touch, 18, [](const color::ColorScheme &c) { return c.primary; }), 0,
                    Qt::AlignTop);
    srow->addWidget(new ThemedLabel(appLocalizations().scancodetopay(), [](const TextTheme &t) { return t.bodySmall; }), 1);
    body->addWidget(m_scanRow);

    m_messageBox = new TintBox([](const color::ColorScheme &scheme) {
        QColor c = commerceui::warningColor(scheme.dark);
        c.setAlphaF(0.15f);
        return c;
    }, 10);
    auto *mrow = new QHBoxLayout(m_messageBox);
    mrow->setContentsMargins(10, 8, 10, 8);
    mrow->addWidget(new GlyphLabel(IconGlyph::info, 18, [](const color::ColorScheme &c) { return commerceui::warningColor(c.dark); }));
    m_message = new ThemedLabel(QString(), [](const TextTheme &t) { return t.bodySmall; });
    // The panel's answer to "I have paid": heard, not only seen.
    m_message->setAnnounced();
    mrow->addWidget(m_message, 1);
    body->addWidget(m_messageBox);

    m_thinkAgain = new BusyButton(appLocalizations().thinkAgain(), MaterialButton::Kind::outlined);
    m_paid = new BusyButton(appLocalizations().iHavePaid(), MaterialButton::Kind::filled);
    m_thinkAgain->setAccessibleName(m_thinkAgain->text());
    m_paid->setAccessibleName(m_paid->text());
    // What the dialog asks the user to do once paid: it opens there.
    m_paid->setProperty(overlay::kOpensHereProperty, true);
    // Side by side while both labels fit whole, else one under the other.
    body->addWidget(new WrapRow({m_thinkAgain, m_paid}, WrapRow::Align::fill));
    col->addLayout(body);

    connect(m_paid, &QAbstractButton::clicked, this, [this] { detachTask(handleConfirmPayment()); });
    connect(m_thinkAgain, &QAbstractButton::clicked, this, [this] { detachTask(handleCancelPressed()); });
    // Comes last because it touches all three status rows and the message label; earlier, those
    // pointers would not be set yet.
    refreshStatusLine();
}

// Both handlers call it with true before they await the status, and with false once they know the
// dialog is still open.
void PaymentDialog::setChecking(bool checking)
{
    m_checking = checking;
    // Refused, not disabled, while the panel is asked: a disabled button
    // would hand the keyboard user's focus away.
    m_paid->setWaiting(checking);
    m_thinkAgain->setWaiting(checking);
    refreshStatusLine();
}

// At most one row shows. A running check wins over the rest; otherwise QR mode shows the scan hint
// and the other mode its message, if there is one. With m_checking false, m_qrMode false and a
// message set, the three come out as hidden, hidden, shown; without a message all are hidden.
void PaymentDialog::refreshStatusLine()
{
    m_checkingRow->setVisible(m_checking);
    m_scanRow->setVisible(!m_checking && m_qrMode);
    const bool message = !m_checking && !m_qrMode && m_statusMessage.has_value();
    // The text first: the box is heard as it shows.
    m_message->setMessage(m_statusMessage.value_or(QString()));
    m_messageBox->setVisible(message);
    // Rows that come and go change the height, so the dialog is fitted again and its route lays it
    // out anew. The constructor may get here before the dialog is in an overlay, hence the null
    // check.
    commerceui::fitDialog(this, kDialogWidth);
    if (OverlayRoute *route = OverlayRoute::of(this)) route->relayout();
}

void PaymentDialog::close()
{
    OverlayRoute::closeFrom(this);
}

QCoro::Task<> PaymentDialog::handleConfirmPayment()
{
    if (m_checking) co_return;
    QPointer<PaymentDialog> self(this);
    setChecking(true);
    const qint64 status = co_await m_callbacks.checkOrderStatus(m_tradeNo);
    // The dialog may have been destroyed or begun to close during the await. self has to be tested
    // first, since the other tests use this; leaving here also keeps a late answer from reporting
    // success for a dialog already dismissed.
    if (!self || !OverlayRoute::of(this) || OverlayRoute::of(this)->isClosing()) co_return;
    setChecking(false);
    switch (commerce::paidAnswer(status)) {
    case commerce::PaidAnswer::waiting:
        // refreshStatusLine() never shows the message box in QR mode, so there the answer goes out
        // as a notification; outside it the text stays in the dialog, which remains open for
        // another try.
        if (m_qrMode) {
            commerceui::notify(this, appLocalizations().orderPaidWaiting());
        } else {
            m_statusMessage = appLocalizations().orderPaidWaiting();
            refreshStatusLine();
        }
        break;
    case commerce::PaidAnswer::paid: {
        // Copied before close(), because the dialog and its m_callbacks may go away with the
        // route. From there on only the local is used.
        const std::function<void()> success = m_callbacks.onPaymentSuccess;
        close();
        if (success) success();
        break;
    }
    case commerce::PaidAnswer::canceled:
        // Notified first, while the dialog can still serve as the context.
        commerceui::notify(this, appLocalizations().orderCanceled());
        close();
        break;
    case commerce::PaidAnswer::deduction: commerceui::notify(this, appLocalizations().orderDeduction()); break;
    case commerce::PaidAnswer::updated: commerceui::notify(this, appLocalizations().orderStatusUpdated()); break;
    // The check has told the user it failed; nothing was updated.
    case commerce::PaidAnswer::checkFailed: break;
    }
}

// Backing out asks for the status first, so an order that was paid in the meantime ends in
// onPaymentSuccess, not in a cancellation. Only askToCancel leads on to the question.
QCoro::Task<> PaymentDialog::handleCancelPressed()
{
    if (m_checking) co_return;
    QPointer<PaymentDialog> self(this);
    setChecking(true);
    const qint64 status = co_await m_callbacks.checkOrderStatus(m_tradeNo);
    if (!self || !OverlayRoute::of(this) || OverlayRoute::of(this)->isClosing()) co_return;
    setChecking(false);
    switch (commerce::cancelAnswer(status)) {
    case commerce::CancelAnswer::paid: {
        const std::function<void()> success = m_callbacks.onPaymentSuccess;
        close();
        if (success) success();
        co_return;
    }
    // Unknown whether it is paid: cancelling could close a paid order.
    case commerce::CancelAnswer::checkFailed: co_return;
    case commerce::CancelAnswer::askToCancel: break;
    }
    const RouteResult answer = commerceui::showConfirm(this, appLocalizations().cancelOrderConfirm(),
                                                       appLocalizations().cancelOrderDesc(),
                                                       appLocalizations().continueCancel(),
                                                       appLocalizations().confirmReturn());
    const std::optional<bool> confirmed = co_await resultAs<bool>(answer);
    // The user can take any time to answer, so self is tested again. A question left without an
    // answer gives an empty optional, which counts as no: the order is not cancelled.
    if (!self || !confirmed.value_or(false)) co_return;
    // The copy lives in the coroutine's frame, so the function and whatever it captured outlast
    // both close() and the await on the task it returned. Nothing after close() touches this.
    const std::function<QCoro::Task<bool>()> cancel = m_callbacks.onCancelOrder;
    close();
    if (cancel) co_await cancel();
}

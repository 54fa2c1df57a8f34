/*
 * Builds the withdrawal and transfer dialogs and sends what they collect to the panel service.
 * Each constructor lays out the common frame first, then its own fields, then the action row, so
 * the order of the calls is the order on screen. A press of confirm starts submit() as a detached
 * coroutine, which checks the input, turns the busy state on and waits for the reply. Success
 * closes the dialog and then runs the caller's callback; failure turns the busy state off so the
 * user can try again.
 */
#include "pages/commission_dialogs.h"

#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QPointer>
#include <QVBoxLayout>

#include "common/commerce_rules.h"
#include "common/invite_rules.h"
#include "common/money.h"
#include "common/panel/api_service.h"
#include "l10n/app_localizations.h"
#include "manager/shell_box.h"
#include "widgets/animated_boxes.h"
#include "widgets/commerce_ui.h"
#include "widgets/wrap_row.h"
#include "widgets/form_field.h"
#include "widgets/outlined_combo_box.h"
#include "widgets/overlay.h"

namespace {

constexpr int kCommissionDialogWidth = 320;

// The frame both dialogs share: title, balance line, the body, actions.
QVBoxLayout *commissionFrame(QWidget *dialog, const QString &title, qint64 balance)
{
    // A starting width only: addCommissionActions sets the final one once the buttons exist.
    dialog->setFixedWidth(kCommissionDialogWidth);
    auto *root = new QVBoxLayout(dialog);
    root->setContentsMargins(0, 0, 0, 0);
    auto *frame = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainerHigh; }, 24);
    root->addWidget(frame);
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(12);
    auto *heading = new ThemedLabel(title, [](const TextTheme &t) { return t.headlineSmall; });
    accessible::markTitle(heading);
    col->addWidget(heading);
    col->addWidget(new ThemedLabel(appLocalizations().currentCommissionBalance() + QStringLiteral(":")
                                       + money::format(balance),
                                   [](const TextTheme &t) { return t.bodyMedium; },
                                   [](const color::ColorScheme &c) { return c.onSurfaceVariant; }));
    // The caller appends its fields to this column, below the balance line.
    return col;
}

// Cancel closes the dialog.
CommissionActions addCommissionActions(QWidget *dialog, QVBoxLayout *col, const QString &confirmText)
{
    CommissionActions a;
    a.spinner = new CommonCircleLoading;
    a.spinner->hide();
    col->addWidget(a.spinner, 0, Qt::AlignHCenter);
    a.cancel = new MaterialButton(appLocalizations().cancel(), MaterialButton::Kind::text);
    a.confirm = new MaterialButton(confirmText, MaterialButton::Kind::filled);
    a.cancel->setAccessibleName(a.cancel->text());
    a.confirm->setAccessibleName(a.confirm->text());
    auto *row = new WrapRow({a.cancel, a.confirm}, WrapRow::Align::end);
    col->addWidget(row);
    // Long labels (Russian) widen the dialog, and past what a narrow window
    // holds the buttons stand one under the other, rather than cut one.
    const QMargins m = col->contentsMargins();
    // Replaces the width set by commissionFrame, so it has to run after it. With side margins of
    // 24 the second argument comes to 24 + 24 + 8 = 56.
    dialog->setFixedWidth(commerceui::dialogWidthFor(kCommissionDialogWidth, m.left() + m.right() + 8, {a.cancel, a.confirm}));
    QObject::connect(a.cancel, &QAbstractButton::clicked, dialog, [dialog] { OverlayRoute::closeFrom(dialog); });
    return a;
}

} // namespace

// Needs the three widgets filled in by addCommissionActions, as they start out null. The flag is
// kept beside the disabled buttons because submit() tests it, and submit() can be reached without
// a button.
void CommissionActions::setBusy(bool on)
{
    busy = on;
    spinner->setVisible(on);
    cancel->setEnabled(!on);
    confirm->setEnabled(!on);
}

// --- WithdrawDialog ---------------------------------------------------------------

WithdrawDialog::WithdrawDialog(QStringList methods, qint64 commissionBalance, std::function<void()> onSubmitted,
                               QWidget *parent)
    : QWidget(parent), m_onSubmitted(std::move(onSubmitted))
{
    QVBoxLayout *col = commissionFrame(this, appLocalizations().withdraw(), commissionBalance);
    m_methods = new OutlinedComboBox(appLocalizations().collectionMethod());
    m_methods->addItems(methods);
    col->addWidget(m_methods);
    m_account = new FormField(IconGlyph::wallet, QString(), appLocalizations().collectionAccount());
    m_account->setAccessibleLabel(appLocalizations().collectionAccount());
    col->addWidget(m_account);
    m_actions = addCommissionActions(this, col, appLocalizations().confirmWithdraw());
    // An error under the account field goes as soon as either input changes, not only at the next
    // submit.
    connect(m_methods, &QComboBox::currentIndexChanged, this, [this] { m_account->clearError(); });
    connect(m_account, &FormField::textChanged, this, [this] { m_account->clearError(); });
    connect(m_actions.confirm, &QAbstractButton::clicked, this, [this] { detachTask(submit()); });
}

QCoro::Task<> WithdrawDialog::submit()
{
    if (m_actions.busy) co_return;
    // Trimmed first, so an account of nothing but blanks counts as empty and outer blanks are not
    // sent.
    const QString account = m_account->text().trimmed();
    if (account.isEmpty()) {
        m_account->setError(appLocalizations().pleaseInputCollectionAccount());
        co_return;
    }
    // The dialog can be destroyed while the request runs. After the wait no member may be touched
    // until this pointer has been tested.
    QPointer<WithdrawDialog> self(this);
    m_actions.setBusy(true);
    m_account->clearError();
    const Result<bool> reply = co_await apiService().submitWithdraw(account, m_methods->currentText());
    if (!self) co_return;
    // A successful reply may still carry no data or false; both count as a failed withdrawal.
    if (reply.isSuccess() && reply.data && *reply.data) {
        // Copied into the coroutine, so the callback can still be run after closeFrom, whatever
        // has become of the dialog and its members by then.
        const std::function<void()> done = m_onSubmitted;
        commerceui::notify(this, appLocalizations().withdrawSubmit());
        OverlayRoute::closeFrom(this);
        if (done) done();
        co_return;
    }
    // The dialog stays open with its input, ready for another attempt. Only an error reply has its
    // message passed on; a reply of false gets the general text.
    m_actions.setBusy(false);
    commerceui::notify(this, reply.isError() ? commerce::failureText(appLocalizations().withdrawFailed(), reply.message)
                                             : appLocalizations().withdrawFailed());
}

// --- TransferDialog ---------------------------------------------------------------

TransferDialog::TransferDialog(qint64 commissionBalance, std::function<void()> onTransferred, QWidget *parent)
    : QWidget(parent), m_balance(commissionBalance), m_onTransferred(std::move(onTransferred))
{
    QVBoxLayout *col = commissionFrame(this, appLocalizations().transferToBalance(), commissionBalance);
    m_amount = new FormField(IconGlyph::swap, QString(), appLocalizations().amountToTransfer());
    m_amount->setPrefix(QStringLiteral("¥"));
    m_amount->setAccessibleLabel(appLocalizations().amountToTransfer());
    // A hint to on-screen keyboards only; the validator below is what holds typed text to digits
    // and blanks.
    m_amount->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Whole units only: letters and signs are never typed in (blanks around
    // the number are read past).
    m_amount->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*\\d*\\s*")), m_amount->edit()));
    col->addWidget(m_amount);
    m_actions = addCommissionActions(this, col, appLocalizations().confirmTransfer());
    connect(m_actions.confirm, &QAbstractButton::clicked, this, [this] { detachTask(submit()); });
    // This way into submit() does not pass through the confirm button, so disabling the button
    // would not stop a second request; the busy test in submit() does.
    connect(m_amount, &FormField::submitted, this, [this] { detachTask(submit()); });
}

QCoro::Task<> TransferDialog::submit()
{
    if (m_actions.busy) co_return;
    // The validator lets an empty field through, so a missing amount has to be caught here.
    const std::optional<qint64> cents = invite::transferCents(m_amount->text());
    if (!cents) {
        commerceui::notify(this, appLocalizations().pleaseInputAmount());
        co_return;
    }
    // Compared with the balance given when the dialog was opened, which is not read again here.
    if (!invite::withinBalance(*cents, m_balance)) {
        commerceui::notify(this, appLocalizations().amountMoreThanBalance());
        co_return;
    }
    QPointer<TransferDialog> self(this);
    m_actions.setBusy(true);
    const Result<bool> reply = co_await apiService().transferCommission(*cents);
    if (!self) co_return;
    if (reply.isSuccess() && reply.data && *reply.data) {
        // As in the withdrawal, the callback is copied before the dialog closes and run last.
        const std::function<void()> done = m_onTransferred;
        commerceui::notify(this, appLocalizations().transferSuccess());
        OverlayRoute::closeFrom(this);
        if (done) done();
        co_return;
    }
    m_actions.setBusy(false);
    commerceui::notify(this, reply.isError() ? commerce::failureText(appLocalizations().transferFailed(), reply.message)
                                             : appLocalizations().transferFailed());
}

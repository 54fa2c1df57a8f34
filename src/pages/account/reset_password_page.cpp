/*
 * Runs the password reset: one coroutine requests a code for the typed address, the other sends
 * address, code and new password together. Both share m_busy, so only one request is under way at
 * a time, and both check after their wait that the page still exists. A failure stays on the page
 * in the banner with the entries kept; success shows a notice and closes the page. retranslate()
 * refills the texts whenever the language, the theme or the layout changes.
 */
#include "pages/account/reset_password_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "common/account/account_rules.h"
#include "common/panel/api_service.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/status_manager.h"
#include "pages/account/auth_layout.h"
#include "pages/account/form_parts.h"
#include "widgets/buttons.h"
#include "widgets/form_field.h"
#include "widgets/page_stack.h"
#include "widgets/theme.h"

ResetPasswordPage::ResetPasswordPage(QWidget *parent) : QWidget(parent)
{
    m_frame = new AuthLayout(IconGlyph::lockReset, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
    m_form = std::make_unique<formparts::AuthForm>(m_frame);
    m_back = m_form->addBackButton();
    m_form->addHeading(true);
    m_banner = m_form->addBanner();
    // E-mail, code, password: retranslate() passes its caption and hint pairs in this same order,
    // so a moved field needs its pair moved too.
    m_email = m_form->addField(IconGlyph::email);
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_code = m_form->addField(IconGlyph::security);
    m_send = new SendCodeButton;
    m_code->addTrailing(m_send);
    m_password = m_form->addField(IconGlyph::lock, {24, 24});
    m_password->setSecret(true, appLocalizations().showPassword());
    m_submit = m_form->addSubmit(IconGlyph::lockReset);
    m_backToLogin = m_form->addFooter();

    // The messages are handed over as functions, so the text is looked up when it is needed and
    // not fixed in the language the page opened with.
    m_email->setCheck(formparts::requiredText([] { return appLocalizations().pleaseInputEmail(); }));
    m_code->setCheck(formparts::requiredText([] { return appLocalizations().pleaseInputEmailCode(); }));
    m_password->setCheck(formparts::requiredText([] { return appLocalizations().newPassword(); }));

    connect(m_send, &QAbstractButton::clicked, this, [this] { sendEmailVerificationCode(); });
    connect(m_submit, &QAbstractButton::clicked, this, [this] { submit(); });
    // The first two fields pass the focus on to the next one; only the password, the last, sends
    // the form.
    connect(m_email, &FormField::submitted, this, [this] { m_code->setFocus(Qt::TabFocusReason); });
    connect(m_code, &FormField::submitted, this, [this] { m_password->setFocus(Qt::TabFocusReason); });
    connect(m_password, &FormField::submitted, this, [this] { submit(); });
    connect(m_back, &QAbstractButton::clicked, this, [this] { formparts::closePage(this); });
    connect(m_backToLogin, &QAbstractButton::clicked, this, [this] { formparts::closePage(this); });
    connect(m_frame, &AuthLayout::layoutChanged, this, &ResetPasswordPage::retranslate);
    connect(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged, this,
            &ResetPasswordPage::retranslate);
    // The form's texts take their colours as they are set.
    connect(&Theme::instance(), &Theme::changed, this, &ResetPasswordPage::retranslate);
    // Follows the order of the fields and puts the back button, which stands first in the form, at
    // the end.
    formparts::chainTabOrder({m_email->edit(), m_code->edit(), m_send, m_password->edit(), m_password->eyeButton(), m_submit,
                 m_backToLogin, m_back});
    // Comes last because it sets texts on every part made above.
    retranslate();
}

// Has to stand where AuthForm is complete, for the unique_ptr that owns it.
ResetPasswordPage::~ResetPasswordPage() = default;

// Changes texts but no visibility, as this form has no loading state and no optional fields.
void ResetPasswordPage::retranslate()
{
    m_frame->setSideTitle(appLocalizations().retrievePassword());
    m_frame->setNarrowTitle(appLocalizations().retrievePassword());
    m_back->setAccessibleName(appLocalizations().backToLogin());
    m_back->setToolTip(appLocalizations().backToLogin());
    m_form->retranslate(appLocalizations().retrievePassword(), appLocalizations().resetPasswordDesc(),
                        {{appLocalizations().email(), appLocalizations().pleaseInputEmail()},
                         {appLocalizations().emailVerificationCode(), appLocalizations().emailVerificationCode()},
                         {appLocalizations().newPassword(), appLocalizations().newPassword()}},
                        appLocalizations().rememberPassword());
    m_password->eyeButton()->setAccessibleName(appLocalizations().showPassword());
    m_submit->setText(appLocalizations().resetPassword());
    m_submit->setAccessibleName(appLocalizations().resetPassword());
    m_backToLogin->setText(appLocalizations().backToLogin());
}

void ResetPasswordPage::setBusy(bool busy)
{
    // Set before a request is awaited and cleared after it; a second call in between returns at
    // its first line.
    m_busy = busy;
    m_send->setBusy(busy);
    m_submit->setBusy(busy);
}

QCoro::Task<> ResetPasswordPage::sendEmailVerificationCode()
{
    // The countdown blocks only a new code; submit() does not look at it, so the form can be sent
    // while it runs.
    if (m_send->isCounting() || m_busy) co_return;
    // The address goes as typed.
    const QString email = m_email->text();
    // Tested by hand instead of through validate(), so the message goes to the banner and the
    // other fields are not judged yet.
    if (email.isEmpty()) {
        m_banner->setMessage(appLocalizations().pleaseInputEmail());
        co_return;
    }
    // Becomes null if the page is closed during the wait; nothing of the page may be used then.
    QPointer<ResetPasswordPage> self(this);
    setBusy(true);
    m_banner->setMessage(std::nullopt);
    const VoidResult sent = co_await apiService().sendEmailVerify(email);
    if (!self) co_return;
    if (sent.isSuccess()) {
        // Started on success only: after a failure the button is free again as soon as the busy
        // state ends.
        m_send->startCountdown();
        // The address was filled in meanwhile: its message is stale now.
        formparts::recheckShownErrors({m_email, m_code, m_password});
        StatusManager::showNotifier(this, appLocalizations().emailCodeSendSuccess());
    } else {
        m_banner->setMessage(account::shownError(sent.message));
    }
    setBusy(false);
}

QCoro::Task<> ResetPasswordPage::submit()
{
    if (m_busy) co_return;
    // Each validate() is called before its &&, so all three fields show their errors in one go.
    // With everything empty, three messages appear and not just the first.
    bool valid = m_email->validate();
    valid = m_code->validate() && valid;
    valid = m_password->validate() && valid;
    if (!valid) co_return;
    QPointer<ResetPasswordPage> self(this);
    setBusy(true);
    m_banner->setMessage(std::nullopt);
    // The fields are read once, before the wait; edits made while the request runs do not reach
    // it.
    const VoidResult done = co_await apiService().resetPassword(m_email->text(), m_code->text(), m_password->text());
    if (!self) co_return;
    // Cleared before the result is looked at, so both outcomes leave the buttons usable.
    setBusy(false);
    if (done.isError()) {
        m_banner->setMessage(account::shownError(done.message));
        co_return;
    }
    // The notice outlives the page: it goes to the window's status layer.
    if (PageStack *stack = PageStack::of(this)) StatusManager::showNotifier(stack, appLocalizations().resetPasswordSuccess());
    // Last, since the page may go away with it. It closes even when no stack was found and the
    // notice was skipped.
    formparts::closePage(this);
}

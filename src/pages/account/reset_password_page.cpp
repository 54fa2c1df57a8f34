#include "pages/account/reset_password_page.h"

#include <QHBoxLayout>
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

using formparts::plainLabel;

namespace {
} // namespace

ResetPasswordPage::ResetPasswordPage(QWidget *parent) : QWidget(parent)
{
    m_frame = new AuthLayout(IconGlyph::lockReset, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
    m_back = new MaterialButton(QString(), MaterialButton::Kind::tonal);
    m_back->setIconGlyph(IconGlyph::arrowBack);
    m_frame->setTopLeft(m_back);

    auto *col = m_frame->column();
    m_title = plainLabel();
    m_subtitle = plainLabel();
    m_frame->hideWhenNarrow(m_title);
    col->addWidget(m_title);
    col->addSpacing(8);
    col->addWidget(m_subtitle);
    col->addSpacing(24);
    m_banner = new ErrorBanner;
    col->addWidget(m_banner);
    col->addSpacing(12);
    auto caption = [this, col]() {
        QLabel *c = plainLabel();
        m_captions.append(c);
        m_frame->hideWhenNarrow(c);
        col->addWidget(c);
        col->addSpacing(6);
    };
    caption();
    m_email = new FormField(IconGlyph::email, QString());
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    col->addWidget(m_email);
    col->addSpacing(14);
    caption();
    m_code = new FormField(IconGlyph::security, QString());
    m_send = new SendCodeButton;
    m_code->addTrailing(m_send);
    col->addWidget(m_code);
    col->addSpacing(14);
    caption();
    m_password = new FormField(IconGlyph::lock, QString());
    m_password->setSecret(true, appLocalizations().showPassword());
    col->addWidget(m_password);
    col->addSpacing(24);
    m_submit = new FormButton(QString(), IconGlyph::lockReset);
    col->addWidget(m_submit);
    col->addSpacing(12);
    auto *row = new QHBoxLayout;
    m_remember = plainLabel();
    m_remember->setWordWrap(false);
    m_backToLogin = new MaterialButton(QString(), MaterialButton::Kind::text);
    row->addStretch(1);
    row->addWidget(m_remember);
    row->addWidget(m_backToLogin);
    row->addStretch(1);
    col->addLayout(row);

    m_email->setCheck([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty()) return appLocalizations().pleaseInputEmail();
        return std::nullopt;
    });
    m_code->setCheck([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty()) return appLocalizations().pleaseInputEmailCode();
        return std::nullopt;
    });
    m_password->setCheck([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty()) return appLocalizations().newPassword();
        return std::nullopt;
    });

    connect(m_send, &QAbstractButton::clicked, this, [this] { sendEmailVerificationCode(); });
    connect(m_submit, &QAbstractButton::clicked, this, [this] { submit(); });
    connect(m_email, &FormField::submitted, this, [this] { m_code->setFocus(Qt::TabFocusReason); });
    connect(m_code, &FormField::submitted, this, [this] { m_password->setFocus(Qt::TabFocusReason); });
    connect(m_password, &FormField::submitted, this, [this] { submit(); });
    connect(m_back, &QAbstractButton::clicked, this, [this] { formparts::closePage(this); });
    connect(m_backToLogin, &QAbstractButton::clicked, this, [this] { formparts::closePage(this); });
    connect(m_frame, &AuthLayout::layoutChanged, this, &ResetPasswordPage::retranslate);
    connect(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged, this,
            &ResetPasswordPage::retranslate);
    formparts::chainTabOrder({m_email->edit(), m_code->edit(), m_send, m_password->edit(), m_password->eyeButton(), m_submit,
                 m_backToLogin, m_back});
    retranslate();
}

void ResetPasswordPage::retranslate()
{
    const bool wide = m_frame->isWideLayout();
    m_frame->setSideTitle(appLocalizations().retrievePassword());
    m_frame->setNarrowTitle(appLocalizations().retrievePassword());
    m_back->setAccessibleName(appLocalizations().backToLogin());
    m_back->setToolTip(appLocalizations().backToLogin());
    m_title->setText(appLocalizations().retrievePassword());
    m_subtitle->setText(appLocalizations().resetPasswordDesc());
    const QStringList captions{appLocalizations().email(), appLocalizations().emailVerificationCode(), appLocalizations().newPassword()};
    const QList<FormField *> fields{m_email, m_code, m_password};
    for (int i = 0; i < fields.size(); ++i) {
        m_captions.at(i)->setText(captions.at(i));
        fields.at(i)->setInnerLabel(wide ? QString() : captions.at(i));
        fields.at(i)->setAccessibleLabel(captions.at(i));
    }
    m_email->setHint(appLocalizations().pleaseInputEmail());
    m_code->setHint(appLocalizations().emailVerificationCode());
    m_password->setHint(appLocalizations().newPassword());
    m_password->eyeButton()->setAccessibleName(appLocalizations().showPassword());
    m_submit->setText(appLocalizations().resetPassword());
    m_submit->setAccessibleName(appLocalizations().resetPassword());
    m_remember->setText(appLocalizations().rememberPassword());
    m_backToLogin->setText(appLocalizations().backToLogin());
    const auto &theme = Theme::of(this);
    formparts::paint(m_title, theme.text.headlineMedium, theme.colors.primary, true);
    formparts::paint(m_subtitle, theme.text.bodyLarge, theme.colors.onSurfaceVariant);
    formparts::paint(m_remember, theme.text.bodyMedium, theme.colors.onSurfaceVariant);
    for (QLabel *c : m_captions) formparts::paint(c, theme.text.titleMedium, theme.colors.onSurface);
}

void ResetPasswordPage::setBusy(bool busy)
{
    m_busy = busy;
    m_send->setBusy(busy);
    m_submit->setBusy(busy);
}

QCoro::Task<> ResetPasswordPage::sendEmailVerificationCode()
{
    if (m_send->isCounting() || m_busy) co_return;
    // The address goes as typed.
    const QString email = m_email->text();
    if (email.isEmpty()) {
        m_banner->setMessage(appLocalizations().pleaseInputEmail());
        co_return;
    }
    QPointer<ResetPasswordPage> self(this);
    setBusy(true);
    m_banner->setMessage(std::nullopt);
    const VoidResult sent = co_await apiService().sendEmailVerify(email);
    if (!self) co_return;
    if (sent.isSuccess()) {
        m_send->startCountdown();
        StatusManager::showNotifier(this, appLocalizations().emailCodeSendSuccess());
    } else {
        m_banner->setMessage(account::shownError(sent.message));
    }
    setBusy(false);
}

QCoro::Task<> ResetPasswordPage::submit()
{
    if (m_busy) co_return;
    bool valid = m_email->validate();
    valid = m_code->validate() && valid;
    valid = m_password->validate() && valid;
    if (!valid) co_return;
    QPointer<ResetPasswordPage> self(this);
    setBusy(true);
    m_banner->setMessage(std::nullopt);
    const VoidResult done = co_await apiService().resetPassword(m_email->text(), m_code->text(), m_password->text());
    if (!self) co_return;
    setBusy(false);
    if (done.isError()) {
        m_banner->setMessage(account::shownError(done.message));
        co_return;
    }
    // The notice outlives the page: it goes to the window's status layer.
    if (PageStack *stack = PageStack::of(this)) StatusManager::showNotifier(stack, appLocalizations().resetPasswordSuccess());
    formparts::closePage(this);
}

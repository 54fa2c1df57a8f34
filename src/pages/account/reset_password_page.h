#pragma once
// Password reset ("/reset_password"): a code is sent to the address, then
// the address, the code and the new password go to the panel; on success
// the page closes and the user signs in again. Nothing remembered changes.

#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class AuthLayout;
class ErrorBanner;
class FormButton;
class FormField;
class MaterialButton;
class SendCodeButton;
namespace formparts {
class AuthForm;
}

class ResetPasswordPage : public QWidget {
    Q_OBJECT
public:
    explicit ResetPasswordPage(QWidget *parent = nullptr);
    ~ResetPasswordPage() override;

    FormField *emailField() const { return m_email; }
    FormField *codeField() const { return m_code; }
    FormField *passwordField() const { return m_password; }
    SendCodeButton *sendButton() const { return m_send; }
    FormButton *resetButton() const { return m_submit; }
    ErrorBanner *errorBanner() const { return m_banner; }
    bool isBusy() const { return m_busy; }

    QCoro::Task<> sendEmailVerificationCode();
    QCoro::Task<> submit();

private:
    void setBusy(bool busy);
    void retranslate();

    AuthLayout *m_frame;
    std::unique_ptr<formparts::AuthForm> m_form;
    MaterialButton *m_back;
    ErrorBanner *m_banner;
    FormField *m_email;
    FormField *m_code;
    SendCodeButton *m_send;
    FormField *m_password;
    FormButton *m_submit;
    MaterialButton *m_backToLogin;
    bool m_busy = false;
};

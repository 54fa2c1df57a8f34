#pragma once
// The sign-in page, the first page a user sees ("/" and "/login"): the
// form in its wide or narrow layout, the refresh area of the availability
// check, the language, theme and customer-service controls. Its state and
// flow live in SignInFlow; the page draws them and validates the form.

#include <QWidget>
#include <memory>

#include "common/account/sign_in_flow.h"

class QCheckBox;
class QLabel;
class AuthLayout;
class ErrorBanner;
class FormButton;
class FormField;
class CornerButton;
class LoginControls;
class MaterialButton;
class Spinner;
namespace formparts {
class AuthForm;
}

class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(QWidget *parent = nullptr);
    ~LoginPage() override;

    SignInFlow *flow() const { return m_flow; }
    AuthLayout *frame() const { return m_frame; }
    FormField *emailField() const { return m_email; }
    FormField *passwordField() const { return m_password; }
    QCheckBox *rememberBox() const { return m_remember; }
    QCheckBox *autoLoginBox() const { return m_autoLogin; }
    FormButton *loginButton() const { return m_loginButton; }
    ErrorBanner *errorBanner() const { return m_banner; }
    CornerButton *refreshButton() const { return m_refresh; }
    // The text of the countdown badge.
    QLabel *countdownBadge() const { return m_countdown; }
    LoginControls *controls() const { return m_controls; }
    MaterialButton *registerButton() const { return m_toRegister; }
    MaterialButton *forgotButton() const { return m_toReset; }

    // The sign-in button and Enter in the password field.
    void submit();

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void retranslate();
    void restyle();

    SignInFlow *m_flow;
    AuthLayout *m_frame;
    LoginControls *m_controls;
    QWidget *m_refreshArea;
    QWidget *m_countdownBox;
    QLabel *m_countdown;
    CornerButton *m_refresh;
    Spinner *m_refreshSpinner;
    std::unique_ptr<formparts::AuthForm> m_form;
    ErrorBanner *m_banner;
    FormField *m_email;
    FormField *m_password;
    QCheckBox *m_remember;
    QCheckBox *m_autoLogin;
    FormButton *m_loginButton;
    MaterialButton *m_toRegister;
    MaterialButton *m_toReset;
};

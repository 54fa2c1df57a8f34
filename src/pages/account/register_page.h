#pragma once
// Registration ("/register"): the panel's registration settings first
// (e-mail code required, invite code forced, allowed e-mail domains), an
// invite code read from a link on the clipboard, then the form; a created
// account signs in at once and opens the home page.

#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class AuthLayout;
class ErrorBanner;
class FormButton;
class FormField;
class MaterialButton;
class SendCodeButton;
class Spinner;
namespace formparts {
class AuthForm;
}

class RegisterPage : public QWidget {
    Q_OBJECT
public:
    explicit RegisterPage(QWidget *parent = nullptr);
    ~RegisterPage() override;

    FormField *emailField() const { return m_email; }
    FormField *passwordField() const { return m_password; }
    FormField *inviteField() const { return m_invite; }
    FormField *codeField() const { return m_code; }
    QComboBox *suffixBox() const { return m_suffixes; }
    SendCodeButton *sendButton() const { return m_send; }
    FormButton *registerButton() const { return m_submit; }
    ErrorBanner *errorBanner() const { return m_banner; }
    bool isLoadingConfig() const { return m_loadingConfig; }
    // The address the registration uses.
    QString composedEmail() const { return m_composed; }

    QCoro::Task<> sendEmailVerificationCode();
    QCoro::Task<> submit();

private:
    QCoro::Task<> initConfig();
    QCoro::Task<> checkClipboardForInviteCode();
    void applyConfig(const QJsonObject &data);
    void updateEmail();
    void setBusy(bool busy);
    void setError(const std::optional<QString> &text);
    void retranslate();

    AuthLayout *m_frame;
    std::unique_ptr<formparts::AuthForm> m_form;
    QWidget *m_loading;
    QLabel *m_loadingText;
    MaterialButton *m_back;
    ErrorBanner *m_banner;
    FormField *m_email;
    QComboBox *m_suffixes;
    FormField *m_password;
    FormField *m_invite;
    FormField *m_code;
    SendCodeButton *m_send;
    FormButton *m_submit;
    MaterialButton *m_backToLogin;

    bool m_busy = false;
    bool m_loadingConfig = true;
    bool m_verify = false;
    bool m_inviteForced = false;
    QStringList m_suffixList;
    std::optional<QString> m_selectedSuffix;
    QString m_composed;
};

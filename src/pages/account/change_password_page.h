#pragma once
// Password change ("/change_password"): the current password and the new
// one twice; when the panel accepts, this device signs out (the one
// sign-out routine) and the sign-in page opens.

#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class FormButton;
class FormField;

class ChangePasswordPage : public QWidget {
    Q_OBJECT
public:
    explicit ChangePasswordPage(QWidget *parent = nullptr);

    FormField *currentField() const { return m_current; }
    FormField *newField() const { return m_new; }
    FormField *repeatField() const { return m_repeat; }
    FormButton *submitButton() const { return m_submit; }

    QCoro::Task<> submit();

private:
    void retranslate();
    QLabel *m_heading;
    QLabel *m_lead;
    FormField *m_current;
    FormField *m_new;
    FormField *m_repeat;
    FormButton *m_submit;
    class CommonScaffold *m_scaffold;
    bool m_busy = false;
};

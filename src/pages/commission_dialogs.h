#pragma once
// The two actions on the commission balance: a withdrawal application
// (a collection method of the panel's and the account to pay to) and a
// transfer of whole currency units to the account balance.

#include <QStringList>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QComboBox;
class FormField;
class MaterialButton;
class CommonCircleLoading;

class WithdrawDialog : public QWidget {
    Q_OBJECT
public:
    WithdrawDialog(QStringList methods, qint64 commissionBalance, std::function<void()> onSubmitted,
                   QWidget *parent = nullptr);
    QComboBox *methodBox() const { return m_methods; }
    FormField *accountField() const { return m_account; }
    MaterialButton *confirmButton() const { return m_confirm; }
    bool isSubmitting() const { return m_submitting; }
    QCoro::Task<> submit();

private:
    void setSubmitting(bool on);
    QComboBox *m_methods;
    FormField *m_account;
    MaterialButton *m_cancel;
    MaterialButton *m_confirm;
    CommonCircleLoading *m_spinner;
    std::function<void()> m_onSubmitted;
    bool m_submitting = false;
};

class TransferDialog : public QWidget {
    Q_OBJECT
public:
    TransferDialog(qint64 commissionBalance, std::function<void()> onTransferred, QWidget *parent = nullptr);
    FormField *amountField() const { return m_amount; }
    MaterialButton *confirmButton() const { return m_confirm; }
    bool isSubmitting() const { return m_submitting; }
    QCoro::Task<> submit();

private:
    void setSubmitting(bool on);
    qint64 m_balance;
    FormField *m_amount;
    MaterialButton *m_cancel;
    MaterialButton *m_confirm;
    CommonCircleLoading *m_spinner;
    std::function<void()> m_onTransferred;
    bool m_submitting = false;
};

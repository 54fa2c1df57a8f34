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

// The busy ring and the Cancel / confirm row under both dialogs' fields.
struct CommissionActions {
    CommonCircleLoading *spinner = nullptr;
    MaterialButton *cancel = nullptr;
    MaterialButton *confirm = nullptr;
    bool busy = false;
    // While a request runs only the ring moves: neither button takes a press.
    void setBusy(bool on);
};

class WithdrawDialog : public QWidget {
    Q_OBJECT
public:
    WithdrawDialog(QStringList methods, qint64 commissionBalance, std::function<void()> onSubmitted,
                   QWidget *parent = nullptr);
    QComboBox *methodBox() const { return m_methods; }
    FormField *accountField() const { return m_account; }
    MaterialButton *confirmButton() const { return m_actions.confirm; }
    bool isSubmitting() const { return m_actions.busy; }
    QCoro::Task<> submit();

private:
    QComboBox *m_methods;
    FormField *m_account;
    CommissionActions m_actions;
    std::function<void()> m_onSubmitted;
};

class TransferDialog : public QWidget {
    Q_OBJECT
public:
    TransferDialog(qint64 commissionBalance, std::function<void()> onTransferred, QWidget *parent = nullptr);
    FormField *amountField() const { return m_amount; }
    MaterialButton *confirmButton() const { return m_actions.confirm; }
    bool isSubmitting() const { return m_actions.busy; }
    QCoro::Task<> submit();

private:
    qint64 m_balance;
    FormField *m_amount;
    CommissionActions m_actions;
    std::function<void()> m_onTransferred;
};

#pragma once
// Pays one order: its detail and the panel's payment methods loaded
// together, a summary with every deduction and fee, the methods to choose
// from, the amount to pay with the chosen method's fee, and the checkout,
// whose answer is a success at once, a QR code to scan or an address to
// open in the browser; the last two continue in the payment dialog.
// Nothing polls: the order's status is asked for only from the dialog.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/panel/commerce.h"

class PanelPageState;
class QVBoxLayout;
class BusyButton;
class RefreshAction;
class CommonScaffold;
class MaterialButton;
class PaymentDialog;

class PaymentPage : public QWidget {
    Q_OBJECT
public:
    PaymentPage(QString tradeNo, std::optional<QString> couponCode, qint64 originalPrice, qint64 finalPrice,
                QWidget *parent = nullptr);
    ~PaymentPage() override;

    enum class View { loading, error, content };
    View view() const;
    QString errorText() const { return m_error ? m_error() : QString(); }
    const QList<PaymentMethod> &methods() const { return m_methods; }
    const std::optional<OrderDetail> &detail() const { return m_detail; }
    std::optional<PaymentMethod> selectedMethod() const { return m_selected; }
    void selectMethod(qint64 id);
    qint64 finalPayAmount() const;
    // What the chosen method adds to the amount (0 without one).
    qint64 methodFee() const;
    QString tradeNo() const { return m_tradeNo; }

    QCoro::Task<> loadInitialData();
    QCoro::Task<> submitPayment();
    QCoro::Task<> refreshData();
    // The back action of the content view: true when the page may close.
    QCoro::Task<bool> handleBackPressed();

    // What the payment dialog calls back.
    QCoro::Task<qint64> checkOrderStatus(QString tradeNo);
    QCoro::Task<bool> onCancelOrder();
    void onPaymentSuccess();

    BusyButton *payButton() const { return m_payButton; }
    PanelPageState *state() const { return m_state; }
    RefreshAction *refreshAction() const { return m_refresh; }
    MaterialButton *retryButton() const;
    // The rows of the summary as "label value", in order.
    QStringList summaryRows() const;
    QString feeLine(qint64 methodId) const;

private:
    QCoro::Task<> fetchOrderDetail();
    QCoro::Task<> fetchPaymentMethods();
    void handleQrCodePayment(const QString &data);
    QCoro::Task<> handleExternalPayment(QString data);
    void handleDirectPaymentSuccess();
    void showSuccessMessage();
    QCoro::Task<bool> cancelOrderSilently();
    // unopened: the payment address the desktop did not open, kept in the dialog.
    void openDialog(bool qrMode, const QString &content, std::optional<QString> unopened = std::nullopt);
    void setLoading(bool loading);
    void setError(std::function<QString()> error);
    void refreshView();
    void rebuildContent();
    qint64 payBase() const;

    QString m_tradeNo;
    std::optional<QString> m_couponCode;
    qint64 m_originalPrice;
    qint64 m_finalPrice;

    bool m_loading = true;
    // Makes the failure in the language in force; empty when there is none.
    std::function<QString()> m_error;
    QList<PaymentMethod> m_methods;
    std::optional<OrderDetail> m_detail;
    std::optional<PaymentMethod> m_selected;
    bool m_submitting = false;
    bool m_refreshing = false;
    std::optional<qint64> m_lastRefreshMs;

    CommonScaffold *m_scaffold;
    RefreshAction *m_refresh;
    PanelPageState *m_state;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    BusyButton *m_payButton = nullptr;
    QPointer<PaymentDialog> m_dialog;
};

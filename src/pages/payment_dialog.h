#pragma once
// The payment dialog: the checkout as a QR code to scan, or, after the
// payment address went to the browser, a reminder to finish there; when
// the desktop did not open the address, the address itself to copy. "I
// have paid" asks the panel once for the order's status; "Think again" asks
// too and, only when the panel says the order is unpaid, offers to cancel it.

#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class BusyButton;
class MaterialButton;
class ThemedLabel;
class QrCodeView;
class CommonCircleLoading;
class TintBox;

class PaymentDialog : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onPaymentSuccess;
        std::function<QCoro::Task<bool>()> onCancelOrder;
        // The status, or a negative value when none was obtained.
        std::function<QCoro::Task<qint64>(QString tradeNo)> checkOrderStatus;
    };
    // unopenedAddress: a payment address the desktop did not open.
    PaymentDialog(QString tradeNo, bool qrMode, std::optional<QString> qrContent, Callbacks callbacks,
                  std::optional<QString> unopenedAddress = std::nullopt, QWidget *parent = nullptr);

    bool isChecking() const { return m_checking; }
    QString statusMessage() const { return m_statusMessage.value_or(QString()); }
    bool isQrMode() const { return m_qrMode; }
    QrCodeView *qrView() const { return m_qr; }
    BusyButton *paidButton() const { return m_paid; }
    BusyButton *thinkAgainButton() const { return m_thinkAgain; }
    // Shown with the address the desktop did not open; none otherwise.
    ThemedLabel *addressLabel() const { return m_address; }
    MaterialButton *copyAddressButton() const { return m_copyAddress; }

    QCoro::Task<> handleConfirmPayment();
    QCoro::Task<> handleCancelPressed();

private:
    void setChecking(bool checking);
    void refreshStatusLine();
    void close();

    QString m_tradeNo;
    bool m_qrMode;
    Callbacks m_callbacks;
    bool m_checking = false;
    std::optional<QString> m_statusMessage;

    QrCodeView *m_qr = nullptr;
    QWidget *m_checkingRow;
    QWidget *m_scanRow;
    TintBox *m_messageBox;
    ThemedLabel *m_message;
    BusyButton *m_thinkAgain;
    BusyButton *m_paid;
    ThemedLabel *m_address = nullptr;
    MaterialButton *m_copyAddress = nullptr;
};

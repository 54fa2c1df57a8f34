#pragma once
// The invitation programme: the balances with Transfer and Withdraw, the
// statistics, the user's invite codes (create, copy, QR code saved as a
// PNG) and the commission records, loaded on the first visit of their tab.

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/panel/subscription.h"
#include "models/panel/support_records.h"

class QStackedWidget;
class QVBoxLayout;
class QScrollArea;
class RefreshAction;
class TabStrip;
class MaterialButton;
class BusyButton;
class InviteQrDialog;
class PanelPageState;

class InviteCodePage : public QWidget {
    Q_OBJECT
public:
    explicit InviteCodePage(QWidget *parent = nullptr);
    ~InviteCodePage() override;

    QCoro::Task<> fetchData();
    QCoro::Task<> fetchCommissionRecords();
    QCoro::Task<> createInviteCode();
    void copyInviteCode(const QString &code);
    // The dialog of the code's QR code.
    InviteQrDialog *showQrCode(const QString &code);
    QCoro::Task<> handleWithdraw();
    QCoro::Task<> handleTransfer();

    PanelPageState *state() const { return m_state; }
    QString errorText() const { return m_error.value_or(QString()); }
    const std::optional<InviteCodeResponse> &inviteData() const { return m_invite; }
    const std::optional<UserInfo> &user() const { return m_user; }
    const std::optional<CommissionRecordsResponse> &records() const { return m_records; }
    // From the start until the first load of the records has ended, and
    // while one runs.
    bool isRecordsLoading() const { return m_recordsInFlight > 0 || !m_recordsLoadEnded; }
    QString recordsError() const { return m_recordsError.value_or(QString()); }
    // The tiles of the statistics, in order, as shown.
    QStringList statTexts() const;
    RefreshAction *refreshAction() const { return m_refresh; }
    TabStrip *tabs() const { return m_tabs; }
    BusyButton *createButton() const { return m_create; }
    BusyButton *transferButton() const { return m_transfer; }
    BusyButton *withdrawButton() const { return m_withdraw; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void refreshView();
    void rebuildContent();
    void rebuildCodes();
    void rebuildRecords();
    void refreshButtons();
    QCoro::Task<> withdrawFlow();
    QCoro::Task<> transferFlow();

    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<InviteCodeResponse> m_invite;
    std::optional<UserInfo> m_user;
    std::optional<qint64> m_lastCreateMs;
    int m_recordsInFlight = 0;
    bool m_recordsLoadEnded = false;
    std::optional<QString> m_recordsError;
    std::optional<CommissionRecordsResponse> m_records;
    std::optional<qint64> m_lastWithdrawMs;
    std::optional<qint64> m_lastTransferMs;
    bool m_withdrawBusy = false;
    bool m_transferBusy = false;
    quint64 m_loads = 0;

    RefreshAction *m_refresh;
    PanelPageState *m_state;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    TabStrip *m_tabs = nullptr;
    QStackedWidget *m_tabPages = nullptr;
    BusyButton *m_create = nullptr;
    BusyButton *m_transfer = nullptr;
    BusyButton *m_withdraw = nullptr;
};

// The QR code of an invite link, with Save (a PNG through the save dialog).
class InviteQrDialog : public QWidget {
    Q_OBJECT
public:
    InviteQrDialog(const QString &code, const QString &link, QWidget *parent = nullptr);
    QString link() const { return m_link; }
    QWidget *box() const { return m_box; }
    MaterialButton *saveButton() const { return m_save; }
    // The box at three times its size, as PNG bytes.
    QByteArray capturePng() const;
    QCoro::Task<> save();

private:
    QString m_code;
    QString m_link;
    QWidget *m_box;
    MaterialButton *m_save;
};

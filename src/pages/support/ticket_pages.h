#pragma once
// The user's support tickets: the list (create, close, open) and the
// detail of one ticket (its thread, a reply, close). Both talk to the panel
// through apiService(); nothing is kept after they close.

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/support_rules.h"
#include "enum/enums.h"
#include "models/panel/support_records.h"
#include "widgets/input_dialogs.h"

class MaterialButton;
class PanelPageState;
class QComboBox;
class QPlainTextEdit;
class QVBoxLayout;

class RefreshAction;
namespace supportui {
class ClickableBox;
} // namespace supportui

// The create dialog: title, priority and content; Create validates and
// closes with true, Cancel closes with false.
class CreateTicketDialog : public DialogFrame {
    Q_OBJECT
public:
    struct Draft {
        QString subject;
        qint64 level = 0;
        QString message;
    };
    explicit CreateTicketDialog(std::shared_ptr<Draft> draft, QWidget *parent = nullptr);
    TextField *titleField() const { return m_title; }
    QComboBox *priorityBox() const { return m_level; }
    TextField *contentField() const { return m_content; }
    MaterialButton *createButton() const { return m_create; }
    MaterialButton *cancelButton() const { return m_cancel; }

private:
    void submit();
    std::shared_ptr<Draft> m_draft;
    TextField *m_title;
    QComboBox *m_level;
    TextField *m_content;
    MaterialButton *m_create;
    MaterialButton *m_cancel;
};

class TicketListPage : public QWidget {
    Q_OBJECT
public:
    explicit TicketListPage(SheetType type = SheetType::page, QWidget *parent = nullptr);
    ~TicketListPage() override;

    PanelPageState *state() const { return m_state; }
    RefreshAction *refreshAction() const { return m_refresh; }
    MaterialButton *createButton() const { return m_fab; }
    QList<supportui::ClickableBox *> cards() const;
    // The close button of each pending ticket's card, in list order.
    QList<MaterialButton *> closeButtons() const;
    const QList<Ticket> &tickets() const { return m_tickets; }
    bool isRefreshing() const { return m_refreshing; }
    bool isCreating() const { return m_creating; }
    bool isClosing() const { return m_closing; }

    QCoro::Task<> fetchTickets();
    QCoro::Task<> createTicket();
    QCoro::Task<> closeTicket(Ticket ticket);
    void openTicket(qint64 id);

private:
    void render();
    void renderCards();
    // Fills card (a new one when none) with the ticket.
    QWidget *buildCard(const Ticket &ticket, supportui::ClickableBox *card = nullptr);
    void retranslate();

    PanelPageState *m_state;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    RefreshAction *m_refresh;
    MaterialButton *m_fab;
    QList<Ticket> m_tickets;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_creating = false;
    bool m_closing = false;
    bool m_refreshing = false;
    support::ActionGuard m_guard{2000};
};

class TicketDetailPage : public QWidget {
    Q_OBJECT
public:
    TicketDetailPage(qint64 ticketId, SheetType type = SheetType::page, QWidget *parent = nullptr);
    ~TicketDetailPage() override;

    qint64 ticketId() const { return m_ticketId; }
    PanelPageState *state() const { return m_state; }
    const std::optional<Ticket> &ticket() const { return m_ticket; }
    QPlainTextEdit *replyInput() const { return m_input; }
    MaterialButton *sendButton() const { return m_send; }
    QWidget *closeAction() const;
    RefreshAction *refreshAction() const;
    QWidget *replyBar() const { return m_replyBar; }
    QWidget *thread() const { return m_threadBox; }
    bool isSending() const { return m_sending; }

    // Up to three attempts, a second apart. Quietly, the thread stays
    // shown meanwhile (the fetch after a reply, whose Send shows it busy).
    QCoro::Task<> fetchTicketDetail(bool quietly = false);
    QCoro::Task<> submitReply();
    QCoro::Task<> closeTicket();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void buildThread();
    void fitReplyInput();

    qint64 m_ticketId;
    PanelPageState *m_state;
    QWidget *m_data;
    QWidget *m_threadArea;
    QWidget *m_threadBox;
    QVBoxLayout *m_threadLayout;
    QWidget *m_replyBar;
    QPlainTextEdit *m_input;
    MaterialButton *m_send;
    QWidget *m_frame = nullptr;
    QPointer<QWidget> m_closeAction;
    QPointer<RefreshAction> m_refreshAction;
    std::optional<Ticket> m_ticket;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_sending = false;
    support::ActionGuard m_guard{2000};
};

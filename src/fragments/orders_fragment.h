#pragma once
// The user's orders as the panel lists them, one card each: status, plan,
// period, amount, trade number (a tap copies it), created and paid times.
// A pending order can be paid (the payment page) or cancelled on the panel
// at once. The page has no title bar; its host gives it one.

#include <QHash>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "models/panel/plan_order.h"

class QScrollArea;
class QVBoxLayout;
class PanelPageState;

class OrdersFragment : public QWidget {
    Q_OBJECT
public:
    explicit OrdersFragment(QWidget *parent = nullptr);
    ~OrdersFragment() override;

    // Fetches again; completes 500 ms after the fetch, and at once when a
    // refresh already runs.
    QCoro::Task<> handleRefresh();
    QCoro::Task<> fetchOrders();
    // Cancels on the panel; one request per order at a time.
    QCoro::Task<> cancelOrder(QString tradeNo);
    void payOrder(const Order &order);
    void copyTradeNo(const QString &tradeNo);

    // The orders page of the account page: a frame titled "Orders" whose
    // refresh action runs handleRefresh.
    static QWidget *buildPage();

    PanelPageState *state() const { return m_state; }
    QString errorText() const;
    const QList<Order> &orders() const { return m_orders; }
    bool isCancelling(const QString &tradeNo) const { return m_cancelBusy.value(tradeNo); }
    bool isRefreshing() const { return m_refreshing; }
    // The card of an order, its buttons named "cancel", "pay" and "tradeNo".
    QWidget *card(const QString &tradeNo) const;

private:
    void refreshView();
    void rebuildList();
    QWidget *buildCard(const Order &order);

    QList<Order> m_orders;
    bool m_loading = true;
    // The panel's reason of a failed fetch; the text around it follows the language.
    std::optional<QString> m_error;
    QHash<QString, bool> m_cancelBusy;
    bool m_refreshing = false;

    PanelPageState *m_state;
    QScrollArea *m_scroll;
    QWidget *m_list = nullptr;
};

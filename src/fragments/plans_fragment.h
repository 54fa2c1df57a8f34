#pragma once
// The plans page of the home navigation: every plan the panel offers in
// three tabs (all, periodic, one-time) as cards; a card's Buy button
// fetches that plan's detail and opens the plan detail page.

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "models/panel/plan_order.h"

class CommonScaffold;
class PanelPageState;
class QStackedWidget;
class RefreshAction;
class TabStrip;
class BusyButton;

class PlansFragment : public QWidget {
    Q_OBJECT
public:
    explicit PlansFragment(QWidget *parent = nullptr);
    ~PlansFragment() override;

    // The catalogue again (start, Retry, the refresh action).
    QCoro::Task<> fetchPlans();
    // The title bar's refresh: once at a time, held 500 ms after the fetch.
    QCoro::Task<> handleRefresh();
    // The card's Buy button.
    QCoro::Task<> fetchAndShowPlanDetail(qint64 planId);

    const QList<Plan> &plans() const { return m_plans; }
    bool isBusy(qint64 planId) const { return m_busy.value(planId); }
    bool isRefreshing() const { return m_refreshing; }
    PanelPageState *state() const { return m_state; }
    TabStrip *tabs() const { return m_tabs; }
    RefreshAction *refreshAction() const { return m_refresh; }
    // The Buy button of the plan's card on the shown tab.
    BusyButton *buyButton(qint64 planId) const;
    // The plans the shown tab lists, in order.
    QList<qint64> shownPlanIds() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showPlans();
    void rebuildTab(int index);
    bool isWide() const;
    QWidget *buildCard(const Plan &plan);

    QList<Plan> m_plans;
    QHash<qint64, bool> m_busy;
    bool m_refreshing = false;
    quint64 m_fetches = 0;
    bool m_laidOutWide = false;

    CommonScaffold *m_scaffold;
    RefreshAction *m_refresh;
    PanelPageState *m_state;
    TabStrip *m_tabs;
    QStackedWidget *m_pages;
};

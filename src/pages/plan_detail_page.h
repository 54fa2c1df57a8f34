#pragma once
// Plan detail: where one plan becomes an order. The plan's price options
// (a period each, one-time, and the traffic reset for whom it is meant), a
// coupon checked with the panel, the amounts, and Buy now, which creates
// the order and opens the payment page.
//
// PlanDetailScaffold is the frame (title and refresh); the page lives
// inside it. At most one plan detail page exists at a time.

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/commerce_rules.h"
#include "models/panel/commerce.h"

class QGridLayout;
class FormField;
class BusyButton;
class RefreshAction;
class ThemedLabel;
class QAbstractButton;

class PlanDetailPage : public QWidget {
    Q_OBJECT
public:
    PlanDetailPage(const PlanDetail &plan, bool preselectReset, QWidget *parent = nullptr);
    ~PlanDetailPage() override;

    // Starts the refresh of the page that exists, if any.
    static void refresh();
    static PlanDetailPage *current();

    const PlanDetail &plan() const { return m_plan; }
    QList<commerce::PriceOption> options() const;
    std::optional<QString> selectedType() const { return m_selected; }
    void select(const QString &type);
    const std::optional<Coupon> &coupon() const { return m_coupon; }
    bool isBuying() const { return m_buying; }
    bool isCheckingCoupon() const { return m_checking; }
    bool isRefreshing() const { return m_refreshing; }

    QCoro::Task<> checkCoupon();
    QCoro::Task<> buyNow();
    QCoro::Task<> refreshData();

    FormField *couponField() const { return m_couponField; }
    BusyButton *checkButton() const { return m_checkButton; }
    // The applied coupon's box.
    QWidget *couponBox() const { return m_couponBox; }
    BusyButton *buyButton() const { return m_buyButton; }
    // The option cards in order, their "type" as property "optionType".
    QList<QAbstractButton *> optionCards() const;
    // The texts of the summary, "" when hidden.
    QString amountToPayText() const;
    QString noticeText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void rebuildOptions(const QList<commerce::PriceOption> &options);
    void rebuildSummary(const std::optional<commerce::PriceOption> &option);
    void schedulePreselect();
    qint64 discounted(qint64 price) const;
    int columns() const;

    PlanDetail m_plan;
    bool m_preselectReset;
    std::optional<QString> m_selected;
    bool m_checking = false;
    std::optional<Coupon> m_coupon;
    bool m_buying = false;
    bool m_refreshing = false;
    std::optional<qint64> m_lastRefreshMs;
    bool m_preselectPending = false;
    int m_laidOutColumns = 0;

    QWidget *m_optionGrid;
    QGridLayout *m_optionLayout;
    ThemedLabel *m_notice;
    FormField *m_couponField;
    BusyButton *m_checkButton;
    QWidget *m_couponBox;
    ThemedLabel *m_couponName;
    ThemedLabel *m_couponSale;
    QWidget *m_summary;
    BusyButton *m_buyButton;
    ThemedLabel *m_emptyOptions;
};

class PlanDetailScaffold : public QWidget {
    Q_OBJECT
public:
    PlanDetailScaffold(const PlanDetail &plan, bool preselectReset = false, QWidget *parent = nullptr);
    PlanDetailPage *page() const { return m_page; }
    RefreshAction *refreshAction() const { return m_refresh; }

    // Pushes the page for the plan above context.
    static void open(QWidget *context, const PlanDetail &plan, bool preselectReset = false);

private:
    PlanDetailPage *m_page;
    RefreshAction *m_refresh;
};

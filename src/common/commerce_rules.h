#pragma once
// The rules of the plan, payment and order pages as pure functions: which
// plans a tab lists, the price options and who may buy the traffic reset,
// the amount to pay with a method's fees, what a checkout answer asks for,
// what a status check leads to, and how failures are worded.

#include <QList>
#include <QString>
#include <optional>

#include "models/panel/commerce.h"
#include "models/panel/plan_order.h"
#include "models/panel/subscription.h"

namespace commerce {

// ---- Catalogue ------------------------------------------------------------

enum class PlanTab { all = 0, periodic = 1, oneTime = 2 };

// At least one of the six period prices.
bool isPeriodicPlan(const Plan &plan);
// Not periodic, with a one-time or a reset price.
bool isOnetimePlan(const Plan &plan);
QList<Plan> plansOfTab(const QList<Plan> &plans, PlanTab tab);

// The first price a plan has, month … three years, one-time, reset, with the
// message key of its label.
struct Headline {
    QString labelKey;
    qint64 price = 0;
    bool operator==(const Headline &) const = default;
};
std::optional<Headline> headlinePrice(const Plan &plan);

// A plan's description when it is a JSON list of objects: one line per
// item; none for any other content (shown as HTML then).
struct Feature {
    QString text;
    bool supported = false; // only the boolean true counts
    bool operator==(const Feature &) const = default;
};
std::optional<QList<Feature>> planFeatures(const QString &content);

// ---- Plan detail ----------------------------------------------------------

struct PriceOption {
    QString labelKey;
    qint64 price = 0;
    int months = 0;
    QString type;            // the panel's price key, sent as the period
    bool isLoading = false;  // the reset option while no subscription is held
    bool operator==(const PriceOption &) const = default;
};

inline const QString kResetPrice = QStringLiteral("reset_price");

// Who may buy the traffic reset: a held subscription of this plan with an
// expiry not before now, a plan that renews, and at least 80 % used.
bool resetEligible(const PlanDetail &plan, const std::optional<SubscribeInfo> &subscription, qint64 nowSeconds);

// The options the plan offers now, in order. The reset option needs a reset
// price and either no subscription yet (then in its loading form) or the
// eligibility above.
QList<PriceOption> priceOptions(const PlanDetail &plan, const std::optional<SubscribeInfo> &subscription,
                                qint64 nowSeconds);

// The option chosen when none is: with preferReset the first reset option,
// else (or without one) the first; none for an empty list.
std::optional<QString> preselectedType(const QList<PriceOption> &options, bool preferReset);

// The option of this type as offered now, if it can be bought: a choice
// made before the offer changed (the reset option left, or is loading
// again) is not bought at a price that no longer stands.
std::optional<PriceOption> buyableOption(const QList<PriceOption> &options, const std::optional<QString> &type);

// Whole seconds still to wait of a guard of guardMs, truncated.
qint64 waitSeconds(qint64 elapsedMs, qint64 guardMs);

// ---- Payment --------------------------------------------------------------

// base + round(base × percent ÷ 100) + fixed; texts that do not parse add
// 0, and so does a fee that would take the amount past the integer range.
qint64 finalPayAmount(qint64 base, const std::optional<PaymentMethod> &method);

// What an open order cost before its coupon, as the orders list hands it
// to the payment page: the total plus the discount (none counts 0; one
// that no price can hold added counts 0 too).
qint64 orderOriginalPrice(const Order &order);

// The parts of a method's fee line: "2.5%" as written, the fixed fee as
// money when it is above 0. Empty: the line reads "not available".
QStringList handlingFeeParts(const PaymentMethod &method);
bool hasFeeLine(const PaymentMethod &method);

// The amount-to-pay row: prices differ, or the detail carries any of its
// four deduction and fee amounts (even 0), or the chosen method adds a fee
// of its own (the summary then shows how the amount is made up).
bool shouldShowFinalAmount(qint64 originalPrice, qint64 finalPrice, const std::optional<OrderDetail> &detail,
                           qint64 methodFee = 0);

// An order is paid only while it waits for payment; one whose detail has
// not come yet counts as waiting.
bool isPayable(const std::optional<OrderDetail> &detail);

enum class Checkout { direct, qrCode, external };
// "true", "1" or "success" (exactly) is paid already; type 0 is a code to
// scan; anything else an address to open.
Checkout checkoutKind(qint64 type, const QString &data);
// A checkout address is opened only over http or https.
bool isPaymentAddress(const QString &data);

// ---- Order status ---------------------------------------------------------

// A check that obtained no status.
inline constexpr qint64 kNoStatus = -1;

// Message keys of a status and of a period.
QString statusKey(qint64 status);
QString periodKey(const QString &period);

enum class PaidAnswer {
    waiting,      // 0: a notice in QR mode, the message in the dialog otherwise
    paid,         // 1, 3: the dialog closes and the page's success path runs
    canceled,     // 2: a notice, the dialog closes
    deduction,    // 4: a notice, the dialog stays
    updated,      // any other status the panel sent: a notice, the dialog stays
    checkFailed,  // no status: the check reported its failure; nothing more
};
PaidAnswer paidAnswer(qint64 status);

enum class CancelAnswer {
    paid,         // 1, 3: no question, the success path
    askToCancel,  // the panel says the order is not paid
    checkFailed,  // no status: the order may be paid, so no cancel is offered
};
CancelAnswer cancelAnswer(qint64 status);

// ---- Texts ----------------------------------------------------------------

// A failure as the pages show it: the label without a trailing colon or
// blanks, ": ", then the message with every "Exception: " removed. So a
// label that already ends in ": " never gives ": :".
QString failureText(const QString &label, const QString &message);
// The label, then the address after a single blank.
QString labelled(const QString &label, const QString &detail);

} // namespace commerce

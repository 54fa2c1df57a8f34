/*
 * Holds the decisions behind buying a plan as functions that keep no changing state; the time is
 * passed in by the caller. One table turns a plan's prices into options, from which one is
 * preselected and then confirmed as buyable. Other functions add the payment method's fees and
 * sort a checkout answer by how payment continues. Order statuses are plain numbers whose meaning
 * must stay the same in the functions that name, pay and cancel an order.
 */
#include "common/commerce_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cmath>

#include "common/bounded.h"
#include "common/money.h"
#include "models/bool_to_int.h"

namespace commerce {

namespace {

// Ties a price key to the member holding that price in both plan types, so one loop can read
// either. Months is 0 for the one-time and reset prices.
struct PeriodRow {
    const char *type;
    const char *labelKey;
    int months;
    std::optional<qint64> Plan::*planPrice;
    std::optional<qint64> PlanDetail::*detailPrice;
};

// The price keys in the order every page offers them.
const PeriodRow kPeriods[] = {
    {"month_price", "month", 1, &Plan::monthPrice, &PlanDetail::monthPrice},
    {"quarter_price", "quarter", 3, &Plan::quarterPrice, &PlanDetail::quarterPrice},
    {"half_year_price", "halfYear", 6, &Plan::halfYearPrice, &PlanDetail::halfYearPrice},
    {"year_price", "year", 12, &Plan::yearPrice, &PlanDetail::yearPrice},
    {"two_year_price", "twoYear", 24, &Plan::twoYearPrice, &PlanDetail::twoYearPrice},
    {"three_year_price", "threeYear", 36, &Plan::threeYearPrice, &PlanDetail::threeYearPrice},
    {"onetime_price", "oneTime", 0, &Plan::onetimePrice, &PlanDetail::onetimePrice},
    {"reset_price", "resetPrice", 0, &Plan::resetPrice, &PlanDetail::resetPrice},
};
// Both constants are tied to positions in kPeriods: rows 0 to 5 recur, row 6 is the one-time price
// and row 7 the reset. Moving or inserting a row means changing them too.
constexpr int kPeriodicRows = 6;
constexpr int kResetRow = 7;

std::optional<double> decimalFromText(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace

bool isPeriodicPlan(const Plan &plan)
{
    // Presence counts, not value: a price of 0 still makes the plan periodic.
    for (int i = 0; i < kPeriodicRows; ++i)
        if (plan.*kPeriods[i].planPrice) return true;
    return false;
}

// A recurring price outranks the others, so a plan with month and one-time prices is periodic
// only. A plan without prices is neither and appears only under the "all" tab.
bool isOnetimePlan(const Plan &plan)
{
    return !isPeriodicPlan(plan) && (plan.onetimePrice || plan.resetPrice);
}

QList<Plan> plansOfTab(const QList<Plan> &plans, PlanTab tab)
{
    if (tab == PlanTab::all) return plans;
    QList<Plan> out;
    for (const Plan &p : plans) {
        const bool keep = tab == PlanTab::periodic ? isPeriodicPlan(p) : isOnetimePlan(p);
        if (keep) out.append(p);
    }
    return out;
}

// Takes the first price present in table order, not the lowest: with quarter and year set, quarter
// wins.
std::optional<Headline> headlinePrice(const Plan &plan)
{
    for (const PeriodRow &row : kPeriods) {
        if (const std::optional<qint64> price = plan.*row.planPrice)
            return Headline{QString::fromLatin1(row.labelKey), *price};
    }
    return std::nullopt;
}

// An empty optional means the text is not a feature list, unlike the empty list that "[]" gives.
// One element that is not an object rejects the whole text.
std::optional<QList<Feature>> planFeatures(const QString &content)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    QList<Feature> features;
    for (const QJsonValue &item : doc.array()) {
        if (!item.isObject()) return std::nullopt;
        const QJsonObject o = item.toObject();
        const QJsonValue support = o.value(QLatin1String("support"));
        features.append(Feature{paneljson::safeString(o.value(QLatin1String("feature"))),
                                support.isBool() && support.toBool()});
    }
    return features;
}

bool resetEligible(const PlanDetail &plan, const std::optional<SubscribeInfo> &subscription, qint64 nowSeconds)
{
    if (!subscription) return false;
    if (!plan.resetPrice) return false;
    if (subscription->plan.id != plan.id) return false;
    if (!subscription->expiredAt) return false;
    if (plan.renew != 1) return false;
    // An expiry equal to the current second still passes.
    if (*subscription->expiredAt < nowSeconds) return false;
    if (subscription->transferEnable <= 0) return false;
    return subscription->usedShare() >= 0.8;
}

QList<PriceOption> priceOptions(const PlanDetail &plan, const std::optional<SubscribeInfo> &subscription,
                                qint64 nowSeconds)
{
    QList<PriceOption> options;
    // Stops before the reset row, which has its own condition below and so comes last.
    for (int i = 0; i < kResetRow; ++i) {
        const PeriodRow &row = kPeriods[i];
        if (const std::optional<qint64> price = plan.*row.detailPrice)
            options.append(PriceOption{QString::fromLatin1(row.labelKey), *price, row.months,
                                       QString::fromLatin1(row.type), false});
    }
    const PeriodRow &reset = kPeriods[kResetRow];
    // Without a subscription the reset price is listed anyway, with its last field true; with one,
    // resetEligible decides and the field is false.
    if (plan.resetPrice && (!subscription || resetEligible(plan, subscription, nowSeconds)))
        options.append(PriceOption{QString::fromLatin1(reset.labelKey), *plan.resetPrice, 0,
                                   QString::fromLatin1(reset.type), !subscription});
    return options;
}

// Falls back to the first option when a reset is preferred but not listed. The type returned may
// still be refused by buyableOption while its option is loading.
std::optional<QString> preselectedType(const QList<PriceOption> &options, bool preferReset)
{
    if (options.isEmpty()) return std::nullopt;
    if (preferReset) {
        for (const PriceOption &o : options)
            if (o.type == kResetPrice) return o.type;
    }
    return options.first().type;
}

std::optional<PriceOption> buyableOption(const QList<PriceOption> &options, const std::optional<QString> &type)
{
    if (!type) return std::nullopt;
    for (const PriceOption &o : options)
        if (o.type == *type) return o.isLoading ? std::nullopt : std::optional<PriceOption>(o);
    return std::nullopt;
}

// Whole seconds, rounded down and never negative: a 5000 ms guard with 1200 ms elapsed gives 3.
qint64 waitSeconds(qint64 elapsedMs, qint64 guardMs)
{
    return std::max<qint64>(guardMs - elapsedMs, 0) / 1000;
}

qint64 finalPayAmount(qint64 base, const std::optional<PaymentMethod> &method)
{
    if (!method) return base;
    // A fee that cannot be held, alone or added to the amount, adds nothing,
    // as a fee text that does not parse.
    qint64 amount = base;
    const double percent = method->handlingFeePercent ? decimalFromText(*method->handlingFeePercent).value_or(0) : 0;
    // The percentage is taken of the base alone: 1999 with 2.5 percent and a fixed 30 becomes 1999
    // + 50 + 30 = 2079.
    if (const std::optional<qint64> fee = bounded::roundedHalfAway(double(base) * percent / 100.0))
        amount = bounded::add(amount, *fee).value_or(amount);
    const qint64 fixed = method->handlingFeeFixed ? integerFromText(*method->handlingFeeFixed).value_or(0) : 0;
    return bounded::add(amount, fixed).value_or(amount);
}

// Adds the discount back: a total of 1800 with a discount of 200 gives 2000. If the sum cannot be
// held, the total stands.
qint64 orderOriginalPrice(const Order &order)
{
    const qint64 discount = order.discountAmount.value_or(0);
    return bounded::add(order.totalAmount, discount).value_or(order.totalAmount);
}

QStringList handlingFeeParts(const PaymentMethod &method)
{
    QStringList parts;
    const QString percent = method.handlingFeePercent.value_or(QString());
    if (!percent.isEmpty() && percent != QLatin1String("0")) parts << percent + QLatin1Char('%');
    const QString fixed = method.handlingFeeFixed.value_or(QString());
    if (!fixed.isEmpty() && fixed != QLatin1String("0")) {
        const std::optional<qint64> cents = integerFromText(fixed);
        // A fixed fee is listed only if it parses and is above zero.
        if (cents && *cents > 0) parts << money::format(*cents);
    }
    return parts;
}

bool hasFeeLine(const PaymentMethod &method)
{
    return method.handlingFeePercent.has_value() || method.handlingFeeFixed.has_value();
}

// Differing prices or a method fee settle the answer without the detail, which can only add
// further reasons.
bool shouldShowFinalAmount(qint64 originalPrice, qint64 finalPrice, const std::optional<OrderDetail> &detail,
                           qint64 methodFee)
{
    if (originalPrice != finalPrice || methodFee != 0) return true;
    if (!detail) return false;
    return detail->surplusAmount || detail->discountAmount || detail->balanceAmount || detail->handlingAmount;
}

// An absent detail counts as payable; otherwise only status 0, waiting for payment, does.
bool isPayable(const std::optional<OrderDetail> &detail)
{
    return !detail || detail->status == 0;
}

// The data is tested before the type, so an answer like "true" needs no QR code or page even when
// the type is 0.
Checkout checkoutKind(qint64 type, const QString &data)
{
    if (data == QLatin1String("true") || data == QLatin1String("1") || data == QLatin1String("success"))
        return Checkout::direct;
    return type == 0 ? Checkout::qrCode : Checkout::external;
}

bool isPaymentAddress(const QString &data)
{
    const QUrl url(data.trimmed(), QUrl::StrictMode);
    // Text without a host, such as a bare payment code, is refused here even if it parses as a
    // URL.
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString statusKey(qint64 status)
{
    switch (status) {
    case 0: return QStringLiteral("waitingPayment");
    case 1: return QStringLiteral("openingService");
    case 2: return QStringLiteral("canceled");
    case 3: return QStringLiteral("completed");
    case 4: return QStringLiteral("deduction");
    default: return QStringLiteral("unknownStatus");
    }
}

// These label keys differ from those in kPeriods ("monthPrice" against "month"), so a new period
// needs a row in both tables.
QString periodKey(const QString &period)
{
    static const QList<QPair<QString, QString>> table{
        {QStringLiteral("month_price"), QStringLiteral("monthPrice")},
        {QStringLiteral("quarter_price"), QStringLiteral("quarterPrice")},
        {QStringLiteral("half_year_price"), QStringLiteral("halfYearPrice")},
        {QStringLiteral("year_price"), QStringLiteral("yearPrice")},
        {QStringLiteral("two_year_price"), QStringLiteral("twoYearPrice")},
        {QStringLiteral("three_year_price"), QStringLiteral("threeYearPrice")},
        {QStringLiteral("onetime_price"), QStringLiteral("oneTimePrice")},
        {QStringLiteral("reset_price"), QStringLiteral("resetPrice")},
    };
    for (const auto &[key, label] : table)
        if (key == period) return label;
    return QStringLiteral("unknownPeriod");
}

PaidAnswer paidAnswer(qint64 status)
{
    switch (status) {
    case 0: return PaidAnswer::waiting;
    case 1:
    case 3: return PaidAnswer::paid;
    case 2: return PaidAnswer::canceled;
    case 4: return PaidAnswer::deduction;
    // A negative status stands for a failed check; an unknown positive one is only reported as a
    // change.
    default: return status < 0 ? PaidAnswer::checkFailed : PaidAnswer::updated;
    }
}

// Only a paid order or a failed check stops the question; statuses 2 and 4 still lead to it.
CancelAnswer cancelAnswer(qint64 status)
{
    if (status == 1 || status == 3) return CancelAnswer::paid;
    if (status < 0) return CancelAnswer::checkFailed;
    return CancelAnswer::askToCancel;
}

// Trims spaces and colons, ASCII or full-width, where the two texts meet, so only one separator
// remains. Label "Failed: " and message "Exception: : timeout" give "Failed: timeout"; a message
// left empty gives the label alone.
QString failureText(const QString &label, const QString &message)
{
    QString head = label;
    while (!head.isEmpty()
           && (head.back().isSpace() || head.back() == QLatin1Char(':') || head.back() == QChar(0xFF1A)))
        head.chop(1);
    QString tail = message;
    tail.remove(QStringLiteral("Exception: "));
    tail = tail.trimmed();
    while (tail.startsWith(QLatin1Char(':')) || tail.startsWith(QChar(0xFF1A))) tail = tail.mid(1).trimmed();
    if (tail.isEmpty()) return head;
    return head + QStringLiteral(": ") + tail;
}

QString labelled(const QString &label, const QString &detail)
{
    return label.trimmed() + QLatin1Char(' ') + detail;
}

} // namespace commerce

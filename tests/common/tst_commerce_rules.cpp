// Money, the price options and their eligibility, coupons, fees, the
// checkout dispatch and the status-check outcomes, as tables.
#include "common/commerce_rules.h"
#include "common/money.h"
#include "l10n/app_localizations.h"
#include "support/fixtures.h"
#include "support/test_support.h"


namespace {

// Leaves a fee empty when its argument is nullopt, which is a different input from an empty text;
// the fee table uses both. The fees are texts because the payment reader keeps them as texts, so
// 2.5 needs no conversion here.
PaymentMethod feeMethod(std::optional<QString> percent, std::optional<QString> fixed)
{
    PaymentMethod m;
    m.id = 1;
    m.handlingFeePercent = std::move(percent);
    m.handlingFeeFixed = std::move(fixed);
    return m;
}

// Builds just enough of a subscription for the reset rule: the plan it belongs to, its expiry, and
// the two numbers whose ratio is tested. All the usage goes into u, so a row's ratio is simply
// used divided by total.
SubscribeInfo ruleSubscription(qint64 planId, std::optional<qint64> expiredAt, qint64 used, qint64 total)
{
    SubscribeInfo s;
    s.plan.id = planId;
    s.expiredAt = expiredAt;
    s.u = used;
    s.transferEnable = total;
    return s;
}

// Folds a whole offer into one text, so a single comparison checks which options are there, their
// order and whether one is still loading. An option in its loading form gets an ellipsis, as in
// "month_price,reset_price…", and an empty offer gives an empty text.
QString optionTypes(const QList<commerce::PriceOption> &options)
{
    QStringList out;
    for (const auto &o : options) out << o.type + (o.isLoading ? QStringLiteral("…") : QString());
    return out.join(QLatin1Char(','));
}

// A fixed clock passed to the rules in place of the real time. Rows place the expiry exactly at
// it, one before it or ten after it, which would be unreliable against a moving clock.
constexpr qint64 kRulesNow = 1'800'000'000;

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data, or once if there
// is none. The tests build their records afresh, so they share nothing but the language loaded at
// the start and may run alone or in any order.
class TestCommerceRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before the first test. Expected texts such as "Not available" are the
    // English ones, so the language must be fixed before any rule asks for a text.
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }

    void money_data()
    {
        // The type named here must match both what the rows stream in and what QFETCH asks for,
        // hence the qint64 casts around plain numbers. A bare string literal is stored as a
        // QString.
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "¥0.00";
        QTest::newRow("one cent") << qint64(1) << "¥0.01";
        QTest::newRow("99 cents") << qint64(99) << "¥0.99";
        QTest::newRow("one unit") << qint64(100) << "¥1.00";
        QTest::newRow("price") << qint64(1990) << "¥19.90";
        // The sign stands before the currency mark, and the cents keep two digits: -500 gives
        // "-¥5.00", not "¥-5.00".
        QTest::newRow("negative keeps its sign") << qint64(-500) << "-¥5.00";
        QTest::newRow("negative cent") << qint64(-1) << "-¥0.01";
        QTest::newRow("large") << qint64(123456789012345) << "¥1234567890123.45";
        // This amount is far above 2^53, where a double no longer holds each whole number. The
        // last digits come out right only if units and cents are split with integer arithmetic.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "¥92233720368547758.07";
        // The lowest qint64 has no positive counterpart, so negating it before formatting would
        // overflow. The final 08 shows that its magnitude, one more than that of the largest
        // value, is kept.
        QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << "-¥92233720368547758.08";
    }
    void money()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(money::format(cents), text);
    }

    // Covers an amount that is absent and amounts typed by hand. Typed text may have blanks around
    // it, so " 7 " becomes 7 * 100 = 700 cents, but a fraction or a word is refused rather than
    // rounded or read as zero.
    void moneyMissingAndTyped()
    {
        QCOMPARE(money::format(std::optional<qint64>()), QStringLiteral("Not available"));
        QCOMPARE(money::wholeUnitsToCents(QStringLiteral(" 7 ")), std::optional<qint64>(700));
        QCOMPARE(money::wholeUnitsToCents(QStringLiteral("1.5")), std::optional<qint64>());
        QCOMPARE(money::wholeUnitsToCents(QStringLiteral("abc")), std::optional<qint64>());
        // The number itself fits a qint64, but multiplied by 100 it passes the limit of about
        // 9.22e18. The result must then be empty, not a wrapped amount.
        QCOMPARE(money::wholeUnitsToCents(QStringLiteral("99999999999999999")), std::optional<qint64>());
    }

    void catalogueTabs_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<bool>("periodic");
        QTest::addColumn<bool>("oneTime");
        QTest::addColumn<QString>("headline");
        // A reset price on its own puts the plan in the one-time tab, and it may also serve as the
        // headline when nothing else is priced.
        QTest::newRow("reset only") << R"({"id":1,"name":"P","reset_price":500})" << false << true << "resetPrice 500";
        // The tabs exclude each other here: one periodic price is enough to keep the plan out of
        // the one-time tab, even though it also has a one-time price.
        QTest::newRow("month and one-time") << R"({"id":1,"name":"P","month_price":1500,"onetime_price":9000})" << true << false
                                            << "month 1500";
        // Without a price the plan belongs to neither special tab and has no headline, yet it is
        // still listed under all.
        QTest::newRow("no price") << R"({"id":1,"name":"P"})" << false << false << "";
        // The year is written first in the JSON, but the month still leads, so the headline
        // follows the rule's own order of periods.
        QTest::newRow("month before year") << R"({"id":1,"name":"P","year_price":15000,"month_price":1500})" << true << false
                                           << "month 1500";
        QTest::newRow("price as text") << R"({"id":1,"name":"P","quarter_price":"4200"})" << true << false << "quarter 4200";
    }
    void catalogueTabs()
    {
        QFETCH(QString, plan);
        QFETCH(bool, periodic);
        QFETCH(bool, oneTime);
        QFETCH(QString, headline);
        const Plan p = Plan::fromJson(testsupport::jsonObject(plan.toUtf8()));
        QCOMPARE(commerce::isPeriodicPlan(p), periodic);
        QCOMPARE(commerce::isOnetimePlan(p), oneTime);
        const auto h = commerce::headlinePrice(p);
        // The label key and the price are joined into one text so that both are checked at once; a
        // missing headline becomes the empty text used in the table.
        QCOMPARE(h ? h->labelKey + QLatin1Char(' ') + QString::number(h->price) : QString(), headline);
        // The tab filter must agree with the two predicates above: the plan always shows under
        // all, and under the others exactly when its predicate holds.
        QCOMPARE(commerce::plansOfTab({p}, commerce::PlanTab::all).size(), 1);
        QCOMPARE(commerce::plansOfTab({p}, commerce::PlanTab::periodic).size(), periodic ? 1 : 0);
        QCOMPARE(commerce::plansOfTab({p}, commerce::PlanTab::oneTime).size(), oneTime ? 1 : 0);
    }

    void planFeatures_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("features"); // "+" supported, "-" not; "html" when shown as HTML
        QTest::newRow("empty list") << "[]" << "";
        // Only a JSON true counts as supported. The number 1, and the text "true" in the next row,
        // both give a minus.
        QTest::newRow("list of objects") << R"([{"feature":"Fast","support":true},{"feature":"TV","support":1}])"
                                         << "+Fast|-TV";
        QTest::newRow("support as text") << R"([{"feature":"A","support":"true"}])" << "-A";
        // An entry without a feature name is kept with an empty text, so only its plus sign
        // remains.
        QTest::newRow("missing feature") << R"([{"support":true}])" << "+";
        // Content that is valid JSON but not a list is no feature list, so the whole content is
        // left to be shown as HTML.
        QTest::newRow("object") << R"({"feature":"A"})" << "html";
        // A single entry that is not an object rejects the entire list; the good entry before it
        // is not kept.
        QTest::newRow("mixed list") << R"([{"feature":"A"}, 3])" << "html";
        QTest::newRow("plain text") << "<p>100 GB</p>" << "html";
    }
    void planFeatures()
    {
        QFETCH(QString, content);
        QFETCH(QString, features);
        const auto list = commerce::planFeatures(content);
        // The word html in the table stands for an empty optional. This case returns early because
        // the code below reads through the optional, while an empty list is a real result and goes
        // on.
        if (features == QLatin1String("html")) {
            QVERIFY(!list);
            return;
        }
        QVERIFY(list);
        QStringList out;
        for (const auto &f : *list) out << (f.supported ? QStringLiteral("+") : QStringLiteral("-")) + f.text;
        QCOMPARE(out.join(QLatin1Char('|')), features);
    }

    // The reset is offered only if the renew flag is 1, the held subscription is for this plan,
    // its expiry is set and not past, its total is above zero, and at least 0.8 of it is used.
    // Each row below breaks one condition or sits on its edge.
    void resetEligibility_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<bool>("held");
        QTest::addColumn<qint64>("subPlan");
        QTest::addColumn<std::optional<qint64>>("expiry");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("options");
        const QString renewing = R"({"id":1,"name":"P","renew":1,"month_price":1500,"reset_price":500})";
        // With no subscription known yet, eligibility cannot be decided. The reset is therefore
        // listed in its loading form instead of being left out.
        QTest::newRow("no record: loading form") << renewing << false << qint64(0) << std::optional<qint64>() << qint64(0)
                                                 << qint64(0) << "month_price,reset_price…";
        // The threshold is inclusive: 80 / 100 = 0.8 is enough, while 79 / 100 in the next row is
        // not.
        QTest::newRow("exactly 0.8 qualifies") << renewing << true << qint64(1) << std::optional<qint64>(kRulesNow + 10)
                                               << qint64(80) << qint64(100) << "month_price,reset_price";
        QTest::newRow("below 0.8") << renewing << true << qint64(1) << std::optional<qint64>(kRulesNow + 10) << qint64(79)
                                   << qint64(100) << "month_price";
        // A subscription that expires at this very moment still counts as running; one second
        // earlier, in the next row, it does not.
        QTest::newRow("expiry equal to now") << renewing << true << qint64(1) << std::optional<qint64>(kRulesNow)
                                             << qint64(90) << qint64(100) << "month_price,reset_price";
        QTest::newRow("expired") << renewing << true << qint64(1) << std::optional<qint64>(kRulesNow - 1) << qint64(90)
                                 << qint64(100) << "month_price";
        // A missing expiry does not count as endless here: the reset needs an actual date and is
        // dropped without one.
        QTest::newRow("no expiry") << renewing << true << qint64(1) << std::optional<qint64>() << qint64(90)
                                   << qint64(100) << "month_price";
        // A total of zero gives no meaningful ratio, so the reset is refused however large the
        // used amount is.
        QTest::newRow("transfer 0") << renewing << true << qint64(1) << std::optional<qint64>(kRulesNow + 10) << qint64(90)
                                    << qint64(0) << "month_price";
        QTest::newRow("another plan") << renewing << true << qint64(2) << std::optional<qint64>(kRulesNow + 10)
                                      << qint64(90) << qint64(100) << "month_price";
        QTest::newRow("renew flag not 1") << R"({"id":1,"name":"P","renew":0,"month_price":1500,"reset_price":500})" << true
                                          << qint64(1) << std::optional<qint64>(kRulesNow + 10) << qint64(90)
                                          << qint64(100) << "month_price";
        // The reset is this plan's only price, so once it is refused the offer is empty. Callers
        // must be ready for a list without options.
        QTest::newRow("only reset, other plan") << R"({"id":1,"name":"P","renew":1,"reset_price":500})" << true << qint64(2)
                                                << std::optional<qint64>(kRulesNow + 10) << qint64(90) << qint64(100)
                                                << "";
        // The JSON names the periods from longest to shortest, with the one-time price first. The
        // offer must still run from month to three years and end with the one-time price.
        QTest::newRow("every period in order")
            << R"({"id":1,"name":"P","onetime_price":1,"three_year_price":1,"two_year_price":1,"year_price":1,)"
               R"("half_year_price":1,"quarter_price":1,"month_price":1})"
            << true << qint64(1) << std::optional<qint64>(kRulesNow) << qint64(0) << qint64(1)
            << "month_price,quarter_price,half_year_price,year_price,two_year_price,three_year_price,onetime_price";
        QTest::newRow("no price at all") << R"({"id":1,"name":"P"})" << true << qint64(1) << std::optional<qint64>(kRulesNow)
                                         << qint64(0) << qint64(1) << "";
    }
    void resetEligibility()
    {
        QFETCH(QString, plan);
        QFETCH(bool, held);
        QFETCH(qint64, subPlan);
        QFETCH(std::optional<qint64>, expiry);
        QFETCH(qint64, used);
        QFETCH(qint64, total);
        QFETCH(QString, options);
        const PlanDetail detail = PlanDetail::fromJson(testsupport::jsonObject(plan.toUtf8()));
        std::optional<SubscribeInfo> sub;
        // When no record is held the optional stays empty, and the row's other subscription values
        // are not used at all.
        if (held) sub = ruleSubscription(subPlan, expiry, used, total);
        QCOMPARE(optionTypes(commerce::priceOptions(detail, sub, kRulesNow)), options);
    }

    // The choice, and what a purchase may use of it after the offer changed.
    void selection()
    {
        const PlanDetail detail = PlanDetail::fromJson(
            testsupport::jsonObject(R"({"id":1,"name":"P","renew":1,"month_price":1500,"reset_price":500})"));
        // Passing no subscription gives the month price and the reset in its loading form, which
        // the checks below need.
        const auto loading = commerce::priceOptions(detail, std::nullopt, kRulesNow);
        // The flag asks for the reset to be chosen first. It may be preselected while still
        // loading, although it cannot be bought in that state; without the flag the first option
        // is taken.
        QCOMPARE(commerce::preselectedType(loading, true), std::optional<QString>(QStringLiteral("reset_price")));
        QCOMPARE(commerce::preselectedType(loading, false), std::optional<QString>(QStringLiteral("month_price")));
        QCOMPARE(commerce::preselectedType({}, true), std::optional<QString>());
        // The loading form cannot be bought.
        QVERIFY(!commerce::buyableOption(loading, QStringLiteral("reset_price")));

        // 90 of 100 used is above the 0.8 threshold and the expiry lies ahead, so the reset is now
        // a full option with its price of 500.
        const auto eligible =
            commerce::priceOptions(detail, ruleSubscription(1, kRulesNow + 10, 90, 100), kRulesNow);
        QCOMPARE(commerce::buyableOption(eligible, QStringLiteral("reset_price"))->price, qint64(500));
        // The subscription changed: the reset left the offer, the choice can no longer be bought.
        const auto notEligible = commerce::priceOptions(detail, ruleSubscription(1, kRulesNow + 10, 10, 100), kRulesNow);
        // With only 10 of 100 used the reset is no longer offered. A purchase has to look its
        // choice up in the current offer again, as an earlier choice may have lost its option.
        QVERIFY(!commerce::buyableOption(notEligible, QStringLiteral("reset_price")));
        QCOMPARE(commerce::buyableOption(notEligible, QStringLiteral("month_price"))->price, qint64(1500));
        QVERIFY(!commerce::buyableOption(notEligible, std::nullopt));

        // Asking for the reset on a plan that has no reset price falls back to the first option
        // rather than to no choice.
        const PlanDetail onlyMonth = PlanDetail::fromJson(testsupport::jsonObject(R"({"id":1,"name":"P","month_price":1500})"));
        QCOMPARE(commerce::preselectedType(commerce::priceOptions(onlyMonth, std::nullopt, kRulesNow), true),
                 std::optional<QString>(QStringLiteral("month_price")));
    }

    // Type 1 takes a fixed number of cents off and type 2 a percentage. The description of a
    // percentage states the tenths of the price still to pay, not the discount.
    void coupons_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("discounted");
        QTest::addColumn<QString>("description");
        // 85 % of 1990 is 1691.5, which rounds up to 1692. Rounding the discount of 298.5 up
        // instead would give 1691, so it matters which side is rounded. The text is (100 - 15) /
        // 10 = 8.5.
        QTest::newRow("15 % off, half rounded up") << qint64(2) << qint64(15) << qint64(1990) << qint64(1692) << "8.5折";
        // 80 / 10 is written as 8, without a trailing ".0".
        QTest::newRow("20 % off") << qint64(2) << qint64(20) << qint64(1000) << qint64(800) << "8折";
        QTest::newRow("all off") << qint64(2) << qint64(100) << qint64(1990) << qint64(0) << "0折";
        QTest::newRow("nothing off") << qint64(2) << qint64(0) << qint64(1990) << qint64(1990) << "10折";
        // The price stops at zero instead of going negative, but the description still names the
        // coupon's full 30.00.
        QTest::newRow("amount beyond the price") << qint64(1) << qint64(3000) << qint64(1990) << qint64(0) << "-¥30.00";
        QTest::newRow("amount") << qint64(1) << qint64(500) << qint64(1990) << qint64(1490) << "-¥5.00";
        // A type the rule does not know leaves the price as it is and has no description.
        QTest::newRow("unknown type") << qint64(3) << qint64(50) << qint64(1990) << qint64(1990) << "";
    }
    void coupons()
    {
        QFETCH(qint64, type);
        QFETCH(qint64, value);
        QFETCH(qint64, price);
        QFETCH(qint64, discounted);
        QFETCH(QString, description);
        Coupon c;
        c.type = type;
        c.value = value;
        QCOMPARE(c.discountedPrice(price), discounted);
        QCOMPARE(c.discountDescription(), description);
    }

    // A type sent as text is read as a number, and the plan limits may be null or a list that
    // mixes numbers and texts. Limits given as one text make the whole coupon unreadable, so
    // callers must check the optional.
    void couponReader()
    {
        const auto c = Coupon::fromJson(
            testsupport::jsonObject(R"({"code":"TEN","name":"Ten","type":"2","value":10,"limit_plan_ids":[1,"2"]})"));
        QVERIFY(c);
        QCOMPARE(c->type, qint64(2));
        QVERIFY(Coupon::fromJson(testsupport::jsonObject(R"({"code":"X","limit_plan_ids":null})")));
        QVERIFY(!Coupon::fromJson(testsupport::jsonObject(R"({"code":"X","limit_plan_ids":"1,2"})")));
    }

    void fees_data()
    {
        QTest::addColumn<std::optional<QString>>("percent");
        QTest::addColumn<std::optional<QString>>("fixed");
        QTest::addColumn<qint64>("base");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("line");
        using S = std::optional<QString>;
        // The percentage is taken from the base and the fixed part is in cents: 10000 + 250 + 100
        // = 10350. The line shows 100 as ¥1.00.
        QTest::newRow("percent and fixed") << S("2.5") << S("100") << qint64(10000) << qint64(10350) << "2.5% + ¥1.00";
        // One percent of 50 is half a cent, which rounds up to a whole one: 51.
        QTest::newRow("one percent of 50") << S("1") << S() << qint64(50) << qint64(51) << "1%";
        // A percentage that cannot be read adds nothing to the amount, while its text still
        // appears in the fee line.
        QTest::newRow("not a number") << S("abc") << S() << qint64(1000) << qint64(1000) << "abc%";
        // A negative fixed fee lowers the amount to 900, but it is given no part in the fee line.
        QTest::newRow("negative fixed") << S() << S("-100") << qint64(1000) << qint64(900) << "";
        QTest::newRow("empty percent, no fixed") << S("") << S() << qint64(1000) << qint64(1000) << "";
        QTest::newRow("zeros") << S("0") << S("0") << qint64(1000) << qint64(1000) << "";
        // 0.5 % of 101 is 0.505 cents, which rounds to 1 and makes 102.
        QTest::newRow("half a cent rounds away") << S("0.5") << S() << qint64(101) << qint64(102) << "0.5%";
    }
    void fees()
    {
        QFETCH(std::optional<QString>, percent);
        QFETCH(std::optional<QString>, fixed);
        QFETCH(qint64, base);
        QFETCH(qint64, amount);
        QFETCH(QString, line);
        const PaymentMethod m = feeMethod(percent, fixed);
        QCOMPARE(commerce::finalPayAmount(base, m), amount);
        QCOMPARE(commerce::handlingFeeParts(m).join(QStringLiteral(" + ")), line);
        // Without a chosen method there is no fee, so the base comes back unchanged on each row.
        QCOMPARE(commerce::finalPayAmount(base, std::nullopt), base);
    }

    void finalAmountRow()
    {
        // The row appears when the two amounts differ, here 1990 against 1490. With equal amounts
        // it needs another reason, and an order detail without extra amounts is not one.
        QVERIFY(commerce::shouldShowFinalAmount(1990, 1490, std::nullopt));
        QVERIFY(!commerce::shouldShowFinalAmount(1990, 1990, std::nullopt));
        QVERIFY(!commerce::shouldShowFinalAmount(1990, 1990, OrderDetail()));
        // What counts is that the discount amount is present, not its size: a 0 shows the row,
        // whereas the empty field of the line before does not.
        QVERIFY(commerce::shouldShowFinalAmount(1990, 1990, OrderDetail().with(&OrderDetail::discountAmount, 0)));
        // A method's own fee: the row says what the fee adds up to.
        QVERIFY(commerce::shouldShowFinalAmount(1990, 1990, std::nullopt, 50));
        // A fee below zero changes the sum as well, so it shows the row just as a positive one
        // does.
        QVERIFY(commerce::shouldShowFinalAmount(1990, 1990, OrderDetail(), -100));
    }

    // Only an order that waits for payment can be paid; completed,
    // cancelled and opening ones cannot be paid again.
    void payableOrders_data()
    {
        QTest::addColumn<std::optional<qint64>>("status"); // none: no detail yet
        QTest::addColumn<bool>("payable");
        // An order whose detail has not arrived does not block payment; the refusal starts only
        // once a status other than 0 is known.
        QTest::newRow("detail not loaded") << std::optional<qint64>() << true;
        QTest::newRow("waiting") << std::optional<qint64>(0) << true;
        QTest::newRow("opening") << std::optional<qint64>(1) << false;
        QTest::newRow("cancelled") << std::optional<qint64>(2) << false;
        QTest::newRow("completed") << std::optional<qint64>(3) << false;
        QTest::newRow("deducted") << std::optional<qint64>(4) << false;
    }
    void payableOrders()
    {
        QFETCH(std::optional<qint64>, status);
        QFETCH(bool, payable);
        std::optional<OrderDetail> detail;
        if (status) detail = OrderDetail().with(&OrderDetail::status, *status);
        QCOMPARE(commerce::isPayable(detail), payable);
    }

    // Two separate questions are asked of the same data: how the checkout goes on, and whether the
    // data is a web address that may be opened. The first does not look at the scheme, so external
    // alone does not mean there is a page to open.
    void checkout_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("openable");
        using C = commerce::Checkout;
        // The data is looked at before the type: "success", "true" and "1" mean direct under type
        // 0, 1 or -1 alike.
        QTest::newRow("success with type 0") << qint64(0) << "success" << int(C::direct) << false;
        QTest::newRow("true") << qint64(1) << "true" << int(C::direct) << false;
        QTest::newRow("1") << qint64(-1) << "1" << int(C::direct) << false;
        // The comparison is case-sensitive, so this text falls through to the type and becomes
        // external.
        QTest::newRow("Success is not") << qint64(1) << "Success" << int(C::external) << false;
        // Once the data is none of the direct words, type 0 means a QR code; the other types in
        // the table lead to external.
        QTest::newRow("qr") << qint64(0) << "https://qr.example.com/x" << int(C::qrCode) << true;
        QTest::newRow("address") << qint64(1) << "https://pay.example.com/1" << int(C::external) << true;
        QTest::newRow("plain http") << qint64(2) << "http://pay.example.com/1" << int(C::external) << true;
        // Only http and https pass as payment addresses. A file, an app scheme, a mail address or
        // a piece of HTML is still external, but not openable.
        QTest::newRow("file scheme") << qint64(1) << "file:///etc/passwd" << int(C::external) << false;
        QTest::newRow("custom scheme") << qint64(1) << "alipays://platformapi/x" << int(C::external) << false;
        QTest::newRow("mailto") << qint64(1) << "mailto:pay@example.com" << int(C::external) << false;
        QTest::newRow("not an address") << qint64(1) << "<form>…</form>" << int(C::external) << false;
    }
    void checkout()
    {
        QFETCH(qint64, type);
        QFETCH(QString, data);
        QFETCH(int, kind);
        QFETCH(bool, openable);
        QCOMPARE(int(commerce::checkoutKind(type, data)), kind);
        QCOMPARE(commerce::isPaymentAddress(data), openable);
    }

    // One status is judged twice, once for a user who says they have paid and once for one who
    // wants to cancel. Only 1 and 3 count as paid in both answers, so an order being opened is not
    // offered for cancelling.
    void statusOutcomes_data()
    {
        QTest::addColumn<qint64>("status");
        QTest::addColumn<int>("paid");
        QTest::addColumn<int>("cancel");
        QTest::addColumn<QString>("key");
        using P = commerce::PaidAnswer;
        using C = commerce::CancelAnswer;
        QTest::newRow("waiting") << qint64(0) << int(P::waiting) << int(C::askToCancel) << "waitingPayment";
        QTest::newRow("opening") << qint64(1) << int(P::paid) << int(C::paid) << "openingService";
        QTest::newRow("canceled") << qint64(2) << int(P::canceled) << int(C::askToCancel) << "canceled";
        QTest::newRow("completed") << qint64(3) << int(P::paid) << int(C::paid) << "completed";
        QTest::newRow("deduction") << qint64(4) << int(P::deduction) << int(C::askToCancel) << "deduction";
        // A status outside the known ones is reported as updated rather than as a failure, since
        // the check itself did succeed.
        QTest::newRow("unknown") << qint64(5) << int(P::updated) << int(C::askToCancel) << "unknownStatus";
        // Negative numbers are not order states but mark a check that gave no answer. Both -1 and
        // -2 lead to checkFailed, and neither allows the question about cancelling.
        QTest::newRow("check failed") << qint64(-1) << int(P::checkFailed) << int(C::checkFailed) << "unknownStatus";
        QTest::newRow("check threw") << qint64(-2) << int(P::checkFailed) << int(C::checkFailed) << "unknownStatus";
    }
    void statusOutcomes()
    {
        QFETCH(qint64, status);
        QFETCH(int, paid);
        QFETCH(int, cancel);
        QFETCH(QString, key);
        QCOMPARE(int(commerce::paidAnswer(status)), paid);
        QCOMPARE(int(commerce::cancelAnswer(status)), cancel);
        QCOMPARE(commerce::statusKey(status), key);
    }

    // Labels come with or without their own colon, and messages may bring a prefix or a colon of
    // their own. Both sides are trimmed first and then joined with exactly one ": ".
    void failureTexts_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("label ends in colon-blank") << "Failed to get order info: " << "offline"
                                                   << "Failed to get order info: offline";
        // The leading "Exception: " is cut from the message, so users see only the reason.
        QTest::newRow("plain label") << "Payment failed" << "Exception: offline" << "Payment failed: offline";
        // A full-width colon at the end of the label is replaced by the plain colon and blank.
        QTest::newRow("full-width colon") << "获取订单信息失败：" << "断网" << "获取订单信息失败: 断网";
        QTest::newRow("message starts with a colon") << "Failed" << ": 网络请求失败" << "Failed: 网络请求失败";
        // With nothing to add, the label's own separator goes too, so the text does not end in a
        // dangling colon.
        QTest::newRow("empty message") << "Failed to check order status: " << "" << "Failed to check order status";
    }
    void failureTexts()
    {
        QFETCH(QString, label);
        QFETCH(QString, message);
        QFETCH(QString, text);
        const QString out = commerce::failureText(label, message);
        QCOMPARE(out, text);
        QVERIFY(!out.contains(QStringLiteral(": :")));
    }

    // The lenient readers of the buying records.
    void readers()
    {
        // The plan reader converts what it can: text "7" to 7, the number 12 to "12", true to 1,
        // and 100.9 to 100 by cutting the fraction, not rounding. An unreadable price becomes
        // empty instead of failing the whole record.
        const PlanDetail plan = PlanDetail::fromJson(testsupport::jsonObject(
            R"({"id":"7","transfer_enable":100.9,"name":12,"renew":true,"month_price":"abc","reset_price":false,)"
            R"("device_limit":null,"content":[1]})"));
        QCOMPARE(plan.id, qint64(7));
        QCOMPARE(plan.transferEnable, qint64(100));
        QCOMPARE(plan.name, QStringLiteral("12"));
        QCOMPARE(plan.renew, qint64(1));
        QCOMPARE(plan.monthPrice, std::optional<qint64>());
        // A false is read as a present price of 0, which is not the same as the empty month price
        // above.
        QCOMPARE(plan.resetPrice, std::optional<qint64>(0));
        QCOMPARE(plan.deviceLimit, std::optional<qint64>());

        const auto order = OrderDetail::fromJson(testsupport::jsonObject(
            R"({"type":"3","total_amount":1490.7,"discount_amount":0,"handling_amount":true,)"
            R"("surplus_order_ids":null,"plan":{"id":1},"status":"x"})"));
        QVERIFY(order);
        QCOMPARE(order->type, qint64(3));
        QCOMPARE(order->totalAmount, qint64(1490));
        QCOMPARE(order->discountAmount, std::optional<qint64>(0));
        // Here a boolean is not taken as a number: the optional amount stays empty, unlike the
        // plan's prices.
        QCOMPARE(order->handlingAmount, std::optional<qint64>());
        // An unreadable status falls back to 0, which is also the number of an order waiting for
        // payment.
        QCOMPARE(order->status, qint64(0));
        // Nested values are strict where single numbers are lenient: a list sent as text, or a
        // plan that is not an object, rejects the whole order.
        QVERIFY(!OrderDetail::fromJson(testsupport::jsonObject(R"({"surplus_order_ids":"1,2"})")));
        QVERIFY(!OrderDetail::fromJson(testsupport::jsonObject(R"({"plan":"Standard"})")));

        const PaymentMethod m = PaymentMethod::fromJson(testsupport::jsonObject(
            R"({"id":"2","name":"Card","icon":null,"handling_fee_fixed":100,"handling_fee_percent":2.5,"payment":"X"})"));
        QCOMPARE(m.id, qint64(2));
        QCOMPARE(m.icon, std::optional<QString>());
        // Fees that arrive as numbers are turned into texts without added digits, 100 into "100"
        // and 2.5 into "2.5", the form in which the fee rules take them.
        QCOMPARE(m.handlingFeeFixed, std::optional<QString>(QStringLiteral("100")));
        QCOMPARE(m.handlingFeePercent, std::optional<QString>(QStringLiteral("2.5")));
    }

    void periodsAndWaits()
    {
        QCOMPARE(commerce::periodKey(QStringLiteral("reset_price")), QStringLiteral("resetPrice"));
        // Period names must match exactly, including case; anything else, the null text included,
        // gets the key for an unknown period.
        QCOMPARE(commerce::periodKey(QStringLiteral("Month_price")), QStringLiteral("unknownPeriod"));
        QCOMPARE(commerce::periodKey(QString()), QStringLiteral("unknownPeriod"));
        // The rest of the wait is cut to whole seconds: 1500 - 400 = 1100 ms gives 1, and 1500 -
        // 800 = 700 ms gives 0. A wait already over also gives 0, never a negative number.
        QCOMPARE(commerce::waitSeconds(400, 1500), qint64(1));
        QCOMPARE(commerce::waitSeconds(800, 1500), qint64(0));
        QCOMPARE(commerce::waitSeconds(2000, 1500), qint64(0));
    }
};

// The moc include has to follow the class, because Q_OBJECT is used in a .cpp file and its
// generated code needs the full class definition.
DOVRIN_TEST_CORE_MAIN(TestCommerceRules)
#include "tst_commerce_rules.moc"

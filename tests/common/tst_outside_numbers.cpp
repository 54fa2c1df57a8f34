// Numbers from the panel that no price, amount or date can hold, taken
// through the readers and the rules the pages use: each reads as the
// readers read any value they cannot use, or as the rule says (a total
// never below 0), and nothing is worked out past the integer range. Under
// the sanitizers a conversion or sum past the range aborts the test.
#include <QJsonDocument>

#include "common/commerce_rules.h"
#include "common/invite_rules.h"
#include "common/subscription_card_logic.h"
#include "common/support_rules.h"
#include "common/unix_time.h"
#include "common/utils.h"
#include "models/panel/remote_config.h"
#include "models/panel/support_records.h"
#include "support/test_support.h"

namespace outsidenumbers {

// 2023-11-14 22:13:20 UTC.
constexpr qint64 kNowMs = 1'700'000'000'000;

// Stops the whole run on text that does not parse or is no object. A typing mistake in a row would
// otherwise read as an empty record and could pass where "none" is expected.
QJsonObject object(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) qFatal("bad fixture: %s", text.constData());
    return doc.object();
}

// Writes an absent number as "none", so a row can tell it from a real 0.
QString optionalText(const std::optional<qint64> &n)
{
    return n ? QString::number(*n) : QStringLiteral("none");
}

QString orNone(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("none") : text;
}

// Puts five results into one text, so a row checks that they agree on the same record. The share
// is cut to three significant digits and the yes or no answer is written as 1 or 0.
QString subscriptionFigures(const SubscribeInfo &s)
{
    const std::optional<SubscribeInfo> held = s;
    return QStringLiteral("used %1 left %2 share %3 ratio %4 reset %5")
        .arg(s.usedTraffic())
        .arg(s.remainingTraffic())
        .arg(s.usagePercentage(), 0, 'g', 3)
        .arg(subcard::usageRatio(held))
        .arg(int(subcard::isResetWanted(held, kNowMs)));
}

// Puts the four expiry results into one text. The expiry is dereferenced only when the kind is
// neither infinite nor expired, so a record without a date must be sorted into one of those two
// before.
QString expiryFigures(const SubscribeInfo &s)
{
    const std::optional<SubscribeInfo> held = s;
    const subcard::ExpiryKind kind = subcard::expiryKind(s.expiredAt, kNowMs);
    const QString shown = kind == subcard::ExpiryKind::infinite ? QStringLiteral("infinite")
                          : kind == subcard::ExpiryKind::expired ? QStringLiteral("expired")
                                                                 : subcard::expiryDate(*s.expiredAt);
    return QStringLiteral("days %1 soon %2 button %3 shown %4")
        .arg(subcard::daysLeft(held, kNowMs))
        .arg(int(subcard::isExpiringSoon(held, kNowMs)))
        .arg(int(subcard::actionButton(held, kNowMs).kind))
        .arg(shown);
}

// What the rule makes of the panel's record, as text.
QString outcome(const QString &rule, const QJsonObject &o)
{
    if (rule == QLatin1String("plan")) {
        const Plan p = Plan::fromJson(o);
        return QStringLiteral("month %1 show %2").arg(optionalText(p.monthPrice)).arg(p.show);
    }
    if (rule == QLatin1String("coupon")) {
        // A row for this rule has to hold a coupon that fromJson accepts, because the result is
        // used without a check.
        const std::optional<Coupon> c = Coupon::fromJson(o.value(QLatin1String("coupon")).toObject());
        const qint64 price = o.value(QLatin1String("price")).toInteger();
        return QStringLiteral("%1 %2").arg(c->discountedPrice(price)).arg(c->discountDescription());
    }
    if (rule == QLatin1String("pay")) {
        // The row nests the method and the order under two keys, so that one JSON text carries
        // both inputs of the sum.
        const PaymentMethod m = PaymentMethod::fromJson(o.value(QLatin1String("method")).toObject());
        const std::optional<OrderDetail> detail = OrderDetail::fromJson(o.value(QLatin1String("detail")).toObject());
        return QString::number(commerce::finalPayAmount(detail->totalAmount, m));
    }
    if (rule == QLatin1String("order")) {
        const Order order = Order::fromJson(o);
        return QStringLiteral("original %1 time %2")
            .arg(commerce::orderOriginalPrice(order))
            .arg(orNone(invite::orderTime(order.createdAt)));
    }
    if (rule == QLatin1String("subscription")) return subscriptionFigures(SubscribeInfo::fromJson(o));
    if (rule == QLatin1String("expiry")) return expiryFigures(SubscribeInfo::fromJson(o));
    if (rule == QLatin1String("traffic log")) return QString::number(TrafficLog::fromJson(o).total());
    if (rule == QLatin1String("notice date")) {
        // The raw JSON value is handed over unconverted, so the reader itself decides between a
        // number, a text and a number past the range.
        const std::optional<qint64> at = unixtime::secondsOf(o.value(QLatin1String("created_at")));
        return at ? unixtime::yearMonthDay(*at) : QStringLiteral("none");
    }
    if (rule == QLatin1String("knowledge")) {
        const KnowledgeItem item = KnowledgeItem::fromJson(o);
        if (!item.updatedAt) return QStringLiteral("none");
        // The age rule counts in seconds, so the fixed time in milliseconds is divided by 1000 and
        // gives 1700000000.
        return orNone(support::knowledgeAgeText(*item.updatedAt, kNowMs / 1000));
    }
    if (rule == QLatin1String("invite")) {
        const InviteCode code = InviteCode::fromJson(o);
        return orNone(invite::inviteTime(code.createdAt));
    }
    if (rule == QLatin1String("remote")) {
        // Starts from the default configuration written out as JSON and lays the row's keys over
        // it. A row then names just the switch it tests and every other key has its default.
        QJsonObject doc = RemoteConfig().toJson();
        for (auto it = o.begin(); it != o.end(); ++it) doc.insert(it.key(), it.value());
        return QString::number(RemoteConfig::fromJson(doc).exchange);
    }
    if (rule == QLatin1String("version")) {
        // An empty result means the two versions cannot be ordered, which differs from 0 for equal
        // ones. A 20-digit part such as 99999999999999999999 is past even 64 bits, whose largest
        // value has 19 digits.
        const std::optional<int> order =
            utils::compareVersions(o.value(QLatin1String("a")).toString(), o.value(QLatin1String("b")).toString());
        return order ? QString::number(*order) : QStringLiteral("none");
    }
    // A misspelt rule name ends the run here. qFatal does not return, so no value is needed after
    // it.
    qFatal("no rule %s", qPrintable(rule));
}

} // namespace outsidenumbers

// Every row names a rule, gives the panel's JSON and states the text that outcome() must produce.
// The "now" of all time rules is the constant kNowMs, so the results do not move with the clock.
class TestOutsideNumbers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsWithinTheRange_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QByteArray>("panel");
        QTest::addColumn<QString>("expected");
        // The fields the plan rows share, without braces. Each row adds the opening brace, its own
        // field after a comma and the closing brace.
        const QByteArray plan = R"("id":1,"name":"P","created_at":0,"updated_at":0)";

        // A lenient number past the range reads as a text that does not parse.
        QTest::newRow("price 1e30") << "plan" << "{" + plan + R"(,"month_price":1e30})" << "month none show 0";
        QTest::newRow("price -1e30") << "plan" << "{" + plan + R"(,"month_price":-1e30})" << "month none show 0";
        // 4294967297 is 2^32 + 1. Cut to 32 bits it would be 1 and switch the plan on, so 0 shows
        // that it was not cut.
        QTest::newRow("flag past int") << "plan" << "{" + plan + R"(,"show":4294967297})" << "month none show 0";
        // The remote configuration's switches take an integer as it is.
        QTest::newRow("switch past int") << "remote" << QByteArray(R"({"exchange":4294967297})") << "4294967297";

        // Coupons: never below 0; a result past the top takes nothing off.
        QTest::newRow("amount beyond the price")
            << "coupon" << QByteArray(R"({"price":1990,"coupon":{"type":1,"value":9223372036854775807}})")
            << "0 -¥92233720368547758.07";
        // -10 minus the largest 64-bit number is past the bottom of the range, so the subtraction
        // cannot be done first and clamped after. The description shows the amount in hundredths,
        // 9223372036854775807 as 92233720368547758.07.
        QTest::newRow("amount off a negative price")
            << "coupon" << QByteArray(R"({"price":-10,"coupon":{"type":1,"value":9223372036854775807}})")
            << "0 -¥92233720368547758.07";
        // Taking off a negative amount adds it, and 1990 + 9223372036854775808 is past the top, so
        // the price stays 1990. The smallest number has no positive counterpart in 64 bits, so the
        // text ending in .08 cannot come from negating it.
        QTest::newRow("amount below the range")
            << "coupon" << QByteArray(R"({"price":1990,"coupon":{"type":1,"value":-9223372036854775808}})")
            << "1990 -¥92233720368547758.08";
        // Type 2 is a percentage. With 0 off the price stays whole, and the description is (100 -
        // 0) / 10 = 10.
        QTest::newRow("value 1e30 reads 0")
            << "coupon" << QByteArray(R"({"price":1990,"coupon":{"type":2,"value":1e30}})") << "1990 10折";
        // 100 - 250 leaves -150 percent, so the price would turn negative and is held at 0. The
        // description is not held and shows -150 / 10 = -15.
        QTest::newRow("percent beyond 100")
            << "coupon" << QByteArray(R"({"price":1990,"coupon":{"type":2,"value":250}})") << "0 -15折";
        // 100 + 100000000000000000 still fits, and a tenth of it is the 10000000000000010 shown.
        // The price times that percentage would be about 10^20, past the top near 9.2 * 10^18, so
        // it stays 100000.
        QTest::newRow("percent far below 0")
            << "coupon" << QByteArray(R"({"price":100000,"coupon":{"type":2,"value":-100000000000000000}})")
            << "100000 10000000000000010折";
        // Here 100 minus the value already leaves the range, so price and description both come
        // out as they do for a value of 0.
        QTest::newRow("percent at the bottom of the range")
            << "coupon" << QByteArray(R"({"price":1990,"coupon":{"type":2,"value":-9223372036854775808}})")
            << "1990 10折";

        // Fees: one that cannot be held, alone or added, adds nothing.
        QTest::newRow("percent fee 1e20")
            << "pay" << QByteArray(R"({"detail":{"total_amount":10000},"method":{"handling_fee_percent":"1e20"}})")
            << "10000";
        // The percentage comes as a number here and as a text in the row above, and both forms
        // must be read. The fee would be 10000 * -10^20 / 100 = -10^22, which 64 bits cannot hold.
        QTest::newRow("percent fee -1e20")
            << "pay" << QByteArray(R"({"detail":{"total_amount":10000},"method":{"handling_fee_percent":-1e20}})")
            << "10000";
        // Half the total, about 4.6 * 10^18, fits alone but not on top of the total, so it is left
        // out. The fixed 100 is judged by itself and still added: 9223372036854775000 + 100.
        QTest::newRow("fee past the top of the total")
            << "pay"
            << QByteArray(R"({"detail":{"total_amount":9223372036854775000},"method":{"handling_fee_percent":"50","handling_fee_fixed":"100"}})")
            << "9223372036854775100";
        // Both numbers fit, but their sum would be about -1.8 * 10^19, so the total is returned
        // unchanged.
        QTest::newRow("fixed fee past the bottom")
            << "pay"
            << QByteArray(R"({"detail":{"total_amount":-9223372036854775000},"method":{"handling_fee_fixed":"-9223372036854775000"}})")
            << "-9223372036854775000";

        // Orders: the strict reader holds a number at the range's end.
        QTest::newRow("order discount past the total")
            << "order" << QByteArray(R"({"total_amount":9223372036854775807,"discount_amount":1,"created_at":1e30})")
            << "original 9223372036854775807 time none";
        // The original price is the total plus the discount, 100 + 50 = 150. A time that cannot be
        // used leaves the price alone.
        QTest::newRow("order time below the range")
            << "order" << QByteArray(R"({"total_amount":100,"discount_amount":50,"created_at":-1e30})")
            << "original 150 time none";
        QTest::newRow("invite time past the range") << "invite" << QByteArray(R"({"created_at":1e300})") << "none";

        // Subscription traffic and expiry.
        QTest::newRow("traffic past the range")
            << "subscription"
            << QByteArray(R"({"u":9223372036854775807,"d":9223372036854775807,"transfer_enable":-9223372036854775808,"expired_at":1800000000,"plan":{"id":1}})")
            << "used 9223372036854775807 left -9223372036854775808 share -200 ratio 0 reset 0";
        // Each 1e30 reads as the largest number M. The used figure is held at M, but what is left
        // comes from the full sum, M - 2M = -M, and so does the share, 2M / M = 200 percent. The
        // ratio is held at 1.
        QTest::newRow("traffic 1e30")
            << "subscription" << QByteArray(R"({"u":1e30,"d":1e30,"transfer_enable":1e30,"expired_at":1800000000,"plan":{"id":1}})")
            << "used 9223372036854775807 left -9223372036854775807 share 200 ratio 1 reset 1";
        // The expiry reads as the largest number of seconds. Divided by 86400 that is about
        // 106751991167300.6 days, less the 19675.9 days up to kNowMs, which gives 106751991147624.
        // No calendar date exists that far out, so it is shown as infinite.
        QTest::newRow("expiry past every date")
            << "expiry" << QByteArray(R"({"expired_at":1e30,"plan":{"id":1}})")
            << "days 106751991147624 soon 0 button 6 shown infinite";
        // The mirror case: -106751991167300.6 - 19675.9 is about -106751991186976.6, cut towards
        // 0. Multiplying the expiry by 1000 to compare it with kNowMs would overflow in both rows.
        QTest::newRow("expiry before every date")
            << "expiry" << QByteArray(R"({"expired_at":-1e30,"plan":{"id":1}})")
            << "days -106751991186976 soon 0 button 2 shown expired";
        // 9223372036854775807 + 1 would wrap to a negative total, so the sum is held at the top.
        QTest::newRow("traffic log past the range")
            << "traffic log" << QByteArray(R"({"u":9223372036854775807,"d":1})") << "9223372036854775807";

        // Times of notices and articles.
        QTest::newRow("notice created 1e30") << "notice date" << QByteArray(R"({"created_at":1e30})") << "none";
        QTest::newRow("notice created -1e30") << "notice date" << QByteArray(R"({"created_at":-1e30})") << "none";
        // The digits would make a good time, but this reader takes numbers and not texts.
        QTest::newRow("notice created as text") << "notice date" << QByteArray(R"({"created_at":"1700049600"})") << "none";
        // The fraction is dropped, not rounded: 1700049600 is 2023-11-15 12:00:00 UTC. At noon the
        // date is the same in zones up to 11 hours either side, so the row does not hang on a
        // nearby midnight.
        QTest::newRow("notice created at noon") << "notice date" << QByteArray(R"({"created_at":1700049600.9})")
                                                << "2023-11-15";
        // The age is now minus the update time, and subtracting the smallest number would pass the
        // top of the range. No age text is given instead.
        QTest::newRow("article updated at the bottom")
            << "knowledge" << QByteArray(R"({"id":1,"updated_at":"-9223372036854775808"})") << "none";
        QTest::newRow("article updated 1e30") << "knowledge" << QByteArray(R"({"id":1,"updated_at":1e30})") << "none";

        // A version's part past the range is no integer.
        QTest::newRow("version past the range")
            << "version" << QByteArray(R"({"a":"1.0.99999999999999999999","b":"1.0.1"})") << "none";
    }
    void readsWithinTheRange()
    {
        QFETCH(QString, rule);
        QFETCH(QByteArray, panel);
        QFETCH(QString, expected);
        QCOMPARE(outsidenumbers::outcome(rule, outsidenumbers::object(panel)), expected);
    }
};

DOVRIN_TEST_CORE_MAIN(TestOutsideNumbers)
#include "tst_outside_numbers.moc"

// What the subscription card shows, as tables over the panel's record and
// the current time.
#include "support/test_support.h"

#include "common/subscription_card_logic.h"

namespace {

// Milliseconds, while the record's expiredAt is in seconds, so cardInfo divides by 1000. With the
// time fixed, no row depends on the clock of the machine.
constexpr qint64 kCardNow = 1'750'000'000'000; // ms
constexpr qint64 kHour = 3600;

// Builds a record that expires the given number of seconds after kCardNow, or before it when
// negative. An empty expiresInSeconds leaves expiredAt unset, which means no expiry.
SubscribeInfo cardInfo(qint64 planId, std::optional<qint64> expiresInSeconds, qint64 used, qint64 total)
{
    SubscribeInfo s;
    s.plan.id = planId;
    s.plan.name = QStringLiteral("Standard");
    if (expiresInSeconds) s.expiredAt = kCardNow / 1000 + *expiresInSeconds;
    s.u = used / 2;
    // The rest, not a second half, so that u + d is exactly used for odd values too: 79 gives 39 +
    // 40.
    s.d = used - used / 2;
    s.transferEnable = total;
    return s;
}

} // namespace

class TestSubscriptionCardLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The kind travels as an int, which Qt Test can store and print without a declaration for the
    // enum.
    void actionButtonTable_data()
    {
        using subcard::ButtonKind;
        QTest::addColumn<qint64>("planId");
        QTest::addColumn<qint64>("expiresIn"); // seconds; LLONG_MIN: no expiry
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("expiredForCard");
        const qint64 none = LLONG_MIN;
        // The missing plan decides alone: 30 days ahead and unused traffic change nothing.
        QTest::newRow("no plan") << qint64(0) << 30 * 24 * kHour << qint64(0) << qint64(100) << int(ButtonKind::buyPlan)
                                 << qint64(0) << false << false;
        // Here the two answers differ: the button is already an error, but the card does not yet
        // count as expired. At 30 h past, in the next row, both hold.
        QTest::newRow("2 h past: today expired") << qint64(1) << -2 * kHour << qint64(0) << qint64(100)
                                                 << int(ButtonKind::todayExpired) << qint64(0) << true << false;
        QTest::newRow("30 h past: already expired") << qint64(1) << -30 * kHour << qint64(0) << qint64(100)
                                                    << int(ButtonKind::alreadyExpired) << qint64(0) << true << true;
        // Days are cut, not rounded: 84 h are 3.5 days and give 3.
        QTest::newRow("3.5 days ahead: 3 days left") << qint64(1) << 84 * kHour << qint64(0) << qint64(100)
                                                     << int(ButtonKind::remainingDays) << qint64(3) << true << false;
        // The limit itself counts: 80 of 100 offers the reset, 79 of 100 in the next row does not.
        QTest::newRow("exactly 80 %, 10 days ahead: reset") << qint64(1) << 240 * kHour << qint64(80) << qint64(100)
                                                            << int(ButtonKind::buyReset) << qint64(0) << false << false;
        QTest::newRow("79 %, 10 days ahead: renew") << qint64(1) << 240 * kHour << qint64(79) << qint64(100)
                                                    << int(ButtonKind::renewPlan) << qint64(0) << false << false;
        QTest::newRow("no expiry: no button whatever the usage")
            << qint64(1) << none << qint64(95) << qint64(100) << int(ButtonKind::none) << qint64(0) << false << false;
        // With a total of 0 there is no share to work out, so 5 used bytes must not count as over
        // the limit.
        QTest::newRow("no traffic limit: no reset") << qint64(1) << 240 * kHour << qint64(5) << qint64(0)
                                                    << int(ButtonKind::renewPlan) << qint64(0) << false << false;
        // The extra 60 s keep the time left just above five whole days: 432060 s / 86400 cuts to
        // 5.
        QTest::newRow("5 days exactly still soon") << qint64(1) << 5 * 24 * kHour + 60 << qint64(0) << qint64(100)
                                                   << int(ButtonKind::remainingDays) << qint64(5) << true << false;
    }
    void actionButtonTable()
    {
        QFETCH(qint64, planId);
        QFETCH(qint64, expiresIn);
        QFETCH(qint64, used);
        QFETCH(qint64, total);
        QFETCH(int, kind);
        QFETCH(qint64, days);
        QFETCH(bool, error);
        QFETCH(bool, expiredForCard);
        // A qint64 column cannot hold an empty optional, so LLONG_MIN is turned back into one
        // here.
        const std::optional<qint64> at = expiresIn == LLONG_MIN ? std::nullopt : std::optional<qint64>(expiresIn);
        const std::optional<SubscribeInfo> info = cardInfo(planId, at, used, total);
        const subcard::ActionButton b = subcard::actionButton(info, kCardNow);
        QCOMPARE(int(b.kind), kind);
        QCOMPARE(b.days, days);
        QCOMPARE(b.error, error);
        QCOMPARE(subcard::isExpiredForCard(info, kCardNow), expiredForCard);
    }

    void withoutRecord()
    {
        QCOMPARE(subcard::actionButton(std::nullopt, kCardNow).kind, subcard::ButtonKind::buyPlan);
        QCOMPARE(subcard::daysLeft(std::nullopt, kCardNow), 0);
        QCOMPARE(subcard::usageRatio(std::nullopt), 0.0);
        // The ratio is capped: 300 of 100 gives 1.0, not 3.0. A total of 0 gives 0.0 instead of a
        // division by zero.
        QCOMPARE(subcard::usageRatio(cardInfo(1, {}, 300, 100)), 1.0);
        QCOMPARE(subcard::usageRatio(cardInfo(1, {}, 300, 0)), 0.0);
    }

    // The mask keeps the first character, writes four stars whatever the hidden length, then goes
    // on from the last character before the domain's first dot. Without a dot the whole domain is
    // dropped. Text without exactly one @ comes back unchanged.
    void masking_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("masked");
        QTest::newRow("plain") << "alice@example.com" << "a****e.com";
        QTest::newRow("sub-domains") << "bob@mail.example.co.uk" << "b****l.example.co.uk";
        QTest::newRow("no at") << "alice.example.com" << "alice.example.com";
        QTest::newRow("two ats") << "a@b@c.com" << "a@b@c.com";
        QTest::newRow("domain without dot") << "carol@localhost" << "c****";
        QTest::newRow("empty local part") << "@example.com" << "****e.com";
        QTest::newRow("empty first label") << "dan@.com" << "d****.com";
        QTest::newRow("empty") << "" << "";
    }
    void masking()
    {
        QFETCH(QString, email);
        QFETCH(QString, masked);
        QCOMPARE(subcard::maskEmail(email), masked);
    }

    void textsAndExpiry()
    {
        // The cast comes before the product because 100 * 1073741824 does not fit an int.
        QCOMPARE(subcard::trafficText(qint64(1.5 * 1073741824), qint64(100) * 1073741824),
                 QStringLiteral("1.50 GB / 100.00 GB"));
        QCOMPARE(subcard::expiryKind(std::nullopt, kCardNow), subcard::ExpiryKind::infinite);
        QCOMPARE(subcard::expiryKind(kCardNow / 1000 - 1, kCardNow), subcard::ExpiryKind::expired);
        // The second of expiry itself still shows a date; expired starts one second later.
        QCOMPARE(subcard::expiryKind(kCardNow / 1000, kCardNow), subcard::ExpiryKind::date);
        // Noon in local time, so the expected day does not depend on the zone the test runs in.
        const qint64 seventhOfMarch = QDateTime(QDate(2025, 3, 7), QTime(12, 0)).toSecsSinceEpoch();
        QCOMPARE(subcard::expiryDate(seventhOfMarch), QStringLiteral("2025-03-07"));
        // Known causes are found inside the text and replaced by a fixed message; other text, as
        // in the last check, only loses its "Exception: " prefix.
        QCOMPARE(subcard::planDetailFailureText(QStringLiteral("Exception: TimeoutException after 30s")),
                 QStringLiteral("网络连接超时，请检查网络后重试"));
        QCOMPARE(subcard::planDetailFailureText(QStringLiteral("Exception: 未登录")),
                 QStringLiteral("登录状态已过期，请重新登录"));
        QCOMPARE(subcard::planDetailFailureText(QStringLiteral("Exception: plain")), QStringLiteral("plain"));
    }
};

DOVRIN_TEST_CORE_MAIN(TestSubscriptionCardLogic)
#include "tst_subscription_card_logic.moc"

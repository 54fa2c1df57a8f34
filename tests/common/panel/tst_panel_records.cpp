/*
 * Checks how the panel's record types read JSON, what they fall back to and what they write back,
 * without a network or a server. Literals go through obj() into a record's fromJson, and the
 * fields or the thrown error are compared. Strict fields throw json::JsonError on a wrong type,
 * while lenient ones turn it into a default or an absent value, and the two data-driven tests pin
 * which is which. The order of knowledge categories travels beside the parsed object, as a key
 * list taken from the raw bytes.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/timer_source.h"
#include "models/panel/plan_order.h"
#include "models/panel/subscription.h"
#include "models/panel/support_records.h"
#include "support/test_support.h"

namespace {
// Malformed text or a top level that is not an object gives an empty object instead of an error,
// so a typo in a literal behaves like "{}".
QJsonObject obj(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}
} // namespace

class TestPanelRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void subscriptionFigures()
    {
        const SubscribeResponse empty = SubscribeResponse::fromJson(obj("{\"data\":null}"));
        QCOMPARE(empty.data.plan.name, QStringLiteral("未知套餐"));
        QVERIFY(!empty.data.expiredAt);
        // Without an expiry time a subscription does not count as expired.
        QVERIFY(!empty.data.isExpired());
        QCOMPARE(empty.data.usagePercentage(), 0.0);
        QCOMPARE(empty.data.remainingTraffic(), 0);

        // 600 + 600 used of 1000 is 120 % with -200 left: neither figure is clamped. A plan given
        // as a list reads as the default plan instead of throwing.
        const SubscribeInfo over = SubscribeInfo::fromJson(obj("{\"u\":600,\"d\":600,\"transfer_enable\":1000,\"plan\":[]}"));
        QCOMPARE(over.usagePercentage(), 120.0);
        QCOMPARE(over.remainingTraffic(), -200);
        QCOMPARE(over.plan, SubscriptionPlan());
        // With a quota of 0 the percentage is defined as 0, which avoids a division by zero.
        QCOMPARE(SubscribeInfo::fromJson(obj("{\"u\":5,\"transfer_enable\":0}")).usagePercentage(), 0.0);
        QCOMPARE(SubscriptionPlan::fromJson(obj("{\"month_price\":1999.0}")).monthPrice, 1999);
        // An absent price stays absent and does not become 0, which would read as free.
        QCOMPARE(SubscriptionPlan::fromJson(obj("{}")).monthPrice, std::nullopt);
    }

    void expiryAtTheSecond()
    {
        // Holds the clock still, so that the second in which the record is built is also the one
        // it is checked against.
        ManualTimeScope time; // now: 1,700,000,000 s
        const qint64 now = time.source.nowMs() / 1000;
        // The expiry second itself still counts as valid: 1700000000 is not expired at 1700000000,
        // but 1699999999 is.
        QVERIFY(!SubscribeInfo::fromJson(QJsonObject{{"expired_at", now}}).isExpired());
        QVERIFY(SubscribeInfo::fromJson(QJsonObject{{"expired_at", now - 1}}).isExpired());
    }

    void strictReadersFail_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("json");
        // Digits in a text are refused for the expiry, although lenient fields such as created_at
        // accept them.
        QTest::newRow("expiry as digits") << "SubscribeInfo" << "{\"expired_at\":\"1700000000\"}";
        QTest::newRow("server rate as a number") << "TrafficLog" << "{\"server_rate\":1.5}";
        QTest::newRow("user answer without data") << "UserInfoResponse" << "{}";
        QTest::newRow("plan without name") << "PlanResponse" << "{\"data\":[{\"id\":1}]}";
        QTest::newRow("order amount as text") << "OrderResponse" << "{\"data\":[{\"total_amount\":\"100\"}]}";
        QTest::newRow("ticket message is_me as number")
            << "Ticket" << "{\"message\":[{\"is_me\":1}]}";
        QTest::newRow("invite stat missing") << "InviteCodeResponse" << "{\"codes\":[]}";
        QTest::newRow("knowledge item not an object") << "KnowledgeListResponse" << "{\"data\":{\"a\":[1]}}";
    }
    void strictReadersFail()
    {
        QFETCH(QString, record);
        QFETCH(QString, json);
        const QJsonObject o = obj(json.toUtf8().constData());
        // obj() turns a typo into an empty object, which might throw for the wrong reason. Only
        // the row that means "{}" may therefore be empty.
        QVERIFY(!o.isEmpty() || json == "{}");
        // The records are thrown away, since only the exception counts. An unknown record name
        // reads nothing, throws nothing and so fails the check below.
        auto read = [&] {
            if (record == "SubscribeInfo") SubscribeInfo::fromJson(o);
            else if (record == "TrafficLog") TrafficLog::fromJson(o);
            else if (record == "UserInfoResponse") UserInfoResponse::fromJson(o);
            else if (record == "PlanResponse") PlanResponse::fromJson(o);
            else if (record == "OrderResponse") OrderResponse::fromJson(o);
            else if (record == "Ticket") Ticket::fromJson(o);
            else if (record == "InviteCodeResponse") InviteCodeResponse::fromJson(o);
            else if (record == "KnowledgeListResponse") KnowledgeListResponse::fromJson(o);
        };
        QVERIFY_THROWS_EXCEPTION(json::JsonError, read());
    }

    void lenientNumbers_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("expected"); // -1: absent
        QTest::newRow("plan id text") << "planId" << QJsonValue("12") << qint64(12);
        QTest::newRow("plan id unparsable") << "planId" << QJsonValue("x") << qint64(0);
        QTest::newRow("plan id absent") << "planId" << QJsonValue(QJsonValue::Undefined) << qint64(0);
        QTest::newRow("price text") << "monthPrice" << QJsonValue("1500") << qint64(1500);
        QTest::newRow("price unparsable") << "monthPrice" << QJsonValue("abc") << qint64(-1);
        // A price is cut to its whole part, not rounded: 1500.7 gives 1500. The commission further
        // down treats 3.5 differently and gives 0.
        QTest::newRow("price with fraction") << "monthPrice" << QJsonValue(1500.7) << qint64(1500);
        QTest::newRow("show true") << "show" << QJsonValue(true) << qint64(1);
        // Only a boolean or a number can set this flag; the text "1" reads as 0, although the same
        // text would do for an id.
        QTest::newRow("show text is no flag") << "show" << QJsonValue("1") << qint64(0);
        QTest::newRow("invite status true") << "inviteStatus" << QJsonValue(true) << qint64(1);
        QTest::newRow("invite status text") << "inviteStatus" << QJsonValue("0") << qint64(0);
        QTest::newRow("commission text") << "getAmount" << QJsonValue("350") << qint64(350);
        QTest::newRow("commission real") << "getAmount" << QJsonValue(3.5) << qint64(0);
        QTest::newRow("commission text with blanks") << "getAmount" << QJsonValue(" 350 ") << qint64(350);
        // 5000000000 is above 4294967296, the number of values 32 bits can hold, so the field and
        // each step of the conversion need 64 bits.
        QTest::newRow("time past 32 bits") << "createdAt" << QJsonValue(qint64(5000000000)) << qint64(5000000000);
        QTest::newRow("time past 32 bits as text") << "createdAt" << QJsonValue("5000000000") << qint64(5000000000);
        QTest::newRow("knowledge id text with blanks") << "knowledgeId" << QJsonValue(" 7\n") << qint64(7);
        QTest::newRow("knowledge id text") << "knowledgeId" << QJsonValue("7") << qint64(7);
        QTest::newRow("knowledge id bool") << "knowledgeId" << QJsonValue(true) << qint64(0);
        // Here true reads as absent, while the plan's "show" turns it into 1.
        QTest::newRow("knowledge show bool") << "knowledgeShow" << QJsonValue(true) << qint64(-1);
        // Past the integer range: absent, as a text that does not parse (the
        // bare conversion was undefined; held to the range, no price).
        QTest::newRow("price past the range") << "monthPrice" << QJsonValue(7.7e26) << qint64(-1);
        QTest::newRow("price below the range") << "monthPrice" << QJsonValue(-7.7e26) << qint64(-1);
    }
    void lenientNumbers()
    {
        QFETCH(QString, reader);
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        auto with = [&](const char *key, QJsonObject base = {}) {
            // An undefined value leaves the key out altogether, which is how the "absent" row
            // differs from one with null.
            if (!value.isUndefined()) base.insert(QLatin1String(key), value);
            return base;
        };
        // A plan without a name throws, so the plan readers start from an object that has one.
        const QJsonObject named{{"name", "P"}};
        // -2 is not expected by a row, so a mistyped reader name fails instead of matching by
        // chance; -1 is already taken for "absent".
        qint64 got = -2;
        if (reader == "planId") got = Plan::fromJson(with("id", named)).id;
        else if (reader == "monthPrice") got = Plan::fromJson(with("month_price", named)).monthPrice.value_or(-1);
        else if (reader == "show") got = Plan::fromJson(with("show", named)).show;
        else if (reader == "inviteStatus") got = InviteCode::fromJson(with("status")).status;
        else if (reader == "getAmount") got = CommissionRecord::fromJson(with("get_amount")).getAmount;
        else if (reader == "createdAt") got = CommissionRecord::fromJson(with("created_at")).createdAt;
        else if (reader == "knowledgeId") got = KnowledgeItem::fromJson(with("id")).id;
        else if (reader == "knowledgeShow") got = KnowledgeDetail::fromJson(with("show")).show.value_or(-1);
        QCOMPARE(got, expected);
    }

    void planWritesFlagsAsBooleans()
    {
        // The flags are held as numbers after reading, so toJson has to turn 1 and 0 back into
        // true and false.
        const QJsonObject written = Plan::fromJson(obj("{\"name\":\"P\",\"show\":true,\"renew\":false}")).toJson();
        QCOMPARE(written.value("show"), QJsonValue(true));
        QCOMPARE(written.value("renew"), QJsonValue(false));
        // Only three keys went in, yet 22 come out: fields that were not set are written as well.
        // Adding or removing a written field changes this count.
        QCOMPARE(written.size(), 22);
    }

    void orderDefaults()
    {
        const Order o = Order::fromJson(obj("{\"plan\":null}"));
        QCOMPARE(o.plan.name, QStringLiteral("未知套餐"));
        QCOMPARE(o.plan.transferEnable, 0);
        QCOMPARE(o.tradeNo, QString());
        QCOMPARE(o.toJson().size(), 23);
    }

    void ticketsAndInvites()
    {
        const Ticket t = Ticket::fromJson(obj("{\"id\":1,\"subject\":\"s\"}"));
        // Without the "message" key the list is absent rather than empty. isNull() is false for a
        // missing key, so toJson must write an explicit null.
        QVERIFY(!t.messages);
        QVERIFY(t.toJson().value("message").isNull());
        QCOMPARE(InviteCodeResponse::fromJson(obj("{\"codes\":[],\"stat\":[3.0,1]}")).stat, (QList<qint64>{3, 1}));
        QCOMPARE(KnowledgeItem::fromJson(obj("{\"title\":5}")).title, QStringLiteral("5"));
    }

    // A number where a text is read keeps every digit: the fewest digits
    // that read back to the same double, never six significant ones.
    void numberTextKeepsEveryDigit_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("seven digits and a half") << QByteArray("1234567.5") << "1234567.5";
        QTest::newRow("tenth") << QByteArray("0.1") << "0.1";
        QTest::newRow("many decimals") << QByteArray("3.14159265358979") << "3.14159265358979";
        QTest::newRow("small, negative") << QByteArray("-2.5e-7") << "-2.5e-7";
        QTest::newRow("a millionth") << QByteArray("0.000001") << "0.000001";
        // 2^53 + 1 has no exact double; going through one would give ...992. The digits survive
        // only if the value is read as an integer.
        QTest::newRow("integer past 2^53") << QByteArray("9007199254740993") << "9007199254740993";
        // Too large for 64 bits, so it is held as a double: its shortest digits are filled up with
        // zeros and ".0" marks it as a real number. From 1e21 on, the next row expects an exponent
        // instead.
        QTest::newRow("whole past the integers") << QByteArray("123456789012345678901") << "123456789012345680000.0";
        QTest::newRow("large") << QByteArray("1e21") << "1e+21";
    }
    void numberTextKeepsEveryDigit()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        // The number is spliced in as raw bytes, so that the parser sees it as written and not as
        // a C++ double has already changed it.
        const QByteArray document = "{\"title\":" + json + "}";
        const QJsonObject o = obj(document.constData());
        QCOMPARE(KnowledgeItem::fromJson(o).title, text);
        QCOMPARE(paneljson::numberText(o.value("title")).toDouble(), o.value("title").toDouble());
    }

    void knowledgeKeepsTheAnswersOrder()
    {
        // The title holds escaped quotes and braces, which a scan of the raw bytes must not take
        // for structure. "Zeta" before "Alpha" is an order that a sorted object would not keep.
        const QByteArray answer = "{\"data\":{\"Zeta\":[{\"id\":1},{\"id\":2}],\"note\":\"text\","
                                  "\"Alpha\":[{\"id\":\"3\",\"title\":\"a \\\"quoted\\\" {title}\"}]}}";
        const QStringList order = jsonKeyOrder(answer, {"data"});
        QCOMPARE(order, (QStringList{"Zeta", "note", "Alpha"}));
        const KnowledgeListResponse r =
            KnowledgeListResponse::fromJson(QJsonDocument::fromJson(answer).object(), order);
        // The key list names three entries but only two are kept, because "note" holds a text and
        // is no category.
        QCOMPARE(r.data.size(), 2);
        QCOMPARE(r.data[0].first, QStringLiteral("Zeta"));
        QCOMPARE(r.data[0].second.size(), 2);
        QCOMPARE(r.data[1].second.first().id, 3);
        // The record itself reads a list as no categories and does not throw; the error that
        // fetchKnowledgeList reports for such a reply comes from the service.
        QCOMPARE(KnowledgeListResponse::fromJson(obj("{\"data\":[]}")).data.size(), 0);
    }
};

DOVRIN_TEST_CORE_MAIN(TestPanelRecords)
#include "tst_panel_records.moc"

// What the customer-service chats are told about the user, their addresses,
// and the retry machine after failed loads, on a manual clock.

#include <QSignalSpy>
#include <QUrlQuery>

#include "common/chat_rules.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "support/test_support.h"

// addColumn and QFETCH pass the expected rows through the meta-type system, so this has to stand
// at global scope, ahead of the first column of this type.
Q_DECLARE_METATYPE(chat::VisitorData)

namespace {

// A qint64, so that the products in the tables stay in 64 bits: 10 * kGiB is 10737418240, beyond a
// 32-bit int.
constexpr qint64 kGiB = 1073741824;
// 2025-03-07 12:00 UTC: the same date east and west of UTC.
constexpr qint64 kMarchSeventhNoon = 1741348800;

// The plan is the same for each row. The two optionals are handed on untouched, which lets a row
// tell "no reset day" (nullopt) from reset day 0.
SubscribeInfo chatSubscription(qint64 total, qint64 up, qint64 down, std::optional<qint64> expiry,
                               std::optional<qint64> resetDay)
{
    SubscribeInfo s;
    s.transferEnable = total;
    s.u = up;
    s.d = down;
    s.expiredAt = expiry;
    s.resetDay = resetDay;
    s.plan.id = 7;
    s.plan.name = QStringLiteral("年付 Pro");
    return s;
}

chat::VisitorData chatRows(std::initializer_list<QPair<QString, QString>> rows)
{
    return chat::VisitorData(rows);
}

// One observation of the retry machine after a step.
QString observeRetry(const chat::ChatRetry &r, int loads)
{
    // Indexed by the numeric value of state(), so the names must follow the enum's values from 0
    // on; a further state needs a further name.
    static const char *const names[] = {"initial", "loading", "error"};
    return QStringLiteral("%1 n=%2 loads=%3%4 [%5]")
        .arg(QString::fromLatin1(names[int(r.state())]))
        .arg(r.count())
        .arg(loads)
        .arg(r.isRetryArmed() ? QStringLiteral(" armed") : QString())
        .arg(r.retryLabel());
}

} // namespace

// Qt Test runs a slot once for each row added by the slot of the same name with _data behind it,
// so the two names must keep matching. Apart from the language set in initTestCase, the tests
// share no state.
class TestChatRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before the other slots. The expected texts "Infinite" and "Retry (1/3)" are English, so
    // another language would break those comparisons.
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }

    void traffic_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "0.00 GB";
        QTest::newRow("one and a half") << kGiB * 3 / 2 << "1.50 GB";
        // The product is cut to 1069446856 bytes, just under 0.996 GB. Rounding to two decimals
        // gives 1.00, where cutting digits off would give 0.99.
        QTest::newRow("rounded up") << qint64(kGiB * 0.996) << "1.00 GB";
        QTest::newRow("overdrawn") << -kGiB << "-1.00 GB";
        QTest::newRow("a petabyte") << kGiB * 1024 * 1024 << "1048576.00 GB";
    }
    void traffic()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(chat::formatTraffic(bytes), expected);
    }

    void visitorData_data()
    {
        QTest::addColumn<std::optional<SubscribeInfo>>("subscription");
        QTest::addColumn<chat::VisitorData>("expected");
        QTest::newRow("no subscription (sign-in page)")
            << std::optional<SubscribeInfo>() << chatRows({{"platform", "Linux"}});
        // Used traffic is the sum of both amounts: 1 + 0.5 = 1.5 GB, which leaves 8.5 of 10 GB and
        // makes 15.00%. Noon UTC falls on the expected date for zone offsets from -12:00 up to
        // just below +12:00.
        QTest::newRow("everything") << std::optional(chatSubscription(10 * kGiB, kGiB, kGiB / 2, kMarchSeventhNoon, 15))
                                    << chatRows({{"platform", "Linux"},
                                                 {"plan_name", "年付 Pro"},
                                                 {"plan_id", "7"},
                                                 {"expired_at", "2025-03-07"},
                                                 {"transfer_enable", "10.00 GB"},
                                                 {"used_traffic", "1.50 GB"},
                                                 {"remaining_traffic", "8.50 GB"},
                                                 {"usage_percentage", "15.00%"},
                                                 {"reset_day", "15"}});
        // A total of 0 must give 0.00% and not a division by zero. A missing expiry keeps its row
        // and reads "Infinite", while a missing reset day drops its row altogether.
        QTest::newRow("no expiry, no total, no reset day")
            << std::optional(chatSubscription(0, 0, 0, std::nullopt, std::nullopt))
            << chatRows({{"platform", "Linux"},
                         {"plan_name", "年付 Pro"},
                         {"plan_id", "7"},
                         {"expired_at", "Infinite"},
                         {"transfer_enable", "0.00 GB"},
                         {"used_traffic", "0.00 GB"},
                         {"remaining_traffic", "0.00 GB"},
                         {"usage_percentage", "0.00%"}});
        // With 1.5 GB used of 1 GB, the remainder goes below zero and the share above 100%;
        // neither is held at a limit. Reset day 0 is a value and keeps its row.
        QTest::newRow("overdrawn") << std::optional(chatSubscription(kGiB, kGiB, kGiB / 2, kMarchSeventhNoon, 0))
                                   << chatRows({{"platform", "Linux"},
                                                {"plan_name", "年付 Pro"},
                                                {"plan_id", "7"},
                                                {"expired_at", "2025-03-07"},
                                                {"transfer_enable", "1.00 GB"},
                                                {"used_traffic", "1.50 GB"},
                                                {"remaining_traffic", "-0.50 GB"},
                                                {"usage_percentage", "150.00%"},
                                                {"reset_day", "0"}});
    }
    void visitorData()
    {
        QFETCH(std::optional<SubscribeInfo>, subscription);
        QFETCH(chat::VisitorData, expected);
        QCOMPARE(chat::visitorData(subscription), expected);
    }

    // The panel's plan defaults when it sent no plan.
    void visitorDataWithoutPlan()
    {
        // The JSON object is not empty but lacks a plan. The indexes rely on the platform row
        // coming first, with plan name and id right behind it.
        const chat::VisitorData data = chat::visitorData(SubscribeInfo::fromJson(QJsonObject{{"transfer_enable", 1}}));
        QCOMPARE(data.at(1), qMakePair(QStringLiteral("plan_name"), QStringLiteral("未知套餐")));
        QCOMPARE(data.at(2), qMakePair(QStringLiteral("plan_id"), QStringLiteral("0")));
    }

    // "用户" only without a user record; an empty e-mail stays empty.
    void nicknameAndEmail()
    {
        QCOMPARE(chat::nickname(std::nullopt), QStringLiteral("用户"));
        QCOMPARE(chat::email(std::nullopt), QString());
        // A default user has an empty e-mail, and the nickname is then empty too: the fallback
        // depends on the record being absent, not on the text being empty.
        UserInfo user;
        QCOMPARE(chat::nickname(user), QString());
        QCOMPARE(chat::email(user), QString());
        user.email = QStringLiteral("a@b.io");
        QCOMPARE(chat::nickname(user), QStringLiteral("a@b.io"));
        QCOMPARE(chat::email(user), QStringLiteral("a@b.io"));
    }

    // The website id stays one query value whatever it holds.
    void crispEmbedAddress_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("query");
        QTest::newRow("uuid") << "0b1c2d3e-aaaa-4bbb-8ccc-123456789abc"
                              << "website_id=0b1c2d3e-aaaa-4bbb-8ccc-123456789abc";
        // Left raw, the & would end the value and begin a second website_id parameter; as %26 and
        // %3D it stays inside the first.
        QTest::newRow("another parameter") << "x&website_id=evil" << "website_id=x%26website_id%3Devil";
        QTest::newRow("fragment and path") << "a#b/c?d e" << "website_id=a%23b%2Fc%3Fd%20e";
        // The percent sign itself becomes %25. The plus becomes %2B, as readers of form-style
        // queries take a bare + for a space.
        QTest::newRow("percent and plus") << "100%+1" << "website_id=100%25%2B1";
        QTest::newRow("not latin") << "客服" << "website_id=%E5%AE%A2%E6%9C%8D";
    }
    void crispEmbedAddress()
    {
        QFETCH(QString, id);
        QFETCH(QString, query);
        const QUrl url = chat::crispEmbedUrl(QStringLiteral("https://go.crisp.chat/chat/embed/"), id);
        QCOMPARE(url.query(QUrl::FullyEncoded), query);
        QCOMPARE(url.host(), QStringLiteral("go.crisp.chat"));
        QCOMPARE(url.path(), QStringLiteral("/chat/embed/"));
        QVERIFY(url.fragment().isNull());
        // Parsing the finished address again closes the circle: exactly one parameter, whose
        // decoded value is the id that went in.
        const QUrlQuery items(url);
        QCOMPARE(items.queryItems().size(), 1);
        QCOMPARE(items.queryItemValue(QStringLiteral("website_id"), QUrl::FullyDecoded), id);
    }

    void webAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://chat.example.com/w/1?x=2" << true;
        QTest::newRow("http") << "http://chat.example.com" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://chat.example.com" << true;
        // Three slashes leave the host empty and make /chat the path, so a good scheme alone is
        // not enough.
        QTest::newRow("no host") << "https:///chat" << false;
        QTest::newRow("no scheme") << "chat.example.com/w" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("ftp") << "ftp://chat.example.com" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("space in host") << "https://chat example.com" << false;
    }
    void webAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(chat::webAddress(text).has_value(), accepted);
    }

    void webEngineAsRoot_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("disabledByEnvironment");
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a user") << false << false << QByteArray() << false;
        QTest::newRow("root") << true << false << QByteArray() << true;
        QTest::newRow("root, sandbox off") << true << true << QByteArray() << false;
        QTest::newRow("root, --no-sandbox among flags") << true << false << QByteArray("--disable-gpu --no-sandbox") << false;
        // The real switch is a prefix of this one, so a plain substring search would take it for
        // the switch and give no refusal.
        QTest::newRow("root, a look-alike flag") << true << false << QByteArray("--no-sandboxing") << true;
    }
    void webEngineAsRoot()
    {
        QFETCH(bool, root);
        QFETCH(bool, disabledByEnvironment);
        QFETCH(QByteArray, flags);
        QFETCH(bool, refused);
        QCOMPARE(chat::webEngineRefusal(root, disabledByEnvironment, flags).has_value(), refused);
    }

    // Steps: "start", "fail", "retry", "loaded", "+N" (advance the clock by
    // N ms); one observation after each.
    void retryMachine_data()
    {
        // In an observation n is count() and loads the number of reload requests so far; the label
        // offers try n+1 of 3 and is empty at n=3. Both lists need one entry per step.
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        // The wait is 2000 ms times the count: after the first failure +1999 changes nothing, and
        // one more millisecond starts load 2. The fourth failure leaves n at 3 and arms nothing,
        // so ten further minutes bring no load.
        QTest::newRow("four failures: 2, 4 and 6 s, then nothing; no button from the third on")
            << true
            << QStringList{"start", "fail", "+1999", "+1", "fail", "+3999", "+1", "fail", "+6000", "fail", "+600000"}
            << QStringList{"loading n=0 loads=1 [Retry (1/3)]",     "error n=1 loads=1 armed [Retry (2/3)]",
                           "error n=1 loads=1 armed [Retry (2/3)]", "loading n=1 loads=2 [Retry (2/3)]",
                           "error n=2 loads=2 armed [Retry (3/3)]", "error n=2 loads=2 armed [Retry (3/3)]",
                           "loading n=2 loads=3 [Retry (3/3)]",     "error n=3 loads=3 armed []",
                           "loading n=3 loads=4 []",                "error n=3 loads=4 []",
                           "error n=3 loads=4 []"};
        // At n=3 "retry" is ignored, both during the 6 s wait and after the last failure. The
        // armed wait survives the first of these and still starts load 4.
        QTest::newRow("the user cannot retry once the count reached 3")
            << true << QStringList{"start", "fail", "+2000", "fail", "+4000", "fail", "retry", "+6000", "fail", "retry"}
            << QStringList{"loading n=0 loads=1 [Retry (1/3)]", "error n=1 loads=1 armed [Retry (2/3)]",
                           "loading n=1 loads=2 [Retry (2/3)]", "error n=2 loads=2 armed [Retry (3/3)]",
                           "loading n=2 loads=3 [Retry (3/3)]", "error n=3 loads=3 armed []",
                           "error n=3 loads=3 armed []",        "loading n=3 loads=4 []",
                           "error n=3 loads=4 []",              "error n=3 loads=4 []"};
        // The retry comes at n=2, during the 4 s wait. It starts load 3 at once and sets n to 0,
        // so the next failure counts as the first.
        QTest::newRow("the user's retry after two failures starts the count again")
            << true << QStringList{"start", "fail", "+2000", "fail", "retry", "fail"}
            << QStringList{"loading n=0 loads=1 [Retry (1/3)]", "error n=1 loads=1 armed [Retry (2/3)]",
                           "loading n=1 loads=2 [Retry (2/3)]", "error n=2 loads=2 armed [Retry (3/3)]",
                           "loading n=0 loads=3 [Retry (1/3)]", "error n=1 loads=3 armed [Retry (2/3)]"};
        // The user's retry must cancel the armed timer. If it stayed, the advance by 10 s would
        // pass its 2 s and show loads=3.
        QTest::newRow("a retry while one is armed loads once")
            << true << QStringList{"start", "fail", "retry", "+10000"}
            << QStringList{"loading n=0 loads=1 [Retry (1/3)]", "error n=1 loads=1 armed [Retry (2/3)]",
                           "loading n=0 loads=2 [Retry (1/3)]", "loading n=0 loads=2 [Retry (1/3)]"};
        // "loaded" alters neither state nor count, during a load or after a failure. "start" from
        // the error state begins load 2, drops the timer and keeps n at 1; the second "start"
        // finds a load running and requests nothing.
        QTest::newRow("loaded while loading; a late report changes nothing")
            << true << QStringList{"start", "loaded", "fail", "loaded", "start", "start"}
            << QStringList{"loading n=0 loads=1 [Retry (1/3)]", "loading n=0 loads=1 [Retry (1/3)]",
                           "error n=1 loads=1 armed [Retry (2/3)]", "error n=1 loads=1 armed [Retry (2/3)]",
                           "loading n=1 loads=2 [Retry (2/3)]", "loading n=1 loads=2 [Retry (2/3)]"};
        // A failure neither counts nor arms here, so ten minutes pass without a load and the label
        // stays at 1/3. A second "fail" in the error state changes nothing.
        QTest::newRow("without automatic retries: the count stays, the user retries")
            << false << QStringList{"start", "fail", "+600000", "retry", "fail", "fail"}
            << QStringList{"loading n=0 loads=1 [Retry (1/3)]", "error n=0 loads=1 [Retry (1/3)]",
                           "error n=0 loads=1 [Retry (1/3)]",   "loading n=0 loads=2 [Retry (1/3)]",
                           "error n=0 loads=2 [Retry (1/3)]",   "error n=0 loads=2 [Retry (1/3)]"};
    }
    void retryMachine()
    {
        QFETCH(bool, automatic);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        // Declared before the machine, so it is in place when the machine is made and is destroyed
        // after it.
        ManualTimeScope time;
        chat::ChatRetry retry(automatic);
        int loads = 0;
        connect(&retry, &chat::ChatRetry::reloadRequested, this, [&loads] { ++loads; });
        QStringList observed;
        // A step that is none of the four words falls to the last branch, where mid(1) drops the
        // plus and "+1999" advances 1999 ms. A new command needs its own branch ahead of that one.
        for (const QString &step : steps) {
            if (step == QLatin1String("start")) retry.start();
            else if (step == QLatin1String("fail")) retry.fail(QStringLiteral("net::ERR_FAILED"));
            else if (step == QLatin1String("retry")) retry.retryNow();
            else if (step == QLatin1String("loaded")) retry.loaded();
            else time.source.advance(step.mid(1).toLongLong());
            observed << observeRetry(retry, loads);
        }
        QCOMPARE(observed, expected);
    }

    // The message is kept for the error view, and cleared on the next load.
    void retryKeepsTheMessage()
    {
        ManualTimeScope time;
        chat::ChatRetry retry(true);
        retry.start();
        retry.fail(QStringLiteral("net::ERR_CONNECTION_REFUSED"));
        QCOMPARE(retry.error(), QStringLiteral("net::ERR_CONNECTION_REFUSED"));
        // 2000 ms is the first wait, so this advance starts the next load, and that clears the
        // message.
        time.source.advance(2000);
        QCOMPARE(retry.error(), QString());
    }

    // A view closed while a retry is armed: the timer goes with it.
    void closedWhileArmed()
    {
        ManualTimeScope time;
        auto *retry = new chat::ChatRetry(true);
        retry->start();
        retry->fail(QString());
        QCOMPARE(time.source.pendingCount(), 1);
        delete retry;
        QCOMPARE(time.source.pendingCount(), 0);
        // Goes past the 2 s wait: a timer left behind would now call into the deleted machine.
        time.source.advance(10000);
    }
};

DOVRIN_TEST_CORE_MAIN(TestChatRules)
#include "tst_chat_rules_tz.moc"

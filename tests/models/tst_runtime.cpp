// The records in which the application holds what the core reports.
#include "common/timer_source.h"
#include "models/runtime.h"
#include "support/test_support.h"

namespace {

// A complete record that the tests alter one key at a time. It leaves out "download" on purpose of
// the default check, and "upload" has a fraction to show how it becomes an integer.
QJsonObject tracker()
{
    return QJsonObject{{"id", "c1"},
                       {"upload", 12.7},
                       {"start", "2024-05-01T08:09:10.000Z"},
                       {"metadata", QJsonObject{{"host", "example.org"}, {"dnsMode", "fake-ip"}}},
                       {"chains", QJsonArray{"p1"}},
                       {"rule", "MATCH"},
                       {"rulePayload", ""}};
}

// Sets only what LogsState::list() is tested on, the level and the payload; the other fields keep
// their defaults.
Log line(LogLevel level, const QString &payload)
{
    Log l;
    l.logLevel = level;
    l.payload = payload;
    return l;
}

} // namespace

class TestRuntime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupReading()
    {
        // "all" and "icon" may be missing and read as empty; the checks below show that "name" and
        // a known "type" may not.
        const Group g = Group::fromJson(QJsonObject{{"name", "G"}, {"type", "URLTest"}});
        QVERIFY(g.all.isEmpty());
        QCOMPARE(g.icon, QString());
        QCOMPARE(g.type, GroupType::URLTest);
        QVERIFY_THROWS_EXCEPTION(json::JsonError, Group::fromJson(QJsonObject{{"name", "G"}, {"type", "Compatible"}}));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, Group::fromJson(QJsonObject{{"type", "Selector"}}));
        // One bad entry fails the whole group: the member of "all" has a name but no type.
        QVERIFY_THROWS_EXCEPTION(json::JsonError,
                                 Group::fromJson(QJsonObject{{"name", "G"}, {"type", "Selector"},
                                                             {"all", QJsonArray{QJsonObject{{"name", "p"}}}}}));
    }

    void currentSelectedName_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("now"); // "-" for none
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        // For URLTest and Fallback the group's own "now" wins and the stored name only fills in;
        // for Selector it is the other way round. With neither, the result is an empty string.
        QTest::newRow("URLTest prefers now") << int(GroupType::URLTest) << "B" << "A" << "B";
        QTest::newRow("Fallback without now takes stored") << int(GroupType::Fallback) << "-" << "A" << "A";
        QTest::newRow("Selector prefers stored") << int(GroupType::Selector) << "B" << "A" << "A";
        QTest::newRow("Selector without stored takes now") << int(GroupType::Selector) << "B" << "" << "B";
        QTest::newRow("Selector with neither") << int(GroupType::Selector) << "-" << "" << "";
    }
    void currentSelectedName()
    {
        QFETCH(int, type);
        QFETCH(QString, now);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        Group g;
        g.type = GroupType(type);
        // "-" leaves g.now unset, which a row could not otherwise tell apart from an empty name.
        if (now != QLatin1String("-")) g.now = now;
        QCOMPARE(getCurrentSelectedName(g, stored), expected);
    }

    void delayStateOrder()
    {
        QList<DelayState> states;
        // Positive delays come first in ascending order, then 0, then negative values: 120, 0, -1,
        // 35, 0 becomes 35, 120, 0, 0, -1.
        for (int d : {120, 0, -1, 35, 0}) states.append(DelayState{d, false});
        // The comparison has to be strict, so only a negative compareTo() counts as "before";
        // equal delays must yield false both ways.
        std::stable_sort(states.begin(), states.end(),
                         [](const DelayState &a, const DelayState &b) { return a.compareTo(b) < 0; });
        QList<int> order;
        for (const DelayState &s : states) order.append(s.delay);
        QCOMPARE(order, (QList<int>{35, 120, 0, 0, -1}));
    }

    void logsStateList_data()
    {
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // Keyword and query must both hold: "tcp reset" has the right level but not the text, "dns
        // ok" the text but not the level.
        QTest::newRow("error lines mentioning dns in any case") << QStringList{"error"} << "dns"
                                                                << QStringList{"DNS failed"};
        // Every keyword has to match, and a line has just one level, so "error" with "info" leaves
        // nothing.
        QTest::newRow("two level keywords keep nothing") << QStringList{"error", "info"} << "" << QStringList{};
        QTest::newRow("no keyword, no query keeps all") << QStringList{} << ""
                                                        << QStringList{"DNS failed", "tcp reset", "dns ok"};
        // "INF" occurs in no payload; it matches the level name "info", ignoring case.
        QTest::newRow("query matches the level name") << QStringList{} << "INF" << QStringList{"dns ok"};
    }
    void logsStateList()
    {
        QFETCH(QStringList, keywords);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        LogsState state;
        state.logs = {line(LogLevel::error, "DNS failed"), line(LogLevel::error, "tcp reset"),
                      line(LogLevel::info, "dns ok")};
        state.keywords = keywords;
        state.query = query;
        QStringList got;
        for (const Log &l : state.list()) got.append(l.payload);
        QCOMPARE(got, expected);
    }

    void logStampsTimeOfReading()
    {
        // With the clock held still, the time taken by fromJson() and the one computed below are
        // the same, so the test cannot fail on a second boundary.
        ManualTimeScope time;
        // The "dateTime" of the input is ignored: the record gets the time of reading, in local
        // time, not "1999".
        const Log log = Log::fromJson(QJsonObject{{"LogLevel", "warning"}, {"Payload", "x"}, {"dateTime", "1999"}});
        const QString expectedTime = time.source.now().toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
        QCOMPARE(log.dateTime, expectedTime);
        QCOMPARE(log.toString(), "Log(logLevel: LogLevel.warning, payload: x, dateTime: " + expectedTime + ")");
        // An unknown level name throws instead of falling back to a default.
        QVERIFY_THROWS_EXCEPTION(json::JsonError, Log::fromJson(QJsonObject{{"LogLevel", "loud"}}));
    }

    void trackerInfoReading()
    {
        const TrackerInfo info = TrackerInfo::fromJson(tracker());
        // The fraction is cut off, not rounded: 12.7 gives 12. The missing "download" reads as 0.
        QCOMPARE(info.upload, qint64(12));
        QCOMPARE(info.download, qint64(0));
        QCOMPARE(info.metadata.host, QStringLiteral("example.org"));
        QCOMPARE(info.metadata.dnsMode, std::optional<DnsMode>(DnsMode::fakeIp));
        // The trailing Z is honoured, so the start is compared as a UTC time.
        QCOMPARE(info.start, QDateTime(QDate(2024, 5, 1), QTime(8, 9, 10), Qt::UTC));
        // Each of these keys is required. A fresh copy per round ensures that exactly one is
        // missing.
        for (const char *key : {"id", "start", "metadata", "chains", "rule", "rulePayload"}) {
            QJsonObject missing = tracker();
            missing.remove(key);
            QVERIFY_THROWS_EXCEPTION(json::JsonError, TrackerInfo::fromJson(missing));
        }
        QJsonObject badDns = tracker();
        // "magic" is no known DNS mode; an unknown value is an error, not an unset mode.
        badDns["metadata"] = QJsonObject{{"dnsMode", "magic"}};
        QVERIFY_THROWS_EXCEPTION(json::JsonError, TrackerInfo::fromJson(badDns));
    }

    void externalProviderReading()
    {
        const QJsonObject base{{"name", "sub"}, {"type", "Proxy"}, {"count", 3},
                               {"vehicle-type", "HTTP"}, {"update-at", "2024-05-01T08:09:10Z"}};
        QCOMPARE(ExternalProvider::fromJson(base).subscriptionInfo, std::nullopt);
        QJsonObject withInfo = base;
        // The core's key is the capitalised "Upload"; the numbers it leaves out read as 0. Writing
        // the record uses lower-case "upload" instead.
        withInfo["subscription-info"] = QJsonObject{{"Upload", 5}};
        const ExternalProvider p = ExternalProvider::fromJson(withInfo);
        QCOMPARE(p.subscriptionInfo, (SubscriptionInfo{5, 0, 0, 0}));
        QCOMPARE(p.isUpdating, false);
        // Written back in the record's own form.
        QCOMPARE(p.toJson().value("subscription-info").toObject().value("upload").toInt(), 5);
        // "count" is required, unlike "subscription-info".
        QJsonObject noCount = base;
        noCount.remove("count");
        QVERIFY_THROWS_EXCEPTION(json::JsonError, ExternalProvider::fromJson(noCount));
    }

    void delayAndTraffic()
    {
        // A delay without a value is valid and stays unset, while one without a url throws even if
        // it has a value.
        QCOMPARE(Delay::fromJson(QJsonObject{{"name", "p"}, {"url", "u"}}).value, std::nullopt);
        QVERIFY_THROWS_EXCEPTION(json::JsonError, Delay::fromJson(QJsonObject{{"name", "p"}, {"value", 3}}));
        // A missing "down" reads as 0.
        QCOMPARE(Traffic::fromJson(QJsonObject{{"up", 1.5}}), (Traffic{1.5, 0}));
        QCOMPARE((TrafficShow{"1.5", "MB"}).show(), QStringLiteral("1.5MB"));
    }
};

DOVRIN_TEST_CORE_MAIN(TestRuntime)
#include "tst_runtime.moc"

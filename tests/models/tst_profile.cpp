/*
 * Covers profiles and the small records stored with them: the subscription figures and label taken
 * from response headers, the JSON form of a profile, lookups by id, and scripts and DAV settings.
 * The header readers are lenient and give 0 or another label for what they can't use, while the
 * JSON reader throws on a wrong type or a missing required key. Round trips compare whole values,
 * so storedProfile() fills fields whose loss would otherwise go unnoticed.
 */
#include "models/common.h"
#include "models/profile.h"
#include "support/fixtures.h"
#include "support/test_support.h"


using testsupport::readError;

namespace {

// Every field away from its default.
Profile storedProfile()
{
    Profile p;
    p.id = QStringLiteral("data");
    p.url = QStringLiteral("https://example.com/sub");
    p.autoUpdateDuration = std::chrono::hours(24);
    // Local time with 89 milliseconds, chosen so that the written fraction needs a leading zero.
    p.lastUpdateDate = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    p.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
    p.selectedMap = {{QStringLiteral("Proxy"), QStringLiteral("HK 01")}};
    p.unfoldSet = {QStringLiteral("Proxy"), QStringLiteral("Auto")};
    p.overwrite.type = OverwriteType::script;
    p.overwrite.scriptOverwrite.scriptId = QStringLiteral("s1");
    p.overwrite.standardOverwrite.addedRules = {Rule{"r1", "MATCH,DIRECT"}};
    // The reader's default is added, so this value shows that the type is really stored.
    p.overrideData.rule.type = OverrideRuleType::override;

    return p;
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void subscriptionHeader_data()
    {
        QTest::addColumn<std::optional<QString>>("header");
        QTest::addColumn<QList<qint64>>("figures"); // upload, download, total, expire
        const QList<qint64> all{1, 2, 3, 4};
        // A response without the header is no error and gives four zeros.
        QTest::newRow("no header") << std::optional<QString>() << QList<qint64>{0, 0, 0, 0};
        QTest::newRow("four parts") << std::optional<QString>("upload=1; download=2; total=3; expire=4") << all;
        QTest::newRow("trailing semicolon")
            << std::optional<QString>("upload=1; download=2; total=3; expire=4;") << all;
        QTest::newRow("spaces around parts")
            << std::optional<QString>("  upload=1 ;  download=2 ; total=3 ; expire=4  ") << all;
        // A figure that can't be read becomes 0 by itself; the others keep their values.
        QTest::newRow("total not a number")
            << std::optional<QString>("upload=1; download=2; total=lots; expire=4") << QList<qint64>{1, 2, 0, 4};
        QTest::newRow("keys are case-sensitive")
            << std::optional<QString>("Upload=1; download=2; total=3; expire=4") << QList<qint64>{0, 2, 3, 4};
        // Parts are taken in order, so +7 replaces the earlier 1. Blanks around a value are
        // ignored, -2 is kept as it stands, and the unknown key "other" is skipped.
        QTest::newRow("later part wins, sign allowed")
            << std::optional<QString>("upload=1; upload=+7; download=-2; total=3; expire= 4 ; other=9")
            << QList<qint64>{7, -2, 3, 4};
        // The total is 10000 times 1024 to the power of 3, far beyond 32 bits, so the figures must
        // stay qint64.
        QTest::newRow("large figures")
            << std::optional<QString>("upload=0; download=0; total=10737418240000; expire=1893456000")
            << QList<qint64>{0, 0, 10737418240000, 1893456000};
    }
    void subscriptionHeader()
    {
        QFETCH(std::optional<QString>, header);
        QFETCH(QList<qint64>, figures);
        const SubscriptionInfo info = SubscriptionInfo::formHString(header);
        QCOMPARE((QList<qint64>{info.upload, info.download, info.total, info.expire}), figures);
    }

    void labelPrecedence_data()
    {
        QTest::addColumn<std::optional<QString>>("label");
        QTest::addColumn<std::optional<QString>>("disposition");
        QTest::addColumn<QString>("expected");
        // Both forms of the file name are present. The extended one wins and is percent-decoded,
        // so My%20Sub.yaml becomes "My Sub.yaml" and plain.yaml is ignored.
        const std::optional<QString> header("attachment; filename=\"plain.yaml\"; filename*=UTF-8''My%20Sub.yaml");
        QTest::newRow("file name when no label") << std::optional<QString>() << header << "My Sub.yaml";
        QTest::newRow("plain file name")
            << std::optional<QString>() << std::optional<QString>("attachment; filename=plain.yaml") << "plain.yaml";
        QTest::newRow("id when neither") << std::optional<QString>() << std::optional<QString>() << "data";
        // A header that is present but names no file is treated like a missing one, and the id is
        // used.
        QTest::newRow("id when no file name")
            << std::optional<QString>() << std::optional<QString>("inline") << "data";
        QTest::newRow("own label wins") << std::optional<QString>("Mine") << header << "Mine";
        // Only an unset label lets the header or the id in. An empty label counts as set, so the
        // result is empty.
        QTest::newRow("even an empty one") << std::optional<QString>("") << header << "";
    }
    void labelPrecedence()
    {
        QFETCH(std::optional<QString>, label);
        QFETCH(std::optional<QString>, disposition);
        Profile p;
        p.id = QStringLiteral("data");
        p.label = label;
        // QTEST compares the result with the "expected" column of the current row.
        QTEST(profileLabelFor(p, disposition), "expected");
    }

    void repeatedHeader()
    {
        QCOMPARE(repeatedHeaderMessage(QStringLiteral("subscription-userinfo")),
                 QStringLiteral("\"subscription-userinfo\" header has more than one value, please use Headers[name]"));
    }

    void profileRoundTrip()
    {
        const Profile p = storedProfile();
        const QJsonObject o = p.toJson();
        // Durations are stored in microseconds: 24 hours are 24 * 3600 * 1000000 = 86400000000,
        // which needs a 64-bit number.
        QCOMPARE(o.value("autoUpdateDuration").toInteger(), 86400000000);
        QCOMPARE(o.value("lastUpdateDate").toString(), QStringLiteral("2026-03-04T05:06:07.089"));
        // The updating flag is not part of the stored form. The comparison below still holds
        // because storedProfile() leaves the flag at its default.
        QVERIFY(!o.contains("isUpdating"));
        // Going through real text also covers the number and string formatting, which comparing
        // the QJsonObject alone would not.
        const QByteArray text = QJsonDocument(o).toJson();
        QCOMPARE(Profile::fromJson(QJsonDocument::fromJson(text).object()), p);
    }

    void profileReader()
    {
        // Only the id and the duration are required, so the checks below also cover what the
        // missing keys default to. The fraction of the duration is cut off, and the repeated "g"
        // is kept once.
        const Profile p = Profile::fromJson(testsupport::jsonObject(R"({"id": "a", "autoUpdateDuration": 86400000000.7, "unfoldSet": ["g", "g", "h"]})"));
        QCOMPARE(p.autoUpdateDuration, std::chrono::microseconds(86400000000));
        QCOMPARE(p.unfoldSet, (NameSet{"g", "h"}));
        QVERIFY(p.autoUpdate && !p.label && p.url.isEmpty() && !p.isUpdating);
        QCOMPARE(p.overwrite, Overwrite());
        QCOMPARE(p.overrideData.rule.type, OverrideRuleType::added);
        const QDateTime micro =
            Profile::fromJson(testsupport::jsonObject(R"({"id": "a", "autoUpdateDuration": 1, "lastUpdateDate": "2026-03-04T05:06:07.123456"})")).lastUpdateDate.value();
        // QTime holds milliseconds, so the six digits .123456 are shortened to 123 and the rest is
        // lost.
        QCOMPARE(micro.time().msec(), 123);
    }

    void profileRejects_data()
    {
        // The rows other than those about the id or duration themselves carry a valid pair of
        // both, so the error must come from the key that the row is about.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("message"); // a part of it
        QTest::newRow("no id") << R"({"autoUpdateDuration": 1})" << "type 'null'";
        QTest::newRow("numeric id") << R"({"id": 1, "autoUpdateDuration": 1})" << "type 'number'";
        QTest::newRow("no duration") << R"({"id": "a"})" << "type 'null'";
        QTest::newRow("duration as text") << R"({"id": "a", "autoUpdateDuration": "1d"})" << "type 'string'";
        QTest::newRow("date not ISO") << R"({"id": "a", "autoUpdateDuration": 1, "lastUpdateDate": "yesterday"})"
                                      << "yesterday";
        QTest::newRow("selection not text") << R"({"id": "a", "autoUpdateDuration": 1, "selectedMap": {"g": 1}})"
                                            << "type 'number'";
        QTest::newRow("unfold entry not text") << R"({"id": "a", "autoUpdateDuration": 1, "unfoldSet": [null]})"
                                               << "type 'null'";
        QTest::newRow("overwrite type unknown")
            << R"({"id": "a", "autoUpdateDuration": 1, "overwrite": {"type": "js"}})"
            << "`js` is not one of the supported values: standard, script";
        QTest::newRow("override rule type unknown")
            << R"({"id": "a", "autoUpdateDuration": 1, "overrideData": {"rule": {"type": "x"}}})"
            << "`x` is not one of the supported values: override, added";
        // The fault lies three levels down, in a rule of the standard overwrite, and still fails
        // the whole profile. Nothing here falls back by section as it does in the Clash settings.
        QTest::newRow("added rule without id")
            << R"({"id": "a", "autoUpdateDuration": 1, "overwrite": {"standardOverwrite": {"addedRules": [{"value": "x"}]}}})"
            << "type 'null'";
    }
    void profileRejects()
    {
        QFETCH(QString, json);
        QFETCH(QString, message);
        const QString error = readError<Profile>(testsupport::jsonObject(json.toUtf8().constData()));
        QVERIFY2(!error.isEmpty() && error.contains(message), qPrintable(error));
    }

    void lookupsReturnTheFirstMatch()
    {
        Profile a, b;
        a.id = b.id = QStringLiteral("same");
        a.url = QStringLiteral("first");
        QCOMPARE(getProfile({a, b}, QStringLiteral("same"))->url, QStringLiteral("first"));
        // An unset id matches nothing, and neither does an unknown one; both give an empty result,
        // so callers have to check before using it.
        QVERIFY(!getProfile({a, b}, std::nullopt));
        QVERIFY(!getProfile({a, b}, QStringLiteral("other")));

        // Scripts follow the same rule as profiles: with equal ids the first in the list wins.
        const Script s1{"id", "one", "x"}, s2{"id", "two", "y"};
        QCOMPARE(getScript({s1, s2}, QStringLiteral("id"))->label, QStringLiteral("one"));
        QVERIFY(!getScript({s1}, std::nullopt));
    }

    void scriptsAndDav()
    {
        // A script without content is rejected when read, not loaded with an empty body.
        QVERIFY(!readError<Script>(testsupport::jsonObject(R"({"id": "1", "label": "l"})")).isEmpty());
        const Script s = Script::create(QStringLiteral("l"), QStringLiteral("function main(c){return c}"));
        QCOMPARE(Script::fromJson(s.toJson()), s);
        // create() gives a new id on each call, so two scripts with the same label and content
        // remain separate entries.
        QVERIFY(s.id != Script::create(s.label, s.content).id);

        const DAV dav = DAV::fromJson(testsupport::jsonObject(R"({"uri": "https:\/\/dav", "user": "u", "password": "p"})"));
        // The input has no file name, so this is the default that the reader fills in.
        QCOMPARE(dav.fileName, QStringLiteral("backup.zip"));
        QCOMPARE(dav.password, QStringLiteral("p"));
        const QJsonObject written = dav.toJson();
        // The password is accepted when read but not written. The reader must therefore take a
        // missing password as empty, or it could not load what toJson() produced.
        QVERIFY(!written.contains("password"));
        // What this writer stored must read back.
        QCOMPARE(DAV::fromJson(written), dav.with(&DAV::password, QString()));
    }
};

DOVRIN_TEST_CORE_MAIN(TestProfile)
#include "tst_profile.moc"

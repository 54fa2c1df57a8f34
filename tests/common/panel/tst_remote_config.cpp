#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "models/panel/remote_config.h"
#include "support/test_support.h"

namespace {
// Holds the keys a read needs and leaves out the flags, campusHosts and More. The tests for absent
// keys rely on that, so adding one of those here would change what they check.
QJsonObject minimal()
{
    return QJsonObject{{"Authentication", "a"}, {"host_source", "https://www.example.com"}, {"Customer", ""},
                       {"crisp", ""},           {"InviteLink", ""},                          {"UpdateUrl", "u"},
                       {"hosts", QJsonArray{"https://p.example"}},                           {"Carousel", QJsonArray{}}};
}
// Malformed text gives an empty object rather than an error, so a typo in a literal shows up as
// missing keys.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}
} // namespace

class TestRemoteConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lenientFlags_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: key absent
        QTest::addColumn<qint64>("expected");
        // An absent or null KnowledgeCenter counts as 1, whereas an absent notice counts as 0, so
        // the flags do not share one default.
        QTest::newRow("KnowledgeCenter absent") << "KnowledgeCenter" << QJsonValue(QJsonValue::Undefined) << qint64(1);
        QTest::newRow("KnowledgeCenter null") << "KnowledgeCenter" << QJsonValue(QJsonValue::Null) << qint64(1);
        QTest::newRow("KnowledgeCenter false") << "KnowledgeCenter" << QJsonValue(false) << qint64(0);
        QTest::newRow("KnowledgeCenter \"0\"") << "KnowledgeCenter" << QJsonValue("0") << qint64(0);
        QTest::newRow("notice true") << "notice" << QJsonValue(true) << qint64(1);
        QTest::newRow("notice \"1\"") << "notice" << QJsonValue("1") << qint64(1);
        QTest::newRow("notice 1.5 is a real") << "notice" << QJsonValue(1.5) << qint64(0);
        QTest::newRow("notice absent") << "notice" << QJsonValue(QJsonValue::Undefined) << qint64(0);
        QTest::newRow("exchange \"2\"") << "exchange" << QJsonValue("2") << qint64(2);
        QTest::newRow("exchange unparsable text") << "exchange" << QJsonValue("two") << qint64(0);
        QTest::newRow("exchange text with blanks") << "exchange" << QJsonValue(" 2 ") << qint64(2);
        QTest::newRow("TrafficDetails list") << "TrafficDetails" << QJsonValue(QJsonArray{1}) << qint64(0);
        // An integer is taken as it is, past the range of int too.
        QTest::newRow("exchange past int") << "exchange" << QJsonValue(qint64(4294967298)) << qint64(4294967298);
        // Cut to 32 bits this would become 1, and 4294967298 above would become 2, both plausible
        // flag values.
        QTest::newRow("notice below int") << "notice" << QJsonValue(qint64(-4294967295)) << qint64(-4294967295);
        // The largest qint64; going through a double would round it up to 2^63.
        QTest::newRow("OnlineTicket text past int")
            << "OnlineTicket" << QJsonValue("9223372036854775807") << qint64(9223372036854775807);
        // The low 32 bits are all zero, so narrowing to int would turn the flag off.
        QTest::newRow("KnowledgeCenter a multiple of 2^32")
            << "KnowledgeCenter" << QJsonValue(qint64(4294967296)) << qint64(4294967296);
    }
    void lenientFlags()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        QJsonObject o = minimal();
        // Without the insert the key stays absent, since minimal() carries no flags.
        if (!value.isUndefined()) o.insert(key, value);
        const QJsonObject written = RemoteConfig::fromJson(o).toJson();
        QCOMPARE(written.value(key).toInteger(), expected);
    }

    void optionalSectionsDefault()
    {
        const RemoteConfig c = RemoteConfig::fromJson(minimal());
        QCOMPARE(c.campusHosts, QStringList());
        QCOMPARE(c.more, QString());
        QCOMPARE(c.hosts, QStringList{"https://p.example"});
    }

    void requiredKeysFailTheRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: remove the key
        QTest::newRow("no Carousel") << "Carousel" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("host that is a number") << "hosts" << QJsonValue(QJsonArray{1});
        QTest::newRow("null text") << "crisp" << QJsonValue(QJsonValue::Null);
        // More may be absent, but once present it has to be text.
        QTest::newRow("More not a text") << "More" << QJsonValue(3);
        QTest::newRow("slide without its link")
            << "Carousel" << QJsonValue(QJsonArray{QJsonObject{{"Carouselimages", "i"}}});
    }
    void requiredKeysFailTheRead()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // Starting from a document that reads well leaves the changed key as the sole reason for a
        // throw.
        QJsonObject o = minimal();
        if (value.isUndefined()) o.remove(key);
        else o.insert(key, value);
        QVERIFY_THROWS_EXCEPTION(json::JsonError, RemoteConfig::fromJson(o));
    }

    void writesWhatItRead()
    {
        const QJsonObject o = parse("{\"Authentication\":\"a\",\"host_source\":\"h\",\"Customer\":\"c\",\"crisp\":\"chatwoot://x\"," "\"InviteLink\":\"i\",\"UpdateUrl\":\"u\",\"notice\":1,\"exchange\":2,\"TrafficDetails\":1,\"OnlineTicket\":0," "\"KnowledgeCenter\":1,\"hosts\":[\"https://p.example\"]," "\"Carousel\":[{\"Carouselimages\":\"img\",\"Carouseladdress\":\"https://go.example\"}]," "\"campusHosts\":[\"10.0.0.1\"],\"More\":\"more.example\"}");
        // Compares whole objects, so a key dropped, added or written with another type fails; key
        // order does not matter.
        QCOMPARE(RemoteConfig::fromJson(o).toJson(), o);
    }

    void moreLinks()
    {
        const MoreLinkConfig c = MoreLinkConfig::fromJson(
            parse("{\"groups\":[{\"name\":\"g\",\"list\":[{\"text\":\"t\",\"icon\":\"i\",\"link\":\"l\"}," "{\"text\":\"t2\",\"icon\":\"i2\",\"link\":\"l2\",\"needConnected\":true}]}]}"));
        QCOMPARE(c.groups.size(), 1);
        // The first link omits needConnected and reads as false.
        QCOMPARE(c.groups[0].list[0].needConnected, false);
        QCOMPARE(c.groups[0].list[1].needConnected, true);
        // Unlike the flags above, needConnected is strict: the text "yes" fails the read instead
        // of falling back to false.
        QVERIFY_THROWS_EXCEPTION(json::JsonError,
                                 MoreLinkConfig::fromJson(parse("{\"groups\":[{\"name\":\"g\",\"list\":[{\"text\":\"t\"," "\"icon\":\"i\",\"link\":\"l\",\"needConnected\":\"yes\"}]}]}")));
    }
};

// The .moc include has to follow, because a Q_OBJECT class declared in a .cpp file gets its
// meta-object code from there.
DOVRIN_TEST_CORE_MAIN(TestRemoteConfig)
#include "tst_remote_config.moc"

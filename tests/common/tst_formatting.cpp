/*
 * Checks the small helpers that turn raw values into display text, such as ages, sizes, durations
 * and copy labels, and those that parse versions, headers, addresses and locales. Most tests are
 * tables whose _data slot supplies the rows that the slot of the same name fetches and compares.
 * Helpers that can refuse their input return an empty optional, which some tables stand in for
 * with a marker value. The list tests at the end also pin down which copies share storage.
 */
#include "common/extensions.h"
#include "common/fixed_list.h"
#include "common/num_ext.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "support/test_support.h"

class TestFormatting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The ages below are compared with English texts, so the language is set once before any of
    // them is built.
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }

    void lastUpdateTimeDesc_data()
    {
        QTest::addColumn<qint64>("agoSeconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << qint64(59) << "Just now";
        QTest::newRow("minutes") << qint64(5 * 60) << "5 minutes ago";
        QTest::newRow("hours") << qint64(23 * 3600) << "23 hours ago";
        QTest::newRow("days") << qint64(29 * 86400) << "29 days ago";
        // Thirty days make a month, and the word stays plural even for 1.
        QTest::newRow("months from 30 days") << qint64(30 * 86400) << "1 months ago";
        // 364 / 30 is 12 in whole numbers, so twelve months can appear before the first year is
        // reached at 365 days.
        QTest::newRow("still months at 364") << qint64(364 * 86400) << "12 months ago";
        QTest::newRow("years") << qint64(800 * 86400) << "2 years ago";
    }
    void lastUpdateTimeDesc()
    {
        QFETCH(qint64, agoSeconds);
        QFETCH(QString, text);
        // The current time is read once and used for both ends. A second reading inside the helper
        // could push the 59-second row over to a minute.
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(ext::lastUpdateTimeDesc(now.addSecs(-agoSeconds), now), text);
    }

    void trafficAndFixed_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("unit");
        QTest::newRow("below a kilobyte") << 1023.0 << "1023" << "B";
        QTest::newRow("one kilobyte") << 1024.0 << "1" << "KB";
        QTest::newRow("one and a half") << 1536.0 << "1.5" << "KB";
        // TB is the last unit, so 1024^5 bytes stay at 1024 TB instead of moving on to a larger
        // one.
        QTest::newRow("stops at TB") << std::pow(1024.0, 5) << "1024" << "TB";
        // 3.04 rounds to 3.0, and the trailing ".0" is then dropped.
        QTest::newRow("rounds to one decimal then trims") << 3.04 * 1024 * 1024 << "3" << "MB";
        QTest::newRow("zero") << 0.0 << "0" << "B";
    }
    void trafficAndFixed()
    {
        QFETCH(double, bytes);
        QFETCH(QString, value);
        QFETCH(QString, unit);
        // The extra parentheses keep the comma inside the braces from being read as a separator of
        // macro arguments.
        QCOMPARE(traffic(bytes), (TrafficShow{value, unit}));
        QCOMPARE(traffic(bytes).show(), value + unit);
    }

    void timeText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("h m s") << qint64(3'723'000) << "01:02:03";
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        // The 59,999 ms beyond the 99 hours are cut to 59 seconds; rounding would have shown a
        // full minute.
        QTest::newRow("99 hours") << qint64(99) * 3'600'000 + 59'999 << "99:00:59";
        // 360,000,000 ms are exactly 100 hours. The text has two places for hours, so it stops at
        // the highest time that fits.
        QTest::newRow("100 hours capped") << qint64(360'000'000) << "99:59:59";
    }
    void timeText()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(utils::getTimeText(ms), text);
    }

    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign"); // 2: format error
        // A missing build number ranks below build 4, so two otherwise equal versions still
        // differ.
        QTest::newRow("build number counts") << "1.2.3" << "1.2.3+4" << -1;
        QTest::newRow("numeric not textual") << "1.10.0" << "1.9.9" << 1;
        QTest::newRow("missing parts are zero") << "2" << "2.0.0" << 0;
        QTest::newRow("equal") << "0.8.1+12" << "0.8.1+12" << 0;
        QTest::newRow("not a number") << "1.x" << "1.0" << 2;
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const auto r = utils::compareVersions(a, b);
        if (sign == 2) {
            QVERIFY(!r);
            return;
        }
        QVERIFY(r);
        // Reduces the result to -1, 0 or 1, so the test relies on its sign alone and not on its
        // size.
        QCOMPARE((*r > 0) - (*r < 0), sign);
    }

    void dispositionFileName_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("name"); // empty: none
        QTest::newRow("plain") << "attachment; filename=\"dovrin.yaml\"" << "dovrin.yaml";
        // The starred form is preferred although it comes second, and its percent-encoded bytes
        // are decoded as UTF-8.
        QTest::newRow("star form wins") << "attachment; filename=\"plain.yaml\"; filename*=UTF-8''%E6%9C%BA%E5%9C%BA.yaml"
                                        << QString::fromUtf8("机场.yaml");
        // A semicolon inside quotes belongs to the name, so the header cannot simply be split at
        // each semicolon.
        QTest::newRow("quoted semicolon") << "attachment; filename=\"a;b.yaml\"" << "a;b.yaml";
        QTest::newRow("no file name") << "inline" << "";
    }
    void dispositionFileName()
    {
        QFETCH(QString, header);
        QFETCH(QString, name);
        const auto got = utils::getFileNameForDisposition(header);
        QCOMPARE(got.value_or(QString()), name);
        QVERIFY(!utils::getFileNameForDisposition(std::nullopt));
    }

    void overwriteLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("next");
        QTest::newRow("no number") << "Home" << "Home(1)";
        QTest::newRow("one") << "Home(1)" << "Home(2)";
        // The digits are read as a number and raised by one, so 99 grows to three digits.
        QTest::newRow("carries") << "Home(99)" << "Home(100)";
        QTest::newRow("hundred") << "Home(100)" << "Home(101)";
        // Only a number in brackets at the very end is raised; elsewhere it is part of the name,
        // and a new (1) is added.
        QTest::newRow("number not at end") << "Home(1) x" << "Home(1) x(1)";
    }
    void overwriteLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, next);
        QCOMPARE(utils::getOverwriteLabel(label), next);
    }

    void replaceSubscribeUrlDomain_data()
    {
        QTest::addColumn<QString>("url");
        // The dash stands for no panel at all, to keep that case apart from a panel with an empty
        // address. Both leave the URL untouched.
        QTest::addColumn<QString>("panel"); // "-": none
        QTest::addColumn<QString>("expected");
        QTest::newRow("host and port of the panel, path and query kept")
            << "https://old.example.net/api/v1/client/subscribe?token=abc&flag=clash"
            << "https://panel.example.org:8443" << "https://panel.example.org:8443/api/v1/client/subscribe?token=abc&flag=clash";
        // The scheme is taken from the panel too, so http becomes https, while the fragment stays.
        QTest::newRow("no explicit port") << "http://a.example/sub#frag" << "https://b.example"
                                          << "https://b.example/sub#frag";
        QTest::newRow("no panel") << "https://a.example/sub" << "-" << "https://a.example/sub";
        QTest::newRow("empty panel") << "https://a.example/sub" << "" << "https://a.example/sub";
        QTest::newRow("empty url") << "" << "https://b.example" << "";
    }
    void replaceSubscribeUrlDomain()
    {
        QFETCH(QString, url);
        QFETCH(QString, panel);
        QFETCH(QString, expected);
        const std::optional<QString> base = panel == QLatin1String("-") ? std::nullopt : std::optional(panel);
        QCOMPARE(utils::replaceSubscribeUrlDomain(url, base), expected);
    }

    void localeForString()
    {
        QCOMPARE(utils::getLocaleForString(QStringLiteral("zh_Hant_TW")),
                 (utils::LocaleParts{QStringLiteral("zh"), QStringLiteral("Hant"), QStringLiteral("TW")}));
        QCOMPARE(utils::getLocaleForString(QStringLiteral("id")), (utils::LocaleParts{QStringLiteral("id"), {}, {}}));
        // At most three parts are accepted; a fourth makes the locale unreadable instead of being
        // ignored.
        QVERIFY(!utils::getLocaleForString(QStringLiteral("a_b_c_d")));
        QVERIFY(!utils::getLocaleForString(std::nullopt));
    }

    void identifiers()
    {
        const QString a = utils::id(), b = utils::id();
        QVERIFY(a != b);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{16}[a-z]{8}$")).match(a).hasMatch());
        // The 4 at the start of the third group is the UUID version, and the fourth group must
        // begin with 8, 9, a or b to mark the standard variant.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(utils::uuidV4())
                    .hasMatch());
    }

    void fixedListKeepsNewestAndSharesStorage()
    {
        FixedList<int> list(3);
        for (int i = 1; i <= 4; ++i) list.add(i);
        QCOMPARE(list.list(), (QList<int>{2, 3, 4}));
        // The copy shares its storage with the source, so the 5 added to the source afterwards
        // shows up in the copy as well, and the 2 is gone from both.
        const FixedList<int> copy = list.copyWith();
        list.add(5);
        QCOMPARE(copy.list(), (QList<int>{3, 4, 5}));
        // A limit of 0 means no limit: the 2 starting values and 2000 added ones are all kept.
        FixedList<int> unbounded(0, {1, 2});
        for (int i = 0; i < 2000; ++i) unbounded.add(i);
        QCOMPARE(unbounded.size(), 2002);
        // The limit also applies to the starting values, where again the oldest is dropped.
        QCOMPARE(FixedList<int>(2, {1, 2, 3}).list(), (QList<int>{2, 3}));
    }

    void listAndStringHelpers()
    {
        // Blanks around a part are removed, and the empty part between the two semicolons is left
        // out.
        QCOMPARE(ext::splitByMultipleSeparators(QStringLiteral("a, b;;c")), (QStringList{"a", "b", "c"}));
        const QList<int> many(250, 1);
        // The default batch holds 100 items, so 250 split into 100, 100 and a last one of 50.
        const auto chunks = ext::batch(many);
        QCOMPARE(chunks.size(), 3);
        QCOMPARE(chunks[2].size(), 50);
        QVERIFY(ext::batch(QList<int>{}).isEmpty());
        QCOMPARE(ext::separated(QList<int>{}, 0), QList<int>{});
        // The separator goes only between items, so a single item gets none and an empty list
        // stays empty.
        QCOMPARE(ext::separated(QList<int>{7}, 0), QList<int>{7});
        QCOMPARE(ext::separated(QList<int>{1, 2, 3}, 0), (QList<int>{1, 0, 2, 0, 3}));
        QCOMPARE(ext::toMd5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
        QVERIFY(ext::isUrl(QStringLiteral("ftp://x")));
        // The scheme is matched by case, so capital letters are refused even though ftp is
        // accepted.
        QVERIFY(!ext::isUrl(QStringLiteral("HTTP://x")));
    }
};

DOVRIN_TEST_CORE_MAIN(TestFormatting)
#include "tst_formatting.moc"

/*
 * Feeds fixed values to the functions of the support namespace and compares the exact texts, flags
 * and numbers they return. Most tests come in pairs: the slot ending in _data fills a table, and
 * Qt Test runs the slot of the same name once for each row. English is loaded before the first
 * test because texts such as "Unknown time" follow the loaded language. The age texts get the
 * current time as an argument, while the action guard runs on a time source that the test moves by
 * hand.
 */
#include "support/fixtures.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "common/support_rules.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"

// The rules the support pages share: ticket texts, the article language,
// the knowledge age text, the Markdown test of articles, byte counts,
// which notices show, tile columns and the action guards.
class TestSupportRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests. No later test here loads another language, so English holds for
    // the whole class.
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }

    // One number drives both columns, though status and priority are separate scales. Only the
    // "Priority:" label is in the loaded language; the words after it are Chinese even with
    // English loaded. Values outside 0 to 2, negative ones included, give the unknown text.
    void ticketTexts_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("priority");
        QTest::newRow("0") << qint64(0) << QStringLiteral("待处理") << QStringLiteral("Priority:低");
        QTest::newRow("1") << qint64(1) << QStringLiteral("已关闭") << QStringLiteral("Priority:中");
        QTest::newRow("2") << qint64(2) << QStringLiteral("已处理") << QStringLiteral("Priority:高");
        QTest::newRow("7 is unknown") << qint64(7) << QStringLiteral("未知") << QStringLiteral("Priority:未知");
        QTest::newRow("negative is unknown") << qint64(-1) << QStringLiteral("未知") << QStringLiteral("Priority:未知");
    }
    void ticketTexts()
    {
        QFETCH(qint64, value);
        QFETCH(QString, status);
        QFETCH(QString, priority);
        QCOMPARE(support::ticketStatusText(value), status);
        QCOMPARE(support::priorityLabel(value), priority);
    }

    // For a message, zero and negative seconds mean that no time was given.
    void messageTimeOfNothingIsUnknown()
    {
        QCOMPARE(support::ticketMessageTime(0), QStringLiteral("Unknown time"));
        QCOMPARE(support::ticketMessageTime(-5), QStringLiteral("Unknown time"));
        // Beyond the date type's range: an error text, never a crash or garbage.
        QCOMPARE(support::ticketMessageTime(9'000'000'000'000), QStringLiteral("Time error"));
        // The card's text goes through the same range check in the other direction:
        // 9'000'000'000'000 s is roughly 285,000 years.
        QCOMPARE(support::ticketCardTime(-9'000'000'000'000), QStringLiteral("Time error"));
    }

    void exceptionPrefixIsRemovedEverywhere()
    {
        // The second prefix stands in the middle of the text, so removing only a leading one would
        // leave "a Exception: b".
        QCOMPARE(support::withoutException(QStringLiteral("Exception: a Exception: b")), QStringLiteral("a b"));
        // Other text with a colon stays whole; only the literal "Exception: " is cut.
        QCOMPARE(support::withoutException(QStringLiteral("获取工单详情失败: 网络请求失败")),
                 QStringLiteral("获取工单详情失败: 网络请求失败"));
    }

    void articleLanguage_data()
    {
        QTest::addColumn<std::optional<QString>>("locale");
        QTest::addColumn<QString>("language");
        // An empty optional means that no locale is stored, which is not the same as a stored
        // "id".
        QTest::newRow("default interface (Indonesian) asks for Chinese") << std::optional<QString>() << "zh-CN";
        QTest::newRow("zh_CN") << std::optional<QString>(QStringLiteral("zh_CN")) << "zh-CN";
        // Of the Chinese locales only the country TW asks for zh-TW; a missing country or HK falls
        // back to zh-CN.
        QTest::newRow("zh_TW") << std::optional<QString>(QStringLiteral("zh_TW")) << "zh-TW";
        QTest::newRow("zh alone") << std::optional<QString>(QStringLiteral("zh")) << "zh-CN";
        QTest::newRow("zh_HK") << std::optional<QString>(QStringLiteral("zh_HK")) << "zh-CN";
        QTest::newRow("zh_Hant_TW") << std::optional<QString>(QStringLiteral("zh_Hant_TW")) << "zh-TW";
        // With three pieces the script is in the middle and the country last, so zh_Hant_TW finds
        // TW. With two pieces Hant is taken for the country, which is not TW.
        QTest::newRow("zh_Hant: the second piece is the country") << std::optional<QString>(QStringLiteral("zh_Hant"))
                                                                  << "zh-CN";
        QTest::newRow("en_US drops the country") << std::optional<QString>(QStringLiteral("en_US")) << "en";
        QTest::newRow("ru") << std::optional<QString>(QStringLiteral("ru")) << "ru";
        QTest::newRow("legacy iw") << std::optional<QString>(QStringLiteral("iw")) << "he";
        // Text that does not parse as a locale gives the same answer as no locale at all.
        QTest::newRow("four pieces is no locale") << std::optional<QString>(QStringLiteral("a_b_c_d")) << "zh-CN";
    }
    void articleLanguage()
    {
        QFETCH(std::optional<QString>, locale);
        QFETCH(QString, language);
        QCOMPARE(support::articleLanguage(locale), language);
    }

    // Each unit is cut to whole numbers and changes only when the next one is full: 3599 s are
    // still 59 minutes, 3600 s are 1 hour. The rows stop below seven days, where the text turns
    // into a date.
    void knowledgeAge_data()
    {
        QTest::addColumn<qint64>("ago");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s") << qint64(30) << QStringLiteral("0 minutes ago");
        QTest::newRow("59 min 59 s") << qint64(59 * 60 + 59) << QStringLiteral("59 minutes ago");
        QTest::newRow("1 h") << qint64(3600) << QStringLiteral("1 hours ago");
        QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << QStringLiteral("23 hours ago");
        QTest::newRow("1 day") << qint64(86400) << QStringLiteral("1 days ago");
        QTest::newRow("6 days 23 h") << qint64(6 * 86400 + 23 * 3600) << QStringLiteral("6 days ago");
    }
    void knowledgeAge()
    {
        QFETCH(qint64, ago);
        QFETCH(QString, text);
        // A fixed time, 2024-01-01 00:00 UTC, so that the ages come out the same on every run.
        const qint64 now = 1'704'067'200;
        QCOMPARE(support::knowledgeAgeText(now - ago, now), text);
    }

    // The limit is exactly seven days: 604800 s already give the date, while 6 days 23 h in the
    // table above still give an age.
    void knowledgeAgeTurnsIntoADate()
    {
        const qint64 now = 1'704'067'200;
        // A week or more, and a time ahead of now, show the date itself.
        QCOMPARE(support::knowledgeAgeText(now - 7 * 86400, now), support::localYearMonthDay(now - 7 * 86400));
        // A time ahead of now would make a negative age, so it must not reach the "minutes ago"
        // texts.
        QCOMPARE(support::knowledgeAgeText(now + 3600, now), support::localYearMonthDay(now + 3600));
        // The checks above only compare one function with another, because the local day depends
        // on the zone. This one fixes the form of the date itself.
        QVERIFY(support::localYearMonthDay(now).contains(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d$)"))));
    }

    // Only rows that are not Markdown have their HTML compared, so the Markdown rows leave that
    // column empty.
    void articleMarkdown_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<QString>("html"); // when not Markdown
        QTest::newRow("heading") << QStringLiteral("# Title") << true << QString();
        QTest::newRow("hash glued to a word is no heading") << QStringLiteral("#tag") << false << "<p>#tag</p>";
        // Plain text without any Markdown sign is judged by its number of lines: three make one
        // paragraph with the line breaks kept, four in the next row count as Markdown.
        QTest::newRow("short plain text is one paragraph")
            << QStringLiteral("one\ntwo\nthree") << false << QStringLiteral("<p>one\ntwo\nthree</p>");
        QTest::newRow("four plain lines are Markdown") << QStringLiteral("a\nb\nc\nd") << true << QString();
        // A '<' switches off the rule of four lines, but it does not make the text HTML: it still
        // gets a paragraph around it, and the sign is passed on as it stands.
        QTest::newRow("four lines with a '<' are wrapped")
            << QStringLiteral("a < b\nb\nc\nd") << false << QStringLiteral("<p>a < b\nb\nc\nd</p>");
        // Tags are recognised whatever their case, so no second paragraph is put around the text.
        QTest::newRow("HTML in capitals stays HTML") << QStringLiteral("<P>Hi</P>") << false << QStringLiteral("<P>Hi</P>");
        // Markdown signs win over tags: the bold text sends the whole body through the converter.
        QTest::newRow("HTML with bold Markdown is converted") << QStringLiteral("<p>**x**</p>") << true << QString();
        // Blank text still gets its paragraph, with the white space unchanged.
        QTest::newRow("blank is not Markdown") << QStringLiteral("  \n ") << false << QStringLiteral("<p>  \n </p>");
        // Two lines are too few for the rule of four lines, so it is the code span that decides,
        // even with a line break inside it.
        QTest::newRow("inline code across a line") << QStringLiteral("a `b\nc` d") << true << QString();
    }
    void articleMarkdown()
    {
        QFETCH(QString, body);
        QFETCH(bool, markdown);
        QFETCH(QString, html);
        QCOMPARE(support::isArticleMarkdown(body), markdown);
        // The converter's exact output is left open; only the HTML of the other path is fixed.
        if (!markdown) QCOMPARE(support::articleHtml(body), html);
    }

    void articleScriptsNeverSurvive()
    {
        // The converter's tag filter: a script in Markdown arrives as text.
        const QString html = support::articleHtml(QStringLiteral("# T\n\n<script>alert(1)</script>"));
        // The check is for the tag: the same word may still stand in the article as readable text.
        QVERIFY(!html.contains(QStringLiteral("<script>")));
    }

    // The unit is chosen from the exact count before rounding, in steps of 1024. So 1048575 stays
    // in KB although 1023.999 prints as 1024.00. GB is the largest unit, which makes 1 TiB 1024.00
    // GB. Counts below 1024, negative ones too, are printed as whole bytes.
    void bytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.00 KB";
        QTest::newRow("1536") << qint64(1536) << "1.50 KB";
        QTest::newRow("1048575") << qint64(1048575) << "1024.00 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.00 MB";
        QTest::newRow("1073741823") << qint64(1073741823) << "1024.00 MB";
        QTest::newRow("1073741824") << qint64(1073741824) << "1.00 GB";
        QTest::newRow("1 TiB") << qint64(1099511627776) << "1024.00 GB";
        QTest::newRow("-5") << qint64(-5) << "-5 B";
        QTest::newRow("1024 up + 1024 down") << qint64(2048) << "2.00 KB";
    }
    void bytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(support::formatTrafficBytes(bytes), text);
    }

    // Only the JSON values true and 1 show a notice. Other numbers, a missing key and the text "1"
    // in quotes hide it, so neither truthiness nor a conversion from text may be used.
    void noticeShown_data()
    {
        QTest::addColumn<QString>("show"); // JSON value, "absent" for none
        QTest::addColumn<bool>("shown");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("absent") << "absent" << false;
        QTest::newRow("text") << "\"1\"" << false;
    }
    void noticeShown()
    {
        QFETCH(QString, show);
        QFETCH(bool, shown);
        // A QJsonDocument holds an array or an object, not a bare value, so the value is put in
        // brackets and read back as element 0. Undefined is what QJsonObject returns for a missing
        // key.
        const QJsonValue v = show == QLatin1String("absent")
                                 ? QJsonValue(QJsonValue::Undefined)
                                 : QJsonDocument::fromJson(("[" + show + "]").toUtf8()).array().at(0);
        QCOMPARE(support::isNoticeShown(v), shown);
    }

    // Each limit belongs to the narrower layout: 1200 still gives 6 columns, 1201 gives 8. The
    // rows test both sides of every step, and a width of 0 still gives 2 columns.
    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1201") << 1201 << 8;
        QTest::newRow("1200") << 1200 << 6;
        QTest::newRow("901") << 901 << 6;
        QTest::newRow("900") << 900 << 4;
        QTest::newRow("601") << 601 << 4;
        QTest::newRow("600") << 600 << 3;
        QTest::newRow("401") << 401 << 3;
        QTest::newRow("400") << 400 << 2;
        QTest::newRow("0") << 0 << 2;
    }
    void columns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(support::moreLinkColumns(width), columns);
    }

    void shownLinksNeedTheFlag()
    {
        MoreLinkGroup group;
        MoreLink a;
        a.text = QStringLiteral("a");
        a.needConnected = true;
        // Keeps needConnected at its default; the test relies on that being false.
        MoreLink b;
        b.text = QStringLiteral("b");
        // Copied from a so that it carries the flag too. With b between them, the result shows
        // that links are filtered and keep their order.
        MoreLink c = a;
        c.text = QStringLiteral("c");
        group.list = {a, b, c};
        const QList<MoreLink> shown = support::shownLinks(group);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, QStringLiteral("a"));
        QCOMPARE(shown[1].text, QStringLiteral("c"));
    }

    void morePageIsOffered_data()
    {
        QTest::addColumn<bool>("hasConfig");
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("slideImage");
        QTest::addColumn<bool>("offered");
        // Without a configuration the texts "x" and "y" are never used; they only fill the
        // columns.
        QTest::newRow("no configuration") << false << "x" << "y" << false;
        QTest::newRow("links") << true << "https://a/links.json" << "" << true;
        QTest::newRow("a slide with a picture") << true << "" << "https://a/p.png" << true;
        // The slide is there but has no picture, so a carousel that is not empty is not enough to
        // offer the page.
        QTest::newRow("a slide without a picture") << true << "" << "" << false;
    }
    void morePageIsOffered()
    {
        QFETCH(bool, hasConfig);
        QFETCH(QString, more);
        QFETCH(QString, slideImage);
        QFETCH(bool, offered);
        std::optional<RemoteConfig> config;
        if (hasConfig) {
            config = RemoteConfig();
            config->more = more;
            Carousel slide;
            slide.carouselimages = slideImage;
            // One slide is set in every row with a configuration, also in the "links" row, where
            // its picture is empty.
            config->carousel = {slide};
        }
        QCOMPARE(support::offersMorePage(config), offered);
    }

    // The gap is the time since the last accepted call, and a gap equal to the interval is enough.
    void guardSpacesActions_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("tickets: 1.9 s refused") << qint64(2000) << qint64(1900) << false;
        QTest::newRow("tickets: 2 s accepted") << qint64(2000) << qint64(2000) << true;
        QTest::newRow("more links: 999 ms refused") << qint64(1000) << qint64(999) << false;
        QTest::newRow("more links: 1000 ms accepted") << qint64(1000) << qint64(1000) << true;
    }
    void guardSpacesActions()
    {
        QFETCH(qint64, interval);
        QFETCH(qint64, gap);
        QFETCH(bool, accepted);
        // Time moves only through advance, so a gap of 999 ms is exact and the test does not
        // sleep.
        ManualTimeScope time;
        support::ActionGuard guard(interval);
        // The first call has no earlier one to wait for and must pass at once.
        QVERIFY(guard.tryAccept());
        time.source.advance(gap);
        QCOMPARE(guard.tryAccept(), accepted);
        // A refusal does not move the stored time: the limit counts from
        // the last accepted call.
        if (!accepted) {
            // Tops the gap up to one interval after the accepted call: 1900 + 100 ms for tickets.
            // Had the refusal restarted the count, only 100 ms would have passed and the next call
            // would be refused.
            time.source.advance(interval - gap);
            QVERIFY(guard.tryAccept());
        }
    }
};

DOVRIN_TEST_CORE_MAIN(TestSupportRules)
#include "tst_support_rules.moc"

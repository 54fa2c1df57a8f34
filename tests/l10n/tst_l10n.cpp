/*
 * Checks the translation tables, the accessors built on them, and the rules that turn a language
 * setting into a table. The early tests mostly read the tables directly through l10nfixture, while
 * the later ones load a locale and look at what the application would show. A loaded locale is
 * state shared by the whole process and outlives the test that set it. Qt Test runs the slots in
 * the order they are declared, so the test of the unloaded state has to stay first, and a test
 * that depends on a language loads it itself.
 */
#include <QSignalSpy>

#include "application.h"
#include "l10n/app_localizations.h"
#include "l10n/intl/messages_all.h"
#include "l10n/locale.h"
#include "l10n/locale_notifier.h"
#include "l10n/message_catalog.h"
#include "l10n_fixture.h"
#include "support/test_support.h"
#include "fixed_accessors.h"

using l10n::Locale;
using l10n::MessageLookup;
using OptText = std::optional<QString>;
using TextFn = std::function<QString(const AppLocalizations &)>;
// Test columns travel as QVariant values, so their types have to be known to Qt's meta-type
// system.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(TextFn)

namespace {

// Takes the country before the script, because few rows need a script, and puts them into Locale's
// own order. A missing country and an empty one are different values here.
Locale lang(const QString &language, std::optional<QString> country = std::nullopt, QString script = {})
{
    return Locale{language, std::move(script), std::move(country)};
}

} // namespace

// A slot whose name ends in _data fills the rows, and the slot of the same name without it runs
// once for each row.
class TestL10n : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs first: nothing has been loaded in this process yet.
    void beforeFirstLoadAccessorsGiveEnglish()
    {
        // Both checks fail as soon as any earlier slot loads a language, since nothing here
        // unloads one.
        QVERIFY(!AppLocalizations::current());
        QVERIFY(!l10n::MessageCatalog::instance().isInitialized());
        // An object made without loading has no table behind it, so these texts are the accessors'
        // built-in English.
        const AppLocalizations app;
        QCOMPARE(app.about(), QStringLiteral("About"));
        QCOMPARE(app.retryWithCount(2, 3), QStringLiteral("Retry (2/3)"));
        // Lookup by name has no built-in text to fall back on and returns the name itself; with
        // the English table loaded the same call gives "Home".
        QCOMPARE(AppLocalizations::lookup(QStringLiteral("dashboard")), QStringLiteral("dashboard"));
    }

    void tableShape_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char *name : {"en", "id", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // Walks one table beside the English one. Both must have the same keys in the same order, with
    // the same template numbers and argument counts, so that a key means the same in every
    // language.
    void tableShape()
    {
        QFETCH(QString, locale);
        const MessageLookup &en = l10nfixture::table(QStringLiteral("en"));
        const MessageLookup &t = l10nfixture::table(locale);
        QCOMPARE(t.localeName(), locale);
        // Adding or removing a key changes this number, and it has to happen in all eight tables
        // at once.
        QCOMPARE(t.keys().size(), 881);
        QCOMPARE(t.keys(), en.keys());
        // The order goes by code unit, so keys that begin with a capital come before all the
        // others: H is 0x48, P is 0x50 and the small letters start at 0x61.
        QCOMPARE(t.keys().first(), QStringLiteral("HistoryDoc"));
        QCOMPARE(t.keys().at(1), QStringLiteral("PleasebuyPlan"));
        QCOMPARE(t.keys().last(), QStringLiteral("zh_TW"));

        int templates = 0;
        // Starting from an empty string lets the first key pass. The comparison is strict, so a
        // key that appears twice fails as well as one out of place.
        QString previous;
        for (const QString &key : t.keys()) {
            // QString compares by UTF-16 code units, the table order.
            QVERIFY2(previous < key, qPrintable(key));
            previous = key;
            const auto *entry = t.entry(key);
            const auto *english = en.entry(key);
            QVERIFY(entry && english);
            QCOMPARE(entry->templateNumber(), english->templateNumber());
            QCOMPARE(entry->arity(), english->arity());
            if (entry->isTemplate()) {
                // Templates are numbered from 0 in key order without gaps, so a new template
                // shifts the number of every template that sorts after it.
                QCOMPARE(entry->templateNumber(), templates);
                ++templates;
            }
            // Three arguments cover templates of up to three places. An entry that takes fewer is
            // given the same list.
            const QString sample = entry->evaluate({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
            QVERIFY2(!sample.trimmed().isEmpty(), qPrintable(key));
            QVERIFY2(!sample.contains(QLatin1Char('\n')) && !sample.contains(QLatin1Char('\r')), qPrintable(key));
            QVERIFY2(!sample.contains(QChar(0x01)), qPrintable(key));
            if (entry->isTemplate()) {
                // For an arity of 2 the sample must contain both A and B, so a translation that
                // drops one of its arguments is noticed.
                for (int i = 0; i < entry->arity(); ++i)
                    QVERIFY2(sample.contains(QLatin1Char('A' + i)), qPrintable(key));
            }
        }
        // 61 templates numbered from 0 end at 60, which is the number expected of yearsAgo below.
        QCOMPARE(templates, 61);
        QCOMPARE(t.entry(QStringLiteral("appQuit"))->templateNumber(), 0);
        QCOMPARE(t.entry(QStringLiteral("coreMissing"))->templateNumber(), 7);
        QCOMPARE(t.entry(QStringLiteral("daysAgo"))->templateNumber(), 14);
        QCOMPARE(t.entry(QStringLiteral("retryWithCount"))->arity(), 2);
        QCOMPARE(t.entry(QStringLiteral("yearsAgo"))->templateNumber(), 60);
        QVERIFY(!t.entry(QStringLiteral("notAKey")));
    }

    void tablesAreMadeOnce()
    {
        // The two results are compared as pointers, so a second table with equal content would not
        // pass.
        QCOMPARE(l10n::intl::findExact(QStringLiteral("ja")), l10n::intl::findExact(QStringLiteral("ja")));
        // findExact does no fallback: ja_JP is not found although ja exists. Fallback belongs to
        // findGeneratedMessagesFor, which leads the withdrawn code "in" to the id table.
        QVERIFY(!l10n::intl::findExact(QStringLiteral("ja_JP")));
        QVERIFY(l10n::intl::messagesExistFor(QStringLiteral("ko")));
        QVERIFY(!l10n::intl::messagesExistFor(QStringLiteral("fr")));
        QCOMPARE(l10n::intl::findGeneratedMessagesFor(QStringLiteral("in")), &l10nfixture::table(QStringLiteral("id")));
        QCOMPARE(l10n::intl::deferredLibraries().size(), 8);
    }

    // A language offered in the choice without a table would fall back to
    // English; each one names itself in every table.
    void everyOfferedLanguageHasATable()
    {
        // Collected in the order of supportedLocales, because the comparisons at the end cover
        // order as well as content.
        QStringList offered;
        for (const Locale &locale : l10n::supportedLocales()) {
            const QString name = l10n::localeNameOf(locale);
            offered << name;
            QVERIFY2(l10n::intl::findExact(name), qPrintable(name));
            QCOMPARE(l10n::intl::findGeneratedMessagesFor(name), l10n::intl::findExact(name));
            QCOMPARE(l10nfixture::table(name).localeName(), name);
            QVERIFY(l10n::intl::deferredLibraries().contains(name));
            // Locale names double as message keys, so each table needs an entry for every offered
            // language.
            for (const QString &other : l10n::intl::deferredLibraries())
                QVERIFY(l10nfixture::table(other).entry(name));
        }
        QCOMPARE(offered, Application::supportedLocales());
        QCOMPARE(offered, l10n::intl::deferredLibraries());
    }

    // Only the keys listed for each language keep their English text; any
    // other equal text would be a table falling back to English.
    void textsKeptInEnglish_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("keys");
        // The language names are keys that most tables leave as they are in English. Tables that
        // translate some of them list the remaining ones instead.
        const QStringList names{"en", "id", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW"};
        QTest::newRow("id") << "id"
                            << names + QStringList{
                                   "action_tun", "tun", "defaultText", "domain", "domainInput", "edit", "email",
                                   "fallback", "fidelityScheme", "file", "fruitSaladScheme", "global", "host",
                                   "internet", "interval", "ipcidr", "log", "logcat", "min", "mode", "nameserver",
                                   "port", "regExp", "status", "tab", "tip", "tonalSpotScheme", "total",
                                   "transfer", "url", "vibrantScheme"};
        QTest::newRow("ja") << "ja" << names + QStringList{"action_tun", "tun", "url"};
        // ko and zh_TW are left out since the Korean table has its own text for them: 한국어 where
        // the English table has 한국인, and 中文繁體 where it has 中文繁体.
        QTest::newRow("ko") << "ko" << QStringList{"en", "id", "ja", "ru", "vi", "zh_CN", "url"};
        QTest::newRow("ru") << "ru" << names + QStringList{"action_tun", "tun", "email", "logcat", "url"};
        QTest::newRow("vi") << "vi"
                            << QStringList{"en", "id", "ja", "ko", "ru", "vi", "zh_CN", "email", "fallback",
                                           "internet", "script", "tab", "url"};
        QTest::newRow("zh_CN") << "zh_CN" << names + QStringList{"fallback", "url"};
        QTest::newRow("zh_TW") << "zh_TW"
                               << QStringList{"en", "id", "ja", "ko", "ru", "vi", "zh_CN", "fallback", "url"};
    }
    void textsKeptInEnglish()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, keys);
        QStringList same;
        // Both sides get the same arguments, so a template counts as equal only if its own wording
        // is. A list that is too long fails like one that is too short, which means a newly
        // translated text must also be taken off its row.
        for (const QString &key : l10nfixture::table(locale).keys())
            if (l10nfixture::text(locale, key, {"1", "2"}) == l10nfixture::text(QStringLiteral("en"), key, {"1", "2"})) same << key;
        // The rows group the keys for reading, not in table order, so both lists are sorted before
        // they are compared.
        keys.sort();
        same.sort();
        QCOMPARE(same, keys);
    }

    // The rows the tables must hold exactly as given, blanks and colons included.
    void quotedRows_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        // The row's name is made of the locale and the key, such as "en daysAgo", which is how a
        // failure is reported.
        auto row = [](const char *locale, const char *key, QStringList args, const QString &expected) {
            QTest::addRow("%s %s", locale, key) << QString::fromLatin1(locale) << QString::fromLatin1(key) << args << expected;
        };
        row("en", "HistoryDoc", {}, "My purchase history");
        row("en", "ko", {}, u"한국인"_qs);
        row("en", "zh_CN", {}, u"中文简体"_qs);
        row("en", "zh_TW", {}, u"中文繁体"_qs);
        row("en", "dashboard", {}, "Home");
        row("en", "rule", {}, "Smart");
        row("en", "tip", {}, "tip");
        // The colon is the full-width one, U+FF1A, as in the Indonesian and Japanese rows, while
        // the Korean row has the ASCII colon. An editor that normalises such characters would
        // break these rows.
        row("en", "connectivity", {}, u"Connectivity："_qs);
        row("en", "ago", {}, " Ago");
        row("en", "entries", {}, " entries");
        row("en", "createTime", {}, "Create time: ");
        row("en", "scancodetopay", {}, "After scanning the QR code, click \"I have paid\"");
        row("en", "daysAgo", {"5"}, "5 days ago");
        row("en", "retryWithCount", {"2", "3"}, "Retry (2/3)");
        row("en", "portTip", {"Port"}, "Port must be between 1024 and 49151");
        row("en", "remainingDaysPrefix", {"3"}, "Remaining 3 days,renew now");
        row("en", "selectedCountTitle", {"4"}, "4 items have been selected");
        row("en", "initCrispChatFailed", {"x"}, "Failed to initialize Crisp Chat: x");

        row("id", "retryWithCount", {"2", "3"}, "Coba lagi (2/3)");
        row("id", "details", {"Log"}, "Detail Log");
        row("id", "existsTip", {"Nama"}, "Nama saat ini sudah ada");
        row("id", "updateApiNoDownloadLink", {"Linux"}, "API pembaruan tidak menyediakan tautan unduhan untuk platform Linux");
        row("id", "remainingDaysPrefix", {"3"}, "Tersisa 3 hari, perpanjang sekarang");
        row("id", "ko", {}, u"한국인"_qs);
        row("id", "zh_TW", {}, u"中文繁体"_qs);
        row("id", "tip", {}, "tip");
        row("id", "createTime", {}, "Waktu pembuatan: ");
        row("id", "paidTime", {}, "Waktu pembayaran: ");
        row("id", "ago", {}, " yang lalu");
        row("id", "entries", {}, " entri");
        row("id", "connectivity", {}, u"Konektivitas："_qs);
        row("id", "iHavePaid", {}, "Saya sudah membayar");

        // Spacing around a number belongs to each text: there is a blank in "3 日前" and none in
        // "3日後" in the next row.
        row("ja", "daysAgo", {"3"}, u"3 日前"_qs);
        row("ja", "trafficResetDate", {"3"}, u"トラフィックは3日後にリセットされます"_qs);
        row("ja", "pleaseWaitSeconds", {"10"}, u"10秒待ってから更新してください"_qs);
        row("ja", "retryWithCount", {"2", "3"}, u"再試行 (2/3)"_qs);
        row("ja", "portTip", {"Port"}, u"Port は 1024 から 49151 の間でなければなりません"_qs);
        row("ja", "confirmLogout", {}, "OK");
        // This key is not among the Japanese texts kept in English, so the English text must
        // differ from it, if only in its letters' case.
        row("ja", "ipcidr", {}, "IPCIDR");
        row("ja", "defaultText", {}, u"デフォルト"_qs);
        row("ja", "ko", {}, u"한국인"_qs);
        row("ja", "zh_TW", {}, u"中文繁体"_qs);
        row("ja", "createTime", {}, u"作成日時:"_qs);
        row("ja", "ago", {}, u"前"_qs);
        row("ja", "entries", {}, u" エントリ"_qs);
        row("ja", "connectivity", {}, u"接続性："_qs);

        row("ko", "ko", {}, u"한국어"_qs);
        row("ko", "zh_TW", {}, u"中文繁體"_qs);
        row("ko", "daysAgo", {"3"}, u"3일 전"_qs);
        row("ko", "details", {"Log"}, u"Log 세부정보"_qs);
        row("ko", "emptyTip", {"Port"}, u"Port은(는) 비워둘 수 없습니다"_qs);
        row("ko", "pleaseWaitSeconds", {"10"}, u"10초 후에 다시 새로고침하세요"_qs);
        row("ko", "retryWithCount", {"2", "3"}, u"재시도 (2/3)"_qs);
        // tun and ipcidr have Korean texts, in line with their absence from the Korean row of
        // textsKeptInEnglish_data.
        row("ko", "tun", {}, u"가상 네트워크 카드"_qs);
        row("ko", "ipcidr", {}, u"IP/넷마스크"_qs);
        row("ko", "confirmLogout", {}, u"확인"_qs);
        row("ko", "defaultText", {}, u"기본"_qs);
        row("ko", "createTime", {}, u"생성 시간:"_qs);
        row("ko", "ago", {}, u"전"_qs);
        row("ko", "connectivity", {}, u"연결성:"_qs);

        // Arguments go in as given, with no word form chosen by the number.
        row("zh_CN", "retryWithCount", {"2", "3"}, u"重试 (2/3)"_qs);
        row("zh_CN", "remainingDaysPrefix", {"3"}, u"剩余3天,立即续费"_qs);
        row("zh_CN", "selectedCountTitle", {"5"}, u"已选择 5 项"_qs);
        row("zh_CN", "portTip", {u"端口"_qs}, u"端口 必须在 1024 到 49151 之间"_qs);
        row("zh_CN", "nullTip", {u"日志"_qs}, u"暂无日志"_qs);
        row("zh_TW", "retryWithCount", {"1", "3"}, u"重試 (1/3)"_qs);
        row("zh_TW", "trafficResetDate", {"12"}, u"已用流量將在12日後重置"_qs);
        row("vi", "retryWithCount", {"2", "3"}, u"Thử lại (2/3)"_qs);
        row("vi", "nullTip", {u"Nhật ký"_qs}, u"Chưa có Nhật ký"_qs);
        row("vi", "portTip", {u"Cổng"_qs}, u"Cổng phải từ 1024 đến 49151"_qs);
        row("ru", "daysAgo", {"1"}, u"1 дней назад"_qs);
        row("ru", "hoursAgo", {"21"}, u"21 часов назад"_qs);
        row("ru", "details", {u"Журнал"_qs}, u"Детали Журнал"_qs);
        row("ru", "retryWithCount", {"2", "3"}, u"Повторить (2/3)"_qs);
    }
    void quotedRows()
    {
        QFETCH(QString, locale);
        QFETCH(QString, key);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        // An absent key evaluates to "<missing>", so it shows up as a wrong text rather than as a
        // crash.
        QCOMPARE(l10nfixture::text(locale, key, args), expected);
    }

    // The accessors and the tables must agree on keys and English texts; a
    // hand edit of one without the other shows here.
    void fixedAccessorsMatchTables_data()
    {
        QTest::addColumn<QString>("locale");
        // There is no table for fr, so this row tests the English texts built into the accessors,
        // and the others test the tables.
        QTest::newRow("unsupported locale: own English") << "fr";
        QTest::newRow("en") << "en";
        QTest::newRow("id") << "id";
        QTest::newRow("ko") << "ko";
        QTest::newRow("ru") << "ru";
        QTest::newRow("zh_TW") << "zh_TW";
    }
    void fixedAccessorsMatchTables()
    {
        QFETCH(QString, locale);
        AppLocalizations::load(lang(locale));
        // Without a table the accessors speak English, so their texts are held against the English
        // table.
        const QString source = locale == QLatin1String("fr") ? QStringLiteral("en") : locale;
        const AppLocalizations &app = appLocalizations();
        int count = 0;
// Expands to one check and one count for each listed accessor, with the key's own spelling as the
// failure message. QVERIFY2 returns from the test at the first mismatch, so later accessors are
// not looked at in that row.
#define X(key, accessor)                                                                \
    QVERIFY2(app.accessor() == l10nfixture::text(source, QStringLiteral(#key)), #key);               \
    ++count;
        DOVRIN_FIXED_TEXT_ACCESSORS(X)
#undef X
        QCOMPARE(count, 506);
    }

    // Each row stores a call instead of a text, because the text depends on the language loaded
    // when the call is made.
    void methodsInEnglish_data()
    {
        QTest::addColumn<TextFn>("call");
        QTest::addColumn<QString>("expected");
        using A = const AppLocalizations &;
        // The number does not change the wording: 1 gives "1 days ago", and a negative number goes
        // in with its sign.
        QTest::newRow("daysAgo") << TextFn([](A a) { return a.daysAgo(1); }) << "1 days ago";
        QTest::newRow("daysAgo negative") << TextFn([](A a) { return a.daysAgo(-2); }) << "-2 days ago";
        QTest::newRow("deleteMultipTip") << TextFn([](A a) { return a.deleteMultipTip("Rule"); }) << "Are you sure you want to delete the selected Rule?";
        QTest::newRow("deleteTip") << TextFn([](A a) { return a.deleteTip("Script"); }) << "Are you sure you want to delete the current Script?";
        QTest::newRow("details") << TextFn([](A a) { return a.details("Log"); }) << "Log details";
        QTest::newRow("emptyTip") << TextFn([](A a) { return a.emptyTip("Port"); }) << "Port cannot be empty";
        QTest::newRow("existsTip") << TextFn([](A a) { return a.existsTip("Name"); }) << "Current Name already exists";
        QTest::newRow("hoursAgo") << TextFn([](A a) { return a.hoursAgo(4); }) << "4 hours ago";
        QTest::newRow("minutesAgo") << TextFn([](A a) { return a.minutesAgo(59); }) << "59 minutes ago";
        QTest::newRow("monthsAgo") << TextFn([](A a) { return a.monthsAgo(11); }) << "11 months ago";
        QTest::newRow("nullTip") << TextFn([](A a) { return a.nullTip("Logs"); }) << "No Logs at the moment";
        QTest::newRow("numberTip") << TextFn([](A a) { return a.numberTip("Port"); }) << "Port must be a number";
        QTest::newRow("pleaseWaitSeconds") << TextFn([](A a) { return a.pleaseWaitSeconds(30); }) << "Please wait 30 seconds before refreshing";
        QTest::newRow("portTip") << TextFn([](A a) { return a.portTip("Port"); }) << "Port must be between 1024 and 49151";
        QTest::newRow("refreshFailed") << TextFn([](A a) { return a.refreshFailed("timeout"); }) << "Refresh failed: timeout";
        QTest::newRow("remainingDaysPrefix") << TextFn([](A a) { return a.remainingDaysPrefix("3"); }) << "Remaining 3 days,renew now";
        QTest::newRow("retryWithCount") << TextFn([](A a) { return a.retryWithCount(2, 3); }) << "Retry (2/3)";
        QTest::newRow("trafficResetDate") << TextFn([](A a) { return a.trafficResetDate("12"); }) << "Traffic will reset in 12 days";
        QTest::newRow("updateApiNoDownloadLink") << TextFn([](A a) { return a.updateApiNoDownloadLink("Linux"); }) << "Update API did not provide download link for Linux platform";
        QTest::newRow("urlTip") << TextFn([](A a) { return a.urlTip("Test url"); }) << "Test url must be a url";
        QTest::newRow("yearsAgo") << TextFn([](A a) { return a.yearsAgo(1); }) << "1 years ago";
        // The inserted text must not be searched for places again, or the %1 and %2 that came in
        // with the argument would be replaced in turn.
        QTest::newRow("argument holding a placeholder") << TextFn([](A a) { return a.refreshFailed("%1 %2"); }) << "Refresh failed: %1 %2";
    }
    void methodsInEnglish()
    {
        QFETCH(TextFn, call);
        QFETCH(QString, expected);
        // Through the English table, and through the accessor's own English
        // where no table serves.
        for (const char *locale : {"en", "fr"}) {
            // One expected text serves both rounds, so the English table and the accessors'
            // built-in English have to agree on every template here.
            AppLocalizations::load(lang(QString::fromLatin1(locale)));
            QCOMPARE(call(appLocalizations()), expected);
        }
    }

    void argumentsAreInsertedAsGiven()
    {
        // Uses a translated table, so the arguments are seen going through a table's text and not
        // the built-in one; the last check also fixes the order of two arguments.
        AppLocalizations::load(lang(QStringLiteral("id")));
        QCOMPARE(appLocalizations().details(QStringLiteral("%1 {0}")), QStringLiteral("Detail %1 {0}"));
        QCOMPARE(appLocalizations().existsTip(QStringLiteral("Kunci")), QStringLiteral("Kunci saat ini sudah ada"));
        QCOMPARE(appLocalizations().retryWithCount(2, 3), QStringLiteral("Coba lagi (2/3)"));
    }

    // localeName is the name the catalog reports after loading, and tableLocale the table the
    // texts come from. They can differ: en_US keeps its name but reads from en, and "in" keeps its
    // name but reads from id.
    void localeFromSetting_data()
    {
        QTest::addColumn<OptText>("setting");
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("tableLocale");
        QTest::newRow("none means Indonesian") << OptText() << "id" << "id";
        QTest::newRow("empty means Indonesian") << OptText(QString()) << "id" << "id";
        QTest::newRow("en") << OptText("en") << "en" << "en";
        QTest::newRow("en_US finds English") << OptText("en_US") << "en_US" << "en";
        QTest::newRow("in finds Indonesian") << OptText("in") << "in" << "id";
        QTest::newRow("ja") << OptText("ja") << "ja" << "ja";
        QTest::newRow("ko_KR") << OptText("ko_KR") << "ko_KR" << "ko";
        QTest::newRow("zh-tw is canonicalised") << OptText("zh-tw") << "zh_TW" << "zh_TW";
        QTest::newRow("zh_TW") << OptText("zh_TW") << "zh_TW" << "zh_TW";
        QTest::newRow("zh_CN") << OptText("zh_CN") << "zh_CN" << "zh_CN";
        QTest::newRow("zh_cn is canonicalised") << OptText("zh_cn") << "zh_CN" << "zh_CN";
        // Chinese is told apart by the region only: no table serves a name
        // without one or with a script part, so such a language is spoken
        // as the language scope resolves it: its country's table, else the
        // first Chinese one. The menu never offers these; a stored file or
        // an older version may hold them.
        QTest::newRow("zh alone speaks Simplified Chinese") << OptText("zh") << "zh_CN" << "zh_CN";
        QTest::newRow("Zh in capitals") << OptText("Zh") << "zh_CN" << "zh_CN";
        QTest::newRow("zh_HK speaks Simplified Chinese") << OptText("zh_HK") << "zh_CN" << "zh_CN";
        QTest::newRow("zh_Hant_TW speaks Traditional Chinese") << OptText("zh_Hant_TW") << "zh_TW" << "zh_TW";
        QTest::newRow("zh_Hant_tw speaks Traditional Chinese") << OptText("zh_Hant_tw") << "zh_TW" << "zh_TW";
        QTest::newRow("zh_Hans_CN") << OptText("zh_Hans_CN") << "zh_CN" << "zh_CN";
        QTest::newRow("ru") << OptText("ru") << "ru" << "ru";
        QTest::newRow("ru_RU") << OptText("ru_RU") << "ru_RU" << "ru";
        QTest::newRow("vi") << OptText("vi") << "vi" << "vi";
        // Through a setting, an unknown language ends at the English table. Calling load with fr
        // directly is different: no table serves, and a lookup gives back the bare name, as
        // lookupByOwnText_data shows.
        QTest::newRow("unknown language speaks English") << OptText("fr") << "en" << "en";
        QTest::newRow("unknown language and country") << OptText("fr_FR") << "en" << "en";
        QTest::newRow("withdrawn code of an unknown language") << OptText("iw") << "en" << "en";
        // Text with four parts is not a locale for localeForString, so it is treated like having
        // no setting at all.
        QTest::newRow("too many parts means Indonesian") << OptText("a_b_c_d") << "id" << "id";
    }
    void localeFromSetting()
    {
        QFETCH(OptText, setting);
        QFETCH(QString, localeName);
        QFETCH(QString, tableLocale);
        AppLocalizations::loadForSetting(setting);
        // The dereference relies on loadForSetting leaving a current locale for every row, the
        // absent and malformed settings included.
        QCOMPARE(*l10n::MessageCatalog::instance().currentLocale(), localeName);
        const MessageLookup *t = l10n::intl::findExact(tableLocale);
        QVERIFY(t);
        QCOMPARE(appLocalizations().about(), t->entry(QStringLiteral("about"))->evaluate());
        // Labels looked up by their own text (the navigation, the account
        // page's entries) come from that table too, never as bare names.
        QCOMPARE(AppLocalizations::lookup(QStringLiteral("dashboard")), t->entry(QStringLiteral("dashboard"))->evaluate());
    }

    void unknownLanguageThenSwitchChangesShownTexts()
    {
        // Counts the announcements from here on. The language left by the preceding test must not
        // be fr, or the first load would be no change and the count would be 1 instead of 2.
        QSignalSpy changed(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged);
        AppLocalizations::load(lang(QStringLiteral("fr")));
        // The reference is kept across the next load on purpose: the texts change behind the same
        // object, so code that holds on to it shows the new language without asking again.
        const AppLocalizations &app = appLocalizations();
        QCOMPARE(app.settings(), QStringLiteral("Settings"));
        AppLocalizations::load(lang(QStringLiteral("id")));
        QCOMPARE(app.settings(), QStringLiteral("Pengaturan"));
        QCOMPARE(&appLocalizations(), &app);
        QCOMPARE(AppLocalizations::current(), &app);
        // Loading the current language again is no change.
        AppLocalizations::load(lang(QStringLiteral("id")));
        QCOMPARE(changed.size(), 2);
        // The signal's first argument is the name of the language now loaded, and the order of the
        // entries is the order of the loads.
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("fr"));
        QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("id"));
    }

    void lookupByOwnText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("language name in English") << "en" << "zh_CN" << u"中文简体"_qs;
        QTest::newRow("navigation label") << "en" << "dashboard" << "Home";
        QTest::newRow("scheme") << "ja" << "rainbowScheme" << u"レインボー"_qs;
        QTest::newRow("Indonesian navigation label") << "id" << "dashboard" << "Beranda";
        QTest::newRow("Korean names itself") << "ko" << "ko" << u"한국어"_qs;
        // An unknown key and a missing table both give the name back, so a caller cannot tell the
        // two cases apart from the result.
        QTest::newRow("unknown key gives itself") << "id" << "noSuchKey" << "noSuchKey";
        QTest::newRow("no table gives itself") << "fr" << "dashboard" << "dashboard";
    }
    void lookupByOwnText()
    {
        QFETCH(QString, locale);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        AppLocalizations::load(lang(locale));
        QCOMPARE(AppLocalizations::lookup(name), expected);
    }

    void loadName_data()
    {
        QTest::addColumn<Locale>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("language") << lang("en") << "en";
        // An empty country leaves no trailing underscore, so it gives the same name as no country
        // at all.
        QTest::newRow("empty country") << lang("en", QString()) << "en";
        QTest::newRow("country") << lang("zh", QStringLiteral("CN")) << "zh_CN";
        // The country is put in capitals when the name is built; the table names are spelled that
        // way and findExact needs the exact name.
        QTest::newRow("lower-case country") << lang("zh", QStringLiteral("tw")) << "zh_TW";
        QTest::newRow("script and country") << lang("zh", QStringLiteral("TW"), QStringLiteral("Hant")) << "zh_Hant_TW";
    }
    void loadName()
    {
        QFETCH(Locale, locale);
        QFETCH(QString, name);
        QCOMPARE(l10n::localeNameOf(locale), name);
    }

    void localeForString_data()
    {
        QTest::addColumn<OptText>("text");
        QTest::addColumn<std::optional<Locale>>("locale");
        QTest::newRow("none") << OptText() << std::optional<Locale>();
        QTest::newRow("language") << OptText("ja") << std::optional<Locale>(lang("ja"));
        QTest::newRow("language and country") << OptText("zh_TW") << std::optional<Locale>(lang("zh", QStringLiteral("TW")));
        // With two parts the second is the country, with three the script moves in between:
        // zh_Hant_TW has Hant as script and TW as country.
        QTest::newRow("language, script, country")
            << OptText("zh_Hant_TW") << std::optional<Locale>(lang("zh", QStringLiteral("TW"), QStringLiteral("Hant")));
        QTest::newRow("four parts") << OptText("a_b_c_d") << std::optional<Locale>();
    }
    void localeForString()
    {
        QFETCH(OptText, text);
        QFETCH(std::optional<Locale>, locale);
        QCOMPARE(l10n::localeForString(text), locale);
    }

    // canonical is the name after its spelling is put in order, and matched is the table name
    // found for it. A name can be put in order and still match nothing, as fil-ph does when it
    // becomes fil_PH.
    void localeMatching_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QString>("matched"); // against the eight names; empty: none
        QTest::newRow("exact") << "ko" << "ko" << "ko";
        QTest::newRow("country") << "en_US" << "en_US" << "en";
        QTest::newRow("dash and small letters") << "zh-tw" << "zh_TW" << "zh_TW";
        QTest::newRow("withdrawn code") << "in" << "in" << "id";
        QTest::newRow("withdrawn code with country") << "in_ID" << "in_ID" << "id";
        QTest::newRow("three-letter language") << "fil-ph" << "fil_PH" << "";
        QTest::newRow("long rest keeps its case") << "zh_Hant_TW" << "zh_Hant_TW" << "";
        // Matching by name alone finds no table for plain Chinese. The step to zh_CN seen in
        // localeFromSetting_data is made by loading from a setting, not here.
        QTest::newRow("Chinese without country") << "zh" << "zh" << "";
        QTest::newRow("no separator") << "abcdef" << "abcdef" << "";
        QTest::newRow("unknown") << "fr" << "fr" << "";
    }
    void localeMatching()
    {
        QFETCH(QString, name);
        QFETCH(QString, canonical);
        QFETCH(QString, matched);
        QCOMPARE(l10n::canonicalizedLocale(name), canonical);
        // The predicate decides which candidates count as present, so the search is tested against
        // the names of the generated tables.
        const auto result = l10n::verifiedLocale(name, [](const QString &candidate) {
            return l10n::intl::deferredLibraries().contains(candidate);
        });
        QCOMPARE(result.value_or(QString()), matched);
        // Initialising must succeed for exactly those names that matched, so the two ways of
        // finding a table cannot drift apart.
        QCOMPARE(l10n::intl::initializeMessages(name), !matched.isEmpty());
    }

    void delegate_data()
    {
        QTest::addColumn<Locale>("locale");
        QTest::addColumn<bool>("supported");
        QTest::newRow("in") << lang("in") << true;
        // Support is wider than the list of tables: there is no zh_HK and no en_GB table, yet both
        // are accepted because their language is offered.
        QTest::newRow("zh_HK") << lang("zh", QStringLiteral("HK")) << true;
        QTest::newRow("en_GB") << lang("en", QStringLiteral("GB")) << true;
        QTest::newRow("vi") << lang("vi") << true;
        QTest::newRow("fr") << lang("fr") << false;
    }
    void delegate()
    {
        QFETCH(Locale, locale);
        QFETCH(bool, supported);
        const AppLocalizationDelegate delegate;
        QCOMPARE(delegate.isSupported(locale), supported);
        // A delegate that replaces another of the same kind must not cause the texts to be loaded
        // again.
        QVERIFY(!delegate.shouldReload(AppLocalizationDelegate()));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it is included
// below, after the class is complete.
DOVRIN_TEST_CORE_MAIN(TestL10n)
#include "tst_l10n.moc"

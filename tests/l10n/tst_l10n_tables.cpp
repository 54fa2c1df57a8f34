// The Russian, Vietnamese and Chinese tables as data: rows that must keep
// their exact text, the writing rules of each language (blanks, punctuation,
// script), texts shared between keys, and Traditional Chinese as the
// character forms of Simplified Chinese.
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "l10n/intl/messages_all.h"
#include "support/test_support.h"

using l10n::MessageLookup;

namespace {

const MessageLookup &tableOf(const QString &name)
{
    const MessageLookup *t = l10n::intl::findExact(name);
    if (!t) qFatal("no table for %s", qPrintable(name));
    return *t;
}

// A template shows its slots as "{0}", "{1}", the notation of the data files.
QString slotText(const QString &locale, const QString &key)
{
    const auto *entry = tableOf(locale).entry(key);
    return entry ? entry->evaluate({QStringLiteral("{0}"), QStringLiteral("{1}")}) : QStringLiteral("<missing>");
}

const QStringList &languageNameKeys()
{
    static const QStringList keys{"en", "id", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW"};
    return keys;
}

struct Row {
    QString key;
    QString text;
};

// "key<TAB>text" lines in the notation of the data files: a text with a blank
// at either end stands between double quotes.
QList<Row> readRows(const QString &path)
{
    QList<Row> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0) qFatal("no tab in a line of %s", qPrintable(path));
        QString value = QString::fromUtf8(line.mid(tab + 1));
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.mid(1, value.size() - 2);
        rows.append({QString::fromLatin1(line.left(tab)), value});
    }
    return rows;
}

QString sourceFile(const QString &relative)
{
    return testsupport::sourceDir() + u'/' + relative;
}

QList<Row> settledRows(const QString &locale)
{
    return readRows(sourceFile(QStringLiteral("tests/l10n/fixtures/fixed_rows/") + locale + QStringLiteral(".txt")));
}

bool isHan(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
}

bool isAsciiAlnum(char32_t c)
{
    return c < 0x80 && QChar::isLetterOrNumber(c);
}

// A blank with a Chinese character on one side and a Latin letter or digit
// on the other: Chinese texts put one only where a row asks for it.
bool hasBlankBetweenHanAndLatin(const QString &text)
{
    const QList<uint> cps = text.toUcs4();
    for (qsizetype i = 1; i + 1 < cps.size(); ++i) {
        if (cps[i] != u' ') continue;
        const char32_t a = cps[i - 1], b = cps[i + 1];
        if ((isHan(a) && isAsciiAlnum(b)) || (isAsciiAlnum(a) && isHan(b))) return true;
    }
    return false;
}

// Rows of the Traditional table that are not the character forms of the
// Simplified row: Taiwan words, rows worded on their own, ASCII punctuation.
const QSet<QString> &traditionalOwnRows()
{
    static const QSet<QString> keys{
        // Taiwan words
        "allowLan", "allowLanDesc", "cannotConnectToServer", "cannotGetGroupUrl", "cannotGetOfficialWebsiteUrl",
        "defaultText", "loadingServerConnection", "loginStatusExpired", "moreDesc", "networkConnectionFailed",
        "networkConnectionTimeout", "networkRequestFailed", "requestTimeout", "serverResponseTimeout", "stackMode",
        "unknownLinkType",
        // worded on their own
        "desc", "general", "latencyTest", "intranetIP",
        // ASCII comma or colon where the Simplified row has a full-width one
        "cacheCorrupt", "campusConfigNotFound", "connectivity", "fileIsUpdate", "onlyStatisticsProxyDesc",
        "themeDesc"};
    return keys;
}

} // namespace

class TestL10nTables : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows whose text is settled, compared byte for byte, slots and edge
    // blanks included.
    void fixedRows_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        for (const char *locale : {"id", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW"})
            for (const Row &row : settledRows(QString::fromLatin1(locale)))
                QTest::addRow("%s %s", locale, qPrintable(row.key)) << QString::fromLatin1(locale) << row.key << row.text;
    }
    void fixedRows()
    {
        QFETCH(QString, locale);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(slotText(locale, key).toUtf8(), expected.toUtf8());
    }

    // Every table speaks its own language: only the listed keys keep the
    // English text, every other text is in the table's script.
    void writingRules_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("leadingBlank");
        QTest::addColumn<QStringList>("trailingBlank");
        QTest::addColumn<QStringList>("lowerFirst");       // texts starting with a small letter
        QTest::addColumn<QString>("script");               // every other text holds one of these
        QTest::addColumn<QStringList>("otherScript");      // keys exempt from that
        QTest::addColumn<QString>("forbidden");            // never outside the exempt keys
        QTest::addColumn<QStringList>("forbiddenExempt");
        QTest::addColumn<QStringList>("hanLatinBlank");    // Chinese: blank next to Latin only here

        // Characters of other writing systems, full-width forms, the single
        // ellipsis character and typographic quotes.
        const QString cjk = QStringLiteral("\\p{Han}\\x{3040}-\\x{30FF}\\x{AC00}-\\x{D7AF}");
        const QString fullWidth = QStringLiteral("\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}");
        const QString typographic = QStringLiteral("\\x{2026}\\x{201C}\\x{201D}\\x{2018}\\x{2019}");

        // Parts of a swatch's name ("dark blue"), which starts it with a capital.
        const QStringList colourWords{"colorBlack", "colorBlue", "colorBrown", "colorCyan", "colorGreen", "colorGrey", "colorOrange", "colorPink", "colorPurple", "colorRed", "colorWhite", "colorYellow"};
        QTest::newRow("ru") << "ru" << QStringList{"ago", "entries"}
                            << QStringList{"createTime", "paidTime", "failedGetPaymentMethod", "openPaymentPageFailed"}
                            << QStringList{"process", "tip", "tunDesc", "profileParseErrorDesc",
                                           "unableToUpdateCurrentProfileDesc"} + colourWords
                                   + QStringList{"colorDark", "colorLight"}
                            << "\\p{Cyrillic}"
                            << QStringList{"action_tun", "tun", "email", "emailInput", "logcat", "url", "ipcidr"}
                            // no address of a host, a page or a mailbox either
                            << "[" + cjk + fullWidth + typographic + "]|://|www\\.|@" << QStringList{"connectivity"}
                            << QStringList();
        QTest::newRow("vi") << "vi" << QStringList() << QStringList()
                            << QStringList{"ago", "entries", "days", "hours", "minutes", "months", "seconds", "years"}
                                   + colourWords
                            << "\\p{Latin}" << QStringList()
                            << "[" + cjk + fullWidth + typographic + "\\p{Cyrillic}]" << QStringList()
                            << QStringList();
        // Chinese: the ASCII question mark stands in one row only.
        const QStringList chineseLatin{"fallback", "url"};
        QTest::newRow("zh_CN") << "zh_CN" << QStringList() << QStringList{"profileHasUpdate"} << QStringList()
                               << "\\p{Han}" << chineseLatin
                               << "[?\\x{3040}-\\x{30FF}\\x{AC00}-\\x{D7AF}" + typographic + "\\p{Cyrillic}]"
                               << QStringList{"resetTip"}
                               << QStringList{"downloadWebView2", "webView2NotInstalled", "intranetIP",
                                              "initCrispChatFailed", "portTip"};
        QTest::newRow("zh_TW") << "zh_TW" << QStringList() << QStringList{"profileHasUpdate"} << QStringList()
                               << "\\p{Han}" << chineseLatin
                               << "[?\\x{3040}-\\x{30FF}\\x{AC00}-\\x{D7AF}" + typographic + "\\p{Cyrillic}]"
                               << QStringList{"resetTip"}
                               << QStringList{"downloadWebView2", "webView2NotInstalled", "initCrispChatFailed",
                                              "portTip"};
    }
    void writingRules()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, leadingBlank);
        QFETCH(QStringList, trailingBlank);
        QFETCH(QStringList, lowerFirst);
        QFETCH(QString, script);
        QFETCH(QStringList, otherScript);
        QFETCH(QString, forbidden);
        QFETCH(QStringList, forbiddenExempt);
        QFETCH(QStringList, hanLatinBlank);

        const QRegularExpression scriptRe(script);
        const QRegularExpression forbiddenRe(forbidden);
        QVERIFY2(scriptRe.isValid() && forbiddenRe.isValid(), qPrintable(forbiddenRe.errorString()));
        const MessageLookup &en = tableOf(QStringLiteral("en"));
        QStringList leading, trailing, lower, hanLatin;
        int dots = 0;
        for (const QString &key : tableOf(locale).keys()) {
            const QString t = slotText(locale, key);
            if (t.startsWith(u' ')) leading << key;
            if (t.endsWith(u' ')) trailing << key;
            if (!t.isEmpty() && t.front().isLower()) lower << key;
            if (t.endsWith(QLatin1String("..."))) ++dots;
            QVERIFY2(!t.contains(u'\t') && !t.contains(u'\n'), qPrintable(key));
            if (languageNameKeys().contains(key)) continue;
            const bool english = t == en.entry(key)->evaluate({QStringLiteral("{0}"), QStringLiteral("{1}")});
            if (!english && !otherScript.contains(key))
                QVERIFY2(scriptRe.match(t).hasMatch(), qPrintable(key + u' ' + t));
            if (!forbiddenExempt.contains(key))
                QVERIFY2(!forbiddenRe.match(t).hasMatch(), qPrintable(key + u' ' + t));
            // Digits stand in for the arguments, so a blank beside an argument counts.
            const QString withDigits = tableOf(locale).entry(key)->evaluate({QStringLiteral("7"), QStringLiteral("7")});
            if (hasBlankBetweenHanAndLatin(withDigits)) hanLatin << key;
        }
        for (QStringList *list : {&leadingBlank, &trailingBlank, &lowerFirst}) list->sort();
        QCOMPARE(leading, leadingBlank);
        QCOMPARE(trailing, trailingBlank);
        QCOMPARE(lower, lowerFirst);
        // Every work-in-progress text ends in three full stops, never in the
        // ellipsis character.
        QCOMPARE(dots, 21);
        if (locale.startsWith(QLatin1String("zh"))) {
            // The numbers of the time templates stand apart from the words.
            hanLatinBlank << QStringList{"daysAgo", "hoursAgo", "minutesAgo", "monthsAgo", "yearsAgo",
                                         "pleaseWaitSeconds", "selectedCountTitle", "downloadTooSlow"};
            hanLatinBlank.sort();
            QCOMPARE(hanLatin, hanLatinBlank);
        }
    }

    // Where the settled rows give one text to several keys, no other key has
    // that text; the Vietnamese table shares no text but those.
    void sharedTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("onlySettledShares");
        QTest::newRow("ru") << "ru" << false;
        QTest::newRow("vi") << "vi" << true;
        QTest::newRow("zh_CN") << "zh_CN" << false;
    }
    void sharedTexts()
    {
        QFETCH(QString, locale);
        QFETCH(bool, onlySettledShares);
        QHash<QString, QStringList> settled;
        for (const Row &row : settledRows(locale)) settled[row.text] << row.key;
        QHash<QString, QStringList> all;
        for (const QString &key : tableOf(locale).keys()) all[slotText(locale, key)] << key;
        for (auto it = settled.cbegin(); it != settled.cend(); ++it)
            if (it->size() > 1) QCOMPARE(all.value(it.key()), *it);
        if (!onlySettledShares) return;
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (it->size() > 1) QVERIFY2(settled.value(it.key()).size() > 1, qPrintable(it->join(u' ')));
    }

    // Traditional Chinese keeps the words of Simplified Chinese: outside its
    // own rows each text differs only in character forms, and no text keeps a
    // form that another row converts.
    void traditionalKeepsSimplifiedWording()
    {
        // Characters that stand in both scripts although some words convert
        // them (系統 but 聯繫, 回覆 but 迴環).
        const QString bothScripts = QStringLiteral(u"制系回注了");
        QSet<char32_t> simplifiedOnly;
        int identical = 0;
        int rendered = 0;
        for (const QString &key : tableOf(QStringLiteral("zh_CN")).keys()) {
            if (traditionalOwnRows().contains(key)) continue;
            const QList<uint> cn = slotText(QStringLiteral("zh_CN"), key).toUcs4();
            const QList<uint> tw = slotText(QStringLiteral("zh_TW"), key).toUcs4();
            QVERIFY2(cn.size() == tw.size(), qPrintable(key));
            ++rendered;
            if (cn == tw) ++identical;
            for (qsizetype i = 0; i < cn.size(); ++i) {
                const char32_t simplified = cn[i];
                if (simplified == tw[i]) continue;
                QVERIFY2(isHan(simplified) && isHan(tw[i]), qPrintable(key));
                if (!bothScripts.contains(QString::fromUcs4(&simplified, 1))) simplifiedOnly.insert(simplified);
            }
        }
        QCOMPARE(rendered, 855);
        QVERIFY(identical > 100 && identical < rendered / 2);
        for (const QString &key : tableOf(QStringLiteral("zh_TW")).keys()) {
            if (key == QLatin1String("zh_CN")) continue; // names Simplified Chinese in its own script
            for (char32_t c : slotText(QStringLiteral("zh_TW"), key).toUcs4())
                QVERIFY2(!simplifiedOnly.contains(c), qPrintable(key + u' ' + QString::fromUcs4(&c, 1)));
        }
    }

    // The Traditional table is made from its generated base and the override
    // rows; an edit of one without running the merge shows here.
    void traditionalTableIsBasePlusOverrides()
    {
        const QList<Row> base = readRows(sourceFile(QStringLiteral("src/l10n/intl/authoring/zh_TW.s2tw.txt")));
        QHash<QString, QString> overrides;
        for (const Row &row : readRows(sourceFile(QStringLiteral("src/l10n/intl/authoring/zh_TW.overrides.txt"))))
            overrides.insert(row.key, row.text);
        const QList<Row> data = readRows(sourceFile(QStringLiteral("src/l10n/intl/data/zh_TW.txt")));
        QCOMPARE(data.size(), base.size());
        int used = 0;
        for (qsizetype i = 0; i < data.size(); ++i) {
            QCOMPARE(data[i].key, base[i].key);
            const auto o = overrides.constFind(base[i].key);
            if (o != overrides.constEnd()) ++used;
            QCOMPARE(data[i].text, o != overrides.constEnd() ? *o : base[i].text);
        }
        QCOMPARE(used, overrides.size());
        for (const QString &key : traditionalOwnRows()) QVERIFY2(overrides.contains(key), qPrintable(key));
    }
};

DOVRIN_TEST_CORE_MAIN(TestL10nTables)
#include "tst_l10n_tables.moc"

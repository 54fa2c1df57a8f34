/*
 * Checks the YAML writer, the JSON reader and writer that keep key order, and the scrambling of
 * config text. Written YAML is compared with exact text where the layout matters, and elsewhere
 * read back with yaml-cpp, so that an independent reader confirms the quoting. The same map is
 * also written as UTF-8, whole and in pieces, and must give identical bytes. Scrambled text is
 * checked against its inverse, against fixed outputs and against the same input fed in pieces.
 */
#include <yaml-cpp/yaml.h>

#include "common/config_scrambler.h"
#include "common/yaml_writer.h"
#include "models/clash_config.h"
#include "support/test_support.h"

using yaml::List;
using yaml::Map;
using yaml::Node;

Q_DECLARE_METATYPE(yaml::Map)

namespace {

// What a YAML reader makes of the text, as plain strings, so a round trip
// can be compared with what was written.
QString scalarOf(const YAML::Node &n)
{
    // Gives a scalar's text whatever its type, so a string "1" and a number 1 look alike here; the
    // exact texts in golden_data() cover that difference. A map or list throws.
    return QString::fromStdString(n.as<std::string>());
}

QString base64Alphabet()
{
    // The 64 digits and the padding sign, in standard order. scramble() uses them as a set, so the
    // order has no effect there.
    return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=");
}

} // namespace

// A slot named like another plus "_data" supplies its rows, and Qt Test runs the other slot once
// for each of them.
class TestYamlWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void golden_data()
    {
        QTest::addColumn<Map>("map");
        QTest::addColumn<QString>("expected");

        QTest::newRow("scalars, strings always quoted")
            << Map{{"mixed-port", 7892}, {"allow-lan", false}, {"mode", "rule"}}
            << "mixed-port: 7892\nallow-lan: false\nmode: \"rule\"\n";
        QTest::newRow("empty list and map on one line")
            << Map{{"rules", List{}}, {"profile", Map{}}} << "rules: []\nprofile: {}\n";
        QTest::newRow("nested map with a list")
            << Map{{"tun", Map{{"enable", true}, {"dns-hijack", List{"any:53"}}}}}
            << "tun:\n  enable: true\n  dns-hijack:\n    - \"any:53\"\n";
        // The tab and the é go out unchanged inside the quotes; the "\t" in this literal is a real
        // tab, not a backslash and a t.
        QTest::newRow("quote and backslash escaped, nothing else")
            << Map{{"ua", "say \"hi\" C:\\dir\tx é"}} << "ua: \"say \\\"hi\\\" C:\\\\dir\tx é\"\n";
        // A double with no fraction keeps its ".0", so 800.0 doesn't read back as an integer.
        QTest::newRow("empty string, null, double")
            << Map{{"a", ""}, {"b", Node()}, {"c", 0.5}, {"d", 800.0}} << "a: \"\"\nb: null\nc: 0.5\nd: 800.0\n";
        QTest::newRow("text that looks like a number stays a string")
            << Map{{"port", "7890"}, {"flag", "true"}} << "port: \"7890\"\nflag: \"true\"\n";
        // The block adds two spaces to each line, so the second line's own two become four. The
        // sign "|" keeps one final line break.
        QTest::newRow("literal block kept line break")
            << Map{{"script", "a\n  b\n"}} << "script: |\n  a\n    b\n";
        // "|-" tells the reader to drop the final break, which the text doesn't have. The empty
        // line gets no indentation.
        QTest::newRow("literal block without final break")
            << Map{{"script", "a\n\nb"}} << "script: |-\n  a\n\n  b\n";
        QTest::newRow("list of maps")
            << Map{{"proxies", List{Map{{"name", "a"}, {"port", 1}}, Map{{"name", "b"}}}}}
            << "proxies:\n  - name: \"a\"\n    port: 1\n  - name: \"b\"\n";
        // The first entry of an inner list shares the line of the outer dash, and the following
        // ones align with it two spaces deeper.
        QTest::newRow("list items that are lists, empty maps and blocks")
            << Map{{"x", List{List{1, 2}, Map{}, List{}, "l1\nl2"}}}
            << "x:\n  - - 1\n    - 2\n  - {}\n  - []\n  - |-\n    l1\n    l2\n";
        // "a: b" needs quotes because a colon followed by a space ends a key; the colon in
        // geosite:cn has no space after it, so that key stays plain.
        QTest::newRow("keys a reader would misread are quoted")
            << Map{{"hosts", Map{{"*.lan", "1"}, {"+.x.com", "2"}, {"1.1.1.1", "3"}, {"true", "4"},
                                 {"a: b", "5"}, {"plain.host", "6"}, {"geosite:cn", "7"}}}}
            << "hosts:\n  \"*.lan\": \"1\"\n  \"+.x.com\": \"2\"\n  \"1.1.1.1\": \"3\"\n  \"true\": \"4\"\n"
               "  \"a: b\": \"5\"\n  plain.host: \"6\"\n  geosite:cn: \"7\"\n";
        // An empty text would read back as null, so an empty map is written out as "{}".
        QTest::newRow("empty document") << Map{} << "{}\n";
    }
    void golden()
    {
        QFETCH(Map, map);
        QFETCH(QString, expected);
        QCOMPARE(yaml::encode(map), expected);
    }

    // Every string must come back from a YAML reader exactly as written,
    // including the ones a plain literal block would change.
    void stringsReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "plain";
        QTest::newRow("quotes and backslashes") << "a\"b\\c\\\"";
        QTest::newRow("comment sign") << "x #y";
        QTest::newRow("multi-line") << "function main(config) {\n  return config;\n}\n";
        // A reader takes a block's indentation from its first line with text, so these two leading
        // spaces would be lost in a plain block.
        QTest::newRow("first line indented") << "  indented\nnext";
        // A "|" block keeps a single final break, so the second one would disappear.
        QTest::newRow("two final line breaks") << "a\n\n";
        QTest::newRow("only a line break") << "\n";
        // YAML readers turn a carriage return and line feed inside a block into a plain line feed.
        QTest::newRow("carriage return") << "a\r\nb";
        // Joined from parts because in one literal "\x01b" the b would count as another hex digit.
        QTest::newRow("control character") << QStringLiteral("a") + QChar(0x01) + QStringLiteral("b");
        QTest::newRow("non-ASCII") << "节点 ✓ émoji 🚀";
    }
    void stringsReadBack()
    {
        QFETCH(QString, text);
        // The text goes in both as a map value and as a list item, since a block is indented
        // differently in each place.
        const QString out = yaml::encode(Map{{"k", text}, {"list", List{text}}});
        const YAML::Node doc = YAML::Load(out.toStdString());
        QCOMPARE(scalarOf(doc["k"]), text);
        QCOMPARE(scalarOf(doc["list"][0]), text);
    }

    void keysReadBack_data()
    {
        QTest::addColumn<QString>("key");
        // These begin with a YAML sign, end in a colon or space, look like another type or contain
        // something a reader would cut at. The key also names its row.
        for (const char *k : {"-dash", "?q", "a:", " lead", "trail ", "null", "~", "0x1F", "-1", ".5", ".inf",
                              "[x]", "{y}", "&a", "!t", "%p", "@at", "`b", "'s", "\"d", "a #b", "", "Yes",
                              "geosite:cn", "+.x.com", "*.lan", "a\tb"})
            QTest::newRow(k) << QString::fromUtf8(k);
    }
    void keysReadBack()
    {
        QFETCH(QString, key);
        const QString out = yaml::encode(Map{{key, 1}});
        const YAML::Node doc = YAML::Load(out.toStdString());
        // Checked before begin() is read, because a badly quoted key can turn the document into
        // something other than a map with one entry. A failure prints the written text.
        QVERIFY2(doc.IsMap() && doc.size() == 1, qPrintable(out));
        QCOMPARE(scalarOf(doc.begin()->first), key);
    }

    // Records go out in field order with their JSON names, not sorted.
    void recordKeepsFieldOrder()
    {
        const Map config{{"tun", yaml::fromRecord(Tun())}, {"groups", yaml::fromRecord(ProxyGroup{"g", GroupType::URLTest})}};
        const QString out = yaml::encode(config);
        // Just the beginning is compared, so fields after "proxies" may change freely. An unset
        // list is written as null, while an empty one is written as "[]".
        QVERIFY2(out.startsWith("tun:\n  enable: false\n  device: \"DovrinVPN\"\n  auto-route: false\n"
                                "  stack: \"mixed\"\n  dns-hijack:\n    - \"any:53\"\n  route-address: []\n"
                                "groups:\n  name: \"g\"\n  type: \"url-test\"\n  proxies: null\n"),
                 qPrintable(out));

        const Node clash = yaml::fromRecord(ClashConfig());
        QCOMPARE(clash.map()->keys().first(), QStringLiteral("mixed-port"));
        QCOMPARE(clash.map()->keys().last(), QStringLiteral("hosts"));
        // Adding or removing a field in the record changes this count, as it does for the 16 of
        // "dns" below.
        QCOMPARE(clash.map()->keys().size(), 22);
        const Node *dns = clash.map()->find(QStringLiteral("dns"));
        QCOMPARE(dns->map()->keys().size(), 16);
        QCOMPARE(dns->map()->keys().last(), QStringLiteral("fallback-filter"));
        QCOMPARE(dns->map()->value(QStringLiteral("enhanced-mode")), Node("fake-ip"));
        QCOMPARE(clash.map()->value(QStringLiteral("external-controller")), Node(""));
    }

    void mapKeepsInsertionOrder()
    {
        Map m;
        m.set("b", 1);
        m.set("a", 2);
        m.set("b", 3); // replaced in place
        QCOMPARE(m.keys(), (QStringList{"b", "a"}));
        QCOMPARE(m.value("b"), Node(3));
        QVERIFY(m.remove("b"));
        // After the removal the key counts as new and goes to the end, unlike the replacement
        // above, which kept its place.
        m.set("b", 4);
        QCOMPARE(m.keys(), (QStringList{"a", "b"}));
    }

    void wholeNumbersFromJsonAreIntegers()
    {
        // QJsonDocument holds numbers as doubles, so 7890 has to be recognised as whole or it
        // would be written as 7890.0.
        const Node n = Node::fromJson(QJsonDocument::fromJson(R"({"port": 7890, "ratio": 0.5})").object());
        QCOMPARE(yaml::encode(*n.map()), QStringLiteral("port: 7890\nratio: 0.5\n"));
    }

    void jsonTextKeepsOrder()
    {
        const QByteArray text = "{\"zeta\": 1, \"alpha\": {\"b\": 1.0, \"a\": -2},"
                                " \"list\": [true, null, \"a\\\"b\\u00e9\\ud83d\\ude80\"], \"zeta\": 3}";
        QString error;
        const std::optional<Node> n = Node::fromJsonText(text, &error);
        QVERIFY2(n, qPrintable(error));
        QCOMPARE(n->map()->keys(), (QStringList{"zeta", "alpha", "list"}));
        QCOMPARE(n->map()->value("zeta"), Node(3));
        // The number's spelling decides its type here: 1.0 stays a double, while -2 is an integer.
        QCOMPARE(n->map()->value("alpha"), Node(Map{{"b", 1.0}, {"a", -2}}));
        QCOMPARE(n->map()->value("list"), Node(List{true, Node(), QStringLiteral("a\"bé🚀")}));
        QCOMPARE(yaml::encode(*n->map()).section(u'\n', 1, 3), QStringLiteral("alpha:\n  b: 1.0\n  a: -2"));
    }

    // The ordered writer gives back what the ordered parser reads.
    void jsonTextRoundTrip()
    {
        const Node n = Map{{"zeta", 1},
                           {"alpha", Map{{"b", 1.0}, {"a", -2}, {"c", 0.25}}},
                           {"text", QStringLiteral("q\"b\\s\n\t\u0001é🚀")},
                           {"list", List{true, Node(), 1e21}}};
        const QByteArray text = n.toJsonText();
        QVERIFY(text.startsWith("{\"zeta\":1,\"alpha\":{\"b\":1.0,"));
        QCOMPARE(Node::fromJsonText(text), std::optional<Node>(n));
    }

    void jsonTextRejects_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("unclosed") << QByteArray("{");
        QTest::newRow("text after the value") << QByteArray("{} x");
        QTest::newRow("bare word") << QByteArray("{\"a\": yes}");
        QTest::newRow("bad escape") << QByteArray("[\"\\q\"]");
        QTest::newRow("missing comma") << QByteArray("[1 2]");
        // The brackets are balanced, so this is valid JSON and the limit on nesting is what
        // refuses it.
        QTest::newRow("too deep") << QByteArray(2000, '[') + QByteArray(2000, ']');
    }
    void jsonTextRejects()
    {
        QFETCH(QByteArray, text);
        QString error;
        QVERIFY(!Node::fromJsonText(text, &error));
        // A refusal has to come with a message, not just an empty result.
        QVERIFY(!error.isEmpty());
    }

    void scramble_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii yaml") << "mixed-port: 7892\nmode: \"rule\"\n";
        QTest::newRow("one byte, two padding signs") << "a";
        QTest::newRow("non-ASCII") << "name: \"香港 01 🇭🇰\"\nпрокси: \"ü\"\n";
    }
    void scramble()
    {
        QFETCH(QString, text);
        const QString scrambled = encryptConfig(text);
        const QString base64 = QString::fromLatin1(text.toUtf8().toBase64());
        // Same length as the base64 of the text and the same number of padding signs: "a" is one
        // byte, which gives two digits and two signs. Scrambling may change digits but not the
        // shape.
        QCOMPARE(scrambled.size(), base64.size());
        QVERIFY(scrambled != base64);
        for (const QChar c : scrambled) QVERIFY2(base64Alphabet().contains(c), qPrintable(scrambled));
        QCOMPARE(scrambled.count(u'='), base64.count(u'='));
        QCOMPARE(decryptConfig(scrambled), std::optional<QString>(text));
    }

    // The core unscrambles with the same table: fixed outputs, and the same
    // bytes however the text comes in pieces.
    void scrambleInPieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        // 13 bytes make four full groups of three and one byte over: 5 x 4 = 20 characters, the
        // last two of them padding.
        QTest::newRow("two padding signs") << "mode: \"rule\"\n" << QByteArray("LRx/gN2eVjIrLQ0ZPe==");
        // The é takes two bytes and the line break one, which fills a group of three exactly.
        QTest::newRow("no padding, non-ASCII") << "é\n" << QByteArray("d1/f");
        QTest::newRow("longer") << "name: \"香港 01 🇭🇰\"\nrules:\n  - MATCH,DIRECT\n" << QByteArray();
    }
    void scrambleInPieces()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        const QByteArray whole = encryptConfig(text).toLatin1();
        // A row without a fixed output still goes through the comparison of pieces below.
        if (!expected.isEmpty()) QCOMPARE(whole, expected);
        const QByteArray utf8 = text.toUtf8();
        // Tries each pair of cuts, empty pieces included; for three bytes that is 10 combinations.
        // Some cuts fall inside a character or a group of three bytes, so the scrambler has to
        // carry leftover bytes from one add() to the next.
        for (qsizetype a = 0; a <= utf8.size(); ++a) {
            for (qsizetype b = a; b <= utf8.size(); ++b) {
                // A fresh object for each combination, as it holds state until finish().
                ConfigScrambler scrambler;
                scrambler.add(QByteArrayView(utf8).first(a));
                scrambler.add(QByteArrayView(utf8).sliced(a, b - a));
                scrambler.add(QByteArrayView(utf8).sliced(b));
                QCOMPARE(scrambler.finish(), whole);
            }
        }
    }

    // The UTF-8 writer gives Qt's own UTF-8 of the text, escapes, literal
    // blocks and broken surrogates included.
    void utf8IsTheTextsUtf8()
    {
        // Two halves of surrogate pairs, parted by a letter so that they can't join. Neither has a
        // UTF-8 form of its own, so the writer must replace them exactly as toUtf8() does.
        const QString lone = QString(QChar(0xD800)) + QStringLiteral("z") + QChar(0xDC00);
        const Map map{{QStringLiteral("kéy: x"), QStringLiteral("multi\nline")},
                      {"list", List{QString::fromUtf16(u"a\u0085b\"c\\d\ne\u00e9\U0001F600 \u2028"), lone,
                                    QStringLiteral("  lead\nx"), QStringLiteral("l1\nl2\n"), 1.5, qint64(-3),
                                    nullptr, true}},
                      {lone, 1}};
        const QString expected =
            QStringLiteral("\"kéy: x\": |-\n  multi\n  line\nlist:\n") +
            QString::fromUtf16(u"  - \"a\\u0085b\\\"c\\\\d\\ne\u00e9\U0001F600 \\u2028\"\n") + QStringLiteral("  - \"") + lone +
            QStringLiteral("\"\n  - \"  lead\\nx\"\n  - |\n    l1\n    l2\n  - 1.5\n  - -3\n  - null\n  - true\n") +
            lone + QStringLiteral(": 1\n");
        QCOMPARE(yaml::encodeUtf8(map), expected.toUtf8());
        QByteArray pieces;
        // The pieces are joined in the order they arrive, with nothing in between, and must equal
        // the text written in one go.
        yaml::encodeTo(map, [&pieces](QByteArrayView piece) { pieces.append(piece); });
        QCOMPARE(pieces, expected.toUtf8());
    }

    void scrambleEdges()
    {
        QCOMPARE(encryptConfig(QString()), QString());
        // Empty text is a valid result, distinct from nullopt, which reports input that can't be
        // decoded.
        QCOMPARE(decryptConfig(QString()), std::optional<QString>(QString()));
        QCOMPARE(decryptConfig(QStringLiteral("not base64!")), std::nullopt);
    }
};

DOVRIN_TEST_CORE_MAIN(TestYamlWriter)
#include "tst_yaml_writer.moc"

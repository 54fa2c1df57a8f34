/*
 * Checks how rule lines are parsed and written back, and how rules are stored and updated. The
 * parsing cases are table rows: each gives a line, the fields expected from
 * ParsedRule::parseString and the text expected from value(), which may differ from the input
 * because formatting normalises it. A second table holds lines that must be refused. The remaining
 * cases work on Rule records: replacing or adding one by id, and the trip to JSON and back.
 */
#include "models/rule.h"
#include "support/fixtures.h"
#include "support/test_support.h"


namespace {
// An absent field and an empty one are different results: the MATCH row expects some("") as
// content, while the RULE-SET row expects none.
const std::optional<QString> none;
std::optional<QString> some(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

class TestRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseAndFormat_data()
    {
        // The << values of a row must follow this column order and match these types exactly,
        // which is why the enum is passed as int(...).
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("action");
        QTest::addColumn<std::optional<QString>>("content");
        QTest::addColumn<std::optional<QString>>("target");
        QTest::addColumn<std::optional<QString>>("provider");
        QTest::addColumn<std::optional<QString>>("subRule");
        QTest::addColumn<bool>("noResolve");
        QTest::addColumn<bool>("src");
        QTest::addColumn<QString>("formatted");

        // The single field after the keyword becomes the target, so content is present but empty
        // and the formatted line has two commas in a row.
        QTest::newRow("match gets an empty content slot")
            << "MATCH,DIRECT" << int(RuleAction::MATCH) << some("") << some("DIRECT") << none << none << false
            << false << "MATCH,,DIRECT";
        QTest::newRow("geoip keeps its flag")
            << "GEOIP,CN,DIRECT,no-resolve" << int(RuleAction::GEOIP) << some("CN") << some("DIRECT") << none
            << none << true << false << "GEOIP,CN,DIRECT,no-resolve";
        // The input order no-resolve,src comes back as src,no-resolve.
        QTest::newRow("flags in a fixed order")
            << "GEOIP,CN,DIRECT,no-resolve,src" << int(RuleAction::GEOIP) << some("CN") << some("DIRECT") << none
            << none << true << true << "GEOIP,CN,DIRECT,src,no-resolve";
        QTest::newRow("flags anywhere after the keyword")
            << "IP-CIDR,src,10.0.0.0/8,DIRECT" << int(RuleAction::IP_CIDR) << some("10.0.0.0/8") << some("DIRECT")
            << none << none << false << true << "IP-CIDR,10.0.0.0/8,DIRECT,src";
        // Parsing still sets noResolve to true for DOMAIN-SUFFIX; only value() leaves the flag
        // out.
        QTest::newRow("flags dropped where not taken")
            << "DOMAIN-SUFFIX,lan,DIRECT,no-resolve" << int(RuleAction::DOMAIN_SUFFIX) << some("lan")
            << some("DIRECT") << none << none << true << false << "DOMAIN-SUFFIX,lan,DIRECT";
        // The first field goes to the provider instead of content, which stays absent.
        QTest::newRow("rule set names a provider")
            << "RULE-SET,gfw,REJECT" << int(RuleAction::RULE_SET) << none << some("REJECT") << some("gfw") << none
            << false << false << "RULE-SET,gfw,REJECT";
        QTest::newRow("sub-rule has no target")
            << "SUB-RULE,(NETWORK,tcp),sub" << int(RuleAction::SUB_RULE) << some("(NETWORK,tcp)") << none << none
            << some("sub") << false << false << "SUB-RULE,(NETWORK,tcp),sub";
        // Commas inside the parentheses do not separate fields; only the last one splits off
        // REJECT.
        QTest::newRow("logic content keeps its commas")
            << "AND,((DOMAIN,a),(NETWORK,UDP)),REJECT" << int(RuleAction::AND) << some("((DOMAIN,a),(NETWORK,UDP))")
            << some("REJECT") << none << none << false << false << "AND,((DOMAIN,a),(NETWORK,UDP)),REJECT";
        // Keywords are case-sensitive: lower-case "match" is not MATCH.
        QTest::newRow("unknown keyword reads as domain")
            << "match,DIRECT" << int(RuleAction::DOMAIN) << some("") << some("DIRECT") << none << none << false
            << false << "DOMAIN,,DIRECT";
        // A flag counts only as a whole field, so the leading "src" of the host name sets nothing.
        QTest::newRow("flag letters inside content stay content")
            << "DOMAIN,src.example.com,DIRECT" << int(RuleAction::DOMAIN) << some("src.example.com")
            << some("DIRECT") << none << none << false << false << "DOMAIN,src.example.com,DIRECT";
    }
    void parseAndFormat()
    {
        QFETCH(QString, line);
        const Result<ParsedRule> parsed = ParsedRule::parseString(line);
        // QVERIFY leaves the function on failure, so parsed.data is dereferenced only after a
        // success.
        QVERIFY(parsed.isSuccess());
        const ParsedRule &r = *parsed.data;
        QTEST(int(r.ruleAction), "action");
        QTEST(r.content, "content");
        QTEST(r.ruleTarget, "target");
        QTEST(r.ruleProvider, "provider");
        QTEST(r.subRule, "subRule");
        QTEST(r.noResolve, "noResolve");
        QTEST(r.src, "src");
        QTEST(r.value(), "formatted");
    }

    void notARule_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("empty") << "";
        QTest::newRow("lone keyword") << "MATCH";
        // Once both flags are taken out, no keyword is left to read.
        QTest::newRow("flags only") << "src,no-resolve";
    }
    void notARule()
    {
        QFETCH(QString, line);
        QVERIFY(ParsedRule::parseString(line).isError());
    }

    void updateWith()
    {
        const QList<Rule> rules{{"1", "A"}, {"2", "B"}, {"3", "C"}};
        // The :: is needed because this slot has the same name as the free function and hides it.
        // A known id is replaced in its place.
        QCOMPARE(::updateWith(rules, Rule{"3", "C2"}), (QList<Rule>{{"1", "A"}, {"2", "B"}, {"3", "C2"}}));
        // An unknown id goes to the front of the list.
        QCOMPARE(::updateWith(rules, Rule{"9", "Z"}), (QList<Rule>{{"9", "Z"}, {"1", "A"}, {"2", "B"}, {"3", "C"}}));
        QCOMPARE(rules.size(), 3);
    }

    void ruleReader()
    {
        const Rule r = Rule::create(QStringLiteral("MATCH,DIRECT"));
        // create() must give the rule a random (version 4) UUID as its id.
        QCOMPARE(QUuid::fromString(r.id).version(), QUuid::Random);
        QCOMPARE(Rule::fromJson(r.toJson()), r);
        // In turn: no id, no value, and an id that is a number instead of a string.
        for (const char *text : {R"({"value": "MATCH,DIRECT"})", R"({"id": "1"})", R"({"id": 1, "value": "x"})"}) {
            QVERIFY_THROWS_EXCEPTION(json::JsonError, Rule::fromJson(QJsonDocument::fromJson(text).object()));
        }
    }
};

DOVRIN_TEST_CORE_MAIN(TestRules)
#include "tst_rules.moc"

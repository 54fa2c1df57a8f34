/*
 * Checks the conversions between enum values and their texts, along with rule action properties
 * and log level colours. The data-driven tests feed rows of plain text and numbers to a
 * conversion, with enum values carried as int and 0 or -1 standing for no result. The remaining
 * tests compare fixed values directly. No state is shared between the tests, so they can run in
 * any order.
 */
#include "common/json.h"
#include "enum/enums.h"
#include "support/test_support.h"

class TestEnums : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedNames_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("index");
        QTest::newRow("fake-ip is the stored form") << "fake-ip" << true << int(DnsMode::fakeIp);
        // Matching goes by the stored text alone: `fakeIp` is the enumerator's spelling in the
        // code, yet only `fake-ip` is accepted.
        QTest::newRow("value name is not stored form") << "fakeIp" << false << -1;
        QTest::newRow("redir-host") << "redir-host" << true << int(DnsMode::redirHost);
        QTest::newRow("case matters") << "Normal" << false << -1;
    }
    void storedNames()
    {
        QFETCH(QString, stored);
        QFETCH(bool, accepted);
        QFETCH(int, index);
        const auto mode = enums::fromStored<DnsMode>(stored);
        QCOMPARE(mode.has_value(), accepted);
        // A failed QCOMPARE returns from the test function, so `mode` holds a value whenever this
        // line dereferences it. The -1 of rejected rows is never compared.
        if (accepted) QCOMPARE(int(*mode), index);
    }

    void externalControllerStoredAsEmptyText()
    {
        QCOMPARE(enums::stored(ExternalControllerStatus::close), QString());
        // Empty text is a value of its own here: it reads back as `close` and is not rejected as
        // an unknown name.
        QCOMPARE(enums::fromStored<ExternalControllerStatus>(QString()), ExternalControllerStatus::close);
        QCOMPARE(externalControllerValue(ExternalControllerStatus::open), QStringLiteral("127.0.0.1:9090"));
    }

    void jsonRejectsUnknownNameWithListedValues()
    {
        try {
            json::read<Mode>(QJsonValue(QStringLiteral("auto")));
            // QFAIL records the failure and returns; without it, a read that accepted `auto` would
            // pass the test unnoticed.
            QFAIL("an unknown name must fail the read");
        } catch (const json::JsonError &e) {
            // The whole message is compared, so adding, renaming or reordering the listed modes
            // means changing this text too.
            QCOMPARE(e.message(), QStringLiteral("`auto` is not one of the supported values: rule, global, direct"));
        }
    }

    void textForm()
    {
        QCOMPARE(enums::text(LogLevel::debug), QStringLiteral("LogLevel.debug"));
        QCOMPARE(enums::text(TrayIconColor::default_), QStringLiteral("TrayIconColor.default_"));
    }

    void profileGroupTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: rejected
        QTest::newRow("url-test") << "url-test" << int(GroupType::URLTest);
        QTest::newRow("select") << "select" << int(GroupType::Selector);
        QTest::newRow("fallback") << "fallback" << int(GroupType::Fallback);
        QTest::newRow("load-balance") << "load-balance" << int(GroupType::LoadBalance);
        QTest::newRow("relay") << "relay" << int(GroupType::Relay);
        QTest::newRow("stored name is not a profile name") << "Selector" << -1;
    }
    void profileGroupTypes()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto type = parseProfileGroupType(text);
        // Rejection is folded into -1 so that one comparison serves both outcomes: `select` gives
        // int(GroupType::Selector), while `Selector` gives no type and so -1.
        QCOMPARE(type ? int(*type) : -1, expected);
    }

    void ruleActions()
    {
        const QList<RuleAction> added = addedRuleActions();
        QCOMPARE(added.size(), 30);
        QCOMPARE(added.first(), RuleAction::DOMAIN);
        // With 30 entries, mid(26) is the last four, at indexes 26 to 29. This pins their order as
        // well as their presence.
        QCOMPARE(added.mid(26), (QList<RuleAction>{RuleAction::DSCP, RuleAction::AND, RuleAction::OR, RuleAction::NOT}));
        QVERIFY(!ruleActionHasParams(RuleAction::DOMAIN));
        QVERIFY(!ruleActionHasParams(RuleAction::MATCH));
        QVERIFY(ruleActionHasParams(RuleAction::RULE_SET));
        QCOMPARE(ruleActionValue(RuleAction::SRC_IP_CIDR), QStringLiteral("SRC-IP-CIDR"));
        QCOMPARE(ruleActionFromValue(QStringLiteral("SUB-RULE")), RuleAction::SUB_RULE);
    }

    // Grey 400 and 700, the orange accent 10 % darker, the red accent;
    // info draws in the surrounding text colour (0 here).
    void logLevelColours_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<uint>("rgba");
        QTest::newRow("debug") << int(LogLevel::debug) << 0xFFBDBDBDu;
        QTest::newRow("info") << int(LogLevel::info) << 0u;
        QTest::newRow("warning") << int(LogLevel::warning) << 0xFFFF950Du;
        QTest::newRow("error") << int(LogLevel::error) << 0xFFFF5252u;
        QTest::newRow("silent") << int(LogLevel::silent) << 0xFF616161u;
    }
    void logLevelColours()
    {
        QFETCH(int, level);
        QFETCH(uint, rgba);
        const std::optional<QColor> colour = logLevelColor(LogLevel(level));
        // A missing colour becomes 0, as in the info row. The other rows have alpha 0xFF, so a
        // missing colour can't pass for one of them.
        QCOMPARE(colour ? colour->rgba() : 0u, rgba);
    }
};

DOVRIN_TEST_CORE_MAIN(TestEnums)
#include "tst_enums.moc"

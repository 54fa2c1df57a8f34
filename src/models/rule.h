#pragma once
// Rules the user adds (one rule line each) and a rule line taken apart.

#include "enum/enums.h"
#include "models/record_support.h"
#include "models/result.h"

struct Rule {
#define DOVRIN_RULE_FIELDS(F)                                                    \
    F(QString, id, "id", {})                                                     \
    F(QString, value, "value", {})
    DOVRIN_RECORD_CUSTOM_READER(Rule, DOVRIN_RULE_FIELDS)
    DOVRIN_FIELD_ORDER(Rule, DOVRIN_RULE_FIELDS)
#undef DOVRIN_RULE_FIELDS

    // A new rule with a fresh identifier.
    static Rule create(const QString &line);
};

// A copy of rules in which the element with rule's id is replaced in place,
// or rule put first when no element has its id.
QList<Rule> updateWith(const QList<Rule> &rules, const Rule &rule);

struct ParsedRule {
#define DOVRIN_PARSED_RULE_FIELDS(F)                                             \
    F(RuleAction, ruleAction, "ruleAction", RuleAction::DOMAIN)                  \
    F(std::optional<QString>, content, "content", std::nullopt)                  \
    F(std::optional<QString>, ruleTarget, "ruleTarget", std::nullopt)            \
    F(std::optional<QString>, ruleProvider, "ruleProvider", std::nullopt)        \
    F(std::optional<QString>, subRule, "subRule", std::nullopt)                  \
    F(bool, noResolve, "noResolve", false)                                       \
    F(bool, src, "src", false)
    DOVRIN_VALUE(ParsedRule, DOVRIN_PARSED_RULE_FIELDS)
#undef DOVRIN_PARSED_RULE_FIELDS

    // An error when the line has fewer than two positional parts; an unknown
    // keyword reads as DOMAIN.
    static Result<ParsedRule> parseString(const QString &line);
    // The rule line; flags only for the rule types that take them.
    QString value() const;
};

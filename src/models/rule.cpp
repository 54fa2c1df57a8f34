/*
 * Keeps user rule lines as records with an id and converts a single line to its parts and back.
 * parseString splits at commas into flags and positional parts, and value joins them again with
 * any flags it writes at the end. updateWith works on a copy, so the caller's list stays as it
 * was.
 */
#include "models/rule.h"

#include "common/utils.h"

Rule Rule::fromJson(const QJsonObject &o)
{
    json::requireKey(o, QStringLiteral("id"), "String");
    json::requireKey(o, QStringLiteral("value"), "String");
    return fromJsonStrict(o);
}

Rule Rule::create(const QString &line)
{
    return Rule{utils::uuidV4(), line};
}

QList<Rule> updateWith(const QList<Rule> &rules, const Rule &rule)
{
    QList<Rule> out = rules;
    for (Rule &existing : out) {
        // Only the first match is replaced; a later element with the same id would stay unchanged.
        if (existing.id == rule.id) {
            existing = rule;
            return out;
        }
    }
    out.prepend(rule);
    return out;
}

Result<ParsedRule> ParsedRule::parseString(const QString &line)
{
    const QStringList parts = line.split(QLatin1Char(','));
    ParsedRule r;
    QStringList positional;
    for (const QString &part : parts) {
        if (part == QLatin1String("src")) r.src = true;
        else if (part == QLatin1String("no-resolve")) r.noResolve = true;
        else positional.append(part);
    }
    if (positional.size() < 2) return Result<ParsedRule>::error(QStringLiteral("Invalid rule: ") + line);

    r.ruleAction = ruleActionFromValue(positional.first()).value_or(RuleAction::DOMAIN);
    if (r.ruleAction == RuleAction::SUB_RULE) r.subRule = positional.last();
    else r.ruleTarget = positional.last();

    // Commas inside the middle survive: AND,((A,B),(C,D)),X splits into six parts, and the four
    // between first and last rejoin as ((A,B),(C,D)). With just two parts the middle is empty.
    const QString middle = positional.mid(1, positional.size() - 2).join(QLatin1Char(','));
    if (r.ruleAction == RuleAction::RULE_SET) r.ruleProvider = middle;
    else r.content = middle;
    return Result<ParsedRule>::success(r);
}

QString ParsedRule::value() const
{
    QStringList parts{
        ruleActionValue(ruleAction),
        (ruleAction == RuleAction::RULE_SET ? ruleProvider : content).value_or(QString()),
        (ruleAction == RuleAction::SUB_RULE ? subRule : ruleTarget).value_or(QString()),
    };
    if (ruleActionHasParams(ruleAction)) {
        if (src) parts.append(QStringLiteral("src"));
        if (noResolve) parts.append(QStringLiteral("no-resolve"));
    }
    return parts.join(QLatin1Char(','));
}

/*
 * Builds the configuration the core runs from and writes it to disk in scrambled form.
 * mergeRealConfig lays the user's settings over the profile's map, replacing some keys whole and
 * merging others entry by entry, then puts the added rules in front of the profile's. It reads
 * only "rules", so a profile that uses "rule" has to pass through normalizeProfileRules first.
 * evaluateScript and writeRealConfig do their work on the calling thread; handleEvaluate and
 * writeRealConfigAsync run them in a worker on copies of the arguments.
 */
#include "common/real_config.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrentRun>
#include <cmath>
#include <qcoro/qcorofuture.h>

#include "common/config_scrambler.h"
#include "common/extensions.h"
#include "common/file_write.h"
#include "common/on_demand.h"
#include "common/workers.h"

namespace {

// The text form of a scalar (port numbers become "443").
QString textOf(const yaml::Node &node)
{
    switch (node.type()) {
    case yaml::Node::Type::Int: return QString::number(node.toInt());
    case yaml::Node::Type::Double: return QString::number(node.toDouble());
    case yaml::Node::Type::Bool: return node.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return node.toString();
    }
}

yaml::Node stringList(const QStringList &items)
{
    yaml::List out;
    out.reserve(items.size());
    for (const QString &s : items) out.append(s);
    return out;
}

// A value split at runs of ", ;": a list when more than one part remains,
// else the value as it was.
yaml::Node splitValue(const QString &value)
{
    const QStringList parts = ext::splitByMultipleSeparators(value);
    if (parts.size() > 1) return stringList(parts);
    return value;
}

// The map stored under key, put there empty when absent.
yaml::Map &ensureMap(yaml::Map &map, const QString &key)
{
    yaml::Node *node = map.find(key);
    // A value of another kind, such as an empty "tun:" entry, is replaced as well, so the caller
    // gets a map in every case. The reference returned points into the outer map; the callers here
    // finish with it before they change that map again.
    if (!node || !node->isMap()) {
        map.set(key, yaml::Map());
        node = map.find(key);
    }
    return *node->map();
}

// Points each provider of type "http" that has an address at a file under the profiles folder,
// overriding any path the profile gave. The file name comes from the address alone, so two
// providers of the same kind and profile with one address share a file. Other types, and entries
// that are not maps, stay as they are.
void setProviderPaths(yaml::Map &config, const QString &section, const QString &kind, const RealConfigInputs &in)
{
    yaml::Node *providers = config.find(section);
    if (!providers || !providers->isMap()) return;
    yaml::Map &map = *providers->map();
    QStringList keys = map.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString &name : keys) {
        yaml::Node *provider = map.find(name);
        if (!provider || !provider->isMap()) continue;
        yaml::Map &p = *provider->map();
        const yaml::Node *type = p.find(QStringLiteral("type"));
        const yaml::Node *url = p.find(QStringLiteral("url"));
        if (!type || type->toString() != QLatin1String("http") || !url || url->isNull()) continue;
        p.set(QStringLiteral("path"), providerFilePath(in.profilesPath, in.profileId, kind, textOf(*url)));
    }
}

QStringList textList(const yaml::Node *node)
{
    QStringList out;
    // An absent node, or one that is not a list, counts as an empty list, so callers need no check
    // of their own.
    if (!node || !node->isList()) return out;
    for (const yaml::Node &item : *node->list()) out.append(textOf(item));
    return out;
}

// The added rules, then the profile's, each as text. Built straight as the
// list the configuration keeps: a large profile has tens of thousands of rules.
yaml::List mergeRules(const yaml::Node *profileRules, const QList<Rule> &added)
{
    // Stands in when the profile has no list of rules, so that the reference below can bind
    // without copying a large list.
    static const yaml::List none;
    const yaml::List &rules = profileRules && profileRules->isList() ? *profileRules->list() : none;
    QList<std::optional<ParsedRule>> parsed;
    bool wantsMatch = false;
    for (const Rule &r : added) {
        const Result<ParsedRule> p = ParsedRule::parseString(r.value);
        // Appended even when parsing failed, so that parsed[i] always belongs to added[i] in the
        // loop further down.
        parsed.append(p.data);
        // An added rule whose target is "MATCH", in any letter case, asks for the target of the
        // profile's own MATCH rule.
        if (p.data && p.data->ruleTarget && p.data->ruleTarget->toUpper() == QLatin1String("MATCH")) wantsMatch = true;
    }
    std::optional<QString> matchTarget;
    if (wantsMatch) {
        // Searched from the end, where a MATCH rule normally stands, and only when an added rule
        // needs it, because parsing every rule of a large profile is costly. A MATCH rule without
        // a target is passed over.
        for (qsizetype i = rules.size() - 1; i >= 0; --i) {
            const Result<ParsedRule> p = ParsedRule::parseString(textOf(rules[i]));
            if (p.data && p.data->ruleAction == RuleAction::MATCH && p.data->ruleTarget &&
                !p.data->ruleTarget->isEmpty()) {
                matchTarget = p.data->ruleTarget;
                break;
            }
        }
    }
    yaml::List out;
    out.reserve(added.size() + rules.size());
    for (qsizetype i = 0; i < added.size(); ++i) {
        const auto &p = parsed[i];
        // With "MATCH,Proxy" in the profile, an added "DOMAIN,example.com,MATCH" gets the target
        // Proxy. When no such rule was found, or the added rule could not be parsed, its text goes
        // in unchanged.
        if (matchTarget && p && p->ruleTarget && p->ruleTarget->toUpper() == QLatin1String("MATCH")) {
            out.append(p->with(&ParsedRule::ruleTarget, matchTarget).value());
        } else {
            out.append(added[i].value);
        }
    }
    // String rules are taken over as nodes; anything else is turned into text first, so the
    // finished list holds only strings.
    for (const yaml::Node &rule : rules) out.append(rule.isString() ? rule : yaml::Node(textOf(rule)));
    return out;
}

} // namespace

QString providerFilePath(const QString &profilesPath, const QString &profileId, const QString &kind,
                         const QString &url)
{
    return profilesPath + QStringLiteral("/providers/") + profileId + QLatin1Char('/') + kind + QLatin1Char('/') +
           ext::toMd5(url);
}

void normalizeProfileRules(yaml::Map &profile)
{
    if (const yaml::Node *rule = profile.find(QStringLiteral("rule"))) {
        // Copied before the removal, because the pointer leads into the map being changed. A
        // "rules" entry already there is replaced, not joined.
        yaml::Node moved = *rule;
        profile.remove(QStringLiteral("rule"));
        profile.set(QStringLiteral("rules"), moved);
    }
}

yaml::Map mergeRealConfig(RealConfigInputs in)
{
    // The inputs came by value, so the merge edits its own copy of the profile and hands that same
    // map back at the end.
    yaml::Map &p = in.profile;
    const ClashConfig &patch = in.patch;

    p.set(QStringLiteral("external-controller"), externalControllerValue(patch.externalController));
    p.set(QStringLiteral("external-ui"), QString());
    p.set(QStringLiteral("interface-name"), QString());
    p.set(QStringLiteral("external-ui-url"), QString());
    p.set(QStringLiteral("tcp-concurrent"), patch.tcpConcurrent);
    p.set(QStringLiteral("unified-delay"), patch.unifiedDelay);
    p.set(QStringLiteral("ipv6"), patch.ipv6);
    p.set(QStringLiteral("log-level"), enums::stored(patch.logLevel));
    // Placeholders fix the position of the two keys; set for real below.
    p.set(QStringLiteral("port"), 0);
    p.set(QStringLiteral("socks-port"), 0);
    p.set(QStringLiteral("keep-alive-interval"), patch.keepAliveInterval);
    p.set(QStringLiteral("mixed-port"), patch.mixedPort);
    p.set(QStringLiteral("port"), patch.port);
    p.set(QStringLiteral("socks-port"), patch.socksPort);
    p.set(QStringLiteral("redir-port"), patch.redirPort);
    p.set(QStringLiteral("tproxy-port"), patch.tproxyPort);
    p.set(QStringLiteral("find-process-mode"), enums::stored(patch.findProcessMode));
    p.set(QStringLiteral("allow-lan"), patch.allowLan);
    p.set(QStringLiteral("mode"), enums::stored(patch.mode));

    // Merged key by key: the six keys below take the user's values, and other keys of the
    // profile's "tun" survive. "dns" further down is replaced whole instead.
    yaml::Map &tun = ensureMap(p, QStringLiteral("tun"));
    tun.set(QStringLiteral("enable"), patch.tun.enable);
    tun.set(QStringLiteral("device"), patch.tun.device);
    tun.set(QStringLiteral("dns-hijack"), stringList(patch.tun.dnsHijack));
    tun.set(QStringLiteral("stack"), enums::stored(patch.tun.stack));
    tun.set(QStringLiteral("route-address"), stringList(patch.tun.routeAddress));
    tun.set(QStringLiteral("auto-route"), patch.tun.autoRoute);

    p.set(QStringLiteral("geodata-loader"), enums::stored(patch.geodataLoader));

    // Rewrites the ports of each sniffed protocol as text, so that the number 443 becomes "443"
    // while a range such as "8080-8880" stays as it is. Protocols without a map or without a list
    // of ports are skipped.
    if (yaml::Node *sniffer = p.find(QStringLiteral("sniffer")); sniffer && sniffer->isMap()) {
        if (yaml::Node *sniff = sniffer->map()->find(QStringLiteral("sniff")); sniff && sniff->isMap()) {
            yaml::Map &protocols = *sniff->map();
            for (const QString &name : protocols.keys()) {
                yaml::Map *protocol = protocols.find(name)->map();
                if (!protocol) continue;
                yaml::Node *ports = protocol->find(QStringLiteral("ports"));
                if (!ports || !ports->isList()) continue;
                yaml::List asText;
                for (const yaml::Node &port : *ports->list()) asText.append(textOf(port));
                *ports = asText;
            }
        }
    }

    ensureMap(p, QStringLiteral("profile"));
    setProviderPaths(p, QStringLiteral("proxy-providers"), QStringLiteral("proxies"), in);
    setProviderPaths(p, QStringLiteral("rule-providers"), QStringLiteral("rules"), in);
    // Only this key is forced; the rest of the profile's "profile" map is kept.
    ensureMap(p, QStringLiteral("profile")).set(QStringLiteral("store-selected"), false);
    p.set(QStringLiteral("geox-url"), yaml::fromRecord(patch.geoXUrl));
    p.set(QStringLiteral("global-ua"), patch.globalUa ? *patch.globalUa : in.userAgent);

    yaml::Map &hosts = ensureMap(p, QStringLiteral("hosts"));
    // The user's entry wins where both name the same host, and the profile's other hosts stay. An
    // entry with several addresses becomes a list.
    for (auto it = patch.hosts.cbegin(); it != patch.hosts.cend(); ++it) hosts.set(it.key(), splitValue(it.value()));

    yaml::Map &profileDns = ensureMap(p, QStringLiteral("dns"));
    const yaml::Node *enable = profileDns.find(QStringLiteral("enable"));
    // A missing "enable", or one that is not a boolean, counts as switched off.
    const bool profileDnsEnabled = enable && enable->isBool() && enable->toBool();
    // The profile's DNS section stays only when it is enabled and the user does not override it.
    // Otherwise the user's settings replace it whole, and none of its own keys remain.
    if (in.overrideDns || !profileDnsEnabled) {
        Dns dns = patch.dns;
        // Added to the local copy only, so the policy below still reads the user's settings as
        // they were given.
        if (!profileDnsEnabled) dns.nameserver.append(QStringLiteral("system://"));
        yaml::Map written = yaml::fromRecord(dns).toMap();
        yaml::Map policy;
        // The policy is written separately because its values need splitting: servers given as
        // "a,b" must become a list of two.
        for (const auto &[domain, servers] : patch.dns.nameserverPolicy) policy.set(domain, splitValue(servers));
        written.set(QStringLiteral("nameserver-policy"), policy);
        p.set(QStringLiteral("dns"), written);
    }
    if (in.appendSystemDns) {
        yaml::Map &dns = ensureMap(p, QStringLiteral("dns"));
        QStringList nameservers = textList(dns.find(QStringLiteral("nameserver")));
        // Works on whichever DNS section was left in place above. The check keeps the entry single
        // when the branch above has already added it.
        if (!nameservers.contains(QStringLiteral("system://"))) {
            nameservers.append(QStringLiteral("system://"));
            dns.set(QStringLiteral("nameserver"), stringList(nameservers));
        }
    }

    // The merged list is finished before the old one is removed, since mergeRules reads that one
    // through a pointer into the same map.
    yaml::List rules = mergeRules(p.find(QStringLiteral("rules")), in.addedRules);
    p.remove(QStringLiteral("rules"));
    p.set(QStringLiteral("rules"), std::move(rules));
    // A member of a parameter is not moved implicitly on return; without std::move the whole map
    // would be copied.
    return std::move(in.profile);
}

// --- Override scripts -------------------------------------------------------

// The JavaScript engine lives in a module of its own (src/script/), loaded
// the first time a profile with a script is applied: few profiles use one,
// and the engine's library costs every start-up otherwise.
Result<yaml::Map> evaluateScript(const QString &script, yaml::Map config, int timeLimitMs)
{
    using Evaluate = void (*)(const QString *, yaml::Map *, int, Result<yaml::Map> *);
    QString error;
    // The cast is unchecked: the signature above must match the function the module exports, and a
    // change to either has to be made in both.
    const auto evaluate = reinterpret_cast<Evaluate>(ondemand::resolve(QStringLiteral("script"), "dovrinEvaluateScript", &error));
    if (!evaluate) return Result<yaml::Map>::error(QStringLiteral("the script engine cannot be loaded: ") + error);
    // Starts out as an error, so a call that leaves it untouched does not pass for success.
    Result<yaml::Map> result = Result<yaml::Map>::error(QString());
    evaluate(&script, &config, timeLimitMs, &result);
    return result;
}

// Parameters by reference, copied into the worker before the first
// suspension: GCC 12 mishandles class-type coroutine parameters by value.
QCoro::Task<Result<yaml::Map>> handleEvaluate(const QString &script, const yaml::Map &config, int timeLimitMs)
{
    auto future = QtConcurrent::run(workers(),
        [script, config, timeLimitMs]() mutable { return evaluateScript(script, std::move(config), timeLimitMs); });
    Result<yaml::Map> result = co_await future;
    co_return result;
}

// --- Writing ------------------------------------------------------------------

QString writeRealConfig(const QString &path, const yaml::Map &config)
{
    // One pass: the YAML is scrambled piece by piece as it is written.
    ConfigScrambler scrambler;
    yaml::encodeTo(config, [&scrambler](QByteArrayView piece) { scrambler.add(piece); });
    // Taken only after encodeTo has returned, when every piece has been added.
    const QByteArray bytes = scrambler.finish();
    const QFileInfo info(path);
    if (makePrivateFolders(info.absolutePath()) != 0) return QStringLiteral("cannot create the folder ") + info.absolutePath();
    // The proxies' passwords are in it.
    return writeFileAtomically(path, bytes, FileAccess::ownerOnly);
}

QCoro::Task<QString> writeRealConfigAsync(const QString &path, const yaml::Map &config)
{
    // The worker writes from its own copy, so the caller may change or drop its map while the
    // write is running.
    auto future = QtConcurrent::run(workers(), [path, config] { return writeRealConfig(path, config); });
    QString error = co_await future;
    co_return error;
}

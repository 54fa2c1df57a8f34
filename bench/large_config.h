/*
 * Builds the same configuration in memory on every call, so runs can be compared. It starts from
 * the default ClashConfig record and replaces its proxies, groups and rules. Proxy names are
 * collected first because the groups refer to them, and the rules in turn name the groups.
 */
#pragma once
// A large profile configuration for the benchmarks: 5,000 proxies, 300
// groups and 30,000 rules.

#include "common/yaml_writer.h"
#include "models/clash_config.h"

inline yaml::Map largeConfig()
{
    yaml::Map config = *yaml::fromRecord(ClashConfig()).map();
    yaml::List proxies;
    QStringList names;
    for (int i = 0; i < 5000; ++i) {
        const QString name = QStringLiteral("节点 %1 🇭🇰").arg(i);
        names.append(name);
        proxies.append(yaml::Map{
            {"name", name},
            {"type", "vmess"},
            {"server", QStringLiteral("s%1.example.com").arg(i)},
            {"port", 443 + i % 1000},
            {"uuid", "b831381d-6324-4d53-ad4f-8cda48b30811"},
            {"alterId", 0},
            {"cipher", "auto"},
            {"tls", true},
            {"ws-opts", yaml::Map{{"path", "/ws"}, {"headers", yaml::Map{{"Host", "cdn.example.com"}}}}},
        });
    }
    config.set("proxies", proxies);

    yaml::List groups;
    for (int g = 0; g < 300; ++g) {
        yaml::List members;
        // Each group takes the next 50 names and wraps round: group 99 ends at name 4999 and group
        // 100 starts again at 0, so every proxy is in three groups.
        for (int k = 0; k < 50; ++k) members.append(names.at((g * 50 + k) % names.size()));
        groups.append(yaml::Map{{"name", QStringLiteral("group %1").arg(g)},
                                {"type", g % 2 ? "url-test" : "select"},
                                {"url", "https://www.gstatic.com/generate_204"},
                                {"interval", 300},
                                {"proxies", members}});
    }
    config.set("proxy-groups", groups);

    yaml::List rules;
    for (int r = 0; r < 30000; ++r)
        rules.append(QStringLiteral("DOMAIN-SUFFIX,site%1.example.com,group %2").arg(r).arg(r % 300));
    // Matches everything, so it has to stay last: Clash rules are tried in order.
    rules.append("MATCH,group 0");
    config.set("rules", rules);
    return config;
}

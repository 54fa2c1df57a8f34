#pragma once
// The user's version of the core's "dns" section.

#include "enum/enums.h"
#include "models/record_support.h"

using StringMap = QMap<QString, QString>;

namespace yaml {
class Node;
}

struct FallbackFilter {
#define DOVRIN_FALLBACK_FILTER_FIELDS(F)                                                 \
    F(bool, geoip, "geoip", true)                                                        \
    F(QString, geoipCode, "geoip-code", QStringLiteral("CN"))                            \
    F(QStringList, geosite, "geosite", {QStringLiteral("gfw")})                          \
    F(QStringList, ipcidr, "ipcidr", {QStringLiteral("240.0.0.0/4")})                    \
    F(QStringList, domain, "domain", (FallbackFilter::defaultDomain()))
    DOVRIN_RECORD(FallbackFilter, DOVRIN_FALLBACK_FILTER_FIELDS)
    DOVRIN_FIELD_ORDER(FallbackFilter, DOVRIN_FALLBACK_FILTER_FIELDS)
#undef DOVRIN_FALLBACK_FILTER_FIELDS

    static QStringList defaultDomain();
};

struct Dns {
#define DOVRIN_DNS_FIELDS(F)                                                              \
    F(bool, enable, "enable", true)                                                       \
    F(QString, listen, "listen", QStringLiteral("0.0.0.0:1053"))                          \
    F(bool, preferH3, "prefer-h3", false)                                                 \
    F(bool, useHosts, "use-hosts", true)                                                  \
    F(bool, useSystemHosts, "use-system-hosts", true)                                     \
    F(bool, respectRules, "respect-rules", false)                                         \
    F(bool, ipv6, "ipv6", true)                                                           \
    F(QStringList, defaultNameserver, "default-nameserver", (Dns::initialDefaultNameserver())) \
    F(DnsMode, enhancedMode, "enhanced-mode", DnsMode::fakeIp)                            \
    F(QString, fakeIpRange, "fake-ip-range", QStringLiteral("198.18.0.1/16"))             \
    F(QStringList, fakeIpFilter, "fake-ip-filter", (Dns::initialFakeIpFilter()))          \
    F(OrderedStringMap, nameserverPolicy, "nameserver-policy", (Dns::initialNameserverPolicy())) \
    F(QStringList, nameserver, "nameserver", (Dns::initialNameserver()))                  \
    F(QStringList, fallback, "fallback", (Dns::initialFallback()))                        \
    F(QStringList, proxyServerNameserver, "proxy-server-nameserver",                      \
      (Dns::initialProxyServerNameserver()))                                              \
    F(FallbackFilter, fallbackFilter, "fallback-filter", {})
    DOVRIN_RECORD(Dns, DOVRIN_DNS_FIELDS)
    DOVRIN_FIELD_ORDER(Dns, DOVRIN_DNS_FIELDS)
#undef DOVRIN_DNS_FIELDS

    // The record read from object, or the default Dns as a whole when any
    // key of it (the fallback filter included) cannot be read.
    static Dns safeDnsFromJson(const QJsonObject &object);

    static QStringList initialDefaultNameserver();
    static QStringList initialFakeIpFilter();
    // In the order the core applies them.
    static OrderedStringMap initialNameserverPolicy();

    // A record read through QJsonObject (which sorts keys) with its policy
    // back in the order of the document it came from, that same JSON parsed
    // in order (yaml::Node::fromJsonText).
    [[nodiscard]] Dns withOrderFrom(const yaml::Node &written) const;
    static QStringList initialNameserver();
    static QStringList initialFallback();
    static QStringList initialProxyServerNameserver();
};

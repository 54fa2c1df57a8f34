/*
 * Supplies the default lists for the dns record and its fallback filter, plus two operations on a
 * whole Dns. The field macros in the header name the static functions here as defaults. Reading
 * through QJsonObject sorts the policy keys, so withOrderFrom has to run after the read, given the
 * same document parsed in order.
 */
#include "models/dns.h"

#include "common/yaml_writer.h"

namespace {
QString primaryDoh()
{
    return QStringLiteral("https://doh.pub/dns-query");
}
} // namespace

QStringList FallbackFilter::defaultDomain()
{
    return {QStringLiteral("+.google.com"), QStringLiteral("+.facebook.com"), QStringLiteral("+.youtube.com")};
}

QStringList Dns::initialDefaultNameserver()
{
    return {QStringLiteral("223.5.5.5")};
}

QStringList Dns::initialFakeIpFilter()
{
    return {QStringLiteral("*.lan"), QStringLiteral("localhost.ptlogin2.qq.com")};
}

OrderedStringMap Dns::initialNameserverPolicy()
{
    return {
        {QStringLiteral("www.baidu.com"), QStringLiteral("114.114.114.114")},
        {QStringLiteral("+.internal.crop.com"), QStringLiteral("10.0.0.1")},
        {QStringLiteral("geosite:cn"), primaryDoh()},
    };
}

QStringList Dns::initialNameserver()
{
    return {primaryDoh(), QStringLiteral("https://dns.alidns.com/dns-query")};
}

QStringList Dns::initialFallback()
{
    return {QStringLiteral("tls://8.8.4.4"), QStringLiteral("tls://1.1.1.1")};
}

QStringList Dns::initialProxyServerNameserver()
{
    return {primaryDoh()};
}

Dns Dns::safeDnsFromJson(const QJsonObject &object)
{
    try {
        return fromJson(object);
    } catch (const json::JsonError &) {
        // Fields read before the failure are dropped too, so one bad key never leaves a half-read
        // record.
        return Dns();
    }
}

Dns Dns::withOrderFrom(const yaml::Node &written) const
{
    const yaml::Node *policy = written.map() ? written.map()->find(QStringLiteral("nameserver-policy")) : nullptr;
    if (!policy || !policy->map()) return *this;
    // Only the keys of the written map are passed on, so the policy values stay those of this
    // record.
    return with(&Dns::nameserverPolicy, nameserverPolicy.orderedLike(policy->map()->keys()));
}

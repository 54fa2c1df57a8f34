/*
 * Holds the user's core configuration as value records, each built from one list that gives its
 * fields, JSON keys and defaults together. ClashConfig nests the Tun, Dns and GeoXUrl sections by
 * value and carries the proxy groups and rules beside the ports and modes. Changes are made by
 * copy: with() yields a new record, and withTun and withDns lift a changed section into a new
 * whole configuration. Hand-written readers step in where a section may fall back to its defaults
 * or a spelling has to be translated.
 */
#pragma once
// The part of the core's configuration the user owns, under the core's own
// keys ("mixed-port", "allow-lan", ...).

#include "enum/enums.h"
#include "models/dns.h"
#include "models/record_support.h"

// What the user chose is not quite what the core gets, since getRealTun overrides two fields. A
// stored autoRoute of false with one routeAddress entry goes out as true with an empty list; the
// stored record keeps both as they were.
struct Tun {
// A row gives type, member, JSON key and default. The key is what written documents contain, so
// changing it cuts off the values saved under the old one. No argument may hold a bare comma: the
// preprocessor splits there even inside braces, so {a, b} would arrive as two arguments. A call
// returning the list, or an alias for a type such as a map, avoids that.
#define DOVRIN_TUN_FIELDS(F)                                                     \
    F(bool, enable, "enable", false)                                             \
    F(QString, device, "device", QStringLiteral("DovrinVPN"))                    \
    F(bool, autoRoute, "auto-route", false)                                      \
    F(TunStack, stack, "stack", TunStack::mixed)                                 \
    F(QStringList, dnsHijack, "dns-hijack", {QStringLiteral("any:53")})          \
    F(QStringList, routeAddress, "route-address", {})
    // The fromJson and with() used on Tun come from this expansion, so the field list may be
    // undefined only after it.
    DOVRIN_RECORD(Tun, DOVRIN_TUN_FIELDS)
    DOVRIN_FIELD_ORDER(Tun, DOVRIN_TUN_FIELDS)
#undef DOVRIN_TUN_FIELDS

    // The default Tun as a whole when value is null or any key of it cannot
    // be read.
    static Tun safeFormJson(const QJsonValue &value);
};

// The TUN section the core receives: routes always set up automatically,
// with no route list of its own, whatever the route mode.
Tun getRealTun(const Tun &tun, RouteMode routeMode);

struct GeoXUrl {
#define DOVRIN_GEOX_URL_FIELDS(F)                                                \
    F(QString, mmdb, "mmdb", (GeoXUrl::releaseFile("geoip.metadb")))             \
    F(QString, asn, "asn", (GeoXUrl::releaseFile("GeoLite2-ASN.mmdb")))          \
    F(QString, geoip, "geoip", (GeoXUrl::releaseFile("geoip.dat")))              \
    F(QString, geosite, "geosite", (GeoXUrl::releaseFile("geosite.dat")))
    DOVRIN_RECORD(GeoXUrl, DOVRIN_GEOX_URL_FIELDS)
    DOVRIN_FIELD_ORDER(GeoXUrl, DOVRIN_GEOX_URL_FIELDS)
#undef DOVRIN_GEOX_URL_FIELDS

    static GeoXUrl safeFormJson(const QJsonValue &value);
    // The download address of a file of the latest geo-data release.
    static QString releaseFile(const char *fileName);
};

// A proxy group as a profile describes it. Most settings are optional so that a missing key stays
// distinct from a set one: lazy as none is not the same as lazy false. expectedStatus stays a raw
// JSON value, so a number and a text both keep their type.
struct ProxyGroup {
#define DOVRIN_PROXY_GROUP_FIELDS(F)                                                   \
    F(QString, name, "name", {})                                                       \
    F(GroupType, type, "type", GroupType::Selector)                                    \
    F(std::optional<QStringList>, proxies, "proxies", std::nullopt)                    \
    F(std::optional<QStringList>, use, "use", std::nullopt)                            \
    F(std::optional<int>, interval, "interval", std::nullopt)                          \
    F(std::optional<bool>, lazy, "lazy", std::nullopt)                                 \
    F(std::optional<QString>, url, "url", std::nullopt)                                \
    F(std::optional<int>, timeout, "timeout", std::nullopt)                            \
    F(std::optional<int>, maxFailedTimes, "max-failed-times", std::nullopt)            \
    F(std::optional<QString>, filter, "filter", std::nullopt)                          \
    F(std::optional<QString>, excludeFilter, "expected-filter", std::nullopt)          \
    F(std::optional<QString>, excludeType, "exclude-type", std::nullopt)               \
    F(QJsonValue, expectedStatus, "expected-status", {})                               \
    F(std::optional<bool>, hidden, "hidden", std::nullopt)                             \
    F(std::optional<QString>, icon, "icon", std::nullopt)
    // The reader and writer are written by hand below because type needs translating in both
    // directions. Both expand the field list again, so it stays defined until the end of the
    // struct.
    DOVRIN_VALUE(ProxyGroup, DOVRIN_PROXY_GROUP_FIELDS)
    DOVRIN_FIELD_ORDER(ProxyGroup, DOVRIN_PROXY_GROUP_FIELDS)

    // "type" is the profile's spelling ("select", "url-test", ...), not the
    // stored enumeration name.
    static ProxyGroup fromJson(const QJsonObject &o);
    QJsonObject toJson() const
    {
        QJsonObject o;
        // This writes type along with the other fields; the insert must come after it, as it
        // replaces that value with the profile's spelling.
        DOVRIN_PROXY_GROUP_FIELDS(DOVRIN_FIELD_WRITE_)
        o.insert(QStringLiteral("type"), profileGroupTypeName(type));
        return o;
    }

private:
    // Expects type as the stored enumeration name, so it is to be called only through fromJson,
    // which has made the swap by then.
    static ProxyGroup fromJsonStrict(const QJsonObject &o)
    {
        ProxyGroup r;
        DOVRIN_PROXY_GROUP_FIELDS(DOVRIN_FIELD_READ_)
        return r;
    }
#undef DOVRIN_PROXY_GROUP_FIELDS
};

using ProxyGroups = QList<ProxyGroup>;

struct ClashConfig {
// The three nested sections are listed like the other fields, though fromJson has already taken
// their keys out when the generated reader runs. Another section that should fall back by itself
// needs the same treatment there, or one bad key in it can fail the whole configuration.
#define DOVRIN_CLASH_CONFIG_FIELDS(F)                                                        \
    F(int, mixedPort, "mixed-port", 7892)                                                    \
    F(int, socksPort, "socks-port", 0)                                                       \
    F(int, port, "port", 0)                                                                  \
    F(int, redirPort, "redir-port", 0)                                                       \
    F(int, tproxyPort, "tproxy-port", 0)                                                     \
    F(Mode, mode, "mode", Mode::rule)                                                        \
    F(bool, allowLan, "allow-lan", false)                                                    \
    F(LogLevel, logLevel, "log-level", LogLevel::error)                                      \
    F(bool, ipv6, "ipv6", true)                                                              \
    F(FindProcessMode, findProcessMode, "find-process-mode", FindProcessMode::always)        \
    F(int, keepAliveInterval, "keep-alive-interval", 30)                                     \
    F(bool, unifiedDelay, "unified-delay", true)                                             \
    F(bool, tcpConcurrent, "tcp-concurrent", true)                                           \
    F(Tun, tun, "tun", {})                                                                   \
    F(Dns, dns, "dns", {})                                                                   \
    F(GeoXUrl, geoXUrl, "geox-url", {})                                                      \
    F(GeodataLoader, geodataLoader, "geodata-loader", GeodataLoader::memconservative)        \
    F(ProxyGroups, proxyGroups, "proxy-groups", {})                                          \
    F(QStringList, rule, "rule", {})                                                         \
    F(std::optional<QString>, globalUa, "global-ua", std::nullopt)                           \
    F(ExternalControllerStatus, externalController, "external-controller",                   \
      ExternalControllerStatus::close)                                                       \
    F(StringMap, hosts, "hosts", {})
    // This variant leaves the body of fromJson to the .cpp file and supplies fromJsonStrict, which
    // that body calls.
    DOVRIN_RECORD_CUSTOM_READER(ClashConfig, DOVRIN_CLASH_CONFIG_FIELDS)
    DOVRIN_FIELD_ORDER(ClashConfig, DOVRIN_CLASH_CONFIG_FIELDS)
#undef DOVRIN_CLASH_CONFIG_FIELDS

    // Its ordered maps back in the order of the document (see Dns).
    [[nodiscard]] ClashConfig withOrderFrom(const yaml::Node &written) const;

    // Copy-with on the nested sections, giving the whole configuration.
    template <class M, class V>
    [[nodiscard]] ClashConfig withTun(M Tun::*member, V &&value) const
    {
        // withTun(&Tun::enable, true) gives a copy that differs in tun.enable alone; this object
        // is unchanged, so the result has to be kept.
        return with(&ClashConfig::tun, tun.with(member, std::forward<V>(value)));
    }
    // Several changes must be chained, each on the result of the one before: two separate calls on
    // the same object give two copies, each lacking the other's change.
    template <class M, class V>
    [[nodiscard]] ClashConfig withDns(M Dns::*member, V &&value) const
    {
        return with(&ClashConfig::dns, dns.with(member, std::forward<V>(value)));
    }
};

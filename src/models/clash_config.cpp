/*
 * Reads the nested configuration sections from JSON and derives changed copies of them.
 * ClashConfig::fromJson cuts tun, dns and geox-url out, lets the generated reader take the
 * remaining keys, then puts each section through its own reader. A bad key inside tun or geox-url
 * therefore costs that section alone, while a section that is not an object fails the whole read.
 */
#include "models/clash_config.h"

#include "common/yaml_writer.h"

namespace {

// Takes key out of o so the generated reader leaves it alone; none when it
// is absent or null, a type error when it is not an object.
std::optional<QJsonObject> takeSection(QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.take(key);
    if (v.isNull() || v.isUndefined()) return std::nullopt;
    if (!v.isObject()) json::typeMismatch(v, "Map<String, dynamic>");
    return v.toObject();
}

} // namespace

Tun Tun::safeFormJson(const QJsonValue &value)
{
    if (!value.isObject()) return Tun();
    try {
        return fromJson(value.toObject());
    } catch (const json::JsonError &) {
        return Tun();
    }
}

Tun getRealTun(const Tun &tun, RouteMode)
{
    return tun.with(&Tun::autoRoute, true).with(&Tun::routeAddress, QStringList());
}

QString GeoXUrl::releaseFile(const char *fileName)
{
    return QStringLiteral("https://github.com/MetaCubeX/meta-rules-dat/releases/latest/download/") +
           QLatin1String(fileName);
}

// One unreadable address gives up the other three as well: the result is the whole default set.
GeoXUrl GeoXUrl::safeFormJson(const QJsonValue &value)
{
    if (!value.isObject()) return GeoXUrl();
    try {
        return fromJson(value.toObject());
    } catch (const json::JsonError &) {
        return GeoXUrl();
    }
}

ProxyGroup ProxyGroup::fromJson(const QJsonObject &in)
{
    json::requireKey(in, QStringLiteral("name"), "String");
    json::requireKey(in, QStringLiteral("type"), "String");
    const QString typeText = json::read<QString>(in.value(QStringLiteral("type")));
    const std::optional<GroupType> groupType = parseProfileGroupType(typeText);
    if (!groupType) throw json::JsonError(QStringLiteral("UnimplementedError: group type ") + typeText);
    QJsonObject o = in;
    // The generated reader wants the stored enumeration name, so the profile's spelling is swapped
    // in a copy before it runs.
    o.insert(QStringLiteral("type"), enums::stored(*groupType));
    return fromJsonStrict(o);
}

ClashConfig ClashConfig::fromJson(const QJsonObject &in)
{
    QJsonObject o = in;
    const auto tunSection = takeSection(o, QStringLiteral("tun"));
    const auto dnsSection = takeSection(o, QStringLiteral("dns"));
    const auto geoSection = takeSection(o, QStringLiteral("geox-url"));

    // An unknown find-process mode is not worth failing the settings for.
    const QJsonValue findProcess = o.value(QStringLiteral("find-process-mode"));
    // Only unknown text is dropped; a value of another type stays in and goes to the strict
    // reader.
    if (findProcess.isString() && !enums::fromStored<FindProcessMode>(findProcess.toString()))
        o.remove(QStringLiteral("find-process-mode"));

    ClashConfig r = fromJsonStrict(o);
    // A section that was absent or null is skipped here and keeps its default.
    if (tunSection) r.tun = Tun::safeFormJson(*tunSection);
    if (dnsSection) r.dns = Dns::safeDnsFromJson(*dnsSection);
    if (geoSection) r.geoXUrl = GeoXUrl::safeFormJson(*geoSection);
    return r;
}

ClashConfig ClashConfig::withOrderFrom(const yaml::Node &written) const
{
    // map() is null when the document is not a map; without a dns section the configuration comes
    // back unchanged.
    const yaml::Node *section = written.map() ? written.map()->find(QStringLiteral("dns")) : nullptr;
    if (!section) return *this;
    return with(&ClashConfig::dns, dns.withOrderFrom(*section));
}

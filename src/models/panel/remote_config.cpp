/*
 * Turns the JSON of the remote configuration and of the more-links document into records. The
 * readers start from a default-constructed record and assign it key by key, through required,
 * optional or the bool-to-int converter. The outer records name the inner ones as list element
 * types, so a configuration holds carousel entries and a group holds links.
 */
#include "models/panel/remote_config.h"

#include "models/bool_to_int.h"

using paneljson::optional;
using paneljson::required;

Carousel Carousel::fromJson(const QJsonObject &o)
{
    Carousel r;
    r.carouselimages = required<QString>(o, "Carouselimages");
    r.carouseladdress = required<QString>(o, "Carouseladdress");
    return r;
}

RemoteConfig RemoteConfig::fromJson(const QJsonObject &o)
{
    RemoteConfig r;
    r.authentication = required<QString>(o, "Authentication");
    r.hostSource = required<QString>(o, "host_source");
    r.customer = required<QString>(o, "Customer");
    r.crisp = required<QString>(o, "crisp");
    r.inviteLink = required<QString>(o, "InviteLink");
    r.updateUrl = required<QString>(o, "UpdateUrl");
    r.notice = BoolToIntConverter::fromJson(o.value(QLatin1String("notice")));
    r.exchange = BoolToIntConverter::fromJson(o.value(QLatin1String("exchange")));
    r.trafficDetails = BoolToIntConverter::fromJson(o.value(QLatin1String("TrafficDetails")));
    r.onlineTicket = BoolToIntConverter::fromJson(o.value(QLatin1String("OnlineTicket")));
    // A missing key comes back as undefined and is treated like null. Both {} and
    // {"KnowledgeCenter": null} give 1, while another value goes through the converter.
    const QJsonValue knowledge = o.value(QLatin1String("KnowledgeCenter"));
    r.knowledgeCenter = knowledge.isNull() || knowledge.isUndefined() ? 1 : BoolToIntConverter::fromJson(knowledge);
    r.hosts = required<QStringList>(o, "hosts");
    r.carousel = required<QList<Carousel>>(o, "Carousel");
    // Unlike hosts, these two keys have a fallback, an empty list and an empty string.
    r.campusHosts = optional<QStringList>(o, "campusHosts", {});
    r.more = optional<QString>(o, "More", {});
    return r;
}

MoreLink MoreLink::fromJson(const QJsonObject &o)
{
    MoreLink r;
    r.text = required<QString>(o, "text");
    r.icon = required<QString>(o, "icon");
    r.link = required<QString>(o, "link");
    // Without the key, a link does not ask for a connection.
    r.needConnected = optional<bool>(o, "needConnected", false);
    return r;
}

MoreLinkGroup MoreLinkGroup::fromJson(const QJsonObject &o)
{
    MoreLinkGroup r;
    r.name = required<QString>(o, "name");
    r.list = required<QList<MoreLink>>(o, "list");
    return r;
}

MoreLinkConfig MoreLinkConfig::fromJson(const QJsonObject &o)
{
    MoreLinkConfig r;
    r.groups = required<QList<MoreLinkGroup>>(o, "groups");
    return r;
}

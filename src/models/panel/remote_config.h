/*
 * Declares the records as field lists, where an entry gives the type, the member, the JSON key and
 * the default. A list is handed to the record macro and undefined straight after, so its name
 * stays local to the struct. The fromJson readers are written by hand and name the keys again, so
 * a field added, renamed or given a new default here has to be changed in its reader too.
 */
#pragma once
// The remote configuration that tells the application where the panel is
// and which features it offers, and the more-links document. Keys are the
// service's own, mixed in style, read exactly as written.

#include "models/panel/panel_json.h"

struct Carousel {
#define CAROUSEL_FIELDS(F)                                \
    F(QString, carouselimages, "Carouselimages", {})      \
    F(QString, carouseladdress, "Carouseladdress", {})
    DOVRIN_RECORD_CUSTOM_READER(Carousel, CAROUSEL_FIELDS)
#undef CAROUSEL_FIELDS
};

struct RemoteConfig {
// The switches are integers rather than bools, because their reader passes them through the
// bool-to-int converter. knowledgeCenter is the one that defaults to 1, and the reader repeats
// that 1 for a missing or null key.
#define REMOTE_CONFIG_FIELDS(F)                             \
    F(QString, authentication, "Authentication", {})        \
    F(QString, hostSource, "host_source", {})               \
    F(QString, customer, "Customer", {})                    \
    F(QString, crisp, "crisp", {})                          \
    F(QString, inviteLink, "InviteLink", {})                \
    F(QString, updateUrl, "UpdateUrl", {})                  \
    F(qint64, notice, "notice", 0)                          \
    F(qint64, exchange, "exchange", 0)                      \
    F(qint64, trafficDetails, "TrafficDetails", 0)          \
    F(qint64, onlineTicket, "OnlineTicket", 0)              \
    F(qint64, knowledgeCenter, "KnowledgeCenter", 1)        \
    F(QStringList, hosts, "hosts", {})                      \
    F(QList<Carousel>, carousel, "Carousel", {})            \
    F(QStringList, campusHosts, "campusHosts", {})          \
    F(QString, more, "More", {})
    DOVRIN_RECORD_CUSTOM_READER(RemoteConfig, REMOTE_CONFIG_FIELDS)
#undef REMOTE_CONFIG_FIELDS
};

struct MoreLink {
#define MORE_LINK_FIELDS(F)                          \
    F(QString, text, "text", {})                     \
    F(QString, icon, "icon", {})                     \
    F(QString, link, "link", {})                     \
    F(bool, needConnected, "needConnected", false)
    DOVRIN_RECORD_CUSTOM_READER(MoreLink, MORE_LINK_FIELDS)
#undef MORE_LINK_FIELDS
};

struct MoreLinkGroup {
#define MORE_LINK_GROUP_FIELDS(F)     \
    F(QString, name, "name", {})      \
    F(QList<MoreLink>, list, "list", {})
    DOVRIN_RECORD_CUSTOM_READER(MoreLinkGroup, MORE_LINK_GROUP_FIELDS)
#undef MORE_LINK_GROUP_FIELDS
};

// Top of the more-links document: groups hold a name and a list, and the list holds the links.
struct MoreLinkConfig {
#define MORE_LINK_CONFIG_FIELDS(F) F(QList<MoreLinkGroup>, groups, "groups", {})
    DOVRIN_RECORD_CUSTOM_READER(MoreLinkConfig, MORE_LINK_CONFIG_FIELDS)
#undef MORE_LINK_CONFIG_FIELDS
};

#pragma once
// Every outside address the panel client starts from, in one place. The
// defaults are the production values; packagers can replace them at build
// time and tests point them at the loopback stand-in.

#include <QString>
#include <QStringList>

#ifndef DOVRIN_CONFIG_FILE_URL
#define DOVRIN_CONFIG_FILE_URL "https://app.dovrinvpn.com/ConFigOss.json"
#endif
#ifndef DOVRIN_CONFIG_DNS_NAME
#define DOVRIN_CONFIG_DNS_NAME "config.dovrinvpn.com"
#endif
#ifndef DOVRIN_UPDATE_DNS_NAME
#define DOVRIN_UPDATE_DNS_NAME "update.dovrinvpn.com"
#endif

struct PanelSettings {
    // Sources of the remote configuration, raced against each other: an
    // http(s) address is a file, anything else a DNS name with TXT records.
    QStringList configSources{QStringLiteral(DOVRIN_CONFIG_FILE_URL), QStringLiteral(DOVRIN_CONFIG_DNS_NAME)};
    // Public DNS-over-HTTPS resolvers with a JSON interface.
    QString aliDnsHost = QStringLiteral("https://dns.alidns.com");
    QString cloudflareDnsHost = QStringLiteral("https://cloudflare-dns.com");
    QString googleDnsHost = QStringLiteral("https://dns.google");
    // Also raced for the A lookups of campus-network mode.
    QString tencentDnsHost = QStringLiteral("https://doh.pub");
    // Where the update manifest is looked up when no remote configuration
    // names one.
    QString updateSource = QStringLiteral(DOVRIN_UPDATE_DNS_NAME);
    // The Crisp chat's embed page; the website id goes in its query.
    QString crispEmbedBase = QStringLiteral("https://go.crisp.chat/chat/embed/");
    // The service name under which the credential store keeps our entries.
    QString credentialService = QStringLiteral("DovrinVPN");
};

// The process-wide settings; read at the moment of each request.
PanelSettings &panelSettings();

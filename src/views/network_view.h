#pragma once
// The network settings rows: system proxy and its bypass list, TUN and its
// stack, and the two VPN switches that only the VPN quick switch shows.

#include "views/setting_row.h"

WatchedRow *buildSystemProxyItem();
WatchedRow *buildBypassDomainItem();
WatchedRow *buildTunItem();
WatchedRow *buildTunStackItem();
WatchedRow *buildVpnItem();
WatchedRow *buildVpnSystemProxyItem();

// The network settings page body: "System" then "Options".
SettingsListView *buildNetworkListView();

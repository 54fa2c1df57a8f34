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

// What every TUN switch shows: on only while TUN is wanted and in effect,
// so a refused, failed or pending authorisation never reads as on.
bool tunSwitchValue();
// `changed` runs when that value changes, until `context` goes.
void watchTunSwitch(QObject *context, std::function<void()> changed);
// A TUN switch moved: through the controller, which asks for the password
// when TUN is turned on and the core lacks the rights.
void turnTun(bool on);

// The network settings page body: "System" then "Options".
SettingsListView *buildNetworkListView();

#pragma once
// The advanced configuration page: the network settings, the DNS settings,
// the added rules and the override scripts, each on a page of its own.

#include <QWidget>

// The network page: title and the "System" and "Options" sections.
QWidget *buildNetworkPage();
// The four entries, named NetworkItem, DnsItem, AddedRulesItem, ScriptItem.
QWidget *buildAdvancedConfigView();

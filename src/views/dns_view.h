#pragma once
// The DNS settings: the override switch and the rows of the DNS section the
// system writes into the core's configuration, with its fallback filter.

#include <QWidget>

class SettingsListView;

// The page body: OverrideItem, then the "Options" and "Fallback filter"
// sections. Each row is named after its item (StatusItem, ListenItem, ...).
SettingsListView *buildDnsListView();

// The page: title "DNS", the body, and Reset, which after a confirmation
// puts the default DNS section back (the override switch stays).
QWidget *buildDnsPage();

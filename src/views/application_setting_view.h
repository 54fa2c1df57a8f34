#pragma once
// The application page: eight switches, each over one field of the
// application settings.

#include <QList>
#include <QWidget>

// MinimizeItem, AutoLaunchItem, SilentLaunchItem, AutoRunItem,
// AnimateTabItem, CloseConnectionsItem, UsageItem, AutoCheckUpdateItem.
QList<QWidget *> applicationItems();
QWidget *buildApplicationSettingView();

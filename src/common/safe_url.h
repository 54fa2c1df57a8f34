#pragma once
// Addresses that come from outside (panel, remote configuration, profiles,
// rich content) are opened only for http, https and mailto; anything else is
// logged and ignored, so a crafted "file:" or custom-scheme link can never
// start a program.

#include <QUrl>
#include <functional>

bool isOpenableUrl(const QUrl &url);

// Opens the address in the desktop's browser or mail program when its scheme
// is allowed; returns whether it was handed on.
bool openOutsideUrl(const QUrl &url);

// Tests record instead of opening a browser. An empty function restores the
// desktop opener.
void setOutsideUrlOpener(std::function<bool(const QUrl &)> opener);

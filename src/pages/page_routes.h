#pragma once
// How pages open the root view's named routes without knowing it. The root
// view installs the opener; tests install a recording one.
//
// The road from the sign-in pages into the application is enterHome: it
// replaces every page by whatever the route "/home" builds, so the sign-in
// pages plug into the home page as it is.

#include <QString>
#include <functional>

class QWidget;

namespace pageroutes {

// Opens a route: "/", "/login" and "/home" replace every page, the others
// are pushed above the current one. False for an unknown route.
using Opener = std::function<bool(QWidget *context, const QString &route)>;
void setOpener(Opener opener);
bool open(QWidget *context, const QString &route);

// The page a route builds, without opening it: the settings pages open some
// routes in a side sheet. The root view installs the builder; without one,
// or for an unknown route, a page showing the route's name.
using Builder = std::function<QWidget *(const QString &route)>;
void setBuilder(Builder builder);
QWidget *build(const QString &route);

// Replaces every page by the home page. With announce, the login-success
// notifier flips once the home page is on screen, so the home view loads
// the subscription again.
void enterHome(QWidget *context, bool announce);

} // namespace pageroutes

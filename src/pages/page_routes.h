#pragma once
// How pages open the root view's named routes without knowing it. The root
// view installs the opener and the builder; tests install recording ones.
//
// The road from the sign-in pages into the application is enterHome: it
// replaces every page by whatever the route "/home" builds, so the sign-in
// pages plug into the home page as it is.
//
// Pages that come with their own issue are reached by name only: a page
// opens "/orders" or "/settings" and gets whatever the root view's route
// table builds for it, a placeholder while it builds nothing.

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;
class RouteResult;

namespace pageroutes {

// Routes the account page reaches, and the arguments they take.
inline const QString kOrders = QStringLiteral("/orders");
inline const QString kInvite = QStringLiteral("/invite");
inline const QString kChangePassword = QStringLiteral("/change_password");
inline const QString kSettings = QStringLiteral("/tools");
// The chat pages: "user" (UserInfo) and "subscribe" (SubscribeInfo) when
// the caller has them; Chatwoot also "baseUrl" and "websiteToken",
// SaleSmartly "address".
inline const QString kChatCrisp = QStringLiteral("/chat/crisp");
inline const QString kChatChatwoot = QStringLiteral("/chat/chatwoot");
inline const QString kChatSalesmartly = QStringLiteral("/chat/salesmartly");

// Opens a route: "/", "/login" and "/home" replace every page, the others
// are pushed above the current one. False for an unknown route.
using Opener = std::function<bool(QWidget *context, const QString &route)>;
using ArgsOpener = std::function<bool(QWidget *context, const QString &route, const QVariantMap &args)>;
void setOpener(Opener opener);
void setOpener(ArgsOpener opener);
bool open(QWidget *context, const QString &route, const QVariantMap &args = {});

// Builds the page of a route without showing it; nullptr when the route
// builds nothing (yet).
using Builder = std::function<QWidget *(const QString &route, const QVariantMap &args)>;
void setBuilder(Builder builder);
QWidget *build(const QString &route, const QVariantMap &args = {});
// The page of a route, or a placeholder titled with it while the route
// builds nothing: for hubs that list pages of other issues.
QWidget *buildOrPlaceholder(const QString &route);

// A page that a sheet's refresh action can reload: the refresh completes
// when the page has loaded again.
class Refreshable {
public:
    virtual ~Refreshable() = default;
    virtual QCoro::Task<> refresh() = 0;
};

// Opens a route's page beside the current one: a side sheet at most
// maxWidth wide on wide windows, a full page on narrow ones. With `framed`
// the page sits in a frame titled `title` (and, for a Refreshable page with
// refreshAction, a refresh action); a route that builds nothing shows a
// placeholder in such a frame.
struct SheetOptions {
    int maxWidth = 450;
    QString title;
    bool framed = false;
    bool refreshAction = false;
};
RouteResult openSheet(QWidget *context, const QString &route, const QVariantMap &args, SheetOptions options);

// Replaces every page by the home page. With announce, the login-success
// notifier flips once the home page is on screen, so the home view loads
// the subscription again.
void enterHome(QWidget *context, bool announce);

} // namespace pageroutes

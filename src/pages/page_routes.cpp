/*
 * Keeps two process-wide hooks, one that opens a route and one that builds its page, so pages can
 * reach each other by route name alone. open() forwards to the first hook; build() asks the
 * second, and buildOrPlaceholder() and openSheet() put a placeholder where it yields nothing. Both
 * hooks start empty and have to be set before routes lead anywhere; until then open() logs and
 * returns false.
 */
#include "pages/page_routes.h"

#include <QCoreApplication>
#include <QTimer>

#include "common/common_print.h"
#include "manager/navigation.h"
#include "manager/shell_box.h"
#include "providers/account.h"
#include "widgets/refresh_action.h"
#include "widgets/scaffold.h"
#include "widgets/sheets.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"

namespace pageroutes {

namespace {
ArgsOpener &opener()
{
    static ArgsOpener o;
    return o;
}

Builder &builder()
{
    static Builder b;
    return b;
}
} // namespace

void setOpener(Opener o)
{
    // An empty function must not be wrapped: the lambda around it would make opener() non-empty,
    // so open() would pass its check and the call would throw std::bad_function_call.
    if (!o) {
        opener() = nullptr;
        return;
    }
    opener() = [o = std::move(o)](QWidget *context, const QString &route, const QVariantMap &) {
        return o(context, route);
    };
}

void setOpener(ArgsOpener o)
{
    opener() = std::move(o);
}

bool open(QWidget *context, const QString &route, const QVariantMap &args)
{
    if (!opener()) {
        commonPrint().log(QStringLiteral("no route opener for ") + route);
        return false;
    }
    return opener()(context, route, args);
}

void setBuilder(Builder b)
{
    builder() = std::move(b);
}

QWidget *build(const QString &route, const QVariantMap &args)
{
    return builder() ? builder()(route, args) : nullptr;
}

QWidget *buildOrPlaceholder(const QString &route)
{
    if (QWidget *page = build(route)) return page;
    return new PlaceholderPage(route);
}

RouteResult openSheet(QWidget *context, const QString &route, const QVariantMap &args, SheetOptions options)
{
    auto make = [route, args, options](QWidget *, SheetType) -> QWidget * {
        QWidget *page = build(route, args);
        // Settled before the placeholder replaces a null page; the other way round, !page would
        // never hold and a missing page would show without its frame.
        const bool framed = options.framed || !page;
        if (!page) page = new PlaceholderPage(options.title);
        if (!framed) return page;
        CommonScaffold::Config config;
        config.title = l10n::fixedText(options.title);
        if (options.refreshAction) {
            if (auto *refreshable = dynamic_cast<Refreshable *>(page))
                config.actions << new RefreshAction(
                    RefreshAction::whileAlive(page, [refreshable] { return refreshable->refresh(); }));
        }
        return new CommonScaffold(page, config);
    };
    ExtendProps props;
    props.maxWidth = options.maxWidth;
    props.blur = true;
    return showExtend(context, make, props);
}

void enterHome(QWidget *context, bool announce)
{
    open(context, QStringLiteral("/home"));
    if (!announce) return;
    // After the next frame; the sign-in page is gone by then, the
    // notifier is process-wide.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [] { loginSuccessNotifierProvider.notifier().notifyLoginSuccess(); });
}

} // namespace pageroutes

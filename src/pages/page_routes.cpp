#include "pages/page_routes.h"

#include <QCoreApplication>
#include <QTimer>

#include "common/common_print.h"
#include "manager/navigation.h"
#include "providers/account.h"

namespace pageroutes {

namespace {
Opener &opener()
{
    static Opener o;
    return o;
}
Builder &builder()
{
    static Builder b;
    return b;
}
} // namespace

void setBuilder(Builder b)
{
    builder() = std::move(b);
}

QWidget *build(const QString &route)
{
    if (builder())
        if (QWidget *page = builder()(route)) return page;
    return new PlaceholderPage(route);
}

void setOpener(Opener o)
{
    opener() = std::move(o);
}

bool open(QWidget *context, const QString &route)
{
    if (!opener()) {
        commonPrint().log(QStringLiteral("no route opener for ") + route);
        return false;
    }
    return opener()(context, route);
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

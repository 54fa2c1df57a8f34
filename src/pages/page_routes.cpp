#include "pages/page_routes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>

#include "common/common_print.h"
#include "manager/navigation.h"
#include "manager/shell_box.h"
#include "providers/account.h"
#include "widgets/animated_boxes.h"
#include "widgets/buttons.h"
#include "widgets/scaffold.h"
#include "widgets/sheets.h"
#include "l10n/app_localizations.h"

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

// The refresh action of a sheet: an icon, or a spinner (and disabled)
// while the page reloads, so a second press finds it disabled.
class SheetRefreshAction : public QWidget {
public:
    SheetRefreshAction(Refreshable *page, QWidget *pageWidget) : m_page(page), m_pageWidget(pageWidget)
    {
        auto *stack = new QStackedLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        m_button = new IconButton(IconGlyph::refresh);
        m_button->setAccessibleName(appLocalizations().refresh());
        m_button->setToolTip(appLocalizations().refresh());
        auto *busy = new QWidget;
        auto *spinner = new CommonCircleLoading(busy);
        spinner->setFixedSize(20, 20);
        spinner->move(10, 10);
        stack->addWidget(m_button);
        stack->addWidget(busy);
        m_stack = stack;
        setFixedSize(m_button->sizeHint());
        connect(m_button, &QAbstractButton::clicked, this, [this] { detachTask(run()); });
    }
    IconButton *button() const { return m_button; }

private:
    QCoro::Task<> run()
    {
        if (!m_button->isEnabled()) co_return;
        QPointer<SheetRefreshAction> self(this);
        m_button->setEnabled(false);
        m_stack->setCurrentIndex(1);
        if (m_pageWidget) co_await m_page->refresh();
        if (!self) co_return;
        m_stack->setCurrentIndex(0);
        m_button->setEnabled(true);
    }

    Refreshable *m_page;
    QPointer<QWidget> m_pageWidget;
    IconButton *m_button;
    QStackedLayout *m_stack;
};
} // namespace

void setOpener(Opener o)
{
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
        const bool framed = options.framed || !page;
        if (!page) page = new PlaceholderPage(options.title);
        if (!framed) return page;
        CommonScaffold::Config config;
        config.title = options.title;
        if (options.refreshAction) {
            if (auto *refreshable = dynamic_cast<Refreshable *>(page))
                config.actions << new SheetRefreshAction(refreshable, page);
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

/*
 * Maps route names to support pages and opens them. open() checks the name, then gives
 * showExtend() a builder that calls build() with the presentation it is handed.
 * registerSupportPages() installs factories for the notice centre and the more-links page
 * directly, so those two bypass the route names.
 */
#include "pages/support/support_routes.h"

#include "manager/navigation.h"
#include "pages/support/knowledge_pages.h"
#include "pages/support/more_page.h"
#include "pages/support/notice_page.h"
#include "pages/support/ticket_pages.h"
#include "pages/support/traffic_detail_page.h"
#include "views/dashboard/dashboard_view.h"
#include "widgets/sheets.h"

namespace supportroutes {

// A new route needs an entry here and a branch in build(): listed alone, it would pass the check
// in open() and yield no page.
const QStringList &routes()
{
    static const QStringList list{kTicketList, kKnowledgeCenter, kTrafficDetail, kNoticeCenter};
    return list;
}

bool isSupportRoute(const QString &route)
{
    return routes().contains(route);
}

// The page is created without a parent; whoever receives it takes it over.
QWidget *build(const QString &route, SheetType type)
{
    if (route == kTicketList) return new TicketListPage(type);
    if (route == kKnowledgeCenter) return knowledgeCenterSheet(type);
    if (route == kTrafficDetail) return new TrafficDetailPage(type);
    if (route == kNoticeCenter) return new NoticePage(type);
    return nullptr;
}

bool open(QWidget *context, const QString &route)
{
    if (!isSupportRoute(route) || !context) return false;
    // The notice centre is narrower than the account page's entries.
    const int maxWidth = route == kNoticeCenter ? 400 : 450;
    showExtend(context, [route](QWidget *, SheetType type) { return build(route, type); }, ExtendProps{maxWidth, true});
    return true;
}

void registerSupportPages()
{
    DashboardView::setNoticePage([](SheetType type) { return new NoticePage(type); });
    Navigation::setPageBuilder(PageLabel::more, [] { return new MorePage; });
}

} // namespace supportroutes

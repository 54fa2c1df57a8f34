#include "pages/home_pages.h"

#include "manager/navigation.h"

// One line per page, e.g.
//   Navigation::setPageBuilder(PageLabel::dashboard, [] { return new DashboardPage; });
// The builder runs each time the page is shown anew: a page whose item
// does not keep it (the dashboard) is built again on every return.
void registerHomePages()
{
}

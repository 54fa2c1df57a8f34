#include "pages/home_pages.h"

#include "fragments/plans_fragment.h"
#include "manager/navigation.h"
#include "pages/account/profile_fragment.h"
#include "pages/home_page.h"
#include "pages/support/support_routes.h"
#include "state.h"
#include "providers/payment.h"
#include "subscription_check.h"
#include "views/dashboard/dashboard_view.h"
#include "views/logs_view.h"
#include "views/resources_view.h"

namespace {

// The subscription check of each home page: after its first frame, forced
// again at every sign-in; it lives and dies with the page.
void startSubscriptionCheck(HomePageView *view)
{
    if (!globalState().hasAppController()) {
        view->setLoading(false);
        return;
    }
    SubscriptionCheck::Hooks hooks = SubscriptionCheck::fromController(*globalState().appController());
    QPointer<HomePageView> page(view);
    hooks.isValid = [page] { return page && page->isValid(); };
    hooks.setLoading = [page](bool on) {
        if (page) page->setLoading(on);
    };
    auto *check = new SubscriptionCheck(std::move(hooks), view);
    check->listenToSignIn();
    // A paid order may have changed the subscription: check it again.
    paymentSuccessNotifierProvider.listen(check, [check](bool) { check->onPaymentSuccess(); });
    check->run(false);
}

} // namespace

// One line per page, e.g.
//   Navigation::setPageBuilder(PageLabel::dashboard, [] { return new DashboardPage; });
// The builder runs each time the page is shown anew: a page whose item
// does not keep it (the dashboard) is built again on every return.
void registerHomePages()
{
    HomePage::setAfterFirstFrame(startSubscriptionCheck);
    Navigation::setPageBuilder(PageLabel::profile, [] { return new ProfileFragment; });
    Navigation::setPageBuilder(PageLabel::dashboard, [] { return new DashboardView; });
    Navigation::setPageBuilder(PageLabel::resources, [] { return buildResourcesView(); });
    Navigation::setPageBuilder(PageLabel::logs, [] { return new LogsView; });
    Navigation::setPageBuilder(PageLabel::plans, [] { return new PlansFragment; });
    // The notice centre behind the dashboard's bell and the more-links page.
    supportroutes::registerSupportPages();
}

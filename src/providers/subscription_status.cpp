#include "providers/subscription_status.h"

#include "l10n/app_localizations.h"

namespace {
// The value outlives its container, which is dropped when unwatched.
std::optional<SubscriptionStatus> &stored()
{
    static std::optional<SubscriptionStatus> s;
    return s;
}

SubscriptionStatus initialStatus()
{
    const QString text = AppLocalizations::current() ? appLocalizations().fetchingNodes()
                                                     : QStringLiteral("Fetching nodes...");
    return SubscriptionStatus::invalid(text);
}
} // namespace

SubscriptionStatus SubscriptionStatusNotifier::build()
{
    if (!stored()) stored() = initialStatus();
    return *stored();
}

void SubscriptionStatusNotifier::onUpdate(const SubscriptionStatus &value)
{
    stored() = value;
}

void resetSubscriptionStatus()
{
    subscriptionStatusProvider.set(initialStatus());
}

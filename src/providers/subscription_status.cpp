/*
 * Backs the subscription status and failure containers with function-local statics. A new
 * container starts from its static in build(), and each accepted change goes back through
 * onUpdate(); a set() with no live container writes the static alone. The failure is kept as step
 * and reason, and becomes a sentence only when text() is called.
 */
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
    // The text is fixed here: a later language change does not retranslate a stored status.
    const QString text = AppLocalizations::current() ? appLocalizations().fetchingNodes()
                                                     : QStringLiteral("Fetching nodes...");
    return SubscriptionStatus::invalid(text);
}
} // namespace

SubscriptionStatus SubscriptionStatusNotifier::build()
{
    // Empty only before the first build or write; a status set earlier without a container is
    // kept.
    if (!stored()) stored() = initialStatus();
    return *stored();
}

void SubscriptionStatusNotifier::onUpdate(const SubscriptionStatus &value)
{
    stored() = value;
}

namespace {
std::optional<SubscriptionFailure> &storedFailure()
{
    static std::optional<SubscriptionFailure> f;
    return f;
}
} // namespace

QString SubscriptionFailure::text() const
{
    const AppLocalizations *l10n = AppLocalizations::current();
    switch (step) {
    case Step::load:
        return l10n ? l10n->subscriptionLoadFailed(reason)
                    : QStringLiteral("The servers of your subscription could not be loaded: ") + reason;
    case Step::update:
        return l10n ? l10n->subscriptionUpdateFailed(reason)
                    : QStringLiteral("The servers of your subscription could not be updated, those loaded before "
                                     "stay in use: ") + reason;
    // Leaves the switch for the shared return below, so every path returns a text.
    case Step::apply:
        break;
    }
    return l10n ? l10n->subscriptionApplyFailed(reason)
                : QStringLiteral("The servers of your subscription could not be handed to the proxy core: ") + reason;
}

std::optional<SubscriptionFailure> SubscriptionFailureNotifier::build()
{
    return storedFailure();
}

void SubscriptionFailureNotifier::onUpdate(const std::optional<SubscriptionFailure> &value)
{
    storedFailure() = value;
}

void resetSubscriptionStatus()
{
    // Set through the providers, because writing the statics directly would leave live containers
    // and their listeners on old values.
    subscriptionStatusProvider.set(initialStatus());
    subscriptionFailureProvider.set(std::nullopt);
}

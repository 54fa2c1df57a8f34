#pragma once
// Whether the user's subscription lets the proxy start, and the text shown
// when it does not. The subscription check, the subscription card and the
// account page write it; the start button and the node card read it.

#include <QString>
#include <optional>

#include "providers/store.h"

struct SubscriptionStatus {
    bool isValid = false;
    std::optional<QString> message;

    static SubscriptionStatus valid() { return SubscriptionStatus{true, std::nullopt}; }
    static SubscriptionStatus invalid(QString message) { return SubscriptionStatus{false, std::move(message)}; }
    bool operator==(const SubscriptionStatus &) const = default;
};

class SubscriptionStatusNotifier : public store::Container<SubscriptionStatus> {
public:
    // Invalid with "Fetching nodes..." until the first check has answered.
    SubscriptionStatus build() override;
    void onUpdate(const SubscriptionStatus &value) override;
};

inline const store::ContainerProvider<SubscriptionStatusNotifier> subscriptionStatusProvider(
    "subscriptionStatusProvider");

// A failure of the subscription check that the user was told about: the
// download (with its store), the apply, or the update of the servers, and
// the reason as it came. The dashboard says it where the start button
// would be while nothing can start.
struct SubscriptionFailure {
    enum class Step { load, update, apply };
    Step step = Step::load;
    QString reason;
    // It failed for want of a working core (none running, or it did not
    // answer): bringing one up is the way on.
    bool forCore = false;

    // In the current language; the reason stays as it came.
    QString text() const;
    bool operator==(const SubscriptionFailure &) const = default;
};

// The last failure the check told in its current run; none from the start
// of each run.
class SubscriptionFailureNotifier : public store::Container<std::optional<SubscriptionFailure>> {
public:
    std::optional<SubscriptionFailure> build() override;
    void onUpdate(const std::optional<SubscriptionFailure> &value) override;
};

inline const store::ContainerProvider<SubscriptionFailureNotifier> subscriptionFailureProvider(
    "subscriptionFailureProvider");

// Back to the initial status and no failure (tests, sign-out).
void resetSubscriptionStatus();

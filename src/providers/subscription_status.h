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

// Back to the initial status (tests, sign-out).
void resetSubscriptionStatus();

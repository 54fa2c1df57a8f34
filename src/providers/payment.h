#pragma once
// The signal that an order was paid (or a gift card redeemed): every change
// of the value is one event; the value itself means nothing. The account
// page, the home view's subscription check and the dashboard's card listen
// and load the subscription again.

#include "providers/store.h"

class PaymentSuccessNotifier : public store::Container<bool> {
public:
    bool build() override;
    void onUpdate(const bool &value) override;
    // Flips the value, so every call notifies exactly once.
    void notifyPaymentSuccess() { set(!state()); }
};

inline const store::ContainerProvider<PaymentSuccessNotifier> paymentSuccessNotifierProvider(
    "paymentSuccessNotifierProvider");

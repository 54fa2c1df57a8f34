#include "providers/payment.h"

namespace {
// Kept outside the container, which is dropped while nothing watches it;
// never reset, not even at sign-out.
bool &paymentFlag()
{
    static bool value = false;
    return value;
}
} // namespace

bool PaymentSuccessNotifier::build()
{
    return paymentFlag();
}

void PaymentSuccessNotifier::onUpdate(const bool &value)
{
    paymentFlag() = value;
}

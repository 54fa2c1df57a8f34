#pragma once
// The signed-in user's panel records, held for the whole process so the
// account page, the home view and the plan pages share one copy, and the
// signal that a sign-in has just completed. The records start empty, are
// emptied at start-up and at sign-out, and hold a record only while someone
// is signed in: an answer that comes after a sign-out is dropped.

#include <optional>
#include <qcoro/qcorotask.h>

#include "models/panel/subscription.h"
#include "providers/store.h"

class UserInfoNotifier : public store::Container<std::optional<UserInfo>> {
public:
    std::optional<UserInfo> build() override;
    void onUpdate(const std::optional<UserInfo> &value) override;
    bool accepts(const std::optional<UserInfo> &value) const override;
    void clearUserInfo() { set(std::nullopt); }
};

class SubscribeInfoNotifier : public store::Container<std::optional<SubscribeInfo>> {
public:
    std::optional<SubscribeInfo> build() override;
    void onUpdate(const std::optional<SubscribeInfo> &value) override;
    bool accepts(const std::optional<SubscribeInfo> &value) const override;
    void clearSubscribeInfo() { set(std::nullopt); }
    // Loads the record from the panel; any failure empties it.
    QCoro::Task<> fetchSubscribeInfo();
};

// Each call flips the value, so every sign-in is exactly one change.
class LoginSuccessNotifier : public store::Container<bool> {
public:
    bool build() override;
    void onUpdate(const bool &value) override;
    void notifyLoginSuccess() { set(!state()); }
};

inline const store::ContainerProvider<UserInfoNotifier> userInfoProvider("userInfoProvider");
inline const store::ContainerProvider<SubscribeInfoNotifier> subscribeInfoProvider("subscribeInfoProvider");
inline const store::ContainerProvider<LoginSuccessNotifier> loginSuccessNotifierProvider(
    "loginSuccessNotifierProvider");

// Empties both account records (start-up and sign-out).
void clearAccountData();

#include "providers/account.h"

#include "common/panel/api_service.h"

namespace {
// The values outlive their containers, which are dropped when unwatched.
struct AccountData {
    std::optional<UserInfo> user;
    std::optional<SubscribeInfo> subscribe;
    bool loginSuccess = false;
};

AccountData &data()
{
    static AccountData d;
    return d;
}
} // namespace

std::optional<UserInfo> UserInfoNotifier::build()
{
    return data().user;
}

void UserInfoNotifier::onUpdate(const std::optional<UserInfo> &value)
{
    data().user = value;
}

std::optional<SubscribeInfo> SubscribeInfoNotifier::build()
{
    return data().subscribe;
}

void SubscribeInfoNotifier::onUpdate(const std::optional<SubscribeInfo> &value)
{
    data().subscribe = value;
}

QCoro::Task<> SubscribeInfoNotifier::fetchSubscribeInfo()
{
    const Result<SubscribeResponse> reply = co_await apiService().fetchSubscribeInfo();
    // The container may have been dropped while the request ran.
    if (reply.isSuccess())
        subscribeInfoProvider.set(reply.data->data);
    else
        subscribeInfoProvider.set(std::nullopt);
}

bool LoginSuccessNotifier::build()
{
    return data().loginSuccess;
}

void LoginSuccessNotifier::onUpdate(const bool &value)
{
    data().loginSuccess = value;
}

void clearAccountData()
{
    userInfoProvider.set(std::nullopt);
    subscribeInfoProvider.set(std::nullopt);
}

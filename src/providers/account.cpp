#include "providers/account.h"

#include "common/panel/api_service.h"

namespace {
// The values outlive their containers, which are dropped when unwatched.
struct AccountData {
    std::optional<UserInfo> user;
    std::optional<SubscribeInfo> subscribe;
    bool loginSuccess = false;
};

AccountData &accountData()
{
    static AccountData d;
    return d;
}
} // namespace

std::optional<UserInfo> UserInfoNotifier::build()
{
    return accountData().user;
}

void UserInfoNotifier::onUpdate(const std::optional<UserInfo> &value)
{
    accountData().user = value;
}

std::optional<SubscribeInfo> SubscribeInfoNotifier::build()
{
    return accountData().subscribe;
}

void SubscribeInfoNotifier::onUpdate(const std::optional<SubscribeInfo> &value)
{
    accountData().subscribe = value;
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
    return accountData().loginSuccess;
}

void LoginSuccessNotifier::onUpdate(const bool &value)
{
    accountData().loginSuccess = value;
}

void clearAccountData()
{
    userInfoProvider.set(std::nullopt);
    subscribeInfoProvider.set(std::nullopt);
}

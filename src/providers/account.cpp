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

// The panel client holds the token from the sign-in until the sign-out
// begins to empty the records.
bool someoneSignedIn()
{
    const std::optional<QString> token = apiService().token();
    return token && !token->isEmpty();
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

bool UserInfoNotifier::accepts(const std::optional<UserInfo> &value) const
{
    return !value || someoneSignedIn();
}

std::optional<SubscribeInfo> SubscribeInfoNotifier::build()
{
    return accountData().subscribe;
}

void SubscribeInfoNotifier::onUpdate(const std::optional<SubscribeInfo> &value)
{
    accountData().subscribe = value;
}

bool SubscribeInfoNotifier::accepts(const std::optional<SubscribeInfo> &value) const
{
    return !value || someoneSignedIn();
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

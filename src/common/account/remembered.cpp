/*
 * Moves the remembered sign-in between memory and its two stores, the preferences and the
 * credential store. Loading gives up at the first store error, while saving carries on past one,
 * so a failed e-mail write does not keep the password or the flags from being written. Both
 * coroutines hold the store by reference, so it must outlive them.
 */
#include "common/account/remembered.h"

#include "common/panel/credential_store.h"
#include "common/preferences.h"

namespace account {

QCoro::Task<Result<Remembered>> loadRemembered(CredentialStore &store)
{
    Remembered r;
    r.autoLogin = preferences().getBool(kAutoLogin).value_or(false);
    r.rememberAccount = preferences().getBool(kRememberAccount).value_or(false);
    const Result<std::optional<QString>> email = co_await store.read(kEmail);
    if (email.isError()) co_return Result<Remembered>::error(email.message);
    const Result<std::optional<QString>> password = co_await store.read(kPassword);
    if (password.isError()) co_return Result<Remembered>::error(password.message);
    // A missing entry reads as empty text, the counterpart of put, which removes the entry for an
    // empty value.
    r.email = email.data->value_or(QString());
    r.password = password.data->value_or(QString());
    r.hasLoggedInBefore = preferences().getBool(kHasLoggedInBefore).value_or(false);
    co_return Result<Remembered>::success(r);
}

namespace {
QCoro::Task<VoidResult> put(CredentialStore &store, const QString &key, const QString &value)
{
    if (value.isEmpty()) return store.remove(key);
    return store.write(key, value);
}
} // namespace

QCoro::Task<VoidResult> storeRemembered(CredentialStore &store, Remembered values)
{
    std::optional<QString> failure;
    // values is a by-value parameter and lives in the coroutine frame, so the references handed to
    // put stay valid while the store works.
    const VoidResult email = co_await put(store, kEmail, values.email);
    if (email.isError()) failure = email.message;
    const VoidResult password = co_await put(store, kPassword, values.password);
    if (password.isError() && !failure) failure = password.message;
    preferences().setBool(kAutoLogin, values.autoLogin);
    preferences().setBool(kRememberAccount, values.rememberAccount);
    if (failure) co_return VoidResult::error(*failure);
    co_return VoidResult::success({});
}

} // namespace account

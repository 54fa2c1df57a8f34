#pragma once
// The remembered sign-in: the two option flags and "hasLoggedInBefore" in
// the preference file, the e-mail address and password only in the
// credential store. Store failures come back to the caller, which reports
// them and goes on: a broken keyring never blocks a sign-in.

#include <qcoro/qcorotask.h>

#include "common/account/account_rules.h"
#include "models/result.h"

class CredentialStore;

namespace account {

// Reads every value; a store that fails gives an error and no values.
QCoro::Task<Result<Remembered>> loadRemembered(CredentialStore &store);
// Writes e-mail, password, then the two flags ("hasLoggedInBefore" is not
// touched). An empty text removes its entry. Every write is tried; the
// first failure comes back.
QCoro::Task<VoidResult> storeRemembered(CredentialStore &store, Remembered values);

} // namespace account

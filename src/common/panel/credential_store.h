#pragma once
// Secrets of the panel (the token, the remembered e-mail and password) live
// in the desktop's protected credential store, never in a plain file.

#include <QHash>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/result.h"

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // Success with no value when the entry does not exist.
    virtual QCoro::Task<Result<std::optional<QString>>> read(QString key) = 0;
    virtual QCoro::Task<VoidResult> write(QString key, QString value) = 0;
    // Removing an entry that does not exist succeeds.
    virtual QCoro::Task<VoidResult> remove(QString key) = 0;
};

// The Secret Service (gnome-keyring, KWallet) through qtkeychain, without
// its plain-file fallback.
class KeychainCredentialStore final : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service);
    QCoro::Task<Result<std::optional<QString>>> read(QString key) override;
    QCoro::Task<VoidResult> write(QString key, QString value) override;
    QCoro::Task<VoidResult> remove(QString key) override;

private:
    QString m_service;
};

// For tests that are not about the store. failing() makes every call fail.
class MemoryCredentialStore final : public CredentialStore {
public:
    QCoro::Task<Result<std::optional<QString>>> read(QString key) override;
    QCoro::Task<VoidResult> write(QString key, QString value) override;
    QCoro::Task<VoidResult> remove(QString key) override;

    QHash<QString, QString> entries;
    // Keys whose operations fail.
    QStringList failingKeys;
};

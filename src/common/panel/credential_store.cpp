/*
 * Keeps secrets by key, either through jobs on the system keychain or in a hash held in memory.
 * The keychain methods share one pattern: build a job in the coroutine's frame, prepare it,
 * subscribe to its end, start it, wait, then turn its error code into a result. Store failures
 * come back as results carrying a message.
 */
#include "common/panel/credential_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {
// Connects before the job starts, so a job that finishes at once is seen.
QCoro::Task<> finishedOf(QKeychain::Job *job)
{
    co_await qCoro(job, &QKeychain::Job::finished);
}

// The job is a local of the calling coroutine, so it must not delete itself when it finishes.
// Without the insecure fallback, a missing keychain gives an error instead of a plain-text copy.
template <class JobType>
void prepare(JobType &job, const QString &key)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
}
} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<Result<std::optional<QString>>> KeychainCredentialStore::read(QString key)
{
    QKeychain::ReadPasswordJob job(m_service);
    prepare(job, key);
    // Calling finishedOf() already runs it up to its await, which connects the signal; awaiting it
    // after start() then cannot miss the end of a quick job.
    auto done = finishedOf(&job);
    job.start();
    co_await std::move(done);
    if (job.error() == QKeychain::EntryNotFound) co_return Result<std::optional<QString>>::success(std::nullopt);
    if (job.error() != QKeychain::NoError) co_return Result<std::optional<QString>>::error(job.errorString());
    co_return Result<std::optional<QString>>::success(job.textData());
}

QCoro::Task<VoidResult> KeychainCredentialStore::write(QString key, QString value)
{
    QKeychain::WritePasswordJob job(m_service);
    prepare(job, key);
    job.setTextData(value);
    auto done = finishedOf(&job);
    job.start();
    co_await std::move(done);
    if (job.error() != QKeychain::NoError) co_return VoidResult::error(job.errorString());
    co_return VoidResult::success({});
}

QCoro::Task<VoidResult> KeychainCredentialStore::remove(QString key)
{
    QKeychain::DeletePasswordJob job(m_service);
    prepare(job, key);
    auto done = finishedOf(&job);
    job.start();
    co_await std::move(done);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        co_return VoidResult::error(job.errorString());
    co_return VoidResult::success({});
}

// Completes without suspending. The failing keys are checked first, so such a key gives an error
// even when an entry for it exists.
QCoro::Task<Result<std::optional<QString>>> MemoryCredentialStore::read(QString key)
{
    if (failingKeys.contains(key)) co_return Result<std::optional<QString>>::error(QStringLiteral("store failed"));
    if (!entries.contains(key)) co_return Result<std::optional<QString>>::success(std::nullopt);
    co_return Result<std::optional<QString>>::success(entries.value(key));
}

QCoro::Task<VoidResult> MemoryCredentialStore::write(QString key, QString value)
{
    if (failingKeys.contains(key)) co_return VoidResult::error(QStringLiteral("store failed"));
    entries.insert(key, value);
    co_return VoidResult::success({});
}

QCoro::Task<VoidResult> MemoryCredentialStore::remove(QString key)
{
    if (failingKeys.contains(key)) co_return VoidResult::error(QStringLiteral("store failed"));
    entries.remove(key);
    co_return VoidResult::success({});
}

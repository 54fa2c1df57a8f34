/*
 * Fetches a profile's document, has it validated and writes it to the profile's file, handing back
 * an updated record that the caller must keep, since the store holds no list of profiles.
 * checkAndUpdate leads into update and update into saveFile, so the checks made before storing
 * hold for downloaded and given bytes alike. A count of running writes and a completer let
 * writesEnded wait for them; neither is locked, so these calls belong on one thread.
 */
#include "common/profile_store.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <utility>

#include "common/file_write.h"
#include "common/workers.h"
#include "l10n/app_localizations.h"

bool isValidProfileId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return pattern.match(id).hasMatch();
}

bool ProfileStore::check(const Profile &profile) const
{
    return isValidProfileId(profile.id) && QFileInfo::exists(m_hooks.profilePath(profile.id));
}

QCoro::Task<QString> writeFileAsync(const QString &path, const QByteArray &bytes)
{
    // Both parameters are references, so the worker captures copies that do not depend on the
    // caller's objects.
    auto future = QtConcurrent::run(workers(), [path, bytes]() -> QString {
        if (makePrivateFolders(QFileInfo(path).absolutePath()) != 0) return QStringLiteral("cannot create the folder of ") + path;
        // A profile holds the proxies' passwords.
        return writeFileAtomically(path, bytes, FileAccess::ownerOnly);
    });
    QString error = co_await future;
    co_return error;
}

QCoro::Task<Result<Profile>> ProfileStore::update(const Profile &profile, std::shared_ptr<CancelToken> cancel)
{
    // The reference may dangle once the coroutine suspends, so the record is copied before the
    // first co_await.
    const Profile original = profile;
    HttpResult reply = co_await m_hooks.download(original.url, cancel);
    if (!reply.ok())
        co_return Result<Profile>::error(reply.error ? reply.error->message : QStringLiteral("download failed"));
    const HttpResponse &response = *reply.response;
    std::optional<QString> disposition, userInfo;
    for (const auto &[name, target] :
         {std::pair{QByteArrayView("content-disposition"), &disposition}, std::pair{QByteArrayView("subscription-userinfo"), &userInfo}}) {
        const QList<QByteArray> values = response.headerValues(name);
        // A header sent twice refuses the whole download, while a missing one just leaves its
        // optional empty.
        if (values.size() > 1) co_return Result<Profile>::error(repeatedHeaderMessage(QString::fromLatin1(name)));
        if (!values.isEmpty()) *target = QString::fromUtf8(values.first());
    }
    const Profile next = original.with(&Profile::label, std::optional<QString>(profileLabelFor(original, disposition)))
                             .with(&Profile::subscriptionInfo, std::optional(SubscriptionInfo::formHString(userInfo)));
    Result<Profile> saved = co_await saveFile(next, response.body, std::move(cancel));
    co_return saved;
}

QCoro::Task<Result<Profile>> ProfileStore::saveFile(const Profile &profile, const QByteArray &bytes,
                                                    std::shared_ptr<CancelToken> cancel)
{
    const Profile original = profile;
    const QByteArray document = bytes;
    if (!isValidProfileId(original.id))
        co_return Result<Profile>::error(QStringLiteral("invalid profile id: ") + original.id);
    const QString message = co_await m_hooks.validate(document);
    if (!message.isEmpty()) co_return Result<Profile>::error(message);
    // Checked where it is stored: ended meanwhile (the validation takes
    // its time), or no longer anyone's to store, it stays unwritten.
    if (cancel && cancel->isCancelled()) co_return Result<Profile>::error(cancel->reason());
    if (m_hooks.mayStore && !m_hooks.mayStore(original))
        co_return Result<Profile>::error(QStringLiteral("not stored: nobody is signed in"));
    // Nothing suspends between the checks above and this count, so a write that passed them is
    // already counted when writesEnded next runs.
    ++m_writing;
    const QString error = co_await writeFileAsync(m_hooks.profilePath(original.id), document);
    // With two saves overlapping the count goes 2, 1, 0 and only the last one completes. A fresh
    // completer is in place before the old one completes, so a save begun by a woken waiter
    // belongs to a new round. A failed write counts as ended too, since its error is looked at
    // afterwards.
    if (--m_writing == 0) std::exchange(m_writesEnded, Completer<bool>()).complete(true);
    if (!error.isEmpty()) co_return Result<Profile>::error(error);
    co_return Result<Profile>::success(original.with(&Profile::lastUpdateDate, std::optional(m_hooks.now())));
}

QCoro::Task<> ProfileStore::writesEnded()
{
    if (m_writing == 0) co_return;
    // saveFile swaps the member when the count reaches 0, so the waiter holds on to the completer
    // of its own round.
    const Completer<bool> ended = m_writesEnded;
    co_await ended.wait();
}

QCoro::Task<Result<std::optional<Profile>>> ProfileStore::checkAndUpdate(const Profile &profile,
                                                                         std::shared_ptr<CancelToken> cancel)
{
    const Profile original = profile;
    // A file that is already there is not refreshed here, and a profile without an address counts
    // as success, not as an error.
    if (check(original) || original.url.isEmpty()) co_return Result<std::optional<Profile>>::success(std::nullopt);
    Result<Profile> updated = co_await update(original, std::move(cancel));
    if (updated.isError()) co_return Result<std::optional<Profile>>::error(updated.message);
    co_return Result<std::optional<Profile>>::success(updated.data);
}

QString ProfileStore::unreadableText(const QList<Profile> &profiles, const QString &id, const QString &reason) const
{
    const std::optional<Profile> profile = getProfile(profiles, id);
    const QString name = profile && profile->label && !profile->label->isEmpty() ? *profile->label : id;
    const QString file = m_hooks.profilePath ? m_hooks.profilePath(id) : QString();
    if (const AppLocalizations *l10n = AppLocalizations::current()) return l10n->profileUnreadable(name, file, reason);
    // One arg() call fills all three places in a single pass, so a "%2" inside a label is not
    // taken for a placeholder.
    return QStringLiteral("The profile \"%1\" cannot be read: %3. Download it again with Renew subscription in "
                          "Node selection, or remove its file %2.")
        .arg(name, file, reason);
}

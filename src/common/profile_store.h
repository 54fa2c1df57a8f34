#pragma once
// Download, validation and storage of profile documents.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/completer.h"
#include "common/panel/http_client.h"
#include "models/profile.h"
#include "models/result.h"

// Ids become file names: only letters, digits, "_" and "-".
bool isValidProfileId(const QString &id);

class ProfileStore {
public:
    struct Hooks {
        // One GET of the address, the body and headers whole; cancelling the
        // token (when given) ends it.
        std::function<QCoro::Task<HttpResult>(QString url, std::shared_ptr<CancelToken> cancel)> download;
        // "" when the core accepts the document, else its error text.
        std::function<QCoro::Task<QString>(QByteArray bytes)> validate;
        // The file of a profile id.
        std::function<QString(QString id)> profilePath;
        // Now, for the last update date.
        std::function<QDateTime()> now;
        // Whether the profile may be stored now (a signed-out account's
        // subscription may not); none: always.
        std::function<bool(const Profile &)> mayStore;
    };
    explicit ProfileStore(Hooks hooks) : m_hooks(std::move(hooks)) {}

    // The profile's file exists.
    bool check(const Profile &profile) const;
    // Downloads, validates and stores the document; the updated record.
    // Cancelling the token ends the download, and once cancelled nothing
    // is stored, whatever step it had reached.
    QCoro::Task<Result<Profile>> update(const Profile &profile, std::shared_ptr<CancelToken> cancel = nullptr);
    // Validates and stores bytes as the profile's document.
    QCoro::Task<Result<Profile>> saveFile(const Profile &profile, const QByteArray &bytes,
                                          std::shared_ptr<CancelToken> cancel = nullptr);
    // Downloads the document when the profile has an address and no file
    // yet; the updated record then, none when nothing was needed.
    QCoro::Task<Result<std::optional<Profile>>> checkAndUpdate(const Profile &profile,
                                                               std::shared_ptr<CancelToken> cancel = nullptr);
    // Done once no document is being written: a write that passed its
    // checks before a sign-out ends before the sign-out removes the file.
    QCoro::Task<> writesEnded();
    // What the user reads when the core cannot read a stored profile
    // (reason, its own words): which profile and file, and the way out.
    QString unreadableText(const QList<Profile> &profiles, const QString &id, const QString &reason) const;

private:
    Hooks m_hooks;
    int m_writing = 0;
    Completer<bool> m_writesEnded;
};

// Writes bytes as the whole file in a worker; "" or the error's text.
QCoro::Task<QString> writeFileAsync(const QString &path, const QByteArray &bytes);

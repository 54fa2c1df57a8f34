#pragma once
// Images from outside addresses (notices, articles, banner slides). A client
// of its own: it never carries the panel token or the panel's headers, loads
// only http(s), and keeps decoded pictures in a memory cache and the raw
// answers in a disk cache, both bounded. Decoding runs off the UI thread;
// several views asking for the same address share one request.

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

struct ImageLoad {
    QImage image;
    QString error; // empty when the image loaded
    bool ok() const { return error.isEmpty() && !image.isNull(); }
};

class NetworkImageCache : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 memoryBytes = 64ll << 20;   // decoded pixels kept in memory
        qint64 diskBytes = 100ll << 20;    // raw answers kept on disk
        qint64 maxDownloadBytes = 16ll << 20; // a larger answer is dropped
    };

    static NetworkImageCache &instance();

    // Replaces the limits; the memory cache is trimmed at once.
    void setLimits(const Limits &limits);
    Limits limits() const { return m_limits; }
    // Where the disk cache lives (default: the user's cache folder).
    void setDiskDirectory(const QString &path);
    QString diskDirectory() const;
    // Forgets the memory cache (the disk cache stays).
    void clearMemory();
    qint64 memoryUsed() const;

    // The picture already decoded for url within maxSize, without network.
    std::optional<QImage> cached(const QUrl &url, const QSize &maxSize = {}) const;

    using Done = std::function<void(const ImageLoad &)>;
    using Progress = std::function<void(qint64 received, qint64 total)>; // total −1 when unknown

    // Loads url and decodes it scaled down to fit maxSize (a zero dimension
    // is unbounded). `done` runs on the event loop even for a cached image,
    // never when `context` is gone by then.
    void load(const QUrl &url, QObject *context, Done done, Progress progress = {}, const QSize &maxSize = {});

    // Whether an address may be fetched at all.
    static bool isLoadable(const QUrl &url);

private:
    NetworkImageCache();
    struct Waiter {
        QPointer<QObject> context;
        Done done;
        Progress progress;
    };
    struct Pending {
        QPointer<QNetworkReply> reply;
        QList<Waiter> waiters;
    };
    static QString keyOf(const QUrl &url, const QSize &maxSize);
    QNetworkAccessManager *network();
    void finishDownload(const QString &key, const QSize &maxSize, QNetworkReply *reply);
    void deliver(const QString &key, const ImageLoad &result);

    Limits m_limits;
    QString m_diskDir;
    QNetworkAccessManager *m_nam = nullptr;
    QCache<QString, QImage> m_memory;
    QHash<QString, Pending> m_pending;
};

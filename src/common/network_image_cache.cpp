/*
 * Fetches pictures over HTTP, decodes them on a worker thread and hands them to the callers
 * waiting for them. load answers from the memory cache when it can; otherwise it adds a waiter to
 * the pending entry of its key and starts a request if none is running. finishDownload checks the
 * answer and sends the bytes to decode, and deliver removes the entry and calls the waiters. Both
 * maps are used without a lock, so only the decoding may leave the object's thread.
 */
#include "common/network_image_cache.h"

#include <QBuffer>
#include <QDir>
#include <QFuture>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QtConcurrent>

#include "common/workers.h"

namespace {

// Runs on a worker thread, so it works only on its arguments and touches no member of the cache.
ImageLoad decode(const QByteArray &bytes, const QSize &maxSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid() && (maxSize.width() > 0 || maxSize.height() > 0)) {
        // An unbounded side takes the natural length, so the other side alone decides: 4000x3000
        // with maxSize 800x0 gives the bound 800x3000 and is read as 800x600. Smaller pictures are
        // not enlarged.
        const QSize bound(maxSize.width() > 0 ? maxSize.width() : natural.width(),
                          maxSize.height() > 0 ? maxSize.height() : natural.height());
        if (natural.width() > bound.width() || natural.height() > bound.height())
            reader.setScaledSize(natural.scaled(bound, Qt::KeepAspectRatio));
    }
    ImageLoad out;
    out.image = reader.read();
    if (out.image.isNull()) out.error = reader.errorString();
    return out;
}

} // namespace

NetworkImageCache &NetworkImageCache::instance()
{
    static NetworkImageCache *cache = new NetworkImageCache; // lives as long as the process
    return *cache;
}

NetworkImageCache::NetworkImageCache()
{
    // Entries are charged by their size in bytes, so QCache's default limit of 100 would keep
    // practically no picture.
    m_memory.setMaxCost(m_limits.memoryBytes);
    m_diskDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

bool NetworkImageCache::isLoadable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The host test also refuses relative addresses, which have no server to ask.
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QNetworkAccessManager *NetworkImageCache::network()
{
    // Created on first use: until then setLimits and setDiskDirectory only store their values,
    // which are applied below; afterwards they also update the live disk cache.
    if (m_nam) return m_nam;
    // Deliberately not the panel client: no token, no panel headers, no
    // shared cookies.
    m_nam = new QNetworkAccessManager(this);
    // Follows redirects but refuses one that leads from https to http.
    m_nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    auto *disk = new QNetworkDiskCache(m_nam);
    disk->setCacheDirectory(m_diskDir);
    disk->setMaximumCacheSize(m_limits.diskBytes);
    m_nam->setCache(disk);
    return m_nam;
}

void NetworkImageCache::setLimits(const Limits &limits)
{
    m_limits = limits;
    m_memory.setMaxCost(limits.memoryBytes);
    if (m_nam) {
        if (auto *disk = qobject_cast<QNetworkDiskCache *>(m_nam->cache())) disk->setMaximumCacheSize(limits.diskBytes);
    }
}

void NetworkImageCache::setDiskDirectory(const QString &path)
{
    m_diskDir = path;
    if (m_nam) {
        if (auto *disk = qobject_cast<QNetworkDiskCache *>(m_nam->cache())) disk->setCacheDirectory(path);
    }
}

QString NetworkImageCache::diskDirectory() const
{
    return m_diskDir;
}

void NetworkImageCache::clearMemory()
{
    m_memory.clear();
}

qint64 NetworkImageCache::memoryUsed() const
{
    return m_memory.totalCost();
}

QString NetworkImageCache::keyOf(const QUrl &url, const QSize &maxSize)
{
    // The size is part of the key, so one address at two sizes means two downloads and two
    // entries. An omitted maxSize is -1x-1, a different key from 0x0 although both are unbounded.
    return QStringLiteral("%1x%2 ").arg(maxSize.width()).arg(maxSize.height()) + url.toString(QUrl::FullyEncoded);
}

std::optional<QImage> NetworkImageCache::cached(const QUrl &url, const QSize &maxSize) const
{
    // The cache owns the pointer and may evict the picture later; the returned QImage shares the
    // pixels and stays valid.
    if (const QImage *image = m_memory.object(keyOf(url, maxSize))) return *image;
    return std::nullopt;
}

void NetworkImageCache::load(const QUrl &url, QObject *context, Done done, Progress progress, const QSize &maxSize)
{
    const QPointer<QObject> ctx(context);
    // Queued, so done never runs inside load itself, and the context is tested when the call
    // arrives, not when it is posted.
    auto later = [ctx, done](ImageLoad result) {
        QMetaObject::invokeMethod(
            &instance(),
            [ctx, done, result] {
                if (ctx) done(result);
            },
            Qt::QueuedConnection);
    };
    if (!isLoadable(url)) {
        later({QImage(), QStringLiteral("Unsupported image address")});
        return;
    }
    const QString key = keyOf(url, maxSize);
    if (const QImage *image = m_memory.object(key)) {
        later({*image, QString()});
        return;
    }
    Pending &pending = m_pending[key];
    pending.waiters.append({ctx, std::move(done), std::move(progress)});
    // While the reply exists, a further caller with this key only joins the waiters.
    if (pending.reply) return;

    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(3);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(30'000);
    QNetworkReply *reply = network()->get(request);
    pending.reply = reply;
    // Captured here, so a later setLimits does not affect a download already running.
    const qint64 maxBytes = m_limits.maxDownloadBytes;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, key, reply, maxBytes](qint64 received, qint64 total) {
        // total is -1 when the server states no length; the count of received bytes then catches a
        // large answer. The property must be set before abort, which emits finished and so leads
        // into finishDownload.
        if (received > maxBytes || total > maxBytes) {
            reply->setProperty("tooLarge", true);
            reply->abort();
            return;
        }
        const auto it = m_pending.constFind(key);
        if (it == m_pending.constEnd()) return;
        for (const Waiter &w : it->waiters) {
            if (w.context && w.progress) w.progress(received, total > 0 ? total : -1);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, key, maxSize, reply] { finishDownload(key, maxSize, reply); });
}

void NetworkImageCache::finishDownload(const QString &key, const QSize &maxSize, QNetworkReply *reply)
{
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested before the general error, because the abort also leaves an error on the reply and
    // would hide this message.
    if (reply->property("tooLarge").toBool()) {
        deliver(key, {QImage(), QStringLiteral("Image too large")});
        return;
    }
    if (reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status >= 300))) {
        deliver(key, {QImage(), reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                         : QStringLiteral("HTTP %1").arg(status)});
        return;
    }
    const QByteArray bytes = reply->readAll();
    // The continuation runs in this object's thread, where the caches may be changed.
    QtConcurrent::run(workers(), [bytes, maxSize] { return decode(bytes, maxSize); })
        .then(this, [this, key](const ImageLoad &result) {
            if (result.ok()) {
                const qint64 cost = result.image.sizeInBytes();
                // A picture larger than the whole cache is delivered but not kept. Inserting
                // before deliver lets a waiter find it through cached.
                if (cost <= m_memory.maxCost()) m_memory.insert(key, new QImage(result.image), cost);
            }
            deliver(key, result);
        });
}

void NetworkImageCache::deliver(const QString &key, const ImageLoad &result)
{
    // Taken out before the callbacks run, so a done that calls load again cannot change the list
    // being walked.
    const Pending pending = m_pending.take(key);
    for (const Waiter &w : pending.waiters) {
        if (w.context) w.done(result);
    }
}

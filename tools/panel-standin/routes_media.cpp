// Pictures as a panel host or an image host serves them: "/img/<name>.png"
// gives a PNG of ?w= × ?h= pixels (default 64 × 48) in a colour taken from
// the name, so tests and benchmarks can ask for many distinct images.

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QUrlQuery>

#include "standin.h"

namespace {

StandinReply picture(const StandinRequest &req, Standin &)
{
    const QUrlQuery q = req.query();
    const int w = std::clamp(q.queryItemValue(QStringLiteral("w")).toInt(), 0, 4000);
    const int h = std::clamp(q.queryItemValue(QStringLiteral("h")).toInt(), 0, 4000);
    const QByteArray digest = QCryptographicHash::hash(req.path.toUtf8(), QCryptographicHash::Md5);
    QImage image(w > 0 ? w : 64, h > 0 ? h : 48, QImage::Format_RGB32);
    image.fill(QColor(quint8(digest[0]), quint8(digest[1]), quint8(digest[2])));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return StandinReply::text(bytes, "image/png").withHeader("Cache-Control", "max-age=3600");
}

} // namespace

void addMediaRoutes(Router &router)
{
    router.addPrefix("GET", "/img/", picture);
}

#include "widgets/rich_content.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QApplication>
#include <QThread>
#include <QtConcurrent>

#include "common/common_print.h"
#include "common/network_image_cache.h"
#include "common/safe_url.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "widgets/theme.h"

namespace {

constexpr int kImageGap = 8;          // above and below each image
constexpr int kPlaceholderSize = 48;
constexpr int kRingSize = 24;
constexpr int kRelayoutMs = 16;       // arrivals within a frame share one relayout
constexpr qsizetype kFirstPartChars = 12 * 1024;

QString css(const QColor &c, double opacity = 1.0)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF() * opacity, 0, 'f', 2);
}

QString px(double v)
{
    return QString::number(v * Theme::textScale(), 'f', 1) + QStringLiteral("px");
}

} // namespace

QString richContentStyleSheet(const ThemeData &theme)
{
    const color::ColorScheme &c = theme.colors;
    const TextTheme &t = theme.text;
    const QColor outline = c.outline.isValid() ? c.outline : c.onSurface;
    const QColor highest = c.surfaceContainerHighest.isValid() ? c.surfaceContainerHighest : c.surface;
    const QColor headerFill = c.primaryContainer.isValid() ? c.primaryContainer : c.primary;
    const QColor quoteText = c.onSurfaceVariant.isValid() ? c.onSurfaceVariant : c.onSurface;
    QStringList rules;
    auto rule = [&rules](const char *tag, const QString &body) { rules << QString::fromLatin1(tag) + QStringLiteral(" { ") + body + QStringLiteral(" }"); };
    rule("body", QStringLiteral("margin: 0; padding: 0; font-size: %1; color: %2; line-height: 160%;").arg(px(14), css(c.onSurface)));
    rule("a", QStringLiteral("color: %1; text-decoration: underline; font-weight: 500;").arg(css(c.primary)));
    rule("p", QStringLiteral("margin-top: 0; margin-bottom: 8px; line-height: 160%;"));
    rule("strong", QStringLiteral("font-weight: 700; color: %1;").arg(css(c.primary)));
    rule("b", QStringLiteral("font-weight: 700;"));
    auto heading = [&](const char *tag, double size, int above, int below) {
        rule(tag, QStringLiteral("font-size: %1; font-weight: 700; margin-top: %2px; margin-bottom: %3px; color: %4;")
                      .arg(px(size)).arg(above).arg(below).arg(css(c.onSurface)));
    };
    heading("h1", t.headlineSmall.size > 0 ? t.headlineSmall.size : 24, 16, 8);
    heading("h2", t.titleLarge.size > 0 ? t.titleLarge.size : 20, 12, 6);
    heading("h3", t.titleMedium.size > 0 ? t.titleMedium.size : 16, 8, 4);
    heading("h4", t.titleSmall.size > 0 ? t.titleSmall.size : 14, 8, 4);
    rule("ul, ol", QStringLiteral("margin-left: 16px; margin-top: 8px; margin-bottom: 8px; -qt-list-indent: 1;"));
    rule("li", QStringLiteral("margin-bottom: 4px; line-height: 160%;"));
    rule("table", QStringLiteral("margin-top: 12px; margin-bottom: 12px; border-width: 1px; border-style: solid; border-color: %1; border-collapse: collapse;")
                      .arg(css(outline, 0.3)));
    rule("thead", QStringLiteral("background-color: %1;").arg(css(highest, 0.5)));
    const QString cell = QStringLiteral("padding-left: 12px; padding-right: 12px; padding-top: 8px; padding-bottom: 8px; border-width: 1px; border-style: solid; border-color: %1;")
                             .arg(css(outline, 0.3));
    rule("th", cell + QStringLiteral(" font-weight: 700; background-color: %1;").arg(css(headerFill, 0.3)));
    rule("td", cell);
    rule("code", QStringLiteral("font-family: JetBrainsMono, monospace; font-size: %1; background-color: %2;").arg(px(13), css(highest, 0.5)));
    rule("pre", QStringLiteral("margin-top: 12px; margin-bottom: 12px; padding: 12px; background-color: %1; font-family: JetBrainsMono, monospace;")
                    .arg(css(highest, 0.3)));
    rule("blockquote", QStringLiteral("margin-left: 12px; margin-top: 8px; margin-bottom: 8px; padding-left: 12px; border-left: 4px solid %1; color: %2; font-style: italic;")
                           .arg(css(c.primary, 0.5), css(quoteText)));
    rule("hr", QStringLiteral("margin-top: 16px; margin-bottom: 16px; border-top: 1px solid %1;").arg(css(outline, 0.5)));
    return rules.join(QLatin1Char('\n'));
}

RichContentView::RichContentView(QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { openLink(url); });
    connect(&Theme::instance(), &Theme::changed, this, &RichContentView::refreshTheme);
    refreshTheme();
}

RichContentView::~RichContentView()
{
    if (m_relayoutTimer) m_relayoutTimer->cancel();
}

void RichContentView::setContent(const QString &body)
{
    setHtmlContent(richtext::contentToHtml(body));
}

void RichContentView::setHtmlContent(const QString &html)
{
    ++m_generation;
    richtext::PreparedHtml prepared = richtext::prepareImages(html);
    m_html = std::move(prepared.html);
    m_images.clear();
    m_images.reserve(prepared.images.size());
    for (const richtext::ImageRef &ref : std::as_const(prepared.images)) m_images.push_back(Image{ref});
    m_dirty.clear();
    applyHtml();
    for (int i = 0; i < int(m_images.size()); ++i) startLoad(i);
    if (m_images.empty()) Q_EMIT imagesSettled();
}

void RichContentView::setBottomSpace(int px)
{
    m_bottomSpace = px;
    QTextFrameFormat f = document()->rootFrame()->frameFormat();
    f.setBottomMargin(px);
    document()->rootFrame()->setFrameFormat(f);
}

QList<richtext::ImageRef> RichContentView::images() const
{
    QList<richtext::ImageRef> out;
    for (const Image &img : m_images) out << img.ref;
    return out;
}

int RichContentView::pendingImages() const
{
    return int(std::count_if(m_images.begin(), m_images.end(), [](const Image &i) { return i.state == ImageState::loading; }));
}

QTextDocument *RichContentView::buildDocument(const QString &html, const QString &styleSheet, int bottomSpace)
{
    auto *doc = new QTextDocument;
    doc->setDocumentMargin(0);
    doc->setDefaultStyleSheet(styleSheet);
    doc->setHtml(html);
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    root.setBottomMargin(bottomSpace);
    doc->rootFrame()->setFrameFormat(root);
    return doc;
}

void RichContentView::showDocument(QTextDocument *doc)
{
    const int scroll = verticalScrollBar()->value();
    doc->setParent(this); // its parent answers loadResource
    // The text control deletes the document it made itself; ours it leaves.
    const QPointer<QTextDocument> old = document();
    m_laidOutWidth = availableWidth();
    setDocument(doc);
    if (old && old->parent() == this) old->deleteLater();
    findPositions();
    verticalScrollBar()->setValue(scroll);
}

void RichContentView::applyHtml()
{
    // Each document is filled before the view sees it: one layout, not one
    // per step. A long text shows its first blocks at once; the whole is
    // parsed in a worker and takes their place when ready.
    const QString styleSheet = richContentStyleSheet(Theme::of(this));
    const qsizetype cut = richtext::firstBlocksEnd(m_html, kFirstPartChars);
    m_complete = cut >= m_html.size();
    if (m_complete) ++m_builds;
    showDocument(buildDocument(m_complete ? m_html : m_html.left(cut), styleSheet, m_bottomSpace));
    if (m_complete) return;
    const quint64 build = ++m_builds;
    QThread *gui = thread();
    const QPointer<RichContentView> self(this);
    QtConcurrent::run([html = m_html, styleSheet, bottom = m_bottomSpace, gui, self, build] {
        QTextDocument *doc = buildDocument(html, styleSheet, bottom);
        doc->moveToThread(gui);
        // Handed back on the view's thread; dropped when the view or its
        // content changed meanwhile.
        QMetaObject::invokeMethod(
            qApp,
            [doc, self, build] {
                if (!self || self->m_builds != build) {
                    delete doc;
                    return;
                }
                self->m_complete = true;
                self->showDocument(doc);
                Q_EMIT self->contentComplete();
            },
            Qt::QueuedConnection);
    });
}

void RichContentView::findPositions()
{
    const QString prefix = QLatin1String(richtext::kImageScheme) + QLatin1Char(':');
    for (Image &img : m_images) img.positions.clear();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat()) continue;
            const QString name = format.toImageFormat().name();
            if (!name.startsWith(prefix)) continue;
            bool ok = false;
            const int index = name.mid(prefix.size()).toInt(&ok);
            if (!ok || index < 0 || index >= int(m_images.size())) continue;
            for (int k = 0; k < fragment.length(); ++k) m_images[index].positions << fragment.position() + k;
        }
    }
}

void RichContentView::startLoad(int index)
{
    Image &img = m_images[index];
    if (img.started) return;
    img.started = true;
    const quint64 generation = m_generation;
    const QPointer<RichContentView> self(this);
    NetworkImageCache::instance().load(
        QUrl(img.ref.src), this,
        [self, generation, index](const ImageLoad &r) {
            if (self && self->m_generation == generation) self->loaded(index, r.image, r.ok());
        },
        [self, generation, index](qint64 received, qint64 total) {
            if (self && self->m_generation == generation) self->progress(index, received, total);
        });
}

void RichContentView::loaded(int index, const QImage &image, bool ok)
{
    Image &img = m_images[index];
    if (img.state != ImageState::loading) return;
    img.state = ok ? ImageState::loaded : ImageState::failed;
    img.original = ok ? image : QImage();
    if (!ok) commonPrint().log(QStringLiteral("Image failed to load (%1)").arg(QUrl(img.ref.src).host()), LogLevel::warning);
    document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("%1:%2").arg(QLatin1String(richtext::kImageScheme)).arg(index)),
                            renderedImage(index));
    scheduleRelayout(index);
    if (pendingImages() == 0) Q_EMIT imagesSettled();
}

void RichContentView::progress(int index, qint64 received, qint64 total)
{
    Image &img = m_images[index];
    if (img.state != ImageState::loading || total <= 0) return;
    const double fraction = double(received) / double(total);
    if (fraction - img.fraction < 0.1 && fraction < 1.0) return;
    img.fraction = fraction;
    // Same size as before: a repaint is enough, no relayout.
    document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("%1:%2").arg(QLatin1String(richtext::kImageScheme)).arg(index)),
                            placeholder(fraction));
    viewport()->update();
}

void RichContentView::scheduleRelayout(int index)
{
    if (!m_dirty.contains(index)) m_dirty << index;
    if (m_relayoutTimer && m_relayoutTimer->isActive()) return;
    m_relayoutTimer = TimerSource::current().singleShot(kRelayoutMs, this, [this] { flushRelayout(); });
}

void RichContentView::flushRelayout()
{
    const QList<int> dirty = std::exchange(m_dirty, {});
    for (int index : dirty) {
        for (int pos : std::as_const(m_images[index].positions)) document()->markContentsDirty(pos, 1);
    }
    viewport()->update();
}

int RichContentView::availableWidth() const
{
    return std::max(kPlaceholderSize, viewport()->width() - 2 * int(document()->documentMargin()) - 4);
}

QImage RichContentView::renderedImage(int index) const
{
    const Image &img = m_images[index];
    if (img.state == ImageState::loading) return placeholder(img.fraction);
    if (img.state == ImageState::failed) return failureBox(img.ref.alt);
    const qreal dpr = devicePixelRatioF();
    const qreal logicalW = img.original.width() / img.original.devicePixelRatio();
    const qreal logicalH = img.original.height() / img.original.devicePixelRatio();
    const qreal scale = std::min<qreal>(1.0, availableWidth() / std::max<qreal>(1.0, logicalW));
    const QSize target(std::max(1, qRound(logicalW * scale)), std::max(1, qRound(logicalH * scale)));
    QImage out(QSize(target.width(), target.height() + 2 * kImageGap) * dpr, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, kImageGap), QSizeF(target)), img.original);
    return out;
}

QImage RichContentView::placeholder(double fraction) const
{
    const ThemeData &theme = Theme::of(this);
    const qreal dpr = devicePixelRatioF();
    const QSize size(kPlaceholderSize, kPlaceholderSize + 2 * kImageGap);
    QImage out(size * dpr, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(QPointF((kPlaceholderSize - kRingSize) / 2.0, kImageGap + (kPlaceholderSize - kRingSize) / 2.0), QSizeF(kRingSize, kRingSize));
    QColor track = theme.colors.primary;
    track.setAlphaF(0.2);
    p.setPen(QPen(track, 3));
    p.drawEllipse(ring);
    p.setPen(QPen(theme.colors.primary, 3, Qt::SolidLine, Qt::RoundCap));
    // A known fraction fills the ring; unknown shows a quarter.
    const int span = fraction >= 0 ? int(360 * 16 * std::clamp(fraction, 0.02, 1.0)) : 90 * 16;
    p.drawArc(ring, 90 * 16, -span);
    return out;
}

QImage RichContentView::failureBox(const QString &alt) const
{
    const ThemeData &theme = Theme::of(this);
    const qreal dpr = devicePixelRatioF();
    QFont font = this->font();
    font.setPixelSize(12);
    const QFontMetrics fm(font);
    const QString text = fm.elidedText(richtext::imageFailureText(alt), Qt::ElideRight, availableWidth() - 48);
    const QSize box(fm.horizontalAdvance(text) + 16 + 16 + 8, 36);
    QImage out(QSize(box.width(), box.height() + 2 * kImageGap) * dpr, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, kImageGap, box.width(), box.height());
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.errorContainer);
    p.drawRoundedRect(r, 8, 8);
    // A broken picture: a frame with a jagged cut.
    const QRectF icon(r.left() + 8, r.center().y() - 8, 16, 16);
    p.setPen(QPen(theme.colors.error, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{icon.topLeft() + QPointF(0, 9), icon.topLeft(), icon.topRight(), icon.topRight() + QPointF(0, 6)});
    p.drawPolyline(QPolygonF{icon.bottomLeft() - QPointF(0, 4), icon.bottomLeft(), icon.bottomRight(), icon.bottomRight() - QPointF(0, 7)});
    p.drawPolyline(QPolygonF{icon.topLeft() + QPointF(0, 9), icon.topLeft() + QPointF(5, 6), icon.topLeft() + QPointF(10, 10),
                             icon.topRight() + QPointF(0, 6)});
    p.setFont(font);
    p.setPen(theme.colors.onErrorContainer.isValid() ? theme.colors.onErrorContainer : theme.colors.error);
    p.drawText(QRectF(icon.right() + 8, r.top(), box.width() - icon.right() - 8, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    return out;
}

QVariant RichContentView::loadResource(int type, const QUrl &name)
{
    // Nothing comes from files, resources or the network directly: images
    // only through the cache, style sheets and other resources never.
    if (type != QTextDocument::ImageResource || name.scheme() != QLatin1String(richtext::kImageScheme)) return QVariant();
    bool ok = false;
    const int index = name.path().toInt(&ok);
    if (!ok || index < 0 || index >= int(m_images.size())) return QVariant();
    return renderedImage(index);
}

void RichContentView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    const int width = availableWidth();
    if (width == m_laidOutWidth) return;
    const int old = std::exchange(m_laidOutWidth, width);
    // Only pictures wider than the narrower of the two widths change size.
    for (int i = 0; i < int(m_images.size()); ++i) {
        const Image &img = m_images[i];
        const bool affected = img.state == ImageState::failed ||
                              (img.state == ImageState::loaded && img.original.width() / img.original.devicePixelRatio() > std::min(old, width));
        if (!affected) continue;
        document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("%1:%2").arg(QLatin1String(richtext::kImageScheme)).arg(i)),
                                renderedImage(i));
        scheduleRelayout(i);
    }
}

void RichContentView::refreshTheme()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Theme::of(this).colors.onSurface);
    pal.setColor(QPalette::Link, Theme::of(this).colors.primary);
    setPalette(pal);
    if (!m_html.isEmpty()) applyHtml();
}

bool RichContentView::openLink(const QUrl &url)
{
    if (url.isEmpty()) return false;
    if (url.scheme().isEmpty() && url.host().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
        scrollToAnchor(url.fragment());
        return false;
    }
    if (url.isRelative()) {
        // A panel link without a scheme has no safe meaning here.
        commonPrint().log(QStringLiteral("Unable to open link: relative address"), LogLevel::warning);
        return false;
    }
    const bool opened = openOutsideUrl(url);
    if (!opened) {
        const QString text = AppLocalizations::current() ? appLocalizations().unableToOpenLink() : QStringLiteral("Unable to open link");
        commonPrint().log(text + QStringLiteral(": ") + url.toString(), LogLevel::warning);
    }
    return opened;
}

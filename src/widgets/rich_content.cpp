/*
 * Shows HTML in a text browser whose pictures come through NetworkImageCache and are drawn into
 * images sized for the view. setHtmlContent gives the pictures numbered names, builds the
 * document, then starts the loads; an arrival replaces the resource under its number and marks its
 * positions dirty, so the text is laid out again without being parsed again. Two counters keep
 * late results out: m_generation for picture callbacks and m_builds for documents parsed in a
 * worker. A new theme or look rebuilds the document from m_html and reuses the pictures already
 * loaded.
 */
#include "widgets/rich_content.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QApplication>
#include <QThread>
#include <QtConcurrent>

#include "common/common_print.h"
#include "common/network_image_cache.h"
#include "common/safe_url.h"
#include "common/timer_source.h"
#include "common/workers.h"
#include "l10n/app_localizations.h"
#include "widgets/theme.h"
#include "widgets/scroll_behavior.h"

namespace {

constexpr int kImageGap = 8;          // above and below each image
constexpr int kPlaceholderSize = 48;
constexpr int kRingSize = 24;
constexpr int kRelayoutMs = 16;       // arrivals within a frame share one relayout
// The length asked for when a long text is split for its first display. QString counts UTF-16
// units, so this is not a size in bytes.
constexpr qsizetype kFirstPartChars = 12 * 1024;

QString css(const QColor &c, double opacity = 1.0)
{
    // The colour's own alpha and the opacity multiply: a half-transparent colour at 0.3 is written
    // with 0.15.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF() * opacity, 0, 'f', 2);
}

// Whole pixels: the rich-text reader keeps font sizes as integers.
QString px(double v)
{
    // A size of 14 at a text scale of 1.15 gives 16.1 and so 16px. Only font sizes pass through
    // here; margins and paddings do not grow with the text scale.
    return QString::number(qRound(v * Theme::textScale())) + QStringLiteral("px");
}

} // namespace

// Levels that are not listed get no rule in the style sheet, so outside the article look h5 and h6
// keep the importer's formatting.
QList<RichHeadingStyle> richHeadingStyles(RichLook look)
{
    // Sizes for a theme without the named style; the theme's own size wins.
    if (look == RichLook::article)
        return {{1, 24, 24, 12}, {2, 20, 20, 10}, {3, 16, 16, 8}, {4, 14, 12, 6}, {5, 13, 10, 6}, {6, 12, 8, 4}};
    return {{1, 24, 16, 8}, {2, 20, 12, 6}, {3, 16, 8, 4}, {4, 14, 8, 4}};
}

int richParagraphGap(RichLook look)
{
    return look == RichLook::article ? 12 : 8;
}

namespace {

double headingSize(const TextTheme &t, const RichHeadingStyle &h)
{
    const TextStyle *named[] = {&t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge, &t.bodyMedium};
    // The level indexes the six styles above, so it must lie between 1 and 6: h1 takes
    // headlineSmall, h6 bodyMedium. A style without a size falls back to the table's value.
    const double size = named[h.level - 1]->size;
    return size > 0 ? size : h.fallbackSize;
}

// The alert kinds' hues, as readers know them from code hosts; lighter on
// a dark page so the title keeps its contrast.
QColor alertColor(const QString &kind, bool dark)
{
    static const QHash<QString, std::pair<QRgb, QRgb>> hues{
        {QStringLiteral("note"), {0xFF0969DA, 0xFF4493F8}},
        {QStringLiteral("tip"), {0xFF1A7F37, 0xFF3FB950}},
        {QStringLiteral("important"), {0xFF8250DF, 0xFFAB7DF8}},
        {QStringLiteral("warning"), {0xFF9A6700, 0xFFD29922}},
        {QStringLiteral("caution"), {0xFFD1242F, 0xFFF85149}},
    };
    // A kind that is not in the table yields a zero pair and with it a fully transparent colour.
    const auto hue = hues.value(kind);
    return QColor::fromRgba(dark ? hue.second : hue.first);
}

} // namespace

namespace {
// The plan descriptions' table, and nothing else: what it leaves out is
// drawn as the toolkit draws it.
QString planStyleSheet(const ThemeData &theme, bool narrow)
{
    const color::ColorScheme &c = theme.colors;
    const QString size = px(narrow ? 13 : 14);
    const QString family = theme.text.bodyMedium.font().family();
    return QStringList{
        QStringLiteral("body { margin: 0; padding: 0; font-size: %1; font-family: '%2'; color: %3; line-height: 120%; }")
            .arg(size, family, css(c.onSurface)),
        QStringLiteral("p { margin-top: 0; margin-bottom: 2px; }"),
        QStringLiteral("ul { margin-left: 6px; margin-top: 2px; margin-bottom: 2px; }"),
        QStringLiteral("li { margin-bottom: 1px; font-size: %1; }").arg(size),
        QStringLiteral("strong { font-weight: 700; color: %1; }").arg(css(c.primary)),
        QStringLiteral("a { color: %1; text-decoration: underline; }").arg(css(c.primary)),
    }.join(QLatin1Char('\n'));
}
} // namespace

QString richContentStyleSheet(const ThemeData &theme, RichLook look)
{
    // The plan looks end here: none of the heading, table, code or alert rules below apply to
    // them.
    if (look == RichLook::planNarrow || look == RichLook::planWide)
        return planStyleSheet(theme, look == RichLook::planNarrow);
    const color::ColorScheme &c = theme.colors;
    const TextTheme &t = theme.text;
    // A scheme may lack some of these roles, and an invalid QColor would be written out as black,
    // so each has a substitute.
    const QColor outline = c.outline.isValid() ? c.outline : c.onSurface;
    const QColor highest = c.surfaceContainerHighest.isValid() ? c.surfaceContainerHighest : c.surface;
    const QColor headerFill = c.primaryContainer.isValid() ? c.primaryContainer : c.primary;
    const QColor quoteText = c.onSurfaceVariant.isValid() ? c.onSurfaceVariant : c.onSurface;
    QStringList rules;
    auto rule = [&rules](const QString &selector, const QString &body) { rules << selector + QStringLiteral(" { ") + body + QStringLiteral(" }"); };
    rule(QStringLiteral("body"), QStringLiteral("margin: 0; padding: 0; font-size: %1; color: %2; line-height: 160%;").arg(px(14), css(c.onSurface)));
    rule(QStringLiteral("a"), QStringLiteral("color: %1; text-decoration: underline; font-weight: 500;").arg(css(c.primary)));
    rule(QStringLiteral("p"), QStringLiteral("margin-top: 0; margin-bottom: %1px; line-height: 160%;").arg(richParagraphGap(look)));
    rule(QStringLiteral("strong"), QStringLiteral("font-weight: 700; color: %1;").arg(css(c.primary)));
    rule(QStringLiteral("b"), QStringLiteral("font-weight: 700;"));
    rule(QStringLiteral("del, s"), QStringLiteral("text-decoration: line-through;"));
    for (const RichHeadingStyle &h : richHeadingStyles(look)) {
        rule(QStringLiteral("h%1").arg(h.level), QStringLiteral("font-size: %1; font-weight: 700; margin-top: %2px; margin-bottom: %3px; color: %4;")
                                                      .arg(px(headingSize(t, h))).arg(h.marginTop).arg(h.marginBottom).arg(css(c.onSurface)));
    }
    // The last property is Qt's own: the list's indent, counted in steps of the document's indent
    // width.
    rule(QStringLiteral("ul, ol"), QStringLiteral("margin-left: 16px; margin-top: 8px; margin-bottom: 8px; -qt-list-indent: 1;"));
    rule(QStringLiteral("li"), QStringLiteral("margin-bottom: 4px; line-height: 160%;"));
    // Shared by the table and its cells, and in the article look by the rows too.
    const QString border = QStringLiteral("border-width: 1px; border-style: solid; border-color: %1;").arg(css(outline, 0.3));
    rule(QStringLiteral("table"), QStringLiteral("margin-top: 12px; margin-bottom: 12px; border-collapse: collapse; ") + border);
    rule(QStringLiteral("thead"), QStringLiteral("background-color: %1;").arg(css(highest, 0.5)));
    if (look == RichLook::article) rule(QStringLiteral("tr"), border);
    const QString cell = QStringLiteral("padding-left: 12px; padding-right: 12px; padding-top: 8px; padding-bottom: 8px; ") + border;
    rule(QStringLiteral("th"), cell + QStringLiteral(" font-weight: 700; background-color: %1;").arg(css(headerFill, 0.3)));
    rule(QStringLiteral("td"), cell);
    rule(QStringLiteral("code"), QStringLiteral("font-family: JetBrainsMono, monospace; font-size: %1; background-color: %2;").arg(px(13), css(highest, 0.5)));
    rule(QStringLiteral("pre"), QStringLiteral("margin-top: 12px; margin-bottom: 12px; padding: 12px; background-color: %1; font-family: JetBrainsMono, monospace;")
                                    .arg(css(highest, 0.3)));
    rule(QStringLiteral("blockquote"), QStringLiteral("margin-left: 12px; margin-top: 8px; margin-bottom: 8px; padding-left: 12px; border-left: 4px solid %1; color: %2; font-style: italic;")
                                           .arg(css(c.primary, 0.5), css(quoteText)));
    rule(QStringLiteral("hr"), QStringLiteral("margin-top: 16px; margin-bottom: 16px; border-top: 1px solid %1;").arg(css(outline, 0.5)));
    // Alert blocks: a bar in the kind's colour along a lightly tinted cell.
    rule(QStringLiteral("table.alert"), QStringLiteral("margin-top: 8px; margin-bottom: 8px; border-width: 0; border-style: none;"));
    rule(QStringLiteral("p.alert-title"), QStringLiteral("font-weight: 600; margin-bottom: 4px;"));
    // The cell's tint would be passed on to every block inside it.
    rule(QStringLiteral("td.alert p, td.alert li, td.alert span"), QStringLiteral("background-color: transparent;"));
    // These names have to match the keys in alertColor; a kind missing there would get an
    // invisible bar and title.
    for (const char *kind : {"note", "tip", "important", "warning", "caution"}) {
        const QColor hue = alertColor(QString::fromLatin1(kind), theme.isDark());
        rule(QStringLiteral("td.alert-%1").arg(QLatin1String(kind)),
             QStringLiteral("padding: 8px 12px; border-width: 0; border-style: none; border-left: 4px solid %1; background-color: %2;")
                 .arg(css(hue), css(hue, 0.1)));
        rule(QStringLiteral("p.alert-%1").arg(QLatin1String(kind)), QStringLiteral("color: %1;").arg(css(hue)));
    }
    return rules.join(QLatin1Char('\n'));
}

RichContentView::RichContentView(QWidget *parent)
    : QTextBrowser(parent)
{
    // Left on, a click would make QTextBrowser load the target and replace the content. With it
    // off the browser only emits anchorClicked, and openLink decides.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    // Nothing may be wider than the view, since the excess could not be reached; pictures are
    // therefore limited to availableWidth.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    // It takes the focus for its links; frameless, it shows it by a ring.
    showsFocusRing(this);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { openLink(url); });
    connect(&Theme::instance(), &Theme::changed, this, &RichContentView::refreshTheme);
    // m_html is still empty, so this only sets the palette and builds no document.
    refreshTheme();
}

RichContentView::~RichContentView()
{
    // The pending callback captures this.
    if (m_relayoutTimer) m_relayoutTimer->cancel();
}

void RichContentView::setContent(const QString &body)
{
    setHtmlContent(richtext::contentToHtml(body));
}

void RichContentView::setHtmlContent(const QString &html)
{
    // Raised before anything else, so that callbacks from the previous content's loads no longer
    // match and cannot write into the new list, where their index means another picture.
    ++m_generation;
    richtext::PreparedHtml prepared = richtext::prepareImages(html);
    m_html = std::move(prepared.html);
    m_images.clear();
    m_images.reserve(prepared.images.size());
    for (const richtext::ImageRef &ref : std::as_const(prepared.images)) m_images.push_back(Image{ref});
    // A relayout timer may still be running. Indices from the old list could lie beyond the end of
    // the new one when it fires.
    m_dirty.clear();
    // The document has to exist before the loads start, because a result is stored in it and uses
    // the positions found in it.
    applyHtml();
    for (int i = 0; i < int(m_images.size()); ++i) startLoad(i);
    // Without pictures loaded() never runs, so the signal has to come from here.
    if (m_images.empty()) Q_EMIT imagesSettled();
}

void RichContentView::setLook(RichLook look)
{
    if (look == m_look) return;
    m_look = look;
    // Without content the look is only remembered and takes effect at the next build.
    if (!m_html.isEmpty()) applyHtml();
}

void RichContentView::setBottomSpace(int px)
{
    // Kept as well as applied, because builds started later make a new document with its own root
    // frame.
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

namespace {

// Qt's importer leaves two of its own defaults in the document that the
// style table cannot undo: headings keep a relative size step, which wins
// over the table's pixel size when the font is made (h5 came out at 7 pt),
// and a line that holds only a picture is spread like a line of text
// (1.6 times the picture's height, a gap under every picture).
void settleImportedFormats(QTextDocument *doc)
{
    struct Span {
        int start;
        int length;
        QTextCharFormat format;
    };
    // Changes are collected first and made afterwards: setting formats during the walk could split
    // or merge the fragments being iterated. The stored positions stay right because only formats
    // change, not text.
    QList<Span> spans;
    QList<QTextBlock> pictureBlocks;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // An empty block is a blank line and keeps its line height.
        bool onlyPictures = !block.text().isEmpty();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            // Spaces between pictures do not count as text, so a row of pictures separated by
            // blanks still qualifies.
            if (!format.isImageFormat() && !fragment.text().trimmed().isEmpty()) onlyPictures = false;
            // The relative step is removed only where a pixel size is there to replace it;
            // otherwise it is the only size the text has.
            if (format.hasProperty(QTextFormat::FontSizeAdjustment) && format.hasProperty(QTextFormat::FontPixelSize)) {
                format.clearProperty(QTextFormat::FontSizeAdjustment);
                spans.append({fragment.position(), fragment.length(), format});
            }
        }
        if (onlyPictures) pictureBlocks.append(block);
    }
    QTextCursor cursor(doc);
    for (const Span &span : std::as_const(spans)) {
        cursor.setPosition(span.start);
        cursor.setPosition(span.start + span.length, QTextCursor::KeepAnchor);
        // The whole format is set and not merged, since merging cannot take a property away. It is
        // the fragment's own format less the size step, so the other properties survive.
        cursor.setCharFormat(span.format);
    }
    for (const QTextBlock &block : std::as_const(pictureBlocks)) {
        QTextBlockFormat format = block.blockFormat();
        // Single height makes the line as tall as its content and drops the factor taken from the
        // style sheet.
        format.setLineHeight(100, QTextBlockFormat::SingleHeight);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

} // namespace

// Runs on the GUI thread and in a worker, so it uses nothing but its arguments and the document it
// creates. The result has no parent, and the caller takes ownership.
QTextDocument *RichContentView::buildDocument(const QString &html, const QString &styleSheet, int bottomSpace)
{
    auto *doc = new QTextDocument;
    doc->setDocumentMargin(0);
    // The sheet is applied while HTML is imported, so it must be set before setHtml; setting it
    // afterwards would not restyle the text.
    doc->setDefaultStyleSheet(styleSheet);
    doc->setHtml(html);
    settleImportedFormats(doc);
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    root.setBottomMargin(bottomSpace);
    doc->rootFrame()->setFrameFormat(root);
    return doc;
}

void RichContentView::showDocument(QTextDocument *doc)
{
    // Taken before the swap and restored at the end, so that a reader who has scrolled the first
    // part stays there when the whole text replaces it.
    const int scroll = verticalScrollBar()->value();
    doc->setParent(this); // its parent answers loadResource
    // The text control deletes the document it made itself; ours it leaves.
    const QPointer<QTextDocument> old = document();
    // The width this document's pictures are drawn for; resizeEvent compares against it.
    m_laidOutWidth = availableWidth();
    setDocument(doc);
    // The layout object belongs to the document, so the connection has to be made again for each
    // new one.
    connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &RichContentView::documentHeightChanged);
    // The pointer is already null if setDocument deleted the old document. Only documents given
    // this view as parent above are deleted here.
    if (old && old->parent() == this) old->deleteLater();
    // Text positions hold for one document only, so they are looked up again after each swap.
    findPositions();
    verticalScrollBar()->setValue(scroll);
}

void RichContentView::applyHtml()
{
    // Each document is filled before the view sees it: one layout, not one
    // per step. A long text shows its first blocks at once; the whole is
    // parsed in a worker and takes their place when ready.
    const QString styleSheet = richContentStyleSheet(Theme::of(this), m_look);
    // The importer styles "body" only where the text has one: a plan's
    // description, a fragment as the panel wrote it, is put in one so that
    // its table's size and line height reach it.
    const bool plan = m_look == RichLook::planNarrow || m_look == RichLook::planWide;
    // A text that already has a body is left alone, as are all texts in the other looks.
    const auto inBody = [plan](const QString &html) {
        if (!plan || html.contains(QLatin1String("<body"), Qt::CaseInsensitive)) return html;
        return QStringLiteral("<body>") + html + QStringLiteral("</body>");
    };
    // A cut at or beyond the end means the text is short enough to be built in one go.
    const qsizetype cut = richtext::firstBlocksEnd(m_html, kFirstPartChars);
    m_complete = cut >= m_html.size();
    // Counted for a complete text too: a worker still parsing an earlier text then finds its
    // number outdated and its document is dropped.
    if (m_complete) ++m_builds;
    showDocument(buildDocument(inBody(m_complete ? m_html : m_html.left(cut)), styleSheet, m_bottomSpace));
    // This path returns without emitting contentComplete; the signal follows a worker build.
    if (m_complete) return;
    // Each build takes a new number, so of several workers only the one started last can have its
    // document shown.
    const quint64 build = ++m_builds;
    QThread *gui = thread();
    const QPointer<RichContentView> self(this);
    // Nothing waits on the future: the result comes back as a queued call.
    (void)QtConcurrent::run(workers(), [html = inBody(m_html), styleSheet, bottom = m_bottomSpace, gui, self, build] {
        // Everything used here was copied into the lambda. The view itself is not read in the
        // worker; self is only carried along and tested back on the GUI thread.
        QTextDocument *doc = buildDocument(html, styleSheet, bottom);
        // An object can only be pushed away by the thread it lives in, so the worker does this
        // itself. It works only while the document has no parent.
        doc->moveToThread(gui);
        // Handed back on the view's thread; dropped when the view or its
        // content changed meanwhile.
        QMetaObject::invokeMethod(
            qApp,
            [doc, self, build] {
                // The call is posted to qApp and not to the view, so it also runs, and frees the
                // document, when the view is gone. m_builds is read on the GUI thread and needs no
                // lock.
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
    // Cleared for all pictures: while only the first part is shown, those further down have no
    // position, and their arrival changes nothing on screen.
    for (Image &img : m_images) img.positions.clear();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat()) continue;
            const QString name = format.toImageFormat().name();
            if (!name.startsWith(prefix)) continue;
            bool ok = false;
            // The name is the scheme, a colon and the index into m_images. Anything that is not a
            // number in range is skipped.
            const int index = name.mid(prefix.size()).toInt(&ok);
            if (!ok || index < 0 || index >= int(m_images.size())) continue;
            // Neighbouring pictures with the same format share one fragment with one character
            // each. A fragment of length 3 at position 10 gives the positions 10, 11 and 12.
            for (int k = 0; k < fragment.length(); ++k) m_images[index].positions << fragment.position() + k;
        }
    }
}

void RichContentView::startLoad(int index)
{
    Image &img = m_images[index];
    // One load per entry; new content brings new entries, which start afresh.
    if (img.started) return;
    img.started = true;
    // The callbacks carry the generation they were started in. An index is meaningful only within
    // it, and the view may be gone by the time they run.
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
    // The first result settles a picture; later ones are ignored.
    if (img.state != ImageState::loading) return;
    // State and picture are set before renderedImage is called below, because it chooses what to
    // draw from them.
    img.state = ok ? ImageState::loaded : ImageState::failed;
    img.original = ok ? image : QImage();
    // Only the host is logged, not the full address.
    if (!ok) commonPrint().log(QStringLiteral("Image failed to load (%1)").arg(QUrl(img.ref.src).host()), LogLevel::warning);
    // The document caches what loadResource gave it, so the placeholder has to be replaced
    // explicitly. A document built later has no entry yet and gets the same picture through
    // loadResource.
    document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("%1:%2").arg(QLatin1String(richtext::kImageScheme)).arg(index)),
                            renderedImage(index));
    scheduleRelayout(index);
    // Failed pictures count as settled too, so one bad address does not hold the signal back.
    if (pendingImages() == 0) Q_EMIT imagesSettled();
}

void RichContentView::progress(int index, qint64 received, qint64 total)
{
    Image &img = m_images[index];
    // Without a known total there is no fraction to show, and the ring stays as it is.
    if (img.state != ImageState::loading || total <= 0) return;
    const double fraction = double(received) / double(total);
    // The ring is redrawn in steps of at least a tenth, and at the end: after 0.25, a report of
    // 0.31 is ignored and 0.36 is drawn.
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
    // A running timer is not restarted, so a steady stream of arrivals cannot keep putting the
    // relayout off.
    if (m_relayoutTimer && m_relayoutTimer->isActive()) return;
    m_relayoutTimer = TimerSource::current().singleShot(kRelayoutMs, this, [this] { flushRelayout(); });
}

void RichContentView::flushRelayout()
{
    // The list is emptied first: a new layout can resize the viewport and schedule pictures again,
    // and those belong to the next round.
    const QList<int> dirty = std::exchange(m_dirty, {});
    for (int index : dirty) {
        // A picture takes up one character. Marking it dirty makes the layout ask for its size
        // again, while the text is not parsed again.
        for (int pos : std::as_const(m_images[index].positions)) document()->markContentsDirty(pos, 1);
    }
    viewport()->update();
}

int RichContentView::availableWidth() const
{
    // Never below the placeholder's size, so a view that is very narrow or not yet laid out still
    // gives a usable positive width.
    return std::max(kPlaceholderSize, viewport()->width() - 2 * int(document()->documentMargin()) - 4);
}

QImage RichContentView::renderedImage(int index) const
{
    const Image &img = m_images[index];
    if (img.state == ImageState::loading) return placeholder(img.fraction);
    if (img.state == ImageState::failed) return failureBox(img.ref.alt);
    if (m_look == RichLook::notice) return framedImage(img.original);
    const qreal dpr = devicePixelRatioF();
    const qreal logicalW = img.original.width() / img.original.devicePixelRatio();
    const qreal logicalH = img.original.height() / img.original.devicePixelRatio();
    // Pictures are shrunk to fit but not enlarged. In 400 available, a 1000 × 500 picture gets the
    // scale 0.4 and becomes 400 × 200. The inner max avoids a division by zero.
    const qreal scale = std::min<qreal>(1.0, availableWidth() / std::max<qreal>(1.0, logicalW));
    const QSize target(std::max(1, qRound(logicalW * scale)), std::max(1, qRound(logicalH * scale)));
    // The gap above and below is part of the image as transparent rows: 400 × 200 becomes 400 ×
    // 216, and at a device ratio of 2 it has 800 × 432 pixels. Once the ratio is set, painting is
    // in logical units.
    QImage out(QSize(target.width(), target.height() + 2 * kImageGap) * dpr, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, kImageGap), QSizeF(target)), img.original);
    return out;
}

QImage RichContentView::framedImage(const QImage &original) const
{
    // The full width, the picture fitted inside, clipped to the frame's
    // rounded corners under a thin divider-coloured border.
    constexpr qreal radius = 8;
    const qreal dpr = devicePixelRatioF();
    const qreal logicalW = std::max<qreal>(1.0, original.width() / original.devicePixelRatio());
    const qreal logicalH = original.height() / original.devicePixelRatio();
    const int width = availableWidth();
    // Here small pictures are enlarged too: 200 × 100 in a width of 400 becomes 200 high.
    const int height = std::max(1, qRound(logicalH * width / logicalW));
    QImage out(QSize(width, height + 2 * kImageGap) * dpr, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Moved in by half a pixel so that the 1 px border falls wholly inside the image.
    const QRectF frame(0.5, kImageGap + 0.5, width - 1.0, height - 1.0);
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    p.save();
    p.setClipPath(shape);
    p.drawImage(QRectF(0, kImageGap, width, height), original);
    // Ends the clip before the border is drawn; the outer half of the line lies outside the shape
    // and would be cut off.
    p.restore();
    const auto &c = Theme::colors(this);
    p.setPen(QPen(c.outlineVariant.isValid() ? c.outlineVariant : c.outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    return out;
}

QImage RichContentView::placeholder(double fraction) const
{
    const ThemeData &theme = Theme::of(this);
    const qreal dpr = devicePixelRatioF();
    // The size does not depend on the fraction, which is what lets progress() repaint without a
    // relayout.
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
    // Angles are in sixteenths of a degree. The arc starts at the top, and the negative span runs
    // clockwise: a fraction of 0.25 gives 1440, a quarter turn. The lower limit of 0.02 keeps a
    // dot visible at the start.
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
    // The box adds 40 to the text's width, so with 48 held back it stays 8 short of the available
    // width.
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
    // The text starts at 32, after the icon and its gaps, and gets 8 more than its measured width,
    // so it is not cut at the end.
    p.drawText(QRectF(icon.right() + 8, r.top(), box.width() - icon.right() - 8, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    return out;
}

QVariant RichContentView::loadResource(int type, const QUrl &name)
{
    // Nothing comes from files, resources or the network directly: images
    // only through the cache, style sheets and other resources never.
    if (type != QTextDocument::ImageResource || name.scheme() != QLatin1String(richtext::kImageScheme)) return QVariant();
    bool ok = false;
    // For a name such as the scheme followed by ":3" the path is "3". The range test covers
    // numbers that belong to no picture of the current content.
    const int index = name.path().toInt(&ok);
    if (!ok || index < 0 || index >= int(m_images.size())) return QVariant();
    // Asked for when the document meets a picture it has no resource for. It is drawn for its
    // present state, so a rebuilt document shows finished pictures at once.
    return renderedImage(index);
}

void RichContentView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    const int width = availableWidth();
    // A change of height alone leaves the pictures as they are.
    if (width == m_laidOutWidth) return;
    const int old = std::exchange(m_laidOutWidth, width);
    // Only pictures wider than the narrower of the two widths change size.
    for (int i = 0; i < int(m_images.size()); ++i) {
        const Image &img = m_images[i];
        // Framed pictures always take the full width.
        const bool affected = img.state == ImageState::failed ||
                              (img.state == ImageState::loaded &&
                               (m_look == RichLook::notice || img.original.width() / img.original.devicePixelRatio() > std::min(old, width)));
        // Going from 400 to 600, a 300 wide picture fits both widths and is skipped, while a 500
        // wide one exceeds 400 and grows from 400 to 500. Failure boxes are redrawn because their
        // text is elided to the width; placeholders have a fixed size.
        if (!affected) continue;
        document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("%1:%2").arg(QLatin1String(richtext::kImageScheme)).arg(i)),
                                renderedImage(i));
        scheduleRelayout(i);
    }
}

void RichContentView::refreshTheme()
{
    QPalette pal = palette();
    // A transparent base lets the page behind the view show through.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Theme::of(this).colors.onSurface);
    pal.setColor(QPalette::Link, Theme::of(this).colors.primary);
    setPalette(pal);
    // The colours of the style sheet are written into the document at import, so a new palette
    // alone would not recolour the text; it has to be built again. The new document also asks for
    // its pictures again, which brings placeholders and frames into the new colours.
    if (!m_html.isEmpty()) applyHtml();
}

void RichContentView::scrollToFragment(const QString &name)
{
    // A view as tall as its content (inside a scrolling page) has nothing to
    // scroll itself: the page around it scrolls to the heading instead.
    QScrollArea *outer = nullptr;
    // Ends at the nearest scroll area above the view, or at null when there is none.
    for (QWidget *w = parentWidget(); w && !outer; w = w->parentWidget()) outer = qobject_cast<QScrollArea *>(w);
    // The view scrolls itself when it has something to scroll, or when no page around it could do
    // so.
    if (verticalScrollBar()->maximum() > 0 || !outer || !outer->widget()) {
        scrollToAnchor(name);
        return;
    }
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().anchorNames().contains(name)) continue;
            // The block's rectangle is in document coordinates. They match the viewport's here,
            // because a view with nothing to scroll stands at 0.
            const QRectF at = document()->documentLayout()->blockBoundingRect(block);
            const QPoint top = viewport()->mapTo(outer->widget(), QPoint(0, qRound(at.top())));
            outer->verticalScrollBar()->setValue(top.y());
            return;
        }
    }
}

// Returns true only when the address was handed to the desktop. A jump within the text counts as
// false, like a failure.
bool RichContentView::openLink(const QUrl &url)
{
    if (url.isEmpty()) return false;
    // A link such as "#install", with a fragment and nothing else, points into this text and is
    // not opened outside.
    if (url.scheme().isEmpty() && url.host().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
        scrollToFragment(url.fragment());
        return false;
    }
    // A link that does not open shows nothing and leaves the view as it
    // is; it only writes a line to the log.
    if (!url.isValid()) {
        commonPrint().log(QStringLiteral("打开链接失败: ") + url.errorString(), LogLevel::warning);
        return false;
    }
    // isOpenableUrl is asked first, so an address it refuses is not passed on to the desktop.
    if (isOpenableUrl(url) && openOutsideUrl(url)) return true;
    // A relative address, another scheme or one the desktop would not open.
    // The address is logged without its password; the printer masks web
    // addresses and secret fields as well.
    const QString unable = AppLocalizations::current() ? appLocalizations().unableToOpenLink() : QStringLiteral("Unable to open link");
    commonPrint().log(unable + QStringLiteral(": ") + url.toDisplayString(), LogLevel::warning);
    return false;
}

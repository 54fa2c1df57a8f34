/*
 * Shows a picture with a message for a view that has nothing to list. An SVG is read from the
 * resources once, has its fixed colours swapped for the theme's on each use, and is drawn over a
 * rounded star; a glyph can take the place of both. NullStatus uses no layout: place() sets the
 * geometry of picture and message, and has to run after anything that changes the text, font,
 * picture or size. The text cache in assetText() is shared by all the widgets.
 */
#include "widgets/null_status.h"

#include "widgets/theme.h"
#include "widgets/themed_label.h"

#include <QEvent>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QSvgRenderer>
#include <cmath>
#include <numbers>

QPainterPath StarShape::path(const QRectF &box) const
{
    QPainterPath out;
    // Fewer than two points would not enclose an area, so 2 is the least.
    const int n = std::max(2, points);
    const double side = std::min(box.width(), box.height());
    if (side <= 0) return out;
    // squash moves the radii from a circle on the shorter side (0) to an ellipse filling the box
    // (1). A 200 x 100 box at 0.5 gives rx = (100 + 50) / 2 = 75 and ry = 50.
    const double rx = (side + (box.width() - side) * squash) / 2;
    const double ry = (side + (box.height() - side) * squash) / 2;
    const QPointF c = box.center();
    std::vector<QPointF> v;
    for (int k = 0; k < 2 * n; ++k) {
        // Starts at the top, as y grows downwards, and goes round in half steps: even vertices are
        // the points, odd ones the valleys between them.
        const double angle = -std::numbers::pi / 2 + k * std::numbers::pi / n;
        const double r = (k % 2 == 0) ? 1.0 : innerRadiusRatio;
        v.emplace_back(c.x() + rx * r * std::cos(angle), c.y() + ry * r * std::sin(angle));
    }
    const size_t m = v.size();
    auto rounding = [&](size_t k) { return std::clamp(k % 2 == 0 ? pointRounding : valleyRounding, 0.0, 1.0); };
    // A corner's curve takes at most half of each adjoining edge, so neighbouring curves can meet
    // but not overlap: on an edge of 40, rounding 0.5 starts the curve 10 from the vertex. At 0
    // the corner stays sharp. Adding m before subtracting 1 keeps the unsigned index from wrapping
    // at k = 0.
    auto in = [&](size_t k) { return v[k] + (v[(k + m - 1) % m] - v[k]) * (rounding(k) / 2); };
    auto out_ = [&](size_t k) { return v[k] + (v[(k + 1) % m] - v[k]) * (rounding(k) / 2); };
    out.moveTo(in(0));
    for (size_t k = 0; k < m; ++k) {
        out.quadTo(v[k], out_(k));
        // On the last vertex the index wraps to 0, which brings the line back to the starting
        // point.
        out.lineTo(in((k + 1) % m));
    }
    out.closeSubpath();
    return out;
}

namespace themeaware {

// Two digits for each channel, padded with zero, so 5, 171, 16 becomes 05ab10. Alpha is dropped.
QString hex6(const QColor &c)
{
    return QStringLiteral("%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'));
}

// Takes the SVG by value, so the replacements leave the cached text as it was for the next theme.
QString recolor(QString svg, const QColor &secondaryContainer, const QColor &primary, const QColor &surface,
                const QColor &outlineVariant)
{
    // The inserted digits are lower case and every literal holds an upper-case
    // letter, so a later step never rewrites an earlier one's value.
    svg.replace(QStringLiteral("#E8DEF8"), QLatin1Char('#') + hex6(secondaryContainer), Qt::CaseSensitive);
    svg.replace(QStringLiteral("#6750A4"), QLatin1Char('#') + hex6(primary), Qt::CaseSensitive);
    svg.replace(QStringLiteral("#FDF7FF"), QLatin1Char('#') + hex6(surface), Qt::CaseSensitive);
    svg.replace(QStringLiteral("#C4C7C5"), QLatin1Char('#') + hex6(outlineVariant), Qt::CaseSensitive);
    return svg;
}

// A failed read is cached as well, so a missing asset is looked for once and stays missing while
// the program runs. An empty file counts as read. The cache has no lock; keep the calls on one
// thread.
std::optional<QString> assetText(const QString &assetPath)
{
    static QHash<QString, std::optional<QString>> cache;
    auto it = cache.find(assetPath);
    if (it != cache.end()) return *it;
    QFile file(QStringLiteral(":/") + assetPath);
    std::optional<QString> text;
    if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
    cache.insert(assetPath, text);
    return text;
}

} // namespace themeaware

ThemeAwareSvg::ThemeAwareSvg(const QString &assetPath, QWidget *parent) : QWidget(parent), m_assetPath(assetPath)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool ThemeAwareSvg::hasFailed() const
{
    return !themeaware::assetText(m_assetPath).has_value();
}

QString ThemeAwareSvg::currentSvg() const
{
    const auto text = themeaware::assetText(m_assetPath);
    if (!text) return {};
    const auto &c = Theme::colors(this);
    return themeaware::recolor(*text, c.secondaryContainer, c.primary, c.surface, c.outlineVariant);
}

QSize ThemeAwareSvg::sizeHint() const
{
    // Matches the 24 pixel error icon that paintEvent() draws in this case. An SVG that was read
    // but does not parse gets 200 x 200 instead.
    if (hasFailed()) return {24, 24};
    QSvgRenderer renderer(currentSvg().toUtf8());
    return renderer.isValid() ? renderer.defaultSize() : QSize(200, 200);
}

void ThemeAwareSvg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hasFailed()) {
        const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
        const QRect r(QPoint(0, 0), QSize(24, 24));
        icon.paint(&p, QRect(rect().center() - r.center(), r.size()));
        return;
    }
    QSvgRenderer renderer(currentSvg().toUtf8());
    QSizeF size = renderer.defaultSize();
    // Bounding by the default size first means the picture shrinks but never grows: a 200 x 200
    // image becomes 100 x 100 in a 100 x 300 widget and stays 200 x 200 in a 400 x 400 one.
    size.scale(QSizeF(this->size()).boundedTo(size), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    renderer.render(&p, target);
}

EmptyIllustration::EmptyIllustration(Kind kind, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_svg(new ThemeAwareSvg(assetPath(kind), this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString EmptyIllustration::assetPath(Kind kind)
{
    // Without a default case, compilers that check enum switches can warn about a kind that has no
    // path yet.
    switch (kind) {
    case Kind::rule: return QStringLiteral("assets/images/empty/rule.svg");
    case Kind::script: return QStringLiteral("assets/images/empty/script.svg");
    case Kind::proxy: return QStringLiteral("assets/images/empty/proxy.svg");
    case Kind::log: return QStringLiteral("assets/images/empty/log.svg");
    case Kind::data: return QStringLiteral("assets/images/empty/data.svg");
    }
    return {};
}

StarShape EmptyIllustration::star(Kind kind)
{
    switch (kind) {
    case Kind::rule: return {7, 0.3, 0.9, 0.1, 0};
    case Kind::script: return {3, 0.6, 0.6, 0.2, 0.1};
    case Kind::proxy: return {12, 0.8, 0.5, 0.4, 0.6};
    case Kind::log: return {5, 0.8, 0.7, 0.1, 0.5};
    case Kind::data: return {3, 1.0, 0.3, 0.5, 0.2};
    }
    return {};
}

QSize EmptyIllustration::sizeHint() const
{
    // The star is drawn even when the picture fails, so it keeps a full size rather than the error
    // icon's.
    return m_svg->hasFailed() ? QSize(200, 200) : m_svg->sizeHint();
}

void EmptyIllustration::paintEvent(QPaintEvent *)
{
    m_svg->setGeometry(rect());
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Qt paints children after their parent, so the SVG widget comes out on top of the star.
    p.fillPath(star(m_kind).path(QRectF(rect())), m_kind == Kind::log ? c.primaryContainer : c.secondaryContainer);
}

NullStatus::NullStatus(const QString &message, EmptyIllustration::Kind illustration, QWidget *parent)
    : QWidget(parent), m_illustration(new EmptyIllustration(illustration, this)), m_message(new QLabel(this))
{
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // setMessage() and applyStyle() both end in place(), which needs the illustration and the
    // label; the initialiser list has created them by now.
    setMessage(message);
    applyStyle();
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        applyStyle();
        update();
    });
}

void NullStatus::setMessage(const QString &message)
{
    m_message->setText(message);
    place();
}

QString NullStatus::message() const
{
    return m_message->text();
}

void NullStatus::setGlyph(IconGlyph glyph, int size)
{
    // Deleting null does nothing, so the first call needs no check; later calls replace the
    // previous glyph.
    delete m_glyph;
    m_glyph = new GlyphLabel(glyph, size, [](const color::ColorScheme &c) { return c.onSurfaceVariant; }, this);
    // A child added to a parent already on screen stays hidden until shown. The illustration is
    // not brought back: once a glyph is set, picture() returns the glyph.
    m_glyph->show();
    m_illustration->hide();
    place();
}

int NullStatus::minTextWidth() const
{
    // Under a small icon a sentence keeps to a few lines, not a column.
    return m_glyph ? 320 : 120;
}

QWidget *NullStatus::picture() const
{
    return m_glyph ? m_glyph : static_cast<QWidget *>(m_illustration);
}

QSize NullStatus::sizeHint() const
{
    const QSize pic = picture()->sizeHint();
    const int textWidth = std::max(pic.width(), minTextWidth());
    // The 16 is the gap used in place(); the two must change together.
    return {textWidth, pic.height() + 16 + m_message->heightForWidth(textWidth)};
}

void NullStatus::applyStyle()
{
    const auto &theme = Theme::of(this);
    const TextStyle style = theme.text.titleMedium.withColor(theme.colors.onSurface).toBold().toLight();
    m_message->setFont(style.font());
    QPalette pal = m_message->palette();
    pal.setColor(QPalette::WindowText, style.color);
    m_message->setPalette(pal);
    place();
}

void NullStatus::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // applyStyle() sets the palette of the label, not of this widget, so it does not lead back
    // here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) applyStyle();
}

void NullStatus::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void NullStatus::place()
{
    constexpr int gap = 16;
    QWidget *shown = picture();
    const QSize pic = shown->sizeHint();
    // Wide enough for picture and minimum, but no wider than the widget, less 16 on each side with
    // a glyph. A 48 pixel glyph in a width of 300 gives min(320, 268) = 268. The floor of 1 covers
    // a widget without width.
    const int textWidth = std::min(std::max(pic.width(), minTextWidth()), std::max(1, width() - (m_glyph ? 32 : 0)));
    const QSize text(textWidth, m_message->heightForWidth(textWidth));
    const int runHeight = pic.height() + gap + text.height();
    // Alignment (0, −0.25): free space split 3 : 5 above and below.
    auto top = [&](int blockHeight) { return int(std::lround((height() - blockHeight) * 0.375)); };
    // A widget that has no height yet keeps the stacked arrangement.
    m_wrapped = runHeight > height() && height() > 0;
    if (!m_wrapped) {
        // With height 400, a picture of 200 and a text of 24, the run is 240 and y = 160 * 0.375 =
        // 60, which puts the message at 60 + 200 + 16 = 276.
        const int y = std::max(0, top(runHeight));
        shown->setGeometry((width() - pic.width()) / 2, y, pic.width(), pic.height());
        m_message->setGeometry((width() - text.width()) / 2, y + pic.height() + gap, text.width(), text.height());
    } else {
        // Too low: the message continues in a column beside the picture.
        const int blockWidth = pic.width() + gap + text.width();
        const int x = (width() - blockWidth) / 2;
        // Picture and message are each placed by their own height; one taller than the widget
        // starts at 0, so its top stays visible.
        shown->setGeometry(x, std::max(0, top(pic.height())), pic.width(), pic.height());
        m_message->setGeometry(x + pic.width() + gap, std::max(0, top(text.height())), text.width(), text.height());
    }
}

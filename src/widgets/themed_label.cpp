/*
 * Draws themed text and glyphs that follow a theme change while shown. A text label keeps a
 * function from theme to style instead of a fixed style; restyle() runs it and writes the result
 * into the widget's font and palette, while glyphs call their colour function as they paint. Line
 * limits, breaks inside words and the smaller two-line form are laid out here with QTextLayout,
 * and the height methods use the same helpers as painting, so both work from the same line breaks.
 */
#include "widgets/themed_label.h"

#include <cmath>

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>

namespace {

ThemeColor glyphLabelColor(SchemeColor color)
{
    return [color = std::move(color)](const ThemeData &t) { return color ? color(t.colors) : t.colors.onSurfaceVariant; };
}

// The style in a colour of the scheme (none given: onSurface).
ThemeStyle inSchemeColor(ThemeStyle style, SchemeColor color)
{
    // The style is worked out at each call, not captured, so running the function again after a
    // theme change gives the new colours.
    return [style = std::move(style), color = std::move(color)](const ThemeData &t) {
        return style(t).withColor(color ? color(t.colors) : t.colors.onSurface);
    };
}

ThemeStyle themedLabelStyle(TextRole style, SchemeColor color)
{
    return inSchemeColor([style = std::move(style)](const ThemeData &t) { return style ? style(t.text) : t.text.bodyMedium; },
                         std::move(color));
}

} // namespace

ThemedLabel::ThemedLabel(const QString &text, TextRole style, SchemeColor color, QWidget *parent)
    : ThemedLabel(text, themedLabelStyle(std::move(style), std::move(color)), parent)
{
    setWordWrap(true);
}

// m_style starts as a copy of m_baseStyle, which relies on m_baseStyle being declared first in the
// class. The base is kept apart so that setColorRole can recolour it without stacking on an
// earlier colour.
ThemedLabel::ThemedLabel(const QString &text, ThemeStyle style, QWidget *parent)
    : QLabel(parent), m_baseStyle(std::move(style)), m_style(m_baseStyle)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    restyle();
    connect(&Theme::instance(), &Theme::changed, this, [this] { restyle(); });
}

void ThemedLabel::setColorRole(SchemeColor color)
{
    // Over the style as built: a second call replaces the first.
    m_style = inSchemeColor(m_baseStyle, std::move(color));
    restyle();
}

void ThemedLabel::setAnnounced()
{
    accessible::setOutcome(this);
}

void ThemedLabel::setMessage(const QString &message)
{
    if (message == text()) return;
    setText(message);
    if (!message.isEmpty() && accessible::isOutcome(this)) accessible::announce(this);
}

void ThemedLabel::setStruck(bool struck)
{
    m_struck = struck;
    restyle();
}

void ThemedLabel::setBold(bool bold)
{
    m_bold = bold;
    restyle();
}

void ThemedLabel::setElided(bool elided)
{
    m_elided = elided;
    if (elided) setWordWrap(false);
    update();
}

void ThemedLabel::setBreaksAnywhere(bool anywhere)
{
    m_anywhere = anywhere;
    if (anywhere) setWordWrap(true);
    updateGeometry();
    update();
}

void ThemedLabel::setMaxLines(int lines)
{
    m_maxLines = std::max(0, lines);
    if (m_maxLines > 0) setWordWrap(true);
    updateGeometry();
    update();
}

qreal layOutAnywhere(QTextLayout &layout, const QString &text, const QFont &font, qreal width)
{
    QString lines = text;
    // QTextLayout does not break at a newline character but does at a line separator; the swap is
    // one for one, so text positions stay the same.
    lines.replace(u'\n', QChar::LineSeparator);
    layout.setText(lines);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

namespace {
// The text wrapped at `width` into at most `maxLines` lines (0: all), the
// last cut with "…" when more would follow.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With maxLines 2 the first line is added below as wrapped; at the second, out.size() is
        // 1, so everything from that line's start is elided to the width and the loop ends. A
        // remainder that fits comes back from elidedText without the ellipsis.
        if (maxLines > 0 && out.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            out << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}
} // namespace

void ThemedLabel::setSmallerWhenCut(ThemeStyle smaller)
{
    m_smaller = std::move(smaller);
    updateGeometry();
    update();
}

std::optional<QFont> ThemedLabel::smallerFont(int width) const
{
    // The text is measured in the label's own font, so going over to the smaller one does not feed
    // back into the test. Without a smaller style, without eliding, or with text exactly as wide
    // as the space, the label keeps its font.
    if (!m_smaller || !m_elided || fontMetrics().horizontalAdvance(text()) <= width) return std::nullopt;
    return m_smaller(Theme::of(this)).font();
}

bool ThemedLabel::isSmaller() const
{
    return smallerFont(contentsRect().width()).has_value();
}

QString ThemedLabel::shownText() const
{
    if (const std::optional<QFont> small = smallerFont(contentsRect().width()))
        return wrappedLines(text(), *small, contentsRect().width(), 2).join(QLatin1Char('\n'));
    if (m_elided && !wordWrap()) return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    if (m_maxLines == 0) return text();
    return wrappedLines(text(), font(), contentsRect().width(), m_maxLines).join(QLatin1Char('\n'));
}

bool ThemedLabel::hasHeightForWidth() const
{
    return (m_smaller && m_elided) || QLabel::hasHeightForWidth();
}

int ThemedLabel::heightForWidth(int width) const
{
    if (m_anywhere) {
        const QMargins m = contentsMargins();
        QTextLayout layout;
        const qreal height = layOutAnywhere(layout, text(), font(), width - m.left() - m.right());
        // Rounded up so that a fraction of a pixel is not cut off, and never less than one font
        // line. Lines adding up to 37.5 with margins of 2 above and below give 42.
        return int(std::ceil(std::max<qreal>(height, fontMetrics().height()))) + m.top() + m.bottom();
    }
    const QMargins margins = contentsMargins();
    if (const std::optional<QFont> small = smallerFont(width - margins.left() - margins.right())) {
        const auto lines = wrappedLines(text(), *small, width - margins.left() - margins.right(), 2).size();
        return QFontMetrics(*small).lineSpacing() * int(lines) + margins.top() + margins.bottom();
    }
    const int full = QLabel::heightForWidth(width);
    if (m_maxLines == 0) return full;
    const QMargins m = contentsMargins();
    // The limit caps the natural height but does not pad it: at 20 px spacing, 3 lines and no
    // margins the cap is 60, so a full height of 40 stays 40 and one of 100 becomes 60.
    return std::min(full, QFontMetrics(font()).lineSpacing() * m_maxLines + m.top() + m.bottom());
}

QSize ThemedLabel::sizeHint() const
{
    if (!m_anywhere) return QLabel::sizeHint();
    // As wide as the text up to a comfortable measure; any width will do.
    const QMargins m = contentsMargins();
    // With an average character of 7 px the measure is 280: a text 120 px wide asks for 120 plus
    // margins, one of 1000 px for 280 plus margins and the height its wrapped lines need.
    const int w = std::min(fontMetrics().horizontalAdvance(text()), 40 * fontMetrics().averageCharWidth())
                  + m.left() + m.right();
    return QSize(w, heightForWidth(w));
}

QSize ThemedLabel::minimumSizeHint() const
{
    if (!m_anywhere) return QLabel::minimumSizeHint();
    const QMargins m = contentsMargins();
    const int w = 4 * fontMetrics().averageCharWidth() + m.left() + m.right();
    return QSize(w, heightForWidth(w));
}

void ThemedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Theme::of depends on the widgets above, so a new parent can bring a different override.
    if (event->type() == QEvent::ParentChange) restyle();
}

// The first mode that applies does the drawing: breaking anywhere, then a line limit, then QLabel
// itself for wrapped or unelided text, then the smaller two-line form, and last a single elided
// line.
void ThemedLabel::paintEvent(QPaintEvent *event)
{
    if (m_anywhere) {
        QPainter p(this);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        const QRect r = contentsRect();
        QTextLayout layout;
        layOutAnywhere(layout, text(), font(), r.width());
        layout.draw(&p, r.topLeft());
        return;
    }
    if (m_maxLines > 0) {
        QPainter p(this);
        const QRect r = contentsRect();
        const int step = fontMetrics().lineSpacing();
        const QStringList lines = wrappedLines(text(), font(), r.width(), m_maxLines);
        const int horizontal = int(alignment() & Qt::AlignHorizontal_Mask);
        int top = r.top();
        if (alignment() & Qt::AlignVCenter) top += (r.height() - step * int(lines.size())) / 2;
        // QRect::bottom() is the last row inside, hence the 1: with top 0, height 60 and two lines
        // of 20, bottom() is 59 and the text starts at 20. Centred, it would start at 10.
        if (alignment() & Qt::AlignBottom) top = r.bottom() + 1 - step * int(lines.size());
        for (const QString &line : lines) {
            style()->drawItemText(&p, QRect(r.left(), top, r.width(), step), horizontal | Qt::AlignVCenter | Qt::TextSingleLine,
                                  palette(), isEnabled(), line, foregroundRole());
            top += step;
        }
        return;
    }
    if (!m_elided || wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect r = contentsRect();
    if (const std::optional<QFont> small = smallerFont(r.width())) {
        p.setFont(*small);
        const int step = QFontMetrics(*small).lineSpacing();
        const QStringList lines = wrappedLines(text(), *small, r.width(), 2);
        int top = r.top() + (r.height() - step * int(lines.size())) / 2;
        const int horizontal = int(alignment() & Qt::AlignHorizontal_Mask);
        for (const QString &line : lines) {
            style()->drawItemText(&p, QRect(r.left(), top, r.width(), step), horizontal | Qt::AlignVCenter | Qt::TextSingleLine,
                                  palette(), isEnabled(), line, foregroundRole());
            top += step;
        }
        return;
    }
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    style()->drawItemText(&p, r, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), shown, foregroundRole());
}

void ThemedLabel::restyle()
{
    // setFont and setPalette can send change events back to this widget while the method runs; the
    // flag makes a nested call return at once.
    if (m_restyling) return;
    m_restyling = true;
    const ThemeData &theme = Theme::of(this);
    TextStyle style = m_style(theme);
    if (m_bold) style = style.toBold();
    QFont f = style.font();
    f.setStrikeOut(m_struck);
    setFont(f);
    if (style.color.isValid()) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, style.color);
        pal.setColor(QPalette::Text, style.color);
        setPalette(pal);
    }
    m_restyling = false;
}

// --- GlyphLabel -------------------------------------------------------------------

GlyphLabel::GlyphLabel(IconGlyph glyph, int size, SchemeColor color, QWidget *parent)
    : GlyphLabel(glyph, size, glyphLabelColor(std::move(color)), parent)
{
}

GlyphLabel::GlyphLabel(IconGlyph glyph, int size, ThemeColor color, QWidget *parent)
    : QWidget(parent), m_glyph(glyph), m_size(size), m_color(std::move(color))
{
    setFixedSize(size, size);
    // The colour is looked up at each paint and not stored, so a repaint is enough to pick up the
    // new theme.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void GlyphLabel::setFlipped(bool flipped)
{
    m_flipped = flipped;
    update();
}

void GlyphLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_flipped) {
        // Turning about the origin alone would put the glyph outside the widget, so the origin
        // moves to the far corner first: at size 24, the point (0, 0) lands on (24, 24) and (24,
        // 24) on (0, 0).
        p.translate(width(), height());
        p.rotate(180);
    }
    icons::paint(p, m_glyph, QRectF(0, 0, m_size, m_size), m_color(Theme::of(this)));
}

// StatusText ---------------------------------------------------------------------------

StatusText::StatusText(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void StatusText::setMessage(const QString &message)
{
    if (message == text()) return;
    setText(message);
    // Unlike ThemedLabel::setMessage, this asks for no outcome mark first; clearing the message
    // announces nothing.
    if (!message.isEmpty()) accessible::announce(this);
}

#pragma once
// Plain text, or a glyph of the icon set, in a style and colour of the theme
// in force, kept in step with it: the labels of the pages that draw their
// own cards.

#include <QLabel>
#include <QTextLayout>
#include <functional>
#include <optional>

#include "widgets/accessible.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

// A colour or text style picked from the theme in force.
using SchemeColor = std::function<QColor(const color::ColorScheme &)>;
using TextRole = std::function<TextStyle(const TextTheme &)>;
using ThemeStyle = std::function<TextStyle(const ThemeData &)>;
using ThemeColor = std::function<QColor(const ThemeData &)>;

class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    // A style of the text theme in a colour of the scheme (onSurface when
    // none is given); the text wraps.
    ThemedLabel(const QString &text, TextRole style, SchemeColor color = {}, QWidget *parent = nullptr);
    // A style picked from the whole theme, its colour included (none: the
    // surrounding text colour); the text does not wrap unless told to.
    ThemedLabel(const QString &text, ThemeStyle style, QWidget *parent = nullptr);
    // A colour of the scheme in place of the style's.
    void setColorRole(SchemeColor color);
    void setStruck(bool struck);
    void setBold(bool bold);
    // One line that ends in "…" where it does not fit; text() and the
    // accessible name keep the whole text.
    void setElided(bool elided);
    bool isElided() const { return m_elided; }
    // Elided only after this: a text too wide for its line in the label's
    // own style is drawn in `smaller`, wrapped on up to two lines (a frame's
    // title beside the bar's actions).
    void setSmallerWhenCut(ThemeStyle smaller);
    // Wrapped, and broken inside a word that does not fit a line (an
    // address, a token), so that nothing runs past the edge.
    void setBreaksAnywhere(bool anywhere);
    // At most this many wrapped lines, the last ending in "…" where the
    // text goes on; 0 for no limit.
    void setMaxLines(int lines);
    // An outcome of the user's action (an order's state, a page's load
    // failure): a notification named by its text, heard when it is shown
    // and when setMessage changes it on screen. Set before it is shown.
    void setAnnounced();
    // The text; an announced label on screen tells a new one (the same
    // text set again says nothing).
    void setMessage(const QString &text);
    // The lines as drawn at the label's width, joined by "\n".
    QString shownText() const;
    // Whether the text is drawn in the smaller style now.
    bool isSmaller() const;

    // A title that may take a second line asks for its height by width.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();
    // The smaller font and the lines it takes at `width`, when the text
    // does not fit one line in the label's own font.
    std::optional<QFont> smallerFont(int width) const;
    ThemeStyle m_baseStyle;
    ThemeStyle m_smaller;
    // Its colour included.
    ThemeStyle m_style;
    bool m_struck = false;
    bool m_bold = false;
    bool m_elided = false;
    bool m_anywhere = false;
    int m_maxLines = 0;
    bool m_restyling = false;
};

// A status message in a label (the error above a form or under a field):
// a notification named by its whole text, heard when it is shown and when
// its text changes on screen.
class StatusText : public QLabel, public AccessibleControl {
    Q_OBJECT
public:
    explicit StatusText(QWidget *parent = nullptr);
    // Shows nothing new when the text is the same.
    void setMessage(const QString &text);

    QAccessible::Role accessibleRole() const override { return QAccessible::Notification; }
    QString accessibleText() const override { return text(); }
    bool activate() override { return false; }
};

// Lays text out in layout at width, wrapped at word boundaries and inside
// a word that does not fit a line (an address, a token); line breaks in
// the text are kept. Gives the height of the lines.
qreal layOutAnywhere(QTextLayout &layout, const QString &text, const QFont &font, qreal width);

// A glyph of the icon set at a size, in a colour of the theme.
class GlyphLabel : public QWidget {
    Q_OBJECT
public:
    // No colour: onSurfaceVariant.
    GlyphLabel(IconGlyph glyph, int size, SchemeColor color, QWidget *parent = nullptr);
    GlyphLabel(IconGlyph glyph, int size, ThemeColor color, QWidget *parent = nullptr);
    // Drawn upside down (an expand chevron pointing up).
    void setFlipped(bool flipped);
    IconGlyph glyph() const { return m_glyph; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    IconGlyph m_glyph;
    int m_size;
    ThemeColor m_color;
    bool m_flipped = false;
};

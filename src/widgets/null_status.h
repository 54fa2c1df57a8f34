#pragma once
// The empty state of a list: a picture on a tinted star with a short message
// under it. The pictures are recoloured to the theme in force.

#include <QPainterPath>
#include <QString>
#include <optional>
#include <QWidget>

class QLabel;
enum class IconGlyph;

// The star shape behind the empty-state pictures.
struct StarShape {
    int points = 5;
    double innerRadiusRatio = 0.5; // 1 puts the valleys on the outer circle
    double pointRounding = 0;      // 0 sharp … 1 fully rounded
    double valleyRounding = 0;
    double squash = 0;             // 0 square inside the shorter side … 1 the box's aspect
    QPainterPath path(const QRectF &box) const;
};

namespace themeaware {

// The SVG text with the four fixed drawing colours replaced by the scheme's
// secondaryContainer, primary, surface and outlineVariant.
QString recolor(QString svg, const QColor &secondaryContainer, const QColor &primary, const QColor &surface,
                const QColor &outlineVariant);
// Six lower-case hex digits, alpha dropped.
QString hex6(const QColor &c);
// The asset's text, read once and then served from a cache; none when
// the file cannot be read.
std::optional<QString> assetText(const QString &assetPath);
} // namespace themeaware

// An SVG asset drawn in the colours of the theme in force.
class ThemeAwareSvg : public QWidget {
    Q_OBJECT
public:
    explicit ThemeAwareSvg(const QString &assetPath, QWidget *parent = nullptr);
    QString assetPath() const { return m_assetPath; }
    bool hasFailed() const;
    // The recoloured document as drawn now.
    QString currentSvg() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_assetPath;
};

class EmptyIllustration : public QWidget {
    Q_OBJECT
public:
    enum class Kind { rule, script, proxy, log, data };
    explicit EmptyIllustration(Kind kind, QWidget *parent = nullptr);
    static QString assetPath(Kind kind);
    static StarShape star(Kind kind);
    Kind kind() const { return m_kind; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    ThemeAwareSvg *m_svg;
};

class NullStatus : public QWidget {
    Q_OBJECT
public:
    NullStatus(const QString &message, EmptyIllustration::Kind illustration, QWidget *parent = nullptr);
    void setMessage(const QString &message);
    QString message() const;
    EmptyIllustration *illustration() const { return m_illustration; }
    // A plain icon of this size in place of the picture, for a page whose
    // empty view is an icon over its message.
    void setGlyph(IconGlyph glyph, int size);
    // The icon shown in place of the picture, if any.
    QWidget *glyph() const { return m_glyph; }
    QLabel *messageLabel() const { return m_message; }
    // True when the height held too little and the message went beside the picture.
    bool isWrapped() const { return m_wrapped; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();
    void applyStyle();
    QWidget *picture() const;
    int minTextWidth() const;
    EmptyIllustration *m_illustration;
    QWidget *m_glyph = nullptr;
    QLabel *m_message;
    bool m_wrapped = false;
};

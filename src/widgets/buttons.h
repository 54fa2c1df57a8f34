#pragma once
// Material buttons painted from the theme: icon buttons and text, filled,
// tonal and outlined buttons. Wrappers make the buttons below them compact.

#include "widgets/icons.h"

#include <QAbstractButton>
#include <optional>

namespace buttonsize {
inline constexpr int kHeight = 40;
inline constexpr int kIconButton = 40;
inline constexpr int kIcon = 24;
inline constexpr int kCompactDensity = 8; // compact visual density takes 2 × 4 off
inline constexpr int kFilledPadding = 24;
inline constexpr int kTextPadding = 12;
inline constexpr int kMinFilledPadding = 8;
inline constexpr int kMinIconPadding = 4;
inline constexpr double kMinIconSize = 20;
inline constexpr double kHoverAlpha = 0.08;
inline constexpr double kPressAlpha = 0.10;
} // namespace buttonsize

class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit IconButton(IconGlyph glyph, QWidget *parent = nullptr);
    void setGlyph(IconGlyph g);
    IconGlyph glyph() const { return m_glyph; }
    // Unset: onSurfaceVariant of the theme.
    void setColor(const std::optional<QColor> &c);
    void setIconSize(int px);
    // Padding around the icon; unset: centred in the 40 box.
    void setPadding(std::optional<int> px);
    // Inside a CommonMinIconButtonTheme.
    bool isCompact() const;
    // Filled tonal: the icon on a round fill of the secondary container
    // (onSecondaryContainer unless a colour is set).
    void setTonal(bool tonal);
    bool isTonal() const { return m_tonal; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    int effectiveIconSize() const;
    IconGlyph m_glyph;
    bool m_tonal = false;
    std::optional<QColor> m_color;
    std::optional<int> m_iconSize;
    std::optional<int> m_padding;
};

class MaterialButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { filled, tonal, outlined, text };
    explicit MaterialButton(const QString &text, Kind kind = Kind::text, QWidget *parent = nullptr);
    Kind kind() const { return m_kind; }
    void setIconGlyph(std::optional<IconGlyph> g);
    // A small spinner in place of the icon while some work runs; the label
    // stays. It does not disable the button.
    void setBusy(bool busy);
    bool isBusy() const { return m_spinner != nullptr; }
    // Filled buttons inside a CommonMinFilledButtonTheme.
    bool isCompact() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void resizeEvent(QResizeEvent *) override;
    // Drawn as a button that can be pressed now (the disabled colours
    // otherwise).
    virtual bool looksPressable() const { return isEnabled(); }

private:
    int horizontalPadding() const;
    int textAdvance() const;
    QRect iconRect() const;
    Kind m_kind;
    std::optional<IconGlyph> m_icon;
    QWidget *m_spinner = nullptr;
    // The width of the text as last measured: layouts ask for the size hint
    // many times, and measuring shapes the whole text.
    mutable QString m_measuredText;
    mutable QFont m_measuredFont;
    mutable int m_textAdvance = 0;
};

// Makes the filled buttons below compact: 8 left and right, 0 top and
// bottom, compact density.
class CommonMinFilledButtonTheme : public QWidget {
    Q_OBJECT
public:
    explicit CommonMinFilledButtonTheme(QWidget *child, QWidget *parent = nullptr);
};

// Makes the icon buttons below compact: 4 left and right, compact density,
// icon ap(20).
class CommonMinIconButtonTheme : public QWidget {
    Q_OBJECT
public:
    explicit CommonMinIconButtonTheme(QWidget *child, QWidget *parent = nullptr);
};

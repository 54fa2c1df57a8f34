#pragma once
// The theme in force at a place of the interface: a colour scheme and text
// styles. One application theme, overridden for a subtree by a ThemeScope.

#include "common/color/scheme.h"

#include <QFont>
#include <QObject>
#include <QPalette>

class QWidget;

struct TextStyle {
    double size = 14;       // logical pixels, before the text scale
    int weight = 400;
    double letterSpacing = 0;
    double height = 20;     // line height
    QColor color;           // invalid: the surrounding text colour

    QFont font() const;     // at the application's text scale
    QFont fontAt(double scale) const;
    TextStyle withColor(const QColor &c) const;
    TextStyle withSize(double px) const;
    TextStyle toBold() const;
    // Colour at alpha 204; a style without a colour stays without one.
    TextStyle toLight() const;

    bool operator==(const TextStyle &) const = default;
};

// The Material type scale.
struct TextTheme {
    TextStyle displayLarge{57, 400, -0.25, 64};
    TextStyle displayMedium{45, 400, 0, 52};
    TextStyle displaySmall{36, 400, 0, 44};
    TextStyle headlineLarge{32, 400, 0, 40};
    TextStyle headlineMedium{28, 400, 0, 36};
    TextStyle headlineSmall{24, 400, 0, 32};
    TextStyle titleLarge{22, 400, 0, 28};
    TextStyle titleMedium{16, 500, 0.15, 24};
    TextStyle titleSmall{14, 500, 0.1, 20};
    TextStyle bodyLarge{16, 400, 0.5, 24};
    TextStyle bodyMedium{14, 400, 0.25, 20};
    TextStyle bodySmall{12, 400, 0.4, 16};
    TextStyle labelLarge{14, 500, 0.1, 20};
    TextStyle labelMedium{12, 500, 0.5, 16};
    TextStyle labelSmall{11, 500, 0.5, 16};

    bool operator==(const TextTheme &) const = default;
};

struct ThemeData {
    color::ColorScheme colors;
    TextTheme text;

    bool isDark() const { return colors.dark; }
    bool operator==(const ThemeData &) const = default;
    static ThemeData fromSeed(QRgb seed, color::SchemeVariant variant, bool dark, bool pureBlack = false);
    QPalette palette() const;
};

class Theme : public QObject {
    Q_OBJECT
public:
    static Theme &instance();

    // The nearest override above `w`, else the application theme.
    static const ThemeData &of(const QWidget *w);
    static const color::ColorScheme &colors(const QWidget *w) { return of(w).colors; }
    static const TextTheme &text(const QWidget *w) { return of(w).text; }

    static const ThemeData &application();
    // Replaces the application theme and repaints every widget.
    static void setApplication(const ThemeData &data);

    // Gives `w` and everything below it their own theme.
    static void setOverride(QWidget *w, const ThemeData &data);
    static void clearOverride(QWidget *w);

    // The text-scale factor behind ap() (held by num_ext), clamped to
    // 0.8 … 1.4; setting it repaints through changed().
    static double textScale();
    static void setTextScale(double factor);

Q_SIGNALS:
    void changed();

private:
    Theme() = default;
};

// n adjusted to the text scale (defined with the number helpers).
double ap(double value);

#pragma once
// Text measurements and derived colours of the theme in force, rebuilt by
// the theme manager whenever the theme or the text scale changes; their
// caches live as long as they do.

#include <QColor>
#include <QHash>
#include <QSizeF>
#include <QString>

#include "widgets/theme.h"

class Measure {
public:
    Measure(ThemeData theme, double textScaleFactor);
    static Measure of(const QWidget *context, double textScaleFactor);

    // The laid-out size of the text in the style, without a width limit.
    QSizeF computeTextSize(const QString &text, const TextStyle &style, int maxLines = 0) const;
    // Height of "X" in these styles, each computed once.
    double bodyMediumHeight();
    double bodySmallHeight();
    double labelSmallHeight();
    double titleSmallHeight();
    double textScaleFactor() const { return m_scale; }

private:
    double cachedHeight(const QString &key, const TextStyle &style);

    ThemeData m_theme;
    double m_scale;
    QHash<QString, double> m_cache;
};

class CommonTheme {
public:
    explicit CommonTheme(ThemeData theme) : m_theme(std::move(theme)) {}
    QColor darken2SecondaryContainer();
    QColor darken3PrimaryContainer();

private:
    QColor cached(const QString &key, const std::function<QColor()> &build);

    ThemeData m_theme;
    QHash<QString, QColor> m_cache;
};

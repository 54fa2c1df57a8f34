/*
 * Measures text in the theme's styles and darkens its container colours, doing the work for each
 * named value once. Every getter goes through its class's helper, which looks up a string key,
 * computes on a miss and stores the result. The stored values depend on a theme and scale that no
 * method here changes, so an entry never has to be dropped.
 */
#include "widgets/measure.h"

#include <QFontMetricsF>
#include <QStringList>

#include "common/color_ext.h"

Measure::Measure(ThemeData theme, double textScaleFactor) : m_theme(std::move(theme)), m_scale(textScaleFactor) {}

Measure Measure::of(const QWidget *context, double textScaleFactor)
{
    return Measure(Theme::of(context), textScaleFactor);
}

QSizeF Measure::computeTextSize(const QString &text, const TextStyle &style, int maxLines) const
{
    QFont font = style.font();
    // Rounded to whole pixels and held at 1 or more, as Qt rejects a pixel size of zero: 14 at
    // scale 1.1 is 15.4, so 15.
    font.setPixelSize(qMax(1, qRound(style.size * m_scale)));
    const QFontMetricsF metrics(font);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (maxLines > 0 && lines.size() > maxLines) lines = lines.mid(0, maxLines);
    double width = 0;
    for (const QString &line : lines) width = qMax(width, metrics.horizontalAdvance(line));
    // An empty text still splits into one empty line, giving width 0 and one line's height.
    return QSizeF(width, metrics.height() * lines.size());
}

// The key alone selects the entry and the style is read only on a miss, so two styles must never
// share a key.
double Measure::cachedHeight(const QString &key, const TextStyle &style)
{
    if (auto it = m_cache.constFind(key); it != m_cache.constEnd()) return *it;
    const double h = computeTextSize(QStringLiteral("X"), style).height();
    m_cache.insert(key, h);
    return h;
}

double Measure::bodyMediumHeight()
{
    return cachedHeight(QStringLiteral("bodyMediumHeight"), m_theme.text.bodyMedium);
}

double Measure::bodySmallHeight()
{
    return cachedHeight(QStringLiteral("bodySmallHeight"), m_theme.text.bodySmall);
}

double Measure::labelSmallHeight()
{
    return cachedHeight(QStringLiteral("labelSmallHeight"), m_theme.text.labelSmall);
}

double Measure::titleSmallHeight()
{
    return cachedHeight(QStringLiteral("titleSmallHeight"), m_theme.text.titleSmall);
}

QColor CommonTheme::cached(const QString &key, const std::function<QColor()> &build)
{
    if (auto it = m_cache.constFind(key); it != m_cache.constEnd()) return *it;
    const QColor c = build();
    m_cache.insert(key, c);
    return c;
}

QColor CommonTheme::darken2SecondaryContainer()
{
    return cached(QStringLiteral("darken2SecondaryContainer"), [this] {
        // A theme may leave the container colour unset; the plain secondary colour then serves as
        // the base.
        const QColor base = m_theme.colors.secondaryContainer.isValid() ? m_theme.colors.secondaryContainer
                                                                          : m_theme.colors.secondary;
        return colorext::blendDarken(base, 0.2, m_theme.isDark());
    });
}

QColor CommonTheme::darken3PrimaryContainer()
{
    return cached(QStringLiteral("darken3PrimaryContainer"), [this] {
        const QColor base = m_theme.colors.primaryContainer.isValid() ? m_theme.colors.primaryContainer
                                                                        : m_theme.colors.primary;
        return colorext::blendDarken(base, 0.3, m_theme.isDark());
    });
}

/*
 * Builds the list of home-screen pages and supplies their icons and widgets. Icons are drawn from
 * vector paths by an icon engine and cached per label. Page widgets come from a shared table of
 * builders that setPageBuilder fills and buildPage reads, with PlaceholderPage standing in for a
 * label that has no entry. Each item carries a small closure that consults the table when it is
 * called, so items may be built before the pages register.
 */
#include "manager/navigation.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "widgets/theme.h"

namespace {

// Glyphs on a 24-unit grid, filled with the painter's pen colour so the
// caller decides the colour.
class NavIconEngine final : public QIconEngine {
public:
    explicit NavIconEngine(PageLabel label) : m_label(label) {}

    // Mode and state are ignored, so a disabled or selected look has to come from the pen the
    // caller sets.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Read before setPen(Qt::NoPen) below, which replaces the pen and with it the caller's
        // colour.
        const QColor color = painter->pen().color();
        painter->translate(rect.topLeft());
        // Maps the 24-unit grid onto the rectangle: at 48 by 48 pixels the factor is 2, and grid
        // point (13, 2) lands 26 right and 4 down from the corner. A rectangle that is not square
        // stretches the glyph.
        painter->scale(rect.width() / 24.0, rect.height() / 24.0);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawPath(path());
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new QPixmap has undefined content, so it is cleared before the glyph is drawn.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        // No caller's pen exists on this path, so the glyph comes out black.
        p.setPen(Qt::black);
        paint(&p, QRect(QPoint(), size), mode, state);
        return pm;
    }
    QIconEngine *clone() const override { return new NavIconEngine(m_label); }
    QString key() const override { return QStringLiteral("dovrin-nav"); }

private:
    QPainterPath path() const
    {
        QPainterPath p;
        // With this rule a shape lying inside another is cut out of it, and one inside that is
        // filled again; the glyphs below get their holes this way.
        p.setFillRule(Qt::OddEvenFill);
        switch (m_label) {
        case PageLabel::dashboard: // lightning bolt
            p.moveTo(13, 2);
            p.lineTo(4, 14);
            p.lineTo(11, 14);
            p.lineTo(10, 22);
            p.lineTo(20, 10);
            p.lineTo(13, 10);
            p.closeSubpath();
            break;
        case PageLabel::resources: // storage: three stacked drawers
            // Each drawer is 4.5 high and they start 6 apart, so the first covers 4 to 8.5 and a
            // gap of 1.5 follows. The small circle lies inside its drawer and shows as a hole.
            for (int y : {4, 10, 16}) {
                p.addRoundedRect(QRectF(3, y, 18, 4.5), 1, 1);
                p.addEllipse(QPointF(6, y + 2.25), 0.9, 0.9);
            }
            break;
        case PageLabel::logs: { // insect
            p.addEllipse(QRectF(7, 7, 10, 14));
            p.addEllipse(QRectF(9, 3, 6, 5));
            QPainterPath legs;
            for (int y : {10, 14, 18}) {
                legs.addRect(QRectF(3, y, 4, 1.4));
                legs.addRect(QRectF(17, y, 4, 1.4));
            }
            p = p.united(legs);
            // Added after the union and wholly inside the body, so it is cut out as a slit down
            // the back.
            p.addRect(QRectF(11.3, 9, 1.4, 11));
            break;
        }
        case PageLabel::plans: // store front
            p.moveTo(3, 9);
            p.lineTo(5, 4);
            p.lineTo(19, 4);
            p.lineTo(21, 9);
            p.lineTo(21, 11);
            p.lineTo(3, 11);
            p.closeSubpath();
            p.addRect(QRectF(4.5, 12, 15, 8));
            // Lies within the wall rectangle above and reaches its bottom edge, so it reads as a
            // door opening.
            p.addRect(QRectF(7, 14, 5, 6));
            break;
        case PageLabel::more: { // explore: compass
            p.addEllipse(QPointF(12, 12), 10, 10);
            QPainterPath needle;
            needle.moveTo(16.5, 7.5);
            needle.lineTo(13.5, 13.5);
            needle.lineTo(7.5, 16.5);
            needle.lineTo(10.5, 10.5);
            needle.closeSubpath();
            p.addPath(needle);
            // Third level of nesting: the disc is filled, the needle is a hole in it, and this
            // pivot inside the needle is filled again.
            p.addEllipse(QPointF(12, 12), 1.1, 1.1);
            break;
        }
        case PageLabel::profile: // person
            p.addEllipse(QPointF(12, 8), 4, 4);
            p.moveTo(4, 20);
            p.cubicTo(4, 15, 8, 14, 12, 14);
            p.cubicTo(16, 14, 20, 15, 20, 20);
            p.closeSubpath();
            break;
        case PageLabel::proxies:
            p.addEllipse(QPointF(12, 12), 8, 8);
            break;
        }
        return p;
    }

    PageLabel m_label;
};

// The table is created on first use, so a builder can be registered at any point of start-up, and
// the reference gives every caller the same table.
QHash<PageLabel, std::function<QWidget *()>> &pageBuilders()
{
    static QHash<PageLabel, std::function<QWidget *()>> builders;
    return builders;
}

std::function<QWidget *()> builderFor(PageLabel label)
{
    // The table is searched when the page is built, not when the item is, so a builder registered
    // after getItems still takes effect.
    return [label] { return Navigation::buildPage(label); };
}

} // namespace

QIcon Navigation::icon(PageLabel label)
{
    static QHash<PageLabel, QIcon> icons;
    auto it = icons.find(label);
    // QIcon takes ownership of the engine; the copies handed out share it with the cached icon.
    if (it == icons.end()) it = icons.insert(label, QIcon(new NavIconEngine(label)));
    return *it;
}

void Navigation::setPageBuilder(PageLabel label, std::function<QWidget *()> builder)
{
    // A second registration for the same label replaces the first.
    pageBuilders().insert(label, std::move(builder));
}

QWidget *Navigation::buildPage(PageLabel label)
{
    // value() gives an empty function for an unknown label, which tests false and leads to the
    // placeholder. The builder is a copy, so it stays valid even if running it changes the table.
    if (const auto builder = pageBuilders().value(label)) return builder();
    return new PlaceholderPage(enums::name(label));
}

QList<NavigationItem> Navigation::getItems(bool openLogs, bool hasMore) const
{
    using M = NavigationItemMode;
    auto item = [](PageLabel label, std::optional<QString> description, bool keep, QList<M> modes) {
        NavigationItem i;
        i.icon = icon(label);
        i.label = label;
        i.description = std::move(description);
        i.builder = builderFor(label);
        i.keep = keep;
        i.modes = std::move(modes);
        return i;
    };
    // An empty mode list keeps an item in its place without offering it anywhere: with openLogs
    // false and hasMore true, logs gets no mode while more gets desktop and mobile.
    return {
        item(PageLabel::dashboard, std::nullopt, false, {M::mobile, M::desktop}),
        item(PageLabel::resources, QStringLiteral("resourcesDesc"), true, {M::more}),
        item(PageLabel::logs, QStringLiteral("logsDesc"), true, openLogs ? QList<M>{M::desktop, M::more} : QList<M>{}),
        item(PageLabel::plans, QStringLiteral("plansDesc"), true, {M::desktop, M::mobile}),
        item(PageLabel::more, QStringLiteral("moreDesc"), true, hasMore ? QList<M>{M::desktop, M::mobile} : QList<M>{}),
        item(PageLabel::profile, QStringLiteral("profileDesc"), true, {M::desktop, M::mobile}),
    };
}

Navigation &navigation()
{
    static Navigation instance;
    return instance;
}

PlaceholderPage::PlaceholderPage(const QString &key, QWidget *parent) : QWidget(parent), m_key(key)
{
    // update() is overloaded, so qOverload<> picks the form without arguments. A repaint is
    // enough, because title() looks the text up anew each time.
    connect(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged, this,
            qOverload<>(&QWidget::update));
}

QString PlaceholderPage::title() const
{
    return AppLocalizations::lookup(m_key);
}

void PlaceholderPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const auto &colors = Theme::colors(this);
    p.fillRect(rect(), colors.surface);
    p.setPen(colors.onSurface);
    p.setFont(Theme::text(this).titleLarge.font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, title());
}

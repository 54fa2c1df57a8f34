#include "widgets/painted/color_scheme_box.h"

#include "widgets/grid/grid.h"
#include "widgets/theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
color::SchemeVariant g_variant = color::SchemeVariant::tonalSpot;

// A cell that paints one role of the scheme in force.
class SchemeSwatch : public QWidget {
public:
    enum class Role { primary, secondary, tertiary };
    SchemeSwatch(Role role, QWidget *parent) : QWidget(parent), m_role(role) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = Theme::colors(this);
        QColor fill = c.primary;
        if (m_role == Role::secondary) fill = c.secondary;
        if (m_role == Role::tertiary) fill = c.tertiary.isValid() ? c.tertiary : c.secondary;
        QPainter(this).fillRect(rect(), fill);
    }

private:
    Role m_role;
};

// Rounds the 72 px square of swatches into a disc: paints the card colour
// outside the circle, anti-aliased, above the swatches.
class DiscCorners : public QWidget {
public:
    DiscCorners(std::function<QColor()> background, QWidget *parent)
        : QWidget(parent), m_background(std::move(background))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()).adjusted(-1, -1, 1, 1));
        QPainterPath disc;
        disc.addEllipse(QRectF(rect()));
        p.fillPath(outside.subtracted(disc), m_background());
    }

private:
    std::function<QColor()> m_background;
};
// The pipette badge of the tile that previews the system scheme.
class PipetteBadge : public QWidget {
public:
    explicit PipetteBadge(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor ink = Theme::colors(this).onSurfaceVariant;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tip(3, 17);
        const QPointF head(15, 5);
        p.drawLine(tip, head);
        p.setBrush(ink);
        p.drawEllipse(head, 3.5, 3.5);
        p.drawLine(head + QPointF(-5, -1), head + QPointF(1, 5));
    }
};
} // namespace

PrimaryColorBox::PrimaryColorBox(std::optional<QColor> color, QWidget *parent) : QWidget(parent), m_color(color)
{
    connect(&Theme::instance(), &Theme::changed, this, &PrimaryColorBox::refresh);
    refresh();
}

void PrimaryColorBox::setSchemeVariant(color::SchemeVariant variant)
{
    g_variant = variant;
    Q_EMIT Theme::instance().changed();
}

color::SchemeVariant PrimaryColorBox::schemeVariant()
{
    return g_variant;
}

QColor PrimaryColorBox::seed() const
{
    if (m_color) return *m_color;
    // Never the colour chosen in the settings: the system's own accent.
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

void PrimaryColorBox::refresh()
{
    if (m_refreshing) return;
    m_refreshing = true;
    // The brightness comes from the theme around this box, not from its own.
    const bool dark = parentWidget() ? Theme::of(parentWidget()).isDark() : Theme::application().isDark();
    ThemeData data = parentWidget() ? Theme::of(parentWidget()) : Theme::application();
    data.colors = color::generateScheme(seed().rgb(), g_variant, dark);
    if (!m_applied || !(Theme::of(this).colors == data.colors)) Theme::setOverride(this, data);
    m_applied = true;
    m_refreshing = false;
}

void PrimaryColorBox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) refresh();
}

ColorSchemeBox::ColorSchemeBox(std::optional<QColor> color, bool selected, std::function<void()> onPressed,
                               QWidget *parent)
    : PrimaryColorBox(color, parent), m_selected(selected), m_onPressed(std::move(onPressed)), m_disc(new QWidget(this)),
      m_grid(new Grid(2, 0, 0, m_disc))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    m_disc->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_grid->addItem({1, 2, new SchemeSwatch(SchemeSwatch::Role::primary, m_grid)});
    m_grid->addItem({1, 1, new SchemeSwatch(SchemeSwatch::Role::secondary, m_grid)});
    m_grid->addItem({1, 1, new SchemeSwatch(SchemeSwatch::Role::tertiary, m_grid)});
    m_corners = new DiscCorners([this] { return cardColor(); }, m_disc);
    if (!color) m_pipette = new PipetteBadge(this);
}

QColor ColorSchemeBox::cardColor() const
{
    const auto &c = Theme::colors(this);
    return m_selected ? c.secondaryContainer : c.surfaceContainerLow;
}

void ColorSchemeBox::setSelected(bool selected)
{
    if (selected == m_selected) return;
    m_selected = selected;
    update();
    m_corners->update();
}

void ColorSchemeBox::resizeEvent(QResizeEvent *event)
{
    PrimaryColorBox::resizeEvent(event);
    // Padding 8 around a 72 disc; smaller tiles shrink the disc with them.
    const int side = std::min(width(), height());
    const int disc = std::max(0, std::min(72, side - 16));
    m_disc->setGeometry((width() - disc) / 2, (height() - disc) / 2, disc, disc);
    m_grid->setGeometry(0, 0, disc, disc);
    m_corners->setGeometry(0, 0, disc, disc);
    m_corners->raise();
    if (m_pipette) {
        // 20 px, 4 from the right and bottom edges, above the card.
        m_pipette->setGeometry(width() - 4 - 20, height() - 4 - 20, 20, 20);
        m_pipette->raise();
    }
}

void ColorSchemeBox::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 14, 14);
    p.fillPath(shape, cardColor());
    p.setPen(QPen(m_selected ? c.primary : c.outlineVariant, 1));
    p.drawPath(shape);
}

void ColorSchemeBox::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ColorSchemeBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onPressed) m_onPressed();
}

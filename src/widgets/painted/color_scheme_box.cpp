/*
 * Builds a colour scheme from a seed and sets it as the theme of one widget, so whatever is
 * painted inside shows that scheme. refresh turns the surrounding brightness and the given colour
 * into a query and listens to its provider; each seed that arrives goes to apply, which generates
 * the colours and overrides the theme. The tile on top of this stacks swatches, a mask that rounds
 * them and an optional badge on a card, and places them by hand in resizeEvent.
 */
#include "widgets/painted/color_scheme_box.h"

#include "enum/enum_table.h"
#include "widgets/cards.h"
#include "widgets/grid/grid.h"
#include "widgets/theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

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
        // A scheme without a valid tertiary colour shows the secondary one in both right-hand
        // cells.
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
    // The background is a function because the card's colour changes while the mask lives; it is
    // asked at each paint.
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
        // One pixel larger on each side, so the anti-aliased outer edge falls outside the widget
        // and leaves no faint line along the border.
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
        // The collar runs from (10, 4) to (16, 10), at right angles to the handle. The coordinates
        // are meant for the 20 px square that ColorSchemeBox::resizeEvent gives the badge.
        p.drawLine(head + QPointF(-5, -1), head + QPointF(1, 5));
    }
};
} // namespace

PrimaryColorBox::PrimaryColorBox(std::optional<QColor> color, QWidget *parent) : QWidget(parent), m_color(color)
{
    // A change of brightness around the box asks the generator again.
    connect(&Theme::instance(), &Theme::changed, this, &PrimaryColorBox::refresh);
    refresh();
}

QColor PrimaryColorBox::seed() const
{
    return m_seed.seed;
}

void PrimaryColorBox::refresh()
{
    // apply changes this widget's theme, and a change signal from that would lead back here; the
    // flag breaks the loop.
    if (m_refreshing) return;
    // Brightness comes from the parent, since this widget's own theme is the override that apply
    // has set and would only echo the last result.
    const bool dark = parentWidget() ? Theme::of(parentWidget()).isDark() : Theme::application().isDark();
    const ColorSchemeQuery query{dark ? Brightness::dark : Brightness::light, m_color, true};
    // m_listening tells a query in force from the default one of a new box, which must not count
    // as already asked.
    if (m_listening && query == m_query) return;
    m_query = query;
    m_listening = true;
    // One listener per query: the old one goes with its context.
    delete m_listener;
    m_listener = new QObject(this);
    genColorSchemeProvider(query).listen(m_listener, [this](const ColorSchemeSeed &seed) { apply(seed); }, true);
}

void PrimaryColorBox::apply(const ColorSchemeSeed &seed)
{
    m_refreshing = true;
    m_seed = seed;
    const bool dark = seed.brightness == Brightness::dark;
    // Starts from a copy of the surrounding theme and replaces the colours alone, so its other
    // settings carry over.
    ThemeData data = parentWidget() ? Theme::of(parentWidget()) : Theme::application();
    // The two variant enums are matched by name; a name without a counterpart becomes content.
    const auto variant = color::schemeVariantFromName(enums::name(seed.variant)).value_or(color::SchemeVariant::content);
    const QColor base = seed.seed.isValid() ? seed.seed : QColor::fromRgba(0xFF1976D2);
    data.colors = color::generateScheme(base.rgb(), variant, dark);
    // The first override is set even if the colours happen to be equal, so the box has a theme of
    // its own from then on.
    if (!(Theme::of(this).colors == data.colors) || !m_applied) Theme::setOverride(this, data);
    m_applied = true;
    m_refreshing = false;
}

void PrimaryColorBox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) {
        // Cleared before refresh, which would otherwise return early on an equal query.
        m_listening = false; // the brightness around it may differ now
        refresh();
    }
}

ColorSchemeBox::ColorSchemeBox(std::optional<QColor> color, bool selected, std::function<void()> onPressed,
                               QWidget *parent)
    : PrimaryColorBox(color, parent), m_onPressed(std::move(onPressed)), m_disc(new QWidget),
      m_grid(new Grid(2, 0, 0, m_disc))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_disc->setAttribute(Qt::WA_TransparentForMouseEvents);
    // On two columns, primary takes one column over two rows; the next two cells stack up in the
    // other column.
    m_grid->addItem({1, 2, new SchemeSwatch(SchemeSwatch::Role::primary, m_grid)});
    m_grid->addItem({1, 1, new SchemeSwatch(SchemeSwatch::Role::secondary, m_grid)});
    m_grid->addItem({1, 1, new SchemeSwatch(SchemeSwatch::Role::tertiary, m_grid)});
    // Presses have to reach the card behind the disc. findChildren leaves out m_grid itself, which
    // is why it is set separately.
    for (auto *w : m_grid->findChildren<QWidget *>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_grid->setAttribute(Qt::WA_TransparentForMouseEvents);
    CommonCardOptions options;
    options.type = CommonCardType::plain;
    options.radius = 14;
    options.selected = selected;
    options.selectedOverlay = new SelectIcon;
    options.onPressed = [this] {
        // Calling an empty std::function throws, so a tile without a handler ignores the press.
        if (m_onPressed) m_onPressed();
    };
    options.animateEntry = false;
    // Padding 8 around the disc, centred in the card.
    auto *holder = new QWidget;
    auto *centred = new QVBoxLayout(holder);
    centred->setContentsMargins(8, 8, 8, 8);
    centred->addWidget(m_disc, 0, Qt::AlignCenter);
    m_card = new CommonCard(holder, options, this);
    // Made after m_card, whose colour it reads, and as a child of m_disc so that it can lie above
    // the grid.
    m_corners = new DiscCorners([this] { return m_card->backgroundColor(); }, m_disc);
    if (!color) m_pipette = new PipetteBadge(this);
}

bool ColorSchemeBox::isSelected() const
{
    return m_card->isSelected();
}

void ColorSchemeBox::setSelected(bool selected)
{
    m_card->setSelected(selected);
    // The mask paints the card's colour itself and has to follow when selection changes it.
    m_corners->update();
}

void ColorSchemeBox::resizeEvent(QResizeEvent *event)
{
    PrimaryColorBox::resizeEvent(event);
    m_card->setGeometry(rect());
    // Padding 8 around a 72 disc; smaller tiles shrink the disc with them.
    const int side = std::min(width(), height());
    // An 88 px tile gives 88 - 16 = 72, a 60 px tile 44, and one under 16 px gives 0 rather than a
    // negative size.
    const int disc = std::max(0, std::min(72, side - 16));
    // Equal minimum and maximum fix the size for the layout that centres the disc; the grid and
    // the mask inside it have no layout and are placed by hand.
    m_disc->setMinimumSize(disc, disc);
    m_disc->setMaximumSize(disc, disc);
    m_grid->setGeometry(0, 0, disc, disc);
    m_corners->setGeometry(0, 0, disc, disc);
    m_corners->raise();
    if (m_pipette) {
        // 20 px, 4 from the right and bottom edges, above the card.
        m_pipette->setGeometry(width() - 4 - 20, height() - 4 - 20, 20, 20);
        m_pipette->raise();
    }
}

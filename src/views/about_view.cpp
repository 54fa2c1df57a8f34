/*
 * Builds the page with the installed version and a description on a gridded card, above a second
 * card that starts the update check. The pieces nest: version chip and description share one
 * widget, a tap counter wraps that widget, and the header card wraps the counter. The boxes and
 * the header read their colours from the theme while painting, and the header hands the grid its
 * line colour in the same pass. Texts that follow the language are set in one callback at the end
 * of the constructor. The update check is a coroutine that looks again at page and controller
 * after its wait.
 */
#include "views/about_view.h"

#include "common/setting_rules.h"
#include "common/timer_source.h"
#include "controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "manager/status_manager.h"
#include "providers/config.h"
#include "state.h"
#include "widgets/icons.h"
#include "widgets/list_item.h"
#include "widgets/scaffold.h"
#include "widgets/theme.h"
#include "widgets/theme_follow.h"
#include "widgets/themed_label.h"
#include "widgets/scroll_behavior.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

// The version set on the application wins; the built-in constant stands in while that one is
// empty, so the chip has something to show after its V.
QString installedVersion()
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral(DOVRIN_VERSION) : v;
}

// --- Grid ------------------------------------------------------------------------

GridPainter::GridPainter(const QColor &color, double strokeWidth, int spacing, QWidget *parent)
    : QWidget(parent), m_color(color), m_strokeWidth(strokeWidth), m_spacing(spacing)
{
    // The grid covers the whole card, so mouse events have to pass through it as if it were not
    // there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GridPainter::setColor(const QColor &color)
{
    // The header card calls this from its own paint event. Updating a see-through child repaints
    // the card behind it too, so without this early return each paint would ask for the next one
    // without end.
    if (color == m_color) return;
    m_color = color;
    update();
}

void GridPainter::paintGrid(QPainter &painter, const QSize &size) const
{
    // The caller's pen comes back with restore(), so the grid can be drawn in the middle of other
    // painting.
    painter.save();
    painter.setPen(QPen(m_color, m_strokeWidth));
    for (int y : settingrules::gridLines(size.height(), m_spacing)) painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    for (int x : settingrules::gridLines(size.width(), m_spacing)) painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    painter.restore();
}

void GridPainter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintGrid(p, size());
}

// --- Developer-mode detector -----------------------------------------------------------

DeveloperModeDetector::DeveloperModeDetector(QWidget *child, std::function<void()> onEnable, QWidget *parent)
    : QWidget(parent), m_onEnable(std::move(onEnable))
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
}

DeveloperModeDetector::~DeveloperModeDetector()
{
    // The pending callback holds this object, so it must not fire once the detector is gone.
    if (m_timer) m_timer->cancel();
}

// Each of the first four taps starts the one-second wait again, so the limit holds between two
// taps and not for the whole series. Taps at 0, 900, 1800, 2700 and 3600 ms count 1 to 5 and run
// the callback, although the series takes far longer than a second. The fifth tap also sets the
// count back, so the next run needs five new ones.
void DeveloperModeDetector::handleTap()
{
    ++m_count;
    if (m_count < kTaps) {
        if (m_timer) m_timer->cancel();
        m_timer = TimerSource::current().singleShot(kResetMs, this, [this] { resetCounter(); });
        return;
    }
    if (m_onEnable) m_onEnable();
    resetCounter();
}

void DeveloperModeDetector::resetCounter()
{
    // Reached from the timer after a pause and from the fifth tap. In the second case a timer from
    // the fourth tap is still waiting, hence the cancel.
    m_count = 0;
    if (m_timer) m_timer->cancel();
    m_timer.reset();
}

void DeveloperModeDetector::mousePressEvent(QMouseEvent *event)
{
    // An accepted press stays here instead of going on to the parent, and the matching release
    // then comes to this widget.
    event->accept();
}

void DeveloperModeDetector::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off and released outside does not count, nor does another button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) handleTap();
    QWidget::mouseReleaseEvent(event);
}

// --- Page ----------------------------------------------------------------------------------

namespace {

// The header card: primary container, two faint circles, the grid.
class AboutHeaderCard : public QWidget {
public:
    explicit AboutHeaderCard(QWidget *content)
    {
        setMinimumHeight(200);
        // The grid is in no layout: resizeEvent gives it its size, and its real colour arrives
        // with the first paint. Lowering it keeps the content on top.
        m_grid = new GridPainter(QColor(), 1, 20, this);
        m_grid->lower();
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(24, 32, 24, 32);
        l->addStretch(1);
        l->addWidget(content, 0, Qt::AlignHCenter);
        l->addStretch(1);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 6);
        shadow->setColor(QColor(0, 0, 0, 40));
        setGraphicsEffect(shadow);
    }
    GridPainter *grid() const { return m_grid; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The clip path in paintEvent holds for the card's own painter and not for child widgets,
        // so the grid needs a mask. A mask has a fixed shape and is therefore built again at each
        // new size.
        m_grid->setGeometry(rect());
        // The grid stays inside the rounded corners.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 24, 24);
        m_grid->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent *) override
    {
        const auto &colors = Theme::colors(this);
        // A scheme without container colours falls back to the primary pair. Fill and text colour
        // are tested one by one.
        const QColor fill = colors.primaryContainer.isValid() ? colors.primaryContainer : colors.primary;
        const QColor onFill = colors.onPrimaryContainer.isValid() ? colors.onPrimaryContainer : colors.onPrimary;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 24, 24);
        // Both circles reach past the card's edges and rely on this clip. On a card 400 wide, the
        // first has its centre at 380, 10 with a radius of 90, so it would run to x 470 and up to
        // y -80.
        p.setClipPath(clip);
        p.fillRect(rect(), fill);
        QColor circle = onFill;
        circle.setAlphaF(0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(circle);
        p.drawEllipse(QPointF(width() - 20, 10), 90, 90);
        p.drawEllipse(QPointF(10, height() - 10), 70, 70);
        QColor line = onFill;
        line.setAlphaF(0.1);
        // Passing the colour on here lets the grid follow a theme switch without listening for
        // one; an unchanged colour does nothing.
        m_grid->setColor(line);
    }

private:
    GridPainter *m_grid;
};

// A rounded box painted in colours read from the theme at each paint: the
// version chip, the description, the update badge and the feature card.
class AboutBox : public QWidget {
public:
    using Colors = std::function<std::pair<QColor, QColor>(const color::ColorScheme &)>;
    // fill and border (an invalid border draws none).
    AboutBox(int radius, Colors colors) : m_radius(radius), m_colors(std::move(colors)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto [fill, border] = m_colors(Theme::colors(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(border.isValid() ? QPen(border, 1) : QPen(Qt::NoPen));
        p.setBrush(fill);
        // A 1 px pen is centred on the outline, so half of it would fall outside the widget. A box
        // 40 wide is drawn from 0.5 to 39.5, and the stroke then fills 0 to 40 exactly. Without a
        // border the fill takes the full rectangle.
        const QRectF box = border.isValid() ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect());
        p.drawRoundedRect(box, m_radius, m_radius);
    }

private:
    int m_radius;
    Colors m_colors;
};

// The feature card's row: its title in the larger, semi-bold title style,
// set again after the row's own restyling at a palette change.
class AboutFeatureItem : public ListItem {
public:
    explicit AboutFeatureItem(const ListItemOptions &options) : ListItem(options)
    {
        followTheme(this, [this] { restyleTitle(); });
    }

protected:
    void changeEvent(QEvent *event) override
    {
        ListItem::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) restyleTitle();
    }

private:
    void restyleTitle() { titleLabel()->setFont(Theme::text(this).titleMedium.font()); }
};

// The surface colour at the given opacity, paired with an invalid border colour, which AboutBox
// takes as no border.
std::pair<QColor, QColor> aboutSurfaceAt(const color::ColorScheme &c, double alpha)
{
    QColor fill = c.surface;
    fill.setAlphaF(alpha);
    return {fill, QColor()};
}

} // namespace

AboutView::AboutView(QWidget *parent) : QWidget(parent)
{
    auto &loc = appLocalizations();
    // Colours are read from the theme when painting, so a live switch
    // repaints the page in the new ones.
    // The version chip and the description.
    // Opaque enough that the primary version text reads 4.5:1 over the
    // primary container showing through.
    auto *chip = new AboutBox(16, [](const color::ColorScheme &c) { return aboutSurfaceAt(c, 0.85); });
    chip->setObjectName(QStringLiteral("VersionChip"));
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(12, 6, 14, 6);
    chipRow->setSpacing(6);
    chipRow->addWidget(new GlyphLabel(IconGlyph::verified, 18, [](const color::ColorScheme &c) { return c.primary; }));
    auto *version = new ThemedLabel(u'V' + installedVersion(), [](const TextTheme &t) { return t.titleMedium; },
                                    [](const color::ColorScheme &c) { return c.primary; });
    version->setWordWrap(false);
    chipRow->addWidget(version);

    auto *descBox = new AboutBox(12, [](const color::ColorScheme &c) { return aboutSurfaceAt(c, 0.45); });
    descBox->setObjectName(QStringLiteral("DescBox"));
    auto *descLayout = new QVBoxLayout(descBox);
    descLayout->setContentsMargins(16, 10, 16, 10);
    // On a tint of the surface over the container: the container's own text
    // colour does not read there, the surface's does.
    auto *desc = new ThemedLabel(QString(), [](const TextTheme &t) { return t.bodyLarge; },
                                 [](const color::ColorScheme &c) { return c.onSurface; });
    desc->setAlignment(Qt::AlignCenter);
    descLayout->addWidget(desc);

    // This widget is what the detector wraps, so taps on the description count as well as taps on
    // the chip, while the card's padding around it does not.
    auto *headerContent = new QWidget;
    auto *hc = new QVBoxLayout(headerContent);
    hc->setContentsMargins(0, 0, 0, 0);
    hc->setSpacing(16);
    hc->addWidget(chip, 0, Qt::AlignHCenter);
    hc->addWidget(descBox);
    // The callbacks below can run after the page has gone. The setting is stored either way; the
    // message needs the page.
    QPointer<AboutView> self(this);
    m_detector = new DeveloperModeDetector(headerContent, [self] {
        appSettingProvider.notifier().updateState(
            [](const AppSettingProps &p) { return p.with(&AppSettingProps::developerMode, true); });
        if (self) StatusManager::showNotifier(self, appLocalizations().developerModeEnableTip());
    });
    m_header = new AboutHeaderCard(m_detector);

    // The feature card.
    ListItemOptions o;
    auto *badge = new AboutBox(20, [](const color::ColorScheme &c) { return std::pair(c.primaryContainer, QColor()); });
    badge->setObjectName(QStringLiteral("UpdateBadge"));
    badge->setFixedSize(40, 40);
    auto *badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(8, 8, 8, 8);
    badgeLayout->addWidget(
        new GlyphLabel(IconGlyph::systemUpdate, 24, [](const color::ColorScheme &c) { return c.onPrimaryContainer; }));
    o.leading = badge;
    o.title = loc.checkUpdate();
    o.trailing = new GlyphLabel(IconGlyph::arrowForwardIos, 16, [](const color::ColorScheme &c) { return c.onSurfaceVariant; });
    o.onTap = [self] { if (self) detachTask(self->checkUpdate()); };
    auto *item = new AboutFeatureItem(o);
    item->setFocusPolicy(Qt::StrongFocus);
    // The dark scheme takes the higher surface container and the light one the lower; both get an
    // outline.
    auto *cardBox = new AboutBox(16, [](const color::ColorScheme &c) {
        return std::pair(c.dark ? c.surfaceContainerHigh : c.surfaceContainerLow, c.outlineVariant);
    });
    cardBox->setObjectName(QStringLiteral("FeatureCard"));
    auto *cardLayout = new QVBoxLayout(cardBox);
    cardLayout->setContentsMargins(0, 8, 0, 8);
    cardLayout->addWidget(item);
    m_card = item;

    auto *column = new QWidget;
    auto *l = new QVBoxLayout(column);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(16);
    l->addWidget(m_header);
    l->addWidget(makeDivider());
    l->addWidget(cardBox);
    l->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(scroll);
    scroll->setWidget(column);
    auto *page = new BaseScaffold(l10n::textOf(&AppLocalizations::about), {}, scroll);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    // The captured widgets are children of this page, which is also the context of the callback.
    l10n::applyTexts(this, [desc, item, scroll] {
        const AppLocalizations &loc = appLocalizations();
        desc->setText(loc.desc());
        item->titleLabel()->setText(loc.checkUpdate());
        item->setAccessibleName(loc.checkUpdate());
        scroll->setAccessibleName(loc.about());
    });
}

QCoro::Task<> AboutView::checkUpdate()
{
    QPointer<AboutView> self(this);
    AppController *controller = globalState().appController();
    if (!controller) co_return;
    QPointer<AppController> c(controller);
    // The action can return no more than success, so the release travels through this shared
    // holder. It stays empty when no fetch function is set or nothing was found.
    auto release = std::make_shared<std::optional<UpdateRelease>>();
    const auto fetch = controller->services().checkForUpdate;
    // A coroutine lambda reads its captures from the lambda object, so that object has to outlive
    // the task. Keeping it in a named local of this coroutine holds it across the wait.
    const std::function<QCoro::Task<Result<Unit>>()> action = [release, fetch]() -> QCoro::Task<Result<Unit>> {
        if (fetch) *release = co_await fetch();
        co_return Result<Unit>::success(Unit{});
    };
    const QString title = appLocalizations().checkUpdate();
    co_await controller->safeRun(action, true, true, title);
    // Left meanwhile: no dialog and no message.
    if (!self || !c) co_return;
    const std::optional<UpdateRelease> found = *release;
    // An empty result is handed on too, so the handler also decides what a check without a find
    // comes to.
    co_await c->checkUpdateResultHandle(found, true);
}

/*
 * Shows picture slides one at a time and moves between them by timer, drag or arrow keys. Each
 * change of slide goes through showSlide, which records the slide it left, restarts the slide and
 * dot animations from 0 and arms the next timer, so playing by itself is a chain of single shots.
 * Image replies set a slide's state, and paintSlide turns that state into the picture, a turning
 * arc or a failure notice. The animations merely request repaints; paintEvent derives every
 * position from their current values plus the drag offset.
 */
#include "widgets/carousel_banner.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "common/network_image_cache.h"
#include "common/safe_url.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "widgets/animation.h"
#include "widgets/curves.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

using namespace carousel;

CarouselBanner::CarouselBanner(const QList<Carousel> &slides, QWidget *parent)
    : QWidget(parent)
    , m_change(new AnimationController(kChangeMs, this))
    , m_dots(new AnimationController(kDotMs, this))
    , m_spinner(new AnimationController(kSpinnerTurnMs, this))
{
    for (const Carousel &c : slides) m_slides.append({c});
    // Both animations start finished, so slide 0 is drawn at rest. At 0, paintEvent would place it
    // a full width to the side.
    m_change->setValue(1.0);
    m_dots->setValue(1.0);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_slides.isEmpty() ? QString() : m_slides.first().data.carouseladdress);
    if (accessibleName().isEmpty()) setAccessibleName(QStringLiteral("Banner"));
    connect(m_change, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_dots, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_spinner, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    updateSpinner();
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

CarouselBanner::~CarouselBanner()
{
    if (m_autoPlay) m_autoPlay->cancel();
}

int CarouselBanner::bannerHeight(int windowWidth)
{
    return windowWidth >= kTallFromWidth ? kTallHeight : kShortHeight;
}

QSize CarouselBanner::sizeHint() const
{
    const QMargins m = shadowMargins();
    // The height follows the window's width, not this widget's: a window 400 wide gives 180 + 2 +
    // 6 = 188, one 399 wide gives 138.
    return {400, bannerHeight(window()->width()) + m.top() + m.bottom()};
}

QSize CarouselBanner::minimumSizeHint() const
{
    const QMargins m = shadowMargins();
    return {0, bannerHeight(window()->width()) + m.top() + m.bottom()};
}

QRectF CarouselBanner::slideBox() const
{
    return QRectF(rect().marginsRemoved(shadowMargins()));
}

bool CarouselBanner::isAutoPlaying() const
{
    return m_autoPlay && m_autoPlay->isActive();
}

void CarouselBanner::loadImages()
{
    // Decoded at twice the box's height (sharp on a 2× screen, no larger).
    const int decodeHeight = 2 * int(slideBox().height());
    // Only the height decides a new request, so a change of width alone loads nothing. A box not
    // laid out yet has no height and waits for a later resize.
    if (decodeHeight <= 0 || decodeHeight == m_loadedHeight) return;
    m_loadedHeight = decodeHeight;
    for (int i = 0; i < m_slides.size(); ++i) {
        // Loaded slides keep their picture. Because of the height check above, a failed slide is
        // asked for again only after the height has changed.
        if (m_slides[i].state == ImageState::loaded) continue;
        const QPointer<CarouselBanner> self(this);
        NetworkImageCache::instance().load(
            QUrl(m_slides[i].data.carouselimages), this,
            [self, i](const ImageLoad &r) {
                // A reply can arrive after the widget is gone, so the guarded pointer is tested
                // before any member is touched.
                if (!self || i >= self->m_slides.size()) return;
                self->m_slides[i].state = r.ok() ? ImageState::loaded : ImageState::failed;
                self->m_slides[i].image = r.image;
                self->updateSpinner();
                self->update();
            },
            {}, QSize(0, decodeHeight));
    }
}

// Depends on m_index and that slide's state, so it has to run after either changes. The
// isRepeating test keeps a turn in progress from starting over.
void CarouselBanner::updateSpinner()
{
    const bool loading = !m_slides.isEmpty() && m_slides[m_index].state == ImageState::loading;
    if (loading && !m_spinner->isRepeating()) m_spinner->repeat();
    else if (!loading && m_spinner->isAnimating()) m_spinner->stop();
}

void CarouselBanner::armAutoPlay()
{
    // Dropping the pending shot first keeps at most one alive, so a slide chosen by hand also
    // stays for the full 4 s.
    if (m_autoPlay) m_autoPlay->cancel();
    m_autoPlay.reset();
    if (slideCount() < 2 || !isVisible()) return;
    m_autoPlay = TimerSource::current().singleShot(kAutoPlayMs, this, [this] { next(); });
}

void CarouselBanner::showSlide(int index)
{
    const int n = slideCount();
    if (n < 2) return; // one slide neither plays nor wraps
    // The remainder keeps the sign of a negative index, hence the second step: with 3 slides, -1
    // gives -1 + 3 = 2, and 3 gives 0.
    const int target = ((index % n) + n) % n;
    if (target == m_index) return;
    // Compares the index before wrapping, so going on from slide 2 of 0 to 2 asks for 3 and still
    // enters from the right, although the target is 0.
    m_direction = index > m_index ? 1 : -1;
    // Must be saved before m_index changes: the painting needs both ends of the move.
    m_from = m_index;
    m_index = target;
    m_change->forwardFrom(0.0);
    m_dots->forwardFrom(0.0);
    setAccessibleName(m_slides[m_index].data.carouseladdress.isEmpty() ? QStringLiteral("Banner")
                                                                       : m_slides[m_index].data.carouseladdress);
    Q_EMIT currentChanged(m_index);
    updateSpinner();
    armAutoPlay();
}

void CarouselBanner::openCurrent()
{
    if (m_slides.isEmpty()) return;
    const QString link = m_slides[m_index].data.carouseladdress.trimmed();
    if (link.isEmpty()) return;
    // Only a refused link reaches the signal below; its text falls back to English while no
    // localization is loaded.
    if (openOutsideUrl(QUrl(link))) return;
    Q_EMIT linkRefused(AppLocalizations::current() ? appLocalizations().unableToOpenLink() : QStringLiteral("Unable to open link"));
}

void CarouselBanner::paintSlide(QPainter &p, int index, const QRectF &box) const
{
    const ThemeData &theme = Theme::of(this);
    const Slide &slide = m_slides[index];
    QPainterPath clip;
    clip.addRoundedRect(box, kRadius, kRadius);
    // A soft shadow, stronger in dark mode.
    for (int i = 3; i >= 1; --i) {
        // The widest ring is painted first and faintest. In dark mode the alphas are 26/3 = 8, 13
        // and 26, and they add up towards the slide's edge. Shifted 2 down, the widest ring
        // reaches 5 below the box, inside the 6 that shadowMargins leaves.
        QColor shadow(0, 0, 0, (theme.isDark() ? 26 : 12) / i);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawRoundedRect(box.adjusted(-i, -i + 2, i, i + 2), kRadius + i, kRadius + i);
    }
    // The clip rounds the picture's corners and must be undone before the next slide and the dots
    // are drawn. The shadow lies outside it and is therefore painted earlier.
    p.save();
    p.setClipPath(clip);
    if (slide.state == ImageState::loaded) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(box, slide.image); // stretched to fill
    } else {
        QColor fill = theme.colors.surfaceContainer.isValid() ? theme.colors.surfaceContainer : theme.colors.surface;
        fill.setAlphaF(0.3);
        p.fillRect(box, fill);
        if (slide.state == ImageState::loading) {
            p.setPen(QPen(theme.colors.primary, 2.5, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The
            // arc starts at the top (90) and at value 0.25 has moved to 0, so it turns clockwise.
            const int start = int((90 - m_spinner->value() * 360) * 16);
            p.drawArc(QRectF(box.center() - QPointF(10, 10), QSizeF(20, 20)), start, -270 * 16);
        } else {
            const QFont font = theme.text.bodySmall.font();
            const int textH = QFontMetrics(font).height();
            // Centres icon, gap and text as one block: with text 16 high that is 56, so the icon
            // starts 28 above the centre and the text 40 below the icon's top.
            const double top = box.center().y() - (32 + 8 + textH) / 2.0;
            icons::paint(p, IconGlyph::imageNotSupported, QRectF(box.center().x() - 16, top, 32, 32), theme.colors.onSurfaceVariant);
            p.setFont(font);
            p.setPen(theme.colors.onSurfaceVariant);
            p.drawText(QRectF(box.left(), top + 40, box.width(), textH), Qt::AlignCenter,
                       AppLocalizations::current() ? appLocalizations().loadingFailed() : QStringLiteral("Loading failed"));
        }
    }
    p.restore();
}

void CarouselBanner::paintDots(QPainter &p) const
{
    const int n = slideCount();
    const double t = curves::fastOutSlowIn.transform(m_dots->value());
    auto weight = [&](int i) {
        // 1 for the slide in view, 0 for the others, blended over 300 ms.
        const double now = i == m_index ? 1.0 : 0.0;
        const double before = i == m_from ? 1.0 : 0.0;
        // Halfway, the old and new dots both weigh 0.5 and measure 9. The weights add up to 1
        // throughout, so the row keeps its total width and does not jitter.
        return before + (now - before) * t;
    };
    double total = 0;
    for (int i = 0; i < n; ++i) total += kDot + (kActiveDot - kDot) * weight(i);
    total += kDotGap * (n - 1);
    double x = (width() - total) / 2.0;
    const double centreY = slideBox().bottom() - kDotsBottom - kActiveDot / 2.0;
    QColor white(255, 255, 255, 178);
    const QColor primary = Theme::colors(this).primary;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < n; ++i) {
        const double w = weight(i);
        const double d = kDot + (kActiveDot - kDot) * w;
        QColor c;
        c.setRgbF(white.redF() + (primary.redF() - white.redF()) * w, white.greenF() + (primary.greenF() - white.greenF()) * w,
                  white.blueF() + (primary.blueF() - white.blueF()) * w, white.alphaF() + (1.0 - white.alphaF()) * w);
        p.setBrush(c);
        p.drawEllipse(QRectF(x, centreY - d / 2, d, d));
        x += d + kDotGap;
    }
}

void CarouselBanner::paintEvent(QPaintEvent *)
{
    if (m_slides.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = slideBox();
    const double t = curves::fastOutSlowIn.transform(m_change->value());
    // A whole slide's width apart, its shadow's room included.
    const double w = width();
    // Moving forward at width 400, t = 0 puts the new slide at 400 and the old one at 0; at t =
    // 0.75 they stand at 100 and -300.
    double shift = m_direction * (1.0 - t) * w; // the new slide comes from this side
    shift += m_dragDx;
    if (t < 1.0 || m_dragDx != 0) {
        paintSlide(p, m_index, box.translated(shift, 0));
        // During a change the second slide is the one being left. In a plain drag it is the
        // neighbour being uncovered: dragging right shows the previous slide, wrapping from 0 to
        // the last.
        const int other = t < 1.0 ? m_from : ((m_index - (m_dragDx > 0 ? 1 : -1)) % slideCount() + slideCount()) % slideCount();
        const double otherShift = t < 1.0 ? shift - m_direction * w : shift + (m_dragDx > 0 ? -w : w);
        if (other != m_index) paintSlide(p, other, box.translated(otherShift, 0));
    } else {
        paintSlide(p, m_index, box);
    }
    if (hasDots()) paintDots(p);
    if (hasFocus()) {
        p.setPen(QPen(Theme::colors(this).primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), kRadius, kRadius);
    }
}

void CarouselBanner::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return;
    m_pressed = true;
    m_dragging = false;
    m_pressPos = e->position().toPoint();
}

void CarouselBanner::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_pressed || slideCount() < 2) return;
    const int dx = e->position().toPoint().x() - m_pressPos.x();
    // Under 8 pixels the press still counts as a click. Once past that it stays a drag, even if
    // the pointer comes back.
    if (!m_dragging && std::abs(dx) < 8) return;
    m_dragging = true;
    // Stops the timer from changing the slide under the pointer; the release arms it again.
    if (m_autoPlay) m_autoPlay->cancel();
    m_dragDx = dx;
    update();
}

void CarouselBanner::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_pressed || e->button() != Qt::LeftButton) return;
    m_pressed = false;
    if (!m_dragging) {
        if (rect().contains(e->position().toPoint())) openCurrent();
        return;
    }
    // Snaps to whole slides: past a quarter of the width moves on.
    const double dx = std::exchange(m_dragDx, 0.0);
    m_dragging = false;
    // At width 400 a drag of 100 is enough. next and previous arm the timer through showSlide; a
    // drag that falls short has to do it itself.
    if (dx <= -width() / 4.0) next();
    else if (dx >= width() / 4.0) previous();
    else armAutoPlay();
    update();
}

void CarouselBanner::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Left: previous(); break;
    case Qt::Key_Right: next(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: openCurrent(); break;
    default: QWidget::keyPressEvent(e); return;
    }
}

void CarouselBanner::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    loadImages();
    armAutoPlay();
}

void CarouselBanner::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    if (m_autoPlay) m_autoPlay->cancel();
}

void CarouselBanner::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const QMargins m = shadowMargins();
    const int h = bannerHeight(window()->width()) + m.top() + m.bottom();
    // Setting the height causes another resize event; the comparison ends that round trip once the
    // height fits.
    if (height() != h) setFixedHeight(h);
    if (isVisible()) loadImages();
}

/*
 * Paints the passage between a row and its page from two pictures instead of live widgets.
 * ContainerTransformRoute grabs the closed content when it is built, before hiding it, while the
 * base route supplies the page's snapshot and the progress t. Status changes feed the two flags
 * behind wasInterrupted(), and paintTransformed() combines these with t to choose the curve and
 * the fade. OpenContainer, and openFromRow() in the mobile view, go through openContainer(), which
 * pushes the route on the window's host.
 */
#include "widgets/open_container.h"

#include "widgets/curves.h"
#include "widgets/sheets.h"
#include "widgets/theme.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace containertransform {

// Unflipped, the page is absent up to t = 0.2 and full from 0.4. Flipped, t falls from 1, so the
// page stays full down to 0.8 and is gone at 0.6; the rest of the close shows the row's picture.
double openOpacity(double t, bool flipped)
{
    // Weights 0.2, 0.2, 0.6 (flipped: 0.6, 0.2, 0.2): hidden, fading in, shown.
    const double begin = flipped ? 0.6 : 0.2;
    return curves::interval(t, begin, begin + 0.2);
}

QRectF rectAt(const QRectF &closed, const QRectF &open, double t, bool reversing, bool interrupted)
{
    // During a close 1 - t is the share already played, so the curve starts afresh from the open
    // end. An interrupted opening keeps the forward curve: the same t gives the same rectangle,
    // and the surface turns back without a jump.
    const double c = (reversing && !interrupted) ? 1.0 - curves::fastOutSlowIn.transform(1.0 - t)
                                                 : curves::fastOutSlowIn.transform(t);
    auto lerp = [c](double a, double b) { return a + (b - a) * c; };
    // Edges move independently: a row from y 100 to 160, opening to 0 to 800, stands at 50 to 480
    // when c is 0.5.
    return QRectF(QPointF(lerp(closed.left(), open.left()), lerp(closed.top(), open.top())),
                  QPointF(lerp(closed.right(), open.right()), lerp(closed.bottom(), open.bottom())));
}

} // namespace containertransform

namespace {
bool isMoving(AnimationController::Status s)
{
    return s == AnimationController::Status::forward || s == AnimationController::Status::reverse;
}
} // namespace

ContainerTransformRoute::ContainerTransformRoute(QWidget *closed, QWidget *page)
    : OverlayRoute(containertransform::kDurationMs, containertransform::kDurationMs), m_closed(closed)
{
    // No scrim, and the barrier never closes the page.
    setBarrier(Qt::transparent, false, false);
    measure();
    // Must come before setSourceHidden(true), whose zero opacity would leave the picture empty.
    if (m_closed) m_closedSnapshot = m_closed->grab();
    connect(animation(), &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
        // Two moving states in a row mean the animation turned round without coming to rest; a
        // completed state in between clears the flag.
        m_previousMoving = m_currentMoving;
        m_currentMoving = isMoving(s);
        if (s == AnimationController::Status::reverse) {
            // The list may have scrolled or the window changed while open.
            measure();
            setSourceHidden(true);
        } else if (s == AnimationController::Status::forward) {
            setSourceHidden(true);
        } else if (s == AnimationController::Status::dismissed) {
            // The base's handler was connected first and may already have called deleteLater().
            // Deletion waits for the event loop, so the row can still be restored here.
            setSourceHidden(false);
        }
    });
    setContent(page);
}

ContainerTransformRoute::~ContainerTransformRoute()
{
    // Removed without its closing transform (the window's routes torn
    // down): the row shows again, once the loop has turned.
    if (!m_sourceHidden || !m_closed) return;
    // The lambda runs after this route is gone, so it carries its own guarded pointer instead of
    // using the member.
    QPointer<QWidget> closed = m_closed;
    QMetaObject::invokeMethod(
        closed.data(), [closed] {
            if (closed) closed->setGraphicsEffect(nullptr);
        },
        Qt::QueuedConnection);
}

bool ContainerTransformRoute::sourceHidden() const
{
    return m_sourceHidden;
}

void ContainerTransformRoute::setSourceHidden(bool hidden)
{
    // Turning from forward to reverse asks for hiding twice; the second request must not install
    // another effect.
    if (hidden == m_sourceHidden || !m_closed) return;
    m_sourceHidden = hidden;
    if (hidden) {
        // Keeps its place and size, but is not painted.
        auto *effect = new QGraphicsOpacityEffect(m_closed);
        effect->setOpacity(0);
        m_closed->setGraphicsEffect(effect);
    } else {
        m_closed->setGraphicsEffect(nullptr);
    }
}

// Window coordinates serve as the route's own, since the host and its routes fill the window. If
// the content is gone or not visible, the last rectangle stays, so the close still has a target.
void ContainerTransformRoute::measure()
{
    if (!m_closed || !m_closed->isVisible()) return;
    QWidget *window = m_closed->window();
    m_closedRect = QRectF(QPointF(m_closed->mapTo(window, QPoint(0, 0))), QSizeF(m_closed->size()));
}

// Progress is ignored: the page has its full area from the start, so its snapshot shows the
// finished layout and the growth is purely painted.
void ContainerTransformRoute::layoutContent(double)
{
    if (content()) content()->setGeometry(availableRect());
}

void ContainerTransformRoute::paintTransformed(QPainter &p, double t)
{
    const bool reversing = animation()->status() == AnimationController::Status::reverse;
    const bool interrupted = wasInterrupted();
    const QRectF r = containertransform::rectAt(m_closedRect, QRectF(availableRect()), t, reversing, interrupted);
    if (r.width() <= 0 || r.height() <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRect(r);
    // Both pictures can be larger than the surface; the clip cuts them to it.
    p.setClipPath(clip);
    p.fillRect(r, Theme::colors(this).surface);
    if (!m_closedSnapshot.isNull() && m_closedRect.width() > 0) {
        // Scaled uniformly to the surface's width, anchored top left.
        const double scale = r.width() / m_closedRect.width();
        // A row of 400 by 60 on a surface 800 wide is drawn at 800 by 120.
        p.drawPixmap(QRectF(r.topLeft(), m_closedRect.size() * scale), m_closedSnapshot,
                     QRectF(m_closedSnapshot.rect()));
    }
    const double opacity = containertransform::openOpacity(t, reversing && !interrupted);
    if (opacity > 0 && !snapshot().isNull()) {
        // Laid out at the size of its own area whatever the surface's, so
        // the last frame is the page as it then stands.
        p.setOpacity(opacity);
        p.drawPixmap(QRectF(r.topLeft(), QSizeF(availableRect().size())), snapshot(), QRectF(snapshot().rect()));
    }
    p.restore();
}

OpenContainer::OpenContainer(QWidget *closed, std::function<QWidget *()> buildOpen,
                             std::function<void(RouteValue)> onResult, QWidget *parent)
    : QWidget(parent), m_closed(closed), m_buildOpen(std::move(buildOpen)), m_onResult(std::move(onResult))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the closed content a child of this container, which then owns it.
    layout->addWidget(closed);
}

RouteResult OpenContainer::open()
{
    RouteResult result = openContainer(this, m_buildOpen());
    auto cb = m_onResult;
    // The callback runs inside close(), before the shrink plays, and is skipped if this container
    // is gone. A route torn down unclosed delivers an empty value.
    result.then(this, [cb](RouteValue v) {
        if (cb) cb(v);
    });
    return result;
}

void OpenContainer::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes this widget the one that receives the release.
    event->accept();
}

void OpenContainer::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the content and released outside opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
}

RouteResult openContainer(QWidget *closed, QWidget *page)
{
    auto *route = new ContainerTransformRoute(closed, page);
    OverlayHost::of(closed)->push(route);
    // The result shares its state with the route, so it stays usable after the route has deleted
    // itself.
    return route->result();
}

RouteResult openFromRow(QWidget *row, const std::function<QWidget *()> &build, double maxWidth, bool blur)
{
    // The view mode is read at the moment of the tap.
    if (currentViewMode(row) == ViewMode::mobile) return openContainer(row, build());
    ExtendProps props;
    props.maxWidth = int(maxWidth);
    props.blur = blur;
    // The builder is captured by copy, so the sheet does not depend on the caller's reference.
    return showExtend(row, [build](QWidget *, SheetType) { return build(); }, props);
}

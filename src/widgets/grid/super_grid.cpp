/*
 * Shows items as shaking pictures that can be dragged into a new order or deleted by a badge.
 * During either, m_items and m_rects stay as they are, while m_model works out targets and
 * m_transform slides the pictures from m_from to m_to. A drag runs through startDrag, dragTo,
 * hoverOver and endDrag; then m_flyBack carries the picture home and land commits the order. A
 * deletion runs from deleteItem through the fade and finishDeleteFade to a slide, whose end
 * commits. commit renumbers the items, so an index held from before it is stale.
 */
#include "widgets/grid/super_grid.h"

#include "common/debouncer.h"
#include "common/geometry/motion.h"
#include "common/timer_source.h"
#include "widgets/animation.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

namespace {
constexpr int kMoveMs = 300;
constexpr int kShakeMs = 120;
constexpr double kShakeAngle = 0.012; // radians
constexpr int kHoverDebounceMs = 300;
constexpr int kDeleteMs = 300;
constexpr double kCardRadius = 14;
// endDrag takes the flight's duration from this spring and feedbackRect its course, so both must
// read the same one.
const motion::Spring &flySpring()
{
    static const motion::Spring spring(1, 100, 10, 0, 1, 0, {0.5, 0.001, 0.01});
    return spring;
}
} // namespace

SuperGrid::SuperGrid(QList<GridItem> children, int crossAxisCount, double mainAxisSpacing, double crossAxisSpacing,
                     std::function<void()> onUpdate, QWidget *parent)
    : QWidget(parent), m_crossAxisCount(crossAxisCount), m_mainAxisSpacing(mainAxisSpacing),
      m_crossAxisSpacing(crossAxisSpacing), m_onUpdate(std::move(onUpdate)),
      m_transform(new AnimationController(kMoveMs, this)), m_shake(new AnimationController(kShakeMs, this)),
      m_flyBack(new AnimationController(1000, this)), m_deleteFade(new AnimationController(kDeleteMs, this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setContentsMargins(0, kBadgeReach, kBadgeReach, 0);
    // The items are shown as pictures: their own controls do not react here.
    for (const auto &item : children) {
        if (!item.child) continue;
        item.child->setParent(this);
        item.child->hide();
    }
    connect(m_shake, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_transform, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_transform, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
        // The slide into a deletion's gap has ended: commit every deletion
        // begun so far, even one whose own slide a later one cut short.
        if (s == AnimationController::Status::completed && m_model.hasPendingDeletes() && m_deleting < 0 &&
            !m_model.isDragging()) {
            // A slide that ends while another item still fades commits nothing: delete A, then B
            // during A's slide, and the slide after B's fade commits both. The result lists the
            // items to keep, so 0, 2, 3 drops item 1 and has its widget deleted.
            const QList<int> keep = m_model.commitDeletes();
            QList<GridItem> list;
            for (int i : keep) list.append(m_items[i]);
            for (const auto &item : std::as_const(m_items)) {
                bool kept = false;
                for (const auto &k : list) kept = kept || k.child == item.child;
                if (!kept && item.child) item.child->deleteLater();
            }
            commit(list);
        }
    });
    connect(m_flyBack, &AnimationController::valueChanged, this, [this] {
        placeFeedback();
        update();
    });
    connect(m_flyBack, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
        if (s == AnimationController::Status::completed && m_dropAnimating) land(m_pendingOrder);
    });
    connect(m_deleteFade, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_deleteFade, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
        if (s == AnimationController::Status::completed && m_deleting >= 0) finishDeleteFade(m_deleting);
    });
    // m_onUpdate already runs once from this call, before the constructor has returned.
    commit(children);
    m_shake->repeat(true);
}

// Makes list the new resting state. The model, pictures, shake factors and offsets all go by index
// into m_items, so they are rebuilt together, and zero offsets put the cells at their layout
// places. m_onUpdate comes last, so it finds the new layout in place.
void SuperGrid::commit(QList<GridItem> list)
{
    m_items = std::move(list);
    m_model.reset(int(m_items.size()));
    m_snapshots.assign(m_items.size(), QPixmap());
    m_shakeFactor.clear();
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_shakeFactor.push_back(QRandomGenerator::global()->generateDouble() * 0.3 + 0.7);
    m_from.assign(m_items.size(), QPointF());
    m_to.assign(m_items.size(), QPointF());
    m_transform->setValue(0);
    m_deleting = -1;
    m_deleteFade->setValue(0);
    relayout();
    updateGeometry();
    update();
    if (m_onUpdate) m_onUpdate();
}

// Gives the result of the drop under way, or of the last one, already complete. When none is
// stored, a fresh one completes on the next turn of the event loop, which leaves the caller time
// to attach to it. This relies on copies of a RouteResult sharing one outcome.
RouteResult SuperGrid::isTransformCompleter() const
{
    if (m_completer) return *m_completer;
    RouteResult done;
    QTimer::singleShot(0, qApp, [done] { done.complete(QVariant(true)); });
    return done;
}

// Must measure children as relayout does, or the height asked for would not fit the cells placed.
// The badge strip comes off the width and is added to the height: with a reach of 8, a width of
// 400 lays out at 392, and content 300.2 tall gives 301 + 8 = 309.
int SuperGrid::heightForWidth(int width) const
{
    std::vector<spangrid::Span> spans;
    for (const auto &item : m_items) spans.push_back({item.crossAxisCellCount, item.mainAxisCellCount});
    const auto l = spangrid::layout(width - kBadgeReach, m_crossAxisCount, m_mainAxisSpacing, m_crossAxisSpacing,
                                    spans, [this](int i, double w) {
                                        QWidget *c = m_items[i].child;
                                        return double(c->hasHeightForWidth() ? c->heightForWidth(int(w))
                                                                             : c->sizeHint().height());
                                    });
    return std::max(0, int(std::ceil(l.contentSize.height()))) + kBadgeReach;
}

QSize SuperGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 400;
    return {w, heightForWidth(w)};
}

void SuperGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SuperGrid::relayout()
{
    std::vector<spangrid::Span> spans;
    for (const auto &item : m_items) spans.push_back({item.crossAxisCellCount, item.mainAxisCellCount});
    const auto l = spangrid::layout(width() - kBadgeReach, m_crossAxisCount, m_mainAxisSpacing, m_crossAxisSpacing,
                                    spans, [this](int i, double w) {
                                        QWidget *c = m_items[i].child;
                                        return double(c->hasHeightForWidth() ? c->heightForWidth(int(w))
                                                                             : c->sizeHint().height());
                                    });
    m_rects = l.rects;
    // The layout starts at 0; this shift opens the badge strip above the first row, and measure
    // takes it off again.
    for (auto &r : m_rects) r.translate(0, kBadgeReach);
    for (size_t i = 0; i < m_rects.size(); ++i) {
        QWidget *c = m_items[qsizetype(i)].child;
        // The hidden child is resized because its picture is taken at its own size. A new size
        // drops the old picture, and snapshot takes another when it is next needed.
        if (c && c->size() != m_rects[i].size().toSize()) {
            c->resize(m_rects[i].size().toSize());
            m_snapshots[i] = QPixmap();
        }
    }
}

QRectF SuperGrid::cellRect(int index) const
{
    return index >= 0 && size_t(index) < m_rects.size() ? m_rects[size_t(index)] : QRectF();
}

QRectF SuperGrid::badgeRect(int index) const
{
    const QRectF r = cellRect(index);
    // 24 × 24, its top-right corner 8 right of and 8 above the cell's.
    return QRectF(r.right() + kBadgeReach - 24, r.top() - kBadgeReach, 24, 24).translated(translation(index));
}

// How far a cell is from its place in m_rects at this moment: on the way from (0, 0) to (100, 0),
// an eased progress of 0.4 gives (40, 0). Painting, badges and hit tests all add it, so a click
// lands on what is seen.
QPointF SuperGrid::translation(int index) const
{
    if (index < 0 || size_t(index) >= m_from.size()) return {};
    const double t = motion::gridMove.transform(m_transform->value());
    return m_from[size_t(index)] + (m_to[size_t(index)] - m_from[size_t(index)]) * t;
}

// A null pixmap marks a picture not yet taken. The child is hidden, so its layout is run by hand
// before the grab.
QPixmap SuperGrid::snapshot(int index)
{
    QPixmap &pm = m_snapshots[size_t(index)];
    if (pm.isNull() && m_items[index].child) {
        QWidget *c = m_items[index].child;
        if (c->layout()) c->layout()->activate();
        pm = c->grab();
    }
    return pm;
}

// The model works without the badge strip: with a reach of 8, a cell at y 8 is measured at 0, and
// endDrag adds the 8 back to the target. It runs before the model's startDrag and beginDelete, so
// that they work from the current sizes.
void SuperGrid::measure()
{
    std::vector<QSizeF> sizes;
    std::vector<QPointF> offsets;
    for (const auto &r : m_rects) {
        sizes.push_back(r.size());
        offsets.push_back(r.topLeft() - QPointF(0, kBadgeReach));
    }
    m_model.setMeasurements(sizes, offsets, QSizeF(width() - kBadgeReach, height() - kBadgeReach));
}

void SuperGrid::animateToTargets()
{
    // translation reads the old m_from, m_to and progress, so the start is taken before the target
    // is replaced and before the progress returns to 0. An item 40 into a slide to 100 that is now
    // sent home starts from 40 and does not jump. No target means home.
    const auto targets = m_model.targets(m_mainAxisSpacing, m_crossAxisSpacing);
    for (size_t i = 0; i < m_from.size(); ++i) {
        // A new slide takes over from what is on screen.
        m_from[i] = translation(int(i));
        m_to[i] = i < targets.size() && targets[i] ? *targets[i] : QPointF();
    }
    m_transform->setValue(0);
    m_transform->forward();
}

// grabOffset is the pointer's distance from the cell's top-left corner, so the picture first
// appears exactly over its cell. Nothing starts while a drop is still flying or an item is being
// deleted, as their commits renumber the items.
void SuperGrid::startDrag(int index, const QPointF &grabOffset)
{
    if (m_dropAnimating || isDeleting()) return;
    measure();
    if (!m_model.startDrag(index)) return;
    m_grabOffset = grabOffset;
    m_pointer = cellRect(index).topLeft() + grabOffset;
    m_hovered = index;
    placeFeedback();
    update();
}

void SuperGrid::dragTo(const QPointF &position)
{
    if (!m_model.isDragging()) return;
    m_pointer = position;
    autoScroll();
    const int target = cellAt(position);
    // The wait starts when another cell is entered, so moves within one cell do not keep putting
    // the hover off.
    if (target != m_hovered) {
        m_hovered = target;
        if (target >= 0) {
            QPointer<SuperGrid> self(this);
            // Only a hover that lasts takes effect; a newer entry replaces it.
            debouncer().call(FunctionTag::handleWill, [self, target] {
                if (self) self->hoverOver(target);
            }, kHoverDebounceMs);
        }
    }
    placeFeedback();
    update();
}

void SuperGrid::hoverOver(int item)
{
    if (m_model.hover(item)) animateToTargets();
}

void SuperGrid::endDrag()
{
    if (!m_model.isDragging()) return;
    // A hover still waiting would otherwise reach the model after the drag has ended.
    debouncer().cancel(FunctionTag::handleWill);
    // The index and the target are read while the model still has the drag, which endDrag then
    // ends.
    const int dragged = m_model.dragIndex();
    const QPointF target = m_model.targetOffset(m_mainAxisSpacing, m_crossAxisSpacing) + QPointF(0, kBadgeReach);
    const auto order = m_model.endDrag();
    m_hovered = -1;
    if (!order) {
        // A drop whose place fell outside the list commits nothing.
        m_model.reset(int(m_items.size()));
        m_from.assign(m_items.size(), QPointF());
        m_to.assign(m_items.size(), QPointF());
        placeFeedback();
        update();
        return;
    }
    m_pendingOrder = *order;
    m_flyFrom = m_pointer - m_grabOffset;
    m_flyTo = target;
    m_dropAnimating = true;
    // The model has let go of the dragged index, so m_pressIndex carries it through the flight for
    // feedbackRect, placeFeedback and paintEvent until land clears it.
    m_pressIndex = dragged;
    m_completer = RouteResult();
    m_springSeconds = flySpring().settleTime();
    // Replaces the duration from the constructor. A settle time of 0.8 s gives 800 ms, and
    // feedbackRect turns a progress of 0.5 back into 0.4 s on the spring.
    m_flyBack->setDuration(int(std::lround(m_springSeconds * 1000)));
    m_flyBack->setValue(0);
    m_flyBack->forward();
}

// order holds indices into the present m_items: 2, 0, 1 puts the third item first. The flight's
// state is cleared before commit, which calls m_onUpdate, and before placeFeedback, which then
// finds nothing to show and removes the picture.
void SuperGrid::land(const QList<int> &order)
{
    QList<GridItem> list;
    for (int i : order) list.append(m_items[i]);
    m_dropAnimating = false;
    m_pressIndex = -1;
    std::optional<RouteResult> completer = std::exchange(m_completer, std::nullopt);
    commit(list);
    placeFeedback();
    // Whoever waits reads `items` already in the new order.
    if (completer) {
        completer->complete(QVariant(true));
        m_completer = *completer;
    }
}

// Starts the fade. The item stays in m_items until a later slide commits, so indices hold while
// several deletions are under way. A fade still running for another item is cut short and its gap
// begins to close at once. An item already out of the model's order is ignored.
void SuperGrid::deleteItem(int index)
{
    if (index < 0 || index >= m_items.size() || m_dropAnimating || m_model.isDragging()) return;
    if (m_deleting >= 0 && m_deleting != index) finishDeleteFade(m_deleting);
    if (!m_model.order().contains(index)) return;
    m_deleting = index;
    m_deleteFade->setValue(0);
    m_deleteFade->forward();
}

void SuperGrid::finishDeleteFade(int index)
{
    // Cleared before the slide starts, as the slide's end commits only when no item is fading.
    if (m_deleting == index) m_deleting = -1;
    measure();
    if (m_model.beginDelete(index)) animateToTargets();
}

// Scrolls the nearest QScrollArea above while the dragged cell is near the viewport's top or
// bottom edge. It calls itself again every 16 ms, so scrolling goes on while the pointer rests;
// the check for an active timer keeps pointer moves from starting a second chain. The chain ends
// with the drag, away from the edges, or when the bar can go no further.
void SuperGrid::autoScroll()
{
    if (!m_model.isDragging() || (m_scrollTimer && m_scrollTimer->isActive())) return;
    QScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea *>(w);
    if (!area) return;
    // The dragged cell follows the pointer vertically only.
    const int dragged = m_model.dragIndex();
    const QRectF cell(QPointF(cellRect(dragged).left(), m_pointer.y() - m_grabOffset.y()), cellRect(dragged).size());
    const QRect inView(mapTo(area->viewport(), cell.topLeft().toPoint()), cell.size().toSize());
    constexpr int edge = 40;
    int step = 0;
    // The step grows with the depth into the edge zone, up to 40: a top at 10 gives -30, and one
    // at -25 would give -65 but is held to -40. In a viewport 500 high the lower zone starts at
    // 460, so a bottom at 480 gives 20.
    if (inView.top() < edge) step = -std::min(40, edge - inView.top());
    else if (inView.bottom() > area->viewport()->height() - edge)
        step = std::min(40, inView.bottom() - (area->viewport()->height() - edge));
    if (step == 0) return;
    QScrollBar *bar = area->verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + step);
    if (bar->value() == before) return;
    // The content moved under the pointer: keep it on the same item.
    m_pointer.ry() += bar->value() - before;
    // The picture belongs to the window and does not scroll with the grid, so it needs no new
    // placing here.
    update();
    QPointer<SuperGrid> self(this);
    m_scrollTimer = TimerSource::current().singleShot(16, this, [self] {
        if (self) self->autoScroll();
    });
}

// Follows the pointer in a drag and the spring in a flight, where x is the share of the way done:
// 0.5 from (0, 0) to (80, 40) is (40, 20). With neither under way the result is null, which tells
// placeFeedback to remove the picture.
QRectF SuperGrid::feedbackRect() const
{
    const int dragged = m_model.isDragging() ? m_model.dragIndex() : (m_dropAnimating ? m_pressIndex : -1);
    if (dragged < 0 || dragged >= int(m_rects.size())) return {};
    QPointF topLeft = m_pointer - m_grabOffset;
    if (m_dropAnimating) {
        const double x = flySpring().x(m_flyBack->value() * m_springSeconds);
        topLeft = m_flyFrom + (m_flyTo - m_flyFrom) * x;
    }
    return QRectF(topLeft, m_rects[size_t(dragged)].size());
}

// The dragged item above everything in the window, so that it can leave
// the grid's own area.
class SuperGrid::Feedback : public QWidget {
public:
    Feedback(SuperGrid *grid, QPixmap picture) : QWidget(grid->window()), m_grid(grid), m_picture(std::move(picture))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        show();
        raise();
    }
    void place(const QRectF &inGrid, bool raised)
    {
        m_raised = raised;
        // Room for the shadow under a raised card.
        const QRect r = QRectF(QPointF(m_grid->mapTo(parentWidget(), inGrid.topLeft().toPoint())), inGrid.size())
                            .toAlignedRect()
                            .adjusted(0, 0, 0, 4);
        if (r != geometry()) setGeometry(r);
        // Needed even when the geometry is the same, as raised may have changed.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = Theme::colors(m_grid);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Takes off the 4 pixels that place added, so the card keeps the cell's height and the
        // shadow, 3 lower, still fits.
        const QRectF r = QRectF(rect()).adjusted(0, 0, 0, -4);
        if (m_raised) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 40));
            p.drawRoundedRect(r.translated(0, 3), kCardRadius, kCardRadius);
        }
        p.setPen(QPen(c.outlineVariant, 1));
        p.setBrush(c.surfaceContainerLow);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
        // The source rectangle is in the pixmap's own pixels, so a picture grabbed at a higher
        // pixel ratio is still drawn whole.
        p.drawPixmap(r, m_picture, QRectF(m_picture.rect()));
    }

private:
    SuperGrid *m_grid;
    QPixmap m_picture;
    bool m_raised = true;
};

// Here, where Feedback is complete: deleting it earlier skipped its destructor.
SuperGrid::~SuperGrid()
{
    // The picture is a child of the window and holds a bare pointer to the grid, so it must not
    // outlive the grid.
    delete m_feedback.data();
}

// The picture widget is made on the first call of a drag and kept until the flight ends, so its
// pixmap is fetched once. It has a shadow under the pointer and none in flight. m_feedback is not
// reset after the delete; the code relies on it reading null by itself.
void SuperGrid::placeFeedback()
{
    const QRectF r = feedbackRect();
    if (r.isNull()) {
        delete m_feedback.data();
        return;
    }
    const int dragged = m_model.isDragging() ? m_model.dragIndex() : m_pressIndex;
    if (!m_feedback) m_feedback = new Feedback(this, snapshot(dragged));
    m_feedback->place(r, !m_dropAnimating);
}

// Searches from the last item down, as paintEvent draws later items on top, and where the slide
// has them now. The dragged item is left out, so the cell beneath it is found instead.
int SuperGrid::cellAt(const QPointF &p) const
{
    for (int i = int(m_rects.size()) - 1; i >= 0; --i) {
        if (i == m_model.dragIndex() || !m_model.order().contains(i)) continue;
        if (m_rects[size_t(i)].translated(translation(i)).contains(p)) return i;
    }
    return -1;
}

void SuperGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_dropAnimating) return;
    const QPointF p = event->position();
    // Badges are tried before cells, as a badge reaches past its cell's corner and may lie over a
    // neighbour.
    for (int i = int(m_rects.size()) - 1; i >= 0; --i) {
        if (m_model.order().contains(i) && i != m_deleting && badgeRect(i).contains(p)) {
            deleteItem(i);
            return;
        }
    }
    const int i = cellAt(p);
    if (i < 0) return;
    m_pressAt = p;
    m_pressIndex = i;
}

void SuperGrid::mouseMoveEvent(QMouseEvent *event)
{
    // If startDrag refuses, the press is kept and the next move tries again; until then dragTo
    // does nothing.
    if (m_pressAt && !m_model.isDragging() && m_pressIndex >= 0) {
        // Dragging starts as soon as a pressed pointer moves.
        startDrag(m_pressIndex, *m_pressAt - cellRect(m_pressIndex).topLeft());
    }
    dragTo(event->position());
}

void SuperGrid::mouseReleaseEvent(QMouseEvent *)
{
    m_pressAt.reset();
    if (m_model.isDragging()) endDrag();
    else m_pressIndex = -1;
}

void SuperGrid::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Turns a progress of 0 to 1 into a swing of -1 to 1. Full swing is 0.012 radians, about 0.69
    // degrees, and the item's factor from 0.7 up to 1 makes that between 0.48 and 0.69, so the
    // items do not all swing alike.
    const double shake = (m_shake->value() * 2 - 1) * kShakeAngle;
    const int dragged = m_model.isDragging() ? m_model.dragIndex() : (m_dropAnimating ? m_pressIndex : -1);
    auto card = [&](const QRectF &r, double opacity, bool raised) {
        p.save();
        p.setOpacity(opacity);
        if (raised) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 40));
            p.drawRoundedRect(r.translated(0, 3), kCardRadius, kCardRadius);
        }
        p.setPen(QPen(c.outlineVariant, 1));
        p.setBrush(c.surfaceContainerLow);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
        p.restore();
    };
    for (int i = 0; i < int(m_rects.size()); ++i) {
        const QRectF r = m_rects[size_t(i)].translated(translation(i));
        if (i == dragged) {
            // In flight the cell stays blank, as the Feedback widget draws the item.
            if (!m_dropAnimating) card(r, 0.6, false); // the placeholder at its would-be place
            continue;
        }
        // No item shakes or shows its badge while one flies to its place.
        const bool shaking = !m_dropAnimating;
        double scale = 1;
        double opacity = 1;
        if (i == m_deleting) {
            const double t = motion::easeIn.transform(m_deleteFade->value());
            // An eased progress of 0.5 draws the item at 0.7 of its size and at half opacity.
            scale = 1 - 0.6 * t;
            opacity = 1 - t;
        }
        if (!m_model.order().contains(i)) continue; // on its way out
        p.save();
        // With the origin at the cell's centre, the item turns and shrinks about its middle rather
        // than about the grid's corner.
        p.translate(r.center());
        if (shaking) p.rotate((shake * m_shakeFactor[size_t(i)]) * 180 / M_PI);
        p.scale(scale, scale);
        p.setOpacity(opacity);
        p.drawPixmap(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()), snapshot(i),
                     QRectF(snapshot(i).rect()));
        p.restore();
        if (shaking && i != m_deleting) {
            // Drawn after the restore, so the badge does not shake with its item. The insets leave
            // a disc of 20 and a glyph of 16, while a press counts on the full 24.
            const QRectF b = badgeRect(i).adjusted(2, 2, -2, -2);
            p.setPen(Qt::NoPen);
            p.setBrush(c.primary);
            p.drawEllipse(b);
            icons::paint(p, IconGlyph::close, b.adjusted(2, 2, -2, -2), c.onPrimary);
        }
    }
}

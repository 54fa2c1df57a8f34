#include "widgets/scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>

#include "widgets/scroll_helpers.h"

QList<PointerKind> BaseScrollBehavior::dragDevices() const
{
    return {PointerKind::touch,    PointerKind::stylus, PointerKind::invertedStylus,
            PointerKind::trackpad, PointerKind::mouse,  PointerKind::unknown};
}

QWidget *BaseScrollBehavior::apply(QAbstractScrollArea *area, Qt::Orientation axis) const
{
    // Touch drags scroll by themselves; the mouse needs the gesture.
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(area->viewport());
    QScrollerProperties props = scroller->scrollerProperties();
    // Clamping: a release past the end settles at the end, not eased back.
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(props);
    return buildScrollbar(area, axis);
}

QWidget *BaseScrollBehavior::buildScrollbar(QAbstractScrollArea *area, Qt::Orientation axis) const
{
    // This platform is always a desktop one.
    if (axis == Qt::Vertical) return new CommonScrollBar(area);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

QWidget *HiddenBarScrollBehavior::buildScrollbar(QAbstractScrollArea *area, Qt::Orientation) const
{
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

std::optional<BallisticSimulation> NextClampingScrollPhysics::createBallisticSimulation(const ScrollPosition &position,
                                                                                       double velocity) const
{
    using Kind = BallisticSimulation::Kind;
    if (position.outOfRange()) {
        const double end = position.pixels > position.maxExtent ? position.maxExtent : position.minExtent;
        return BallisticSimulation{Kind::spring, end, end, std::min(0.0, velocity)};
    }
    if (std::abs(velocity) < toleranceVelocity) return std::nullopt;
    if (velocity > 0 && position.pixels >= position.maxExtent) return std::nullopt;
    if (velocity < 0 && position.pixels <= position.minExtent) return std::nullopt;
    return BallisticSimulation{Kind::fling, position.pixels, position.pixels, velocity};
}

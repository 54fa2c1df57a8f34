#pragma once
// Animated wrappers: child switchers, the entrance box, the cross slide,
// the press effect, the expand chevron and the loading star. Scaling and
// rotation draw a snapshot of the child while they run.

#include "widgets/accessible.h"
#include "widgets/animation.h"
#include "widgets/curves.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class TimerHandle;

namespace animtiming {
inline constexpr int kSwitcherMs = 300;
inline constexpr int kEnterMs = 300;
inline constexpr int kPressMs = 200;
inline constexpr int kExpandMs = 200;
inline constexpr int kLongPressMs = 500;
inline constexpr int kRotateMs = 3000;
inline constexpr int kPointsMs = 1000;
inline constexpr double kPressedScale = 0.95;
inline constexpr double kFadeThroughScale = 0.92;
inline constexpr double kFadeThroughSplit = 0.3;
inline constexpr double kEnterFadePart = 0.3;
inline constexpr double kEnterScaleFrom = 0.7;
inline constexpr double kFadeScaleFrom = 0.4;
inline constexpr double kMinPoints = 3;
inline constexpr double kMaxPoints = 9;
inline constexpr double kStarInnerRatio = 0.8;
inline constexpr double kProxyLift = 0.02;
// How long the dragged copy takes to lift and to settle; the look names
// no time of its own, this is the usual one of a reorderable list.
inline constexpr int kProxyLiftMs = 250;
} // namespace animtiming

// How a child is drawn at animation value a.
struct ChildLook {
    double opacity = 1;
    double scale = 1;
    double turns = 0;
};

// Pure look functions, for the painter and for tests.
namespace looks {
// value: the child's own controller value (1 = fully in); incoming or not.
ChildLook fadeThrough(double value, bool incoming);
ChildLook fadeRotationScale(double value, bool incoming);
ChildLook fadeScale(double value, bool incoming);
ChildLook fadeScaleEnter(double value);
double expandTurns(double value);
double starPoints(double value);
double proxyDecoratorScale(double value);
} // namespace looks

// The star of the loading indicator: `points` may be fractional (the last
// point is drawn in part).
QPainterPath starPath(const QRectF &box, double points, double innerRatio = animtiming::kStarInnerRatio);

// A child switcher: replacing the child (another kind or another key)
// animates; the same kind and key swaps in place.
class AnimatedSwitcher : public QWidget {
    Q_OBJECT
public:
    enum class Transition { fadeThrough, fadeRotationScale, fadeScale };

    AnimatedSwitcher(Transition transition, Qt::Alignment alignment, QWidget *parent = nullptr);
    // Takes ownership. Returns true when the change animates.
    bool setChild(QWidget *child, const QString &key = {});
    QWidget *child() const;
    // Children still leaving, oldest first.
    int outgoingCount() const;
    Qt::Alignment alignment() const { return m_alignment; }
    Transition transition() const { return m_transition; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        QString kind;
        QString key;
        AnimationController *controller = nullptr;
        QPixmap snapshot;
        bool incoming = true;
    };
    ChildLook lookOf(const Entry &e) const;
    QRect childRect(const QWidget *w) const;
    void layoutChildren();
    void settle();

    Transition m_transition;
    Qt::Alignment m_alignment;
    std::vector<std::unique_ptr<Entry>> m_entries; // outgoing first, current last
};

// Fade-through, centre-left unless given.
class FadeThroughBox : public AnimatedSwitcher {
    Q_OBJECT
public:
    explicit FadeThroughBox(QWidget *child = nullptr, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
                            QWidget *parent = nullptr);
};

// Turns and grows into place, centred unless given.
class FadeRotationScaleBox : public AnimatedSwitcher {
    Q_OBJECT
public:
    explicit FadeRotationScaleBox(QWidget *child = nullptr, Qt::Alignment alignment = Qt::AlignCenter,
                                  QWidget *parent = nullptr);
};

class FadeScaleBox : public AnimatedSwitcher {
    Q_OBJECT
public:
    explicit FadeScaleBox(QWidget *child, Qt::Alignment alignment, QWidget *parent = nullptr);
};

// Fades and grows in once, when first shown.
class FadeScaleEnterBox : public QWidget {
    Q_OBJECT
public:
    explicit FadeScaleEnterBox(QWidget *child, QWidget *parent = nullptr);
    AnimationController *controller() const { return m_controller; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QPointer<QWidget> m_child;
    AnimationController *m_controller;
    QPixmap m_snapshot;
    bool m_played = false;
};

enum class CrossSlideState { showFirst, showSecond };
QString crossSlideStateText(CrossSlideState s);

// Slides the first child out to the left and the second in from the
// right while cross-fading; its size follows the child on top.
class AnimatedCrossSlide : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int durationMs = 250;
        curves::Cubic firstCurve{0, 0, 1, 1};
        curves::Cubic secondCurve = curves::easeOut;
        curves::Cubic sizeCurve{0, 0, 1, 1};
        Qt::Alignment alignment = Qt::AlignTop | Qt::AlignHCenter;
        bool excludeBottomFocus = true;
    };
    AnimatedCrossSlide(QWidget *first, QWidget *second, CrossSlideState state, Options options, QWidget *parent = nullptr);
    AnimatedCrossSlide(QWidget *first, QWidget *second, CrossSlideState state, QWidget *parent = nullptr)
        : AnimatedCrossSlide(first, second, state, Options{}, parent) {}

    void setState(CrossSlideState s);
    CrossSlideState state() const { return m_state; }
    void setDuration(int ms);
    void setSecondChild(QWidget *second);
    QWidget *firstChild() const { return m_first; }
    QWidget *secondChild() const { return m_second; }
    // The child that takes input now.
    QWidget *topChild() const;
    AnimationController *controller() const { return m_controller; }
    double firstValue() const;
    double secondValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void relayout();
    void restack();
    QPointer<QWidget> m_first;
    QPointer<QWidget> m_second;
    CrossSlideState m_state;
    Options m_options;
    AnimationController *m_controller;
    QSize m_fromSize;
};

// Shrinks its child to 95 % while a long press is held.
class EffectGestureDetector : public QWidget {
    Q_OBJECT
public:
    explicit EffectGestureDetector(QWidget *child, std::function<void()> onLongPress = {}, QWidget *parent = nullptr);
    double scale() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *w);
    void setPressed(bool pressed);
    class Overlay;
    QPointer<QWidget> m_child;
    std::function<void()> m_onLongPress;
    AnimationController *m_controller;
    Overlay *m_overlay;
    std::shared_ptr<TimerHandle> m_timer;
    QPoint m_pressPos;
    bool m_longPressed = false;
};

// The copy of a row that a drag in a reorderable list carries: drawn
// scaled around its centre by 1 + 0.02 x ease-in-out of its animation, so
// it grows to 102 % as the drag lifts it and shrinks back when it is
// dropped; no shadow or colour of its own. It stands over the row's place
// with room round it to grow into.
class CommonProxyDecorator : public QWidget {
    Q_OBJECT
public:
    explicit CommonProxyDecorator(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    AnimationController *controller() const { return m_controller; }
    double scale() const;
    // Where the row lies, in the parent's coordinates.
    void placeOver(const QRect &rowGeometry);
    QRect rowGeometry() const { return m_row; }
    // Grows to full lift; settles back to 100 % and then deletes itself.
    void lift();
    void drop();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPointer<QWidget> m_child;
    AnimationController *m_controller;
    QPixmap m_snapshot;
    QRect m_row;
};

// A chevron that turns half a turn when expanded.
class CommonExpandIcon : public QWidget {
    Q_OBJECT
public:
    explicit CommonExpandIcon(bool isExpanded, QWidget *parent = nullptr);
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    double turns() const;
    AnimationController *controller() const { return m_controller; }
    // Drawn on a tonal surface (onSecondaryContainer) rather than plain.
    void setOnTonal(bool onTonal);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_expanded;
    bool m_onTonal = false;
    AnimationController *m_controller;
};

// A filled-tonal round icon button holding an expand chevron that turns
// with the expanded state.
class ExpandButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ExpandButton(bool isExpanded, QWidget *parent = nullptr);
    void setExpanded(bool expanded) { m_icon->setExpanded(expanded); }
    bool isExpanded() const { return m_icon->isExpanded(); }
    CommonExpandIcon *icon() const { return m_icon; }
    QSize sizeHint() const override { return {40, 40}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    CommonExpandIcon *m_icon;
};

// The loading indicator: a rotating star whose points swell and shrink; a
// busy indicator to assistive technology. One that stands in for a control
// while its work runs can hold the keyboard focus: it then draws a ring,
// and its star keeps clear of it.
class CommonCircleLoading : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit CommonCircleLoading(QWidget *parent = nullptr);
    double points() const;
    double turns() const;
    QSize sizeHint() const override { return {32, 32}; }

    QAccessible::Role accessibleRole() const override { return QAccessible::ProgressBar; }
    void addAccessibleState(QAccessible::State &s) const override { s.busy = true; }
    bool activate() override { return false; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    AnimationController *m_rotate;
    AnimationController *m_points;
    double m_paintedPoints = -1;
};

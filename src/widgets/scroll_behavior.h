#pragma once
// How lists scroll everywhere in the application: every kind of pointer
// scrolls by dragging, vertical lists on the desktop get the thin bar, and
// a list released past its end settles at the end at once.

#include <QList>
#include <QWidget>
#include <optional>

class QAbstractScrollArea;
class QScrollArea;

enum class PointerKind { touch, stylus, invertedStylus, trackpad, mouse, unknown };

class BaseScrollBehavior {
public:
    virtual ~BaseScrollBehavior() = default;
    QList<PointerKind> dragDevices() const;
    // Sets the list up and returns what to place in the layout: the list
    // itself, or the list inside its scrollbar wrapper.
    QWidget *apply(QAbstractScrollArea *area, Qt::Orientation axis) const;

protected:
    virtual QWidget *buildScrollbar(QAbstractScrollArea *area, Qt::Orientation axis) const;
};

// A frameless scroll area is covered by what it shows, so it can never show
// that it has the focus itself. Where what it shows holds a Tab stop, Tab
// passes through the area to it (the focus moving inside scrolls the area);
// where it holds none (a text to read), the area keeps the focus, scrolls
// with the arrow and page keys and draws a ring over its edge meanwhile.
void scrollsWithKeyboard(QScrollArea *area);
// Set on such an area, for the checks that look for unseen focus.
inline constexpr char kScrollsWithKeyboard[] = "dovrinScrollsWithKeyboard";
// A text view whose own frame (or none) cannot show the focus draws the
// same ring over its edge while it has the focus.
void showsFocusRing(QAbstractScrollArea *area);
// Such an area that now passes the focus on to what it shows: it is never
// where the focus stays, so it needs no name of its own.
bool passesFocusOn(const QScrollArea *area);
// Scrolls every scroll area around `target` until the whole of it shows
// (of one larger than the view, its top and leading part).
void scrollIntoView(QWidget *target);
// The same once the layouts have placed what just changed (a line shown).
void scrollIntoViewWhenLaidOut(QWidget *target);

// The side bar's: no scrollbar at all.
class HiddenBarScrollBehavior final : public BaseScrollBehavior {
protected:
    QWidget *buildScrollbar(QAbstractScrollArea *area, Qt::Orientation axis) const override;
};

struct ScrollPosition {
    double pixels = 0;
    double minExtent = 0;
    double maxExtent = 0;
    bool outOfRange() const { return pixels < minExtent || pixels > maxExtent; }
};

// What runs after the pointer lets go.
struct BallisticSimulation {
    enum class Kind { spring, fling };
    Kind kind = Kind::fling;
    double start = 0;
    double end = 0; // springs only: a fling runs until it stops
    double velocity = 0;
    bool operator==(const BallisticSimulation &) const = default;
};

class NextClampingScrollPhysics {
public:
    // Below this speed (px/s) a release does not move the list.
    double toleranceVelocity = 20;

    // Out of range: a spring that starts and ends at the boundary, so the
    // overscroll is dropped at once. Otherwise the plain clamping fling.
    std::optional<BallisticSimulation> createBallisticSimulation(const ScrollPosition &position,
                                                                 double velocity) const;
};

/*
 * Checks the easing curves, the look functions and the animated boxes against fixed numbers at
 * chosen moments. QtTest calls init() and cleanup() around each test run, so each starts with a
 * fresh manual clock in m_time. Tests build their widgets inside that scope and step them with
 * advance(), in milliseconds, which makes mid-transition states exact without waiting. One test
 * drops the scope to run on real time.
 */
#include "common/timer_source.h"
#include "support/test_support.h"
#include "widgets/animated_boxes.h"
#include "widgets/curves.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Behaves as a QLabel but has a meta-object of its own, so the boxes can tell it apart by kind
// even when the key is the same.
class Other : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

} // namespace

class TestAnimatedBoxes : public QObject {
    Q_OBJECT
private:
    // Reset after the test function returns, when the widgets it held as locals are already gone.
    std::unique_ptr<ManualTimeScope> m_time;

private Q_SLOTS:
    void init() { m_time = std::make_unique<ManualTimeScope>(); }
    void cleanup() { m_time.reset(); }

    void curveValues_data()
    {
        QTest::addColumn<QString>("curve");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("value");
        QTest::newRow("ends fixed") << "easeInOut" << 1.0 << 1.0;
        QTest::newRow("ease-in-out symmetric") << "easeInOut" << 0.5 << 0.5;
        QTest::newRow("side sheet move at half") << "sideSheetMove" << 0.5 << 0.8899;
        // This value above 1 and the one below 0 in the next row hold only if the curve's output
        // is not clamped.
        QTest::newRow("ease-out-back overshoots") << "easeOutBack" << 0.6 << 1.0845;
        QTest::newRow("ease-in-back dips") << "easeInBack" << 0.2 << -0.0754;
        QTest::newRow("decelerate") << "decelerate" << 0.5 << 0.8392;
    }
    void curveValues()
    {
        QFETCH(QString, curve);
        QFETCH(double, t);
        QFETCH(double, value);
        const QHash<QString, curves::Cubic> table{{"easeInOut", curves::easeInOut},
                                                  {"sideSheetMove", curves::sideSheetMove},
                                                  {"easeOutBack", curves::easeOutBack},
                                                  {"easeInBack", curves::easeInBack},
                                                  {"decelerate", curves::decelerate}};
        // An unknown name would give a default-made curve instead of an error, so the names in the
        // data rows must match the table's keys. The expected values are rounded to four places,
        // hence the tolerance.
        const double got = table.value(curve).transform(t);
        QVERIFY2(std::abs(got - value) < 0.002, qPrintable(QString::number(got, 'f', 4)));
    }

    void controllerRunsOnRealTime()
    {
        // Without the manual clock the controller runs on the event loop, which QTRY_COMPARE keeps
        // turning. The second reset in cleanup() then finds an empty pointer and does nothing.
        m_time.reset();
        AnimationController c(50);
        QSignalSpy done(&c, &AnimationController::statusChanged);
        c.forward();
        QTRY_COMPARE(c.status(), AnimationController::Status::completed);
        QCOMPARE(c.value(), 1.0);
        c.reverse();
        QTRY_COMPARE(c.status(), AnimationController::Status::dismissed);
        // Two changes for each direction: forward and completed, then reverse and dismissed.
        QCOMPARE(done.count(), 4);
    }

    void looksAtKeyPoints()
    {
        // Fade-through: the incoming child is invisible and at 92 % for the first 30 %.
        QCOMPARE(looks::fadeThrough(0.2, true).opacity, 0.0);
        QCOMPARE(looks::fadeThrough(0.2, true).scale, 0.92);
        QCOMPARE(looks::fadeThrough(1.0, true).scale, 1.0);
        QCOMPARE(looks::fadeThrough(0.7, false).opacity, 0.0); // leaving: gone after 30 %
        // Rotation box: 0.8 + 0.2 a turns, opacity 0.6 + 0.4 a.
        QCOMPARE(looks::fadeRotationScale(0.0, true).turns, 0.8);
        // Turns are whole circles: 0.8 is 288 degrees, so the box covers the last 72 degrees and
        // ends upright.
        QCOMPARE(looks::fadeRotationScale(1.0, true).turns, 1.0);
        QCOMPARE(looks::fadeRotationScale(0.0, true).opacity, 0.6);
        // Fade-scale box: from 40 %.
        QCOMPARE(looks::fadeScale(0.0, true).scale, 0.4);
        // Entrance: starts at 70 %, fully opaque once e reaches 0.3.
        QCOMPARE(looks::fadeScaleEnter(0.0).scale, 0.7);
        QCOMPARE(looks::fadeScaleEnter(1.0).opacity, 1.0);
        // Half a circle: the arrow ends up pointing the opposite way.
        QCOMPARE(looks::expandTurns(1.0), 0.5);
        QCOMPARE(looks::starPoints(0.0), 3.0);
        QCOMPARE(looks::starPoints(1.0), 9.0);
        QCOMPARE(looks::proxyDecoratorScale(1.0), 1.02);
    }

    void defaultAlignments()
    {
        FadeThroughBox through;
        QCOMPARE(through.alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        FadeRotationScaleBox rotation;
        // The explicit Qt::Alignment gives both sides the same type, which QCOMPARE needs; the
        // flags joined with | above already have it.
        QCOMPARE(rotation.alignment(), Qt::Alignment(Qt::AlignCenter));
    }

    void replacementAnimatesSameKeyUpdatesInPlace()
    {
        FadeThroughBox box(new QLabel(QStringLiteral("a")));
        box.resize(200, 40);
        box.show();
        QVERIFY(box.child()->isVisible()); // the first child shows at once
        // The result tells whether a transition started. Here the kind is the same and neither
        // child was given a key, so the label is swapped on the spot and nothing is left going
        // out.
        QVERIFY(!box.setChild(new QLabel(QStringLiteral("b"))));
        QCOMPARE(box.outgoingCount(), 0);
        QVERIFY(box.setChild(new QLabel(QStringLiteral("c")), QStringLiteral("other key")));
        QCOMPARE(box.outgoingCount(), 1);
        // A child of another kind is a replacement too, and the older
        // outgoing child stays below until its own transition ends.
        m_time->source.advance(100);
        QVERIFY(box.setChild(new Other(QStringLiteral("d")), QStringLiteral("other key")));
        QCOMPARE(box.outgoingCount(), 2);
        QVERIFY(!box.child()->isVisible());
        // By now 500 ms have passed for the first replacement and 400 ms for the second, enough
        // for both to end.
        m_time->source.advance(400);
        QCoreApplication::processEvents();
        QCOMPARE(box.outgoingCount(), 0);
        QVERIFY(box.child()->isVisible());
        QCOMPARE(qobject_cast<QLabel *>(box.child())->text(), QStringLiteral("d"));
    }

    void crossSlide()
    {
        auto *first = new QLabel(QStringLiteral("first"));
        auto *second = new QLabel(QStringLiteral("second"));
        AnimatedCrossSlide created(new QLabel(QStringLiteral("x")), new QLabel(QStringLiteral("y")), CrossSlideState::showSecond);
        // A slide built on its second child starts at the end value, with no run to get there.
        QCOMPARE(created.controller()->value(), 1.0);
        QCOMPARE(created.firstValue(), 0.0);
        QCOMPARE(crossSlideStateText(CrossSlideState::showSecond), QStringLiteral("CrossSlideState.showSecond"));

        AnimatedCrossSlide slide(first, second, CrossSlideState::showFirst);
        slide.resize(200, 100);
        slide.show();
        QVERIFY(slide.topChild() == first);
        QVERIFY(!second->isVisible());
        slide.setState(CrossSlideState::showSecond);
        // The incoming child is on top from the start of the slide, and the outgoing one lets
        // mouse events through although it is still visible.
        QVERIFY(slide.topChild() == second);
        QVERIFY(first->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Part of the way through, so both children are off their resting place. The 300 ms that
        // follow take the slide past its end.
        m_time->source.advance(125);
        // The first slides out to the left as the second comes in from the right.
        QVERIFY(first->x() < 0);
        QVERIFY(second->x() > 0);
        m_time->source.advance(300);
        QCOMPARE(second->x(), 0);
        QVERIFY(!first->isVisible());
    }

    void expandIcon()
    {
        CommonExpandIcon expanded(true);
        QCOMPARE(expanded.turns(), 0.5);
        CommonExpandIcon icon(false);
        icon.setExpanded(true);
        // Turned back in mid-run: the icon must return to 0 from wherever it stood, not finish
        // opening first.
        m_time->source.advance(50);
        icon.setExpanded(false);
        m_time->source.advance(300);
        QCOMPARE(icon.turns(), 0.0);
    }

    void longPressShrinksOnceTapDoesNot()
    {
        int longPresses = 0;
        auto *button = new QPushButton(QStringLiteral("tile"));
        int taps = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++taps; });
        EffectGestureDetector detector(button, [&] { ++longPresses; });
        detector.resize(120, 60);
        detector.show();

        // Press and release come with no step of the clock between them, so the long-press delay
        // cannot run out.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QCOMPARE(detector.scale(), 1.0);

        QTest::mousePress(button, Qt::LeftButton);
        // The delay, then the shrinking, then two frames of slack so that the last tick falls
        // inside the step.
        m_time->source.advance(animtiming::kLongPressMs + animtiming::kPressMs + 2 * AnimationController::frameMs);
        QCOMPARE(longPresses, 1);
        QCOMPARE(detector.scale(), animtiming::kPressedScale);
        QTest::mouseRelease(button, Qt::LeftButton);
        m_time->source.advance(animtiming::kPressMs + 2 * AnimationController::frameMs);
        QCOMPARE(detector.scale(), 1.0);
        // Releasing must not report the same hold a second time.
        QCOMPARE(longPresses, 1);
    }

    void loadingStarFillsItsBox()
    {
        CommonCircleLoading loading;
        loading.resize(32, 32);
        loading.show();
        QCOMPARE(loading.points(), 3.0);
        m_time->source.advance(1000);
        // The star goes from 3 to 9 points in the first second and back in the next. The margins
        // allow for a value taken at the last frame instead of at the exact time.
        QVERIFY(std::abs(loading.points() - 9.0) < 0.2);
        m_time->source.advance(1000);
        QVERIFY(loading.points() < 3.2);
        // The rotation has its own, longer period: two thirds of a turn is about 0.667, while the
        // point count is already back at its start.
        QVERIFY(loading.turns() > 0.6 && loading.turns() < 0.7); // 2 s of a 3 s turn

        // 5.5 stands for the in-between shapes, since the point count moves through fractions.
        for (double points : {3.0, 5.5, 9.0}) {
            // A point reaches the top edge; nothing leaves the box.
            const QRectF bounds = starPath(QRectF(0, 0, 32, 32), points).boundingRect();
            QVERIFY(std::abs(bounds.top()) < 0.01);
            QVERIFY(QRectF(-0.01, -0.01, 32.02, 32.02).contains(bounds));
            // Touching the top edge is not enough: at 28 of 32 the star must also use most of the
            // height at every point count.
            QVERIFY(bounds.height() > 28);
        }
    }

    void entranceBoxPlaysOnce()
    {
        auto *label = new QLabel(QStringLiteral("card"));
        FadeScaleEnterBox box(label);
        box.resize(100, 40);
        box.show();
        // Showing the box starts the entrance, and the label stays hidden at its beginning.
        QVERIFY(box.controller()->isAnimating());
        QVERIFY(!label->isVisible());
        m_time->source.advance(400);
        QVERIFY(label->isVisible());
        box.hide();
        box.show();
        // A box that has played its entrance stays still when shown again, for example after a
        // page switch.
        QVERIFY(!box.controller()->isAnimating());
    }
};

DOVRIN_TEST_MAIN(TestAnimatedBoxes)
#include "tst_animated_boxes.moc"

// The animation controller ticks only while its widget is on screen and
// something moves: every way a widget leaves the screen stops its frame
// timer, a repeating run holds and goes on where it stood, a finite run
// still ends on time with one wake-up.
#include "common/timer_source.h"
#include "support/test_support.h"
#include "widgets/animated_boxes.h"
#include "widgets/animation.h"
#include "widgets/page_stack.h"

#include <QSignalSpy>
#include <QStackedWidget>

namespace {

// A window with two pages; the host sits on the first.
struct HostScene {
    QWidget window;
    QStackedWidget *pages = new QStackedWidget(&window);
    QWidget *page = new QWidget;
    QWidget *other = new QWidget;
    QWidget *host = new QWidget(page);

    HostScene()
    {
        pages->addWidget(page);
        pages->addWidget(other);
        window.resize(200, 100);
        pages->resize(200, 100);
    }
    void show() { window.show(); }
    // The ways a shown host leaves the screen, and back.
    void leave(const QString &how)
    {
        if (how == QLatin1String("widget hidden")) host->hide();
        if (how == QLatin1String("page not shown")) pages->setCurrentWidget(other);
        if (how == QLatin1String("window hidden")) window.hide();
        // The window stays "visible"; its widgets get spontaneous hides.
        if (how == QLatin1String("window minimised")) window.setWindowState(Qt::WindowMinimized);
    }
    void comeBack(const QString &how)
    {
        if (how == QLatin1String("widget hidden")) host->show();
        if (how == QLatin1String("page not shown")) pages->setCurrentWidget(page);
        if (how == QLatin1String("window hidden")) window.show();
        if (how == QLatin1String("window minimised")) window.setWindowState(Qt::WindowNoState);
    }
};

} // namespace

class TestAnimation : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ManualTimeScope> m_time;
    ManualTimerSource &clock() { return m_time->source; }

private Q_SLOTS:
    void init() { m_time = std::make_unique<ManualTimeScope>(); }
    void cleanup() { m_time.reset(); }

    void nothingArmedWhenNothingMoves()
    {
        HostScene s;
        s.show();
        AnimationController c(200, s.host);
        QCOMPARE(clock().pendingCount(), 0);
        c.forward();
        QVERIFY(c.isTicking());
        QCOMPARE(clock().pendingCount(), 1);
        clock().advance(200 + AnimationController::frameMs);
        QCOMPARE(c.status(), AnimationController::Status::completed);
        QVERIFY(!c.isTicking());
        QCOMPARE(clock().pendingCount(), 0);
        c.setValue(0.5);
        QCOMPARE(clock().pendingCount(), 0);
    }

    void offScreen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("widget hidden") << "widget hidden";
        QTest::newRow("page not shown") << "page not shown";
        QTest::newRow("window hidden to the tray") << "window hidden";
        QTest::newRow("window minimised") << "window minimised";
    }

    // A repeating indicator stops while off screen and goes on from where
    // it stood.
    void repeatingHoldsOffScreen_data() { offScreen_data(); }
    void repeatingHoldsOffScreen()
    {
        QFETCH(QString, how);
        HostScene s;
        s.show();
        AnimationController c(1000, s.host);
        c.repeat();
        clock().advance(400);
        QVERIFY(std::abs(c.value() - 0.4) < 0.02);

        s.leave(how);
        QVERIFY(!c.isTicking());
        QVERIFY(c.isAnimating());
        QCOMPARE(clock().pendingCount(), 0);
        const double held = c.value();
        QSignalSpy changes(&c, &AnimationController::valueChanged);
        clock().advance(60'000);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(c.value(), held);

        s.comeBack(how);
        QVERIFY(c.isTicking());
        QCOMPARE(clock().pendingCount(), 1);
        clock().advance(300);
        QVERIFY(std::abs(c.value() - (held + 0.3)) < 0.02);
    }

    // A finite run off screen wakes once, at its end, and reports the end
    // as if it had run: whoever waits for it is not left hanging.
    void finiteRunEndsOnTimeOffScreen_data() { offScreen_data(); }
    void finiteRunEndsOnTimeOffScreen()
    {
        QFETCH(QString, how);
        HostScene s;
        s.show();
        AnimationController c(500, s.host);
        c.forward();
        clock().advance(100);
        s.leave(how);
        QCOMPARE(clock().pendingCount(), 1);
        QSignalSpy changes(&c, &AnimationController::valueChanged);
        QSignalSpy status(&c, &AnimationController::statusChanged);
        clock().advance(399);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(c.status(), AnimationController::Status::forward);
        clock().advance(1);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(c.value(), 1.0);
        QCOMPARE(status.count(), 1);
        QCOMPARE(c.status(), AnimationController::Status::completed);
        QCOMPARE(clock().pendingCount(), 0);
        s.comeBack(how);
        QCOMPARE(clock().pendingCount(), 0);
    }

    // Started before its widget shows (an entrance): frames begin on show,
    // at the point the clock has reached.
    void startedBeforeShownRunsOnShow()
    {
        HostScene s;
        AnimationController c(400, s.host);
        c.forward();
        QCOMPARE(clock().pendingCount(), 1); // the end, not a frame
        clock().advance(100);
        QCOMPARE(c.value(), 0.0);
        s.show();
        QVERIFY(c.isTicking());
        QCOMPARE(c.value(), 0.25);
        clock().advance(300 + AnimationController::frameMs);
        QCOMPARE(c.status(), AnimationController::Status::completed);
        QCOMPARE(clock().pendingCount(), 0);
    }

    void withoutHostRunsAlways()
    {
        AnimationController c(100);
        c.repeat(true);
        QVERIFY(c.isTicking());
        clock().advance(150);
        QCOMPARE(c.status(), AnimationController::Status::reverse);
        c.stop();
        QCOMPARE(clock().pendingCount(), 0);
    }

    void hostMovedLater()
    {
        HostScene s;
        s.show();
        AnimationController c(1000);
        c.repeat();
        QVERIFY(c.isTicking());
        QWidget hidden;
        c.setHost(&hidden);
        QVERIFY(!c.isTicking());
        QCOMPARE(clock().pendingCount(), 0);
        c.setHost(s.host);
        QVERIFY(c.isTicking());
        c.setHost(nullptr);
        QVERIFY(c.isTicking());
    }

    // With the window hidden to the tray a route change or a child swap is
    // made at once: no snapshot painted, no transition armed.
    void offScreenSwitchesAreImmediate()
    {
        HostScene s;
        auto *stack = new PageStack(s.host);
        stack->resize(200, 100);
        stack->setRoot(new QWidget);
        auto *switcher = new AnimatedSwitcher(AnimatedSwitcher::Transition::fadeThrough, Qt::AlignCenter, s.host);
        switcher->resize(100, 40);
        switcher->setChild(new QWidget, QStringLiteral("one"));
        s.show();
        s.window.hide();

        auto *page = new QWidget;
        BaseNavigator::push(stack, page);
        QCOMPARE(stack->topPage(), page);
        QVERIFY(!stack->isAnimating());
        QVERIFY(!switcher->setChild(new QWidget, QStringLiteral("two")));
        QCOMPARE(clock().pendingCount(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(switcher->outgoingCount(), 0);
        QVERIFY(stack->pop());
        QVERIFY(!stack->isAnimating());
        QCOMPARE(clock().pendingCount(), 0);

        s.show(); // on screen they animate again
        QVERIFY(switcher->setChild(new QWidget, QStringLiteral("three")));
        BaseNavigator::push(stack, new QWidget);
        QVERIFY(stack->isAnimating());
    }

    // The loading star repeats for ever: it costs nothing off screen.
    void loadingIndicatorStopsOffScreen_data() { offScreen_data(); }
    void loadingIndicatorStopsOffScreen()
    {
        QFETCH(QString, how);
        HostScene s;
        auto *loading = new CommonCircleLoading(s.host);
        loading->resize(32, 32);
        QCOMPARE(clock().pendingCount(), 0); // built, not yet shown
        s.show();
        QCOMPARE(clock().pendingCount(), 2);
        clock().advance(1000);
        const double turns = loading->turns();
        s.leave(how);
        QCOMPARE(clock().pendingCount(), 0);
        clock().advance(10'000);
        QCOMPARE(loading->turns(), turns);
    }
};

DOVRIN_TEST_MAIN(TestAnimation)
#include "tst_animation.moc"

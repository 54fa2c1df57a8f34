// Work held back for the first frame: it runs only once the window has
// painted (one turn later), in the next turn for a window that is not
// shown, after a second when no paint comes, and never once its widget is
// gone.
#include "common/timer_source.h"
#include "support/test_support.h"
#include "widgets/first_frame.h"

#include <memory>

// Named, not anonymous: the test class's lambdas capture these.
namespace first_frame_test {

// Content that covers the whole window and counts its paints; being opaque,
// it leaves the top-level widget itself without a paint of its own.
struct FrameScene {
    QWidget window;
    testsupport::PaintCounter *content = new testsupport::PaintCounter(&window);

    FrameScene()
    {
        window.resize(200, 100);
        content->setAttribute(Qt::WA_OpaquePaintEvent);
        content->resize(200, 100);
    }
};

// A few passes of the event loop without waiting on real time.
void spinEventLoop()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

} // namespace first_frame_test
using namespace first_frame_test;

class TestFirstFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsOnceTheWindowHasPainted()
    {
        FrameScene scene;
        int paintsWhenRun = -1;
        int runs = 0;
        whenFirstFrameShown(scene.content, [&] {
            paintsWhenRun = scene.content->paints;
            ++runs;
        });
        scene.window.show();
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        QVERIFY(paintsWhenRun >= 1);
        // Later frames do not run it again.
        scene.content->repaint();
        spinEventLoop();
        QCOMPARE(runs, 1);
    }

    void runsInTheNextTurnForAHiddenWindow()
    {
        ManualTimeScope time;
        FrameScene scene;
        bool ran = false;
        whenFirstFrameShown(scene.content, [&] { ran = true; });
        QVERIFY(!ran);
        spinEventLoop();
        QVERIFY(ran);
        QCOMPARE(scene.content->paints, 0);
        QCOMPARE(time.source.pendingCount(), 0);
    }

    void runsAfterASecondWhenNoPaintComes()
    {
        ManualTimeScope time;
        FrameScene scene;
        // Shown, but nothing is ever painted.
        scene.window.setUpdatesEnabled(false);
        bool ran = false;
        whenFirstFrameShown(scene.content, [&] { ran = true; });
        scene.window.show();
        spinEventLoop();
        QVERIFY(!ran);
        time.source.advance(999);
        QVERIFY(!ran);
        time.source.advance(1);
        QVERIFY(ran);
        QCOMPARE(scene.content->paints, 0);
    }

    void neverRunsOnceTheWidgetIsGone_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("hidden window") << false;
        QTest::newRow("waiting for the paint") << true;
    }
    void neverRunsOnceTheWidgetIsGone()
    {
        QFETCH(bool, shown);
        ManualTimeScope time;
        auto scene = std::make_unique<FrameScene>();
        scene->window.setUpdatesEnabled(!shown);
        bool ran = false;
        whenFirstFrameShown(scene->content, [&] { ran = true; });
        if (shown) {
            scene->window.show();
            spinEventLoop();
        }
        scene.reset();
        spinEventLoop();
        time.source.advance(2000);
        QVERIFY(!ran);
        QCOMPARE(time.source.pendingCount(), 0);
    }
};

DOVRIN_TEST_MAIN(TestFirstFrame)
#include "tst_first_frame.moc"

/*
 * Checks which navigation entries exist and in which modes, how pages are pushed and popped on a
 * stack, how lists scroll and how the side bar follows the width. State is reset before each test
 * and the store flushed after it, but the language and the navigation source are set once for the
 * whole run, so a test that switches the language or registers a page builder puts it back itself.
 * Tests with a data function take their cases from its rows. Animation time comes from a manual
 * clock that the test advances, so the timings are exact and need no waiting.
 */
#include <QAbstractButton>

#include "../providers/state_fixture.h"
#include "shell_fakes.h"
#include "support/test_support.h"

#include <QListWidget>
#include <QScrollBar>

#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "manager/app_sidebar.h"
#include "manager/navigation.h"
#include "widgets/page_stack.h"
#include "widgets/scroll_behavior.h"
#include "widgets/scroll_helpers.h"

using Modes = QList<NavigationItemMode>;
// QtTest keeps column values through the meta-type system, so the alias is declared for it before
// the first addColumn. The macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Modes)

namespace {
using M = NavigationItemMode;

// Changes the size held in the provider and resizes no widget. A test that shows a container has
// to give it the matching width as well.
void useWidth(double width)
{
    viewSizeProvider.set(QSizeF(width, 600));
}
} // namespace

// Navigation items, the page stack's transitions, scrolling and the side bar.
class TestNavigation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Titles and labels are compared with English texts further down, so the language must not
        // depend on the machine.
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        // The first callback builds a fresh list on each call from the flags it is handed; the
        // second answers false in this whole run.
        setNavigationSource({[](bool openLogs, bool hasMore) { return navigation().getItems(openLogs, hasMore); },
                             [] { return false; }});
    }
    void init() { resetState(); }
    void cleanup() { store::Store::instance().flush(); }

    void items_data()
    {
        QTest::addColumn<bool>("openLogs");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<Modes>("logsModes");
        QTest::addColumn<Modes>("moreModes");
        QTest::newRow("neither") << false << false << Modes{} << Modes{};
        QTest::newRow("logs open") << true << false << Modes{M::desktop, M::more} << Modes{};
        QTest::newRow("more offered") << false << true << Modes{} << Modes{M::desktop, M::mobile};
    }
    // The flags change only the modes of logs and more, not the length or order of the list: an
    // entry that is not offered stays in its place with empty modes. Other tests rely on this when
    // they take plans by index 3 and profile by index 5.
    void items()
    {
        QFETCH(bool, openLogs);
        QFETCH(bool, hasMore);
        QFETCH(Modes, logsModes);
        QFETCH(Modes, moreModes);
        const QList<NavigationItem> items = navigation().getItems(openLogs, hasMore);
        QCOMPARE(items.size(), 6);
        QList<PageLabel> labels;
        for (const auto &i : items) labels << i.label;
        QCOMPARE(labels, (QList<PageLabel>{PageLabel::dashboard, PageLabel::resources, PageLabel::logs,
                                           PageLabel::plans, PageLabel::more, PageLabel::profile}));
        QCOMPARE(items[0].modes, (Modes{M::mobile, M::desktop}));
        QVERIFY(!items[0].keep);
        QCOMPARE(items[1].modes, Modes{M::more});
        QCOMPARE(items[2].modes, logsModes);
        QCOMPARE(items[3].modes, (Modes{M::desktop, M::mobile}));
        QCOMPARE(items[4].modes, moreModes);
        QCOMPARE(items[5].modes, (Modes{M::desktop, M::mobile}));
        QCOMPARE(items[0].description, std::nullopt);
        QCOMPARE(items[5].description, std::optional<QString>(QStringLiteral("profileDesc")));
        // Built again, the list is equal: the derived navigation state does
        // not change for nothing.
        QVERIFY(items == navigation().getItems(openLogs, hasMore));
    }

    void pagesArePlaceholdersUntilRegistered()
    {
        // The builder returns a widget without an owner, so the test has to delete it.
        std::unique_ptr<QWidget> page(navigation().getItems()[3].builder());
        auto *placeholder = qobject_cast<PlaceholderPage *>(page.get());
        QVERIFY(placeholder);
        QCOMPARE(placeholder->title(), QStringLiteral("Plans"));

        // Pages stay alive across a language change; the placeholder's name
        // follows it.
        AppLocalizations::loadForSetting(QStringLiteral("zh_TW"));
        QCOMPARE(placeholder->title(), QString::fromUtf8("套餐"));
        // The language is loaded once for the run, so later tests that expect English need it
        // restored here.
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        QCOMPARE(placeholder->title(), QStringLiteral("Plans"));

        // Takes effect for items fetched afterwards: the list is asked for again below, and its
        // builder now gives the registered widget.
        Navigation::setPageBuilder(PageLabel::plans, [] { return new QListWidget; });
        std::unique_ptr<QWidget> real(navigation().getItems()[3].builder());
        QVERIFY(qobject_cast<QListWidget *>(real.get()));
        // An empty builder takes the registration back. It was made through a static call and not
        // on an object that ends with this test.
        Navigation::setPageBuilder(PageLabel::plans, {});
    }

    void entryLabels()
    {
        const QList<NavigationItem> items = navigation().getItems();
        QCOMPARE(navigationLabel(items[0]), QStringLiteral("Home")); // "dashboard"
        QCOMPARE(navigationLabel(items[5]), QStringLiteral("My Profile")); // its description
        // Works on a copy with the description cleared, which makes the label fall back to the
        // text found under the page's own name.
        NavigationItem bare = items[5];
        bare.description.reset();
        QCOMPARE(navigationLabel(bare), AppLocalizations::lookup(QStringLiteral("profile")));
        // Descriptions of other pages are not used.
        QCOMPARE(navigationLabel(items[3]), QStringLiteral("Plans"));
    }

    void pushTransition_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<int>("transition");
        QTest::newRow("narrow slides") << 380 << 300 << int(PageStackRoute::Transition::sharedAxisHorizontal);
        QTest::newRow("wide fades") << 800 << 200 << int(PageStackRoute::Transition::fade);
    }
    // Follows one page through its whole life: pushed, animated in, popped with a value and
    // deleted. The row's width goes to the stack itself; the view size provider is not set here.
    void pushTransition()
    {
        QFETCH(int, width);
        QFETCH(int, durationMs);
        QFETCH(int, transition);
        // Declared before the stack, so the manual clock is still there when the stack is
        // destroyed.
        ManualTimeScope t;
        PageStack stack;
        stack.resize(width, 600);
        auto *root = new QWidget;
        stack.setRoot(root);
        stack.show();

        auto *page = new QWidget;
        // The stack is not passed in: push gets a widget inside it, and the depth of 2 shows that
        // the page landed on the right stack.
        RouteResult result = BaseNavigator::push(root, page);
        QCOMPARE(stack.depth(), 2);
        QCOMPARE(int(stack.topRoute()->transition()), transition);
        QVERIFY(stack.isAnimating());
        // Stops 20 ms short of the end and then steps 20 ms past it: for 300 ms that is 280 and
        // 320, for 200 ms 180 and 220. Until the end is reached the real page stays hidden.
        t.source.advance(durationMs - 20);
        QVERIFY(stack.isAnimating());
        QVERIFY(!page->isVisible());
        t.source.advance(40);
        QVERIFY(!stack.isAnimating());
        QVERIFY(page->isVisible());
        QVERIFY(!root->isVisible());
        QCOMPARE(page->geometry(), stack.rect());

        QVERIFY(!result.isDone());
        // Turns null once the page is destroyed, which is how the deletion after the pop is seen
        // without touching a dead widget.
        QPointer<QWidget> popped(page);
        QVERIFY(stack.pop(QVariant(7)));
        // The result is delivered by pop itself, before the closing animation has run.
        QVERIFY(result.isDone());
        QCOMPARE(result.value(), RouteValue(QVariant(7)));
        t.source.advance(durationMs + 20);
        // Deferred deletes wait for the event loop, which this test does not return to, so they
        // are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!popped);
        QVERIFY(root->isVisible());
        QVERIFY(!stack.pop()); // the root stays
    }

    void transitionLooks()
    {
        using T = PageStackRoute::Transition;
        // The slide starts 30 to the right and invisible, ends in place.
        QCOMPARE(pagelooks::incoming(T::sharedAxisHorizontal, 0).dx, 30.0);
        QCOMPARE(pagelooks::incoming(T::sharedAxisHorizontal, 0).opacity, 0.0);
        QCOMPARE(pagelooks::incoming(T::sharedAxisHorizontal, 1).dx, 0.0);
        // The old page is already fully transparent at 0.3 of the way, although it goes on moving
        // until it is 30 to the left.
        QCOMPARE(pagelooks::outgoing(T::sharedAxisHorizontal, 0.3).opacity, 0.0);
        QCOMPARE(pagelooks::outgoing(T::sharedAxisHorizontal, 1).dx, -30.0);
        // The fade only fades the new page in.
        QCOMPARE(pagelooks::incoming(T::fade, 0.5).opacity, 0.5);
        QCOMPARE(pagelooks::incoming(T::fade, 0.5).dx, 0.0);
        QCOMPARE(pagelooks::outgoing(T::fade, 0.5).opacity, 1.0);
    }

    // For a vertical list apply returns a new wrapper, and deleting that is all the test does. In
    // the other two cases it returns the list itself, so there the list is held by its own pointer
    // and the result is only compared.
    void scrollbars()
    {
        auto *vertical = new QListWidget;
        std::unique_ptr<QWidget> wrapped(BaseScrollBehavior().apply(vertical, Qt::Vertical));
        QVERIFY(qobject_cast<CommonScrollBar *>(wrapped.get()));
        QVERIFY(qobject_cast<ThinScrollBar *>(vertical->verticalScrollBar()));

        std::unique_ptr<QListWidget> horizontal(new QListWidget);
        QCOMPARE(BaseScrollBehavior().apply(horizontal.get(), Qt::Horizontal), horizontal.get());
        QCOMPARE(horizontal->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

        std::unique_ptr<QListWidget> hidden(new QListWidget);
        QCOMPARE(HiddenBarScrollBehavior().apply(hidden.get(), Qt::Vertical), hidden.get());
        QCOMPARE(hidden->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

        QVERIFY(BaseScrollBehavior().dragDevices().contains(PointerKind::mouse));
        QCOMPARE(BaseScrollBehavior().dragDevices().size(), 6);
    }

    void aMouseDragScrollsAList()
    {
        auto *list = new QListWidget;
        for (int i = 0; i < 100; ++i) list->addItem(QString::number(i));
        std::unique_ptr<QWidget> wrapped(BaseScrollBehavior().apply(list, Qt::Vertical));
        wrapped->resize(200, 300);
        wrapped->show();
        QWidget *viewport = list->viewport();
        QScrollBar *bar = list->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        // Moves in four equal steps, so a drag from y 250 to 50 passes 200, 150 and 100. Each
        // event is sent directly and has been handled when the call returns.
        auto drag = [viewport](QPoint from, QPoint to) {
            QTest::mousePress(viewport, Qt::LeftButton, {}, from);
            for (int step = 1; step <= 4; ++step) {
                const QPoint at = from + (to - from) * step / 4;
                // Built by hand so that the event reports the left button as held during the move,
                // as in a real drag.
                QMouseEvent move(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::LeftButton,
                                 Qt::LeftButton, {});
                QApplication::sendEvent(viewport, &move);
            }
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        };
        drag(QPoint(100, 250), QPoint(100, 50));
        QVERIFY(bar->value() > 0);
        // Dragged far past the start, it stops at the start.
        drag(QPoint(100, 10), QPoint(100, 290));
        // Two drags of 280 pixels down, 560 in all, against the 200 dragged up before, so the way
        // back is more than covered.
        drag(QPoint(100, 10), QPoint(100, 290));
        QCOMPARE(bar->value(), 0);
    }

    void ballistic_data()
    {
        using K = BallisticSimulation::Kind;
        QTest::addColumn<double>("pixels");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<std::optional<BallisticSimulation>>("expected");
        QTest::newRow("past the end jumps to the end") << 130.0 << 500.0
                                                        << std::optional(BallisticSimulation{K::spring, 100, 100, 0});
        // Outside the range of 0 to 100 the spring starts at the edge, not at 130. Speed pointing
        // further out is dropped, 500 becoming 0 in the row above, while speed pointing back, here
        // -500, is kept.
        QTest::newRow("past the end, flung back") << 130.0 << -500.0
                                                   << std::optional(BallisticSimulation{K::spring, 100, 100, -500});
        QTest::newRow("before the start") << -10.0 << 0.0 << std::optional(BallisticSimulation{K::spring, 0, 0, 0});
        // An empty optional means that no simulation is started and the list stays where it is.
        QTest::newRow("too slow") << 50.0 << 10.0 << std::optional<BallisticSimulation>();
        QTest::newRow("at the end, onwards") << 100.0 << 300.0 << std::optional<BallisticSimulation>();
        QTest::newRow("at the start, backwards") << 0.0 << -300.0 << std::optional<BallisticSimulation>();
        QTest::newRow("inside, a fling") << 50.0 << 300.0 << std::optional(BallisticSimulation{K::fling, 50, 50, 300});
    }
    void ballistic()
    {
        QFETCH(double, pixels);
        QFETCH(double, velocity);
        QFETCH(std::optional<BallisticSimulation>, expected);
        const NextClampingScrollPhysics physics;
        QCOMPARE(physics.createBallisticSimulation({pixels, 0, 100}, velocity), expected);
    }

    void sidebar_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("sideWidth");
        QTest::newRow("wide") << 800.0 << true << 80.0;
        // Not measured: the stored width stays as it was.
        QTest::newRow("narrow") << 380.0 << false << 55.0;
    }
    void sidebar()
    {
        QFETCH(double, width);
        QFETCH(bool, shown);
        QFETCH(double, sideWidth);
        useWidth(width);
        // A starting value that differs from the real width of 80, so a measured width can be told
        // from one left untouched. In the wide case the child gets 800 - 80 = 720, in the narrow
        // one the full 380.
        sideWidthProvider.set(55);
        AppSidebarContainer container(new QWidget);
        container.resize(int(width), 560);
        container.show();
        QCoreApplication::processEvents();
        QCOMPARE(container.sidebar()->isVisible(), shown);
        QCOMPARE(container.child()->width(), shown ? int(width - sideWidth) : int(width));
        QCOMPARE(sideWidthProvider.read(), sideWidth);
    }

    void sidebarEntriesAndLabels()
    {
        ManualTimeScope t;
        // The container is given no reference to this controller, yet the click on the rail must
        // show up in its calls.
        RecordingController controller;
        useWidth(800);
        // Set before the container is built, so the rail has to pick up the current page at its
        // start: plans is entry 1.
        currentPageLabelProvider.set(PageLabel::plans);
        AppSidebarContainer container(new QWidget);
        container.resize(800, 560);
        container.show();
        NavigationRail *rail = container.rail();
        // Desktop entries: dashboard, plans, profile.
        QCOMPARE(rail->count(), 3);
        QCOMPARE(rail->currentIndex(), 1);
        QVERIFY(rail->showsLabels());

        const QPoint profile = rail->entryRect(2).center();
        QTest::mouseClick(rail, Qt::LeftButton, {}, profile);
        QCOMPARE(controller.calls, QStringList{QStringLiteral("toPage profile")});

        // The click goes through the stored setting, and the rail must follow at once, without a
        // turn of the event loop.
        static_cast<QAbstractButton *>(container.labelButton())->click();
        QVERIFY(!appSettingProvider.read().showLabel);
        QVERIFY(!container.rail()->showsLabels());

        QVERIFY(!container.loadingBar()->isVisible());
        loadingProvider.set(true);
        QVERIFY(container.loadingBar()->isVisible());
        QCOMPARE(container.loadingBar()->geometry().right(), container.sidebar()->geometry().right());
    }
};

DOVRIN_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"

/*
 * Drives a real home page at a wide (1000) or narrow (380) width and checks which page it shows,
 * what it asks of the shell and what a screen reader is told. The layout, the current page and the
 * settings live in global providers, so a test sets these first and builds the page after, with
 * the shared state reset before each test. A click, key or accessible press goes in at the bar or
 * the rail, comes out as an entry in the fake controller's log, and is then seen as a changed
 * index in the page view. Tests about animations move a manual clock instead of waiting.
 */
#include "../providers/state_fixture.h"
#include "support/test_support.h"
#include "support/accessibility_events.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "manager/app_sidebar.h"
#include "manager/navigation.h"
#include "manager/shell_controller.h"
#include "pages/home_page.h"
#include "widgets/animation.h"
#include "widgets/page_stack.h"
#include "widgets/theme.h"


namespace {

// Records what the home page asks of the controller; toPage moves the
// current page label as the real controller does.
class HomeShell final : public ShellController {
public:
    // The constructor makes this the installed controller and the destructor leaves none, so a
    // test declares the shell before the page: locals go in reverse order, and the page is then
    // destroyed while its controller still stands.
    HomeShell() { install(this); }
    ~HomeShell() override { install(nullptr); }
    // One entry per request, in the order made. Comparing the whole list proves that nothing else
    // was asked; a test that has already made requests reads only last().
    QStringList calls;
    void savePreferencesDebounce() override {}
    QCoro::Task<> handleBackOrExit() override
    {
        calls << QStringLiteral("handleBackOrExit");
        co_return;
    }
    QCoro::Task<> handleExit() override { co_return; }
    void toPage(PageLabel label) override
    {
        calls << QStringLiteral("toPage ") + enums::name(label);
        // Set once the call is logged. The page view takes its index from this label, and the
        // tests that press a destination go on to wait for that index.
        currentPageLabelProvider.set(label);
    }
};

// Tells the providers the width but resizes no widget, so the tests also resize the page to match.
// 380 gives the bottom bar and 1000 the rail. Call it before the page is built if the page is to
// start in that layout.
void homeUseWidth(double width)
{
    viewSizeProvider.set(QSizeF(width, 700));
}

// Writes a copy of the settings with this one field changed, so whatever else a test has set
// stays.
void homeSetAnimate(bool on)
{
    appSettingProvider.update([on](const AppSettingProps &s) { return s.with(&AppSettingProps::isAnimateToPage, on); });
}

// A null point stands for the centre, so the corner (0, 0) itself cannot be asked for. For a
// widget of 100 by 40 the click lands on (49, 19).
void homeClick(QWidget *w, QPoint at = {})
{
    if (at.isNull()) at = w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

} // namespace

// The home page: switching pages, the bottom bar and the rail, back, the
// loading overlay and which pages are kept.
class TestHomePage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // English is loaded because the tests compare visible and accessible texts such as "My
    // Profile" and "Plans" literally.
    void initTestCase()
    {
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        // The first function passes both flags on to the real navigation, so the list of pages
        // follows the settings, as the test that turns the logs page on relies on.
        setNavigationSource({[](bool openLogs, bool hasMore) { return navigation().getItems(openLogs, hasMore); },
                             [] { return false; }});
    }
    void init()
    {
        // The providers outlive each test: without this a width, label or setting from one row
        // would decide the layout of the next.
        resetState();
        // The hook is static and one test installs a lambda that refers to a local counter. A
        // failed check returns early from that test, and this keeps the hook from being called
        // later with the counter gone.
        HomePage::setAfterFirstFrame({});
    }
    void cleanup() { store::Store::instance().flush(); }

    void toPage_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("animateSetting");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<PageLabel>("label");
        QTest::addColumn<int>("index");
        // True only when all conditions meet: a narrow width, the setting on, no skip, and a label
        // that is in the list. The rows break these one at a time.
        QTest::addColumn<bool>("animates");
        // Wide: dashboard, plans, profile; narrow the same three.
        QTest::newRow("label not present") << 1000.0 << true << false << PageLabel::resources << 0 << false;
        // The setting is on here and off in the next row, and both expect a jump: at the wide
        // width it has no say.
        QTest::newRow("desktop jumps, setting on") << 1000.0 << true << false << PageLabel::plans << 1 << false;
        QTest::newRow("desktop jumps, setting off") << 1000.0 << false << false << PageLabel::profile << 2 << false;
        QTest::newRow("narrow animates with the setting") << 380.0 << true << false << PageLabel::profile << 2 << true;
        QTest::newRow("narrow jumps without the setting") << 380.0 << false << false << PageLabel::plans << 1 << false;
        QTest::newRow("narrow, animation skipped") << 380.0 << true << true << PageLabel::plans << 1 << false;
    }
    void toPage()
    {
        QFETCH(double, width);
        QFETCH(bool, animateSetting);
        QFETCH(bool, skip);
        QFETCH(PageLabel, label);
        QFETCH(int, index);
        QFETCH(bool, animates);
        // Stands before the page so that its animations run on this clock, which moves only by
        // advance().
        ManualTimeScope time;
        homeUseWidth(width);
        homeSetAnimate(animateSetting);
        HomePage page;
        page.resize(int(width), 700);
        page.show();
        HomePageView *view = page.view();
        QCOMPARE(view->currentIndex(), 0);
        view->toPage(label, skip);
        // Checked before the clock has moved: the index changes at the start of the transition,
        // not at its end.
        QCOMPARE(view->currentIndex(), index);
        QCOMPARE(view->isAnimating(), animates);
        // 20 ms past the full length, so the last step of the animation is surely behind.
        time.source.advance(homesize::kAnimateMs + 20);
        QVERIFY(!view->isAnimating());
        QVERIFY(view->currentPage());
        QVERIFY(view->currentPage()->isVisibleTo(&page));
        // A slide that ended short, or a jump that left an offset, would show here: the page must
        // rest exactly at the view's corner.
        QCOMPARE(view->currentPage()->mapTo(view, QPoint(0, 0)), QPoint(0, 0));
    }

    void railAndBottomBarSwitchPages()
    {
        HomeShell shell;
        homeUseWidth(380);
        HomePage page;
        page.resize(380, 700);
        page.show();
        QVERIFY(page.bottomBar()->isVisible());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&page);
        const auto destinations = page.bottomBar()->destinations();
        QCOMPARE(destinations.size(), 3);
        QCOMPARE(destinations[2]->text(), QStringLiteral("My Profile"));
        homeClick(destinations[2]);
        // The whole list is compared, so one click must make exactly one request.
        QCOMPARE(shell.calls, QStringList{QStringLiteral("toPage profile")});
        QTRY_COMPARE(page.view()->currentIndex(), 2);
        // value(2) gives null when the list is shorter, which keeps the index after it from
        // running past the end. The destinations are read anew on each try, as the bar may have
        // replaced them since the copy above.
        QTRY_VERIFY(page.bottomBar()->destinations().value(2) && page.bottomBar()->destinations()[2]->isSelected());

        // Keyboard: Space on a destination.
        QTRY_COMPARE(page.bottomBar()->destinations().size(), 3);
        QWidget *plans = page.bottomBar()->destinations()[1];
        plans->setFocus();
        QTest::keyClick(plans, Qt::Key_Space);
        QTRY_COMPARE(page.view()->currentIndex(), 1);

        // Wide: the rail instead of the bar.
        homeUseWidth(1000);
        // The provider picks the layout and the resize gives it room; both are changed to go from
        // the bar to the rail on a live page.
        page.resize(1000, 700);
        QTRY_VERIFY(!page.bottomBar()->isVisible());
        QVERIFY(page.sidebar()->isVisible());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&page);

        // The rail by keyboard: the arrows move, Enter opens.
        auto *rail = page.findChild<NavigationRail *>();
        QVERIFY(rail && rail->focusPolicy() != Qt::NoFocus);
        // Keyboard focus takes effect only in the active window, and the entries' focused state
        // depends on it.
        QApplication::setActiveWindow(&page);
        rail->setFocus();
        // A screen reader hears the entry the arrows reach; the list keeps
        // its own name whichever entry that is.
        const auto focusedEntry = [rail]() -> QString {
            // The rail holds the keyboard focus while an entry reports the focused state, so the
            // entries' accessible nodes are asked, not QApplication::focusWidget(). Gives an empty
            // string when no entry claims it.
            for (NavigationRailEntry *entry : rail->entries()) {
                QAccessibleInterface *node = QAccessible::queryAccessibleInterface(entry);
                if (node && node->state().focused) return node->text(QAccessible::Name);
            }
            return {};
        };
        // Home goes to the first entry wherever the rail stood (the page shown is the plans), so
        // that Down has a known start: Home, then Plans.
        QTest::keyClick(rail, Qt::Key_Home);
        QCOMPARE(focusedEntry(), QStringLiteral("Home"));
        QTest::keyClick(rail, Qt::Key_Down);
        QCOMPARE(focusedEntry(), QStringLiteral("Plans"));
        QCOMPARE(QAccessible::queryAccessibleInterface(rail)->text(QAccessible::Name), QStringLiteral("Navigation"));
        QTest::keyClick(rail, Qt::Key_Return);
        // The log still holds the two requests made through the bottom bar, so only its end is
        // read.
        QCOMPARE(shell.calls.last(), QStringLiteral("toPage plans"));
        QTRY_COMPARE(page.view()->currentIndex(), 1);
    }

    // Tab onto the rail and the arrows in it: each move tells a screen
    // reader of one focus, the entry's, never the list's after it; leaving
    // and coming back starts on the current page's entry.
    void railTellsOneFocusPerMove()
    {
        HomeShell shell;
        homeUseWidth(1000);
        // Set before the page is built: the rail must take its starting entry from this label, not
        // from the top of the list.
        currentPageLabelProvider.set(PageLabel::plans);
        HomePage page;
        page.resize(1000, 700);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto *sidebar = page.findChild<AppSidebarContainer *>();
        QVERIFY(sidebar && sidebar->rail()->isVisible());
        // The Tab stop right after the rail, as the check after the Tab key below confirms. It is
        // the place from which Shift+Tab enters the rail.
        QWidget *after = sidebar->labelButton();
        testsupport::AccessibilityEvents told;
        // Returns the focus events since the last call and forgets them, so each comparison covers
        // one move, and a bare call throws away events that are not under test. The "tab " prefix
        // shows the event came from an entry: one from the list itself would lack it.
        const auto focuses = [&told] {
            QStringList out;
            for (const auto &e : told.events())
                if (e.type == QAccessible::Focus)
                    out << (e.role == QAccessible::PageTab ? QStringLiteral("tab ") : QString()) + e.name;
            told.clear();
            return out;
        };
        after->setFocus(Qt::OtherFocusReason);
        focuses();
        QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focuses(), QStringList{QStringLiteral("tab Plans")});
        // Up moves the focus to Home but opens nothing. The current page stays the plans, which is
        // why the return further down is expected on Plans and not on Home.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(focuses(), QStringList{QStringLiteral("tab Home")});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        focuses();
        QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focuses(), QStringList{QStringLiteral("tab Plans")});
        // From Plans down to the third entry, the profile, which Return then opens.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(shell.calls.last(), QStringLiteral("toPage profile"));
    }

    // The navigation is one tab list, named as what it is in either layout
    // and whatever page is shown; each destination is one tab.
    void navigationListIsNamedAsWhatItIs_data()
    {
        QTest::addColumn<double>("width");
        QTest::newRow("wide: the rail") << 1000.0;
        QTest::newRow("narrow: the bottom bar") << 380.0;
    }
    void navigationListIsNamedAsWhatItIs()
    {
        QFETCH(double, width);
        HomeShell shell;
        homeUseWidth(width);
        HomePage page;
        page.resize(int(width), 700);
        page.show();
        const auto tabLists = [&page] {
            QStringList names;
            for (QWidget *w : page.findChildren<QWidget *>()) {
                // Leaves out hidden widgets, so that only the navigation of the layout in use is
                // counted.
                if (!w->isVisibleTo(&page)) continue;
                QAccessibleInterface *node = QAccessible::queryAccessibleInterface(w);
                if (node && node->role() == QAccessible::PageTabList) names << node->text(QAccessible::Name);
            }
            return names;
        };
        // A list of one, so a second tab list nested in the first would fail as much as a wrong
        // name.
        QCOMPARE(tabLists(), QStringList{QStringLiteral("Navigation")});
        QAccessibleInterface *plans = testsupport::findAccessible(&page, QAccessible::PageTab, QStringLiteral("Plans"));
        QVERIFY(plans);
        QVERIFY(testsupport::doAccessibleAction(plans, QAccessibleActionInterface::pressAction()));
        QTRY_COMPARE(page.view()->currentIndex(), 1);
        QCOMPARE(tabLists(), QStringList{QStringLiteral("Navigation")});
        DOVRIN_VERIFY_HEARD_ONCE(&page);

        // The page is already built and is not touched here: its accessible name has to follow the
        // language on a live page.
        testsupport::ScopedLanguage russian(QStringLiteral("ru"));
        QCOMPARE(tabLists(), QStringList{QStringLiteral("Навигация")});
    }

    void backClosesASubPageFirst_data()
    {
        QTest::addColumn<double>("width");
        QTest::newRow("wide: the page's own stack") << 1000.0;
        QTest::newRow("narrow: the window's stack") << 380.0;
    }
    void backClosesASubPageFirst()
    {
        QFETCH(double, width);
        HomeShell shell;
        homeUseWidth(width);
        PageStack window;
        auto *home = new HomePage;
        window.setRoot(home);
        window.resize(int(width), 700);
        window.show();
        PageStack *nav = home->view()->currentNavigator();
        QVERIFY(nav);
        // The limit is 600: at 380 the page uses the window's stack, at 1000 a stack of its own.
        QCOMPARE(nav == &window, width <= 600);

        // Pushed from the current page, so the navigator found from there must be the same one:
        // its depth goes from 1 to 2.
        BaseNavigator::push(home->view()->currentPage(), new QWidget);
        QCOMPARE(nav->depth(), 2);
        home->handleBack();
        QTRY_COMPARE(nav->depth(), 1);
        // The first back is used up by the sub-page; the controller must not hear of it.
        QVERIFY(shell.calls.isEmpty());
        // The closing transition has to end before the second back, which is meant to find a stack
        // at rest.
        QTRY_VERIFY(!nav->isAnimating());

        // Nothing left to close: hide or exit, and the home page stays.
        QTRY_VERIFY(home->isVisible());
        home->handleBack();
        QTRY_COMPARE(shell.calls, QStringList{QStringLiteral("handleBackOrExit")});
        // At the wide width nav is the page's own stack, so the window's stack is checked
        // separately.
        QCOMPARE(window.depth(), 1);
        QCOMPARE(window.topPage(), home);
    }

    void itemsChangedShowsTheCurrentLabelAgain()
    {
        ManualTimeScope time;
        homeUseWidth(1000);
        currentPageLabelProvider.set(PageLabel::plans);
        HomePage page;
        page.resize(1000, 700);
        page.show();
        QCOMPARE(page.view()->count(), 3);
        QCOMPARE(page.view()->currentIndex(), 1);
        // The logs page joins before the plans page.
        appSettingProvider.update([](const AppSettingProps &s) { return s.with(&AppSettingProps::openLogs, true); });
        QCOMPARE(page.view()->count(), 4);
        // The label is still the plans, but its index moves from 1 to 2. Keeping the old index
        // would have put the logs page on screen.
        QCOMPARE(page.view()->currentIndex(), 2);
        QVERIFY(!page.view()->isAnimating());
    }

    // A theme switch blends the surface into its new colour over 200 ms,
    // from wherever it stood: a switch back mid-way does not jump.
    void surfaceColourCrossFades()
    {
        ManualTimeScope time;
        // Both themes share the seed and the variant and differ only in brightness, so any colour
        // between the two surfaces can be placed by its lightness.
        const ThemeData light = ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, false);
        const ThemeData dark = ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, true);
        Theme::setApplication(light);
        // The application's theme is global. The guard puts the light one back even when a failed
        // check leaves the test early.
        auto restore = qScopeGuard([light] { Theme::setApplication(light); });
        homeUseWidth(1000);
        HomePage page;
        page.resize(1000, 700);
        page.show();
        QCOMPARE(page.surfaceColor(), light.colors.surface);
        QSignalSpy status(page.surfaceFade(), &AnimationController::statusChanged);
        Theme::setApplication(dark);
        // No time has passed since the switch, so the colour must still be the old one.
        QCOMPARE(page.surfaceColor(), light.colors.surface);
        time.source.advance(100);
        const QColor half = page.surfaceColor();
        QVERIFY(half.lightness() < light.colors.surface.lightness());
        QVERIFY(half.lightness() > dark.colors.surface.lightness());
        // 100 ms are already spent, so this reaches 200 and adds one frame for the tick that
        // reports the end.
        time.source.advance(100 + AnimationController::frameMs); // the frame that ends it
        QCOMPARE(status.last().first().value<AnimationController::Status>(), AnimationController::Status::completed);
        QCOMPARE(page.surfaceColor(), dark.colors.surface);

        // Light for 100 ms stops about half way, then dark is asked for again. A fade that jumped
        // to its target would already show the dark surface; one that starts where it stood is
        // still lighter.
        Theme::setApplication(light);
        time.source.advance(100);
        Theme::setApplication(dark);
        QVERIFY(page.surfaceColor().lightness() > dark.colors.surface.lightness());
        // The new fade takes its full 200 ms, although it has only part of the way to go.
        time.source.advance(200 + AnimationController::frameMs);
        QCOMPARE(page.surfaceColor(), dark.colors.surface);
    }

    void unknownLabelAtStartShowsTheFirstPage()
    {
        homeUseWidth(380);
        // The logs page is in the list only with openLogs on, which this test leaves unset, so the
        // label matches nothing and index 0 is shown.
        currentPageLabelProvider.set(PageLabel::logs);
        HomePage page;
        QCOMPARE(page.view()->currentIndex(), 0);
        QVERIFY(page.view()->currentPage());
    }

    void onlyKeptPagesSurviveASwitch()
    {
        homeUseWidth(1000);
        HomePage page;
        page.resize(1000, 700);
        page.show();
        // A QPointer turns null when its widget is destroyed, which is how the test tells a
        // dropped page from one merely hidden.
        QPointer<QWidget> dashboard = page.view()->currentPage();
        page.view()->toPage(PageLabel::plans);
        QPointer<QWidget> plans = page.view()->currentPage();
        QTRY_VERIFY(!dashboard);
        page.view()->toPage(PageLabel::dashboard);
        QVERIFY(page.view()->currentPage());
        page.view()->toPage(PageLabel::plans);
        // The same widget as before, not a new one of the same kind: the plans page lived through
        // the visit to the dashboard.
        QCOMPARE(page.view()->currentPage(), plans.data());
    }

    // A screen reader presses a page tab while the focus is in the page
    // shown (the dashboard's node selector): the focus moves once, to the
    // new page's first control, whether the page left is kept or not.
    void focusFollowsToTheNewPage_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<PageLabel>("from");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("first");
        QTest::newRow("dashboard, not kept, to the plans") << 1000.0 << PageLabel::dashboard << "Plans" << "plans first";
        QTest::newRow("dashboard, narrow") << 380.0 << PageLabel::dashboard << "Plans" << "plans first";
        QTest::newRow("plans, kept, to the dashboard") << 1000.0 << PageLabel::plans << "Home" << "dashboard first";
    }
    void focusFollowsToTheNewPage()
    {
        QFETCH(double, width);
        QFETCH(PageLabel, from);
        QFETCH(QString, tab);
        QFETCH(QString, first);
        // Each page: its first control, then the one the focus is in.
        const auto pageOf = [](const QString &name) {
            // Returns a builder that holds the name by value, since it is called after pageOf has
            // returned. Each call makes a fresh page, as a page that is not kept is built again.
            return [name]() -> QWidget * {
                auto *page = new QWidget;
                auto *column = new QVBoxLayout(page);
                for (const QString &which : {QStringLiteral("first"), QStringLiteral("inside")}) {
                    auto *button = new QPushButton(name + QLatin1Char(' ') + which);
                    button->setObjectName(which);
                    column->addWidget(button);
                }
                return page;
            };
        };
        Navigation::setPageBuilder(PageLabel::dashboard, pageOf(QStringLiteral("dashboard")));
        Navigation::setPageBuilder(PageLabel::plans, pageOf(QStringLiteral("plans")));
        // The builders are static. The guard is declared before the shell and the page, so it runs
        // after both are gone and no live page loses its builder.
        const auto unset = qScopeGuard([] {
            Navigation::setPageBuilder(PageLabel::dashboard, {});
            Navigation::setPageBuilder(PageLabel::plans, {});
        });
        HomeShell shell;
        homeUseWidth(width);
        homeSetAnimate(false);
        currentPageLabelProvider.set(from);
        HomePage page;
        page.resize(int(width), 700);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto *inside = page.view()->currentPage()->findChild<QPushButton *>(QStringLiteral("inside"));
        QVERIFY(inside);
        // The second control, not the first, so that a focus found on "first" later can only have
        // been put there by the switch.
        inside->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), inside);

        // Begins listening only now, so the focus set above is not among the events counted.
        testsupport::AccessibilityEvents told;
        QAccessibleInterface *node = testsupport::findAccessible(&page, QAccessible::PageTab, tab);
        QVERIFY(node);
        QVERIFY(testsupport::doAccessibleAction(node, QAccessibleActionInterface::pressAction()));
        QTRY_VERIFY(page.view()->currentPage() && page.view()->currentPage()->isAncestorOf(QApplication::focusWidget()));
        // One more turn of the event loop lets a late focus event arrive; without it a second
        // announcement could be missed.
        testsupport::turnLoop();
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCOMPARE(focus->objectName(), QStringLiteral("first"));
        QStringList focuses;
        for (const auto &e : told.events())
            if (e.type == QAccessible::Focus) focuses << e.name;
        // Exactly one event with the new page's first control: a stop on the tab or on the old
        // page in between would add a name and fail.
        QCOMPARE(focuses, QStringList{first});
    }

    void loadingOverlay()
    {
        homeUseWidth(1000);
        int ran = 0;
        HomePage::setAfterFirstFrame([&ran](HomePageView *) { ++ran; });
        HomePage page;
        page.resize(1000, 700);
        page.show();
        HomeLoadingOverlay *overlay = page.view()->overlay();
        // Loading begins with the page itself, before the hook has run.
        QVERIFY(page.view()->isLoading());
        QVERIFY(overlay->isVisible());
        QTRY_COMPARE(ran, 1);
        QCOMPARE(overlay->text(), QStringLiteral("Fetching nodes..."));
        // A tap on the card does nothing; on the dimmed area it hides.
        homeClick(overlay, overlay->cardRect().center());
        QVERIFY(overlay->isVisible());
        // Near the window's corner, well away from the card in the middle of the overlay.
        homeClick(overlay, QPoint(5, 5));
        QVERIFY(!overlay->isVisible());
        QVERIFY(!page.view()->isLoading());

        // Without a subscription check there is nothing to wait for.
        HomePage::setAfterFirstFrame({});
        // This page is never shown, yet its loading state must begin and then end by itself once
        // the event loop runs.
        HomePage other;
        QVERIFY(other.view()->isLoading());
        QTRY_VERIFY(!other.view()->isLoading());
    }
};

DOVRIN_TEST_MAIN(TestHomePage)
#include "tst_home_page.moc"

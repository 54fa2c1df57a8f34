#include "../providers/state_fixture.h"
#include "shell_fakes.h"
#include "support/test_support.h"

#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "manager/app_sidebar.h"
#include "manager/navigation.h"
#include "manager/status_manager.h"
#include "manager/window_header.h"
#include "widgets/page_stack.h"
#include "widgets/theme.h"

// The shell put together as the root view nests it: the status overlay
// outside, the title bar over the page stack, the side bar inside the home
// page. Each layout is saved as a picture under /tmp for a look.
class TestShellLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        setNavigationSource({[](bool openLogs, bool hasMore) { return navigation().getItems(openLogs, hasMore); },
                             [] { return false; }});
    }
    void init() { resetState(); }
    void cleanup()
    {
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, false));
        store::Store::instance().flush();
    }

    void layout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("sidebar");
        QTest::newRow("800x600 light") << QSize(800, 600) << false << true;
        QTest::newRow("800x600 dark") << QSize(800, 600) << true << true;
        QTest::newRow("380x700 light") << QSize(380, 700) << false << false;
        QTest::newRow("380x700 dark") << QSize(380, 700) << true << false;
    }
    void layout()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(bool, sidebar);
        ManualTimeScope t;
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, dark));
        viewSizeProvider.set(QSizeF(size));
        currentPageLabelProvider.set(PageLabel::dashboard);
        loadingProvider.set(true);

        FakeWindowControl control;
        auto *stack = new PageStack;
        auto *home = new AppSidebarContainer(Navigation::buildPage(PageLabel::dashboard));
        stack->setRoot(home);
        auto *header = new WindowHeaderContainer(stack, &control);
        StatusManager manager(header);
        manager.resize(size);
        manager.show();
        manager.message(QStringLiteral("The core stopped unexpectedly; it is being started again. This notice is "
                                       "long enough to wrap onto a second line on a narrow window."));
        t.source.advance(500);
        QCoreApplication::processEvents();

        QCOMPARE(header->header()->geometry(), QRect(0, 0, size.width(), 40));
        QCOMPARE(stack->geometry().top(), 40);
        QCOMPARE(home->sidebar()->isVisible(), sidebar);
        StatusCard *card = manager.currentCard();
        QVERIFY(card && card->isVisible());
        const QRect cardRect(card->mapTo(&manager, card->cardRect().topLeft()), card->cardRect().size());
        QCOMPARE(cardRect.top(), 96 + 8);
        QCOMPARE(cardRect.width(), std::min(500, size.width() - 24));
        // The narrow layout shows the loading card; the wide one the bar.
        QCOMPARE(manager.loadingIndicator()->isVisible(), !sidebar);
        QCOMPARE(home->loadingBar()->isVisible(), sidebar);

        testsupport::keepShot(manager, QStringLiteral("shell-%1x%2-%3")
                                           .arg(size.width())
                                           .arg(size.height())
                                           .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }

    // At rest the shell arms no timer at all. While loading, only the
    // indicator of the layout on screen ticks (the bar when wide, the card
    // when narrow), and nothing does once the window is hidden to the
    // tray or another page covers the home page.
    void onlyWhatShowsTicks_data() { layout_data(); }
    void onlyWhatShowsTicks()
    {
        QFETCH(QSize, size);
        QFETCH(bool, sidebar);
        ManualTimeScope t;
        viewSizeProvider.set(QSizeF(size));
        currentPageLabelProvider.set(PageLabel::dashboard);

        FakeWindowControl control;
        auto *stack = new PageStack;
        auto *home = new AppSidebarContainer(Navigation::buildPage(PageLabel::dashboard));
        stack->setRoot(home);
        StatusManager manager(new WindowHeaderContainer(stack, &control));
        manager.resize(size);
        manager.show();
        t.source.advance(2000);
        QCOMPARE(t.source.pendingCount(), 0);

        loadingProvider.set(true);
        t.source.advance(1000);
        QVERIFY(t.source.pendingCount() > 0);
        QCOMPARE(home->loadingBar()->animation()->isTicking(), sidebar);

        manager.hide();
        QCOMPARE(t.source.pendingCount(), 0);
        t.source.advance(10'000);
        QCOMPARE(t.source.pendingCount(), 0);
        manager.show();
        QVERIFY(t.source.pendingCount() > 0);

        if (sidebar) {
            BaseNavigator::push(home, new QWidget);
            t.source.advance(1000);
            QVERIFY(!home->isVisible());
            QCOMPARE(t.source.pendingCount(), 0);
            stack->pop();
            t.source.advance(1000);
            QVERIFY(home->loadingBar()->animation()->isTicking());
        }

        loadingProvider.set(false);
        t.source.advance(1000);
        QCOMPARE(t.source.pendingCount(), 0);
    }
};

DOVRIN_TEST_MAIN(TestShellLayout)
#include "tst_shell_layout.moc"

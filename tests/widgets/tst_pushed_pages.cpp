// Pages pushed above the first page of a stack: the frame gives them a back
// control, the control and Escape run the page's own back handling and then
// close it, the innermost pushed page goes first, and a page pushed from
// inside an overlay opens above that overlay instead of being dropped.
#include <QAbstractButton>

#include "common/timer_source.h"
#include "support/test_support.h"
#include "widgets/back_guards.h"
#include "widgets/overlay.h"
#include "widgets/page_stack.h"
#include "widgets/scaffold.h"
#include "widgets/sheets.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

CommonScaffold *framedPage(const QString &title, QWidget *body = nullptr)
{
    CommonScaffold::Config config;
    config.title = [title] { return title; };
    return new CommonScaffold(body ? body : new QLabel(title), config);
}

RouteResult pushOn(PageStack *stack, QWidget *page)
{
    return stack->push(std::make_unique<CommonDesktopRoute>([page] { return page; }));
}

// A page whose back action asks `answer` (none: it has no guard).
QWidget *guardedPage(std::optional<bool> answer, int *asked)
{
    if (!answer) return framedPage(QStringLiteral("plain"));
    auto *guard = new CommonPopScope(
        [answer, asked](QWidget *) -> QCoro::Task<bool> {
            ++*asked;
            co_return *answer;
        },
        new QLabel(QStringLiteral("guarded body")));
    return framedPage(QStringLiteral("guarded"), guard);
}

} // namespace

class TestPushedPages : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ManualTimeScope> m_time;
    PageStack *m_stack = nullptr;

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            m_time->source.advance(1000);
            QCoreApplication::processEvents();
        }
    }

private Q_SLOTS:
    void init()
    {
        m_time = std::make_unique<ManualTimeScope>();
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_stack = new PageStack;
        layout->addWidget(m_stack);
        m_stack->setRoot(framedPage(QStringLiteral("root")));
        m_window->resize(800, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        QCoreApplication::processEvents();
        m_time.reset();
    }

    // The first page has none; a pushed page's outermost frame has one, a
    // frame nested in its body none; pages pushed on a stack inside the
    // first page (a navigation page's own stack) have one too.
    void onlyPushedPagesGetTheBackControl()
    {
        auto *root = qobject_cast<CommonScaffold *>(m_stack->topPage());
        QVERIFY(!root->backButton());

        auto *inner = framedPage(QStringLiteral("inner"));
        auto *outer = framedPage(QStringLiteral("outer"), inner);
        pushOn(m_stack, outer);
        settle();
        QVERIFY(outer->backButton());
        QVERIFY(outer->backButton()->isVisible());
        QCOMPARE(outer->backButton()->accessibleName(), QStringLiteral("Back"));
        QVERIFY(!inner->backButton());

        // Back to the first page, which holds a stack of its own.
        outer->backButton()->click();
        settle();
        QCOMPARE(m_stack->depth(), 1);
        auto *area = new PageStack;
        auto *areaRoot = framedPage(QStringLiteral("area root"));
        area->setRoot(areaRoot);
        root->body()->parentWidget()->layout()->addWidget(area);
        area->show();
        auto *sub = framedPage(QStringLiteral("sub"));
        pushOn(area, sub);
        settle();
        QVERIFY(!areaRoot->backButton());
        QVERIFY(sub->backButton());
        sub->backButton()->click();
        settle();
        QCOMPARE(area->depth(), 1);
    }

    // The back control and Escape both ask the page's own guard; the page
    // closes only when it agrees, and without a guard at once.
    void backRunsThePageGuard_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::addColumn<bool>("closed");
        for (bool escape : {false, true}) {
            const char *how = escape ? "Escape" : "back control";
            QTest::addRow("%s, no guard", how) << escape << std::optional<bool>() << true;
            QTest::addRow("%s, guard keeps", how) << escape << std::optional<bool>(false) << false;
            QTest::addRow("%s, guard lets go", how) << escape << std::optional<bool>(true) << true;
        }
    }
    void backRunsThePageGuard()
    {
        QFETCH(bool, byEscape);
        QFETCH(std::optional<bool>, answer);
        QFETCH(bool, closed);
        int asked = 0;
        QWidget *page = guardedPage(answer, &asked);
        RouteResult result = pushOn(m_stack, page);
        settle();
        if (byEscape)
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        else
            qobject_cast<CommonScaffold *>(page)->backButton()->click();
        settle();
        QCOMPARE(asked, answer ? 1 : 0);
        QCOMPARE(result.isDone(), closed);
        QCOMPARE(m_stack->depth(), closed ? 1 : 2);
    }

    // Escape closes the innermost page shown: the one pushed in a page
    // area before the one under it, never a page of a hidden area.
    void escapeClosesTheInnermostPageFirst()
    {
        auto *area = new PageStack;
        area->setRoot(new QLabel(QStringLiteral("area root")));
        auto *holder = new QWidget;
        auto *hl = new QVBoxLayout(holder);
        hl->addWidget(area);
        pushOn(m_stack, holder);
        settle();
        RouteResult inner = pushOn(area, framedPage(QStringLiteral("inner")));
        settle();
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        settle();
        QVERIFY(inner.isDone());
        QCOMPARE(m_stack->depth(), 2);

        pushOn(area, framedPage(QStringLiteral("again")));
        settle();
        area->hide();
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        settle();
        QCOMPARE(m_stack->depth(), 1);
    }

    // From inside a side sheet the page opens above the sheet, with its
    // back control; back closes that page and leaves the sheet.
    void pushFromAnOverlayOpensAbove()
    {
        auto *sheetBody = new QLabel(QStringLiteral("sheet"));
        RouteResult sheet = showModalSideSheet(m_window.get(), [sheetBody] { return sheetBody; }, 400, false);
        settle();
        auto *page = framedPage(QStringLiteral("above"));
        RouteResult pushed = BaseNavigator::push(sheetBody, page);
        settle();
        OverlayHost *host = OverlayHost::of(m_window.get());
        QCOMPARE(host->routes().size(), 2);
        QVERIFY(host->topRoute()->isAncestorOf(page));
        QVERIFY(page->isVisible());
        QVERIFY(page->backButton());
        page->backButton()->click();
        settle();
        QVERIFY(pushed.isDone());
        QVERIFY(!sheet.isDone());
        QCOMPARE(host->routes().size(), 1);
    }

    // Which guard answers does not depend on the order in which guards were
    // shown: after the window was hidden and shown again (children get
    // their show events first) the inner guard still decides.
    void innerGuardDecidesAfterTheWindowComesBack()
    {
        QStringList asked;
        auto *inner = new CommonPopScope(
            [&asked](QWidget *) -> QCoro::Task<bool> {
                asked << QStringLiteral("inner");
                co_return false;
            },
            new QLabel(QStringLiteral("inner")));
        auto *outer = new CommonPopScope(
            [&asked](QWidget *) -> QCoro::Task<bool> {
                asked << QStringLiteral("outer");
                co_return false;
            },
            inner);
        m_stack->setRoot(outer);
        settle();
        m_window->hide();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(asked, QStringList{QStringLiteral("inner")});
    }
};

DOVRIN_TEST_MAIN(TestPushedPages)
#include "tst_pushed_pages.moc"

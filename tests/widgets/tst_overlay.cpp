/*
 * Exercises a window's overlay layer: dialogs and sheets are pushed as routes on its OverlayHost,
 * and a RouteResult reports how each one ended. The tests act through barrier clicks, the back
 * action, Escape or closeFrom(), then look at the result and at the list of routes. A result
 * completes when the closing starts, while the route stays listed until its way out has ended, so
 * settle() separates the two checks. The manual clock drives animations and delayed answers. The
 * last tests compare blurred backdrops between a window that went through a change and a fresh
 * one.
 */
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "support/test_support.h"
#include "widgets/back_guards.h"
#include "widgets/input_dialogs.h"
#include "widgets/message_dialog.h"
#include "widgets/overlay.h"
#include "widgets/sheets.h"
#include "support/theme_support.h"
#include "widgets/theme.h"

#include <QAbstractButton>

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The size is fixed so that tests can reckon with it. The label has no parent, so the caller must
// pass it on to an owner.
QWidget *box(int w, int h)
{
    auto *l = new QLabel(QStringLiteral("content"));
    l->setFixedSize(w, h);
    return l;
}

// A strip whose colour blends to a new one over 200 ms, as the home page's
// surface does after a theme switch.
class BlendingStrip : public QWidget {
public:
    explicit BlendingStrip(QColor colour) : m_from(colour), m_to(colour) { setFixedHeight(40); }
    // Starts from the previous target, not from the colour on screen, so a call in mid-blend jumps
    // to that target first.
    void blendTo(QColor colour)
    {
        m_from = m_to;
        m_to = colour;
        m_blend->forwardFrom(0.0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double t = m_blend->value();
        // Linear blend of one channel, rounded to the nearest whole number: from 255 to 25 at t =
        // 0.5 gives 255 - 230 * 0.5 = 140.
        auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
        QPainter(this).fillRect(rect(), QColor(mix(m_from.red(), m_to.red()), mix(m_from.green(), m_to.green()),
                                               mix(m_from.blue(), m_to.blue())));
    }

private:
    QColor m_from;
    QColor m_to;
    AnimationController *m_blend = new AnimationController(200, this);
};

// A page to blur: a title in large type (drawn disabled it is fainter)
// above a strip that may still be blending when an overlay opens.
QWidget *pageToBlur(QWidget *window)
{
    window->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(window);
    auto *title = new QLabel(QStringLiteral("Quick connect"));
    QFont font = title->font();
    font.setPixelSize(40);
    title->setFont(font);
    column->addWidget(title);
    column->addStretch(1);
    auto *strip = new BlendingStrip(Qt::white);
    // BlendingStrip has no Q_OBJECT and so shares QWidget's meta-object; a search by type alone
    // could return another widget. The name is what makes findChild() reach the strip.
    strip->setObjectName(QStringLiteral("strip"));
    column->addWidget(strip);
    return window;
}

// Every route's blurred picture of what lies below is current.
bool backdropsTaken(QWidget *window)
{
    // With no route open this is true at once, so it tells something only after an overlay has
    // been opened.
    for (OverlayRoute *r : OverlayHost::of(window)->routes())
        if (r->isBackdropPending()) return false;
    return true;
}

// The pixels in which two drawings of a route differ at all.
qint64 pixelsApart(const QImage &a, const QImage &b)
{
    // Pictures of different size count as wholly different: for a first picture of 600 x 400 that
    // is 240000. It also keeps the loop below from reading outside the second one.
    if (a.size() != b.size()) return qint64(a.width()) * a.height();
    // RGB32 has no alpha of its own, so both pictures are compared by colour alone, whatever
    // format grab() gave them.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 apart = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row)) ++apart;
    return apart;
}

// A guard's answer that stays pending until the test moves the manual clock past ms.
QCoro::Task<bool> answerLater(qint64 ms, bool answer)
{
    co_await sleepFor(ms);
    co_return answer;
}

} // namespace

class TestOverlay : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ManualTimeScope> m_time;

    OverlayHost *host() { return OverlayHost::of(m_window.get()); }
    void settle()
    {
        // The full second goes by in one step, longer than the strip's 200 ms blend. The second
        // round of events handles what the first one posted.
        m_time->source.advance(1000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }
    void init()
    {
        // The clock is in place before the window exists and is removed after it, so no widget of
        // the test outlives the time it runs on.
        m_time = std::make_unique<ManualTimeScope>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_window->show();
        // The flag belongs to the process, not to the window, so a value left by an earlier test
        // would carry over.
        backblock::set(false);
    }
    void cleanup()
    {
        m_window.reset();
        QCoreApplication::processEvents();
        m_time.reset();
    }

    // A question dialog shows its whole message on its own surface, whatever
    // the window's width: nothing wraps past the space it was given.
    void messageDialogFitsItsText_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("title");
        QTest::newRow("wide, short title") << QSize(1200, 800) << QStringLiteral("Sign out");
        QTest::newRow("narrow, long title") << QSize(380, 700)
                                            << QStringLiteral("Confirm the payment of this order before it expires");
    }
    void messageDialogFitsItsText()
    {
        QFETCH(QSize, window);
        QFETCH(QString, title);
        m_window->resize(window);
        showMessageDialog(m_window.get(), title,
                          QStringLiteral("Plan: a long plan name that wraps\nAmount: 19.90\nMethod: a payment method"));
        settle();
        OverlayRoute *route = host()->topRoute();
        QVERIFY(route);
        QWidget *dialog = route->content();
        QVERIFY(dialog->isVisible());
        const QRect surface = dialog->rect();
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            // Hidden labels are skipped, since a layout need not have given them a place.
            if (!label->isVisibleTo(dialog)) continue;
            const QRect r(label->mapTo(dialog, QPoint()), label->size());
            QVERIFY2(surface.contains(r), qPrintable(label->text()));
            // Lying inside the surface is not enough: a wrapped label could be given too little
            // height and cut its last line. heightForWidth() tells what the text needs at the
            // width it got.
            if (label->wordWrap()) QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        }
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            QVERIFY(surface.contains(QRect(button->mapTo(dialog, QPoint()), button->size())));
        // The surface itself is drawn: beside the title, inside the rounded
        // corners, the dialog shows its container colour.
        const QImage shot = route->grab().toImage();
        const QPoint inside = route->contentRect().topLeft() + QPoint(6, route->contentRect().height() / 2);
        QCOMPARE(QColor(shot.pixel(inside)), Theme::colors(dialog).surfaceContainerHigh);
    }

    // A body that grows once the dialog is shown (a field taking its
    // wrapped lines) gets a box its size, and the dialog a surface around
    // it, placed anew.
    void dialogFollowsItsGrowingBody()
    {
        auto *body = new QWidget;
        auto *bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        // The body starts 40 high and later grows to 120, so the dialog has to gain exactly 80.
        QWidget *grower = box(200, 40);
        bodyLayout->addWidget(grower);
        auto *frame = new DialogFrame(QStringLiteral("Address"));
        frame->setContent(body);
        frame->addAction(new QLabel(QStringLiteral("Submit")));
        frame->build();
        showCommonDialog(m_window.get(), frame);
        settle();
        OverlayRoute *route = host()->topRoute();
        QVERIFY(route);
        const int before = route->contentRect().height();
        grower->setFixedHeight(120);
        // The new height travels through layout events, so the check is repeated until it holds.
        QTRY_COMPARE(route->contentRect().height(), before + 80);
        QWidget *viewport = frame->scrollArea()->viewport();
        // The grown body must be seen whole in the viewport. A dialog that kept its old box and
        // merely scrolled would fail here.
        QVERIFY(viewport->rect().contains(QRect(grower->mapTo(viewport, QPoint()), grower->size())));
        // Growing downward from the old top would move the centre, so this shows that the dialog
        // was placed again.
        QCOMPARE(route->contentRect().center().y(), route->rect().center().y());
    }

    void barrierTapGivesNoValue()
    {
        RouteResult r = showCommonDialog(m_window.get(), box(200, 100));
        settle();
        OverlayRoute *route = host()->topRoute();
        QVERIFY(route);
        QCOMPARE(route->currentBarrierColor(), QColor(0, 0, 0, dialogroute::kBarrierAlpha));
        // The point (5, 5) lies in the corner of the 800 x 600 window, far from the 200 x 100 box,
        // so the click lands on the barrier.
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        // Done, yet without a value: that is how a caller tells a dismissed dialog from one closed
        // with an answer.
        QVERIFY(r.isDone());
        QVERIFY(!r.value().has_value());
        settle();
        QVERIFY(host()->routes().isEmpty());
        QVERIFY(!host()->isVisible());
    }

    void tapOnContentIsNotABarrierTap()
    {
        RouteResult r = showCommonDialog(m_window.get(), box(200, 100));
        settle();
        OverlayRoute *route = host()->topRoute();
        // The click goes to the route itself, at a point inside contentRect(), so the route has to
        // tell its content from its barrier by position.
        QTest::mouseClick(route, Qt::LeftButton, {}, route->contentRect().center());
        QVERIFY(!r.isDone());
    }

    void nonDismissibleBarrierStays()
    {
        RouteResult r = showCommonDialog(m_window.get(), box(200, 100), {false, false});
        settle();
        // The same click that dismisses a dialog with default options must leave this result open.
        QTest::mouseClick(host()->topRoute(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!r.isDone());
    }

    void closeWithValueAndAwait()
    {
        QWidget *content = box(100, 100);
        RouteResult r = showCommonDialog(m_window.get(), content);
        std::optional<RouteValue> got;
        // The lambda captures nothing and takes the result and the pointer as arguments. Arguments
        // are copied into the coroutine's frame, while captures would die with the temporary
        // lambda at the first suspension.
        auto task = [](RouteResult rr, std::optional<RouteValue> *out) -> QCoro::Task<> { *out = co_await rr; }(r, &got);
        settle();
        QVERIFY(!got.has_value());
        QVERIFY(OverlayRoute::closeFrom(content, QVariant(42)));
        // The future completes when the way out starts, not when it ends.
        QVERIFY(r.isDone());
        QCOMPARE(host()->routes().size(), 1);
        QTRY_VERIFY(got.has_value());
        QCOMPARE(got->value().toInt(), 42);
        // A second close keeps the first value.
        OverlayRoute::closeFrom(content, QVariant(7));
        QCOMPARE(r.value()->toInt(), 42);
    }

    void typedResult()
    {
        RouteResult closed;
        // The outer optional says whether the task has finished, the inner one what it returned. A
        // dismissed route thus reads as finished with nothing inside, which differs from still
        // waiting.
        std::optional<std::optional<int>> got;
        auto task = [](RouteResult r, std::optional<std::optional<int>> *out) -> QCoro::Task<> {
            *out = co_await resultAs<int>(r);
        }(closed, &got);
        closed.complete(QVariant(5));
        QTRY_VERIFY(got.has_value());
        QCOMPARE(*got, std::optional<int>(5));

        RouteResult dismissed;
        // Emptied so that the next wait is for the second task and does not pass on the 5 left by
        // the first.
        got.reset();
        auto task2 = [](RouteResult r, std::optional<std::optional<int>> *out) -> QCoro::Task<> {
            *out = co_await resultAs<int>(r);
        }(dismissed, &got);
        dismissed.complete(std::nullopt);
        QTRY_VERIFY(got.has_value());
        QCOMPARE(*got, std::optional<int>());
    }

    void callbackAfterCompletionRunsAtOnce()
    {
        RouteResult r;
        r.complete(QVariant(QStringLiteral("x")));
        QString seen;
        // No events run between this call and the check, so the callback must be called from
        // within then() itself.
        r.then(this, [&](RouteValue v) { seen = v->toString(); });
        QCOMPARE(seen, QStringLiteral("x"));
    }

    void stackingAndBack()
    {
        RouteResult first = showCommonDialog(m_window.get(), box(300, 200));
        settle();
        RouteResult second = showCommonDialog(m_window.get(), box(100, 100));
        settle();
        QCOMPARE(host()->routes().size(), 2);
        QVERIFY(host()->routes().last() == host()->topRoute());
        // Back closes the upper dialog alone; the lower one keeps its result open and becomes the
        // top route at once, though both are still listed.
        host()->handleBack();
        QVERIFY(second.isDone());
        QVERIFY(!first.isDone());
        // Closing routes no longer count as the top.
        QVERIFY(host()->topRoute() == host()->routes().first());
        settle();
        QCOMPARE(host()->routes().size(), 1);
        // Escape sent to the remaining route has to end it just as back did the other.
        QTest::keyClick(host()->topRoute(), Qt::Key_Escape);
        QVERIFY(first.isDone());
    }

    void guardDecidesBack_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("false keeps the route") << false;
        QTest::newRow("true pops once") << true;
    }
    void guardDecidesBack()
    {
        QFETCH(bool, answer);
        int asked = 0;
        // The guard counts its calls and answers without waiting; the events after handleBack()
        // let that answer take effect.
        auto *scope = new CommonPopScope([&](QWidget *) -> QCoro::Task<bool> {
            ++asked;
            co_return answer;
        }, box(100, 100));
        RouteResult r = showCommonDialog(m_window.get(), scope);
        settle();
        host()->handleBack();
        QCoreApplication::processEvents();
        QCOMPARE(asked, 1);
        // One comparison covers both rows: with false the result stays open, with true it is done,
        // and then it carries no value, as with a barrier tap.
        QCOMPARE(r.isDone(), answer);
        if (answer) QVERIFY(!r.value().has_value());
    }

    // A second back while the first answer is pending is dropped, so two
    // "true" answers cannot pop two routes.
    void overlappingBackPopsAtMostOne()
    {
        // This lower dialog is the one a second "true" would pop by mistake, so it must still be
        // open at the end.
        RouteResult below = showCommonDialog(m_window.get(), box(300, 300));
        settle();
        int asked = 0;
        auto *scope = new CommonPopScope([&](QWidget *) -> QCoro::Task<bool> {
            ++asked;
            return answerLater(500, true);
        }, box(100, 100));
        RouteResult top = showCommonDialog(m_window.get(), scope);
        settle();
        host()->handleBack();
        host()->handleBack();
        // Two backs but one question: the second was dropped before it reached the guard, not
        // answered and ignored later.
        QCOMPARE(asked, 1);
        QVERIFY(scope->isPending());
        // 600 ms takes the clock past the 500 ms answer, which then pops the upper route.
        m_time->source.advance(600);
        QCoreApplication::processEvents();
        QVERIFY(top.isDone());
        QVERIFY(!below.isDone());
    }

    void guardRemovedWhilePendingPopsNothing()
    {
        QPointer<CommonPopScope> scope = new CommonPopScope([](QWidget *) { return answerLater(500, true); }, box(100, 100));
        // The holder is the route's content and the guard just a child in it, so deleting the
        // guard leaves the route open.
        auto *holder = new QWidget;
        auto *l = new QVBoxLayout(holder);
        l->addWidget(scope);
        RouteResult r = showCommonDialog(m_window.get(), holder);
        settle();
        host()->handleBack();
        // The guard goes while its answer is still 500 ms away. When the clock passes that point,
        // the late "true" must find nothing to pop.
        delete scope;
        m_time->source.advance(600);
        QCoreApplication::processEvents();
        QVERIFY(!r.isDone());
    }

    void rootBackFallsBackWithoutRoutes()
    {
        int fallbacks = 0;
        // The fallback is static and refers to a local counter, so it is cleared before the
        // counter goes out of scope.
        OverlayHost::setBackFallback([&](QWidget *) { ++fallbacks; });
        host()->handleBack();
        QCOMPARE(fallbacks, 1);
        OverlayHost::setBackFallback({});
    }

    void systemBackBlockSetsAndClearsTheFlag()
    {
        auto *block = new SystemBackBlock(new QLabel(QStringLiteral("mode")), m_window.get());
        block->show();
        QVERIFY(!backblock::isBlocked()); // at the end of the frame, not at once
        QCoreApplication::processEvents();
        QVERIFY(backblock::isBlocked());
        // Deleting the block lifts the flag, checked once events have run, just as for setting it.
        delete block;
        QCoreApplication::processEvents();
        QVERIFY(!backblock::isBlocked());
    }

    void blurredBarrierKeepsASnapshot()
    {
        RouteResult r = showCommonDialog(m_window.get(), box(100, 100), {true, true});
        QVERIFY(host()->topRoute()->hasBlur());
        settle();
        const QImage shot = m_window->grab().toImage();
        QVERIFY(!shot.isNull());
    }

    // The blurred page behind a dialog (and behind a dialog over a sheet)
    // takes the new theme's colours after a live switch, as one opened in
    // that theme shows them.
    void blurFollowsALiveThemeSwitch_data()
    {
        QTest::addColumn<bool>("overASheet");
        QTest::newRow("dialog") << false;
        QTest::newRow("dialog over a sheet") << true;
    }
    void blurFollowsALiveThemeSwitch()
    {
        QFETCH(bool, overASheet);
        // Both windows are filled by this one function, so they differ in when the theme was set
        // and not in what they hold.
        auto open = [&](QWidget *window) {
            window->setAutoFillBackground(true);
            window->resize(600, 400);
            window->show();
            if (overASheet) {
                showModalSideSheet(window, [] { return box(200, 380); }, 300, true);
                settle();
            }
            showCommonDialog(window, box(100, 100), {true, true});
            settle();
        };
        testsupport::setLiveTheme(false);
        open(m_window.get());
        // Starting from light, the first round switches to dark and the second back to light, so
        // both directions are covered in the same open window.
        for (bool dark : {true, false}) {
            testsupport::setLiveTheme(dark);
            QTRY_VERIFY(backdropsTaken(m_window.get()));
            // Opened after the switch, so it has never seen the old theme. It is destroyed at the
            // end of the round, before the next switch.
            QWidget fresh;
            open(&fresh);
            const QStringList differ = testsupport::themeDifferences(m_window.get(), &fresh);
            QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QStringLiteral(" | "))));
        }
    }

    // The blurred picture behind a dialog (alone or over a sheet) is the
    // one a dialog opened fresh shows: after a live theme switch (the page
    // drawn as it looks, not in its disabled look behind the route), after
    // the window was resized (not the old picture stretched), and after
    // what was still moving below at opening has stopped (not frozen
    // mid-way).
    void blurMatchesAFreshOpen_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("overASheet");
        // Three changes, with and without a sheet below, make six rows; the suffix keeps their
        // names apart, as in "resized, over a sheet".
        for (bool sheet : {false, true}) {
            const char *under = sheet ? ", over a sheet" : "";
            QTest::addRow("live theme switch%s", under) << QStringLiteral("theme") << sheet;
            QTest::addRow("resized%s", under) << QStringLiteral("resize") << sheet;
            QTest::addRow("opened while the page blends%s", under) << QStringLiteral("blend") << sheet;
        }
    }
    void blurMatchesAFreshOpen()
    {
        QFETCH(QString, change);
        QFETCH(bool, overASheet);
        // The live window's strip starts blending just before the dialog
        // opens; a fresh one's has ended by then.
        auto open = [&](QWidget *window, QSize size, bool live) {
            pageToBlur(window);
            window->resize(size);
            window->show();
            // Widgets put in a shown window show with the next turn.
            QCoreApplication::processEvents();
            if (overASheet) {
                showModalSideSheet(window, [] { return box(200, 300); }, 300, true);
                settle();
            }
            if (change == QLatin1String("blend")) {
                window->findChild<BlendingStrip *>(QStringLiteral("strip"))->blendTo(QColor(0x1976D2));
                // For the fresh window the blend runs out here, since settle() covers 1000 ms and
                // the blend takes 200. The live window goes straight on, so its dialog opens with
                // the strip still at its starting white.
                if (!live) settle();
            }
            showCommonDialog(window, box(100, 100), {true, true});
        };
        const QSize before(600, 400);
        // The new size is narrower and taller, 380 x 700 against 600 x 400, so an old picture
        // stretched to fit would not match.
        const QSize after = change == QLatin1String("resize") ? QSize(380, 700) : before;
        testsupport::setLiveTheme(false);
        open(m_window.get(), before, true);
        settle();
        if (change == QLatin1String("theme")) testsupport::setLiveTheme(true);
        if (change == QLatin1String("resize")) m_window->resize(after);
        // Ends whatever is still moving in the live window, the strip's blend included, before its
        // backdrops are awaited.
        settle();
        QTRY_VERIFY(backdropsTaken(m_window.get()));

        QWidget fresh;
        open(&fresh, after, false);
        settle();
        QTRY_VERIFY(backdropsTaken(&fresh));
        const QList<OverlayRoute *> live = host()->routes();
        const QList<OverlayRoute *> opened = OverlayHost::of(&fresh)->routes();
        // Equal counts are needed before the loop reads both lists by the same index.
        QCOMPARE(live.size(), opened.size());
        for (qsizetype i = 0; i < live.size(); ++i) {
            QCOMPARE(live[i]->size(), after);
            // Routes are compared pair by pair from the bottom up, so a sheet below the dialog is
            // checked too. Not one pixel may differ.
            QCOMPARE(pixelsApart(live[i]->grab().toImage(), opened[i]->grab().toImage()), 0);
        }
        // The live theme reaches past this window, so the light one is set again for what runs
        // next.
        testsupport::setLiveTheme(false);
    }
};

DOVRIN_TEST_MAIN(TestOverlay)
#include "tst_overlay.moc"

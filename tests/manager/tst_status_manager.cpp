/*
 * Tests the notice queue, the layer and cards that show it, and the failure bar at the window's
 * bottom, mostly on a clock moved by hand. Queue tests post straight to a StatusQueue; the others
 * mostly wrap a page in a StatusManager, post through it and read back the current card, its
 * geometry or its pixels. On the manual clock a test steps 400 ms to get past a card's animations,
 * or the exact display time to reach its end. Theme and text scale are shared by the whole
 * process, so the tests that change them put them back through a scope guard.
 */
#include "../providers/state_fixture.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScopeGuard>

#include "common/color/contrast.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "manager/status_manager.h"
#include "providers/app.h"
#include "widgets/overlay.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

namespace {
QStringList texts(const QList<CommonMessage> &list)
{
    QStringList out;
    for (const CommonMessage &m : list) out << m.text;
    return out;
}

// Drags the card sideways by dx, as a finger or mouse would.
void swipe(QWidget *card, int dx)
{
    const QPoint start(card->width() / 2, card->height() / 2);
    // Press, move and release are measured from the card's centre, so dx is the whole distance
    // dragged, and a negative dx would drag to the left.
    QTest::mousePress(card, Qt::LeftButton, {}, start);
    // The move is built by hand with the left button in its held buttons, so the card receives a
    // drag and not a hover; the global position is given as well and shifts by the same dx.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)), card->mapToGlobal(QPointF(start + QPoint(dx, 0))),
                     Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(card, &move);
    QTest::mouseRelease(card, Qt::LeftButton, {}, start + QPoint(dx, 0));
}
} // namespace

// Status notices: one card at a time, 3 s each, in the order posted.
class TestStatusManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Loaded once for the whole class, before the first test builds a widget that may show a
    // translated label.
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }
    // Qt Test runs init() and cleanup() around each data row as well as each plain test, so rows
    // do not build on one another.
    void init() { resetState(); }
    void cleanup() { store::Store::instance().flush(); }

    void noticesShowOneAfterAnotherEveryThreeSeconds()
    {
        // Declared before the queue, so the queue is destroyed first and lives wholly on the
        // manual clock. The other tests keep the same order.
        ManualTimeScope t;
        StatusQueue queue;
        // Three notices give six changes: "one" appears, goes, "two" appears, goes, "three"
        // appears, goes. Posting "two" and "three" adds none, since they only join the waiting
        // line.
        int changes = 0;
        connect(&queue, &StatusQueue::messagesChanged, &queue, [&] { ++changes; });
        queue.message(QStringLiteral("one"));
        queue.message(QStringLiteral("two"));
        queue.message(QStringLiteral("three"));

        QCOMPARE(texts(queue.messages()), QStringList{QStringLiteral("one")});
        // The notice on screen is not counted as waiting: three posted less one shown leaves 2.
        QCOMPARE(queue.queued(), 2);
        // One millisecond short of the 3 s, then the last one, which pins the switch to exactly
        // 3000 ms.
        t.source.advance(2999);
        QCOMPARE(texts(queue.messages()), QStringList{QStringLiteral("one")});
        t.source.advance(1);
        QCOMPARE(texts(queue.messages()), QStringList{QStringLiteral("two")});
        t.source.advance(3000);
        QCOMPARE(texts(queue.messages()), QStringList{QStringLiteral("three")});
        t.source.advance(3000);
        QVERIFY(queue.messages().isEmpty());
        QVERIFY(!queue.isShowing());
        // An empty queue must leave no timer running, or a late timeout could cut short a notice
        // posted afterwards.
        QCOMPARE(t.source.pendingCount(), 0);
        // Each removal clears the card before the next appears.
        QCOMPARE(changes, 6);
    }

    // A long notice stays for as long as it takes to read, within a limit.
    void longNoticesStayLonger_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("shownMs");
        QTest::newRow("short") << 12 << 3000;
        // Forty characters is the longest text in these rows that still gets the basic 3000 ms.
        QTest::newRow("forty") << 40 << 3000;
        // Each character past forty adds 60 ms: 100 characters are 60 over, so 3000 + 60 * 60 =
        // 6600 ms.
        QTest::newRow("a hundred") << 100 << 3000 + 60 * 60;
        // Without the limit, 600 characters would stay 3000 + 560 * 60 = 36600 ms; the limit holds
        // it to 10000.
        QTest::newRow("very long") << 600 << 10000;
    }
    void longNoticesStayLonger()
    {
        QFETCH(int, length);
        QFETCH(int, shownMs);
        ManualTimeScope t;
        StatusQueue queue;
        queue.message(QString(length, u'x'));
        // A second notice makes the end of the first visible as a switch, and keeps messages()
        // from being empty when its first entry is read below.
        queue.message(QStringLiteral("next"));
        t.source.advance(shownMs - 1);
        QCOMPARE(queue.messages().first().text.size(), length);
        t.source.advance(1);
        QCOMPARE(texts(queue.messages()), QStringList{QStringLiteral("next")});
    }

    void cancellingShowsTheNextAtOnce()
    {
        ManualTimeScope t;
        StatusQueue queue;
        // message() returns the notice with its id, which is the handle for cancelling it later,
        // whether it is shown or still waiting.
        const CommonMessage first = queue.message(QStringLiteral("first"));
        const CommonMessage second = queue.message(QStringLiteral("second"));
        const CommonMessage third = queue.message(QStringLiteral("third"));
        t.source.advance(1000);

        // A waiting notice is dropped without touching the one on screen.
        queue.cancelMessage(second.id);
        QCOMPARE(texts(queue.messages()), QStringList{QStringLiteral("first")});
        // Three posted, one shown and one dropped leave only the third waiting.
        QCOMPARE(queue.queued(), 1);

        // With the second already dropped, cancelling the first brings up the third without any
        // time passing.
        queue.cancelMessage(first.id);
        QCOMPARE(texts(queue.messages()), QStringList{QStringLiteral("third")});
        // The new one gets its full 3 s from now.
        t.source.advance(2999);
        // Had the third inherited the first's timer, with 1000 of its 3000 ms spent, it would have
        // gone after 2000 ms and this check at 2999 would fail.
        QCOMPARE(queue.messages().first().id, third.id);
        t.source.advance(1);
        QVERIFY(queue.messages().isEmpty());
        // An unknown id changes nothing.
        queue.cancelMessage(QStringLiteral("nope"));
        QVERIFY(!queue.isShowing());
    }

    void theSameTextTwiceShowsTwice()
    {
        ManualTimeScope t;
        StatusQueue queue;
        const CommonMessage a = queue.message(QStringLiteral("same"));
        const CommonMessage b = queue.message(QStringLiteral("same"));
        // Equal texts still get separate ids, and the id takes part in equality; otherwise
        // cancelling one of two identical notices could not tell which is meant.
        QVERIFY(a.id != b.id);
        QVERIFY(!(a == b));
        t.source.advance(3000);
        // Compared by id, because the text would be "same" whether or not the first had been
        // replaced.
        QCOMPARE(queue.messages().first().id, b.id);
    }

    void messageEqualityAndText()
    {
        const MessageAction action = MessageAction::make(QStringLiteral("Undo"), [] {});
        CommonMessage a{QStringLiteral("id-1"), QStringLiteral("hi"), 3000, action};
        CommonMessage b = a;
        // Duration is left out of equality: 1 ms against 3000 still compares equal.
        b.durationMs = 1;
        QCOMPARE(a, b);
        // A value built afresh from the same id, text and action must hash alike, as QHash
        // requires of equal keys.
        QCOMPARE(qHash(a), qHash(CommonMessage{a.id, a.text, 3000, action}));
        // Copied anew so that the action is the one difference left for the next check.
        b = a;
        b.actionState = MessageAction::make(QStringLiteral("Undo"), [] {});
        QVERIFY(!(a == b)); // another callable
        // The comparison stops before the duration's value, so the way it is printed is not fixed
        // here.
        QVERIFY(a.toString().startsWith(QStringLiteral("CommonMessage(id: id-1, text: hi, duration: ")));
    }

    void addressesNamedInNotices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        // The full stop ends the sentence and must not end up in the copied address, while the
        // dots and slashes inside it stay.
        QTest::newRow("web address, full stop after") << "Failed to reach https://panel.example.com/api/v1." << "https://panel.example.com/api/v1";
        QTest::newRow("host and port") << "Connection refused: 127.0.0.1:7890" << "127.0.0.1:7890";
        // The brackets around the address are left out, just as the full stop is in the row above.
        QTest::newRow("named host and port") << "timeout (proxy.example.org:443)" << "proxy.example.org:443";
        QTest::newRow("none") << "Node test completed" << "";
        // "10:30" has digits on both sides of a colon but no dotted host in front, so it must give
        // an empty result and not a host with port 30.
        QTest::newRow("a time is no address") << "Retry at 10:30" << "";
    }
    void addressesNamedInNotices()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QCOMPARE(addressIn(text), address);
    }

    // A notice naming an address offers to copy it; others offer nothing.
    void cardCopiesTheAddressItNames()
    {
        ManualTimeScope t;
        auto *page = new QWidget;
        StatusManager manager(page);
        manager.resize(800, 600);
        manager.show();
        StatusManager::showNotifier(page, QStringLiteral("Plain notice"));
        QVERIFY(!manager.currentCard()->copyButton());
        // Without this the next notice would wait behind the plain one, and the current card would
        // still be the one with no copy button.
        manager.queue()->cancelMessage(manager.currentCard()->message().id);
        StatusManager::showNotifier(page, QStringLiteral("Could not reach https://panel.example.com/api"));
        t.source.advance(400);
        // The cast yields null if there is no button or it is of another class, so the check below
        // has to come before any use of it.
        auto *copy = qobject_cast<QAbstractButton *>(manager.currentCard()->copyButton());
        QVERIFY(copy);
        QVERIFY(!copy->accessibleName().isEmpty());
        QVERIFY(manager.currentCard()->cardRect().contains(copy->geometry()));
        copy->click();
        // Only the address lands on the clipboard, not the sentence around it.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://panel.example.com/api"));
    }

    void cardIsSwipedAwayAndTheNextShowsAtOnce()
    {
        ManualTimeScope t;
        auto *page = new QWidget; // the manager owns it
        StatusManager manager(page);
        manager.resize(800, 600);
        manager.show();
        StatusManager::showNotifier(page, QStringLiteral("first"));
        StatusManager::showNotifier(page, QStringLiteral("second"));
        QVERIFY(manager.currentCard());
        QCOMPARE(manager.currentCard()->message().text, QStringLiteral("first"));
        // The card does not stretch over the whole 800 px layer; at this width it is 500 px wide.
        QCOMPARE(manager.currentCard()->cardRect().width(), 500);
        t.source.advance(400); // fade-through and resize done
        QVERIFY(manager.currentCard()->isVisible());

        // A short drag snaps back; a long one dismisses.
        StatusCard *card = manager.currentCard();
        // 50 px is too short a drag to dismiss and 300 px is enough; where between them the limit
        // lies is not fixed here.
        swipe(card, 50);
        QCOMPARE(manager.currentCard()->message().text, QStringLiteral("first"));
        // The card pointer is not used after this drag, since its notice is gone; the next check
        // asks the manager for the current card again.
        swipe(card, 300);
        QCOMPARE(manager.currentCard()->message().text, QStringLiteral("second"));
        // The second notice came up at the moment of the swipe, so a full 3000 ms from there
        // empties the layer.
        t.source.advance(3000);
        QVERIFY(!manager.currentCard());
    }

    void actionButtonDismissesThenRuns()
    {
        ManualTimeScope t;
        auto *page = new QWidget; // the manager owns it
        StatusManager manager(page);
        manager.resize(800, 600);
        manager.show();
        int ran = 0;
        // Becomes true only if the action runs when the queue is already empty. Nothing else is
        // posted here, so an empty queue means this notice was dismissed before its action ran.
        bool dismissedFirst = false;
        manager.message(QStringLiteral("removed"), MessageAction::make(QStringLiteral("Undo"), [&] {
                            ++ran;
                            dismissedFirst = manager.queue()->messages().isEmpty();
                        }));
        t.source.advance(400);
        auto *button = qobject_cast<QAbstractButton *>(manager.currentCard()->actionButton());
        QVERIFY(button);
        QVERIFY(button->isVisible());
        button->click();
        // Exactly one run: dismissing the notice must not trigger the action a second time.
        QCOMPARE(ran, 1);
        QVERIFY(dismissedFirst);
    }

    // A notice shows its whole text, wrapped onto as many lines as it
    // takes (a renewal failure runs long); only a window too low for it
    // cuts it, with an ellipsis on the last line that fits.
    void longTextIsShownWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1200;
        QTest::newRow("narrow") << 380;
    }
    void longTextIsShownWhole()
    {
        QFETCH(int, width);
        ManualTimeScope t;
        auto *page = new QWidget; // the manager owns it
        StatusManager manager(page);
        manager.resize(width, 700);
        manager.show();
        // Chinese text without spaces and a long address with a token: the wrapping has to find
        // breaks where there are no blanks.
        const QString renewal = QStringLiteral("获取订阅信息失败: 请求失败，已重试3次，本地配置更新也失败: Connection refused "
                                               "while downloading https://panel.example/api/v1/client/subscribe"
                                               "?token=0123456789abcdef0123456789abcdef");
        // Four line feeds make five paragraphs, so more than five shown lines proves that at least
        // one paragraph was wrapped.
        const QString text = renewal + QStringLiteral("\nline two\nline three\nline four\nline five");
        manager.message(text);
        t.source.advance(400);
        StatusCard *card = manager.currentCard();
        QVERIFY(card);
        const QStringList lines = card->shownLines();
        QVERIFY2(lines.size() > 5, qPrintable(lines.join(u'|')));
        // Joined again, the lines must give the text less its line feeds. Blanks at the wraps
        // therefore have to stay in the lines, and a lost or doubled character shows up here.
        QCOMPARE(lines.join(QString()), QString(text).remove(u'\n'));
        const int lineSpacing = QFontMetrics(Theme::text(card).bodyMedium.font()).lineSpacing();
        // The card must be tall enough for every line plus the padding above and below; otherwise
        // the lines would be listed but not all drawn.
        QVERIFY(card->cardRect().height() >= int(lines.size()) * lineSpacing + 2 * statussize::kPaddingV);

        // A window too low for it: what fits, and the ellipsis.
        manager.resize(width, 150);
        const QStringList cut = card->shownLines();
        QVERIFY(!cut.isEmpty() && cut.size() < lines.size());
        QVERIFY2(cut.last().endsWith(QStringLiteral("…")), qPrintable(cut.last()));
        QVERIFY(card->cardRect().height() < 150);

        // The cutting itself.
        QCOMPARE(elideToLines(QStringLiteral("short"), card->font(), 400, 3), QStringList{QStringLiteral("short")});
        // Four paragraphs into three lines: the fourth is dropped and the third carries the
        // ellipsis, so the line limit is never exceeded.
        const QStringList three = elideToLines(QStringLiteral("one\ntwo\nthree\nfour"), card->font(), 400, 3);
        QCOMPARE(three.size(), 3);
        QVERIFY(three.last().endsWith(QStringLiteral("…")));
    }

    // The bar along the window's bottom edge shows its whole text too: a
    // token longer than the window is broken onto further lines, not cut.
    void snackBarBreaksALongToken()
    {
        QWidget window;
        window.resize(380, 600);
        window.show();
        // 16 characters eight times over is 128 without a blank, so wrapping between words alone
        // could not fit it.
        const QString token = QStringLiteral("0123456789abcdef").repeated(8);
        SnackBar *bar = SnackBar::showError(&window, QStringLiteral("Refused: ") + token);
        QVERIFY(bar);
        const QFontMetrics fm(Theme::text(bar).bodyMedium.font());
        const int textWidth = fm.horizontalAdvance(QStringLiteral("Refused: ") + token);
        const int room = bar->width() - 2 * snackbar::kPaddingH;
        // Division rounded up: a 700 px text in a 300 px room gives (700 + 299) / 300 = 3 lines.
        // Broken lines rarely fill the room exactly, so this is a lower bound and the height is
        // checked with >=.
        const int linesNeeded = (textWidth + room - 1) / room;
        // Makes sure the text really needs several lines with the font in use; with one line the
        // height check would prove nothing.
        QVERIFY(linesNeeded >= 3);
        QVERIFY2(bar->height() - 2 * snackbar::kPaddingV >= linesNeeded * fm.height(),
                 qPrintable(QStringLiteral("%1 for %2 lines").arg(bar->height()).arg(linesNeeded)));
        // QRect's bottom() is the last row inside it, so a bar touching the edge of a 600 px
        // window ends at 599.
        QVERIFY(bar->geometry().bottom() == window.height() - 1);
    }

    // The bar's corners are rounded: the window shows at each of its four
    // corner pixels, the error colour along its edges between them.
    void snackBarCornersAreRounded()
    {
        QWidget window;
        window.resize(380, 600);
        window.show();
        SnackBar *bar = SnackBar::showError(&window, QStringLiteral("Failed to get plan info: timeout"));
        QVERIFY(bar);
        // The whole window is grabbed, not the bar alone, so the corner pixels show what lies
        // behind the bar. Widget coordinates are used as image pixels, which match at a device
        // pixel ratio of 1.
        const QImage drawn = window.grab().toImage();
        const QRgb error = Theme::colors(bar).error.rgb();
        const QRgb behind = window.palette().color(QPalette::Window).rgb();
        const QRect r = bar->geometry();
        for (const QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            QVERIFY2(drawn.pixel(corner) == behind,
                     qPrintable(QStringLiteral("%1,%2: %3").arg(corner.x()).arg(corner.y()).arg(QColor(drawn.pixel(corner)).name())));
        // The middle of each side must be fully coloured right up to the edge, which tells rounded
        // corners from a bar that is merely drawn smaller than its rectangle.
        for (const QPoint edge : {QPoint(r.left(), r.center().y()), QPoint(r.right(), r.center().y()),
                                  QPoint(r.center().x(), r.top()), QPoint(r.center().x(), r.bottom())})
            QCOMPARE(drawn.pixel(edge), error);
    }

    // Each kind of notice on its colour, in light and dark: the card's fill
    // as drawn, and its text reading at least 4.5:1 there. The bar of a
    // failure at the window's bottom lies on the error colour.
    void noticeKindsOnTheirColours_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("fill");
        const QList<QPair<QString, QString>> kinds{{"ordinary", "surfaceContainerHigh"}, {"error", "error"},
                                                   {"red", "#f44336"},  {"green", "#4caf50"},
                                                   {"dark red", "#c62828"}, {"dark green", "#2e7d32"},
                                                   {"primary", "primary"}, {"snack bar", "error"}};
        // Eight kinds in two brightnesses make 16 rows, each with the same expected fill name for
        // light and dark.
        for (const auto &[what, fill] : kinds)
            for (const bool dark : {false, true})
                QTest::addRow("%s, %s", qPrintable(what), dark ? "dark" : "light") << what << dark << fill;
    }
    void noticeKindsOnTheirColours()
    {
        QFETCH(QString, what);
        QFETCH(bool, dark);
        QFETCH(QString, fill);
        ManualTimeScope t;
        // A failed check returns from the test at once, so the light theme is put back by a guard
        // and not by a last line that might not be reached.
        const auto light = qScopeGuard(
            [] { Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, false)); });
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, dark));
        const color::ColorScheme &scheme = Theme::application().colors;
        // The three role names are looked up in the current scheme and so differ between light and
        // dark; anything else is read as a fixed colour.
        const QColor expected = fill == QLatin1String("error")                  ? scheme.error
                                : fill == QLatin1String("primary")              ? scheme.primary
                                : fill == QLatin1String("surfaceContainerHigh") ? scheme.surfaceContainerHigh
                                                                                : QColor(fill);
        const QString text = QStringLiteral("Refresh failed: the panel did not answer");
        auto *page = new QWidget; // the manager owns it
        StatusManager manager(page);
        manager.resize(380, 600);
        manager.show();
        QImage drawn;
        QRect ink; // where the text is drawn
        QPoint inFill;
        if (what == QLatin1String("snack bar")) {
            SnackBar *bar = SnackBar::showError(page, text);
            QVERIFY(bar);
            drawn = bar->grab().toImage();
            ink = bar->rect().adjusted(snackbar::kPaddingH, snackbar::kPaddingV, -snackbar::kPaddingH, -snackbar::kPaddingV);
            // Half the side padding in, at mid height: clear of the text and of the corners, so
            // the pixel there is pure fill.
            inFill = QPoint(snackbar::kPaddingH / 2, bar->height() / 2);
        } else {
            static const QHash<QString, NoticeKind> byName{
                {"ordinary", NoticeKind::ordinary}, {"error", NoticeKind::error},        {"red", NoticeKind::red},
                {"green", NoticeKind::green},       {"dark red", NoticeKind::darkRed}, {"dark green", NoticeKind::darkGreen},
                {"primary", NoticeKind::primary}};
            StatusManager::showNotifier(page, text, CommonMessage::kDurationMs, byName.value(what));
            // Past the card's fade.
            t.source.advance(400);
            StatusCard *card = manager.currentCard();
            QVERIFY(card);
            QVERIFY(card->message().kind == byName.value(what));
            QCOMPARE(card->colors().fill.rgb(), expected.rgb());
            drawn = card->grab().toImage();
            const QRect box = card->cardRect();
            // The card's widget can be larger than the card drawn in it, so the text area is taken
            // from cardRect() and not from the widget's own rectangle.
            ink = box.adjusted(statussize::kPaddingH, statussize::kPaddingV, -statussize::kPaddingH, -statussize::kPaddingV);
            inFill = QPoint(box.left() + statussize::kPaddingH / 2, box.center().y());
        }
        QCOMPARE(drawn.pixelColor(inFill).rgb(), expected.rgb());
        // The text's strongest ink against the fill.
        double best = 1;
        // Smoothed glyph edges blend towards the fill and read lower, so the highest ratio found
        // stands for the text's own colour. The search starts from 1, the lowest ratio there is.
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x)
                best = std::max(best, color::contrastRatio(drawn.pixelColor(x, y), expected));
        QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
        // Blanks become hyphens in the name: "dark red" in dark gives notice-dark-red-dark.
        testsupport::keepShot(manager, QStringLiteral("notice-%1-%2").arg(what, dark ? "dark" : "light").replace(u' ', u'-'));
    }

    void noticesStayAboveDialogs()
    {
        ManualTimeScope t;
        QWidget window;
        window.resize(800, 600);
        auto *manager = new StatusManager(new QWidget, &window);
        manager->setGeometry(window.rect());
        window.show();
        StatusManager::showNotifier(manager, QStringLiteral("saved"));
        t.source.advance(400);
        auto *dialog = new QLabel(QStringLiteral("dialog"));
        showCommonDialog(manager, dialog);
        t.source.advance(400);
        QWidget *layer = manager->overlay();
        // The layer has to be a direct child of the window for the order check below to mean
        // anything, as indexOf() gives -1 for an object not in the list.
        QCOMPARE(layer->parentWidget(), &window);
        const QObjectList order = window.children();
        // Among sibling widgets a later one in the list is drawn over an earlier one, so the
        // larger index is the upper layer.
        QVERIFY(order.indexOf(layer) > order.indexOf(OverlayHost::of(&window)));
        QVERIFY(layer->isVisible());
    }

    // A notice shown with a dialog leaves the dialog's top (its title) in
    // view: the dialog starts below the card where the window has the
    // room, else as low as it can go; one already clear of the card stays
    // centred. With the card gone it is centred again.
    void dialogsMoveOutFromUnderNotices_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::newRow("short, clear of the card") << "centred";
        QTest::newRow("tall") << "below the card";
        QTest::newRow("taller than the room below") << "lowest";
    }
    void dialogsMoveOutFromUnderNotices()
    {
        QFETCH(QString, expected);
        ManualTimeScope t;
        QWidget window;
        window.resize(400, 600);
        auto *manager = new StatusManager(new QWidget, &window);
        manager->setGeometry(window.rect());
        window.show();
        StatusManager::showNotifier(manager, QStringLiteral("Payment page not opened"));
        t.source.advance(400);
        StatusCard *card = manager->currentCard();
        QVERIFY(card);
        const QRect cardInWindow(card->mapTo(&window, card->cardRect().topLeft()), card->cardRect().size());
        // Room left under the card and its gap. If the card ended at row 99 and the gap were 12,
        // that would be 600 - (99 + 1 + 12) = 488.
        const int free = window.height() - (cardInWindow.bottom() + 1 + overlay::kNoticeGap);
        QVERIFY(free > 200);
        // With 488 free, the tall dialog is 468 high: centred it would start at 66, under the
        // card, but it fits below. The tallest is 492, four more than there is, so it can only
        // rest on the window's bottom edge and reach 4 px into the gap. The short one starts at
        // 250 and has no need to move.
        const int height = expected == QLatin1String("centred")          ? 100
                           : expected == QLatin1String("below the card") ? free - 20
                                                                          : free + 4;
        auto *dialog = new QWidget;
        dialog->setFixedSize(300, height);
        showCommonDialog(manager, dialog);
        t.source.advance(400);
        const int centred = (window.height() - height) / 2;
        if (expected == QLatin1String("centred")) {
            QCOMPARE(dialog->geometry().top(), centred);
        } else if (expected == QLatin1String("below the card")) {
            QVERIFY(centred < cardInWindow.bottom());
            QCOMPARE(dialog->geometry().top(), cardInWindow.bottom() + 1 + overlay::kNoticeGap);
        } else {
            QCOMPARE(dialog->geometry().bottom(), window.height() - 1);
        }
        // Left out for the lowest case, where resting on the window's bottom takes precedence over
        // keeping clear of the card.
        if (expected != QLatin1String("lowest")) QVERIFY(!dialog->geometry().intersects(cardInWindow));

        // Ten seconds is the longest a notice stays, so the card is gone whatever the length of
        // its text.
        t.source.advance(10000);
        QVERIFY(!manager->currentCard());
        QCOMPARE(dialog->geometry().top(), centred);
    }

    // A dialog or a sheet lies beside the pages, not inside the manager
    // that wraps them: what it posts still reaches the window's notices
    // (a refused transfer, a wrong password, a saved picture).
    void noticesFromOverlaysReachTheWindow()
    {
        ManualTimeScope t;
        QWidget window;
        window.resize(800, 600);
        auto *manager = new StatusManager(new QWidget, &window);
        manager->setGeometry(window.rect());
        window.show();
        auto *dialog = new QLabel(QStringLiteral("dialog"));
        showCommonDialog(manager, dialog);
        t.source.advance(400);
        // Establishes that walking up the dialog's parents would not meet the manager, so of() has
        // to find it by way of the window.
        QVERIFY(!manager->isAncestorOf(dialog));
        QCOMPARE(StatusManager::of(dialog), manager);
        StatusManager::showNotifier(dialog, QStringLiteral("Transfer failed"));
        QCOMPARE(texts(manager->queue()->messages()), QStringList{QStringLiteral("Transfer failed")});
        // The window itself, as a page about to go hands it over.
        QCOMPARE(StatusManager::of(&window), manager);
    }

    void postingWithoutAManagerDoesNothing()
    {
        QWidget lonely;
        StatusManager::showNotifier(&lonely, QStringLiteral("nobody hears"));
        // of() answers null where there is no manager, and showNotifier() above must cope with
        // that quietly.
        QVERIFY(!StatusManager::of(&lonely));
    }

    void loadingCard_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("shown");
        QTest::newRow("narrow, loading") << 380.0 << true << true;
        QTest::newRow("narrow, idle") << 380.0 << false << false;
        // Width decides before loading does: a wide view shows no loading card even while loading.
        QTest::newRow("wide, loading") << 800.0 << true << false;
    }
    void loadingCard()
    {
        QFETCH(double, width);
        QFETCH(bool, loading);
        QFETCH(bool, shown);
        ManualTimeScope t;
        // The width the application goes by comes from this provider, so it is set along with the
        // manager's own size and before the manager is built.
        viewSizeProvider.set(QSizeF(width, 600));
        auto *page = new QWidget; // the manager owns it
        StatusManager manager(page);
        manager.resize(int(width), 600);
        manager.show();
        loadingProvider.set(loading);
        t.source.advance(300);
        // Both the indicator's own state and the widget's real visibility are checked once its
        // animation has had 300 ms to finish.
        QCOMPARE(manager.loadingIndicator()->isShown(), shown);
        QCOMPARE(manager.loadingIndicator()->isVisible(), shown);
        // It goes again when loading ends.
        loadingProvider.set(false);
        t.source.advance(300);
        QVERIFY(!manager.loadingIndicator()->isVisible());
    }

    // The status layer lies outside the part of the window that the
    // application's text scale sizes: a notice drawn after the scale
    // changed is the notice drawn before, and so is the loading card's text.
    void messagesKeepTheSystemTextScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("smaller") << 0.8;
        QTest::newRow("larger") << 1.4;
    }
    void messagesKeepTheSystemTextScale()
    {
        QFETCH(double, scale);
        ManualTimeScope t;
        const double before = Theme::textScale();
        const auto restore = qScopeGuard([before] { Theme::setTextScale(before); });
        viewSizeProvider.set(QSizeF(380, 600));
        auto *page = new QWidget; // the manager owns it
        StatusManager manager(page);
        manager.resize(380, 600);
        manager.show();
        const QString text = QStringLiteral("Order cancel failed, please try again later: the panel did not answer");
        // Posts, lets the card settle, grabs it, then cancels and waits again, so the second call
        // starts from an empty layer just like the first and the two pictures can be compared.
        const auto drawnNotice = [&] {
            manager.message(text);
            t.source.advance(400);
            const QImage drawn = manager.currentCard()->grab().toImage();
            manager.queue()->cancelMessage(manager.currentCard()->message().id);
            t.source.advance(400);
            return drawn;
        };
        auto *loadingText = manager.findChild<QLabel *>(QStringLiteral("loadingText"));
        QVERIFY(loadingText);
        const QImage atSystemScale = drawnNotice();
        const int loadingSize = loadingText->font().pixelSize();
        const int pageSize = Theme::text(page).bodyMedium.font().pixelSize();

        Theme::setTextScale(scale);
        // Shows that the scale does reach the page's text; without it, the unchanged notice below
        // could just mean that the scale had no effect at all.
        QVERIFY(Theme::text(page).bodyMedium.font().pixelSize() != pageSize);
        QCOMPARE(drawnNotice(), atSystemScale);
        // A manager built after the change is checked too, since one that took its fonts from the
        // scaled theme at construction would differ only here.
        StatusManager later(new QWidget);
        auto *laterLoadingText = later.findChild<QLabel *>(QStringLiteral("loadingText"));
        QVERIFY(laterLoadingText);
        QCOMPARE(laterLoadingText->font().pixelSize(), loadingSize);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated .moc has to be included
// after it for the signals and slots code to link.
DOVRIN_TEST_MAIN(TestStatusManager)
#include "tst_status_manager.moc"

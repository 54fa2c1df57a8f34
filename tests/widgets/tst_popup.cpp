/*
 * Opens popup menus in a real 800 x 600 window, clicks through them and checks where they rest,
 * which list they show and what an entry's action writes to a shared log. The window and a
 * hand-driven clock are made anew for each test, so animations move only when a test advances that
 * clock. Tests take a box from one helper, open it, let the animation finish and then read the
 * route's geometry or the menu inside it. The placement arithmetic is also checked on its own from
 * a table, with no window involved in the calculation.
 */
#include "common/timer_source.h"
#include "support/test_support.h"
#include "widgets/buttons.h"
#include "widgets/popup.h"
#include "widgets/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>

class TestPopup : public QObject {
    Q_OBJECT
private:
    // Owns the boxes as child widgets, so resetting it deletes them too; the raw pointers that
    // tests hold end there.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ManualTimeScope> m_time;
    // Written only by leaf actions, so an empty log means that no action has run yet.
    QStringList m_log;

    // Advances the clock first and then delivers the events this queued. Geometry or an open state
    // read before this call may belong to a running animation.
    void settle()
    {
        m_time->source.advance(1000);
        QCoreApplication::processEvents();
    }

    // One entry of each sort: a leaf with an action, one with neither action nor sub-entries, and
    // two with sub-menus of different sizes (two rows and one), so that a replaced sub-menu shows
    // in its row count. The tests reach these by index, so the order matters.
    std::vector<PopupMenuItemData> items()
    {
        std::vector<PopupMenuItemData> sub{{"Import from URL", [this] { m_log << "url"; }, std::nullopt, {}},
                                           {"Import from file", [this] { m_log << "file"; }, std::nullopt, {}}};
        std::vector<PopupMenuItemData> other{{"Nested", [this] { m_log << "nested"; }, std::nullopt, {}}};
        return {{"Search", [this] { m_log << "search"; }, IconGlyph::search, {}},
                {"Undo", {}, std::nullopt, {}},
                {"External fetch", {}, std::nullopt, sub},
                {"Other", {}, std::nullopt, other}};
    }

    CommonPopupBox *box(QPoint at)
    {
        auto *b = new CommonPopupBox(
            [](CommonPopupBox::Open open) {
                auto *button = new IconButton(IconGlyph::moreVert);
                QObject::connect(button, &QAbstractButton::clicked, button, [open] { open({}); });
                // The menu comes from a factory that builds a new one from items() whenever it is
                // called, so no sub-menu state is carried along in the items.
                return button;
            },
            [this] { return new CommonPopupMenu(items()); }, m_window.get());
        b->move(at);
        b->show();
        return b;
    }

private Q_SLOTS:
    void init()
    {
        m_log.clear();
        // The clock is in place before any widget exists, and cleanup() takes it away only after
        // the window is gone, so no widget here outlives it.
        m_time = std::make_unique<ManualTimeScope>();
        m_window = std::make_unique<QWidget>();
        // Wholly on the screen (800 x 600 offscreen) as the application's
        // frameless window is: a popup keeps to what the screen shows.
        m_window->setWindowFlag(Qt::FramelessWindowHint);
        m_window->move(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
        m_window->resize(800, 600);
        m_window->show();
    }
    void cleanup()
    {
        m_window.reset();
        QCoreApplication::processEvents();
        m_time.reset();
    }

    // The offset is the wanted top right corner: x is offset.x minus the popup's width, then held
    // between 0 and the layer's width less 16 and the popup. For offset 840 and width 200 that is
    // 640, cut to 800 - 16 - 200 = 584.
    void placement_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QSize>("popup");
        QTest::addColumn<QPoint>("position");
        const QSize layer(800, 600);
        Q_UNUSED(layer)
        QTest::newRow("room everywhere: right edge at the point") << QPoint(400, 100) << QSize(200, 150) << QPoint(200, 100);
        QTest::newRow("at the right edge: 16 left free") << QPoint(840, 100) << QSize(200, 150) << QPoint(584, 100);
        QTest::newRow("near the bottom: moved up") << QPoint(400, 550) << QSize(200, 150) << QPoint(200, 434);
        QTest::newRow("above the top: clamped to 0") << QPoint(400, -8) << QSize(200, 150) << QPoint(200, 0);
        QTest::newRow("left of the left edge") << QPoint(100, 100) << QSize(200, 150) << QPoint(0, 100);
        // The upper limit is negative here (800 - 16 - 900 = -116), so the clamp to 0 has to win
        // over it; the next row does the same for the height.
        QTest::newRow("wider than the room: left edge") << QPoint(400, 100) << QSize(900, 150) << QPoint(0, 100);
        QTest::newRow("taller than the room: top edge") << QPoint(400, 300) << QSize(200, 700) << QPoint(200, 0);
    }
    void placement()
    {
        QFETCH(QPoint, offset);
        QFETCH(QSize, popup);
        QFETCH(QPoint, position);
        QCOMPARE(overflowAwarePosition(offset, QSize(800, 600), popup), position);
    }

    void opensAtTheAnchorAndCloses()
    {
        CommonPopupBox *b = box(QPoint(300, 200));
        QTest::mouseClick(b->target(), Qt::LeftButton);
        QVERIFY(b->isOpen());
        settle();
        CommonPopupRoute *route = b->route();
        QVERIFY(route);
        QCOMPARE(route->anchor(), QPoint(300, 200));
        const QRect r = route->restingRect();
        // QRect::right() is left + width - 1, hence the + 1 to get the true edge; bottom() below
        // needs the same.
        QCOMPARE(r.right() + 1, 300 + popupsize::kAnchorShiftX);
        QCOMPARE(r.top(), 200 + popupsize::kAnchorShiftY);
        // The barrier is fully transparent but still has to take the tap that follows.
        QCOMPARE(route->barrierColor().alpha(), 0);
        // A tap outside closes it.
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        settle();
        QVERIFY(!b->isOpen());
    }

    void anchorAtTheRightEdgeStaysInside()
    {
        CommonPopupBox *b = box(QPoint(760, 560));
        b->open();
        settle();
        const QRect r = b->route()->restingRect();
        QCOMPARE(r.right() + 1, 800 - popupsize::kEdgeRoom);
        QCOMPARE(r.bottom() + 1, 600 - popupsize::kEdgeRoom);
    }

    // A window partly moved off the display: a menu opened near the edge
    // that lies off it stays on the display, 16 in from its edge.
    void keptOnTheScreen_data()
    {
        QTest::addColumn<bool>("leftEdge");
        QTest::newRow("window past the left edge") << true;
        QTest::newRow("window past the right edge") << false;
    }
    void keptOnTheScreen()
    {
        QFETCH(bool, leftEdge);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Leaves 300 of the window's 800 off the display on either side. The box then lies off it
        // too: at 20 it is 280 past the left edge, at 740 it is 240 past the right one.
        m_window->move(leftEdge ? screen.left() - 300 : screen.right() + 1 - 500, screen.top() + 20);
        // A window move may take effect later, so this waits until well over 200 is really off the
        // display before opening anything.
        QTRY_VERIFY(leftEdge ? m_window->mapToGlobal(QPoint(0, 0)).x() < screen.left() - 200
                             : m_window->mapToGlobal(QPoint(800, 0)).x() > screen.right() + 200);
        CommonPopupBox *b = box(QPoint(leftEdge ? 20 : 740, 100));
        b->open();
        settle();
        const QRect r = b->route()->restingRect();
        // The resting rectangle is in the route's coordinates and must be mapped before it can be
        // compared with the screen.
        const QRect global(b->route()->mapToGlobal(r.topLeft()), r.size());
        QVERIFY2(screen.contains(global), qPrintable(QStringLiteral("menu at %1,%2").arg(global.x()).arg(global.y())));
        if (!leftEdge) QCOMPARE(global.right() + 1, screen.right() + 1 - popupsize::kEdgeRoom);
        QCOMPARE(b->route()->content()->geometry(), r);
    }

    void followsTheAnchorAfterResize()
    {
        auto *layout = new QHBoxLayout(m_window.get());
        // The stretch pins the box to the right edge, so narrowing the window from 800 to 600
        // moves the anchor left by exactly 200.
        layout->addStretch();
        CommonPopupBox *b = box(QPoint(0, 0));
        layout->addWidget(b, 0, Qt::AlignTop);
        QCoreApplication::processEvents();
        b->open();
        settle();
        const QPoint before = b->route()->anchor();
        m_window->resize(600, 600);
        // The clock is not advanced after the resize: the menu has to follow through events alone,
        // without an animation.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(b->route()->anchor(), before - QPoint(200, 0));
        QCOMPARE(b->route()->content()->geometry().topLeft(), b->route()->restingRect().topLeft());
    }

    void entries()
    {
        CommonPopupBox *b = box(QPoint(300, 200));
        b->open();
        settle();
        auto *menu = qobject_cast<CommonPopupMenu *>(b->route()->content());
        QVERIFY(menu);
        const auto rows = menu->list()->rows();
        QCOMPARE(rows.size(), 4);
        for (PopupMenuRow *row : rows) QVERIFY(row->width() >= popupsize::kMinItemWidth);
        // Dividers between entries, none after the last.
        QCOMPARE(rows[0]->parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 4 + 3);

        // An entry with neither action nor sub-entries is greyed and inert.
        QCOMPARE(rows[1]->foreground().alpha(), popupsize::kDisabledAlpha);
        // Being disabled also keeps the row from reacting to click().
        QVERIFY(!rows[1]->isEnabled());
        QCOMPARE(rows[2]->foreground().alpha(), 255);

        // Sub-entries open a sub-menu and keep the popup open.
        rows[2]->click();
        // The list switches at once; only the slide needs the clock.
        QVERIFY(menu->list()->showsSubMenu());
        QCOMPARE(menu->list()->subTitle(), QStringLiteral("External fetch"));
        settle();
        QVERIFY(b->isOpen());
        QVERIFY(menu->list()->slide()->topChild() == menu->list()->slide()->secondChild());

        // Back slides to the main list; another entry replaces the sub-menu.
        static_cast<QAbstractButton *>(menu->list()->subBackButton())->click();
        settle();
        QVERIFY(!menu->list()->showsSubMenu());
        rows[3]->click();
        QCOMPARE(menu->list()->subTitle(), QStringLiteral("Other"));
        // One row, not the two of the earlier sub-menu, shows that the content was replaced and
        // not just the title.
        QCOMPARE(menu->list()->subMenu()->rows().size(), 1);

        // A leaf closes the popup first, then acts.
        bool closedFirst = false;
        // The continuation notes whether the log is still empty when the result arrives. It must
        // run during the click itself, since the flag is read right after it.
        b->route()->result().then(this, [&](RouteValue) { closedFirst = m_log.isEmpty(); });
        menu->list()->subMenu()->rows().first()->click();
        QVERIFY(closedFirst);
        QCOMPARE(m_log, QStringList{"nested"});
        settle();
        QVERIFY(!b->isOpen());

        // The next open starts on the main list again.
        b->open();
        settle();
        auto *again = qobject_cast<CommonPopupMenu *>(b->route()->content());
        QVERIFY(!again->list()->showsSubMenu());
    }

    void slideTurnsAroundMidway()
    {
        CommonPopupBox *b = box(QPoint(300, 200));
        b->open();
        settle();
        auto *menu = qobject_cast<CommonPopupMenu *>(b->route()->content());
        menu->list()->rows()[2]->click();
        // Far less than settle() advances, to stop the slide partway.
        m_time->source.advance(100);
        AnimatedCrossSlide *slide = menu->list()->slide();
        const double mid = slide->controller()->value();
        QVERIFY(mid > 0 && mid < 1);
        static_cast<QAbstractButton *>(menu->list()->subBackButton())->click();
        QVERIFY(slide->controller()->status() == AnimationController::Status::reverse);
        // The child moving away never takes taps.
        QVERIFY(slide->secondChild()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The clock has stood still since mid was read, so an equal value means that the reversal
        // starts from where the slide was, without a jump to either end.
        QCOMPARE(slide->controller()->value(), mid);
        settle();
        QCOMPARE(slide->controller()->value(), 0.0);
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included after it.
DOVRIN_TEST_MAIN(TestPopup)
#include "tst_popup.moc"

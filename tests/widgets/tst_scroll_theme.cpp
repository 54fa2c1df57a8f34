/*
 * Drives shown widgets with a hand-moved clock and simulated keys, then reads scroll positions,
 * focus and theme colours back. The follow-to-end tests share one fixture: makeBox() builds the
 * list, rebuild() hands over the item keys, and frame() lets a scroll run to its end. The keyboard
 * tests build a window of their own on the stack and wait until it is active, since focus and Tab
 * depend on that. The theme tests change application-wide state, so they put the theme or text
 * scale back before they end.
 */
#include "common/timer_source.h"
#include "support/accessibility_events.h"
#include "support/test_support.h"
#include "widgets/buttons.h"
#include "widgets/scroll_behavior.h"
#include "widgets/scroll_helpers.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QSignalSpy>

class TestScrollTheme : public QObject {
    Q_OBJECT
private:
    // Declared ahead of m_window, so that implicit destruction would also take the window down
    // first, the order cleanup() uses.
    std::unique_ptr<ManualTimeScope> m_time;
    std::unique_ptr<QWidget> m_window;
    // Set by makeBox() only; a test that has not called it has no list and no box, and bar()
    // cannot be used there.
    QListWidget *m_list = nullptr;
    ScrollToEndBox *m_box = nullptr;
    // Counts the calls of the callback handed to the box, which stands for "the user has stopped
    // following". init() sets it back to 0, as the one test object serves all the tests.
    int m_cancelled = 0;

    // The rows go in before the box is built and shown, and the events are then processed so that
    // the scroll bar has its real range. At a height of 120, 50 rows overflow and 3 rows fit; the
    // tests rely on both.
    void makeBox(int rows)
    {
        m_window = std::make_unique<QWidget>();
        m_list = new QListWidget;
        for (int i = 0; i < rows; ++i) m_list->addItem(QStringLiteral("line %1").arg(i));
        m_box = new ScrollToEndBox(new CommonScrollBar(m_list), [this] { ++m_cancelled; }, m_window.get());
        m_box->resize(200, 120);
        m_window->show();
        QCoreApplication::processEvents();
    }
    // The names of the nodes a screen reader was told took the focus.
    static QString focusesTold(const testsupport::AccessibilityEvents &told)
    {
        QStringList names;
        for (const auto &e : told.events())
            if (e.type == QAccessible::Focus) names << e.name;
        return names.join(QStringLiteral(" | "));
    }
    // Item keys 0 to n-1, separate from the texts in the list. items(51) starts with all of
    // items(50), so going from one to the other reads as a single item appended.
    QList<int> items(int n)
    {
        QList<int> v;
        for (int i = 0; i < n; ++i) v.append(i);
        return v;
    }
    // The first turn of the loop lets pending work, such as the list's layout after addItem(), run
    // before time moves. The clock step is then long enough for a scroll to finish, and the second
    // turn delivers what it caused.
    void frame()
    {
        QCoreApplication::processEvents();
        m_time->source.advance(400);
        QCoreApplication::processEvents();
    }
    QScrollBar *bar() { return m_list->verticalScrollBar(); }

private Q_SLOTS:
    void init()
    {
        m_time = std::make_unique<ManualTimeScope>();
        m_cancelled = 0;
    }
    void cleanup()
    {
        // The window goes first, so its widgets never outlive the manual clock they were built
        // under.
        m_window.reset();
        m_time.reset();
    }

    void thinBar()
    {
        makeBox(50);
        QCOMPARE(bar()->sizeHint().width(), scrollsize::kThickness);
        // The cast gives null for a plain QScrollBar, so this shows that the list's own vertical
        // bar was replaced.
        QVERIFY(qobject_cast<ThinScrollBar *>(bar()));
    }

    void firstBuildWithFollowDoesNotScroll()
    {
        makeBox(50);
        // Fifty rows leave plenty to scroll, so a value of 0 afterwards means that no scroll was
        // started, not that there was no room for one.
        m_box->rebuild(items(50), true);
        frame();
        QCOMPARE(bar()->value(), 0);
        // Equal items in the same order: still nothing.
        m_box->rebuild(items(50), true);
        frame();
        QCOMPARE(bar()->value(), 0);
        // One more item: follows to the end.
        m_list->addItem(QStringLiteral("new"));
        // The row is already in the list when the box hears of it, so the end to follow includes
        // it. The maximum is read after frame(), once the range has grown.
        m_box->rebuild(items(51), true);
        frame();
        QCOMPARE(bar()->value(), bar()->maximum());
    }

    void turningFollowOnScrollsWithoutCancelling()
    {
        makeBox(50);
        m_box->rebuild(items(50), false);
        // The items are the same as before and only the follow flag flips from false to true. The
        // flip alone must start the scroll; the test above shows that equal items with the flag
        // left on do not.
        m_box->rebuild(items(50), true);
        QVERIFY(m_box->isFastToEnd());
        QCoreApplication::processEvents();
        // A quarter of the step frame() takes, so the scroll is still under way when the user's
        // scroll arrives. With a full frame it would be over, and the call below would count as a
        // cancel.
        m_time->source.advance(100);
        // A user scroll during that scroll does not cancel following.
        m_box->userScrolled();
        QCOMPARE(m_cancelled, 0);
        frame();
        QVERIFY(!m_box->isFastToEnd());
        QCOMPARE(bar()->value(), bar()->maximum());
        // The same call as before, now with the box at rest: this time it reaches the callback and
        // the count goes from 0 to 1.
        m_box->userScrolled();
        QCOMPARE(m_cancelled, 1);
    }

    void atTheEndAlreadyDoesNotAnimate()
    {
        makeBox(3); // nothing to scroll
        m_box->rebuild(items(3), false);
        m_box->rebuild(items(3), true);
        // The clock is not moved here, so a scroll started by the flip would still be running and
        // would show in the two flags.
        QCoreApplication::processEvents();
        QVERIFY(!m_box->isScrolling());
        QVERIFY(!m_box->isFastToEnd());
    }

    void followOffIgnoresNewItems()
    {
        makeBox(50);
        m_box->rebuild(items(50), false);
        m_list->addItem(QStringLiteral("new"));
        m_box->rebuild(items(51), false);
        // Gives a scroll the time to happen, so that the 0 below is not merely a value read too
        // early.
        frame();
        QCOMPARE(bar()->value(), 0);
    }

    void themeOverrideCoversSubtree()
    {
        QWidget root;
        auto *branch = new QWidget(&root);
        auto *leaf = new QLabel(branch);
        auto *sibling = new QLabel(&root);
        const ThemeData dark = ThemeData::fromSeed(0xFF795548, color::SchemeVariant::tonalSpot, true);
        // Only the branch gets the override. The leaf below it has none of its own and must find
        // the branch's, while the sibling under the same root stays with the application theme.
        Theme::setOverride(branch, dark);
        QCOMPARE(Theme::colors(leaf), dark.colors);
        QCOMPARE(Theme::colors(branch), dark.colors);
        QCOMPARE(Theme::colors(sibling), Theme::application().colors);
        // The override also reaches the QPalette of a child, which a plain QLabel paints with; a
        // lookup through Theme::colors() alone would not recolour it.
        QCOMPARE(leaf->palette().color(QPalette::WindowText), dark.colors.onSurface);
        Theme::clearOverride(branch);
        QCOMPARE(Theme::colors(leaf), Theme::application().colors);
    }

    void textScale_data()
    {
        // Factors outside the range are cut off: 1.4 and 2.0 both give 16 × 1.2 = 19.2, and 0.5
        // gives 16 × 0.9 = 14.4.
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("ap16");
        QTest::newRow("1.0") << 1.0 << 16.0;
        QTest::newRow("1.4") << 1.4 << 19.2;
        QTest::newRow("clamped above") << 2.0 << 19.2;
        QTest::newRow("clamped below") << 0.5 << 14.4;
    }
    void textScale()
    {
        QFETCH(double, factor);
        QFETCH(double, ap16);
        Theme::setTextScale(factor);
        // Compared with a tolerance, since products such as 16 × 1.2 are not exact in binary.
        QVERIFY(std::abs(ap(16) - ap16) < 1e-9);
        // The scale is shared by the whole process; left changed, it would alter the sizes that
        // later tests measure.
        Theme::setTextScale(1.0);
    }

    // Pages restyle on every change; the same theme or scale again (the
    // user's usual theme at start-up is the one pages were built in) is none.
    void restyleOnlyOnChange()
    {
        // Connected before the first setter runs, so the spy's size is the number of changes
        // announced since then.
        QSignalSpy changes(&Theme::instance(), &Theme::changed);
        const ThemeData built = Theme::application();
        Theme::setApplication(built);
        Theme::setTextScale(Theme::textScale());
        QCOMPARE(changes.size(), 0);
        // The palette is the theme's all the same.
        QCOMPARE(QApplication::palette().color(QPalette::Window), built.colors.surface);

        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::content, true));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(QApplication::palette().color(QPalette::Window), Theme::application().colors.surface);
        // Going back to the earlier theme is a change like any other and is announced again, 1 to
        // 2. It also leaves the application as the next test expects it.
        Theme::setApplication(built);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(QApplication::palette().color(QPalette::Window), built.colors.surface);
    }

    // A button keeps the width of its text: another text or text scale is
    // measured again.
    void buttonSizeFollowsTextAndScale()
    {
        MaterialButton button(QStringLiteral("Go"));
        const int shortWidth = button.sizeHint().width();
        button.setText(QStringLiteral("Go somewhere much farther away"));
        const int longWidth = button.sizeHint().width();
        QVERIFY(longWidth > shortWidth);
        // No loop turn lies between the setter and sizeHint(), so the width kept for the old scale
        // must not be handed out even once.
        Theme::setTextScale(1.4);
        QVERIFY(button.sizeHint().width() > longWidth);
        Theme::setTextScale(1.0);
        // Back at 1.0 the width must be exactly the earlier one: it is measured afresh, not scaled
        // from the last value.
        QCOMPARE(button.sizeHint().width(), longWidth);
    }

    // A page's scroll area: Tab passes through it to what it holds, both
    // ways; holding only text, it keeps the focus, shows a ring and
    // scrolls with the keys.
    void scrollAreaAndKeyboard_data()
    {
        QTest::addColumn<bool>("holdsControls");
        QTest::addRow("controls inside") << true;
        QTest::addRow("text only") << false;
    }
    void scrollAreaAndKeyboard()
    {
        QFETCH(bool, holdsControls);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *before = new MaterialButton(QStringLiteral("Before"), MaterialButton::Kind::text);
        auto *area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        // Called while the area is still empty, so what is added later must count too. The test
        // for controls that come and go makes the call after setWidget() instead, and both orders
        // have to work.
        scrollsWithKeyboard(area);
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        MaterialButton *first = nullptr;
        if (holdsControls) inner->addWidget(first = new MaterialButton(QStringLiteral("Inside"), MaterialButton::Kind::text));
        // Eighty lines are far taller than the 300-high window, which gives Page Down something to
        // scroll.
        auto *text = new QLabel(QStringLiteral("Line\n").repeated(80));
        inner->addWidget(text);
        area->setWidget(content);
        auto *after = new MaterialButton(QStringLiteral("After"), MaterialButton::Kind::text);
        column->addWidget(before);
        column->addWidget(area);
        column->addWidget(after);
        window.resize(300, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Recognises the focus ring as a visible direct child of the area that lets mouse events
        // through. The search stays at direct children so that nothing inside the content is taken
        // for it.
        const auto ring = [area] {
            for (QWidget *child : area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (child->testAttribute(Qt::WA_TransparentForMouseEvents) && child->isVisible()) return true;
            return false;
        };

        // Focused before the recorder exists, so that "Before" is not among the names recorded.
        before->setFocus(Qt::TabFocusReason);
        testsupport::AccessibilityEvents told;
        QTest::keyClick(before, Qt::Key_Tab);
        QWidget *entered = QApplication::focusWidget();
        if (holdsControls) {
            QCOMPARE(entered, first);
            QCOMPARE(passesFocusOn(area), true);
            QVERIFY(!ring());
            // The area has no name: a screen reader hears the control only.
            QCOMPARE(focusesTold(told), QStringLiteral("Inside"));
        } else {
            QCOMPARE(entered, area);
            QCOMPARE(passesFocusOn(area), false);
            QVERIFY(ring());
            QTest::keyClick(area, Qt::Key_PageDown);
            QVERIFY(area->verticalScrollBar()->value() > 0);
        }
        // One Tab leaves the area in both cases: from its only control, or from the area itself
        // when that holds the focus.
        QTest::keyClick(entered, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        QVERIFY(!ring());
        // Drops what the forward Tabs recorded, so that only the way back is compared.
        told.clear();
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the key is sent in that
        // form.
        QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), entered);
        if (holdsControls) QCOMPARE(focusesTold(told), QStringLiteral("Inside"));
        QTest::keyClick(entered, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), before);
    }

    // A page that loads: its area holds the spinner's text first and the
    // controls after, then loses them again. Tab goes straight to a
    // control as soon as there is one, and to the area while there is none.
    void scrollAreaWhoseControlsComeAndGo()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *before = new MaterialButton(QStringLiteral("Before"), MaterialButton::Kind::text);
        auto *area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        inner->addWidget(new QLabel(QStringLiteral("Loading")));
        area->setWidget(content);
        scrollsWithKeyboard(area);
        column->addWidget(before);
        column->addWidget(area);
        window.resize(300, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Sets the starting focus itself, so a step does not depend on where the one before it
        // left the focus, even when the focused control has just been disabled or hidden.
        const auto tabFrom = [](QWidget *from) {
            from->setFocus(Qt::TabFocusReason);
            QTest::keyClick(from, Qt::Key_Tab);
            return QApplication::focusWidget();
        };
        QCOMPARE(tabFrom(before), area);

        auto *control = new MaterialButton(QStringLiteral("Loaded"), MaterialButton::Kind::text);
        inner->addWidget(control);
        // Shown as a layout shows what it took in, with the next turn.
        testsupport::turnLoop();
        testsupport::AccessibilityEvents told;
        QCOMPARE(tabFrom(before), control);
        // The recorder was made before tabFrom() focused the first button, so that name comes
        // first. The area is not between the two: focus did not stop there on its way.
        QCOMPARE(focusesTold(told), QStringLiteral("Before | Loaded"));

        // A disabled control cannot take the focus, so the area counts as holding none and becomes
        // the Tab stop itself. Hiding the control further down must have the same effect.
        control->setEnabled(false);
        testsupport::turnLoop();
        QCOMPARE(tabFrom(before), area);
        control->setEnabled(true);
        testsupport::turnLoop();
        QCOMPARE(tabFrom(before), control);
        control->hide();
        testsupport::turnLoop();
        QCOMPARE(tabFrom(before), area);
    }

    // Page Up and Page Down, Home and End scroll the page that holds the
    // focus, from a control in its scrolling column or from a bar fixed
    // under it; a text field keeps Home and End for its cursor.
    void pageKeys_data()
    {
        // The starting end is chosen so that a key that does nothing fails: Home starts at the
        // bottom, End at the top. The two "keeps" rows do the same in reverse, expecting the
        // position to stay where the key would have moved it from.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("fromBottom");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("control in the column, End") << "inside" << false << int(Qt::Key_End) << "bottom";
        QTest::newRow("control in the column, Home") << "inside" << true << int(Qt::Key_Home) << "top";
        QTest::newRow("bar under the column, Page Down") << "bar" << false << int(Qt::Key_PageDown) << "page down";
        QTest::newRow("bar under the column, Page Up") << "bar" << true << int(Qt::Key_PageUp) << "page up";
        QTest::newRow("bar under the column, End") << "bar" << false << int(Qt::Key_End) << "bottom";
        QTest::newRow("bar under the column, Home") << "bar" << true << int(Qt::Key_Home) << "top";
        QTest::newRow("text field, Page Down") << "field" << false << int(Qt::Key_PageDown) << "page down";
        QTest::newRow("text field keeps End") << "field" << false << int(Qt::Key_End) << "top";
        QTest::newRow("text field keeps Home") << "field" << true << int(Qt::Key_Home) << "bottom";
    }
    void pageKeys()
    {
        QFETCH(QString, focus);
        QFETCH(bool, fromBottom);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        scrollsWithKeyboard(area);
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        auto *inside = new MaterialButton(QStringLiteral("Inside"), MaterialButton::Kind::text);
        auto *field = new QLineEdit(QStringLiteral("code"));
        inner->addWidget(inside);
        inner->addWidget(field);
        inner->addWidget(new QLabel(QStringLiteral("Line\n").repeated(120)));
        area->setWidget(content);
        auto *bar = new MaterialButton(QStringLiteral("Buy"), MaterialButton::Kind::filled);
        column->addWidget(area, 1);
        column->addWidget(bar);
        window.resize(300, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The casts give the branches one common type, as a button and a line edit have none the
        // compiler would pick. A name other than "inside" or "bar" selects the field.
        QWidget *target = focus == QLatin1String("inside") ? static_cast<QWidget *>(inside)
                          : focus == QLatin1String("bar")  ? static_cast<QWidget *>(bar)
                                                           : static_cast<QWidget *>(field);
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        // Taking the focus can scroll the control into view, so that is allowed to finish before
        // the starting position is set below.
        testsupport::turnLoop();
        QScrollBar *v = area->verticalScrollBar();
        // Keeps the four expected positions apart. With a maximum of 1000 and a page of 240 they
        // are 0, 240, 760 and 1000; with too short a range, a page step could stop at an end and
        // look like Home or End.
        QVERIFY(v->maximum() > 2 * v->pageStep());
        v->setValue(fromBottom ? v->maximum() : v->minimum());

        QTest::keyClick(target, Qt::Key(key));
        const int want = expected == QLatin1String("top")         ? v->minimum()
                         : expected == QLatin1String("bottom")    ? v->maximum()
                         : expected == QLatin1String("page down") ? v->minimum() + v->pageStep()
                                                                  : v->maximum() - v->pageStep();
        QCOMPARE(v->value(), want);
        // The key scrolls the page but must not move the focus, even if its control is now out of
        // sight.
        QCOMPARE(QApplication::focusWidget(), target);
    }

    // A control that takes the focus is scrolled into view, however it got
    // there: Shift+Tab from the bar below, or the focus given back to it.
    void focusedControlComesIntoView_data()
    {
        QTest::addColumn<bool>("byTab");
        QTest::newRow("Shift+Tab from the bar") << true;
        QTest::newRow("focus given back") << false;
    }
    void focusedControlComesIntoView()
    {
        QFETCH(bool, byTab);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        scrollsWithKeyboard(area);
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        auto *top = new MaterialButton(QStringLiteral("Top"), MaterialButton::Kind::text);
        inner->addWidget(top);
        inner->addWidget(new QLabel(QStringLiteral("Line\n").repeated(120)));
        auto *last = new MaterialButton(QStringLiteral("Check"), MaterialButton::Kind::text);
        inner->addWidget(last);
        area->setWidget(content);
        auto *bar = new MaterialButton(QStringLiteral("Buy"), MaterialButton::Kind::filled);
        column->addWidget(area, 1);
        column->addWidget(bar);
        window.resize(300, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The bar lies outside the area, so focusing it leaves the column at the top, the starting
        // point both rows need.
        bar->setFocus(Qt::TabFocusReason);
        testsupport::turnLoop();
        QCOMPARE(area->verticalScrollBar()->value(), 0);
        // Maps the widget's rectangle into the viewport's coordinates and asks for all of it to be
        // inside, so a control that is partly cut off counts as not in view.
        const auto inView = [area](QWidget *w) {
            const QRect shown = area->viewport()->rect();
            return shown.contains(QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()));
        };
        QVERIFY(!inView(last));

        if (byTab)
            QTest::keyClick(bar, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            last->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), last);
        // Retried for a while, since the scroll may follow the focus change only on a later turn
        // of the loop.
        QTRY_VERIFY(inView(last));
        // The 120 lines between the buttons are too tall for both to fit, so the first one out of
        // view confirms that the column moved.
        QVERIFY(!inView(top));
    }

    void textStyleHelpers()
    {
        const TextStyle s = Theme::application().text.bodyMedium;
        QCOMPARE(s.toBold().weight, 700);
        // A style without a colour stays without one: lightening must not turn "unset" into a real
        // colour.
        QVERIFY(!s.toLight().color.isValid());
        // Lightening keeps 80% of the opacity: 255 × 0.8 = 204 for opaque red.
        QCOMPARE(s.withColor(Qt::red).toLight().color.alpha(), 204);
    }
};

// The moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
DOVRIN_TEST_MAIN(TestScrollTheme)
#include "tst_scroll_theme.moc"

/*
 * Checks the page that edits a list of texts or a map of key and value pairs: adding, editing,
 * selecting, dragging, deleting, resetting and leaving it. handleAdd and handleEdit put an
 * AddDialog on the window's OverlayHost; its submit changes the page's model, which the tests read
 * back beside the rows and the offers of the bar. When the page closes, its result travels through
 * its route to a RouteResult or to the callback of the row that opened it. One fixture sets the
 * page straight into a window, the other opens it from a row into a side sheet. Time is manual, so
 * a test has to settle before it looks at a route that was just pushed.
 */
#include "common/timer_source.h"
#include "support/test_support.h"
#include "widgets/animated_boxes.h"
#include "widgets/input_dialogs.h"
#include "widgets/input_pages.h"
#include "widgets/list_item.h"
#include "widgets/null_status.h"
#include "widgets/overlay.h"
#include "widgets/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The page sits in the window's own layout, not in a route, so it has nothing to close until
// openPageInRoute moves it. The caller builds the page as the constructor's argument, hence before
// the manual clock of this fixture exists.
struct InputPagesFixture {
    QWidget window;
    ManualTimeScope time;
    InputListPage *page = nullptr;
    explicit InputPagesFixture(InputListPage *p) : page(p)
    {
        window.resize(420, 700);
        auto *l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(page);
        window.show();
        QCoreApplication::processEvents();
    }
    // Moves the manual clock on by 400 ms, then lets the event loop deliver what that set off.
    // Without the first step a transition would stand still, as real time does not drive it.
    void settle()
    {
        time.source.advance(400);
        QCoreApplication::processEvents();
    }
    // Settles first, so it can be called right after handleAdd or handleEdit. Answers null when no
    // route is open or when the top one holds something else, such as the question that
    // handleReset asks.
    AddDialog *addDialog()
    {
        settle();
        auto *top = OverlayHost::of(&window)->topRoute();
        return top ? qobject_cast<AddDialog *>(top->content()) : nullptr;
    }
    // Fills the open add/edit dialog and confirms it.
    void enter(const QString &value, const QString &key = {})
    {
        // A failed QVERIFY here returns from this helper only: the failure is recorded, but the
        // calling test goes on with its next line. The key is put in only where the dialog has a
        // key field, so for a list it is ignored.
        AddDialog *d = addDialog();
        QVERIFY(d);
        if (d->keyInput()) d->keyInput()->setText(key);
        d->valueInput()->setText(value);
        d->submit();
        settle();
    }
    QStringList texts() const { return page->model().resultList(); }
};

// A window at a wide size holding one row that opens a list or map page
// in a side sheet, with what the row last stored.
struct InputPagesSheetFixture {
    // The row's callbacks hold a pointer to this fixture, so it must stay where it was built. The
    // page is made from the current value of stored, so opening it again would start from the last
    // result.
    QWidget window;
    ManualTimeScope time;
    ListItem *row = nullptr;
    QVariant stored;
    int stores = 0;
    InputPagesSheetFixture(bool map, const QVariant &start) : stored(start)
    {
        window.resize(1280, 800);
        auto *layout = new QVBoxLayout(&window);
        ListItemOptions o;
        o.title = QStringLiteral("Nameservers");
        o.delegate = OpenDelegate{[this, map]() -> QWidget * {
                                      if (map) return InputListPage::forMap(QStringLiteral("Policy"), stored.value<StringPairs>());
                                      return InputListPage::forList(QStringLiteral("Nameservers"), stored.toStringList());
                                  },
                                  400, false,
                                  [this](RouteValue v) {
                                      // A row stores whatever it is handed; nothing handed keeps the setting.
                                      ++stores;
                                      // The count above goes up even when nothing is handed over,
                                      // so stores tells how often a result was reported and stored
                                      // tells what it was. Tests compare both.
                                      if (v) stored = *v;
                                  }};
        row = new ListItem(o);
        layout->addWidget(row);
        layout->addStretch(1);
        window.show();
        QCoreApplication::processEvents();
    }
    void settle()
    {
        time.source.advance(400);
        QCoreApplication::processEvents();
    }
    // Null once nothing lies over the window, which is how the tests see that the sheet has
    // closed.
    OverlayRoute *top() { return OverlayHost::of(&window)->topRoute(); }
    // Taps the row as a user would and waits for the sheet. The page is searched for below the
    // route, because in this wide window it is not taken to be the route's content itself, as
    // openedFromARow does at a width of 500.
    InputListPage *open()
    {
        row->tap();
        settle();
        return top() ? top()->findChild<InputListPage *>() : nullptr;
    }
    // A press and release on the dimmed area left of the sheet.
    void tapOutside()
    {
        // The point must lie on the route but outside its content. The check on the content's
        // rectangle guards that: if the sheet grew to cover x = 40, the click would land in the
        // page and test something else.
        OverlayRoute *route = top();
        QVERIFY(route);
        QVERIFY(!route->contentRect().contains(QPoint(40, 400)));
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(40, 400));
        settle();
    }
};

// The names of the controls of root that a keyboard or screen-reader user
// reaches, as the accessibility interface gives them.
QStringList inputPageControlNames(QWidget *root)
{
    // Works on what Tab can reach, so a control that only the mouse can use is left out. An empty
    // name is listed too, so two unnamed controls show up as a duplicate when the caller looks for
    // repeats.
    QStringList names;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // isVisibleTo asks whether the widget would show if root did, so the answer does not hang
        // on root being on screen. StrongFocus passes the last test, as it contains the TabFocus
        // bit.
        if (!w->isVisibleTo(root) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        // A widget with a focus proxy hands its focus to another one, so counting both would list
        // one stop twice. A scroll area is a frame around controls, not a control of the page.
        if (qobject_cast<QScrollArea *>(w) || w->focusProxy()) continue;
        if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w))
            names << iface->text(QAccessible::Name);
    }
    return names;
}

} // namespace

// The tests build their own windows and pages, so no entries carry over from one to the next. The
// application's theme is shared by them all, which is why pagesFollowTheTheme puts the light one
// back at its end.
class TestInputPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty, untouched page shows its empty state and offers Add but no Reset. One entry turns
    // this round: the empty state is gone, there is one row, and Reset is offered because the list
    // now differs from its start.
    void emptyListThenAdd()
    {
        InputPagesFixture f(InputListPage::forList(QStringLiteral("Bypass"), {}));
        QVERIFY(qobject_cast<NullStatus *>(f.page->emptyState()));
        QVERIFY(f.page->offersAdd());
        QVERIFY(!f.page->offersReset());
        f.page->handleAdd();
        f.enter(QStringLiteral("localhost"));
        QVERIFY(!f.page->emptyState());
        QCOMPARE(f.page->rows().size(), 1);
        QVERIFY(f.page->offersReset());
    }

    // A refused submit puts its reason on the field and leaves the dialog open, so the same
    // pointer d serves for both tries: first "b", which is already in the list, then an empty
    // text.
    void uniqueCheckKeepsDialogOpen()
    {
        InputPagesFixture f(InputListPage::forList(QStringLiteral("DNS"), {QStringLiteral("a"), QStringLiteral("b")}));
        f.page->handleAdd();
        AddDialog *d = f.addDialog();
        d->valueInput()->setText(QStringLiteral("b"));
        d->submit();
        QCOMPARE(d->valueInput()->error(), QStringLiteral("Current Value already exists"));
        d->valueInput()->setText(QString());
        d->submit();
        QCOMPARE(d->valueInput()->error(), QStringLiteral("Value cannot be empty"));
        OverlayHost::of(&f.window)->popTop(); // dismissed: nothing changes
        f.settle();
        QCOMPARE(f.texts(), (QStringList{"a", "b"}));
        // Editing a row to its own text passes, and is no change.
        f.page->handleEdit(f.page->model().rows()[1].id);
        f.enter(QStringLiteral("b"));
        // The list is still a, b as at the start, so there is nothing to reset. On a map the same
        // step does count as a change, see mapPage.
        QVERIFY(!f.page->offersReset());
    }

    void mapPage()
    {
        InputPagesFixture f(InputListPage::forMap(QStringLiteral("Hosts"),
                                        {{QStringLiteral("a.example"), QStringLiteral("1.1.1.1")},
                                         {QStringLiteral("b.example"), QStringLiteral("1.1.1.1")}}));
        f.page->handleAdd();
        AddDialog *d = f.addDialog();
        d->keyInput()->setText(QStringLiteral("a.example"));
        d->valueInput()->setText(QStringLiteral("2.2.2.2"));
        d->submit();
        QCOMPARE(d->keyInput()->error(), QStringLiteral("Current Key already exists"));
        OverlayHost::of(&f.window)->popTop();
        f.settle();
        // An edit that changes nothing still counts as a change on a map.
        f.page->handleEdit(f.page->model().rows()[0].id);
        f.enter(QStringLiteral("1.1.1.1"), QStringLiteral("a.example"));
        QVERIFY(f.page->offersReset());
        // The edit replaced its entry: two entries before, two after, with no second a.example
        // beside the first.
        QCOMPARE(f.page->model().resultMap().size(), 2);
    }

    void selectionAndBack()
    {
        InputPagesFixture f(InputListPage::forList(QStringLiteral("L"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        // Back needs a route to close and a result to fill, so the page is moved into one first.
        // The result is taken while the route is still open, to be asked later whether it is done.
        RouteResult closed = openPageInRoute(f);
        // A copy of the rows, so the ids stay at hand while selecting changes the page. Entries
        // are addressed by id, not by position or text.
        const auto ids = f.page->model().rows();
        f.page->handleSelected(ids[0].id);
        QVERIFY(f.page->offersDelete());
        QVERIFY(f.page->offersSelectAll());
        QVERIFY(!f.page->offersAdd());
        // Select all works as a switch. With one of three chosen it chooses the rest, giving 3;
        // called again with all chosen it clears them, and an empty selection ends selection mode.
        f.page->handleSelectAll();
        QCOMPARE(f.page->model().selection().size(), 3);
        f.page->handleSelectAll();
        QVERIFY(!f.page->model().isSelecting());
        f.page->handleSelected(ids[1].id);
        // A tap on a row in selection mode toggles, it does not edit.
        QTest::mouseClick(f.page->rows()[2], Qt::LeftButton, {}, QPoint(60, 20));
        // b was chosen by its id and c by the click, which makes two. Had the click opened an
        // edit, the count would still be one.
        QCOMPARE(f.page->model().selection().size(), 2);
        // The first back is used up by clearing the selection and leaves the route open; only the
        // second closes it. No manual time passes in between, so neither step may depend on a
        // transition running to its end.
        OverlayHost::of(&f.window)->handleBack();
        QCoreApplication::processEvents();
        QVERIFY(!f.page->model().isSelecting());
        QVERIFY(!closed.isDone());
        OverlayHost::of(&f.window)->handleBack();
        QCoreApplication::processEvents();
        QVERIFY(closed.isDone());
        // The page hands over its whole list even when nothing was changed, rather than an empty
        // result.
        QCOMPARE(listPageResult(closed.value()), (QStringList{"a", "b", "c"}));
    }

    // Deleting goes by id: from x, x, y it takes one x and leaves x, y. Reset then goes back to
    // the list the page was opened with, both x entries included, and not to the state before the
    // last delete.
    void deleteAllThenReset()
    {
        InputPagesFixture f(InputListPage::forList(QStringLiteral("L"), {QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("y")}));
        // Two rows with one text are two rows: deleting one deletes one.
        f.page->handleSelected(f.page->model().rows()[0].id);
        f.page->handleDelete();
        QCOMPARE(f.texts(), (QStringList{"x", "y"}));
        f.page->handleSelectAll();
        f.page->handleDelete();
        QVERIFY(f.page->emptyState());
        QVERIFY(f.page->offersReset());
        // Reset asks first. Popping the question without an answer counts as no, so the list stays
        // empty and Reset can be tried again below.
        f.page->handleReset();
        f.settle();
        OverlayHost::of(&f.window)->popTop(); // cancelled
        f.settle();
        QVERIFY(f.page->emptyState());
        f.page->handleReset();
        f.settle();
        // The question is the content of the top route. Closing that route from its content with
        // the value true gives the page the same answer as the Confirm button.
        auto *dialog = OverlayHost::of(&f.window)->topRoute()->content();
        OverlayRoute::closeFrom(dialog, QVariant(true)); // Confirm
        f.settle();
        QCOMPARE(f.texts(), (QStringList{"x", "x", "y"}));
    }

    void longPressDragsARow()
    {
        InputPagesFixture f(InputListPage::forList(QStringLiteral("L"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        auto *first = f.page->rows()[0];
        QTest::mousePress(first, Qt::LeftButton, {}, QPoint(50, 10));
        // Holding the press turns it into a drag; without this wait the move and release below
        // would be no more than a press on the row.
        f.time.source.advance(600);
        // A point 40 px under the last row, in the coordinates of the rows' parent. Mouse events
        // carry the receiver's own coordinates, so it is mapped into the dragged row before it is
        // sent.
        const QPoint below = f.page->rows()[2]->geometry().bottomLeft() + QPoint(50, 40);
        // A move is caused by no button, hence NoButton, but the left one has to be listed as held
        // for the move to belong to the drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(first->mapFrom(first->parentWidget(), below)), QPointF(),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(first, &move);
        QTest::mouseRelease(first, Qt::LeftButton, {}, first->mapFrom(first->parentWidget(), below));
        QCoreApplication::processEvents();
        // Reported as index 3, it lands at 2.
        QCOMPARE(f.texts(), (QStringList{"b", "c", "a"}));
        QVERIFY(!OverlayHost::of(&f.window)->topRoute()); // the drop did not open an edit
    }

    // The whole way from a settings row and back, in a narrow window: tap, add an entry, go back,
    // and the row's callback has the new list. The builder reads stored and the callback writes
    // it, both by reference.
    void openedFromARow()
    {
        QWidget window;
        ManualTimeScope time;
        window.resize(500, 700);
        auto *layout = new QVBoxLayout(&window);
        QStringList stored{QStringLiteral("a")};
        ListItemOptions o;
        o.title = QStringLiteral("Bypass domains");
        o.delegate = OpenDelegate{[&] { return InputListPage::forList(QStringLiteral("Bypass domains"), stored); }, 400,
                                  false, [&](RouteValue v) { stored = listPageResult(v); }};
        auto *row = new ListItem(o);
        layout->addWidget(row);
        layout->addStretch(1);
        window.show();
        row->tap();
        time.source.advance(400);
        auto *page = qobject_cast<InputListPage *>(OverlayHost::of(&window)->topRoute()->content());
        QVERIFY(page);
        page->handleAdd();
        time.source.advance(400);
        auto *d = qobject_cast<AddDialog *>(OverlayHost::of(&window)->topRoute()->content());
        d->valueInput()->setText(QStringLiteral("b"));
        d->submit();
        time.source.advance(400);
        // Nothing is selected, so one back is enough to close the page. Only events are processed
        // afterwards, so the result has to reach the callback without the manual clock moving.
        OverlayHost::of(&window)->handleBack();
        QCoreApplication::processEvents();
        QCOMPARE(stored, (QStringList{"a", "b"}));
    }

    // A tap outside the side sheet is the page's back action: in selection
    // mode it only clears the selection, else the page closes with its
    // result, which the row stores.
    void barrierTapKeepsTheResult_data()
    {
        QTest::addColumn<bool>("map");
        QTest::addColumn<bool>("selecting");
        QTest::newRow("list") << false << false;
        QTest::newRow("list, selecting") << false << true;
        QTest::newRow("map") << true << false;
        QTest::newRow("map, selecting") << true << true;
    }
    // One entry is added first, so that the stored result can be told from the starting value. The
    // runs that select need two taps outside, the others one.
    void barrierTapKeepsTheResult()
    {
        QFETCH(bool, map);
        QFETCH(bool, selecting);
        const QVariant start = map ? QVariant::fromValue(StringPairs{{QStringLiteral("+.a.example"), QStringLiteral("1.1.1.1")}})
                                   : QVariant(QStringList{QStringLiteral("1.1.1.1")});
        InputPagesSheetFixture f(map, start);
        InputListPage *page = f.open();
        QVERIFY(page);
        page->handleAdd();
        f.settle();
        auto *d = qobject_cast<AddDialog *>(f.top()->content());
        QVERIFY(d);
        if (d->keyInput()) d->keyInput()->setText(QStringLiteral("+.b.example"));
        d->valueInput()->setText(QStringLiteral("8.8.8.8"));
        d->submit();
        f.settle();
        // With the dialog closed the sheet is on top again and holds the same page object, so the
        // pointer page is still good for the steps below.
        QCOMPARE(f.top()->findChild<InputListPage *>(), page);
        if (selecting) {
            page->handleSelected(page->model().rows()[0].id);
            f.tapOutside();
            QVERIFY(!page->model().isSelecting());
            QVERIFY(f.top());
            QCOMPARE(f.top()->findChild<InputListPage *>(), page);
            // Clearing the selection must not report a result. If it did, the count after the
            // second tap would be 2 instead of 1.
            QCOMPARE(f.stores, 0);
        }
        f.tapOutside();
        QVERIFY(!f.top());
        QCOMPARE(f.stores, 1);
        if (map) {
            // The comparison includes the order: the new entry comes after the one that was there.
            QCOMPARE(f.stored.value<StringPairs>(), (StringPairs{{"+.a.example", "1.1.1.1"}, {"+.b.example", "8.8.8.8"}}));
        } else {
            QCOMPARE(f.stored.toStringList(), (QStringList{"1.1.1.1", "8.8.8.8"}));
        }
    }

    // The row that opened the page is built again while it is open (a
    // theme or language change rebuilds settings rows): the result still
    // reaches the setting.
    void resultOutlivesItsRow()
    {
        InputPagesSheetFixture f(false, QVariant(QStringList{QStringLiteral("1.1.1.1")}));
        InputListPage *page = f.open();
        QVERIFY(page);
        page->handleSelectAll();
        page->handleDelete();
        // From here on f.row dangles, so open(), which taps it, must not be called again in this
        // test. The callback only uses the fixture, which is still alive.
        delete f.row;
        f.tapOutside();
        QVERIFY(!f.top());
        QCOMPARE(f.stores, 1);
        QCOMPARE(f.stored.toStringList(), QStringList());
    }

    // Over the accessibility interface every control of the page has a
    // name of its own, in both modes, empty or not: a row says it edits
    // its entry (in selection mode it is the entry's check box), its mark
    // that it selects it, and the bar's Delete is named.
    void everyControlHasItsOwnName_data()
    {
        QTest::addColumn<bool>("map");
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<bool>("empty");
        QTest::newRow("list") << false << false << false;
        QTest::newRow("list, selecting") << false << true << false;
        QTest::newRow("list, empty") << false << false << true;
        QTest::newRow("map") << true << false << false;
        QTest::newRow("map, selecting") << true << true << false;
        QTest::newRow("map, empty") << true << false << true;
    }
    void everyControlHasItsOwnName()
    {
        QFETCH(bool, map);
        QFETCH(bool, selecting);
        QFETCH(bool, empty);
        // On a map these are the keys, and it is the key that names the row and its mark; the
        // values x and y take no part in the names looked for below.
        const QString a = QStringLiteral("1.1.1.1"), b = QStringLiteral("8.8.8.8");
        InputPagesFixture f(map ? InputListPage::forMap(QStringLiteral("Policy"), empty ? StringPairs{} : StringPairs{{a, QStringLiteral("x")}, {b, QStringLiteral("y")}})
                                : InputListPage::forList(QStringLiteral("Nameservers"), empty ? QStringList{} : QStringList{a, b}));
        // Choosing just the second entry gives one checked and one unchecked row, so a state that
        // was stuck either way would be noticed.
        if (selecting) f.page->handleSelected(f.page->model().rows()[1].id);
        QCoreApplication::processEvents();
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(f.page);
        const QStringList names = inputPageControlNames(f.page);
        // The set drops repeats, so the sizes agree only when no two names are alike.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        if (empty) {
            QVERIFY(testsupport::findAccessible(f.page, QAccessible::Button, QStringLiteral("Add")));
            return;
        }
        if (selecting) {
            QVERIFY(testsupport::findAccessible(f.page, QAccessible::Button, QStringLiteral("Delete")));
            QVERIFY(testsupport::findAccessible(f.page, QAccessible::Button, QStringLiteral("Select all")));
        } else {
            QVERIFY(testsupport::findAccessible(f.page, QAccessible::Button, QStringLiteral("Add")));
        }
        for (const QString &entry : {a, b}) {
            const bool chosen = selecting && entry == b;
            QAccessibleInterface *row = selecting
                                            ? testsupport::findAccessible(f.page, QAccessible::CheckBox, entry)
                                            : testsupport::findAccessible(f.page, QAccessible::Button, QStringLiteral("Edit ") + entry);
            QVERIFY2(row, qPrintable(entry));
            QCOMPARE(row->text(QAccessible::Name), selecting ? entry : QStringLiteral("Edit ") + entry);
            QCOMPARE(bool(row->state().checked), chosen);
            QAccessibleInterface *mark = testsupport::findAccessible(f.page, QAccessible::CheckBox, QStringLiteral("Select ") + entry);
            QVERIFY2(mark, qPrintable(entry));
            QCOMPARE(bool(mark->state().checked), chosen);
        }
        // The row's own action is what a press does: toggling in selection
        // mode, else opening the entry's edit dialog.
        QAccessibleInterface *first = selecting ? testsupport::findAccessible(f.page, QAccessible::CheckBox, a)
                                                : testsupport::findAccessible(f.page, QAccessible::Button, QStringLiteral("Edit ") + a);
        QVERIFY(testsupport::doAccessibleAction(first, selecting ? QAccessibleActionInterface::toggleAction()
                                                                 : QAccessibleActionInterface::pressAction()));
        if (selecting) {
            // b was chosen at the start, so toggling a makes two.
            QCOMPARE(f.page->model().selection().size(), 2);
        } else {
            QVERIFY(f.addDialog());
        }
    }

    // By keyboard the focus stays on the list: a new entry takes it, a
    // check box keeps it when the rows are built again, a delete hands it
    // to the entry now in the deleted one's place, and Add takes it once
    // the list is empty.
    void focusStaysOnTheListByKeyboard()
    {
        InputPagesFixture f(InputListPage::forList(QStringLiteral("Nameservers"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        // Only an active window has a focus widget; without this focusName would give an empty
        // string throughout.
        QApplication::setActiveWindow(&f.window);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        const auto focusName = [] {
            QWidget *w = QApplication::focusWidget();
            QAccessibleInterface *iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
            return iface ? iface->text(QAccessible::Name) : QString();
        };
        // Looks the control up by role and name at the time of the call, because widgets are made
        // anew when the rows are rebuilt and an old pointer could be gone. The check that the
        // object is a widget is what makes the cast valid.
        const auto focusOn = [&f](QAccessible::Role role, const QString &name) {
            QAccessibleInterface *iface = testsupport::findAccessible(f.page, role, name);
            QVERIFY2(iface && iface->object() && iface->object()->isWidgetType(), qPrintable(name));
            static_cast<QWidget *>(iface->object())->setFocus(Qt::TabFocusReason);
        };
        // Sends the key to whatever holds the focus, not to a control the test picks, so a focus
        // in the wrong place makes the following checks fail.
        const auto press = [](Qt::Key key) {
            QVERIFY(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), key);
        };

        // Add, type, Enter: the new entry has the focus.
        focusOn(QAccessible::Button, QStringLiteral("Add"));
        press(Qt::Key_Space);
        QVERIFY(f.addDialog());
        // The text goes to the focused widget, so this also needs the dialog to have put the focus
        // in its value field by itself.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("d"));
        press(Qt::Key_Return);
        f.settle();
        QCOMPARE(f.texts(), (QStringList{"a", "b", "c", "d"}));
        QTRY_COMPARE(focusName(), QStringLiteral("Edit d"));

        // Space on a mark selects; the new mark keeps the focus.
        focusOn(QAccessible::CheckBox, QStringLiteral("Select b"));
        press(Qt::Key_Space);
        QVERIFY(f.page->model().isSelecting());
        QCOMPARE(focusName(), QStringLiteral("Select b"));

        // Delete: the entry now in b's place has the focus.
        focusOn(QAccessible::Button, QStringLiteral("Delete"));
        press(Qt::Key_Space);
        // b was at index 1 of a, b, c, d; with it gone, index 1 is c, which is where the focus
        // goes next.
        QCOMPARE(f.texts(), (QStringList{"a", "c", "d"}));
        QCOMPARE(focusName(), QStringLiteral("Edit c"));

        // The last entry deleted: the one before it; none left: Add.
        f.page->handleSelected(f.page->model().rows()[2].id);
        focusOn(QAccessible::Button, QStringLiteral("Delete"));
        press(Qt::Key_Space);
        QCOMPARE(focusName(), QStringLiteral("Edit c"));
        focusOn(QAccessible::Button, QStringLiteral("Edit c"));
        f.page->handleSelectAll();
        QCOMPARE(focusName(), QStringLiteral("c")); // the row, now its entry's check box
        focusOn(QAccessible::Button, QStringLiteral("Delete"));
        press(Qt::Key_Space);
        QVERIFY(f.page->emptyState());
        QCOMPARE(focusName(), QStringLiteral("Add"));
    }

    // The dragged row's copy is lifted: drawn 2 % larger once the lift has
    // run, back at its own size when dropped, and then gone.
    void draggedCopyIsLifted()
    {
        InputPagesFixture f(InputListPage::forList(QStringLiteral("L"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        auto *first = f.page->rows()[0];
        const QRect row = first->geometry();
        QTest::mousePress(first, Qt::LeftButton, {}, QPoint(50, 10));
        f.time.source.advance(500);
        // A QPointer turns null when the copy is deleted, which is how the end of the test sees
        // that it is gone.
        QPointer<CommonProxyDecorator> copy = f.page->dragDecorator();
        QVERIFY(copy);
        // Measures the drawn width, not the widget's: it renders the children onto a transparent
        // image and takes the distance between the outermost columns with any colour. If nothing
        // is drawn, left stays at the image's width and right at -1, giving a negative width that
        // fails the comparisons.
        const auto drawnWidth = [&copy] {
            QImage image(copy->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            copy->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            int left = image.width(), right = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 0) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return right - left + 1;
        };
        // The lift has only begun, so the copy is still as wide as the row, give or take a pixel
        // of rounding.
        QVERIFY(std::abs(drawnWidth() - row.width()) <= 1);
        f.time.source.advance(animtiming::kProxyLiftMs);
        // For a row 400 px wide this asks for 408, so the tolerance of 1.5 px is well below the
        // growth of 8 and cannot hide a copy that did not grow.
        QVERIFY2(std::abs(drawnWidth() - row.width() * 1.02) <= 1.5, qPrintable(QString::number(drawnWidth())));
        QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(50, 10));
        // The copy outlives the release while it shrinks back, and goes only after the same length
        // of time again. The release is at the point of the press, so the order of the entries
        // stays as it was.
        QVERIFY(copy);
        f.time.source.advance(animtiming::kProxyLiftMs);
        QTRY_VERIFY(!copy);
        QVERIFY(!f.page->dragDecorator());
        QCOMPARE(f.texts(), (QStringList{"a", "b", "c"}));
    }

    // Both pages, filled and empty, are drawn in the theme in force.
    void pagesFollowTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pagesFollowTheTheme()
    {
        QFETCH(bool, dark);
        // Set before the pages are built. Both runs share one seed and variant and differ only in
        // dark.
        Theme::setApplication(ThemeData::fromSeed(0xFF6750A4, color::SchemeVariant::tonalSpot, dark));
        InputPagesFixture f(InputListPage::forMap(QStringLiteral("Hosts"), {{QStringLiteral("a.example"), QStringLiteral("1.1.1.1")},
                                                                 {QStringLiteral("b.example"), QStringLiteral("2.2.2.2")},
                                                                 {QStringLiteral("c.example"), QStringLiteral("3.3.3.3")}}));
        const quint64 second = f.page->model().rows()[1].id;
        f.page->handleSelected(second);
        QCoreApplication::processEvents();
        QVERIFY(f.page->model().isSelected(second));
        QVERIFY(!f.page->emptyState() || !f.page->emptyState()->isVisible());
        // A second fixture beside the first, with a manual clock of its own. Being declared later
        // it is destroyed first, so the two clocks are taken down in the reverse order of their
        // setting up.
        InputPagesFixture empty(InputListPage::forList(QStringLiteral("Nameservers"), {}));
        QVERIFY(empty.page->emptyState() && empty.page->emptyState()->isVisible());
        for (QWidget *w : {&f.window, &empty.window}) {
            const double lightness = testsupport::drawnLightness(*w);
            // The limits leave a gap between them: a window of lightness 0.5, drawn half in each
            // theme, fails in both runs.
            QVERIFY2(dark ? lightness < 0.35 : lightness > 0.65, qPrintable(QString::number(lightness)));
        }
        Theme::setApplication(ThemeData::fromSeed(0xFF6750A4, color::SchemeVariant::tonalSpot, false));
    }

private:
    // Moves the fixture's page into a route, as an open row would.
    RouteResult openPageInRoute(InputPagesFixture &f)
    {
        // setContent takes the page out of the window's layout, but f.page still points to it. The
        // route is settled before its result is handed back, so the caller starts with the page
        // fully open.
        auto *route = new OverlayRoute(0, 0);
        route->setContent(f.page);
        OverlayHost::of(&f.window)->push(route);
        f.settle();
        return route->result();
    }
};

DOVRIN_TEST_MAIN(TestInputPages)
#include "tst_input_pages.moc"

/*
 * Drives list rows, the dialogs, sheets and pages they open, and the builders that group rows into
 * sections, by clicks and key presses, then checks what comes back. A typical test fills a
 * ListItemOptions with a delegate, puts the row in a ListItemsFixture, taps it, reaches the opened
 * route through the fixture, and reads the outcome from the delegate's callback or a RouteResult.
 * Transitions run on the fixture's manual clock, so time has to be advanced before an opened or
 * closed route is looked at. Theme and language belong to the whole process, so the tests that
 * change them finish by setting light colours or English again.
 */
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "support/test_support.h"
#include "widgets/buttons.h"
#include "widgets/list_item.h"
#include "widgets/open_container.h"
#include "widgets/overlay.h"
#include "widgets/sheets.h"
#include "widgets/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QLabel>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// A window with one row in it, and a way to reach the dialog it opens.
struct ListItemsFixture {
    // Declared before the clock, so the clock scope is destroyed first and the window, with the
    // rows it owns, after it. The window is shown in the constructor body, when the manual clock
    // is already in place.
    QWidget window;
    ManualTimeScope time;
    explicit ListItemsFixture(int width = 800)
    {
        window.resize(width, 700);
        // A layout built with a widget as parent installs itself there, which is what lets add()
        // reach it through window.layout().
        new QVBoxLayout(&window);
        window.show();
    }
    // Puts a widget into the window's layout, which makes the window its parent and so its owner;
    // tests must not delete what they pass. Events are processed before returning, so the row has
    // its laid-out size when a test computes a click position from it.
    template <class W>
    W *add(W *w)
    {
        window.layout()->addWidget(w);
        QCoreApplication::processEvents();
        return w;
    }
    // Gives null when nothing is open, which the tests also use to check that a page has gone.
    // Unlike dialog(), it leaves the clock alone, so it is the one to use in the middle of a
    // transition.
    OverlayRoute *top() { return OverlayHost::of(&window)->topRoute(); }
    // Moves the clock on by 200 ms and then looks at the top route, so a call is not a plain read:
    // two calls let 400 ms pass. The answer is null both when no route is open and when the top
    // one holds another kind of content, so asking for the type is itself a check.
    template <class D>
    D *dialog()
    {
        time.source.advance(200);
        return top() ? qobject_cast<D *>(top()->content()) : nullptr;
    }
    // Lets a transition run to its end and then delivers the events it posted. Tests call it
    // between closing one route and opening the next, so that the earlier one does not linger
    // under the new one.
    void settle()
    {
        time.source.advance(400);
        QCoreApplication::processEvents();
    }
};

// A page filled white with a band of one colour along its bottom edge.
class BandedPage : public QWidget {
public:
    // The frame test compares the number of coloured rows it finds with this height, so the
    // painting and the check share one constant.
    static constexpr int kBandHeight = 12;
    static inline const QColor kBand{0xd0, 0x20, 0x40};
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // White covers the whole page first and the band is painted over it; the other way round
        // the band would vanish. In a page 100 high the band takes rows 88 to 99.
        p.fillRect(rect(), Qt::white);
        p.fillRect(QRect(0, height() - kBandHeight, width(), kBandHeight), kBand);
    }
};

// Sends key presses rather than setting the text, so the field's own key handling takes part and
// the new characters join the text already there. It works through editor(); the obscured field is
// typed into through input() instead.
void typeInto(TextField *field, const QString &text)
{
    QTest::keyClicks(field->editor(), text);
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot whose name ends in _data
// supplies the rows for the slot with the same name without that ending, which then runs once for
// each row, so the two must be renamed together.
class TestListItems : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void switchRowKeepsItsPosition()
    {
        ListItemsFixture f;
        QList<bool> reported;
        ListItemOptions o;
        o.title = QStringLiteral("Allow LAN");
        o.delegate = SwitchDelegate{false, [&](bool v) { reported.append(v); }};
        auto *row = f.add(new ListItem(o));
        // One click lands on the switch and one on the row itself, and both must ask for the same
        // thing. The row holds false throughout, so each click reports the opposite, true; a row
        // that stored the first answer would report false the second time.
        QTest::mouseClick(row->switchWidget(), Qt::LeftButton);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
        QCOMPARE(reported, (QList<bool>{true, true}));
        // Nobody stored the value: the switch still shows the old position.
        QCOMPARE(row->switchWidget()->value(), false);
    }

    // Opens the same row twice: the first dialog is dismissed and must report an empty optional,
    // the second is confirmed and must report its text. A dismissal is therefore passed on to the
    // callback, not swallowed.
    void inputRowReportsEveryOutcome()
    {
        ListItemsFixture f;
        QList<std::optional<QString>> reported;
        ListItemOptions o;
        o.title = QStringLiteral("Port");
        o.delegate = InputDelegate{QStringLiteral("Port"), QStringLiteral("7890"), std::nullopt,
                                   [&](std::optional<QString> v) { reported.append(v); }, {}, std::nullopt};
        auto *row = f.add(new ListItem(o));
        row->tap();
        auto *dialog = f.dialog<InputDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->text(), QStringLiteral("7890"));
        OverlayHost::of(&f.window)->popTop(); // dismissed
        f.settle();
        // The second dialog starts from 7890 again, since the option was never changed. Typing 1
        // gives 78901, which also shows that the caret starts behind the text and that the text is
        // not selected.
        row->tap();
        dialog = f.dialog<InputDialog>();
        typeInto(dialog->field(), QStringLiteral("1"));
        QTest::keyClick(dialog->field()->editor(), Qt::Key_Return);
        f.settle();
        QCOMPARE(reported, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("78901")}));
    }

    void inputDialogRules_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("resetValue");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("useReset");
        QTest::addColumn<bool>("hasReset");
        QTest::addColumn<QVariant>("result"); // invalid: still open
        // Reset is offered only when a reset value is set and differs from the current one. Here
        // both are "a", so the button is missing, and typing b after the value submits "ab".
        QTest::newRow("value equals reset: no Reset") << "a" << "a" << "b" << false << false << QVariant("ab");
        // The field reads "xyz" when Reset is clicked, yet the result is "a": the button ignores
        // what was typed.
        QTest::newRow("Reset returns the reset value") << "x" << "a" << "yz" << true << true << QVariant("a");
        QTest::newRow("Enter submits as typed, untrimmed") << "" << "" << " v " << false << false << QVariant(" v ");
        QTest::newRow("failing validation stays open") << "" << "" << "bad" << false << false << QVariant();
    }
    void inputDialogRules()
    {
        QFETCH(QString, value);
        QFETCH(QString, resetValue);
        QFETCH(QString, typed);
        QFETCH(bool, useReset);
        QFETCH(bool, hasReset);
        QFETCH(QVariant, result);
        ListItemsFixture f;
        InputDialogOptions o;
        o.title = QStringLiteral("Title");
        o.value = value;
        // An empty column stands for a dialog with no reset value at all, which the options
        // express as an unset optional.
        if (!resetValue.isEmpty()) o.resetValue = resetValue;
        // The validator answers with a message to refuse a text and with an empty optional to
        // accept it. Only the exact text "bad" is refused, so the other rows pass through it
        // unhindered.
        o.validator = [](const QString &t) -> std::optional<QString> {
            if (t == QLatin1String("bad")) return QStringLiteral("not allowed");
            return std::nullopt;
        };
        RouteResult r = showInputDialog(&f.window, o);
        auto *dialog = f.dialog<InputDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->resetButton() != nullptr, hasReset);
        typeInto(dialog->field(), typed);
        if (useReset) QTest::mouseClick(dialog->resetButton(), Qt::LeftButton);
        else QTest::keyClick(dialog->field()->editor(), Qt::Key_Return);
        // An invalid QVariant in the data means that the route must still be open. Only a finished
        // route has its value read; otherwise the validator's message has to be on the field.
        QCOMPARE(r.isDone(), result.isValid());
        if (result.isValid()) QCOMPARE(inputResult(r.value()), std::optional<QString>(result.toString()));
        else QCOMPARE(dialog->field()->error(), QStringLiteral("not allowed"));
    }

    void obscuredInputStaysOnOneLine()
    {
        ListItemsFixture f;
        InputDialogOptions o;
        o.title = QStringLiteral("Password");
        o.obscureText = true;
        RouteResult r = showInputDialog(&f.window, o);
        auto *dialog = f.dialog<InputDialog>();
        QVERIFY(dialog->field()->isObscured());
        // The keys edit the hidden text step by step: s3cret, then s3cre after Backspace, then
        // xs3cre once Home has moved the caret to the front. Checking the result proves that
        // editing works on the real characters and not on what is shown in their place.
        QTest::keyClicks(dialog->field()->input(), QStringLiteral("s3cret"));
        QTest::keyClick(dialog->field()->input(), Qt::Key_Backspace);
        QTest::keyClick(dialog->field()->input(), Qt::Key_Home);
        QTest::keyClicks(dialog->field()->input(), QStringLiteral("x"));
        QTest::keyClick(dialog->field()->input(), Qt::Key_Return);
        QCOMPARE(inputResult(r.value()), std::optional<QString>(QStringLiteral("xs3cre")));
        // Without hiding, a long text wraps and grows to five lines at most.
        InputDialogOptions plain;
        plain.title = QStringLiteral("Text");
        showInputDialog(&f.window, plain);
        auto *d2 = f.dialog<InputDialog>();
        // Measured while the field is still empty, so it is the height of a single line and the
        // growth below can be judged against it.
        const int oneLine = d2->field()->editor()->height();
        typeInto(d2->field(), QString(40, QLatin1Char('w')));
        QVERIFY(d2->field()->editor()->height() > oneLine);
        typeInto(d2->field(), QString(800, QLatin1Char('w')));
        const QFontMetrics fm(d2->field()->editor()->font());
        // The bound leaves room for the field's own margins without depending on the font. With a
        // line spacing of 20 it is 160, while five lines of text need 100; 840 characters without
        // a limit would go far beyond it.
        QVERIFY(d2->field()->editor()->height() < 6 * fm.lineSpacing() + 40);
    }

    void addDialogChecks()
    {
        ListItemsFixture f;
        RouteResult r = showAddDialog(&f.window, QStringLiteral("Add"), Field{QStringLiteral("Key"), {}, {}},
                                      Field{QStringLiteral("Value"), {}, {}});
        auto *dialog = f.dialog<AddDialog>();
        QVERIFY(dialog);
        // Both fields are empty, and both must show their error after one submit: the check does
        // not stop at the first field that fails.
        dialog->submit();
        QVERIFY(!r.isDone());
        QCOMPARE(dialog->keyInput()->error(), QStringLiteral("Key cannot be empty"));
        QCOMPARE(dialog->valueInput()->error(), QStringLiteral("Value cannot be empty"));
        // Enter in the key field starts a new line; in the value field it confirms.
        typeInto(dialog->keyInput(), QStringLiteral("a"));
        QTest::keyClick(dialog->keyInput()->editor(), Qt::Key_Return);
        typeInto(dialog->keyInput(), QStringLiteral("b"));
        typeInto(dialog->valueInput(), QStringLiteral("  "));
        // Two spaces count as a value: the check for emptiness does not trim, and the spaces come
        // back unchanged in the result.
        QTest::keyClick(dialog->valueInput()->editor(), Qt::Key_Return);
        QVERIFY(r.isDone());
        QCOMPARE(addResult(r.value()), std::optional(qMakePair(QStringLiteral("a\nb"), QStringLiteral("  "))));

        // The field's own check answers first.
        RouteResult single = showAddDialog(&f.window, QStringLiteral("Add"), std::nullopt,
                                           Field{QStringLiteral("Value"), {}, [](const QString &) {
                                                     return std::optional<QString>(QStringLiteral("own"));
                                                 }});
        auto *d2 = f.dialog<AddDialog>();
        d2->submit();
        // The value is empty here too, so both checks would refuse it. Seeing "own" instead of the
        // text for an empty value shows which one is asked first.
        QCOMPARE(d2->valueInput()->error(), QStringLiteral("own"));
        QVERIFY(!single.isDone());
    }

    void dialogTextsFollowTheLanguage()
    {
        ListItemsFixture f;
        // The language has to be loaded before the dialog is submitted, because the error text is
        // fetched at that moment.
        AppLocalizations::loadForSetting(QStringLiteral("id"));
        RouteResult r = showAddDialog(&f.window, QStringLiteral("Add"), std::nullopt, Field{QStringLiteral("Value"), {}, {}});
        auto *dialog = f.dialog<AddDialog>();
        dialog->submit();
        // Kept as a copy so that it can be compared twice: with the Indonesian text while that
        // language is loaded, and with the English one after the switch. Moving the switch up
        // would make the first comparison use the wrong language.
        const QString indonesian = dialog->valueInput()->error();
        QCOMPARE(indonesian, appLocalizations().emptyTip(appLocalizations().value()));
        // Other tests here compare English texts and read the same process-wide localizations, so
        // English is loaded again.
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        QVERIFY(indonesian != QStringLiteral("Value cannot be empty"));
        QCOMPARE(appLocalizations().emptyTip(appLocalizations().value()), QStringLiteral("Value cannot be empty"));
    }

    // The last character of an action is the index of the option to click. Row and radio of the
    // current option differ on purpose: clicking the row confirms option 1 again, while clicking
    // its selected radio closes the dialog without a choice.
    void optionsDialogChoices_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected"); // -1: no choice
        QTest::newRow("row of the current option") << "row1" << 1;
        QTest::newRow("radio of the current option") << "radio1" << -1;
        QTest::newRow("radio of another option") << "radio2" << 2;
        QTest::newRow("barrier") << "barrier" << -1;
    }
    void optionsDialogChoices()
    {
        QFETCH(QString, action);
        QFETCH(int, expected);
        ListItemsFixture f;
        RouteResult r = showOptionsDialog(&f.window, QStringLiteral("Mode"), {"a", "b", "c"}, 1);
        auto *dialog = f.dialog<OptionsDialog>();
        QVERIFY(dialog);
        QVERIFY(dialog->rows()[1]->radio()->isSelected());
        // The route itself is clicked close to its top left corner, beside the dialog, which makes
        // it a click on the barrier.
        if (action == QLatin1String("barrier")) QTest::mouseClick(f.top(), Qt::LeftButton, {}, QPoint(3, 3));
        else if (action.startsWith(QLatin1String("radio")))
            QTest::mouseClick(dialog->rows()[action.right(1).toInt()]->radio(), Qt::LeftButton);
        else QTest::mouseClick(dialog->rows()[action.right(1).toInt()], Qt::LeftButton, {}, QPoint(200, 10));
        QVERIFY(r.isDone());
        QCOMPARE(optionsResult(r.value()), expected < 0 ? std::nullopt : std::optional<int>(expected));
    }

    // A switch row and an option row speak for their own switch and mark:
    // each is one node, which a screen reader's action still works.
    void rowsAreHeardOnce_data()
    {
        QTest::addColumn<bool>("options");
        QTest::newRow("switch row") << false;
        QTest::newRow("options dialog") << true;
    }
    void rowsAreHeardOnce()
    {
        QFETCH(bool, options);
        ListItemsFixture f;
        // Optional, so that a callback that never ran can be told apart from one that reported
        // false.
        std::optional<bool> switched;
        QAccessible::Role role = QAccessible::CheckBox;
        QString name = QStringLiteral("Pure black");
        RouteResult chosen;
        QWidget *root = &f.window;
        if (options) {
            chosen = showOptionsDialog(&f.window, QStringLiteral("Language"), {"English", "Русский"}, 0);
            auto *dialog = f.dialog<OptionsDialog>();
            QVERIFY(dialog);
            root = dialog;
            role = QAccessible::RadioButton;
            name = QStringLiteral("Русский");
        } else {
            ListItemOptions o;
            o.title = name;
            o.delegate = SwitchDelegate{false, [&](bool on) { switched = on; }};
            f.add(new ListItem(o));
        }
        DOVRIN_VERIFY_HEARD_ONCE(root);
        QList<QAccessibleInterface *> nodes;
        // The name alone could also match a label, so the role is compared as well. Exactly one
        // node may remain: if the row and the switch or radio inside it were both exposed, there
        // would be two.
        for (QAccessibleInterface *node : testsupport::accessibleNamed(root, name))
            if (node->role() == role) nodes << node;
        QCOMPARE(nodes.size(), 1);
        // An option is pressed and a switch is toggled, as their roles expect. No mouse is
        // involved, so the result below can only come from the accessible action.
        const QString action = options ? QAccessibleActionInterface::pressAction() : QAccessibleActionInterface::toggleAction();
        QVERIFY(testsupport::doAccessibleAction(nodes[0], action));
        if (options) {
            QVERIFY(chosen.isDone());
            QCOMPARE(optionsResult(chosen.value()), std::optional<int>(1));
        } else {
            QCOMPARE(switched, std::optional<bool>(true));
        }
    }

    void languageDefaultIsAChoice()
    {
        // The language list starts with no language at all ("Default").
        ListItemsFixture f;
        const QList<std::optional<QString>> languages{std::nullopt, QStringLiteral("en"), QStringLiteral("ja")};
        // Two levels of optional keep two kinds of nothing apart. The outer one is empty when the
        // dialog was dismissed; the inner one is empty when "Default" was chosen. With a single
        // level, both would look the same to the callback.
        QList<std::optional<std::optional<QString>>> reported;
        ListItemOptions o;
        o.title = QStringLiteral("Language");
        o.delegate = optionsDelegate<std::optional<QString>>(
            languages, QStringLiteral("Language"), QStringLiteral("en"),
            [](const std::optional<QString> &l) { return l.value_or(QStringLiteral("Default")); },
            [&](std::optional<std::optional<QString>> v) { reported.append(v); });
        auto *row = f.add(new ListItem(o));
        row->tap();
        auto *dialog = f.dialog<OptionsDialog>();
        QTest::mouseClick(dialog->rows()[0], Qt::LeftButton, {}, QPoint(200, 10));
        f.settle();
        row->tap();
        // Called for its 200 ms, which bring the second dialog up before it is dismissed; the
        // pointer is not needed.
        f.dialog<OptionsDialog>();
        OverlayHost::of(&f.window)->popTop();
        f.settle();
        QCOMPARE(reported.size(), 2);
        QVERIFY(reported[0].has_value());           // chose "Default"
        QCOMPARE(*reported[0], std::optional<QString>());
        QVERIFY(!reported[1].has_value());          // dismissed: no choice
    }

    void optionsDialogOpensAtCurrent()
    {
        ListItemsFixture f(800);
        // Thirty options do not fit into a window 400 high, so the list has to scroll. The check
        // that the maximum is above 0 guards this: without a scroll range, the comparison after it
        // would hold trivially.
        f.window.resize(800, 400);
        QStringList labels;
        for (int i = 0; i < 30; ++i) labels.append(QStringLiteral("Option %1").arg(i));
        showOptionsDialog(&f.window, QStringLiteral("Many"), labels, 28);
        auto *dialog = f.dialog<OptionsDialog>();
        // The scroll range and position depend on the layout, so pending events are handled before
        // the bar is read.
        QCoreApplication::processEvents();
        QScrollBar *bar = dialog->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum()); // among the last ones: scrolled to the end
        OverlayHost::of(&f.window)->popTop();
        f.settle();
        showOptionsDialog(&f.window, QStringLiteral("Many"), labels, std::nullopt);
        dialog = f.dialog<OptionsDialog>();
        QCoreApplication::processEvents();
        QCOMPARE(dialog->scrollArea()->verticalScrollBar()->value(), 0);
    }

    void sections()
    {
        // A title alone makes no section: without items, not even the header is returned.
        QVERIFY(generateSection({}, QStringLiteral("Title")).isEmpty());
        auto *item = new QLabel;
        auto one = generateSection({item}, QStringLiteral("Title"), true);
        QCOMPARE(one.size(), 2);
        QVERIFY(qobject_cast<ListHeader *>(one[0]));
        QCOMPARE(one[0]->layout()->contentsMargins().top(), 8);
        QCOMPARE(one[1], item);
        auto three = generateSection({new QLabel, new QLabel, new QLabel});
        // Three items with a divider between neighbours make 3 + 2 = 5 widgets; the edges get
        // none.
        QCOMPARE(three.size(), 5); // no header, two dividers
        // The returned widgets were never given a parent, so the test deletes them. The lists
        // include the labels passed in, so item goes with the first list and must not be deleted
        // separately.
        qDeleteAll(one);
        qDeleteAll(three);
        std::unique_ptr<QWidget> empty(generateSectionV2({}, QStringLiteral("T")));
        QVERIFY(empty->findChildren<ListHeader *>().isEmpty());
    }

    void inputListRows()
    {
        InputListItemOptions single;
        single.isFirst = single.isLast = true;
        single.title = QStringLiteral("only");
        CommonInputListItem only(single);
        // These rows are never shown or laid out, so they are given a size by hand; shape() and
        // the click positions depend on it.
        only.resize(300, 56);
        QVERIFY(!only.hasDivider());
        // All four corners are rounded: the corner pixel is outside the shape.
        QVERIFY(!only.shape().contains(QPointF(1, 1)));
        QVERIFY(!only.shape().contains(QPointF(299, 55)));
        int taps = 0;
        SelectedInputListItemOptions s;
        s.title = QStringLiteral("row");
        s.isDecorator = true;
        s.onPressed = [&] { ++taps; };
        std::unique_ptr<CommonInputListItem> decorator(makeSelectedInputListItem(s));
        decorator->resize(300, 56);
        QVERIFY(!decorator->hasDivider());
        QVERIFY(decorator->shape().contains(QPointF(0.5, 0.5))); // square
        QTest::mouseClick(decorator.get(), Qt::LeftButton, {}, QPoint(100, 20));
        QCOMPARE(taps, 0);
        // Selecting mode: a tap toggles the selection instead of editing.
        int selected = 0;
        s.isDecorator = false;
        s.isSelecting = true;
        // The same options are used again with onPressed still set, so taps staying at 0 shows
        // that selecting mode really diverts the tap and does not merely lack a handler.
        s.onSelected = [&] { ++selected; };
        std::unique_ptr<CommonInputListItem> row(makeSelectedInputListItem(s));
        row->resize(300, 56);
        QTest::mouseClick(row.get(), Qt::LeftButton, {}, QPoint(100, 20));
        QCOMPARE(selected, 1);
        QCOMPARE(taps, 0);
    }

    void openRowGrowsIntoPage()
    {
        ListItemsFixture f(500); // narrow: the page grows out of the row
        QList<RouteValue> results;
        QPointer<QLabel> page;
        ListItemOptions o;
        o.title = QStringLiteral("Hosts");
        // The page is created when the row is tapped, not with the row. The guarded pointer lets
        // the test follow a page that the route may delete. The 400 is the greatest width of the
        // side sheet used in wide windows and plays no part here.
        o.delegate = OpenDelegate{[&] {
                                      page = new QLabel(QStringLiteral("page"));
                                      page->setAutoFillBackground(true);
                                      return page.data();
                                  },
                                  400, false, [&](RouteValue v) { results.append(v); }};
        auto *row = f.add(new ListItem(o));
        row->tap();
        // Stops partway through the transition, while the row is hidden and the page is still
        // growing. The start rectangle must be the row's own, in window coordinates, or the page
        // would appear to come from somewhere else.
        f.time.source.advance(150);
        auto *route = qobject_cast<ContainerTransformRoute *>(f.top());
        QVERIFY(route);
        QVERIFY(route->sourceHidden());
        QCOMPARE(route->closedRect(), QRectF(QPointF(row->mapTo(&f.window, QPoint())), QSizeF(row->size())));
        f.settle();
        QVERIFY(page && page->isVisible());
        // The route is found from the page it shows, so a page can close itself without knowing
        // its route. The result has to arrive at once, before the closing transition has run.
        OverlayRoute::closeFrom(page, QVariant(QStringLiteral("done")));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0], RouteValue(QVariant(QStringLiteral("done"))));
        f.settle();
        QVERIFY(!route || !route->sourceHidden());
        QVERIFY(!row->graphicsEffect());
        QVERIFY(!f.top());
    }

    void openRowUsesSideSheetWhenWide()
    {
        ListItemsFixture f(900);
        ListItemOptions o;
        o.title = QStringLiteral("Hosts");
        o.delegate = OpenDelegate{[] { return new QLabel(QStringLiteral("page")); }, 400, false, {}};
        auto *row = f.add(new ListItem(o));
        row->tap();
        f.settle();
        auto *sheet = qobject_cast<ModalSideSheetRoute *>(f.top());
        QVERIFY(sheet);
        QCOMPARE(sheet->maxWidth(), 400);
        // The same row on a narrowed window grows its page out of the row.
        OverlayHost::of(&f.window)->popTop();
        f.settle();
        // The choice between sheet and growing page is made at each tap from the width at that
        // time: the row is the same one, and only the window went from 900 to 500.
        f.window.resize(500, 700);
        QCoreApplication::processEvents();
        row->tap();
        f.settle();
        QVERIFY(qobject_cast<ContainerTransformRoute *>(f.top()));
    }

    void openContainerHandsBackTheResult()
    {
        ListItemsFixture f(500);
        QList<RouteValue> results;
        QPointer<QLabel> page;
        auto *container = f.add(new OpenContainer(
            new QLabel(QStringLiteral("closed")),
            [&] {
                page = new QLabel(QStringLiteral("open"));
                return page.data();
            },
            [&](RouteValue v) { results.append(v); }));
        QTest::mouseClick(container, Qt::LeftButton, {}, QPoint(5, 5));
        f.settle();
        QVERIFY(page);
        // Going back still calls the callback, exactly once and with an empty value, so a caller
        // can rely on hearing about each closing.
        OverlayHost::of(&f.window)->handleBack(); // back navigation: no value
        f.settle();
        QCOMPARE(results, (QList<RouteValue>{std::nullopt}));
        QVERIFY(container->isVisible());
    }

    // The opened page is drawn in its own area below the window's title
    // strip while it grows: the frame just before the end is the page as
    // it then stands (it was drawn over the whole window and jumped into
    // place). Removed without its closing transform, the route gives the
    // row back.
    void containerFramesAndRemoval()
    {
        ListItemsFixture f(500);
        f.window.setProperty(overlay::kTopInsetProperty, 40);
        QCoreApplication::processEvents();
        // A page with a band along its bottom edge: where the band is drawn
        // shows where and how tall the page is drawn.
        QPointer<QWidget> page;
        ListItemOptions o;
        o.title = QStringLiteral("Hosts");
        o.delegate = OpenDelegate{[&] {
                                      page = new BandedPage;
                                      return page.data();
                                  },
                                  400, false, {}};
        // With a stretch above and another below, the row sits halfway down the window, so the
        // page has to travel as well as grow and a wrong position shows up.
        static_cast<QVBoxLayout *>(f.window.layout())->addStretch(1);
        auto *row = f.add(new ListItem(o));
        static_cast<QVBoxLayout *>(f.window.layout())->addStretch(1);
        QCoreApplication::processEvents();
        row->tap();
        // The rows down the middle drawn, and drawn nearer the band's colour
        // than white.
        const auto bandRows = [](const QImage &frame) {
            // Adds up the differences in red, green and blue. The band is 461 away from white by
            // this measure, so an edge row blended with white counts as band only when it is
            // closer to the band's colour.
            const auto distance = [](QColor a, QColor b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            };
            QList<int> rows;
            for (int y = 0; y < frame.height(); ++y) {
                const QColor c = frame.pixelColor(frame.width() / 2, y);
                if (c.alpha() == 255 && distance(c, BandedPage::kBand) < distance(c, Qt::white)) rows << y;
            }
            return rows;
        };
        OverlayRoute *route = f.top();
        QVERIFY(qobject_cast<ContainerTransformRoute *>(route));
        f.time.source.advance(containertransform::kDurationMs / 2);
        QVERIFY(route->animation()->isAnimating());
        testsupport::keepShot(*route, QStringLiteral("container-middle"));
        // The last frame before the end (the surface is then within a pixel
        // of the page's area).
        f.time.source.advance(containertransform::kDurationMs / 2 - AnimationController::frameMs / 2);
        // By now all but half a frame of the duration has passed. The animation must still be
        // running, or the picture taken next would already show the page at rest and the
        // comparison would prove nothing.
        QVERIFY(route->animation()->isAnimating());
        const QImage late = route->grab().toImage();
        testsupport::keepShot(*route, QStringLiteral("container-late"));
        f.settle();
        QVERIFY(!route->animation()->isAnimating());
        const QImage open = route->grab().toImage();
        QVERIFY(page && page->isVisible());
        QCOMPARE(page->geometry(), route->availableRect());
        const QList<int> band = bandRows(open);
        QCOMPARE(band.size(), BandedPage::kBandHeight);
        QCOMPARE(band.last(), route->height() - 1);
        // Just before the end the page lies where it will rest, at its size.
        const QList<int> lateBand = bandRows(late);
        // first() and last() must not be called on an empty list, so a missing band fails here
        // with its own message.
        QVERIFY2(!lateBand.isEmpty(), "the page's bottom edge is not drawn");
        // One row of difference is allowed for position and for height, since the late frame is
        // still a fraction short of its end.
        QVERIFY2(std::abs(lateBand.first() - band.first()) <= 1 && std::abs(lateBand.size() - band.size()) <= 1,
                 qPrintable(QStringLiteral("band at %1..%2, at rest %3..%4")
                                .arg(lateBand.first()).arg(lateBand.last()).arg(band.first()).arg(band.last())));

        // The route goes without playing its way out: the row shows again.
        QVERIFY(row->graphicsEffect());
        delete route;
        QTRY_VERIFY(!row->graphicsEffect());
    }

    void containerCurves()
    {
        using namespace containertransform;
        // The flag chooses between two fades. Without it the page is half visible at 0.3 and fully
        // at 0.5; with it the page is still invisible at 0.5 and reaches half at 0.7.
        QCOMPARE(openOpacity(0.1, false), 0.0);
        QCOMPARE(openOpacity(0.3, false), 0.5);
        QCOMPARE(openOpacity(0.5, false), 1.0);
        QCOMPARE(openOpacity(0.5, true), 0.0);
        QCOMPARE(openOpacity(0.7, true), 0.5);
        const QRectF closed(10, 100, 100, 50), open(0, 0, 400, 600);
        // Progress 0 must give exactly the row's rectangle and progress 1 exactly the page's, so
        // that nothing jumps when a transition starts or ends.
        QCOMPARE(rectAt(closed, open, 0, false, false), closed);
        QCOMPARE(rectAt(closed, open, 1, true, false), open);
        // Interrupted: the same curve both ways, so the path is retraced.
        QCOMPARE(rectAt(closed, open, 0.3, true, true), rectAt(closed, open, 0.3, false, false));
        // Left uninterrupted, the two directions follow different curves, so the equality above
        // comes from the interrupted flag and not from curves that are the same anyway.
        QVERIFY(rectAt(closed, open, 0.3, true, false) != rectAt(closed, open, 0.3, false, false));
    }

    // A section of rows with each kind of delegate, drawn in the theme in
    // force; an add dialog with an empty value refuses to close.
    void rowsFollowTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void rowsFollowTheTheme()
    {
        QFETCH(bool, dark);
        // Set before any widget is built, so the window palette and the rows take their colours
        // from the theme under test.
        Theme::setApplication(ThemeData::fromSeed(0xFF6750A4, color::SchemeVariant::tonalSpot, dark));
        ListItemsFixture f(420);
        f.window.setAutoFillBackground(true);
        f.window.setPalette(Theme::application().palette());
        QList<QWidget *> rows;
        ListItemOptions a;
        a.title = QStringLiteral("Allow LAN");
        a.subtitle = QStringLiteral("Connections from other devices");
        a.padding = QMargins(16, 0, 8, 0);
        a.delegate = SwitchDelegate{true, {}};
        rows.append(new ListItem(a));
        ListItemOptions b;
        b.title = QStringLiteral("Mixed port");
        b.subtitle = QStringLiteral("7890");
        b.delegate = InputDelegate{QStringLiteral("Mixed port"), QStringLiteral("7890"), {}, {}, {}, {}};
        rows.append(new ListItem(b));
        ListItemOptions c;
        c.title = QStringLiteral("Direct");
        c.delegate = RadioDelegate{true, {}, {}};
        rows.append(new ListItem(c));
        for (QWidget *w : generateSection(rows, QStringLiteral("General"), true)) f.add(w);
        f.add(new CommonSelectedListItem(true, QStringLiteral("Selected row"), {}, {}));
        for (int i = 0; i < 3; ++i) {
            // The three rows cover the first, middle and last place, and the middle one is also
            // selected and has a second line.
            SelectedInputListItemOptions s;
            s.title = QStringLiteral("domain-%1.example").arg(i);
            s.subtitle = i == 1 ? std::optional<QString>(QStringLiteral("1.1.1.1")) : std::nullopt;
            s.isSelected = i == 1;
            s.isFirst = i == 0;
            s.isLast = i == 2;
            f.add(makeSelectedInputListItem(s));
        }
        qobject_cast<QVBoxLayout *>(f.window.layout())->addStretch(1);
        QCoreApplication::processEvents();
        const double lightness = testsupport::drawnLightness(f.window);
        QVERIFY2(dark ? lightness < 0.35 : lightness > 0.65, qPrintable(QString::number(lightness)));
        for (QWidget *row : rows) QVERIFY(row->isVisible() && row->height() > 0);
        InputDialogOptions o;
        o.title = QStringLiteral("Mixed port");
        o.value = QStringLiteral("7890");
        o.resetValue = QStringLiteral("7890");
        // The key is filled in and only the value is empty, so a single missing field is enough to
        // keep the dialog open.
        showAddDialog(&f.window, QStringLiteral("Add"), Field{QStringLiteral("Key"), QStringLiteral("a"), {}},
                      Field{QStringLiteral("Value"), {}, {}});
        auto *add = f.dialog<AddDialog>();
        QVERIFY(add);
        add->submit();
        // Together with the 200 ms that dialog() adds, 500 ms pass, more than settle() allows for
        // a transition. A dialog that had started to close would be gone by then, so finding the
        // same one on top means it was refused.
        f.time.source.advance(300);
        QCoreApplication::processEvents();
        QCOMPARE(f.dialog<AddDialog>(), add);
        // The theme outlives the test, so the light one is put back after the dark row.
        Theme::setApplication(ThemeData::fromSeed(0xFF6750A4, color::SchemeVariant::tonalSpot, false));
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it; without that include the test does not link.
DOVRIN_TEST_MAIN(TestListItems)
#include "tst_list_items.moc"

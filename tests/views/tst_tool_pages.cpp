/*
 * Drives the pages and dialogs of the app's tools section as a user would and checks the state
 * they leave behind in the shared providers. A test that needs a page makes its own
 * SettingsWindow, where required with a starting config, shows one view in it, acts through
 * handlers, clicks or keys, and then reads the providers and the widgets. One installed controller
 * serves the whole run. Answers to dialogs take effect through the event loop, so tests process
 * events, settle the window or use the QTRY macros before they look at the result.
 */
#include "settings_fixture.h"
#include "support/controller_fixture.h"
#include "support/test_support.h"

#include "controller.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "manager/shell_box.h"
#include "providers/app.h"
#include "providers/config.h"
#include "views/about_view.h"
#include "views/added_rules_view.h"
#include "views/tools_view.h"
#include "common/setting_rules.h"
#include "widgets/null_status.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/input_dialogs.h"
#include "widgets/list_item.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>

namespace {

// Rules get their one-based position as id, so {"DOMAIN,a,DIRECT", "DOMAIN,b,DIRECT"} yields ids
// "1" and "2". The tests rely on this numbering: they select rules by id and compare orders as
// lists of ids. The config is otherwise a default one.
Config configWithRules(const QStringList &lines)
{
    QList<Rule> rules;
    for (int i = 0; i < lines.size(); ++i) rules.append(Rule{QString::number(i + 1), lines[i]});
    Config c;
    return c.with(&Config::rules, rules);
}

// Reads the provider and not the view, so a comparison with this list proves that a change was
// stored and not merely drawn.
QStringList ruleIds()
{
    QStringList out;
    for (const Rule &r : rulesProvider.read()) out << r.id;
    return out;
}

} // namespace

// The added rules with the rule dialog, the about page and the language row.
class TestToolPages : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::InstalledController> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        // Created once and kept until the last test has run, so the tests share it, while the
        // window and its config are set up anew in the tests.
        m_app = std::make_unique<testsupport::InstalledController>();
    }
    void cleanupTestCase()
    {
        // Released here, at a fixed point after the last test, instead of being left to the
        // destructor of the test object.
        m_app.reset();
    }

    // --- added rules ---

    // A drop from o to n as the list reports it; n counts places before
    // the removal, so a move down lands one place higher.
    void reorder_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("order");
        // Worked through: taking rule 1 from place 0 leaves 2, 3. Target 3 counted the removed
        // rule as well, so the insertion place is 3 - 1 = 2, behind rule 3.
        QTest::newRow("first to end") << 0 << 3 << QStringList{"2", "3", "1"};
        QTest::newRow("first before last") << 0 << 2 << QStringList{"2", "1", "3"};
        // A move up needs no correction, because the removal happens behind the target and the
        // places before it stay as they were.
        QTest::newRow("last to top") << 2 << 0 << QStringList{"3", "1", "2"};
        QTest::newRow("onto itself") << 1 << 1 << QStringList{"1", "2", "3"};
        // Target 2 becomes 2 - 1 = 1 after the removal, which is where the rule came from, so this
        // drop must count as no change.
        QTest::newRow("just below itself") << 1 << 2 << QStringList{"1", "2", "3"};
        // Three rules occupy the places 0 to 2. A start of 3 names no rule, and the list has to
        // stay untouched.
        QTest::newRow("out of range") << 3 << 0 << QStringList{"1", "2", "3"};
    }
    void reorder()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, order);
        SettingsWindow w(800, configWithRules({"DOMAIN,a,DIRECT", "DOMAIN,b,DIRECT", "DOMAIN,c,DIRECT"}));
        auto *view = w.show(new AddedRulesView);
        view->handleReorder(from, to);
        QCOMPARE(ruleIds(), order);
        // Reset shows exactly while the list differs from the opening one.
        QCOMPARE(view->resetButton() != nullptr, order != QStringList({"1", "2", "3"}));
    }

    void resetGoesAwayWhenMovedBack()
    {
        SettingsWindow w(800, configWithRules({"DOMAIN,a,DIRECT", "DOMAIN,b,DIRECT", "DOMAIN,c,DIRECT"}));
        auto *view = w.show(new AddedRulesView);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(view);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(view, "ru");
        QVERIFY(!view->resetButton());
        // Dropping rule 1 at 2 gives 2, 1, 3. The later move from 1 to 0 restores 1, 2, 3, and the
        // button must go although two moves were made: what counts is the content of the list, not
        // whether it was touched.
        view->handleReorder(0, 2);
        QVERIFY(view->resetButton());
        view->handleReorder(1, 0);
        QVERIFY(!view->resetButton());
        // Alt+Down moves the focused rule down one place.
        view->rows()[0]->setFocus();
        QTest::keyClick(view->rows()[0], Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(ruleIds(), (QStringList{"2", "1", "3"}));
        view->resetButton()->click();
        auto *ask = w.top();
        QVERIFY(ask);
        // Closing the question with true is the confirming answer. The events processed next let
        // work queued by that answer run before the order is read.
        ask->close(QVariant(true));
        QCoreApplication::processEvents();
        QCOMPARE(ruleIds(), (QStringList{"1", "2", "3"}));
    }

    void selectionAndDelete()
    {
        SettingsWindow w(800, configWithRules({"DOMAIN,a,DIRECT", "DOMAIN,b,DIRECT", "DOMAIN,c,DIRECT",
                                               "DOMAIN,d,DIRECT", "DOMAIN,e,DIRECT"}));
        auto *view = w.show(new AddedRulesView);
        QCOMPARE(view->mainButton()->text(), QStringLiteral("Add"));
        // Rules 2 and 4 are not neighbours, so the later deletion has to take rules out by id from
        // the middle of the list. The first selection also turns the page from adding to
        // selecting: the delete action appears and the main button changes its text.
        view->handleSelected(QStringLiteral("2"));
        view->handleSelected(QStringLiteral("4"));
        QVERIFY(view->deleteButton());
        QCOMPARE(view->mainButton()->text(), QStringLiteral("Select all"));
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(view);
        // A rule's row and its mark each say what they do to it.
        QCoreApplication::processEvents();
        // Takes one unselected rule and one selected rule. Only the second contains ",b,", which
        // gives the expected check state in the last comparison of the loop.
        for (const QString &rule : {QStringLiteral("DOMAIN,a,DIRECT"), QStringLiteral("DOMAIN,b,DIRECT")}) {
            const auto edits = testsupport::accessibleNamed(view, QStringLiteral("Edit ") + rule);
            const auto selects = testsupport::accessibleNamed(view, QStringLiteral("Select ") + rule);
            QCOMPARE(edits.size(), 1);
            QCOMPARE(selects.size(), 1);
            QCOMPARE(selects[0]->role(), QAccessible::CheckBox);
            QCOMPARE(bool(selects[0]->state().checked), rule.contains(u",b,"));
        }
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(view, "ru");
        // Some selected: select all; all selected: none.
        view->handleSelectAll();
        // Two of five were selected, so the first call fills the selection up to five. The second
        // finds it complete and empties it.
        QCOMPARE(view->selection().size(), 5);
        view->handleSelectAll();
        QVERIFY(view->selection().isEmpty());
        // A back request with a selection only clears it.
        view->handleSelected(QStringLiteral("1"));
        // The return value tells whether the page may close. False means the request was used up
        // by clearing the selection, so the next request, with nothing selected, gets true.
        QVERIFY(!view->handleBack());
        QVERIFY(view->selection().isEmpty());
        QVERIFY(view->handleBack());
        // Declining the question changes nothing; confirming deletes.
        view->handleSelected(QStringLiteral("2"));
        view->handleSelected(QStringLiteral("4"));
        view->deleteButton()->click();
        w.top()->close(QVariant(false));
        QCoreApplication::processEvents();
        QCOMPARE(ruleIds().size(), 5);
        // The selection has to outlive a declined question, since the second click on delete below
        // works on the same two rules.
        QCOMPARE(view->selection().size(), 2);
        view->deleteButton()->click();
        w.top()->close(QVariant(true));
        QCoreApplication::processEvents();
        QCOMPARE(ruleIds(), (QStringList{"1", "3", "5"}));
        QVERIFY(view->selection().isEmpty());
        // Closing the page with a selection leaves no selection behind.
        view->handleSelected(QStringLiteral("3"));
        // Fetched before the view is deleted, because the key is needed afterwards to look into
        // the provider and the view can no longer be asked for it.
        const QString key = view->selectionKey();
        delete view;
        QVERIFY(selectedItemsProvider(key).read().isEmpty());
    }

    // What a user does: the check boxes select by mouse and by keyboard (the
    // focus stays on the box through the rebuild), Alt+Down keeps the focus
    // on the moved rule, and the delete action is reached by keyboard.
    void selectMoveAndDeleteByMouseAndKeyboard()
    {
        SettingsWindow w(800, configWithRules({"DOMAIN,a,DIRECT", "DOMAIN,b,DIRECT", "DOMAIN,c,DIRECT"}));
        auto *view = w.show(new AddedRulesView);
        // Keyboard focus exists only in an active window. Without this wait focusWidget() could
        // return null, and the key clicks below would have no widget to go to.
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // Asked again before each key press, because a change of selection or order rebuilds the
        // rows and the widget that had the focus may have been replaced.
        auto focused = [] { return QApplication::focusWidget(); };

        // A click on the box selects the rule; it opens no dialog.
        QTest::mouseClick(view->rows()[0]->checkBox(), Qt::LeftButton);
        QCOMPARE(view->selection(), QSet<QString>{"1"});
        w.settle();
        QVERIFY(!w.top());
        QVERIFY(view->rows()[0]->checkBox()->value());
        QCOMPARE(focused(), view->rows()[0]->checkBox());

        // Tab reaches the next rule (Enter there opens it), then its box;
        // Space selects and unselects.
        QTest::keyClick(focused(), Qt::Key_Tab);
        // Tab order within the list is row, then its check box, then the next row. From the box of
        // the first rule one Tab therefore lands on the second row and another on its box.
        QCOMPARE(focused(), view->rows()[1]);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), view->rows()[1]->checkBox());
        QTest::keyClick(focused(), Qt::Key_Space);
        QCOMPARE(view->selection(), (QSet<QString>{"1", "2"}));
        QCOMPARE(focused(), view->rows()[1]->checkBox());
        QTest::keyClick(focused(), Qt::Key_Space);
        QCOMPARE(view->selection(), QSet<QString>{"1"});
        // The third Space selects rule 2 again after it was switched on and off. Rules 1 and 2 are
        // thus both selected for the moves and the deletion that follow.
        QTest::keyClick(focused(), Qt::Key_Space);

        // Alt+Down moves the rule and its box keeps the focus.
        QTest::keyClick(focused(), Qt::Key_Down, Qt::AltModifier);
        // Moving down swaps rule 2 with rule 3. The focus is expected at index 2 and not at index
        // 1, so it follows the rule and does not stay at the old place.
        QCOMPARE(ruleIds(), (QStringList{"1", "3", "2"}));
        QCOMPARE(focused(), view->rows()[2]->checkBox());
        QTest::keyClick(focused(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(ruleIds(), (QStringList{"1", "2", "3"}));
        QCOMPARE(focused(), view->rows()[1]->checkBox());

        // Back through the page to the delete action, then confirm.
        for (int i = 0; i < 20 && focused() != view->deleteButton(); ++i) QTest::keyClick(focused(), Qt::Key_Backtab);
        // The loop stops after 20 steps at the latest, so an action that cannot be reached fails
        // here instead of hanging the test.
        QCOMPARE(focused(), view->deleteButton());
        QTest::keyClick(focused(), Qt::Key_Space);
        w.settle();
        QVERIFY(w.top());
        w.top()->close(QVariant(true));
        QCoreApplication::processEvents();
        // Both selected rules go, although one of them was moved down and back in between: the
        // selection holds ids, not places.
        QCOMPARE(ruleIds(), QStringList{"3"});
        QVERIFY(view->selection().isEmpty());
    }

    void emptyListShowsOnlyAdd()
    {
        SettingsWindow w(800, configWithRules({"DOMAIN,a,DIRECT"}));
        auto *view = w.show(new AddedRulesView);
        view->handleSelected(QStringLiteral("1"));
        view->deleteButton()->click();
        w.top()->close(QVariant(true));
        QCoreApplication::processEvents();
        // Deleting the only rule swaps the list for the empty state. The selection went with it,
        // so the main button offers adding again.
        QVERIFY(qobject_cast<NullStatus *>(view->content()));
        QCOMPARE(view->mainButton()->text(), QStringLiteral("Add"));
        QVERIFY(view->resetButton()); // the list was not empty on opening
    }

    // The dialog's start for a new rule and for each kind of line.
    void dialogInitialState_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("src");
        QTest::addColumn<bool>("noResolve");
        // An empty line stands for a new rule. The test turns it into nullopt, and the dialog then
        // starts as DOMAIN with no content and DIRECT as target.
        QTest::newRow("new") << QString() << "DOMAIN" << "" << "DIRECT" << false << false;
        QTest::newRow("domain suffix") << "DOMAIN-SUFFIX,example.com,Proxy" << "DOMAIN-SUFFIX" << "example.com" << "Proxy"
                                       << false << false;
        QTest::newRow("ip-cidr flags") << "IP-CIDR,10.0.0.0/8,DIRECT,src,no-resolve" << "IP-CIDR" << "10.0.0.0/8" << "DIRECT"
                                       << true << true;
        // The name in the middle is not expected in the content field, which stays empty for this
        // type. The target is still taken from the third part.
        QTest::newRow("rule-set") << "RULE-SET,ads,REJECT" << "RULE-SET" << "" << "REJECT" << false << false;
        // Here the last part is not reported as the target, and the condition with its own comma
        // inside the parentheses stays in one piece as content.
        QTest::newRow("sub-rule") << "SUB-RULE,(NETWORK,tcp),tcp-rules" << "SUB-RULE" << "(NETWORK,tcp)" << "" << false << false;
        // This type has no content, so its second part is already the target.
        QTest::newRow("match") << "MATCH,DIRECT" << "MATCH" << "" << "DIRECT" << false << false;
        // Commas inside parentheses must not split the line. Cutting at every comma would leave
        // "((DOMAIN" as content and "a.com)" as target.
        QTest::newRow("and") << "AND,((DOMAIN,a.com),(NETWORK,UDP)),REJECT" << "AND" << "((DOMAIN,a.com),(NETWORK,UDP))"
                             << "REJECT" << false << false;
    }
    void dialogInitialState()
    {
        QFETCH(QString, line);
        QFETCH(QString, action);
        QFETCH(QString, content);
        QFETCH(QString, target);
        QFETCH(bool, src);
        QFETCH(bool, noResolve);
        const std::optional<Rule> rule = line.isEmpty() ? std::nullopt : std::optional<Rule>(Rule{"7", line});
        // The starting state is checked on its own first and then once more through the fields of
        // a real dialog, so a failure shows whether the parsing or the filling of the widgets is
        // at fault.
        const RuleDialogState s = ruleDialogInitialState(rule);
        QCOMPARE(ruleActionValue(s.action), action);
        QCOMPARE(s.content, content);
        QCOMPARE(s.target, target);
        QCOMPARE(s.src, src);
        QCOMPARE(s.noResolve, noResolve);

        SettingsWindow w;
        auto *dialog = w.show(new AddOrEditRuleDialog(rule));
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(dialog);
        QCOMPARE(dialog->typeButton()->text(), action);
        QCOMPARE(dialog->contentField()->text(), content);
        QCOMPARE(dialog->targetField()->text(), target);
        // isVisibleTo asks whether the flags would show if the dialog did, which keeps the result
        // independent of the dialog's own visibility on screen.
        QCOMPARE(dialog->flags()->isVisibleTo(dialog), ruleActionHasParams(s.action));
    }

    // Submitting: fields trimmed, one line, commas only where a payload
    // of several parts belongs.
    void dialogSubmit_data()
    {
        // A case expects either a line or an error, and the other column stays empty. The test
        // decides by the error column which of the two outcomes to check.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("flags");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");
        QTest::newRow("domain") << "DOMAIN" << "example.com" << "DIRECT" << false << "DOMAIN,example.com,DIRECT" << "";
        QTest::newRow("trimmed") << "DOMAIN-SUFFIX" << "  a.com " << " Proxy  " << false << "DOMAIN-SUFFIX,a.com,Proxy" << "";
        QTest::newRow("ip flags") << "IP-CIDR" << "1.0.0.0/8" << "REJECT" << true << "IP-CIDR,1.0.0.0/8,REJECT,src,no-resolve"
                                  << "";
        // Both flags are switched on, yet DOMAIN takes none, so they must not reach the written
        // line.
        QTest::newRow("flags dropped") << "DOMAIN" << "a.com" << "DIRECT" << true << "DOMAIN,a.com,DIRECT" << "";
        QTest::newRow("and payload") << "AND" << "((DOMAIN,a.com),(NETWORK,UDP))" << "REJECT" << false
                                     << "AND,((DOMAIN,a.com),(NETWORK,UDP)),REJECT" << "";
        // Two spaces are trimmed to nothing before the check, so they count as empty.
        QTest::newRow("empty content") << "DOMAIN" << "  " << "DIRECT" << false << "" << "Content cannot be empty";
        QTest::newRow("empty target") << "DOMAIN" << "a.com" << "" << false << "" << "Rule target cannot be empty";
        QTest::newRow("line break") << "DOMAIN" << "a.com\nb.com" << "DIRECT" << false << "" << "Content must be on one line";
        // If this were accepted, the line would read DOMAIN,a.com,REJECT,DIRECT, and REJECT would
        // stand in the place of the target.
        QTest::newRow("comma in content") << "DOMAIN" << "a.com,REJECT" << "DIRECT" << false << ""
                                          << "Content may contain commas only in AND, OR and NOT rules";
        QTest::newRow("comma in target") << "AND" << "((DOMAIN,a))" << "A,B" << false << ""
                                         << "Rule target may contain commas only in AND, OR and NOT rules";
    }
    void dialogSubmit()
    {
        QFETCH(QString, action);
        QFETCH(QString, content);
        QFETCH(QString, target);
        QFETCH(bool, flags);
        QFETCH(QString, line);
        QFETCH(QString, error);
        SettingsWindow w;
        auto *dialog = w.show(new AddOrEditRuleDialog(std::nullopt));
        std::optional<Rule> result;
        // The dialog reports its rule through this signal. When a submit is refused, result stays
        // empty, and the error branch below relies on that.
        connect(dialog, &AddOrEditRuleDialog::done, dialog, [&result](std::optional<Rule> r) { result = r; });
        // The names in the data must be known action values, because the optional is dereferenced
        // without a check.
        dialog->setAction(*ruleActionFromValue(action));
        if (flags) {
            dialog->toggleSrc();
            dialog->toggleNoResolve();
            // Switching types keeps the flags; only types that take them write them.
            dialog->setAction(RuleAction::IP_CIDR);
            QVERIFY(dialog->flags()->isVisibleTo(dialog));
            dialog->setAction(*ruleActionFromValue(action));
        }
        dialog->contentField()->setText(content);
        dialog->targetField()->setText(target);
        dialog->submit();
        if (error.isEmpty()) {
            QVERIFY(result);
            QCOMPARE(result->value, line);
        } else {
            QVERIFY(!result);
            // Joining both error texts checks two things at once: the expected message is there,
            // and the other field shows none.
            QCOMPARE(dialog->contentField()->error() + dialog->targetField()->error(), error);
        }
    }

    void addAndEdit()
    {
        SettingsWindow w(800, configWithRules({"DOMAIN,a,DIRECT", "DOMAIN,b,DIRECT"}));
        auto *view = w.show(new AddedRulesView);
        // Runs detached because the call goes on only once its dialog is answered, and the test
        // itself has to give that answer. Waiting for it here would never end.
        detachTask(view->handleAddOrUpdate(std::nullopt));
        auto *dialog = w.dialog<AddOrEditRuleDialog>();
        QVERIFY(dialog);
        dialog->contentField()->setText(QStringLiteral("new.com"));
        dialog->submit();
        // The new rule is stored some time after submit returns, hence the retrying comparison.
        // Type and target were left at their starting values, which explains DOMAIN and DIRECT in
        // the line checked next.
        QTRY_COMPARE(rulesProvider.read().size(), 3);
        // New rules go to the front, so the list is now the new rule, then "1", then "2". That is
        // why the edit below picks index 2 to reach rule "2".
        QCOMPARE(rulesProvider.read().first().value, QStringLiteral("DOMAIN,new.com,DIRECT"));
        w.settle();
        // Editing keeps the id and the place.
        detachTask(view->handleAddOrUpdate(rulesProvider.read()[2]));
        // The pointer is assigned inside the condition, so it is refreshed on each retry until the
        // second dialog is open. The pointer to the first dialog must not be used any more.
        QTRY_VERIFY((dialog = w.dialog<AddOrEditRuleDialog>()));
        dialog->contentField()->setText(QStringLiteral("bb"));
        dialog->submit();
        QTRY_COMPARE(rulesProvider.read()[2].value, QStringLiteral("DOMAIN,bb,DIRECT"));
        QCOMPARE(rulesProvider.read()[2].id, QStringLiteral("2"));
        // Dismissing changes nothing.
        w.settle();
        detachTask(view->handleAddOrUpdate(std::nullopt));
        QTRY_VERIFY(w.dialog<AddOrEditRuleDialog>());
        // Closing without a value is the dismissal. Settling afterwards gives a wrongly added rule
        // time to appear before the count is compared.
        w.top()->close();
        w.settle();
        QCOMPARE(rulesProvider.read().size(), 3);
    }

    // --- about page ---

    // Lines from the top and the left edge every 20 px, none on the
    // bottom or right edge itself.
    void gridLinesArePainted_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QList<int>>("columns");
        QTest::newRow("100x45") << QSize(100, 45) << QList<int>{0, 20, 40} << QList<int>{0, 20, 40, 60, 80};
        // The line at 40 would fall exactly on the bottom edge and is left out, whereas a height
        // of 45 still has room for it.
        QTest::newRow("height 40") << QSize(30, 40) << QList<int>{0, 20} << QList<int>{0, 20};
        // The two directions are worked out independently: no height means no rows, but the width
        // of 50 still yields columns at 0, 20 and 40.
        QTest::newRow("zero height") << QSize(50, 0) << QList<int>{} << QList<int>{0, 20, 40};
        QTest::newRow("zero width") << QSize(0, 30) << QList<int>{0, 20} << QList<int>{};
    }
    void gridLinesArePainted()
    {
        QFETCH(QSize, size);
        QFETCH(QList<int>, rows);
        QFETCH(QList<int>, columns);
        QCOMPARE(settingrules::gridLines(size.height()), rows);
        QCOMPARE(settingrules::gridLines(size.width()), columns);
        // An image with no width or no height is a null image and cannot be painted on, so for
        // these sizes only the computed positions are checked.
        if (size.isEmpty()) return;
        GridPainter grid(Qt::black);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        grid.paintGrid(p, size);
        // Painting has to be finished before the pixels are read back.
        p.end();
        // A row is a line when its pixels between two columns are dark.
        const int x = columns.size() > 1 ? 10 : size.width() - 1;
        // With two or more columns x is 10, halfway between the lines at 0 and 20, so no vertical
        // line darkens the samples. Only the painted rows fall below the middle grey of 128.
        QList<int> darkRows;
        for (int y = 0; y < size.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) darkRows << y;
        QCOMPARE(darkRows, rows);
    }

    void developerModeTaps()
    {
        SettingsWindow w;
        auto *view = w.show(new AboutView);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(view);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(view, "ru");
        DeveloperModeDetector *d = view->detector();
        // Four quick taps, a pause of a second, one tap: the count starts anew.
        for (int i = 0; i < 4; ++i) {
            // Time comes from the window's test clock and moves only when advanced, so the gaps
            // between taps are exact. Four taps 500 ms apart stay one short of the five that
            // switch the mode on.
            d->handleTap();
            w.time.source.advance(500);
        }
        w.time.source.advance(1000);
        d->handleTap();
        QCOMPARE(d->count(), 1);
        QVERIFY(!appSettingProvider.read().developerMode);
        // Lets the single tap expire too, so the five clicks below start from zero. Were it still
        // counted, the fourth click would switch the mode on and the fifth would leave a count of
        // 1.
        w.time.source.advance(1000);
        for (int i = 0; i < 5; ++i) {
            // Real mouse clicks this time, so the path from the widget's mouse events to the tap
            // count is covered as well. Gaps of 900 ms are still short enough to keep the count
            // going.
            QTest::mouseClick(d, Qt::LeftButton);
            w.time.source.advance(900);
        }
        QVERIFY(appSettingProvider.read().developerMode);
        QCOMPARE(d->count(), 0);
        // The fifth tap must also leave no timer behind: only 900 ms have passed since then, so an
        // expiry timer still running would show up here.
        QCOMPARE(w.time.source.pendingCount(), 0);
    }

    // --- language entry ---

    // The hub's language entry: shows the stored language, offers the
    // default and the eight languages, and writes the choice.
    void languageEntry()
    {
        SettingsWindow w;
        auto *hub = w.show(new ToolsView);
        // Looks the entry up anew on each call, so no pointer is held across a change of language,
        // which may rebuild the entries.
        auto entry = [hub]() -> ListItem * {
            for (ListItem *item : hub->entries())
                if (item->objectName() == QLatin1String("LocaleItem")) return item;
            return nullptr;
        };
        QVERIFY(entry());
        QVERIFY(hub->findChild<WatchedRow *>(QStringLiteral("LocaleItem")));
        QCOMPARE(entry()->subtitleLabel()->text(), QStringLiteral("Default"));
        // Opens the dialog from the entry and picks the row with the given index, or dismisses it
        // when there is none. The check macros leave by a plain return, so the lambda must return
        // void, and a failed check ends only this call and not the test.
        auto choose = [&](std::optional<int> index) {
            entry()->tap();
            auto *dialog = w.dialog<OptionsDialog>();
            QVERIFY(dialog);
            // Nine rows are the default at index 0 followed by the eight languages, which places
            // English at 1 and Traditional Chinese at 8.
            QCOMPARE(dialog->rows().size(), 9);
            if (index) dialog->choose(*index);
            else w.top()->close();
            w.settle();
        };
        choose(1); // English
        QCOMPARE(appSettingProvider.read().locale, std::optional<QString>(QStringLiteral("en")));
        QCOMPARE(entry()->subtitleLabel()->text(), QStringLiteral("English"));
        choose(8); // Traditional Chinese, with an underscore
        QCOMPARE(appSettingProvider.read().locale, std::optional<QString>(QStringLiteral("zh_TW")));
        // Dismissing leaves the language as it was.
        choose(std::nullopt);
        QCOMPARE(appSettingProvider.read().locale, std::optional<QString>(QStringLiteral("zh_TW")));
        choose(0); // the default stores none
        // Choosing the default clears the stored value instead of writing a language code, so the
        // setting is back in the state the test started with.
        QCOMPARE(appSettingProvider.read().locale, std::nullopt);
    }
};

// The test class with Q_OBJECT is defined in a source file and not in a header, so its generated
// moc code has to be included at the end, after the class.
DOVRIN_TEST_MAIN(TestToolPages)
#include "tst_tool_pages.moc"

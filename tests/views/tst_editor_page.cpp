/*
 * Drives an editor page in a real window with keystrokes, clicks and direct calls, then checks its
 * text, its buttons and what its callbacks recorded. Tests that need a window build their own
 * SettingsWindow, which also resets the shared state; the grammar and fold range tests call plain
 * functions without one. File dialogs and the URL fetch are replaced through hooks shared by the
 * whole process, so a hook set in one test has to be cleared before the next. The scripts view
 * tests work one level up and read the outcome from scriptsProvider.
 */
#include "settings_fixture.h"
#include "support/test_support.h"

#include "common/num_ext.h"
#include "common/picker.h"
#include "common/script_syntax.h"
#include "l10n/app_localizations.h"
#include "manager/shell_box.h"
#include "manager/status_manager.h"
#include "providers/config.h"
#include "views/editor_page.h"
#include "views/scripts_view.h"
#include "widgets/buttons.h"
#include "widgets/input_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBlock>

namespace {

// The callbacks built in makeEditorPage keep a plain pointer to this record, so it has to be alive
// whenever the page can save or pop.
struct EditorCalls {
    QStringList saved;
    int pops = 0;
};

EditorPage *makeEditorPage(EditorCalls *calls, const QString &title, const QString &content,
                           QList<CodeLanguage> languages = {CodeLanguage::javaScript})
{
    EditorPageOptions o;
    o.title = title;
    o.content = content;
    o.languages = languages;
    // Title and text are joined with a bar, so saving title "one" with text "abc" is recorded as
    // "one|abc".
    o.onSave = [calls](QWidget *, const QString &t, const QString &c) { calls->saved << t + u'|' + c; };
    o.onPop = [calls](QWidget *, QString, QString) -> QCoro::Task<bool> {
        ++calls->pops;
        co_return true;
    };
    // Small enough for the import tests to cross with a tiny file. The "too large" row of
    // urlImport_data and the 65 byte file in fileImportOverTheLimitIsRefused both count on this
    // number.
    o.importLimit = 64;
    return new EditorPage(o);
}

// A file dialog that picks one fixed path.
class PathDialogs : public platform::FileDialogs {
public:
    QString path;
    QCoro::Task<std::optional<QString>> openFile(QString) override
    {
        const QString p = path;
        co_return p;
    }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override { co_return std::nullopt; }
};

// Sends real key events, so the text passes through the editor's own key handling and lands in the
// undo history. An empty text sends nothing, which the data rows without typing rely on.
void typeInto(CodeEditor *editor, const QString &text)
{
    QTest::keyClicks(editor, text);
}

} // namespace

// The text editor page, the code editor under it and the scripts view.
class TestEditorPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected messages below are written in English, so the language is fixed once before the
    // first test.
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }
    // Qt Test calls this after each test function and each data row, also when one fails. A fetch
    // set by urlImport is therefore gone before urlImportFromNowhereIsTold, which needs the real
    // download.
    void cleanup() { EditorPage::setFetchForTests({}); }

    // Save is enabled exactly while the text or the title differ from
    // what the page was given.
    void saveEnablement_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("fresh") << QString() << 0 << QStringLiteral("one") << false;
        QTest::newRow("typed and deleted") << QStringLiteral("x") << 1 << QStringLiteral("one") << false;
        QTest::newRow("typed") << QStringLiteral("x") << 0 << QStringLiteral("one") << true;
        // The one backspace removes the no-break space at the end of the text and leaves "let a =
        // 1;". That is why the check for this character in saveEnablement skips rows with
        // backspaces.
        QTest::newRow("deleted") << QString() << 1 << QStringLiteral("one") << true;
        QTest::newRow("title only") << QString() << 0 << QStringLiteral("two") << true;
        QTest::newRow("title back") << QStringLiteral("x") << 1 << QStringLiteral("one") << false;
    }
    void saveEnablement()
    {
        QFETCH(QString, typed);
        QFETCH(int, backspaces);
        QFETCH(QString, title);
        QFETCH(bool, enabled);
        SettingsWindow w;
        EditorCalls calls;
        // QTextDocument::toPlainText() turns a no-break space into a plain one. A page that
        // compared that text with the original would count as changed at once and fail the "fresh"
        // row, and one that saved it would lose the character.
        auto *page = w.show(makeEditorPage(&calls, QStringLiteral("one"), QStringLiteral("let a = 1;\u00a0")));
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(page);
        page->editor()->moveCursor(QTextCursor::End);
        typeInto(page->editor(), typed);
        for (int i = 0; i < backspaces; ++i) QTest::keyClick(page->editor(), Qt::Key_Backspace);
        page->titleField()->setText(title);
        QCOMPARE(page->saveButton()->isEnabled(), enabled);
        // click() does nothing on a disabled button, so the rows that expect no change also expect
        // no recorded save.
        page->saveButton()->click();
        QCOMPARE(calls.saved.size(), enabled ? 1 : 0);
        // The no-break space survives: what is saved is what was typed.
        if (enabled && backspaces == 0) QVERIFY(calls.saved.first().contains(QChar(0xa0)));
    }

    void freshMenuHasNoUndo()
    {
        SettingsWindow w;
        EditorCalls calls;
        auto *page = w.show(makeEditorPage(&calls, {}, QStringLiteral("a")));
        auto items = page->menuItems();
        QCOMPARE(items.size(), size_t(4));
        // Entry 1 is undo and entry 2 is redo. Both start disabled; one keystroke enables the
        // first, and pressing that enables the second.
        QVERIFY(!items[1].isEnabled());
        QVERIFY(!items[2].isEnabled());
        QCOMPARE(items[3].subItems.size(), size_t(2));
        typeInto(page->editor(), QStringLiteral("b"));
        // The earlier list is a copy taken before the keystroke, so the menu is asked for again to
        // see the new state.
        items = page->menuItems();
        QVERIFY(items[1].isEnabled());
        items[1].onPressed();
        QVERIFY(page->menuItems()[2].isEnabled());
    }

    // An import is one step of the history; bytes are UTF-8 when they are
    // valid UTF-8, else one character per byte.
    void fileImport_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("name: a\nport: 1\n") << QStringLiteral("name: a\nport: 1\n");
        // A lone E9 byte opens a longer UTF-8 sequence that never follows, so the bytes are
        // invalid as UTF-8 and each becomes one character: E9 gives é. The next row reaches the
        // same text from the valid pair C3 A9.
        QTest::newRow("latin-1") << QByteArray("caf\xe9") << QStringLiteral("café");
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9") << QStringLiteral("café");
        // An empty file is a valid import: it empties the editor, and the undo in fileImport still
        // has to bring the old lines back.
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void fileImport()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        SettingsWindow w;
        EditorCalls calls;
        auto *page = w.show(makeEditorPage(&calls, {}, QStringLiteral("before\nlines")));
        QTemporaryDir dir;
        PathDialogs dialogs;
        dialogs.path = dir.filePath(QStringLiteral("pick.txt"));
        QFile f(dialogs.path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing writes out what QFile still buffers, so the import reads the complete bytes.
        f.close();
        platform::picker().setDialogs(&dialogs);
        // The import is a coroutine started without being awaited, so the next check polls the
        // text instead of reading it once.
        detachTask(page->importFromFile());
        QTRY_COMPARE(page->content(), text);
        // The picker is shared and was given the address of a local object, so it is pointed away
        // from it before that object goes out of scope.
        platform::picker().setDialogs(nullptr);
        // A single undo has to restore both lines. QPlainTextEdit::setPlainText() clears the
        // history, so an import built on it would fail here.
        page->editor()->undo();
        QCOMPARE(page->content(), QStringLiteral("before\nlines"));
    }

    // The file holds 65 bytes, one more than the page accepts. The refusal has to come before any
    // edit: the text stays "kept", and the history stays empty too.
    void fileImportOverTheLimitIsRefused()
    {
        SettingsWindow w;
        EditorCalls calls;
        auto *page = w.show(makeEditorPage(&calls, {}, QStringLiteral("kept")));
        QTemporaryDir dir;
        PathDialogs dialogs;
        dialogs.path = dir.filePath(QStringLiteral("big.js"));
        QFile f(dialogs.path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(65, 'a'));
        f.close();
        platform::picker().setDialogs(&dialogs);
        detachTask(page->importFromFile());
        QCoreApplication::processEvents();
        platform::picker().setDialogs(nullptr);
        QCOMPARE(page->content(), QStringLiteral("kept"));
        QVERIFY(!page->editor()->document()->isUndoAvailable());
    }

    // A failure leaves the text as it was and says why, in a notice.
    void urlImport_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("body"); // the failure's text when not ok
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("told");
        QTest::newRow("body") << true << QByteArray("rules: []") << QStringLiteral("rules: []") << QString();
        QTest::newRow("empty body") << true << QByteArray() << QString() << QString();
        QTest::newRow("network failure") << false << QByteArray("Connection refused") << QStringLiteral("old")
                                         << QStringLiteral("Import from URL failed: Connection refused");
        QTest::newRow("HTTP failure") << false << QByteArray("The request returned an invalid status code of 404.")
                                      << QStringLiteral("old")
                                      << QStringLiteral("Import from URL failed: The request returned an invalid "
                                                        "status code of 404.");
        // The page's limit is 64 bytes.
        const QString tooLarge = appLocalizations().importTooLargeTip(traffic(64).show());
        // This notice is the failure's own text, without the "Import from URL failed: " that the
        // other failures get in front. It is built from the localized message and the formatted
        // size, so a change to either wording does not break the row.
        QTest::newRow("too large") << false << tooLarge.toUtf8() << QStringLiteral("old") << tooLarge;
    }
    // Starts the import, answers the address dialog and lets a replaced fetch return the row's
    // result. On success the new text must be one undo step and no notice may appear; on failure
    // there is exactly one notice and no edit.
    void urlImport()
    {
        QFETCH(bool, ok);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QFETCH(QString, told);
        SettingsWindow w;
        EditorCalls calls;
        auto *page = makeEditorPage(&calls, {}, QStringLiteral("old"));
        // The page sits inside a StatusManager, so the notices it posts go to a queue the spy can
        // watch. The spy is connected before the import starts, or an early notice would be
        // missed.
        auto *notices = w.show(new StatusManager(page));
        QSignalSpy posted(notices->queue(), &StatusQueue::posted);
        QString asked;
        // The row's values are captured by copy and only the asked address by reference. cleanup()
        // removes the function after the row, so it is not called later with a dead reference.
        EditorPage::setFetchForTests([&asked, ok, body](QString url, std::optional<qint64> limit) -> QCoro::Task<HttpResult> {
            asked = url;
            Q_UNUSED(limit);
            if (!ok) {
                HttpError error;
                error.message = QString::fromUtf8(body);
                co_return HttpResult::failure(error);
            }
            HttpResponse r;
            r.status = 200;
            r.body = body;
            co_return HttpResult::success(r);
        });
        detachTask(page->importFromUrl());
        // The import waits on this dialog for an address. The lookup settles the window first,
        // which gives the task time to open it.
        auto *dialog = w.dialog<InputDialog>();
        QVERIFY(dialog);
        // Empty, then not an address: refused while typing.
        dialog->submitButton()->click();
        QCOMPARE(dialog->field()->error(), QStringLiteral("Value cannot be empty"));
        // The text has a host and a path but no scheme, so it is refused. The dialog stays open
        // after a refusal, which is why the same pointer is used for all three attempts.
        dialog->field()->setText(QStringLiteral("example.com/a"));
        dialog->submitButton()->click();
        QCOMPARE(dialog->field()->error(), QStringLiteral("Value must be a url"));
        dialog->field()->setText(QStringLiteral("https://example.com/a.yaml"));
        dialog->submitButton()->click();
        QTRY_COMPARE(asked, QStringLiteral("https://example.com/a.yaml"));
        // In the failing rows this holds from the start, since the text is already "old". The wait
        // for the notice below is what shows that the failure was handled.
        QTRY_COMPARE(page->content(), expected);
        if (ok) {
            page->editor()->undo();
            QCOMPARE(page->content(), QStringLiteral("old"));
            QVERIFY(posted.isEmpty());
            return;
        }
        QTRY_COMPARE(posted.size(), 1);
        QCOMPARE(posted.first().first().value<CommonMessage>().text, told);
        // Comparing the text alone would miss an edit that put the same text back; such an edit
        // would leave an undo step.
        QVERIFY(!page->editor()->document()->isUndoAvailable());
    }

    // Through the real download: a server that is not there.
    void urlImportFromNowhereIsTold()
    {
        // Listening without a port number lets the system choose a free one. Once the server is
        // closed nothing listens there, so the real request has a local address that turns it down
        // and needs no outside network.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        SettingsWindow w;
        EditorCalls calls;
        auto *page = makeEditorPage(&calls, {}, QStringLiteral("old"));
        auto *notices = w.show(new StatusManager(page));
        QSignalSpy posted(notices->queue(), &StatusQueue::posted);
        detachTask(page->importFromUrl());
        auto *dialog = w.dialog<InputDialog>();
        QVERIFY(dialog);
        dialog->field()->setText(QStringLiteral("http://127.0.0.1:%1/rules.js").arg(port));
        dialog->submitButton()->click();
        QTRY_COMPARE(posted.size(), 1);
        const QString text = posted.first().first().value<CommonMessage>().text;
        // The prefix is 24 characters long, so a longer text has a reason after it. The reason
        // comes from the network layer and its wording can differ, so it is not compared.
        QVERIFY2(text.startsWith(QStringLiteral("Import from URL failed: ")) && text.size() > 24, qPrintable(text));
        QCOMPARE(page->content(), QStringLiteral("old"));
    }

    void findPanel_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<QString>("result");
        QTest::newRow("none") << QStringLiteral("zzz") << false << false << QStringLiteral("none");
        // The label reads current match, then total. Without case, "port" is found in all three
        // lines, the last time inside "socks-port"; with case, "Port" on line two drops out and
        // leaves 1/2. The pattern p\w+t: also finds all three.
        QTest::newRow("plain") << QStringLiteral("port") << false << false << QStringLiteral("1/3");
        QTest::newRow("case") << QStringLiteral("port") << true << false << QStringLiteral("1/2");
        QTest::newRow("regex") << QStringLiteral("p\\w+t:") << false << true << QStringLiteral("1/3");
        // An unfinished pattern is treated like a query without matches: the label says none and
        // both arrows are disabled.
        QTest::newRow("bad regex") << QStringLiteral("(") << false << true << QStringLiteral("none");
    }
    void findPanel()
    {
        QFETCH(QString, query);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, regex);
        QFETCH(QString, result);
        SettingsWindow w(1200);
        EditorCalls calls;
        auto *page = w.show(makeEditorPage(&calls, {}, QStringLiteral("port: 1\nPort: 2\nsocks-port: 3\n"),
                                           {CodeLanguage::yaml}));
        QVERIFY(!page->findPanel()->isVisible());
        page->findPanel()->setNarrow(false);
        page->search();
        QVERIFY(page->findPanel()->isVisible());
        QCOMPARE(page->findPanel()->height(), 64);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(page);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(page, "ru");
        // The options are switched before the query is set, so the count read below is made with
        // them in force.
        if (caseSensitive) page->findPanel()->caseButton()->click();
        if (regex) page->findPanel()->regexButton()->click();
        page->findPanel()->input()->setText(query);
        QCOMPARE(page->findPanel()->resultLabel()->text(), result);
        const bool found = result != QLatin1String("none");
        QCOMPARE(page->findPanel()->nextButton()->isEnabled(), found);
        QCOMPARE(page->findPanel()->previousButton()->isEnabled(), found);
        // Enter moves to the next match and keeps the focus in the field.
        page->findPanel()->input()->setFocus();
        QTest::keyClick(page->findPanel()->input(), Qt::Key_Return);
        if (found) {
            // The total depends on the row, 2/3 or 2/2, so only the current match is compared.
            QCOMPARE(page->findPanel()->resultLabel()->text().left(2), QStringLiteral("2/"));
            QVERIFY(page->editor()->textCursor().hasSelection());
        }
        // Checked for rows without a match as well: Enter must not move the focus out of the field
        // even when there is nowhere to go.
        QVERIFY(page->findPanel()->input()->hasFocus());
        page->findPanel()->closeButton()->click();
        QVERIFY(!page->findPanel()->isVisible());
    }

    void narrowFindPanelIsTwoRows()
    {
        SettingsWindow w(380);
        EditorCalls calls;
        auto *page = w.show(makeEditorPage(&calls, {}, QStringLiteral("a")));
        page->findPanel()->setNarrow(true);
        page->search();
        QCOMPARE(page->findPanel()->height(), 120);
        // Both positions are mapped to the page, so they can be compared whatever parent each
        // widget has. The larger y puts the field in the row below the close button.
        QVERIFY(page->findPanel()->input()->mapTo(page, QPoint()).y()
                > page->findPanel()->closeButton()->mapTo(page, QPoint()).y());
    }

    void selectionToolbar()
    {
        SettingsWindow w;
        EditorCalls calls;
        auto *page = w.show(makeEditorPage(&calls, {}, QStringLiteral("alpha beta")));
        CodeEditor *editor = page->editor();
        // Nothing is selected yet, so paste is the one action offered.
        editor->showSelectionToolbar(QPoint(20, 20));
        QCOMPARE(editor->selectionToolbar()->entries(), QStringList{QStringLiteral("paste")});
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(page);
        // Moving the cursor with nothing selected ends it.
        editor->moveCursor(QTextCursor::End);
        QVERIFY(!editor->selectionToolbar());
        QTextCursor c = editor->textCursor();
        // Moving to 0 and then to 5 with the anchor kept selects "alpha". More text remains
        // outside the selection, so select all is offered as well.
        c.setPosition(0);
        c.setPosition(5, QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
        editor->showSelectionToolbar(QPoint(20, 20));
        QCOMPARE(editor->selectionToolbar()->entries(),
                 (QStringList{QStringLiteral("copy"), QStringLiteral("paste"), QStringLiteral("cut"),
                              QStringLiteral("selectAll")}));
        // The selection now covers all ten characters. The toolbar stays open and drops the select
        // all entry, as there is nothing left to add.
        editor->selectAll();
        QCOMPARE(editor->selectionToolbar()->entries(),
                 (QStringList{QStringLiteral("copy"), QStringLiteral("paste"), QStringLiteral("cut")}));
        // The index follows the order of entries(), where cut is third. Cutting the whole text
        // leaves the page empty and closes the toolbar.
        editor->selectionToolbar()->buttons()[2]->click(); // cut
        QVERIFY(!editor->selectionToolbar());
        QCOMPARE(page->content(), QString());
    }

    // Grammars: the spans of one line and the state the next starts in.
    void highlightLine_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("line");
        // State is what one line hands to the next. In these rows 0 is ordinary text, 1 is inside
        // a JavaScript block comment and 2 is inside a template string; 3 appears for YAML block
        // text under a key indented by two.
        QTest::addColumn<int>("startState");
        QTest::addColumn<QString>("tokens");
        QTest::addColumn<int>("endState");
        const int yaml = int(CodeLanguage::yaml), js = int(CodeLanguage::javaScript), json = int(CodeLanguage::json);
        QTest::newRow("yaml key and number") << yaml << QStringLiteral("port: 7890") << 0 << QStringLiteral("attr:port number:7890") << 0;
        // The first # is inside quotes and belongs to the string; the second one starts a comment.
        QTest::newRow("yaml bullet and string") << yaml << QStringLiteral("  - 'a # b' # c") << 0
                                                << QStringLiteral("symbol:- string:'a # b' comment:# c") << 0;
        QTest::newRow("yaml literal") << yaml << QStringLiteral("allow-lan: true") << 0 << QStringLiteral("attr:allow-lan literal:true") << 0;
        // A colon makes a key when a space or the line end follows it, as in "port: 7890" or
        // "rules:". Here both colons are followed by other characters, so the whole address is one
        // string.
        QTest::newRow("yaml url is not a key") << yaml << QStringLiteral("- http://a:1/b") << 0
                                               << QStringLiteral("symbol:- string:http://a:1/b") << 0;
        // This row and the next two read as one text. The key at indent 2 opens a block and gives
        // state 3, a line at indent 4 is plain text even though it looks like a key, and a line
        // back at indent 2 ends the block and is read as a key again.
        QTest::newRow("yaml block opens") << yaml << QStringLiteral("  script: |") << 0 << QStringLiteral("attr:script symbol:|") << 3;
        QTest::newRow("yaml block goes on") << yaml << QStringLiteral("    a: b") << 3 << QStringLiteral("string:a: b") << 3;
        QTest::newRow("yaml block ends") << yaml << QStringLiteral("  rules:") << 3 << QStringLiteral("attr:rules") << 0;
        // Plain names such as m get no span, while f counts as a symbol because it is called.
        QTest::newRow("js keyword call string") << js << QStringLiteral("const m = f('x'); // c") << 0
                                                << QStringLiteral("keyword:const symbol:f string:'x' comment:// c") << 0;
        QTest::newRow("js comment opens") << js << QStringLiteral("a /* b") << 0 << QStringLiteral("comment:/* b") << 1;
        QTest::newRow("js comment closes") << js << QStringLiteral("b */ return") << 1 << QStringLiteral("comment:b */ keyword:return") << 0;
        QTest::newRow("js template spans") << js << QStringLiteral("x = `a") << 0 << QStringLiteral("string:`a") << 2;
        // Both "a" and "s" are quoted, but the one before a colon is a key and the one in the
        // array is a string.
        QTest::newRow("json") << json << QStringLiteral("{\"a\": [1, true, \"s\"]}") << 0
                              << QStringLiteral("attr:\"a\" number:1 literal:true string:\"s\"") << 0;
    }
    void highlightLine()
    {
        QFETCH(int, language);
        QFETCH(QString, line);
        QFETCH(int, startState);
        QFETCH(QString, tokens);
        QFETCH(int, endState);
        // Indexed by the numeric value of the token, so the order must match the token enum, and a
        // new token needs a name here.
        static const char *names[] = {"comment", "keyword", "string", "number", "attr", "literal", "symbol", "builtIn", "name"};
        const CodeLine out = highlightCodeLine(CodeLanguage(language), line, startState);
        QStringList got;
        // Each span becomes its name and the text it covers. In "port: 7890" a span at 0 of length
        // 4 gives "attr:port", so a wrong start or length shows up as wrong text.
        for (const CodeSpan &s : out.spans) got << QString::fromLatin1(names[int(s.token)]) + u':' + line.mid(s.start, s.length);
        QCOMPARE(got.join(u' '), tokens);
        QCOMPARE(out.endState, endState);
    }

    // Only what is shown is highlighted, and a keystroke re-highlights the
    // line it changed, not the text above it.
    void highlightingIsIncremental()
    {
        QString text;
        // Two lines for each of 20000 entries make 40000 lines, far more than the window can show.
        for (int i = 0; i < 20000; ++i) text += QStringLiteral("  - name: node-%1\n    port: %1\n").arg(i);
        SettingsWindow w;
        EditorCalls calls;
        auto *page = w.show(makeEditorPage(&calls, {}, text, {CodeLanguage::yaml}));
        // repaint() paints at once, while update() would only queue it, so the counters read next
        // already include this paint.
        page->editor()->viewport()->repaint();
        CodeHighlighter *h = page->editor()->highlighter();
        // The bounds are loose enough for what a window 900 pixels high displays and still far
        // below the 40000 lines that a full pass would cost.
        QVERIFY(h->highlightedUpTo() < 1000);
        QVERIFY(h->highlightCount() < 2000);
        page->editor()->moveCursor(QTextCursor::End);
        page->editor()->viewport()->repaint();
        // Taken after the jump to the end has been painted, so the work of getting there is not
        // charged to the keystroke. The one letter may then raise the count by at most 2.
        const qint64 before = h->highlightCount();
        typeInto(page->editor(), QStringLiteral("x"));
        QVERIFY2(h->highlightCount() - before <= 2, qPrintable(QString::number(h->highlightCount() - before)));
        // Lines pasted inside the highlighted part keep the part whole.
        const int lastBefore = h->highlightedUpTo();
        page->editor()->moveCursor(QTextCursor::Start);
        page->editor()->insertPlainText(QStringLiteral("a: 1\nb: 2\nc: 3\n"));
        // The pasted text has three line breaks, so the old lines move down by three and the end
        // of the highlighted part must move with them.
        QCOMPARE(h->highlightedUpTo(), lastBefore + 3);
        // Qt gives a block the user state -1 until something sets it, so a value of 0 or more
        // shows that the pasted "b: 2" was highlighted.
        QVERIFY(page->editor()->document()->findBlockByNumber(1).userState() >= 0);
    }

    // Regions as "start-end" (0-based; the start line stays shown).
    void foldRegions_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("regions");
        const int yaml = int(CodeLanguage::yaml), js = int(CodeLanguage::javaScript), json = int(CodeLanguage::json);
        QTest::newRow("yaml nested maps") << yaml << "dns:\n  enable: true\n  fallback-filter:\n    geoip: true\nmode: rule"
                                          << "0-3 2-3";
        QTest::newRow("yaml sequence at the key's indent")
            << yaml << "proxies:\n- name: a\n  type: ss\n- name: b\nrules:\n- MATCH,DIRECT" << "0-3 1-2 4-5";
        QTest::newRow("yaml blank and comment lines inside, not at the end")
            << yaml << "a:\n  b: 1\n\n# note\n  c: 2\n\nd: 3" << "0-4";
        QTest::newRow("yaml a sequence after a value is not under it") << yaml << "a: 1\n- b" << "";
        QTest::newRow("yaml block text") << yaml << "script: |\n  line one\n  line two\nx: 1" << "0-2";
        QTest::newRow("js function keeps its closing line")
            << js << "const main = (config) => {\n  return config;\n}" << "0-1";
        QTest::newRow("js nested, closer on the next line folds nothing")
            << js << "f({\n  a: [\n    1,\n  ],\n  b: {\n  },\n})" << "0-5 1-2";
        // Every bracket here is inside a string, a comment or a template. The block comment and
        // the template run over a line break, so the scan has to remember where it is from one
        // line to the next.
        QTest::newRow("js brackets in strings and comments")
            << js << "x = '{'; // (\n/* [\n */ y = \"}\" + `\n{`;\nz" << "";
        QTest::newRow("js stray closer") << js << "}\nif (a) {\n  b();\n}" << "1-2";
        QTest::newRow("json") << json << "{\n  \"a\": [\n    1\n  ]\n}" << "0-3 1-2";
    }
    void foldRegions()
    {
        QFETCH(int, language);
        QFETCH(QString, text);
        QFETCH(QString, regions);
        QStringList got;
        // The ranges are compared in the order they are returned, which in the rows above is by
        // start line, so an outer region comes before the ones inside it.
        for (const FoldRange &r : foldRanges(CodeLanguage(language), text.split(u'\n')))
            got << QStringLiteral("%1-%2").arg(r.start).arg(r.end);
        QCOMPARE(got.join(u' '), regions);
    }

    // A click on the indicator, the keyboard and the text all fold and
    // unfold; the cursor never stays on a hidden line.
    void folding()
    {
        SettingsWindow w;
        EditorCalls calls;
        const QString text = QStringLiteral("a:\n  b:\n    c: 1\n  d: 2\ne: 3");
        auto *page = w.show(makeEditorPage(&calls, {}, text, {CodeLanguage::yaml}));
        CodeEditor *editor = page->editor();
        const auto shown = [editor] {
            QString out;
            for (QTextBlock b = editor->document()->firstBlock(); b.isValid(); b = b.next())
                out += b.isVisible() ? u'1' : u'0';
            return out;
        };
        QCOMPARE(shown(), QStringLiteral("11111"));

        // The indicator of line 1 folds its region; a second click opens it.
        const QPoint indicator = editor->foldIndicatorRect(1).center();
        QTest::mouseClick(editor->gutter(), Qt::LeftButton, {}, indicator);
        QCOMPARE(shown(), QStringLiteral("11011"));
        QVERIFY(editor->isFolded(1));
        QTest::mouseClick(editor->gutter(), Qt::LeftButton, {}, indicator);
        QCOMPARE(shown(), QStringLiteral("11111"));
        // A click on a line number folds nothing.
        QTest::mouseClick(editor->gutter(), Qt::LeftButton, {}, QPoint(2, editor->foldIndicatorRect(0).center().y()));
        QCOMPARE(shown(), QStringLiteral("11111"));

        // Ctrl+Shift+[ folds the innermost region around the cursor (it
        // goes to the folded line), again the one around that; ] opens.
        QTextCursor c(editor->document()->findBlockByNumber(2));
        editor->setTextCursor(c);
        QTest::keyClick(editor, Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shown(), QStringLiteral("11011"));
        QCOMPARE(editor->textCursor().blockNumber(), 1);
        QTest::keyClick(editor, Qt::Key_BraceLeft, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shown(), QStringLiteral("10001"));
        QCOMPARE(editor->textCursor().blockNumber(), 0);
        QTest::keyClick(editor, Qt::Key_BraceRight, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shown(), QStringLiteral("11011"));

        // A find match on a hidden line opens its region.
        FindController *find = editor->findController();
        find->findMode();
        find->setQuery(QStringLiteral("c: 1"));
        find->nextMatch();
        QCOMPARE(editor->textCursor().blockNumber(), 2);
        QCOMPARE(shown(), QStringLiteral("11111"));
        find->close();

        // An edit that ends a region drops its fold: nothing stays hidden.
        editor->replaceAll(QStringLiteral("a:\n  b: 1\nc: 2"));
        QVERIFY(editor->setFolded(0, true));
        QCOMPARE(shown(), QStringLiteral("101"));
        editor->moveCursor(QTextCursor::Start);
        editor->moveCursor(QTextCursor::EndOfBlock);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(shown(), QStringLiteral("11"));
        QVERIFY(!editor->isFolded(0));
        // Undo brings the region back, unfolded.
        editor->undo();
        QCOMPARE(shown(), QStringLiteral("111"));
        QVERIFY(!editor->setFolded(2, true));
    }

    // --- the scripts view ---

    void scriptWithSyntaxErrorIsRefused()
    {
        // The engine's message and the line it names.
        const std::optional<QString> error = scriptSyntaxError(QStringLiteral("const a = 1;\nconst b = (;\nreturn a;"));
        QVERIFY(error);
        // Only the kind of error and the line are fixed; the words between them belong to the
        // engine. The bad bracket is on the second line of the script as typed, so any lines put
        // around it for parsing must not be counted.
        QVERIFY2(error->startsWith(QStringLiteral("SyntaxError")) && error->endsWith(QStringLiteral("(line 2)")),
                 qPrintable(*error));
        QVERIFY(!scriptSyntaxError(ScriptsView::scriptTemplate()));
        // Parsing runs nothing: a script that would loop forever parses, and
        // one that would break out of a wrapper around it is only refused.
        QVERIFY(!scriptSyntaxError(QStringLiteral("while (true) {}")));
        const std::optional<QString> escape = scriptSyntaxError(QStringLiteral("}); while (true) {} (function () {"));
        QVERIFY(escape && escape->startsWith(QStringLiteral("SyntaxError")));

        SettingsWindow w(1200);
        auto *view = w.show(new ScriptsView);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(view);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(view, "ru");
        view->handleToEditor(std::nullopt);
        w.settle();
        EditorPage *page = view->editor();
        QVERIFY(page);
        // A script without a name brings up the name prompt, as saveNewScript shows. With a name
        // set, the dialog awaited below can be the one about the syntax error.
        page->titleField()->setText(QStringLiteral("broken"));
        page->editor()->moveCursor(QTextCursor::End);
        typeInto(page->editor(), QStringLiteral("}"));
        page->saveButton()->click();
        // The dialog appears some time after the click, so its labels are polled. Waiting for more
        // than one label makes sure that the message is there along with any heading.
        QTRY_VERIFY(w.top() && qobject_cast<QLabel *>(w.top()->content()->findChild<QLabel *>()) != nullptr
                    && w.top()->content()->findChildren<QLabel *>().size() > 1);
        QString shown;
        for (QLabel *l : w.top()->content()->findChildren<QLabel *>()) shown += l->text();
        QVERIFY2(shown.contains(QStringLiteral("The script has a syntax error: SyntaxError"))
                     && shown.contains(QStringLiteral("(line 3)")),
                 qPrintable(shown));
        // A refused script is not stored, and the editor stays open so the text can be corrected.
        QVERIFY(scriptsProvider.read().isEmpty());
        QVERIFY(view->editor());
    }

    void saveNewScript()
    {
        SettingsWindow w(1200);
        auto *view = w.show(new ScriptsView);
        view->handleToEditor(std::nullopt);
        w.settle();
        QCOMPARE(view->editor()->content(), ScriptsView::scriptTemplate());
        QCOMPARE(view->editor()->editor()->document()->blockCount(), 3);
        view->editor()->editor()->moveCursor(QTextCursor::End);
        // The added comment gets its own line, so the text differs from the template and still
        // parses.
        QTest::keyClick(view->editor()->editor(), Qt::Key_Return);
        typeInto(view->editor()->editor(), QStringLiteral("// a"));
        view->editor()->save();
        // No name: the prompt; dismissing it keeps the editor.
        auto *prompt = w.dialog<InputDialog>();
        // Each try calls dialog() again, which also advances the manual clock through settle(), so
        // a prompt that waits for a timer still turns up.
        QTRY_VERIFY((prompt = w.dialog<InputDialog>()));
        prompt->field()->setText(QStringLiteral("mine"));
        prompt->submitButton()->click();
        QTRY_COMPARE(scriptsProvider.read().size(), 1);
        QCOMPARE(scriptsProvider.read().first().label, QStringLiteral("mine"));
        w.settle();
        // The editor closes after the script has been stored, so its absence is waited for
        // separately, once the clock has moved on.
        QTRY_VERIFY(!view->editor());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(view);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(view, "ru");
    }

    void duplicateNameIsRefused()
    {
        Config config;
        // The scripts are part of the config handed to the window, so they are stored before the
        // view is built.
        config = config.with(&Config::scripts, Scripts{Script::create(QStringLiteral("a"), QStringLiteral("const main = c => c;")),
                                                       Script::create(QStringLiteral("b"), QStringLiteral("const main = c => c;"))});
        SettingsWindow w(1200, config);
        auto *view = w.show(new ScriptsView);
        // Kept as a copy, so its id can be compared after the save: editing must update the same
        // entry and not replace it with a new one.
        const Script b = scriptsProvider.read()[1];
        view->handleToEditor(b);
        w.settle();
        view->editor()->titleField()->setText(QStringLiteral("a"));
        view->editor()->save();
        QTRY_VERIFY(w.top() && w.top()->content()->findChildren<QLabel *>().size() > 1);
        QCOMPARE(scriptsProvider.read()[1].label, QStringLiteral("b"));
        // Its own unchanged name is no duplicate.
        QVERIFY(w.top());
        // The refusal is still on top and the editor is open under it. Closing it clears the way
        // for the second save.
        w.top()->close();
        w.settle();
        view->editor()->titleField()->setText(QStringLiteral("b"));
        // The cursor is still at the start, so the space lands in front of the text. The changed
        // content also gives the wait below something to see, since the name is the same before
        // and after.
        typeInto(view->editor()->editor(), QStringLiteral(" "));
        view->editor()->save();
        QTRY_COMPARE(scriptsProvider.read()[1].content, QStringLiteral(" const main = c => c;"));
        QCOMPARE(scriptsProvider.read()[1].id, b.id);
    }

    // Leaving asks only when something changed, the name alone included.
    void leaving_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asks");
        QTest::newRow("unchanged") << QStringLiteral("a") << QString() << false;
        QTest::newRow("title only") << QStringLiteral("renamed") << QString() << true;
        QTest::newRow("text") << QStringLiteral("a") << QStringLiteral("x") << true;
    }
    void leaving()
    {
        QFETCH(QString, title);
        QFETCH(QString, typed);
        QFETCH(bool, asks);
        Config config;
        config = config.with(&Config::scripts, Scripts{Script::create(QStringLiteral("a"), QStringLiteral("const main = c => c;"))});
        SettingsWindow w(1200, config);
        auto *view = w.show(new ScriptsView);
        const Script a = scriptsProvider.read().first();
        bool answered = false, leave = false;
        // A lambda coroutine reads its captures from the lambda object, not from its own frame.
        // The object is kept in a local variable because a temporary one would be gone when the
        // task resumes after the dialog.
        auto run = [&]() -> QCoro::Task<> {
            // The edited title and text come first, then the original pair they are compared with.
            // In the "text" row the edited text has an x in front, so the two differ and the
            // question is asked.
            leave = co_await view->handleEditorPop(view, title, typed + a.content, a.label, a.content, a);
            answered = true;
        };
        detachTask(run());
        QCoreApplication::processEvents();
        // With no question to ask, the task ends within this one pass of events; otherwise it is
        // still waiting for the dialog.
        QCOMPARE(answered, !asks);
        if (asks) {
            // Cancel: the editor closes and the script stays as stored.
            w.settle();
            QVERIFY(w.top());
            // The answer false turns down the save, not the leaving: the call below still has to
            // return true.
            w.top()->close(QVariant(false));
            QTRY_VERIFY(answered);
            QCOMPARE(scriptsProvider.read().first(), a);
        }
        QVERIFY(leave);
    }
};

// The test class is declared in a source file, so the code that moc generates for it has to be
// included here as well.
DOVRIN_TEST_MAIN(TestEditorPage)
#include "tst_editor_page.moc"

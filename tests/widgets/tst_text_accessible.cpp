// What a screen reader asking a text box gets, asked of the interfaces
// directly: line edits (an e-mail, sentences, the longest text a line edit
// takes, one word as long, a password), plain and rich text edits over
// several lines and a read-only browser. Every text question, at any
// boundary and offset (the caret, -1 for the end, the length, past it, far
// off, both ends of the integers), answers with what the text holds there
// or with nothing; the word at the end of an e-mail is its last word. Only
// a box the user could type into offers editing, and a line edit takes the
// text as if typed: its length limit and validator hold, and its owner
// hears the edit.
#include <QAccessible>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <climits>

#include "support/test_support.h"

namespace tst_text_accessible {

// A password box is a line edit with another echo mode, and the browser is the one kind filled
// from HTML and read-only from the start.
enum class Box { line, password, plain, rich, browser };

// The parent owns the box. The rich edit is filled with plain text, so a newline in a row's text
// starts a new paragraph there just as in the plain edit.
QWidget *makeBox(Box kind, const QString &text, QWidget *parent)
{
    switch (kind) {
    case Box::line:
    case Box::password: {
        auto *line = new QLineEdit(parent);
        line->setText(text);
        if (kind == Box::password) line->setEchoMode(QLineEdit::Password);
        return line;
    }
    case Box::plain: {
        auto *plain = new QPlainTextEdit(parent);
        plain->setPlainText(text);
        return plain;
    }
    case Box::rich: {
        auto *rich = new QTextEdit(parent);
        rich->setPlainText(text);
        return rich;
    }
    case Box::browser: {
        auto *browser = new QTextBrowser(parent);
        browser->setHtml(text);
        return browser;
    }
    }
    // None of the five kinds gets here; the function still has to return something after the
    // switch.
    return nullptr;
}

// Reads the widget itself and not its accessible interface, so the answers are measured against an
// independent source. A QTextBrowser is a QTextEdit and is caught by the last cast, while a
// QPlainTextEdit is not and needs its own. For a password box this is the real text, not the dots.
QString boxText(QWidget *w)
{
    if (auto *line = qobject_cast<QLineEdit *>(w)) return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) return plain->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(w)) return rich->toPlainText();
    return {};
}

// A line edit's longest text, in words.
QString longestWords()
{
    // 32767 is the default maximum length of a QLineEdit. Five characters at a time overshoot it:
    // 6554 rounds make 32770, and the cut leaves a last word of just "wo".
    QString out;
    while (out.size() < 32767) out += QStringLiteral("word ");
    return out.left(32767);
}

} // namespace tst_text_accessible

using namespace tst_text_accessible;
// QtTest needs the metatype to carry a Box in a data column. The macro has to stand outside the
// namespace, with the full name.
Q_DECLARE_METATYPE(tst_text_accessible::Box)

class TestTextAccessible : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows bring texts whose boundaries are hard to place: none at all, double and trailing
    // spaces, an empty paragraph, the greatest length with and without spaces, and emoji, each of
    // which takes two QChars and so two offsets.
    void answersHoldTheText_data()
    {
        QTest::addColumn<Box>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("e-mail") << Box::line << QStringLiteral("probe@example.com");
        QTest::newRow("empty line") << Box::line << QString();
        QTest::newRow("sentences") << Box::line << QStringLiteral("Tonight at ten.  Tomorrow? Yes!  ");
        QTest::newRow("longest line") << Box::line << longestWords();
        QTest::newRow("one long word") << Box::line << QString(32767, QLatin1Char('x'));
        QTest::newRow("password") << Box::password << QStringLiteral("secret12");
        QTest::newRow("plain lines") << Box::plain << QStringLiteral("First line.\nSecond line here\n\nLast");
        QTest::newRow("rich lines") << Box::rich << QStringLiteral("First line.\nSecond line here\n\nLast");
        QTest::newRow("notice") << Box::browser << QStringLiteral("<p>Tonight from 22:00.</p><p>Nothing to do.</p>");
        QTest::newRow("Japanese and emoji lines") << Box::plain << QStringLiteral("接続できません。\n助けてください😀！\nありが");
        QTest::newRow("Japanese and emoji line") << Box::line << QStringLiteral("x😀y 日本語 z");
    }
    void answersHoldTheText()
    {
        QFETCH(Box, kind);
        QFETCH(QString, text);
        QWidget window;
        window.resize(400, 300);
        auto *layout = new QVBoxLayout(&window);
        QWidget *box = makeBox(kind, text, &window);
        layout->addWidget(box);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
        QVERIFY(iface && iface->textInterface());
        QAccessibleTextInterface *t = iface->textInterface();
        const QString before = boxText(box);
        // A password's length may be told but not its content, so each answer is compared with an
        // empty string whatever range comes with it.
        const QString shown = kind == Box::password ? QString() : before;
        const int length = t->characterCount();
        QCOMPARE(length, boxText(box).size());

        // Short texts make some of these coincide: with an empty line length / 2 is 0 and length -
        // 1 is -1. That only repeats a question.
        const QList<int> offsets{-2, -1, 0, 1, length / 2, length - 1, length, length + 1, 1000000, INT_MIN, INT_MAX};
        const QList<QAccessible::TextBoundaryType> boundaries{QAccessible::CharBoundary,     QAccessible::WordBoundary,
                                                              QAccessible::SentenceBoundary, QAccessible::LineBoundary,
                                                              QAccessible::ParagraphBoundary, QAccessible::NoBoundary};
        // Failures are gathered instead of stopping at the first, as one mistake in a boundary
        // tends to show at several offsets.
        QStringList wrong;
        for (const int offset : offsets) {
            for (const QAccessible::TextBoundaryType boundary : boundaries) {
                // 0 asks for the text at the offset, 1 for the text before it and 2 for the text
                // after it; the number is also what a failure message starts with.
                for (int method = 0; method < 3; ++method) {
                    // Preset to 0, so that a range of -1 to -1 can only come from the interface
                    // having written it.
                    int start = 0;
                    int end = 0;
                    const QString said = method == 0   ? t->textAtOffset(offset, boundary, &start, &end)
                                         : method == 1 ? t->textBeforeOffset(offset, boundary, &start, &end)
                                                       : t->textAfterOffset(offset, boundary, &start, &end);
                    const bool none = start == -1 && end == -1;
                    // The position the question really means: -1 stands for the end, -2 for the
                    // caret. In the e-mail row -1 becomes 17.
                    const int at = offset == -1 ? length : offset == -2 ? t->cursorPosition() : offset;
                    const bool inText = start >= 0 && start <= end && end <= length;
                    // Only the text at an offset has to enclose it, and the end of the range
                    // counts as inside: offset 17 belongs to 14..17. Text before or after may lie
                    // elsewhere, and offsets outside the text are free of this rule.
                    const bool within = method != 0 || at < 0 || at > length || (start <= at && at <= end);
                    // An answer is wrong if it gives words without a range, or if its range is
                    // reversed, leaves the text, misses the offset or does not cover exactly the
                    // words given.
                    if ((none && !said.isEmpty()) || (!none && (!inText || !within || said != shown.mid(start, end - start))))
                        wrong << QStringLiteral("%1 %2 at %3: \"%4\" %5..%6")
                                     .arg(method)
                                     .arg(int(boundary))
                                     .arg(offset)
                                     .arg(said.left(30))
                                     .arg(start)
                                     .arg(end);
                }
            }
            // -2 is the caret.
            if ((offset < 0 || offset >= length) && offset != -2) {
                // There is no character at or past the end, so there must be no rectangle either;
                // a screen reader would otherwise highlight an empty place.
                if (!t->characterRect(offset).isEmpty()) wrong << QStringLiteral("a rectangle at %1").arg(offset);
                int start = 0;
                int end = 0;
                t->attributes(offset, &start, &end);
                // The end itself, given as -1 or as the length, may answer with a range, since the
                // caret can stand there. Any other offset outside the text must give -1 for both
                // ends.
                if (offset != -1 && offset != length && (start != -1 || end != -1))
                    wrong << QStringLiteral("attributes at %1: %2..%3").arg(offset).arg(start).arg(end);
            }
        }
        // Eleven offsets, six boundaries and three methods are 198 questions a row, so the message
        // is held to the first 20 failures.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join(QLatin1Char('\n'))));
        // Reading clamps: ends far outside the text give all of it, while a reversed range gives
        // nothing.
        QCOMPARE(t->text(0, INT_MAX), shown);
        QCOMPARE(t->text(INT_MIN, INT_MAX), shown);
        QCOMPARE(t->text(length, 0), QString());
        // Asking must not change the text.
        QCOMPARE(boxText(box), before);
    }

    // The word a screen reader asks for at the caret, after typing.
    void lastWordAtTheEnd()
    {
        QLineEdit line;
        line.setText(QStringLiteral("probe@example.com"));
        QAccessibleTextInterface *t = QAccessible::queryAccessibleInterface(&line)->textInterface();
        int start = 0;
        int end = 0;
        // Offset 17 is behind the last character. The words are probe 0..5, @ 5..6, example 6..13,
        // the dot 13..14 and com 14..17, and the end belongs to the last of them.
        QCOMPARE(t->textAtOffset(17, QAccessible::WordBoundary, &start, &end), QStringLiteral("com"));
        QCOMPARE(start, 14);
        QCOMPARE(end, 17);
        // Punctuation is a word of its own. From 17 and from 14 alike the current word is com, so
        // the one before it is the dot.
        QCOMPARE(t->textBeforeOffset(17, QAccessible::WordBoundary, &start, &end), QStringLiteral("."));
        QCOMPARE(t->textBeforeOffset(14, QAccessible::WordBoundary, &start, &end), QStringLiteral("."));
        QCOMPARE(t->textAtOffset(9, QAccessible::WordBoundary, &start, &end), QStringLiteral("example"));
        // Nothing follows the last word, which is told by an empty string and a start of -1.
        QCOMPARE(t->textAfterOffset(17, QAccessible::WordBoundary, &start, &end), QString());
        QCOMPARE(start, -1);
        // A dot with no space after it does not end a sentence, so the whole address is one.
        QCOMPARE(t->textAtOffset(-1, QAccessible::SentenceBoundary, &start, &end), QStringLiteral("probe@example.com"));
    }

    // A word of Japanese is a run of one script, without the space before
    // or after it, and a word never reaches past a sentence's end.
    void wordsInJapanese_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("word");
        // The ideographs take offsets 13 to 15, so 14 is the middle one and neither space may come
        // along.
        QTest::newRow("among Indonesian words") << QStringLiteral("Baris ketiga 日本語 x") << 14 << QStringLiteral("日本語");
        QTest::newRow("ideographs before kana") << QStringLiteral("接続できません。\n助け") << 1 << QStringLiteral("接続");
        // The kana run is 2..7 and the full stop stands at 7, so the word ends before it.
        QTest::newRow("kana before a sentence's end") << QStringLiteral("接続できません。\n助け") << 4 << QStringLiteral("できません");
        // The line break is at 8. The word starts at 9 and is a single ideograph, because the kana
        // after it is another script.
        QTest::newRow("after a line break") << QStringLiteral("接続できません。\n助け") << 9 << QStringLiteral("助");
    }
    void wordsInJapanese()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(QString, word);
        QPlainTextEdit box;
        box.setPlainText(text);
        QAccessibleTextInterface *t = QAccessible::queryAccessibleInterface(&box)->textInterface();
        int start = 0;
        int end = 0;
        QCOMPARE(t->textAtOffset(offset, QAccessible::WordBoundary, &start, &end), word);
        // The range has to name the same word as the string, since a reader may use either.
        QCOMPARE(text.mid(start, end - start), word);
    }

    void editingOnlyWhereTheUserCould_data()
    {
        QTest::addColumn<Box>("kind");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("editable");
        for (const Box kind : {Box::line, Box::plain, Box::rich}) {
            const char *name = kind == Box::line ? "line" : kind == Box::plain ? "plain" : "rich";
            QTest::addRow("%s", name) << kind << QString() << true;
            QTest::addRow("%s, read-only", name) << kind << QStringLiteral("read-only") << false;
            QTest::addRow("%s, disabled", name) << kind << QStringLiteral("disabled") << false;
            // The box itself is left enabled here and is disabled only through its parent, which
            // Qt passes down to the children.
            QTest::addRow("%s, behind a disabled page", name) << kind << QStringLiteral("page disabled") << false;
        }
        QTest::newRow("browser") << Box::browser << QString() << false;
    }
    void editingOnlyWhereTheUserCould()
    {
        QFETCH(Box, kind);
        QFETCH(QString, state);
        QFETCH(bool, editable);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *page = new QWidget;
        layout->addWidget(page);
        auto *pageLayout = new QVBoxLayout(page);
        QWidget *box = makeBox(kind, QStringLiteral("Notice"), page);
        pageLayout->addWidget(box);
        if (state == QLatin1String("read-only")) {
            // Just one of the three casts succeeds, according to the kind of box.
            if (auto *line = qobject_cast<QLineEdit *>(box)) line->setReadOnly(true);
            if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) plain->setReadOnly(true);
            if (auto *rich = qobject_cast<QTextEdit *>(box)) rich->setReadOnly(true);
        } else if (state == QLatin1String("disabled")) {
            box->setEnabled(false);
        } else if (state == QLatin1String("page disabled")) {
            page->setEnabled(false);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
        QVERIFY(iface);
        QCOMPARE(iface->editableTextInterface() != nullptr, editable);
        const QString before = boxText(box);
        // This way in does not go through the editable interface, so it has to refuse a box the
        // user could not edit on its own account.
        iface->setText(QAccessible::Value, QStringLiteral("EDITED"));
        QCOMPARE(boxText(box), editable ? QStringLiteral("EDITED") : before);
        if (!editable) return;
        QAccessibleEditableTextInterface *e = iface->editableTextInterface();
        // Position 6 is the end of "EDITED", so the insertion appends.
        e->insertText(6, QStringLiteral("日本語"));
        QCOMPARE(boxText(box), QStringLiteral("EDITED日本語"));
        // Unlike reading, editing does not clamp: a position outside the text makes the whole call
        // do nothing. Clamped, the second call would have emptied the box.
        e->insertText(INT_MAX, QStringLiteral("Z"));
        e->deleteText(0, INT_MAX);
        e->replaceText(-5, 3, QStringLiteral("Z"));
        QCOMPARE(boxText(box), QStringLiteral("EDITED日本語"));
        // The end is exclusive: removing 0..2 leaves "ITED日本語", and replacing 0..4 of that with
        // "A" gives "A日本語".
        e->deleteText(0, 2);
        e->replaceText(0, 4, QStringLiteral("A"));
        QCOMPARE(boxText(box), QStringLiteral("A日本語"));
    }

    // A line edit edited by a screen reader takes the text as if typed.
    void lineEditTakesTextAsTyped()
    {
        QLineEdit line;
        // QLineEdit sends textEdited for edits made by the user and not for setText(), so the
        // signal shows that the insertion counts as typing.
        QSignalSpy edited(&line, &QLineEdit::textEdited);
        line.setMaxLength(5);
        QAccessibleEditableTextInterface *e = QAccessible::queryAccessibleInterface(&line)->editableTextInterface();
        QVERIFY(e);
        // Eight letters against a limit of 5: the first five go in, and the owner hears of one
        // edit, not five.
        e->insertText(0, QStringLiteral("abcdefgh"));
        QCOMPARE(line.text(), QStringLiteral("abcde"));
        QCOMPARE(edited.count(), 1);
        // The limit is lifted again so that only the validator can turn text away below.
        line.setMaxLength(32767);
        line.setText(QStringLiteral("12"));
        line.setValidator(new QIntValidator(0, 999, &line));
        // "12ab" can never become a number from 0 to 999, so the insertion is refused whole and
        // "12" stays; "123" further down is in range and passes.
        e->insertText(2, QStringLiteral("ab"));
        QCOMPARE(line.text(), QStringLiteral("12"));
        e->insertText(2, QStringLiteral("3"));
        QCOMPARE(line.text(), QStringLiteral("123"));
    }
};

DOVRIN_TEST_MAIN(TestTextAccessible)
#include "tst_text_accessible.moc"

/*
 * A plain-text editor with syntax colouring, folding, a find panel and a selection toolbar.
 * Colouring works line by line: each grammar takes the state the previous line ended in and
 * returns spans plus its own end state, and painting extends the coloured part only as far as the
 * view needs. Folds are kept as text cursors on their header lines, and applyFolds turns them into
 * hidden blocks after each edit. FindController searches the document's text and moves the
 * editor's cursor, which in turn opens any fold hiding a match; FindPanel just mirrors the
 * controller's state.
 */
#include "widgets/code_editor.h"

#include "l10n/app_localizations.h"
#include "widgets/buttons.h"
#include "widgets/icons.h"
#include "widgets/theme.h"
#include "widgets/layout_items.h"

#include <QAbstractButton>
#include <QApplication>
#include <algorithm>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QVBoxLayout>

QString codeLanguageName(CodeLanguage language)
{
    switch (language) {
    case CodeLanguage::yaml: return QStringLiteral("yaml");
    case CodeLanguage::javaScript: return QStringLiteral("javascript");
    case CodeLanguage::json: return QStringLiteral("json");
    }
    return {};
}

// --- Grammars ------------------------------------------------------------------

namespace {

bool isCodeWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'$';
}

bool isCodeWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// A quoted string from i (the quote); the index after it, or the line's end
// when it is not closed. Backslash escapes unless single-quoted YAML, where
// a doubled quote is the escape.
int codeQuoteEnd(const QString &t, int i, bool yamlSingle = false)
{
    const QChar q = t[i];
    for (int j = i + 1; j < t.size(); ++j) {
        if (yamlSingle) {
            if (t[j] == q) {
                // A doubled quote stays inside the string: for 'it''s' the scan steps over the
                // pair at 3 and 4 and returns 7, the index after the last quote.
                if (j + 1 < t.size() && t[j + 1] == q) {
                    ++j;
                    continue;
                }
                return j + 1;
            }
        } else if (t[j] == u'\\') {
            // Skips the escaped character so that \" does not close the string. A backslash at the
            // very end takes j past the text, and the size is returned below.
            ++j;
        } else if (t[j] == q) {
            return j + 1;
        }
    }
    return int(t.size());
}

bool isCodeNumber(QStringView s)
{
    if (s.isEmpty()) return false;
    bool ok = false;
    (void)s.toDouble(&ok);
    if (ok) return true;
    if (s.startsWith(u"0x") || s.startsWith(u"0X")) (void)s.mid(2).toLongLong(&ok, 16);
    return ok;
}

bool isYamlLiteral(QStringView s)
{
    static const QSet<QString> words{QStringLiteral("true"),  QStringLiteral("false"), QStringLiteral("True"),
                                     QStringLiteral("False"), QStringLiteral("TRUE"),  QStringLiteral("FALSE"),
                                     QStringLiteral("yes"),   QStringLiteral("no"),    QStringLiteral("on"),
                                     QStringLiteral("off"),   QStringLiteral("null"),  QStringLiteral("Null"),
                                     QStringLiteral("NULL"),  QStringLiteral("~")};
    return words.contains(s.toString());
}

// A plain YAML scalar ends at " #" or the line's end; flow collections also
// end it at , ] }.
int yamlPlainEnd(const QString &t, int i, bool inFlow)
{
    int j = i;
    for (; j < t.size(); ++j) {
        const QChar c = t[j];
        // A # inside a word, as in a#b, belongs to the scalar; it needs a blank before it to start
        // a comment.
        if (c == u'#' && j > 0 && t[j - 1].isSpace()) break;
        if (inFlow && (c == u',' || c == u']' || c == u'}')) break;
        if (inFlow && c == u':' && (j + 1 == t.size() || t[j + 1].isSpace())) break;
    }
    while (j > i && t[j - 1].isSpace()) --j;
    return j;
}

void yamlScalar(const QString &t, int start, int end, QList<CodeSpan> &spans)
{
    if (end <= start) return;
    const QStringView v = QStringView(t).mid(start, end - start);
    // Anything that is neither a listed literal nor a number is a string, since plain YAML text
    // needs no quotes.
    CodeToken token = CodeToken::string;
    if (isYamlLiteral(v)) token = CodeToken::literal;
    else if (isCodeNumber(v)) token = CodeToken::number;
    spans.append({start, end - start, token});
}

// The value part of a YAML line from i; the block-scalar state when the
// value opens one (content deeper than parentIndent).
int yamlValue(const QString &t, int i, int parentIndent, QList<CodeSpan> &spans)
{
    // Counts the brackets open at this point. Inside them commas, closing brackets and colons end
    // a plain scalar, and | or > no longer opens a block.
    int depth = 0;
    while (i < t.size()) {
        const QChar c = t[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'#' && (i == 0 || t[i - 1].isSpace())) {
            spans.append({i, int(t.size()) - i, CodeToken::comment});
            // 0 tells the next line that no block scalar is open.
            return 0;
        }
        if (c == u'"' || c == u'\'') {
            const int end = codeQuoteEnd(t, i, c == u'\'');
            spans.append({i, end - i, CodeToken::string});
            i = end;
            continue;
        }
        if (depth == 0 && (c == u'|' || c == u'>')) {
            int j = i + 1;
            while (j < t.size() && (t[j] == u'-' || t[j] == u'+' || t[j].isDigit())) ++j;
            spans.append({i, j - i, CodeToken::symbol});
            i = j;
            // Only a comment may follow the indicator.
            while (i < t.size() && t[i].isSpace()) ++i;
            if (i < t.size() && t[i] == u'#') spans.append({i, int(t.size()) - i, CodeToken::comment});
            // Adding 1 keeps 0 free for the plain state: a block under a key at column 0 returns
            // 1, under a key at column 2 it returns 3. highlightYaml takes the 1 off again.
            return parentIndent + 1;
        }
        // The mark ends at a blank or at flow punctuation, and the loop goes on because a value
        // may follow on the same line, as in &port 80.
        if (c == u'&' || c == u'*') {
            int j = i + 1;
            while (j < t.size() && !t[j].isSpace() && t[j] != u',' && t[j] != u']' && t[j] != u'}') ++j;
            spans.append({i, j - i, CodeToken::symbol});
            i = j;
            continue;
        }
        if (c == u'!') {
            int j = i + 1;
            while (j < t.size() && !t[j].isSpace()) ++j;
            spans.append({i, j - i, CodeToken::builtIn});
            i = j;
            continue;
        }
        if (c == u'[' || c == u'{') {
            ++depth;
            ++i;
            continue;
        }
        if (c == u']' || c == u'}') {
            depth = std::max(0, depth - 1);
            ++i;
            continue;
        }
        if (c == u',') {
            ++i;
            continue;
        }
        const int end = yamlPlainEnd(t, i, depth > 0);
        // Nothing was consumed, so step one character or the loop would not end. This happens at
        // the colon of {"a": 1}, after the quoted key has been taken.
        if (end == i) {
            ++i;
            continue;
        }
        // A key inside a flow mapping.
        if (depth > 0 && end < t.size() && t[end] == u':') {
            // In {port: 80} the word port becomes an attribute and i moves past the colon, so that
            // 80 is read next as a scalar of its own.
            spans.append({i, end - i, CodeToken::attr});
            i = end + 1;
            continue;
        }
        yamlScalar(t, i, end, spans);
        i = end;
    }
    return 0;
}

CodeLine highlightYaml(const QString &t, int startState)
{
    CodeLine out;
    int indent = 0;
    while (indent < t.size() && t[indent] == u' ') ++indent;
    // A positive state is the column of the block's parent plus 1. With state 3 the parent is at
    // column 2: a line indented by 4 is content, while one indented by 2 ends the block and is
    // parsed below as ordinary YAML.
    if (startState > 0) {
        // Inside a block scalar: blank lines and deeper lines belong to it.
        const int parentIndent = startState - 1;
        if (indent == t.size()) {
            // A blank line must hand the state on; otherwise the rest of the block after it would
            // be coloured as keys and values.
            out.endState = startState;
            return out;
        }
        if (indent > parentIndent) {
            out.spans.append({indent, int(t.size()) - indent, CodeToken::string});
            out.endState = startState;
            return out;
        }
    }
    int i = indent;
    if (i >= t.size()) return out;
    if (t[i] == u'#') {
        out.spans.append({i, int(t.size()) - i, CodeToken::comment});
        return out;
    }
    // A document marker counts only at column 0 and followed by a blank or the end, so ---- or
    // ---a is not taken for one.
    if (indent == 0 && (t.startsWith(QLatin1String("---")) || t.startsWith(QLatin1String("...")))
        && (t.size() == 3 || t[3].isSpace())) {
        out.spans.append({0, 3, CodeToken::symbol});
        i = 3;
    }
    int nodeIndent = indent;
    // Takes nested list markers such as "- - a" one by one. nodeIndent follows the last dash, so
    // the content of "- |" is measured from that dash and not from the line's start.
    while (i < t.size() && t[i] == u'-' && (i + 1 == t.size() || t[i + 1] == u' ')) {
        out.spans.append({i, 1, CodeToken::symbol});
        nodeIndent = i;
        i += 1;
        while (i < t.size() && t[i] == u' ') ++i;
    }
    if (i >= t.size()) return out;
    // A key: quoted or plain, followed by ":" and a blank or the end.
    int keyEnd = -1;
    if (t[i] == u'"' || t[i] == u'\'') {
        const int end = codeQuoteEnd(t, i, t[i] == u'\'');
        int j = end;
        while (j < t.size() && t[j] == u' ') ++j;
        // Quoted text is a key only if a colon follows. Otherwise keyEnd stays -1 and yamlValue
        // scans the same text again as a string.
        if (j < t.size() && t[j] == u':' && (j + 1 == t.size() || t[j + 1].isSpace())) keyEnd = end;
    } else if (t[i] != u'[' && t[i] != u'{' && t[i] != u'#') {
        for (int j = i; j < t.size(); ++j) {
            if (t[j] == u'#' && j > i && t[j - 1].isSpace()) break;
            if (t[j] == u':' && (j + 1 == t.size() || t[j + 1].isSpace())) {
                keyEnd = j;
                break;
            }
        }
    }
    if (keyEnd > i) {
        int end = keyEnd;
        while (end > i && t[end - 1].isSpace()) --end;
        out.spans.append({i, end - i, CodeToken::attr});
        // For "- run: |" the block's parent is the key at column 2, not the dash at 0, so its
        // content has to be indented by at least 3.
        nodeIndent = i;
        // For a quoted key keyEnd is the index after the closing quote, and blanks may stand
        // before the colon, so the colon is looked up from there.
        i = int(t.indexOf(u':', keyEnd)) + 1;
    }
    out.endState = yamlValue(t, i, nodeIndent, out.spans);
    return out;
}

bool isJsKeyword(const QString &w)
{
    // Built on the first call and kept, because the lookup runs for every word of a line that is
    // not a member name.
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char *k : {"break", "case", "catch", "class", "const", "continue", "debugger", "default", "delete",
                              "do", "else", "export", "extends", "finally", "for", "function", "if", "import", "in",
                              "instanceof", "let", "new", "of", "return", "static", "super", "switch", "throw", "try",
                              "typeof", "var", "void", "while", "with", "yield", "async", "await"})
            s.insert(QString::fromLatin1(k));
        return s;
    }();
    return words.contains(w);
}

bool isJsLiteral(const QString &w)
{
    static const QSet<QString> words{QStringLiteral("true"),      QStringLiteral("false"), QStringLiteral("null"),
                                     QStringLiteral("undefined"), QStringLiteral("NaN"),   QStringLiteral("Infinity"),
                                     QStringLiteral("this")};
    return words.contains(w);
}

bool isJsBuiltIn(const QString &w)
{
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char *k : {"console", "Object", "Array", "JSON", "Math", "String", "Number", "Boolean", "Promise",
                              "Date", "RegExp", "Map", "Set", "Error", "parseInt", "parseFloat", "globalThis",
                              "Symbol", "BigInt"})
            s.insert(QString::fromLatin1(k));
        return s;
    }();
    return words.contains(w);
}

// What may stay open at the end of a JavaScript line. Both values are non-zero, so 0 means
// ordinary code.
enum JsState { kJsComment = 1, kJsTemplate = 2 };

CodeLine highlightJs(const QString &t, int startState)
{
    CodeLine out;
    int i = 0;
    const int n = int(t.size());
    if (startState & kJsComment) {
        const int end = int(t.indexOf(QLatin1String("*/")));
        if (end < 0) {
            if (n) out.spans.append({0, n, CodeToken::comment});
            // The line lies wholly inside the comment and passes the state on. An empty line does
            // the same without adding a span.
            out.endState = kJsComment;
            return out;
        }
        out.spans.append({0, end + 2, CodeToken::comment});
        i = end + 2;
    } else if (startState & kJsTemplate) {
        int j = 0;
        for (; j < n; ++j) {
            // An escaped backtick does not close the template. The scan looks for nothing else, so
            // ${...} is coloured as part of the string.
            if (t[j] == u'\\') ++j;
            else if (t[j] == u'`') break;
        }
        // Tests >= because a backslash at the end of the line moves j to n + 1.
        if (j >= n) {
            if (n) out.spans.append({0, n, CodeToken::string});
            out.endState = kJsTemplate;
            return out;
        }
        out.spans.append({0, j + 1, CodeToken::string});
        i = j + 1;
    }
    while (i < n) {
        const QChar c = t[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && t[i + 1] == u'/') {
            out.spans.append({i, n - i, CodeToken::comment});
            break;
        }
        if (c == u'/' && i + 1 < n && t[i + 1] == u'*') {
            const int end = int(t.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0) {
                out.spans.append({i, n - i, CodeToken::comment});
                out.endState = kJsComment;
                break;
            }
            out.spans.append({i, end + 2 - i, CodeToken::comment});
            i = end + 2;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            // A quote left open colours the rest of this line but sets no state, so the next line
            // starts as ordinary code.
            const int end = codeQuoteEnd(t, i);
            out.spans.append({i, end - i, CodeToken::string});
            i = end;
            continue;
        }
        if (c == u'`') {
            int j = i + 1;
            for (; j < n; ++j) {
                if (t[j] == u'\\') ++j;
                else if (t[j] == u'`') break;
            }
            if (j >= n) {
                out.spans.append({i, n - i, CodeToken::string});
                out.endState = kJsTemplate;
                break;
            }
            out.spans.append({i, j + 1 - i, CodeToken::string});
            i = j + 1;
            continue;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < n && t[i + 1].isDigit())) {
            // Letters are taken along so that 0xFF, 1_000 and 10n each form one span; the digits
            // are not checked for validity.
            int j = i + 1;
            while (j < n && (t[j].isLetterOrNumber() || t[j] == u'.' || t[j] == u'_')) ++j;
            out.spans.append({i, j - i, CodeToken::number});
            i = j;
            continue;
        }
        if (isCodeWordStart(c)) {
            int j = i + 1;
            while (j < n && isCodeWordChar(t[j])) ++j;
            const QString word = t.mid(i, j - i);
            int k = j;
            while (k < n && t[k] == u' ') ++k;
            // After a dot a word is a property name, so default in obj.default is not coloured as
            // a keyword. It can still count as a call when a bracket follows.
            const bool member = i > 0 && t[i - 1] == u'.';
            // The order matters: "if (" must match as a keyword before the test for a following
            // bracket, which would otherwise colour it as a call.
            if (!member && isJsKeyword(word)) out.spans.append({i, j - i, CodeToken::keyword});
            else if (!member && isJsLiteral(word)) out.spans.append({i, j - i, CodeToken::literal});
            else if (!member && isJsBuiltIn(word)) out.spans.append({i, j - i, CodeToken::builtIn});
            else if (k < n && t[k] == u'(') out.spans.append({i, j - i, CodeToken::symbol});
            i = j;
            continue;
        }
        ++i;
    }
    return out;
}

// Takes no start state because a JSON string cannot run over a line's end, so each line can be
// coloured by itself.
CodeLine highlightJson(const QString &t)
{
    CodeLine out;
    const int n = int(t.size());
    int i = 0;
    while (i < n) {
        const QChar c = t[i];
        if (c == u'"') {
            const int end = codeQuoteEnd(t, i);
            int k = end;
            while (k < n && t[k].isSpace()) ++k;
            // Keys and string values look alike; the next non-blank character decides. In "a": "b"
            // the first is followed by a colon and becomes an attribute, the second a string.
            out.spans.append({i, end - i, k < n && t[k] == u':' ? CodeToken::attr : CodeToken::string});
            i = end;
            continue;
        }
        if (c.isDigit() || c == u'-') {
            int j = i + 1;
            while (j < n && (t[j].isDigit() || t[j] == u'.' || t[j] == u'e' || t[j] == u'E' || t[j] == u'+'
                             || t[j] == u'-'))
                ++j;
            out.spans.append({i, j - i, CodeToken::number});
            i = j;
            continue;
        }
        if (c.isLetter()) {
            int j = i + 1;
            while (j < n && t[j].isLetter()) ++j;
            const QStringView w = QStringView(t).mid(i, j - i);
            if (w == u"true" || w == u"false" || w == u"null") out.spans.append({i, j - i, CodeToken::literal});
            i = j;
            continue;
        }
        ++i;
    }
    return out;
}

} // namespace

// startState is the endState of the line before, or 0 for the first line. Its meaning belongs to
// the language, so a state must not be carried from one grammar to another.
CodeLine highlightCodeLine(CodeLanguage language, const QString &text, int startState)
{
    switch (language) {
    case CodeLanguage::yaml: return highlightYaml(text, startState);
    case CodeLanguage::javaScript: return highlightJs(text, startState);
    case CodeLanguage::json: return highlightJson(text);
    }
    return {};
}

// --- Highlighter ---------------------------------------------------------------

CodeHighlighter::CodeHighlighter(CodeLanguage language, QTextDocument *document)
    : QSyntaxHighlighter(document), m_language(language)
{
    auto make = [this](CodeToken token, QRgb rgb, bool italic = false) {
        QTextCharFormat f;
        f.setForeground(QColor::fromRgba(rgb));
        if (italic) f.setFontItalic(true);
        // highlightBlock indexes this table with the token's value, so a new token that a grammar
        // emits needs an entry here.
        m_formats[int(token)] = f;
    };
    make(CodeToken::comment, codetheme::kComment, true);
    make(CodeToken::keyword, codetheme::kKeyword);
    make(CodeToken::string, codetheme::kString);
    make(CodeToken::number, codetheme::kNumber);
    make(CodeToken::attr, codetheme::kName);
    make(CodeToken::literal, codetheme::kLiteral);
    make(CodeToken::symbol, codetheme::kSymbol);
    make(CodeToken::builtIn, codetheme::kBuiltIn);
    make(CodeToken::name, codetheme::kName);
}

void CodeHighlighter::highlightUpTo(int blockNumber)
{
    // The limit only rises here, so painting the same lines again costs nothing.
    if (!document() || blockNumber <= m_limit) return;
    const int from = m_limit + 1;
    // Has to be raised before the re-highlight: highlightBlock compares each block with it and
    // would turn all of them away.
    m_limit = blockNumber;
    const QTextBlock block = document()->findBlockByNumber(from);
    // The blocks after `from` are not highlighted yet (their state is -1),
    // so the re-highlight runs on through all of them and stops at the
    // first block past the limit, whose state it leaves alone.
    if (block.isValid()) rehighlightBlock(block);
}

void CodeHighlighter::highlightBlock(const QString &text)
{
    const int number = currentBlock().blockNumber();
    // An edit that added or removed lines inside the highlighted part moves
    // its end along; the first block an edit re-highlights is where it began.
    const int count = document()->blockCount();
    if (count != m_blockCount) {
        if (number <= m_limit) m_limit = std::max(m_limit + count - m_blockCount, number);
        m_blockCount = count;
    }
    // Past the limit: left for when the block is shown. Its state stays as
    // it is, so a re-highlight running down the text stops here.
    if (number > m_limit) return;
    ++m_count;
    const int previous = previousBlockState();
    // Qt reports -1 for the block before the first one and for blocks without a state; the
    // grammars expect 0 there.
    const CodeLine line = highlightCodeLine(m_language, text, previous < 0 ? 0 : previous);
    for (const CodeSpan &span : line.spans) setFormat(span.start, span.length, m_formats[int(span.token)]);
    setCurrentBlockState(line.endState);
}

// --- Find ------------------------------------------------------------------------

namespace {
// Enough to step through; a search that finds more stops counting.
constexpr int kMaxFindMatches = 100000;
} // namespace

FindController::FindController(CodeEditor *editor) : QObject(editor), m_editor(editor)
{
    connect(editor->document(), &QTextDocument::contentsChanged, this, [this] {
        // Searching without selecting keeps the matches in step with the text while leaving the
        // cursor where the user is typing.
        if (m_value) search(false);
    });
}

QString FindController::resultText(const QString &noneText) const
{
    if (!m_value || !m_value->result) return noneText;
    // The index counts from 0 and is shown from 1: index 2 of 12 matches reads 3/12.
    return QString::number(m_value->result->index + 1) + u'/' + QString::number(m_value->result->matches.size());
}

void FindController::findMode()
{
    // An open panel keeps its case and regex options. After close they start at their defaults,
    // while the query itself is kept, so the search below runs with it at once.
    if (!m_value) m_value = Value{};
    search(true);
    Q_EMIT changed();
    Q_EMIT focusRequested();
}

void FindController::close()
{
    if (!m_value) return;
    m_value.reset();
    Q_EMIT changed();
    m_editor->setFocus();
}

void FindController::setQuery(const QString &query)
{
    if (query == m_query) return;
    m_query = query;
    // The query is stored even while the panel is closed, and findMode searches for it when it
    // opens.
    if (!m_value) return;
    search(true);
    Q_EMIT changed();
}

void FindController::toggleCaseSensitive()
{
    if (!m_value) return;
    m_value->caseSensitive = !m_value->caseSensitive;
    search(true);
    Q_EMIT changed();
}

void FindController::toggleRegex()
{
    if (!m_value) return;
    m_value->regex = !m_value->regex;
    search(true);
    Q_EMIT changed();
}

void FindController::nextMatch()
{
    if (!m_value || !m_value->result) return;
    Result &r = *m_value->result;
    // search stores a result only when it has at least one match, so the divisor is not zero.
    // After the last match the index returns to 0.
    r.index = (r.index + 1) % int(r.matches.size());
    selectCurrent();
    Q_EMIT changed();
}

void FindController::previousMatch()
{
    if (!m_value || !m_value->result) return;
    Result &r = *m_value->result;
    // Adding the size minus 1 steps back without going negative: from index 0 of 5 it gives 4.
    r.index = (r.index + int(r.matches.size()) - 1) % int(r.matches.size());
    selectCurrent();
    Q_EMIT changed();
}

// The caller must have checked m_value, which is used here untested. On an empty query, a pattern
// that does not compile or no match, it leaves the result unset, and resultText then shows the
// "none" text.
void FindController::search(bool select)
{
    // Read before the reset below; a search after an edit uses it to stay at the same place in the
    // list.
    const int oldIndex = m_value->result ? m_value->result->index : 0;
    m_value->result.reset();
    if (m_query.isEmpty()) return;
    const QString text = m_editor->toPlainText();
    Result r;
    if (m_value->regex) {
        QRegularExpression re(m_query, m_value->caseSensitive ? QRegularExpression::NoPatternOption
                                                              : QRegularExpression::CaseInsensitiveOption);
        // A pattern is often incomplete while it is being typed, such as a lone bracket; it counts
        // as no result.
        if (!re.isValid()) return;
        auto it = re.globalMatch(text);
        while (it.hasNext() && r.matches.size() < kMaxFindMatches) {
            const QRegularExpressionMatch m = it.next();
            // A pattern like a* also matches the empty string between characters. Such matches
            // would select nothing, so they are dropped.
            if (m.capturedLength() > 0) r.matches.append({int(m.capturedStart()), int(m.capturedLength())});
        }
    } else {
        const Qt::CaseSensitivity cs = m_value->caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        qsizetype from = 0;
        while (r.matches.size() < kMaxFindMatches) {
            const qsizetype at = text.indexOf(m_query, from, cs);
            if (at < 0) break;
            r.matches.append({int(at), int(m_query.size())});
            // Continues after the match, so matches do not overlap: aa in aaaa is found at 0 and
            // 2.
            from = at + m_query.size();
        }
    }
    if (r.matches.isEmpty()) return;
    if (select) {
        // The first match from where the cursor stands, else the first.
        const int at = m_editor->textCursor().selectionStart();
        r.index = 0;
        for (int k = 0; k < r.matches.size(); ++k) {
            if (r.matches[k].first >= at) {
                r.index = k;
                break;
            }
        }
    } else {
        // An edit may have removed matches: index 7 with 5 left becomes 4.
        r.index = std::min(oldIndex, int(r.matches.size()) - 1);
    }
    m_value->result = r;
    if (select) selectCurrent();
}

void FindController::selectCurrent()
{
    if (!m_value || !m_value->result) return;
    // Offsets in toPlainText equal positions in the document, as each line break takes one
    // character in both.
    const auto [pos, len] = m_value->result->matches[m_value->result->index];
    QTextCursor c(m_editor->document());
    c.setPosition(pos);
    c.setPosition(pos + len, QTextCursor::KeepAnchor);
    // Moving the cursor makes the editor open a fold that hides the match, through
    // unfoldAroundCursor.
    m_editor->setTextCursor(c);
}

// --- Find panel -----------------------------------------------------------------

namespace {

// The outlined box of the search field.
class FindField : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto &colors = Theme::colors(this);
        // The focus sits on the line edit or a toggle inside, so the box asks whether it contains
        // the focused widget. FindPanel's event filter repaints it when the input's focus changes.
        const bool focused = isAncestorOf(QApplication::focusWidget());
        p.setPen(QPen(focused ? colors.primary : colors.outline, focused ? 2 : 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
};

} // namespace

FindToggle::FindToggle(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab but not focused by a click, so the text input keeps the focus when an
    // option is switched with the mouse.
    setFocusPolicy(Qt::TabFocus);
}

QSize FindToggle::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 16, 28};
}

void FindToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &colors = Theme::colors(this);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colors.secondaryContainer);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    if (hasFocus()) {
        p.setPen(QPen(colors.primary, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    p.setPen(isChecked() ? colors.onSecondaryContainer : colors.onSurfaceVariant);
    p.drawText(rect(), Qt::AlignCenter, text());
}

FindPanel::FindPanel(FindController *controller, bool narrow, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_narrow(narrow)
{
    m_field = new FindField(this);
    m_input = new QLineEdit(m_field);
    m_input->setFrame(false);
    m_input->setObjectName(QStringLiteral("FindInput"));
    QPalette inputPalette = m_input->palette();
    inputPalette.setColor(QPalette::Base, Qt::transparent);
    m_input->setPalette(inputPalette);
    // Lets eventFilter see Enter, Escape and focus changes before the input handles them.
    m_input->installEventFilter(this);
    m_case = new FindToggle(QStringLiteral("Aa"), m_field);
    m_regex = new FindToggle(QStringLiteral(".*"), m_field);
    auto *fieldRow = new QHBoxLayout(m_field);
    fieldRow->setContentsMargins(12, 4, 6, 4);
    fieldRow->setSpacing(2);
    fieldRow->addWidget(m_input, 1);
    fieldRow->addWidget(m_case);
    fieldRow->addWidget(m_regex);
    m_field->setMaximumWidth(360);
    m_field->setMinimumHeight(44);

    m_result = new QLabel(this);
    m_result->setTextFormat(Qt::PlainText);
    m_previous = new IconButton(IconGlyph::arrowUpward, this);
    m_next = new IconButton(IconGlyph::arrowDownward, this);
    m_close = new IconButton(IconGlyph::close, this);
    m_close->setTonal(true);

    connect(m_input, &QLineEdit::textChanged, controller, &FindController::setQuery);
    // Uses clicked rather than toggled: refresh calls setChecked, which emits toggled but not
    // clicked, so showing the state does not flip it again.
    connect(m_case, &QAbstractButton::clicked, controller,
            &FindController::toggleCaseSensitive);
    connect(m_regex, &QAbstractButton::clicked, controller,
            &FindController::toggleRegex);
    connect(m_previous, &QAbstractButton::clicked, controller, &FindController::previousMatch);
    connect(m_next, &QAbstractButton::clicked, controller, &FindController::nextMatch);
    connect(m_close, &QAbstractButton::clicked, controller, &FindController::close);
    connect(controller, &FindController::changed, this, &FindPanel::refresh);
    connect(controller, &FindController::focusRequested, this, [this] {
        m_input->setFocus();
        m_input->selectAll();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    relayout();
    refresh();
}

QSize FindPanel::sizeHint() const
{
    return {QWIDGETSIZE_MAX, m_controller->isOpen() ? panelHeight() : 0};
}

void FindPanel::setNarrow(bool narrow)
{
    if (narrow == m_narrow) return;
    m_narrow = narrow;
    relayout();
    refresh();
}

void FindPanel::relayout()
{
    // A widget holds one layout at a time, so the old one has to go before another is installed.
    // Deleting it leaves the widgets themselves alive, ready for the new arrangement.
    delete layout();
    if (m_narrow) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 4, 8, 4);
        column->setSpacing(4);
        auto *row = new QHBoxLayout;
        row->addWidget(m_result);
        row->addStretch(1);
        row->addWidget(m_previous);
        row->addWidget(m_next);
        row->addWidget(m_close);
        column->addLayout(row);
        column->addWidget(m_field);
    } else {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 4, 8, 4);
        row->setSpacing(8);
        row->addWidget(m_field, 1);
        row->addWidget(m_result);
        row->addStretch(0);
        row->addWidget(m_previous);
        row->addWidget(m_next);
        row->addWidget(m_close);
    }
}

void FindPanel::refresh()
{
    const auto &value = m_controller->value();
    setVisible(value.has_value());
    // The height is fixed, so it must be set at each change between open and closed as well as
    // when the narrow form changes it.
    setFixedHeight(value ? panelHeight() : 0);
    const bool hasResult = value && value->result;
    m_previous->setEnabled(hasResult);
    m_next->setEnabled(hasResult);
    auto &loc = appLocalizations();
    m_result->setText(m_controller->resultText(loc.none()));
    m_case->setChecked(value && value->caseSensitive);
    m_regex->setChecked(value && value->regex);
    m_input->setAccessibleName(loc.search());
    m_input->setPlaceholderText(loc.search());
    m_case->setAccessibleName(QStringLiteral("Aa"));
    m_regex->setAccessibleName(QStringLiteral(".*"));
    m_previous->setAccessibleName(loc.search() + QStringLiteral(" ↑"));
    m_next->setAccessibleName(loc.search() + QStringLiteral(" ↓"));
    m_close->setAccessibleName(loc.cancel());
    updateGeometry();
}

bool FindPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const auto &value = m_controller->value();
            if (value && value->result) {
                m_controller->nextMatch();
                // Keeps the focus in the input, so that pressing Enter again steps to the next
                // match.
                m_input->setFocus();
            }
            // Enter is consumed even when nothing was found, so it does not travel on to another
            // widget.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            m_controller->close();
            return true;
        }
    }
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_field->update();
    return QWidget::eventFilter(watched, event);
}

void FindPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::colors(this).surface);
}

void FindPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

// --- Selection toolbar ---------------------------------------------------------------

SelectionToolbar::SelectionToolbar(CodeEditor *editor, QPoint anchor)
    : QWidget(editor->viewport()), m_editor(editor), m_anchor(anchor)
{
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(0);
    connect(editor, &QPlainTextEdit::selectionChanged, this, &SelectionToolbar::rebuild);
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, &SelectionToolbar::rebuild);
    rebuild();
    show();
    raise();
}

QStringList SelectionToolbar::entries() const
{
    QStringList out;
    for (MaterialButton *b : m_buttons) out << b->objectName();
    return out;
}

void SelectionToolbar::rebuild()
{
    // After the first build, a selection that became empty ends the toolbar;
    // one opened with nothing selected stays until the selection changes.
    if (!m_justOpened && !m_editor->hasSelection()) {
        // The toolbar is dropped by its editor, which also clears its pointer to it, so nothing
        // here may be touched afterwards.
        m_editor->hideSelectionToolbar();
        return;
    }
    m_justOpened = false;
    qDeleteAll(m_buttons);
    m_buttons.clear();
    auto &loc = appLocalizations();
    const bool selected = m_editor->hasSelection();
    QPointer<CodeEditor> editor = m_editor;
    auto add = [&](const char *name, const QString &label, std::function<void(CodeEditor *)> run) {
        auto *b = new MaterialButton(label, MaterialButton::Kind::text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(label);
        connect(b, &QAbstractButton::clicked, this, [editor, run] {
            if (!editor) return;
            run(editor);
            editor->hideSelectionToolbar();
        });
        layout()->addWidget(b);
        m_buttons.append(b);
    };
    if (selected) add("copy", loc.copy(), [](CodeEditor *e) { e->copy(); });
    // Paste is the one entry that needs no selection, so a toolbar opened on an empty selection
    // still has something to offer.
    add("paste", loc.paste(), [](CodeEditor *e) { e->paste(); });
    if (selected) add("cut", loc.cut(), [](CodeEditor *e) { e->cut(); });
    if (selected && !m_editor->isAllSelected()) add("selectAll", loc.selectAll(), [](CodeEditor *e) { e->selectAll(); });

    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::colors(this).surfaceContainerHigh);
    setPalette(pal);
    adjustSize();
    // Above the anchor when there is room, else below; inside the viewport.
    const QRect area = m_editor->viewport()->rect();
    // std::clamp needs its upper bound to be no lower than the lower one. A toolbar 300 wide in a
    // viewport of 200 would give -100, so max makes it 0 and the toolbar starts at the left edge.
    int x = std::clamp(m_anchor.x() - width() / 2, 0, std::max(0, area.width() - width()));
    // With the anchor at 20 and a height of 36 this gives -24, which does not fit, so the toolbar
    // goes to 36, below the anchor.
    int y = m_anchor.y() - height() - 8;
    if (y < 0) y = m_anchor.y() + 16;
    move(x, std::clamp(y, 0, std::max(0, area.height() - height())));
}

// --- Editor -------------------------------------------------------------------------

class CodeGutter : public QWidget {
public:
    explicit CodeGutter(CodeEditor *editor) : QWidget(editor), m_editor(editor) {}
    QSize sizeHint() const override { return {m_editor->gutterWidth(), 0}; }

protected:
    // Hands the drawing to the editor, since the block geometry it needs is protected in
    // QPlainTextEdit and not reachable from here.
    void paintEvent(QPaintEvent *event) override { m_editor->paintGutter(event); }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) m_editor->gutterClicked(event->position().toPoint());
        // Accepting the press keeps it from being passed up to the editor, the gutter's parent.
        event->accept();
    }

private:
    CodeEditor *m_editor;
};

CodeEditor::CodeEditor(const QList<CodeLanguage> &languages, QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(false);
    // Without a language there is neither colouring nor folding: foldRegions and highlightVisible
    // then return at once.
    if (!languages.isEmpty()) {
        m_language = languages.first();
        m_highlighter = new CodeHighlighter(languages.first(), document());
    }
    m_find = new FindController(this);
    m_gutter = new CodeGutter(this);
    // An edit can end or move a folded region; the cursor never stays on a
    // hidden line (a find match or an arrow key opens the region).
    connect(document(), &QTextDocument::contentsChanged, this, [this] { applyFolds(); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { unfoldAroundCursor(); });
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateGutterWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        // On a scroll the gutter's pixels are moved by the same amount as the text; otherwise just
        // the rows that changed are repainted.
        if (dy) m_gutter->scroll(0, dy);
        else m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    });
    connect(&Theme::instance(), &Theme::changed, this, [this] { applyStyle(); });
    applyStyle();
}

CodeEditor::~CodeEditor() = default;

int CodeEditor::gutterWidth() const
{
    int digits = 1;
    // Counts the digits of the last line number: 100 goes to 10 and then 1, giving 3. Room for at
    // least two is kept below, so the text does not shift when a tenth line is added.
    for (int max = std::max(1, blockCount()); max >= 10; max /= 10) ++digits;
    return 12 + fontMetrics().horizontalAdvance(u'9') * std::max(digits, 2) + 4 + kFoldColumn;
}

QRect CodeEditor::foldColumn() const
{
    return {m_gutter->width() - kFoldColumn, 0, kFoldColumn, m_gutter->height()};
}

QRect CodeEditor::foldIndicatorRect(int line) const
{
    const QTextBlock block = document()->findBlockByNumber(line);
    // Lines hidden in a fold have no indicator and yield an empty rectangle.
    if (!block.isValid() || !block.isVisible()) return {};
    const int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int side = 16;
    const QRect column = foldColumn();
    return {column.left() + (column.width() - side) / 2, top + (fontMetrics().height() - side) / 2, side, side};
}

QList<FoldRange> CodeEditor::foldRegions() const
{
    if (!m_language) return {};
    // Painting the gutter asks for the regions each time, so they are worked out once per document
    // revision and then reused.
    if (m_regionsRevision != document()->revision()) {
        QStringList lines;
        lines.reserve(blockCount());
        for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next()) lines.append(b.text());
        m_regions = foldRanges(*m_language, lines);
        m_regionsRevision = document()->revision();
    }
    return m_regions;
}

namespace {

std::optional<FoldRange> regionStartingAt(const QList<FoldRange> &regions, int line)
{
    // A binary search, which relies on the regions being sorted by their start line; foldAtCursor
    // relies on the same order.
    auto it = std::lower_bound(regions.begin(), regions.end(), line,
                               [](const FoldRange &r, int l) { return r.start < l; });
    if (it != regions.end() && it->start == line) return *it;
    return std::nullopt;
}

} // namespace

bool CodeEditor::isFolded(int line) const
{
    // Folds are stored as cursors because Qt moves a cursor along with edits: a line inserted
    // above shifts the fold's line number without any work here.
    for (const QTextCursor &c : m_folded)
        if (c.blockNumber() == line) return true;
    return false;
}

bool CodeEditor::setFolded(int line, bool folded)
{
    // False means that no region starts at the line. Asking for the state it already has returns
    // true and changes nothing.
    if (!regionStartingAt(foldRegions(), line)) return false;
    if (folded == isFolded(line)) return true;
    if (folded) {
        QTextCursor mark(document()->findBlockByNumber(line));
        m_folded.append(mark);
        // The cursor goes to the folded line rather than stay hidden.
        const int cursorLine = textCursor().blockNumber();
        const auto region = regionStartingAt(foldRegions(), line);
        // The header line itself stays visible, so only a cursor below it, up to and including the
        // region's end, has to move. This comes before applyFolds hides those lines.
        if (cursorLine > line && cursorLine <= region->end) {
            QTextCursor c(document()->findBlockByNumber(line));
            c.movePosition(QTextCursor::EndOfBlock);
            setTextCursor(c);
        }
    } else {
        m_folded.erase(std::remove_if(m_folded.begin(), m_folded.end(),
                                      [line](const QTextCursor &c) { return c.blockNumber() == line; }),
                       m_folded.end());
    }
    applyFolds();
    return true;
}

bool CodeEditor::foldAtCursor()
{
    const int line = textCursor().blockNumber();
    std::optional<FoldRange> inner;
    for (const FoldRange &r : foldRegions()) {
        if (r.start > line) break;
        // The regions come in order of their start, so the last one that fits is the innermost.
        // Skipping folded ones lets repeated presses work outwards: with 0-20 and 3-9 and the
        // cursor on 5, the first press folds 3 and the next folds 0.
        if (r.end >= line && !isFolded(r.start)) inner = r;
    }
    return inner && setFolded(inner->start, true);
}

bool CodeEditor::unfoldAtCursor()
{
    const int line = textCursor().blockNumber();
    // Works from the folded header line alone; a cursor inside a fold is dealt with by
    // unfoldAroundCursor.
    return isFolded(line) && setFolded(line, false);
}

void CodeEditor::applyFolds()
{
    // Leaves early for the common edit with nothing folded. m_anyHidden is tested too, because
    // lines may still have to be shown after the last fold was removed.
    if (m_applyingFolds || (m_folded.isEmpty() && !m_anyHidden)) return;
    const QList<FoldRange> regions = foldRegions();
    QList<QTextCursor> kept;
    QList<FoldRange> folded;
    for (const QTextCursor &c : m_folded) {
        const int line = c.blockNumber();
        const auto region = regionStartingAt(regions, line);
        // An edit can leave the header without a region; its mark is dropped and its lines are
        // shown again.
        if (!region) continue;
        bool seen = false;
        for (const FoldRange &f : folded) seen = seen || f.start == line;
        // Two marks can end up on one line when an edit joins their lines; one is enough.
        if (seen) continue;
        kept.append(c);
        folded.append(*region);
    }
    m_folded = kept;
    QList<bool> hidden(blockCount(), false);
    for (const FoldRange &r : folded)
        for (int l = r.start + 1; l <= r.end && l < hidden.size(); ++l) hidden[l] = true;
    int from = -1;
    int to = -1;
    m_anyHidden = false;
    for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next()) {
        const bool hide = hidden.value(b.blockNumber());
        m_anyHidden = m_anyHidden || hide;
        // Skips blocks that are already as they should be, so from and to span just the stretch
        // that changed.
        if (b.isVisible() != hide) continue;
        b.setVisible(!hide);
        if (from < 0) from = b.position();
        to = b.position() + b.length();
    }
    // Nothing changed, so no layout pass is needed. Ordinary typing with folds in place usually
    // ends here.
    if (from < 0) return;
    // One layout pass over the changed lines (it reports a change of the
    // document, which must not come back here).
    m_applyingFolds = true;
    document()->markContentsDirty(from, to - from);
    m_applyingFolds = false;
    viewport()->update();
    m_gutter->update();
    // Hiding or showing lines moves everything below them, which can push the cursor out of view.
    ensureCursorVisible();
}

void CodeEditor::unfoldAroundCursor()
{
    if (!m_anyHidden) return;
    const QTextBlock block = textCursor().block();
    if (block.isVisible()) return;
    const int line = block.blockNumber();
    const QList<FoldRange> regions = foldRegions();
    m_folded.erase(std::remove_if(m_folded.begin(), m_folded.end(),
                                  [&regions, line](const QTextCursor &c) {
                                      const auto r = regionStartingAt(regions, c.blockNumber());
                                      // Removes each fold that covers the line, so nested folds
                                      // open together. A fold that starts on the line itself
                                      // stays, because its header is visible.
                                      return r && r->start < line && line <= r->end;
                                  }),
                   m_folded.end());
    applyFolds();
}

void CodeEditor::gutterClicked(QPoint pos)
{
    if (!foldColumn().contains(pos)) return;
    // The gutter and the viewport share the same top, so the y position can be used as it is; x =
    // 0 picks the start of the line.
    const QTextBlock block = cursorForPosition(QPoint(0, pos.y())).block();
    if (!block.isValid()) return;
    const int line = block.blockNumber();
    setFolded(line, !isFolded(line));
}

void CodeEditor::keyPressEvent(QKeyEvent *event)
{
    // Other modifiers, such as the keypad flag, are masked out so that they do not spoil the
    // comparison below.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        const int key = event->key();
        // With Shift held, a layout may report a brace instead of a bracket, so both are accepted.
        if (key == Qt::Key_BracketLeft || key == Qt::Key_BraceLeft) {
            foldAtCursor();
            event->accept();
            return;
        }
        if (key == Qt::Key_BracketRight || key == Qt::Key_BraceRight) {
            unfoldAtCursor();
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CodeEditor::updateGutterWidth()
{
    // Makes room on the left of the text; the gutter is a child widget that resizeEvent lays over
    // this margin.
    setViewportMargins(gutterWidth(), 0, 0, 0);
}

void CodeEditor::applyStyle()
{
    QFont font(QStringLiteral("JetBrainsMono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // Qt needs a pixel size above 0, so a very small text scale is held at 1.
    font.setPixelSize(std::max(1, int(std::lround(ap(Theme::of(this).text.bodyLarge.size)))));
    setFont(font);
    m_gutter->setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor::fromRgba(codetheme::kBackground));
    pal.setColor(QPalette::Text, QColor::fromRgba(codetheme::kText));
    setPalette(pal);
    setTabStopDistance(fontMetrics().horizontalAdvance(u' ') * 2);
    // Comes after setFont, because the width is measured with the new font's digits.
    updateGutterWidth();
}

void CodeEditor::replaceAll(const QString &text)
{
    // A new text starts unfolded.
    m_folded.clear();
    QTextCursor c(document());
    // Groups the removal and the insertion into one undo step. Editing through a cursor also keeps
    // the undo history, which setPlainText would clear.
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.insertText(text);
    c.endEditBlock();
    QTextCursor start(document());
    setTextCursor(start);
}

bool CodeEditor::isAllSelected() const
{
    const QTextCursor c = textCursor();
    // characterCount includes the final paragraph mark, which cannot be selected: abc counts 4 and
    // a full selection ends at 3. An empty document has no selection and gives false.
    return c.hasSelection() && c.selectionStart() == 0 && c.selectionEnd() == document()->characterCount() - 1;
}

void CodeEditor::showSelectionToolbar(QPoint pos)
{
    // Removes a toolbar that is still open first, so there is at most one and m_toolbar points to
    // it.
    hideSelectionToolbar();
    m_toolbar = new SelectionToolbar(this, pos);
}

void CodeEditor::hideSelectionToolbar()
{
    if (!m_toolbar) return;
    discardWidget(m_toolbar);
    m_toolbar = nullptr;
}

void CodeEditor::highlightVisible()
{
    if (!m_highlighter) return;
    QTextBlock block = firstVisibleBlock();
    if (!block.isValid()) return;
    const QPointF offset = contentOffset();
    const int bottom = viewport()->height();
    int last = block.blockNumber();
    while (block.isValid()) {
        // Set before the test, so last also covers the first line below the viewport, or the final
        // line of a short text.
        last = block.blockNumber();
        if (blockBoundingGeometry(block).translated(offset).top() > bottom) break;
        block = block.next();
    }
    // A screen more, so a small scroll finds the text already coloured.
    m_highlighter->highlightUpTo(last + 64);
}

void CodeEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    m_gutter->setGeometry(QRect(cr.left(), cr.top(), gutterWidth(), cr.height()));
}

void CodeEditor::paintEvent(QPaintEvent *event)
{
    // Runs before the base class paints, so newly exposed lines are drawn with their colours
    // already set.
    highlightVisible();
    QPlainTextEdit::paintEvent(event);
}

void CodeEditor::contextMenuEvent(QContextMenuEvent *event)
{
    showSelectionToolbar(event->pos());
    event->accept();
}

void CodeEditor::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // The labels were made in the old language. The toolbar is closed, and the next one is built
    // with new texts.
    if (event->type() == QEvent::LanguageChange && m_toolbar) hideSelectionToolbar();
}

void CodeEditor::paintGutter(QPaintEvent *event)
{
    // Paints on the gutter, not the editor, so it may only be called from the gutter's own paint
    // event.
    QPainter p(m_gutter);
    p.fillRect(event->rect(), QColor::fromRgba(codetheme::kBackground));
    p.setPen(QColor::fromRgba(codetheme::kGutterText));
    QTextBlock block = firstVisibleBlock();
    const int current = textCursor().blockNumber();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const QRect folds = foldColumn();
    const int right = folds.left() - 4;
    const int lineHeight = fontMetrics().height();
    const QList<FoldRange> regions = foldRegions();
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && top + height >= event->rect().top()) {
            const int line = block.blockNumber();
            const bool isCurrent = line == current;
            p.setPen(QColor::fromRgba(isCurrent ? codetheme::kText : codetheme::kGutterText));
            p.drawText(0, top, right, lineHeight, Qt::AlignRight | Qt::AlignVCenter, QString::number(line + 1));
            if (regionStartingAt(regions, line))
                icons::paint(p, isFolded(line) ? IconGlyph::chevronRight : IconGlyph::expandMore,
                             QRectF(foldIndicatorRect(line)), QColor::fromRgba(codetheme::kGutterText));
        }
        top += height;
        block = block.next();
    }
}

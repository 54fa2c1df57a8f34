#pragma once
// The code editor view: a plain-text editor with a line-number gutter,
// YAML, JavaScript and JSON highlighting, a find controller with its panel,
// and the selection toolbar. Highlighting is lazy and incremental: a block
// is highlighted when it is first shown, and an edit re-highlights only the
// blocks whose state it changes, so a large text opens and types quickly.

#include <QAbstractButton>
#include <QList>
#include <QPair>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <optional>

#include "widgets/code_folding.h"

class QLabel;
class QLineEdit;
class IconButton;
class MaterialButton;

enum class CodeLanguage { yaml, javaScript, json };

// The grammar names "yaml", "javascript" and "json".
QString codeLanguageName(CodeLanguage language);

namespace codetheme {
// The token colours of the Atom One Light theme, used in light and dark.
inline constexpr QRgb kBackground = 0xFFFAFAFA;
inline constexpr QRgb kText = 0xFF383A42;
inline constexpr QRgb kComment = 0xFFA0A1A7;
inline constexpr QRgb kKeyword = 0xFFA626A4;
inline constexpr QRgb kString = 0xFF50A14F;
inline constexpr QRgb kNumber = 0xFF986801;
inline constexpr QRgb kAttr = 0xFF986801;
inline constexpr QRgb kLiteral = 0xFF0184BB;
inline constexpr QRgb kSymbol = 0xFF4078F2;
inline constexpr QRgb kBuiltIn = 0xFFC18401;
inline constexpr QRgb kName = 0xFFE45649;
inline constexpr QRgb kGutterText = 0xFF9D9D9F;
} // namespace codetheme

// The kinds of token the grammars mark.
enum class CodeToken { comment, keyword, string, number, attr, literal, symbol, builtIn, name };

// One highlighted span of a line.
struct CodeSpan {
    int start = 0;
    int length = 0;
    CodeToken token = CodeToken::string;
    bool operator==(const CodeSpan &) const = default;
};

// The spans of one line and the state the next line starts in, given the
// state this line starts in (0 at the top). Kept apart from the highlighter
// so the grammars are tested as plain functions.
struct CodeLine {
    QList<CodeSpan> spans;
    int endState = 0;
};
CodeLine highlightCodeLine(CodeLanguage language, const QString &text, int startState);

class CodeHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    CodeHighlighter(CodeLanguage language, QTextDocument *document);
    CodeLanguage language() const { return m_language; }
    // Highlights, in order, every block up to blockNumber that is not yet.
    void highlightUpTo(int blockNumber);
    int highlightedUpTo() const { return m_limit; }
    // Blocks highlighted since creation (for tests of the incremental work).
    qint64 highlightCount() const { return m_count; }

protected:
    void highlightBlock(const QString &text) override;

private:
    CodeLanguage m_language;
    int m_limit = -1;
    int m_blockCount = 0;
    qint64 m_count = 0;
    QTextCharFormat m_formats[9];
};

class CodeEditor;

// The find state of one editor: closed (no value) or open with the options
// and the result (the current match and every match).
class FindController : public QObject {
    Q_OBJECT
public:
    struct Result {
        int index = 0;
        QList<QPair<int, int>> matches; // position, length
    };
    struct Value {
        bool caseSensitive = false;
        bool regex = false;
        std::optional<Result> result;
    };

    explicit FindController(CodeEditor *editor);
    const std::optional<Value> &value() const { return m_value; }
    bool isOpen() const { return m_value.has_value(); }
    QString query() const { return m_query; }
    // "none", or "2/7" for the second of seven matches.
    QString resultText(const QString &noneText) const;

    void findMode();
    void close();
    void setQuery(const QString &query);
    void nextMatch();
    void previousMatch();
    void toggleCaseSensitive();
    void toggleRegex();

Q_SIGNALS:
    void changed();
    // Find mode was asked for: the panel takes the focus.
    void focusRequested();

private:
    void search(bool select);
    void selectCurrent();
    CodeEditor *m_editor;
    std::optional<Value> m_value;
    QString m_query;
};

// A two-state text button inside the search field: tonal while on.
class FindToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit FindToggle(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};

// The find panel: nothing while find is closed; otherwise the search field
// with its "Aa" and ".*" switches, the result and previous, next and close.
// Narrow: buttons above the field, 120 high; wide: one row, 64 high.
class FindPanel : public QWidget {
    Q_OBJECT
public:
    FindPanel(FindController *controller, bool narrow, QWidget *parent = nullptr);
    void setNarrow(bool narrow);
    bool isNarrow() const { return m_narrow; }
    int panelHeight() const { return m_narrow ? 112 + 8 : 56 + 8; }
    QSize sizeHint() const override;

    QLineEdit *input() const { return m_input; }
    QLabel *resultLabel() const { return m_result; }
    IconButton *previousButton() const { return m_previous; }
    IconButton *nextButton() const { return m_next; }
    IconButton *closeButton() const { return m_close; }
    QAbstractButton *caseButton() const { return m_case; }
    QAbstractButton *regexButton() const { return m_regex; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    void refresh();
    FindController *m_controller;
    bool m_narrow;
    QWidget *m_field;
    QLineEdit *m_input;
    QAbstractButton *m_case;
    QAbstractButton *m_regex;
    QLabel *m_result;
    IconButton *m_previous;
    IconButton *m_next;
    IconButton *m_close;
};

// The toolbar shown on a secondary click: copy and cut with a selection,
// paste always, select all while not everything is selected.
class SelectionToolbar : public QWidget {
    Q_OBJECT
public:
    SelectionToolbar(CodeEditor *editor, QPoint anchor);
    QList<MaterialButton *> buttons() const { return m_buttons; }
    QStringList entries() const;

private:
    void rebuild();
    CodeEditor *m_editor;
    QPoint m_anchor;
    bool m_justOpened = true;
    QList<MaterialButton *> m_buttons;
};

class CodeEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    // The first language of the list is the grammar; none: plain text.
    explicit CodeEditor(const QList<CodeLanguage> &languages, QWidget *parent = nullptr);
    ~CodeEditor() override;

    CodeHighlighter *highlighter() const { return m_highlighter; }
    FindController *findController() const { return m_find; }
    QWidget *gutter() const { return m_gutter; }
    int gutterWidth() const;
    // The fold indicators' column, 20 wide, right of the line numbers.
    static constexpr int kFoldColumn = 20;
    QRect foldColumn() const;
    // Where the line's fold indicator stands in the gutter (empty while the
    // line is not shown).
    QRect foldIndicatorRect(int line) const;

    // Folding, by 0-based line. The regions follow the text as it is now.
    QList<FoldRange> foldRegions() const;
    bool isFolded(int line) const;
    // Folds or unfolds the region that starts on the line; false when none
    // does.
    bool setFolded(int line, bool folded);
    // Ctrl+Shift+[ and Ctrl+Shift+]: fold the innermost open region around
    // the cursor, unfold the one folded on the cursor's line.
    bool foldAtCursor();
    bool unfoldAtCursor();

    // Replaces the whole text as one step of the undo history.
    void replaceAll(const QString &text);
    bool hasSelection() const { return textCursor().hasSelection(); }
    bool isAllSelected() const;

    // The toolbar of a secondary click at pos (viewport coordinates).
    void showSelectionToolbar(QPoint pos);
    void hideSelectionToolbar();
    SelectionToolbar *selectionToolbar() const { return m_toolbar; }

    // Highlights what the viewport shows (also before the first paint).
    void highlightVisible();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class CodeGutter;
    void paintGutter(QPaintEvent *event);
    void gutterClicked(QPoint pos);
    void updateGutterWidth();
    void applyStyle();
    // Shows and hides lines by the folded regions; drops a fold whose line
    // no longer opens a region.
    void applyFolds();
    void unfoldAroundCursor();
    CodeHighlighter *m_highlighter = nullptr;
    std::optional<CodeLanguage> m_language;
    FindController *m_find;
    QWidget *m_gutter;
    QPointer<SelectionToolbar> m_toolbar;
    int m_digits = 0;
    // Folded regions, each marked by a cursor at its first line so the mark
    // moves with edits above it.
    QList<QTextCursor> m_folded;
    bool m_anyHidden = false;
    bool m_applyingFolds = false;
    mutable int m_regionsRevision = -1;
    mutable QList<FoldRange> m_regions;
};

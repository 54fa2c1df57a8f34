#include "widgets/text_accessible.h"

#include "common/text/text_items.h"
#include "widgets/accessible.h"
#include "widgets/forwarding_accessible.h"

#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <optional>

namespace {

using textitems::Span;

// Our text boxes' interfaces by address, with their lines.
QHash<const QAccessibleInterface *, const accessible::LaidOutText *> &laidOutTexts()
{
    static QHash<const QAccessibleInterface *, const accessible::LaidOutText *> texts;
    return texts;
}

// Qt 6.4's own answers a word or sentence question about the end of a line
// edit's text by looping for good, reads the whole text for every word,
// and takes offsets it was never meant to see to the text cursor (text
// boxes) or to a loop over them (the desktop bridge's range extents). Ours
// asks Qt's only within the text, and finds items from a piece of the text
// around the offset, widened only while the item reaches past it.
class TextInterface : public accessible::ForwardingInterface,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface,
                      public accessible::LaidOutText {
public:
    TextInterface(QWidget *w, QAccessibleInterface *qtOwn) : ForwardingInterface(w, qtOwn) { laidOutTexts().insert(this, this); }
    ~TextInterface() override { laidOutTexts().remove(this); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) return qtText() ? static_cast<QAccessibleTextInterface *>(this) : nullptr;
        if (type == QAccessible::EditableTextInterface)
            return editable() ? static_cast<QAccessibleEditableTextInterface *>(this) : nullptr;
        return ForwardingInterface::interface_cast(type);
    }

    // Qt's line edit sets its value whether or not it is read-only.
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t == QAccessible::Value && !editable()) return;
        ForwardingInterface::setText(t, text);
    }

    // Reading.
    int characterCount() const override { return qtText() ? std::max(0, qtText()->characterCount()) : 0; }
    int cursorPosition() const override
    {
        return qtText() ? std::clamp(qtText()->cursorPosition(), 0, characterCount()) : 0;
    }
    int selectionCount() const override { return qtText() ? qtText()->selectionCount() : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (!qtText()) return;
        qtText()->selection(selectionIndex, startOffset, endOffset);
        const int length = characterCount();
        *startOffset = std::clamp(*startOffset, 0, length);
        *endOffset = std::clamp(*endOffset, *startOffset, length);
    }
    QString text(int startOffset, int endOffset) const override
    {
        const int length = characterCount();
        startOffset = std::clamp(startOffset, 0, length);
        endOffset = std::clamp(endOffset, 0, length);
        if (startOffset >= endOffset) return {};
        return qtText()->text(startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset, int *endOffset) const override
    {
        return answer(spanAt(offset, type), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset, int *endOffset) const override
    {
        Span before;
        if (const std::optional<int> at = place(offset)) {
            const Span here = spanAt(*at, type);
            const int start = here.isNone() ? *at : here.start;
            if (start > 0) before = spanAt(start - 1, type);
        }
        return answer(before, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset, int *endOffset) const override
    {
        Span after;
        if (const std::optional<int> at = place(offset)) {
            const Span here = spanAt(*at, type);
            const int end = here.isNone() ? *at : here.end;
            if (end < characterCount()) after = spanAt(end, type);
        }
        return answer(after, startOffset, endOffset);
    }
    QRect characterRect(int offset) const override
    {
        const std::optional<int> at = place(offset);
        if (!at || *at >= characterCount()) return {};
        return qtText()->characterRect(*at);
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const int offset = qtText() ? qtText()->offsetAtPoint(point) : -1;
        return offset >= 0 && offset <= characterCount() ? offset : -1;
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = -1;
        const std::optional<int> at = place(offset);
        if (!at) return {};
        int start = -1;
        int end = -1;
        const QString out = qtText()->attributes(*at, &start, &end);
        const int length = characterCount();
        if (start < 0 || end < start || end > length) start = end = *at;
        *startOffset = start;
        *endOffset = end;
        return out;
    }

    // The caret and the selection: moved only within the text.
    void setCursorPosition(int position) override
    {
        if (const std::optional<int> at = place(position)) qtText()->setCursorPosition(*at);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        const std::optional<int> start = place(startOffset);
        const std::optional<int> end = place(endOffset);
        if (start && end) qtText()->setSelection(selectionIndex, *start, *end);
    }
    void addSelection(int startOffset, int endOffset) override
    {
        const std::optional<int> start = place(startOffset);
        const std::optional<int> end = place(endOffset);
        if (start && end) qtText()->addSelection(*start, *end);
    }
    void removeSelection(int selectionIndex) override
    {
        if (qtText()) qtText()->removeSelection(selectionIndex);
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        const std::optional<int> start = place(startIndex);
        const std::optional<int> end = place(endIndex);
        if (start && end && *start <= *end) qtText()->scrollToSubstring(*start, *end);
    }

    // Editing, only where the user could type (see editable()).
    void deleteText(int startOffset, int endOffset) override { edit(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString &text) override { edit(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        edit(startOffset, endOffset, text);
    }

private:
    QAccessibleTextInterface *qtText() const { return own() ? own()->textInterface() : nullptr; }

    static const QTextDocument *documentOf(QWidget *w)
    {
        if (auto *rich = qobject_cast<QTextEdit *>(w)) return rich->document();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) return plain->document();
        return nullptr;
    }

    // A password field's text is not told.
    bool hidden() const
    {
        auto *line = qobject_cast<QLineEdit *>(widget());
        return line && line->echoMode() != QLineEdit::Normal;
    }

    // What the user could type into: enabled (behind an open dialog it is
    // not), not read-only.
    bool editable() const
    {
        QWidget *w = widget();
        if (!w || !w->isEnabled() || !own() || !own()->editableTextInterface()) return false;
        if (auto *line = qobject_cast<QLineEdit *>(w)) return !line->isReadOnly();
        if (auto *rich = qobject_cast<QTextEdit *>(w)) return !rich->isReadOnly();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) return !plain->isReadOnly();
        return false;
    }

    // An offset as questions give it: -1 for the end of the text, -2 for
    // the caret; none for any other place outside the text.
    std::optional<int> place(int offset) const
    {
        if (!qtText()) return std::nullopt;
        const int length = characterCount();
        if (offset == -1) return length;
        if (offset == -2) return cursorPosition();
        if (offset < 0 || offset > length) return std::nullopt;
        return offset;
    }

    // A text box's lines as its document lays them out (a wrapped line
    // with the space it wrapped at), a paragraph where it has not laid one
    // out yet; a line edit's one line.
    Span lineAt(int offset) const override
    {
        const std::optional<int> at = place(offset);
        const int length = characterCount();
        if (!at || hidden()) return {};
        const QTextDocument *document = documentOf(widget());
        if (!document) return {0, length};
        const QTextBlock block = document->findBlock(*at);
        if (!block.isValid()) return {};
        const int start = block.position();
        const int end = std::min(length, start + block.length() - 1);
        const QTextLayout *layout = block.layout();
        const QTextLine line = layout && layout->lineCount() > 0 ? layout->lineForTextPosition(*at - start) : QTextLine();
        if (!line.isValid()) return {start, end};
        return {start + line.textStart(), std::min(end, start + line.textStart() + line.textLength())};
    }

    // The text as read through Qt's interface, in pieces.
    textitems::Text readable() const
    {
        textitems::Text t;
        t.length = characterCount();
        t.read = [this](int from, int to) { return text(from, to); };
        return t;
    }

    Span spanAt(int offset, QAccessible::TextBoundaryType type) const
    {
        const std::optional<int> at = place(offset);
        const int length = characterCount();
        if (!at || length == 0 || hidden()) return {};
        switch (type) {
        case QAccessible::CharBoundary: return textitems::itemAt(readable(), textitems::Boundary::character, *at);
        // At the end of the text, the last word or sentence: the one a
        // screen reader asks for at the caret after typing. Words and what
        // lies between them are items, as in Qt's own.
        case QAccessible::WordBoundary: return textitems::itemAt(readable(), textitems::Boundary::wordEdge, *at);
        case QAccessible::SentenceBoundary: return textitems::itemAt(readable(), textitems::Boundary::sentenceStart, *at);
        case QAccessible::LineBoundary: return lineAt(*at);
        case QAccessible::ParagraphBoundary: {
            Span paragraph;
            qtText()->textAtOffset(*at, type, &paragraph.start, &paragraph.end);
            return paragraph.isNone() || paragraph.end > length ? Span{} : paragraph;
        }
        case QAccessible::NoBoundary: return {0, length};
        }
        return {};
    }

    QString answer(const Span &span, int *startOffset, int *endOffset) const
    {
        *startOffset = *endOffset = -1;
        if (span.isNone()) return {};
        *startOffset = span.start;
        *endOffset = span.end;
        return text(span.start, span.end);
    }

    void edit(int startOffset, int endOffset, const QString &text)
    {
        const std::optional<int> start = place(startOffset);
        const std::optional<int> end = place(endOffset);
        if (!editable() || !start || !end || *start > *end) return;
        // As if typed: the field's length limit, mask and validator hold,
        // and its owner hears the edit.
        if (auto *line = qobject_cast<QLineEdit *>(widget())) {
            if (*start == *end) {
                line->deselect();
                line->setCursorPosition(*start);
            } else {
                line->setSelection(*start, *end - *start);
            }
            line->insert(text);
            return;
        }
        QAccessibleEditableTextInterface *qtEdit = own()->editableTextInterface();
        if (*start == *end) qtEdit->insertText(*start, text);
        else qtEdit->replaceText(*start, *end, text);
    }
};

} // namespace

namespace accessible {

const LaidOutText *laidOutText(const QAccessibleInterface *node)
{
    return laidOutTexts().value(node);
}

// Asked about every object, those of other libraries too (the web
// engine's), whose type information the sanitizer's vptr check may not see.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("vptr")))
#endif
QAccessibleInterface *textFactory(const QString &, QObject *object)
{
    if (askingQtOwn() || !object || !object->isWidgetType()) return nullptr;
    if (!qobject_cast<QLineEdit *>(object) && !qobject_cast<QTextEdit *>(object) && !qobject_cast<QPlainTextEdit *>(object))
        return nullptr;
    auto *w = static_cast<QWidget *>(object);
    // A painted control or an outcome keeps the interface made for it.
    if (dynamic_cast<AccessibleControl *>(w) || isOutcome(w)) return nullptr;
    QAccessibleInterface *qtOwn = qtOwnInterface(w);
    if (!qtOwn) return nullptr;
    return new TextInterface(w, qtOwn);
}

} // namespace accessible

#include "widgets/text_accessible.h"

#include "widgets/accessible.h"
#include "widgets/forwarding_accessible.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <algorithm>
#include <optional>

namespace {

// Where an item of text begins and ends; {-1, -1} for none.
struct Span {
    int start = -1;
    int end = -1;
    bool isNone() const { return start < 0 || end < start; }
};

// A boundary this close to where a piece of the text was cut may depend on
// what lies beyond the cut: it is not taken.
constexpr int kCutMargin = 16;
// The first piece read around an offset; each next one is four times wider.
constexpr qint64 kFirstReach = 64;

// Qt 6.4's own answers a word or sentence question about the end of a line
// edit's text by looping for good, reads the whole text for every word,
// and takes offsets it was never meant to see to the text cursor (text
// boxes) or to a loop over them (the desktop bridge's range extents). Ours
// asks Qt's only within the text, and finds items from a piece of the text
// around the offset, widened only while the item reaches past it.
class TextInterface : public accessible::ForwardingInterface,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface {
public:
    using ForwardingInterface::ForwardingInterface;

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

    Span spanAt(int offset, QAccessible::TextBoundaryType type) const
    {
        const std::optional<int> at = place(offset);
        const int length = characterCount();
        if (!at || length == 0 || hidden()) return {};
        switch (type) {
        case QAccessible::CharBoundary:
            return *at < length ? itemAround(*at, QTextBoundaryFinder::Grapheme) : Span{};
        // At the end of the text, the last word or sentence: the one a
        // screen reader asks for at the caret after typing.
        case QAccessible::WordBoundary: return itemAround(std::min(*at, length - 1), QTextBoundaryFinder::Word);
        case QAccessible::SentenceBoundary: return itemAround(std::min(*at, length - 1), QTextBoundaryFinder::Sentence);
        // Lines are Qt's: a text box's lines as laid out, found from the
        // offset's own line; a line edit's one line.
        case QAccessible::LineBoundary:
        case QAccessible::ParagraphBoundary: {
            Span line;
            qtText()->textAtOffset(*at, type, &line.start, &line.end);
            return line.isNone() || line.end > length ? Span{} : line;
        }
        case QAccessible::NoBoundary: return {0, length};
        }
        return {};
    }

    // The item of `type` holding the character at `at` (0 <= at < length),
    // as Qt's own finds it: from the last boundary that starts or ends an
    // item to the next one. It reads a piece of the text around `at` and
    // takes only boundaries clear of the piece's cut edges, widening the
    // piece while none is found.
    Span itemAround(int at, QTextBoundaryFinder::BoundaryType type) const
    {
        const int length = characterCount();
        for (qint64 reach = kFirstReach;; reach *= 4) {
            const int from = int(std::max<qint64>(0, at - reach));
            const int to = int(std::min<qint64>(length, at + reach));
            const QString piece = qtText()->text(from, to);
            if (piece.size() != to - from) return {};
            const bool whole = from == 0 && to == length;
            QTextBoundaryFinder finder(type, piece);
            auto counts = [&](int p) {
                if (p == 0) return from == 0;
                if (p == piece.size()) return to == length;
                if ((from > 0 && p < kCutMargin) || (to < length && piece.size() - p < kCutMargin)) return false;
                return bool(finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem));
            };
            const int local = at - from;
            finder.setPosition(local);
            int start = -1;
            for (int p = finder.isAtBoundary() ? local : finder.toPreviousBoundary(); p >= 0; p = finder.toPreviousBoundary()) {
                if (counts(p)) {
                    start = p;
                    break;
                }
            }
            int end = -1;
            if (start >= 0) {
                finder.setPosition(start);
                for (int p = finder.toNextBoundary(); p >= 0; p = finder.toNextBoundary()) {
                    if (counts(p)) {
                        end = p;
                        break;
                    }
                }
            }
            if (start >= 0 && end > start) return {from + start, from + end};
            if (whole) return {};
        }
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

#pragma once
// Where the characters, words, sentences and lines of a text begin and end,
// as assistive technology asks for them, in bounded work: an item is found
// in a piece of the text around the offset, widened only while the item
// reaches past it, never by a boundary finder over a whole long text.
//
// Items follow at-spi2's boundary rules. The item "at" an offset runs from
// the last boundary at or before it to the next one after it; "before" and
// "after" are the items that end where it starts and start where it ends.
// So the items of one kind tile the text: a reader that asks from each
// answer's end, or asks for the item after, walks the text once and in
// order. Offsets count the text's UTF-16 units; CodePoints turns them into
// the characters a screen reader counts.

#include <QList>
#include <QString>
#include <QStringView>
#include <functional>

namespace textitems {

struct Span {
    int start = -1;
    int end = -1;
    bool isNone() const { return start < 0 || end < start; }
    bool operator==(const Span &) const = default;
};

// What separates the items.
enum class Boundary {
    // A character as the user sees it (a grapheme cluster).
    character,
    // Each word's start: a word with what follows it up to the next word.
    wordStart,
    // Each word's end: a word with what precedes it since the last word.
    wordEnd,
    // Both: a word, or what lies between two words.
    wordEdge,
    // Each sentence's start: a sentence with the space after it.
    sentenceStart,
    // Each sentence's end (its last mark): a sentence with the space before.
    sentenceEnd,
    // Each line's start: a line with its break.
    lineStart,
    // Each line's end: a line with the break before it.
    lineEnd,
};

// A text as read: its length, any piece of it and, where a box lays its
// lines out, the line that holds an offset (without its break). Without
// that, lines end at line breaks.
struct Text {
    int length = 0;
    std::function<QString(int from, int to)> read;
    std::function<Span(int offset)> lineAt;

    // A text read from a string it holds.
    static Text of(const QString &whole);
};

// None for an offset outside 0..length. At the end of the text, the last
// item: the one a screen reader asks for at the caret after typing (an empty
// last line after a final break). A character is asked only within.
Span itemAt(const Text &text, Boundary boundary, int offset);
Span itemBefore(const Text &text, Boundary boundary, int offset);
Span itemAfter(const Text &text, Boundary boundary, int offset);

// Whether a character ends a line.
bool isLineBreak(QChar c);

// A text's offsets in characters (code points, as at-spi2 counts them)
// beside its UTF-16 offsets. An offset inside a surrogate pair counts as
// the pair's start.
class CodePoints {
public:
    explicit CodePoints(QStringView text);
    int count() const { return m_units - int(m_pairs.size()); }
    int units() const { return m_units; }
    int toCharacters(int units) const;
    int toUnits(int characters) const;

private:
    int m_units = 0;
    // Where each surrogate pair starts, in units.
    QList<int> m_pairs;
};

} // namespace textitems

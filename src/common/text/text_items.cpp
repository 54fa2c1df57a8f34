#include "common/text/text_items.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <optional>

namespace textitems {

namespace {

// A boundary this close to where a piece of the text was cut may depend on
// what lies beyond the cut: it is not taken.
constexpr int kCutMargin = 16;
// The first piece read around an offset; each next one is four times wider.
constexpr qint64 kFirstReach = 64;

// What a run of the word finder's pieces is: no word, a word the finder
// marks, or a character of a script the finder gives no words in (Chinese
// and Japanese): a run of those of one script is a word.
enum class RunKind { none, word, han, hiragana, katakana };

RunKind kindOf(const QString &piece, int from, int to, QTextBoundaryFinder::BoundaryReasons reasons)
{
    if (reasons & QTextBoundaryFinder::StartOfItem) return RunKind::word;
    RunKind kind = RunKind::none;
    for (int i = from; i < to; ++i) {
        char32_t c = piece.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < to && piece.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(piece.at(i), piece.at(++i));
        RunKind here = RunKind::none;
        switch (QChar::script(c)) {
        case QChar::Script_Han: here = RunKind::han; break;
        case QChar::Script_Hiragana: here = RunKind::hiragana; break;
        case QChar::Script_Katakana: here = RunKind::katakana; break;
        default:
            // The prolonged sound mark and the iteration marks belong to the
            // run they follow.
            if (c == 0x30FC || c == 0x3005 || c == 0x303B) here = kind == RunKind::none ? RunKind::han : kind;
            break;
        }
        if (here == RunKind::none || (kind != RunKind::none && here != kind)) return RunKind::none;
        kind = here;
    }
    return kind;
}

// A boundary found in a piece, at a place in the piece, and whether what it
// rests on lies clear of the piece's cut edges.
struct Found {
    int at = 0;
    bool trusted = false;
};

struct Piece {
    QString text;
    int from = 0;
    int to = 0;
    int length = 0;

    bool clear(int local) const
    {
        return (from == 0 || local >= kCutMargin) && (to == length || text.size() - local >= kCutMargin);
    }
};

// The words' starts and ends in a piece.
void wordBoundaries(const Piece &p, bool starts, bool ends, QList<Found> *out)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, p.text);
    struct Run {
        int from;
        int to;
        RunKind kind;
    };
    QList<Run> runs;
    int last = 0;
    QTextBoundaryFinder::BoundaryReasons reasons = finder.boundaryReasons();
    for (int next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        const RunKind kind = kindOf(p.text, last, next, reasons);
        // A run of one script's characters is one word.
        if (!runs.isEmpty() && kind != RunKind::none && kind != RunKind::word && runs.last().kind == kind)
            runs.last().to = next;
        else
            runs.append({last, next, kind});
        last = next;
        reasons = finder.boundaryReasons();
    }
    for (const Run &run : runs) {
        if (run.kind == RunKind::none) continue;
        if (starts && run.from > 0) out->append({run.from, p.clear(run.from)});
        if (ends && run.to < p.text.size()) out->append({run.to, p.clear(run.to)});
    }
}

bool isSpace(QChar c)
{
    return c.isSpace() || isLineBreak(c);
}

// The sentences' starts (the finder's boundaries, after a sentence's
// trailing space) or ends (before that space).
void sentenceBoundaries(const Piece &p, bool starts, QList<Found> *out)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, p.text);
    int previous = 0;
    const auto addEnd = [&](int start, bool trusted) {
        int end = start;
        while (end > previous && isSpace(p.text.at(end - 1))) --end;
        if (end > previous && end < p.text.size()) out->append({end, trusted && p.clear(end)});
    };
    for (int next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        if (next < p.text.size()) {
            if (starts) out->append({next, p.clear(next)});
            else addEnd(next, p.clear(next));
        } else if (!starts && p.to == p.length) {
            // The last sentence ends at its last mark, before any space.
            addEnd(next, true);
        }
        previous = next;
    }
}

void graphemeBoundaries(const Piece &p, QList<Found> *out)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, p.text);
    for (int next = finder.toNextBoundary(); next > 0 && next < p.text.size(); next = finder.toNextBoundary())
        out->append({next, p.clear(next)});
}

QList<Found> boundariesIn(const Piece &p, Boundary boundary)
{
    QList<Found> out;
    switch (boundary) {
    case Boundary::character: graphemeBoundaries(p, &out); break;
    case Boundary::wordStart: wordBoundaries(p, true, false, &out); break;
    case Boundary::wordEnd: wordBoundaries(p, false, true, &out); break;
    case Boundary::wordEdge: wordBoundaries(p, true, true, &out); break;
    case Boundary::sentenceStart: sentenceBoundaries(p, true, &out); break;
    case Boundary::sentenceEnd: sentenceBoundaries(p, false, &out); break;
    case Boundary::lineStart:
    case Boundary::lineEnd: break;
    }
    return out;
}

// The piece of the text reaching `reach` either side of `at`; none when the
// text did not give what it was asked (it changed, or it is not told).
std::optional<Piece> pieceAround(const Text &text, int at, qint64 reach)
{
    Piece p;
    p.length = text.length;
    p.from = int(std::max<qint64>(0, at - reach));
    p.to = int(std::min<qint64>(text.length, at + reach));
    p.text = text.read(p.from, p.to);
    if (p.text.size() != p.to - p.from) return std::nullopt;
    return p;
}

// The last boundary at or before `at` (0 where there is none) or, `after`,
// the first after it (the length where there is none); -1 when the text
// cannot be read.
int finderBoundary(const Text &text, Boundary boundary, int at, bool after)
{
    for (qint64 reach = kFirstReach;; reach *= 4) {
        const std::optional<Piece> p = pieceAround(text, at, reach);
        if (!p) return -1;
        int best = -1;
        for (const Found &f : boundariesIn(*p, boundary)) {
            const int b = p->from + f.at;
            if (!f.trusted || (after ? b <= at : b > at)) continue;
            if (best < 0 || (after ? b < best : b > best)) best = b;
        }
        if (best >= 0) return best;
        if (!after && p->from == 0) return 0;
        if (after && p->to == text.length) return text.length;
    }
}

// How many units the line break at `at` takes (two for CR LF), 0 for none.
int breakLength(const Text &text, int at)
{
    if (at >= text.length) return 0;
    const QString two = text.read(at, std::min(at + 2, text.length));
    if (two.isEmpty() || !isLineBreak(two.at(0))) return 0;
    return two.startsWith(QLatin1String("\r\n")) ? 2 : 1;
}

// The line holding `at` when lines end at line breaks: read outward from
// it in widening pieces until a break or an end of the text.
Span lineByBreaks(const Text &text, int at)
{
    // The LF of a CR LF belongs to the CR's line.
    if (at > 0 && at < text.length && text.read(at - 1, at + 1) == QLatin1String("\r\n")) --at;
    Span line{0, text.length};
    for (qint64 reach = kFirstReach;; reach *= 4) {
        const int from = int(std::max<qint64>(0, at - reach));
        const QString before = text.read(from, at);
        if (before.size() != at - from) return {};
        int i = int(before.size());
        while (i > 0 && !isLineBreak(before.at(i - 1))) --i;
        if (i > 0 || from == 0) {
            line.start = from + i;
            break;
        }
    }
    for (qint64 reach = kFirstReach;; reach *= 4) {
        const int to = int(std::min<qint64>(text.length, at + reach));
        const QString after = text.read(at, to);
        if (after.size() != to - at) return {};
        qsizetype i = 0;
        while (i < after.size() && !isLineBreak(after.at(i))) ++i;
        if (i < after.size() || to == text.length) {
            line.end = at + int(i);
            break;
        }
    }
    // A CR LF is one break: the line ends at its CR.
    if (line.end > line.start && line.end < text.length) {
        const QString here = text.read(line.end - 1, line.end + 1);
        if (here == QLatin1String("\r\n")) --line.end;
    }
    return line;
}

Span lineAt(const Text &text, int at)
{
    if (!text.lineAt) return lineByBreaks(text, at);
    const Span line = text.lineAt(at);
    if (line.isNone() || line.start > at || line.end > text.length) return lineByBreaks(text, at);
    return line;
}

// Where the line after `line` starts: past its break, or where a wrapped
// line goes on.
int nextLineStart(const Text &text, const Span &line)
{
    if (line.end >= text.length) return text.length;
    return line.end + breakLength(text, line.end);
}

int lastLineBoundary(const Text &text, Boundary boundary, int at)
{
    const Span line = lineAt(text, at);
    if (line.isNone()) return -1;
    if (boundary == Boundary::lineStart) return line.start;
    if (line.end <= at) return line.end;
    if (line.start == 0) return 0;
    const Span previous = lineAt(text, line.start - 1);
    return previous.isNone() || previous.end > at ? 0 : previous.end;
}

int firstLineBoundary(const Text &text, Boundary boundary, int at)
{
    const Span line = lineAt(text, at);
    if (line.isNone()) return -1;
    if (boundary == Boundary::lineStart) {
        const int next = nextLineStart(text, line);
        if (next > at) return next;
        // A wrapped line's end is the next one's start.
        const Span following = lineAt(text, at + 1);
        const int after = following.isNone() ? text.length : nextLineStart(text, following);
        return after > at ? after : text.length;
    }
    if (line.end > at) return line.end;
    const Span following = lineAt(text, at + 1);
    return !following.isNone() && following.end > at ? following.end : text.length;
}

bool isLineKind(Boundary boundary)
{
    return boundary == Boundary::lineStart || boundary == Boundary::lineEnd;
}

int lastBoundary(const Text &text, Boundary boundary, int at)
{
    return isLineKind(boundary) ? lastLineBoundary(text, boundary, at) : finderBoundary(text, boundary, at, false);
}

int firstBoundary(const Text &text, Boundary boundary, int at)
{
    return isLineKind(boundary) ? firstLineBoundary(text, boundary, at) : finderBoundary(text, boundary, at, true);
}

Span between(int start, int end)
{
    if (start < 0 || end < start) return {};
    return {start, end};
}

} // namespace

Text Text::of(const QString &whole)
{
    Text text;
    text.length = int(whole.size());
    text.read = [whole](int from, int to) { return whole.mid(from, to - from); };
    return text;
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0x0B || u == 0x0C || u == 0x85;
}

Span itemAt(const Text &text, Boundary boundary, int offset)
{
    const int length = text.length;
    if (offset < 0 || offset > length || length == 0) return {};
    if (offset == length) {
        if (boundary == Boundary::character) return {};
        // After a final break the caret stands on an empty last line.
        if (boundary == Boundary::lineStart && breakLength(text, length - 1) > 0) return {length, length};
        return between(lastBoundary(text, boundary, length - 1), length);
    }
    return between(lastBoundary(text, boundary, offset), firstBoundary(text, boundary, offset));
}

Span itemBefore(const Text &text, Boundary boundary, int offset)
{
    const Span here = itemAt(text, boundary, offset);
    if (here.isNone() || here.start == 0) return {};
    return between(lastBoundary(text, boundary, here.start - 1), here.start);
}

Span itemAfter(const Text &text, Boundary boundary, int offset)
{
    const Span here = itemAt(text, boundary, offset);
    if (here.isNone() || here.end >= text.length) return {};
    return between(here.end, firstBoundary(text, boundary, here.end));
}

CodePoints::CodePoints(QStringView text) : m_units(int(text.size()))
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate()) {
            m_pairs.append(int(i));
            ++i;
        }
    }
}

int CodePoints::toCharacters(int units) const
{
    units = std::clamp(units, 0, m_units);
    // Each pair that starts before the offset counts one unit less.
    const auto before = std::lower_bound(m_pairs.begin(), m_pairs.end(), units);
    return units - int(before - m_pairs.begin());
}

int CodePoints::toUnits(int characters) const
{
    characters = std::clamp(characters, 0, count());
    // The pairs whose character comes before this one: the i-th pair's
    // character is at m_pairs[i] - i.
    int low = 0;
    int high = int(m_pairs.size());
    while (low < high) {
        const int mid = (low + high) / 2;
        if (m_pairs[mid] - mid < characters) low = mid + 1;
        else high = mid;
    }
    return characters + low;
}

} // namespace textitems

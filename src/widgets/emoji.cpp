/*
 * Splits UTF-16 text into emoji runs and the plain text between them. emojiRuns walks the string
 * once and asks the Scanner at each position for the end of a sequence, which is built from single
 * elements linked by joiners. Neighbouring emoji stay separate runs, and the runs joined in order
 * give back the text unchanged.
 */
#include "widgets/emoji.h"

namespace {

constexpr char32_t kVs16 = 0xFE0F;
constexpr char32_t kZwj = 0x200D;
constexpr char32_t kKeycap = 0x20E3;
constexpr char32_t kCancelTag = 0xE007F;

bool isRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

bool isSkinTone(char32_t c)
{
    return c >= 0x1F3FB && c <= 0x1F3FF;
}

bool isTag(char32_t c)
{
    return c >= 0xE0020 && c <= 0xE007E;
}

bool isKeycapBase(char32_t c)
{
    return (c >= '0' && c <= '9') || c == '#' || c == '*';
}

struct Range {
    char32_t lo, hi;
};

// Code points the emoji data lists as emoji, outside the keycap bases.
constexpr Range kPictographs[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049},   {0x2122, 0x2122},
    {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},   {0x231A, 0x231B},   {0x2328, 0x2328},
    {0x23CF, 0x23CF},   {0x23E9, 0x23F3},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FE},   {0x2600, 0x27BF},   {0x2934, 0x2935},
    {0x2B05, 0x2B07},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x3030, 0x3030},
    {0x303D, 0x303D},   {0x3297, 0x3297},   {0x3299, 0x3299},   {0x1F000, 0x1F1E5}, {0x1F200, 0x1F3FA},
    {0x1F400, 0x1FAFF}, {0x1FC00, 0x1FFFD},
};

bool isPictograph(char32_t c)
{
    // Skin tones (U+1F3FB to U+1F3FF) and regional indicators fall into gaps of the table on
    // purpose: a tone with no base before it is plain text, and element() handles flags earlier.
    for (const Range &r : kPictographs)
        if (c >= r.lo && c <= r.hi) return true;
    return false;
}

class Scanner {
public:
    explicit Scanner(const QString &s) : m_s(s) {}

    char32_t at(qsizetype i) const
    {
        // Past the end reads as 0, which matches none of the tests, so the lookaheads in element()
        // need no bounds checks of their own.
        if (i >= m_s.size()) return 0;
        const QChar c = m_s.at(i);
        if (c.isHighSurrogate() && i + 1 < m_s.size() && m_s.at(i + 1).isLowSurrogate())
            return QChar::surrogateToUcs4(c, m_s.at(i + 1));
        return c.unicode();
    }
    static qsizetype width(char32_t c) { return c > 0xFFFF ? 2 : 1; }

    // End of the emoji element at i, or -1 when none starts there.
    qsizetype element(qsizetype i) const
    {
        const char32_t c = at(i);
        if (c == 0) return -1;
        if (isKeycapBase(c)) {
            // A digit, # or * counts only with the keycap mark behind it: "1" alone gives -1,
            // while "1", U+FE0F, U+20E3 ends at i + 3.
            qsizetype j = i + 1;
            if (at(j) == kVs16) ++j;
            if (at(j) == kKeycap) return j + 1;
            return -1;
        }
        if (isRegionalIndicator(c)) {
            // Each indicator takes two UTF-16 units. Of three in a row the first two form a flag
            // and the third stands as an element of its own.
            const qsizetype j = i + 2;
            if (isRegionalIndicator(at(j))) return j + 2;
            return j;
        }
        if (!isPictograph(c)) return -1;
        qsizetype j = i + width(c);
        if (isTag(at(j))) {
            qsizetype k = j;
            while (isTag(at(k))) k += 2;
            // Tags count only when the cancel tag closes them; otherwise j still stands right
            // behind the base and the tags are left to the text.
            if (at(k) == kCancelTag) return k + 2;
        }
        if (at(j) == kVs16)
            ++j;
        else if (isSkinTone(at(j)))
            j += 2;
        return j;
    }

    // End of a joiner sequence of elements at i, or -1.
    qsizetype sequence(qsizetype i) const
    {
        qsizetype end = element(i);
        if (end < 0) return -1;
        while (at(end) == kZwj) {
            const qsizetype next = element(end + 1);
            // A joiner with no element behind it stays outside the run, as end has not moved past
            // it.
            if (next < 0) break;
            end = next;
        }
        return end;
    }

private:
    const QString &m_s;
};

} // namespace

QList<EmojiRun> emojiRuns(const QString &text)
{
    QList<EmojiRun> runs;
    const Scanner scan(text);
    qsizetype p = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype end = scan.sequence(i);
        if (end < 0) {
            // Steps over a whole code point, so a surrogate pair is never entered at its second
            // half.
            i += Scanner::width(scan.at(i));
            continue;
        }
        // p marks where the text not yet emitted starts. For "a", a two-unit emoji and "b", the
        // emoji is found at 1 with end 3: "a" goes out first, then the emoji, and "b" follows
        // after the loop.
        if (p < i) runs.append({text.mid(p, i - p), false});
        runs.append({text.mid(i, end - i), true});
        p = i = end;
    }
    if (p < text.size()) runs.append({text.mid(p), false});
    return runs;
}

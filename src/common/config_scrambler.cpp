/*
 * Turns text into Base64 written with a substituted alphabet, and back. The encoder works on a
 * stream: add emits every complete group of three bytes and keeps the one or two left over, and
 * finish pads those and hands out the result. The decoder maps each character back to plain Base64
 * and leaves the rest to Qt's strict decoder.
 */
#include "common/config_scrambler.h"

#include <QByteArray>
#include <array>
#include <cstring>
#include <utility>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The core holds the same table; changing it breaks every installed core.
constexpr char kSubstitute[] = "oAP3z7Q9VIfClkXSpFuN0ORGUgYL+wsDeJZq/8Mj2ycK564bdmnHirthTa1WExBv";

// Indexed by ASCII code; a zero entry marks a character outside the alphabet. The way back works
// only while the 64 substitutes are all different.
struct Tables {
    std::array<char, 128> forward{};
    std::array<char, 128> backward{};
    Tables()
    {
        for (int i = 0; i < 64; ++i) {
            forward[uchar(kAlphabet[i])] = kSubstitute[i];
            backward[uchar(kSubstitute[i])] = kAlphabet[i];
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

using Pairs = std::array<std::array<char, 2>, 4096>;

const Pairs &scrambledPairs()
{
    static const Pairs pairs = [] {
        Pairs p{};
        // The upper six bits of i choose the first character and the lower six the second: i = 65
        // gives index 1 for both.
        for (int i = 0; i < 4096; ++i) p[i] = {kSubstitute[i >> 6], kSubstitute[i & 0x3F]};
        return p;
    }();
    return pairs;
}

} // namespace

// Base64 with the substituted alphabet in one step: three bytes, four characters.
void ConfigScrambler::add(QByteArrayView utf8)
{
    const auto *p = reinterpret_cast<const uchar *>(utf8.data());
    const auto *end = p + utf8.size();
    while (m_restSize > 0 && m_restSize < 3 && p < end) m_rest[m_restSize++] = char(*p++);
    const qsizetype whole = (end - p) / 3;
    const qsizetype at = m_out.size();
    // Sized exactly before writing. With two bytes held and five arriving, one completes the held
    // group, four remain, whole is 1, so the output grows by 8 and one byte is held again.
    m_out.resize(at + (m_restSize == 3 ? 4 : 0) + whole * 4);
    char *d = m_out.data() + at;
    // Twelve bits at a time: two characters from one look-up.
    const auto &pairs = scrambledPairs();
    const auto quad = [&d, &pairs](uint a, uint b, uint c) {
        const uint bits = (a << 16) | (b << 8) | c;
        std::memcpy(d, pairs[bits >> 12].data(), 2);
        std::memcpy(d + 2, pairs[bits & 0xFFF].data(), 2);
        d += 4;
    };
    // The held bytes came first in the stream, so their group must be written before the others.
    if (m_restSize == 3) {
        quad(uchar(m_rest[0]), uchar(m_rest[1]), uchar(m_rest[2]));
        m_restSize = 0;
    }
    for (qsizetype i = 0; i < whole; ++i, p += 3) quad(p[0], p[1], p[2]);
    while (p < end) m_rest[m_restSize++] = char(*p++);
}

QByteArray ConfigScrambler::finish()
{
    // One byte left gives two characters and "==", two give three and "=". For the single byte
    // 0x41 both indexes are 16. The padding itself is not substituted.
    if (m_restSize > 0) {
        const uint a = uchar(m_rest[0]);
        const uint b = m_restSize > 1 ? uchar(m_rest[1]) : 0;
        m_out.append(kSubstitute[a >> 2]);
        m_out.append(kSubstitute[((a & 0x3) << 4) | (b >> 4)]);
        m_out.append(m_restSize > 1 ? kSubstitute[(b & 0xF) << 2] : '=');
        m_out.append('=');
        m_restSize = 0;
    }
    return std::exchange(m_out, {});
}

QString encryptConfig(const QString &text)
{
    if (text.isEmpty()) return text;
    ConfigScrambler scrambler;
    scrambler.add(text.toUtf8());
    return QString::fromLatin1(scrambler.finish());
}

std::optional<QString> decryptConfig(const QString &scrambled)
{
    if (scrambled.isEmpty()) return QString();
    QByteArray base64;
    base64.reserve(scrambled.size());
    const auto &backward = tables().backward;
    for (const QChar ch : scrambled) {
        const char16_t c = ch.unicode();
        if (c == u'=') {
            base64.append('=');
            continue;
        }
        // The range test must come first, as it keeps the index inside the 128 entries.
        if (c >= 128 || !backward[c]) return std::nullopt;
        base64.append(backward[c]);
    }
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return QString::fromUtf8(*decoded);
}

#include "common/config_scrambler.h"

#include <QByteArray>
#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The core holds the same table; changing it breaks every installed core.
constexpr char kSubstitute[] = "oAP3z7Q9VIfClkXSpFuN0ORGUgYL+wsDeJZq/8Mj2ycK564bdmnHirthTa1WExBv";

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

} // namespace

QString encryptConfig(const QString &text)
{
    if (text.isEmpty()) return text;
    QByteArray base64 = text.toUtf8().toBase64();
    const auto &forward = tables().forward;
    for (char &c : base64) {
        if (uchar(c) < 128 && forward[uchar(c)]) c = forward[uchar(c)];
    }
    return QString::fromLatin1(base64);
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
        if (c >= 128 || !backward[c]) return std::nullopt;
        base64.append(backward[c]);
    }
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return QString::fromUtf8(*decoded);
}

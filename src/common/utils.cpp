/*
 * Helpers that turn text, times and system state into short values: identifiers, parsed header and
 * locale parts, labels, time text, version order and log text with names masked. They keep no
 * state between calls beyond constant tables and patterns built on first use and Qt's shared
 * random generator. Input that cannot be parsed comes back as nullopt or unchanged. The longest
 * path is filterSensitiveDomains: it rewrites the text in passes, each working on the output of
 * the one before, and shouldMaskDomain decides by a score which host names are hidden.
 */
#include "common/utils.h"

#include <QDate>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/common_print.h"

namespace utils {

namespace {
// Hands out a reference, so each draw advances the one process-wide generator, which Qt makes
// usable from several threads.
QRandomGenerator &rng()
{
    return *QRandomGenerator::global();
}
} // namespace

QString id()
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    QString out = QString::number(micros);
    // bounded() excludes its limit, so the offset is 0 to 25 and the letter 'a' to 'z'. The
    // letters tell apart two ids made in the same microsecond.
    for (int i = 0; i < 8; ++i) out.append(QChar(u'a' + rng().bounded(26)));
    return out;
}

QString uuidV4()
{
    quint8 b[16];
    for (auto &x : b) x = quint8(rng().bounded(256));
    // The high half of byte 6 must read 4, the UUID version: 0xAB becomes 0x4B.
    b[6] = (b[6] & 0x0F) | 0x40;
    // The top two bits of byte 8 must be 10, the UUID variant: 0xFF becomes 0xBF, so this digit is
    // 8, 9, a or b.
    b[8] = (b[8] & 0x3F) | 0x80;
    QString hex;
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the usual 8-4-4-4-12 digits. The zero padding
        // below keeps a byte such as 0x0A at two digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) hex.append(QLatin1Char('-'));
        hex.append(QStringLiteral("%1").arg(b[i], 2, 16, QLatin1Char('0')));
    }
    return hex;
}

QString generateRandomString()
{
    static const QString alnum = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // 20 plus 0 to 180, so both 20 and 200 can occur.
    const int length = 20 + rng().bounded(181);
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
        // An even draw picks the alphabet for each position. Both alphabets need one QChar per
        // character, so the string's size equals length.
        if (rng().bounded(2) == 0) out.append(alnum.at(rng().bounded(int(alnum.size()))));
        else out.append(QChar(char16_t(0x4E00 + rng().bounded(0x9FA5 - 0x4E00 + 1))));
    }
    return out;
}

std::optional<LocaleParts> getLocaleForString(const std::optional<QString> &text)
{
    if (!text) return std::nullopt;
    const QStringList parts = text->split(QLatin1Char('_'));
    // With two parts the second is the country, not the script: "zh_CN" gives zh and CN. An empty
    // text still splits into one empty part and gives an empty language; four or more parts give
    // none.
    switch (parts.size()) {
    case 1: return LocaleParts{parts[0], {}, {}};
    case 2: return LocaleParts{parts[0], {}, parts[1]};
    case 3: return LocaleParts{parts[0], parts[1], parts[2]};
    default: return std::nullopt;
    }
}

namespace {
// Splits "a; b=c; d="e;f"" into its parameters, quotes honoured.
QList<QPair<QString, QString>> headerParameters(const QString &value)
{
    // Works in two steps: cut the value at semicolons outside quotes, then split each segment at
    // its first "=". An attachment value with filename="a;b.txt" gives the one pair filename and
    // a;b.txt.
    QList<QPair<QString, QString>> out;
    QStringList segments;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('"')) quoted = !quoted;
        // Inside quotes a backslash takes the next character along unseen, so an escaped quote
        // does not end the quoted part. The escapes stay in the segment until the value is
        // unquoted below.
        if (c == QLatin1Char('\\') && quoted && i + 1 < value.size()) {
            current.append(c).append(value.at(++i));
            continue;
        }
        if (c == QLatin1Char(';') && !quoted) {
            segments.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    // The last segment has no semicolon after it and would be lost without this.
    segments.append(current);
    // Segment 0 is the disposition type, such as "attachment", not a parameter.
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const QString seg = segments[i].trimmed();
        const qsizetype eq = seg.indexOf(QLatin1Char('='));
        // Drops segments without "=" and those with nothing before it.
        if (eq <= 0) continue;
        QString name = seg.left(eq).trimmed().toLower();
        QString val = seg.mid(eq + 1).trimmed();
        // The size check keeps a lone quote character from counting as both the opening and the
        // closing one.
        if (val.size() >= 2 && val.startsWith(QLatin1Char('"')) && val.endsWith(QLatin1Char('"'))) {
            val = val.mid(1, val.size() - 2);
            val.replace(QStringLiteral("\\\""), QStringLiteral("\"")).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        }
        out.append({name, val});
    }
    return out;
}
} // namespace

std::optional<QString> getFileNameForDisposition(const std::optional<QString> &header)
{
    if (!header) return std::nullopt;
    const auto params = headerParameters(*header);
    for (const auto &[name, value] : params) {
        // The extended form is searched through all parameters first, so it wins wherever it
        // stands. UTF-8''a%20b.txt splits at the two quotes and decodes to "a b.txt"; a value
        // without them falls through to the plain filename.
        if (name == QLatin1String("filename*")) {
            const QStringList parts = value.split(QStringLiteral("''"));
            if (parts.size() >= 2) return QUrl::fromPercentEncoding(parts[1].toUtf8());
        }
    }
    for (const auto &[name, value] : params) {
        if (name == QLatin1String("filename")) return value;
    }
    return std::nullopt;
}

QString getOverwriteLabel(const QString &label)
{
    // Anchored at the end, so only the last group counts: "a(2)(9)" becomes "a(2)(10)". Leading
    // zeros go, as the digits are read as a number: "a(007)" becomes "a(8)".
    static const QRegularExpression trailing(QStringLiteral(R"(\((\d+)\)$)"));
    const QRegularExpressionMatch m = trailing.match(label);
    if (m.hasMatch()) {
        const qulonglong n = m.captured(1).toULongLong();
        return label.left(m.capturedStart()) + QStringLiteral("(") + QString::number(n + 1) + QStringLiteral(")");
    }
    return label + QStringLiteral("(1)");
}

namespace {
bool isWifiName(const QString &name)
{
    // The first two names match anywhere, so "wlan0" counts; en0 and eth0 must match whole.
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("wlan")) || lower.contains(QLatin1String("wi-fi")) ||
           lower == QLatin1String("en0") || lower == QLatin1String("eth0");
}
} // namespace

QString getLocalIpAddress()
{
    struct Candidate {
        bool wifi;
        QList<QHostAddress> addresses;
    };
    QList<Candidate> candidates;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        // Interfaces that are down or loopback cannot give an address others could reach, so they
        // never become candidates.
        if (!(iface.flags() & QNetworkInterface::IsUp) || (iface.flags() & QNetworkInterface::IsLoopBack)) continue;
        QList<QHostAddress> addresses;
        for (const QNetworkAddressEntry &e : iface.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.isLoopback() || a.isLinkLocal()) continue;
            addresses.append(a);
        }
        // A stable sort moves IPv4 to the front and otherwise keeps the system's order, so the
        // first address is the interface's preferred one.
        std::stable_sort(addresses.begin(), addresses.end(), [](const QHostAddress &a, const QHostAddress &b) {
            return a.protocol() == QAbstractSocket::IPv4Protocol && b.protocol() != QAbstractSocket::IPv4Protocol;
        });
        candidates.append({isWifiName(iface.name()), addresses});
    }
    auto hasV4 = [](const Candidate &c) {
        return std::any_of(c.addresses.begin(), c.addresses.end(),
                           [](const QHostAddress &a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
    };
    // The name outranks the address family: a wlan0 with only IPv6 comes before an eth1 with IPv4.
    // IPv4 decides only between interfaces of the same kind.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate &a, const Candidate &b) {
        if (a.wifi != b.wifi) return a.wifi;
        return hasV4(a) && !hasV4(b);
    });
    for (const Candidate &c : candidates) {
        // Interfaces left without addresses are still in the list and are passed over here.
        if (!c.addresses.isEmpty()) return c.addresses.first().toString();
    }
    return QString();
}

QString getDateStringLast2(int n)
{
    // Pads by cutting from the right: 7 gives "07" and 42 goes through "042" to "42". Numbers
    // above 99 lose their leading digits, so callers must limit them first.
    return QString(QStringLiteral("0") + QString::number(n)).right(2);
}

QString getTimeText(qint64 milliseconds)
{
    const double s = milliseconds / 1000.0;
    const qint64 hours = qint64(std::floor(s / 3600));
    // Checked before the narrowing to int and the two-digit cut, which would turn 100 hours into
    // "00".
    if (hours > 99) return QStringLiteral("99:59:59");
    // Parts of a second are dropped, not rounded: 3,725,900 ms is 3725.9 s, which gives 1 hour, 62
    // mod 60 = 2 minutes and 5 seconds, "01:02:05".
    const int minutes = int(std::fmod(std::floor(s / 60), 60));
    const int seconds = int(std::floor(std::fmod(s, 60)));
    return getDateStringLast2(int(hours)) + QLatin1Char(':') + getDateStringLast2(minutes) + QLatin1Char(':') +
           getDateStringLast2(seconds);
}

QString logFile()
{
    // The local date is read at each call, so the name changes after midnight. Year first makes
    // the names sort by date.
    return QStringLiteral("DovrinVPN_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".log");
}

std::optional<int> compareVersions(const QString &a, const QString &b)
{
    // Reads a version into four numbers, three from the dotted part and the one after "+":
    // "1.2.3+45" gives 1, 2, 3, 45. Missing parts stay 0, so "1.2" equals "1.2.0". A part such as
    // "3-beta" makes the whole version unreadable.
    auto parse = [](const QString &v) -> std::optional<std::array<qint64, 4>> {
        const qsizetype plus = v.indexOf(QLatin1Char('+'));
        const QString main = plus >= 0 ? v.left(plus) : v;
        const QStringList parts = main.split(QLatin1Char('.'));
        static const QRegularExpression number(QStringLiteral(R"(^[+-]?\d+$)"));
        // Digits past the integer range are no integer either.
        auto toInt = [](const QString &p) -> std::optional<qint64> {
            // toLongLong alone would skip surrounding spaces; the pattern refuses them.
            if (!number.match(p).hasMatch()) return std::nullopt;
            bool ok = false;
            const qint64 n = p.toLongLong(&ok);
            if (!ok) return std::nullopt;
            return n;
        };
        std::array<qint64, 4> out{0, 0, 0, 0};
        // Dotted parts after the third are not looked at.
        for (int i = 0; i < 3 && i < parts.size(); ++i) {
            auto n = toInt(parts[i]);
            if (!n) return std::nullopt;
            out[i] = *n;
        }
        if (plus >= 0) {
            auto n = toInt(v.mid(plus + 1));
            if (!n) return std::nullopt;
            out[3] = *n;
        }
        return out;
    };
    const auto pa = parse(a);
    const auto pb = parse(b);
    if (!pa || !pb) return std::nullopt;
    // The first difference decides, compared as numbers: 1.10.0 is newer than 1.9.0. The number
    // after "+" counts only when the first three agree.
    for (int i = 0; i < 4; ++i) {
        if ((*pa)[i] != (*pb)[i]) return (*pa)[i] < (*pb)[i] ? -1 : 1;
    }
    return 0;
}

namespace {
const QStringList &keptDomains()
{
    // Entries must be lower case, since they are compared with a lower-cased name. The single
    // words at the end match as last labels, as in "printer.local".
    static const QStringList list = {
        QStringLiteral("google.com"),     QStringLiteral("gstatic.com"),       QStringLiteral("googleapis.com"),
        QStringLiteral("googlevideo.com"), QStringLiteral("bing.com"),         QStringLiteral("cloudflare.com"),
        QStringLiteral("cloudflare-dns.com"), QStringLiteral("github.com"),    QStringLiteral("githubusercontent.com"),
        QStringLiteral("apple.com"),      QStringLiteral("microsoft.com"),     QStringLiteral("azure.com"),
        QStringLiteral("azure-dns.com"),  QStringLiteral("telegram.org"),      QStringLiteral("amazon.com"),
        QStringLiteral("taobao.com"),     QStringLiteral("alipay.com"),        QStringLiteral("paypal.com"),
        QStringLiteral("youtube.com"),       QStringLiteral("amazonaws.com"),     QStringLiteral("facebook.com"),
        QStringLiteral("twitter.com"),    QStringLiteral("netflix.com"),       QStringLiteral("spotify.com"),
        QStringLiteral("dns"),            QStringLiteral("localhost"),         QStringLiteral("local"),
    };
    return list;
}

bool hasDigit(const QString &s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}
bool hasLetter(const QString &s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

bool shouldMaskDomain(const QString &domain)
{
    if (domain.size() < 4 || domain.size() > 63) return false;
    const QString lower = domain.toLower();
    const QStringList labels = lower.split(QLatin1Char('.'));
    if (labels.size() < 2) return false;
    for (const QString &kept : keptDomains()) {
        // The added dot makes the match end at a label border: "mail.google.com" is kept, but
        // "notgoogle.com" goes on to the scoring.
        if (lower == kept || lower.endsWith(QLatin1Char('.') + kept)) return false;
    }
    static const QRegularExpression repeated(QStringLiteral(R"((.{2,})\1)"));
    static const QRegularExpression allDigits(QStringLiteral(R"(^\d+$)"));
    // Points add up over the labels and the name as a whole, and 4 are enough to mask.
    // "my-site.com" gets 2 for the hyphen and 1 for com, 3 in all, and stays readable;
    // "my-site.top" gets 2 + 3 = 5 and is masked.
    int score = 0;
    const QStringList inner = labels.mid(0, labels.size() - 1);
    for (const QString &label : inner) {
        if (label.size() < 2) continue;
        const bool digit = hasDigit(label);
        // Letters mixed with digits reach the limit on their own, whatever the other rules add.
        if (digit && hasLetter(label)) score += 4;
        if (label.contains(QLatin1Char('-'))) score += 2;
        if (label.size() >= 8 && label.size() <= 20 && digit) score += 1;
        if (label.size() >= 4 && allDigits.match(label).hasMatch()) score += 1;
        if (label.size() >= 6 && digit && repeated.match(label).hasMatch()) score += 1;
    }
    if (inner.size() >= 2 && lower.size() > 15) score += 1;
    if (inner.size() >= 2 &&
        std::any_of(inner.begin(), inner.end(), [](const QString &l) { return hasDigit(l) && hasLetter(l); }))
        score += 1;
    static const QStringList suspicious = {
        QStringLiteral("top"), QStringLiteral("xyz"), QStringLiteral("site"), QStringLiteral("online"),
        QStringLiteral("tech"), QStringLiteral("club"), QStringLiteral("icu"), QStringLiteral("tk"),
        QStringLiteral("ml"), QStringLiteral("ga"), QStringLiteral("cf"), QStringLiteral("gq"),
        QStringLiteral("com"), QStringLiteral("net"), QStringLiteral("org"), QStringLiteral("info")};
    static const QStringList common = {QStringLiteral("com"), QStringLiteral("net"), QStringLiteral("org"),
                                       QStringLiteral("info")};
    const QString tld = labels.last();
    // The common endings stand in both lists and add 1, the other listed ones 3, and an unlisted
    // ending nothing.
    if (suspicious.contains(tld)) score += common.contains(tld) ? 1 : 3;
    if (lower.size() > 20) score += 1;
    return score >= 4;
}

bool isPrivateIpv4(int a, int b)
{
    // Only the first two parts are needed: for 172 the second must be 16 to 31, for 192 it must be
    // 168.
    return a == 10 || a == 127 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

template <class F>
QString replaceMatches(const QString &text, const QRegularExpression &re, F replacement)
{
    // Match positions refer to the unchanged text, so the result is built apart from it and a
    // replacement may have another length.
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.append(QStringView(text).mid(last, m.capturedStart() - last));
        out.append(replacement(m));
        last = m.capturedEnd();
    }
    out.append(QStringView(text).mid(last));
    return out;
}
} // namespace

QString filterSensitiveDomains(const QString &text)
{
    // Group 1 is the whole name, which needs at least one dot. The patterns below put nothing
    // captured before it, so captured(1) is the domain in each.
    static const QString d = QStringLiteral(
        R"(([a-zA-Z0-9]([a-zA-Z0-9-]*[a-zA-Z0-9])?(\.[a-zA-Z0-9]([a-zA-Z0-9-]*[a-zA-Z0-9])?)+))");
    static const QList<QRegularExpression> dnsPatterns = {
        QRegularExpression(QStringLiteral(R"(\[DNS\]\s+resolve\s+)") + d),
        QRegularExpression(QStringLiteral(R"(\[DNS\]\s+)") + d + QStringLiteral(R"(\s+-->)")),
        QRegularExpression(QStringLiteral(R"(\[DNS\]\s+cache\s+hit\s+)") + d),
        QRegularExpression(QStringLiteral(R"(\[DNS\]\s+resolve\s+)") + d + QStringLiteral(R"(\s+error)")),
    };
    static const QRegularExpression ipv4(QStringLiteral(R"(\b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b)"));
    static const QRegularExpression ipv6(QStringLiteral(R"(\[([0-9a-fA-F:]+)\])"));

    QString out = text;
    for (const QRegularExpression &re : dnsPatterns) {
        if (!out.contains(QLatin1String("[DNS]"))) break;
        out = replaceMatches(out, re, [](const QRegularExpressionMatch &m) -> QString {
            QString whole = m.captured(0);
            const QString domain = m.captured(1);
            if (!shouldMaskDomain(domain)) return whole;
            // The text before the name has no dot, so the first hit is the captured name itself.
            const qsizetype at = whole.indexOf(domain);
            return whole.replace(at, domain.size(), QStringLiteral("****"));
        });
    }
    out = replaceMatches(out, ipv4, [](const QRegularExpressionMatch &m) -> QString {
        const QString ip = m.captured(0);
        const QStringList parts = ip.split(QLatin1Char('.'));
        if (isPrivateIpv4(parts[0].toInt(), parts[1].toInt())) return ip;
        // Keeps the first part and the last digit of the fourth, so a final 45 shows as "*5".
        return parts[0] + QStringLiteral(".***.***.*") + parts[3].right(1);
    });
    out = replaceMatches(out, ipv6, [](const QRegularExpressionMatch &m) -> QString {
        const QString inner = m.captured(1);
        // A bracketed hex word without a colon, such as "[1234]", is no address and stays.
        // Otherwise only the first group is kept.
        if (!inner.contains(QLatin1Char(':'))) return m.captured(0);
        return QStringLiteral("[") + inner.left(inner.indexOf(QLatin1Char(':'))) +
               QStringLiteral(":****:****:****]");
    });
    return out;
}

QString replaceSubscribeUrlDomain(const QString &url, const std::optional<QString> &panelBase)
{
    if (url.isEmpty() || !panelBase || panelBase->isEmpty()) return url;
    const QUrl source(url, QUrl::StrictMode);
    const QUrl panel(*panelBase, QUrl::StrictMode);
    if (!source.isValid() || !panel.isValid()) {
        commonPrint().log(QStringLiteral("URL解析失败: ") + (source.isValid() ? panel.errorString() : source.errorString()));
        return url;
    }
    // A base without a scheme can parse as a bare path with no host; there is nothing to point at,
    // so the address stays.
    if (panel.host().isEmpty()) return url;
    QUrl next;
    next.setScheme(panel.scheme().isEmpty() ? source.scheme() : panel.scheme());
    next.setHost(panel.host());
    // A port in the source address is not carried over: without an explicit panel port the result
    // has none.
    if (panel.port() != -1) next.setPort(panel.port());
    // Encoded text must be set in TolerantMode. The default mode takes it as decoded and would
    // turn "%2F" into "%252F".
    next.setPath(source.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (source.hasQuery()) next.setQuery(source.query(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (!source.fragment().isEmpty()) next.setFragment(source.fragment(QUrl::FullyEncoded), QUrl::TolerantMode);
    const QString result = next.toString(QUrl::FullyEncoded);
    if (result != url) {
        commonPrint().log(QStringLiteral("订阅URL已替换: ") + source.host() + QStringLiteral(" -> ") + panel.host());
    }
    return result;
}

} // namespace utils

/*
 * Implements an ordered JSON-like value, reads it from JSON and writes it as JSON or YAML. A Node
 * holds one variant alternative and nests through List and Map, whose entries sit in a plain list
 * in insertion order. JSON text goes through a recursive-descent reader whose methods share one
 * position and one error text; QJsonValue trees are converted by recursion. For YAML, encodeTo
 * sets up a Writer that walks the tree, appends bytes to a ByteSink and hands them to the caller's
 * sink in pieces, ending with finish(). encodeUtf8 collects those pieces.
 */
#include "common/yaml_writer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace yaml {

// --- Map ------------------------------------------------------------------

Map::Map(std::initializer_list<Entry> entries)
{
    // Going through set() keeps keys unique: a key listed twice keeps its first place and takes
    // its last value.
    for (const Entry &e : entries) set(e.first, e.second);
}

// The search is linear, so filling a map with n new keys costs about n²/2 comparisons. With a:1,
// b:2, setting a to 3 gives a:3, b:2.
void Map::set(const QString &key, Node value)
{
    if (Node *existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    m_entries.append(Entry(key, std::move(value)));
}

// Stops at the first match, which is enough because set() never stores a key twice. Later entries
// move up and keep their order.
bool Map::remove(const QString &key)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == key) {
            m_entries.removeAt(i);
            return true;
        }
    }
    return false;
}

bool Map::contains(const QString &key) const
{
    return find(key) != nullptr;
}

// The pointer leads into the entry list, so it must not be kept across a set() or remove() on this
// map.
const Node *Map::find(const QString &key) const
{
    for (const Entry &e : m_entries)
        if (e.first == key) return &e.second;
    return nullptr;
}

Node *Map::find(const QString &key)
{
    for (Entry &e : m_entries)
        if (e.first == key) return &e.second;
    return nullptr;
}

// A missing key and a stored null give the same result; contains() tells them apart.
Node Map::value(const QString &key) const
{
    const Node *n = find(key);
    return n ? *n : Node();
}

QStringList Map::keys() const
{
    QStringList out;
    out.reserve(m_entries.size());
    for (const Entry &e : m_entries) out.append(e.first);
    return out;
}

// Order counts here: maps with the same pairs in a different order are not equal.
bool Map::operator==(const Map &other) const
{
    return m_entries == other.m_entries;
}

// --- Node -----------------------------------------------------------------

bool Node::toBool() const
{
    const bool *b = std::get_if<bool>(&m_value);
    return b && *b;
}

// No conversion from other types: a node holding 2.0 gives 0, not 2.
qint64 Node::toInt() const
{
    if (const qint64 *n = std::get_if<qint64>(&m_value)) return *n;
    return 0;
}

// The one getter that converts: an integer is widened to double, and beyond 2^53 it may be
// rounded.
double Node::toDouble() const
{
    if (const double *d = std::get_if<double>(&m_value)) return *d;
    if (const qint64 *n = std::get_if<qint64>(&m_value)) return double(*n);
    return 0;
}

QString Node::toString() const
{
    if (const QString *s = std::get_if<QString>(&m_value)) return *s;
    return {};
}

// Hands out a copy, so changes to it do not reach the node; list() gives access in place.
List Node::toList() const
{
    if (const List *l = list()) return *l;
    return {};
}

Map Node::toMap() const
{
    if (const Map *m = map()) return *m;
    return {};
}

// The pointer is good only while the node keeps its present value; assigning to the node ends it.
List *Node::list()
{
    return std::get_if<List>(&m_value);
}

Map *Node::map()
{
    return std::get_if<Map>(&m_value);
}

const List *Node::list() const
{
    return std::get_if<List>(&m_value);
}

const Map *Node::map() const
{
    return std::get_if<Map>(&m_value);
}

const QString *Node::string() const
{
    return std::get_if<QString>(&m_value);
}

namespace {

void appendJsonString(QString &out, const QString &text)
{
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

// Recurses once per nesting level without a depth limit of its own. The list() and map() pointers
// can be followed unchecked because the type was matched just before.
void appendJson(QString &out, const Node &node)
{
    switch (node.type()) {
    case Node::Type::Null: out += QLatin1String("null"); break;
    case Node::Type::Bool: out += node.toBool() ? QLatin1String("true") : QLatin1String("false"); break;
    case Node::Type::Int: out += QString::number(node.toInt()); break;
    case Node::Type::Double: {
        const double d = node.toDouble();
        // JSON has no NaN or infinity, so both are written as null and read back as a null node.
        if (!std::isfinite(d)) {
            out += QLatin1String("null");
            break;
        }
        // The shortest digits that read back as the same double: 0.1 stays 0.1. A result with an
        // exponent, such as 1e+30, already reads as a fraction and gets no suffix.
        QString number = QString::number(d, 'g', QLocale::FloatingPointShortest);
        // 1.0 stays a fraction, as the ordered parser tells it from 1.
        if (!number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e'))) number += QLatin1String(".0");
        out += number;
        break;
    }
    case Node::Type::String: appendJsonString(out, node.toString()); break;
    case Node::Type::List: {
        out += QLatin1Char('[');
        bool first = true;
        for (const Node &item : *node.list()) {
            if (!first) out += QLatin1Char(',');
            first = false;
            appendJson(out, item);
        }
        out += QLatin1Char(']');
        break;
    }
    case Node::Type::Map: {
        out += QLatin1Char('{');
        bool first = true;
        for (const auto &[key, item] : node.map()->entries()) {
            if (!first) out += QLatin1Char(',');
            first = false;
            appendJsonString(out, key);
            out += QLatin1Char(':');
            appendJson(out, item);
        }
        out += QLatin1Char('}');
        break;
    }
    }
}

} // namespace

QByteArray Node::toJsonText() const
{
    QString out;
    appendJson(out, *this);
    return out.toUtf8();
}

Node Node::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        // JSON keeps no difference between 7890 and 7890.0; whole numbers
        // are the core's integers (ports, intervals).
        const double d = value.toDouble();
        // Below 2^53 a double holds every whole number exactly, so the cast loses nothing: 7890.0
        // becomes the integer 7890, while 0.5 and 1e300 stay doubles. The finite check comes first
        // because NaN and infinity have no integer value.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0) return qint64(d);
        return d;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        List out;
        out.reserve(array.size());
        for (const QJsonValue &item : array) out.append(fromJson(item));
        return out;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        Map out;
        for (auto it = object.begin(); it != object.end(); ++it) out.set(it.key(), fromJson(it.value()));
        return out;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // Null and undefined both end up as a null node.
    return {};
}

// Map order is lost on this way out, since QJsonObject sorts its keys; toJsonText() keeps it.
QJsonValue Node::toJson() const
{
    switch (type()) {
    case Type::Null: return QJsonValue(QJsonValue::Null);
    case Type::Bool: return toBool();
    case Type::Int: return toInt();
    case Type::Double: return toDouble();
    case Type::String: return toString();
    case Type::List: {
        QJsonArray out;
        for (const Node &item : *list()) out.append(item.toJson());
        return out;
    }
    case Type::Map: {
        QJsonObject out;
        for (const Map::Entry &e : map()->entries()) out.insert(e.first, e.second.toJson());
        return out;
    }
    }
    return {};
}

// --- Ordered JSON reader ----------------------------------------------------

namespace {

// Each method starts at m_pos and leaves it after what it has read. An empty result means failure
// and is passed straight up, so nothing read so far reaches the caller. A reader serves one text
// and one call of document().
class JsonTextReader {
public:
    explicit JsonTextReader(QByteArrayView text) : m_text(text) {}

    // Takes exactly one value with optional white space around it; "{} x" fails at the x.
    std::optional<Node> document()
    {
        std::optional<Node> n = value(0);
        if (!n) return std::nullopt;
        skipSpace();
        if (m_pos != m_text.size()) return fail("unexpected text after the value");
        return n;
    }

    QString error;

private:
    // Deep enough for any configuration, shallow enough for the stack.
    static constexpr int kMaxDepth = 512;

    QByteArrayView m_text;
    qsizetype m_pos = 0;

    // Returns nullopt so that a caller can report and leave in one statement. The offset is the
    // current position, which for a bad character inside a string is already one past it.
    std::nullopt_t fail(const char *what)
    {
        if (error.isEmpty()) error = QStringLiteral("%1 at offset %2").arg(QLatin1String(what)).arg(m_pos);
        return std::nullopt;
    }

    void skipSpace()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++m_pos;
        }
    }

    // Skips white space even when c does not follow. That is harmless between tokens, but it must
    // not be used inside a string.
    bool consume(char c)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Does not look at what follows the word: "truex" gives true here, and the caller then fails
    // on the x. m_pos must not be past the end, or sliced() is out of range.
    bool literal(const char *word)
    {
        const QByteArrayView w(word);
        if (m_text.sliced(m_pos).startsWith(w)) {
            m_pos += w.size();
            return true;
        }
        return false;
    }

    // The first character picks the method. Anything unknown falls through to number(), which
    // reports it as unexpected. The outermost value has depth 0, and the check runs before any
    // further recursion, so depth 512 still passes and 513 fails.
    std::optional<Node> value(int depth)
    {
        if (depth > kMaxDepth) return fail("nesting too deep");
        skipSpace();
        if (m_pos >= m_text.size()) return fail("unexpected end");
        const char c = m_text[m_pos];
        if (c == '{') return object(depth);
        if (c == '[') return array(depth);
        if (c == '"') {
            std::optional<QString> s = string();
            if (!s) return std::nullopt;
            return Node(*s);
        }
        if (literal("true")) return Node(true);
        if (literal("false")) return Node(false);
        if (literal("null")) return Node();
        return number();
    }

    // Called with m_pos on the brace. The empty object is settled before the loop, because the
    // loop demands a key after each comma: {"a":1,} fails with "expected a key". A repeated key
    // keeps its first place and takes the last value.
    std::optional<Node> object(int depth)
    {
        ++m_pos; // {
        Map out;
        if (consume('}')) return Node(std::move(out));
        do {
            skipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != '"') return fail("expected a key");
            std::optional<QString> key = string();
            if (!key) return std::nullopt;
            if (!consume(':')) return fail("expected ':'");
            std::optional<Node> v = value(depth + 1);
            if (!v) return std::nullopt;
            out.set(*key, std::move(*v));
        } while (consume(','));
        if (!consume('}')) return fail("expected ',' or '}'");
        return Node(std::move(out));
    }

    // Works like object(): [] is settled first, and in [1,] the value after the comma is missing,
    // so value() fails on the bracket.
    std::optional<Node> array(int depth)
    {
        ++m_pos; // [
        List out;
        if (consume(']')) return Node(std::move(out));
        do {
            std::optional<Node> v = value(depth + 1);
            if (!v) return std::nullopt;
            out.append(std::move(*v));
        } while (consume(','));
        if (!consume(']')) return fail("expected ',' or ']'");
        return Node(std::move(out));
    }

    // Reads the next four bytes in base 16, so 00e9 gives 0xE9. m_pos moves only on success, and
    // the caller turns an empty result into an error message.
    std::optional<uint> hex4()
    {
        if (m_pos + 4 > m_text.size()) return std::nullopt;
        bool ok = false;
        const uint v = QByteArray(m_text.sliced(m_pos, 4).data(), 4).toUInt(&ok, 16);
        if (!ok) return std::nullopt;
        m_pos += 4;
        return v;
    }

    // Called with m_pos on the opening quote. Raw bytes gather in utf8 and are decoded together,
    // so a multi-byte character is never decoded in halves.
    std::optional<QString> string()
    {
        ++m_pos; // opening quote
        QByteArray utf8;
        QString out;
        const auto flush = [&] {
            out += QString::fromUtf8(utf8);
            utf8.clear();
        };
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"') {
                flush();
                return out;
            }
            // The cast matters where char is signed: bytes of 0x80 and up would be negative and be
            // taken for control characters.
            if (uchar(c) < 0x20) return fail("control character in a string");
            if (c != '\\') {
                utf8.append(c);
                continue;
            }
            // A backslash as the very last byte leaves the loop and is reported as an unterminated
            // string.
            if (m_pos >= m_text.size()) break;
            const char e = m_text[m_pos++];
            switch (e) {
            case '"': utf8.append('"'); break;
            case '\\': utf8.append('\\'); break;
            case '/': utf8.append('/'); break;
            case 'b': utf8.append('\b'); break;
            case 'f': utf8.append('\f'); break;
            case 'n': utf8.append('\n'); break;
            case 'r': utf8.append('\r'); break;
            case 't': utf8.append('\t'); break;
            case 'u': {
                const std::optional<uint> unit = hex4();
                if (!unit) return fail("bad \\u escape");
                flush();
                out += QChar(char16_t(*unit)); // surrogate halves pair up in the QString
                break;
            }
            default:
                return fail("bad escape");
            }
        }
        return fail("unterminated string");
    }

    // Gathers characters loosely and leaves the judging to the conversion: 1.2.3 is collected
    // whole, then rejected as a bad number. Any dot, exponent or inner sign makes the result a
    // double, so 1e3 gives 1000.0 rather than the integer 1000.
    std::optional<Node> number()
    {
        const qsizetype start = m_pos;
        bool fraction = false;
        if (m_pos < m_text.size() && m_text[m_pos] == '-') ++m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c >= '0' && c <= '9') {
                ++m_pos;
            } else if (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') {
                fraction = true;
                ++m_pos;
            } else {
                break;
            }
        }
        const QByteArray digits(m_text.sliced(start, m_pos - start).data(), m_pos - start);
        if (digits.isEmpty() || digits == "-") return fail("unexpected character");
        bool ok = false;
        if (!fraction) {
            // A whole number too large for qint64 falls through to the double below:
            // 9223372036854775808 is kept as a rounded double instead of failing.
            const qint64 n = digits.toLongLong(&ok);
            if (ok) return Node(n);
        }
        const double d = digits.toDouble(&ok);
        if (!ok) return fail("bad number");
        return Node(d);
    }
};

} // namespace

// On success error is left untouched, so callers should test the result and not the text.
std::optional<Node> Node::fromJsonText(QByteArrayView text, QString *error)
{
    JsonTextReader reader(text);
    std::optional<Node> n = reader.document();
    if (!n && error) *error = reader.error;
    return n;
}

// --- Writer ---------------------------------------------------------------

namespace {

// Characters a YAML reader would not take literally inside a scalar.
bool isUnprintable(char16_t c)
{
    // Tab and line break pass as printable, so callers that cannot take them must test for them. A
    // carriage return counts as unprintable.
    return (c < 0x20 && c != u'\t' && c != u'\n') || (c >= 0x7F && c <= 0x9F) || c == 0xFEFF || c == 0x2028 ||
           c == 0x2029;
}

// A literal block gives the text back exactly unless the text starts with
// indentation of its own, has line breaks after its last line, or holds
// characters a reader would not keep; such text goes in double quotes.
bool fitsLiteralBlock(QStringView text, QStringView body)
{
    // body is text without one final line break. "a\n\n" leaves "a\n" and is refused; "\n" leaves
    // nothing and is refused too.
    if (body.isEmpty() || body.endsWith(u'\n')) return false;
    for (const QChar ch : text)
        if (isUnprintable(ch.unicode())) return false;
    // Looks past leading line breaks to the first other character: "\na" fits, "\n a" does not.
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == u'\n') continue;
        if (c == u' ') return false; // blank lines before the first line, or a first line with indentation
        break;
    }
    return true;
}

// The added .0 keeps a whole double a fraction for the reader: 2.0 is written as 2.0, not 2.
QString formatDouble(double d)
{
    if (std::isnan(d)) return QStringLiteral(".nan");
    if (std::isinf(d)) return d > 0 ? QStringLiteral(".inf") : QStringLiteral("-.inf");
    QString s = QString::number(d, 'g', QLocale::FloatingPointShortest);
    if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'E')) s += QLatin1String(".0");
    return s;
}

// The key must not be empty, as its first character is read unchecked. It errs towards quoting: a
// key such as 1abc is text anyway, and quotes do not change it.
bool looksLikeOtherScalar(const QString &key)
{
    static const QStringList words = {QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("yes"),
                                      QStringLiteral("no"),   QStringLiteral("on"),    QStringLiteral("off"),
                                      QStringLiteral("y"),    QStringLiteral("n"),     QStringLiteral("null"),
                                      QStringLiteral("~")};
    if (words.contains(key, Qt::CaseInsensitive)) return true;
    const QChar first = key.at(0);
    if (first.isDigit()) return true;
    // Catches signed numbers and forms such as .5, -.inf and .nan. The size check guards the read
    // of the second character.
    if ((first == u'+' || first == u'-' || first == u'.') && key.size() > 1) {
        const QChar second = key.at(1);
        if (second.isDigit() || second == u'.' || second == u'i' || second == u'I' || second == u'n' ||
            second == u'N')
            return true;
    }
    return false;
}

// Letters, digits, '-' and '_' after a letter: most keys. Only the words a
// reader takes for other scalars need quotes among them.
std::optional<bool> plainKeyNeedsQuotes(const QString &key)
{
    // An empty result means undecided, and keyNeedsQuotes() then runs its full checks.
    const char16_t *p = QStringView(key).utf16();
    const qsizetype n = key.size();
    const auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (n == 0 || !letter(p[0])) return std::nullopt;
    for (qsizetype i = 1; i < n; ++i) {
        const char16_t c = p[i];
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'-' && c != u'_') return std::nullopt;
    }
    // The longest word in the list that starts with a letter is "false", with five characters, so
    // longer keys skip the search. A longer word added to the list needs this limit raised.
    return n <= 5 && looksLikeOtherScalar(key);
}

// Tries the quick test first. The empty check must stay ahead of the reads of the first and last
// character.
bool keyNeedsQuotes(const QString &key)
{
    if (const auto plain = plainKeyNeedsQuotes(key)) return *plain;
    if (key.isEmpty()) return true;
    // Characters with a meaning of their own at the start of a YAML scalar; further inside a key
    // they are mostly plain.
    static const QString indicators = QStringLiteral("-?:,[]{}#&*!|>'\"%@`");
    if (indicators.contains(key.at(0))) return true;
    // A reader trims blanks at either end of a plain key, and a colon at the end would run into
    // the separator.
    if (key.at(0).isSpace() || key.back().isSpace() || key.endsWith(u':')) return true;
    // Colon and space would end the key, and space and hash would start a comment. Without the
    // space both are plain, so a:b needs no quotes on this account.
    if (key.contains(QLatin1String(": ")) || key.contains(QLatin1String(" #")) || key.contains(u'\t')) return true;
    for (const QChar ch : key)
        if (ch == u'\n' || ch == u'\r' || isUnprintable(ch.unicode())) return true;
    return looksLikeOtherScalar(key);
}

// Writes UTF-8 straight into a buffer and hands it on in pieces, so a large
// configuration is never held as UTF-16 text.
// A byte buffer without Qt's checks on every call: a large configuration
// is millions of small appends.
class ByteSink {
public:
    // m_bytes.size() is the capacity, while m_size counts the bytes written; what lies beyond is
    // uninitialized. m_data is set from m_bytes, so it must stay declared after it.
    explicit ByteSink(qsizetype capacity) : m_bytes(capacity, Qt::Uninitialized), m_data(m_bytes.data()) {}

    // Room for n more bytes; used() counts what was written there.
    char *room(qsizetype n)
    {
        // At least doubles, so many small appends stay cheap: with 131000 of 131072 bytes used,
        // asking for 100 more grows the buffer to 262144. Growing may move the data, so m_data is
        // refreshed and pointers from earlier calls no longer hold.
        if (m_size + n > m_bytes.size()) {
            m_bytes.resize(std::max(m_bytes.size() * 2, m_size + n));
            m_data = m_bytes.data();
        }
        return m_data + m_size;
    }
    void used(qsizetype n) { m_size += n; }
    void append(QByteArrayView bytes)
    {
        // The bytes must not come from this same buffer, since room() may move it before the copy.
        std::memcpy(room(bytes.size()), bytes.data(), size_t(bytes.size()));
        m_size += bytes.size();
    }
    void append(const char *bytes, qsizetype n) { append(QByteArrayView(bytes, n)); }
    void append(char c)
    {
        *room(1) = c;
        ++m_size;
    }
    void fill(qsizetype n, char c)
    {
        std::memset(room(n), c, size_t(n));
        m_size += n;
    }
    qsizetype size() const { return m_size; }
    QByteArrayView view() const { return QByteArrayView(m_data, m_size); }
    // Keeps the memory for the next piece; a view taken earlier will see its bytes overwritten.
    void clear() { m_size = 0; }

private:
    QByteArray m_bytes;
    char *m_data;
    qsizetype m_size = 0;
};

// map() and list() walk the tree, keyed() writes what follows a key, and scalar() ends a line.
// Each entry is complete with its line break before the next begins, which is why passOn() is
// called only between entries.
class Writer {
public:
    explicit Writer(const std::function<void(QByteArrayView)> &sink) : m_sink(sink), m_out(kPiece * 2) {}

    // started means the line already stands at indent, just after a "- ", so the first entry gets
    // no padding. A list item with keys a and b thus gives "- a: ..." and, two spaces in, "b:
    // ...". An empty map writes nothing here; callers put {} themselves.
    void map(const Map &m, int indent, bool started)
    {
        bool first = true;
        for (const Map::Entry &e : m.entries()) {
            if (!first || !started) pad(indent);
            first = false;
            key(e.first);
            keyed(e.second, indent);
            passOn();
        }
    }

    // Nested lists share a line in the same way: [[1,2]] gives "- - 1" and then "  - 2". The step
    // of 2 equals the width of "- ", so later entries line up with the first.
    void list(const List &l, int indent, bool started)
    {
        bool first = true;
        for (const Node &item : l) {
            if (!first || !started) pad(indent);
            first = false;
            put("- ");
            switch (item.type()) {
            case Node::Type::Map:
                if (item.map()->isEmpty()) put("{}\n");
                else map(*item.map(), indent + 2, true);
                break;
            case Node::Type::List:
                if (item.list()->isEmpty()) put("[]\n");
                else list(*item.list(), indent + 2, true);
                break;
            default:
                scalar(item, indent);
                break;
            }
            passOn();
        }
    }

    void put(QByteArrayView ascii) { m_out.append(ascii); }

    // Hands on what is left below the piece size. Without this last call the end of the text would
    // be lost.
    void finish()
    {
        if (m_out.size() > 0) m_sink(m_out.view());
        m_out.clear();
    }

private:
    // A threshold and not a limit: size is tested between entries, so one long string can make a
    // piece larger. The buffer starts at twice this size, leaving room for an entry begun just
    // below it.
    static constexpr qsizetype kPiece = 1 << 16;

    void passOn()
    {
        // The sink must use or copy the bytes during the call, because the buffer is reused right
        // after it. Pieces end at a line break, so no UTF-8 character is split between two.
        if (m_out.size() < kPiece) return;
        m_sink(m_out.view());
        m_out.clear();
    }

    void pad(int n) { m_out.fill(n, ' '); }

    // Text as UTF-8: ASCII as it is, every other run through Qt's encoder,
    // so what it makes of a broken surrogate stays Qt's.
    void text(QStringView s)
    {
        const char16_t *p = s.utf16();
        const qsizetype n = s.size();
        qsizetype i = 0;
        // Alternates between ASCII and other runs. Both halves of a surrogate pair are above 0x7F,
        // so they stay in one run and are encoded together.
        while (i < n) {
            qsizetype j = i;
            while (j < n && p[j] < 0x80) ++j;
            if (j > i) {
                char *d = m_out.room(j - i);
                for (qsizetype k = i; k < j; ++k) *d++ = char(p[k]);
                m_out.used(j - i);
                i = j;
            }
            while (j < n && p[j] >= 0x80) ++j;
            if (j > i) {
                m_out.append(s.mid(i, j - i).toUtf8());
                i = j;
            }
        }
    }

    // Printable ASCII but the quote and the backslash: copied as it is.
    static bool plainAscii(const char16_t *p, qsizetype n)
    {
        // Gathers the verdict without an early exit, a form compilers can vectorise. Empty text
        // counts as plain; a tab or line break does not.
        char16_t bad = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            bad |= char16_t(c < 0x20 || c >= 0x7F || c == u'"' || c == u'\\');
        }
        return !bad;
    }

    void quoted(QStringView s)
    {
        const char16_t *p = s.utf16();
        const qsizetype n = s.size();
        if (plainAscii(p, n)) {
            // One byte per character plus two quotes. After the opening quote d points at the
            // text, so d[n] is the place of the closing one.
            char *d = m_out.room(n + 2);
            *d++ = '"';
            for (qsizetype i = 0; i < n; ++i) d[i] = char(p[i]);
            d[n] = '"';
            m_out.used(n + 2);
            return;
        }
        m_out.append('"');
        qsizetype plain = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            // Line breaks are named here because isUnprintable() lets them pass. Runs between
            // escapes are copied in one go; plain marks where the next run starts.
            const bool escape = c == u'\\' || c == u'"' || c == u'\n' || isUnprintable(c);
            if (!escape) continue;
            text(s.mid(plain, i - plain));
            plain = i + 1;
            if (c == u'\\' || c == u'"') {
                m_out.append('\\');
                m_out.append(char(c));
            } else if (c == u'\n') {
                m_out.append("\\n");
            } else {
                static constexpr char hex[] = "0123456789abcdef";
                const char code[] = {'\\', 'u', hex[(c >> 12) & 0xF], hex[(c >> 8) & 0xF], hex[(c >> 4) & 0xF],
                                     hex[c & 0xF]};
                m_out.append(code, sizeof code);
            }
        }
        text(s.mid(plain));
        m_out.append('"');
    }

    void key(const QString &k)
    {
        if (keyNeedsQuotes(k)) quoted(k);
        else text(k);
    }

    // Empty containers are written out on the key's line, since a key with nothing after the colon
    // would read as null. Others start on the next line, two spaces deeper.
    void keyed(const Node &value, int indent)
    {
        switch (value.type()) {
        case Node::Type::Map:
            if (value.map()->isEmpty()) {
                put(": {}\n");
            } else {
                put(":\n");
                map(*value.map(), indent + 2, false);
            }
            break;
        case Node::Type::List:
            if (value.list()->isEmpty()) {
                put(": []\n");
            } else {
                put(":\n");
                list(*value.list(), indent + 2, false);
            }
            break;
        default:
            put(": ");
            scalar(value, indent);
            break;
        }
    }

    // A scalar that ends the current line; a literal block goes on the
    // following lines, two spaces deeper than indent.
    void scalar(const Node &value, int indent)
    {
        switch (value.type()) {
        case Node::Type::Null: put("null"); break;
        case Node::Type::Bool: put(value.toBool() ? "true" : "false"); break;
        case Node::Type::Int: {
            // The longest qint64, -9223372036854775808, takes 20 characters, so 24 bytes suffice
            // and the conversion cannot run out of room.
            char *d = m_out.room(24);
            m_out.used(std::to_chars(d, d + 24, value.toInt()).ptr - d);
            break;
        }
        case Node::Type::Double: text(formatDouble(value.toDouble())); break;
        // Returns at once because string() writes its own line break; a second one would add a
        // blank line.
        case Node::Type::String: string(*value.string(), indent); return;
        case Node::Type::List:
        case Node::Type::Map: break;
        }
        m_out.append('\n');
    }

    void string(const QString &s, int indent)
    {
        // Plain ASCII holds no line break, so the first test spares the search for one. Text that
        // has breaks but does not fit a block falls back to quotes further down.
        if (plainAscii(QStringView(s).utf16(), s.size()) || !s.contains(u'\n')) {
            quoted(s);
            m_out.append('\n');
            return;
        }
        const bool endsWithBreak = s.endsWith(u'\n');
        const QStringView body = endsWithBreak ? QStringView(s).chopped(1) : QStringView(s);
        if (!fitsLiteralBlock(s, body)) {
            quoted(s);
            m_out.append('\n');
            return;
        }
        // "|" gives back one line break at the end and "|-" none: "a\nb\n" takes the first, "a\nb"
        // the second.
        put(endsWithBreak ? "|\n" : "|-\n");
        qsizetype start = 0;
        // For the body "a\n\nb" of size 4, start goes 0, 2, 3 and then 5, which ends the loop. The
        // empty line in the middle gets only its break, without padding.
        while (start <= body.size()) {
            qsizetype end = body.indexOf(u'\n', start);
            if (end < 0) end = body.size();
            if (end > start) {
                pad(indent + 2);
                text(body.mid(start, end - start));
            }
            m_out.append('\n');
            start = end + 1;
        }
    }

    // A reference, so the function must outlive the writer; encodeTo() holds to this by keeping
    // the writer local.
    const std::function<void(QByteArrayView)> &m_sink;
    ByteSink m_out;
};

} // namespace

// The sink is called in text order before this returns. An empty map needs its own case, as map()
// would write nothing and the text would read as null.
void encodeTo(const Map &map, const std::function<void(QByteArrayView)> &sink)
{
    Writer w(sink);
    if (map.isEmpty()) w.put("{}\n");
    else w.map(map, 0, false);
    w.finish();
}

QByteArray encodeUtf8(const Map &map)
{
    QByteArray out;
    // Appending copies each piece, which is needed because the view ends with the call.
    encodeTo(map, [&out](QByteArrayView piece) { out.append(piece); });
    return out;
}

QString encode(const Map &map)
{
    return QString::fromUtf8(encodeUtf8(map));
}

} // namespace yaml

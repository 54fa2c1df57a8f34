// l10n-gen: turns the message data (one UTF-8 file per language, key to text)
// into the compiled-in message tables and the AppLocalizations accessors.
//
//   l10n-gen --out DIR DATA_FILE...
//
// One of the files must be en.txt, the reference: its keys, their order, and
// each template's slots are what every other file must have. Any fault is
// reported as "file:line: error: ..." and fails the run without writing
// anything, so a broken data file fails the build.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

// One parameter of a generated accessor. The type is exactly one of the two words parseKey
// accepts, and parameterList and accessorDefinitions both choose the C++ they write by comparing
// it.
struct Param {
    QString type; // "QString" or "qint64"
    QString name;
};

// A stretch of a message: either fixed text with slot at -1, or a slot with empty text. In "Hi
// {0}!" the pieces are "Hi ", slot 0 and "!".
struct Piece {
    QString text;
    int slot = -1; // >= 0: the argument with this index stands here
};

// One accepted line of a data file. The pieces keep the order of the text and may name a slot
// twice, while slots holds each index once, so two languages can be compared whatever their word
// order.
struct Entry {
    QString key;
    int line = 0;
    QList<Piece> pieces;
    QList<int> slots; // used slot indices, ascending, each once
    // Set even for an empty parameter list: "title()" asks for an accessor without arguments,
    // plain "title" only for a table row, and params is empty in both cases.
    bool hasAccessor = false;
    QList<Param> params;

    // The number of arguments a caller has to supply, taken from the highest index. Slots {0} and
    // {2} give 3 although only two are used; checkReference relies on this to find the gap.
    int arity() const { return slots.isEmpty() ? 0 : slots.last() + 1; }
    bool isTemplate() const { return !slots.isEmpty(); }
};

struct DataFile {
    QString path;
    QString language;
    QList<Entry> entries;
    QSet<QString> faulty; // keys whose line was rejected
    // Number of the last line read, not counting the empty remainder after a final newline.
    // checkTranslation points one past it when a missing key belongs at the end.
    int lastLine = 0;
};

// Shared by the whole run. readDataFile compares it before and after a file, and main refuses to
// write while it is above zero, so a fault has to go through error() to stop the build.
int errorCount = 0;

// Counts and prints a fault without stopping, so that one run can report many. A line of 0 means
// the fault concerns the file as a whole, and the path is then printed alone.
void error(const QString &path, int line, const QString &message)
{
    ++errorCount;
    const QByteArray where = (line > 0 ? QString(path + u':' + QString::number(line)) : path).toUtf8();
    std::fprintf(stderr, "%s: error: %s\n", where.constData(), message.toUtf8().constData());
}

QString quoted(const QString &s)
{
    return u'"' + s + u'"';
}

// Characters that an editor may show as a new line but that the split on '\n' leaves inside one.
// '\n' itself is absent because no line can still contain it.
bool isLineBreak(char32_t c)
{
    return c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Splits the text into fixed pieces and slots; false (with an error) when a
// brace is not part of a slot {0} ... {9}.
bool parseText(const QString &path, int line, const QString &text, Entry &entry)
{
    // Fixed text gathered since the last slot. It becomes a piece when a slot or the end is
    // reached, and only if it is not empty, so "{0}{1}" yields two pieces and not three.
    QString pending;
    QSet<int> used;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'{') {
            // isDigit() also accepts digits of other scripts, for which subtracting '0' would give
            // a wild index; the bound of 128 leaves only 0 to 9. The size check keeps a "{" near
            // the end from reading past it.
            if (i + 2 < text.size() && text.at(i + 1).isDigit() && text.at(i + 1).unicode() < 128
                && text.at(i + 2) == u'}') {
                if (!pending.isEmpty()) entry.pieces.append({pending, -1});
                pending.clear();
                const int slot = text.at(i + 1).unicode() - u'0';
                entry.pieces.append({QString(), slot});
                used.insert(slot);
                // Skips the digit and the closing brace; the loop's own step moves past the
                // opening one. Otherwise the "}" would be reported as stray.
                i += 2;
                continue;
            }
            error(path, line, QStringLiteral("a \"{\" that is not a slot: braces only mark slots {0} to {9}"));
            return false;
        }
        if (c == u'}') {
            error(path, line, QStringLiteral("a \"}\" that is not a slot: braces only mark slots {0} to {9}"));
            return false;
        }
        pending += c;
    }
    if (!pending.isEmpty()) entry.pieces.append({pending, -1});
    // The set drops repeats but has no order of its own, so the list must be sorted: "{1} of {0},
    // {1}" becomes 0, 1. arity() reads the last element and checkTranslation compares whole lists,
    // and both depend on this.
    entry.slots = QList<int>(used.cbegin(), used.cend());
    std::sort(entry.slots.begin(), entry.slots.end());
    return true;
}

bool parseKey(const QString &path, int line, const QString &field, bool reference, Entry &entry)
{
    // Group 1 is the name and group 2 whatever stands between the parentheses. "items(qint64
    // count)" gives "items" and "qint64 count", which paramRe then splits into type and name.
    static const QRegularExpression keyRe(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)(?:\\((.*)\\))?$"));
    static const QRegularExpression paramRe(QStringLiteral("^(QString|qint64)\\s+([A-Za-z_][A-Za-z0-9_]*)$"));
    const auto m = keyRe.match(field);
    if (!m.hasMatch()) {
        error(path, line, QStringLiteral("bad key %1: a key is a name of letters, digits and \"_\"").arg(quoted(field)));
        return false;
    }
    entry.key = m.captured(1);
    // Tests whether the group took part in the match, not whether it is empty, since "title()"
    // captures an empty list and still asks for an accessor.
    if (!m.hasCaptured(2)) return true;
    if (!reference) {
        error(path, line, QStringLiteral("accessor parameters after %1: they belong in en.txt only").arg(quoted(entry.key)));
        return false;
    }
    entry.hasAccessor = true;
    const QString list = m.captured(2).trimmed();
    if (list.isEmpty()) return true;
    // An empty part, as left by a trailing comma in "(QString a,)", does not match paramRe and is
    // reported like any other bad parameter.
    for (const QString &p : list.split(u',')) {
        const auto pm = paramRe.match(p.trimmed());
        if (!pm.hasMatch()) {
            error(path, line, QStringLiteral("bad parameter %1: write \"QString name\" or \"qint64 name\"").arg(quoted(p.trimmed())));
            return false;
        }
        entry.params.append({pm.captured(1), pm.captured(2)});
    }
    return true;
}

// The text after the tab: unquoted when it has a blank at either end, then
// split into pieces and slots.
bool parseValue(const QString &path, int line, QString value, Entry &entry)
{
    // This also refuses a second tab in the line and the character 0x01. The generated tables mark
    // arguments with 0x01, so a text containing it could be mistaken for a template, and cString
    // has no escapes for control characters.
    for (QChar c : value)
        if (c.category() == QChar::Other_Control) {
            error(path, line, QStringLiteral("control character U+%1 in the text of %2")
                                  .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                  .arg(quoted(entry.key)));
            return false;
        }
    if (value.startsWith(u'"')) {
        // A lone quote both starts and ends with one, so the length is checked first; otherwise it
        // would count as its own closing quote.
        if (value.size() < 2 || !value.endsWith(u'"')) {
            error(path, line, QStringLiteral("the text of %1 opens a double quote but does not end with one")
                                  .arg(quoted(entry.key)));
            return false;
        }
        // Removes just the outer pair. Quotes further inside are ordinary text, which cString
        // escapes on output.
        value = value.mid(1, value.size() - 2);
    } else if (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace())) {
        error(path, line, QStringLiteral("blank at the start or end of the text of %1: write the text between "
                                         "double quotes so the blank stays visible")
                              .arg(quoted(entry.key)));
        return false;
    }
    // Checked after unquoting, so that a text of blanks between quotes is refused as well. It also
    // guarantees at least one piece for each accepted entry, which accessorDefinitions needs when
    // it takes the first one.
    if (value.trimmed().isEmpty()) {
        error(path, line, QStringLiteral("empty text for %1").arg(quoted(entry.key)));
        return false;
    }
    return parseText(path, line, value, entry);
}

// Reads one data file: "key<TAB>text" lines; "#" lines and blank lines are
// skipped. A text with a blank at either end is written between double quotes.
bool readDataFile(const QString &path, bool reference, DataFile &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error(path, 0, QStringLiteral("cannot read: %1").arg(file.errorString()));
        return false;
    }
    QByteArray bytes = file.readAll();
    // Left in place, the byte order mark would become part of the first line, which would then no
    // longer start with its key or "#".
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);

    out.path = path;
    // Splitting the bytes before decoding keeps an encoding fault confined to its own line. It
    // cannot cut a character in two, because the newline byte never occurs inside a multi-byte
    // UTF-8 sequence.
    const QList<QByteArray> lines = bytes.split('\n');
    QHash<QString, int> firstLine;
    // The total may already include faults from files read earlier, so the result for this file is
    // judged by the difference.
    const int before = errorCount;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int line = int(n + 1);
        if (n == lines.size() - 1 && lines.at(n).isEmpty()) break; // after the last newline
        out.lastLine = line;

        // A new decoder for each line, so that the error state of a bad line does not carry over
        // and condemn the following ones.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(lines.at(n));
        if (decoder.hasError()) {
            error(path, line, QStringLiteral("not valid UTF-8"));
            continue;
        }
        if (text.trimmed().isEmpty() || text.startsWith(u'#')) continue;

        bool broken = false;
        for (char32_t c : text.toUcs4())
            if (isLineBreak(c)) broken = true;
        if (broken) {
            error(path, line, QStringLiteral("line break inside the line (a carriage return or a Unicode line "
                                             "separator): keep each text on one line, with plain newline line ends"));
            static const QRegularExpression keyStart(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*"));
            // The start of the line is still good enough to tell which key was meant. Recording it
            // keeps checkTranslation from reporting the same key as missing too. When the line
            // does not begin with a key, captured() is empty and matches no entry.
            out.faulty.insert(keyStart.match(text).captured());
            continue;
        }

        const qsizetype tab = text.indexOf(u'\t');
        if (tab < 0) {
            // The usual cause is a text wrapped by hand, so the message names the last accepted
            // entry as the one being continued. With no entry before it there is nothing to
            // continue, and the plain format error is given.
            if (!out.entries.isEmpty()) {
                const Entry &previous = out.entries.constLast();
                error(path, line, QStringLiteral("line break in a text: this line has no key and tab, so it goes on "
                                                 "with the text of %1 from line %2; a text stays on one line")
                                      .arg(quoted(previous.key))
                                      .arg(previous.line));
            } else {
                error(path, line, QStringLiteral("expected a key, a tab and the text"));
            }
            continue;
        }

        Entry entry;
        entry.line = line;
        // The key is parsed before the value because the messages of parseValue quote entry.key.
        if (!parseKey(path, line, text.left(tab), reference, entry)) continue;

        if (!parseValue(path, line, text.mid(tab + 1), entry)) {
            out.faulty.insert(entry.key); // reported already, not missing too
            continue;
        }

        // The first occurrence wins and later ones are never appended. Keys are therefore unique
        // within entries, which the hashes and the order comparison in checkTranslation take for
        // granted.
        if (const auto it = firstLine.constFind(entry.key); it != firstLine.constEnd()) {
            error(path, line, QStringLiteral("duplicate key %1 (first on line %2)").arg(quoted(entry.key)).arg(*it));
            continue;
        }
        firstLine.insert(entry.key, line);
        out.entries.append(entry);
    }
    return errorCount == before;
}

// Writes slots for error messages: indices 0 and 2 become "{0} {2}", an empty list "none".
QString slotList(const QList<int> &slots)
{
    QStringList parts;
    for (int s : slots) parts << u'{' + QString::number(s) + u'}';
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(u' ');
}

// Gives the C++ method name for a key: "delete" becomes "delete_", "save" stays. The declarations,
// the definitions and the clash check all go through here, so the names cannot drift apart.
QString accessorName(const QString &key)
{
    // C++ keywords that could be keys; the key string itself stays as it is.
    static const QSet<QString> keywords{
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case",
        "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval",
        "constexpr", "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype",
        "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern",
        "false", "float", "for", "friend", "goto", "if", "import", "inline", "int", "long", "module", "mutable",
        "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private",
        "protected", "public", "register", "reinterpret_cast", "requires", "return", "short", "signed",
        "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this",
        "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
        "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};
    return keywords.contains(key) ? key + u'_' : key;
}

// The reference fixes the order (ascending, so a new key has one place),
// the slots of each template and the accessors.
void checkReference(const DataFile &en)
{
    // Two distinct keys can arrive at one name: with "delete" and "delete_" in the file, both
    // accessors would be called "delete_" and the generated class could declare the same method
    // twice.
    QHash<QString, QString> accessors; // accessor name -> key
    for (qsizetype i = 0; i < en.entries.size(); ++i) {
        const Entry &e = en.entries.at(i);
        // Comparing neighbours is enough to prove the whole list ascending. The comparison goes by
        // character code, so capitals come before small letters and "Zoom" sorts before "about".
        if (i > 0 && !(en.entries.at(i - 1).key < e.key)) {
            const Entry &p = en.entries.at(i - 1);
            error(en.path, e.line, QStringLiteral("wrong order: %1 sorts before %2 on line %3; keys go in "
                                                  "ascending order")
                                       .arg(quoted(e.key), quoted(p.key))
                                       .arg(p.line));
        }
        // With slots {0} and {2} the arity is 3; the loop finds 1 absent and reports {1}. Without
        // gaps, the arity equals the number of different slots.
        for (int s = 0; s < e.arity(); ++s)
            if (!e.slots.contains(s))
                error(en.path, e.line, QStringLiteral("the text of %1 has %2 but no {%3}: slots are numbered "
                                                      "from {0} without gaps")
                                           .arg(quoted(e.key), slotList(e.slots))
                                           .arg(s));
        if (!e.hasAccessor) continue;
        // The generated accessor reads its arguments by slot index from a list built from the
        // parameters. Too few parameters would make it read past the end, and surplus ones would
        // never show in the text.
        if (e.params.size() != e.arity())
            error(en.path, e.line, QStringLiteral("wrong number of template arguments: the accessor %1 takes %2 "
                                                  "but its text has slots %3")
                                       .arg(quoted(e.key))
                                       .arg(e.params.size())
                                       .arg(slotList(e.slots)));
        const QString name = accessorName(e.key);
        if (const auto it = accessors.constFind(name); it != accessors.constEnd())
            error(en.path, e.line, QStringLiteral("the accessor of %1 would be named %2 like the one of %3")
                                       .arg(quoted(e.key), name, quoted(*it)));
        accessors.insert(name, e.key);
    }
}

void checkTranslation(const DataFile &en, const DataFile &t)
{
    // Both hashes point into the entry lists of the two files. That holds because the files are
    // const here and the lists do not change while the function runs.
    QHash<QString, const Entry *> reference;
    for (const Entry &e : en.entries) reference.insert(e.key, &e);
    QHash<QString, const Entry *> present;
    for (const Entry &e : t.entries) present.insert(e.key, &e);

    for (qsizetype i = 0; i < en.entries.size(); ++i) {
        const Entry &e = en.entries.at(i);
        if (present.contains(e.key) || t.faulty.contains(e.key)) continue;
        int line = t.lastLine + 1;
        for (qsizetype j = i + 1; j < en.entries.size(); ++j)
            if (const Entry *next = present.value(en.entries.at(j).key)) {
                line = next->line;
                break;
            }
        error(t.path, line, QStringLiteral("missing key %1 (en.txt line %2)").arg(quoted(e.key)).arg(e.line));
    }

    QStringList ownOrder;
    for (const Entry &e : t.entries) {
        // Looking up an unknown key yields a null pointer, which marks the entry as extra. Such
        // keys stay out of ownOrder, so they cannot disturb the order check below.
        const Entry *r = reference.value(e.key);
        if (!r) {
            error(t.path, e.line, QStringLiteral("extra key %1: en.txt has no such key").arg(quoted(e.key)));
            continue;
        }
        ownOrder << e.key;
        // Compares which slots occur, not where or how often. "{1}: {0}" matches a reference of
        // "{0} ({1})", and a translation may repeat a slot.
        if (e.slots != r->slots)
            error(t.path, e.line, QStringLiteral("wrong number of template arguments for %1: en.txt has slots %2, "
                                                 "this text has %3")
                                      .arg(quoted(e.key), slotList(r->slots), slotList(e.slots)));
    }

    // The reference order without the keys this file lacks. Since ownOrder is without the extra
    // ones, and keys are unique, both lists hold the same keys and one index is valid in both.
    QStringList referenceOrder;
    for (const Entry &e : en.entries)
        if (present.contains(e.key)) referenceOrder << e.key;
    for (qsizetype i = 0; i < ownOrder.size(); ++i) {
        // For the reference order a, b, c and own order a, c, b the first difference is at index
        // 1, reported as c standing where b belongs.
        if (ownOrder.at(i) == referenceOrder.at(i)) continue;
        const Entry *here = present.value(ownOrder.at(i));
        error(t.path, here->line, QStringLiteral("wrong order: %1 stands where en.txt has %2; keep the order of en.txt")
                                      .arg(quoted(ownOrder.at(i)), quoted(referenceOrder.at(i))));
        break; // one shift puts every later key out of place
    }
}

// ---- output ----

QByteArray cString(const QString &text)
{
    // Builds a C++ string literal from the UTF-8 bytes. Only the quote and the backslash need
    // escaping, because parseValue refuses control characters; bytes of non-ASCII letters are
    // copied as they are, so the generated sources are UTF-8.
    QByteArray out("\"");
    for (char c : text.toUtf8()) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

QByteArray rawText(const Entry &e)
{
    // Writes neighbouring literals that the compiler joins. "Hi {0}!" becomes "Hi " "\x01" "0"
    // "!". The marker and the index must be separate literals, because a hex escape takes in each
    // hex digit that follows and "\x010" would be one character.
    QList<QByteArray> parts;
    for (const Piece &p : e.pieces) {
        if (p.slot < 0) parts << cString(p.text);
        else parts << "\"\\x01\" \"" + QByteArray::number(p.slot) + '"';
    }
    return parts.join(' ');
}

QByteArray parameterList(const Entry &e)
{
    // For a QString called name and a qint64 called count this gives "const QString &name, qint64
    // count". Names are ASCII by the pattern in parseKey, so toLatin1() loses nothing.
    QList<QByteArray> parts;
    for (const Param &p : e.params)
        parts << QByteArray((p.type == u"QString" ? "const QString &" : "qint64 ") + p.name.toLatin1());
    return parts.join(", ");
}

// An output that is already up to date keeps its time stamp, so editing one
// language recompiles only that table.
bool writeIfChanged(const QString &path, const QByteArray &content)
{
    QFile existing(path);
    // A file that does not exist yet fails to open and falls through to the write, as does one
    // with different content.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return true;
    existing.close();
    // Creates the l10n and l10n/intl directories on a first run; opening a file for writing does
    // not create its directory.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write, for instance on a full disk, counts as a failure as well, hence the
    // comparison with the full size.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        error(path, 0, QStringLiteral("cannot write: %1").arg(file.errorString()));
        return false;
    }
    return true;
}

QByteArray tableSource(const DataFile &en, const DataFile &t)
{
    // Numbers come from the reference and not from the table being written, so a template has the
    // same number in each language. The size is taken before the insertion, so the first template
    // gets 0.
    QHash<QString, int> templateNumber;
    for (const Entry &e : en.entries)
        if (e.isTemplate()) templateNumber.insert(e.key, int(templateNumber.size()));

    // main admits only names of ASCII letters, digits and "_", which can stand inside an
    // identifier: zh_CN gives messages_zh_CN.
    const QByteArray ns = "l10n::intl::messages_" + t.language.toLatin1();
    QByteArray out;
    out += "// Generated by l10n-gen from " + QFileInfo(t.path).fileName().toUtf8() + "; edit that file.\n";
    out += "// Message table: " + QByteArray::number(t.entries.size())
         + " keys in ascending key order; templates are numbered in\n"
           "// key order and mark their arguments with 0x01 followed by the argument index.\n";
    out += "#include \"l10n/intl/message_tables.h\"\n\n#include <iterator>\n\n";
    out += "namespace " + ns + " {\n\nconst MessageLookup &messages();\n\nnamespace {\n";
    out += "const MessageLookup::RawEntry entries[] = {\n";
    for (const Entry &e : t.entries) {
        out += "    {" + cString(e.key) + ", " + rawText(e);
        // Plain texts have no template number, so their rows consist of the key and the text
        // alone.
        if (e.isTemplate()) out += ", " + QByteArray::number(templateNumber.value(e.key));
        out += "},\n";
    }
    out += "};\n} // namespace\n\n";
    out += "const MessageLookup &messages()\n{\n";
    // The table is a local static, so it is built on the first call and the same object is
    // returned afterwards.
    out += "    static const MessageLookup table(QStringLiteral(" + cString(t.language)
         + "), entries, std::size(entries));\n";
    out += "    return table;\n}\n\n} // namespace " + ns + "\n";
    return out;
}

QByteArray registrySource(const QList<DataFile> &files)
{
    // The generated builtInTable compares the locale name with each language in turn and returns
    // null when none is equal. It does no fallback from zh_CN to zh.
    QByteArray out;
    out += "// Generated by l10n-gen: the built-in message tables by locale name, one\n"
           "// per data file.\n";
    out += "#include \"l10n/intl/message_tables.h\"\n\nnamespace l10n::intl {\n\n";
    for (const DataFile &f : files)
        out += "namespace messages_" + f.language.toLatin1() + " { const MessageLookup &messages(); }\n";
    out += "\nconst MessageLookup *builtInTable(const QString &localeName)\n{\n";
    for (const DataFile &f : files)
        out += "    if (localeName == QLatin1String(" + cString(f.language) + ")) return &messages_"
             + f.language.toLatin1() + "::messages();\n";
    out += "    return nullptr;\n}\n\n} // namespace l10n::intl\n";
    return out;
}

QByteArray accessorDeclarations(const DataFile &en)
{
    // Has to agree with accessorDefinitions on names, parameters and const, which is why both
    // build them with accessorName and parameterList.
    QByteArray out;
    out += "// Generated by l10n-gen from en.txt: one accessor per key written there\n"
           "// with a parameter list. Included inside the class AppLocalizations.\n";
    for (const Entry &e : en.entries)
        if (e.hasAccessor)
            out += "    QString " + accessorName(e.key).toLatin1() + '(' + parameterList(e) + ") const;\n";
    return out;
}

QByteArray accessorDefinitions(const DataFile &en)
{
    QByteArray out;
    out += "// Generated by l10n-gen from en.txt: the accessors of AppLocalizations with\n"
           "// their English texts; the English table holds the same texts under the same keys.\n";
    out += "#include \"l10n/app_localizations.h\"\n\n#include <QStringList>\n\n#include \"l10n/message_catalog.h\"\n";
    for (const Entry &e : en.entries) {
        if (!e.hasAccessor) continue;
        out += "\nQString AppLocalizations::" + accessorName(e.key).toLatin1() + '(' + parameterList(e)
             + ") const\n{\n";
        const QByteArray key = "QStringLiteral(" + cString(e.key) + ')';
        // An entry without slots consists of exactly one text piece, as parseText starts a new
        // piece only at a slot.
        if (!e.isTemplate()) {
            out += "    return l10n::message(QStringLiteral(" + cString(e.pieces.constFirst().text) + "), " + key
                 + ");\n}\n";
            continue;
        }
        // English is joined piece by piece too, so an argument is never read
        // as a placeholder.
        QList<QByteArray> arguments;
        // Numbers are turned into strings here, so that the list passed on holds strings whatever
        // the parameter types. Its order is that of the parameters: slot {0} is the first one.
        for (const Param &p : e.params)
            arguments << (p.type == u"qint64" ? QByteArray("QString::number(" + p.name.toLatin1() + ')') : p.name.toLatin1());
        QList<QByteArray> english;
        // "{0} of {1}" becomes arguments.at(0) + QStringLiteral(" of ") + arguments.at(1). The
        // index is within the list because checkReference has matched the slots with the
        // parameters.
        for (const Piece &p : e.pieces)
            english << (p.slot < 0 ? QByteArray("QStringLiteral(" + cString(p.text) + ')')
                                   : QByteArray("arguments.at(" + QByteArray::number(p.slot) + ')'));
        out += "    const QStringList arguments{" + arguments.join(", ") + "};\n";
        out += "    return l10n::message(" + english.join(" + ") + ", " + key + ", arguments);\n}\n";
    }
    return out;
}

// Exit code 2 stands for a wrong command line, while faults in the data or in writing end with 1.
int usage()
{
    std::fprintf(stderr, "usage: l10n-gen --out DIR DATA_FILE...  (one of them en.txt)\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QString outDir;
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // When "--out" is the last word it has no value, fails this test and reaches the next one,
        // where the leading "-" leads to the usage message.
        if (arg == u"--out" && i + 1 < argc) outDir = QString::fromLocal8Bit(argv[++i]);
        else if (arg.startsWith(u'-')) return usage();
        else paths << arg;
    }
    if (outDir.isEmpty() || paths.isEmpty()) return usage();

    // Accepts names such as id, fil or zh_CN. The name later becomes part of file names,
    // namespaces and string literals, so the strict pattern matters beyond tidiness.
    static const QRegularExpression languageRe(QStringLiteral("^[a-z]{2,3}(_[A-Za-z0-9]+)*$"));
    QList<DataFile> files;
    const DataFile *en = nullptr;
    QSet<QString> languages;
    for (const QString &path : paths) {
        DataFile f;
        f.language = QFileInfo(path).completeBaseName();
        if (!languageRe.match(f.language).hasMatch() || QFileInfo(path).suffix() != u"txt") {
            error(path, 0, QStringLiteral("a data file is named after its locale, such as id.txt or zh_CN.txt"));
            continue;
        }
        if (languages.contains(f.language)) {
            error(path, 0, QStringLiteral("a second file for the language %1").arg(quoted(f.language)));
            continue;
        }
        languages.insert(f.language);
        // The result is not needed here, since the faults are counted. A file with errors is still
        // added, so that the checks below can report its other problems in the same run.
        readDataFile(path, f.language == u"en", f);
        files.append(f);
    }
    // The pointer is taken only once the list is complete, because appending may move its elements
    // and leave an earlier pointer dangling.
    for (const DataFile &f : files)
        if (f.language == u"en") en = &f;
    if (!en) {
        error(paths.constFirst(), 0, QStringLiteral("no en.txt among the data files: English is the reference"));
        return 1;
    }
    checkReference(*en);
    for (const DataFile &f : files)
        if (&f != en) checkTranslation(*en, f);
    // The gate before any output: files are written only when all data files were read and checked
    // without a fault.
    if (errorCount > 0) {
        std::fprintf(stderr, "l10n-gen: %d error(s); nothing written\n", errorCount);
        return 1;
    }

    const QString dir = QDir(outDir).absolutePath();
    // A failed write goes through error() and does not keep the remaining files from being tried;
    // the exit code below picks it up from the count.
    writeIfChanged(dir + QStringLiteral("/l10n/app_localizations_accessors.inc"), accessorDeclarations(*en));
    writeIfChanged(dir + QStringLiteral("/l10n/app_localizations_texts.cpp"), accessorDefinitions(*en));
    writeIfChanged(dir + QStringLiteral("/l10n/intl/message_tables.cpp"), registrySource(files));
    for (const DataFile &f : files)
        writeIfChanged(dir + QStringLiteral("/l10n/intl/messages_") + f.language + QStringLiteral(".cpp"), tableSource(*en, f));
    return errorCount > 0 ? 1 : 0;
}

/*
 * Builds one language's table from its compiled-in rows and joins its texts on request. The
 * constructor parses each row once into ready pieces, so evaluate() has no marks left to search
 * for.
 */
#include "l10n/message_lookup.h"

#include <algorithm>

namespace l10n {

MessageEntry MessageEntry::fixed(QString text)
{
    MessageEntry e;
    e.m_pieces.append(Piece{std::move(text), -1});
    return e;
}

MessageEntry MessageEntry::templated(int number, QList<Piece> pieces)
{
    MessageEntry e;
    e.m_number = number;
    // The arity is the highest argument index plus one, not the number of places: pieces using
    // arguments 0 and 2 give 3.
    for (const Piece &p : pieces)
        e.m_arity = std::max(e.m_arity, p.argument + 1);
    e.m_pieces = std::move(pieces);
    return e;
}

QString MessageEntry::evaluate(const QStringList &arguments) const
{
    // fixed() stores exactly one piece, which constFirst() relies on; arguments are ignored here.
    if (m_number < 0) return m_pieces.constFirst().text;
    QString out;
    for (const Piece &p : m_pieces) {
        if (p.argument < 0) out += p.text;
        else if (p.argument < arguments.size()) out += arguments.at(p.argument);
    }
    return out;
}

static MessageEntry parseRaw(const MessageLookup::RawEntry &raw)
{
    const QByteArray text(raw.text);
    if (raw.templateNumber < 0) return MessageEntry::fixed(QString::fromUtf8(text));
    QList<MessageEntry::Piece> pieces;
    qsizetype start = 0;
    // "Hi ", the mark, then "0!" gives "Hi ", argument 0 and "!": the mark is at 3, so the search
    // resumes at 5. A mark as the last byte has no digit and ends the loop.
    for (;;) {
        const qsizetype mark = text.indexOf(MessageLookup::ArgumentMark, start);
        const qsizetype end = mark < 0 ? text.size() : mark;
        if (end > start) pieces.append({QString::fromUtf8(text.mid(start, end - start)), -1});
        if (mark < 0 || mark + 1 >= text.size()) break;
        pieces.append({QString(), text.at(mark + 1) - '0'});
        start = mark + 2;
    }
    return MessageEntry::templated(raw.templateNumber, std::move(pieces));
}

MessageLookup::MessageLookup(QString localeName, const RawEntry *entries, std::size_t count)
    : m_localeName(std::move(localeName))
{
    m_keys.reserve(qsizetype(count));
    m_messages.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i) {
        const QString key = QString::fromLatin1(entries[i].key);
        // A key listed twice stays twice in m_keys, while the hash keeps the later row.
        m_keys.append(key);
        m_messages.insert(key, parseRaw(entries[i]));
    }
}

const MessageEntry *MessageLookup::entry(const QString &key) const
{
    const auto it = m_messages.constFind(key);
    return it == m_messages.constEnd() ? nullptr : &it.value();
}

} // namespace l10n

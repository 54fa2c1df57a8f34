#pragma once
// One language's message table: for each key either a fixed text or a
// template joined from fixed pieces and the caller's arguments.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>

namespace l10n {

class MessageEntry {
public:
    struct Piece {
        QString text;
        int argument = -1; // >= 0: the argument with this index stands here
        bool operator==(const Piece &) const = default;
    };

    static MessageEntry fixed(QString text);
    static MessageEntry templated(int number, QList<Piece> pieces);

    bool isTemplate() const { return m_number >= 0; }
    // The template number (m0, m1, ...) or -1 for a fixed text.
    int templateNumber() const { return m_number; }
    int arity() const { return m_arity; }
    const QList<Piece> &pieces() const { return m_pieces; }

    // Joins the pieces and the arguments in order. Arguments are inserted as
    // they are, so an argument holding "%1" is never expanded again. A
    // missing argument stands as an empty text.
    QString evaluate(const QStringList &arguments = {}) const;

private:
    QList<Piece> m_pieces;
    int m_number = -1;
    int m_arity = 0;
};

class MessageLookup {
public:
    // A table as compiled in: UTF-8 texts; in a template text the byte 0x01
    // followed by a digit marks where that argument goes.
    struct RawEntry {
        const char *key;
        const char *text;
        int templateNumber = -1;
    };
    static constexpr char ArgumentMark = '\x01';

    MessageLookup(QString localeName, const RawEntry *entries, std::size_t count);

    const QString &localeName() const { return m_localeName; }
    // All keys in table order.
    const QStringList &keys() const { return m_keys; }
    const MessageEntry *entry(const QString &key) const;

private:
    QString m_localeName;
    QStringList m_keys;
    QHash<QString, MessageEntry> m_messages;
};

} // namespace l10n

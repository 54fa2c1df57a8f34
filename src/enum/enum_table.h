/*
 * Turns the text of an enum declaration into run-time lookups between values, names and stored
 * names. DOVRIN_ENUM keeps the declaration as a string, names() splits it once on first use, and a
 * value's number serves as its index in that list. Enumerators must therefore count up from 0
 * without gaps. DOVRIN_ENUM_STORED supplies a second list in the same order, which only the
 * storage lookups read.
 */
#pragma once
// One table per enumeration: its value names in declaration order and, where
// they differ, the names under which it is stored in JSON.
//
//   DOVRIN_ENUM(Mode, rule, global, direct)
//   DOVRIN_ENUM_STORED(DnsMode, "normal", "fake-ip", "redir-host", "hosts")

#include <QString>
#include <QStringList>
#include <optional>
#include <type_traits>

namespace enums {

// Has no general definition, so using these functions with an enum not declared through
// DOVRIN_ENUM fails to compile.
template <class E>
struct Info; // type: the enumeration's name; values: its value list as written

template <class E>
struct Stored {
    static constexpr bool custom = false;
    static QStringList names() { return {}; }
};

inline QStringList splitDeclaration(const char *values)
{
    QStringList out;
    for (const QString &part : QString::fromLatin1(values).split(QLatin1Char(','))) {
        QString name = part.trimmed();
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        // Cuts off an initialiser: "a = 0, b" gives "a" and "b". The number is dropped, so it must
        // equal the position.
        if (eq >= 0) name = name.left(eq).trimmed();
        out.append(name);
    }
    return out;
}

template <class E>
const QStringList &names()
{
    static const QStringList list = splitDeclaration(Info<E>::values);
    return list;
}

template <class E>
const QStringList &storedNames()
{
    // Without a stored table the declared names serve for storage too.
    if constexpr (Stored<E>::custom) {
        static const QStringList list = Stored<E>::names();
        return list;
    } else {
        return names<E>();
    }
}

template <class E>
int count()
{
    return int(names<E>().size());
}

template <class E>
QList<E> values()
{
    QList<E> out;
    for (int i = 0; i < count<E>(); ++i) out.append(static_cast<E>(i));
    return out;
}

template <class E>
QString name(E e)
{
    // An index outside the list gives an empty string rather than an out-of-range access.
    return names<E>().value(int(e));
}

template <class E>
QString stored(E e)
{
    return storedNames<E>().value(int(e));
}

// "LogLevel.debug"
template <class E>
QString text(E e)
{
    return QLatin1String(Info<E>::type) + QLatin1Char('.') + name(e);
}

template <class E>
std::optional<E> fromStored(const QString &s)
{
    // Exact, case-sensitive match: "fake-ip" is at index 1 of DnsMode's stored names and gives
    // fakeIp, while "fakeIp" gives none.
    const qsizetype i = storedNames<E>().indexOf(s);
    if (i < 0) return std::nullopt;
    return static_cast<E>(i);
}

template <class E>
std::optional<E> fromName(const QString &s)
{
    const qsizetype i = names<E>().indexOf(s);
    if (i < 0) return std::nullopt;
    return static_cast<E>(i);
}

// "`x` is not one of the supported values: a, b"
template <class E>
QString unsupportedMessage(const QString &value)
{
    return QLatin1Char('`') + value + QLatin1Char('`') +
           QStringLiteral(" is not one of the supported values: ") + storedNames<E>().join(QStringLiteral(", "));
}

} // namespace enums

// Use at global scope, since it specialises a template of namespace enums.
#define DOVRIN_ENUM(Name, ...)                                                  \
    enum class Name { __VA_ARGS__ };                                            \
    template <>                                                                 \
    struct enums::Info<Name> {                                                  \
        static constexpr const char *type = #Name;                              \
        static constexpr const char *values = #__VA_ARGS__;                     \
    };

// Give one name per enumerator, in declaration order, and place it before any use of the stored
// names.
#define DOVRIN_ENUM_STORED(Name, ...)                                           \
    template <>                                                                 \
    struct enums::Stored<Name> {                                                \
        static constexpr bool custom = true;                                    \
        static QStringList names() { return {__VA_ARGS__}; }                    \
    };

#pragma once
// The Text and EditableText questions of the accessibility bus, answered by
// the guard (accessible_bus_guard.cpp) for every node with a text, the text
// boxes' and the web engine's alike: offsets in characters (code points), as
// at-spi2 counts them; characters, words, sentences and lines by at-spi2's
// boundaries, found in bounded work (common/text/text_items.h); an edit only
// where the node takes one, and never inside a character.

#include <QAccessible>
#include <QString>
#include <QVariant>

class QDBusConnection;
class QDBusMessage;

// Code that calls into any node, the web engine's too, goes without UBSan's
// vptr check, which cannot see the engine's types; Qt's inline accessors
// (textInterface() and the like) would be checked where they are
// compiled, so the helpers below ask interface_cast themselves.
#if defined(__clang__) || defined(__GNUC__)
#define DOVRIN_ANY_NODE __attribute__((no_sanitize("vptr")))
#else
#define DOVRIN_ANY_NODE
#endif

namespace accessible::bus {

// A node's interface of a kind; null where it offers none.
void *nodeInterface(QAccessibleInterface *node, QAccessible::InterfaceType type);
QAccessibleTextInterface *textOf(QAccessibleInterface *node);

// Sends the reply to a question of the Text interface (the default
// attributes aside, which hold no offsets) and returns true; false for any
// other question.
bool answerText(QAccessibleInterface *node, const QDBusMessage &message, const QDBusConnection &connection);
// Sends the reply to a question of the EditableText interface: whether the
// text changed (or the question asked for no change).
bool answerEditing(QAccessibleInterface *node, const QDBusMessage &message, const QDBusConnection &connection);
// A property of the Text interface (CharacterCount, CaretOffset).
QVariant textProperty(QAccessibleInterface *node, const QString &name);

} // namespace accessible::bus

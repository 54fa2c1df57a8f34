#pragma once
// The Text and EditableText questions of the accessibility bus, answered by
// the guard (accessible_bus_guard.cpp) for every node with a text, the text
// boxes' and the web engine's alike: offsets in characters (code points), as
// at-spi2 counts them; characters, words, sentences and lines by at-spi2's
// boundaries, found in bounded work (common/text/text_items.h); an edit only
// where the node takes one, and never inside a character.

#include <QString>
#include <QVariant>

class QAccessibleInterface;
class QDBusConnection;
class QDBusMessage;

namespace accessible::bus {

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

#pragma once
// Text boxes (line edits, text and plain-text edits, a browser's text) as
// assistive technology sees them: Qt's own interface, whose names, states,
// caret and events they keep, with every text question answered in bounded
// work whatever offset, boundary or range it names (what the text holds
// there, or nothing), and editing offered only where the user could edit.

#include <QAccessible>

#include "common/text/text_items.h"

class QObject;
class QString;

namespace accessible {

// A text box's lines as it lays them out (offsets in UTF-16 units), which
// the questions asked over the bus follow; other texts' lines end at their
// line breaks.
class LaidOutText {
public:
    // The line that holds `offset`, without its break; none outside.
    virtual textitems::Span lineAt(int offset) const = 0;

protected:
    ~LaidOutText() = default;
};

// The lines of a node that is one of our text boxes; null for any other
// node. Found without the node's type information, which the web engine's
// nodes lack.
const LaidOutText *laidOutText(const QAccessibleInterface *node);

// The interface factory for text boxes. It must be asked before Qt's own
// (installed after it): it builds on the interface Qt's gives.
QAccessibleInterface *textFactory(const QString &className, QObject *object);

} // namespace accessible

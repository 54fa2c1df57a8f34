#pragma once
// Item views (lists, tables, trees, a drop-down's list) as assistive
// technology sees them: Qt's own interface, whose rows, names and
// selection they keep, with every cell question answered safely whatever
// row and column it names.

#include <QAccessible>

class QObject;
class QString;

namespace accessible {

// The interface factory for item views. It must be asked before Qt's own
// (installed after it): it builds on the interface Qt's gives.
QAccessibleInterface *itemViewFactory(const QString &className, QObject *object);

} // namespace accessible

/*
 * Passes accessibility questions about a widget on to the interface that Qt's own factories gave
 * it. qtOwnInterface raises a flag around its query to Qt, and factories that read it through
 * askingQtOwn can step aside. ForwardingInterface keeps the id of what came back, and its
 * forwarded answers go through own(), which looks that id up afresh. Once the widget or the cached
 * interface is gone, those answers fall back to empty values.
 */
#include "widgets/forwarding_accessible.h"

namespace {

bool asking = false;

} // namespace

namespace accessible {

QAccessibleInterface *qtOwnInterface(QWidget *w)
{
    asking = true;
    QAccessibleInterface *own = QAccessible::queryAccessibleInterface(w);
    asking = false;
    return own;
}

bool askingQtOwn()
{
    return asking;
}

ForwardingInterface::ForwardingInterface(QWidget *w, QAccessibleInterface *qtOwn)
    : m_widget(w), m_own(QAccessible::uniqueId(qtOwn))
{
}

ForwardingInterface::~ForwardingInterface()
{
    // The wrapped interface lives in Qt's cache rather than in this object, so it is removed there
    // by its id.
    QAccessible::deleteAccessibleInterface(m_own);
}

QAccessibleInterface *ForwardingInterface::own() const
{
    return m_widget ? QAccessible::accessibleInterface(m_own) : nullptr;
}

bool ForwardingInterface::isValid() const
{
    return m_widget && own() && own()->isValid();
}

QObject *ForwardingInterface::object() const
{
    return m_widget.data();
}

QWindow *ForwardingInterface::window() const
{
    return own() ? own()->window() : nullptr;
}

QList<QPair<QAccessibleInterface *, QAccessible::Relation>> ForwardingInterface::relations(QAccessible::Relation match) const
{
    return own() ? own()->relations(match) : QList<QPair<QAccessibleInterface *, QAccessible::Relation>>();
}

QAccessibleInterface *ForwardingInterface::focusChild() const
{
    return own() ? own()->focusChild() : nullptr;
}

QAccessibleInterface *ForwardingInterface::childAt(int x, int y) const
{
    return own() ? own()->childAt(x, y) : nullptr;
}

QAccessibleInterface *ForwardingInterface::parent() const
{
    return own() ? own()->parent() : nullptr;
}

int ForwardingInterface::childCount() const
{
    return own() ? own()->childCount() : 0;
}

QAccessibleInterface *ForwardingInterface::child(int index) const
{
    // childCount() is 0 when own() is null, so this range check also guards the call below: with
    // no interface, even index 0 is refused.
    if (index < 0 || index >= childCount()) return nullptr;
    return own()->child(index);
}

int ForwardingInterface::indexOfChild(const QAccessibleInterface *child) const
{
    return child && own() ? own()->indexOfChild(child) : -1;
}

QString ForwardingInterface::text(QAccessible::Text t) const
{
    return own() ? own()->text(t) : QString();
}

void ForwardingInterface::setText(QAccessible::Text t, const QString &text)
{
    if (own()) own()->setText(t, text);
}

QRect ForwardingInterface::rect() const
{
    return own() ? own()->rect() : QRect();
}

QAccessible::Role ForwardingInterface::role() const
{
    return own() ? own()->role() : QAccessible::NoRole;
}

QAccessible::State ForwardingInterface::state() const
{
    if (own()) return own()->state();
    // A default State has its flags cleared and would read as an ordinary live object, so invalid
    // is set by hand.
    QAccessible::State s;
    s.invalid = true;
    return s;
}

QColor ForwardingInterface::foregroundColor() const
{
    return own() ? own()->foregroundColor() : QColor();
}

QColor ForwardingInterface::backgroundColor() const
{
    return own() ? own()->backgroundColor() : QColor();
}

void *ForwardingInterface::interface_cast(QAccessible::InterfaceType type)
{
    return own() ? own()->interface_cast(type) : nullptr;
}

} // namespace accessible

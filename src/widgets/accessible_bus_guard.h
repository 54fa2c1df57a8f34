#pragma once
// A guard in front of Qt 6.4's desktop accessibility bridge (at-spi2). The
// bridge dispatches a question by its method's name alone, whatever the
// node offers (a table question to a list item read through a null table),
// reads arguments by place whether they were sent or not (Application.SetId
// and Value.SetCurrentValue called as methods crashed it), loops over any
// range a client gives, counts text in UTF-16 units where at-spi2 counts
// characters, and asks a text that is not one of our text boxes (the web
// engine's) Qt's own word finder, which walks the whole text and loops for
// good at its end. The guard is our own object at the bridge's path on the
// accessibility bus: it knows every method and property of every interface
// the bridge serves, with at-spi2's arguments, and refuses any other
// question, one whose arguments do not fit, and one of an interface the
// node does not offer; it answers every text and editing question itself
// (accessible_bus_text.h) and tells the text events (accessible_text_events.h);
// everything else goes on to Qt's bridge unchanged.

namespace accessible {

// Stands the guard in front of the bridge whenever the bridge joins an
// accessibility bus (now, when it already has), on any platform. Installed
// with the first widget.
void installBusGuard();

} // namespace accessible

#pragma once
// A guard in front of Qt 6.4's desktop accessibility bridge (at-spi2). The
// bridge answers every question on the bus by the interface the question
// names, whatever the node offers (a table question to a list item read
// through a null table), loops over any range a client gives (a range's
// extents to 2147483647 never ended), takes an inserted text's length from
// the client (garbage after the text) and, for a node with no editable
// text, rewrites its text or its item's data. The guard is our own object
// at the bridge's path on the accessibility bus: it refuses a question of
// an interface the node does not offer, a question whose arguments do not
// fit it, and a property that is no property of the interface; it answers
// the range questions and the editing questions itself (saying whether the
// text changed); everything else goes on to Qt's bridge unchanged.

namespace accessible {

// Stands the guard in front of the bridge whenever the bridge joins the bus
// (now, when it already has). Installed with the first widget.
void installBusGuard();

} // namespace accessible

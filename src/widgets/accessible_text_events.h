#pragma once
// The text events of the accessibility bus (a text inserted, deleted,
// replaced; the caret moved) as at-spi2 means them, told in place of Qt's
// desktop bridge, which counts UTF-16 units, tells the text boxes' deletions
// as spaces (Qt's multi-line boxes do not keep what they deleted), tells a
// character deleted in halves (a line edit deletes a surrogate pair unit by
// unit) and a password field's characters as typed. Here offsets and
// lengths count characters (code points), a deletion carries what was
// deleted, a pair deleted in halves is one character, and a field that
// hides its text tells only its mask.

namespace accessible {

// Takes the text events before the desktop bridge; every other event goes
// on as before. Installed by the bus guard once the bridge is on a bus.
void installTextEvents();

} // namespace accessible

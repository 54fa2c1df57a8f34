#pragma once
// Emptying a layout that is filled again: its widgets are hidden at once
// (so the next layout pass does not place them) and deleted later (one of
// them may be sending the signal that asked for the rebuild).

class QLayout;

// Takes the items of a layout out, but for the first keepFirst and the last
// keepLast; their widgets go too.
void clearLayoutItems(QLayout *layout, int keepFirst = 0, int keepLast = 0);

#pragma once
// Taking widgets out to build them again: they are hidden at once (so the
// next layout pass does not place them and they are gone for the eye) and
// deleted later (one of them may be sending the signal that asked for the
// rebuild).

class QLayout;
class QStackedWidget;
class QWidget;

// Hides w and deletes it later; nothing for nullptr.
void discardWidget(QWidget *w);

// Takes the items of a layout out, but for the first keepFirst and the last
// keepLast; their widgets go too.
void clearLayoutItems(QLayout *layout, int keepFirst = 0, int keepLast = 0);

// Puts page in place of the stack's page at index, which goes; the stack
// keeps showing the index it showed.
void replaceStackedPage(QStackedWidget *stack, int index, QWidget *page);

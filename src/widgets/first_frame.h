#pragma once
// Work that must not hold up the window's first frame: it waits until that
// frame is painted, then one more turn of the event loop.

#include <functional>

class QWidget;

// Runs `action` once the window of `widget` has painted for the first time,
// one turn of the event loop later, so the frame is on screen first. When
// that window is not shown by the next turn (a silent start), `action` runs
// then; when no paint comes within a second, it runs anyway. Never runs
// after `widget` is gone.
void whenFirstFrameShown(QWidget *widget, std::function<void()> action);

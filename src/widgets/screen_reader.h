#pragma once
// Whether a screen reader was on when the application started, as the
// desktop's accessibility status tells it (the session bus's org.a11y.Bus,
// its ScreenReaderEnabled), or accessibility is forced on for the
// application. Qt's web engine leaves its pages off the accessibility bus on
// Linux unless told so before it starts; the chat's engine starts on the
// first chat, and is told then.

class QDBusConnection;

namespace accessible {

// Asks, within a short limit and without starting the accessibility bus
// when no desktop has, whether a screen reader is on. It waits for the
// answer: main() asks from the worker that reaches the session bus while Qt
// starts.
void noteScreenReaderAtLaunch(const QDBusConnection &session);
// The answer; false until one came.
bool screenReaderAtLaunch();
// Before the web engine starts: its pages join the accessibility bus when a
// screen reader was on at launch or accessibility is forced on; otherwise
// they stay as Qt leaves them.
void prepareWebAccessibility();

} // namespace accessible

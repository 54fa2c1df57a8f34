#pragma once
// A notification through the desktop's notification service (the
// freedesktop one on the session bus): how the user learns why the
// application quit when its window is about to go.

#include <QString>
#include <functional>

// Sends it, then runs `then` once the service answered, refused, or 2 s
// passed; at once when there is no session bus.
void notifyDesktop(const QString &title, const QString &body, std::function<void()> then);

// The application cannot go on: says why on standard error and through the
// desktop (the window goes with the process), then ends the event loop with
// status 1. Only the first call counts.
void quitTellingWhy(const QString &message);

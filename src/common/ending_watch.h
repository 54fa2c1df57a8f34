#pragma once
// The end of the application when its event loop does not come to it: an
// ending signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT) normally reaches the
// loop, which leaves in order. A thread of the application's own watches
// that it does: when the loop has not begun to end within a few seconds,
// or has begun but not ended in the time an orderly exit takes, or a second
// ending signal comes, the thread switches off the desktop proxy this
// application set, ends the core and its socket file, and ends the process.
//
// The thread touches no Qt object: what it needs is handed to it ready to
// use (argument lists, process ids, paths) whenever it changes.

#include <QtGlobal>
#include <string>
#include <vector>

namespace ending {

// A program and its arguments, as exec takes them.
using Argv = std::vector<std::string>;

// The commands that switch off what this application set on the desktop
// (none when it set nothing), and the record that says it set it, which
// goes once every command succeeded.
void setDesktopClear(std::vector<Argv> commands, std::string recordPath);
// A child process to end (the core): watched from its start until reaped.
void watchChild(qint64 pid);
void forgetChild(qint64 pid);
// A file to remove (the core's socket).
void addFile(const std::string &path);
void removeFile(const std::string &path);

struct Limits {
    // From the first signal until the loop must have begun to end.
    int loopMs = 3000;
    // From then until it must have ended: the exit's own guard (3 s) and
    // some to spare on a busy machine.
    int orderlyMs = 6000;
    // Each desktop tool, and each child asked to end, before it is killed.
    int toolMs = 2000;
    int childMs = 1000;
};

// Starts the thread (once; false when it cannot). Tests give shorter or
// longer limits.
bool start(Limits limits = {});
// Ends the thread (tests); nothing is watched afterwards.
void stop();

// From the signal handler (async-signal-safe).
void signalled(int signal);
// The event loop took the signal and begins to end.
void loopBegan();
// The event loop ended: the process ends on its own road.
void loopEnded();

} // namespace ending

#pragma once
// The one log printer. Masks web addresses and secrets, prefixes "[APP] ",
// prints to standard output and, once the controller installs a sink, hands
// the line on to the log list.

#include <QDateTime>
#include <QtGlobal>
#include <QString>
#include <functional>
#include <mutex>

#include "enum/enums.h"

class CommonPrint {
public:
    using Sink = std::function<void(LogLevel level, const QString &payload, const QDateTime &time)>;

    // From any thread: workers log too (Qt's warnings arrive on theirs).
    void log(const QString &text, LogLevel level = LogLevel::info);
    // The controller installs its log list here; before that lines only print.
    void setSink(Sink sink);
    // Tests capture standard output here instead. The printer is called for
    // one line at a time, and never again once it has been replaced.
    void setPrinter(std::function<void(const QString &)> printer);

    // "[APP] " + the masked text.
    static QString format(const QString &text);
    // Web addresses become "****"; bearer tokens and password/token values too.
    static QString mask(const QString &text);

private:
    void deliver(LogLevel level, const QString &line, const QDateTime &time);

    // Guards the sink and the printer, which the interface thread replaces
    // while workers log; held while a line is printed. Recursive: a printer
    // that logs itself must not wait for itself.
    std::recursive_mutex m_mutex;
    Sink m_sink;
    std::function<void(const QString &)> m_printer;
    bool m_delivering = false;
};

CommonPrint &commonPrint();

// Qt's own warnings, critical and fatal messages go through the log printer
// (and so into the log list); its debug and info output stays as it was.
// Gives the handler it replaced.
QtMessageHandler installQtMessageHandler();

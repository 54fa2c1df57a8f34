#pragma once
// Points the desktop's proxy settings at the core's mixed port and switches
// them off again: gsettings on GNOME-family desktops, kwriteconfig on KDE.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/completer.h"
#include "common/process_runner.h"
#include "plugins/proxy_record.h"

namespace plugins {

// The proxy kinds configured on the desktop, in this order.
enum class ProxyTypes { http, https, socks };
QString proxyTypeName(ProxyTypes type);

// KDE exactly when XDG_CURRENT_DESKTOP is "KDE"; KDE_SESSION_VERSION 6
// selects the Plasma 6 tools.
DesktopKind detectDesktop(const QProcessEnvironment &env);

struct ToolCommand {
    QString program;
    QStringList arguments;
    bool operator==(const ToolCommand &) const = default;
};

// GVariant text of a string array, e.g. ['localhost', '*.lan'].
QString gvariantStringArray(const QStringList &items);

// The command lists, kept pure so every desktop's arguments can be checked.
QList<ToolCommand> startProxyCommands(DesktopKind desktop, const QString &home, int port,
                                      const QStringList &bypassDomain);
QList<ToolCommand> stopProxyCommands(DesktopKind desktop, const QString &home);

// A tool run that failed, told to the user as it is.
struct ToolFailure {
    QString program;
    QString reason;       // in the user's language, the tool named
    bool started = true;  // false: the tool could not be run at all
    bool operator==(const ToolFailure &) const = default;
};

struct ProxyOutcome {
    bool ran = false;        // false: HOME unset, or a later call came first
    bool overtaken = false;  // ended or skipped for a later call
    QList<ToolFailure> failures;
    // A start: this desktop's proxy settings cannot be written at all (the
    // tool is missing, or gsettings has no proxy schema).
    bool unwritable = false;
    // A command ended well, or was ended while it ran: the desktop may hold
    // what the list wrote.
    bool wrote = false;
    // A stop: the address this application had set on the desktop and not
    // cleared when the stop began, in this run or in one that ended without
    // clearing it; empty when it had set none.
    QString leftSet;
    // A start: why the record of what it set could not be written (empty
    // when written): a run that ends without clearing it leaves the desktop
    // set with nothing to say so at the next start.
    QString unrecorded;
    bool succeeded() const { return ran && failures.isEmpty(); }
    explicit operator bool() const { return succeeded(); }
};

// The address the desktop's proxy settings point at.
QString proxyAddress(int port);

class Proxy {
public:
    using EnvironmentSource = std::function<QProcessEnvironment()>;
    // Where the record of a setting not yet cleared is kept; without one it
    // lives as long as the object.
    using RecordPathSource = std::function<QString()>;
    // The longest a desktop tool may take before it is ended and counted
    // as failed.
    static constexpr qint64 kToolRunLimitMs = 5000;

    explicit Proxy(EnvironmentSource environment = {}, RecordPathSource recordPath = {});

    // A start sets this desktop's proxy. A stop switches off only what this
    // application set, on each desktop it set it on (with that desktop's
    // tool), and runs nothing where it set nothing: the user's own proxy
    // setting is never touched.
    // Succeeds when every command ran and ended with status 0. A tool that
    // ends with another status is a failure, and the list goes on; one that
    // cannot be started, is ended at its limit or dies ends the list.
    // One list runs at a time. A later call ends the list in progress (its
    // running tool killed) and waits only for that: the desktop ends as the
    // last call wanted, and a stop never waits behind a hung start. A call
    // ended or overtaken that way gives `overtaken`.
    QCoro::Task<ProxyOutcome> startProxy(int port, QStringList bypassDomain);
    QCoro::Task<ProxyOutcome> stopProxy();
    // Calls still running or waiting: a window torn down before they end
    // leaves them behind.
    int running() const { return m_running; }
    // What this application set on the desktops and has not cleared yet.
    // A start records it before its first command and a stop forgets what
    // it cleared, so a run that ended without clearing (killed, crashed,
    // cut short at exit) leaves it for the next start to clear. Read from
    // the record once, then kept here (also when the record cannot be
    // written).
    QList<SetProxy> setOnDesktops() const;
    // Its addresses, as the user reads them.
    QString leftSet() const;
    // The application's own: what is set is also handed to the thread that
    // ends the application when its event loop does not.
    void watchForEnding();

private:
    struct Turn {
        QList<ToolCommand> commands;
        QString address;  // a start: the address it sets
        DesktopKind desktop = DesktopKind::gnome;
        QString home;
    };
    QCoro::Task<ProxyOutcome> runInTurn(Turn turn);
    QCoro::Task<ProxyOutcome> clearInTurn(Turn turn, std::shared_ptr<ProcessStop> stop);
    static QCoro::Task<ProxyOutcome> run(QList<ToolCommand> commands, bool starting, bool gnome,
                                         std::shared_ptr<ProcessStop> stop);
    // Empty when kept, else why not.
    QString record(const QList<SetProxy> &set);
    void handToTheWatch() const;
    EnvironmentSource m_environment;
    RecordPathSource m_recordPath;
    mutable std::optional<QList<SetProxy>> m_set;
    bool m_watched = false;
    int m_running = 0;
    bool m_busy = false;
    // Counts the calls; the waiting call holding the latest is the one to run.
    quint64 m_latest = 0;
    Completer<bool> m_turnEnded;
    std::shared_ptr<ProcessStop> m_inProgress;
};

Proxy &proxy();

} // namespace plugins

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

namespace plugins {

// The proxy kinds configured on the desktop, in this order.
enum class ProxyTypes { http, https, socks };
QString proxyTypeName(ProxyTypes type);

enum class DesktopKind { gnome, kde5, kde6 };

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

class Proxy {
public:
    using EnvironmentSource = std::function<QProcessEnvironment()>;
    explicit Proxy(EnvironmentSource environment = {});

    // True when every command ran and ended with status 0; the first failure
    // stops the list and gives false.
    // One list runs at a time, and a call made while one runs waits for it:
    // a start and a stop in quick succession never interleave, so the
    // desktop ends as the last call wanted. A waiting call that a later one
    // overtakes is not run and gives false.
    QCoro::Task<bool> startProxy(int port, QStringList bypassDomain);
    QCoro::Task<bool> stopProxy();
    // Calls still running or waiting: a window torn down before they end
    // leaves them behind.
    int running() const { return m_running; }

private:
    QCoro::Task<bool> runInTurn(QList<ToolCommand> commands);
    QCoro::Task<bool> run(QList<ToolCommand> commands);
    EnvironmentSource m_environment;
    int m_running = 0;
    bool m_busy = false;
    // Counts the calls; the waiting call holding the latest is the one to run.
    quint64 m_latest = 0;
    Completer<bool> m_turnEnded;
};

Proxy &proxy();

} // namespace plugins

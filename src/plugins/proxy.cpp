#include "plugins/proxy.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/process_runner.h"

namespace plugins {

namespace {

const QString kLoopbackHost = QStringLiteral("127.0.0.1");
const QString kGnomeSchema = QStringLiteral("org.gnome.system.proxy");
const QString kKdeGroup = QStringLiteral("Proxy Settings");

QString kioslavercPath(const QString &home)
{
    return home + QStringLiteral("/.config/kioslaverc");
}

QString kwriteconfigProgram(DesktopKind desktop)
{
    return desktop == DesktopKind::kde6 ? QStringLiteral("kwriteconfig6") : QStringLiteral("kwriteconfig5");
}

ToolCommand gsettingsSet(const QString &schema, const QString &key, const QString &value)
{
    return {QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value}};
}

ToolCommand kdeWrite(DesktopKind desktop, const QString &home, const QString &key, const QString &value)
{
    return {kwriteconfigProgram(desktop),
            {QStringLiteral("--file"), kioslavercPath(home), QStringLiteral("--group"), kKdeGroup,
             QStringLiteral("--key"), key, value}};
}

// KIO keeps its proxy settings in memory until it is told to read them again.
ToolCommand kioReparse()
{
    return {QStringLiteral("dbus-send"),
            {QStringLiteral("--type=signal"), QStringLiteral("/KIO/Scheduler"),
             QStringLiteral("org.kde.KIO.Scheduler.reparseSlaveConfiguration"), QStringLiteral("string:")}};
}

const QList<ProxyTypes> kAllTypes = {ProxyTypes::http, ProxyTypes::https, ProxyTypes::socks};

// gsettings without the proxy schema fails every key of it alike. Its list
// of schemas tells that apart from other failures in no language of its own.
QCoro::Task<bool> gnomeProxySchemaMissing(std::shared_ptr<ProcessStop> stop)
{
    const QString program = QStringLiteral("gsettings");
    const QStringList arguments{QStringLiteral("list-schemas")};
    const ProcessOutcome listed = co_await runProcess(program, arguments, Proxy::kToolRunLimitMs, std::nullopt, stop);
    if (!listed.succeeded()) co_return false;
    const QList<QByteArray> schemas = listed.standardOutput.split('\n');
    co_return !schemas.contains(kGnomeSchema.toUtf8());
}

} // namespace

QString proxyTypeName(ProxyTypes type)
{
    switch (type) {
    case ProxyTypes::http: return QStringLiteral("http");
    case ProxyTypes::https: return QStringLiteral("https");
    case ProxyTypes::socks: return QStringLiteral("socks");
    }
    return {};
}

DesktopKind detectDesktop(const QProcessEnvironment &env)
{
    if (env.value(QStringLiteral("XDG_CURRENT_DESKTOP")) != QLatin1String("KDE")) return DesktopKind::gnome;
    return env.value(QStringLiteral("KDE_SESSION_VERSION")) == QLatin1String("6") ? DesktopKind::kde6
                                                                                   : DesktopKind::kde5;
}

QString proxyAddress(int port)
{
    return kLoopbackHost + QLatin1Char(':') + QString::number(port);
}

QString gvariantStringArray(const QStringList &items)
{
    QStringList quoted;
    quoted.reserve(items.size());
    for (QString item : items) {
        item.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        item.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        quoted << QLatin1Char('\'') + item + QLatin1Char('\'');
    }
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QList<ToolCommand> startProxyCommands(DesktopKind desktop, const QString &home, int port,
                                      const QStringList &bypassDomain)
{
    const QString portText = QString::number(port);
    QList<ToolCommand> commands;
    if (desktop == DesktopKind::gnome) {
        commands << gsettingsSet(kGnomeSchema, QStringLiteral("mode"), QStringLiteral("manual"));
        commands << gsettingsSet(kGnomeSchema, QStringLiteral("ignore-hosts"), gvariantStringArray(bypassDomain));
        for (const auto type : kAllTypes) {
            const QString schema = kGnomeSchema + QLatin1Char('.') + proxyTypeName(type);
            commands << gsettingsSet(schema, QStringLiteral("host"), kLoopbackHost);
            commands << gsettingsSet(schema, QStringLiteral("port"), portText);
        }
        return commands;
    }
    commands << kdeWrite(desktop, home, QStringLiteral("ProxyType"), QStringLiteral("1"));
    commands << kdeWrite(desktop, home, QStringLiteral("NoProxyFor"), bypassDomain.join(QLatin1Char(',')));
    for (const auto type : kAllTypes) {
        const QString name = proxyTypeName(type);
        commands << kdeWrite(desktop, home, name + QStringLiteral("Proxy"),
                             name + QStringLiteral("://") + kLoopbackHost + QLatin1Char(':') + portText);
    }
    commands << kioReparse();
    return commands;
}

QList<ToolCommand> stopProxyCommands(DesktopKind desktop, const QString &home)
{
    if (desktop == DesktopKind::gnome)
        return {gsettingsSet(kGnomeSchema, QStringLiteral("mode"), QStringLiteral("none"))};
    return {kdeWrite(desktop, home, QStringLiteral("ProxyType"), QStringLiteral("0")), kioReparse()};
}

Proxy::Proxy(EnvironmentSource environment, RecordPathSource recordPath)
    : m_environment(std::move(environment)), m_recordPath(std::move(recordPath))
{
    if (!m_environment) m_environment = [] { return QProcessEnvironment::systemEnvironment(); };
}

QCoro::Task<ProxyOutcome> Proxy::startProxy(int port, QStringList bypassDomain)
{
    const auto env = m_environment();
    if (!env.contains(QStringLiteral("HOME"))) co_return ProxyOutcome();
    const DesktopKind desktop = detectDesktop(env);
    Turn turn;
    turn.commands = startProxyCommands(desktop, env.value(QStringLiteral("HOME")), port, bypassDomain);
    turn.address = proxyAddress(port);
    turn.gnome = desktop == DesktopKind::gnome;
    co_return co_await runInTurn(turn);
}

QCoro::Task<ProxyOutcome> Proxy::stopProxy()
{
    const auto env = m_environment();
    if (!env.contains(QStringLiteral("HOME"))) co_return ProxyOutcome();
    const DesktopKind desktop = detectDesktop(env);
    Turn turn;
    turn.commands = stopProxyCommands(desktop, env.value(QStringLiteral("HOME")));
    turn.gnome = desktop == DesktopKind::gnome;
    co_return co_await runInTurn(turn);
}

QString Proxy::leftSet() const
{
    const QString path = m_recordPath ? m_recordPath() : QString();
    if (path.isEmpty() || !QFileInfo::exists(path)) return m_leftSet;
    QFile file(path);
    const QString address = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    // A record whose text was lost still says that something was set.
    return address.isEmpty() ? kLoopbackHost : address;
}

void Proxy::record(const QString &address)
{
    m_leftSet = address;
    const QString path = m_recordPath ? m_recordPath() : QString();
    if (path.isEmpty()) return;
    bool kept = true;
    if (address.isEmpty()) {
        kept = !QFileInfo::exists(path) || QFile::remove(path);
    } else {
        // A few bytes and no sync: it has to outlive the process, not the machine.
        QFile file(path);
        kept = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(address.toUtf8() + '\n') > 0;
    }
    if (!kept)
        commonPrint().log(QStringLiteral("system proxy: the record %1 could not be changed").arg(path), LogLevel::warning);
}

QCoro::Task<ProxyOutcome> Proxy::runInTurn(Turn turn)
{
    ++m_running;
    const auto done = qScopeGuard([this] { --m_running; });
    const quint64 ticket = ++m_latest;
    // What this call wants is what must land: the list in progress ends now
    // rather than this one waiting behind a tool that may hang.
    if (m_inProgress) m_inProgress->stop();
    while (m_busy) {
        const Completer<bool> ended = m_turnEnded;
        co_await ended.wait();
        // A later call came meanwhile: what it wants is what must land.
        if (ticket != m_latest) {
            ProxyOutcome overtaken;
            overtaken.overtaken = true;
            co_return overtaken;
        }
    }
    m_busy = true;
    Completer<bool> ended;
    m_turnEnded = ended;
    const auto stop = std::make_shared<ProcessStop>();
    m_inProgress = stop;
    // Recorded before the first command: a run that dies in the middle
    // leaves the desktop pointing here, and the record says so.
    const QString before = leftSet();
    const bool starting = !turn.address.isEmpty();
    if (starting) record(turn.address);
    ProxyOutcome outcome = co_await run(turn, stop);
    if (starting && !outcome.wrote) record(before);
    if (!starting) {
        outcome.leftSet = before;
        if (outcome.succeeded()) record(QString());
    }
    if (m_inProgress == stop) m_inProgress.reset();
    m_busy = false;
    ended.complete(true);
    co_return outcome;
}

QCoro::Task<ProxyOutcome> Proxy::run(Turn turn, std::shared_ptr<ProcessStop> stop)
{
    ProxyOutcome result;
    result.ran = true;
    const bool starting = !turn.address.isEmpty();
    for (const auto &command : std::as_const(turn.commands)) {
        const ProcessOutcome outcome = co_await runProcess(command.program, command.arguments, kToolRunLimitMs,
                                                           std::nullopt, stop);
        const bool wroteBefore = result.wrote;
        // Ended while it ran, it may have written as well.
        if (outcome.succeeded() || (outcome.started && (outcome.timedOut || outcome.crashed || outcome.stopped)))
            result.wrote = true;
        if (outcome.stopped) {
            result.ran = false;
            result.overtaken = true;
            break;
        }
        if (outcome.succeeded()) continue;
        commonPrint().log(QStringLiteral("system proxy: %1 failed (%2)")
                              .arg(command.program, outcome.errorText.isEmpty()
                                                        ? QStringLiteral("exit %1").arg(outcome.exitCode)
                                                        : outcome.errorText),
                          LogLevel::warning);
        ToolFailure failure;
        failure.program = command.program;
        failure.reason = processFailureText(command.program, outcome);
        failure.started = outcome.started;
        result.failures << failure;
        // Nothing written yet and the tool missing, or gsettings without the
        // proxy schema: this desktop's settings cannot be written at all.
        if (starting && !wroteBefore && result.failures.size() == 1) {
            result.unwritable = !outcome.started;
            if (turn.gnome && outcome.started && !outcome.timedOut && !outcome.crashed) {
                const bool missing = co_await gnomeProxySchemaMissing(stop);
                result.unwritable = missing;
            }
            if (result.unwritable) break;
        }
        // Only an exit status lets the list go on: a tool missing, hung or
        // killed says the rest would fare no better.
        if (!outcome.started || outcome.timedOut || outcome.crashed) break;
    }
    co_return result;
}

Proxy &proxy()
{
    static Proxy instance({}, [] { return appPath().systemProxyRecordPath(); });
    return instance;
}

} // namespace plugins

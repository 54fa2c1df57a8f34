/*
 * Turns a start or stop request into desktop tool commands and runs them one after another,
 * keeping a record of which desktops were set. Both requests are packed into a Turn and go through
 * runInTurn, which lets one list run at a time and makes the newest call win; an empty address
 * marks a stop. A start records its desktop before running its commands, and a stop works from
 * that record, dropping what it managed to clear. The record lives in m_set, is mirrored to a file
 * when there is a path, and is handed to the ending watch once that is switched on.
 */
#include "plugins/proxy.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/ending_watch.h"
#include "common/file_write.h"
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

// The order here is the order in which the start commands are written.
const QList<ProxyTypes> kAllTypes = {ProxyTypes::http, ProxyTypes::https, ProxyTypes::socks};

// gsettings without the proxy schema fails every key of it alike. Its list
// of schemas tells that apart from other failures in no language of its own.
QCoro::Task<bool> gnomeProxySchemaMissing(std::shared_ptr<ProcessStop> stop)
{
    const QString program = QStringLiteral("gsettings");
    const QStringList arguments{QStringLiteral("list-schemas")};
    const ProcessOutcome listed = co_await runProcess(program, arguments, Proxy::kToolRunLimitMs, std::nullopt, stop);
    // A listing that fails proves nothing, so the schema counts as present and the caller reports
    // an ordinary failure.
    if (!listed.succeeded()) co_return false;
    // Whole lines are compared, so a longer name such as org.gnome.system.proxy.http does not pass
    // for the schema itself.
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

// Any other desktop value, or none, gives gnome; KDE with a session version other than 6, or none,
// gives kde5.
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
        // Backslashes are doubled before quotes are escaped; the other way round, the backslash
        // added for a quote would be doubled as well. The item it's becomes 'it\'s', and an empty
        // list gives [].
        item.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        item.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        quoted << QLatin1Char('\'') + item + QLatin1Char('\'');
    }
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// GNOME gets eight commands: the mode, the ignored hosts, then host and port for three types. KDE
// gets six: two general keys, three proxies and the reparse. The order matters to run, which
// judges whether the desktop can be written at all from a failure before anything was written.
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
    // Sent last, so that KIO reads the file with all the keys above in place.
    commands << kioReparse();
    return commands;
}

// Only the switch is turned off; the hosts, ports and bypass list of the last start stay in the
// desktop's settings.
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
    // Without HOME the call takes no turn, so a list in progress is not stopped, and the default
    // outcome has ran false.
    if (!env.contains(QStringLiteral("HOME"))) co_return ProxyOutcome();
    Turn turn;
    turn.desktop = detectDesktop(env);
    turn.home = env.value(QStringLiteral("HOME"));
    turn.commands = startProxyCommands(turn.desktop, turn.home, port, bypassDomain);
    turn.address = proxyAddress(port);
    co_return co_await runInTurn(turn);
}

QCoro::Task<ProxyOutcome> Proxy::stopProxy()
{
    const auto env = m_environment();
    if (!env.contains(QStringLiteral("HOME"))) co_return ProxyOutcome();
    // The commands follow what is set when this call's turn comes.
    Turn turn;
    turn.desktop = detectDesktop(env);
    turn.home = env.value(QStringLiteral("HOME"));
    co_return co_await runInTurn(turn);
}

QList<SetProxy> Proxy::setOnDesktops() const
{
    // The first read is cached even when it is empty, so later changes to the file by others are
    // not seen.
    if (m_set) return *m_set;
    QList<SetProxy> set;
    const QString path = m_recordPath ? m_recordPath() : QString();
    QFile file(path);
    // exists() is false for a link whose target is gone, hence the second test. A record that is
    // there but cannot be opened reaches the parser as empty text, whereas no record at all gives
    // an empty list without parsing.
    if (!path.isEmpty() && (file.exists() || QFileInfo(path).isSymLink())) {
        // One byte past the limit tells a record too long from one that fits.
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.read(kProxyRecordLimit + 1) : QByteArray();
        set = parseProxyRecord(text);
    }
    m_set = set;
    return set;
}

QString Proxy::leftSet() const
{
    QStringList addresses;
    for (const SetProxy &s : setOnDesktops()) {
        // An entry without an address is shown as the loopback host, and an address set on two
        // desktops is listed once.
        const QString shown = s.address.isEmpty() ? kLoopbackHost : s.address;
        if (!addresses.contains(shown)) addresses << shown;
    }
    return addresses.join(QStringLiteral(", "));
}

void Proxy::watchForEnding()
{
    m_watched = true;
    // Handed over at once, so that a setting left by an earlier run is covered before this run
    // sets anything.
    handToTheWatch();
}

void Proxy::handToTheWatch() const
{
    if (!m_watched) return;
    const auto env = m_environment();
    const QString home = env.value(QStringLiteral("HOME"));
    const DesktopKind now = detectDesktop(env);
    std::vector<ending::Argv> commands;
    QList<DesktopKind> done;
    for (const SetProxy &s : setOnDesktops()) {
        // An entry that names no desktop counts as the current one, and each desktop gets its stop
        // commands once however many entries it has.
        const DesktopKind desktop = s.desktop.value_or(now);
        if (done.contains(desktop) || home.isEmpty()) continue;
        done << desktop;
        for (const ToolCommand &command : stopProxyCommands(desktop, home)) {
            ending::Argv argv{QFile::encodeName(command.program).toStdString()};
            for (const QString &argument : command.arguments) argv.push_back(argument.toLocal8Bit().toStdString());
            commands.push_back(std::move(argv));
        }
    }
    const QString path = m_recordPath ? m_recordPath() : QString();
    // Called even when no command came out, so that an emptied record is passed on too.
    ending::setDesktopClear(std::move(commands), QFile::encodeName(path).toStdString());
}

QString Proxy::record(const QList<SetProxy> &set)
{
    // Memory and the watch are updated before the file, so both hold the new set even if writing
    // the file then fails.
    m_set = set;
    handToTheWatch();
    const QString path = m_recordPath ? m_recordPath() : QString();
    if (path.isEmpty()) return {};
    QString failure;
    // An empty set is stored as no file at all, and a file already absent is no failure.
    if (set.isEmpty()) {
        QFile file(path);
        if (file.exists() && !file.remove()) failure = file.errorString();
    } else {
        // Whole or not at all: a record cut short by a crash would say less
        // than what the desktop holds.
        failure = writeFileAtomically(path, proxyRecordText(set));
    }
    if (!failure.isEmpty())
        commonPrint().log(QStringLiteral("system proxy: the record %1 could not be changed: %2").arg(path, failure),
                          LogLevel::warning);
    return failure;
}

// Say call 1 is running when calls 2 and 3 arrive. Each asks call 1 to stop and waits; once it
// ends, call 2 finds its ticket 2 is not the latest, 3, and returns as overtaken, while call 3
// takes the turn.
QCoro::Task<ProxyOutcome> Proxy::runInTurn(Turn turn)
{
    ++m_running;
    // Runs on every way out, the overtaken return included, so running() does not drift.
    const auto done = qScopeGuard([this] { --m_running; });
    const quint64 ticket = ++m_latest;
    // What this call wants is what must land: the list in progress ends now
    // rather than this one waiting behind a tool that may hang.
    if (m_inProgress) m_inProgress->stop();
    while (m_busy) {
        // A copy is awaited because the next turn replaces m_turnEnded.
        const Completer<bool> ended = m_turnEnded;
        co_await ended.wait();
        // A later call came meanwhile: what it wants is what must land.
        if (ticket != m_latest) {
            ProxyOutcome overtaken;
            overtaken.overtaken = true;
            co_return overtaken;
        }
    }
    // There is no co_await between the loop's test and this line, so two woken calls on the same
    // thread cannot both take the turn.
    m_busy = true;
    Completer<bool> ended;
    m_turnEnded = ended;
    const auto stop = std::make_shared<ProcessStop>();
    m_inProgress = stop;
    ProxyOutcome outcome;
    if (turn.address.isEmpty()) {
        outcome = co_await clearInTurn(turn, stop);
    } else {
        // Recorded before the first command: a run that dies in the middle
        // leaves the desktop pointing here, and the record says so.
        const QList<SetProxy> before = setOnDesktops();
        QList<SetProxy> after;
        // The new entry replaces this desktop's old one. Entries for other desktops stay, as do
        // those without a desktop, since an empty optional differs from any value.
        for (const SetProxy &s : before)
            if (s.desktop != turn.desktop) after << s;
        after << SetProxy{turn.desktop, turn.address};
        const QString unrecorded = record(after);
        outcome = co_await run(turn.commands, true, turn.desktop == DesktopKind::gnome, stop);
        outcome.unrecorded = unrecorded;
        // Nothing reached the desktop, so the earlier record is put back. After even one write the
        // new entry stays, and a later stop will clear it.
        if (!outcome.wrote) record(before);
    }
    if (m_inProgress == stop) m_inProgress.reset();
    // Cleared before the waiters are woken, or they would find the turn still taken and wait on a
    // completer that has already ended.
    m_busy = false;
    ended.complete(true);
    co_return outcome;
}

// Each desktop this application set is switched off with its own tool;
// what could not be is kept for the next try.
QCoro::Task<ProxyOutcome> Proxy::clearInTurn(Turn turn, std::shared_ptr<ProcessStop> stop)
{
    const QList<SetProxy> before = setOnDesktops();
    ProxyOutcome outcome;
    // Stays true when nothing was set: no tool runs and the stop succeeds.
    outcome.ran = true;
    // Taken before any clearing, because record() below changes the set it is read from.
    outcome.leftSet = leftSet();
    QList<SetProxy> remaining;
    QList<DesktopKind> desktops;
    for (const SetProxy &s : before) {
        const DesktopKind desktop = s.desktop.value_or(turn.desktop);
        if (!desktops.contains(desktop)) desktops << desktop;
    }
    bool ended = false;
    for (const DesktopKind desktop : std::as_const(desktops)) {
        bool cleared = false;
        if (!ended) {
            const QList<ToolCommand> commands = stopProxyCommands(desktop, turn.home);
            const ProxyOutcome ran = co_await run(commands, false, desktop == DesktopKind::gnome, stop);
            outcome.failures << ran.failures;
            outcome.wrote = outcome.wrote || ran.wrote;
            // All of a desktop's commands must succeed. On KDE a written ProxyType with a failed
            // reparse still keeps the entry for the next stop.
            cleared = ran.succeeded();
            if (ran.overtaken) {
                outcome.ran = false;
                outcome.overtaken = true;
                // After a later call cuts in, the loop goes on without running tools, so that the
                // desktops not reached are still put into remaining.
                ended = true;
            }
        }
        if (cleared) continue;
        for (const SetProxy &s : before)
            if (s.desktop.value_or(turn.desktop) == desktop) remaining << s;
    }
    if (remaining != before) record(remaining);
    co_return outcome;
}

QCoro::Task<ProxyOutcome> Proxy::run(QList<ToolCommand> commands, bool starting, bool gnome,
                                     std::shared_ptr<ProcessStop> stop)
{
    ProxyOutcome result;
    result.ran = true;
    for (const auto &command : std::as_const(commands)) {
        const ProcessOutcome outcome = co_await runProcess(command.program, command.arguments, kToolRunLimitMs,
                                                           std::nullopt, stop);
        // Taken before this command's own result is added, because the check further down asks
        // whether an earlier command wrote anything.
        const bool wroteBefore = result.wrote;
        // Ended while it ran, it may have written as well.
        if (outcome.succeeded() || (outcome.started && (outcome.timedOut || outcome.crashed || outcome.stopped)))
            result.wrote = true;
        // Tested before the failure handling, so a tool ended for a later call is neither logged
        // nor reported as a failure.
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
        // If the GNOME mode was written and ignore-hosts then exits with 1, the failure is noted,
        // wroteBefore skips the schema check, and the other six commands still run.
        result.failures << failure;
        // Nothing written yet and the tool missing, or gsettings without the
        // proxy schema: this desktop's settings cannot be written at all.
        if (starting && !wroteBefore && result.failures.size() == 1) {
            result.unwritable = !outcome.started;
            // An exit status alone does not say why gsettings failed, so the schema list is asked.
            // On KDE an exit status leaves unwritable false and the list goes on.
            if (gnome && outcome.started && !outcome.timedOut && !outcome.crashed) {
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
    // The inner static is built once, on the first call, and the watch is switched on before any
    // caller gets the object. The path is passed as a function, so it is looked up at each use.
    static Proxy &instance = []() -> Proxy & {
        static Proxy p({}, [] { return appPath().systemProxyRecordPath(); });
        p.watchForEnding();
        return p;
    }();
    return instance;
}

} // namespace plugins

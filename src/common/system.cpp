/*
 * Checks whether the core runs as root through its set-user-id bit, grants that with sudo, and
 * carries out the application's back and exit. authorizeCoreWithReason() goes from the check to
 * the password question and then to two sudo runs, stopping at the first that fails;
 * authorizeCore() passes on its code alone. Dialog and window work goes through the hooks, which
 * system() ties to the real window. It leaves the password prompt and tray probe empty for the
 * setters to fill; without a prompt, authorising ends as dismissed.
 */
#include "common/system.h"

#include <QFile>

#include <sys/stat.h>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/process_runner.h"
#include "common/window.h"

namespace platform {

bool isOwnedByRootWithSetUid(const QString &path)
{
    struct stat info {};
    // stat follows symbolic links, so the target's owner and mode count. An empty path fails here
    // too, which makes checkIsAdmin() false without a corePath hook.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return false;
    return info.st_uid == 0 && (info.st_mode & S_ISUID) != 0;
}

System::System(Hooks hooks) : m_hooks(std::move(hooks)) {}

QCoro::Task<bool> System::checkIsAdmin()
{
    co_return isOwnedByRootWithSetUid(m_hooks.corePath ? m_hooks.corePath() : QString());
}

QCoro::Task<AuthorizeCode> System::authorizeCore()
{
    const AuthorizeOutcome outcome = co_await authorizeCoreWithReason();
    co_return outcome.code;
}

namespace {

// sudo's last line, without the password prompts it writes with -S.
QString sudoReason(const QByteArray &standardError)
{
    const QStringList lines = QString::fromLocal8Bit(standardError).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Read from the end, so the newest line with any text wins.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line = it->trimmed();
        // "[sudo] password for someone: " and what follows on that line.
        const qsizetype bracket = line.indexOf(QLatin1Char(']'));
        // In "[sudo] password for user: Sorry, try again." the bracket is at 5 and the search from
        // there finds the colon after the name, leaving "Sorry, try again.". A line that does not
        // start with "[" is kept whole.
        const qsizetype prompt = bracket > 0 ? line.indexOf(QLatin1String(": "), bracket) : -1;
        if (line.startsWith(QLatin1Char('[')) && prompt > 0) line = line.mid(prompt + 2).trimmed();
        if (!line.isEmpty()) return line;
    }
    return {};
}

} // namespace

QCoro::Task<AuthorizeOutcome> System::authorizeCoreWithReason(std::function<void()> passwordGiven)
{
    // Awaited outside the condition: GCC 12 mishandles co_await inside one.
    const bool admin = co_await checkIsAdmin();
    if (admin) co_return AuthorizeOutcome(AuthorizeCode::none);
    std::optional<QString> password;
    if (m_hooks.askAdminPassword) password = co_await m_hooks.askAdminPassword();
    // Dismissed: nothing runs. A sudo that asks no password (a rule without
    // one, credentials a terminal cached a minute ago) would grant root to
    // a user who said no.
    if (!password) {
        AuthorizeOutcome refused(AuthorizeCode::error);
        refused.dismissed = true;
        co_return refused;
    }
    // With -S sudo reads the password from standard input up to the newline; both runs are fed
    // this same input.
    QByteArray input = password->toUtf8() + '\n';
    password->fill(QChar(0));
    password.reset();
    if (passwordGiven) passwordGiven();

    const QString corePath = m_hooks.corePath();
    // The order matters: changing a file's owner clears its set-user-id bit, so chmod has to come
    // after chown.
    const QList<QStringList> steps = {
        {QStringLiteral("-S"), QStringLiteral("chown"), QStringLiteral("root:root"), corePath},
        {QStringLiteral("-S"), QStringLiteral("chmod"), QStringLiteral("+sx"), corePath},
    };
    AuthorizeOutcome result(AuthorizeCode::success);
    for (const auto &arguments : steps) {
        // The time limit holds for each run, not for the two together.
        const auto outcome = co_await runProcess(QStringLiteral("sudo"), arguments, kSudoLimitMs, input);
        if (!outcome.succeeded()) {
            commonPrint().log(QStringLiteral("authorizeCore: sudo %1 failed%2")
                                  .arg(arguments.at(1),
                                       outcome.errorText.isEmpty() ? QString() : QStringLiteral(": ") + outcome.errorText),
                              LogLevel::warning);
            // If chown worked and chmod failed, the bit is still missing, so checkIsAdmin() stays
            // false and the next attempt runs both steps again.
            result.code = AuthorizeCode::error;
            // sudo's own words when it ended by itself; else ours.
            if (outcome.started && !outcome.timedOut && !outcome.crashed)
                result.reason = sudoReason(outcome.standardError);
            if (result.reason.isEmpty()) result.reason = processFailureText(QStringLiteral("sudo"), outcome);
            // Leaves the loop rather than the function, so the password bytes are overwritten
            // below after a failure too.
            break;
        }
    }
    input.fill('\0');
    co_return result;
}

QCoro::Task<> System::back()
{
    const bool tray = !m_hooks.trayHostPresent || m_hooks.trayHostPresent();
    if (!tray && m_hooks.minimizeWindow) {
        co_await m_hooks.minimizeWindow();
        co_return;
    }
    if (m_hooks.hideWindow) co_await m_hooks.hideWindow();
}

QCoro::Task<> System::exit()
{
    if (m_hooks.closeWindow) m_hooks.closeWindow();
    // Nothing is awaited here; this line is what makes the function a coroutine, as its return
    // type needs.
    co_return;
}

System &system()
{
    // The entries are matched by position to the fields of Hooks, so a field added or moved there
    // must be followed here.
    static System instance({
        [] { return appPath().corePath(); },
        {},
        []() -> QCoro::Task<> { co_await window().hide(); },
        [] { window().close(); },
        {},
        []() -> QCoro::Task<> { co_await window().minimize(); },
    });
    return instance;
}

} // namespace platform

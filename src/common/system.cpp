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
    // Awaited outside the condition: GCC 12 mishandles co_await inside one.
    const bool admin = co_await checkIsAdmin();
    if (admin) co_return AuthorizeCode::none;
    std::optional<QString> password;
    if (m_hooks.askAdminPassword) password = co_await m_hooks.askAdminPassword();
    // Dismissed: nothing is run.
    if (!password) co_return AuthorizeCode::error;

    QByteArray input = password->toUtf8() + '\n';
    password->fill(QChar(0));
    password.reset();

    const QString corePath = m_hooks.corePath();
    const QList<QStringList> steps = {
        {QStringLiteral("-S"), QStringLiteral("chown"), QStringLiteral("root:root"), corePath},
        {QStringLiteral("-S"), QStringLiteral("chmod"), QStringLiteral("+sx"), corePath},
    };
    AuthorizeCode code = AuthorizeCode::success;
    for (const auto &arguments : steps) {
        const auto outcome = co_await runProcess(QStringLiteral("sudo"), arguments, input);
        if (!outcome.succeeded()) {
            commonPrint().log(QStringLiteral("authorizeCore: sudo %1 failed%2")
                                  .arg(arguments.at(1),
                                       outcome.started ? QString() : QStringLiteral(": ") + outcome.errorText),
                              LogLevel::warning);
            code = AuthorizeCode::error;
            break;
        }
    }
    input.fill('\0');
    co_return code;
}

QCoro::Task<> System::back()
{
    if (m_hooks.hideWindow) co_await m_hooks.hideWindow();
}

QCoro::Task<> System::exit()
{
    if (m_hooks.closeWindow) m_hooks.closeWindow();
    co_return;
}

System &system()
{
    static System instance({
        [] { return appPath().corePath(); },
        {},
        []() -> QCoro::Task<> { co_await window().hide(); },
        [] { window().close(); },
    });
    return instance;
}

} // namespace platform

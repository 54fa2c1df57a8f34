/*
 * Looks up a check function in the script module at run time and calls it, directly or through the
 * worker pool as a coroutine.
 */
#include "common/script_syntax.h"

#include "common/on_demand.h"
#include "common/workers.h"

#include <QtConcurrentRun>
#include <qcoro/qcorofuture.h>

std::optional<QString> scriptSyntaxError(const QString &script)
{
    using Check = void (*)(const QString *, QString *);
    QString loadError;
    const auto check =
        reinterpret_cast<Check>(ondemand::resolve(QStringLiteral("script"), "dovrinCheckScriptSyntax", &loadError));
    // A failed load is returned as an error text, because none would tell the caller that the
    // script parses.
    if (!check) return QStringLiteral("the script engine cannot be loaded: ") + loadError;
    QString error;
    check(&script, &error);
    if (error.isEmpty()) return std::nullopt;
    return error;
}

// The script by reference, copied into the worker before the first
// suspension (GCC 12 and class-type coroutine parameters).
QCoro::Task<std::optional<QString>> checkScriptSyntax(const QString &script)
{
    auto future = QtConcurrent::run(workers(), [text = script] { return scriptSyntaxError(text); });
    std::optional<QString> result = co_await future;
    co_return result;
}

#pragma once
// Whether an override script parses, checked in the script module (loaded
// on first use) on a worker thread, without running the script.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// None when the script parses; else the engine's message.
std::optional<QString> scriptSyntaxError(const QString &script);
QCoro::Task<std::optional<QString>> checkScriptSyntax(const QString &script);

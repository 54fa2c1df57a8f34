#include "common/on_demand.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <memory>

namespace ondemand {

namespace {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

// Loaded modules stay loaded for the life of the process.
QHash<QString, std::shared_ptr<QLibrary>> &loaded()
{
    static QHash<QString, std::shared_ptr<QLibrary>> modules;
    return modules;
}

} // namespace

QFunctionPointer resolve(const QString &name, const char *symbol, QString *error)
{
    QMutexLocker locker(&lock());
    std::shared_ptr<QLibrary> library = loaded().value(name);
    if (!library) {
        // Beside the executable only: never a module found on a search path.
        const QString dir = QCoreApplication::applicationDirPath();
        auto candidate = std::make_shared<QLibrary>(QDir(dir).filePath(QStringLiteral("libdovrin_") + name + QStringLiteral(".so")));
        // Every name bound at once: a module built against another copy of
        // the application fails here with the name, not later in a call.
        candidate->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!candidate->load()) {
            if (error) *error = candidate->errorString();
            return nullptr;
        }
        library = candidate;
        loaded().insert(name, library);
    }
    const QFunctionPointer fn = library->resolve(symbol);
    if (!fn && error) *error = library->errorString();
    return fn;
}

bool isLoaded(const QString &name)
{
    QMutexLocker locker(&lock());
    return loaded().contains(name);
}

} // namespace ondemand

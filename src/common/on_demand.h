#pragma once
// Code that needs a heavy library only for something most sessions never
// do (the JavaScript engine for override scripts, the web engine for the
// chat pages) is built as a module beside the executable and loaded the
// first time it is needed, so start-up and idle memory do not pay for it.
//
// A module "NAME" is the CMake MODULE library dovrin_NAME (see
// src/CMakeLists.txt); it exports extern "C" entry points that the caller
// resolves here and casts to their known signature. It does not link the
// library: the program that loads it (the application, or a test program
// linking libdovrin.so) provides those names.

#include <QString>
#include <QtGlobal>

namespace ondemand {

// The entry point `symbol` of module `name`, loading the module on first
// use; nullptr (and the reason in `error`) when it cannot be had.
// Safe to call from any thread.
QFunctionPointer resolve(const QString &name, const char *symbol, QString *error = nullptr);

// Whether module `name` has been loaded in this process.
bool isLoaded(const QString &name);

} // namespace ondemand

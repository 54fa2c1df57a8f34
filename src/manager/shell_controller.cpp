/*
 * Holds one process-wide pointer to the installed controller, without owning it.
 */
#include "manager/shell_controller.h"

namespace {
ShellController *g_controller = nullptr;
}

ShellController *ShellController::current()
{
    return g_controller;
}

void ShellController::install(ShellController *controller)
{
    g_controller = controller;
}

#include "support/test_support.h"

#include <QStandardPaths>

namespace testsupport {

QString toolsDir()
{
    return QStringLiteral(DOVRIN_TOOLS_DIR);
}

QString sourceDir()
{
    return QStringLiteral(DOVRIN_SOURCE_DIR);
}

void prepareEnvironment()
{
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace testsupport

#include "common/constants.h"

#include <QRandomGenerator>
#include <algorithm>

QString unixSocketPath()
{
    static const QString path = QStringLiteral("/tmp/DovrinSocket_") +
                                QString::number(QRandomGenerator::global()->bounded(10000)) + QStringLiteral(".sock");
    return path;
}

double getWidgetHeightBase(int rows)
{
    return std::max(rows * 78.0 - 10.0, 0.0);
}

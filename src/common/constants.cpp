/*
 * Computes a socket path, a text scale and a grid height; the first two are worked out once and
 * then kept.
 */
#include "common/constants.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <algorithm>

QString unixSocketPath()
{
    static const QString path = QStringLiteral("/tmp/DovrinSocket_") +
                                QString::number(QRandomGenerator::global()->bounded(10000)) + QStringLiteral(".sock");
    return path;
}

double defaultTextScaleFactor()
{
    // Kept from the first call: asked before a QGuiApplication exists, it stays 1.0.
    static const double factor = [] {
        const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        const QScreen *screen = app ? QGuiApplication::primaryScreen() : nullptr;
        const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        return dpi > 0 ? dpi / 96.0 : 1.0;
    }();
    return factor;
}

double getWidgetHeightBase(int rows)
{
    // One row gives 68, two give 146; zero rows would give -10 and are raised to 0.
    return std::max(rows * 78.0 - 10.0, 0.0);
}

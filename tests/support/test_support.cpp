#include "support/test_support.h"

#include <QImage>
#include <QStandardPaths>
#include <QWidget>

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

double drawnLightness(QWidget &widget)
{
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return 0;
    double sum = 0;
    qint64 count = 0;
    // Every fourth pixel each way is plenty for a mean.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            sum += QColor(image.pixel(x, y)).lightnessF();
            ++count;
        }
    }
    return count ? sum / double(count) : 0;
}

} // namespace testsupport

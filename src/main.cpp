#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DovrinVPN"));
    QApplication::setApplicationVersion(QStringLiteral(DOVRIN_VERSION));
    QTextStream(stdout) << "DovrinVPN " << QApplication::applicationVersion() << Qt::endl;
    return 0;
}

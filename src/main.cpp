#include <QApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>
#include <future>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "application.h"
#include "common/app_identity.h"
#include "common/command_line.h"
#include "common/common_print.h"
#include "common/http_overrides.h"
#include "common/panel/panel_settings.h"
#include "common/window.h"
#include "core/core_controller.h"
#include "manager/shell_managers.h"
#include "providers/app.h"
#include "providers/config.h"
#include "startup.h"
#include "state.h"
#include "widgets/platform/desktop_platform.h"
#include "widgets/platform/qt_tray_control.h"
#include "widgets/screen_reader.h"
#include "widgets/theme_style.h"

namespace {

// Reports how long the process took to show its first frame, once.
class FirstFrameProbe : public QObject {
public:
    explicit FirstFrameProbe(QElapsedTimer clock, QObject *parent) : QObject(parent), m_clock(clock) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && w->isVisible()) {
                commonPrint().log(QStringLiteral("first frame shown after %1 ms (at %2)")
                                      .arg(m_clock.elapsed())
                                      .arg(QDateTime::currentMSecsSinceEpoch()));
                QCoreApplication::instance()->removeEventFilter(this);
                deleteLater();
            }
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
};

// The mixed port while the proxy runs.
std::optional<int> runningMixedPort()
{
    if (!globalState().isStart() || !globalState().hasConfig()) return std::nullopt;
    return globalState().config().patchClashConfig.mixedPort;
}

QCoro::Task<> boot(QPointer<QWidget> window)
{
    // The platform reports no version of its own here.
    const int version = 0;
    const platform::DesktopPlatform desktop = platform::installDesktopPlatform(window);
    // A second copy of the application ends in here, before any window
    // shows and before anything talks to the core.
    const bool owner = co_await startup::initApp(version, platform::window(), [] () -> CoreController & { return coreController(); });
    if (!owner || !window) co_return;
    // The platform's brightness as the interface starts.
    systemBrightnessProvider.set(AppStateManager::platformBrightness());
    // The first page is built in the user's theme: its colour scheme is
    // solved on a worker while the event loop runs.
    QFuture<void> scheme = Application::solveThemeAhead(themeSettingProvider.read(), systemBrightnessProvider.read());
    co_await scheme;
    if (!window) co_return;

    VeloranHttpOverrides::install(runningMixedPort);

    auto *root = new Application(desktop.trayControl, window.data());
    window->layout()->addWidget(root);
    // Shown as soon as it has its content: the controller's start-up, which
    // shows it too (or hides it), waits for this first frame.
    if (!appSettingProvider.read().silentLaunch) detachTask(platform::window().show());
}

} // namespace

int main(int argc, char *argv[])
{
    // Read before QApplication: --help and --version need no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine = parseCommandLine(arguments);
    if (!commandLine.error.isEmpty()) {
        QTextStream(stderr) << "dovrinvpn: " << commandLine.error << "\n\n" << commandLineUsage();
        return 2;
    }
    if (commandLine.help) {
        QTextStream(stdout) << commandLineUsage();
        return 0;
    }
    if (commandLine.version) {
        QTextStream(stdout) << appidentity::kName << ' ' << DOVRIN_VERSION << Qt::endl;
        return 0;
    }
    QElapsedTimer clock;
    clock.start();

    // No Qt::AA_ShareOpenGLContexts here: the chat's web engine brings its
    // shared GL context when it loads (widgets/chat_surface.cpp).

    // What the first page waits for is prepared on another core while Qt
    // starts: the session bus, the font configuration. Both are kept
    // process-wide; the futures join at the end. Qt takes the first thread
    // it meets for the main one: this one, before any worker.
    QThread::currentThread();
    // Qt's accessibility bridge connects to the session bus with the first
    // widget and waits for it (without a bus in the environment the
    // connection even launches one); the tray needs it too. Whether a
    // screen reader is on is asked there too: the chat's web engine must
    // know before it starts.
    auto busReached = std::async(std::launch::async, [] { accessible::noteScreenReaderAtLaunch(QDBusConnection::sessionBus()); });
    QApplication app(argc, argv);
    installThemeStyle();
    auto fontsRead = std::async(std::launch::async, [] { QFontDatabase::families(); });
    installQtMessageHandler();
    // Also the window class, which the installed desktop entry names.
    QApplication::setApplicationName(QString::fromLatin1(appidentity::kName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(appidentity::kDesktopId));
    QApplication::setApplicationVersion(QStringLiteral(DOVRIN_VERSION));
    if (!commandLine.configSources.isEmpty()) {
        panelSettings().configSources = commandLine.configSources;
        commonPrint().log(QStringLiteral("remote configuration from ") + commandLine.configSources.join(QStringLiteral(", ")));
    }
    // Read as PNG without probing: probing loads every image plugin before
    // the first frame.
    QImageReader iconReader(QStringLiteral(":/assets/images/icon.png"), "png");
    iconReader.setAutoDetectImageFormat(false);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(iconReader.read())));
    // The tray keeps the application alive while the window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    QWidget window;
    window.setWindowTitle(QStringLiteral("DovrinVPN"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    app.installEventFilter(new FirstFrameProbe(clock, &app));

    QPointer<QWidget> target(&window);
    QCoro::connect(boot(target), qApp, [] {});
    return app.exec();
}

#include "plugins/window_ext.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include "common/common_print.h"
#include "common/ending_watch.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace plugins {

namespace {

// What ends a process from outside: a stop by the service manager or
// `kill` (TERM), Ctrl+C (INT), a closed terminal or a hung-up session
// (HUP), Ctrl+\ (QUIT). Each leaves as the tray's Exit does, so the desktop
// proxy is never left pointing at a core that is gone.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int kSignalCount = int(std::size(kEndingSignals));

// The signal handler may only write to a descriptor; the event loop reads the
// other end and turns it into a channel call.
int g_signalPipe[2] = {-1, -1};
struct sigaction g_previous[kSignalCount] {};
bool g_caught[kSignalCount] {};

extern "C" void onEndingSignal(int signal)
{
    const int saved = errno;
    // The watch first: the loop's word that it begins to end must come after.
    ending::signalled(signal);
    const char byte = char(signal);
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
    errno = saved;
}

} // namespace

WindowExtManager::WindowExtManager(QObject *parent) : QObject(parent) {}

WindowExtManager::~WindowExtManager()
{
    disconnectPlatform();
}

void WindowExtManager::addListener(WindowExtListener *listener)
{
    m_listeners.append(listener);
    ++m_generation;
}

void WindowExtManager::removeListener(WindowExtListener *listener)
{
    m_listeners.removeAll(listener);
    ++m_generation;
}

QString WindowExtManager::handleMethodCall(const QString &method)
{
    if (method != QLatin1String("shouldTerminate")) return {};  // "taskbarCreated" and others: nothing to do
    const quint64 generation = m_generation;
    for (qsizetype i = 0; i < m_listeners.size(); ++i) {
        m_listeners.at(i)->onShouldTerminate();
        if (m_generation != generation)
            return QStringLiteral("window_ext: listeners changed while shouldTerminate was delivered");
    }
    return {};
}

void WindowExtManager::connectPlatform()
{
    if (m_notifier) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    for (const int fd : g_signalPipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WindowExtManager::onSignalPipe);

    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) {
        // Ignored by whoever started us (nohup, a background job of a
        // script): it is not meant for us, and stays ignored.
        ::sigaction(kEndingSignals[i], nullptr, &g_previous[i]);
        g_caught[i] = g_previous[i].sa_handler != SIG_IGN;
        if (g_caught[i]) ::sigaction(kEndingSignals[i], &action, nullptr);
    }

    // The session manager's "the session ends" reaches Qt as a Quit event
    // to the application (the application itself never quits that way: it
    // leaves through the controller). Its save points, commitDataRequest,
    // come for every save of the session too, and end nothing.
    if (auto *app = QCoreApplication::instance()) app->installEventFilter(this);
}

void WindowExtManager::watchEnding(ending::Limits limits)
{
    if (m_watching) return;
    m_watching = ending::start(limits);
    // From here on the process ends on its own road.
    if (m_watching && QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [] { ending::loopEnded(); });
}

void WindowExtManager::disconnectPlatform()
{
    if (m_watching) ending::stop();
    m_watching = false;
    if (!m_notifier) return;
    for (int i = 0; i < kSignalCount; ++i) {
        if (g_caught[i]) ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
        g_caught[i] = false;
    }
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
    if (auto *app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool WindowExtManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() || m_listeners.isEmpty())
        return false;
    // Taken: Qt would first try to close the window, which only hides it.
    terminate(QStringLiteral("the desktop session ends"));
    return true;
}

void WindowExtManager::onSignalPipe()
{
    char buffer[16];
    int signal = 0;
    for (qsizetype n; (n = ::read(g_signalPipe[1], buffer, sizeof buffer)) > 0;) signal = buffer[n - 1];
    ending::loopBegan();
    terminate(QStringLiteral("signal ") + QString::number(signal));
}

void WindowExtManager::terminate(const QString &why)
{
    commonPrint().log(QStringLiteral("ending: ") + why);
    const QString error = handleMethodCall(QStringLiteral("shouldTerminate"));
    if (!error.isEmpty()) commonPrint().log(error, LogLevel::error);
}

WindowExtManager &windowExtManager()
{
    static WindowExtManager *instance = new WindowExtManager;
    return *instance;
}

} // namespace plugins

#include "plugins/window_ext.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include "common/common_print.h"

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plugins {

namespace {

// The signal handler may only write to a descriptor; the event loop reads the
// other end and turns it into a channel call.
int g_signalPipe[2] = {-1, -1};
struct sigaction g_previousTerm {};

extern "C" void onTermSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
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
    action.sa_handler = onTermSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &g_previousTerm);

#if QT_CONFIG(sessionmanager)
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, &WindowExtManager::onCommitData,
                Qt::UniqueConnection);
    }
#endif
}

void WindowExtManager::disconnectPlatform()
{
    if (!m_notifier) return;
    ::sigaction(SIGTERM, &g_previousTerm, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
#if QT_CONFIG(sessionmanager)
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        disconnect(app, &QGuiApplication::commitDataRequest, this, &WindowExtManager::onCommitData);
#endif
}

void WindowExtManager::onSignalPipe()
{
    char buffer[16];
    while (::read(g_signalPipe[1], buffer, sizeof buffer) > 0) {
    }
    const QString error = handleMethodCall(QStringLiteral("shouldTerminate"));
    if (!error.isEmpty()) commonPrint().log(error, LogLevel::error);
}

void WindowExtManager::onCommitData([[maybe_unused]] QSessionManager &manager)
{
    // The session is ending: the application leaves in order instead of
    // being killed with the window still open.
#if QT_CONFIG(sessionmanager)
    manager.release();
#endif
    const QString error = handleMethodCall(QStringLiteral("shouldTerminate"));
    if (!error.isEmpty()) commonPrint().log(error, LogLevel::error);
}

WindowExtManager &windowExtManager()
{
    static WindowExtManager *instance = new WindowExtManager;
    return *instance;
}

} // namespace plugins

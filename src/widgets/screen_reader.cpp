#include "widgets/screen_reader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <atomic>

namespace {

// How long the status may take to answer: it comes from a local process,
// and the chat that needs it opens seconds later at the soonest.
constexpr int kStatusLimitMs = 1000;

// Qt's desktop bridge joins the bus for the whole application with it set;
// the web engine's pages join with the other set before it starts.
const char *const kForcedOn = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";
const char *const kWebAccessibility = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";

std::atomic<bool> readerAtLaunch{false};

} // namespace

namespace accessible {

void noteScreenReaderAtLaunch(const QDBusConnection &session)
{
    if (!session.isConnected()) return;
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled");
    // A desktop that never started the accessibility bus has no screen
    // reader on; asking must not start it.
    ask.setAutoStartService(false);
    const QDBusMessage answer = session.call(ask, QDBus::Block, kStatusLimitMs);
    readerAtLaunch = answer.type() == QDBusMessage::ReplyMessage
                     && answer.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

bool screenReaderAtLaunch()
{
    return readerAtLaunch;
}

void prepareWebAccessibility()
{
    if (qEnvironmentVariableIsSet(kWebAccessibility)) return;
    if (readerAtLaunch || qEnvironmentVariableIsSet(kForcedOn)) qputenv(kWebAccessibility, "1");
}

} // namespace accessible

/*
 * Sends a desktop notification over D-Bus without blocking, and builds the application's last
 * message on top of it. quitTellingWhy writes to standard error first, then notifies, and asks for
 * the exit only from the callback, so the notification gets its chance before the process ends.
 */
#include "common/desktop_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QCoreApplication>
#include <QVariantMap>
#include <cstdio>
#include <cstdlib>

#include "common/app_identity.h"
#include "l10n/app_localizations.h"

void notifyDesktop(const QString &title, const QString &body, std::function<void()> then)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !QCoreApplication::instance()) {
        if (then) then();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The service checks argument types, hence the explicit uint and int. The 0 replaces no
    // earlier notification, and -1 leaves the display time to the service.
    call << QString::fromLatin1(appidentity::kName) << uint(0) << QString::fromLatin1(appidentity::kDesktopId)
         << title << body << QStringList() << QVariantMap() << int(-1);
    // The watcher reports an error or the 2000 ms limit as finished too, so the callback does not
    // depend on a good answer.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, then] {
        watcher->deleteLater();
        if (then) then();
    });
}

void quitTellingWhy(const QString &message)
{
    std::fputs((QStringLiteral("dovrinvpn: ") + message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    auto *app = QCoreApplication::instance();
    // Without an application there is no event loop to end or to wait in.
    if (!app) std::exit(1);
    static bool quitting = false;
    if (quitting) return;
    // Set before notifying; a later call still prints its message but starts no second
    // notification.
    quitting = true;
    const QString text = AppLocalizations::current() ? appLocalizations().appQuit(message)
                                                     : QStringLiteral("DovrinVPN had to quit: ") + message;
    notifyDesktop(QString::fromLatin1(appidentity::kName), text, [app] {
        // Queued: start-up builds the window before the event loop runs,
        // and an exit asked for then would be lost.
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    });
}

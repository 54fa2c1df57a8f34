#pragma once
// Window events that the window-control service does not deliver, arriving
// over the "window_ext" channel: the desktop session ending and the signals
// that end a process (SIGTERM, SIGINT, SIGHUP, SIGQUIT) all arrive as
// "shouldTerminate".

#include <QObject>
#include <QString>
#include <QList>

#include "common/ending_watch.h"

class QSocketNotifier;

namespace plugins {

class WindowExtListener {
public:
    virtual ~WindowExtListener() = default;
    virtual void onShouldTerminate() {}
};

class WindowExtManager : public QObject {
    Q_OBJECT
public:
    static inline const QString channelName = QStringLiteral("window_ext");

    explicit WindowExtManager(QObject *parent = nullptr);
    ~WindowExtManager() override;

    void addListener(WindowExtListener *listener);
    void removeListener(WindowExtListener *listener);

    // The channel's entry point. Returns an empty text on success, or the
    // error reported back to the channel.
    QString handleMethodCall(const QString &method);

    // The platform side: the ending signals and the end of the desktop
    // session become "shouldTerminate". A signal the starter ignores
    // (nohup, a background job) stays ignored. Safe to call more than once.
    void connectPlatform();
    void disconnectPlatform();
    // The application's own: an ending signal ends the process within a
    // few seconds even when the event loop does not take it, and a second
    // one at once (common/ending_watch.h).
    void watchEnding(ending::Limits limits = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onSignalPipe();
    void terminate(const QString &why);

    QList<WindowExtListener *> m_listeners;
    quint64 m_generation = 0;
    QSocketNotifier *m_notifier = nullptr;
    bool m_delivering = false;
    bool m_watching = false;
};

WindowExtManager &windowExtManager();

} // namespace plugins

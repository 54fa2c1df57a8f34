#pragma once
// Window events that the window-control service does not deliver, arriving
// over the "window_ext" channel: the desktop session ending and SIGTERM both
// arrive as "shouldTerminate".

#include <QObject>
#include <QString>
#include <QList>

class QSocketNotifier;
class QSessionManager;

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

    // The platform side: SIGTERM and the session manager's end-of-session
    // request become "shouldTerminate". Safe to call more than once.
    void connectPlatform();
    void disconnectPlatform();

private:
    void onSignalPipe();
    void onCommitData(QSessionManager &manager);

    QList<WindowExtListener *> m_listeners;
    quint64 m_generation = 0;
    QSocketNotifier *m_notifier = nullptr;
    bool m_delivering = false;
};

WindowExtManager &windowExtManager();

} // namespace plugins

#pragma once
// Hands the core's events (log lines, latency results, connections,
// providers that finished loading, crashes) to the registered listeners,
// each decoded into its runtime record, on a later turn of the event loop.

#include <QList>
#include <QObject>
#include <QQueue>

#include "core/core_protocol.h"
#include "models/runtime.h"

class CoreEventListener {
public:
    virtual ~CoreEventListener() = default;
    virtual void onLog(const Log &log) { Q_UNUSED(log); }
    virtual void onDelay(const Delay &delay) { Q_UNUSED(delay); }
    virtual void onRequest(const TrackerInfo &info) { Q_UNUSED(info); }
    virtual void onLoaded(const QString &providerName) { Q_UNUSED(providerName); }
    virtual void onCrash(const QString &message) { Q_UNUSED(message); }
};

class CoreEventManager : public QObject {
    Q_OBJECT
public:
    explicit CoreEventManager(QObject *parent = nullptr);

    // Queues the event; listeners see it on a later turn, in the order sent
    // (a burst in slices of a few milliseconds, one slice per turn).
    void sendEvent(const CoreEvent &event);
    void addListener(CoreEventListener *listener);
    // Removes the first registration of the listener.
    void removeListener(CoreEventListener *listener);
    // For good: drops the listeners and every event still on its way.
    void dispose();
    bool isDisposed() const { return m_disposed; }
    // Events received and not yet delivered.
    qsizetype queuedCount() const { return m_queue.size(); }
    bool hasQueued(CoreEventType type) const;

private:
    void scheduleDelivery();
    void deliverNext();
    void dispatch(const CoreEvent &event);

    QQueue<CoreEvent> m_queue;
    QList<CoreEventListener *> m_listeners;
    bool m_disposed = false;
    bool m_deliveryScheduled = false;
};

CoreEventManager &coreEventManager();

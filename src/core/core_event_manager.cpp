/*
 * Queues core events and hands them to the registered listeners later, from the event loop, in the
 * order they were sent. sendEvent() stores an event and schedules a pass; deliverNext() works
 * through the queue in time slices, and dispatch() decodes an event for the listeners in turn.
 * After dispose() nothing more is queued, registered or delivered.
 */
#include "core/core_event_manager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <algorithm>

CoreEventManager::CoreEventManager(QObject *parent) : QObject(parent) {}

void CoreEventManager::sendEvent(const CoreEvent &event)
{
    if (m_disposed) return;
    m_queue.enqueue(event);
    scheduleDelivery();
}

void CoreEventManager::scheduleDelivery()
{
    if (m_deliveryScheduled) return;
    m_deliveryScheduled = true;
    QMetaObject::invokeMethod(this, &CoreEventManager::deliverNext, Qt::QueuedConnection);
}

void CoreEventManager::addListener(CoreEventListener *listener)
{
    if (m_disposed || !listener) return;
    m_listeners.append(listener);
}

void CoreEventManager::removeListener(CoreEventListener *listener)
{
    m_listeners.removeOne(listener);
}

void CoreEventManager::dispose()
{
    if (m_disposed) return;
    m_disposed = true;
    m_listeners.clear();
    m_queue.clear();
}

bool CoreEventManager::hasQueued(CoreEventType type) const
{
    return std::any_of(m_queue.begin(), m_queue.end(), [type](const CoreEvent &e) { return e.type == type; });
}

void CoreEventManager::deliverNext()
{
    // Cleared before a listener runs, so an event sent from inside one can schedule the next pass;
    // the check at the end then adds no second.
    m_deliveryScheduled = false;
    QElapsedTimer slice;
    slice.start();
    while (!m_disposed && !m_queue.isEmpty()) {
        dispatch(m_queue.dequeue());
        // The time is checked after a delivery, so a slow listener cannot keep the queue from
        // advancing by one event per pass. The rest waits for another pass, which lets the event
        // loop do other work in between.
        if (slice.elapsed() >= kCoreInputSliceMs) break;
    }
    if (!m_disposed && !m_queue.isEmpty()) scheduleDelivery();
}

void CoreEventManager::dispatch(const CoreEvent &event)
{
    // A copy, because a listener may add or remove listeners while being called. One removed
    // meanwhile is still called for this event, so it must live until dispatch() returns.
    const QList<CoreEventListener *> listeners = m_listeners;
    for (CoreEventListener *listener : listeners) {
        if (m_disposed) return;
        // A malformed event, or a listener that fails, costs only this delivery.
        try {
            switch (event.type) {
            case CoreEventType::log:
                listener->onLog(Log::fromJson(json::read<QJsonObject>(event.data)));
                break;
            case CoreEventType::delay:
                listener->onDelay(Delay::fromJson(json::read<QJsonObject>(event.data)));
                break;
            case CoreEventType::request:
                listener->onRequest(TrackerInfo::fromJson(json::read<QJsonObject>(event.data)));
                break;
            case CoreEventType::loaded: listener->onLoaded(json::read<QString>(event.data)); break;
            case CoreEventType::crash: listener->onCrash(json::read<QString>(event.data)); break;
            }
        } catch (...) {
        }
    }
}

CoreEventManager &coreEventManager()
{
    static auto *manager = new CoreEventManager(QCoreApplication::instance());
    return *manager;
}

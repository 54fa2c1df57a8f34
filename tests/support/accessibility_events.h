#pragma once
// What widgets tell assistive technology, recorded as the desktop's bridge
// would receive it. The offscreen platform has no bridge and keeps
// accessibility off, so widgets tell nothing there: the recorder switches
// it on for its life.

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace testsupport {

class AccessibilityEvents {
public:
    struct Event {
        QAccessible::Event type;
        QPointer<QObject> object;
        QAccessible::Role role;
        QString name;
    };

    AccessibilityEvents();
    ~AccessibilityEvents();
    AccessibilityEvents(const AccessibilityEvents &) = delete;
    AccessibilityEvents &operator=(const AccessibilityEvents &) = delete;

    const QList<Event> &events() const { return m_events; }
    void clear() { m_events.clear(); }
    // The names of the notifications and alerts shown so far, in order: what
    // a screen reader speaks of status messages.
    QStringList shownMessages() const;

private:
    static void record(QAccessibleEvent *event);
    QList<Event> m_events;
};

} // namespace testsupport

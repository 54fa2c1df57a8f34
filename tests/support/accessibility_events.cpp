#include "support/accessibility_events.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace testsupport {

namespace {
AccessibilityEvents *currentRecorder = nullptr;
// The handler the recorder stood in for (the bus's text events, on a
// desktop with an accessibility bus).
QAccessible::UpdateHandler handlerBefore = nullptr;

QPlatformAccessibility *platformAccessibility()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? integration->accessibility() : nullptr;
}
} // namespace

AccessibilityEvents::AccessibilityEvents()
{
    Q_ASSERT(!currentRecorder);
    currentRecorder = this;
    handlerBefore = QAccessible::installUpdateHandler(&AccessibilityEvents::record);
    if (QPlatformAccessibility *platform = platformAccessibility()) platform->setActive(true);
}

AccessibilityEvents::~AccessibilityEvents()
{
    if (QPlatformAccessibility *platform = platformAccessibility()) platform->setActive(false);
    QAccessible::installUpdateHandler(handlerBefore);
    handlerBefore = nullptr;
    currentRecorder = nullptr;
}

void AccessibilityEvents::record(QAccessibleEvent *event)
{
    if (!currentRecorder) return;
    Event e{event->type(), event->object(), QAccessible::NoRole, QString()};
    // Read at once: the widget may be gone by the time the test looks.
    if (QAccessibleInterface *node = event->accessibleInterface()) {
        e.role = node->role();
        e.name = node->text(QAccessible::Name);
    }
    currentRecorder->m_events << e;
}

QStringList AccessibilityEvents::shownMessages() const
{
    QStringList out;
    for (const Event &e : m_events) {
        if (e.type != QAccessible::ObjectShow) continue;
        if (e.role == QAccessible::Notification || e.role == QAccessible::AlertMessage) out << e.name;
    }
    return out;
}

} // namespace testsupport

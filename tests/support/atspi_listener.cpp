#include "support/atspi_listener.h"

#include "support/test_support.h"

#include <QAccessible>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>

namespace testsupport {

namespace {
const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kConnectionName = QStringLiteral("dovrin-atspi-listener");
} // namespace

BusListener::BusListener(const QString &address) : m_bus(QDBusConnection::connectToBus(address, kConnectionName)) {}

BusListener::~BusListener()
{
    QDBusConnection::disconnectFromBus(kConnectionName);
}

bool BusListener::start(QString *why)
{
    if (!m_bus.isConnected()) {
        *why = m_bus.lastError().message();
        return false;
    }
    m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                  this, SLOT(stateChanged(QDBusMessage)));
    QDBusMessage registration = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    registration << QStringLiteral("object:state-changed:showing");
    const QDBusMessage reply = m_bus.call(registration, QDBus::Block, kWaitLimitMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        *why = reply.errorMessage();
        return false;
    }
    return true;
}

std::pair<QString, QString> BusListener::describe(const Shown &node)
{
    QDBusMessage role = QDBusMessage::createMethodCall(node.sender, node.path, QStringLiteral("org.a11y.atspi.Accessible"),
                                                       QStringLiteral("GetRoleName"));
    QDBusMessage name = QDBusMessage::createMethodCall(node.sender, node.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    name << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
    // Asked without blocking: the node lives in this process, whose loop
    // must turn to answer.
    QDBusPendingReply<QString> roleReply = m_bus.asyncCall(role);
    QDBusPendingReply<QDBusVariant> nameReply = m_bus.asyncCall(name);
    if (!QTest::qWaitFor([&] { return roleReply.isFinished() && nameReply.isFinished(); }, kWaitLimitMs)) return {};
    if (roleReply.isError() || nameReply.isError()) return {};
    return {roleReply.value(), nameReply.value().variant().toString()};
}

bool BusListener::heardNotification(qsizetype from, const QString &text, QString *heard)
{
    qsizetype next = from;
    return QTest::qWaitFor(
        [&] {
            for (; next < shown.size(); ++next) {
                const auto [role, name] = describe(shown[next]);
                *heard += role + QStringLiteral(" '") + name + QStringLiteral("'; ");
                if (role == QStringLiteral("notification") && name == text) return true;
            }
            return false;
        },
        kWaitLimitMs);
}

void BusListener::stateChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    if (args.size() < 2 || args[0].toString() != QStringLiteral("showing")) return;
    ++changes;
    if (args[1].toInt() == 1) shown << Shown{message.service(), message.path()};
}

QString accessibilityBusAddress(QString *skip, QString *failure)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        *skip = QStringLiteral("needs the desktop's accessibility bridge (QT_QPA_PLATFORM=xcb, scripts/with-atspi.sh)");
        return {};
    }
    if (!QFileInfo::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher"))) {
        *skip = QStringLiteral("needs the accessibility bus (at-spi2-core)");
        return {};
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        *skip = QStringLiteral("needs a session bus");
        return {};
    }
    // Starting the bus is what a desktop does at log-in; Qt's bridge sees
    // it come and joins.
    const QDBusMessage address = session.call(
        QDBusMessage::createMethodCall(kBusService, QStringLiteral("/org/a11y/bus"), kBusService, QStringLiteral("GetAddress")));
    if (address.type() != QDBusMessage::ReplyMessage) {
        *failure = address.errorMessage();
        return {};
    }
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, kWaitLimitMs)) {
        *failure = QStringLiteral("Qt's bridge did not join the accessibility bus");
        return {};
    }
    return address.arguments().value(0).toString();
}

std::unique_ptr<BusListener> listenOnAccessibilityBus(QString *skip, QString *failure)
{
    const QString address = accessibilityBusAddress(skip, failure);
    if (address.isEmpty()) return nullptr;
    auto listener = std::make_unique<BusListener>(address);
    if (!listener->start(failure)) return nullptr;
    // The bridge tells what listeners want once it has heard of them: show
    // a widget until the listener hears of one.
    QWidget probe;
    probe.resize(40, 40);
    const bool heard = QTest::qWaitFor(
        [&] {
            probe.setVisible(!probe.isVisible());
            return listener->changes > 0;
        },
        kWaitLimitMs);
    if (!heard) {
        *failure = QStringLiteral("the listener heard nothing of a widget shown");
        return nullptr;
    }
    return listener;
}

} // namespace testsupport

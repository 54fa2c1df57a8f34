#include "support/atspi_listener.h"

#include "support/test_support.h"

#include <QAccessible>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>
#include <set>

namespace testsupport {

namespace {
const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kConnectionName = QStringLiteral("dovrin-atspi-listener");
} // namespace

bool subscribe(QDBusConnection &bus, const QStringList &events, QObject *receiver, const char *slot, QString *why)
{
    if (!bus.isConnected()) {
        *why = bus.lastError().message();
        return false;
    }
    // "object:state-changed:showing" comes as the signal StateChanged of
    // org.a11y.atspi.Event.Object; "object:" as every signal there.
    std::set<std::pair<QString, QString>> connected;
    for (const QString &event : events) {
        const QStringList parts = event.split(QLatin1Char(':'));
        QString kind = parts.value(0);
        if (!kind.isEmpty()) kind[0] = kind[0].toUpper();
        QString member;
        for (const QString &word : parts.value(1).split(QLatin1Char('-'), Qt::SkipEmptyParts))
            member += word.at(0).toUpper() + word.mid(1);
        const QString iface = QStringLiteral("org.a11y.atspi.Event.") + kind;
        if (connected.insert({iface, member}).second) bus.connect(QString(), QString(), iface, member, receiver, slot);
        QDBusMessage registration = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        registration << event;
        const QDBusMessage reply = bus.call(registration, QDBus::Block, kWaitLimitMs);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            *why = reply.errorMessage();
            return false;
        }
    }
    return true;
}

NodeAnswers askRoleAndName(QDBusConnection &bus, const QString &service, const QString &path)
{
    QDBusMessage role =
        QDBusMessage::createMethodCall(service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
    QDBusMessage name =
        QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    name << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
    return {bus.asyncCall(role), bus.asyncCall(name)};
}

bool showUntilHeard(const std::function<bool()> &heard)
{
    QWidget probe;
    probe.resize(40, 40);
    return QTest::qWaitFor(
        [&] {
            probe.setVisible(!probe.isVisible());
            return heard();
        },
        kWaitLimitMs);
}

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
    return subscribe(m_bus, {QStringLiteral("object:state-changed:showing")}, this, SLOT(stateChanged(QDBusMessage)), why);
}

std::pair<QString, QString> BusListener::describe(const Shown &node)
{
    NodeAnswers answers = askRoleAndName(m_bus, node.sender, node.path);
    if (!QTest::qWaitFor([&] { return answers.role.isFinished() && answers.name.isFinished(); }, kWaitLimitMs)) return {};
    if (answers.role.isError() || answers.name.isError()) return {};
    return {answers.role.value(), answers.name.value().variant().toString()};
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
    if (!showUntilHeard([&listener] { return listener->changes > 0; })) {
        *failure = QStringLiteral("the listener heard nothing of a widget shown");
        return nullptr;
    }
    return listener;
}

} // namespace testsupport

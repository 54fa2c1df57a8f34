/*
 * Listens to and questions the AT-SPI accessibility bus over D-Bus, so that tests can check what a
 * screen reader would receive. accessibilityBusAddress finds the bus and waits for Qt's bridge;
 * listenOnAccessibilityBus then connects a BusListener, subscribes it and toggles a throwaway
 * widget until a signal arrives. The listener notes shown nodes as signals come in and asks for
 * their role and name later. BusReader works the other way round, sending questions of its own and
 * walking the tree. Apart from registering events and fetching the bus address, calls are
 * asynchronous and waited for with the event loop running.
 */
#include "support/atspi_listener.h"

#include "support/test_support.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <set>

namespace testsupport {

namespace {
const QString kBusService = QStringLiteral("org.a11y.Bus");
// QtDBus keeps connections by name, and the destructor disconnects by this one, so only one
// BusListener may live at a time.
const QString kConnectionName = QStringLiteral("dovrin-atspi-listener");
} // namespace

// Stops at the first event that cannot be registered and puts the reason in why, which must not be
// null. Signals connected before that stay connected.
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
        // For "object:state-changed:showing" the kind becomes "Object", and "state" and "changed"
        // join to "StateChanged". For "object:" the second part is empty, so member stays empty
        // and matches every signal of the interface. The third part is not matched here: the slot
        // has to sort out the states itself.
        QString member;
        for (const QString &word : parts.value(1).split(QLatin1Char('-'), Qt::SkipEmptyParts))
            member += word.at(0).toUpper() + word.mid(1);
        const QString iface = QStringLiteral("org.a11y.atspi.Event.") + kind;
        // Events that differ only in their third part give the same signal, which is connected
        // once, while each event is still registered. Empty service and path accept any sender.
        // Connecting before registering leaves no gap in which a signal could be missed.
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

// Sends both questions and returns without waiting; the caller waits for the answers and checks
// them for errors. The node may belong to this very process, whose bridge answers from the event
// loop, so a blocking call here would hold up its own answer.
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
    // Each poll flips the widget, shown on the first, hidden on the second, and so on. A single
    // show could come before the bridge has learnt of the listener and would then go unheard.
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
    // This drops the name; the connection itself closes once the last copy, m_bus, is destroyed.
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

// Gives two empty strings when the answers are late or in error, as they may be for a widget that
// has gone since its signal. The name arrives wrapped in a D-Bus variant, which is why it is
// unwrapped before toString().
std::pair<QString, QString> BusListener::describe(const Shown &node)
{
    NodeAnswers answers = askRoleAndName(m_bus, node.sender, node.path);
    if (!QTest::qWaitFor([&] { return answers.role.isFinished() && answers.name.isFinished(); }, kWaitLimitMs)) return {};
    if (answers.role.isError() || answers.name.isError()) return {};
    return {answers.role.value(), answers.name.value().variant().toString()};
}

bool BusListener::heardNotification(qsizetype from, const QString &text, QString *heard)
{
    // Kept outside the lambda so that each node is asked once, however many polls it takes. heard
    // collects every node asked, as in "notification 'Saved'; ", for the caller's failure message.
    qsizetype next = from;
    return QTest::qWaitFor(
        [&] {
            // describe() runs the event loop, so stateChanged may append to shown meanwhile. Hence
            // an index and a fresh size() each round, not iterators; describe() itself reads its
            // node before it starts to wait.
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
    // Counts hiding as well as showing, so either flip of the probe widget proves that signals
    // arrive. Only a value of 1, now showing, adds a node to the list.
    ++changes;
    if (args[1].toInt() == 1) shown << Shown{message.service(), message.path()};
}

BusReader::BusReader(const QString &address, const QString &connectionName, int limitMs)
    : m_name(connectionName), m_bus(QDBusConnection::connectToBus(address, connectionName)), m_limitMs(limitMs)
{
}

BusReader::~BusReader()
{
    QDBusConnection::disconnectFromBus(m_name);
}

QDBusPendingCall BusReader::send(const BusNode &n, const QString &iface, const QString &method, const QVariantList &args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(n.service, n.path, iface, method);
    call.setArguments(args);
    // The limit goes to D-Bus too, so a call without an answer ends by itself as an error.
    return m_bus.asyncCall(call, m_limitMs);
}

QString BusQuestion::describe() const
{
    QStringList shown;
    for (const QVariant &a : args) shown << a.toString();
    return method + QStringLiteral("(") + shown.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// Waits until every call has ended, in an answer or an error, and returns whether they all did. An
// empty list is done at once, and a limitMs of 0 or less means the reader's own limit.
bool BusReader::finished(const QList<QDBusPendingCall> &calls, int limitMs) const
{
    const auto done = [&calls] {
        return std::all_of(calls.begin(), calls.end(), [](const QDBusPendingCall &c) { return c.isFinished(); });
    };
    if (done()) return true;
    // Woken by each answer, not by a poll: a walk asks thousands.
    QEventLoop loop;
    QList<QDBusPendingCallWatcher *> watchers;
    for (const QDBusPendingCall &c : calls) {
        // Owned by the loop, so the watchers go with it when the function returns.
        auto *w = new QDBusPendingCallWatcher(c, &loop);
        QObject::connect(w, &QDBusPendingCallWatcher::finished, &loop, [&] {
            if (done()) loop.quit();
        });
        watchers << w;
    }
    QTimer::singleShot(limitMs > 0 ? limitMs : m_limitMs, &loop, &QEventLoop::quit);
    // Asked again because a quit() before exec() has no effect, and calls that ended in the
    // meantime should not cost a wait.
    if (!done()) loop.exec();
    return done();
}

QDBusMessage BusReader::ask(const BusNode &n, const QString &iface, const QString &method, const QVariantList &args)
{
    const QDBusPendingCall call = send(n, iface, method, args);
    // A call out of time gives a default message, whose type is InvalidMessage. D-Bus's own
    // timeout may come first and give an error reply instead; unanswered() recognises both.
    return finished({call}) ? call.reply() : QDBusMessage();
}

QList<QDBusMessage> BusReader::askInTurn(const BusNode &n, const QList<BusQuestion> &questions)
{
    // A few at a time: all of a few are answered within the limit of the
    // first, or one of them took too long.
    constexpr qsizetype kFew = 8;
    QList<QDBusMessage> replies;
    // Replies keep the number and order of the questions. Twenty questions go out as 8, 8 and 4,
    // each group with a time limit of its own.
    for (qsizetype from = 0; from < questions.size(); from += kFew) {
        QList<QDBusPendingCall> calls;
        for (qsizetype i = from; i < std::min(questions.size(), from + kFew); ++i)
            calls << send(n, questions[i].iface, questions[i].method, questions[i].args);
        // The result is not needed: each call is checked below, so one late answer leaves an
        // invalid message in its own place and the others stand.
        finished(calls);
        for (const QDBusPendingCall &c : calls) replies << (c.isFinished() ? c.reply() : QDBusMessage());
    }
    return replies;
}

// Tells silence from refusal: an error such as an unknown method is still an answer, since
// something replied.
bool BusReader::unanswered(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::InvalidMessage
           || (reply.type() == QDBusMessage::ErrorMessage
               && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
                   || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout")
                   || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Disconnected")));
}

std::optional<BusNode> BusReader::textNode(const QString &text)
{
    // The interface list is checked first, so GetText goes only to nodes that offer text. The end
    // offset -1 stands for the end of the text.
    for (const Found &f : walk())
        if (f.interfaces.contains(QLatin1String(kText))
            && ask(f.node, QString::fromLatin1(kText), QStringLiteral("GetText"), {0, -1}).arguments().value(0).toString() == text)
            return f.node;
    return std::nullopt;
}

// Reads a text piece by piece as a screen reader would. With "One two" read by words, the first
// reply may be "One " at 0..4; the next piece must start at 4, and one of 4..7 reaches the length
// 7 and ends the reading. Trouble is put in the list as a marker, so a comparison with the
// expected pieces shows where it happened.
QStringList BusReader::sayAll(const BusNode &n, AtspiBoundary boundary, bool byAfter)
{
    const QString text = QString::fromLatin1(kText);
    const int length = property(n, text, QStringLiteral("CharacterCount")).toInt();
    QStringList heard;
    QDBusMessage reply = ask(n, text, QStringLiteral("GetTextAtOffset"), {0, QVariant::fromValue(uint(boundary))});
    int start = 0;
    while (heard.size() <= length) {
        const QVariantList said = reply.arguments();
        if (reply.type() != QDBusMessage::ReplyMessage || said.size() != 3) {
            heard << QStringLiteral("<no answer at %1>").arg(start);
            break;
        }
        const int from = said[1].toInt();
        const int to = said[2].toInt();
        // An empty range ends the reading without a marker, so an empty text gives an empty list.
        if (from < 0 || to <= from) break;
        // Pieces must join without gap or overlap. If 0..4 comes again when 4 is due, the list
        // ends with "<stuck at 4: 0..4>".
        if (from != start) {
            heard << QStringLiteral("<stuck at %1: %2..%3>").arg(start).arg(from).arg(to);
            break;
        }
        heard << said[0].toString();
        if (to >= length) break;
        start = to;
        // Both ways ask for the same next piece: the one after the piece at from, or the one that
        // holds offset to.
        reply = byAfter ? ask(n, text, QStringLiteral("GetTextAfterOffset"), {from, QVariant::fromValue(uint(boundary))})
                        : ask(n, text, QStringLiteral("GetTextAtOffset"), {to, QVariant::fromValue(uint(boundary))});
    }
    return heard;
}

QVariant BusReader::property(const BusNode &n, const QString &iface, const QString &name)
{
    const QDBusMessage reply = ask(n, QString::fromLatin1(kProperties), QStringLiteral("Get"), {iface, name});
    // Properties.Get wraps its value in a variant, unwrapped here. A failed call gives an invalid
    // QVariant, which toInt() turns into 0.
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).value<QDBusVariant>().variant() : QVariant();
}

// A node's reference: the connection that answers for it and its path.
static BusNode readNode(const QDBusArgument &arg)
{
    BusNode n;
    QDBusObjectPath path;
    // Reading moves the argument's position on, const or not, which is how the loop in
    // references() gets from one entry to the next.
    arg.beginStructure();
    arg >> n.service >> path;
    arg.endStructure();
    n.path = path.path();
    return n;
}

// A failed reply gives an empty list, just like a node without children; a caller that must tell
// them apart has to look at the reply.
QList<BusNode> BusReader::references(const QDBusMessage &reply)
{
    QList<BusNode> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
    const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        const BusNode n = readNode(arg);
        if (n.path != QLatin1String(kNoNodePath)) out << n;
    }
    arg.endArray();
    return out;
}

std::optional<BusNode> BusReader::reference(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
    // Checked before reading, because readNode expects a structure.
    if (arg.currentType() != QDBusArgument::StructureType) return std::nullopt;
    const BusNode n = readNode(arg);
    if (n.path == QLatin1String(kNoNodePath)) return std::nullopt;
    return n;
}

// Goes through the tree breadth first, sending two questions for each node of a level before
// waiting, so a level costs about one round trip. If a level is not finished in time the result is
// empty, never a partial tree.
QList<BusReader::Found> BusReader::walk()
{
    // The walk asks a level at once: a limit for the whole level, which is
    // not what is checked.
    const int levelLimit = std::max(m_limitMs, 10 * kWaitLimitMs);
    const QString accessible = QString::fromLatin1(kAccessible);
    const BusNode registry{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    QList<BusNode> level = references(ask(registry, accessible, QStringLiteral("GetChildren")));
    std::set<QString> seen;
    QList<Found> found;
    while (!level.isEmpty()) {
        QList<QDBusPendingCall> children;
        QList<QDBusPendingCall> interfaces;
        for (const BusNode &n : level) {
            children << send(n, accessible, QStringLiteral("GetChildren"));
            interfaces << send(n, accessible, QStringLiteral("GetInterfaces"));
        }
        if (!finished(children, levelLimit) || !finished(interfaces, levelLimit)) return {};
        QList<BusNode> next;
        for (qsizetype i = 0; i < level.size(); ++i) {
            found << Found{level[i], interfaces[i].reply().arguments().value(0).toStringList()};
            // The same path can exist in several applications, so the key includes the connection.
            // Without this check a node listed under two parents would be walked twice, and a
            // cycle would never end.
            for (const BusNode &child : references(children[i].reply()))
                if (seen.insert(child.service + child.path).second) next << child;
        }
        level = next;
    }
    return found;
}

// An empty result comes with a reason: skip when the desktop lacks something the test needs,
// failure when the bus is there but did not answer or the bridge did not join.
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
    // Proves that signals get through before a test relies on them, so later silence says
    // something about the widget under test. The probe may already be in shown, which
    // heardNotification can pass over with its from index.
    if (!showUntilHeard([&listener] { return listener->changes > 0; })) {
        *failure = QStringLiteral("the listener heard nothing of a widget shown");
        return nullptr;
    }
    return listener;
}

} // namespace testsupport

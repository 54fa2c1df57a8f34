/*
 * Stands between the accessibility bus and Qt's own bridge, so that a call reaches the bridge only
 * if a fixed table lists it with exactly those arguments. An activation observer puts the guard on
 * the bus at the bridge's path when accessibility is switched on. From then on a method call
 * passes through the table lookup, the argument check and the node checks, and ends at the bridge,
 * at the text and editing helpers, or in an error reply. Property reads and writes take a parallel
 * path through the same table. The bridge object may not exist yet when the guard registers, so it
 * is looked up when a message needs it.
 */
#include "widgets/accessible_bus_guard.h"

#include "widgets/accessible_bus_text.h"
#include "widgets/accessible_text_events.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QPointer>
#include <initializer_list>
#include <vector>

namespace {

// Where Qt's bridge answers (its connection, its object and the paths below).
const char *const kConnection = "a11y";
const char *const kBridgePath = "/org/a11y/atspi/accessible";
const char *const kRootPath = "/org/a11y/atspi/accessible/root";
// The trailing slash matters: nodeAt cuts off exactly this many characters and reads the rest as a
// number.
const char *const kPathPrefix = "/org/a11y/atspi/accessible/";
// The bridge registers itself, and its cache as its child, at these paths
// before it makes the object that answers.
const char *const kBridgeOwnerPaths[] = {"/org/a11y/atspi/registry/deviceeventcontroller", "/org/a11y/atspi/cache"};

const char *const kProperties = "org.freedesktop.DBus.Properties";
const char *const kAccessible = "org.a11y.atspi.Accessible";
const char *const kApplication = "org.a11y.atspi.Application";
const char *const kComponent = "org.a11y.atspi.Component";
const char *const kAction = "org.a11y.atspi.Action";
const char *const kText = "org.a11y.atspi.Text";
const char *const kEditableText = "org.a11y.atspi.EditableText";
const char *const kValue = "org.a11y.atspi.Value";
const char *const kTable = "org.a11y.atspi.Table";
// What D-Bus itself asks of every object; the bridge leaves it to Qt's
// D-Bus module.
const char *const kPassedOn[] = {"org.freedesktop.DBus.Introspectable", "org.freedesktop.DBus.Peer"};

// Who answers a well-formed question: Qt's bridge, the guard, or nobody
// (at-spi2 has it, the bridge does not serve it: the bridge would read
// arguments it was never given, or say the object does not exist).
enum class Answer { bridge, guard, none };

// The signature is the D-Bus types of the arguments run together: "iiu" is two signed integers and
// an unsigned one, "" is no arguments. An entry that gives no answer goes to the bridge.
struct Method {
    const char *name;
    const char *signature;
    Answer answer = Answer::bridge;
};

// The type is the signature of the value itself, without the variant around it, and is compared
// only when a property is set. Entries are read-only unless they say otherwise.
struct Property {
    const char *name;
    const char *type;
    Answer answer = Answer::bridge;
    bool settable = false;
};

struct BusInterface {
    const char *name;
    std::vector<Method> methods;
    std::vector<Property> properties;
};

// Every interface the bridge serves, with every method and property at-spi2
// gives it and their arguments. The bridge dispatches by name alone, a
// property's getter and setter as methods of their own ("GetName",
// "SetId"), and reads arguments by place whether sent or not: only what is
// listed here reaches it, with the arguments listed.
const std::vector<BusInterface> &busInterfaces()
{
    // Built once, on the first call, and never changed afterwards, so the pointers that
    // findInterface and findNamed return into it can be kept without copying.
    static const std::vector<BusInterface> table{
        {kAccessible,
         {{"GetChildAtIndex", "i"},
          {"GetChildren", ""},
          {"GetIndexInParent", ""},
          {"GetRelationSet", ""},
          {"GetRole", ""},
          {"GetRoleName", ""},
          {"GetLocalizedRoleName", ""},
          {"GetState", ""},
          {"GetAttributes", ""},
          {"GetApplication", ""},
          {"GetInterfaces", ""}},
         {{"Name", "s"},
          {"Description", "s"},
          {"Parent", "(so)"},
          {"ChildCount", "i"},
          {"Locale", "s", Answer::none},
          {"AccessibleId", "s", Answer::none},
          {"HelpText", "s", Answer::none}}},
        {kApplication,
         {{"GetLocale", "u"}, {"GetApplicationBusAddress", "", Answer::none}},
         {{"ToolkitName", "s"}, {"Version", "s"}, {"AtspiVersion", "s", Answer::none}, {"Id", "i", Answer::bridge, true}}},
        {kComponent,
         {{"Contains", "iiu"},
          {"GetAccessibleAtPoint", "iiu"},
          {"GetExtents", "u"},
          {"GetPosition", "u"},
          {"GetSize", ""},
          {"GetLayer", ""},
          {"GetMDIZOrder", ""},
          {"GrabFocus", ""},
          {"GetAlpha", ""},
          {"SetExtents", "iiiiu"},
          {"SetPosition", "iiu"},
          {"SetSize", "ii"},
          {"ScrollTo", "u", Answer::none},
          {"ScrollToPoint", "uii", Answer::none}},
         {}},
        {kAction,
         {{"GetDescription", "i"},
          {"GetName", "i"},
          {"GetLocalizedName", "i", Answer::none},
          {"GetKeyBinding", "i"},
          {"GetActions", ""},
          {"DoAction", "i"}},
         {{"NActions", "i"}}},
        {kText,
         {{"GetStringAtOffset", "iu", Answer::none},
          {"GetText", "ii", Answer::guard},
          {"SetCaretOffset", "i", Answer::guard},
          {"GetTextBeforeOffset", "iu", Answer::guard},
          {"GetTextAtOffset", "iu", Answer::guard},
          {"GetTextAfterOffset", "iu", Answer::guard},
          {"GetCharacterAtOffset", "i", Answer::guard},
          {"GetAttributeValue", "is", Answer::guard},
          {"GetAttributes", "i", Answer::guard},
          {"GetDefaultAttributes", ""},
          {"GetCharacterExtents", "iu", Answer::guard},
          {"GetOffsetAtPoint", "iiu", Answer::guard},
          {"GetNSelections", "", Answer::guard},
          {"GetSelection", "i", Answer::guard},
          {"AddSelection", "ii", Answer::guard},
          {"RemoveSelection", "i", Answer::guard},
          {"SetSelection", "iii", Answer::guard},
          {"GetRangeExtents", "iiu", Answer::guard},
          {"GetBoundedRanges", "iiiiuuu", Answer::guard},
          {"GetAttributeRun", "ib", Answer::guard},
          {"GetDefaultAttributeSet", ""},
          {"ScrollSubstringTo", "iiu", Answer::none},
          {"ScrollSubstringToPoint", "iiuii", Answer::none}},
         {{"CharacterCount", "i", Answer::guard}, {"CaretOffset", "i", Answer::guard}}},
        {kEditableText,
         {{"SetTextContents", "s", Answer::guard},
          {"InsertText", "isi", Answer::guard},
          {"CopyText", "ii", Answer::guard},
          {"CutText", "ii", Answer::guard},
          {"DeleteText", "ii", Answer::guard},
          {"PasteText", "i", Answer::guard}},
         {}},
        {kValue,
         {},
         {{"MinimumValue", "d"},
          {"MaximumValue", "d"},
          {"MinimumIncrement", "d"},
          {"CurrentValue", "d", Answer::bridge, true},
          {"Text", "s", Answer::none}}},
        {kTable,
         {{"GetAccessibleAt", "ii"},
          {"GetIndexAt", "ii"},
          {"GetRowAtIndex", "i"},
          {"GetColumnAtIndex", "i"},
          {"GetRowDescription", "i"},
          {"GetColumnDescription", "i"},
          {"GetRowExtentAt", "ii"},
          {"GetColumnExtentAt", "ii"},
          {"GetRowHeader", "i"},
          {"GetColumnHeader", "i"},
          {"GetSelectedRows", ""},
          {"GetSelectedColumns", ""},
          {"IsRowSelected", "i"},
          {"IsColumnSelected", "i"},
          {"IsSelected", "ii"},
          {"AddRowSelection", "i"},
          {"AddColumnSelection", "i"},
          {"RemoveRowSelection", "i"},
          {"RemoveColumnSelection", "i"},
          {"GetRowColumnExtentsAtIndex", "i"}},
         {{"NRows", "i"},
          {"NColumns", "i"},
          {"Caption", "(so)"},
          {"Summary", "(so)"},
          {"NSelectedRows", "i"},
          {"NSelectedColumns", "i"}}},
    };
    return table;
}

// The match is exact and case-sensitive. An empty name, as in a call sent without an interface,
// finds nothing and gives null.
const BusInterface *findInterface(const QString &name)
{
    for (const BusInterface &i : busInterfaces())
        if (name == QLatin1String(i.name)) return &i;
    return nullptr;
}

// Serves methods and properties alike, since both have a name member. Returns null when nothing
// matches; the pointer is into the list passed in, so that list must outlive it.
template <class T>
const T *findNamed(const std::vector<T> &list, const QString &name)
{
    for (const T &item : list)
        if (name == QLatin1String(item.name)) return &item;
    return nullptr;
}

// The node a path names, as the bridge finds it.
QAccessibleInterface *nodeAt(const QString &path)
{
    // The root has a word where other nodes have a number, and it stands for the application
    // object. It is tested first because it also begins with the prefix, and "root" would fail as
    // a number.
    if (path == QLatin1String(kRootPath)) return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    if (!path.startsWith(QLatin1String(kPathPrefix))) return nullptr;
    bool ok = false;
    // The rest of the path must be one whole unsigned number: ".../accessible/42" asks for id 42,
    // while an empty rest, "42/7" or a number too large for the type leaves ok false and gives
    // null.
    const QAccessible::Id id = QStringView(path).mid(qsizetype(qstrlen(kPathPrefix))).toUInt(&ok);
    return ok ? QAccessible::accessibleInterface(id) : nullptr;
}

// What the bridge lists in the node's interfaces.
DOVRIN_ANY_NODE
bool offers(QAccessibleInterface *node, const QString &iface)
{
    if (iface == QLatin1String(kComponent)) {
        // A node with an empty rectangle still counts when it belongs to a widget or a Qt Quick
        // item, or has one of the four item roles. Quick items are recognised by class name, which
        // needs no link to Qt Quick.
        const QAccessible::Role role = node->role();
        QObject *object = node->object();
        return !node->rect().isEmpty() || (object && (object->isWidgetType() || object->inherits("QSGItem")))
               || role == QAccessible::ListItem || role == QAccessible::Cell || role == QAccessible::TreeItem
               || role == QAccessible::Row;
    }
    if (iface == QLatin1String(kApplication)) return node->role() == QAccessible::Application;
    using accessible::bus::nodeInterface;
    // A value interface alone is enough: a node that has a value but no actions of its own still
    // passes for Action questions.
    if (iface == QLatin1String(kAction))
        return nodeInterface(node, QAccessible::ActionInterface) || nodeInterface(node, QAccessible::ValueInterface);
    if (iface == QLatin1String(kText)) return nodeInterface(node, QAccessible::TextInterface);
    if (iface == QLatin1String(kEditableText)) return nodeInterface(node, QAccessible::EditableTextInterface);
    if (iface == QLatin1String(kValue)) return nodeInterface(node, QAccessible::ValueInterface);
    if (iface == QLatin1String(kTable)) return nodeInterface(node, QAccessible::TableInterface);
    // Every node offers the basic interface; a name not handled above gives false.
    return iface == QLatin1String(kAccessible);
}

// The D-Bus type a variant holds, as a signature.
QString signatureOf(const QVariant &value)
{
    // A type unknown to D-Bus has no signature and becomes an empty string, which equals no type
    // in the table, so setting a property to such a value is refused.
    const char *s = QDBusMetaType::typeToSignature(value.metaType());
    return s ? QString::fromLatin1(s) : QString();
}

// Takes every message for the bridge's path and those below it. It belongs to the application
// object and does not own the bridge, which may be null at construction and is then found later by
// bridge().
class BusGuard : public QDBusVirtualObject {
public:
    explicit BusGuard(QDBusVirtualObject *bridge) : QDBusVirtualObject(QCoreApplication::instance()), m_bridge(bridge) {}

    QString introspect(const QString &path) const override
    {
        // No connection is passed in here, so the existing one is fetched by its name.
        QDBusVirtualObject *b = bridge(QDBusConnection(QString::fromLatin1(kConnection)));
        return b ? b->introspect(path) : QString();
    }

    DOVRIN_ANY_NODE
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QDBusVirtualObject *qt = bridge(connection);
        // Without a bridge nothing is answered, not even what the guard could answer itself; false
        // makes Qt's D-Bus module send an error.
        if (!qt) return false;
        if (message.type() != QDBusMessage::MethodCallMessage) return qt->handleMessage(message, connection);
        const QString iface = message.interface();
        // These have to leave before the table lookup: they are not in the table and would be
        // refused as unknown interfaces.
        for (const char *passed : kPassedOn)
            if (iface == QLatin1String(passed)) return qt->handleMessage(message, connection);
        // The interface actually asked about is the first argument here, not the message's own, so
        // all further checks for it happen in handleProperty.
        if (iface == QLatin1String(kProperties)) return handleProperty(qt, message, connection);

        const BusInterface *known = findInterface(iface);
        if (!known) return refuse(message, connection, QDBusError::UnknownInterface, QStringLiteral("No such interface: ") + iface);
        // Only the method list is searched, so a direct call of "GetName" on the Accessible
        // interface ends here: Name is listed there as a property.
        const Method *method = findNamed(known->methods, message.member());
        if (!method || method->answer == Answer::none)
            return refuse(message, connection, QDBusError::UnknownMethod, QStringLiteral("No such method: ") + message.member());
        // The whole signature has to match: GetTextAtOffset takes "iu", and a call with "ii" or
        // with a third argument is refused. Whoever answers after this can read the arguments by
        // place.
        if (message.signature() != QLatin1String(method->signature))
            return refuse(message, connection, QDBusError::InvalidArgs,
                          message.member() + QStringLiteral(" takes (") + QLatin1String(method->signature) + QLatin1Char(')'));
        // The id may belong to a node that is gone, or whose object is. Both cases have to be
        // caught before offers, which calls into the node.
        QAccessibleInterface *node = nodeAt(message.path());
        if (!node || !node->isValid()) return refuse(message, connection, QDBusError::UnknownObject, QStringLiteral("No such node"));
        if (!offers(node, iface))
            return refuse(message, connection, QDBusError::UnknownInterface, QStringLiteral("The node does not offer ") + iface);
        // Only Text and EditableText have entries marked for the guard, so whatever is not Text
        // here is EditableText. Marking an entry of another interface would send it to
        // answerEditing.
        if (method->answer == Answer::guard) {
            const bool answered = iface == QLatin1String(kText) ? accessible::bus::answerText(node, message, connection)
                                                                : accessible::bus::answerEditing(node, message, connection);
            // False from a helper is turned into an error reply, so the call does not go on to the
            // bridge.
            if (answered) return true;
            return refuse(message, connection, QDBusError::NotSupported, QStringLiteral("Not answered"));
        }
        return qt->handleMessage(message, connection);
    }

private:
    // Returns true because the message has been dealt with, by an error; false would make Qt's
    // D-Bus module answer with an error of its own.
    static bool refuse(const QDBusMessage &message, const QDBusConnection &connection, QDBusError::ErrorType type,
                       const QString &why)
    {
        connection.send(message.createErrorReply(type, why));
        return true;
    }

    // Properties.Get (ss) and Set (ssv): the bridge reads a property as the
    // method "Get"/"Set" + its name, with the arguments where the method's
    // would be.
    DOVRIN_ANY_NODE
    bool handleProperty(QDBusVirtualObject *qt, const QDBusMessage &message, const QDBusConnection &connection)
    {
        const QString member = message.member();
        const QString signature = message.signature();
        // The signature is compared together with the name because the arguments are read by index
        // below: "ss" guarantees two, "ssv" three. Other members, GetAll among them, are refused.
        const bool get = member == QLatin1String("Get") && signature == QLatin1String("ss");
        const bool set = member == QLatin1String("Set") && signature == QLatin1String("ssv");
        if (!get && !set) return refuse(message, connection, QDBusError::NotSupported, QStringLiteral("No such property question"));
        const QVariantList args = message.arguments();
        const QString iface = args.at(0).toString();
        const QString name = args.at(1).toString();
        const BusInterface *known = findInterface(iface);
        const Property *property = known ? findNamed(known->properties, name) : nullptr;
        // An unknown interface, an unlisted property and one marked none, such as Locale, all get
        // the same reply.
        if (!property || property->answer == Answer::none)
            return refuse(message, connection, QDBusError::UnknownProperty, iface + QLatin1Char('.') + name);
        // Only the application's Id and the value's CurrentValue get past this with Set.
        if (set && !property->settable)
            return refuse(message, connection, QDBusError::PropertyReadOnly, iface + QLatin1Char('.') + name);
        // The third argument arrives as a D-Bus variant and has to be unwrapped before its type
        // can be read. CurrentValue is "d", so an integer sent for it is refused rather than
        // converted.
        if (set && signatureOf(args.at(2).value<QDBusVariant>().variant()) != QLatin1String(property->type))
            return refuse(message, connection, QDBusError::InvalidArgs,
                          iface + QLatin1Char('.') + name + QStringLiteral(" is of type ") + QLatin1String(property->type));
        QAccessibleInterface *node = nodeAt(message.path());
        if (!node || !node->isValid()) return refuse(message, connection, QDBusError::UnknownObject, QStringLiteral("No such node"));
        if (!offers(node, iface))
            return refuse(message, connection, QDBusError::UnknownInterface, QStringLiteral("The node does not offer ") + iface);
        // The properties marked for the guard, CharacterCount and CaretOffset, are not settable,
        // so only a Get arrives here and the reply is always a value.
        if (property->answer == Answer::guard) {
            const QVariant value = accessible::bus::textProperty(node, name);
            if (!value.isValid()) return refuse(message, connection, QDBusError::UnknownProperty, iface + QLatin1Char('.') + name);
            // The reply to Get is a variant by the D-Bus standard, so the value is wrapped in one
            // instead of being sent as a bare integer.
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        }
        return qt->handleMessage(message, connection);
    }

    // Qt's bridge object: given when it was on the bus first, else found
    // as the child of an object the bridge registered before making it.
    QDBusVirtualObject *bridge(const QDBusConnection &bus) const
    {
        // The pointer clears itself when the bridge is destroyed, and the search below then starts
        // again.
        if (m_bridge) return m_bridge;
        for (const char *path : kBridgeOwnerPaths) {
            QObject *owner = bus.objectRegisteredAt(QString::fromLatin1(path));
            // An object that is not a virtual object itself is exchanged for its parent, whose
            // direct children are searched. With no parent, the next path is tried.
            if (owner && !qobject_cast<QDBusVirtualObject *>(owner)) owner = owner->parent();
            if (!owner) continue;
            // The guard is a virtual object too, and choosing it would make it forward messages to
            // itself without end. What is found is remembered for later messages.
            for (QDBusVirtualObject *o : owner->findChildren<QDBusVirtualObject *>(QString(), Qt::FindDirectChildrenOnly))
                if (o != this) return m_bridge = o;
        }
        // Nothing is remembered on failure, so the next message searches again.
        return nullptr;
    }

    mutable QPointer<QDBusVirtualObject> m_bridge;
};

// Puts the guard where Qt's bridge answers, whatever the platform is called
// (xcb, wayland, wayland-egl, ...): wherever the bridge has joined an
// accessibility bus. Switched on, the bridge tells the observers before it
// registers its object: the guard then takes the place first, the bridge's
// registration fails, and every question reaches the guard. Where the
// bridge was there first, the guard takes its place.
void standInFront()
{
    QDBusConnection bus(QString::fromLatin1(kConnection));
    // Where no accessibility bus has been joined under this name, the connection is not connected
    // and nothing is changed.
    if (!bus.isConnected()) return;
    // Runs on every activation with a connected bus, even when the guard is already in place.
    accessible::installTextEvents();
    const QString path = QString::fromLatin1(kBridgePath);
    QObject *registered = bus.objectRegisteredAt(path);
    // Makes repeated activation harmless: a guard already registered stays. The class has no
    // Q_OBJECT, so qobject_cast could not tell it apart.
    if (dynamic_cast<BusGuard *>(registered)) return;
    auto *bridge = qobject_cast<QDBusVirtualObject *>(registered);
    // An object of some other kind at this path is left where it is.
    if (registered && !bridge) return;
    // A path holds one object at a time, so the bridge has to leave before the guard can register.
    if (bridge) bus.unregisterObject(path);
    auto *guard = new BusGuard(bridge);
    // SubPath brings the root and all numbered nodes below the path to this one object. If
    // registering fails, the guard is deleted and a bridge that was taken off is put back, so its
    // questions are still answered.
    if (!bus.registerVirtualObject(path, guard, QDBusConnection::SubPath)) {
        delete guard;
        if (bridge) bus.registerVirtualObject(path, bridge, QDBusConnection::SubPath);
    }
}

// Acts only on switching on. When accessibility is switched off the guard stays registered, and
// the next activation finds it there.
class BridgeWatch : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active) standInFront();
    }
};

} // namespace

namespace accessible {

void installBusGuard()
{
    // Static because Qt keeps only the pointer: the observer has to outlive this call.
    static BridgeWatch watch;
    QAccessible::installActivationObserver(&watch);
    // The observer hears of changes only, so if accessibility is already on, the first call is
    // made by hand.
    if (QAccessible::isActive()) watch.accessibilityActiveChanged(true);
}

} // namespace accessible

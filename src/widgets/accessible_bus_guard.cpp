#include "widgets/accessible_bus_guard.h"

#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QWindow>
#include <algorithm>

namespace {

// Where Qt's bridge answers (its connection, its object and the paths below).
const char *const kConnection = "a11y";
const char *const kBridgePath = "/org/a11y/atspi/accessible";
const char *const kRootPath = "/org/a11y/atspi/accessible/root";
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

constexpr uint kWindowCoordinates = 1;

// The interfaces the bridge answers, with the properties each has and the
// arguments of each method it reads arguments of: the bridge reads them by
// place, whether the message has them or not.
struct BusInterface {
    QStringList properties;
    QStringList settable;
    QHash<QString, QString> signatures;
};

const QHash<QString, BusInterface> &busInterfaces()
{
    static const QHash<QString, BusInterface> table{
        {QString::fromLatin1(kAccessible),
         {{"Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId", "HelpText"}, {}, {{"GetChildAtIndex", "i"}}}},
        {QString::fromLatin1(kApplication), {{"ToolkitName", "Version", "AtspiVersion", "Id"}, {"Id"}, {{"GetLocale", "u"}}}},
        {QString::fromLatin1(kComponent),
         {{},
          {},
          {{"Contains", "iiu"},
           {"GetAccessibleAtPoint", "iiu"},
           {"GetExtents", "u"},
           {"GetPosition", "u"},
           {"SetExtents", "iiiiu"},
           {"SetPosition", "iiu"},
           {"SetSize", "ii"}}}},
        {QString::fromLatin1(kAction),
         {{"NActions"}, {}, {{"DoAction", "i"}, {"GetName", "i"}, {"GetDescription", "i"}, {"GetKeyBinding", "i"}}}},
        {QString::fromLatin1(kText),
         {{"CharacterCount", "CaretOffset"},
          {},
          {{"AddSelection", "ii"},
           {"GetAttributeRun", "ib"},
           {"GetAttributeValue", "is"},
           {"GetAttributes", "i"},
           {"GetBoundedRanges", "iiiiuuu"},
           {"GetCharacterAtOffset", "i"},
           {"GetCharacterExtents", "iu"},
           {"GetOffsetAtPoint", "iiu"},
           {"GetRangeExtents", "iiu"},
           {"GetSelection", "i"},
           {"GetText", "ii"},
           {"GetTextAfterOffset", "iu"},
           {"GetTextAtOffset", "iu"},
           {"GetTextBeforeOffset", "iu"},
           {"RemoveSelection", "i"},
           {"SetCaretOffset", "i"},
           {"SetSelection", "iii"}}}},
        {QString::fromLatin1(kEditableText),
         {{},
          {},
          {{"CopyText", "ii"},
           {"CutText", "ii"},
           {"DeleteText", "ii"},
           {"InsertText", "isi"},
           {"PasteText", "i"},
           {"SetTextContents", "s"}}}},
        {QString::fromLatin1(kValue),
         {{"MinimumValue", "MaximumValue", "MinimumIncrement", "CurrentValue", "Text"}, {"CurrentValue"}, {}}},
        {QString::fromLatin1(kTable),
         {{"NRows", "NColumns", "Caption", "Summary", "NSelectedRows", "NSelectedColumns"},
          {},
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
           {"IsRowSelected", "i"},
           {"IsColumnSelected", "i"},
           {"IsSelected", "ii"},
           {"AddRowSelection", "i"},
           {"AddColumnSelection", "i"},
           {"RemoveRowSelection", "i"},
           {"RemoveColumnSelection", "i"},
           {"GetRowColumnExtentsAtIndex", "i"}}}},
    };
    return table;
}

// The node a path names, as the bridge finds it.
QAccessibleInterface *nodeAt(const QString &path)
{
    if (path == QLatin1String(kRootPath)) return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    if (!path.startsWith(QLatin1String(kPathPrefix))) return nullptr;
    bool ok = false;
    const QAccessible::Id id = QStringView(path).mid(qsizetype(qstrlen(kPathPrefix))).toUInt(&ok);
    return ok ? QAccessible::accessibleInterface(id) : nullptr;
}

// What the bridge lists in the node's interfaces.
bool offers(QAccessibleInterface *node, const QString &iface)
{
    if (iface == QLatin1String(kComponent)) {
        const QAccessible::Role role = node->role();
        QObject *object = node->object();
        return !node->rect().isEmpty() || (object && (object->isWidgetType() || object->inherits("QSGItem")))
               || role == QAccessible::ListItem || role == QAccessible::Cell || role == QAccessible::TreeItem
               || role == QAccessible::Row;
    }
    if (iface == QLatin1String(kApplication)) return node->role() == QAccessible::Application;
    if (iface == QLatin1String(kAction)) return node->actionInterface() || node->valueInterface();
    if (iface == QLatin1String(kText)) return node->textInterface();
    if (iface == QLatin1String(kEditableText)) return node->editableTextInterface();
    if (iface == QLatin1String(kValue)) return node->valueInterface();
    if (iface == QLatin1String(kTable)) return node->tableInterface();
    return true;
}

// Where the bridge's window coordinates start: the node's dialog or window.
QPoint windowOrigin(QAccessibleInterface *node)
{
    for (QAccessibleInterface *n = node; n; n = n->parent())
        if (n->role() == QAccessible::Dialog || n->role() == QAccessible::Window) return n->rect().topLeft();
    return {};
}

// A range's extents from its first and last characters: a range over more
// than one line covers the lines between whole, within the node.
QVariantList rangeExtents(QAccessibleInterface *node, int start, int end, uint coordinates)
{
    QAccessibleTextInterface *text = node->textInterface();
    const int length = text->characterCount();
    if (end == -1) end = length;
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    if (end <= start) return {-1, -1, 0, 0};
    const QRect first = text->characterRect(start);
    const QRect last = text->characterRect(end - 1);
    QRect r = first | last;
    if (!first.isEmpty() && !last.isEmpty() && last.top() > first.top()) {
        const QRect box = node->rect();
        r.setLeft(std::min(r.left(), box.left()));
        r.setRight(std::max(r.right(), box.right()));
    }
    if (coordinates == kWindowCoordinates) r.translate(-windowOrigin(node));
    return {r.x(), r.y(), r.width(), r.height()};
}

// One range of GetBoundedRanges' answer, (iisv) on the bus.
struct BoundedRange {
    int start = 0;
    int end = 0;
    QString content;
    QDBusVariant data;
};

QDBusArgument &operator<<(QDBusArgument &arg, const BoundedRange &range)
{
    arg.beginStructure();
    arg << range.start << range.end << range.content << range.data;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, BoundedRange &range)
{
    arg.beginStructure();
    arg >> range.start >> range.end >> range.content >> range.data;
    arg.endStructure();
    return arg;
}

} // namespace

Q_DECLARE_METATYPE(BoundedRange)

namespace {

class BusGuard : public QDBusVirtualObject {
public:
    explicit BusGuard(QDBusVirtualObject *bridge) : QDBusVirtualObject(QCoreApplication::instance()), m_bridge(bridge)
    {
        qDBusRegisterMetaType<BoundedRange>();
        qDBusRegisterMetaType<QList<BoundedRange>>();
    }

    QString introspect(const QString &path) const override
    {
        QDBusVirtualObject *b = bridge(QDBusConnection(QString::fromLatin1(kConnection)));
        return b ? b->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QDBusVirtualObject *qt = bridge(connection);
        if (!qt) return false;
        if (message.type() != QDBusMessage::MethodCallMessage) return qt->handleMessage(message, connection);
        QString iface = message.interface();
        const QString member = message.member();
        const QString signature = message.signature();
        const QHash<QString, BusInterface> &known = busInterfaces();
        bool isProperty = false;
        if (iface == QLatin1String(kProperties)) {
            // The bridge reads a property as the method "Get" + its name,
            // with the arguments where the method's would be.
            const bool get = member == QLatin1String("Get") && signature == QLatin1String("ss");
            const bool set = member == QLatin1String("Set") && signature == QLatin1String("ssv");
            if (!get && !set) return refuse(message, connection, QDBusError::NotSupported, QStringLiteral("No such property question"));
            iface = message.arguments().at(0).toString();
            const QString name = message.arguments().at(1).toString();
            const auto it = known.constFind(iface);
            if (it != known.constEnd() && !(get ? it->properties : it->settable).contains(name))
                return refuse(message, connection, QDBusError::UnknownProperty, iface + QLatin1Char('.') + name);
            isProperty = true;
        }
        QAccessibleInterface *node = nodeAt(message.path());
        if (!node || !node->isValid()) return qt->handleMessage(message, connection);
        if (!offers(node, iface))
            return refuse(message, connection, QDBusError::UnknownInterface, QStringLiteral("The node does not offer ") + iface);
        if (!isProperty) {
            const auto it = known.constFind(iface);
            if (it != known.constEnd()) {
                const auto sig = it->signatures.constFind(member);
                if (sig != it->signatures.constEnd() && *sig != signature)
                    return refuse(message, connection, QDBusError::InvalidArgs, member + QStringLiteral(" takes ") + *sig);
            }
            if (iface == QLatin1String(kText) && answerText(node, message, connection)) return true;
            if (iface == QLatin1String(kEditableText) && answerEditing(node, message, connection)) return true;
        }
        return qt->handleMessage(message, connection);
    }

private:
    static bool refuse(const QDBusMessage &message, const QDBusConnection &connection, QDBusError::ErrorType type,
                       const QString &why)
    {
        connection.send(message.createErrorReply(type, why));
        return true;
    }

    // The text questions the bridge cannot answer within bounds; false for
    // the others.
    static bool answerText(QAccessibleInterface *node, const QDBusMessage &message, const QDBusConnection &connection)
    {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (member == QLatin1String("GetRangeExtents")) {
            // The bridge unites the rectangles of every character the range
            // names, one by one, to 2147483647.
            return connection.send(message.createReply(rangeExtents(node, args.at(0).toInt(), args.at(1).toInt(), args.at(2).toUInt())));
        }
        if (member == QLatin1String("GetBoundedRanges")) {
            // The bridge's answer is of a type it never registered, so no
            // answer left at all; none is found here either.
            return connection.send(message.createReply(QVariant::fromValue(QList<BoundedRange>())));
        }
        if (member == QLatin1String("GetOffsetAtPoint") && args.at(2).toUInt() == kWindowCoordinates && !node->window()) {
            // The bridge reads the window's place through a null.
            return connection.send(message.createReply(-1));
        }
        return false;
    }

    // The editing questions, answered whether the text changed: the bridge
    // says it did whatever happened, and pads an insertion to the length
    // the client gives (clients count it in bytes or in characters; the
    // string carries its own). False where the node has no text to compare.
    static bool answerEditing(QAccessibleInterface *node, const QDBusMessage &message, const QDBusConnection &connection)
    {
        QAccessibleTextInterface *text = node->textInterface();
        QAccessibleEditableTextInterface *edit = node->editableTextInterface();
        if (!text) return false;
        const QString member = message.member();
        const QVariantList args = message.arguments();
        // A password field tells its length only.
        const QString before = text->text(0, text->characterCount());
        const int length = text->characterCount();
        QClipboard *clipboard = QGuiApplication::clipboard();
        // What leaves the text as it was because it asked for nothing.
        bool asksNothing = false;
        // A range's text; -1 ends it at the end of the text.
        auto rangeText = [&] {
            const int end = args.at(1).toInt();
            return text->text(args.at(0).toInt(), end == -1 ? text->characterCount() : end);
        };
        if (member == QLatin1String("CopyText")) {
            const QString copied = rangeText();
            if (!copied.isEmpty() && clipboard) clipboard->setText(copied);
            return connection.send(message.createReply(!copied.isEmpty()));
        }
        QString cut;
        if (member == QLatin1String("SetTextContents")) {
            asksNothing = args.at(0).toString() == before;
            edit->replaceText(0, text->characterCount(), args.at(0).toString());
        } else if (member == QLatin1String("InsertText")) {
            asksNothing = args.at(1).toString().isEmpty();
            edit->insertText(args.at(0).toInt(), args.at(1).toString());
        } else if (member == QLatin1String("PasteText")) {
            const QString pasted = clipboard ? clipboard->text() : QString();
            asksNothing = pasted.isEmpty();
            edit->insertText(args.at(0).toInt(), pasted);
        } else if (member == QLatin1String("DeleteText") || member == QLatin1String("CutText")) {
            asksNothing = args.at(0).toInt() == args.at(1).toInt();
            cut = rangeText();
            edit->deleteText(args.at(0).toInt(), args.at(1).toInt());
        } else {
            return false;
        }
        const bool changed = text->characterCount() != length || text->text(0, text->characterCount()) != before;
        if (changed && member == QLatin1String("CutText") && clipboard) clipboard->setText(cut);
        return connection.send(message.createReply(changed || asksNothing));
    }

    // Qt's bridge object: given when it was on the bus first, else found
    // as the child of an object the bridge registered before making it.
    QDBusVirtualObject *bridge(const QDBusConnection &bus) const
    {
        if (m_bridge) return m_bridge;
        for (const char *path : kBridgeOwnerPaths) {
            QObject *owner = bus.objectRegisteredAt(QString::fromLatin1(path));
            if (owner && !qobject_cast<QDBusVirtualObject *>(owner)) owner = owner->parent();
            if (!owner) continue;
            for (QDBusVirtualObject *o : owner->findChildren<QDBusVirtualObject *>(QString(), Qt::FindDirectChildrenOnly))
                if (o != this) return m_bridge = o;
        }
        return nullptr;
    }

    mutable QPointer<QDBusVirtualObject> m_bridge;
};

// Puts the guard where Qt's bridge answers. Switched on, the bridge tells
// the observers before it registers its object: the guard then takes the
// place first, the bridge's registration fails, and every question reaches
// the guard. Where the bridge was there first, the guard takes its place.
void standInFront()
{
    // The desktop bridge is the Linux desktop platforms' (no bus to join
    // offscreen, where tests switch accessibility on by hand).
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland")) return;
    QDBusConnection bus(QString::fromLatin1(kConnection));
    if (!bus.isConnected()) return;
    const QString path = QString::fromLatin1(kBridgePath);
    QObject *registered = bus.objectRegisteredAt(path);
    if (dynamic_cast<BusGuard *>(registered)) return;
    auto *bridge = qobject_cast<QDBusVirtualObject *>(registered);
    if (registered && !bridge) return;
    if (bridge) bus.unregisterObject(path);
    auto *guard = new BusGuard(bridge);
    if (!bus.registerVirtualObject(path, guard, QDBusConnection::SubPath)) {
        delete guard;
        if (bridge) bus.registerVirtualObject(path, bridge, QDBusConnection::SubPath);
    }
}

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
    static BridgeWatch watch;
    QAccessible::installActivationObserver(&watch);
    if (QAccessible::isActive()) watch.accessibilityActiveChanged(true);
}

} // namespace accessible

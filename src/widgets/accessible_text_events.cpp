#include "widgets/accessible_text_events.h"

#include "common/text/text_items.h"
#include "widgets/accessible_bus_text.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QtGui/private/qguiapplication_p.h>
#include <optional>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// Qt's bridge's connection and paths.
const char *const kConnection = "a11y";
const char *const kRootPath = "/org/a11y/atspi/accessible/root";
const char *const kPathPrefix = "/org/a11y/atspi/accessible/";
const char *const kObjectEvents = "org.a11y.atspi.Event.Object";
// A hidden text's character, where its box names none.
constexpr char16_t kMask = 0x25CF;

QAccessible::UpdateHandler passedTo = nullptr;

// What a multi-line box held when it last told a change: Qt's text
// control tells a deletion as that many spaces.
QHash<const QObject *, QString> &heldTexts()
{
    static QHash<const QObject *, QString> texts;
    return texts;
}

void hold(QObject *object, const QString &text)
{
    QHash<const QObject *, QString> &held = heldTexts();
    if (!held.contains(object)) QObject::connect(object, &QObject::destroyed, [object] { heldTexts().remove(object); });
    held.insert(object, text);
}

// Half of a character a line edit deleted, waiting for the other half.
struct HalfDeleted {
    QAccessible::Id node = 0;
    int units = 0;
    int characters = 0;
    QString half;
};
std::optional<HalfDeleted> &halfDeleted()
{
    static std::optional<HalfDeleted> half;
    return half;
}

void passOn(QAccessibleEvent *event)
{
    if (passedTo) {
        passedTo(event);
        return;
    }
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    if (QPlatformAccessibility *platform = integration ? integration->accessibility() : nullptr)
        platform->notifyAccessibilityUpdate(event);
}

// The text of a box of Qt's text control, which keeps no deleted text,
// read from its document: in the middle of a change the box's own cursor,
// which its interface reads through, may not have caught up.
DOVRIN_ANY_NODE
std::optional<QString> multiLineText(const QObject *object)
{
    if (!object || !object->isWidgetType()) return std::nullopt;
    if (const auto *rich = qobject_cast<const QTextEdit *>(object)) return rich->document()->toPlainText();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(object)) return plain->document()->toPlainText();
    return std::nullopt;
}

DOVRIN_ANY_NODE
QChar maskOf(const QObject *object)
{
    if (const auto *line = object && object->isWidgetType() ? qobject_cast<const QLineEdit *>(object) : nullptr)
        return QChar(line->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, line));
    return QChar(kMask);
}

// The node's text now; none where it is not told (a password field tells
// its length only).
DOVRIN_ANY_NODE
std::optional<QString> toldText(QAccessibleInterface *node)
{
    if (node->state().passwordEdit) return std::nullopt;
    if (std::optional<QString> box = multiLineText(node->object())) return box;
    QAccessibleTextInterface *text = accessible::bus::textOf(node);
    const int length = std::max(0, text->characterCount());
    const QString whole = text->text(0, length);
    if (whole.size() != length) return std::nullopt;
    return whole;
}

DOVRIN_ANY_NODE
QString pathOf(QAccessibleInterface *node)
{
    if (node->role() == QAccessible::Application) return QString::fromLatin1(kRootPath);
    return QString::fromLatin1(kPathPrefix) + QString::number(QAccessible::uniqueId(node));
}

// "insert" or "delete" of `text` at `characters`, as the bridge tells it
// but counted in characters.
void tellChange(const QDBusConnection &bus, const QString &path, const char *kind, int characters, const QString &text)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, QString::fromLatin1(kObjectEvents), QStringLiteral("TextChanged"));
    QDBusArgument root;
    root.beginStructure();
    root << bus.baseService() << QDBusObjectPath(QString::fromLatin1(kRootPath));
    root.endStructure();
    signal << QString::fromLatin1(kind) << characters << textitems::CodePoints(text).count()
           << QVariant::fromValue(QDBusVariant(text)) << QVariant::fromValue(root);
    bus.send(signal);
}

void tellHalf(const QDBusConnection &bus)
{
    std::optional<HalfDeleted> &half = halfDeleted();
    if (!half) return;
    const HalfDeleted h = *half;
    half.reset();
    if (QAccessibleInterface *node = QAccessible::accessibleInterface(h.node))
        tellChange(bus, pathOf(node), "delete", h.characters, h.half);
}

// Whether a one-unit deletion is the other half of the one waiting: a pair
// deleted backwards (its low half first) or forwards (its high half first).
bool completesHalf(QAccessible::Id node, int units, const QString &removed)
{
    const std::optional<HalfDeleted> &half = halfDeleted();
    if (!half || half->node != node || removed.size() != 1) return false;
    const QChar was = half->half.at(0);
    const QChar now = removed.at(0);
    return (was.isLowSurrogate() && now.isHighSurrogate() && units == half->units - 1)
           || (was.isHighSurrogate() && now.isLowSurrogate() && units == half->units);
}

// A text inserted, deleted or replaced, told in characters.
DOVRIN_ANY_NODE
bool tellTextChange(QAccessibleEvent *event, const QDBusConnection &bus)
{
    QAccessibleInterface *node = event->accessibleInterface();
    if (!node || !accessible::bus::textOf(node)) return false;
    auto *change = static_cast<QAccessibleTextCursorEvent *>(event);
    int units = 0;
    QString removed;
    QString inserted;
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *e = static_cast<QAccessibleTextInsertEvent *>(change);
        units = e->changePosition();
        inserted = e->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *e = static_cast<QAccessibleTextRemoveEvent *>(change);
        units = e->changePosition();
        removed = e->textRemoved();
        break;
    }
    case QAccessible::TextUpdated: {
        const auto *e = static_cast<QAccessibleTextUpdateEvent *>(change);
        units = e->changePosition();
        removed = e->textRemoved();
        inserted = e->textInserted();
        break;
    }
    default: return false;
    }
    const std::optional<QString> now = toldText(node);
    QObject *object = event->object();
    if (now && multiLineText(object)) {
        // The inserted text as the box's text reads it (Qt's control tells
        // its paragraphs' separators, the text reads line breaks).
        if (units >= 0 && units + inserted.size() <= now->size()) inserted = now->mid(units, inserted.size());
        // What was deleted is what the text held there: the held text with
        // the inserted text taken out of what it is now. A box first heard
        // of by a change keeps the count Qt gave.
        const auto held = heldTexts().constFind(object);
        if (held != heldTexts().constEnd()) {
            const qsizetype gone = held->size() - now->size() + inserted.size();
            const bool fits = units >= 0 && units <= now->size() - inserted.size() && gone >= 0 && units + gone <= held->size()
                              && QStringView(*held).left(units) == QStringView(*now).left(units)
                              && QStringView(*held).mid(units + gone) == QStringView(*now).mid(units + inserted.size());
            if (fits) removed = held->mid(units, gone);
        }
        hold(object, *now);
    }
    const QString path = pathOf(node);
    // The text before the change is the same before and after it.
    const int characters = now ? textitems::CodePoints(QStringView(*now).left(std::max(0, units))).count() : units;
    const QAccessible::Id id = QAccessible::uniqueId(node);
    if (!now) {
        // A hidden text's characters are told as its mask.
        const QChar mask = maskOf(object);
        removed = QString(textitems::CodePoints(removed).count(), mask);
        inserted = QString(textitems::CodePoints(inserted).count(), mask);
    } else if (event->type() == QAccessible::TextRemoved && removed.size() == 1 && removed.at(0).isSurrogate()) {
        if (completesHalf(id, units, removed)) {
            const HalfDeleted half = *halfDeleted();
            halfDeleted().reset();
            const QString pair = half.half.at(0).isHighSurrogate() ? half.half + removed : removed + half.half;
            tellChange(bus, path, "delete", characters, pair);
        } else {
            tellHalf(bus);
            halfDeleted() = HalfDeleted{id, units, characters, removed};
        }
        return true;
    }
    tellHalf(bus);
    if (!removed.isEmpty()) tellChange(bus, path, "delete", characters, removed);
    if (!inserted.isEmpty()) tellChange(bus, path, "insert", characters, inserted);
    return true;
}

// A multi-line box's text is held from the first event it tells (it is
// shown before anything can be deleted from it), or from when the bridge
// came for one already shown.
DOVRIN_ANY_NODE
void holdText(QObject *object)
{
    if (!object || heldTexts().contains(object)) return;
    if (const std::optional<QString> now = multiLineText(object)) hold(object, *now);
}

DOVRIN_ANY_NODE
void onUpdate(QAccessibleEvent *event)
{
    const QDBusConnection bus(QString::fromLatin1(kConnection));
    if (!bus.isConnected()) {
        passOn(event);
        return;
    }
    const QAccessible::Event type = event->type();
    if (type == QAccessible::TextInserted || type == QAccessible::TextRemoved || type == QAccessible::TextUpdated) {
        if (tellTextChange(event, bus)) return;
    }
    tellHalf(bus);
    holdText(event->object());
    if (type == QAccessible::TextCaretMoved) {
        QAccessibleInterface *node = event->accessibleInterface();
        const std::optional<QString> now = accessible::bus::textOf(node) ? toldText(node) : std::nullopt;
        if (now) {
            const int units = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
            QAccessibleTextCursorEvent moved(node, textitems::CodePoints(QStringView(*now).left(std::max(0, units))).count());
            passOn(&moved);
            return;
        }
    }
    passOn(event);
}

} // namespace

namespace accessible {

void installTextEvents()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    passedTo = QAccessible::installUpdateHandler(onUpdate);
    for (QWidget *w : QApplication::allWidgets()) holdText(w);
}

} // namespace accessible

/*
 * Answers questions about a node's text, its editing calls and two text properties, as they come
 * in over D-Bus. Clients count in characters and Qt in UTF-16 units, so offsets are turned into
 * units on the way in and back into characters on the way out. A NodeText, built afresh for one
 * question, holds a copy of the text and does that conversion. answerText and answerEditing pick
 * the question by its member name, send the reply themselves and return false for a member they do
 * not know; textProperty hands back a value instead. Editing compares the text after the call with
 * the copy taken before it to tell whether anything changed.
 */
#include "widgets/accessible_bus_text.h"

#include "common/text/text_items.h"
#include "widgets/text_accessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMap>
#include <QRect>
#include <algorithm>
#include <optional>

using textitems::Boundary;
using textitems::CodePoints;
using textitems::Span;

namespace {

// Rectangles from Qt are in screen coordinates. This value asks for them relative to the window;
// any other coordinate type is answered as the screen's.
constexpr uint kWindowCoordinates = 1;

// One range of GetBoundedRanges' answer, (iisv) on the bus.
struct BoundedRange {
    int start = 0;
    int end = 0;
    QString content;
    QDBusVariant data;
};

// The order of the fields makes the signature: two integers, a string and a variant give (iisv).
// The reading operator below must keep the same order, and qDBusRegisterMetaType needs both
// operators.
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

using TextAttributes = QMap<QString, QString>;

} // namespace

// The macro specialises a template of Qt's and so has to stand at global scope, which is why the
// unnamed namespace is closed before it and opened again after.
Q_DECLARE_METATYPE(BoundedRange)

namespace {

// at-spi2's boundaries, in its order.
std::optional<Boundary> boundaryOf(uint atspi)
{
    // The client's number is the index, so the order of the entries is part of the protocol: 0 is
    // a character, 5 a line's start. A number of 7 or more has no entry and gives none.
    static const Boundary kBoundaries[] = {Boundary::character,     Boundary::wordStart,   Boundary::wordEnd,
                                           Boundary::sentenceStart, Boundary::sentenceEnd, Boundary::lineStart,
                                           Boundary::lineEnd};
    if (atspi >= std::size(kBoundaries)) return std::nullopt;
    return kBoundaries[atspi];
}

// Where the bus's window coordinates start: the node's dialog or window.
DOVRIN_ANY_NODE
QPoint windowOrigin(QAccessibleInterface *node)
{
    // The walk starts at the node itself, so a dialog asked about its own text is its own origin.
    for (QAccessibleInterface *n = node; n; n = n->parent())
        if (n->role() == QAccessible::Dialog || n->role() == QAccessible::Window) return n->rect().topLeft();
    // Without a dialog or window above the node the origin is (0, 0), and window coordinates equal
    // screen coordinates.
    return {};
}

// A node's text as the bus counts it. A node that does not tell its text
// (a password field tells its length only) is counted in its units, and its
// items are none.
class NodeText {
public:
    // The node must have a text interface, since it is used here unchecked; callers test textOf()
    // first. Text is held as told when the node is no password field and hands over as many units
    // as it announced: 5 announced but 3 received counts as not told, and offsets are then plain
    // units.
    DOVRIN_ANY_NODE explicit NodeText(QAccessibleInterface *node)
        : m_node(node), m_text(accessible::bus::textOf(node)), m_units(std::max(0, m_text->characterCount())),
          m_whole(m_text->text(0, m_units)), m_told(!node->state().passwordEdit && m_whole.size() == m_units),
          m_points(m_told ? QStringView(m_whole) : QStringView())
    {
    }

    QAccessibleTextInterface *text() const { return m_text; }
    bool told() const { return m_told; }
    // A letter, an emoji outside the basic plane and another letter are 4 units but 3 characters.
    // For a text not told there is nothing to count by, so units stand in for characters.
    int characters() const { return m_told ? m_points.count() : m_units; }
    int toUnits(int characters) const
    {
        return m_told ? m_points.toUnits(characters) : std::clamp(characters, 0, m_units);
    }
    int toCharacters(int units) const
    {
        return m_told ? m_points.toCharacters(units) : std::clamp(units, 0, m_units);
    }
    // A span that is none stays none; converting its ends as offsets could turn it into a real
    // place.
    Span toCharacters(const Span &span) const
    {
        if (span.isNone()) return {};
        return {toCharacters(span.start), toCharacters(span.end)};
    }
    // Takes units, not characters, with the end exclusive. A text that is not told gives an empty
    // string here, which keeps a password field's content out of the answers built from it.
    QString between(int startUnits, int endUnits) const
    {
        if (!m_told || endUnits <= startUnits) return {};
        return m_whole.mid(startUnits, endUnits - startUnits);
    }

    // An offset as a question gives it, in units: -1 is the end of the
    // text; none for any other place outside it.
    std::optional<int> place(int characters) const
    {
        // With 3 characters, 0 to 3 are places, 3 being the one after the last character, while 4
        // and -2 are none.
        if (characters == -1) return m_units;
        if (characters < 0 || characters > this->characters()) return std::nullopt;
        return toUnits(characters);
    }

    // The item of a boundary question, in units.
    Span item(const QString &member, Boundary boundary, int offset) const
    {
        const std::optional<int> at = place(offset);
        // A text not told has no items even at a valid offset, because its boundaries cannot be
        // found from a length.
        if (!at || !m_told) return {};
        const textitems::Text t = readable();
        if (member == QLatin1String("GetTextAtOffset")) return textitems::itemAt(t, boundary, *at);
        if (member == QLatin1String("GetTextBeforeOffset")) return textitems::itemBefore(t, boundary, *at);
        // Any member other than the two above lands here, so callers must pass one of the three
        // boundary questions.
        return textitems::itemAfter(t, boundary, *at);
    }

    // The text's characters, and the lines as a text box lays them out.
    DOVRIN_ANY_NODE
    textitems::Text readable() const
    {
        textitems::Text t = textitems::Text::of(m_whole);
        // The function keeps a bare pointer to the node's layout, so the Text may be used for
        // lines while the node lives and no longer. A node without a layout keeps what Text::of
        // set up.
        if (const accessible::LaidOutText *laidOut = accessible::laidOutText(m_node))
            t.lineAt = [laidOut](int offset) { return laidOut->lineAt(offset); };
        return t;
    }

private:
    QAccessibleInterface *m_node;
    QAccessibleTextInterface *m_text;
    // The order of these members matters: they are initialised as declared, and m_whole needs
    // m_units, m_told needs m_whole, and m_points needs both m_told and m_whole.
    int m_units;
    QString m_whole;
    bool m_told;
    CodePoints m_points;
};

// Qt's attribute list ("name:value;", with \-escapes) as at-spi2 names
// them, the way Qt's own bridge tells them.
QString atspiColor(const QString &value)
{
    // "rgb(255,0,0)" -> "255,0,0"
    if (value.startsWith(QLatin1String("rgb(")) && value.endsWith(QLatin1Char(')'))) return value.mid(4, value.size() - 5);
    // Colours in any other notation pass through as they are.
    return value;
}

// "12pt" becomes "12"; a size in another unit keeps its unit.
QString atspiSize(const QString &value)
{
    if (value.endsWith(QLatin1String("pt"))) return value.chopped(2);
    return value;
}

// Gives the at-spi2 name and value of one Qt attribute. An empty name or an empty value tells
// atspiAttributes to leave the pair out.
std::pair<QString, QString> atspiAttribute(const QString &name, const QString &value)
{
    // A value outside the allowed list becomes an empty string, so the attribute is dropped rather
    // than passed on in words at-spi2 does not use.
    const auto oneOf = [&value](std::initializer_list<const char *> allowed) {
        for (const char *a : allowed)
            if (value == QLatin1String(a)) return value;
        return QString();
    };
    if (name == QLatin1String("background-color")) return {QStringLiteral("bg-color"), atspiColor(value)};
    if (name == QLatin1String("color")) return {QStringLiteral("fg-color"), atspiColor(value)};
    if (name == QLatin1String("font-family")) return {QStringLiteral("family-name"), value};
    if (name == QLatin1String("font-size")) return {QStringLiteral("size"), atspiSize(value)};
    if (name == QLatin1String("font-style")) return {QStringLiteral("style"), oneOf({"normal", "italic", "oblique"})};
    // "normal" is the default; readers have stumbled over it.
    if (name == QLatin1String("font-weight")) return {QStringLiteral("weight"), value == QLatin1String("normal") ? QString() : value};
    if (name == QLatin1String("text-align")) {
        if (value == QLatin1String("justify")) return {QStringLiteral("justification"), QStringLiteral("fill")};
        return {QStringLiteral("justification"), oneOf({"left", "right", "center"})};
    }
    if (name == QLatin1String("text-position")) return {QStringLiteral("vertical-align"), oneOf({"baseline", "super", "sub"})};
    if (name == QLatin1String("text-underline-type")) return {QStringLiteral("underline"), oneOf({"none", "single", "double"})};
    // Qt's style and type both map to the same at-spi2 name, and either is enough to tell a
    // strikethrough. With "none" the test fails and the pair ends as the empty one at the bottom.
    if ((name == QLatin1String("text-line-through-style") || name == QLatin1String("text-line-through-type")) && value != QLatin1String("none"))
        return {QStringLiteral("strikethrough"), QStringLiteral("true")};
    if (name == QLatin1String("writing-mode")) {
        if (value == QLatin1String("lr")) return {QStringLiteral("direction"), QStringLiteral("ltr")};
        if (value == QLatin1String("rl") || value == QLatin1String("tb")) return {QStringLiteral("direction"), QStringLiteral("rtl")};
        return {};
    }
    if (name == QLatin1String("language") || name == QLatin1String("invalid")) return {name, value};
    return {};
}

// Reads the list one character at a time, and a pair is stored when its semicolon comes.
// "font-weight:bold;color:rgb(255,0,0);" gives weight = bold and fg-color = 255,0,0.
TextAttributes atspiAttributes(const QString &qtList)
{
    TextAttributes out;
    QString name;
    QString part;
    bool escaped = false;
    for (const QChar c : qtList) {
        // The character after a backslash is taken as it is, so "font-family:A\;B;" gives the one
        // value "A;B" instead of ending at the first semicolon.
        if (escaped) {
            part += c;
            escaped = false;
        } else if (c == QLatin1Char('\\')) {
            escaped = true;
        } else if (c == QLatin1Char(':') && name.isNull()) {
            // A null name means the name is still being read. Once it is set, later colons belong
            // to the value, as in "language:a:b", whose value is "a:b".
            name = part;
            part.clear();
        } else if (c == QLatin1Char(';')) {
            const auto [atspiName, value] = atspiAttribute(name.trimmed(), part);
            // Two pairs with the same at-spi2 name leave one entry, the later one.
            if (!atspiName.isEmpty() && !value.isEmpty()) out.insert(atspiName, value);
            // The name has to be null again, or the next pair's colon would be taken as part of
            // its value.
            name = QString();
            part.clear();
        } else {
            part += c;
        }
    }
    return out;
}

// The attributes at a character and the run they hold over, in characters;
// nothing outside the text.
DOVRIN_ANY_NODE std::pair<TextAttributes, Span> attributesAt(const NodeText &t, int offset)
{
    const std::optional<int> at = t.place(offset);
    if (!at) return {{}, {}};
    Span run;
    // Qt takes the place in units and writes the run's ends in units too; they become characters
    // in the return below.
    const QString list = t.text()->attributes(*at, &run.start, &run.end);
    const int units = t.toUnits(t.characters());
    // A run the node gives that does not fit its text, such as 0 to 12 in 10 units, shrinks to the
    // place asked about.
    if (run.start < 0 || run.end < run.start || run.end > units) run = {*at, *at};
    return {atspiAttributes(list), t.toCharacters(run)};
}

QVariant attributesReply(const TextAttributes &attributes)
{
    return QVariant::fromValue(attributes);
}

// A range's extents from its first and last characters: a range over more
// than one line covers the lines between whole, within the node. The bridge
// unites every character's rectangle one by one (2147483647 of them, asked
// to the end).
DOVRIN_ANY_NODE QVariantList rangeExtents(QAccessibleInterface *node, const NodeText &t, int start, int end, uint coordinates)
{
    const int length = t.characters();
    // This comes before the clamping, which would turn -1 into 0 and make the range empty.
    if (end == -1) end = length;
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    // An empty or reversed range has no characters to measure, and this answer is the same in both
    // coordinate types.
    if (end <= start) return {-1, -1, 0, 0};
    const QRect first = t.text()->characterRect(t.toUnits(start));
    // The end is exclusive, so the last character stands at end - 1; the test above makes sure
    // there is one.
    const QRect last = t.text()->characterRect(t.toUnits(end - 1));
    QRect r = first | last;
    // When the last character sits lower than the first, the two rectangles miss the full width of
    // the lines between. With the first at x 80, the last at x 10 and a box from 0 to 99, the
    // extents are widened to 0 to 99.
    if (!first.isEmpty() && !last.isEmpty() && last.top() > first.top()) {
        const QRect box = node->rect();
        r.setLeft(std::min(r.left(), box.left()));
        r.setRight(std::max(r.right(), box.right()));
    }
    // Screen to window takes the origin away: x 130 in a window starting at 100 becomes 30.
    if (coordinates == kWindowCoordinates) r.translate(-windowOrigin(node));
    return {r.x(), r.y(), r.width(), r.height()};
}

// True means the reply was queued on the connection, not that the client has received it.
bool reply(const QDBusConnection &connection, const QDBusMessage &message, const QVariantList &values)
{
    return connection.send(message.createReply(values));
}

} // namespace

namespace accessible::bus {

DOVRIN_ANY_NODE void *nodeInterface(QAccessibleInterface *node, QAccessible::InterfaceType type)
{
    return node ? node->interface_cast(type) : nullptr;
}

// interface_cast() returns a void pointer, so the type asked for and the type cast to must name
// the same interface. A null node or one without text gives null.
QAccessibleTextInterface *textOf(QAccessibleInterface *node)
{
    return static_cast<QAccessibleTextInterface *>(nodeInterface(node, QAccessible::TextInterface));
}

// False means the question was not answered here: the node has no text, or the member is none of
// those below. An argument that was not sent reads as 0 or as an empty string, so fitting
// arguments to the member has to happen before this call.
DOVRIN_ANY_NODE
bool answerText(QAccessibleInterface *node, const QDBusMessage &message, const QDBusConnection &connection)
{
    // Runs once, at the first question, and must come before a reply carries one of these types,
    // since QtDBus can marshal a custom type only after its registration.
    static const bool registered = [] {
        qDBusRegisterMetaType<BoundedRange>();
        qDBusRegisterMetaType<QList<BoundedRange>>();
        qDBusRegisterMetaType<TextAttributes>();
        return true;
    }();
    Q_UNUSED(registered);
    if (!textOf(node)) return false;
    const NodeText t(node);
    QAccessibleTextInterface *text = t.text();
    const QString member = message.member();
    const QVariantList args = message.arguments();
    const auto arg = [&args](int i) { return args.value(i).toInt(); };

    if (member == QLatin1String("GetTextAtOffset") || member == QLatin1String("GetTextBeforeOffset")
        || member == QLatin1String("GetTextAfterOffset")) {
        const std::optional<Boundary> boundary = boundaryOf(args.value(1).toUInt());
        const Span item = boundary ? t.item(member, *boundary, arg(0)) : Span{};
        // An unknown boundary, an offset outside the text, a text not told and a missing item all
        // get this same answer.
        if (item.isNone()) return reply(connection, message, {QString(), -1, -1});
        const Span said = t.toCharacters(item);
        // The string is cut out by units and the offsets are told in characters; mixing the two
        // would shift everything after an emoji.
        return reply(connection, message, {t.between(item.start, item.end), said.start, said.end});
    }
    if (member == QLatin1String("GetText")) {
        const int length = t.characters();
        // Offsets outside are pulled in here, not refused: 2 to 99 in 5 characters gives 2 to 5. A
        // start of -1 becomes 0, and an end before the start gives an empty string.
        const int start = std::clamp(arg(0), 0, length);
        const int end = arg(1) == -1 ? length : std::clamp(arg(1), 0, length);
        return reply(connection, message, {t.between(t.toUnits(start), t.toUnits(end))});
    }
    if (member == QLatin1String("GetCharacterAtOffset")) {
        int character = 0;
        const int offset = arg(0);
        if (t.told() && offset >= 0 && offset < t.characters()) {
            const QString here = t.between(t.toUnits(offset), t.toUnits(offset + 1));
            // A character outside the basic plane takes two units, which are joined into one code
            // point: D83D and DE00 give 1F600. Outside the text the answer stays 0.
            character = int(here.size() == 2 ? QChar::surrogateToUcs4(here.at(0), here.at(1)) : here.at(0).unicode());
        }
        return reply(connection, message, {character});
    }
    if (member == QLatin1String("GetCharacterExtents")) {
        const int offset = arg(0);
        QRect r;
        // Here -1 is not the end of the text, and the place after the last character has no
        // rectangle either; both answer four zeros. A password field can be asked, its offsets
        // being units.
        if (offset >= 0 && offset < t.characters()) {
            r = text->characterRect(t.toUnits(offset));
            if (args.value(1).toUInt() == kWindowCoordinates) r.translate(-windowOrigin(node));
        }
        return reply(connection, message, {r.x(), r.y(), r.width(), r.height()});
    }
    if (member == QLatin1String("GetOffsetAtPoint")) {
        QPoint point(arg(0), arg(1));
        // The opposite of the extents: the client's point is moved to the screen, where Qt looks
        // for it.
        if (args.value(2).toUInt() == kWindowCoordinates) point += windowOrigin(node);
        const int units = text->offsetAtPoint(point);
        const int length = t.toUnits(t.characters());
        // A point that hits no text, or a place beyond the text's end, is told as -1.
        return reply(connection, message, {units >= 0 && units <= length ? t.toCharacters(units) : -1});
    }
    if (member == QLatin1String("GetNSelections")) return reply(connection, message, {text->selectionCount()});
    if (member == QLatin1String("GetSelection")) {
        // A selection number that does not exist is answered with 0, 0.
        Span s{0, 0};
        if (arg(0) >= 0 && arg(0) < text->selectionCount()) {
            text->selection(arg(0), &s.start, &s.end);
            const int length = t.toUnits(t.characters());
            s = t.toCharacters(Span{std::clamp(s.start, 0, length), std::clamp(s.end, 0, length)});
            // A reversed selection is told as an empty one at its start.
            if (s.end < s.start) s.end = s.start;
        }
        return reply(connection, message, {s.start, s.end});
    }
    if (member == QLatin1String("AddSelection") || member == QLatin1String("SetSelection")) {
        const bool add = member == QLatin1String("AddSelection");
        // SetSelection has the selection's number in front, which moves its two offsets one
        // argument further than AddSelection's.
        const int index = add ? 0 : arg(0);
        const std::optional<int> start = t.place(arg(add ? 0 : 1));
        const std::optional<int> end = t.place(arg(add ? 1 : 2));
        // Number 0 is accepted even when nothing is selected, so SetSelection can make the first
        // selection. Reversed ends are refused, and the reply tells that the arguments fitted, not
        // what the node did with them.
        const bool fits = start && end && *start <= *end && (add || (index >= 0 && index < std::max(1, text->selectionCount())));
        if (fits) {
            if (add) text->addSelection(*start, *end);
            else text->setSelection(index, *start, *end);
        }
        return reply(connection, message, {fits});
    }
    if (member == QLatin1String("RemoveSelection")) {
        const bool fits = arg(0) >= 0 && arg(0) < text->selectionCount();
        if (fits) text->removeSelection(arg(0));
        return reply(connection, message, {fits});
    }
    if (member == QLatin1String("SetCaretOffset")) {
        // place() would read -1 as the end of the text; for the caret it is refused. An offset
        // equal to the length is fine and puts the caret after the last character.
        const std::optional<int> at = arg(0) == -1 ? std::nullopt : t.place(arg(0));
        if (at) text->setCursorPosition(*at);
        return reply(connection, message, {bool(at)});
    }
    if (member == QLatin1String("GetAttributes") || member == QLatin1String("GetAttributeRun")) {
        const auto [attributes, run] = attributesAt(t, arg(0));
        return reply(connection, message, {attributesReply(attributes), run.start, run.end});
    }
    if (member == QLatin1String("GetAttributeValue")) {
        // The name is looked up as at-spi2 has it, "weight" and not "font-weight"; one that is not
        // set gives an empty string.
        const auto [attributes, run] = attributesAt(t, arg(0));
        Q_UNUSED(run);
        return reply(connection, message, {attributes.value(args.value(1).toString())});
    }
    if (member == QLatin1String("GetRangeExtents"))
        return reply(connection, message, rangeExtents(node, t, arg(0), arg(1), args.value(2).toUInt()));
    if (member == QLatin1String("GetBoundedRanges")) {
        // The bridge's answer is of a type it never registered, so no answer
        // left at all; none is found here either.
        return reply(connection, message, {QVariant::fromValue(QList<BoundedRange>())});
    }
    return false;
}

// Returns false without a reply when the node lacks text or editing, or the member is not an
// editing one. Otherwise the reply says whether the text changed or nothing was asked for, except
// for CopyText, whose reply is empty.
DOVRIN_ANY_NODE
bool answerEditing(QAccessibleInterface *node, const QDBusMessage &message, const QDBusConnection &connection)
{
    auto *edit = static_cast<QAccessibleEditableTextInterface *>(nodeInterface(node, QAccessible::EditableTextInterface));
    if (!textOf(node) || !edit) return false;
    const NodeText t(node);
    const QString member = message.member();
    const QVariantList args = message.arguments();
    // This and the copy in t describe the text before the edit, which is what the client's offsets
    // refer to.
    const int length = t.characters();
    // A range's units: -1 ends it at the end of the text; none outside.
    const auto range = [&]() -> std::optional<Span> {
        const int start = args.value(0).toInt();
        const int end = args.value(1).toInt() == -1 ? length : args.value(1).toInt();
        // A reversed range is refused, not swapped, and -1 is accepted for the end but not for the
        // start.
        if (start < 0 || end < start || end > length) return std::nullopt;
        return Span{t.toUnits(start), t.toUnits(end)};
    };
    // A password field tells its length only.
    const QString before = t.between(0, t.toUnits(length));
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (member == QLatin1String("CopyText")) {
        const std::optional<Span> r = range();
        const QString copied = r ? t.between(r->start, r->end) : QString();
        // An empty copy, from a range that does not fit or a password field, leaves the clipboard
        // as it was.
        if (!copied.isEmpty() && clipboard) clipboard->setText(copied);
        return reply(connection, message, {});
    }
    // What leaves the text as it was because it asked for nothing.
    bool asksNothing = false;
    QString cut;
    if (member == QLatin1String("SetTextContents")) {
        // Setting the text it already has changes nothing and is still a success, so it has to be
        // told apart from an edit the node did not take.
        asksNothing = args.value(0).toString() == before;
        edit->replaceText(0, t.toUnits(length), args.value(0).toString());
    } else if (member == QLatin1String("InsertText") || member == QLatin1String("PasteText")) {
        // The string carries its own length: clients count the one they
        // give in bytes or in characters, and the bridge padded to it.
        const QString inserted = member == QLatin1String("InsertText") ? args.value(1).toString()
                                                                          : (clipboard ? clipboard->text() : QString());
        asksNothing = inserted.isEmpty();
        const int at = args.value(0).toInt();
        // An offset equal to the length appends; -1 is not read as the end here and inserts
        // nothing.
        if (at >= 0 && at <= length) edit->insertText(t.toUnits(at), inserted);
    } else if (member == QLatin1String("DeleteText") || member == QLatin1String("CutText")) {
        asksNothing = args.value(0).toInt() == args.value(1).toInt();
        if (const std::optional<Span> r = range()) {
            // Kept aside for now: the clipboard is written further down, once the deletion is seen
            // to have changed the text.
            cut = t.between(r->start, r->end);
            edit->deleteText(r->start, r->end);
        }
    } else {
        return false;
    }
    QAccessibleTextInterface *text = textOf(node);
    const int now = text ? text->characterCount() : 0;
    // Qt's editing calls return nothing, so success is read from the text itself. A different
    // count settles it; with equal counts, as after replacing "abc" with "abd", the strings are
    // compared.
    const bool changed = text && (now != t.toUnits(length) || text->text(0, now) != before);
    // A cut the node did not carry out leaves the clipboard alone.
    if (changed && member == QLatin1String("CutText") && clipboard) clipboard->setText(cut);
    return reply(connection, message, {changed || asksNothing});
}

// An invalid QVariant means the node has no text or the name is neither of the two known here.
DOVRIN_ANY_NODE
QVariant textProperty(QAccessibleInterface *node, const QString &name)
{
    if (!textOf(node)) return {};
    const NodeText t(node);
    if (name == QLatin1String("CharacterCount")) return t.characters();
    // Qt's caret is in units: after a letter and an emoji it stands at 3 and is told as 2. A
    // negative position is told as 0.
    if (name == QLatin1String("CaretOffset")) return t.toCharacters(std::clamp(t.text()->cursorPosition(), 0, t.toUnits(t.characters())));
    return {};
}

} // namespace accessible::bus

// The real window with a screen reader on the desktop's accessibility bus
// that walks every node of the application and asks each text the text
// questions (every boundary, at, before and after offsets -1, 0, the caret,
// the length, past it, far off and at both ends of the integers; ranges to
// the end and beyond; the ranges within a box) and questions whose
// arguments do not fit, asks every node the questions of the interfaces it
// does not offer (a drop-down's items the table's) and every node the user
// cannot type into the editing questions, on the sign-in page with an
// e-mail typed, the ticket form with its priority open and shut, and a
// notice in its dialog and in the notice centre. On the sign-in page, the
// ticket form and the Scripts page every method of every interface a node
// offers is asked with an argument missing, one too many and one of the
// wrong type, and the calls Qt's bridge crashed on even well formed (a
// property's setter called as a method: Application.SetId, Value's
// SetCurrentValue on every scroll bar): each refused. A text with emoji and
// Japanese is asked through every method in characters, not UTF-16 units;
// a ticket's body in Indonesian and in Japanese is read whole by line,
// sentence and word, once and in order; deleting from it tells what was
// deleted. Every answer comes within a time that says only when it has
// certainly failed (about a second); the answers hold what the text holds
// there or nothing; the refused questions are refused; no text and no name
// changed; the fields the user types into take exactly the text given; and
// the application is still there to answer.
#include "support/atspi_listener.h"
#include "support/real_window.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <climits>

#include "pages/account/login_page.h"
#include "pages/support/notice_page.h"
#include "pages/support/ticket_pages.h"
#include "views/dashboard/dashboard_view.h"
#include "widgets/notice_dialog.h"
#include "widgets/panel_page_state.h"
#include "views/scripts_view.h"
#include "views/tools_view.h"
#include "widgets/list_item.h"
#include "widgets/rich_content.h"
#include "views/setting_row.h"

namespace tst_text_questions_atspi {

using testsupport::BusNode;
using testsupport::BusReader;

const QString kConnection = QStringLiteral("dovrin-text-questions");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kEditableText = QStringLiteral("org.a11y.atspi.EditableText");
const QString kTable = QStringLiteral("org.a11y.atspi.Table");
const QString kValue = QStringLiteral("org.a11y.atspi.Value");
const QString kApplication = QStringLiteral("org.a11y.atspi.Application");
const QString kComponent = QStringLiteral("org.a11y.atspi.Component");
const QString kAction = QStringLiteral("org.a11y.atspi.Action");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// at-spi2's boundaries: a character, the starts and ends of words,
// sentences and lines.
constexpr uint kBoundaries = 7;
constexpr uint kWordStart = 1;
// at-spi2's states a text is typed into by.
constexpr uint kEditableState = 7;
constexpr uint kReadOnlyState = 43;

const QString kNoticeBody = QStringLiteral(
    "<p>Tonight from 22:00 the servers restart. Expect a short break, about ten minutes.</p>"
    "<p>Nothing needs doing on your side.</p>");

using Question = testsupport::BusQuestion;

Question getProperty(const QString &iface, const QString &name)
{
    return {kProperties, QStringLiteral("Get"), {iface, name}};
}

// The methods at-spi2 gives each interface the bridge serves, with their
// arguments: asked with one missing, one too many and one of a wrong type.
struct Methods {
    const char *iface;
    QList<std::pair<const char *, const char *>> methods;
};

const QList<Methods> &atspiMethods()
{
    static const QList<Methods> table{
        {"org.a11y.atspi.Accessible",
         {{"GetChildAtIndex", "i"}, {"GetChildren", ""}, {"GetIndexInParent", ""}, {"GetRelationSet", ""}, {"GetRole", ""},
          {"GetRoleName", ""}, {"GetLocalizedRoleName", ""}, {"GetState", ""}, {"GetAttributes", ""}, {"GetApplication", ""},
          {"GetInterfaces", ""}}},
        {"org.a11y.atspi.Application", {{"GetLocale", "u"}}},
        {"org.a11y.atspi.Component",
         {{"Contains", "iiu"}, {"GetAccessibleAtPoint", "iiu"}, {"GetExtents", "u"}, {"GetPosition", "u"}, {"GetSize", ""},
          {"GetLayer", ""}, {"GetMDIZOrder", ""}, {"GrabFocus", ""}, {"GetAlpha", ""}, {"SetExtents", "iiiiu"},
          {"SetPosition", "iiu"}, {"SetSize", "ii"}}},
        {"org.a11y.atspi.Action",
         {{"GetDescription", "i"}, {"GetName", "i"}, {"GetKeyBinding", "i"}, {"GetActions", ""}, {"DoAction", "i"}}},
        {"org.a11y.atspi.Text",
         {{"GetText", "ii"}, {"SetCaretOffset", "i"}, {"GetTextBeforeOffset", "iu"}, {"GetTextAtOffset", "iu"},
          {"GetTextAfterOffset", "iu"}, {"GetCharacterAtOffset", "i"}, {"GetAttributeValue", "is"}, {"GetAttributes", "i"},
          {"GetDefaultAttributes", ""}, {"GetCharacterExtents", "iu"}, {"GetOffsetAtPoint", "iiu"}, {"GetNSelections", ""},
          {"GetSelection", "i"}, {"AddSelection", "ii"}, {"RemoveSelection", "i"}, {"SetSelection", "iii"},
          {"GetRangeExtents", "iiu"}, {"GetBoundedRanges", "iiiiuuu"}, {"GetAttributeRun", "ib"},
          {"GetDefaultAttributeSet", ""}}},
        {"org.a11y.atspi.EditableText",
         {{"SetTextContents", "s"}, {"InsertText", "isi"}, {"CopyText", "ii"}, {"CutText", "ii"}, {"DeleteText", "ii"},
          {"PasteText", "i"}}},
        {"org.a11y.atspi.Table",
         {{"GetAccessibleAt", "ii"}, {"GetIndexAt", "ii"}, {"GetRowAtIndex", "i"}, {"GetColumnAtIndex", "i"},
          {"GetRowDescription", "i"}, {"GetColumnDescription", "i"}, {"GetRowExtentAt", "ii"}, {"GetColumnExtentAt", "ii"},
          {"GetRowHeader", "i"}, {"GetColumnHeader", "i"}, {"GetSelectedRows", ""}, {"GetSelectedColumns", ""},
          {"IsRowSelected", "i"}, {"IsColumnSelected", "i"}, {"IsSelected", "ii"}, {"AddRowSelection", "i"},
          {"AddColumnSelection", "i"}, {"RemoveRowSelection", "i"}, {"RemoveColumnSelection", "i"},
          {"GetRowColumnExtentsAtIndex", "i"}}},
    };
    return table;
}

// A value of a D-Bus type ("i", "u", "s", "b", "d"), and one of another.
QVariant valueOf(char type)
{
    switch (type) {
    case 'u': return QVariant::fromValue(0u);
    case 's': return QStringLiteral("0");
    case 'b': return false;
    case 'd': return 0.0;
    default: return 0;
    }
}

QVariant otherThan(char type)
{
    return type == 's' ? QVariant(0) : QVariant(QStringLiteral("0"));
}

// The method with an argument missing, one too many and the first of a
// wrong type.
QList<Question> misfits(const QString &iface, const char *method, const char *signature)
{
    QVariantList fitting;
    for (const char *t = signature; *t; ++t) fitting << valueOf(*t);
    QList<Question> out;
    const QString name = QString::fromLatin1(method);
    if (!fitting.isEmpty()) out.append({iface, name, fitting.mid(0, fitting.size() - 1)});
    out.append({iface, name, fitting + QVariantList{7}});
    if (!fitting.isEmpty()) {
        QVariantList wrong = fitting;
        wrong[0] = otherThan(signature[0]);
        out.append({iface, name, wrong});
    }
    return out;
}

// A three-line text in the interface's languages, as a ticket holds one.
const QString kIndonesianText = QStringLiteral("Baris pertama di sini. Kalimat kedua!\nBaris dua? Ya.\nBaris ketiga");
const QString kJapaneseText = QStringLiteral("接続できません。もう一度！\n助けてください？はい。\nありがとう");
// Emoji (two units each) and Japanese (one each): a character is a code
// point on the bus.
const QString kMixedText = QStringLiteral("x😀y 日本語 z😀");

// What a node said it was before and after the questions.
struct Seen {
    QString name;
    QString text;
};

class TextReader : public BusReader {
public:
    explicit TextReader(const QString &address) : BusReader(address, kConnection) {}

    // The questions asked in turn, their answers in order; none when one
    // went unanswered within its limit (listed in `wrong`).
    QList<QDBusMessage> askAll(const BusNode &n, const QList<Question> &questions, const QString &where, QStringList *wrong)
    {
        const QList<QDBusMessage> replies = askInTurn(n, questions);
        for (qsizetype i = 0; i < replies.size(); ++i) {
            if (unanswered(replies[i])) {
                *wrong << where + QStringLiteral(" ") + n.path + QStringLiteral(": no answer to ") + questions[i].describe();
                return {};
            }
        }
        return replies;
    }

    // Questions that must each be refused: what was answered is listed.
    void askRefused(const BusNode &n, const QList<Question> &questions, const QString &where, QStringList *wrong)
    {
        const QList<QDBusMessage> replies = askAll(n, questions, where, wrong);
        for (qsizetype i = 0; i < replies.size(); ++i)
            if (replies[i].type() != QDBusMessage::ErrorMessage)
                *wrong << where + QStringLiteral(" ") + n.path + QStringLiteral(" answered ") + questions[i].iface
                              + QStringLiteral(".") + questions[i].describe();
    }

    // Every method of every interface the node lists, asked with arguments
    // that do not fit: each refused. And, well formed, every question that
    // only reads, at places outside the node and in every kind of
    // coordinates: each answered, one way or the other.
    void askMisfits(const BusNode &n, const QStringList &interfaces, const QString &where, QStringList *wrong)
    {
        QList<Question> questions;
        for (const Methods &m : atspiMethods()) {
            const QString iface = QString::fromLatin1(m.iface);
            if (!interfaces.contains(iface)) continue;
            for (const auto &[method, signature] : m.methods) questions += misfits(iface, method, signature);
        }
        askRefused(n, questions, where, wrong);

        QList<Question> reads;
        for (const int index : {-1, 0, 99}) reads.append({kAccessible, QStringLiteral("GetChildAtIndex"), {index}});
        for (const char *method : {"GetChildren", "GetIndexInParent", "GetRelationSet", "GetRole", "GetLocalizedRoleName", "GetState",
                                   "GetAttributes", "GetApplication", "GetInterfaces"})
            reads.append({kAccessible, QString::fromLatin1(method), {}});
        if (interfaces.contains(kComponent)) {
            for (const uint coordinates : {0u, 1u, 2u}) {
                const QVariant c = QVariant::fromValue(coordinates);
                reads.append({kComponent, QStringLiteral("Contains"), {5, 5, c}});
                reads.append({kComponent, QStringLiteral("GetAccessibleAtPoint"), {5, 5, c}});
                reads.append({kComponent, QStringLiteral("GetAccessibleAtPoint"), {INT_MIN, INT_MAX, c}});
                reads.append({kComponent, QStringLiteral("GetExtents"), {c}});
                reads.append({kComponent, QStringLiteral("GetPosition"), {c}});
            }
            for (const char *method : {"GetSize", "GetLayer", "GetMDIZOrder", "GetAlpha"}) reads.append({kComponent, QString::fromLatin1(method), {}});
        }
        if (interfaces.contains(kAction)) {
            for (const int index : {-1, 0, 99})
                for (const char *method : {"GetName", "GetDescription", "GetKeyBinding"})
                    reads.append({kAction, QString::fromLatin1(method), {index}});
            reads.append({kAction, QStringLiteral("GetActions"), {}});
            reads.append({kAction, QStringLiteral("DoAction"), {-1}});
            reads.append({kAction, QStringLiteral("DoAction"), {99}});
        }
        if (interfaces.contains(kApplication)) reads.append({kApplication, QStringLiteral("GetLocale"), {QVariant::fromValue(99u)}});
        askAll(n, reads, where, wrong);
    }

    // What the bridge read wrongly even when well formed: a property's
    // setter or getter called as a method, a property set to a value of
    // another type or one that cannot be set. Each refused, and the value
    // is as it was.
    void askMishandled(const BusNode &n, const QStringList &interfaces, const QString &where, QStringList *wrong)
    {
        QList<Question> questions;
        const auto set = [](const QString &iface, const QString &name, const QVariant &value) {
            return Question{kProperties, QStringLiteral("Set"), {iface, name, QVariant::fromValue(QDBusVariant(value))}};
        };
        if (interfaces.contains(kApplication)) {
            questions.append({kApplication, QStringLiteral("SetId"), {5}});
            questions.append({kApplication, QStringLiteral("SetId"), {}});
            questions.append({kApplication, QStringLiteral("SetId"), {QStringLiteral("5")}});
            questions.append({kApplication, QStringLiteral("GetId"), {}});
            questions.append(set(kApplication, QStringLiteral("Id"), QStringLiteral("5")));
            questions.append(set(kApplication, QStringLiteral("ToolkitName"), QStringLiteral("x")));
        }
        QVariant value;
        if (interfaces.contains(kValue)) {
            value = property(n, kValue, QStringLiteral("CurrentValue"));
            questions.append({kValue, QStringLiteral("SetCurrentValue"), {50.0}});
            questions.append({kValue, QStringLiteral("SetCurrentValue"), {}});
            questions.append({kValue, QStringLiteral("GetCurrentValue"), {}});
            questions.append({kValue, QStringLiteral("GetMaximumValue"), {}});
            questions.append(set(kValue, QStringLiteral("CurrentValue"), QStringLiteral("50")));
            questions.append(set(kValue, QStringLiteral("MaximumValue"), 50.0));
        }
        questions.append({kAccessible, QStringLiteral("GetName"), {}});
        questions.append(set(kAccessible, QStringLiteral("Name"), QStringLiteral("x")));
        askRefused(n, questions, where, wrong);
        if (value.isValid() && property(n, kValue, QStringLiteral("CurrentValue")) != value)
            *wrong << where + QStringLiteral(" ") + n.path + QStringLiteral(": the value changed");
    }

    Seen seen(const BusNode &n, bool text)
    {
        Seen s;
        s.name = property(n, kAccessible, QStringLiteral("Name")).toString();
        if (text) s.text = ask(n, kText, QStringLiteral("GetText"), {0, -1}).arguments().value(0).toString();
        return s;
    }

    // The text questions a screen reader may ask, at every offset that
    // matters. `wrong` lists what was not answered, or answered with what
    // the text does not hold there.
    void askText(const BusNode &n, const QString &where, QStringList *wrong)
    {
        const QString text = ask(n, kText, QStringLiteral("GetText"), {0, -1}).arguments().value(0).toString();
        const int length = property(n, kText, QStringLiteral("CharacterCount")).toInt();
        const int caret = property(n, kText, QStringLiteral("CaretOffset")).toInt();
        // A password field tells its length, not its text.
        const bool hidden = text.isEmpty() && length > 0;
        const QString here = where + QStringLiteral(" ") + n.path + QStringLiteral(" \"") + text.left(20) + QStringLiteral("\": ");
        if (!hidden && text.size() != length) {
            *wrong << here + QStringLiteral("%1 characters, told %2").arg(text.size()).arg(length);
            return;
        }
        if (caret < 0 || caret > length) *wrong << here + QStringLiteral("caret at %1").arg(caret);

        const QList<int> offsets{-1, 0, caret, length, length + 1, 1000000, INT_MIN, INT_MAX};
        QList<Question> questions;
        for (const char *method : {"GetTextAtOffset", "GetTextBeforeOffset", "GetTextAfterOffset"})
            for (uint boundary = 0; boundary < kBoundaries; ++boundary)
                for (const int offset : offsets)
                    questions.append({kText, QString::fromLatin1(method), {offset, QVariant::fromValue(boundary)}});
        const qsizetype boundaryQuestions = questions.size();
        const QList<std::pair<int, int>> ranges{{0, -1}, {0, INT_MAX}, {INT_MIN, INT_MAX}, {length, 0}, {-5, 3}, {length + 1, INT_MAX}};
        for (const auto &[from, to] : ranges) questions.append({kText, QStringLiteral("GetText"), {from, to}});
        for (const auto &[from, to] : ranges)
            for (const uint coordinates : {0u, 1u})
                questions.append({kText, QStringLiteral("GetRangeExtents"), {from, to, QVariant::fromValue(coordinates)}});
        for (const int offset : offsets) {
            questions.append({kText, QStringLiteral("GetCharacterAtOffset"), {offset}});
            questions.append({kText, QStringLiteral("GetCharacterExtents"), {offset, QVariant::fromValue(1u)}});
            questions.append({kText, QStringLiteral("GetAttributes"), {offset}});
            questions.append({kText, QStringLiteral("GetAttributeRun"), {offset, true}});
            questions.append({kText, QStringLiteral("GetAttributeValue"), {offset, QStringLiteral("family-name")}});
            questions.append({kText, QStringLiteral("GetSelection"), {offset}});
        }
        for (const uint coordinates : {0u, 1u}) {
            questions.append({kText,
                              QStringLiteral("GetBoundedRanges"),
                              {0, 0, INT_MAX, INT_MAX, QVariant::fromValue(coordinates), QVariant::fromValue(0u),
                               QVariant::fromValue(0u)}});
            questions.append({kText,
                              QStringLiteral("GetBoundedRanges"),
                              {INT_MIN, INT_MIN, INT_MAX, INT_MAX, QVariant::fromValue(coordinates), QVariant::fromValue(2u),
                               QVariant::fromValue(2u)}});
            questions.append({kText, QStringLiteral("GetOffsetAtPoint"), {INT_MIN, INT_MIN, QVariant::fromValue(coordinates)}});
            questions.append({kText, QStringLiteral("GetOffsetAtPoint"), {INT_MAX, INT_MAX, QVariant::fromValue(coordinates)}});
        }
        questions.append({kText, QStringLiteral("GetNSelections"), {}});
        questions.append({kText, QStringLiteral("GetDefaultAttributeSet"), {}});

        const QList<QDBusMessage> replies = askAll(n, questions, where, wrong);
        if (replies.isEmpty()) return;
        for (qsizetype i = 0; i < replies.size(); ++i) {
            const Question &q = questions[i];
            const QDBusMessage &reply = replies[i];
            if (reply.type() != QDBusMessage::ReplyMessage) {
                *wrong << here + q.describe() + QStringLiteral(" refused: ") + reply.errorMessage();
                continue;
            }
            const QVariantList values = reply.arguments();
            if (i < boundaryQuestions) {
                const QString said = values.value(0).toString();
                const int start = values.value(1).toInt();
                const int end = values.value(2).toInt();
                const bool none = start == -1 && end == -1;
                const bool inText = start >= 0 && start <= end && end <= length;
                int offset = q.args[0].toInt();
                if (offset == -1) offset = length;
                const bool within = q.method != QLatin1String("GetTextAtOffset") || offset < 0 || offset > length
                                    || (start <= offset && offset <= end);
                if ((none && !said.isEmpty()) || (!none && (!inText || !within))
                    || (!none && said != (hidden ? QString() : text.mid(start, end - start))))
                    *wrong << here + q.describe() + QStringLiteral(" -> \"%1\" %2..%3").arg(said).arg(start).arg(end);
            } else if (q.method == QLatin1String("GetText")) {
                const QString said = values.value(0).toString();
                const bool whole = q.args[0].toInt() <= 0 && (q.args[1].toInt() == -1 || q.args[1].toInt() >= length);
                if ((whole && said != text) || !text.contains(said))
                    *wrong << here + q.describe() + QStringLiteral(" -> \"%1\"").arg(said);
            }
        }

        // The caret and the selection moved by offsets outside the text:
        // answered, and the caret stays within it.
        const QList<Question> moves{
            {kText, QStringLiteral("SetCaretOffset"), {INT_MAX}},
            {kText, QStringLiteral("SetCaretOffset"), {INT_MIN}},
            {kText, QStringLiteral("SetCaretOffset"), {length + 1}},
            {kText, QStringLiteral("SetSelection"), {0, INT_MIN, INT_MAX}},
            {kText, QStringLiteral("SetSelection"), {0, length + 1, -5}},
            {kText, QStringLiteral("AddSelection"), {0, INT_MAX}},
            {kText, QStringLiteral("RemoveSelection"), {INT_MAX}},
            {kText, QStringLiteral("GetSelection"), {0}},
        };
        for (const QDBusMessage &reply : askAll(n, moves, where, wrong))
            if (reply.type() != QDBusMessage::ReplyMessage) *wrong << here + QStringLiteral("refused: ") + reply.errorMessage();
        const int moved = property(n, kText, QStringLiteral("CaretOffset")).toInt();
        if (moved < 0 || moved > length) *wrong << here + QStringLiteral("caret moved to %1").arg(moved);
    }

    // The questions of the interfaces a node does not offer: each refused.
    void askNotOffered(const BusNode &n, const QStringList &interfaces, const QString &where, QStringList *wrong)
    {
        QList<Question> questions;
        if (!interfaces.contains(kText)) {
            questions.append({kText, QStringLiteral("GetTextAtOffset"), {0, QVariant::fromValue(kWordStart)}});
            questions.append({kText, QStringLiteral("GetRangeExtents"), {0, INT_MAX, QVariant::fromValue(0u)}});
            questions.append(getProperty(kText, QStringLiteral("CharacterCount")));
        }
        if (!interfaces.contains(kTable)) {
            questions.append({kTable, QStringLiteral("GetAccessibleAt"), {0, 0}});
            questions.append({kTable, QStringLiteral("IsSelected"), {0, 0}});
            questions.append({kTable, QStringLiteral("GetRowColumnExtentsAtIndex"), {0}});
            questions.append({kTable, QStringLiteral("GetColumnExtentAt"), {0, 0}});
            questions.append(getProperty(kTable, QStringLiteral("NRows")));
        }
        if (!interfaces.contains(kValue)) questions.append(getProperty(kValue, QStringLiteral("CurrentValue")));
        askRefused(n, questions, where, wrong);
    }

    // Questions whose arguments do not fit, and properties no interface
    // has (the bridge reads a property as a method of that name, with the
    // arguments where the method's would be): each refused.
    void askMalformed(const BusNode &n, const QString &where, QStringList *wrong)
    {
        const QList<Question> questions{
            {kText, QStringLiteral("GetTextAtOffset"), {}},
            {kText, QStringLiteral("GetBoundedRanges"), {0, 0}},
            {kText, QStringLiteral("GetText"), {QStringLiteral("0"), QStringLiteral("-1")}},
            {kEditableText, QStringLiteral("InsertText"), {0}},
            {kTable, QStringLiteral("IsSelected"), {}},
            {kProperties, QStringLiteral("GetAll"), {kText}},
            {kProperties, QStringLiteral("Get"), {kAccessible}},
            getProperty(kText, QStringLiteral("BoundedRanges")),
            {kProperties, QStringLiteral("Set"), {kEditableText, QStringLiteral("TextContents"), QVariant::fromValue(QDBusVariant(QStringLiteral("ZZZ")))}},
        };
        askRefused(n, questions, where, wrong);
    }

    // Whether the node says the user types there: editable, not read-only.
    bool saysEditable(const BusNode &n)
    {
        const QDBusMessage reply = ask(n, kAccessible, QStringLiteral("GetState"));
        const QList<uint> words = qdbus_cast<QList<uint>>(reply.arguments().value(0));
        const auto has = [&words](uint state) {
            return state / 32 < uint(words.size()) && ((words[state / 32] >> (state % 32)) & 1u);
        };
        return has(kEditableState) && !has(kReadOnlyState);
    }

    // The editing questions, with a length in bytes past the text: refused
    // where the user cannot type.
    void askEditing(const BusNode &n, int length, const QString &where, QStringList *wrong)
    {
        const QList<Question> questions{
            {kEditableText, QStringLiteral("InsertText"), {0, QStringLiteral("EDITED-BY-AT"), length + 200}},
            {kEditableText, QStringLiteral("DeleteText"), {0, INT_MAX}},
            {kEditableText, QStringLiteral("DeleteText"), {0, length}},
            {kEditableText, QStringLiteral("SetTextContents"), {QStringLiteral("ZZZ")}},
            {kEditableText, QStringLiteral("CutText"), {0, length}},
            {kEditableText, QStringLiteral("PasteText"), {0}},
        };
        askRefused(n, questions, where, wrong);
    }
};

// The text changes the application tells on the bus, as a screen reader
// hears them.
class TextChanges : public QObject {
    Q_OBJECT
public:
    struct Change {
        QString path;
        QString kind;
        int offset = 0;
        int length = 0;
        QString text;
    };
    QList<Change> heard;

    QStringList of(const QString &path, qsizetype from) const
    {
        QStringList out;
        for (qsizetype i = from; i < heard.size(); ++i)
            if (heard[i].path == path)
                out << QStringLiteral("%1 %2+%3 \"%4\"").arg(heard[i].kind).arg(heard[i].offset).arg(heard[i].length).arg(heard[i].text);
        return out;
    }

public Q_SLOTS:
    void changed(const QDBusMessage &message)
    {
        const QVariantList args = message.arguments();
        if (args.size() < 4) return;
        heard.append({message.path(), args[0].toString(), args[1].toInt(), args[2].toInt(),
                      args[3].value<QDBusVariant>().variant().toString()});
    }
};

} // namespace tst_text_questions_atspi

using namespace tst_text_questions_atspi;
using testsupport::AtspiBoundary;
using testsupport::shownChild;

class TestTextQuestionsSpeech : public QObject {
    Q_OBJECT
    testsupport::RealWindow m_window;
    std::unique_ptr<Application> &m_app = m_window.app;
    std::unique_ptr<TextReader> m_reader;
    QString m_address;
    TextChanges m_changes;

    bool settled() const { return m_window.settled(); }

    // Every node asked: texts the text questions, every node the questions
    // of what it does not offer, every node the user cannot type into the
    // editing questions; with `misfits`, every node every method of what it
    // offers with arguments that do not fit, and what the bridge read
    // wrongly even when well formed. Nothing said changes, and the
    // application answers.
    void askEveryNode(const QString &where, bool misfits = false)
    {
        QVERIFY(QTest::qWaitFor([this] { return settled(); }, testsupport::kWaitLimitMs));
        QGuiApplication::clipboard()->setText(QStringLiteral("PASTED-BY-AT"));
        // The application's root first, then every node below it.
        const QList<BusReader::Found> nodes = m_reader->walk();
        QVERIFY(!nodes.isEmpty());
        int texts = 0;
        QHash<QString, Seen> before;
        for (const BusReader::Found &f : nodes) before.insert(f.node.path, m_reader->seen(f.node, f.interfaces.contains(kText)));
        QStringList wrong;
        for (const BusReader::Found &f : nodes) {
            if (!f.interfaces.contains(kText) || wrong.size() > 20) continue;
            ++texts;
            m_reader->askText(f.node, where, &wrong);
            m_reader->askMalformed(f.node, where, &wrong);
        }
        for (const BusReader::Found &f : nodes) {
            if (wrong.size() > 20) break;
            m_reader->askNotOffered(f.node, f.interfaces, where, &wrong);
            // A read-only text is asked whatever interfaces it lists.
            if (!f.interfaces.contains(kEditableText) || !m_reader->saysEditable(f.node))
                m_reader->askEditing(f.node, before.value(f.node.path).text.size(), where, &wrong);
            if (misfits) {
                m_reader->askMisfits(f.node, f.interfaces, where, &wrong);
                m_reader->askMishandled(f.node, f.interfaces, where, &wrong);
            }
        }
        for (const BusReader::Found &f : nodes) {
            const Seen now = m_reader->seen(f.node, f.interfaces.contains(kText));
            const Seen was = before.value(f.node.path);
            if (now.name != was.name || now.text != was.text)
                wrong << where + QStringLiteral(" ") + f.node.path
                             + QStringLiteral(": \"%1\" \"%2\" became \"%3\" \"%4\"").arg(was.name, was.text, now.name, now.text);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join(QStringLiteral("\n"))));
        QVERIFY2(texts > 0, qPrintable(where + QStringLiteral(": no text among %1 nodes").arg(nodes.size())));
        QCOMPARE(m_reader->ask(nodes.first().node, kAccessible, QStringLiteral("GetRoleName")).type(), QDBusMessage::ReplyMessage);
        QVERIFY(m_app->isVisible());
    }

    // "日本語" inserted at the end of a field the user types into, with its
    // length in bytes, as at-spi2 gives it: exactly that text goes in.
    void insertJapanese(const QString &typed, const std::function<QString()> &fieldText)
    {
        const std::optional<BusNode> node = m_reader->textNode(typed);
        QVERIFY2(node, qPrintable(QStringLiteral("no text node says \"%1\"").arg(typed)));
        const QString japanese = QStringLiteral("日本語");
        const QDBusMessage reply = m_reader->ask(*node, kEditableText, QStringLiteral("InsertText"),
                                                 {int(typed.size()), japanese, int(japanese.toUtf8().size())});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(fieldText(), typed + japanese);
        const QDBusMessage longer =
            m_reader->ask(*node, kEditableText, QStringLiteral("InsertText"), {0, QStringLiteral("Z"), 200});
        QCOMPARE(longer.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(fieldText(), QStringLiteral("Z") + typed + japanese);
        // Outside the text nothing is done, and the answer says so.
        for (const auto &[method, args] : QList<std::pair<QString, QVariantList>>{
                 {QStringLiteral("InsertText"), {INT_MAX, QStringLiteral("Z"), 1}},
                 {QStringLiteral("DeleteText"), {0, INT_MAX}},
                 {QStringLiteral("DeleteText"), {INT_MIN, 3}}}) {
            const QDBusMessage outside = m_reader->ask(*node, kEditableText, method, args);
            QCOMPARE(outside.type(), QDBusMessage::ReplyMessage);
            QVERIFY2(!outside.arguments().value(0).toBool(), qPrintable(method));
        }
        QCOMPARE(fieldText(), QStringLiteral("Z") + typed + japanese);
    }

    // A key as the application's own: keys from the window system wait in
    // the bridge for the bus's key listeners.
    static void press(QWidget *target, int key, const QString &text = {})
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &up);
    }
    static void type(QWidget *target, const QString &text)
    {
        for (const QChar c : text) press(target, c.toUpper().unicode(), QString(c));
    }

    // Waits until the last change the node told is `last` (what the test
    // did last has been heard), then gives where the next ones start.
    qsizetype heardUpTo(const BusNode &node, const QString &last)
    {
        const bool heard = QTest::qWaitFor([&] { return m_changes.of(node.path, 0).value(m_changes.of(node.path, 0).size() - 1) == last; },
                                           testsupport::kWaitLimitMs);
        if (!heard) qWarning("never heard %s; heard %s", qPrintable(last), qPrintable(m_changes.of(node.path, 0).join(QStringLiteral("; "))));
        return m_changes.heard.size();
    }

    // Waits until the node has told `expected` since `from`.
    void hearChanges(const BusNode &node, qsizetype from, const QStringList &expected)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(m_changes.of(node.path, from) == expected,
                                  qPrintable(QStringLiteral("heard ") + m_changes.of(node.path, from).join(QStringLiteral("; "))),
                                  testsupport::kWaitLimitMs);
    }

    // The ticket form, opened from the account's tickets when it is not
    // open already.
    CreateTicketDialog *openTicketForm()
    {
        if (auto *open = shownChild<CreateTicketDialog>(m_app.get())) return open;
        auto *tickets = m_window.openFromAccount<TicketListPage>(QStringLiteral("myTickets"));
        if (!tickets || !QTest::qWaitFor([tickets] { return tickets->state()->phase() == PanelPageState::Phase::data; },
                                         testsupport::kWaitLimitMs))
            return nullptr;
        tickets->createButton()->click();
        CreateTicketDialog *dialog = nullptr;
        return QTest::qWaitFor([&] { return (dialog = shownChild<CreateTicketDialog>(m_app.get())) && settled(); },
                               testsupport::kWaitLimitMs)
                   ? dialog
                   : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString skip;
        QString failure;
        m_address = testsupport::accessibilityBusAddress(&skip, &failure);
        if (!skip.isEmpty()) QSKIP(qPrintable(skip));
        QVERIFY2(!m_address.isEmpty(), qPrintable(failure));
        m_reader = std::make_unique<TextReader>(m_address);
        QVERIFY(m_reader->connected());
        QDBusConnection events = QDBusConnection::connectToBus(m_address, QStringLiteral("dovrin-text-changes"));
        QString why;
        QVERIFY2(testsupport::subscribe(events, {QStringLiteral("object:text-changed")}, &m_changes, SLOT(changed(QDBusMessage)), &why),
                 qPrintable(why));
        QVERIFY(m_window.open(QSize(1280, 800)));
    }

    void cleanupTestCase()
    {
        m_window.close();
        m_reader.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("dovrin-text-changes"));
    }

    // Emoji and Japanese in the e-mail field, asked through every method:
    // every offset counts characters (an emoji is one, not two units), no
    // edit splits one, and deleting one tells the whole character.
    void emailCountsCharacters()
    {
        auto *login = qobject_cast<LoginPage *>(m_app->navigator()->topPage());
        QVERIFY(login);
        QLineEdit *email = login->emailField()->edit();
        email->setText(kMixedText);
        const std::optional<BusNode> found = m_reader->textNode(kMixedText);
        QVERIFY(found);
        const BusNode node = *found;
        QList<uint> characters;
        for (const char32_t c : kMixedText.toUcs4()) characters << uint(c);
        const int count = int(characters.size());
        QCOMPARE(m_reader->property(node, kText, QStringLiteral("CharacterCount")).toInt(), count);
        QStringList wrong;
        for (int i = 0; i < count; ++i) {
            const QString one = QString::fromUcs4(&characters[i], 1);
            const QString got = m_reader->ask(node, kText, QStringLiteral("GetText"), {i, i + 1}).arguments().value(0).toString();
            if (got != one) wrong << QStringLiteral("GetText(%1, %2) \"%3\"").arg(i).arg(i + 1).arg(got);
            const uint at = m_reader->ask(node, kText, QStringLiteral("GetCharacterAtOffset"), {i}).arguments().value(0).toUInt();
            if (at != characters[i]) wrong << QStringLiteral("GetCharacterAtOffset(%1) %2").arg(i).arg(at);
            const QVariantList item = m_reader->ask(node, kText, QStringLiteral("GetTextAtOffset"),
                                                    {i, QVariant::fromValue(uint(testsupport::charBoundary))}).arguments();
            if (item.value(0).toString() != one || item.value(1).toInt() != i || item.value(2).toInt() != i + 1)
                wrong << QStringLiteral("character at %1: \"%2\" %3..%4").arg(i).arg(item.value(0).toString()).arg(item.value(1).toInt()).arg(item.value(2).toInt());
            const QVariantList box = m_reader->ask(node, kText, QStringLiteral("GetCharacterExtents"), {i, QVariant::fromValue(0u)}).arguments();
            if (box.value(2).toInt() <= 0) wrong << QStringLiteral("no extents at %1").arg(i);
            // Just inside the character's left edge is the offset before it.
            const QVariantList point = {box.value(0).toInt() + 1, box.value(1).toInt() + box.value(3).toInt() / 2, QVariant::fromValue(0u)};
            const int offset = m_reader->ask(node, kText, QStringLiteral("GetOffsetAtPoint"), point).arguments().value(0).toInt();
            if (box.value(2).toInt() > 2 && offset != i) wrong << QStringLiteral("GetOffsetAtPoint at character %1: %2").arg(i).arg(offset);
            const QVariantList run = m_reader->ask(node, kText, QStringLiteral("GetAttributeRun"), {i, true}).arguments();
            if (run.value(1).toInt() > i || run.value(2).toInt() > count) wrong << QStringLiteral("attributes at %1: %2..%3").arg(i).arg(run.value(1).toInt()).arg(run.value(2).toInt());
        }
        const QVariantList word = m_reader->ask(node, kText, QStringLiteral("GetTextAtOffset"), {5, QVariant::fromValue(uint(testsupport::wordStart))}).arguments();
        if (word.value(0).toString() != QStringLiteral("日本語 ") || word.value(1).toInt() != 4) wrong << QStringLiteral("the word at 5: \"%1\"").arg(word.value(0).toString());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));

        // The caret and the selection, set and read in characters.
        QVERIFY(m_reader->ask(node, kText, QStringLiteral("SetCaretOffset"), {2}).arguments().value(0).toBool());
        QCOMPARE(email->cursorPosition(), 3);
        QCOMPARE(m_reader->property(node, kText, QStringLiteral("CaretOffset")).toInt(), 2);
        QVERIFY(m_reader->ask(node, kText, QStringLiteral("SetSelection"), {0, 1, 2}).arguments().value(0).toBool());
        QCOMPARE(email->selectedText(), QStringLiteral("😀"));
        const QVariantList selection = m_reader->ask(node, kText, QStringLiteral("GetSelection"), {0}).arguments();
        QCOMPARE(selection.value(0).toInt(), 1);
        QCOMPARE(selection.value(1).toInt(), 2);
        email->deselect();

        // Edits at characters: nothing split.
        QVERIFY(m_reader->ask(node, kEditableText, QStringLiteral("InsertText"), {2, QStringLiteral("Q"), 1}).arguments().value(0).toBool());
        QCOMPARE(email->text(), QStringLiteral("x😀Qy 日本語 z😀"));
        QVERIFY(m_reader->ask(node, kEditableText, QStringLiteral("DeleteText"), {1, 2}).arguments().value(0).toBool());
        QCOMPARE(email->text(), QStringLiteral("xQy 日本語 z😀"));
        m_reader->ask(node, kEditableText, QStringLiteral("CopyText"), {4, 7});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("日本語"));
        QVERIFY(m_reader->ask(node, kEditableText, QStringLiteral("CutText"), {9, 10}).arguments().value(0).toBool());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("😀"));
        QVERIFY(m_reader->ask(node, kEditableText, QStringLiteral("PasteText"), {1}).arguments().value(0).toBool());
        QCOMPARE(email->text(), QStringLiteral("x😀Qy 日本語 z"));

        // Deleting an emoji with the keyboard tells one character deleted.
        email->setCursorPosition(3);
        const qsizetype from = heardUpTo(node, QStringLiteral("insert 1+1 \"😀\""));
        press(email, Qt::Key_Backspace);
        QCOMPARE(email->text(), QStringLiteral("xQy 日本語 z"));
        hearChanges(node, from, {QStringLiteral("delete 1+1 \"😀\"")});
        email->clear();
    }

    // The word at the caret after typing an e-mail, then everything.
    void signInPage()
    {
        auto *login = qobject_cast<LoginPage *>(m_app->navigator()->topPage());
        QVERIFY(login);
        QLineEdit *email = login->emailField()->edit();
        const QString typed = QStringLiteral("probe@example.com");
        email->setFocus();
        type(email, typed);
        QCOMPARE(email->text(), typed);
        QCOMPARE(email->cursorPosition(), int(typed.size()));

        const std::optional<BusNode> node = m_reader->textNode(typed);
        QVERIFY(node);
        const QDBusMessage word = m_reader->ask(*node, kText, QStringLiteral("GetTextAtOffset"),
                                                {int(typed.size()), QVariant::fromValue(kWordStart)});
        QCOMPARE(word.type(), QDBusMessage::ReplyMessage);
        const QString said = word.arguments().value(0).toString();
        QVERIFY2(!said.isEmpty() && typed.endsWith(said) && word.arguments().value(2).toInt() == typed.size(), qPrintable(said));

        askEveryNode(QStringLiteral("sign-in page"), true);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(email->text(), typed);
        insertJapanese(typed, [email] { return email->text(); });
        QVERIFY(m_window.signIn());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), testsupport::kWaitLimitMs);
    }

    void noticeDialog()
    {
        QVERIFY(m_window.home());
        showNoticeDialog(m_window.home(), QStringLiteral("Maintenance"), kNoticeBody);
        NoticeDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownChild<NoticeDialog>(m_app.get())) && settled(), testsupport::kWaitLimitMs);
        const QString body = dialog->body()->toPlainText();
        askEveryNode(QStringLiteral("notice dialog"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(dialog->body()->toPlainText(), body);
        QPointer<NoticeDialog> guarded(dialog);
        OverlayRoute::closeFrom(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!guarded && settled(), testsupport::kWaitLimitMs);
    }

    void noticeCentre()
    {
        QVERIFY(m_window.navigateTo(PageLabel::dashboard));
        auto *dashboard = m_window.home()->findChild<DashboardView *>();
        QVERIFY(dashboard);
        dashboard->noticeButton()->click();
        NoticePage *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = shownChild<NoticePage>(m_app.get())) && settled(), testsupport::kWaitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(page->state()->phase(), PanelPageState::Phase::data, testsupport::kWaitLimitMs);
        QVERIFY(!page->notices().isEmpty());
        page->toggleExpanded(0);
        RichContentView *body = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((body = shownChild<RichContentView>(page)) && settled(), testsupport::kWaitLimitMs);
        const QString said = body->toPlainText();
        askEveryNode(QStringLiteral("notice centre"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(body->toPlainText(), said);
        QVERIFY(m_window.closeToHome(page));
    }

    void ticketForm()
    {
        auto *tickets = m_window.openFromAccount<TicketListPage>(QStringLiteral("myTickets"));
        QVERIFY(tickets);
        QTRY_COMPARE_WITH_TIMEOUT(tickets->state()->phase(), PanelPageState::Phase::data, testsupport::kWaitLimitMs);
        tickets->createButton()->click();
        CreateTicketDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownChild<CreateTicketDialog>(m_app.get())) && settled(), testsupport::kWaitLimitMs);
        QPlainTextEdit *subject = dialog->titleField()->editor();
        const QString typed = QStringLiteral("Cannot connect. It stopped today");
        subject->setFocus();
        type(subject, typed);
        QCOMPARE(subject->toPlainText(), typed);
        askEveryNode(QStringLiteral("ticket form"), true);
        if (QTest::currentTestFailed()) return;

        QComboBox *box = dialog->priorityBox();
        QStringList choices;
        for (int i = 0; i < box->count(); ++i) choices << box->itemText(i);
        box->showPopup();
        QTRY_VERIFY_WITH_TIMEOUT(box->view()->isVisible(), testsupport::kWaitLimitMs);
        askEveryNode(QStringLiteral("ticket form, priority open"));
        if (QTest::currentTestFailed()) return;
        QStringList now;
        for (int i = 0; i < box->count(); ++i) now << box->itemText(i);
        QCOMPARE(now, choices);
        box->hidePopup();
        QTRY_VERIFY_WITH_TIMEOUT(!box->view()->isVisible(), testsupport::kWaitLimitMs);

        insertJapanese(typed, [subject] { return subject->toPlainText(); });
        QVERIFY(m_window.closeToHome(dialog));
    }

    // A ticket's body in the interface's languages, read whole by a screen
    // reader by lines, sentences and words, asking from each answer's end
    // and asking for the item after: once and in order, each line with its
    // break, no word across a line break nor with a space before it.
    // Deleting from it tells what was deleted, not spaces.
    void ticketBodyReadWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Indonesian") << kIndonesianText;
        QTest::newRow("Japanese") << kJapaneseText;
    }
    void ticketBodyReadWhole()
    {
        QFETCH(QString, text);
        CreateTicketDialog *dialog = openTicketForm();
        QVERIFY(dialog);
        QPlainTextEdit *body = dialog->contentField()->editor();
        body->setPlainText(text);
        const std::optional<BusNode> found = m_reader->textNode(text);
        QVERIFY(found);
        const BusNode node = *found;
        for (const AtspiBoundary boundary : {testsupport::lineStart, testsupport::lineEnd, testsupport::sentenceStart,
                                             testsupport::sentenceEnd, testsupport::wordStart, testsupport::wordEnd}) {
            const QString kind = QStringLiteral("boundary %1").arg(int(boundary));
            const QStringList fromEnds = m_reader->sayAll(node, boundary, false);
            const QStringList byAfter = m_reader->sayAll(node, boundary, true);
            QVERIFY2(byAfter == fromEnds, qPrintable(kind + QStringLiteral(": ") + fromEnds.join(QLatin1Char('|')) + QStringLiteral(" after: ")
                                                     + byAfter.join(QLatin1Char('|'))));
            QVERIFY2(fromEnds.join(QString()) == text, qPrintable(kind + QStringLiteral(": ") + fromEnds.join(QLatin1Char('|'))));
            // A line is a line as the box shows it, wrapped or not: every
            // line break ends one, and none is inside one.
            if (boundary == testsupport::lineStart) {
                for (const QString &line : fromEnds)
                    QVERIFY2(!line.chopped(1).contains(QLatin1Char('\n')), qPrintable(QStringLiteral("two lines in one: ") + line));
                QVERIFY(fromEnds.size() > text.count(QLatin1Char('\n')));
            }
            for (const QString &item : fromEnds) {
                QVERIFY2(!item.isEmpty(), qPrintable(kind));
                // Nothing but space after a line break: no item reaches
                // into the next line.
                const qsizetype lineBreak = item.indexOf(QLatin1Char('\n'));
                const bool across = lineBreak >= 0 && boundary != testsupport::lineEnd && boundary != testsupport::sentenceEnd
                                    && boundary != testsupport::wordEnd && !item.mid(lineBreak).trimmed().isEmpty();
                QVERIFY2(!across, qPrintable(kind + QStringLiteral(" across a line: ") + item));
                if (boundary == testsupport::wordStart) QVERIFY2(!item.front().isSpace(), qPrintable(QStringLiteral("a space before ") + item));
            }
        }

        // Typed and deleted with the keyboard, then cleared whole.
        body->setPlainText(QStringLiteral("abc"));
        body->moveCursor(QTextCursor::End);
        qsizetype from = heardUpTo(node, QStringLiteral("insert 0+3 \"abc\""));
        press(body, Qt::Key_Backspace);
        press(body, Qt::Key_Backspace);
        QCOMPARE(body->toPlainText(), QStringLiteral("a"));
        hearChanges(node, from, {QStringLiteral("delete 2+1 \"c\""), QStringLiteral("delete 1+1 \"b\"")});
        body->setPlainText(text);
        body->selectAll();
        from = heardUpTo(node, QStringLiteral("insert 0+%1 \"%2\"").arg(text.toUcs4().size()).arg(text));
        press(body, Qt::Key_Delete);
        QVERIFY(body->toPlainText().isEmpty());
        hearChanges(node, from, {QStringLiteral("delete 0+%1 \"%2\"").arg(text.toUcs4().size()).arg(text)});
    }

    // The Scripts page, a sheet of the settings: every node asked every
    // question with arguments that do not fit, its scroll bars the value's
    // setter as a method.
    void scriptsPage()
    {
        if (auto *open = shownChild<CreateTicketDialog>(m_app.get())) QVERIFY(m_window.closeToHome(open));
        auto *tools = m_window.openFromAccount<ToolsView>(QStringLiteral("settings"));
        QVERIFY(tools);
        auto *advanced = tools->findChild<ListItem *>(QStringLiteral("AdvancedConfigItem"));
        QVERIFY(advanced);
        advanced->activate();
        WatchedRow *scriptRow = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((scriptRow = shownChild<WatchedRow>(m_app.get())) && settled(), testsupport::kWaitLimitMs);
        for (WatchedRow *row : m_app->findChildren<WatchedRow *>(QStringLiteral("ScriptItem")))
            if (row->isVisible()) scriptRow = row;
        QCOMPARE(scriptRow->objectName(), QStringLiteral("ScriptItem"));
        ListItem *entry = scriptRow->item();
        QVERIFY(entry);
        entry->activate();
        QTRY_VERIFY_WITH_TIMEOUT(shownChild<ScriptsView>(m_app.get()) && settled(), testsupport::kWaitLimitMs);
        askEveryNode(QStringLiteral("Scripts page"), true);
    }
};

DOVRIN_TEST_MAIN(TestTextQuestionsSpeech)
#include "tst_text_questions_atspi.moc"

#pragma once
// A screen reader on the desktop's accessibility bus (at-spi2), for the
// `_atspi` tests: it asks the registry for the "showing" changes, as Orca
// does, and asks each shown node what it is.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "support/test_support.h"

namespace testsupport {

// Asks the registry for `events` as a screen reader does ("object:",
// "focus:", "object:state-changed:showing") and has each delivered to
// `slot` of `receiver` (a slot taking the QDBusMessage). False with `why`
// set when the bus refuses.
bool subscribe(QDBusConnection &bus, const QStringList &events, QObject *receiver, const char *slot, QString *why);

// What a node says it is ("notification") and its name, asked at once
// without blocking: the node lives in this process, whose loop must turn
// to answer, and may be gone a moment later.
struct NodeAnswers {
    QDBusPendingReply<QString> role;
    QDBusPendingReply<QDBusVariant> name;
};
NodeAnswers askRoleAndName(QDBusConnection &bus, const QString &service, const QString &path);

// The bridge tells listeners what they asked for once it has heard of
// them: a widget is shown and hidden until `heard` holds.
bool showUntilHeard(const std::function<bool()> &heard);

class BusListener : public QObject {
    Q_OBJECT
public:
    struct Shown {
        QString sender;
        QString path;
    };

    explicit BusListener(const QString &address);
    ~BusListener() override;

    bool start(QString *why);

    QList<Shown> shown;
    int changes = 0;

    // What the node says it is ("notification") and its name, asked as a
    // screen reader asks; empty when it does not answer.
    std::pair<QString, QString> describe(const Shown &node);

    // Waits until a node shown since `from` is a notification named text;
    // `heard` lists what was shown on the way.
    bool heardNotification(qsizetype from, const QString &text, QString *heard);

private Q_SLOTS:
    void stateChanged(const QDBusMessage &message);

private:
    QDBusConnection m_bus;
};

// A node of an application on the bus: its bus name and path.
struct BusNode {
    QString service;
    QString path;
};

// One question: its interface, method and arguments.
struct BusQuestion {
    QString iface;
    QString method;
    QVariantList args;

    QString describe() const;
};

// at-spi2's boundaries of the text questions.
enum AtspiBoundary : uint { charBoundary, wordStart, wordEnd, sentenceStart, sentenceEnd, lineStart, lineEnd };

// A screen reader asking the nodes of the bus questions. Every question is
// sent without blocking (the nodes live in this process, whose loop must
// turn to answer) and waited for with the loop turning; an answer that has
// not come within `limitMs` of its question certainly will not (a freeze, or
// a walk over a whole long text).
class BusReader {
public:
    static constexpr const char *kAccessible = "org.a11y.atspi.Accessible";
    static constexpr const char *kText = "org.a11y.atspi.Text";
    static constexpr const char *kProperties = "org.freedesktop.DBus.Properties";
    static constexpr const char *kNoNodePath = "/org/a11y/atspi/null";
    // What a single answer may take before it has certainly failed.
    static constexpr int kAnswerLimitMs = 1000;

    BusReader(const QString &address, const QString &connectionName, int limitMs = kAnswerLimitMs);
    ~BusReader();
    bool connected() const { return m_bus.isConnected(); }
    int limitMs() const { return m_limitMs; }

    QDBusPendingCall send(const BusNode &n, const QString &iface, const QString &method, const QVariantList &args = {});
    // Whether every call finished within `limitMs` (the reader's own by
    // default).
    bool finished(const QList<QDBusPendingCall> &calls, int limitMs = 0) const;
    QDBusMessage ask(const BusNode &n, const QString &iface, const QString &method, const QVariantList &args = {});
    // The questions asked a few at a time, each few within the limit; their
    // answers in order, an invalid message for one not answered.
    QList<QDBusMessage> askInTurn(const BusNode &n, const QList<BusQuestion> &questions);
    // No answer within the limit, or the node's application gone.
    static bool unanswered(const QDBusMessage &reply);
    // A property's value; invalid when the node does not answer.
    QVariant property(const BusNode &n, const QString &iface, const QString &name);

    // The nodes a reply lists, and the one it names (none for the null path).
    static QList<BusNode> references(const QDBusMessage &reply);
    static std::optional<BusNode> reference(const QDBusMessage &reply);

    // Every node of every application on the bus with the interfaces it
    // lists, found by walking the children a level at a time; empty when a
    // level went unanswered.
    struct Found {
        BusNode node;
        QStringList interfaces;
    };
    QList<Found> walk();
    // The first text node that says `text`.
    std::optional<BusNode> textNode(const QString &text);

    // What a screen reader reading all of a text by `boundary` hears: the
    // item at the start, then the one at each item's end (or, `byAfter`,
    // the one after each item), until the end of the text or an answer that
    // goes nowhere (then the list ends with "<stuck at N>").
    QStringList sayAll(const BusNode &n, AtspiBoundary boundary, bool byAfter);

private:
    QString m_name;
    QDBusConnection m_bus;
    int m_limitMs;
};

// The address of this test's private desktop's accessibility bus, once
// Qt's bridge has joined it. Empty with `skip` set where there is no such
// desktop, or with `failure` set where the bus does not answer.
QString accessibilityBusAddress(QString *skip, QString *failure);

// The listener on the bus of this test's private desktop (scripts/with-atspi.sh),
// once Qt's bridge tells it what is shown. Null with `skip` set where there
// is no such desktop, or with `failure` set where the bus does not answer.
std::unique_ptr<BusListener> listenOnAccessibilityBus(QString *skip, QString *failure);

} // namespace testsupport

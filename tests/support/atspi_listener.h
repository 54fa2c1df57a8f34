#pragma once
// A screen reader on the desktop's accessibility bus (at-spi2), for the
// `_atspi` tests: it asks the registry for the "showing" changes, as Orca
// does, and asks each shown node what it is.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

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

// The address of this test's private desktop's accessibility bus, once
// Qt's bridge has joined it. Empty with `skip` set where there is no such
// desktop, or with `failure` set where the bus does not answer.
QString accessibilityBusAddress(QString *skip, QString *failure);

// The listener on the bus of this test's private desktop (scripts/with-atspi.sh),
// once Qt's bridge tells it what is shown. Null with `skip` set where there
// is no such desktop, or with `failure` set where the bus does not answer.
std::unique_ptr<BusListener> listenOnAccessibilityBus(QString *skip, QString *failure);

} // namespace testsupport

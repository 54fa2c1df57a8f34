/*
 * Checks that core events reach the registered listeners decoded, in sending order and from the
 * event loop, never from within sendEvent. A RecordingListener turns each callback into a short
 * text such as "log:warning:dns", so the cases compare plain lists. A case registers listeners,
 * sends events and then has to run the event loop before it looks at what arrived. The listener's
 * onAny hook lets a case change or dispose the manager in the middle of a delivery.
 */
#include "core/core_event_manager.h"
#include "support/test_support.h"

// Named, not anonymous: the test class's lambdas capture these.
namespace core_event_manager_test {

// The manager is given plain pointers to these objects, so they have to stay alive while events
// are still delivered to them.
struct RecordingListener : CoreEventListener {
    QStringList seen;
    // Called after the entry has been stored, so an event whose delivery changes the manager is
    // still on record. Empty by default.
    std::function<void()> onAny;
    void record(const QString &what)
    {
        seen.append(what);
        if (onAny) onAny();
    }
    void onLog(const Log &log) override { record("log:" + enums::name(log.logLevel) + ":" + log.payload); }
    // A delay without a value shows as -99, which keeps it apart from -1, the value of a failed
    // measurement.
    void onDelay(const Delay &d) override { record("delay:" + d.name + ":" + QString::number(d.value.value_or(-99))); }
    void onRequest(const TrackerInfo &info) override { record("request:" + info.id); }
    void onLoaded(const QString &name) override { record("loaded:" + name); }
    void onCrash(const QString &message) override { record("crash:" + message); }
};

// A complete connection record that decodes as it stands; a row takes a key away to make it
// unreadable.
QJsonObject trackerJson()
{
    return QJsonObject{{"id", "c1"},
                       {"start", "2024-05-01T08:09:10.000Z"},
                       {"metadata", QJsonObject{{"host", "example.org"}}},
                       {"chains", QJsonArray{"p1", "Auto"}},
                       {"rule", "MATCH"},
                       {"rulePayload", ""}};
}

} // namespace core_event_manager_test
using namespace core_event_manager_test;

class TestCoreEventManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesEachKind_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QString>("expected"); // "" when no listener is called
        QTest::newRow("log") << int(CoreEventType::log)
                             << QJsonValue(QJsonObject{{"LogLevel", "warning"}, {"Payload", "dns"}}) << "log:warning:dns";
        // Missing keys have defaults, level info and an empty payload. An unknown level in the
        // next row is different: it drops the whole event.
        QTest::newRow("log without keys is an empty info line") << int(CoreEventType::log) << QJsonValue(QJsonObject{})
                                                                << "log:info:";
        QTest::newRow("log of unknown level") << int(CoreEventType::log)
                                              << QJsonValue(QJsonObject{{"LogLevel", "loud"}}) << "";
        QTest::newRow("delay") << int(CoreEventType::delay)
                               << QJsonValue(QJsonObject{{"name", "p1"}, {"url", "u"}, {"value", 42}}) << "delay:p1:42";
        QTest::newRow("request") << int(CoreEventType::request) << QJsonValue(trackerJson()) << "request:c1";
        QJsonObject noId = trackerJson();
        noId.remove("id");
        QTest::newRow("request without id") << int(CoreEventType::request) << QJsonValue(noId) << "";
        QTest::newRow("loaded") << int(CoreEventType::loaded) << QJsonValue("provider") << "loaded:provider";
        // The number is not turned into the text "3"; data of the wrong type drops the event.
        QTest::newRow("loaded that is not text") << int(CoreEventType::loaded) << QJsonValue(3) << "";
        QTest::newRow("crash") << int(CoreEventType::crash) << QJsonValue("socket done") << "crash:socket done";
    }
    void decodesEachKind()
    {
        QFETCH(int, type);
        QFETCH(QJsonValue, data);
        QFETCH(QString, expected);
        CoreEventManager manager;
        RecordingListener listener;
        manager.addListener(&listener);
        manager.sendEvent(CoreEvent{CoreEventType(type), data});
        QVERIFY(listener.seen.isEmpty()); // never synchronously
        QCoreApplication::processEvents();
        // An empty expectation means an empty list. A list holding one empty text would demand a
        // callback.
        QCOMPARE(listener.seen, expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    void eventsArriveInOrderAndFailuresStayLocal()
    {
        CoreEventManager manager;
        RecordingListener a, b;
        manager.addListener(&a);
        manager.addListener(&b);
        manager.sendEvent(CoreEvent{CoreEventType::loaded, "one"});
        // Sent between two good events to show that dropping it neither stops nor reorders the
        // ones around it.
        manager.sendEvent(CoreEvent{CoreEventType::loaded, 1}); // bad shape
        manager.sendEvent(CoreEvent{CoreEventType::loaded, "two"});
        QTRY_COMPARE(a.seen.size(), 2);
        QCOMPARE(a.seen, (QStringList{"loaded:one", "loaded:two"}));
        QCOMPARE(b.seen, a.seen);
    }

    void listenersChangedDuringDispatchDoNotChangeWhoReceives()
    {
        CoreEventManager manager;
        RecordingListener first, second, late;
        // Runs while "x" is being delivered and before second has had its turn. The receivers are
        // settled when delivery begins, so second still gets the event and late does not.
        first.onAny = [&] {
            manager.removeListener(&second);
            manager.addListener(&late);
        };
        manager.addListener(&first);
        manager.addListener(&second);
        manager.sendEvent(CoreEvent{CoreEventType::crash, "x"});
        QCoreApplication::processEvents();
        QCOMPARE(second.seen, QStringList{"crash:x"});
        QVERIFY(late.seen.isEmpty());
    }

    void sameListenerTwiceIsCalledTwiceAndRemovedOnce()
    {
        CoreEventManager manager;
        RecordingListener l;
        manager.addListener(&l);
        manager.addListener(&l);
        manager.sendEvent(CoreEvent{CoreEventType::loaded, "p"});
        QCoreApplication::processEvents();
        QCOMPARE(l.seen.size(), 2);
        manager.removeListener(&l);
        manager.sendEvent(CoreEvent{CoreEventType::loaded, "p"});
        QCoreApplication::processEvents();
        // Removal takes away one of the two registrations: two calls for the first event and one
        // for the second make three.
        QCOMPARE(l.seen.size(), 3);
    }

    void disposeDropsEventsOnTheirWay()
    {
        CoreEventManager manager;
        RecordingListener l, stopper;
        // Disposing takes effect within the current delivery, unlike removing a listener: l, next
        // in line for "a", gets nothing, and "b", already sent, is dropped.
        stopper.onAny = [&] { manager.dispose(); };
        manager.addListener(&stopper);
        manager.addListener(&l);
        manager.sendEvent(CoreEvent{CoreEventType::loaded, "a"});
        manager.sendEvent(CoreEvent{CoreEventType::loaded, "b"});
        QCoreApplication::processEvents();
        // A second turn gives an event that was queued again the chance to show up.
        QCoreApplication::processEvents();
        QCOMPARE(stopper.seen, QStringList{"loaded:a"});
        QVERIFY(l.seen.isEmpty());
        // After dispose, adding a listener and sending are still allowed but have no effect.
        manager.addListener(&l);
        manager.sendEvent(CoreEvent{CoreEventType::loaded, "c"});
        QCoreApplication::processEvents();
        QVERIFY(l.seen.isEmpty());
    }
};

DOVRIN_TEST_CORE_MAIN(TestCoreEventManager)
#include "tst_core_event_manager.moc"

/*
 * Drives a WindowExtManager along the two ways an ending can reach its listeners: a method call by
 * name, and a real signal raised in the test process. The listeners write to a log owned by the
 * test case, so the order and number of deliveries can be read back from it. The signal cases save
 * the process-wide disposition first, set the one they need before connectPlatform(), and put the
 * saved one back at the end, because the cases share one process.
 */
#include <csignal>

#include "plugins/window_ext.h"
#include "support/test_support.h"

using namespace plugins;

namespace {

// Borrows the log, which must outlive the listener; the cases therefore declare the log first.
class RecordingListener : public WindowExtListener {
public:
    RecordingListener(QStringList *log, QString name) : m_log(log), m_name(std::move(name)) {}
    void onShouldTerminate() override { *m_log << m_name; }

private:
    QStringList *m_log;
    QString m_name;
};

// Leaves the manager while being told to terminate.
class LeavingListener : public WindowExtListener {
public:
    LeavingListener(WindowExtManager *manager, QStringList *log) : m_manager(manager), m_log(log) {}
    void onShouldTerminate() override
    {
        *m_log << "leaving";
        m_manager->removeListener(this);
    }

private:
    WindowExtManager *m_manager;
    QStringList *m_log;
};

} // namespace

class TestWindowExt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shouldTerminateReachesEveryListenerOnceInOrder()
    {
        WindowExtManager manager;
        QStringList log;
        RecordingListener a(&log, "a"), b(&log, "b"), c(&log, "c");
        WindowExtListener silent;  // the default does nothing
        manager.addListener(&a);
        manager.addListener(&b);
        manager.addListener(&silent);
        manager.addListener(&c);
        // Removal comes before delivery, so "b" must be absent while "a" and "c" keep the order in
        // which they were added.
        manager.removeListener(&b);
        // An empty result means the call went well; an error comes back as text.
        QCOMPARE(manager.handleMethodCall("shouldTerminate"), QString());
        QCOMPARE(log, (QStringList{"a", "c"}));
    }

    void otherMethodsChangeNothing_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("taskbarCreated") << "taskbarCreated";
        QTest::newRow("unknown") << "somethingElse";
        // Names are compared exactly: a capital S makes this an unknown method, which is ignored
        // without an error.
        QTest::newRow("case matters") << "ShouldTerminate";
    }
    void otherMethodsChangeNothing()
    {
        QFETCH(QString, method);
        WindowExtManager manager;
        QStringList log;
        RecordingListener a(&log, "a");
        manager.addListener(&a);
        QCOMPARE(manager.handleMethodCall(method), QString());
        QVERIFY(log.isEmpty());
    }

    void listChangedDuringDeliveryStopsWithAnError()
    {
        WindowExtManager manager;
        QStringList log;
        LeavingListener leaving(&manager, &log);
        RecordingListener after(&log, "after");
        manager.addListener(&leaving);
        manager.addListener(&after);
        // The first listener removes itself during delivery. The manager must report that and
        // stop, so "after" is never told although it is still registered.
        QVERIFY(!manager.handleMethodCall("shouldTerminate").isEmpty());
        QCOMPARE(log, QStringList{"leaving"});
    }

    // A service manager's stop, Ctrl+C, a closed terminal, Ctrl+\: each
    // becomes one orderly exit, and the handler goes when the platform side
    // is disconnected.
    void endingSignalsBecomeShouldTerminate_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("TERM") << int(SIGTERM);
        QTest::newRow("INT") << int(SIGINT);
        QTest::newRow("HUP") << int(SIGHUP);
        QTest::newRow("QUIT") << int(SIGQUIT);
    }
    void endingSignalsBecomeShouldTerminate()
    {
        QFETCH(int, signal);
        // As a program meets it when nothing ignores it.
        struct sigaction before {};
        ::sigaction(signal, nullptr, &before);
        // Set before connectPlatform(), since a signal found ignored at that point would stay
        // ignored and the case would wait in vain.
        std::signal(signal, SIG_DFL);
        WindowExtManager manager;
        QStringList log;
        RecordingListener a(&log, "a");
        manager.addListener(&a);
        manager.connectPlatform();
        manager.connectPlatform();  // twice is harmless
        // With the default action the process would end here. The log is awaited rather than read
        // at once, as delivery may need the event loop to turn.
        QCOMPARE(::raise(signal), 0);
        QTRY_COMPARE(log, QStringList{"a"});
        // The handler must still be in place after its first signal, so the log grows to two
        // entries.
        QCOMPARE(::raise(signal), 0);
        QTRY_COMPARE(log, (QStringList{"a", "a"}));
        manager.disconnectPlatform();
        struct sigaction after {};
        ::sigaction(signal, nullptr, &after);
        // Disconnecting has to give back the default action found when connecting, or the signal
        // would no longer end the process.
        QVERIFY(after.sa_handler == SIG_DFL);
        ::sigaction(signal, &before, nullptr);
    }

    // Started with a signal ignored (nohup, a background job of a script):
    // it is not meant for the application and stays ignored.
    void anIgnoredSignalStaysIgnored()
    {
        struct sigaction before {};
        ::sigaction(SIGHUP, nullptr, &before);
        std::signal(SIGHUP, SIG_IGN);
        WindowExtManager manager;
        QStringList log;
        RecordingListener a(&log, "a");
        manager.addListener(&a);
        manager.connectPlatform();
        struct sigaction during {};
        ::sigaction(SIGHUP, nullptr, &during);
        // Checked while connected: taking the signal over here would make a program started under
        // nohup end when its terminal closes.
        QVERIFY(during.sa_handler == SIG_IGN);
        QCOMPARE(::raise(SIGHUP), 0);
        manager.disconnectPlatform();
        ::sigaction(SIGHUP, &before, nullptr);
    }
};

DOVRIN_TEST_CORE_MAIN(TestWindowExt)
#include "tst_window_ext.moc"

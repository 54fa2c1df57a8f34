// The chat's web module loaded on first use, as the application does it:
// the application object is built without the shared GL context the web
// engine needs (it costs every start a GL driver load), so the first chat
// must bring one in before the engine starts.

#include <QApplication>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "common/on_demand.h"
#include "support/test_support.h"
#include "widgets/chat_surface.h"

class TestChatModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstChatLoadsTheEngineIntoARunningWindow()
    {
        QVERIFY(!QOpenGLContext::globalShareContext());
        QVERIFY(!ondemand::isLoaded(QStringLiteral("web")));

        // Already on screen, drawn without GL, as the main window is.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        ChatSurface::Options options;
        options.address = QUrl(QStringLiteral("about:blank"));
        QString error;
        ChatSurface *surface = createChatSurface(options, &error);
        QVERIFY2(surface, qPrintable(error));
        QVERIFY(ondemand::isLoaded(QStringLiteral("web")));
        QVERIFY(QOpenGLContext::globalShareContext());
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));

        QSignalSpy shown(surface, &ChatSurface::shown);
        QSignalSpy failed(surface, &ChatSurface::failed);
        layout->addWidget(surface);
        surface->load();
        QVERIFY(shown.wait(30000));
        QCOMPARE(failed.count(), 0);

        // A second chat reuses what the first one set up.
        QOpenGLContext *shared = QOpenGLContext::globalShareContext();
        delete surface;
        std::unique_ptr<ChatSurface> second(createChatSurface(options));
        QVERIFY(second);
        QCOMPARE(QOpenGLContext::globalShareContext(), shared);
    }
};

int main(int argc, char *argv[])
{
    testsupport::prepareEnvironment();
    QApplication app(argc, argv);
    TestChatModule tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_chat_module.moc"

// The chat's web module loaded on first use, as the application does it:
// the application object is built without the shared GL context the web
// engine needs (it costs every start a GL driver load), so the first chat
// must bring one in before the engine starts.

#include <QApplication>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "common/on_demand.h"
#include "support/test_support.h"
#include "widgets/chat_surface.h"

// Counts the paints of the view the engine draws into.
class PaintsOfEngineView : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->inherits("QQuickWidget")) ++count;
        return false;
    }
};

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

        // The chat joins the window as it is: a window made again (the
        // toolkit does that for a child drawn through GL) vanishes from
        // the screen for a moment.
        const WId native = window.winId();
        QWindow *const handle = window.windowHandle();
        PaintsOfEngineView paints;
        qApp->installEventFilter(&paints);
        QSignalSpy shown(surface, &ChatSurface::shown);
        QSignalSpy failed(surface, &ChatSurface::failed);
        layout->addWidget(surface);
        surface->load();
        QVERIFY(shown.wait(30000));
        QCOMPARE(failed.count(), 0);
        // It would be made again when the engine's view first paints.
        QTRY_VERIFY(paints.count > 0);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The old handle is gone when it was: compare without reading it.
        QVERIFY(window.windowHandle() == handle);
        QCOMPARE(window.winId(), native);
        QCOMPARE(window.windowHandle()->surfaceType(), QSurface::RasterSurface);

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

/*
 * Runs the window, tray and file dialog adapters on real Qt widgets instead of fakes. The window
 * cases put a Window service on a QtWindowControl and read the outcome off the QWidget itself; the
 * tray case feeds TrayInput values to a Tray and inspects the resulting menu, icon and clipboard.
 * The dialog cases start a coroutine task, drive the visible QFileDialog from outside, and only
 * then wait for the task. Locals are declared in the order widget, control, service, so that each
 * is destroyed before the one it points to.
 */
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "common/tray.h"
#include "common/window.h"
#include "support/test_support.h"
#include "widgets/platform/qt_file_dialogs.h"
#include "widgets/platform/qt_tray_control.h"
#include "widgets/platform/qt_window_control.h"

using namespace platform;

namespace {

// Finishes without suspending, so a service that awaits it can go on at once. It has to be a
// coroutine because the callback's result is a task, not a plain bool.
QCoro::Task<bool> granted()
{
    co_return true;
}

// Matches on the object name and on visibility, so a hidden leftover with the same name is passed
// over. Gives null when nothing matches or the match is no QFileDialog; callers check that before
// using the pointer.
QFileDialog *findDialog(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible()) return qobject_cast<QFileDialog *>(widget);
    return nullptr;
}

// A started state with TUN on. The other fields keep their defaults, which is why the tray case
// expects the system proxy and auto launch rows unticked.
TrayInput running(int port)
{
    TrayInput s;
    s.isStart = true;
    s.tunEnable = true;
    s.port = port;
    return s;
}

} // namespace

// The platform services on real widgets.
class TestDesktopPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowIsFramelessSizedAndKeptOpen()
    {
        QWidget window;
        QtWindowControl control(&window);
        // The exit callback fails the test if it runs: closing the window below must end in a
        // signal, not in leaving the application.
        Window service(&control, nullptr, {granted, [](int) { QFAIL("must not exit"); }});
        // The order is width, height, top, left. Top 40 and left 30 therefore come back as
        // QPoint(30, 40) below.
        QCoro::waitFor(service.init({640, 480, 40, 30}));
        QVERIFY(!window.isVisible());  // shown later by the controller
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(window.minimumSize(), QSize(380, 400));
        QCOMPARE(window.size(), QSize(640, 480));
        QCOMPARE(window.pos(), QPoint(30, 40));

        QCoro::waitFor(service.show());
        QVERIFY(window.isVisible());
        QSignalSpy closeRequests(&control, &WindowControl::closeRequested);
        // QWidget::close() returns false when the close event is ignored, so the window stays up
        // and the request arrives once as a signal.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(closeRequests.size(), 1);

        QCoro::waitFor(service.hide());
        QVERIFY(!window.isVisible());
        QVERIFY(control.skipsTaskbar());
    }

    void tooSmallSavedSizeStillRespectsTheMinimum()
    {
        QWidget window;
        QtWindowControl control(&window);
        Window service(&control, nullptr, {granted, {}});
        // Both sides are under the 380 x 400 minimum, so both are raised to it.
        QCoro::waitFor(service.init({200, 100, std::nullopt, std::nullopt}));
        QCOMPARE(window.size(), QSize(380, 400));
    }

    void nothingSavedCentresWithTheFinalSize()
    {
        QWidget window;
        // Centring with this old size would show: the later growth to 400 x 420 would push the
        // centre 150 to the right and 160 down.
        window.resize(100, 100);  // whatever size it had before
        QtWindowControl control(&window);
        Window service(&control, nullptr, {granted, {}});
        QCoro::waitFor(service.init({400, 420, std::nullopt, std::nullopt}));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(window.geometry().center(), area.center());
    }

    // A size saved on a larger screen: the window opens inside the
    // display's free area, centred or where it was, with every edge (the
    // title bar's buttons) in reach.
    void savedSizeLargerThanTheScreenIsFitted_data()
    {
        QTest::addColumn<bool>("positionSaved");
        QTest::newRow("centred") << false;
        QTest::newRow("saved near the right edge") << true;
    }
    void savedSizeLargerThanTheScreenIsFitted()
    {
        QFETCH(bool, positionSaved);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        QtWindowControl control(&window);
        Window service(&control, nullptr, {granted, {}});
        // On a free area of 800 x 800 at the origin this saves 1220 x 1000 at left 700, top 20.
        // The size is cut to 800 x 800, and then only the area's own corner keeps every edge
        // inside, so the saved position has to give way too.
        const WindowGeometry saved{area.width() + 420, area.height() + 200,
                                   positionSaved ? std::optional(area.y() + 20) : std::nullopt,
                                   positionSaved ? std::optional(area.x() + area.width() - 100) : std::nullopt};
        QCoro::waitFor(service.init(saved));
        // The minimum wins over a smaller screen, so the containment check after this needs a free
        // area of at least 380 x 400.
        QCOMPARE(window.size(), area.size().expandedTo(Window::minimumSize));
        QVERIFY2(area.contains(window.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                  .arg(window.x()).arg(window.y())
                                                                  .arg(window.width()).arg(window.height())));
        // Fitting to the screen must not lower the minimum that later resizing obeys.
        QCOMPARE(window.minimumSize(), Window::minimumSize);
    }

    void windowEventsAreReported()
    {
        QWidget window;
        QtWindowControl control(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The spies are made once the window is exposed, so moves and resizes from the first
        // showing are not counted.
        QSignalSpy moved(&control, &WindowControl::moved);
        QSignalSpy resized(&control, &WindowControl::resized);
        QSignalSpy minimized(&control, &WindowControl::minimized);
        QSignalSpy restored(&control, &WindowControl::restored);
        window.move(window.pos() + QPoint(10, 10));
        window.resize(window.size() + QSize(10, 10));
        // The platform may report geometry changes late, so these two are polled. The state
        // changes below are expected by the time setWindowState() returns, with exact counts.
        QTRY_VERIFY(!moved.isEmpty());
        QTRY_VERIFY(!resized.isEmpty());
        window.setWindowState(Qt::WindowMinimized);
        QCOMPARE(minimized.size(), 1);
        window.setWindowState(Qt::WindowNoState);
        QCOMPARE(restored.size(), 1);
        control.stopFrames();
        QVERIFY(!window.updatesEnabled());
        control.startFrames();
        QVERIFY(window.updatesEnabled());
    }

    void trayMenuRowsAndCopyLine()
    {
        QtTrayControl control;
        // The platform's tray waits for the session bus: not before the first icon.
        QVERIFY(!control.icon());
        Tray tray(&control, {});
        QSignalSpy clicks(&control, &TrayControl::menuItemClicked);
        QCoro::waitFor(tray.update(running(7892)));
        QStringList rows;
        // Flattens the menu to strings so that one comparison covers order, text, separators and
        // ticks. Rows that cannot be ticked get no suffix.
        for (QAction *action : control.menu()->actions()) {
            if (action->isSeparator()) rows << "---";
            else rows << action->text() + (action->isCheckable() ? (action->isChecked() ? " [x]" : " [ ]") : "");
        }
        QCOMPARE(rows, (QStringList{"Show", "TUN [x]", "System proxy [ ]", "---", "Auto launch [ ]",
                                    "Copying environment variables", "---", "Exit"}));
        QCOMPARE(control.iconAssetPath(), QStringLiteral("assets/images/icon_green.png"));
        QVERIFY(!control.icon()->icon().isNull());

        // Emptied first, so that text left from earlier cannot satisfy the check.
        QGuiApplication::clipboard()->clear();
        for (QAction *action : control.menu()->actions())
            if (action->objectName() == "copyEnvVar") action->trigger();
        // The port is the one given to running(), so the line is built from the current state.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("export all_proxy=http://127.0.0.1:7892"));
        QCOMPARE(clicks.size(), 1);

        // A new state replaces the whole menu and the icon.
        QCoro::waitFor(tray.update(TrayInput{}));
        // Separators count as actions: the running menu had eight entries, the stopped one has
        // five.
        QCOMPARE(control.menu()->actions().size(), 5);
        QCOMPARE(control.iconAssetPath(), QStringLiteral("assets/images/icon.png"));
    }

    void everyIconIsShipped_data()
    {
        QTest::addColumn<int>("color");
        // The colour travels through the data table as an int and is cast back in the test.
        for (const auto color : enums::values<TrayIconColor>()) QTest::newRow(qPrintable(enums::name(color))) << int(color);
    }
    void everyIconIsShipped()
    {
        QFETCH(int, color);
        // The ":/" prefix reads from the resources built into the program, not from disk. A
        // missing or undecodable picture gives a null image.
        const QImage image(QStringLiteral(":/") + trayIconPath(TrayIconColor(color)));
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 64);
    }

    void openDialogIsNonModalAndStartsInTheGivenFolder()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("a.yaml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QtFileDialogs dialogs;
        // The task is kept, not awaited: it runs up to the open dialog and then needs someone to
        // answer it. Waiting here would block, since the accept comes further down.
        auto task = dialogs.openFile(dir.path());
        QFileDialog *dialog = findDialog("pickerOpenDialog");
        QVERIFY(dialog);
        QVERIFY(!dialog->isModal());
        // Canonical paths on both sides, because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        dialog->selectFile(file.fileName());
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
        const auto chosen = QCoro::waitFor(task);
        QVERIFY(chosen);
        QCOMPARE(QFileInfo(*chosen).canonicalFilePath(), QFileInfo(file.fileName()).canonicalFilePath());
    }

    // The save dialog opens in a folder that exists, with the bare file name
    // to edit (a missing Downloads folder once left "Downloads/..." there);
    // cancelling gives none.
    void saveDialogStartsInAnExistingFolder_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("folder exists") << true;
        QTest::newRow("folder missing") << false;
    }
    void saveDialogStartsInAnExistingFolder()
    {
        QFETCH(bool, folderExists);
        QTemporaryDir dir;
        // "Downloads" is never created inside the temporary folder, so the second row starts from
        // a path that does not exist and must fall back to the home folder.
        const QString start = folderExists ? dir.path() : dir.filePath("Downloads");
        const QString expected = folderExists ? dir.path() : QDir::homePath();
        QtFileDialogs dialogs;
        auto task = dialogs.saveFile(start, "DovrinVPN.log");
        QFileDialog *dialog = findDialog("pickerSaveDialog");
        QVERIFY(dialog);
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(expected).canonicalPath());
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).absolutePath(), QDir(expected).absolutePath());
        QVERIFY(dialog->selectedFiles().value(0).endsWith("/DovrinVPN.log"));
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        // The name field is looked up by its object name inside Qt's own dialog; where there is
        // none, this one check is left out.
        if (name) QCOMPARE(name->text(), QStringLiteral("DovrinVPN.log"));
        dialog->reject();
        QVERIFY(!QCoro::waitFor(task));
    }

    // Under Xvfb (QT_QPA_PLATFORM=xcb) this saves what the desktop shows of
    // the bare window: no system title bar, just the application's area.
    // Only on request: it is a picture to look at, not a check.
    void screenshotOfTheBareWindow()
    {
        const QString dir = qEnvironmentVariable("DOVRIN_SHOT_DIR");
        if (dir.isEmpty()) QSKIP("DOVRIN_SHOT_DIR not set");
        QWidget window;
        window.setStyleSheet("background: #f4f6f8;");
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QLabel("  DovrinVPN", &window);
        bar->setFixedHeight(40);
        bar->setStyleSheet("background: #1e7be0; color: white; font-weight: bold;");
        layout->addWidget(bar);
        layout->addStretch();
        QtWindowControl control(&window);
        Window service(&control, nullptr, {granted, {}});
        QCoro::waitFor(service.init({}));
        QCoro::waitFor(service.show());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Exposed means only that the window may paint. The pause gives the display time to show
        // it before the picture is taken.
        QTest::qWait(200);
        QDir().mkpath(dir);
        const QString target = QDir(dir).filePath("bare-window-" + QGuiApplication::platformName() + ".png");
        // Window id 0 grabs the whole screen, so a title bar added by the system would be seen.
        // grab() renders just the widget and cannot show one.
        const QPixmap shot = QGuiApplication::platformName() == "xcb" ? window.screen()->grabWindow(0) : window.grab();
        QVERIFY(shot.save(target));
    }
};

DOVRIN_TEST_MAIN(TestDesktopPlatform)
#include "tst_desktop_platform.moc"

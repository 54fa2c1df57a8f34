// A preference store that cannot be read at start: the question about it
// (whose answer ends the run) comes first, under no update dialog, and shows
// its whole text and the path it names, wrapped, at every window width.
// A class of its own: the process-wide store is opened, broken, once.
#include <QAbstractButton>
#include <QClipboard>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QVBoxLayout>

#include "common/app_path.h"
#include "common/preferences.h"
#include "common/timer_source.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "core/core_test_helpers.h"
#include "l10n/app_localizations.h"
#include "providers/store.h"
#include "state.h"
#include "support/test_support.h"
#include "widgets/cards.h"
#include "widgets/message_dialog.h"
#include "widgets/overlay.h"

namespace tst_unreadable_store {

// The lines of a label's text as it lays them out at its width, each with
// the width it needs.
QList<qreal> lineWidths(const QLabel *label)
{
    QString text = label->text();
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<qreal> widths;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        widths << line.naturalTextWidth();
    }
    layout.endLayout();
    return widths;
}

} // namespace tst_unreadable_store

using namespace tst_unreadable_store;

class TestUnreadableStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    QString asidePath() const
    {
        return m_home.filePath(QStringLiteral("shared_preferences.json.corrupt-20240521-093015"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        appPath().setHomeDirOverride(m_home.path());
        QFile store(appPath().sharedPreferencesPath());
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write("{\"config\": ");
        store.close();
        QVERIFY(!preferences().isInit());
    }

    // The release check answers at once; still only the question shows,
    // and the run ends with it.
    void questionComesBeforeAnyUpdate()
    {
        BridgeSandbox box;
        ManualTimeScope time;
        globalState().setConfig(Config{});
        globalState().setAppState(AppState{});
        store::Store::instance().flush();
        CoreService service;
        CoreController core(service);
        QStringList shown;
        QList<int> exits;
        AppController::Services s;
        s.text = [](QString key, QStringList arguments) { return AppLocalizations::lookup(key, arguments); };
        s.checkForUpdate = []() -> QCoro::Task<std::optional<UpdateRelease>> {
            UpdateRelease release;
            release.version = QStringLiteral("9.9.9");
            co_return release;
        };
        s.showUpdateDialog = [&shown](QString, QString, QString version) -> QCoro::Task<std::optional<bool>> {
            shown << QStringLiteral("update ") + version;
            co_return false;
        };
        s.showMessage = [&shown](QString, QString message) -> QCoro::Task<std::optional<bool>> {
            shown << message.section(QLatin1Char('\n'), 0, 0);
            co_return false;
        };
        s.stopSystemProxy = []() -> QCoro::Task<bool> { co_return true; };
        s.exitProcess = [&exits](int code) { exits << code; };
        AppController controller(core, s);
        QCoro::waitFor(controller.init());
        QCOMPARE(shown, QStringList{appLocalizations().cacheCorrupt()});
        QCOMPARE(exits, QList<int>{0});
    }

    // The question names the place the file goes; however long that path,
    // every line stands inside the dialog, at a wide and a narrow window.
    void questionShowsItsWholeText_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1280;
        QTest::newRow("narrow") << 380;
    }
    void questionShowsItsWholeText()
    {
        QFETCH(int, width);
        ManualTimeScope time;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(width, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString path = QStringLiteral("/home/someone-with-a-long-name/.local/share/DovrinVPN/") +
                             QFileInfo(asidePath()).fileName();
        const QString question = appLocalizations().cacheCorrupt() + QStringLiteral("\n\n") + path;
        showMessageDialog(&window, appLocalizations().tip(), question);
        OverlayRoute *route = nullptr;
        QTRY_VERIFY((route = OverlayHost::of(&window)->topRoute()) != nullptr && route->content());
        time.source.advance(1000);
        QCoreApplication::processEvents();
        auto *dialog = qobject_cast<CommonDialog *>(route->content());
        QVERIFY(dialog);
        QLabel *label = nullptr;
        for (QLabel *l : dialog->findChildren<QLabel *>())
            if (l->accessibleName() == question || l->text() == question) label = l;
        QVERIFY(label);
        // Inside the box the dialog scrolls in, never wider than it.
        auto *box = dialog->findChild<QScrollArea *>();
        QVERIFY(box);
        QTRY_VERIFY(label->width() <= box->viewport()->width());
        for (const qreal needed : lineWidths(label))
            QVERIFY2(needed <= label->contentsRect().width() + 0.5,
                     qPrintable(QStringLiteral("a line needs %1 of %2").arg(needed).arg(label->contentsRect().width())));
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        testsupport::keepShot(window, QStringLiteral("unreadable-store-question-%1").arg(width));
        // Read and copied as written: the breaks are for the eye alone.
        QCOMPARE(QString(label->text()).remove(QChar(0x200B)), question);
        QCOMPARE(label->accessibleName(), question);
        label->setSelection(0, int(label->text().size()));
        label->setFocus();
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), question);
        route->close();
        testsupport::turnLoop();
    }
};

DOVRIN_TEST_MAIN(TestUnreadableStore)
#include "tst_unreadable_store.moc"

#include "support/test_support.h"

#include <QAbstractButton>

#include "common/completer.h"
#include "l10n/app_localizations.h"
#include "widgets/buttons.h"
#include "widgets/refresh_action.h"

// A title bar's refresh action shows its spinner until the reload ends, and
// one that outlives the page it reloads leaves the gone page alone.
class TestRefreshAction : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }

    void reloadsOnlyWhileThePageLives()
    {
        auto *page = new QObject;
        int reloads = 0;
        Completer<bool> done;
        RefreshAction action(RefreshAction::whileAlive(page, [&reloads, done]() -> QCoro::Task<> {
            ++reloads;
            Completer<bool> mine = done;
            co_await mine.wait();
        }));

        action.button()->click();
        QCOMPARE(reloads, 1);
        QVERIFY(action.isBusy());
        action.button()->click();
        QCOMPARE(reloads, 1);
        done.complete(true);
        QTRY_VERIFY(!action.isBusy());

        delete page;
        QSignalSpy pressed(&action, &RefreshAction::triggered);
        action.button()->click();
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(reloads, 1);
        QVERIFY(!action.isBusy());
    }
};

DOVRIN_TEST_MAIN(TestRefreshAction)
#include "tst_refresh_action.moc"

#include "support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>

#include "common/completer.h"
#include "l10n/app_localizations.h"
#include "widgets/buttons.h"
#include "widgets/refresh_action.h"

// A title bar's refresh action shows its spinner until the reload ends, and
// one that outlives the page it reloads leaves the gone page alone; a
// keyboard user who pressed it stays on it.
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

    // The pressed button gives way to the spinner: the focus goes with it
    // and comes back when the reload ends, not to the next control.
    void keyboardUserStaysOnTheAction()
    {
        Completer<bool> done;
        QWidget bar;
        auto *row = new QHBoxLayout(&bar);
        auto *action = new RefreshAction([done]() -> QCoro::Task<> {
            Completer<bool> mine = done;
            co_await mine.wait();
        });
        row->addWidget(action);
        row->addWidget(new QPushButton(QStringLiteral("next")));
        bar.show();
        QApplication::setActiveWindow(&bar);
        QVERIFY(QTest::qWaitForWindowActive(&bar));

        action->button()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(action->button(), Qt::Key_Space);
        QVERIFY(action->isBusy());
        QVERIFY(action->isAncestorOf(QApplication::focusWidget()));
        done.complete(true);
        QTRY_VERIFY(!action->isBusy());
        QCOMPARE(QApplication::focusWidget(), action->button());
    }
};

DOVRIN_TEST_MAIN(TestRefreshAction)
#include "tst_refresh_action.moc"

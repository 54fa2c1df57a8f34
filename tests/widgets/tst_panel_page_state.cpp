#include "support/test_support.h"
#include "support/accessibility_events.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "common/completer.h"
#include "l10n/app_localizations.h"
#include "widgets/buttons.h"
#include "widgets/panel_page_state.h"

using Phase = PanelPageState::Phase;
Q_DECLARE_METATYPE(PanelPageState::Phase)

namespace {

// A panel answer the test hands over when it wants.
struct PendingAnswer {
    Completer<Result<QStringList>> slot;
    int fetches = 0;
    PanelPageState::Fetch<QStringList> fetch()
    {
        return [this]() -> QCoro::Task<Result<QStringList>> {
            ++fetches;
            Completer<Result<QStringList>> mine = slot;
            const std::optional<Result<QStringList>> r = co_await mine.wait();
            co_return r.value_or(Result<QStringList>::error(QStringLiteral("none")));
        };
    }
};

} // namespace

// The shared states of a page that loads from the panel, and the rule that
// a late answer never reaches a page that closed or moved on.
class TestPanelPageState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }

    void answerDecidesTheState_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<Phase>("phase");
        QTest::newRow("rows") << true << QStringList{QStringLiteral("a")} << Phase::data;
        QTest::newRow("nothing to show") << true << QStringList{} << Phase::empty;
        QTest::newRow("panel failed") << false << QStringList{} << Phase::failed;
    }
    void answerDecidesTheState()
    {
        QFETCH(bool, ok);
        QFETCH(QStringList, items);
        QFETCH(Phase, phase);
        PendingAnswer answer;
        auto *list = new QLabel;
        PanelPageState page(list, QStringLiteral("No plans at the moment"));
        QStringList shown;
        page.load<QStringList>(answer.fetch(), [&](const QStringList &l) {
            shown = l;
            return !l.isEmpty();
        });
        QCOMPARE(page.phase(), Phase::loading);
        // Markup in a failure text stays text.
        const QString message = QStringLiteral("<b>订阅失败</b>: 请求失败，已重试3次");
        answer.slot.complete(ok ? Result<QStringList>::success(items) : Result<QStringList>::error(message));
        QTRY_COMPARE(page.phase(), phase);
        QCOMPARE(shown, items);
        if (phase == Phase::failed) {
            QCOMPARE(page.failureMessage(), message);
            for (QLabel *l : page.findChildren<QLabel *>())
                if (l->text() == message) QCOMPARE(l->textFormat(), Qt::PlainText);
        }
    }

    // A page that keeps its own flags: the spinner wins over a failure
    // (a reload is under way), a failure over the data.
    void flagsDecideTheState_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<Phase>("phase");
        QTest::newRow("reloading after a failure") << true << true << true << Phase::loading;
        QTest::newRow("failed") << false << true << true << Phase::failed;
        QTest::newRow("rows") << false << false << true << Phase::data;
        QTest::newRow("nothing to show") << false << false << false << Phase::empty;
    }
    void flagsDecideTheState()
    {
        QFETCH(bool, loading);
        QFETCH(bool, failed);
        QFETCH(bool, hasData);
        QFETCH(Phase, phase);
        const QString why = QStringLiteral("维护中");
        PanelPageState fixed(new QLabel, QStringLiteral("empty"));
        fixed.showFor(loading, failed ? std::optional<QString>(why) : std::nullopt, hasData);
        QCOMPARE(fixed.phase(), phase);
        PanelPageState made(new QLabel, QStringLiteral("empty"));
        made.showFor(loading, failed ? std::function<QString()>([why] { return why; }) : nullptr, hasData);
        QCOMPARE(made.phase(), phase);
        if (phase == Phase::failed) {
            QCOMPARE(fixed.failureMessage(), why);
            QCOMPARE(made.failureMessage(), why);
        }
    }

    // A failure made of interface texts is made again in the new language;
    // the panel's words in it stay as they came.
    void madeFailureFollowsTheLanguage()
    {
        const auto failure = [] { return appLocalizations().loadingFailed() + QStringLiteral(": 维护中"); };
        PanelPageState page(new QLabel, QStringLiteral("empty"));
        page.showFor(false, failure, true);
        const QString english = page.failureMessage();
        QCOMPARE(english, failure());
        {
            const testsupport::ScopedLanguage language(QStringLiteral("ru"));
            QVERIFY(failure() != english);
            QCOMPARE(page.failureMessage(), failure());
        }
        QCOMPARE(page.failureMessage(), english);
        // A fixed text that follows replaces the made one for good.
        page.showFor(false, std::optional<QString>(english), true);
        const testsupport::ScopedLanguage language(QStringLiteral("ru"));
        QCOMPARE(page.failureMessage(), english);
    }

    void retryLoadsAgain()
    {
        auto first = std::make_shared<PendingAnswer>();
        PanelPageState page(new QLabel, QStringLiteral("empty"));
        int shows = 0;
        page.load<QStringList>(first->fetch(), [&](const QStringList &) { return ++shows > 0; });
        first->slot.complete(Result<QStringList>::error(QStringLiteral("offline")));
        QTRY_COMPARE(page.phase(), Phase::failed);
        page.show();
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&page);

        // The same fetch runs again; a fresh answer this time.
        first->slot = Completer<Result<QStringList>>();
        page.retryButton()->click();
        QCOMPARE(page.phase(), Phase::loading);
        QCOMPARE(first->fetches, 2);
        first->slot.complete(Result<QStringList>::success({QStringLiteral("x")}));
        QTRY_COMPARE(page.phase(), Phase::data);
        QCOMPARE(shows, 1);
    }

    // A reload with the focus in the page (the user acted there): the focus
    // goes to the spinner once and back once, to the same control or, when
    // the reload took it away, to the page's first; a screen reader is told
    // of nothing between (not the next Tab stop, not the nameless pages).
    void reloadMovesTheFocusOnce_data()
    {
        QTest::addColumn<bool>("controlStays");
        QTest::newRow("the control stays") << true;
        QTest::newRow("the reload takes it away") << false;
    }
    void reloadMovesTheFocusOnce()
    {
        QFETCH(bool, controlStays);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *data = new QWidget;
        auto *rows = new QVBoxLayout(data);
        auto *first = new MaterialButton(QStringLiteral("First"), MaterialButton::Kind::text);
        QPointer<MaterialButton> acted = new MaterialButton(QStringLiteral("Acted"), MaterialButton::Kind::text);
        rows->addWidget(first);
        rows->addWidget(acted);
        auto *page = new PanelPageState(data, QStringLiteral("empty"));
        column->addWidget(page);
        column->addWidget(new MaterialButton(QStringLiteral("After"), MaterialButton::Kind::text));
        page->showData();
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        acted->setFocus(Qt::TabFocusReason);

        testsupport::AccessibilityEvents told;
        const auto focuses = [&told] {
            QStringList out;
            for (const auto &e : told.events())
                if (e.type == QAccessible::Focus) out << e.name;
            told.clear();
            return out.join(QStringLiteral(" | "));
        };
        page->showLoading();
        QCOMPARE(focuses(), QStringLiteral("Loading..."));
        if (!controlStays) delete acted.data();
        page->showData();
        QCOMPARE(focuses(), controlStays ? QStringLiteral("Acted") : QStringLiteral("First"));
        QCOMPARE(QApplication::focusWidget(), controlStays ? static_cast<QWidget *>(acted.data()) : first);
    }

    // Open, close before the answer, the answer arrives: nothing happens
    // (under the sanitizers, nothing touches the freed page either).
    void answerAfterThePageClosedIsDropped()
    {
        PendingAnswer answer;
        bool shown = false;
        QPointer<PanelPageState> page = new PanelPageState(new QLabel, QStringLiteral("empty"));
        page->load<QStringList>(answer.fetch(), [&](const QStringList &) {
            shown = true;
            return true;
        });
        delete page.data();
        answer.slot.complete(Result<QStringList>::success({QStringLiteral("late")}));
        QCoreApplication::processEvents();
        QVERIFY(!shown);
    }

    void answerOfAnOlderRequestIsDropped()
    {
        PendingAnswer older;
        PendingAnswer newer;
        PanelPageState page(new QLabel, QStringLiteral("empty"));
        QStringList shown;
        const auto show = [&](const QStringList &l) {
            shown = l;
            return true;
        };
        page.load<QStringList>(older.fetch(), show);
        page.load<QStringList>(newer.fetch(), show);
        newer.slot.complete(Result<QStringList>::success({QStringLiteral("new")}));
        QTRY_COMPARE(page.phase(), Phase::data);
        older.slot.complete(Result<QStringList>::error(QStringLiteral("old failure")));
        QCoreApplication::processEvents();
        QCOMPARE(page.phase(), Phase::data);
        QCOMPARE(shown, QStringList{QStringLiteral("new")});
    }
};

DOVRIN_TEST_MAIN(TestPanelPageState)
#include "tst_panel_page_state.moc"

#include "support/test_support.h"

#include "widgets/app_bar_state.h"

// The page frame redraws its bar only for an unequal record, so equality
// decides when entering search shows.
class TestAppBarState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void equality()
    {
        const auto onSearch = AppBarSearchState::callback([](const QString &) {});
        const AppBarSearchState idle{onSearch, true, std::nullopt};
        QCOMPARE(idle, (AppBarSearchState{onSearch, true, std::nullopt}));
        // Entering search mode ("" in place of none) is a change.
        QVERIFY(idle != idle.withQuery(QString()));
        QVERIFY(idle != (AppBarSearchState{onSearch, false, std::nullopt}));
        // Another callback, even doing the same, is another record.
        QVERIFY(idle != (AppBarSearchState{AppBarSearchState::callback([](const QString &) {}), true, std::nullopt}));

        const AppBarState a{idle};
        const AppBarState b{AppBarSearchState{onSearch, true, std::nullopt}};
        QCOMPARE(a, b);
        QVERIFY(AppBarState{} != a);
        QCOMPARE(AppBarState{}, AppBarState{});
    }
};

DOVRIN_TEST_CORE_MAIN(TestAppBarState)
#include "tst_app_bar_state.moc"

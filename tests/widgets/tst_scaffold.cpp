#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "support/test_support.h"
#include "widgets/back_guards.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/overlay.h"
#include "widgets/scaffold.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QLineEdit>

class TestScaffold : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> m_window;
    QStringList m_searches;
    AppBarSearchState::OnSearch m_onSearch;

    CommonScaffold *frame(std::optional<AppBarSearchState> state, QList<QWidget *> actions = {})
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(700, 500);
        auto *l = new QVBoxLayout(m_window.get());
        CommonScaffold::Config c;
        c.title = l10n::fixedText(QStringLiteral("Logs"));
        c.actions = actions;
        c.searchState = state;
        auto *f = new CommonScaffold(new QLabel(QStringLiteral("body")), c);
        l->addWidget(f);
        m_window->show();
        QCoreApplication::processEvents();
        return f;
    }
    AppBarSearchState searching(std::optional<QString> query = std::nullopt, bool autoAdd = true)
    {
        return AppBarSearchState{m_onSearch, autoAdd, query};
    }

private Q_SLOTS:
    void init()
    {
        m_searches.clear();
        m_onSearch = AppBarSearchState::callback([this](const QString &t) { m_searches.append(t); });
        backblock::set(false);
    }
    void cleanup()
    {
        m_window.reset();
        QCoreApplication::processEvents();
    }

    // Steps: enter, type:<text>, clear, exit, back, same (rebuild with an
    // equal search state), changed (rebuild with another callback).
    void searchStateMachine_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<QStringList>("reported");
        QTest::addColumn<QString>("text");

        QTest::newRow("enter") << QStringList{"enter"} << true << QStringList{} << "";
        QTest::newRow("typing reports every edit") << QStringList{"enter", "type:a", "type:ab"} << true << QStringList{"a", "ab"} << "ab";
        QTest::newRow("cross with text clears and stays")
            << QStringList{"enter", "type:ab", "clear"} << true << QStringList{"ab", ""} << "";
        QTest::newRow("cross again leaves without a report")
            << QStringList{"enter", "type:ab", "clear", "clear"} << false << QStringList{"ab", ""} << "";
        QTest::newRow("back arrow reports empty once and leaves")
            << QStringList{"enter", "type:ab", "exit"} << false << QStringList{"ab", ""} << "";
        QTest::newRow("back request leaves the search")
            << QStringList{"enter", "type:ab", "back"} << false << QStringList{"ab", ""} << "";
        QTest::newRow("equal rebuild keeps search and text")
            << QStringList{"enter", "type:ab", "same"} << true << QStringList{"ab"} << "ab";
        QTest::newRow("changed search state from the page ends search")
            << QStringList{"enter", "type:ab", "changed"} << false << QStringList{"ab"} << "ab";
    }
    void searchStateMachine()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, searching);
        QFETCH(QStringList, reported);
        QFETCH(QString, text);
        CommonScaffold *f = frame(this->searching());
        for (const QString &step : steps) {
            if (step == "enter") {
                QVERIFY(f->searchButton());
                QTest::mouseClick(f->searchButton(), Qt::LeftButton);
            } else if (step.startsWith("type:")) {
                f->searchField()->setFocus();
                f->searchField()->setText(step.mid(5));
                Q_EMIT f->searchField()->textEdited(step.mid(5));
            } else if (step == "clear") {
                QTest::mouseClick(f->clearButton(), Qt::LeftButton);
            } else if (step == "exit") {
                QTest::mouseClick(f->exitSearchButton(), Qt::LeftButton);
            } else if (step == "back") {
                OverlayHost::of(f)->handleBack();
                QCoreApplication::processEvents();
            } else if (step == "same") {
                f->setSearchState(this->searching());
            } else if (step == "changed") {
                f->setSearchState(AppBarSearchState{AppBarSearchState::callback([](const QString &) {}), true, std::nullopt});
            }
        }
        QCOMPARE(f->isSearch(), searching);
        QCOMPARE(m_searches, reported);
        QCOMPARE(f->searchText(), text);
        QCOMPARE(f->searchField() && f->searchField()->isVisible(), searching);
    }

    void searchHintFollowsTheLanguage()
    {
        AppLocalizations::load(l10n::Locale{QStringLiteral("en"), QString(), std::nullopt});
        CommonScaffold *f = frame(searching(QString()));
        QCOMPARE(f->searchField()->placeholderText(), QStringLiteral("Search"));
        f->setSearchHint(QStringLiteral("Find"));
        QCOMPARE(f->searchField()->placeholderText(), QStringLiteral("Find"));
    }

    // The title is read again after a language change.
    void titleFollowsTheLanguage()
    {
        AppLocalizations::load(l10n::Locale{QStringLiteral("en"), QString(), std::nullopt});
        m_window = std::make_unique<QWidget>();
        CommonScaffold::Config c;
        c.title = l10n::textOf(&AppLocalizations::logs);
        auto *f = new CommonScaffold(new QLabel(QStringLiteral("body")), c, m_window.get());
        auto *title = qobject_cast<QLabel *>(f->bar()->titleWidget());
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Logs"));
        {
            const testsupport::ScopedLanguage language(QStringLiteral("ru"));
            QVERIFY(appLocalizations().logs() != QStringLiteral("Logs"));
            QCOMPARE(title->text(), appLocalizations().logs());
        }
        QCOMPARE(title->text(), QStringLiteral("Logs"));
    }

    void pageHandsInSearchingState()
    {
        CommonScaffold *f = frame(searching(QString()));
        QVERIFY(f->isSearch());
        QVERIFY(f->searchField()->isVisible());
    }

    void searchButtonOnlyWhenOffered_data()
    {
        QTest::addColumn<int>("kind"); // 0 none, 1 autoAdd, 2 no autoAdd
        QTest::addColumn<bool>("button");
        QTest::newRow("no search state") << 0 << false;
        QTest::newRow("auto add") << 1 << true;
        QTest::newRow("auto add off") << 2 << false;
    }
    void searchButtonOnlyWhenOffered()
    {
        QFETCH(int, kind);
        QFETCH(bool, button);
        std::optional<AppBarSearchState> s;
        if (kind) s = searching(std::nullopt, kind == 1);
        CommonScaffold *f = frame(s);
        QCOMPARE(f->searchButton() != nullptr, button);
        QVERIFY(!f->isSearch());
    }

    void searchBlocksTheBackOrExitAction()
    {
        CommonScaffold *f = frame(searching());
        QTest::mouseClick(f->searchButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(backblock::isBlocked());
        // In search mode the page's actions are hidden and only the cross shows.
        QVERIFY(!f->bar()->isVisible());
        f->handleExitSearching();
        QCoreApplication::processEvents();
        QVERIFY(!backblock::isBlocked());
        // The next back request is handled as on any page.
        int fallbacks = 0;
        OverlayHost::setBackFallback([&](QWidget *) { ++fallbacks; });
        OverlayHost::of(f)->handleBack();
        QCoreApplication::processEvents();
        QCOMPARE(fallbacks, 1);
        OverlayHost::setBackFallback({});
    }

    void genActionsSpacing_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<std::optional<double>>("space");
        QTest::addColumn<QList<int>>("gaps");
        QTest::newRow("two, default") << 2 << std::optional<double>() << QList<int>{4, 8};
        QTest::newRow("two, space 8") << 2 << std::optional<double>(8) << QList<int>{8, 8};
        QTest::newRow("three") << 3 << std::optional<double>() << QList<int>{4, 4, 8};
        QTest::newRow("none: trailing gap alone") << 0 << std::optional<double>() << QList<int>{8};
    }
    void genActionsSpacing()
    {
        QFETCH(int, count);
        QFETCH(std::optional<double>, space);
        QFETCH(QList<int>, gaps);
        QList<QWidget *> buttons;
        for (int i = 0; i < count; ++i) buttons.append(new IconButton(IconGlyph::add));
        const QList<QWidget *> out = genActions(buttons, space);
        QList<int> seenGaps;
        int b = 0;
        for (QWidget *w : out) {
            if (w->objectName() == QLatin1String("gap"))
                seenGaps.append(w->minimumWidth());
            else
                QCOMPARE(w, buttons[b++]);
        }
        QCOMPARE(b, count);
        QCOMPARE(seenGaps, gaps);
        qDeleteAll(out);
    }

    void keywords()
    {
        QList<QStringList> reports;
        CommonScaffold *f = frame(std::nullopt);
        f->setOnKeywordsUpdate([&](const QStringList &k) { reports.append(k); });
        QCoreApplication::processEvents();
        QCOMPARE(reports.value(0), QStringList());
        QVERIFY(!f->keywordArea()->isVisible());

        f->addKeyword(QStringLiteral("DIRECT"));
        f->addKeyword(QStringLiteral("DIRECT"));
        QCoreApplication::processEvents();
        QCOMPARE(f->keywords(), QStringList{"DIRECT"});
        QVERIFY(f->keywordArea()->isVisible());
        const auto chips = f->keywordArea()->findChildren<CommonChip *>();
        QCOMPARE(chips.size(), 1);
        QCOMPARE(reports.last(), QStringList{"DIRECT"});
        // Chips sit inside 16 of padding.
        QCOMPARE(chips.first()->pos(), QPoint(scaffoldsize::kKeywordPadding, scaffoldsize::kKeywordPadding));

        QTest::mouseClick(chips.first(), Qt::LeftButton, {}, chips.first()->deleteRect().center());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(f->keywords().isEmpty());
        QVERIFY(!f->keywordArea()->isVisible());
        QCOMPARE(reports.last(), QStringList());
    }

    void givenBarReplacesTheFramesOwn()
    {
        m_window = std::make_unique<QWidget>();
        auto *bar = new QLabel(QStringLiteral("custom bar"));
        CommonScaffold::Config c;
        c.appBar = bar;
        auto *fab = new MaterialButton(QStringLiteral("New"), MaterialButton::Kind::tonal);
        c.floatingActionButton = fab;
        c.backgroundColor = QColor(Qt::red);
        auto *f = new CommonScaffold(new QLabel(QStringLiteral("body")), c, m_window.get());
        f->resize(600, 400);
        m_window->show();
        QCoreApplication::processEvents();
        QVERIFY(!f->bar());
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->parentWidget()->height(), scaffoldsize::kBarHeight);
        QCOMPARE(fab->geometry().right(), 600 - 1 - scaffoldsize::kFabMargin);
        QCOMPARE(f->grab().toImage().pixelColor(300, 300), QColor(Qt::red));
    }

    // A floating button of fixed size keeps its margin from both edges,
    // even when its own hint is smaller than the size it is fixed to.
    void fixedSizeFabKeepsItsMargin()
    {
        m_window = std::make_unique<QWidget>();
        auto *fab = new QWidget;
        fab->setFixedSize(56, 56);
        auto *l = new QVBoxLayout(fab);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(QStringLiteral("+")), 0, Qt::AlignCenter);
        CommonScaffold::Config c;
        c.floatingActionButton = fab;
        auto *f = new CommonScaffold(new QLabel(QStringLiteral("body")), c, m_window.get());
        f->resize(600, 400);
        m_window->show();
        QCoreApplication::processEvents();
        QCOMPARE(fab->geometry(), QRect(600 - scaffoldsize::kFabMargin - 56, 400 - scaffoldsize::kFabMargin - 56, 56, 56));
    }

    void scaffoldStateFoundFromInside()
    {
        CommonScaffold *f = frame(std::nullopt);
        QCOMPARE(CommonScaffold::of(f->body()), f);
        QLabel outside;
        QCOMPARE(CommonScaffold::of(&outside), nullptr);
    }
};

DOVRIN_TEST_MAIN(TestScaffold)
#include "tst_scaffold.moc"

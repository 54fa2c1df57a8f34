/*
 * Checks how proxy cards, the delay field, the list latency test and the tabbed group page follow
 * the shared application state. Tests that need state put a whole configuration and group list in
 * place first, build the widgets directly, act on them by key, click or accessibility action, and
 * read the outcome from the widget or the providers. The clock is moved by hand, so fades and page
 * slides advance just where a test steps it. Latency measurements are coroutines supplied by the
 * tests, which decide when and with what value each one ends. One controller lasts for the whole
 * run, while the state and the collected notices start afresh for each test and data row.
 */
#include "../providers/state_fixture.h"
#include "support/fixtures.h"
#include "support/controller_fixture.h"
#include "support/test_support.h"

#include <QScrollBar>

#include "common/completer.h"
#include "common/timer_source.h"
#include "controller.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "views/proxies/proxies_tab_view.h"
#include "proxy_actions.h"
#include "views/proxies/proxy_card.h"
#include "common/proxy_logic.h"
#include "widgets/animation.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/null_status.h"
#include "widgets/page_stack.h"
#include "widgets/theme.h"

using namespace proxies;

// Named, not anonymous: the test class holds these as members.
namespace proxies_view_test {

// The type matters where a proxy is itself a group: those tests pass the group's type, such as
// "URLTest", which the card then shows in its description.
Proxy pxProxy(const QString &name, const QString &type = QStringLiteral("ss"))
{
    Proxy p;
    p.name = name;
    p.type = type;
    return p;
}

// now is the proxy the core reports as in use and testUrl the group's own test address; both may
// be unset. Members all get the default type, even when a name is that of another group, so a test
// binding such a card passes a typed proxy itself.
Group pxGroup(const QString &name, GroupType type, const QStringList &names, std::optional<QString> now = {},
            std::optional<QString> testUrl = {})
{
    Group g;
    g.name = name;
    g.type = type;
    for (const QString &n : names) g.all << pxProxy(n);
    g.now = std::move(now);
    g.testUrl = std::move(testUrl);
    g.hidden = false;
    return g;
}

// selected maps a group name to the proxy chosen in it, and currentGroup names the group whose tab
// is open. The id doubles as the label.
Profile pxProfile(const QString &id, SelectedMap selected = {}, std::optional<QString> currentGroup = {})
{
    Profile p;
    p.id = id;
    p.label = id;
    p.selectedMap = std::move(selected);
    p.currentGroupName = std::move(currentGroup);
    return p;
}

// Settings with the given profiles (the first current) and groups reported
// by the core.
void pxUseState(QList<Profile> profiles, GroupList groups)
{
    Config c;
    c.profiles = profiles;
    // With no profiles the current id stays as Config makes it; init uses this for a bare state.
    if (!profiles.isEmpty()) c.currentProfileId = profiles.first().id;
    AppState app;
    app.groups = std::move(groups);
    // A fixed size, so that nothing derived from it depends on the screen the tests run on.
    app.viewSize = QSizeF(1000, 700);
    // Tests call this before they build a widget, so the widget reads the finished state when it
    // is made.
    resetState(c, app);
}

// Counts from 0, so the number in a name is also its position: p7 is item 7. The scroll and focus
// tests rely on that.
QStringList pxNames(int n, const QString &prefix = QStringLiteral("p"))
{
    QStringList l;
    for (int i = 0; i < n; ++i) l << prefix + QString::number(i);
    return l;
}

// Notifier texts since the last init, which replaces the whole struct.
struct PxNotices {
    QStringList texts;
};

} // namespace proxies_view_test
using namespace proxies_view_test;

// The proxy cards, their latency tests and the tabbed groups view.
class TestProxies : public QObject {
    Q_OBJECT

    // Debounced sends to the core never fire: no core runs here.
    ManualTimeScope m_time;
    // Declared after the manual clock and so destroyed before it: the clock is in place for the
    // controller's whole life.
    std::unique_ptr<testsupport::InstalledController> m_app;
    PxNotices m_notices;

private Q_SLOTS:
    void initTestCase()
    {
        // Only the notifier is filled in; the other services keep their defaults, so no test here
        // may count on them.
        AppController::Services s;
        s.showNotifier = [this](QString text) { m_notices.texts << text; };
        m_app = std::make_unique<testsupport::InstalledController>(s);
    }
    void cleanupTestCase()
    {
        // The notifier lambda writes to a member of this object, so the controller ends here,
        // while that member still exists.
        m_app.reset();
    }
    // Qt Test calls this before each test function and, for data-driven ones, before each row, so
    // notices and choices never carry over from one row to the next.
    void init()
    {
        m_notices = {};
        pxUseState({}, {});
    }
    // Runs after each test and data row, so the store is flushed before the next init puts a new
    // state in place.
    void cleanup() { store::Store::instance().flush(); }

    void cardHeights()
    {
        // Three different heights, so taking the wrong one changes a sum. Shrink comes to 56 and
        // expand to 73: the extra 17 is the third height, 15, and another 2.
        const TextHeights h{20, 16, 15};
        QCOMPARE(itemHeight(ProxyCardType::shrink, h), 20 + 12 + 16 + 6 + 2.0);
        QCOMPARE(itemHeight(ProxyCardType::expand, h), 20 + 12 + 16 + 6 + 2 + 15 + 2.0);
        // A min card is exactly one body-medium line lower than a shrink card.
        QCOMPARE(itemHeight(ProxyCardType::shrink, h) - itemHeight(ProxyCardType::min, h), h.bodyMedium);
    }

    void scrollOffset_data()
    {
        // The offsets follow row * (50 + 8) - 8, with row = position / columns. Position 7 in 3
        // columns is row 2, so 2 * 58 - 8 = 108; position 1 in 1 column is row 1, so 50. Row 0
        // gives -8, which is also the answer when nothing usable is chosen.
        QTest::addColumn<int>("columns");
        QTest::addColumn<std::optional<QString>>("chosen");
        QTest::addColumn<double>("offset");
        QTest::newRow("not in the list: the first row") << 3 << std::optional<QString>(QStringLiteral("zz")) << -8.0;
        QTest::newRow("none chosen") << 3 << std::optional<QString>() << -8.0;
        // The last place in the first of the 3-column rows: 2 / 3 is still row 0.
        QTest::newRow("first row") << 3 << std::optional<QString>(QStringLiteral("p2")) << -8.0;
        QTest::newRow("3 columns, position 7: row 2") << 3 << std::optional<QString>(QStringLiteral("p7")) << 2 * 50.0 + 8;
        QTest::newRow("1 column, position 1") << 1 << std::optional<QString>(QStringLiteral("p1")) << 50.0;
    }
    void scrollOffset()
    {
        QFETCH(int, columns);
        QFETCH(std::optional<QString>, chosen);
        QFETCH(double, offset);
        QList<Proxy> list;
        for (const QString &n : pxNames(10)) list << pxProxy(n);
        // The last argument is the height of one item, the 50 in the expected values.
        QCOMPARE(scrollToSelectedOffset(list, chosen, columns, 50), offset);
    }

    void selectionByGroupType_data()
    {
        QTest::addColumn<GroupType>("type");
        QTest::addColumn<std::optional<QString>>("fixed");
        QTest::addColumn<QString>("tapped");
        // Unset and empty are different answers here. Unset means the group takes no choice and
        // the user gets a notice; an empty string is a choice like any other and frees the group.
        QTest::addColumn<std::optional<QString>>("sent");
        // Test data must have exactly the column's declared type, so plain literals are wrapped
        // into the optional first.
        const auto some = [](const char *s) { return std::optional<QString>(QString::fromLatin1(s)); };
        QTest::newRow("url-test: tap the fixed proxy frees the group") << GroupType::URLTest << some("A") << "A" << some("");
        QTest::newRow("url-test: tap another fixes it") << GroupType::URLTest << some("A") << "B" << some("B");
        QTest::newRow("fallback: nothing fixed") << GroupType::Fallback << std::optional<QString>() << "A" << some("A");
        // Unlike a url-test group, a selector does not toggle: tapping the chosen proxy sends the
        // same name again.
        QTest::newRow("selector: the chosen again") << GroupType::Selector << some("A") << "A" << some("A");
        QTest::newRow("load balance: cannot choose") << GroupType::LoadBalance << std::optional<QString>() << "A"
                                                     << std::optional<QString>();
        QTest::newRow("relay: cannot choose") << GroupType::Relay << some("A") << "B" << std::optional<QString>();
    }
    void selectionByGroupType()
    {
        QFETCH(GroupType, type);
        QFETCH(std::optional<QString>, fixed);
        QFETCH(QString, tapped);
        QFETCH(std::optional<QString>, sent);
        // The rule on its own first, then the same case through a real card, so a failure shows
        // which of the two is wrong.
        QCOMPARE(selectionFor(type, tapped, fixed), sent);

        // Through a card: the choice lands in the profile, or a notice.
        SelectedMap selected;
        // With nothing fixed the group gets no entry at all, rather than an empty one.
        if (fixed) selected.insert(QStringLiteral("G"), *fixed);
        pxUseState({pxProfile(QStringLiteral("data"), selected)}, {pxGroup(QStringLiteral("G"), type, {"A", "B"})});
        ProxyCard card;
        card.bind(QStringLiteral("G"), pxProxy(tapped), type, ProxyCardType::expand, {}, TextHeights{20, 16, 16});
        card.resize(200, 70);
        card.show();
        // Space presses the focusable card as a keyboard user would.
        QTest::keyClick(&card, Qt::Key_Space);
        // value() gives an empty string for a group without an entry, so a freed url-test group
        // reads the same whether its entry is empty or gone.
        const std::optional<QString> stored = currentProfileProvider.read()->selectedMap.value(QStringLiteral("G"));
        if (sent) {
            QCOMPARE(stored, sent);
            QVERIFY(m_notices.texts.isEmpty());
        } else {
            // A refused tap must leave the earlier choice alone: the relay row still holds A after
            // a tap on B.
            QCOMPARE(stored.value_or(QString()), fixed.value_or(QString()));
            QCOMPARE(m_notices.texts, QStringList{QStringLiteral("The current proxy group cannot be selected.")});
        }
    }

    void delayField_data()
    {
        // The value carries the state: unset is not tested yet, 0 is a test in progress, -1 a
        // failed one, and a positive number the delay in milliseconds.
        QTest::addColumn<std::optional<int>>("delay");
        QTest::addColumn<DelayLook>("look");
        QTest::addColumn<QString>("text");
        // An invalid QColor means there is no figure to colour, as for the bolt and the spinner.
        QTest::addColumn<QColor>("colour");
        // What a screen reader hears: the figure, not only what it is.
        QTest::addColumn<QString>("name");
        QTest::newRow("untested: the bolt") << std::optional<int>() << DelayLook::untested << "" << QColor() << "Delay";
        QTest::newRow("running") << std::optional<int>(0) << DelayLook::testing << "" << QColor() << "Delay";
        QTest::newRow("failed") << std::optional<int>(-1) << DelayLook::timeout << "Timeout" << QColor(0xF44336)
                                << "Delay: Timeout";
        // This row and the next pin the border between fast and slow: 599 is the last fast value,
        // 600 the first slow one.
        QTest::newRow("599 is fast") << std::optional<int>(599) << DelayLook::fast << "599 ms" << QColor(0x4CAF50)
                                     << "Delay: 599 ms";
        QTest::newRow("600 is slow") << std::optional<int>(600) << DelayLook::slow << "600 ms" << QColor(0xC57F0A)
                                     << "Delay: 600 ms";
    }
    void delayField()
    {
        QFETCH(std::optional<int>, delay);
        QFETCH(DelayLook, look);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(QString, name);
        ProxyDelayField field;
        field.setDelay(delay);
        QCOMPARE(field.look(), look);
        QCOMPARE(field.shownText(), text);
        // The colour comes from a free function of the delay, so it is checked without going
        // through the field.
        QCOMPARE(delayColor(delay), colour);
        QCOMPARE(QAccessible::queryAccessibleInterface(&field)->text(QAccessible::Name), name);
        // A running test cannot be started again.
        QCOMPARE(field.isEnabled(), look != DelayLook::testing);
    }

    // Between the bolt, the spinner and a figure the field fades through
    // (300 ms on the animation's clock); a new figure in the same form, or
    // the value a card finds when it is bound, shows at once.
    void delayFieldFadesThroughForms_data()
    {
        QTest::addColumn<std::optional<int>>("from");
        QTest::addColumn<std::optional<int>>("to");
        QTest::addColumn<bool>("fades");
        QTest::newRow("bolt to spinner") << std::optional<int>() << std::optional<int>(0) << true;
        QTest::newRow("spinner to figure") << std::optional<int>(0) << std::optional<int>(120) << true;
        QTest::newRow("spinner to timeout") << std::optional<int>(0) << std::optional<int>(-1) << true;
        QTest::newRow("figure to spinner") << std::optional<int>(120) << std::optional<int>(0) << true;
        // 120 is fast and 700 slow, so the colour changes, but both are figures and the form
        // stays. The timeout in the next row is text in the figure's place and counts as the same
        // form.
        QTest::newRow("figure to figure") << std::optional<int>(120) << std::optional<int>(700) << false;
        QTest::newRow("timeout to figure") << std::optional<int>(-1) << std::optional<int>(90) << false;
    }
    void delayFieldFadesThroughForms()
    {
        QFETCH(std::optional<int>, from);
        QFETCH(std::optional<int>, to);
        QFETCH(bool, fades);
        ProxyDelayField field;
        field.resize(80, 16);
        field.show();
        // The false puts the starting value in without a fade, so the one seen later can only come
        // from the second setDelay.
        field.setDelay(from, false);
        QVERIFY(!field.isChangingForm());
        // Connected after the starting value is in, so the recorded changes belong to the tested
        // one.
        QSignalSpy status(field.formFade(), &AnimationController::statusChanged);
        field.setDelay(to);
        QCOMPARE(field.isChangingForm(), fades);
        // delay() gives the new value at once; only the picture lags behind while the field fades.
        QCOMPARE(field.delay(), to);
        if (!fades) return;
        // Half-way the old form is gone and the new one is coming in.
        m_time.source.advance(150);
        QVERIFY(field.isChangingForm());
        m_time.source.advance(150 + AnimationController::frameMs); // the frame that ends it
        QVERIFY(!field.isChangingForm());
        // The fade has to run to its end and report that, not merely stop.
        QCOMPARE(status.last().first().value<AnimationController::Status>(), AnimationController::Status::completed);
    }

    // A card bound to a proxy shows its delay at once, without a fade.
    void boundCardShowsItsDelayAtOnce()
    {
        pxUseState({pxProfile(QStringLiteral("data"))}, {pxGroup(QStringLiteral("G"), GroupType::Selector, {"a"})});
        // Delays are filed under proxy name and test address. The group has no address of its own,
        // so the one from the settings is used, the same one the card looks under.
        delayDataSourceProvider.notifier().setDelay(Delay{"a", appSettingProvider.read().testUrl, 120});
        ProxyCard card;
        card.resize(200, 60);
        // Shown before it is bound, so a fade would be able to run here and its absence is due to
        // the binding.
        card.show();
        card.bind(QStringLiteral("G"), pxProxy("a"), GroupType::Selector, ProxyCardType::expand, std::nullopt,
                  TextHeights{20, 16, 16});
        QCOMPARE(card.delayField()->delay(), std::optional<int>(120));
        QVERIFY(!card.delayField()->isChangingForm());
        // The same card now gets a change while bound, from a figure to the spinner. This one
        // fades, which also shows that the card follows the provider.
        delayDataSourceProvider.notifier().setDelay(Delay{"a", appSettingProvider.read().testUrl, 0});
        QVERIFY(card.delayField()->isChangingForm());
    }

    // All tests start at once; the waiting goes in runs of 100 and the
    // sort counter moves once, at the end.
    void listTestRunsOfHundred()
    {
        pxUseState({pxProfile(QStringLiteral("data"))}, {});
        QList<Proxy> list;
        for (const QString &n : pxNames(250)) list << pxProxy(n);
        list << pxProxy(QStringLiteral("p3")); // tested once
        // The open measurements by proxy name. An entry is made on first access and is completed
        // by answer() below.
        QHash<QString, Completer<Result<Delay>>> pending;
        QStringList asked;
        DelayTestOptions options;
        options.measure = [&](QString url, QString name) -> QCoro::Task<Result<Delay>> {
            asked << name;
            // A copy and not a reference, since later names inserted into the hash may move its
            // entries. The copy shares its result with the entry, so completing the entry wakes
            // this wait.
            Completer<Result<Delay>> slot = pending[name];
            const std::optional<Result<Delay>> r = co_await slot.wait();
            Q_UNUSED(url);
            // If the wait ends without a result, the measurement counts as an error.
            co_return r.value_or(Result<Delay>::error(QStringLiteral("none")));
        };
        QList<int> runs;
        options.runFinished = [&runs](int size) { runs << size; };
        // The counter is shared and keeps its value between tests, so the check at the end is
        // relative to this.
        const qint64 sortBefore = sortNumProvider.read();
        const QString url = QStringLiteral("https://t.example/204");

        bool done = false;
        // Not waited for here: the test itself has to supply the answers, so blocking now would
        // never end.
        QCoro::connect(delayTest(list, url, options), this, [&done] { done = true; });
        // Every card shows its spinner before the first request; the
        // requests start over one turn or a few.
        QCOMPARE(getDelayProvider(DelayQuery{QStringLiteral("p249"), url}).read(), std::optional<int>(0));
        // 250 requests for 251 entries, as the repeated p3 is asked once. None has been answered
        // yet, so the runs do not limit how many are in flight.
        QTRY_COMPARE(asked.size(), 250);

        // Completes p(from) up to p(to - 1), giving each a different value, 10 + i, so that p249
        // ends at 259.
        const auto answer = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                Delay d;
                d.name = QStringLiteral("p%1").arg(i);
                d.url = url;
                d.value = 10 + i;
                pending[d.name].complete(Result<Delay>::success(d));
            }
        };
        // The last runs finish first: nothing is counted until the first has.
        answer(100, 250);
        // The second and third runs are complete at this point, yet neither is reported, because
        // the runs are waited for in order.
        QCoreApplication::processEvents();
        QVERIFY(runs.isEmpty());
        // Results do not wait for the runs: each delay is stored as its own measurement ends.
        QCOMPARE(getDelayProvider(DelayQuery{QStringLiteral("p249"), url}).read(), std::optional<int>(259));
        answer(0, 100);
        QTRY_VERIFY(done);
        // 250 distinct names split into 100, 100 and 50, reported in list order although the last
        // two were answered first.
        QCOMPARE(runs, (QList<int>{100, 100, 50}));
        // One step for the whole test, so a list sorted by delay is not reshuffled at every
        // result.
        QCOMPARE(sortNumProvider.read(), sortBefore + 1);
    }

    // A proxy that is itself a group is tested through the proxy that group
    // uses, under that group's test address; its card shows that delay.
    void nestedGroupIsTestedThroughItsChoice()
    {
        // Differs from the settings' address, so a request sent under the wrong one shows up in
        // asked.
        const QString autoUrl = QStringLiteral("https://auto.example/204");
        pxUseState({pxProfile(QStringLiteral("data"), {{QStringLiteral("Out"), QStringLiteral("Auto")}})},
                 {pxGroup(QStringLiteral("Out"), GroupType::Selector, {"Auto", "p1"}),
                  pxGroup(QStringLiteral("Auto"), GroupType::URLTest, {"p2", "p1"}, QStringLiteral("p2"), autoUrl)});
        QStringList asked;
        // Answers at once and files the result under the name and address it was asked for, not
        // under "Auto".
        const MeasureDelay measure = [&asked](QString url, QString name) -> QCoro::Task<Result<Delay>> {
            asked << url + QStringLiteral(" ") + name;
            Delay d;
            d.name = name;
            d.url = url;
            d.value = 700;
            co_return Result<Delay>::success(d);
        };
        QCoro::waitFor(proxyDelayTest(pxProxy(QStringLiteral("Auto"), QStringLiteral("URLTest")), {}, measure));
        // Exactly one request, for p2, the proxy that Auto reports as in use. Neither Auto itself
        // nor its other member p1 is measured.
        QCOMPARE(asked, QStringList{autoUrl + QStringLiteral(" p2")});

        ProxyCard card;
        card.bind(QStringLiteral("Out"), pxProxy(QStringLiteral("Auto"), QStringLiteral("URLTest")), GroupType::Selector,
                  ProxyCardType::expand, {}, TextHeights{20, 16, 16});
        // The 700 was stored for p2 under Auto's address. The card finds it by following the same
        // path from the group to the proxy in use.
        QCOMPARE(card.delayField()->delay(), std::optional<int>(700));
        QCOMPARE(card.descriptionText(), QStringLiteral("URLTest(p2)"));
        // Out reports nothing in use, so the card is selected through the profile's choice of
        // Auto.
        QVERIFY(card.isSelected());
    }

    void automaticGroupMarksTheFixedProxy()
    {
        // The two sources disagree on purpose: the profile fixes p1 while the core reports p2 as
        // in use. Were they the same, the check mark and the frame could not be told apart.
        pxUseState({pxProfile(QStringLiteral("data"), {{QStringLiteral("Auto"), QStringLiteral("p1")}})},
                 {pxGroup(QStringLiteral("Auto"), GroupType::URLTest, {"p2", "p1"}, QStringLiteral("p2"))});
        ProxyCard fixed, inUse;
        fixed.bind(QStringLiteral("Auto"), pxProxy(QStringLiteral("p1")), GroupType::URLTest, ProxyCardType::shrink, {},
                   TextHeights{20, 16, 16});
        inUse.bind(QStringLiteral("Auto"), pxProxy(QStringLiteral("p2")), GroupType::URLTest, ProxyCardType::shrink, {},
                   TextHeights{20, 16, 16});
        // The check marks the fixed proxy, the frame the one the core uses.
        QVERIFY(!fixed.computedMark()->isHidden());
        QVERIFY(inUse.computedMark()->isHidden());
        // In an automatic group isSelected goes by what the core uses, not by what the profile
        // fixed.
        QVERIFY(!fixed.isSelected());
        QVERIFY(inUse.isSelected());
    }

    void tabControllerKeptWhenOnlyTheCurrentGroupChanges()
    {
        pxUseState({pxProfile(QStringLiteral("data"), {}, QStringLiteral("B"))},
                 {pxGroup(QStringLiteral("A"), GroupType::Selector, {"p1"}),
                  pxGroup(QStringLiteral("B"), GroupType::Selector, {"p2"})});
        ProxiesTabView view;
        view.resize(600, 500);
        view.show();
        // A QPointer turns null when its object is deleted, so it can show both that the
        // controller is kept and, later, that the old one is gone.
        QPointer<ProxyTabController> first = view.tabController();
        QVERIFY(first);
        // The view opens on the profile's current group, B, which is the second tab.
        QCOMPARE(first->index(), 1);
        m_app->controller().updateCurrentGroupName(QStringLiteral("A"));
        QCOMPARE(view.tabController(), first.data());

        // New names: a new controller.
        groupsProvider.notifier().set(GroupList{pxGroup(QStringLiteral("A"), GroupType::Selector, {"p1"}),
                                                pxGroup(QStringLiteral("C"), GroupType::Selector, {"p3"})});
        // The old controller may be deleted in a later round of events, hence the wait.
        QTRY_VERIFY(!first);
        QVERIFY(view.tabController());

        // A tab selected by the user becomes the current group.
        view.tabBar()->tabs()[1]->click();
        // The choice reaches the profile after the click, so this waits too. C is the second tab
        // of the new list.
        QTRY_COMPARE(currentProfileProvider.read()->currentGroupName, std::optional<QString>(QStringLiteral("C")));
    }

    // A group may be a proxy of another group too (in Global mode "Proxy"
    // is one of GLOBAL's): its tab is a page tab and its card a radio
    // button, each pressed as it says.
    void groupTabAndProxyCardToldApart()
    {
        // "Proxy" appears twice: as a member of the open group Select, which makes it a card, and
        // as a group of its own, which makes it a tab.
        pxUseState({pxProfile(QStringLiteral("data"), {}, QStringLiteral("Select"))},
                   {pxGroup(QStringLiteral("Select"), GroupType::Selector, {"Proxy", "DIRECT"}, QStringLiteral("DIRECT")),
                    pxGroup(QStringLiteral("Proxy"), GroupType::Selector, {"p1"})});
        ProxiesTabView view;
        view.resize(600, 500);
        view.show();
        QAccessibleInterface *card = nullptr;
        // The assignment inside the macro looks the card up again at each try, as cards may be
        // built only after the first layout.
        QTRY_VERIFY((card = testsupport::findAccessible(&view, QAccessible::RadioButton, QStringLiteral("Proxy"))));
        QAccessibleInterface *tab = testsupport::findAccessible(&view, QAccessible::PageTab, QStringLiteral("Proxy"));
        QVERIFY(tab);
        QList<QAccessible::Role> roles;
        for (QAccessibleInterface *n : testsupport::accessibleNamed(&view, QStringLiteral("Proxy"))) roles << n->role();
        // Looking by name alone finds both, so the roles have to separate them, and neither may be
        // offered as a plain button.
        QCOMPARE(roles.count(QAccessible::PageTab), 1);
        QCOMPARE(roles.count(QAccessible::RadioButton), 1);
        QVERIFY(!roles.contains(QAccessible::Button));
        // Select uses DIRECT and its tab is the open one, so at the start the card is unchecked
        // and the tab for Proxy is not selected.
        QVERIFY(card->state().checkable && !card->state().checked);
        QVERIFY(!tab->state().selected);
        QVERIFY(testsupport::findAccessible(&view, QAccessible::PageTab, QStringLiteral("Select"))->state().selected);

        const QString press = QAccessibleActionInterface::pressAction();
        // Pressing the card chooses Proxy inside the group Select; pressing the tab further down
        // opens the page of the group Proxy.
        QVERIFY(testsupport::doAccessibleAction(card, press));
        QTRY_COMPARE(getSelectedProxyNameProvider(QStringLiteral("Select")).read(), std::optional<QString>("Proxy"));
        // Looked up afresh rather than through the earlier pointer, since a card built anew would
        // have another interface.
        QTRY_VERIFY((card = testsupport::findAccessible(&view, QAccessible::RadioButton, QStringLiteral("Proxy")))
                    && card->state().checked);
        QVERIFY(testsupport::doAccessibleAction(tab, press));
        QTRY_COMPARE(view.tabController()->index(), 1);
        QTRY_VERIFY(testsupport::findAccessible(&view, QAccessible::PageTab, QStringLiteral("Proxy"))->state().selected);
    }

    void missingCurrentGroupSelectsTheFirstTab()
    {
        pxUseState({pxProfile(QStringLiteral("data"), {}, QStringLiteral("gone"))},
                 {pxGroup(QStringLiteral("A"), GroupType::Selector, {"p1"}),
                  pxGroup(QStringLiteral("B"), GroupType::Selector, {"p2"})});
        // The stored name "gone" matches no group, so the controller falls back to index 0. The
        // view is never shown, so neither this nor the correction of the profile depends on it
        // being visible.
        ProxiesTabView view;
        QCOMPARE(view.tabController()->index(), 0);
        // The profile is brought into line a little later, which replaces the stale name by the
        // tab really shown.
        QTRY_COMPARE(currentProfileProvider.read()->currentGroupName, std::optional<QString>(QStringLiteral("A")));
    }

    void noGroupsShowsTheEmptyState()
    {
        pxUseState({pxProfile(QStringLiteral("data"))}, {});
        ProxiesTabView view;
        view.resize(400, 500);
        view.show();
        // Without groups there is no controller at all, so callers of tabController() have to
        // allow for null.
        QVERIFY(!view.tabController());
        QVERIFY(view.emptyState()->isVisible());
        QCOMPARE(view.emptyState()->message(), QStringLiteral("No Proxies at the moment"));
        QVERIFY(!view.tabBar()->isVisible());
    }

    void moreButtonOnlyWhenTabsOverflow()
    {
        GroupList many;
        for (const QString &n : pxNames(12, QStringLiteral("Group number "))) many << pxGroup(n, GroupType::Selector, {"p"});
        // Starts with the first two of the twelve groups, which fit into 700 pixels, to show that
        // the button stays away.
        pxUseState({pxProfile(QStringLiteral("data"))}, many.mid(0, 2));
        ProxiesTabView view;
        view.resize(700, 400);
        view.show();
        QTRY_VERIFY(view.tabBar()->isVisible());
        // Every layout request made so far is handled.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!view.isOverflowing());
        QVERIFY(!view.moreButton()->isVisible());

        groupsProvider.notifier().set(many);
        // Overflow is known only after the tabs have been laid out again, hence the wait.
        QTRY_VERIFY(view.isOverflowing());
        QVERIFY(view.moreButton()->isVisible());
        // Run in this state so that the names and the language change are checked with the button
        // on show.
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&view);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(&view, "ru");
    }

    // The group menu lists the group names as they are while it is open,
    // the current group's card selected; a card moves the tab and closes it.
    void groupMenuFollowsTheNames()
    {
        pxUseState({pxProfile(QStringLiteral("data"))},
                   {pxGroup(QStringLiteral("A"), GroupType::Selector, {"p"}),
                    pxGroup(QStringLiteral("B"), GroupType::Selector, {"p"})});
        // The view gets a parent window, and the menu's cards are looked for below that window
        // rather than below the view.
        QWidget window;
        window.resize(700, 500);
        auto *view = new ProxiesTabView(&window);
        view->resize(window.size());
        window.show();
        view->openGroupMenu();
        // Lists the visible cards in order, with a star after the selected one, so one comparison
        // covers names, order and selection. Hidden cards are left out.
        auto shown = [&window] {
            QStringList names;
            for (SettingTextCard *c : window.findChildren<SettingTextCard *>())
                if (c->isVisibleTo(&window))
                    names << c->accessibleName() + (c->isSelected() ? QStringLiteral("*") : QString());
            return names;
        };
        // The profile names no current group, so the first one counts as current. Opening may take
        // a few rounds of events, so this check waits.
        QTRY_COMPARE(shown(), (QStringList{"A*", "B"}));
        groupsProvider.notifier().set({pxGroup(QStringLiteral("A"), GroupType::Selector, {"p"}),
                                       pxGroup(QStringLiteral("B"), GroupType::Selector, {"p"}),
                                       pxGroup(QStringLiteral("C"), GroupType::Selector, {"p"})});
        // Compared without waiting: the open menu has to take up new names before set() returns,
        // and likewise the new current group below.
        QCOMPARE(shown(), (QStringList{"A*", "B", "C"}));
        m_app->controller().updateCurrentGroupName(QStringLiteral("B"));
        QCOMPARE(shown(), (QStringList{"A", "B*", "C"}));
        for (SettingTextCard *c : window.findChildren<SettingTextCard *>())
            if (c->isVisibleTo(&window) && c->accessibleName() == QStringLiteral("C")) QTest::keyClick(c, Qt::Key_Space);
        // C is the third group, and both the tab and the current group have moved by the time the
        // key press returns.
        QCOMPARE(view->tabController()->index(), 2);
        QCOMPARE(m_app->controller().getCurrentGroupName(), std::optional<QString>(QStringLiteral("C")));
    }

    // A tab chosen on the tab bar or in the group menu is selected at once
    // (the current group follows), and the tab controller moves there over
    // 300 ms: the leaving and the arriving page slide across side by side,
    // the indicator with them, and only the arriving page stays.
    void tabChangeMovesThePages_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // Goes past the tab in between; the page of B takes no part in the slide.
        QTest::newRow("tab to the right") << false << 0 << 2;
        QTest::newRow("tab to the left") << false << 2 << 1;
        QTest::newRow("menu card") << true << 0 << 2;
    }
    void tabChangeMovesThePages()
    {
        QFETCH(bool, fromMenu);
        QFETCH(int, from);
        QFETCH(int, to);
        const QStringList names{"A", "B", "C"};
        GroupList groups;
        for (const QString &n : names) groups << pxGroup(n, GroupType::Selector, pxNames(4));
        pxUseState({pxProfile(QStringLiteral("data"), {}, names[from])}, groups);
        QWidget window;
        window.resize(700, 500);
        auto *view = new ProxiesTabView(&window);
        view->resize(window.size());
        window.show();
        QCOMPARE(view->tabController()->index(), from);
        // pageFor gives the group's view; what is moved and hidden during the slide is the widget
        // around it, its parent.
        QWidget *leaving = view->pageFor(names[from])->parentWidget();
        QWidget *arriving = view->pageFor(names[to])->parentWidget();
        QTRY_VERIFY(leaving->isVisible());
        const int width = leaving->width();
        QCOMPARE(leaving->x(), 0);
        QVERIFY(!arriving->isVisible());
        auto indicatorX = [view] {
            // The indicator is drawn by the strip under the tabs: find the
            // primary colour in the bottom row of the strip.
            QWidget *strip = view->tabBar()->tabs().first()->parentWidget();
            // The position is in pixels of the picture and is compared only with other grabs of
            // the same strip. -1 means the colour was not found.
            const QImage shot = strip->grab().toImage();
            const QColor primary = Theme::colors(view).primary;
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, shot.height() - 1) == primary) return x;
            return -1;
        };
        // Taken before the change, as the place the later positions are measured against.
        const int indicatorFrom = indicatorX();

        if (fromMenu) {
            view->openGroupMenu();
            m_time.source.advance(1000); // the sheet is in
            SettingTextCard *card = nullptr;
            for (SettingTextCard *c : window.findChildren<SettingTextCard *>())
                if (c->isVisibleTo(&window) && c->accessibleName() == names[to]) card = c;
            QVERIFY(card);
            QTest::keyClick(card, Qt::Key_Space);
        } else {
            view->tabBar()->tabs()[to]->click();
        }
        // The index is already the new one although the clock has not moved since the choice, so
        // only the pages lag behind.
        QCOMPARE(view->tabController()->index(), to);
        QTRY_COMPARE(m_app->controller().getCurrentGroupName(), std::optional<QString>(names[to]));

        // Half way through the time: both pages show, a page's width apart,
        // the arriving one coming in from the side of its tab.
        m_time.source.advance(150);
        // 1 when the target tab lies to the right, -1 to the left. Multiplying by it lets one set
        // of checks serve both: with pages 700 wide and moving right, an arriving page at 200
        // means the leaving one is at -500.
        const int direction = to > from ? 1 : -1;
        QVERIFY(leaving->isVisible());
        QVERIFY(arriving->isVisible());
        QCOMPARE(arriving->x() - leaving->x(), direction * width);
        // Strictly between the edges, so the page has started to move and has not arrived yet.
        QVERIFY2(direction * arriving->x() > 0 && direction * arriving->x() < width, qPrintable(QString::number(arriving->x())));
        const int indicatorMid = indicatorX();
        QVERIFY2((indicatorMid - indicatorFrom) * direction > 0, qPrintable(QStringLiteral("%1 %2").arg(indicatorFrom).arg(indicatorMid)));

        // The rest of the 300 ms and one more frame, in which the end is noticed and the leaving
        // page is hidden.
        m_time.source.advance(150 + AnimationController::frameMs);
        QCOMPARE(arriving->x(), 0);
        QVERIFY(arriving->isVisible());
        QVERIFY(!leaving->isVisible());
        // The indicator moves on in the second half too, so it did not jump to its place at the
        // start.
        QVERIFY2((indicatorX() - indicatorMid) * direction > 0, qPrintable(QString::number(indicatorX())));
    }

    void scrollPositionsPerProfile()
    {
        const Group shared = [] {
            // 300 proxies in 2 columns make 150 rows, far more than the view is high, so an offset
            // of 900 can be reached.
            Group g = pxGroup(QStringLiteral("Auto"), GroupType::Selector, pxNames(300));
            return g;
        }();
        pxUseState({pxProfile(QStringLiteral("a")), pxProfile(QStringLiteral("b"))}, {shared});
        ProxyGroupView view;
        view.resize(400, 300);
        view.show();
        view.setGroup(shared, 2, ProxyCardType::expand);
        // The key joins the profile id and the group name, which keeps equally named groups of two
        // profiles apart.
        QCOMPARE(view.storageKey(), QStringLiteral("a_proxiesTabList_Auto"));
        view.setScrollOffset(900);
        QCOMPARE(view.scrollOffset(), 900);

        currentProfileIdProvider.set(QStringLiteral("b"));
        // The same group under another profile: setGroup works out the key again, and since
        // nothing is stored for b yet, the list starts at 0.
        view.setGroup(shared, 2, ProxyCardType::expand);
        QCOMPARE(view.storageKey(), QStringLiteral("b_proxiesTabList_Auto"));
        QCOMPARE(view.scrollOffset(), 0);
        // Gives b a position of its own, so the 900 found below cannot have come from b.
        view.setScrollOffset(120);

        // A fresh page of profile a finds its position again.
        currentProfileIdProvider.set(QStringLiteral("a"));
        ProxyGroupView again;
        again.resize(400, 300);
        // Set before the page is shown, so the stored offset has to survive until there is a
        // layout to apply it to.
        again.setGroup(shared, 2, ProxyCardType::expand);
        again.show();
        QCOMPARE(again.scrollOffset(), 900);
        // Without a current profile the id part of the key is the word "null".
        QCOMPARE(pageStorageKey(std::nullopt, QStringLiteral("Auto")), QStringLiteral("null_proxiesTabList_Auto"));
    }

    void onlyVisibleCardsAreBuilt()
    {
        Group big = pxGroup(QStringLiteral("Big"), GroupType::Selector, pxNames(2000));
        pxUseState({pxProfile(QStringLiteral("data"), {{QStringLiteral("Big"), QStringLiteral("p1500")}})}, {big});
        ProxyGroupView view;
        view.resize(600, 500);
        view.show();
        view.setGroup(big, 2, ProxyCardType::expand);
        // The number of cards alive before any scrolling, used below as the measure for one
        // viewful.
        const int built = view.liveCards().size();

        // Well under the 2000 proxies, so the number of cards follows the view's height and not
        // the length of the list.
        QVERIFY2(built > 0 && built < 40, qPrintable(QString::number(built)));

        // Scrolled to the chosen proxy, its card is there and selected.
        view.scrollToSelected();
        QVERIFY(view.cardAt(1500));
        QVERIFY(view.cardAt(1500)->isSelected());
        // Away from the top, a row may be cut off at both edges, which allows one more row at each
        // end: 4 cards with 2 columns.
        QVERIFY(view.liveCards().size() <= built + 2 * view.columns());

        // Arrow keys move between cards and scroll along.
        QApplication::setActiveWindow(&view);
        // hasFocus is true only in the active window, which is why the view was activated first.
        view.cardAt(1500)->setFocus();
        QTest::keyClick(view.cardAt(1500), Qt::Key_Down);
        // One row down is the position plus the number of columns, so 1500 leads to 1502.
        QVERIFY(view.cardAt(1502) && view.cardAt(1502)->hasFocus());
        QTest::keyClick(view.cardAt(1502), Qt::Key_End);
        // End goes to the last proxy, position 1999. cardAt is null for a card that is not built,
        // so it is tested before the focus is asked for.
        QVERIFY(view.cardAt(1999) && view.cardAt(1999)->hasFocus());
    }
};

DOVRIN_TEST_MAIN(TestProxies)
#include "tst_proxies.moc"

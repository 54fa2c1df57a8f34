/*
 * Builds settings pages as live widgets in a SettingsWindow and checks both how they present
 * themselves and what they store. The first tests are table-driven: a data slot enters an index
 * into settingsPages(), with a theme or language where needed, and the matching test builds that
 * page in a window of its own. The later tests take one page, act on its rows and read the outcome
 * back through the global providers. The Config handed to the window is the starting state, so it
 * has to be filled in before the window is constructed. Theme and language are process-wide, so
 * tests that set them put them back through scope guards.
 */
#include "settings_fixture.h"
#include "settings_pages_table.h"
#include "support/controller_fixture.h"
#include "support/test_support.h"
#include "support/theme_support.h"

#include "controller.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "providers/app.h"
#include "providers/config.h"
#include "views/added_rules_view.h"
#include "views/advanced_config_view.h"
#include "views/application_setting_view.h"
#include "views/config_view.h"
#include "views/developer_view.h"
#include "views/dns_view.h"
#include "views/logs_view.h"
#include "views/resources_view.h"
#include "views/scripts_view.h"
#include "views/theme_view.h"
#include "views/tools_view.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/input_dialogs.h"
#include "widgets/scaffold.h"
#include "widgets/themed_label.h"

#include <QLabel>
#include <QScopeGuard>
#include <QSlider>

// Every settings page (focus, theme, whole texts), and the application,
// theme and developer pages' own behaviour.
class TestSettingsPages : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::InstalledController> m_app;

private Q_SLOTS:
    // QtTest runs this slot once, before the first test, so one installed controller serves the
    // whole class.
    void initTestCase()
    {
        m_app = std::make_unique<testsupport::InstalledController>();
    }
    void cleanupTestCase()
    {
        // Destroys the controller while the test run is still going, instead of leaving it to the
        // destructor of the test object.
        m_app.reset();
    }

    // Every control of every settings page shows that it has the focus,
    // in light and in dark.
    void focusShows_data()
    {
        // The page travels as an index, not as a widget, because data rows are made before the
        // test has set its theme and opened its window.
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("dark");
        // Light rows come first, then dark ones, giving two rows for each page. The pointer from
        // qPrintable() stays valid until the end of the statement, which is long enough for
        // addRow() to format the tag.
        for (const bool dark : {false, true})
            for (int i = 0; i < settingsPages().size(); ++i)
                QTest::addRow("%s %s", qPrintable(settingsPages()[i].name), dark ? "dark" : "light") << i << dark;
    }
    void focusShows()
    {
        QFETCH(int, page);
        QFETCH(bool, dark);
        Config config;
        config.appSetting.developerMode = true;
        // With one rule and one script stored, a page that lists them has an entry to check
        // instead of an empty list.
        config.rules = {Rule::create(QStringLiteral("DOMAIN-SUFFIX,example.com,DIRECT"))};
        Script script;
        script.id = QStringLiteral("s1");
        script.label = QStringLiteral("rename");
        script.content = ScriptsView::scriptTemplate();
        config.scripts = {script};
        // Set before the window and page exist, so they are built in the wanted theme and need no
        // live switch.
        testsupport::setLiveTheme(dark);
        // Runs even when a failed check returns early. Being declared before the window it is
        // destroyed after it, so the switch back to light no longer reaches the page.
        const auto light = qScopeGuard([] { testsupport::setLiveTheme(false); });
        SettingsWindow w(800, config);
        // The extra height leaves room for the controls of a long page without scrolling.
        w.window.resize(800, 2000);
        w.show(settingsPages()[page].build());
        w.window.activateWindow();
        // Keyboard focus shows only in an active window, so the focus check must not start before
        // activation has arrived.
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.settle();
        DOVRIN_VERIFY_FOCUS_VISIBLE(&w.window);
    }

    // Every settings page and the about page take the new colours at a
    // live switch, light to dark and back, and read in both.
    void followTheTheme_data()
    {
        QTest::addColumn<int>("page");
        for (int i = 0; i < settingsPages().size(); ++i) QTest::addRow("%s", qPrintable(settingsPages()[i].name)) << i;
    }
    void followTheTheme()
    {
        QFETCH(int, page);
        Config config;
        config.appSetting.developerMode = true;
        config.rules = {Rule::create(QStringLiteral("DOMAIN-SUFFIX,example.com,DIRECT"))};
        SettingsWindow w(800, config);
        // Here the guard comes after the window and so runs before the window is destroyed.
        const auto light = qScopeGuard([] { testsupport::setLiveTheme(false); });
        // The check is given a builder instead of a finished widget, so it can make the page
        // itself. The index is captured by value.
        DOVRIN_VERIFY_FOLLOWS_THEME([page] {
            QWidget *fresh = settingsPages()[page].build();
            // The page does not go through w.show() here, so the builder gives it a size itself.
            fresh->resize(420, 1400);
            return fresh;
        });
    }

    // No one-line text is cut on a page as narrow as the hub's narrowest
    // side sheet, in a language of long words and a CJK one too.
    void textsWhole_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("language");
        for (const char *language : {"en", "ru", "ja"}) {
            for (int i = 0; i < settingsPages().size(); ++i)
                QTest::addRow("%s %s", qPrintable(settingsPages()[i].name), language) << i << QString::fromLatin1(language);
        }
    }
    void textsWhole()
    {
        QFETCH(int, page);
        QFETCH(QString, language);
        Config config;
        config.appSetting.developerMode = true;
        config.rules = {Rule::create(QStringLiteral("DOMAIN-SUFFIX,example.com,DIRECT"))};
        // Loaded before the page is built, so its texts are made in this language from the start.
        AppLocalizations::loadForSetting(language);
        // Brings English back even when a check returns early, so the next test does not inherit
        // Russian or Japanese.
        const auto english = qScopeGuard([] { AppLocalizations::loadForSetting(QStringLiteral("en")); });
        SettingsWindow w(350, config);
        w.show(settingsPages()[page].build());
        w.settle();
        DOVRIN_VERIFY_UNCUT(&w.window);
        // The frame's title too, which may take two lines beside the actions.
        for (AppBar *bar : w.window.findChildren<AppBar *>()) {
            // A bar whose title is some other widget, or is hidden, has no label text to compare
            // and is passed over.
            auto *title = qobject_cast<ThemedLabel *>(bar->titleWidget());
            if (!title || !title->isVisibleTo(&w.window)) continue;
            // A line break in the shown text stands where the stored text has a blank, so "A\nB"
            // is turned back into "A B" before comparing. A title with characters missing still
            // differs.
            QCOMPARE(title->shownText().replace(QLatin1Char('\n'), QLatin1Char(' ')), title->text());
        }
    }

    // A screen reader meets each row once: a switch or option row speaks
    // for its switch or mark, which is no node of its own beside it.
    void heardOnce_data()
    {
        QTest::addColumn<int>("page");
        for (int i = 0; i < settingsPages().size(); ++i) QTest::addRow("%s", qPrintable(settingsPages()[i].name)) << i;
    }
    void heardOnce()
    {
        QFETCH(int, page);
        Config config;
        config.appSetting.developerMode = true;
        config.rules = {Rule::create(QStringLiteral("DOMAIN-SUFFIX,example.com,DIRECT"))};
        SettingsWindow w(800, config);
        w.window.resize(800, 2000);
        w.show(settingsPages()[page].build());
        w.settle();
        DOVRIN_VERIFY_HEARD_ONCE(&w.window);
    }

    // Each row is named by its object name alone; the test holds no table of fields. It compares
    // the settings as JSON around one tap and asks that exactly one key differ, so a new switch
    // row needs only its name added here.
    void applicationSwitchKeepsTheOthers_data()
    {
        QTest::addColumn<QString>("row");
        for (const char *name : {"MinimizeItem", "AutoLaunchItem", "SilentLaunchItem", "AutoRunItem", "AnimateTabItem",
                                 "CloseConnectionsItem", "UsageItem", "AutoCheckUpdateItem"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void applicationSwitchKeepsTheOthers()
    {
        QFETCH(QString, row);
        Config config;
        // Filled in beforehand so that a write starting from AppSettingProps{} instead of the
        // stored settings would drop these values and count as extra changed keys.
        config = config.with(&Config::appSetting, AppSettingProps{}
                                                      .with(&AppSettingProps::locale, std::optional<QString>("ja"))
                                                      .with(&AppSettingProps::developerMode, true));
        SettingsWindow w(800, config);
        auto *page = w.show(buildApplicationSettingView());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(page);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(page, "ru");
        // Taken after the name and language checks, so nothing they do is counted as a change made
        // by the tap.
        const AppSettingProps before = appSettingProvider.read();
        const QJsonObject beforeJson = before.toJson();
        const bool shown = w.item(qPrintable(row))->switchWidget()->value();
        w.item(qPrintable(row))->tap();
        const QJsonObject after = appSettingProvider.read().toJson();
        QStringList changed;
        // A key that was absent before yields an undefined value, which differs from whatever is
        // there now, so a newly written key counts as changed too.
        for (auto it = after.begin(); it != after.end(); ++it)
            if (beforeJson.value(it.key()) != it.value()) changed << it.key();
        // Has to hold before changed.first() is used, which needs a list that is not empty.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(after.value(changed.first()).toBool(), !shown);
        // The row is looked up by name again, since a change can build it anew and leave an
        // earlier pointer behind.
        QCOMPARE(w.item(qPrintable(row))->switchWidget()->value(), !shown);
    }

    void freshThemeItems()
    {
        SettingsWindow w;
        auto *page = w.show(buildThemeView());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(page);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(page, "ru");
        auto *modes = page->findChild<ThemeModeItem *>();
        // The count is settled first because the following lines index into the cards.
        QCOMPARE(modes->cards().size(), 3);
        QCOMPARE(modes->cards()[1]->isSelected(), true);
        QCOMPARE(w.item("PureBlackItem")->switchWidget()->value(), false);
        auto *scale = page->findChild<TextScaleItem *>();
        QCOMPARE(scale->label()->text(), QStringLiteral("100%"));
        QVERIFY(!scale->slider()->isEnabled());
        // Auto is stored as "system".
        modes->cards()[0]->options().onPressed();
        // Read through toJson() to pin the spelling that goes into storage, not just the enum
        // value in memory.
        QCOMPARE(themeSettingProvider.read().toJson().value("themeMode").toString(), QStringLiteral("system"));
        QVERIFY(modes->cards()[0]->isSelected());
        QVERIFY(!modes->cards()[1]->isSelected());
        // Its headings and cards take the new colours at a live switch.
        DOVRIN_VERIFY_FOLLOWS_THEME([] {
            QWidget *fresh = buildThemeView();
            fresh->resize(400, 900);
            return fresh;
        });
    }

    void textScale_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("label");
        QTest::newRow("1.25") << 1.25 << "125%";
        QTest::newRow("0.8") << 0.8 << "80%";
        QTest::newRow("1.4") << 1.4 << "140%";
        // 1.125 is exact in binary and times 100 gives exactly 112.5, a true tie. Rounding half to
        // even would show 112%, so this row tells the two roundings apart.
        QTest::newRow("half away from zero") << 1.125 << "113%";
    }
    // Switching scaling on keeps the stored scale; the slider then writes
    // at every step, and the factor in force follows at once.
    void textScale()
    {
        QFETCH(double, stored);
        QFETCH(QString, label);
        Config config;
        // Only the scale is set; scaling itself stays off, which the first half of the test relies
        // on.
        config = config.with(&Config::themeProps,
                             ThemeProps{}.with(&ThemeProps::textScale, TextScale{}.with(&TextScale::scale, stored)));
        SettingsWindow w(800, config);
        auto *page = w.show(buildThemeView());
        auto *item = page->findChild<TextScaleItem *>();
        QCOMPARE(item->label()->text(), label);
        // Off: the slider is greyed and a change of it writes nothing.
        item->slider()->setValue(1000);
        QCOMPARE(themeSettingProvider.read().textScale.scale, stored);
        item->switchRow()->item()->tap();
        QCOMPARE(themeSettingProvider.read().textScale, (TextScale{}.with(&TextScale::enable, true).with(&TextScale::scale, stored)));
        QVERIFY(item->slider()->isEnabled());
        QCOMPARE(item->label()->text(), label);
        QSlider *slider = item->slider();
        // The slider counts in thousandths: 1100 is stored as 1.1 and labelled 110%. QCOMPARE
        // compares doubles with a small tolerance, so the division need not be exact to the last
        // bit.
        slider->setValue(1100);
        QCOMPARE(themeSettingProvider.read().textScale.scale, 1.1);
        QCOMPARE(item->label()->text(), QStringLiteral("110%"));
        QCOMPARE(item->slider(), slider); // the same slider: a drag goes on
        // Goes through the pointer taken before the first write, as a drag in progress would.
        slider->setValue(1300);
        QCOMPARE(themeSettingProvider.read().textScale.scale, 1.3);
    }

    // The handle's width by state, the states tested in the order
    // disabled, hovered, focused, pressed.
    void scaleSliderHandle_data()
    {
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<int>("width");
        QTest::newRow("at rest") << false << false << false << false << 4;
        QTest::newRow("focused") << false << false << true << false << 2;
        QTest::newRow("pressed") << false << false << false << true << 2;
        // The rows with two states pin the order. Pressed alone gives 2, but hovered is tested
        // earlier and gives 4; likewise focused alone gives 2, and disabled before it gives 4.
        QTest::newRow("hovered and pressed") << false << true << false << true << 4;
        QTest::newRow("disabled and focused") << true << false << true << false << 4;
    }
    void scaleSliderHandle()
    {
        QFETCH(bool, disabled);
        QFETCH(bool, hovered);
        QFETCH(bool, focused);
        QFETCH(bool, pressed);
        QFETCH(int, width);
        // The width is a static function of the four flags, so no window or slider is needed to
        // test it.
        QCOMPARE(ScaleSlider::thumbWidth(disabled, hovered, focused, pressed), width);
    }

    // A press anywhere on the track moves the handle there and a drag
    // follows the pointer; with scaling off the pointer changes nothing.
    void scaleSliderByPointer()
    {
        SettingsWindow w;
        auto *page = w.show(buildThemeView());
        auto *item = page->findChild<TextScaleItem *>();
        // Fetched while scaling is still off and kept throughout, so the same slider object must
        // start to respond once the switch is tapped.
        ScaleSlider *slider = item->slider();
        const QRectF track = slider->trackRect();
        const int y = slider->height() / 2;
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(int(track.right()), y));
        // Scaling is off in a fresh window, so the click at the far right leaves 1.0 and not the
        // 1.4 that the same spot gives below.
        QCOMPARE(themeSettingProvider.read().textScale.scale, 1.0);
        item->switchRow()->item()->tap();
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(int(track.right()), y));
        QCOMPARE(themeSettingProvider.read().textScale.scale, 1.4);
        QVERIFY(slider->isSliderDown());
        // No release lies between the press and this move, so the handle is still held and follows
        // from the right end, 1.4, to the left end, 0.8.
        QTest::mouseMove(slider, QPoint(int(track.left()), y));
        QCOMPARE(themeSettingProvider.read().textScale.scale, 0.8);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(int(track.left()), y));
        QVERIFY(!slider->isSliderDown());
        QCOMPARE(item->label()->text(), QStringLiteral("80%"));
    }

    void logsTestLeavesExactlyTheNewLines()
    {
        SettingsWindow w;
        auto *page = w.show(new DeveloperView);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(page);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(page, "ru");
        // Run twice so that the second batch meets a list already filled. Exactly 1000 entries
        // running from [0] to [999] means that no line of the first batch is left over.
        page->logsTest();
        page->logsTest();
        const FixedList<Log> logs = globalState().appState().logs;
        QCOMPARE(logs.size(), 1000);
        const QList<Log> list = logs.list();
        QVERIFY(list.first().payload.startsWith(QStringLiteral("[0]")));
        QVERIFY(list.last().payload.startsWith(QStringLiteral("[999]")));
        // The middle entry shows that the lines keep their order between the two ends.
        QVERIFY(list[500].payload.startsWith(QStringLiteral("[500]")));
    }

    void loadTestTwiceRestores()
    {
        SettingsWindow w;
        auto *page = w.show(new DeveloperView);
        // The starting value is read, not assumed, and the second call brings it back, so the
        // shared provider is left as it was found.
        const bool before = loadingProvider.read();
        page->loadTest();
        QCOMPARE(loadingProvider.read(), !before);
        page->loadTest();
        QCOMPARE(loadingProvider.read(), before);
    }

    void logLevelAndCancelledClear()
    {
        Config config;
        config = config.with(&Config::appSetting, AppSettingProps{}.with(&AppSettingProps::developerMode, true));
        SettingsWindow w(800, config);
        auto *page = w.show(new DeveloperView);
        const ClashConfig patch = patchClashConfigProvider.read();
        w.item("LogLevelItem")->tap();
        auto *dialog = w.dialog<OptionsDialog>();
        QVERIFY(dialog);
        // Closes the dialog without a choice; the whole patch configuration, not just the log
        // level, must then be unchanged.
        OverlayHost::of(&w.window)->popTop();
        w.settle();
        QCOMPARE(patchClashConfigProvider.read(), patch);
        w.item("LogLevelItem")->tap();
        // The earlier dialog has been popped, so the one just opened is fetched anew. Index 0 is
        // debug.
        w.dialog<OptionsDialog>()->choose(0);
        w.settle();
        QCOMPARE(patchClashConfigProvider.read(), patch.with(&ClashConfig::logLevel, LogLevel::debug));
        QCOMPARE(w.item("LogLevelItem")->subtitleLabel()->text(), QStringLiteral("debug"));
        page->clearData();
        w.settle();
        w.top()->content()->findChildren<MaterialButton *>().first()->click(); // Cancel
        w.settle();
        QCOMPARE(appSettingProvider.read().developerMode, true);
    }

    // Confirmed: the containers, the rows on screen and the settings
    // document all hold the defaults, and the next edit keeps them.
    void confirmedClearResetsWhatIsShown()
    {
        Config config;
        config = config.with(&Config::appSetting, AppSettingProps{}.with(&AppSettingProps::developerMode, true)
                                                                    .with(&AppSettingProps::openLogs, true));
        // Each kind of state that a clear has to reach gets a value of its own first: application
        // settings, patch configuration, profiles, the current profile and the DNS override.
        config.patchClashConfig = config.patchClashConfig.with(&ClashConfig::logLevel, LogLevel::debug)
                                      .with(&ClashConfig::mixedPort, 7999);
        Profile profile;
        profile.id = QStringLiteral("data");
        config.profiles = {profile};
        config.currentProfileId = profile.id;
        config.overrideDns = true;
        SettingsWindow w(800, config);
        auto *page = w.show(new DeveloperView);
        QCOMPARE(w.item("LogLevelItem")->subtitleLabel()->text(), QStringLiteral("debug"));
        page->clearData();
        w.settle();
        w.top()->content()->findChildren<MaterialButton *>().last()->click(); // Confirm
        w.settle();
        // A default-constructed Config is the expectation, so the test follows the defaults if
        // they change.
        const Config cleared;
        QCOMPARE(appSettingProvider.read(), cleared.appSetting);
        QCOMPARE(patchClashConfigProvider.read(), cleared.patchClashConfig);
        QVERIFY(profilesProvider.read().isEmpty());
        QCOMPARE(currentProfileIdProvider.read(), std::nullopt);
        QCOMPARE(overrideDnsProvider.read(), false);
        QCOMPARE(globalState().config(), cleared);
        QCOMPARE(w.item("LogLevelItem")->subtitleLabel()->text(), enums::name(cleared.patchClashConfig.logLevel));
        // One edit: the defaults with that field, nothing of before.
        appSettingProvider.notifier().updateState(
            [](const AppSettingProps &a) { return a.with(&AppSettingProps::developerMode, true); });
        // Before the clear the document had openLogs on, port 7999 and a profile. If an old copy
        // of it survived anywhere behind the providers, this single edit would bring those values
        // back.
        QCOMPARE(globalState().config(),
                 cleared.with(&Config::appSetting, cleared.appSetting.with(&AppSettingProps::developerMode, true)));
    }
};

// The class is declared in a .cpp file, so the moc output is included after it, at the end, where
// the full declaration is known.
DOVRIN_TEST_MAIN(TestSettingsPages)
#include "tst_settings_pages.moc"

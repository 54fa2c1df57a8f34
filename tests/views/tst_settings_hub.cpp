/*
 * Drives the settings hub, the advanced and network pages and the theme page as live widgets, then
 * compares the providers they write to with the state read before the action. Each test starts
 * from its own SettingsWindow, in some cases with a prepared Config, and small helpers turn rows,
 * cards and changed theme keys into plain lists to compare. The language and the navigation source
 * are shared by the whole run: initTestCase sets both, and cleanup restores the language alone. A
 * test that replaces the navigation source therefore has to put it back itself.
 */
#include "settings_fixture.h"
#include "support/test_support.h"

#include "l10n/app_localizations.h"
#include "manager/navigation.h"
#include "manager/status_manager.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "views/advanced_config_view.h"
#include "views/primary_color_item.h"
#include "views/theme_view.h"
#include "views/tools_view.h"
#include "widgets/buttons.h"
#include "widgets/input_dialogs.h"
#include "widgets/list_item.h"
#include "widgets/painted/color_scheme_box.h"
#include "widgets/painted/palette.h"

#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Gives the object names in display order, so one comparison covers both which entries exist and
// how they are sorted.
QStringList hubNames(const QList<ListItem *> &items)
{
    QStringList out;
    for (ListItem *i : items) out << i->objectName();
    return out;
}

// The theme page's three mode cards and the sideways row they stand in.
struct HubModeCards {
    QList<CommonCard *> cards;
    // Stays null when the three cards were not found or do not stand in a scroll area, so callers
    // check it before using the cards.
    QScrollArea *row = nullptr;
};
HubModeCards hubModeCards(QWidget *themePage)
{
    // Anything but exactly three cards gives the empty result.
    auto *mode = themePage->findChild<ThemeModeItem *>();
    if (!mode || mode->cards().size() != 3) return {};
    const QList<CommonCard *> cards = mode->cards();
    // A scroll area keeps its content inside a viewport, so the way up from a card is the content
    // widget, the viewport, then the area itself. An extra layer between card and content would
    // make the cast give null.
    return {cards, qobject_cast<QScrollArea *>(cards.last()->parentWidget()->parentWidget()->parentWidget())};
}

QStringList hubTitles(const QList<ListItem *> &items)
{
    QStringList out;
    for (ListItem *i : items) out << i->titleLabel()->text();
    return out;
}

// The keys of the theme record whose values differ.
QStringList hubChangedThemeKeys(const ThemeProps &before, const ThemeProps &after)
{
    // Compares the records as JSON so that a new theme field is covered without a change here. A
    // key that is missing in the older record reads as undefined and counts as changed.
    const QJsonObject a = before.toJson(), b = after.toJson();
    QStringList out;
    for (auto it = b.begin(); it != b.end(); ++it)
        if (a.value(it.key()) != it.value()) out << it.key();
    return out;
}

// Answers the question dialog on top.
void hubAnswer(SettingsWindow &w, bool confirm)
{
    w.settle();
    // A failed check is recorded and ends this helper, not the test that called it.
    QVERIFY(w.top());
    // The button is found by its label in the current language, so this works whichever language
    // is loaded.
    const QString wanted = confirm ? appLocalizations().confirm() : appLocalizations().cancel();
    for (MaterialButton *b : w.top()->findChildren<MaterialButton *>())
        if (b->text() == wanted) {
            b->click();
            w.settle();
            // Leaves the loop at once: the click may close the dialog, and the rest of the list
            // would then point at buttons that are gone.
            return;
        }
    QFAIL("no such button");
}

} // namespace

// The settings hub, the advanced page and the theme colour block.
class TestSettingsHub : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        // Both flags are passed on to the real navigation list, so the hub's "more" block follows
        // the logs setting and the view mode.
        setNavigationSource({[](bool openLogs, bool hasMore) { return navigation().getItems(openLogs, hasMore); },
                             [] { return false; }});
    }

    // Runs after a failed test too, so one that stops halfway in Japanese or Russian does not
    // upset the English texts the next one expects.
    void cleanup() { AppLocalizations::loadForSetting(QStringLiteral("en")); }

    void hubSections_data()
    {
        QTest::addColumn<bool>("developer");
        QTest::addColumn<QStringList>("names");
        const QStringList settings{"LocaleItem", "ThemeItem", "ConfigItem", "AdvancedConfigItem", "SettingItem"};
        // Without developer mode the list has six names. With it DeveloperItem makes seven, placed
        // just before InfoItem and not at the end.
        QTest::newRow("developer mode off") << false << (settings + QStringList{"InfoItem"});
        QTest::newRow("developer mode on") << true << (settings + QStringList{"DeveloperItem", "InfoItem"});
    }
    void hubSections()
    {
        QFETCH(bool, developer);
        QFETCH(QStringList, names);
        Config config;
        config.appSetting.developerMode = developer;
        SettingsWindow w(1000, config);
        auto *hub = w.show(new ToolsView);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(hub);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(hub, "ru");
        QCOMPARE(hubNames(hub->entries()), names);
        QCOMPARE(hub->entries()[1]->titleLabel()->text(), QStringLiteral("Theme"));
        QCOMPARE(hub->entries()[1]->subtitleLabel()->text(), QStringLiteral("Set dark mode,adjust the color"));
        // Switching the mode elsewhere shows or hides the developer entry at once.
        appSettingProvider.notifier().updateState(
            [developer](const AppSettingProps &s) { return s.with(&AppSettingProps::developerMode, !developer); });
        // Starting with developer mode off, six entries become seven; starting with it on, seven
        // become six. There is no waiting here, so the hub has to rebuild within the provider
        // update itself.
        QCOMPARE(hub->entries().size(), names.size() + (developer ? -1 : 1));
        QCOMPARE(hubNames(hub->entries()).contains(QStringLiteral("DeveloperItem")), !developer);
    }

    // Wide: only the resources page; narrow with the logs page on: logs too.
    void moreBlock_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("openLogs");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("wide") << 1200 << false << QStringList{"Resources"};
        QTest::newRow("wide, logs on") << 1200 << true << QStringList{"Resources"};
        QTest::newRow("narrow, logs off") << 380 << false << QStringList{"Resources"};
        QTest::newRow("narrow, logs on") << 380 << true << QStringList{"Resources", "Logs"};
    }
    void moreBlock()
    {
        QFETCH(int, width);
        QFETCH(bool, openLogs);
        QFETCH(QStringList, titles);
        Config config;
        config.appSetting.openLogs = openLogs;
        SettingsWindow w(width, config);
        // Set before the hub is built, and to the window's own width, so the first titles are
        // already those of the wanted view mode.
        viewSizeProvider.set(QSizeF(width, 800));
        auto *hub = w.show(new ToolsView);
        QVERIFY(!hub->moreBlock()->isHidden());
        QCOMPARE(hubTitles(hub->moreBlock()->entries()), titles);
        QCOMPARE(hub->moreBlock()->entries().first()->subtitleLabel()->text(), QStringLiteral("External resource related info"));
        // The block alone follows the view mode.
        viewSizeProvider.set(QSizeF(width == 380 ? 1200 : 380, 800));
        // The window keeps its size and just the provider changes. With logs on, a start at 380
        // drops from two entries to one, and a start at 1200 grows from one to two. With logs off
        // it stays at one.
        QCOMPARE(hub->moreBlock()->entries().size(), openLogs ? (width == 380 ? 1 : 2) : 1);
    }

    void moreBlockEmptyShowsNoHeader()
    {
        SettingsWindow w;
        // Replaced before the hub is built, so the block never has an entry to show.
        setNavigationSource({[](bool, bool) { return QList<NavigationItem>{}; }, [] { return false; }});
        auto *hub = w.show(new ToolsView);
        QVERIFY(hub->moreBlock()->isHidden());
        QVERIFY(hub->moreBlock()->findChildren<ListHeader *>().isEmpty());
        // Puts the real source back for the tests that follow, since cleanup does not touch it.
        setNavigationSource({[](bool openLogs, bool hasMore) { return navigation().getItems(openLogs, hasMore); },
                             [] { return false; }});
    }

    void languageEntryWritesAndRelabels()
    {
        SettingsWindow w;
        auto *hub = w.show(new ToolsView);
        QCOMPARE(hub->entries().first()->subtitleLabel()->text(), QStringLiteral("Default"));
        hub->entries().first()->tap();
        auto *dialog = w.dialog<OptionsDialog>();
        QVERIFY(dialog);
        // Row 0 is the default, which is stored as no locale at all; row 3 is Japanese.
        QCOMPARE(dialog->rows().size(), 9);
        QCOMPARE(dialog->rows()[0]->titleLabel()->text(), QStringLiteral("Default"));
        QCOMPARE(dialog->rows()[3]->titleLabel()->text(), AppLocalizations::lookup(QStringLiteral("ja")));
        const AppSettingProps before = appSettingProvider.read();
        dialog->choose(3);
        w.settle();
        // The whole record is compared with the earlier one, so choosing a language may change the
        // locale and nothing else.
        QCOMPARE(appSettingProvider.read(), before.with(&AppSettingProps::locale, std::optional<QString>("ja")));
        // The language follows the setting where the root view applies it.
        AppLocalizations::loadForSetting(QStringLiteral("ja"));
        QTRY_COMPARE(hub->entries()[1]->titleLabel()->text(), AppLocalizations::lookup(QStringLiteral("theme")));
        // Makes sure the label really changed: the comparison above would also pass if the
        // Japanese lookup gave the English word.
        QVERIFY(hub->entries()[1]->titleLabel()->text() != QStringLiteral("Theme"));
        // Back to the default: no locale stored.
        hub->entries().first()->tap();
        w.dialog<OptionsDialog>()->choose(0);
        w.settle();
        // The default is an absent value, not the name of some language.
        QCOMPARE(appSettingProvider.read().locale, std::nullopt);
        AppLocalizations::loadForSetting(QStringLiteral("en"));
    }

    void advancedEntries()
    {
        SettingsWindow w;
        auto *page = w.show(buildAdvancedConfigView());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(page);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(page, "ru");
        QStringList titles;
        for (const char *name : {"NetworkItem", "DnsItem", "AddedRulesItem", "ScriptItem"}) titles << w.item(name)->titleLabel()->text();
        QCOMPARE(titles, (QStringList{"Network", "DNS", "Added rules", "Script"}));
        QCOMPARE(w.item("ScriptItem")->subtitleLabel()->text(), QStringLiteral("Override script"));
        // "DNS" in every language.
        AppLocalizations::loadForSetting(QStringLiteral("ru"));
        // Waits on the Network title first. The DNS title reads the same before and after, so it
        // could not show that the page had been relabelled yet.
        QTRY_VERIFY(w.item("NetworkItem")->titleLabel()->text() != QStringLiteral("Network"));
        QCOMPARE(w.item("DnsItem")->titleLabel()->text(), QStringLiteral("DNS"));
        AppLocalizations::loadForSetting(QStringLiteral("en"));
    }

    void networkPageHasTwoSections()
    {
        SettingsWindow w;
        auto *page = w.show(buildNetworkPage());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(page);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(page, "ru");
        QStringList headers;
        for (ListHeader *h : page->findChildren<ListHeader *>()) headers << h->titleLabel()->text();
        QCOMPARE(headers, (QStringList{"System", "Options"}));
        QStringList rows;
        for (WatchedRow *r : page->findChildren<WatchedRow *>()) rows << r->objectName();
        // The rows are compared as one flat list in page order: two headers were found above, but
        // which row belongs to which header is not checked here.
        QCOMPARE(rows, (QStringList{"SystemProxyItem", "BypassDomainItem", "TUNItem", "TunStackItem"}));
    }

    // ---- theme colours ----

    // Which writes show the reset button; each changes only its own field.
    void colourWrites_data()
    {
        // The action picks the branch in colourWrites, and changed lists the theme keys that may
        // differ afterwards, so a write to a second field fails the case.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("changed");
        QTest::newRow("tap a swatch") << "tap" << QStringList{"primaryColor"};
        QTest::newRow("tap the default tile") << "tapDefault" << QStringList{"primaryColor"};
        QTest::newRow("choose a variant") << "variant" << QStringList{"schemeVariant"};
        QTest::newRow("add a colour") << "add" << QStringList{"primaryColors"};
    }
    void colourWrites()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, changed);
        SettingsWindow w;
        auto *block = w.show(new PrimaryColorItem);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(block);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(block, "ru");
        // With untouched settings there is nothing to reset; after each of the four actions the
        // button must be there.
        QVERIFY(!block->resetButton());
        // Swatch 0 is the default tile and the colours follow it, so swatch n stands for colour n
        // - 1 of the list. The selected swatch 6 is therefore list index 5.
        QCOMPARE(block->swatches().size(), 8);
        QVERIFY(block->swatches()[6]->isSelected()); // 0xFF1976D2
        const ThemeProps before = themeSettingProvider.read();
        if (action == QLatin1String("tap")) {
            block->tapSwatch(1);
        } else if (action == QLatin1String("tapDefault")) {
            block->tapSwatch(0);
        } else if (action == QLatin1String("variant")) {
            block->variantButton()->click();
            auto *dialog = w.dialog<OptionsDialog>();
            QVERIFY(dialog);
            QCOMPARE(dialog->rows().size(), 9);
            QCOMPARE(dialog->rows()[8]->titleLabel()->text(), QStringLiteral("FruitSalad"));
            dialog->choose(4);
        } else {
            block->addButton()->click();
            auto *palette = w.dialog<PaletteDialog>();
            QVERIFY(palette);
            DOVRIN_VERIFY_ACCESSIBLE_NAMES(palette);
            // The colour is set with an alpha of zero on purpose: the preview shows just
            // "#336699", and the stored value must come out as 0xFF336699.
            palette->holder()->setColor(QColor::fromRgba(0x00336699));
            QCOMPARE(palette->previewText(), QStringLiteral("#336699"));
            palette->confirm();
        }
        w.settle();
        const ThemeProps after = themeSettingProvider.read();
        QCOMPARE(hubChangedThemeKeys(before, after), changed);
        QVERIFY(block->resetButton());
        if (action == QLatin1String("add")) {
            // Stored opaque, offered and not chosen.
            QCOMPARE(after.primaryColors.last(), qint64(0xFF336699));
            // Adding a colour offers it at the end of the list but leaves the selection alone.
            QCOMPARE(after.primaryColor, before.primaryColor);
        }
        // After a tap on the default tile no colour of the list is selected, just the tile itself.
        if (action == QLatin1String("tapDefault")) QVERIFY(block->swatches()[0]->isSelected());
        if (action == QLatin1String("variant")) QCOMPARE(after.schemeVariant, DynamicSchemeVariant::vibrant);
    }

    void paletteUntouchedGivesOpaqueBlack()
    {
        SettingsWindow w;
        auto *block = w.show(new PrimaryColorItem);
        block->addButton()->click();
        w.dialog<PaletteDialog>()->confirm();
        w.settle();
        // Confirming without touching the palette stores black with full alpha, not a transparent
        // zero.
        QCOMPARE(themeSettingProvider.read().primaryColors.last(), qint64(0xFF000000));
    }

    void addingAnOfferedColourIsRefused()
    {
        SettingsWindow w;
        auto *block = w.show(new PrimaryColorItem);
        block->addButton()->click();
        auto *palette = w.dialog<PaletteDialog>();
        // This brown is the first of the default colours, so it is offered already.
        palette->holder()->setColor(QColor::fromRgba(0xFF795548));
        const ThemeProps before = themeSettingProvider.read();
        palette->confirm();
        w.settle();
        // The record stays equal as a whole: no second copy in the list and no change of
        // selection.
        QCOMPARE(themeSettingProvider.read(), before);
    }

    void deleteMarked_data()
    {
        QTest::addColumn<qint64>("primary");
        QTest::addColumn<int>("marked");
        QTest::addColumn<bool>("confirm");
        // An empty value means that no colour is stored, which the block shows as its default tile
        // selected.
        QTest::addColumn<std::optional<qint64>>("primaryAfter");
        // Deleting the selected colour moves the selection to 0xFF1976D2 as long as that blue is
        // still in the list.
        QTest::newRow("selected brown, blue left") << qint64(0xFF795548) << 1 << true << std::optional<qint64>(0xFF1976D2);
        // Here the blue itself goes, so there is nothing to fall back on and the selection ends up
        // empty.
        QTest::newRow("selected blue itself") << qint64(0xFF1976D2) << 6 << true << std::optional<qint64>();
        QTest::newRow("cancelled") << qint64(0xFF795548) << 1 << false << std::optional<qint64>(0xFF795548);
    }
    void deleteMarked()
    {
        QFETCH(qint64, primary);
        QFETCH(int, marked);
        QFETCH(bool, confirm);
        QFETCH(std::optional<qint64>, primaryAfter);
        Config config;
        config.themeProps = config.themeProps.with(&ThemeProps::primaryColor, std::optional<qint64>(primary));
        SettingsWindow w(800, config);
        auto *block = w.show(new PrimaryColorItem);
        // The default tile takes swatch 0, so the list index is one lower: swatch 1 is index 0,
        // the brown, and swatch 6 is index 5, the blue.
        const qint64 markedColor = ThemeProps::defaultPrimaryColors()[marked - 1];
        block->longPressSwatch(marked);
        QCOMPARE(block->marked(), std::optional<qint64>(markedColor));
        // Marked: only Cancel is offered, no add tile.
        QVERIFY(block->cancelButton() && !block->variantButton() && !block->addButton() && !block->resetButton());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(block);
        QVERIFY(block->deleteButton());
        block->deleteButton()->click();
        hubAnswer(w, confirm);
        QCOMPARE(themeSettingProvider.read().primaryColor, primaryAfter);
        QCOMPARE(themeSettingProvider.read().primaryColors.contains(markedColor), !confirm);
        // Deleting clears the mark, while cancelling the question leaves the swatch marked.
        QCOMPARE(block->marked().has_value(), !confirm);
        if (!primaryAfter) QVERIFY(block->swatches()[0]->isSelected());
    }

    void longPressOnDefaultMarksNothing()
    {
        SettingsWindow w;
        auto *block = w.show(new PrimaryColorItem);
        // Marks another swatch first, so the press on the default tile has a mark to clear and the
        // check means something.
        block->longPressSwatch(2);
        QVERIFY(block->marked());
        block->longPressSwatch(0);
        QVERIFY(!block->marked());
        QVERIFY(block->addButton());
        // A tap anywhere clears a mark too.
        block->longPressSwatch(2);
        block->tapSwatch(3);
        QVERIFY(!block->marked());
    }

    void resetRestoresOnlyColours()
    {
        Config config;
        // Moves all three colour fields away from their defaults, and pure black and the dark mode
        // with them. The last two must survive the reset.
        config.themeProps = config.themeProps.with(&ThemeProps::primaryColor, std::optional<qint64>(0xFF665390))
                                .with(&ThemeProps::primaryColors, ColorList{0xFF665390})
                                .with(&ThemeProps::schemeVariant, DynamicSchemeVariant::rainbow)
                                .with(&ThemeProps::pureBlack, true)
                                .with(&ThemeProps::themeMode, ThemeMode::dark);
        SettingsWindow w(800, config);
        auto *block = w.show(new PrimaryColorItem);
        QVERIFY(block->resetButton());
        block->resetButton()->click();
        hubAnswer(w, true);
        const ThemeProps after = themeSettingProvider.read();
        QCOMPARE(after.primaryColor, std::optional<qint64>(0xFF1976D2));
        QCOMPARE(after.primaryColors, ThemeProps::defaultPrimaryColors());
        QCOMPARE(after.schemeVariant, DynamicSchemeVariant::content);
        QVERIFY(after.pureBlack);
        QCOMPARE(after.themeMode, ThemeMode::dark);
        // With the three colour fields back at their defaults the button has nothing left to do
        // and goes away.
        QVERIFY(!block->resetButton());
    }

    void swatchGridColumns()
    {
        SettingsWindow w(1000);
        auto *block = w.show(new PrimaryColorItem);
        // Takes the height the grid itself asks for at this width, so the square shape checked
        // below is not forced by a wrong height.
        block->grid()->resize(200, block->grid()->heightForWidth(200));
        QCOMPARE(block->grid()->columns(), 3);
        const QRect first = block->grid()->tiles()[0]->geometry();
        const QRect second = block->grid()->tiles()[1]->geometry();
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1: a tile ending
        // at 55 with the next starting at 72 leaves 72 - 55 - 1 = 16 pixels between them.
        QCOMPARE(second.left() - first.right() - 1, 16);
        QCOMPARE(first.width(), first.height());
        block->grid()->resize(961, 300);
        QCOMPARE(block->grid()->columns(), 11);
    }

    // In a side sheet too narrow for the three theme cards, the keyboard
    // brings each one whole into view, back from the controls below too.
    void themeCardReachedByKeyboardIsWhole_data()
    {
        QTest::addColumn<bool>("back");
        QTest::newRow("onwards") << false;
        QTest::newRow("back from below") << true;
    }
    void themeCardReachedByKeyboardIsWhole()
    {
        QFETCH(bool, back);
        // Set before the page is built, so the cards are laid out with the Vietnamese labels from
        // the start.
        testsupport::ScopedLanguage vietnamese(QStringLiteral("vi"));
        // Too narrow even with the icons above the labels.
        SettingsWindow w(240);
        auto *page = w.show(buildThemeView());
        QApplication::setActiveWindow(&w.window);
        // A widget has keyboard focus only in an active window, so the key press and hasFocus()
        // below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        const HubModeCards mode = hubModeCards(page);
        const QList<CommonCard *> cards = mode.cards;
        QScrollArea *row = mode.row;
        QVERIFY(row);
        QVERIFY2(row->horizontalScrollBar()->maximum() > 0, "the cards fit: the case shows nothing");
        // Walks the focus chain to the next widget that Tab would stop at, skipping those that are
        // hidden, disabled or do not take Tab. The chain is a ring, so the walk ends at its start
        // if there is no other stop.
        const auto tabStop = [](QWidget *from, bool forward) {
            QWidget *w = from;
            do {
                w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
            } while (w != from && !((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()));
            return w;
        };
        // Starts one stop away from the last card on either side: the control that follows it, or
        // the second card. A single key press then lands on the last card.
        QWidget *from = back ? tabStop(cards.last(), true) : cards[1];
        from->setFocus(Qt::TabFocusReason);
        // Scrolled back after the focus is set, because taking the focus may itself move the row.
        // The last card has to be out of full view before the key is pressed.
        row->horizontalScrollBar()->setValue(0);
        QTest::keyClick(from, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QVERIFY(cards.last()->hasFocus());
        QWidget *view = row->viewport();
        // Worked out anew at each retry, since the card's place in the viewport changes while the
        // row scrolls.
        const auto box = [&] { return QRect(cards.last()->mapTo(view, QPoint(0, 0)), cards.last()->size()); };
        QTRY_VERIFY2(view->rect().contains(box()),
                     qPrintable(QStringLiteral("card %1..%2, view 0..%3").arg(box().left()).arg(box().right()).arg(view->width())));
    }

    // In a window 400 wide and 600 high, where the page scrolls and shows
    // its bar, the three theme cards stand whole side by side in every
    // language: none is cut by the row's end or the page's bar.
    void themeCardsWholeAtFourHundred_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *language : {"en", "id", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }
    void themeCardsWholeAtFourHundred()
    {
        QFETCH(QString, language);
        testsupport::ScopedLanguage scoped(language);
        SettingsWindow w(400);
        // The low height makes the page overflow, so that its vertical bar shows and takes its
        // share of the width.
        w.window.resize(400, 600);
        auto *page = w.show(buildThemeView());
        const HubModeCards mode = hubModeCards(page);
        const QList<CommonCard *> cards = mode.cards;
        QScrollArea *row = mode.row;
        QVERIFY(row);
        QScrollArea *pageArea = nullptr;
        // Climbs from the row to the nearest scroll area around it, which is the one that scrolls
        // the page; starting at the parent keeps the row itself out.
        for (QWidget *p = row->parentWidget(); p && !pageArea; p = p->parentWidget()) pageArea = qobject_cast<QScrollArea *>(p);
        QVERIFY(pageArea);
        // The positions are measured after the bar has appeared, as its arrival can still change
        // the width left for the cards.
        QTRY_VERIFY2(pageArea->verticalScrollBar()->isVisible(), "the page does not scroll: the case shows nothing");
        const QScrollBar *bar = pageArea->verticalScrollBar();
        // The bar and the cards have different parents, so both are mapped to the window before
        // they are compared.
        const QRect barBox(bar->mapTo(&w.window, QPoint()), bar->size());
        for (CommonCard *card : cards) {
            const QRect inRow(card->mapTo(row->viewport(), QPoint()), card->size());
            // Whole means that both edges lie inside: in a row 300 wide, a card may reach from 0
            // to 299 at most.
            QVERIFY2(row->viewport()->rect().contains(inRow),
                     qPrintable(QStringLiteral("%1: %2..%3 in a row 0..%4").arg(card->accessibleName())
                                    .arg(inRow.left()).arg(inRow.right()).arg(row->viewport()->width())));
            const QRect inWindow(card->mapTo(&w.window, QPoint()), card->size());
            // A separate check, because a card may lie whole inside its row while the row itself
            // runs under the page's bar.
            QVERIFY2(!inWindow.intersects(barBox), qPrintable(card->accessibleName() + QStringLiteral(" under the bar")));
        }
    }

    void themePageOrder()
    {
        SettingsWindow w;
        auto *page = w.show(buildThemeView());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(page);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(page, "ru");
        auto *mode = page->findChild<ThemeModeItem *>();
        auto *colors = page->findChild<PrimaryColorItem *>();
        auto *scale = page->findChild<TextScaleItem *>();
        QVERIFY(mode && colors && scale);
        // The blocks may sit in different containers, so their tops are compared in the page's own
        // coordinates.
        QVERIFY(mode->mapTo(page, QPoint()).y() < colors->mapTo(page, QPoint()).y());
        QVERIFY(colors->mapTo(page, QPoint()).y() < scale->mapTo(page, QPoint()).y());
    }
};

DOVRIN_TEST_MAIN(TestSettingsHub)
#include "tst_settings_hub.moc"

/*
 * Lays out the developer page: a switch row for developer mode in its own card, then a section
 * with the log switch, the log level and four tappable test rows. The constructor makes one scroll
 * area and fills it through buildContent, which runs again in full after a language change. The
 * switches and the log level are bound straight to providers, while the test rows call back into
 * the view. The view itself keeps no copy of any setting.
 */
#include "views/developer_view.h"

#include "common/utils.h"
#include "controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "manager/status_manager.h"
#include "providers/app.h"
#include "providers/config.h"
#include "state.h"
#include "views/setting_row.h"
#include "widgets/cards.h"
#include "widgets/message_dialog.h"
#include "widgets/scaffold.h"
#include "widgets/scroll_behavior.h"

#include <QDateTime>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The title doubles as the accessible name, so both change together when the rows are rebuilt.
ListItem *developerPlainRow(const QString &title, std::function<void()> onTap)
{
    ListItemOptions o;
    o.title = title;
    o.onTap = std::move(onTap);
    auto *item = new ListItem(o);
    item->setAccessibleName(title);
    return item;
}

// One member field serves both directions: its getter picks the level the row displays, and the
// whole field is handed to writeField for the chosen one.
WatchedRow *developerLogLevelRow()
{
    const auto field = memberField(&ClashConfig::logLevel);
    return namedRow(watchedRow(patchClashConfigProvider, field.get,
                               [field](LogLevel level) -> QWidget * {
                                   ListItemOptions o;
                                   o.icon = IconGlyph::info;
                                   o.title = appLocalizations().logLevel();
                                   o.subtitle = enums::name(level);
                                   o.delegate = optionsDelegate<LogLevel>(
                                       enums::values<LogLevel>(), appLocalizations().logLevel(), level,
                                       [](const LogLevel &l) { return enums::name(l); },
                                       [field](std::optional<LogLevel> l) {
                                           // An empty optional means no level was chosen, and the
                                           // stored one then stays as it is.
                                           if (l) writeField(patchClashConfigProvider, field, *l);
                                       });
                                   return new ListItem(o);
                               }),
                    "LogLevelItem");
}

} // namespace

DeveloperView::DeveloperView(QWidget *parent) : QWidget(parent)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(scroll);
    // The rows hold no state of their own: a new language builds them anew.
    const auto build = [this, scroll] {
        // QScrollArea deletes its previous widget here, so no pointer to a row may be kept across
        // a rebuild.
        scroll->setWidget(buildContent());
        scroll->setAccessibleName(appLocalizations().developerMode());
    };
    build();
    l10n::onLanguageChange(this, build);
    auto *page = new BaseScaffold([] { return appLocalizations().developerMode(); }, {}, scroll);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
}

QWidget *DeveloperView::buildContent()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);

    auto *modeRow = switchRow(appSettingProvider, "DeveloperModeItem", [] { return appLocalizations().developerMode(); },
                              std::nullopt, memberField(&AppSettingProps::developerMode));
    CommonCardOptions card;
    card.type = CommonCardType::filled;
    layout->addWidget(new CommonCard(modeRow, card));

    auto *logcat = switchRow(appSettingProvider, "LogcatItem", [] { return appLocalizations().logcat(); },
                             std::optional<TextFn>([] { return appLocalizations().logcatDesc(); }),
                             memberField(&AppSettingProps::openLogs));
    // The tap handlers live in the rows, not in the view. With a guarded pointer a tap that
    // arrives after the view is gone does nothing.
    QPointer<DeveloperView> self(this);
    layout->addWidget(generateSectionV2(
        {logcat, developerLogLevelRow(), developerPlainRow(appLocalizations().messageTest(), [self] { if (self) self->messageTest(); }),
         developerPlainRow(appLocalizations().logsTest(), [self] { if (self) self->logsTest(); }),
         developerPlainRow(appLocalizations().clearData(), [self] { if (self) self->clearData(); }),
         developerPlainRow(appLocalizations().loadTest(), [self] { if (self) self->loadTest(); })},
        appLocalizations().options()));
    // Takes up the spare height when the viewport is taller than the rows, which keeps them at the
    // top at their natural size.
    layout->addStretch(1);
    return column;
}

void DeveloperView::messageTest()
{
    StatusManager::showNotifier(this, appLocalizations().messageTestTip());
}

void DeveloperView::logsTest()
{
    AppController *controller = globalState().appController();
    if (!controller) return;
    // The loop runs to its end before control returns to the event loop. Timestamps have whole
    // seconds, so many entries share one; the index in front, such as "[7]", tells them apart.
    for (int i = 0; i < 1000; ++i) {
        Log log;
        log.logLevel = LogLevel::info;
        log.payload = u'[' + QString::number(i) + u']' + utils::generateRandomString();
        log.dateTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        controller->addLog(log);
    }
}

void DeveloperView::clearData()
{
    // The handler captures nothing and looks the controller up only on confirmation, so it depends
    // neither on this view nor on a pointer taken earlier. Without a controller, confirming has no
    // effect.
    whenConfirmed(this, appLocalizations().tip(), appLocalizations().confirmClearAllData(), [] {
        if (AppController *controller = globalState().appController()) detachTask(controller->handleClear());
    });
}

void DeveloperView::loadTest()
{
    // Flips the shared flag: from false, one tap sets it to true and the next sets it back. No
    // timer here ends the loading state.
    loadingProvider.set(!loadingProvider.read());
}

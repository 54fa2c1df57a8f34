/*
 * Builds the application settings page, a list of switches that each edit one boolean of the same
 * settings record. A switch is described by a name, two text functions and a pointer to the
 * member; the pointer becomes the field that switchRow reads and writes through
 * appSettingProvider. The rows keep no state of their own here and do not refer to each other, so
 * one can be added or moved alone.
 */
#include "views/application_setting_view.h"

#include "l10n/app_localizations.h"
#include "providers/config.h"
#include "views/setting_row.h"
#include "widgets/scaffold.h"

namespace {

QWidget *appSwitch(const char *name, TextFn title, TextFn desc, bool AppSettingProps::*member)
{
    // switchRow takes its description as an optional, hence the explicit wrapping around the moved
    // function.
    return switchRow(appSettingProvider, name, std::move(title), std::optional<TextFn>(std::move(desc)),
                     memberField(member));
}

} // namespace

// A call creates a fresh set of rows without a parent, so the caller has to place them;
// buildApplicationSettingView hands them straight to its list. Row names need not match the
// fields: AnimateTabItem edits isAnimateToPage and UsageItem edits onlyStatisticsProxy.
QList<QWidget *> applicationItems()
{
    return {
        appSwitch("MinimizeItem", [] { return appLocalizations().minimizeOnExit(); }, [] { return appLocalizations().minimizeOnExitDesc(); },
                  &AppSettingProps::minimizeOnExit),
        appSwitch("AutoLaunchItem", [] { return appLocalizations().autoLaunch(); }, [] { return appLocalizations().autoLaunchDesc(); },
                  &AppSettingProps::autoLaunch),
        appSwitch("SilentLaunchItem", [] { return appLocalizations().silentLaunch(); }, [] { return appLocalizations().silentLaunchDesc(); },
                  &AppSettingProps::silentLaunch),
        appSwitch("AutoRunItem", [] { return appLocalizations().autoRun(); }, [] { return appLocalizations().autoRunDesc(); },
                  &AppSettingProps::autoRun),
        appSwitch("AnimateTabItem", [] { return appLocalizations().tabAnimation(); }, [] { return appLocalizations().tabAnimationDesc(); },
                  &AppSettingProps::isAnimateToPage),
        appSwitch("CloseConnectionsItem", [] { return appLocalizations().autoCloseConnections(); },
                  [] { return appLocalizations().autoCloseConnectionsDesc(); }, &AppSettingProps::closeConnections),
        appSwitch("UsageItem", [] { return appLocalizations().onlyStatisticsProxy(); },
                  [] { return appLocalizations().onlyStatisticsProxyDesc(); }, &AppSettingProps::onlyStatisticsProxy),
        appSwitch("AutoCheckUpdateItem", [] { return appLocalizations().autoCheckUpdate(); },
                  [] { return appLocalizations().autoCheckUpdateDesc(); }, &AppSettingProps::autoCheckUpdate),
    };
}

QWidget *buildApplicationSettingView()
{
    auto *view = new SettingsListView([] { return appLocalizations().application(); });
    view->addSection(applicationItems());
    view->finish();
    return new BaseScaffold([] { return appLocalizations().application(); }, {}, view);
}

#include "views/application_setting_view.h"

#include "l10n/app_localizations.h"
#include "providers/config.h"
#include "views/setting_row.h"
#include "widgets/scaffold.h"

namespace {

const AppLocalizations &loc()
{
    return appLocalizations();
}

QWidget *appSwitch(const char *name, TextFn title, TextFn desc, bool AppSettingProps::*member)
{
    return switchRow(appSettingProvider, name, std::move(title), std::optional<TextFn>(std::move(desc)),
                     memberField(member));
}

} // namespace

QList<QWidget *> applicationItems()
{
    return {
        appSwitch("MinimizeItem", [] { return loc().minimizeOnExit(); }, [] { return loc().minimizeOnExitDesc(); },
                  &AppSettingProps::minimizeOnExit),
        appSwitch("AutoLaunchItem", [] { return loc().autoLaunch(); }, [] { return loc().autoLaunchDesc(); },
                  &AppSettingProps::autoLaunch),
        appSwitch("SilentLaunchItem", [] { return loc().silentLaunch(); }, [] { return loc().silentLaunchDesc(); },
                  &AppSettingProps::silentLaunch),
        appSwitch("AutoRunItem", [] { return loc().autoRun(); }, [] { return loc().autoRunDesc(); },
                  &AppSettingProps::autoRun),
        appSwitch("AnimateTabItem", [] { return loc().tabAnimation(); }, [] { return loc().tabAnimationDesc(); },
                  &AppSettingProps::isAnimateToPage),
        appSwitch("CloseConnectionsItem", [] { return loc().autoCloseConnections(); },
                  [] { return loc().autoCloseConnectionsDesc(); }, &AppSettingProps::closeConnections),
        appSwitch("UsageItem", [] { return loc().onlyStatisticsProxy(); },
                  [] { return loc().onlyStatisticsProxyDesc(); }, &AppSettingProps::onlyStatisticsProxy),
        appSwitch("AutoCheckUpdateItem", [] { return loc().autoCheckUpdate(); },
                  [] { return loc().autoCheckUpdateDesc(); }, &AppSettingProps::autoCheckUpdate),
    };
}

QWidget *buildApplicationSettingView()
{
    auto *view = new SettingsListView([] { return loc().application(); });
    view->addSection(applicationItems());
    view->finish();
    return new BaseScaffold(loc().application(), {}, view);
}

#pragma once
// Every page the settings hub leads to, built as the hub builds it, with
// the width of the side sheet it opens in on a wide window: one table for
// the checks that walk every page and for the screenshots.

#include "views/about_view.h"
#include "views/added_rules_view.h"
#include "views/advanced_config_view.h"
#include "views/application_setting_view.h"
#include "views/config_view.h"
#include "views/developer_view.h"
#include "views/dns_view.h"
#include "views/editor_page.h"
#include "views/logs_view.h"
#include "views/resources_view.h"
#include "views/scripts_view.h"
#include "views/theme_view.h"
#include "views/tools_view.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

struct SettingsPageEntry {
    QString name;
    std::function<QWidget *()> build;
    int sheetWidth = 400;
};

// A script open in the editor, one block folded.
inline QWidget *buildSettingsEditorPage()
{
    EditorPageOptions o;
    o.title = QStringLiteral("rename");
    o.content = QStringLiteral("const main = (config) => {\n  const names = {\n    hk: 'Hong Kong',\n"
                               "    jp: 'Japan',\n  };\n  for (const p of config.proxies) {\n"
                               "    p.name = names[p.name] || p.name;\n  }\n  return config;\n}");
    o.languages = {CodeLanguage::javaScript};
    o.onPop = [](QWidget *, QString, QString) -> QCoro::Task<bool> { co_return true; };
    auto *page = new EditorPage(o);
    page->editor()->setFolded(1, true);
    return page;
}

inline const QList<SettingsPageEntry> &settingsPages()
{
    static const QList<SettingsPageEntry> pages{
        {QStringLiteral("hub"), [] { return new ToolsView; }},
        {QStringLiteral("theme"), buildThemeView, 350},
        {QStringLiteral("config"), buildConfigPage},
        {QStringLiteral("advanced"), buildAdvancedConfigView},
        {QStringLiteral("network"), buildNetworkPage},
        {QStringLiteral("dns"), buildDnsPage},
        {QStringLiteral("application"), buildApplicationSettingView},
        {QStringLiteral("resources"), buildResourcesView},
        {QStringLiteral("logs"), [] { return new LogsView; }},
        {QStringLiteral("developer"), [] { return new DeveloperView; }},
        {QStringLiteral("rules"), [] { return new AddedRulesView; }},
        {QStringLiteral("scripts"), [] { return new ScriptsView; }},
        {QStringLiteral("editor"), buildSettingsEditorPage},
        {QStringLiteral("about"), [] { return new AboutView; }, 350},
    };
    return pages;
}

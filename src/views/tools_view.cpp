/*
 * Fills a scrolling list with rows that each open a page, and remakes the rows instead of
 * relabelling them when something they show changes. ToolsView builds a whole new content widget,
 * with a MoreToolsBlock on top and two fixed sections below, and then swaps it into the scroll
 * area. That happens on a language change event and when the stored locale or developer mode
 * changes. The block also listens to its own provider and can refill itself without touching the
 * rest of the list. Both rebuilds create a RebuildFocus before the old rows go.
 */
#include "views/tools_view.h"

#include "l10n/app_localizations.h"
#include "pages/page_routes.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "views/advanced_config_view.h"
#include "views/application_setting_view.h"
#include "views/config_view.h"
#include "views/developer_view.h"
#include "views/locale_item.h"
#include "views/setting_row.h"
#include "views/theme_view.h"
#include "widgets/layout_items.h"
#include "widgets/scroll_behavior.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The name serves as object name and rebuild key, so it has to stay the same across languages,
// unlike the title. The page comes as a function, which is only stored in the delegate here, not
// called.
ListItem *hubOpenItem(const char *name, const QString &title, const std::optional<QString> &subtitle, QWidget *icon,
                      std::function<QWidget *()> page, double maxWidth, bool blur)
{
    ListItemOptions o;
    o.leading = icon;
    o.title = title;
    o.subtitle = subtitle;
    OpenDelegate d;
    d.widget = std::move(page);
    d.maxWidth = maxWidth;
    d.blur = blur;
    o.delegate = d;
    auto *item = new ListItem(o);
    item->setObjectName(QString::fromLatin1(name));
    setRebuildKey(item, item->objectName());
    item->setAccessibleName(title);
    return item;
}

} // namespace

MoreToolsBlock::MoreToolsBlock(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    rebuild();
    moreToolsSelectorStateProvider.listen(this, [this](const MoreToolsSelectorState &) { rebuild(); });
}

// The focus keeper is made before the old rows are cleared and lives until the function returns,
// when the new rows are in place. The entries list is emptied together with the layout because it
// points at the rows being removed.
void MoreToolsBlock::rebuild()
{
    const RebuildFocus keepFocus(this);
    clearLayoutItems(m_layout);
    m_entries.clear();
    const NavigationItems items = moreToolsSelectorStateProvider.read().navigationItems;
    QList<QWidget *> rows;
    for (const NavigationItem &nav : items) {
        const QString title = AppLocalizations::lookup(enums::name(nav.label));
        std::optional<QString> subtitle;
        if (nav.description) subtitle = AppLocalizations::lookup(*nav.description);
        // Copied because nav refers into the local items list, which is gone by the time a user
        // opens the entry. An empty builder yields a null page.
        auto builder = nav.builder;
        ListItem *entry = hubOpenItem(qPrintable(enums::name(nav.label)), title, subtitle, new RowIcon(nav.icon),
                                      [builder]() -> QWidget * { return builder ? builder() : nullptr; }, 400, false);
        m_entries.append(entry);
        rows.append(entry);
    }
    for (QWidget *w : generateSection(rows, appLocalizations().more(), true)) m_layout->addWidget(w);
    // Set on each rebuild, so a block hidden for lack of pages comes back once one is offered.
    setVisible(!rows.isEmpty());
}

ToolsView::ToolsView(QWidget *parent)
    : BaseScaffold(appLocalizations().tools(), {}, new QScrollArea, parent)
{
    // Must be set before the first rebuild, which reads the scroll bar through it.
    m_scroll = qobject_cast<QScrollArea *>(body());
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(m_scroll);
    m_scroll->setObjectName(QStringLiteral("tools"));
    rebuild();
    appSettingProvider.select(
        this, [](const AppSettingProps &s) { return std::make_pair(s.locale, s.developerMode); },
        [this](const auto &) { rebuild(); });
}

QList<ListItem *> ToolsView::entries() const
{
    QList<ListItem *> out;
    if (!m_content) return out;
    // The search goes down the whole tree, so it also finds the rows inside the More block; these
    // are left out.
    for (ListItem *item : m_content->findChildren<ListItem *>())
        if (!m_more || !m_more->isAncestorOf(item)) out.append(item);
    return out;
}

void ToolsView::rebuild()
{
    // A call that arrives while a rebuild is running returns at once, so two content widgets are
    // never built inside each other.
    if (m_rebuilding) return;
    m_rebuilding = true;
    // A language or the developer mode changed from the keyboard: the
    // entry that had the focus keeps it.
    const RebuildFocus keepFocus(m_scroll);
    // The place in the list survives the rebuild.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    setTitle(appLocalizations().tools());
    m_scroll->setAccessibleName(appLocalizations().tools());
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 20);
    layout->setSpacing(0);
    // Made inside the content: shown (it has entries) without a parent it
    // would flash up as a window of its own and take the activation.
    m_more = new MoreToolsBlock(content);
    layout->addWidget(m_more);

    const QList<QWidget *> settings{
        localeItem(),
        hubOpenItem("ThemeItem", appLocalizations().theme(), appLocalizations().themeDesc(), new RowIcon(IconGlyph::style),
                    buildThemeView, 350, true),
        hubOpenItem("ConfigItem", appLocalizations().basicConfig(), appLocalizations().basicConfigDesc(),
                    new RowIcon(IconGlyph::edit), buildConfigPage, 400, true),
        hubOpenItem("AdvancedConfigItem", appLocalizations().advancedConfig(), appLocalizations().advancedConfigDesc(),
                    new RowIcon(IconGlyph::build), buildAdvancedConfigView, 400, true),
        hubOpenItem("SettingItem", appLocalizations().application(), appLocalizations().applicationDesc(),
                    new RowIcon(IconGlyph::settings), buildApplicationSettingView, 400, true),
    };
    for (QWidget *w : generateSection(settings, appLocalizations().settings())) layout->addWidget(w);

    QList<QWidget *> other;
    // This row depends on the developer mode, hence its place in the pair the constructor watches.
    if (appSettingProvider.read().developerMode)
        other.append(hubOpenItem("DeveloperItem", appLocalizations().developerMode(), std::nullopt,
                                 new RowIcon(IconGlyph::developerBoard), [] { return new DeveloperView; }, 400, true));
    other.append(hubOpenItem("InfoItem", appLocalizations().about(), std::nullopt, new RowIcon(IconGlyph::publishedWithChanges),
                             [] { return pageroutes::buildOrPlaceholder(QStringLiteral("/about")); }, 350, true));
    for (QWidget *w : generateSection(other, appLocalizations().other())) layout->addWidget(w);
    layout->addStretch(1);

    // Taken out first because setWidget would delete the old content on the spot. On the first run
    // there is none to take.
    discardWidget(m_scroll->takeWidget());
    m_content = content;
    m_scroll->setWidget(content);
    m_rebuilding = false;
    // Waits for the event loop, since the new content's scroll range may not be known yet. The bar
    // clamps the value: 300 saved against a new maximum of 200 ends at 200. A list at the top
    // needs no restoring.
    if (scrolled > 0)
        QTimer::singleShot(0, this, [this, scrolled] { m_scroll->verticalScrollBar()->setValue(scrolled); });
}

void ToolsView::changeEvent(QEvent *event)
{
    // Until the first rebuild has set the content there is nothing to translate.
    if (event->type() == QEvent::LanguageChange && m_content) rebuild();
    BaseScaffold::changeEvent(event);
}

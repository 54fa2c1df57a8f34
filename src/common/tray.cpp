/*
 * Turns one tray state into menu rows and an icon path, and hands both to a platform control.
 * update() builds the rows first, then awaits the control's new menu, icon removal and new icon in
 * that order; with no control set, the rows are built and dropped. Labels, actions and clipboard
 * are replaceable functions held by the tray, and the shared instance starts without a control or
 * actions.
 */
#include "common/tray.h"

#include <QClipboard>
#include <QGuiApplication>

#include "l10n/app_localizations.h"
#include "models/selector.h"

namespace platform {

namespace {

// The current language's text; English until a language is loaded.
QString defaultLabel(const QString &key)
{
    using Text = QString (AppLocalizations::*)() const;
    // Holds member function pointers beside the English texts, so the language is looked up at
    // each call though the table is built once.
    static const QHash<QString, std::pair<Text, QString>> texts = {
        {QStringLiteral("show"), {&AppLocalizations::show, QStringLiteral("Show")}},
        {QStringLiteral("tun"), {&AppLocalizations::tun, QStringLiteral("TUN")}},
        {QStringLiteral("systemProxy"), {&AppLocalizations::systemProxy, QStringLiteral("System proxy")}},
        {QStringLiteral("autoLaunch"), {&AppLocalizations::autoLaunch, QStringLiteral("Auto launch")}},
        {QStringLiteral("copyEnvVar"),
         {&AppLocalizations::copyEnvVar, QStringLiteral("Copying environment variables")}},
        {QStringLiteral("exit"), {&AppLocalizations::exit, QStringLiteral("Exit")}},
    };
    const auto it = texts.constFind(key);
    // An unknown key serves as its own label.
    if (it == texts.constEnd()) return key;
    if (const AppLocalizations *l10n = AppLocalizations::current()) return (l10n->*(it->first))();
    return it->second;
}

void call(const std::function<void()> &fn)
{
    if (fn) fn();
}

} // namespace

TrayInput TrayInput::from(const TrayState &state)
{
    TrayInput input;
    input.isStart = state.isStart;
    input.tunEnable = state.tunEnable;
    input.systemProxy = state.systemProxy;
    input.autoLaunch = state.autoLaunch;
    input.port = state.port;
    input.showTrayTitle = state.showTrayTitle;
    return input;
}

TrayIconColor trayIconColor(const TrayInput &state)
{
    // While stopped, the proxy and TUN flags have no effect on the icon.
    if (!state.isStart) return TrayIconColor::default_;
    // With both on, the TUN test below would match and give green, so this case comes before it.
    if (state.systemProxy && state.tunEnable) return TrayIconColor::red;
    if (state.tunEnable) return TrayIconColor::green;
    if (state.systemProxy) return TrayIconColor::blue;
    return TrayIconColor::default_;
}

QString trayIconPath(TrayIconColor color)
{
    if (color == TrayIconColor::default_) return QStringLiteral("assets/images/icon.png");
    return QStringLiteral("assets/images/icon_") + enums::name(color) + QStringLiteral(".png");
}

QString proxyEnvironmentLine(int port)
{
    return QStringLiteral("export all_proxy=") + QStringLiteral("http://127.0.0.1:") + QString::number(port);
}

Tray::Tray(TrayControl *control, TrayActions actions, Labels labels, Clipboard clipboard)
    : m_control(control), m_actions(std::move(actions)), m_clipboard(std::move(clipboard))
{
    // Rows use the label and clipboard functions without a check, so the constructor leaves
    // neither empty.
    setLabels(std::move(labels));
    if (!m_clipboard) m_clipboard = [](const QString &text) {
        if (auto *clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    };
}

void Tray::setLabels(Labels labels)
{
    m_labels = labels ? std::move(labels) : Labels(defaultLabel);
}

TrayMenuItem Tray::item(TrayMenuKind kind, const QString &key, bool checked, std::function<void()> action)
{
    TrayMenuItem item;
    // Ids run on across rebuilds, so an id from an old menu does not name a row of a newer one: a
    // first build for a started state takes 1 to 8, and the next begins at 9.
    item.id = QString::number(++m_nextId);
    item.kind = kind;
    item.labelKey = key;
    // The label is fixed here, so a change of language or label function shows only in the next
    // menu built.
    if (!key.isEmpty()) item.label = m_labels(key);
    item.checked = kind == TrayMenuKind::checkbox && checked;
    item.disabled = kind == TrayMenuKind::separator;
    item.action = std::move(action);
    return item;
}

QList<TrayMenuItem> Tray::buildMenu(const TrayInput &state)
{
    // Copies, so rows already handed out keep these functions and this port whatever is later set
    // on the tray.
    const auto actions = m_actions;
    const auto clipboard = m_clipboard;
    const int port = state.port;
    QList<TrayMenuItem> items;
    items << item(TrayMenuKind::normal, QStringLiteral("show"), false, [actions] { call(actions.show); });
    if (state.isStart) {
        items << item(TrayMenuKind::checkbox, QStringLiteral("tun"), state.tunEnable,
                      [actions] { call(actions.updateTun); });
        items << item(TrayMenuKind::checkbox, QStringLiteral("systemProxy"), state.systemProxy,
                      [actions] { call(actions.updateSystemProxy); });
        items << item(TrayMenuKind::separator, {}, false, {});
    }
    items << item(TrayMenuKind::checkbox, QStringLiteral("autoLaunch"), state.autoLaunch,
                  [actions] { call(actions.updateAutoLaunch); });
    items << item(TrayMenuKind::normal, QStringLiteral("copyEnvVar"), false,
                  [clipboard, port] { clipboard(proxyEnvironmentLine(port)); });
    items << item(TrayMenuKind::separator, {}, false, {});
    items << item(TrayMenuKind::normal, QStringLiteral("exit"), false, [actions] { call(actions.exit); });
    return items;
}

// The state is taken by value so that the coroutine's frame holds its own copy: it is read again
// after the control's suspensions, when a caller's temporary could be gone.
QCoro::Task<> Tray::update(TrayInput state)
{
    auto items = buildMenu(state);
    if (m_control) {
        co_await m_control->setContextMenu(std::move(items));
        co_await m_control->removeIcon();
        co_await m_control->setIcon(trayIconPath(trayIconColor(state)));
    }
    co_await updateTrayTitle(state.showTrayTitle);
}

QCoro::Task<> Tray::updateTrayTitle(bool)
{
    co_return;
}

Tray &tray()
{
    static Tray instance(nullptr, {});
    return instance;
}

} // namespace platform

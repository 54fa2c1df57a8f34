#include "pages/account/login_controls.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "application.h"
#include "pages/account/auth_layout.h"
#include "common/panel/config_service.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/status_manager.h"
#include "pages/page_routes.h"
#include "providers/config.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/input_dialogs.h"
#include "widgets/overlay.h"
#include "widgets/popup.h"
#include "widgets/sheets.h"
#include "widgets/theme.h"

namespace {
QString loginText(const char *key)
{
    return AppLocalizations::lookup(QString::fromLatin1(key));
}

LoginControls::ChatOpener &chatOpener()
{
    static LoginControls::ChatOpener opener;
    return opener;
}

void loginNotify(QWidget *context, const QString &text)
{
    StatusManager::showNotifier(context, text);
}

void setThemeProps(const std::function<ThemeProps(const ThemeProps &)> &fn)
{
    themeSettingProvider.notifier().updateState(fn);
}

// Opens a popup menu under a corner button.
void openMenu(QWidget *anchor, std::vector<PopupMenuItemData> items)
{
    OverlayHost *host = OverlayHost::of(anchor);
    if (!host) return;
    auto *route = new CommonPopupRoute(new CommonPopupMenu(std::move(items)));
    // The host is a child of the window, beside the page, not an ancestor
    // of the button: map through the window they share.
    QWidget *window = host->parentWidget();
    const QPoint below = host->mapFrom(window, anchor->mapTo(window, QPoint(0, anchor->height() + 10)));
    route->setAnchor(below + QPoint(popupsize::kMinItemWidth + 2 * popupsize::kItemPadding, 0));
    host->push(route);
}

// One cell of the colour dialog.
class ColorCell : public QAbstractButton {
public:
    ColorCell(std::optional<QColor> color, bool selected, QWidget *parent = nullptr)
        : QAbstractButton(parent), m_color(std::move(color)), m_selected(selected)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCheckable(false);
        setAccessibleName(m_color ? m_color->name() : loginText("defaultText"));
    }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto &c = Theme::colors(this);
        const QColor fill = m_color.value_or(c.primary);
        const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
        p.setPen(Qt::NoPen);
        QColor shadow = fill;
        shadow.setAlphaF(0.4f);
        p.setBrush(shadow);
        p.drawEllipse(r.adjusted(-1, 0, 1, 2));
        p.setBrush(fill);
        p.drawEllipse(r);
        if (m_selected || hasFocus()) {
            p.setPen(QPen(m_selected ? c.onSurface : c.primary, 3));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
        }
        if (m_selected) icons::paint(p, IconGlyph::check, r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4), c.onPrimary);
    }

private:
    std::optional<QColor> m_color;
    bool m_selected;
};
} // namespace

// ---- CornerButton -------------------------------------------------------------------

CornerButton::CornerButton(IconGlyph glyph, QWidget *parent) : QAbstractButton(parent), m_glyph(glyph)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void CornerButton::keyPressEvent(QKeyEvent *event)
{
    if (!pressOnEnter(this, event)) QAbstractButton::keyPressEvent(event);
}

void CornerButton::setBox(const std::optional<QColor> &box)
{
    m_box = box;
    update();
}

void CornerButton::setDot(const std::optional<QColor> &dot)
{
    m_dot = dot;
    update();
}

QSize CornerButton::sizeHint() const
{
    if (text().isEmpty()) return {44, 44};
    QFont f = Theme::text(this).labelMedium.font();
    f.setBold(true);
    return {44 + QFontMetrics(f).horizontalAdvance(text()) + 8, 44};
}

void CornerButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, 0), 12, 12);
    QColor box = m_box.value_or(QColor(255, 255, 255, 51));
    if (hasFocus() || underMouse()) box = box.lighter(130);
    p.setBrush(box);
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), 12, 12);
    // White reads on the picture and the light gradient; the dark narrow
    // page is plain surface, so the glyph follows the theme there.
    const bool onSurface = !m_box && Theme::of(this).isDark() && window()->width() <= 700;
    const QColor fg = onSurface ? Theme::colors(this).onSurface : QColor(Qt::white);
    if (isEnabled()) icons::paint(p, m_glyph, QRectF(11, 10, 22, 22), fg);
    if (hasFocus()) {
        // In the glyph's colour: the theme's own would vanish on the picture.
        p.setPen(QPen(fg, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -3), 11, 11);
        p.setPen(Qt::NoPen);
    }
    if (m_dot) {
        p.setBrush(*m_dot);
        p.setPen(QPen(Qt::white, 1));
        p.drawEllipse(QRectF(27, 25, 10, 10));
    }
    if (!text().isEmpty()) {
        QFont f = Theme::text(this).labelMedium.font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(fg);
        p.drawText(QRect(40, 0, width() - 44, height() - 2), Qt::AlignVCenter, text());
    }
}

// ---- LoginControls --------------------------------------------------------------------

LoginControls::LoginControls(QWidget *parent) : QWidget(parent)
{
    m_language = new CornerButton(IconGlyph::translate);
    m_theme = new CornerButton(IconGlyph::palette);
    m_service = new CornerButton(IconGlyph::headset);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(25);
    row->addWidget(m_language);
    row->addWidget(m_theme);
    row->addWidget(m_service);
    connect(m_language, &QAbstractButton::clicked, this, &LoginControls::showLanguageMenu);
    connect(m_theme, &QAbstractButton::clicked, this, &LoginControls::showThemeMenu);
    connect(m_service, &QAbstractButton::clicked, this, &LoginControls::handleCustomerServiceTap);
    appSettingProvider.listen(this, [this](const AppSettingProps &) { refresh(); });
    themeSettingProvider.listen(this, [this](const ThemeProps &) { refresh(); });
    connect(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged, this, &LoginControls::refresh);
    refresh();
}

void LoginControls::setChatOpener(ChatOpener opener)
{
    chatOpener() = std::move(opener);
}

void LoginControls::setConfigReady(bool ready)
{
    m_configReady = ready;
    refresh();
}

void LoginControls::refresh()
{
    const std::optional<QString> locale = appSettingProvider.read().locale;
    m_language->setText(locale ? AppLocalizations::lookup(*locale) : QString());
    m_language->setToolTip(loginText("language"));
    m_language->setAccessibleName(loginText("language"));
    const ThemeProps theme = themeSettingProvider.read();
    std::optional<QColor> dot;
    if (theme.themeMode == ThemeMode::light) dot = QColor(0xFF, 0xC1, 0x07);
    if (theme.themeMode == ThemeMode::dark) dot = QColor(0x3F, 0x51, 0xB5);
    m_theme->setDot(dot);
    m_theme->setToolTip(loginText("themeMode"));
    m_theme->setAccessibleName(loginText("themeMode"));
    m_service->setToolTip(loginText("onlineCustomerService"));
    m_service->setAccessibleName(loginText("onlineCustomerService"));
    const auto config = configService().currentConfig();
    m_service->setVisible(m_configReady && config && !config->crisp.isEmpty());
    m_language->updateGeometry();
    adjustSize();
}

void LoginControls::showLanguageMenu()
{
    const std::optional<QString> current = appSettingProvider.read().locale;
    std::vector<PopupMenuItemData> items;
    auto entry = [&](const QString &label, std::optional<QString> value) {
        PopupMenuItemData item;
        item.label = label;
        if (value == current) item.icon = IconGlyph::check;
        item.onPressed = [value] {
            appSettingProvider.notifier().updateState(
                [value](const AppSettingProps &s) { return s.with(&AppSettingProps::locale, value); });
        };
        items.push_back(item);
    };
    entry(loginText("defaultText"), std::nullopt);
    for (const QString &tag : Application::supportedLocales()) entry(AppLocalizations::lookup(tag), tag);
    openMenu(m_language, std::move(items));
}

void LoginControls::showThemeMenu()
{
    const ThemeProps theme = themeSettingProvider.read();
    std::vector<PopupMenuItemData> items;
    const std::pair<ThemeMode, std::pair<const char *, IconGlyph>> modes[] = {
        {ThemeMode::system, {"auto", IconGlyph::brightnessAuto}},
        {ThemeMode::light, {"light", IconGlyph::lightMode}},
        {ThemeMode::dark, {"dark", IconGlyph::darkMode}},
    };
    for (const auto &[mode, look] : modes) {
        PopupMenuItemData item;
        item.label = loginText(look.first);
        item.icon = mode == theme.themeMode ? IconGlyph::check : look.second;
        item.onPressed = [mode] { setThemeProps([mode](const ThemeProps &p) { return p.with(&ThemeProps::themeMode, mode); }); };
        items.push_back(item);
    }
    PopupMenuItemData black;
    black.label = loginText("pureBlackMode");
    black.icon = theme.pureBlack ? IconGlyph::check : IconGlyph::contrast;
    black.onPressed = [] { setThemeProps([](const ThemeProps &p) { return p.with(&ThemeProps::pureBlack, !p.pureBlack); }); };
    items.push_back(black);
    QPointer<LoginControls> self(this);
    PopupMenuItemData color;
    color.label = loginText("themeColor");
    color.icon = IconGlyph::palette;
    color.onPressed = [self] {
        if (self) self->showColorPicker();
    };
    items.push_back(color);
    PopupMenuItemData scheme;
    scheme.label = loginText("colorSchemes") + QStringLiteral(" · ")
                   + AppLocalizations::lookup(enums::name(theme.schemeVariant) + QStringLiteral("Scheme"));
    scheme.icon = IconGlyph::settings;
    scheme.onPressed = [self] {
        if (self) self->showSchemeVariantPicker();
    };
    items.push_back(scheme);
    openMenu(m_theme, std::move(items));
}

void LoginControls::showColorPicker()
{
    const ThemeProps theme = themeSettingProvider.read();
    const bool wide = window()->width() > 768;
    const int columns = wide ? 8 : 4;
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    auto *desc = new QLabel(loginText("themeDesc"));
    desc->setWordWrap(true);
    desc->setTextFormat(Qt::PlainText);
    col->addWidget(desc);
    col->addSpacing(16);
    auto *grid = new QGridLayout;
    grid->setSpacing(wide ? 4 : 12);
    col->addLayout(grid);
    QList<std::optional<qint64>> offered{std::nullopt};
    for (qint64 c : theme.primaryColors) offered.append(c);
    auto *cancel = new MaterialButton(loginText("cancel"));
    auto *dialog = new CommonDialog(loginText("themeColor"), content, {cancel});
    for (int i = 0; i < offered.size(); ++i) {
        const std::optional<qint64> value = offered.at(i);
        std::optional<QColor> color;
        if (value) color = QColor::fromRgba(QRgb(*value));
        auto *cell = new ColorCell(color, value == theme.primaryColor);
        grid->addWidget(cell, i / columns, i % columns);
        connect(cell, &QAbstractButton::clicked, dialog, [dialog, value] {
            setThemeProps([value](const ThemeProps &p) { return p.with(&ThemeProps::primaryColor, value); });
            OverlayRoute::closeFrom(dialog);
        });
    }
    connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { OverlayRoute::closeFrom(dialog); });
    showCommonDialog(this, dialog);
}

void LoginControls::showSchemeVariantPicker()
{
    const QList<DynamicSchemeVariant> variants = enums::values<DynamicSchemeVariant>();
    QStringList labels;
    std::optional<int> current;
    const DynamicSchemeVariant now = themeSettingProvider.read().schemeVariant;
    for (int i = 0; i < variants.size(); ++i) {
        labels << AppLocalizations::lookup(enums::name(variants.at(i)) + QStringLiteral("Scheme"));
        if (variants.at(i) == now) current = i;
    }
    const RouteResult result = showOptionsDialog(this, loginText("colorSchemes"), labels, current);
    QPointer<LoginControls> self(this);
    QCoro::connect(resultAs<int>(result), this, [variants](std::optional<int> chosen) {
        if (!chosen || *chosen < 0 || *chosen >= variants.size()) return;
        const DynamicSchemeVariant v = variants.at(*chosen);
        setThemeProps([v](const ThemeProps &p) { return p.with(&ThemeProps::schemeVariant, v); });
    });
}

void LoginControls::handleCustomerServiceTap()
{
    if (!m_configReady) {
        loginNotify(this, loginText("configLoading"));
        return;
    }
    const auto config = configService().currentConfig();
    if (!config || config->crisp.isEmpty()) {
        loginNotify(this, loginText("noFoundSubscription"));
        return;
    }
    const auto parsed = account::parseChatTarget(config->crisp);
    if (const QString *error = std::get_if<QString>(&parsed)) {
        loginNotify(this, AppLocalizations::lookup(*error));
        return;
    }
    const auto &target = std::get<account::ChatTarget>(parsed);
    if (chatOpener()) {
        chatOpener()(this, target);
        return;
    }
    openChatPage(this, target);
}

void openChatPage(QWidget *context, const account::ChatTarget &target, const QVariantMap &records)
{
    QVariantMap args = records;
    QString route;
    if (const auto *crisp = std::get_if<account::CrispChat>(&target)) {
        route = pageroutes::kChatCrisp;
        args.insert(QStringLiteral("websiteId"), crisp->websiteId);
    } else if (const auto *chatwoot = std::get_if<account::ChatwootChat>(&target)) {
        route = pageroutes::kChatChatwoot;
        args.insert(QStringLiteral("baseUrl"), chatwoot->baseUrl);
        args.insert(QStringLiteral("websiteToken"), chatwoot->websiteToken);
    } else if (const auto *salesmartly = std::get_if<account::SalesmartlyChat>(&target)) {
        route = pageroutes::kChatSalesmartly;
        args.insert(QStringLiteral("address"), salesmartly->address);
    }
    pageroutes::SheetOptions options;
    options.title = loginText("onlineCustomerService");
    options.framed = true;
    pageroutes::openSheet(context, route, args, options);
}

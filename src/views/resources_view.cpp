/*
 * Builds a page with one row per geo-data file and lets the user change its download address or
 * have the core fetch it again. A row never patches its widgets: it throws its body away and
 * builds a new one from the configuration, the file on disk and its updating flag. An edited
 * address goes from the dialog through applyUrl() into the shared configuration, and the row's own
 * subscription to that configuration then redraws it. A sync raises the flag, waits for the core
 * in a detached task and lowers the flag again, provided the row still exists.
 */
#include "views/resources_view.h"

#include "common/app_path.h"
#include "common/color_ext.h"
#include "common/extensions.h"
#include "common/num_ext.h"
#include "common/setting_rules.h"
#include "common/timer_source.h"
#include "controller.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "models/result.h"
#include "providers/config.h"
#include "state.h"
#include "widgets/animated_boxes.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/list_item.h"
#include "widgets/message_dialog.h"
#include "widgets/scaffold.h"
#include "widgets/theme.h"
#include "widgets/themed_label.h"
#include "widgets/layout_items.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Turns a key into a pointer to the matching address field, so that reading, editing and the
// default lookup share one mapping. The match is exact, case included, and an unknown key gives
// null, which callers must check before using it.
QString GeoXUrl::*geoMember(const QString &key)
{
    if (key == QLatin1String("mmdb")) return &GeoXUrl::mmdb;
    if (key == QLatin1String("asn")) return &GeoXUrl::asn;
    if (key == QLatin1String("geoip")) return &GeoXUrl::geoip;
    if (key == QLatin1String("geosite")) return &GeoXUrl::geosite;
    return nullptr;
}

// Its colour and style are read again at every theme change.
QLabel *geoLabel(const QString &text, TextRole style, SchemeColor color)
{
    return new ThemedLabel(text, std::move(style), std::move(color));
}

} // namespace

const QList<GeoItem> &geoItems()
{
    // Built once and kept, so the returned reference stays valid. A new entry also needs its key
    // in geoMember(), or its row has no address and shows nothing but its label.
    static const QList<GeoItem> items{
        {QStringLiteral("GEOIP"), QStringLiteral("geoip"), QStringLiteral("GEOIP.dat")},
        {QStringLiteral("GEOSITE"), QStringLiteral("geosite"), QStringLiteral("GEOSITE.dat")},
        {QStringLiteral("MMDB"), QStringLiteral("mmdb"), QStringLiteral("GEOIP.metadb")},
        {QStringLiteral("ASN"), QStringLiteral("asn"), QStringLiteral("ASN.mmdb")},
    };
    return items;
}

std::optional<FileInfo> geoFileInfo(const QString &fileName)
{
    const QFileInfo file(QDir(appPath().homeDirPath()).filePath(fileName));
    // A directory of the same name counts as no file too.
    if (!file.exists() || !file.isFile() || !file.isReadable()) return std::nullopt;
    FileInfo info;
    info.lastModified = file.lastModified();
    info.size = file.size();
    return info;
}

// The age is reckoned against the clock at the moment of the call, so a row's text grows old until
// its next rebuild.
QString fileInfoDesc(const FileInfo &info)
{
    return traffic(double(info.size)).show() + QStringLiteral("  ·  ") +
           ext::lastUpdateTimeDesc(info.lastModified, TimerSource::current().now());
}

// ---- row ---------------------------------------------------------------------

GeoDataListItem::GeoDataListItem(GeoItem item, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    setObjectName(m_item.label);
    rebuild();
    const QString key = m_item.key;
    // The selector narrows the configuration down to this row's own address. The key is captured
    // by value, so the selector doesn't reach into the row.
    patchClashConfigProvider.select(
        this,
        [key](const ClashConfig &c) {
            QString GeoXUrl::*member = geoMember(key);
            return member ? c.geoXUrl.*member : QString();
        },
        [this](const QString &) { rebuild(); });
}

QString GeoDataListItem::address() const
{
    QString GeoXUrl::*member = geoMember(m_item.key);
    return member ? patchClashConfigProvider.read().geoXUrl.*member : QString();
}

// Replaces the whole body from current state. Since m_updating lives outside the body, a rebuild
// in the middle of an update brings the progress indicator back.
void GeoDataListItem::rebuild()
{
    // A new address typed from the keyboard: Edit keeps the focus.
    const RebuildFocus keepFocus(this);
    discardWidget(m_body);
    const auto &theme = Theme::of(this);
    const auto bodyMedium = [](const TextTheme &t) { return t.bodyMedium; };
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);
    column->addWidget(geoLabel(m_item.label, [](const TextTheme &t) { return t.bodyLarge; },
                                [](const color::ColorScheme &c) { return c.onSurface; }));
    const QString url = address();
    // Cleared by hand because an empty address builds none of these again, and the accessors must
    // not hand out widgets of the discarded body.
    m_info = nullptr;
    m_address = nullptr;
    m_edit = nullptr;
    m_sync = nullptr;
    if (!url.isEmpty()) {
        // Missing or unreadable: the line keeps its place, empty.
        const std::optional<FileInfo> info = geoFileInfo(m_item.fileName);
        m_info = geoLabel(info ? fileInfoDesc(*info) : QString(), bodyMedium,
                          [](const color::ColorScheme &c) { return c.onSurfaceVariant; });
        m_info->setMinimumHeight(QFontMetrics(theme.text.bodyMedium.font()).height());
        column->addWidget(m_info);
        m_address = geoLabel(url, bodyMedium,
                             [](const color::ColorScheme &c) { return colorext::opacity80(c.onSurfaceVariant); });
        m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(m_address);
        auto *chips = new QHBoxLayout;
        chips->setContentsMargins(0, 4, 0, 0);
        chips->setSpacing(8);
        m_edit = new CommonChip(appLocalizations().edit(), [this] { updateUrl(); }, ChipType::action, IconGlyph::edit);
        m_edit->setAccessibleName(appLocalizations().edit() + QLatin1Char(' ') + m_item.label);
        // The key is made from the row's label and not from the translated caption, so it stays
        // the same across rebuilds and languages.
        setRebuildKey(m_edit, QStringLiteral("edit ") + m_item.label);
        chips->addWidget(m_edit);
        if (m_updating) {
            auto *progress = new CommonCircleLoading;
            progress->setFixedSize(24, 24);
            chips->addWidget(progress);
        } else {
            m_sync = new CommonChip(appLocalizations().sync(), [this] { handleUpdateGeoDataItem(); }, ChipType::action,
                                    IconGlyph::sync);
            m_sync->setAccessibleName(appLocalizations().sync() + QLatin1Char(' ') + m_item.label);
            setRebuildKey(m_sync, QStringLiteral("sync ") + m_item.label);
            chips->addWidget(m_sync);
        }
        chips->addStretch(1);
        column->addLayout(chips);
    }
    m_layout->addWidget(m_body);
}

void GeoDataListItem::changeEvent(QEvent *event)
{
    // The chip captions are fixed when they are built, so a new language needs a new body. Before
    // the first rebuild() there is no body to replace.
    if (event->type() == QEvent::LanguageChange && m_body) rebuild();
    QWidget::changeEvent(event);
}

void GeoDataListItem::updateUrl(const std::optional<QString> &typed)
{
    QString GeoXUrl::*member = geoMember(m_item.key);
    // The default is whatever a freshly made GeoXUrl holds in the same field; an unknown key has
    // none.
    const std::optional<QString> defaultUrl =
        member ? std::optional<QString>(GeoXUrl{}.*member) : std::nullopt;
    auto *dialog = new UpdateGeoUrlFormDialog(m_item.label, address(), defaultUrl);
    // The dialog is made with the stored address even when there is typed text, so whether it
    // offers Reset depends on what is stored and not on the refused text.
    if (typed) dialog->setText(*typed);
    const RouteResult result = showCommonDialog(this, dialog);
    // Submit and Reset both arrive here as a text, so a default address passes through the same
    // checks as a typed one.
    result.then(this, [this](RouteValue v) { applyUrl(inputResult(v)); });
}

void GeoDataListItem::applyUrl(const std::optional<QString> &url)
{
    // No value means the dialog was dismissed. An unchanged address stops here as well, before the
    // check and before the core is set up again.
    if (!url || *url == address()) return;
    if (const settingrules::Message failure = settingrules::geoUrl(*url)) {
        // Once the message is read, the dialog opens again with what was
        // typed, to be mended rather than typed anew.
        const QString typed = *url;
        showMessageDialog(this, m_item.label, *failure).then(this, [this, typed](RouteValue) { updateUrl(typed); });
        return;
    }
    QString GeoXUrl::*member = geoMember(m_item.key);
    if (!member) return;
    const QString next = *url;
    // The other addresses are copied over and one field is replaced. There is no call to rebuild()
    // here, as the subscription made in the constructor does that.
    patchClashConfigProvider.notifier().updateState([member, next](const ClashConfig &c) {
        GeoXUrl urls = c.geoXUrl;
        urls.*member = next;
        return c.with(&ClashConfig::geoXUrl, urls);
    });
    // The core reads the addresses only from a new configuration; without
    // one a sync would still download from the old address.
    if (globalState().hasAppController()) detachTask(globalState().appController()->setupClashConfig());
}

void GeoDataListItem::handleUpdateGeoDataItem()
{
    // The flag keeps a row to one update at a time, also when this is called by something other
    // than the chip.
    if (m_updating || !globalState().hasAppController()) return;
    // The flag has to be set before the rebuild, which reads it to put the progress indicator
    // where the sync chip was.
    m_updating = true;
    rebuild();
    UpdateGeoDataParams params;
    params.geoType = m_item.label;
    params.geoName = m_item.fileName;
    // The core answers with a text: an empty one means success, and another becomes the error that
    // safeRun() is given.
    const std::function<QCoro::Task<Result<Unit>>()> action = [params]() -> QCoro::Task<Result<Unit>> {
        const QString failure = co_await coreController().updateGeoData(params);
        if (!failure.isEmpty()) co_return Result<Unit>::error(failure);
        co_return Result<Unit>::success(Unit{});
    };
    // The lambda captures nothing and takes its values as parameters, because the coroutine
    // outlives this function. Parameters are kept with the coroutine, while captures would vanish
    // with the local lambda.
    auto run = [](QPointer<GeoDataListItem> row, AppController *c,
                  std::function<QCoro::Task<Result<Unit>>()> act) -> QCoro::Task<> {
        co_await c->safeRun(act, false, false);
        // The page may have been closed during the download, in which case the guarded pointer is
        // null and there is no row left to update.
        if (!row) co_return;
        // The flag is down whatever happened, and the file is read anew.
        row->m_updating = false;
        row->rebuild();
    };
    detachTask(run(QPointer<GeoDataListItem>(this), globalState().appController(), action));
}

QWidget *buildResourcesView()
{
    QList<QWidget *> rows;
    // Rows follow the order of geoItems(), so a new entry there shows up here without further
    // work.
    for (const GeoItem &item : geoItems()) rows.append(new GeoDataListItem(item));
    auto *list = generateListView(generateSection(rows));
    l10n::applyTexts(list, [list] { list->setAccessibleName(appLocalizations().resources()); });
    return new BaseScaffold(l10n::textOf(&AppLocalizations::resources), {}, list);
}

// ---- dialog ------------------------------------------------------------------

UpdateGeoUrlFormDialog::UpdateGeoUrlFormDialog(const QString &title, const QString &url,
                                               const std::optional<QString> &defaultUrl, QWidget *parent)
    : DialogFrame(title, parent), m_default(defaultUrl)
{
    m_field = new TextField(appLocalizations().url(), url, 5);
    m_field->setSubmitOnEnter(true);
    // Enter in the field and the submit button end in the same handler, so both refuse an empty
    // text.
    connect(m_field, &TextField::submitted, this, &UpdateGeoUrlFormDialog::handleUpdate);
    setContent(m_field);
    // Reset is offered only if there is a default and the address differs from it; otherwise
    // m_reset stays null, which users of resetButton() have to expect.
    if (m_default && url != *m_default) {
        m_reset = new MaterialButton(appLocalizations().reset());
        connect(m_reset, &QAbstractButton::clicked, this, &UpdateGeoUrlFormDialog::handleReset);
        addAction(m_reset);
    }
    m_submit = new MaterialButton(appLocalizations().submit());
    connect(m_submit, &QAbstractButton::clicked, this, &UpdateGeoUrlFormDialog::handleUpdate);
    addAction(m_submit);
    build();
    setFocusProxy(m_field->input());
}

void UpdateGeoUrlFormDialog::setText(const QString &text)
{
    m_field->setText(text);
}

void UpdateGeoUrlFormDialog::handleUpdate()
{
    const QString text = m_field->text();
    // An empty text leaves the dialog open. Whether the text is a usable address is not judged
    // here but in applyUrl(), after the dialog has closed.
    if (text.isEmpty()) return;
    OverlayRoute::closeFrom(this, QVariant(text));
}

void UpdateGeoUrlFormDialog::handleReset()
{
    // Closes at once with the default and ignores what is in the field, so no further submit is
    // needed.
    if (m_default) OverlayRoute::closeFrom(this, QVariant(*m_default));
}

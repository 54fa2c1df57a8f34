/*
 * Shows and edits the theme colours. PrimaryColorItem draws everything in rebuild() from two
 * sources: the stored theme settings and its own mark, the colour picked out for deletion.
 * Handlers do not touch the widgets after an edit; they write to themeSettingProvider, whose
 * subscription calls rebuild(), while mark() calls it directly because the mark is not stored.
 * SwatchGrid places the tiles it is given and discards them when the next set comes. PaletteDialog
 * hands its colour back as the route result, which handleAdd() checks and appends.
 */
#include "views/primary_color_item.h"

#include "common/color_ext.h"
#include "common/setting_rules.h"
#include "l10n/app_localizations.h"
#include "manager/status_manager.h"
#include "providers/config.h"
#include "widgets/accessible.h"
#include "widgets/animated_boxes.h"
#include "widgets/back_guards.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/message_dialog.h"
#include "widgets/painted/color_scheme_box.h"
#include "widgets/painted/palette.h"
#include "widgets/scaffold.h"
#include "widgets/theme.h"
#include "widgets/theme_follow.h"
#include "widgets/layout_items.h"

#include <QEvent>
#include <QGridLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {

// An ARGB value with full alpha. As a qint64 it stays positive (4279858898), where a signed 32-bit
// integer would turn negative and no longer match the stored colours.
constexpr qint64 kDefaultPrimary = 0xFF1976D2;
// Used by both place() and heightForWidth(). settingrules::swatchSide() has to allow for the same
// gap, or the columns would not fill the width.
constexpr int kSwatchGap = 16;

// The order here is the order of the options dialog, and the index it returns is looked up in this
// same list.
const QList<DynamicSchemeVariant> &schemeVariants()
{
    static const QList<DynamicSchemeVariant> list{
        DynamicSchemeVariant::tonalSpot, DynamicSchemeVariant::fidelity,   DynamicSchemeVariant::monochrome,
        DynamicSchemeVariant::neutral,   DynamicSchemeVariant::vibrant,    DynamicSchemeVariant::expressive,
        DynamicSchemeVariant::content,   DynamicSchemeVariant::rainbow,    DynamicSchemeVariant::fruitSalad};
    return list;
}

QString schemeVariantText(DynamicSchemeVariant v)
{
    // The lookup key is the enum name plus a suffix, so tonalSpot becomes tonalSpotScheme.
    // Renaming a variant means renaming its text key too.
    return AppLocalizations::lookup(enums::name(v) + QStringLiteral("Scheme"));
}

// Decides whether Reset is offered. An empty primary colour, which the default tile sets, does not
// equal kDefaultPrimary, so Reset is shown then as well.
bool themeColorsAtDefaults(const ThemeProps &p)
{
    return p.primaryColor == kDefaultPrimary && p.primaryColors == ThemeProps::defaultPrimaryColors() &&
           p.schemeVariant == DynamicSchemeVariant::content;
}

void writeTheme(std::function<ThemeProps(const ThemeProps &)> fn)
{
    // Takes a function of the current settings, not a finished value, so an edit made after a
    // dialog builds on what is stored by then.
    themeSettingProvider.notifier().updateState(std::move(fn));
}

// A tile with a button at its centre (the delete button, the add button).
QWidget *centred(QWidget *under, QWidget *button)
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // Both widgets share one grid cell and so overlap. The button is added last and therefore lies
    // on top; the add tile passes no widget beneath.
    if (under) grid->addWidget(under, 0, 0);
    grid->addWidget(button, 0, 0, Qt::AlignCenter);
    return box;
}

} // namespace

// ---- grid --------------------------------------------------------------------

SwatchGrid::SwatchGrid(QWidget *parent) : QWidget(parent)
{
    // The row count depends on the width, so the parent layout has to ask heightForWidth() for the
    // height.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The grid takes over the tiles and discards them at the next call, so pointers to old tiles must
// not be kept.
void SwatchGrid::setTiles(const QList<QWidget *> &tiles)
{
    for (QWidget *old : m_tiles) discardWidget(old);
    m_tiles = tiles;
    for (QWidget *t : m_tiles) {
        t->setParent(this);
        // setParent() hides a widget, so it has to be shown again.
        t->show();
    }
    // A new set of tiles need not cause a resize, so they are placed at once. updateGeometry()
    // then lets the parent ask for the height again, as the number of rows may differ.
    place();
    updateGeometry();
}

int SwatchGrid::columns() const
{
    return settingrules::swatchColumns(width());
}

int SwatchGrid::heightForWidth(int w) const
{
    // Works from `w`, not the current width, since layouts ask about widths not yet applied.
    const int n = settingrules::swatchColumns(w);
    const double side = settingrules::swatchSide(w, n);
    // Rounds up to whole rows: 9 tiles in 4 columns give (9 + 3) / 4 = 3 rows. With a side of 68
    // the height is 3 * 68 + 2 * 16 = 236. No tiles give 0 rows and height 0, which also avoids a
    // negative gap.
    const int rows = (int(m_tiles.size()) + n - 1) / n;
    return rows <= 0 ? 0 : int(std::ceil(rows * side + (rows - 1) * kSwatchGap));
}

QSize SwatchGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 320;
    return {w, heightForWidth(w)};
}

void SwatchGrid::resizeEvent(QResizeEvent *)
{
    place();
}

void SwatchGrid::place()
{
    const int n = columns();
    const double side = settingrules::swatchSide(width(), n);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / n;
        const int col = i % n;
        // Positions come from the unrounded side, so rounding errors do not add up along a row.
        // With a side of 70.5, columns 1 and 2 start at 87 and 173, and the tiles are cut to 70
        // pixels so that they cannot overlap.
        m_tiles[i]->setGeometry(int(std::lround(col * (side + kSwatchGap))), int(std::lround(row * (side + kSwatchGap))),
                                int(side), int(side));
    }
}

// ---- block -------------------------------------------------------------------

PrimaryColorItem::PrimaryColorItem(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);
    m_grid = new SwatchGrid;
    auto *gridBox = new QWidget;
    auto *gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(16, 0, 16, 0);
    gridLayout->addWidget(m_grid);
    m_layout->addWidget(gridBox);
    // While a colour is marked, Back clears the mark and the page stays.
    QPointer<PrimaryColorItem> self(this);
    m_popScope = new CommonPopScope(
        [self](QWidget *) -> QCoro::Task<bool> {
            // Returning false refuses the pop. The guarded pointer is tested first because the
            // callback may outlive this widget.
            if (self && self->m_marked) {
                self->mark(std::nullopt);
                co_return false;
            }
            co_return true;
        },
        content);
    outer->addWidget(m_popScope);
    // The first build is made here; the subscription below serves later changes.
    rebuild();
    // Only these three values are drawn, so other theme settings changing does not replace the
    // widgets.
    themeSettingProvider.select(
        this,
        [](const ThemeProps &p) { return std::make_tuple(p.primaryColor, p.primaryColors, p.schemeVariant); },
        [this](const auto &) { rebuild(); });
}

void PrimaryColorItem::mark(std::optional<qint64> color)
{
    // Marking the same colour again changes nothing and spares a rebuild, which would replace the
    // header and all tiles.
    if (m_marked == color) return;
    m_marked = color;
    rebuild();
}

void PrimaryColorItem::tapSwatch(int index)
{
    if (index < 0 || index >= m_values.size()) return;
    // Copied before mark(), because that may rebuild and refill m_values. For tile 0 the value is
    // empty, and an empty primary colour is what gets stored.
    const std::optional<qint64> value = m_values[index];
    mark(std::nullopt);
    writeTheme([value](const ThemeProps &p) { return p.with(&ThemeProps::primaryColor, value); });
}

// Tile 0 has no colour, so a long press there passes an empty value to mark() and clears any mark.
void PrimaryColorItem::longPressSwatch(int index)
{
    if (index < 0 || index >= m_values.size()) return;
    // The default tile is never marked.
    mark(m_values[index]);
}

// Makes the header and tiles anew in one of two modes. Unmarked, there is the variant button,
// Reset if something differs from the defaults, and the add tile. Marked, there is Cancel in the
// header and a delete button on the marked tile.
void PrimaryColorItem::rebuild()
{
    const ThemeProps p = themeSettingProvider.read();
    // The mark goes with the colour it marked.
    if (m_marked && !p.primaryColors.contains(*m_marked)) m_marked.reset();

    // Cleared first, so that the accessors return null for buttons the current mode does not make,
    // even if the old widgets still exist for a moment.
    m_variant = nullptr;
    m_cancel = nullptr;
    m_reset = nullptr;
    m_add = nullptr;
    m_delete = nullptr;
    QList<QWidget *> actions;
    if (!m_marked) {
        m_variant = new MaterialButton(schemeVariantText(p.schemeVariant), MaterialButton::Kind::filled);
        m_variant->setAccessibleName(appLocalizations().colorSchemes());
        connect(m_variant, &QAbstractButton::clicked, this, &PrimaryColorItem::handleChangeSchemeVariant);
        actions.append(new CommonMinFilledButtonTheme(m_variant));
        if (!themeColorsAtDefaults(p)) {
            m_reset = new IconButton(IconGlyph::replay);
            m_reset->setTonal(true);
            m_reset->setAccessibleName(appLocalizations().reset());
            m_reset->setToolTip(appLocalizations().reset());
            connect(m_reset, &QAbstractButton::clicked, this, &PrimaryColorItem::handleReset);
            actions.append(new CommonMinIconButtonTheme(m_reset));
        }
    } else {
        m_cancel = new MaterialButton(appLocalizations().cancel(), MaterialButton::Kind::filled);
        connect(m_cancel, &QAbstractButton::clicked, this, [this] { mark(std::nullopt); });
        actions.append(new CommonMinFilledButtonTheme(m_cancel));
    }
    auto *header = new InfoHeader(Info{appLocalizations().themeColor(), IconGlyph::palette}, genActions(actions, 8));
    if (m_header) {
        // replaceWidget() returns the old layout item, which the caller owns and must delete. The
        // old header widget is not deleted with it and is discarded separately.
        delete m_layout->replaceWidget(m_header, header);
        discardWidget(m_header);
    } else {
        m_layout->insertWidget(0, header);
    }
    m_header = header;

    // m_values and m_swatches share their indexes with the grid tiles: two offered colours A and B
    // give {none, A, B}, so index 2 means B. The add tile comes after them and has no entry in
    // either list.
    m_values = {std::nullopt};
    for (qint64 c : p.primaryColors) m_values.append(c);
    m_swatches.clear();
    QList<QWidget *> tiles;
    for (int i = 0; i < m_values.size(); ++i) {
        const std::optional<qint64> value = m_values[i];
        std::optional<QColor> color;
        if (value) color = QColor::fromRgba(QRgb(*value));
        // Two empty optionals compare equal, so the default tile is the selected one when no
        // primary colour is set.
        auto *box = new ColorSchemeBox(color, value == p.primaryColor, [this, i] { tapSwatch(i); });
        const QString name = value ? accessible::colorName(*color) : appLocalizations().defaultText();
        box->setAccessibleName(name);
        if (box->card()) box->card()->setAccessibleName(name);
        m_swatches.append(box);
        QWidget *tile = new EffectGestureDetector(box, [this, i] { longPressSwatch(i); });
        // The first test matters: without it the default tile would match whenever nothing is
        // marked, as both values are empty.
        if (value && m_marked == value) {
            m_delete = new IconButton(IconGlyph::delete_);
            m_delete->setTonal(true);
            m_delete->setAccessibleName(appLocalizations().delete_());
            // Captures the button itself, not the member, which a later rebuild() clears or points
            // at another button.
            followTheme(m_delete, [this, button = m_delete] { button->setColor(Theme::colors(this).primary); });
            connect(m_delete, &QAbstractButton::clicked, this, &PrimaryColorItem::handleDel);
            tile = centred(tile, m_delete);
        }
        tiles.append(tile);
    }
    if (!m_marked) {
        m_add = new IconButton(IconGlyph::add);
        m_add->setTonal(true);
        m_add->setAccessibleName(appLocalizations().add());
        followTheme(m_add, [this, button = m_add] { button->setColor(Theme::colors(this).primary); });
        connect(m_add, &QAbstractButton::clicked, this, &PrimaryColorItem::handleAdd);
        tiles.append(centred(nullptr, m_add));
    }
    // The old tiles are discarded here, with the swatch boxes inside them; m_swatches already
    // holds the new ones.
    m_grid->setTiles(tiles);
}

void PrimaryColorItem::handleAdd()
{
    const RouteResult result = showCommonDialog(this, new PaletteDialog);
    QPointer<PrimaryColorItem> self(this);
    result.then(this, [self](RouteValue v) {
        // Cancel closes the palette without a value, so nothing is added.
        if (!v || !v->canConvert<qint64>()) return;
        const qint64 color = v->toLongLong();
        // A colour already offered brings a notice in place of a second tile.
        if (themeSettingProvider.read().primaryColors.contains(color)) {
            if (self) StatusManager::showNotifier(self, appLocalizations().existsTip(appLocalizations().colorSchemes()));
            return;
        }
        // Offered, not chosen: the primary colour stays.
        writeTheme([color](const ThemeProps &p) {
            ColorList list = p.primaryColors;
            // Tested again on the settings being updated, so the list cannot gain a duplicate even
            // if it changed since the check above.
            if (list.contains(color)) return p;
            list.append(color);
            return p.with(&ThemeProps::primaryColors, list);
        });
    });
}

void PrimaryColorItem::handleDel()
{
    if (!m_marked) return;
    // Copied because the mark can change while the question is open; the colour the user was asked
    // about is the one removed.
    const qint64 marked = *m_marked;
    QPointer<PrimaryColorItem> self(this);
    whenConfirmed(this, appLocalizations().tip(), appLocalizations().deleteTip(appLocalizations().colorSchemes()),
                  [self, marked] {
                      writeTheme([marked](const ThemeProps &p) {
                          ColorList list = p.primaryColors;
                          list.removeOne(marked);
                          // The list passed in no longer holds the removed colour. List and
                          // primary colour are then written in one update, so no listener sees the
                          // one without the other.
                          const std::optional<qint64> primary =
                              settingrules::primaryAfterDelete(list, p.primaryColor, marked, kDefaultPrimary);
                          return p.with(&ThemeProps::primaryColors, list).with(&ThemeProps::primaryColor, primary);
                      });
                      // If the write has already made rebuild() drop the mark, this call returns
                      // early.
                      if (self) self->mark(std::nullopt);
                  });
}

// Sets the same three values that themeColorsAtDefaults() compares, so the Reset button is gone
// after the next rebuild. The two must change together.
void PrimaryColorItem::handleReset()
{
    whenConfirmed(this, appLocalizations().tip(), appLocalizations().resetTip(), [] {
        writeTheme([](const ThemeProps &p) {
            return p.with(&ThemeProps::primaryColor, std::optional<qint64>(kDefaultPrimary))
                .with(&ThemeProps::primaryColors, ThemeProps::defaultPrimaryColors())
                .with(&ThemeProps::schemeVariant, DynamicSchemeVariant::content);
        });
    });
}

void PrimaryColorItem::handleChangeSchemeVariant()
{
    const DynamicSchemeVariant current = themeSettingProvider.read().schemeVariant;
    QStringList labels;
    for (DynamicSchemeVariant v : schemeVariants()) labels << schemeVariantText(v);
    // indexOf() gives -1 for a variant not in the list, and the dialog then opens with nothing
    // selected.
    const int index = int(schemeVariants().indexOf(current));
    const RouteResult result =
        showOptionsDialog(this, appLocalizations().colorSchemes(), labels, index >= 0 ? std::optional<int>(index) : std::nullopt);
    result.then(this, [](RouteValue v) {
        const std::optional<int> chosen = optionsResult(v);
        // A dismissed dialog gives no index, and one outside the list is ignored, so the lookup
        // below stays in range.
        if (!chosen || *chosen < 0 || *chosen >= schemeVariants().size()) return;
        const DynamicSchemeVariant variant = schemeVariants()[*chosen];
        writeTheme([variant](const ThemeProps &p) { return p.with(&ThemeProps::schemeVariant, variant); });
    });
}

void PrimaryColorItem::changeEvent(QEvent *event)
{
    // Texts are fixed when the widgets are made, so a new language needs new widgets. The mark
    // survives, being kept outside them.
    if (event->type() == QEvent::LanguageChange) rebuild();
    QWidget::changeEvent(event);
}

// ---- palette -----------------------------------------------------------------

PaletteDialog::PaletteDialog(QWidget *parent)
    : DialogFrame(appLocalizations().palette(), parent), m_holder(new ColorHolder(QColor::fromRgba(0xFF000000), this))
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(8);
    auto *wheel = new Palette(m_holder);
    wheel->setFixedSize(250, 250);
    layout->addWidget(wheel, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    auto *slot = new QWidget;
    // A slot of its own lets the preview be replaced without disturbing the wheel above it.
    m_previewSlot = new QVBoxLayout(slot);
    m_previewSlot->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slot, 0, Qt::AlignHCenter);
    setContent(content);

    auto *cancel = new MaterialButton(appLocalizations().cancel());
    // Closes with no value, which handleAdd() takes as nothing chosen.
    connect(cancel, &QAbstractButton::clicked, this, [this] { OverlayRoute::closeFrom(this); });
    addAction(cancel);
    m_confirm = new MaterialButton(appLocalizations().confirm());
    connect(m_confirm, &QAbstractButton::clicked, this, &PaletteDialog::confirm);
    addAction(m_confirm);
    connect(m_holder, &ColorHolder::changed, this, &PaletteDialog::showPreview);
    // The holder has not signalled a change yet, so the first preview is made by hand.
    showPreview();
    build();
}

QString PaletteDialog::previewText() const
{
    return m_previewButton ? m_previewButton->text() : QString();
}

// Runs on each colour change and builds a new box and button, so the scheme and the hex text come
// from the same colour.
void PaletteDialog::showPreview()
{
    clearLayoutItems(m_previewSlot);
    const QColor color = m_holder->color();
    auto *box = new PrimaryColorBox(color);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    // Shows the colour; pressing it does nothing.
    m_previewButton = new MaterialButton(colorext::hex(color), MaterialButton::Kind::filled);
    // Keeps the keyboard from stopping on a button that has no action.
    m_previewButton->setFocusPolicy(Qt::NoFocus);
    boxLayout->addWidget(m_previewButton);
    m_previewSlot->addWidget(box);
}

void PaletteDialog::confirm()
{
    // rgba() is unsigned, so the widened value is not negative and compares equal to the stored
    // form. It is sent as a qint64, the type handleAdd() tests for.
    const qint64 color = settingrules::opaqueColor(qint64(m_holder->color().rgba()));
    OverlayRoute::closeFrom(this, QVariant::fromValue(color));
}

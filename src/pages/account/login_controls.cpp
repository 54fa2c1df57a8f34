/*
 * Provides the row of corner buttons for language, theme and customer service, with the menus and
 * dialogs they open. A button builds a list of LoginMenuEntry values from the current settings,
 * and openMenu() shows them as a LoginMenu in an overlay. A choice does not touch the buttons
 * directly: it writes to a settings provider, whose listeners call LoginControls::refresh(). The
 * service button instead reads the panel's configuration and opens a chat, through a replaceable
 * opener if one is set. Menus are snapshots, built afresh each time they open.
 */
#include "pages/account/login_controls.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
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
#include "widgets/accessible.h"
#include "widgets/popup.h"
#include "widgets/sheets.h"
#include "widgets/theme.h"
#include "widgets/themed_label.h"
#include "widgets/scroll_behavior.h"

namespace {
QString loginText(const char *key)
{
    return AppLocalizations::lookup(QString::fromLatin1(key));
}

// One opener shared by the whole process, empty until setChatOpener() is called. Being a local
// static, it is created on first use.
LoginControls::ChatOpener &chatOpener()
{
    static LoginControls::ChatOpener opener;
    return opener;
}

void loginNotify(QWidget *context, const QString &text)
{
    StatusManager::showNotifier(context, text);
}

// The function receives the current properties and returns the new ones, so each caller changes
// its one field and keeps the rest.
void setThemeProps(const std::function<ThemeProps(const ThemeProps &)> &fn)
{
    themeSettingProvider.notifier().updateState(fn);
}

// One entry of the corner menus: a leading glyph (or its empty place), the
// text, and what trails it. A separator is a one-pixel line between groups.
struct LoginMenuEntry {
    enum class Trailing { none, check, toggle, colorDot, text };
    bool separator = false;
    // Without a glyph the row still reserves its place, so the labels of all rows start at the
    // same x.
    std::optional<IconGlyph> leading;
    // The leading glyph's colour; onSurface when none.
    std::function<QColor(const color::ColorScheme &)> leadingColor;
    QString label;
    bool current = false;       // primary and bold, as the chosen entry
    bool option = false;        // one of a set (a language, a theme mode)
    // Applies only while the entry is not current; the current one is drawn at 700.
    int weight = 400;
    Trailing trailing = Trailing::none;
    bool toggled = false;       // the switch's position
    QColor dot;                 // the colour circle
    QString trailingText;
    // May be empty: the row then only closes the menu.
    std::function<void()> onPressed;
};

namespace loginmenu {
// Pixel sizes shared by sizeHint() and paintEvent() of the rows. Both must count the same parts,
// or a label gets less room than was measured for it.
constexpr int kRadius = 16;
constexpr int kPadding = 16;
constexpr int kGlyph = 18;
constexpr int kGap = 12;
constexpr int kRowHeight = 44;
constexpr int kSwitchWidth = 36;
constexpr int kSwitchHeight = 20;
constexpr int kDot = 24;
constexpr int kBelowButton = 10;
} // namespace loginmenu

class LoginMenuRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit LoginMenuRow(LoginMenuEntry entry, QWidget *parent = nullptr) : QAbstractButton(parent), m_entry(std::move(entry))
    {
        using Trailing = LoginMenuEntry::Trailing;
        // A screen reader's action presses it, as a click does: a check
        // box's toggle would only flip the mark, choosing nothing.
        if (m_entry.option) accessible::setChoice(this);
        else if (m_entry.trailing == Trailing::toggle) accessible::setChoice(this, QAccessible::CheckBox);
        setText(m_entry.label);
        setAccessibleName(m_entry.trailing == Trailing::text ? m_entry.label + QStringLiteral(": ") + m_entry.trailingText
                                                             : m_entry.label);
        // A screen reader hears the chosen entry and the switch's position.
        setCheckable(m_entry.trailing == Trailing::toggle || m_entry.current);
        // Must follow setCheckable(): a button that is not checkable ignores setChecked().
        setChecked(m_entry.trailing == Trailing::toggle ? m_entry.toggled : m_entry.current);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const LoginMenuEntry &entry() const { return m_entry; }

    // Adds up the parts that paintEvent() lays out. A label 100 wide with a switch gives 16 + 18 +
    // 12 + 100 + 16 = 162, then 12 + 36 for the gap and the switch: 210.
    QSize sizeHint() const override
    {
        using namespace loginmenu;
        int w = kPadding + kGlyph + kGap + QFontMetrics(labelFont()).horizontalAdvance(m_entry.label) + kPadding;
        if (const int t = trailingWidth()) w += kGap + t;
        return {w, kRowHeight};
    }

protected:
    // Checking is the menu's business: a press only reports.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *) override
    {
        using namespace loginmenu;
        using Trailing = LoginMenuEntry::Trailing;
        const ThemeData &theme = Theme::of(this);
        const color::ColorScheme &c = theme.colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor layer = c.onSurface;
        const bool selected = m_entry.trailing == Trailing::toggle && m_entry.toggled;
        // Pressed wins over hover and focus: 12% against 8%, and nothing at rest.
        layer.setAlphaF(isDown() ? 0.12f : (underMouse() || hasFocus()) ? 0.08f : 0.0f);
        // A row whose switch is on has a tint of its own, laid down first so that the hover or
        // press layer still shows on top.
        if (selected) {
            QColor s = c.primary;
            s.setAlphaF(0.12f);
            p.fillRect(rect(), s);
        }
        if (layer.alpha()) p.fillRect(rect(), layer);
        if (hasFocus()) {
            p.setPen(QPen(c.primary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
        }
        const QColor text = m_entry.current ? c.primary : c.onSurface;
        int x = kPadding;
        const QRectF glyphRect(x, (height() - kGlyph) / 2.0, kGlyph, kGlyph);
        if (m_entry.leading) icons::paint(p, *m_entry.leading, glyphRect, m_entry.leadingColor ? m_entry.leadingColor(c) : text);
        // Advances with or without a glyph, so the label starts at 16 + 18 + 12 = 46.
        x += kGlyph + kGap;
        const int trailing = trailingWidth();
        // The reverse of sizeHint(): a row 210 wide with a switch leaves 210 - 46 - 16 - (36 + 12)
        // = 100 for the label. In a wider menu the label gets the surplus and the trailing part
        // stays at the right edge.
        const QRect labelRect(x, 0, width() - x - kPadding - (trailing ? trailing + kGap : 0), height());
        p.setFont(labelFont());
        p.setPen(text);
        p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft, m_entry.label);
        const double right = width() - kPadding;
        switch (m_entry.trailing) {
        case Trailing::none: break;
        case Trailing::check:
            icons::paint(p, IconGlyph::check, QRectF(right - kGlyph, (height() - kGlyph) / 2.0, kGlyph, kGlyph), c.primary);
            break;
        case Trailing::toggle: {
            const QRectF track(right - kSwitchWidth, (height() - kSwitchHeight) / 2.0, kSwitchWidth, kSwitchHeight);
            p.setPen(m_entry.toggled ? Qt::NoPen : QPen(c.outline, 1.5));
            p.setBrush(m_entry.toggled ? c.primary : c.surfaceContainerHighest);
            p.drawRoundedRect(track, kSwitchHeight / 2.0, kSwitchHeight / 2.0);
            const double r = m_entry.toggled ? 7 : 5;
            // The knob sits 10 from the end of the track, the centre of its rounded end, as the
            // track is 20 high. It is larger when on, radius 7 against 5.
            const QPointF centre(m_entry.toggled ? track.right() - 10 : track.left() + 10, track.center().y());
            p.setPen(Qt::NoPen);
            p.setBrush(m_entry.toggled ? c.onPrimary : c.outline);
            p.drawEllipse(centre, r, r);
            break;
        }
        case Trailing::colorDot: {
            const QRectF dot(right - kDot, (height() - kDot) / 2.0, kDot, kDot);
            QColor glow = m_entry.dot;
            glow.setAlphaF(0.4f);
            p.setPen(Qt::NoPen);
            // Three discs from the largest to the smallest, each 2 pixels low, with alphas of
            // about 0.13, 0.2 and 0.4. The glow gets denser towards the dot, which is painted over
            // them.
            for (int i = 3; i > 0; --i) {
                glow.setAlphaF(0.4f / i);
                p.setBrush(glow);
                p.drawEllipse(dot.adjusted(-i, -i + 2, i, i + 2));
            }
            p.setBrush(m_entry.dot);
            p.drawEllipse(dot);
            break;
        }
        case Trailing::text: {
            p.setFont(trailingFont());
            p.setPen(c.primary);
            // The box is exactly as wide as trailingWidth() measured, so both must use
            // trailingFont().
            p.drawText(QRectF(right - trailing, 0, trailing, height()), Qt::AlignVCenter | Qt::AlignRight, m_entry.trailingText);
            break;
        }
        }
    }

private:
    // Used for measuring and for painting alike: the bold current entry is wider, and sizeHint()
    // has to know it.
    QFont labelFont() const
    {
        TextStyle s = Theme::text(this).bodyMedium;
        s.weight = m_entry.current ? 700 : m_entry.weight;
        return s.font();
    }
    QFont trailingFont() const
    {
        TextStyle s = Theme::text(this).bodyMedium.withSize(12);
        s.weight = 500;
        return s.font();
    }
    // Zero means nothing trails the label; the callers then leave out the gap before it as well.
    int trailingWidth() const
    {
        using namespace loginmenu;
        using Trailing = LoginMenuEntry::Trailing;
        switch (m_entry.trailing) {
        case Trailing::none: return 0;
        case Trailing::check: return kGlyph;
        case Trailing::toggle: return kSwitchWidth;
        case Trailing::colorDot: return kDot;
        case Trailing::text: return QFontMetrics(trailingFont()).horizontalAdvance(m_entry.trailingText);
        }
        return 0;
    }

    LoginMenuEntry m_entry;
};

// The card of a corner menu: its entries in a column, as wide as the
// widest one, so no name is ever cut.
class LoginMenu : public QWidget {
public:
    explicit LoginMenu(const std::vector<LoginMenuEntry> &entries, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 8, 0, 8);
        column->setSpacing(0);
        for (const LoginMenuEntry &entry : entries) {
            if (entry.separator) {
                // Only holds the place of the line, 9 pixels high with the 4 above and below;
                // paintEvent() fills its geometry in the theme's colour.
                auto *line = new QWidget;
                line->setObjectName(QStringLiteral("menuSeparator"));
                line->setFixedHeight(1);
                line->setAttribute(Qt::WA_StyledBackground, false);
                column->addSpacing(4);
                column->addWidget(line);
                column->addSpacing(4);
                m_separators << line;
                continue;
            }
            auto *row = new LoginMenuRow(entry);
            // The action is copied into the connection, so it does not depend on the entries
            // vector, which is gone once the menu has been opened.
            connect(row, &QAbstractButton::clicked, this, [this, action = entry.onPressed] {
                // Close first, then act while the menu leaves.
                OverlayRoute::closeFrom(this);
                if (action) action();
            });
            column->addWidget(row);
            m_rows << row;
        }
        if (!m_rows.isEmpty()) {
            // The keyboard starts on the chosen entry.
            LoginMenuRow *start = m_rows.first();
            for (LoginMenuRow *row : std::as_const(m_rows))
                if (row->entry().current) start = row;
            // Focus given to the menu goes to this row; openMenu() counts on it.
            setFocusProxy(start);
        }
    }
    QList<LoginMenuRow *> rows() const { return m_rows; }
    int separatorCount() const { return int(m_separators.size()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = Theme::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Falls back to the plain surface colour when the scheme has no container colour.
        p.setBrush(c.surfaceContainer.isValid() ? c.surfaceContainer : c.surface);
        p.drawRoundedRect(QRectF(rect()), loginmenu::kRadius, loginmenu::kRadius);
        for (QWidget *line : m_separators) p.fillRect(line->geometry(), c.outlineVariant);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Up and down move between the entries.
        const int step = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
        // The cast pointer is only compared with the rows, not followed. Focus on anything else
        // gives -1, and the key goes to the base class.
        const int at = int(m_rows.indexOf(static_cast<LoginMenuRow *>(focusWidget())));
        if (!step || at < 0 || m_rows.isEmpty()) return QWidget::keyPressEvent(event);
        // Wraps at both ends. With six rows, up from row 0 is (0 - 1 + 6) % 6 = 5 and down from
        // row 5 is 0. Without adding the size, the remainder of -1 would stay negative.
        m_rows[(at + step + int(m_rows.size())) % int(m_rows.size())]->setFocus(Qt::TabFocusReason);
    }

private:
    QList<LoginMenuRow *> m_rows;
    QList<QWidget *> m_separators;
};

// Opens a corner menu 10 pixels under its button, its left edge at the
// button's.
void openMenu(QWidget *anchor, const std::vector<LoginMenuEntry> &entries)
{
    OverlayHost *host = OverlayHost::of(anchor);
    // Without an overlay host around the button there is nowhere to show a menu, so nothing is
    // created.
    if (!host) return;
    auto *menu = new LoginMenu(entries);
    // Named for a screen reader by the button that opened it.
    menu->setAccessibleName(anchor->accessibleName());
    auto *route = new CommonPopupRoute(menu);
    // The host is a child of the window, beside the page, not an ancestor
    // of the button: map through the window they share.
    QWidget *window = host->parentWidget();
    const QPoint below = host->mapFrom(window, anchor->mapTo(window, QPoint(0, anchor->height() + loginmenu::kBelowButton)));
    // The route puts the menu's right edge 48 right of the anchor and its
    // top 8 above it.
    route->setAnchor(below + QPoint(menu->sizeHint().width() - popupsize::kAnchorShiftX, -popupsize::kAnchorShiftY));
    host->push(route);
    // Reaches the chosen row through the menu's focus proxy.
    menu->setFocus(Qt::PopupFocusReason);
}

// One cell of the colour dialog.
class ColorCell : public QAbstractButton {
public:
    // No colour stands for the default choice: the cell is then filled with the theme's primary
    // and named as the default instead of by its hex value. The selection is fixed for the cell's
    // life, as picking a colour closes the dialog.
    ColorCell(std::optional<QColor> color, bool selected, QWidget *parent = nullptr)
        : QAbstractButton(parent), m_color(std::move(color)), m_selected(selected)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCheckable(false);
        setAccessibleName(m_color ? m_color->name() : loginText("defaultText"));
    }
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto &c = Theme::colors(this);
        const QColor fill = m_color.value_or(c.primary);
        // Leaves 5 pixels around the disc for the shadow: a cell of 44 gets a disc of 34.
        const double side = std::min(width(), height()) - 10.0;
        const QRectF r((width() - side) / 2, (height() - side) / 2, side, side);
        // The selected cell's shadow is wider and spreads (8 and 2, not 4 and 0).
        const int blur = m_selected ? 8 : 4;
        const double spread = m_selected ? 2 : 0;
        p.setPen(Qt::NoPen);
        // Stacks discs from the outside in to imitate a blur. Selected, four layers of alpha 0.1
        // reach 6 pixels out; otherwise two layers of 0.2 reach 2 pixels. Where all of them
        // overlap, the shadow is densest.
        for (int i = blur / 2; i > 0; --i) {
            QColor shadow = fill;
            shadow.setAlphaF(0.4f / float(blur / 2) );
            p.setBrush(shadow);
            const double grow = spread + i;
            p.drawEllipse(r.adjusted(-grow, -grow + 2, grow, grow + 2));
        }
        p.setBrush(fill);
        p.drawEllipse(r);
        if (m_selected || hasFocus()) {
            p.setPen(QPen(m_selected ? c.onSurface : c.primary, 3));
            p.setBrush(Qt::NoBrush);
            // Inset by half the pen's width, so the ring of 3 lies inside the disc's edge.
            p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
        }
        if (m_selected) icons::paint(p, IconGlyph::check, QRectF(r.center() - QPointF(10, 10), QSizeF(20, 20)), c.onPrimary);
    }

private:
    std::optional<QColor> m_color;
    bool m_selected;
};

// The colour cells in rows of square cells, 12 apart both ways.
class ColorGrid : public QWidget {
public:
    static constexpr int kSpacing = 12;
    // Takes the cells as children and places them itself in resizeEvent(), without a layout. The
    // column count is divided by, so it must not be zero.
    ColorGrid(QList<QWidget *> cells, int columns) : m_cells(std::move(cells)), m_columns(columns)
    {
        for (QWidget *cell : std::as_const(m_cells)) cell->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // QScrollArea reads this flag from the policy of a widget without a layout; with it the
        // grid gets its full height for the given width and can scroll.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Rounds up: 10 cells in 8 columns give (10 + 7) / 8 = 2 rows. With no cells there are no
        // rows, and the max() below keeps the spacing from going negative.
        const int rows = (int(m_cells.size()) + m_columns - 1) / m_columns;
        return rows * cellSide(width) + std::max(0, rows - 1) * kSpacing;
    }
    // Natural size with cells of 44: eight columns take 8 * 44 + 7 * 12 = 436, which fits the wide
    // dialog's box of 440.
    QSize sizeHint() const override { return {m_columns * 44 + (m_columns - 1) * kSpacing, heightForWidth(m_columns * 44 + (m_columns - 1) * kSpacing)}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int side = cellSide(width());
        // Fills row by row. With 8 columns and a side of 44, cell 9 lands in column 1 of row 1, at
        // (56, 56).
        for (int i = 0; i < m_cells.size(); ++i)
            m_cells[i]->setGeometry((i % m_columns) * (side + kSpacing), (i / m_columns) * (side + kSpacing), side, side);
    }

private:
    // Divides what the gaps leave and drops the remainder: 440 wide with 8 columns gives (440 -
    // 84) / 8 = 44. The floor of 24 keeps the cells from shrinking away.
    int cellSide(int width) const { return std::max(24, (width - (m_columns - 1) * kSpacing) / m_columns); }
    QList<QWidget *> m_cells;
    int m_columns;
};

// The accent-colour dialog: its own card, as wide as its colour box (440
// on a wide window), not the common dialog's 300.
class ColorPickerDialog : public QWidget {
public:
    static constexpr int kInset = 20;
    // Takes the finished grid and cancel button from the caller, who also connects them; this
    // class only arranges them.
    ColorPickerDialog(bool wide, int windowWidth, ColorGrid *grid, QWidget *cancel)
    {
        // On a narrow window the box is as wide as the dialog allows.
        const QSize box = wide ? QSize(440, 200) : QSize(std::max(200, windowWidth - 80 - 2 * kInset), 280);
        setFixedWidth(box.width() + 2 * kInset);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(kInset, kInset, kInset, 12);
        column->setSpacing(0);
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(10);
        titleRow->addWidget(new GlyphLabel(IconGlyph::palette, 24, [](const color::ColorScheme &c) { return c.primary; }));
        auto *title = new ThemedLabel(loginText("themeColor"), [](const TextTheme &t) { return t.titleLarge.toBold(); });
        accessible::markTitle(title);
        titleRow->addWidget(title, 1);
        column->addLayout(titleRow);
        column->addSpacing(16);
        auto *desc = new ThemedLabel(loginText("themeDesc"), [](const TextTheme &t) { return t.bodyMedium.withSize(14); },
                                     [](const color::ColorScheme &c) { return c.onSurfaceVariant; });
        desc->setTextFormat(Qt::PlainText);
        column->addWidget(desc);
        column->addSpacing(16);
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("colorBox"));
        // The cells take the focus, not the box around them.
        scroll->setFrameShape(QFrame::NoFrame);
        scrollsWithKeyboard(scroll);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(grid);
        // Must come after setWidget(), which turns the fill on; otherwise the grid would hide the
        // card's own colour.
        grid->setAutoFillBackground(false);
        scroll->setFixedSize(box);
        column->addWidget(scroll);
        column->addSpacing(8);
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        actions->addWidget(cancel);
        column->addLayout(actions);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = Theme::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.surfaceContainerHigh.isValid() ? c.surfaceContainerHigh : c.surface);
        p.drawRoundedRect(QRectF(rect()), 16, 16);
    }
};
} // namespace

// ---- CornerButton -------------------------------------------------------------------

CornerButton::CornerButton(IconGlyph glyph, QWidget *parent) : QAbstractButton(parent), m_glyph(glyph)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// No colour brings back the default box, a translucent white. It also lets paintEvent() use the
// theme's colour for the glyph on a dark narrow page.
void CornerButton::setBox(const std::optional<QColor> &box)
{
    m_box = box;
    update();
}

void CornerButton::setGlyphShown(bool shown)
{
    if (m_glyphShown == shown) return;
    m_glyphShown = shown;
    update();
}

// Used for the glyph, the text and the focus ring, except where paintEvent() chooses the theme's
// onSurface.
void CornerButton::setInk(const QColor &ink)
{
    m_ink = ink;
    update();
}

void CornerButton::setDot(const std::optional<QColor> &dot)
{
    m_dot = dot;
    update();
}

// Without text a plain square. With text, its width is added to the 44 along with 8 more: a text
// 50 wide makes the button 102. The font must match the bold one in paintEvent().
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
    // A shadow under the box: the box below ends 2 pixels short of the bottom, and this strip
    // shows there.
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, 0), 12, 12);
    QColor box = m_box.value_or(QColor(255, 255, 255, 51));
    if (hasFocus() || underMouse()) box = box.lighter(130);
    p.setBrush(box);
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), 12, 12);
    // White reads on the picture and the light gradient; the dark narrow
    // page is plain surface, so the glyph follows the theme there.
    const bool onSurface = !m_box && Theme::of(this).isDark() && window()->width() <= 700;
    const QColor fg = onSurface ? Theme::colors(this).onSurface : m_ink.value_or(QColor(Qt::white));
    // Drawn also while a menu or dialog over the page leaves the button
    // inert for the moment; dimmed only when the button itself is off.
    QColor glyph = fg;
    if (testAttribute(Qt::WA_ForceDisabled)) glyph.setAlphaF(0.38);
    // Centred on the box, which is 42 high and not 44: the glyph's middle is at (22, 21).
    if (m_glyphShown) icons::paint(p, m_glyph, QRectF(11, 10, 22, 22), glyph);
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
        // Overlaps the lower right corner of the glyph, which ends at (33, 32).
        p.drawEllipse(QRectF(27, 25, 10, 10));
    }
    if (!text().isEmpty()) {
        QFont f = Theme::text(this).labelMedium.font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(fg);
        // Starts at 40 and ends 4 before the right edge: a button 102 wide offers 58 for the text.
        // The height leaves out the shadow's 2 pixels so that the text lines up with the glyph.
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
    // Each source that the buttons show calls refresh(): the app settings for the language, the
    // theme settings for the dot, and the locale for the names. The call at the end sets the first
    // state.
    appSettingProvider.listen(this, [this](const AppSettingProps &) { refresh(); });
    themeSettingProvider.listen(this, [this](const ThemeProps &) { refresh(); });
    connect(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged, this, &LoginControls::refresh);
    refresh();
}

// Replaces the opener for every LoginControls in the process. An empty one brings back
// openChatPage().
void LoginControls::setChatOpener(ChatOpener opener)
{
    chatOpener() = std::move(opener);
}

// The service button depends on this flag, so it shows or hides at once. Call it again when new
// configuration has arrived: nothing here listens to the config service.
void LoginControls::setConfigReady(bool ready)
{
    m_configReady = ready;
    refresh();
}

// Reads everything anew from the providers and the config service, so it can be called at any time
// and in any order with the setters.
void LoginControls::refresh()
{
    const std::optional<QString> locale = appSettingProvider.read().locale;
    // A language tag doubles as the text key of the language's name. While no language is chosen
    // the text is empty and the button shrinks to its square.
    m_language->setText(locale ? AppLocalizations::lookup(*locale) : QString());
    m_language->setToolTip(loginText("language"));
    m_language->setAccessibleName(loginText("language"));
    const ThemeProps theme = themeSettingProvider.read();
    // Stays empty in system mode, which shows no dot.
    std::optional<QColor> dot;
    if (theme.themeMode == ThemeMode::light) dot = QColor(0xFF, 0xC1, 0x07);
    if (theme.themeMode == ThemeMode::dark) dot = QColor(0x3F, 0x51, 0xB5);
    m_theme->setDot(dot);
    m_theme->setToolTip(loginText("themeMode"));
    m_theme->setAccessibleName(loginText("themeMode"));
    m_service->setToolTip(loginText("onlineCustomerService"));
    m_service->setAccessibleName(loginText("onlineCustomerService"));
    const auto config = configService().currentConfig();
    // Shown only when the configuration is ready and names a chat. The test of config must stand
    // before its use, as there may be none yet.
    m_service->setVisible(m_configReady && config && !config->crisp.isEmpty());
    // The language's name changes the button's width, so the layout is told before the row is
    // fitted to its contents.
    m_language->updateGeometry();
    adjustSize();
}

void LoginControls::showLanguageMenu()
{
    const std::optional<QString> current = appSettingProvider.read().locale;
    std::vector<LoginMenuEntry> entries;
    // An empty value means no fixed language. It equals an empty current setting, so the default
    // entry is the marked one until a language is chosen.
    auto entry = [&](const QString &label, std::optional<QString> value) {
        LoginMenuEntry e;
        e.label = label;
        e.current = value == current;
        e.option = true;
        // The chosen language has a check in front; the others its space.
        if (e.current) {
            e.leading = IconGlyph::check;
            e.leadingColor = [](const color::ColorScheme &c) { return c.primary; };
        }
        // Captures the value by copy and no pointer to these controls: the action runs long after
        // this function has returned.
        e.onPressed = [value] {
            appSettingProvider.notifier().updateState(
                [value](const AppSettingProps &s) { return s.with(&AppSettingProps::locale, value); });
        };
        entries.push_back(e);
    };
    entry(loginText("defaultText"), std::nullopt);
    for (const QString &tag : Application::supportedLocales()) entry(AppLocalizations::lookup(tag), tag);
    openMenu(m_language, entries);
}

void LoginControls::showThemeMenu()
{
    using Trailing = LoginMenuEntry::Trailing;
    const ThemeProps theme = themeSettingProvider.read();
    std::vector<LoginMenuEntry> entries;
    const std::pair<ThemeMode, std::pair<const char *, IconGlyph>> modes[] = {
        {ThemeMode::system, {"auto", IconGlyph::brightnessAuto}},
        {ThemeMode::light, {"light", IconGlyph::lightMode}},
        {ThemeMode::dark, {"dark", IconGlyph::darkMode}},
    };
    for (const auto &[mode, look] : modes) {
        LoginMenuEntry e;
        e.label = loginText(look.first);
        e.leading = look.second;
        e.current = mode == theme.themeMode;
        e.option = true;
        if (e.current) e.trailing = Trailing::check;
        e.onPressed = [mode] { setThemeProps([mode](const ThemeProps &p) { return p.with(&ThemeProps::themeMode, mode); }); };
        entries.push_back(e);
    }
    // One separator entry is added three times, after the modes, after the pure black switch and
    // after the colour, which splits the six rows into four groups.
    LoginMenuEntry separator;
    separator.separator = true;
    entries.push_back(separator);

    LoginMenuEntry black;
    black.label = loginText("pureBlackMode");
    black.leading = IconGlyph::contrast;
    if (theme.pureBlack) black.leadingColor = [](const color::ColorScheme &c) { return c.primary; };
    black.trailing = Trailing::toggle;
    black.toggled = theme.pureBlack;
    // Flips the value found when pressed, not the one the menu was built with.
    black.onPressed = [] { setThemeProps([](const ThemeProps &p) { return p.with(&ThemeProps::pureBlack, !p.pureBlack); }); };
    entries.push_back(black);
    entries.push_back(separator);

    const auto accent = [](const color::ColorScheme &c) {
        QColor a = c.primary;
        a.setAlphaF(0.8f);
        return a;
    };
    // The two picker actions run after their menu has begun to close, and by then these controls
    // may be gone.
    QPointer<LoginControls> self(this);
    LoginMenuEntry color;
    color.label = loginText("themeColor");
    color.weight = 500;
    color.leading = IconGlyph::palette;
    color.leadingColor = accent;
    color.trailing = Trailing::colorDot;
    // Shows the colour in force, not the stored setting, which is empty while the default is used.
    color.dot = Theme::colors(this).primary;
    color.onPressed = [self] {
        if (self) self->showColorPicker();
    };
    entries.push_back(color);
    entries.push_back(separator);

    LoginMenuEntry scheme;
    scheme.label = loginText("colorSchemes");
    scheme.weight = 500;
    scheme.leading = IconGlyph::edit;
    scheme.leadingColor = accent;
    scheme.trailing = Trailing::text;
    scheme.trailingText = AppLocalizations::lookup(enums::name(theme.schemeVariant) + QStringLiteral("Scheme"));
    scheme.onPressed = [self] {
        if (self) self->showSchemeVariantPicker();
    };
    entries.push_back(scheme);
    openMenu(m_theme, entries);
}

void LoginControls::showColorPicker()
{
    // Called from a menu action, so the page may have been hidden since the menu opened; no dialog
    // is put over another page then.
    if (!isVisible()) return;
    const ThemeProps theme = themeSettingProvider.read();
    const bool wide = window()->width() > 768;
    // The first choice is empty, for the default colour; the stored colours follow in their order.
    QList<std::optional<qint64>> offered{std::nullopt};
    for (qint64 c : theme.primaryColors) offered.append(c);
    QList<QWidget *> cells;
    QList<ColorCell *> colorCells;
    for (const std::optional<qint64> &value : std::as_const(offered)) {
        std::optional<QColor> color;
        // The stored number is read as 0xAARRGGBB, alpha included.
        if (value) color = QColor::fromRgba(QRgb(*value));
        // Two empty values compare equal, so the default cell is selected when no colour is set. A
        // set colour that is not on offer leaves all cells unselected.
        auto *cell = new ColorCell(color, value == theme.primaryColor);
        cells << cell;
        colorCells << cell;
    }
    auto *cancel = new MaterialButton(loginText("cancel"));
    cancel->setAccessibleName(loginText("cancel"));
    auto *dialog = new ColorPickerDialog(wide, window()->width(), new ColorGrid(cells, wide ? 8 : 4), cancel);
    for (int i = 0; i < colorCells.size(); ++i) {
        // Cells and offered values were filled in the same loop, so the index pairs each cell with
        // its value.
        const std::optional<qint64> value = offered.at(i);
        connect(colorCells[i], &QAbstractButton::clicked, dialog, [dialog, value] {
            setThemeProps([value](const ThemeProps &p) { return p.with(&ThemeProps::primaryColor, value); });
            OverlayRoute::closeFrom(dialog);
        });
    }
    // Closes without writing anything: the setting changes only when a cell is clicked.
    connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { OverlayRoute::closeFrom(dialog); });
    showCommonDialog(this, dialog);
}

void LoginControls::showSchemeVariantPicker()
{
    const QList<DynamicSchemeVariant> variants = enums::values<DynamicSchemeVariant>();
    QStringList labels;
    std::optional<int> current;
    const DynamicSchemeVariant now = themeSettingProvider.read().schemeVariant;
    // Labels are added in the order of the variants, so the index that the dialog returns is also
    // the index of the variant.
    for (int i = 0; i < variants.size(); ++i) {
        labels << AppLocalizations::lookup(enums::name(variants.at(i)) + QStringLiteral("Scheme"));
        if (variants.at(i) == now) current = i;
    }
    const RouteResult result = showOptionsDialog(this, loginText("colorSchemes"), labels, current);
    QPointer<LoginControls> self(this);
    // The dialog answers later; the handler is tied to these controls and holds its own copy of
    // the variants.
    QCoro::connect(resultAs<int>(result), this, [variants](std::optional<int> chosen) {
        // Closing the dialog without a choice gives no value, and the setting stays as it is.
        if (!chosen || *chosen < 0 || *chosen >= variants.size()) return;
        const DynamicSchemeVariant v = variants.at(*chosen);
        setThemeProps([v](const ThemeProps &p) { return p.with(&ThemeProps::schemeVariant, v); });
    });
}

void LoginControls::handleCustomerServiceTap()
{
    // Checked here again although refresh() hides the button in these cases: a tap ends in a
    // notice rather than in reading a missing configuration.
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
    // The parser returns either a text key for the error or the target. Leaving here on an error
    // is what makes the std::get below valid, as it would throw on the other alternative.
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
    // Works on a copy of the caller's records. The keys inserted below replace entries of the same
    // name, so the target's own values win.
    QVariantMap args = records;
    QString route;
    // The kind of chat decides both the route and the arguments its page receives; a new kind
    // needs a branch here, or the route stays empty.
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

#include "login_controls.moc"

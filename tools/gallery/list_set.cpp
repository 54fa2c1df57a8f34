// Rows, dialogs, input pages, empty states, grids and painted widgets.

#include "gallery.h"
#include "widgets/cards.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/super_grid.h"
#include "widgets/input_dialogs.h"
#include "widgets/input_pages.h"
#include "widgets/list_item.h"
#include "widgets/null_status.h"
#include "widgets/overlay.h"
#include "widgets/painted/color_scheme_box.h"
#include "widgets/painted/donut_chart.h"
#include "widgets/painted/palette.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Builds one gallery column: the widgets are stacked without gaps or margins, in list order, and
// the stretch at the end takes spare height so that they stay at the top. The layout makes them
// children of the returned widget, so a widget can go into one column only.
QWidget *column(const QList<QWidget *> &widgets, int width)
{
    auto *w = new QWidget;
    w->setFixedWidth(width);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    for (QWidget *c : widgets) l->addWidget(c);
    l->addStretch(1);
    return w;
}

QWidget *tile(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    return new CommonCard(label, {false, false, {}, nullptr, std::nullopt, CommonCardType::filled, 14});
}

} // namespace

// Builds the page first and the screenshot steps last, because the steps capture pointers to rows,
// the grid and the page made on the way. Those widgets have to outlive the steps. The returned
// scroll area has no parent yet, so placing it is left to the caller.
GallerySet buildListSet()
{
    const QStringList languages{"Default", "English", "Bahasa Indonesia", "日本語", "한국어"};
    QList<QWidget *> settings;
    ListItemOptions sw;
    sw.title = "Allow LAN";
    sw.subtitle = "Accept connections from other devices";
    sw.padding = QMargins(16, 0, 8, 0);
    sw.delegate = SwitchDelegate{true, {}};
    settings.append(new ListItem(sw));
    ListItemOptions in;
    in.title = "Mixed port";
    in.subtitle = "7890";
    in.delegate = InputDelegate{"Mixed port", "7890", std::nullopt, {}, {}, QStringLiteral("7890")};
    auto *inputRow = new ListItem(in);
    settings.append(inputRow);
    ListItemOptions op;
    op.title = "Language";
    op.subtitle = "Default";
    op.delegate = OptionsDelegate{languages, "Language", 0, {}};
    auto *optionsRow = new ListItem(op);
    settings.append(optionsRow);
    ListItemOptions open;
    open.title = "Bypass domains";
    open.subtitle = "3 entries";
    // A function rather than a finished page: a call builds a new one, and the steps below open
    // this row twice, first in the wide window and then in the narrow one.
    open.delegate = OpenDelegate{[] {
                                     return InputListPage::forList("Bypass domains",
                                                                   {"localhost", "*.local", "127.0.0.1/8"});
                                 },
                                 400, false, {}};
    auto *openRow = new ListItem(open);
    settings.append(openRow);
    QList<QWidget *> left = generateSection(settings, QStringLiteral("General"), true);
    QList<QWidget *> radios;
    for (int i = 0; i < 3; ++i) {
        ListItemOptions r;
        r.title = QStringList{"Rule", "Global", "Direct"}[i];
        r.padding = QMargins(12, 0, 16, 0);
        r.horizontalTitleGap = 8;
        r.delegate = RadioDelegate{i == 0, {}, {}};
        radios.append(new ListItem(r));
    }
    left += generateSection(radios, QStringLiteral("Outbound mode"));
    left.append(new ListHeader("Selectable rows"));
    left.append(new CommonSelectedListItem(true, "Selected rule", {}, {}));
    left.append(new CommonSelectedListItem(false, "Another rule", {}, {}));
    for (int i = 0; i < 3; ++i) {
        SelectedInputListItemOptions s;
        s.title = QStringLiteral("host-%1.example").arg(i);
        s.subtitle = QStringLiteral("10.0.0.%1").arg(i + 1);
        s.isSelected = i == 1;
        s.isSelecting = true;
        s.isFirst = i == 0;
        s.isLast = i == 2;
        auto *row = makeSelectedInputListItem(s);
        // The column has no margins of its own, so this wrapper insets the row by 16 on both
        // sides, leaving 380 - 32 = 348 for it.
        auto *pad = new QWidget;
        auto *pl = new QHBoxLayout(pad);
        pl->setContentsMargins(16, 0, 16, 0);
        pl->addWidget(row);
        left.append(pad);
    }
    QList<QWidget *> v2{new QLabel("  Debug logs"), new QLabel("  Crash reports")};
    // A bare label would ask for little more than its text height, so a minimum makes it as tall
    // as a row.
    for (QWidget *w : v2) w->setMinimumHeight(48);
    left.append(generateSectionV2(v2, "Developer"));

    QList<QWidget *> middle;
    middle.append(galleryHeading("Painted"));
    auto *paintRow = new QWidget;
    auto *pr = new QHBoxLayout(paintRow);
    const auto &c = Theme::application().colors;
    // The values are far apart on purpose of scale: 3.2e6 is about 3.5 percent of the sum of
    // 9.22e7.
    auto *donut = new DonutChart({DonutChartData(3.2e6, c.primary), DonutChartData(8.9e7, c.tertiary)});
    donut->setFixedSize(120, 120);
    pr->addWidget(donut);
    // The palette takes the holder in its constructor, so the holder has to exist first and is
    // given the row instead of the palette.
    auto *holder = new ColorHolder(QColor(0x33, 0x99, 0x66), paintRow);
    auto *palette = new Palette(holder);
    palette->setFixedSize(250, 250);
    pr->addWidget(palette);
    middle.append(paintRow);
    auto *boxes = new QWidget;
    auto *bl = new QHBoxLayout(boxes);
    auto *system = new ColorSchemeBox(std::nullopt, true, {});
    system->setFixedSize(88, 88);
    bl->addWidget(system);
    // A QColor made from a plain RGB number ignores the alpha bits, so these six-digit values are
    // opaque.
    for (QColor seed : {QColor(0xE53935), QColor(0x1976D2), QColor(0x8BC34A)}) {
        auto *b = new ColorSchemeBox(seed, false, {});
        b->setFixedSize(88, 88);
        bl->addWidget(b);
    }
    bl->addStretch();
    middle.append(boxes);
    middle.append(galleryHeading("Span grid"));
    auto *grid = new Grid(4, 8, 8);
    // The tiles before the last cover 4 + 1 + 1 + 2 = 8 cells, two full rows of four. The last one
    // spans all four columns and has no fixed row count.
    grid->setItems({{2, 2, tile("2 × 2")}, {1, 1, tile("1")}, {1, 1, tile("1")}, {2, 1, tile("2 × 1")},
                    {4, std::nullopt, tile("full width, own height")}});
    middle.append(grid);
    middle.append(galleryHeading("Editable grid"));
    // The drag steps address these items by index: 0 is Traffic and 2 is IP. Reordering the list
    // changes what the drag screenshot shows.
    auto *superGrid = new SuperGrid({{2, 1, tile("Traffic")}, {1, 1, tile("Memory")}, {1, 1, tile("IP")},
                                 {2, 1, tile("Network")}, {2, 1, tile("Outbound mode")}},
                                4, 8, 8, {});
    middle.append(superGrid);

    QList<QWidget *> right;
    using K = EmptyIllustration::Kind;
    const QList<QPair<K, QString>> empties{{K::rule, "No rule at the moment"},
                                           {K::script, "No script at the moment"},
                                           {K::proxy, "No proxies at the moment"},
                                           {K::log, "No logs at the moment"},
                                           {K::data, "No data"}};
    auto *emptyGrid = new Grid(2, 8, 8);
    for (const auto &[kind, text] : empties) {
        auto *s = new NullStatus(text, kind);
        // These items have no row count in the grid, so the minimum height gives the illustration
        // its room.
        s->setMinimumHeight(260);
        emptyGrid->addItem({1, std::nullopt, s});
    }
    right.append(galleryHeading("Empty states"));
    right.append(emptyGrid);

    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(24);
    // Top alignment keeps a short column at its own height instead of centring or stretching it
    // beside a taller one.
    row->addWidget(column(left, 380), 0, Qt::AlignTop);
    row->addWidget(column(middle, 420), 0, Qt::AlignTop);
    row->addWidget(column(right, 460), 0, Qt::AlignTop);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the page here, after the page has received its layout.
    scroll->setWidget(page);

    // The host is looked up when the step runs, not now, since the page is not in a window yet. It
    // has to follow a step that opened an overlay.
    auto popTop = [page] { OverlayHost::of(page)->popTop(); };
    // The columns need 380 + 420 + 460, plus two gaps of 24 and two margins of 16, which is 1340,
    // so a width of 1380 fits them side by side.
    GallerySet set{QStringLiteral("Lists"), scroll, QSize(1380, 980), {}};
    // Order matters: a step starts from what the one before left behind, so an overlay is closed
    // before the next is opened. Steps with an empty name change the state without writing a file.
    set.steps = {
        {QStringLiteral("lists"), [] {}},
        {QStringLiteral("input-dialog"), [inputRow] { inputRow->tap(); }},
        {{}, popTop},
        {QStringLiteral("options-dialog"), [optionsRow] { optionsRow->tap(); }},
        {{}, popTop},
        {QStringLiteral("add-dialog"),
         [page] { showAddDialog(page, "Add", Field{"Key", "a.example", {}}, Field{"Value", {}, {}}); }},
        {{}, popTop},
        {QStringLiteral("list-page-side"), [openRow] { openRow->tap(); }},
        {{}, [page] { OverlayHost::of(page)->handleBack(); }},
        {{},
         [superGrid] {
             // The drag spans three steps. This one moves Traffic over the cell of IP and lets the
             // grid settle; the next shifts it by (30, 60) and grabs with no wait, while it is
             // still held; the last drops it and waits 2400 ms.
             superGrid->startDrag(0, QPointF(20, 20));
             superGrid->dragTo(superGrid->cellRect(2).center());
         }},
        {QStringLiteral("super-grid-drag"),
         [superGrid] { superGrid->dragTo(superGrid->cellRect(2).center() + QPointF(30, 60)); }, 0},
        {{}, [superGrid] { superGrid->endDrag(); }, 2 * GalleryStep::settleMs},
        // A narrow window: the list page grows out of its row.
        {{}, [page] { page->window()->resize(420, 800); }},
        {QStringLiteral("list-page-growing"), [openRow] { openRow->tap(); }, 120},
        {QStringLiteral("list-page"), [] {}},
    };
    // The last steps leave the window at 420 by 800 with the list page open, so a step that needs
    // the wide layout belongs before the resize.
    return set;
}

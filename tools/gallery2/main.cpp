// Gallery of rows, dialogs, input pages, empty states, grids and painted
// widgets. Without arguments it opens a window; with --shot DIR it writes
// light and dark screenshots of the page and of each overlay and exits.

#include "common/timer_source.h"
#include "state.h"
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

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Shows list rows, painted widgets, grids and empty states in three columns and, with --shot,
// plays through them for pictures. build() makes the window and hands back the few widgets that
// have to be tapped or dragged; shoot() then repeats a cycle of action, settle, grab and close on
// a clock moved by hand. Each action expects the overlay before it to be gone. Fonts and chart
// colours are read from the theme during build(), so the theme is set first and the window is
// built anew for light and dark.
QLabel *heading(const QString &text)
{
    auto *l = new QLabel(text);
    l->setFont(Theme::application().text.titleMedium.font());
    return l;
}

QWidget *column(const QList<QWidget *> &widgets, int width)
{
    auto *w = new QWidget;
    w->setFixedWidth(width);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    for (QWidget *c : widgets) l->addWidget(c);
    // Spare height goes below the last widget, so the rows keep their heights and stay at the top.
    l->addStretch(1);
    return w;
}

QWidget *tile(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    return new CommonCard(label, {false, false, {}, nullptr, std::nullopt, CommonCardType::filled, 14});
}

// Plain pointers into one widget tree: once window is deleted, the others dangle too.
struct Gallery {
    QWidget *window = nullptr;
    ListItem *inputRow = nullptr;
    ListItem *optionsRow = nullptr;
    ListItem *openRow = nullptr;
    SuperGrid *superGrid = nullptr;
};

Gallery build()
{
    Gallery g;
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
    // Stores the row while appending it, so that shoot() can tap it later.
    settings.append(g.inputRow = new ListItem(in));
    ListItemOptions op;
    op.title = "Language";
    op.subtitle = "Default";
    op.delegate = OptionsDelegate{languages, "Language", 0, {}};
    settings.append(g.optionsRow = new ListItem(op));
    ListItemOptions open;
    open.title = "Bypass domains";
    open.subtitle = "3 entries";
    // The page is made when this function is called, not while the row is built. The two openings
    // in shoot() thus do not share one page.
    open.delegate = OpenDelegate{[] {
                                     return InputListPage::forList("Bypass domains",
                                                                   {"localhost", "*.local", "127.0.0.1/8"});
                                 },
                                 400, false, {}};
    settings.append(g.openRow = new ListItem(open));
    // generateSection returns a list of widgets, so further sections are simply added to the same
    // column.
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
        // The three rows cover the first, middle and last position, and only the middle one is
        // selected.
        s.isSelected = i == 1;
        s.isSelecting = true;
        s.isFirst = i == 0;
        s.isLast = i == 2;
        auto *row = makeSelectedInputListItem(s);
        // The column has no margins of its own, so this wrapper gives the row its 16 pixels on
        // each side.
        auto *pad = new QWidget;
        auto *pl = new QHBoxLayout(pad);
        pl->setContentsMargins(16, 0, 16, 0);
        pl->addWidget(row);
        left.append(pad);
    }
    QList<QWidget *> v2{new QLabel("  Debug logs"), new QLabel("  Crash reports")};
    for (QWidget *w : v2) w->setMinimumHeight(48);
    left.append(generateSectionV2(v2, "Developer"));

    QList<QWidget *> middle;
    middle.append(heading("Painted"));
    auto *paintRow = new QWidget;
    auto *pr = new QHBoxLayout(paintRow);
    const auto &c = Theme::application().colors;
    // The values add up to 9.22e7, so the first is about 3.5 percent of the whole: a very small
    // share beside a very large one. The colours are fixed here and do not follow a later theme
    // change.
    auto *donut = new DonutChart({DonutChartData(3.2e6, c.primary), DonutChartData(8.9e7, c.tertiary)});
    donut->setFixedSize(120, 120);
    pr->addWidget(donut);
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
    // This QColor constructor ignores the alpha byte, so 0xE53935 is opaque although its top byte
    // is zero.
    for (QColor seed : {QColor(0xE53935), QColor(0x1976D2), QColor(0x8BC34A)}) {
        auto *b = new ColorSchemeBox(seed, false, {});
        b->setFixedSize(88, 88);
        bl->addWidget(b);
    }
    bl->addStretch();
    middle.append(boxes);
    middle.append(heading("Span grid"));
    auto *grid = new Grid(4, 8, 8);
    // The first four items cover 4 + 1 + 1 + 2 = 8 cells, which is two full rows of four columns.
    // The last spans all four and gives no row count, so its height comes from its content.
    grid->setItems({{2, 2, tile("2 × 2")}, {1, 1, tile("1")}, {1, 1, tile("1")}, {2, 1, tile("2 × 1")},
                    {4, std::nullopt, tile("full width, own height")}});
    middle.append(grid);
    middle.append(heading("Editable grid"));
    // The order matters to shoot(), which drags item 0, "Traffic", towards cell 2, at first "IP".
    // The widths 2 + 1 + 1 and 2 + 2 fill two rows.
    g.superGrid = new SuperGrid({{2, 1, tile("Traffic")}, {1, 1, tile("Memory")}, {1, 1, tile("IP")},
                                 {2, 1, tile("Network")}, {2, 1, tile("Outbound mode")}},
                                4, 8, 8, {});
    middle.append(g.superGrid);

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
        // These items give no row count, so the minimum height is what keeps each at 260 pixels or
        // more.
        s->setMinimumHeight(260);
        emptyGrid->addItem({1, std::nullopt, s});
    }
    right.append(heading("Empty states"));
    right.append(emptyGrid);

    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(24);
    // The columns need 380 + 420 + 460 pixels, plus two gaps of 24 and margins of 32, so 1340 in
    // all. The window is 1380 wide, which leaves 40 for the vertical scroll bar.
    row->addWidget(column(left, 380), 0, Qt::AlignTop);
    row->addWidget(column(middle, 420), 0, Qt::AlignTop);
    row->addWidget(column(right, 460), 0, Qt::AlignTop);

    g.window = new QWidget;
    g.window->setAutoFillBackground(true);
    auto *wl = new QVBoxLayout(g.window);
    wl->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    wl->addWidget(scroll);
    g.window->resize(1380, 980);
    return g;
}

// Moves the clock by 6 × 200 = 1200 ms. Going in steps, with events handled in between, lets a
// timer started by one step fire in a later one; the last call handles what the final step caused.
void settle(ManualTimerSource &time)
{
    for (int i = 0; i < 6; ++i) {
        QApplication::processEvents();
        time.advance(200);
    }
    QApplication::processEvents();
}

int shoot(const QString &dir)
{
    // Has to exist before the widgets are built, so that their animations run on this clock and
    // stand still between the calls that advance it.
    ManualTimeScope time;
    QDir().mkpath(dir);
    for (bool dark : {false, true}) {
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::content, dark));
        const QString suffix = dark ? "dark" : "light";
        Gallery g = build();
        g.window->show();
        settle(time.source);
        g.window->grab().save(dir + "/lists-" + suffix + ".png");

        // The overlay is settled before the picture, so it is fully open, and again after
        // popTop(), so nothing of it shows in the next one.
        g.inputRow->tap();
        settle(time.source);
        g.window->grab().save(dir + "/input-dialog-" + suffix + ".png");
        OverlayHost::of(g.window)->popTop();
        settle(time.source);

        g.optionsRow->tap();
        settle(time.source);
        g.window->grab().save(dir + "/options-dialog-" + suffix + ".png");
        OverlayHost::of(g.window)->popTop();
        settle(time.source);

        showAddDialog(g.window, "Add", Field{"Key", "a.example", {}}, Field{"Value", {}, {}});
        settle(time.source);
        g.window->grab().save(dir + "/add-dialog-" + suffix + ".png");
        OverlayHost::of(g.window)->popTop();
        settle(time.source);

        g.openRow->tap();
        settle(time.source);
        g.window->grab().save(dir + "/list-page-side-" + suffix + ".png");
        // The page is left by way of the back handling here, where the dialogs are popped
        // directly.
        OverlayHost::of(g.window)->handleBack();
        settle(time.source);

        g.superGrid->startDrag(0, QPointF(20, 20));
        g.superGrid->dragTo(g.superGrid->cellRect(2).center());
        settle(time.source);
        // The cell is asked for again, because the tiles may have moved while settling. The offset
        // takes the dragged tile away from the cell's centre.
        g.superGrid->dragTo(g.superGrid->cellRect(2).center() + QPointF(30, 60));
        // Events only, no clock: the picture shows the drag under way, before the grid has had
        // time to react to the last move.
        QApplication::processEvents();
        g.window->grab().save(dir + "/super-grid-drag-" + suffix + ".png");
        g.superGrid->endDrag();
        settle(time.source);
        settle(time.source);

        // A narrow window: the list page grows out of its row.
        g.window->resize(420, 800);
        // The narrow layout must be in place before the tap, since the page grows from where the
        // row then is.
        settle(time.source);
        g.openRow->tap();
        // Only 120 ms pass, so the first picture catches the page partly grown; the settle after
        // it lets the growth finish for the second.
        time.source.advance(120);
        QApplication::processEvents();
        g.window->grab().save(dir + "/list-page-growing-" + suffix + ".png");
        settle(time.source);
        g.window->grab().save(dir + "/list-page-" + suffix + ".png");
        delete g.window;
        QApplication::processEvents();
    }
    return 0;
}

} // namespace

// The global state is set before any widget is built, as the colour tiles read it. With --shot the
// event loop is never entered: shoot() handles events itself and its result ends the program.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The colour-scheme tiles read the theme settings, as after start-up.
    globalState().setConfig(Config{});
    globalState().setAppState(AppState{});
    const QStringList args = app.arguments();
    const int shot = int(args.indexOf(QStringLiteral("--shot")));
    // indexOf gives -1 when the option is absent. If --shot is the last argument, the pictures go
    // to the default directory.
    if (shot >= 0) return shoot(shot + 1 < args.size() ? args[shot + 1] : QStringLiteral("/tmp/gallery-lists"));
    // Matters to the window only; shoot() makes both brightnesses whatever this option says.
    const bool dark = args.contains(QStringLiteral("--dark"));
    Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::content, dark));
    Gallery g = build();
    g.window->show();
    return app.exec();
}

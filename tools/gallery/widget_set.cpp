// Buttons, cards, chips, text, wrappers, animations and overlays.

#include "gallery.h"

#include "l10n/locale_notifier.h"
#include "widgets/animated_boxes.h"
#include "widgets/back_guards.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/overlay.h"
#include "widgets/popup.h"
#include "widgets/scaffold.h"
#include "widgets/scroll_helpers.h"
#include "widgets/sheets.h"
#include "widgets/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Builds the "Widgets" page and the list of steps that photographs it. The helpers make rows,
// colour swatches and a dialog body; buildWidgetSet stacks them into a scrolling column, puts that
// into a scaffold and wires the buttons to the overlays they open. The steps it returns act on
// these same live widgets, in order, and each relies on the state the one before left behind: an
// overlay is opened, photographed and popped before the next. Fonts are read from the application
// theme while the page is built, so the theme has to be set first.
QWidget *rowOf(const QList<QWidget *> &widgets, int spacing = 12)
{
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget *c : widgets) l->addWidget(c);
    // The stretch takes up the spare width, so the widgets stay packed to the left instead of
    // being spread over the row.
    l->addStretch();
    return w;
}

// Keeps a function that picks the colour, not the colour itself. Each paint asks the current
// scheme again, so a repaint after a theme change shows the new colour.
class Swatch : public QWidget {
public:
    Swatch(QString name, std::function<QColor(const color::ColorScheme &)> pick) : m_name(std::move(name)), m_pick(std::move(pick))
    {
        setFixedSize(112, 44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = Theme::colors(this);
        QPainter p(this);
        const QColor bg = m_pick(c);
        p.fillRect(rect(), bg);
        // lightness() runs from 0 to 255. 0x1976D2 has 210 as its largest and 25 as its smallest
        // channel, which gives about 117, so its text is white; a white swatch gives 255 and gets
        // black text.
        p.setPen(bg.lightness() > 128 ? Qt::black : Qt::white);
        QFont f = font();
        f.setPixelSize(10);
        p.setFont(f);
        // The insets leave 106 of the 112 pixels for the text. The role names have no spaces, so
        // word wrap finds no place to break them.
        p.drawText(rect().adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::TextWordWrap, m_name);
    }

private:
    QString m_name;
    std::function<QColor(const color::ColorScheme &)> m_pick;
};

QWidget *swatches()
{
    using S = color::ColorScheme;
    // Pointers to members keep each label next to the field it shows. The order here is also the
    // order in the grid.
    const QList<QPair<QString, QColor S::*>> roles = {
        {"primary", &S::primary},
        {"onPrimary", &S::onPrimary},
        {"primaryContainer", &S::primaryContainer},
        {"secondary", &S::secondary},
        {"secondaryContainer", &S::secondaryContainer},
        {"tertiary", &S::tertiary},
        {"tertiaryContainer", &S::tertiaryContainer},
        {"error", &S::error},
        {"surface", &S::surface},
        {"surfaceContainerLow", &S::surfaceContainerLow},
        {"surfaceContainer", &S::surfaceContainer},
        {"surfaceContainerHigh", &S::surfaceContainerHigh},
        {"surfaceContainerHighest", &S::surfaceContainerHighest},
        {"onSurfaceVariant", &S::onSurfaceVariant},
        {"outline", &S::outline},
        {"inversePrimary", &S::inversePrimary},
    };
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(4);
    int i = 0;
    for (const auto &[name, member] : roles) {
        // The init capture copies the member pointer into the closure, which outlives the loop.
        // Eight swatches go in a row: "surface" has index 8 and lands in row 1, column 0, and the
        // 16 roles fill two rows.
        g->addWidget(new Swatch(name, [m = member](const S &s) { return s.*m; }), i / 8, i % 8);
        ++i;
    }
    return w;
}

// Makes a new label for each call, so every opening of the dialog has a body of its own.
QWidget *dialogContent()
{
    auto *l = new QLabel(QStringLiteral("A dialog body in the large label style. It scrolls when it is taller than "
                                        "the box allows."));
    l->setWordWrap(true);
    // Without this QLabel would guess from the text whether it is rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

// The steps and click handlers hold plain pointers to widgets in the page. They may run only while
// the returned page exists, so the window must be deleted after the last step and not before.
GallerySet buildWidgetSet()
{
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(16, 8, 16, 16);
    col->setSpacing(10);

    col->addWidget(galleryHeading("Colour scheme"));
    col->addWidget(swatches());

    col->addWidget(galleryHeading("Buttons"));
    // The theme wrapper goes around a whole row here, not a single button, and spacing 0 puts the
    // two icon buttons edge to edge.
    auto *minIcons = new CommonMinIconButtonTheme(rowOf({new IconButton(IconGlyph::add), new IconButton(IconGlyph::delete_)}, 0));
    col->addWidget(rowOf({new MaterialButton("Filled", MaterialButton::Kind::filled),
                          new MaterialButton("Tonal", MaterialButton::Kind::tonal),
                          new MaterialButton("Outlined", MaterialButton::Kind::outlined),
                          new MaterialButton("Text", MaterialButton::Kind::text),
                          new CommonMinFilledButtonTheme(new MaterialButton("Compact", MaterialButton::Kind::filled)),
                          new IconButton(IconGlyph::search), new IconButton(IconGlyph::moreVert), minIcons}));

    col->addWidget(galleryHeading("Cards"));
    auto cardBody = [](const QString &t) {
        auto *l = new QLabel(t);
        l->setContentsMargins(16, 8, 16, 16);
        return l;
    };
    auto *plain = new CommonCard(cardBody("Plain card"), {false, false, [] {}, nullptr, Info{"Traffic usage", IconGlyph::info}, CommonCardType::plain, 14});
    auto *selected = new CommonCard(cardBody("Selected"), {false, true, [] {}, nullptr, Info{"Network", IconGlyph::settings}, CommonCardType::plain, 14});
    auto *overlay = new QWidget;
    auto *ol = new QVBoxLayout(overlay);
    // The alignment keeps the icon at its own size in the top right corner; without it the layout
    // would give it the whole area.
    ol->addWidget(new SelectIcon, 0, Qt::AlignRight | Qt::AlignTop);
    auto *withOverlay = new CommonCard(cardBody("Overlay"), {false, true, [] {}, overlay, Info{"Selected overlay", IconGlyph::check}, CommonCardType::plain, 14});
    auto *filled = new CommonCard(cardBody("Filled card"), {false, false, [] {}, nullptr, std::nullopt, CommonCardType::filled, 18});
    auto *filledSel = new CommonCard(cardBody("Filled, selected"), {false, true, [] {}, nullptr, std::nullopt, CommonCardType::filled, 18});
    for (QWidget *c : {static_cast<QWidget *>(plain), static_cast<QWidget *>(selected), static_cast<QWidget *>(withOverlay)})
        c->setFixedWidth(200);
    col->addWidget(rowOf({plain, selected, withOverlay, filled, filledSel}));
    auto *actionsHeader = new InfoHeader(Info{"Header with actions and a title long enough to be cut", IconGlyph::info},
                                         {new IconButton(IconGlyph::add)});
    // The fixed width leaves the long title too little room beside the button, which is the case
    // this header is here to show.
    actionsHeader->setFixedWidth(260);
    col->addWidget(rowOf({new SettingTextCard("Rule", true, [] {}), new SettingTextCard("Global", false, [] {}),
                          new SettingTextCard("Direct", false, [] {}), actionsHeader}));

    col->addWidget(galleryHeading("Chips"));
    col->addWidget(rowOf({new CommonChip("Action", [] {}, ChipType::action),
                          new CommonChip("With avatar", [] {}, ChipType::action, IconGlyph::add),
                          new CommonChip("keyword", [] {}, ChipType::delete_)}, 8));

    col->addWidget(galleryHeading("Text"));
    const auto &tt = Theme::application().text;
    // The escapes are UTF-8 bytes, so a character is broken if one of its escapes is dropped. The
    // spaces after them count too: a hex escape takes in all hex digits that follow, so \xA3 right
    // before "done" would swallow the d.
    auto *emoji = new EmojiText(QString::fromUtf8("Japan \xF0\x9F\x87\xAF\xF0\x9F\x87\xB5 family \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 keycap 1\xEF\xB8\x8F\xE2\x83\xA3 done"), tt.bodyLarge);
    auto *tip = new TooltipText("A tooltip text that is far too long for its box", tt.bodyMedium);
    tip->setFixedWidth(180);
    col->addWidget(rowOf({emoji, tip}));

    col->addWidget(galleryHeading("Wrappers"));
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setValue(60);
    slider->setFixedWidth(160);
    // A widget can sit in one parent only, so the active, unmasked state needs a second slider.
    auto *slider2 = new QSlider(Qt::Horizontal);
    slider2->setValue(30);
    slider2->setFixedWidth(160);
    col->addWidget(rowOf({new DisabledMask(new ActivateBox(slider, false), true), new DisabledMask(new ActivateBox(slider2, true), false),
                          new DisabledMask(new MaterialButton("Greyed", MaterialButton::Kind::filled), true)}));

    col->addWidget(galleryHeading("Animated"));
    auto *fadeThrough = new FadeThroughBox(new QLabel("First child"));
    auto *switchBtn = new MaterialButton("Switch", MaterialButton::Kind::tonal);
    int counter = 0;
    // The closure counts in its own copy of counter, as the local one is gone once the page is
    // built; mutable lets it change that copy. The first click shows "Child 1".
    QObject::connect(switchBtn, &QAbstractButton::clicked, switchBtn, [fb = fadeThrough, counter]() mutable {
        fb->setChild(new QLabel(QStringLiteral("Child %1").arg(++counter)), QString::number(counter));
    });
    auto *rot = new FadeRotationScaleBox(new IconButton(IconGlyph::settings));
    auto *expand = new CommonExpandIcon(false);
    auto *expandBtn = new MaterialButton("Expand", MaterialButton::Kind::text);
    // With the icon as context object, the connection ends when the icon is destroyed.
    QObject::connect(expandBtn, &QAbstractButton::clicked, expand, [expand] { expand->setExpanded(!expand->isExpanded()); });
    auto *loading = new CommonCircleLoading;
    loading->setFixedSize(32, 32);
    auto *pressTile = new EffectGestureDetector(new SettingTextCard("Hold me", false, [] {}));
    // Of the cards here this one alone has the first flag set, and it goes into the row through
    // framed() instead of directly.
    auto *entry = new CommonCard(cardBody("Entrance"), {true, false, [] {}, nullptr, std::nullopt, CommonCardType::plain, 14});
    col->addWidget(rowOf({fadeThrough, switchBtn, rot, expand, expandBtn, loading, pressTile, entry->framed()}));

    col->addWidget(galleryHeading("Overlays"));
    auto *dialogBtn = new MaterialButton("Dialog", MaterialButton::Kind::filled);
    auto *sheetBtn = new MaterialButton("Sheet", MaterialButton::Kind::filled);
    auto *extendBtn = new MaterialButton("Extend", MaterialButton::Kind::filled);
    // Used as a factory, so the popup box can ask for a new menu. "External fetch" carries the
    // nested entries and must stay last, because the "popup-sub" step clicks the last row.
    auto makeMenu = [] {
        std::vector<PopupMenuItemData> sub{{"Import from URL", [] {}, IconGlyph::add, {}}, {"Import from file", [] {}, std::nullopt, {}}};
        return new CommonPopupMenu({{"Search", [] {}, IconGlyph::search, {}},
                                    {"Undo", {}, std::nullopt, {}},
                                    {"External fetch", {}, std::nullopt, sub}});
    };
    // The builder is handed the function that opens the popup and ties it to the button it
    // returns.
    auto *popupBox = new CommonPopupBox(
        [](CommonPopupBox::Open open) {
            auto *b = new IconButton(IconGlyph::moreVert);
            QObject::connect(b, &QAbstractButton::clicked, b, [open] { open({}); });
            return b;
        },
        makeMenu);
    col->addWidget(rowOf({dialogBtn, sheetBtn, extendBtn, popupBox}));

    auto *list = new QListWidget;
    // Forty lines cannot fit into 120 pixels, so the list has something to scroll.
    for (int i = 0; i < 40; ++i) list->addItem(QStringLiteral("Log line %1").arg(i));
    list->setFixedHeight(120);
    col->addWidget(galleryHeading("Scroll bar"));
    col->addWidget(new CommonScrollBar(list));
    col->addStretch();

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns this property on, so it has to be turned off after that call.
    // Both the viewport and the page must leave their background unpainted for what lies behind to
    // show through.
    page->setAutoFillBackground(false);

    CommonScaffold::Config config;
    config.title = l10n::fixedText(QStringLiteral("Widget gallery"));
    config.actions = {new IconButton(IconGlyph::settings)};
    config.searchState = AppBarSearchState{AppBarSearchState::callback([](const QString &) {}), true, std::nullopt};
    auto *fab = new MaterialButton("New", MaterialButton::Kind::tonal);
    fab->setIconGlyph(IconGlyph::add);
    config.floatingActionButton = fab;
    auto *frame = new CommonScaffold(scroll, config);
    frame->setSearchHint(QStringLiteral("Search"));
    frame->addKeyword(QStringLiteral("DIRECT"));
    frame->addKeyword(QStringLiteral("proxy.example"));

    // Overlays cover the whole window the page ends up in.
    QWidget *w = frame;
    QObject::connect(dialogBtn, &QAbstractButton::clicked, w, [w] {
        // Built inside the handler, so each click makes its own dialog and buttons.
        auto *cancel = new MaterialButton("Cancel");
        auto *ok = new MaterialButton("Confirm");
        auto *dlg = new CommonDialog("Tip", dialogContent(), {cancel, ok});
        // The dialog is the context object, so these connections end with it. Cancel closes with
        // false, Confirm with true.
        QObject::connect(cancel, &QAbstractButton::clicked, dlg, [dlg] { OverlayRoute::closeFrom(dlg, false); });
        QObject::connect(ok, &QAbstractButton::clicked, dlg, [dlg] { OverlayRoute::closeFrom(dlg, true); });
        showCommonDialog(w, dlg);
    });
    // The type comes in when the sheet is shown, so the same body serves as side sheet, bottom
    // sheet or page.
    auto sheetBody = [](SheetType type, const QString &title, QList<QWidget *> actions) {
        auto *body = new QWidget;
        auto *bl = new QVBoxLayout(body);
        bl->setContentsMargins(16, 8, 16, 16);
        for (const char *t : {"Rule", "Global", "Direct"}) bl->addWidget(new SettingTextCard(t, QString(t) == "Rule", [] {}));
        // In the other forms the stretch holds the rows at the top; the bottom sheet goes without
        // it and keeps the height of its rows.
        if (type != SheetType::bottomSheet) bl->addStretch();
        return new AdaptiveSheetScaffold(type, body, title, actions);
    };
    // sheetBody is captured by copy, because buildWidgetSet has returned long before a click
    // arrives.
    QObject::connect(sheetBtn, &QAbstractButton::clicked, w, [w, sheetBody] {
        showSheet(w, [sheetBody](QWidget *, SheetType t) { return sheetBody(t, "Outbound mode", {}); });
    });
    QObject::connect(extendBtn, &QAbstractButton::clicked, w, [w, sheetBody] {
        showExtend(w, [sheetBody](QWidget *, SheetType t) { return sheetBody(t, "Sub-page", {new IconButton(IconGlyph::add)}); },
                   ExtendProps{400, true});
    });

    // The cast is unchecked, so pass only widgets that are QAbstractButtons.
    auto click = [](QWidget *b) { return [b] { static_cast<QAbstractButton *>(b)->click(); }; };
    // The host is looked up when the step runs, since the page is put into its window only after
    // this function has returned.
    auto popTop = [w] { OverlayHost::of(w)->popTop(); };
    GallerySet set{QStringLiteral("Widgets"), frame, QSize(1100, 1180), {}};
    // Each step has a picture name, an action and, if given, a wait. An empty name means no
    // picture, as for the steps that only close something. "gallery" does nothing and shows the
    // page at rest. "search" waits 0 ms, so events are processed but the clock stands still.
    set.steps = {
        {QStringLiteral("gallery"), [] {}},
        {QStringLiteral("dialog"), click(dialogBtn)},
        {{}, popTop},
        {QStringLiteral("sidesheet"), click(extendBtn)},
        {{}, popTop},
        {QStringLiteral("popup"), [popupBox] { popupBox->open(); }},
        {QStringLiteral("popup-sub"),
         [popupBox] {
             // Needs the popup still open from the step before, as route() is the one that step
             // opened.
             auto *menu = qobject_cast<CommonPopupMenu *>(popupBox->route()->content());
             menu->list()->rows().last()->click();
         }},
        {{}, popTop},
        {{}, click(frame->searchButton())},
        {QStringLiteral("search"), [frame] { frame->setSearchText("proxy"); }, 0},
        // A narrow window: the sheet is a bottom sheet, the extension a page.
        {{},
         [frame] {
             // Resizes the top-level window, not just the page. Nothing widens it again, so steps
             // that need the wide layout have to come before this one.
             frame->window()->resize(420, 800);
             frame->handleExitSearching();
         }},
        {QStringLiteral("bottomsheet"), click(sheetBtn)},
        {{}, popTop},
        {QStringLiteral("page"), click(extendBtn)},
    };
    return set;
}

/*
 * Checks custom-drawn widgets through the public results they report: geometry, colours, focus,
 * accessibility text and rendered images. Qt Test runs each private slot as a test, and a slot
 * whose name ends in _data fills the table that its namesake then runs through row by row. The
 * application theme, the theme settings and the language are process-wide, so cleanup() puts the
 * light theme back after every run, and a test that alters the settings restores them itself.
 * Tests that depend on key focus first show a window and wait until it is active. Animation is
 * tested either with a hand-driven clock or by waiting for it to stop.
 */
#include "common/color_ext.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "providers/config.h"
#include "providers/state_fixture.h"
#include "support/test_support.h"
#include "widgets/accessible.h"
#include "widgets/animation.h"
#include "widgets/cards.h"
#include "widgets/commerce_ui.h"
#include "widgets/grid/grid.h"
#include "widgets/null_status.h"
#include "widgets/painted/color_scheme_box.h"
#include "widgets/painted/donut_chart.h"
#include "widgets/painted/palette.h"
#include "widgets/theme.h"
#include "widgets/themed_label.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {
// Creates a plain child for layout tests. A height of 0 leaves the label's height free, so the
// layout decides it; another value pins it. The label has no parent yet, so the caller must give
// it an owner.
QWidget *box(int h = 0)
{
    auto *w = new QLabel;
    if (h) w->setFixedHeight(h);
    return w;
}
// Replaces the theme of the whole application. Seed and variant are constant, so two calls differ
// in brightness alone and a test can put any colour change down to light against dark.
void useTheme(bool dark)
{
    Theme::setApplication(ThemeData::fromSeed(0xFF6750A4, color::SchemeVariant::tonalSpot, dark));
}
using LabelMaker = std::function<ThemedLabel *()>;
} // namespace
// Test data columns store their values in QVariant, which needs these types declared to the
// meta-type system. The macro specialises a Qt template, so it must stand at global scope, outside
// the unnamed namespace above.
Q_DECLARE_METATYPE(LabelMaker)
Q_DECLARE_METATYPE(SchemeColor)

class TestPaintedWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first test.
    void initTestCase() { resetState(); }
    // Runs after every test function and after every data row, also when one fails, so a test may
    // leave the dark theme on without affecting the next.
    void cleanup() { useTheme(false); }

    void gridPlacesChildren()
    {
        // Two columns and no spacing: at width 72 a cell is 36 by 36, which makes all the expected
        // rectangles multiples of 36.
        Grid grid(2, 0, 0);
        QWidget *a = box(), *b = box(), *c = box();
        // The first number is the span in columns, the second in rows. The first item fills the
        // left column for two rows, so the other two stack in the right column and the total
        // height is 2 * 36 = 72.
        grid.setItems({{1, 2, a}, {1, 1, b}, {1, 1, c}});
        QCOMPARE(grid.heightForWidth(72), 72);
        grid.resize(72, 72);
        grid.show();
        QCOMPARE(a->geometry(), QRect(0, 0, 36, 72));
        QCOMPARE(b->geometry(), QRect(36, 0, 36, 36));
        QCOMPARE(c->geometry(), QRect(36, 36, 36, 36));
        QVERIFY(!grid.hasOverflow());
        // A child of its own height, and content taller than the grid.
        QWidget *d = box(50);
        // Added without a span, the label keeps its fixed height of 50 and starts a new row at y =
        // 72, giving 72 + 50 = 122. The grid itself is still 72 high, hence the overflow.
        grid.addWidget(d);
        QCOMPARE(grid.heightForWidth(72), 122);
        QCOMPARE(d->geometry(), QRect(0, 72, 36, 50));
        QVERIFY(grid.hasOverflow());
        // Setting an equal value does not lay out again; a new count does.
        grid.setCrossAxisCount(1);
        // With one column a cell is 72 wide, so the first item becomes 2 * 72 = 144 high and
        // pushes the second down to y = 144.
        QCOMPARE(b->geometry(), QRect(0, 144, 72, 72)); // below the two-cell item
        Grid empty(3, 8, 8);
        // Without items the spacing of 8 must not add any height.
        QCOMPARE(empty.heightForWidth(100), 0);
        Grid none(0, 0, 0);
        none.addWidget(box());
        QCOMPARE(none.heightForWidth(100), 0); // fewer than one column: nothing, no crash
        // Resizing also sends the zero-column grid through its layout, beyond the height
        // calculation checked above.
        none.resize(100, 10);
    }

    void donutAnimatesBetweenLists()
    {
        // Declared before the chart so that it is destroyed after it: the chart never outlives the
        // clock it is animated by.
        ManualTimeScope time;
        DonutChart chart({DonutChartData(0, Qt::red), DonutChartData(2, Qt::blue)}, 300);
        chart.resize(120, 120);
        chart.show(); // frames run only on screen
        // The first display does not animate.
        QCOMPARE(chart.progress(), 0.0);
        auto g = chart.geometryNow();
        QCOMPARE(g.arcs.size(), size_t(2));
        // The inputs are 0 and 2, yet the second arc is twice the first. That fits a value two
        // above its input, 2 and 4, which also keeps an entry of zero visible as an arc.
        QVERIFY(std::abs(g.arcs[1].sweep / g.arcs[0].sweep - 2.0) < 1e-9);
        chart.setData({DonutChartData(998, Qt::red), DonutChartData(8, Qt::blue)});
        // Half of the 300 ms duration. The bounds below are wide because an eased animation need
        // not be exactly at 0.5 by then.
        time.source.advance(150);
        QVERIFY(chart.progress() > 0.3 && chart.progress() < 0.7);
        const double mid = chart.interpolatedData()[0].value();
        // The first entry moves from 2 towards 1000, so halfway it has to lie strictly between the
        // old value and the new one.
        QVERIFY(mid > 2 && mid < 999);
        // 150 + 200 = 350 ms is past the duration, so progress must stop at exactly 1.
        time.source.advance(200);
        QCOMPARE(chart.progress(), 1.0);
        // The input 998 ends as 1000, again two above what was passed in.
        QCOMPARE(chart.interpolatedData()[0].value(), 999.0 + 1);
        // Too small for its stroke: paints without trouble.
        chart.resize(8, 8);
        // Grabbing renders the widget at once, so the paint code runs at this size without waiting
        // for a paint event.
        chart.grab();
    }

    void paletteWritesIntoHolder()
    {
        // The half-transparent start colour shows whether a pick keeps the alpha, which the
        // palette offers no way to choose here.
        ColorHolder holder(QColor(255, 0, 0, 128));
        Palette palette(&holder);
        // At 250 by 250 the centre is (125, 125). The clicks below are written as offsets from it:
        // 100 lies in the gap, 115 on the ring, and 60 by 60 inside the square near its corner.
        palette.resize(250, 250);
        QSignalSpy changed(&holder, &ColorHolder::changed);
        // In the gap between square and ring: nothing happens.
        QTest::mouseClick(&palette, Qt::LeftButton, {}, QPoint(125 + 100, 125));
        QCOMPARE(changed.count(), 0);
        // The ring at 9 o'clock is cyan.
        QTest::mousePress(&palette, Qt::LeftButton, {}, QPoint(125 - 115, 125));
        QCOMPARE(holder.color().hsvHue(), 180);
        QCOMPARE(holder.color().alpha(), 128);
        QTest::mouseRelease(&palette, Qt::LeftButton, {}, QPoint(125 - 115, 125));
        // A tap in the square's top-left corner: white.
        QTest::mouseClick(&palette, Qt::LeftButton, {}, QPoint(125 - 60, 125 - 60));
        // The click lands a little inside the corner, so the colour is near white and not exactly
        // white; the bounds allow for that.
        QVERIFY(holder.color().hsvSaturationF() < 0.2);
        QVERIFY(holder.color().valueF() > 0.8);
        // The click included a release, which must end the drag of the square's thumb.
        QVERIFY(!palette.model().draggingShade());
        palette.resize(40, 40);
        palette.grab();
    }

    // A keyboard user picks any colour, starting from the black the palette
    // dialog opens with: the arrows move the square's thumb, Page Up and
    // Page Down turn the ring, Home and End (with Ctrl) go to its edges,
    // Shift makes a step larger; the alpha stays. Keys are written
    // "[S+][C+]Key[*times]".
    void paletteAnswersTheKeys_data()
    {
        QTest::addColumn<QColor>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("hex");
        // Kept apart from the hex code because black and white lose the hue: the rows for Page Up
        // and Page Down all give #000000, and the angle alone shows that the ring turned.
        QTest::addColumn<QList<int>>("hsv"); // degrees, percent, percent
        const QColor black = QColor::fromRgba(0xFF000000);
        const QColor mid = QColor::fromHsvF(200 / 360.0f, 0.5f, 0.5f);
        // Ctrl+Home raises the value to 100, End raises the saturation to 100, and 120 steps of
        // one degree turn red into green.
        QTest::newRow("black to green") << black << "C+Home End PgUp*120" << "#00FF00" << QList<int>{120, 100, 100};
        QTest::newRow("Page Up turns the ring") << black << "PgUp" << "#000000" << QList<int>{1, 0, 0};
        // With Shift the ring turns 15 degrees, then one more: 0 - 15 - 1 = -16, which wraps round
        // to 344.
        QTest::newRow("past red, round") << black << "S+PgDown PgDown" << "#000000" << QList<int>{344, 0, 0};
        // Right adds one percent of saturation and each Up one percent of value: 50, 50 becomes
        // 51, 52.
        QTest::newRow("arrows move the thumb") << mid << "Right Up Up" << "#416E85" << QList<int>{200, 51, 52};
        QTest::newRow("Shift, ten at a time") << mid << "S+Left S+Down" << "#3D5866" << QList<int>{200, 40, 40};
        // Right after End and Down after Ctrl+End have nowhere to go: saturation stays at 100 and
        // value at 0, without wrapping as the hue does.
        QTest::newRow("stops at the edges") << mid << "End Right C+End Down" << "#000000" << QList<int>{200, 100, 0};
        QTest::newRow("Home is white's side") << mid << "Home C+Home" << "#FFFFFF" << QList<int>{200, 0, 100};
    }
    void paletteAnswersTheKeys()
    {
        QFETCH(QColor, start);
        QFETCH(QString, keys);
        QFETCH(QString, hex);
        QFETCH(QList<int>, hsv);
        // The accessible name is compared with an English string below, so the language is fixed
        // first.
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        QColor withAlpha = start;
        // An alpha that is neither 0 nor 255, so that losing it or resetting it to opaque would
        // show at the end.
        withAlpha.setAlpha(0x40);
        ColorHolder holder(withAlpha);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QLabel;
        // A plain label takes no focus; this one needs it to be the place from which Tab is
        // pressed.
        before->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(before);
        auto *palette = new Palette(&holder);
        palette->setFixedSize(250, 250);
        layout->addWidget(palette);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // A Tab stop.
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), palette);
        const QHash<QString, Qt::Key> names{{"Left", Qt::Key_Left}, {"Right", Qt::Key_Right}, {"Up", Qt::Key_Up},
                                           {"Down", Qt::Key_Down}, {"PgUp", Qt::Key_PageUp},
                                           {"PgDown", Qt::Key_PageDown}, {"Home", Qt::Key_Home}, {"End", Qt::Key_End}};
        for (QString key : keys.split(QLatin1Char(' '))) {
            Qt::KeyboardModifiers modifiers;
            // The comma puts both the modifier and the removal of its prefix under the condition.
            // Shift is looked for first, so a key with both must be written S+C+; the other order
            // leaves a prefix behind and fails the name check below.
            if (key.startsWith(QLatin1String("S+"))) modifiers |= Qt::ShiftModifier, key.remove(0, 2);
            if (key.startsWith(QLatin1String("C+"))) modifiers |= Qt::ControlModifier, key.remove(0, 2);
            const QStringList times = key.split(QLatin1Char('*'));
            // Stops on a misspelt key name, for which the hash would otherwise hand back a default
            // value.
            QVERIFY2(names.contains(times[0]), qPrintable(key));
            // Without a count the key is pressed once. Each press goes to whatever has the focus,
            // so a key that moved the focus away would send the rest elsewhere, and the focus
            // check after the loop would catch it.
            for (int i = 0; i < (times.size() > 1 ? times[1].toInt() : 1); ++i)
                QTest::keyClick(QApplication::focusWidget(), names[times[0]], modifiers);
        }
        QCOMPARE(QApplication::focusWidget(), palette);
        // The row's tag is part of the name, which keeps the pictures of the rows apart.
        testsupport::keepShot(*palette, QStringLiteral("palette-focused-") + QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(colorext::hex(holder.color()), hex);
        QCOMPARE(holder.color().alpha(), 0x40);
        // The model holds fractions, and a start colour read back from a QColor is not exact, so
        // the values are rounded to whole degrees and percents before comparing.
        QCOMPARE((QList<int>{int(std::lround(palette->model().hue())), int(std::lround(palette->model().saturation() * 100)),
                             int(std::lround(palette->model().value() * 100))}),
                 hsv);
        // Said as it is chosen: a colour chooser named for what it picks,
        // the colour by name and code.
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(palette);
        QCOMPARE(node->role(), QAccessible::ColorChooser);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Theme color"));
        const QString said = accessible::colorName(holder.color()) + QStringLiteral(", ") + hex;
        QCOMPARE(node->text(QAccessible::Value), said);
        QCOMPARE(node->text(QAccessible::Description), said);
        QVERIFY(node->state().focused);
    }

    void themeAwareRecolouring()
    {
        using themeaware::recolor;
        // Holds two colours in upper case and one of them again in lower case, to show that
        // matching is by exact spelling.
        const QString svg = QStringLiteral("<a fill=\"#E8DEF8\"/><b fill=\"#6750a4\"/><c fill=\"#6750A4\"/>");
        const QString out = recolor(svg, QColor(10, 11, 12), QColor(0xAB, 0xCD, 0xEF, 20), Qt::white, Qt::black);
        QVERIFY(out.contains(QStringLiteral("#0a0b0c")));
        QVERIFY(out.contains(QStringLiteral("#6750a4"))); // lower case is not a theme colour
        // The colour passed in has an alpha of 20, but the output carries its plain six-digit
        // code.
        QVERIFY(out.contains(QStringLiteral("#abcdef")));
        QVERIFY(!out.contains(QStringLiteral("#E8DEF8")));
        // The same file follows the theme without being read again.
        ThemeAwareSvg picture(EmptyIllustration::assetPath(EmptyIllustration::Kind::data));
        QVERIFY(!picture.hasFailed());
        const QString light = picture.currentSvg();
        useTheme(true);
        QVERIFY(picture.currentSvg() != light);
        // A changed text alone could be any change; this ties it to the primary colour of the
        // theme now in force.
        QVERIFY(picture.currentSvg().contains(QLatin1Char('#') + themeaware::hex6(Theme::colors(&picture).primary)));
        ThemeAwareSvg missing(QStringLiteral("assets/images/empty/none.svg"));
        QVERIFY(missing.hasFailed());
    }

    // Where a label's colour comes from, in each theme: a text style takes
    // onSurface or the scheme colour given, a theme style its own colour (none:
    // the surrounding one), and a scheme colour set later wins over either.
    void themedLabelColourSource_data()
    {
        QTest::addColumn<LabelMaker>("make");
        QTest::addColumn<SchemeColor>("expected"); // none: the palette is left alone
        // The lambdas below capture these by value, because the rows run after this function has
        // returned.
        const auto primary = [](const color::ColorScheme &c) { return c.primary; };
        const auto error = [](const color::ColorScheme &c) { return c.error; };
        const auto tertiary = [](const color::ColorScheme &c) { return c.tertiary; };
        const TextRole body = [](const TextTheme &t) { return t.bodyMedium; };
        const ThemeStyle tertiaryStyle = [](const ThemeData &t) { return t.text.bodySmall.withColor(t.colors.tertiary); };
        const ThemeStyle plainStyle = [](const ThemeData &t) { return t.text.bodySmall; };
        QTest::newRow("text style: onSurface") << LabelMaker([body] { return new ThemedLabel(QStringLiteral("a"), body); })
                                               << SchemeColor([](const color::ColorScheme &c) { return c.onSurface; });
        QTest::newRow("text style in a scheme colour")
            << LabelMaker([body, primary] { return new ThemedLabel(QStringLiteral("a"), body, primary); }) << SchemeColor(primary);
        // The style's red is a decoy: it must lose to the scheme colour passed beside it.
        QTest::newRow("scheme colour over the text style's") << LabelMaker([primary] {
            return new ThemedLabel(QStringLiteral("a"), [](const TextTheme &t) { return t.bodyMedium.withColor(Qt::red); },
                                   primary);
        }) << SchemeColor(primary);
        QTest::newRow("theme style's own colour")
            << LabelMaker([tertiaryStyle] { return new ThemedLabel(QStringLiteral("a"), tertiaryStyle); })
            << SchemeColor(tertiary);
        QTest::newRow("theme style without a colour")
            << LabelMaker([plainStyle] { return new ThemedLabel(QStringLiteral("a"), plainStyle); }) << SchemeColor();
        // Making the label bold changes its style after construction, and must not drop the colour
        // that came with the style.
        QTest::newRow("bold keeps the colour") << LabelMaker([tertiaryStyle] {
            auto *l = new ThemedLabel(QStringLiteral("a"), tertiaryStyle);
            l->setBold(true);
            return l;
        }) << SchemeColor(tertiary);
        QTest::newRow("scheme colour set later over a theme style") << LabelMaker([tertiaryStyle, error] {
            auto *l = new ThemedLabel(QStringLiteral("a"), tertiaryStyle);
            l->setColorRole(error);
            return l;
        }) << SchemeColor(error);
        QTest::newRow("scheme colour set later over a text style") << LabelMaker([body, primary, error] {
            auto *l = new ThemedLabel(QStringLiteral("a"), body, primary);
            l->setColorRole(error);
            return l;
        }) << SchemeColor(error);
    }
    void themedLabelColourSource()
    {
        QFETCH(LabelMaker, make);
        QFETCH(SchemeColor, expected);
        // The row stores a factory and not a label, so each run builds its own label and owns it
        // here.
        std::unique_ptr<ThemedLabel> label(make());
        // One label lives through both themes, so the dark pass also proves that it recolours
        // itself when the theme changes.
        for (bool dark : {false, true}) {
            useTheme(dark);
            if (!expected) {
                // Qt sets this attribute on a widget that was given a palette of its own; without
                // it the label goes on inheriting its surroundings' colours.
                QVERIFY(!label->testAttribute(Qt::WA_SetPalette));
                continue;
            }
            const QColor want = expected(Theme::colors(label.get()));
            QCOMPARE(label->palette().color(QPalette::WindowText), want);
            QCOMPARE(label->palette().color(QPalette::Text), want);
        }
    }

    // Tabs share the strip equally while every label fits its share;
    // otherwise in proportion to their labels, so one long word is not cut
    // while a short label leaves room unused. The highlight covers the
    // chosen tab whatever its width.
    void tabStripSharesByLabel_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("equal");
        QTest::newRow("short labels") << 400 << QStringList{"All", "Periodic", "One-time"} << true;
        QTest::newRow("one long word, wide") << 400 << QStringList{"Все", "Периодические", "Разово"} << false;
        QTest::newRow("one long word, narrow") << 354 << QStringList{"Все", "Периодические", "Разово"} << false;
    }
    void tabStripSharesByLabel()
    {
        QFETCH(int, width);
        QFETCH(QStringList, labels);
        QFETCH(bool, equal);
        TabStrip strip({{IconGlyph::chart, labels[0]}, {IconGlyph::calendar, labels[1]}, {IconGlyph::offer, labels[2]}});
        strip.resize(width, 40);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        for (int i = 0; i < strip.count(); ++i) {
            QAbstractButton *tab = strip.tabButton(i);
            // Holds for every row: however the strip is divided, no tab gets less than its label
            // asks for.
            QVERIFY2(tab->width() >= tab->sizeHint().width(),
                     qPrintable(QStringLiteral("%1: %2 of %3").arg(tab->text()).arg(tab->width()).arg(tab->sizeHint().width())));
            // Three tabs cannot share 400 pixels evenly (133.3 each), so a difference of one pixel
            // is allowed.
            if (equal) QVERIFY(std::abs(tab->width() - strip.tabButton(0)->width()) <= 1);
        }
        // The highlight sits under the chosen tab: its middle is drawn in
        // the primary colour, the middle of the others is not.
        strip.setCurrentIndex(1);
        // The highlight travels to the new tab, and a picture taken on the way would show it
        // between two tabs. The macro keeps events running while it waits.
        QTRY_VERIFY(!strip.findChild<AnimationController *>(QString(), Qt::FindDirectChildrenOnly)->isAnimating());
        const QImage shot = strip.grab().toImage();
        const QColor primary = Theme::colors(&strip).primary;
        for (int i = 0; i < strip.count(); ++i) {
            const QRect g = strip.tabButton(i)->geometry();
            // Sampled 6 pixels in from the tab's left edge, at half its height. Geometry is in
            // logical pixels and the image in device pixels: at a ratio of 2, the point (6, 20) is
            // read at (12, 40).
            const QColor edge = shot.pixelColor(QPoint(g.left() + 6, g.center().y()) * shot.devicePixelRatio());
            QCOMPARE(edge == primary, i == 1);
        }
    }

    void nullStatusWrapsWhenLow()
    {
        NullStatus status(QStringLiteral("No data"), EmptyIllustration::Kind::data);
        status.resize(400, 400);
        status.show();
        QVERIFY(!status.isWrapped());
        const QRect pic = status.illustration()->geometry();
        // QRect::bottom() is the last row inside the rectangle, not the one after it.
        QVERIFY(status.messageLabel()->geometry().top() >= pic.bottom() + 16);
        // Space above : below is 3 : 5.
        const int above = pic.top();
        // The extra 1 makes up for bottom() being inclusive, so this counts just the free rows
        // under the text.
        const int below = 400 - status.messageLabel()->geometry().bottom() - 1;
        // Cross-multiplied to stay in whole numbers: 60 above and 100 below give 300 against 300.
        // Moving the content by one pixel changes the difference by 5 + 3 = 8, so the limit
        // tolerates less than two pixels.
        QVERIFY(std::abs(above * 5 - below * 3) < 16);
        // Too low for picture above text, so the text has to move to the right of the picture.
        status.resize(500, 120);
        QVERIFY(status.isWrapped());
        QVERIFY(status.messageLabel()->geometry().left() > status.illustration()->geometry().right());
    }

    void colorSchemeBoxes()
    {
        // Declared before the boxes, whose callbacks hold a reference to it.
        int pressed = 0;
        ColorSchemeBox system(std::nullopt, true, [&] { ++pressed; });
        ColorSchemeBox red(QColor(Qt::red), false, [&] { ++pressed; });
        QVERIFY(system.hasPipette());
        QVERIFY(!red.hasPipette());
        red.resize(88, 88);
        red.show();
        QTest::mouseClick(red.card(), Qt::LeftButton, {}, QPoint(44, 44));
        // Both boxes count into the same variable, so 1 means that the click on the red box was
        // reported once.
        QCOMPARE(pressed, 1);
        QVERIFY(system.isSelected());
        QVERIFY(!red.isSelected());
        // The generated scheme reaches the subtree; the outside keeps its own.
        QVERIFY(Theme::colors(&red).primary != Theme::application().colors.primary);
        const QColor lightPrimary = Theme::colors(&red).primary;
        useTheme(true);
        // The box keeps its own seed colour but takes the brightness from the application theme.
        QVERIFY(Theme::colors(&red).dark);
        QVERIFY(Theme::colors(&red).primary != lightPrimary);
        // A new scheme variant in the theme settings regenerates the tile;
        // the colour chosen there never reaches a box made to ignore it.
        const QColor before = Theme::colors(&red).primary;
        const QColor systemBefore = Theme::colors(&system).primary;
        auto theme = themeSettingProvider.read();
        // Both settings change in one step: the variant has to reach the red box, while the
        // primary colour must not become the seed of the system box, which stays with the
        // platform's accent colour.
        themeSettingProvider.set(theme.with(&ThemeProps::schemeVariant, DynamicSchemeVariant::monochrome)
                                     .with(&ThemeProps::primaryColor, std::optional<qint64>(0xFFFF0000)));
        QCoreApplication::processEvents();
        QVERIFY(Theme::colors(&red).primary != before);
        QCOMPARE(system.seed(), globalState().accentColor);
        Q_UNUSED(systemBefore);
        // The settings are shared by the whole process, so the copy read earlier is put back for
        // the tests that follow.
        themeSettingProvider.set(theme);
    }

    // The painted widgets side by side in the theme in force: the page is
    // drawn light or dark, and every empty state shows its picture and text.
    void paintedWidgetsFollowTheTheme_data()
    {
        // The rows belong to the function of the same name further down; Qt Test pairs the two by
        // name, not by position.
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // A busy button refuses every way of pressing it, and keeps the focus a
    // keyboard user gave it, so Tab goes on from there; it says so to a
    // screen reader. Once the work ends, each way presses it again.
    void busyButtonKeepsTheFocus_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : {"space", "mouse", "screen reader"}) QTest::addRow("%s", way) << QString::fromLatin1(way);
    }
    void busyButtonKeepsTheFocus()
    {
        QFETCH(QString, way);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *busy = new BusyButton(QStringLiteral("Pay"), MaterialButton::Kind::filled);
        auto *next = new MaterialButton(QStringLiteral("Next"), MaterialButton::Kind::text);
        column->addWidget(busy);
        column->addWidget(next);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy clicked(busy, &QAbstractButton::clicked);
        // Any way other than the first two goes through the accessibility interface, as a screen
        // reader would press the button, without key or mouse events.
        const auto pressIt = [&] {
            if (way == QLatin1String("space")) QTest::keyClick(busy, Qt::Key_Space);
            else if (way == QLatin1String("mouse")) QTest::mouseClick(busy, Qt::LeftButton);
            else testsupport::doAccessibleAction(QAccessible::queryAccessibleInterface(busy),
                                                 QAccessibleActionInterface::pressAction());
        };

        // Focus comes first and the busy state second: the order under test is a button that turns
        // busy while the user is on it.
        busy->setFocus(Qt::TabFocusReason);
        busy->setBusy(true);
        QCOMPARE(QApplication::focusWidget(), busy);
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(busy);
        QVERIFY(spoken->state().busy);
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Pay"));
        pressIt();
        // The spy counts over the whole test, so 0 here and 1 at the end prove that the refused
        // press is not delivered later either.
        QCOMPARE(clicked.count(), 0);
        QTest::keyClick(busy, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);

        busy->setBusy(false);
        QVERIFY(!spoken->state().busy);
        // The Tab above moved the focus to the next button, so it has to be brought back before
        // pressing again.
        busy->setFocus(Qt::TabFocusReason);
        pressIt();
        QCOMPARE(clicked.count(), 1);
    }

    void paintedWidgetsFollowTheTheme()
    {
        QFETCH(bool, dark);
        // Set before anything is built, because the page palette and the chart colours below are
        // read from the theme once, as plain values.
        useTheme(dark);
        QWidget page;
        page.setAutoFillBackground(true);
        page.setPalette(Theme::application().palette());
        auto *layout = new QVBoxLayout(&page);
        auto *row = new QHBoxLayout;
        row->addWidget(new DonutChart({DonutChartData(300, Theme::application().colors.primary),
                                       DonutChartData(1200, Theme::application().colors.tertiary)}));
        auto *holder = new ColorHolder(QColor(0x33, 0x99, 0x66), &page);
        auto *palette = new Palette(holder);
        palette->setFixedSize(250, 250);
        row->addWidget(palette);
        layout->addLayout(row);
        auto *boxes = new QHBoxLayout;
        auto *system = new ColorSchemeBox(std::nullopt, true, {});
        system->setFixedSize(88, 88);
        boxes->addWidget(system);
        // The numbers are read as RGB, and this QColor constructor makes them opaque.
        for (QColor c : {QColor(Qt::red), QColor(0x1976D2), QColor(0x8BC34A)}) {
            auto *b = new ColorSchemeBox(c, false, {});
            b->setFixedSize(88, 88);
            boxes->addWidget(b);
        }
        layout->addLayout(boxes);
        auto *empties = new QHBoxLayout;
        using K = EmptyIllustration::Kind;
        for (K k : {K::rule, K::script, K::proxy, K::log, K::data}) {
            auto *s = new NullStatus(QStringLiteral("No data"), k);
            s->setFixedSize(220, 280);
            empties->addWidget(s);
        }
        layout->addLayout(empties);
        page.resize(1150, 720);
        page.show();
        QCoreApplication::processEvents();
        // One figure for the whole rendered page, so a widget that painted a large area in the
        // wrong brightness would pull it towards the middle. The band from 0.4 to 0.6 passes in
        // neither theme.
        const double lightness = testsupport::drawnLightness(page);
        QVERIFY2(dark ? lightness < 0.4 : lightness > 0.6, qPrintable(QString::number(lightness)));
        const QList<NullStatus *> states = page.findChildren<NullStatus *>();
        // Checked before the loop, which would pass without testing anything if the list were
        // empty.
        QCOMPARE(states.size(), 5);
        for (NullStatus *state : states) {
            QVERIFY(state->illustration()->isVisible());
            QCOMPARE(state->messageLabel()->text(), QStringLiteral("No data"));
        }
    }
};

// The Q_OBJECT class is defined in a .cpp, so the code moc generates for it is included at the
// end, after the full class definition.
DOVRIN_TEST_MAIN(TestPaintedWidgets)
#include "tst_painted_widgets.moc"

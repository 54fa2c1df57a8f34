// The library's widgets keep no colour from the moment they were built: a
// live switch between light and dark leaves each one as a widget built
// fresh in the new theme would look.

#include "common/timer_source.h"
#include "support/test_support.h"
#include "support/theme_support.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/code_editor.h"
#include "widgets/form_field.h"
#include "widgets/input_dialogs.h"
#include "widgets/list_item.h"
#include "widgets/message_dialog.h"
#include "widgets/null_status.h"
#include "widgets/sheets.h"
#include "widgets/theme_fade.h"
#include "widgets/animation.h"

#include <QPainter>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace {

using Maker = std::function<QWidget *()>;

// The layout makes the content a child of the window, so the caller has only the returned window
// to delete. The fixed size gives every widget built by the same maker the same room.
QWidget *framed(QWidget *content)
{
    auto *window = new QWidget;
    auto *l = new QVBoxLayout(window);
    l->addWidget(content);
    window->resize(420, 360);
    return window;
}

// A page painted in the theme's surface colour.
class SurfacePage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The colour is looked up at each paint and not stored, so a theme change shows with the next
    // drawing.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::colors(this).surface); }
};

ListItem *themeFollowRow(const QString &title, const QString &subtitle)
{
    ListItemOptions o;
    o.title = title;
    o.subtitle = subtitle;
    return new ListItem(o);
}

} // namespace


class TestThemeFollow : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualTimeScope> m_time;

private Q_SLOTS:
    // Runs before each data row, so no row inherits time or running animations from the one
    // before.
    void init() { m_time = std::make_unique<ManualTimeScope>(); }
    void cleanup()
    {
        // Back to light for the next row, while the manual clock is still in force.
        testsupport::setLiveTheme(false);
        m_time.reset();
    }

    // Each row holds a function instead of a widget. The rows are collected before init() has set
    // up the clock, and a function lets the test build the same widget more than once. The lambdas
    // are wrapped in Maker because the stream operator needs the column's exact type.
    void followsLiveSwitch_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::newRow("side sheet frame") << Maker([] {
            return framed(new AdaptiveSheetScaffold(SheetType::sideSheet, themeFollowRow("Row", "below"),
                                                    QStringLiteral("Sheet"), {}));
        });
        QTest::newRow("page frame") << Maker([] {
            return framed(new AdaptiveSheetScaffold(SheetType::page, themeFollowRow("Row", "below"),
                                                    QStringLiteral("Page"), {}));
        });
        QTest::newRow("dialog") << Maker([] {
            auto *label = messageLabel(QStringLiteral("A question that takes\nthree\nlines"), nullptr);
            return framed(new CommonDialog(QStringLiteral("Title"), label,
                                           {new MaterialButton(QStringLiteral("Cancel")),
                                            new MaterialButton(QStringLiteral("OK"))}));
        });
        // A selected card stands beside an unselected one, so the colours of both states have to
        // follow the switch.
        QTest::newRow("cards and header") << Maker([] {
            auto *box = new QWidget;
            auto *l = new QVBoxLayout(box);
            l->addWidget(new InfoHeader(Info{QStringLiteral("Heading")}));
            CommonCardOptions on;
            on.selected = true;
            l->addWidget(new CommonCard(new QLabel(QStringLiteral("chosen")), on));
            l->addWidget(new CommonCard(new QLabel(QStringLiteral("other")), CommonCardOptions{}));
            l->addWidget(new SettingTextCard(QStringLiteral("text card"), true));
            return framed(box);
        });
        QTest::newRow("form field") << Maker([] {
            auto *f = new FormField(IconGlyph::info, QStringLiteral("E-mail"));
            return framed(f);
        });
        QTest::newRow("text field") << Maker([] {
            return framed(new TextField(QStringLiteral("Reply"), QStringLiteral("some words"), 4));
        });
        QTest::newRow("empty state") << Maker([] {
            return framed(new NullStatus(QStringLiteral("Nothing here"), EmptyIllustration::Kind::data));
        });
        QTest::newRow("code editor") << Maker([] {
            auto *e = new CodeEditor({CodeLanguage::javaScript});
            e->setPlainText(QStringLiteral("const main = (config) => {\n  return config;\n}"));
            return framed(e);
        });
        // One box checked and one not, for the same reason as the two cards.
        QTest::newRow("check box row") << Maker([] {
            auto *box = new QWidget;
            auto *l = new QHBoxLayout(box);
            l->addWidget(new CommonCheckBox(true, [](bool) {}));
            l->addWidget(new CommonCheckBox(false, [](bool) {}));
            return framed(box);
        });
    }
    void followsLiveSwitch()
    {
        QFETCH(Maker, make);
        DOVRIN_VERIFY_FOLLOWS_THEME(make);
    }

    // Between light and dark a shown window eases into the new look over
    // 200 ms: halfway it draws halfway between the two. The theme itself
    // is in force at once; a change within one appearance, or in a window
    // not shown, just happens.
    void switchBetweenLightAndDarkFades_data()
    {
        QTest::addColumn<bool>("fromDark");
        QTest::addColumn<bool>("toDark");
        QTest::addColumn<QRgb>("toSeed");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("fades");
        QTest::newRow("light to dark") << false << true << QRgb(0xFF1976D2) << true << true;
        QTest::newRow("dark to light") << true << false << QRgb(0xFF1976D2) << true << true;
        // The seed changes but the appearance stays light, so the new colour is expected at once,
        // without a fade.
        QTest::newRow("another colour, still light") << false << false << QRgb(0xFF4CAF50) << true << false;
        QTest::newRow("window not shown") << false << true << QRgb(0xFF1976D2) << false << false;
    }
    void switchBetweenLightAndDarkFades()
    {
        QFETCH(bool, fromDark);
        QFETCH(bool, toDark);
        QFETCH(QRgb, toSeed);
        QFETCH(bool, shown);
        QFETCH(bool, fades);
        // The starting theme has to be in force before the first drawing, as that picture is what
        // the fade starts from.
        testsupport::setLiveTheme(fromDark);
        const ThemeData to = ThemeData::fromSeed(toSeed, color::SchemeVariant::content, toDark);
        QWidget window;
        window.resize(160, 100);
        auto *page = new SurfacePage(&window);
        // The window has no layout, so the page is sized by hand to cover it. The sampled point,
        // the middle of 160 by 100, then lies on the page.
        page->resize(window.size());
        if (shown) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        const QPoint at(80, 50);
        // grab() renders a window with its children even if it is not shown, so the same lambda
        // serves every row.
        const auto drawn = [&window, at] { return window.grab().toImage().pixelColor(at); };
        const QColor before = drawn();
        QCOMPARE(before, Theme::application().colors.surface);

        ThemeFade::switchTheme(&window, to);
        QVERIFY(Theme::application() == to);
        ThemeFade *fade = ThemeFade::of(&window);
        // No fade object exists for a window that changes at once, so a null pointer is the
        // expected answer in those rows.
        QCOMPARE(fade != nullptr, fades);
        if (!fades) {
            QCOMPARE(drawn(), to.colors.surface);
            return;
        }
        QCOMPARE(fade->animation()->duration(), 200);
        // The theme is already the new one, but before the clock moves the fade still draws the
        // old picture in full.
        QCOMPARE(drawn(), before);
        m_time->source.advance(100);
        // Progress is what the old picture has lost in opacity. The wide range leaves room for an
        // easing curve; the colours below are checked against the progress actually reached.
        const double t = 1.0 - fade->oldOpacity();
        QVERIFY2(t > 0.3 && t < 0.7, qPrintable(QString::number(t)));
        const QColor mid = drawn();
        const QColor after = to.colors.surface;
        // Each channel should lie on the straight line between the two colours, within 2 for
        // rounding. From 250 to 20 at 0.5 gives 135, so 133 to 137 pass.
        const auto near = [t](int from, int to, int seen) { return std::abs(from + (to - from) * t - seen) <= 2; };
        QVERIFY2(near(before.red(), after.red(), mid.red()) && near(before.green(), after.green(), mid.green())
                     && near(before.blue(), after.blue(), mid.blue()),
                 qPrintable(QStringLiteral("%1 between %2 and %3 at %4").arg(mid.name(), before.name(), after.name()).arg(t)));
        // The remaining 100 ms and one frame more, so that the tick that finishes the animation is
        // surely included. After it the fade must have removed itself and left the new colour
        // exactly.
        m_time->source.advance(100 + AnimationController::frameMs);
        QVERIFY(!ThemeFade::of(&window));
        QCOMPARE(drawn(), after);
    }
};

DOVRIN_TEST_MAIN(TestThemeFollow)
#include "tst_theme_follow.moc"

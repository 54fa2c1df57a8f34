/*
 * Checks card, header, dialog, emoji text, greying mask and chip widgets against fixed
 * expectations. Most tests build real widgets, show them, act on them and read back geometry,
 * colours or grabbed pixels; others feed rows of input to plain functions such as the tooltip
 * rule. One theme, installed before the first test, serves the whole run, and expected card
 * colours are looked up in that same theme. Where a size follows from a layout or a window,
 * pending events have to run before it is measured.
 */
#include "common/color_ext.h"
#include "support/test_support.h"
#include "widgets/cards.h"
#include "widgets/theme.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

// Qt Test runs initTestCase first and then the slots in turn. A slot X with a partner X_data runs
// once for each row the partner adds, and QFETCH finds a value by column name, so the name and
// type must match the addColumn call exactly.
class TestCards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Has to come before any widget is built, as the tests read Theme::application(). Expected
        // colours come from the theme too, so another seed would not require new rows in
        // cardColours.
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::content, false));
    }

    // Background, foreground and outline by type, selection and interaction.
    void cardColours_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("focused");
        // Colours are written as a theme role with an optional alpha after a slash: "primary/153"
        // is the primary colour at alpha 153 of 255, or 60 %, and "/204" is 80 %. "none" stands
        // for no outline at all, which differs from a transparent one.
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("outline");

        const int plain = int(CommonCardType::plain);
        const int filled = int(CommonCardType::filled);
        QTest::newRow("plain at rest") << plain << false << false << "surfaceContainerLow" << "surfaceContainerHighest";
        QTest::newRow("plain focused") << plain << false << true << "surfaceContainerLow" << "primary/153";
        QTest::newRow("plain selected") << plain << true << false << "secondaryContainer" << "primary";
        QTest::newRow("plain selected focused") << plain << true << true << "secondaryContainer" << "primary/204";
        QTest::newRow("filled") << filled << false << false << "surfaceContainerHigh" << "none";
        QTest::newRow("filled selected focused") << filled << true << true << "secondaryContainer/204" << "none";
    }
    void cardColours()
    {
        QFETCH(int, type);
        QFETCH(bool, selected);
        QFETCH(bool, focused);
        QFETCH(QString, background);
        QFETCH(QString, outline);
        const auto &c = Theme::application().colors;
        // Turns a column's text back into a colour. "secondaryContainer/204" splits into the role
        // name and 204, which replaces the colour's alpha; a name without a slash keeps the
        // theme's own alpha.
        auto role = [&](const QString &name) -> std::optional<QColor> {
            if (name == "none") return std::nullopt;
            const QStringList parts = name.split('/');
            const QHash<QString, QColor> roles{{"surfaceContainerLow", c.surfaceContainerLow},
                                               {"surfaceContainerHigh", c.surfaceContainerHigh},
                                               {"surfaceContainerHighest", c.surfaceContainerHighest},
                                               {"secondaryContainer", c.secondaryContainer},
                                               {"primary", c.primary}};
            // A name missing from the table gives an invalid QColor, so a misspelt row fails its
            // comparison rather than matching by chance. New roles used in rows must be added to
            // the table.
            QColor col = roles.value(parts[0]);
            if (parts.size() > 1) col = colorext::withAlpha(col, parts[1].toInt());
            return col;
        };

        QWidget window;
        // The action does nothing but has to be there: a card without one takes no focus by
        // policy, as the next test shows, and would not stand for an interactive card.
        auto *card = new CommonCard(new QLabel(QStringLiteral("x")),
                                    {false, selected, [] {}, nullptr, std::nullopt, CommonCardType(type), 14}, &window);
        window.show();
        if (focused) {
            window.activateWindow();
            card->setFocus();
            // Window activation arrives asynchronously, and hasFocus() is true only inside the
            // active window, so the check waits with the event loop running. Reading the colours
            // earlier could catch the card at rest.
            QTRY_VERIFY(card->hasFocus());
        }
        // The optional is dereferenced unchecked, so the background column must always name a
        // role. The outline is compared as an optional, which lets "none" match a card that has no
        // outline.
        QCOMPARE(card->backgroundColor(), *role(background));
        QCOMPARE(card->outlineColor(), role(outline));
        // The foreground depends on selection alone: neither focus nor card type changes it, so it
        // needs no column.
        QCOMPARE(card->foregroundColor(), selected ? c.onSecondaryContainer : c.onSurfaceVariant);
    }

    void cardWithoutActionIgnoresPressesAndLooksTheSame()
    {
        QWidget window;
        auto *card = new CommonCard(new QLabel(QStringLiteral("x")), {}, &window);
        card->resize(100, 60);
        window.show();
        // Taken before the click as the reference for the comparison below. The dereference relies
        // on a card with default options having an outline.
        const QColor outline = *card->outlineColor();
        QTest::mouseClick(card, Qt::LeftButton);
        QVERIFY(!card->isHighlighted());
        QCOMPARE(*card->outlineColor(), outline);
        QCOMPARE(card->focusPolicy(), Qt::NoFocus);
    }

    void pressRunsAction()
    {
        // The counter is captured by reference and declared before the card, so it outlives the
        // stored action. Expecting exactly 1 also shows that press and release together run the
        // action once.
        int pressed = 0;
        CommonCard card(new QLabel(QStringLiteral("x")), {false, false, [&] { ++pressed; }, nullptr, std::nullopt, CommonCardType::plain, 14});
        card.resize(100, 60);
        card.show();
        QTest::mouseClick(&card, Qt::LeftButton);
        QCOMPARE(pressed, 1);
    }

    void overlayOnlyWhenSelected()
    {
        auto *overlay = new SelectIcon;
        CommonCard card(new QLabel(QStringLiteral("x")), {false, false, {}, overlay, Info{"Header", IconGlyph::info}, CommonCardType::plain, 14});
        card.resize(200, 100);
        // isVisible() is true only when the parents are shown too. Without showing the card first,
        // the check that the overlay is hidden would pass whatever the selection did.
        card.show();
        QVERIFY(!overlay->isVisible());
        card.setSelected(true);
        QVERIFY(overlay->isVisible());
        // Over header and content alike: the whole card.
        QCOMPARE(overlay->geometry(), card.rect());
    }

    void infoHeaderInsets()
    {
        // Actions change only the vertical insets, from 10 to 2; the sides stay at 16. The 8 px
        // given up above and the 8 px below equal the 16 px that the action line adds, so headers
        // with and without actions come out equally high.
        const QMargins base = baseInfoEdgeInsets();
        QCOMPARE(base, QMargins(16, 10, 16, 10));
        InfoHeader bare(Info{"Title", IconGlyph::info}, {});
        QCOMPARE(bare.effectiveInsets(), base);
        InfoHeader withActions(Info{"Title", IconGlyph::info}, {new QLabel(QStringLiteral("a"))});
        QCOMPARE(withActions.effectiveInsets(), QMargins(16, 2, 16, 2));
        // Title line 20: (20 + 16) + 2 + 2 with actions, 20 + 10 + 10 without.
        QCOMPARE(titleSmallHeight(), 20);
        QCOMPARE(withActions.sizeHint().height(), 40);
        QCOMPARE(bare.sizeHint().height(), 40);
        // An empty action list is laid out like none.
        InfoHeader empty(Info{"Title", IconGlyph::info}, QList<QWidget *>{});
        QCOMPARE(empty.effectiveInsets(), base);
    }

    void tooltipOnlyWhenCut_data()
    {
        QTest::addColumn<double>("textWidth");
        QTest::addColumn<double>("available");
        QTest::addColumn<bool>("tooltip");
        // The rows are what a strict "textWidth > available" gives: 100 against 100 needs no
        // tooltip, 101 does. 500 is not greater than infinity, and a comparison with NaN is false,
        // so both of those stay without one.
        QTest::newRow("fits") << 80.0 << 100.0 << false;
        QTest::newRow("exactly as wide") << 100.0 << 100.0 << false;
        QTest::newRow("too wide") << 101.0 << 100.0 << true;
        QTest::newRow("unbounded") << 500.0 << std::numeric_limits<double>::infinity() << false;
        QTest::newRow("not a number") << std::nan("") << 100.0 << false;
    }
    void tooltipOnlyWhenCut()
    {
        QFETCH(double, textWidth);
        QFETCH(double, available);
        QFETCH(bool, tooltip);
        QCOMPARE(TooltipText::needsTooltip(textWidth, available), tooltip);
    }

    void dialogBoxSize_data()
    {
        QTest::addColumn<QSize>("view");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("maxHeight");
        // The width is the smaller of 300 and the view's width less 40, the height limit the
        // smaller of 500 and the view's height less 40, neither below 0. So 380 x 400 gives
        // min(300, 340) = 300 and min(500, 360) = 360, while 30 x 20 would go negative and is held
        // at 0 x 0.
        QTest::newRow("1000 x 900") << QSize(1000, 900) << 300 << 500;
        QTest::newRow("380 x 400") << QSize(380, 400) << 300 << 360;
        QTest::newRow("narrow 200 x 300") << QSize(200, 300) << 160 << 260;
        QTest::newRow("tiny") << QSize(30, 20) << 0 << 0;
    }
    void dialogBoxSize()
    {
        QFETCH(QSize, view);
        QFETCH(int, width);
        QFETCH(int, maxHeight);
        const auto limits = CommonDialog::contentBoxLimits(view);
        QCOMPARE(limits.width, width);
        QCOMPARE(limits.maxHeight, maxHeight);

        // The frame follows its window: a tall body is cut to the limit, or
        // lower where the window leaves less beside the title.
        QWidget window;
        window.resize(view);
        auto *tall = new QLabel(QStringLiteral("tall"));
        // Taller than every limit in the rows, so the height measured is the one the dialog
        // imposes and not the one the body asks for.
        tall->setMinimumHeight(2000);
        auto *dialog = new CommonDialog(QStringLiteral("Title"), tall, {}, std::nullopt, &window);
        window.show();
        dialog->show();
        QCoreApplication::processEvents();
        // The title's height depends on the font, so it is measured: whatever the dialog has
        // beyond its content box counts as title.
        const int title = dialog->height() - dialog->contentBoxSize().height();
        // At 380 x 400 the title comes off as well: a title part of 60 would leave min(360, 400 -
        // 40 - 60) = 300. At 1000 x 900 there is room to spare and the 500 limit decides.
        QCOMPARE(dialog->contentBoxSize(), QSize(width, std::min(maxHeight, std::max(0, view.height() - 40 - title))));
        QVERIFY(!dialog->hasActionRow());
        QCOMPARE(dialog->contentInsets(), CommonDialog::defaultContentInsets());
    }

    // The title and the buttons take their share of the height the window
    // leaves overlays (below its top strip): the whole dialog keeps 20 px
    // clear above and below, and its body scrolls in what is left, ending
    // above the buttons; with room enough the body keeps its 500 px.
    void dialogFitsWhatTheWindowLeaves_data()
    {
        QTest::addColumn<QSize>("view");
        QTest::addColumn<int>("strip");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("body");
        // Long enough to make the title wrap and the two buttons stack in a narrow dialog, which
        // is when title and buttons take the most height away from the body.
        const QString longTitle = QStringLiteral("Порт, который слушает ядро, и ещё четыре порта по выбору");
        const QStringList longButtons{QStringLiteral("Сбросить все порты"), QStringLiteral("Сохранить все изменения")};
        // A body of -1 means that the expected height is computed from what title and buttons
        // leave, as it depends on the font; 500 in the last row is the full limit.
        QTest::newRow("400 x 600 below a strip, stacked buttons") << QSize(400, 600) << 40 << longTitle << longButtons << -1;
        QTest::newRow("380 x 400, one button") << QSize(380, 400) << 0 << QStringLiteral("Port") << QStringList{"OK"} << -1;
        QTest::newRow("1280 x 800 below a strip") << QSize(1280, 800) << 40 << QStringLiteral("Port")
                                                  << QStringList{"Reset", "Submit"} << 500;
    }
    void dialogFitsWhatTheWindowLeaves()
    {
        QFETCH(QSize, view);
        QFETCH(int, strip);
        QFETCH(QString, title);
        QFETCH(QStringList, buttons);
        QFETCH(int, body);
        QWidget window;
        // Carries the height of the window's top strip, and is set before the dialog is built so
        // that the strip counts from the first layout on.
        window.setProperty("overlayTopInset", strip);
        window.resize(view);
        auto *tall = new QLabel(QStringLiteral("tall"));
        tall->setMinimumHeight(2000);
        QList<QWidget *> actions;
        for (const QString &b : buttons) actions << new QPushButton(b);
        auto *dialog = new CommonDialog(title, tall, actions, std::nullopt, &window);
        window.show();
        dialog->show();
        QCoreApplication::processEvents();
        // Placed as a route places it: as high as its wrapped title needs.
        dialog->resize(dialog->width(), dialog->heightForWidth(dialog->width()));
        // The new size reaches the scroll area and the buttons through the layout, so events must
        // run again before anything is measured.
        QCoreApplication::processEvents();
        // For 400 x 600 with a strip of 40 this is 600 - 40 - 40 = 520, the 40 being the two 20 px
        // gaps. For 1280 x 800 it is 720, so the body can have its 500 as long as title and
        // buttons need no more than 220.
        const int room = view.height() - strip - 40;
        QVERIFY2(dialog->height() <= room, qPrintable(QStringLiteral("%1 > %2").arg(dialog->height()).arg(room)));
        const int chrome = dialog->height() - dialog->contentBoxSize().height();
        QCOMPARE(dialog->contentBoxSize().height(), body >= 0 ? body : room - chrome);
        auto *scroll = dialog->findChild<QScrollArea *>();
        // Mapped into the dialog's coordinates, as are the buttons' edges below; positions
        // relative to different parents could not be compared.
        const int bodyBottom = scroll->mapTo(dialog, QPoint(0, scroll->height())).y();
        for (QWidget *b : actions) {
            QVERIFY(b->isVisible());
            // The cast holds because the loop above fills actions with QPushButton objects only.
            // The three checks together place each button, shown, between the end of the body and
            // the bottom of the dialog.
            QVERIFY2(b->mapTo(dialog, QPoint(0, 0)).y() >= bodyBottom, qPrintable(static_cast<QPushButton *>(b)->text()));
            QVERIFY(b->mapTo(dialog, QPoint(0, b->height())).y() <= dialog->height());
        }
    }

    void dialogShortBodyKeepsItsHeight()
    {
        QWidget window;
        window.resize(1000, 900);
        auto *body = new QLabel(QStringLiteral("short"));
        body->setFixedHeight(50);
        // Given insets replace the default ones, and any widget in the action list, here a label,
        // is enough to produce the action row.
        auto *dialog = new CommonDialog(QStringLiteral("Title"), body, {new QLabel(QStringLiteral("OK"))}, QMargins(1, 2, 3, 4), &window);
        window.show();
        dialog->show();
        QCoreApplication::processEvents();
        QCOMPARE(dialog->contentBoxSize(), QSize(300, 50));
        QVERIFY(dialog->hasActionRow());
        QCOMPARE(dialog->contentInsets(), QMargins(1, 2, 3, 4));
        // Width 380 still leaves min(300, 340) = 300, and 50 is far below the height limit, so
        // nothing may change. At 200 wide the box narrows to 160. The dialog follows each resize
        // only once events have run.
        window.resize(380, 400);
        QCoreApplication::processEvents();
        QCOMPARE(dialog->contentBoxSize(), QSize(300, 50));
        window.resize(200, 400);
        QCoreApplication::processEvents();
        QCOMPARE(dialog->contentBoxSize().width(), 160);
    }

    void emojiRunsOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("runs"); // "e:" marks an emoji run
        const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5");
        const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
        const QString keycap = QString::fromUtf8("1\xEF\xB8\x8F\xE2\x83\xA3");
        const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
        const QString heart = QString::fromUtf8("\xE2\x9D\xA4\xEF\xB8\x8F");
        const QString scotland = QString::fromUtf8("\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3\xF3\xA0\x81\xB4\xF3\xA0\x81\xBF");
        QTest::newRow("no emoji") << "plain text 123" << QStringList{"plain text 123"};
        // Empty text gives an empty list, not one empty run; the loop in the test also rejects
        // empty runs in the other rows.
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("flag") << ("HK " + flag + " node") << QStringList{"HK ", "e:" + flag, " node"};
        QTest::newRow("joiner sequence") << (family + "!") << QStringList{"e:" + family, "!"};
        QTest::newRow("keycap") << ("press " + keycap) << QStringList{"press ", "e:" + keycap};
        // These characters can begin a keycap sequence but are no emoji by themselves. Only the
        // whole sequence in the row above makes an emoji run.
        QTest::newRow("bare digit is text") << "1#*" << QStringList{"1#*"};
        QTest::newRow("skin tone") << thumbs << QStringList{"e:" + thumbs};
        QTest::newRow("variation selector") << ("I " + heart) << QStringList{"I ", "e:" + heart};
        QTest::newRow("subdivision flag") << scotland << QStringList{"e:" + scotland};
        // Neighbouring emoji stay separate runs, one for each match, and are not merged into one.
        QTest::newRow("only emoji, two matches") << (flag + flag) << QStringList{"e:" + flag, "e:" + flag};
    }
    void emojiRunsOfText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, runs);
        QStringList got;
        for (const EmojiRun &r : emojiRuns(text)) {
            QVERIFY(!r.text.isEmpty());
            // Folds the emoji flag into the text so that a single list comparison checks content,
            // kind and order. A plain run in a row must therefore not begin with "e:". In each row
            // the runs joined together give the input back, so no character is lost.
            got.append(r.emoji ? "e:" + r.text : r.text);
        }
        QCOMPARE(got, runs);
    }

    void emojiTextLineLimit()
    {
        const TextStyle style = Theme::application().text.bodyMedium;
        const QString longText = QStringLiteral("word ").repeated(60);
        EmojiText unlimited(longText, style);
        EmojiText oneLine(longText, style, 1, EmojiText::Overflow::ellipsis);
        const int line = oneLine.heightForWidth(120);
        // Guards the next comparison: with a line height of 0, any positive height would pass as
        // more than three lines.
        QVERIFY(line > 0);
        QVERIFY(unlimited.heightForWidth(120) > 3 * line);
        EmojiText empty(QString(), style);
        QCOMPARE(empty.heightForWidth(120), 0);
        QVERIFY(empty.runs().isEmpty());
    }

    // Emoji are drawn from pictures beside text laid out without the emoji
    // font: the text keeps the width Qt's own fallback gives it, and the flag
    // shows in colour on a full line and on a line cut with an ellipsis.
    void emojiTextDrawsItsEmoji_data()
    {
        QTest::addColumn<QString>("text");
        // 0 lines means no limit, and a width of 0 means the label's own preferred width, which is
        // then also checked against Qt's.
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("width");
        QTest::newRow("whole") << QStringLiteral("\U0001F1EF\U0001F1F5 Tokyo node 12") << 0 << 0;
        QTest::newRow("cut with an ellipsis")
            << QStringLiteral("\U0001F1EF\U0001F1F5 ") + QStringLiteral("word ").repeated(40) << 1 << 160;
        // -1: just wide enough for the words, so the flag starts line two.
        QTest::newRow("second line") << QStringLiteral("Tokyo Tokyo Tokyo \U0001F1EF\U0001F1F5") << 2 << -1;
    }
    void emojiTextDrawsItsEmoji()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        QFETCH(int, width);
        if (!QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji"))) QSKIP("no colour emoji font");
        TextStyle style = Theme::application().text.bodyMedium;
        // Black letters keep the text out of the count of red pixels below, so what is counted
        // comes from the emoji picture.
        style.color = Qt::black;
        EmojiText label(text, style, maxLines > 0 ? std::optional<int>(maxLines) : std::nullopt,
                        EmojiText::Overflow::ellipsis);
        if (width == 0) {
            // Qt measures the whole text, emoji included, with its own font fallback. The 1.5 px
            // of slack covers rounding, as sizeHint() is in whole pixels.
            const qreal qtWidth = QFontMetricsF(style.font()).horizontalAdvance(text);
            QVERIFY2(std::abs(label.sizeHint().width() - qtWidth) <= 1.5,
                     qPrintable(QStringLiteral("%1 vs %2").arg(label.sizeHint().width()).arg(qtWidth)));
            width = label.sizeHint().width();
        } else if (width < 0) {
            // Words and trailing space fit with about 2 px to spare, too little for the flag,
            // which has to wrap. The height check below then demands two lines in that row.
            width = int(std::ceil(QFontMetricsF(style.font()).horizontalAdvance(QStringLiteral("Tokyo Tokyo Tokyo ")))) + 2;
        }
        label.resize(width, label.heightForWidth(width));
        QVERIFY(label.height() >= QFontMetrics(style.font()).height() * (maxLines > 1 ? 2 : 1));
        const QImage image = label.grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Counts pixels that are nearly opaque and clearly red; requiring more than three
                // keeps a few stray edge pixels from passing as the flag.
                if (c.alpha() > 200 && c.red() > 160 && c.green() < 90 && c.blue() < 90) ++red;
            }
        QVERIFY2(red > 3, qPrintable(QString::number(red)));
    }

    void disabledMaskMatrix_data()
    {
        QTest::addColumn<QRgb>("in");
        QTest::addColumn<QRgb>("out");
        // The rows fit a grey of 0.2126 red + 0.7152 green + the blue share, plus 30, capped at
        // 255. White would reach 285 and is capped; pure green gives 182.4 + 30, so 212.
        QTest::newRow("white stays white") << qRgba(255, 255, 255, 255) << qRgba(255, 255, 255, 255);
        QTest::newRow("black lifts to 30") << qRgba(0, 0, 0, 255) << qRgba(30, 30, 30, 255);
        QTest::newRow("pure green") << qRgba(0, 255, 0, 255) << qRgba(212, 212, 212, 255);
        // No lift is added here: in premultiplied form a colour may not exceed its alpha, so alpha
        // 0 allows only 0.
        QTest::newRow("transparent unchanged") << qRgba(0, 0, 0, 0) << qRgba(0, 0, 0, 0);
        // Premultiplied half-transparent red: straight grey 84, alpha kept.
        QTest::newRow("half red") << qRgba(128, 0, 0, 128) << qRgba(42, 42, 42, 128);
    }
    void disabledMaskMatrix()
    {
        QFETCH(QRgb, in);
        QFETCH(QRgb, out);
        QCOMPARE(disabledMaskPixel(in), out);
    }

    void disabledMaskKeepsChildState()
    {
        auto *edit = new QLineEdit(QStringLiteral("typed"));
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setValue(42);
        auto *inner = new QWidget;
        auto *l = new QVBoxLayout(inner);
        l->addWidget(edit);
        l->addWidget(slider);
        DisabledMask mask(inner, false);
        mask.show();
        edit->setCursorPosition(2);
        // Becomes null if the line edit is ever destroyed. It is checked before edit is used
        // again, so a mask that rebuilt its child fails cleanly instead of reading a dead object.
        QPointer<QLineEdit> keep = edit;
        mask.setDisabled(true);
        QVERIFY(mask.keyedBox()->graphicsEffect());
        // Switching off and on again covers both directions; text, cursor and slider value must
        // survive because the same child widgets stay in place.
        mask.setDisabled(false);
        mask.setDisabled(true);
        QVERIFY(keep);
        QCOMPARE(edit->text(), QStringLiteral("typed"));
        QCOMPARE(edit->cursorPosition(), 2);
        QCOMPARE(slider->value(), 42);
        // Drawn grey: a white pixel lifts nowhere, a coloured one loses hue.
        const QImage img = mask.grab().toImage();
        const QColor px = img.pixelColor(img.width() / 2, img.height() - 3);
        QCOMPARE(px.red(), px.green());
    }

    void inactiveBoxIgnoresPointer()
    {
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(10);
        ActivateBox box(slider, false);
        box.resize(200, 40);
        box.show();
        // With this attribute Qt delivers mouse events as if the slider were not there, while it
        // stays visible. setActive(true) must clear it again, or the slider would stay dead to the
        // mouse.
        QVERIFY(slider->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(slider->isVisible());
        box.setActive(true);
        QVERIFY(!slider->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void chipKinds()
    {
        // Both chips share this counter, so the values add up: 1 after the action chip, still 1
        // after a click on the delete chip's label, 2 after its delete button.
        int pressed = 0;
        CommonChip action(QStringLiteral("Edit"), [&] { ++pressed; }, ChipType::action);
        action.show();
        QCOMPARE(action.height(), cardsize::kChipHeight);
        QTest::mouseClick(&action, Qt::LeftButton);
        QCOMPARE(pressed, 1);

        CommonChip del(QStringLiteral("DIRECT"), [&] { ++pressed; }, ChipType::delete_);
        del.show();
        // The chip itself is not pressable; its delete button is.
        QTest::mouseClick(&del, Qt::LeftButton, {}, QPoint(cardsize::kChipPadding + 2, del.height() / 2));
        QCOMPARE(pressed, 1);
        QTest::mouseClick(&del, Qt::LeftButton, {}, del.deleteRect().center());
        QCOMPARE(pressed, 2);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file,
// and it must stay below the class definition.
DOVRIN_TEST_MAIN(TestCards)
#include "tst_cards.moc"

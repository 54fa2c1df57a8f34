/*
 * Checks the colour code from the bottom up: single colours in CAM16, the solver that turns hue,
 * chroma and tone back into sRGB, contrast between tones, and the schemes built on these. Measured
 * values are compared within a tolerance, while solver results and whole schemes are pinned to
 * exact 8-bit channels, so a shift of one step in one channel shows. Further scheme tests generate
 * roles from a seed colour and a variant and read them back as hue, chroma and tone, which rests
 * on the conversions tested first. The test class has no members, so no test leaves anything in it
 * for the next.
 */
#include "common/color/contrast.h"
#include "common/color/hct.h"
#include "common/color/scheme.h"
#include "support/test_support.h"

using namespace color;

// A data row stores its values with their exact types, and Qt Test stops at a value whose type is
// not that of its column. Hence 30.0 for a double, the u behind colour values and int(...) around
// a variant.
class TestColor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The primaries of sRGB under the standard viewing conditions, as the
    // CAM16 equations give them; tone is plain CIELAB L*.
    void cam16OfKnownColours_data()
    {
        // The j and tone columns are separate scales: red has 46.445 on the first and 53.233 on
        // the second. Neither can stand in for the other, though white reaches 100 on both.
        QTest::addColumn<quint32>("argb");
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("j");
        QTest::addColumn<double>("tone");
        QTest::newRow("red") << 0xFFFF0000u << 27.408 << 113.357 << 46.445 << 53.233;
        QTest::newRow("green") << 0xFF00FF00u << 142.139 << 108.410 << 79.332 << 87.737;
        QTest::newRow("blue") << 0xFF0000FFu << 282.788 << 87.230 << 25.466 << 32.302;
        // White is not free of chroma: CAM16 adapts to the white point only in part here, which
        // leaves 2.869 at hue 209.492. A neutral colour therefore cannot be recognised by chroma 0
        // alone.
        QTest::newRow("white") << 0xFFFFFFFFu << 209.492 << 2.869 << 100.0 << 100.0;
    }
    void cam16OfKnownColours()
    {
        QFETCH(quint32, argb);
        QFETCH(double, hue);
        QFETCH(double, chroma);
        QFETCH(double, j);
        QFETCH(double, tone);
        const Cam16 cam = Cam16::fromArgb(argb);
        // The table is rounded to three decimals, so it is off by at most 0.0005, well inside the
        // 0.01. A plain difference will do for the hue because no row lies near the seam between
        // 360 and 0.
        QVERIFY2(std::abs(cam.hue - hue) < 0.01, qPrintable(QString::number(cam.hue, 'f', 4)));
        QVERIFY2(std::abs(cam.chroma - chroma) < 0.01, qPrintable(QString::number(cam.chroma, 'f', 4)));
        QVERIFY2(std::abs(cam.j - j) < 0.01, qPrintable(QString::number(cam.j, 'f', 4)));
        QVERIFY2(std::abs(lstarFromArgb(argb) - tone) < 0.01, qPrintable(QString::number(lstarFromArgb(argb), 'f', 4)));
    }

    // QCOMPARE on doubles scales its tolerance with the smaller value, so against 0.0 it accepts
    // an exact zero and nothing near it. A NaN from a division by zero at black would fail too.
    void blackHasNoChroma()
    {
        const Cam16 cam = Cam16::fromArgb(0xFF000000u);
        QCOMPARE(cam.chroma, 0.0);
        QCOMPARE(cam.j, 0.0);
    }

    // Solving a colour from its own hue, chroma and tone gives it back.
    void hctRoundTrip_data()
    {
        // Yellow, red and blue are corners of the sRGB cube, where the slightest excess of chroma
        // is out of gamut. The other three lie inside it, with no channel at 00 or FF.
        QTest::addColumn<quint32>("argb");
        QTest::newRow("default seed") << 0xFF1976D2u;
        QTest::newRow("brown") << 0xFF795548u;
        QTest::newRow("yellow") << 0xFFFFFF00u;
        QTest::newRow("purple") << 0xFF665390u;
        QTest::newRow("red") << 0xFFFF0000u;
        QTest::newRow("blue") << 0xFF0000FFu;
    }
    void hctRoundTrip()
    {
        QFETCH(quint32, argb);
        const Hct h = Hct::fromArgb(argb);
        const Argb back = solveToArgb(h.hue(), h.chroma(), h.tone());
        // Shifts 16, 8 and 0 pick red, green and blue; alpha is left out. Without the int casts
        // the subtraction would be unsigned, and 0x76 - 0x77 would wrap round instead of giving
        // -1. Each channel may be one step off.
        auto channelDiff = [](Argb a, Argb b, int shift) { return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)); };
        QVERIFY2(channelDiff(argb, back, 16) <= 1 && channelDiff(argb, back, 8) <= 1 && channelDiff(argb, back, 0) <= 1,
                 qPrintable(QString::number(back, 16)));
    }

    // A chroma beyond sRGB keeps hue and tone and gives up chroma.
    void outOfGamutChromaIsReduced()
    {
        // The hue may move by less than 2 degrees and the tone by less than 0.5, while the chroma
        // has to end between 20 and 200. The lower bound catches a solver that gives up and
        // returns a near grey of the right tone.
        const Hct h = Hct::from(282.0, 200.0, 70.0);
        QVERIFY(std::abs(h.tone() - 70.0) < 0.5);
        QVERIFY(differenceDegrees(h.hue(), 282.0) < 2.0);
        QVERIFY(h.chroma() < 200.0);
        QVERIFY(h.chroma() > 20.0);
    }

    void contrastOfTones()
    {
        // The ratio is (lighter + 5) / (darker + 5) on luminances from 0 to 100, so white on black
        // gives 105 / 5 = 21 and equal tones give 1.
        QCOMPARE(contrastRatioOfTones(100, 0), 21.0);
        QCOMPARE(contrastRatioOfTones(50, 50), 1.0);
        // Tone 40 has a luminance of about 11.3. A ratio of 4.5 asks for 4.5 * 16.3 - 5, about 68,
        // which is a tone near 86. The check lets the ratio fall 0.04 short.
        const double up = lighterTone(40, 4.5);
        QVERIFY(up > 40);
        QVERIFY(contrastRatioOfTones(up, 40) >= 4.5 - 0.04);
        // -1 means that no tone reaches the ratio, and has to be checked before the result is used
        // as a tone. Over tone 90 even white gets to about 1.3 to 1, and under tone 10 black gets
        // to about 1.2.
        QCOMPARE(lighterTone(90, 4.5), -1.0);
        QCOMPARE(darkerTone(10, 4.5), -1.0);
    }

    // Solved colours, pinned: the searches skip steps by finding the edges
    // directly, which must not move a single channel. The last rows sit
    // where the plain search alone gives the answer (near black, and a grey
    // already on the gamut's edge).
    // Signal colours keep their hue and move only as far as reading needs.
    void readableSignalColours_data()
    {
        // The last column says whether the foreground already has 4.5 to 1 against its background.
        // By the WCAG formula the rows start at about 2.8, 3.7, 6.7, 3.2 and 21, so the third and
        // the fifth must come back as they went in.
        QTest::addColumn<QColor>("fg");
        QTest::addColumn<QColor>("bg");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("green on white") << QColor(0xFF4CAF50) << QColor(Qt::white) << false;
        QTest::newRow("red on white") << QColor(0xFFF44336) << QColor(Qt::white) << false;
        QTest::newRow("green on near black") << QColor(0xFF4CAF50) << QColor(0xFF111318) << true;
        // On a dark background the colour has to become lighter, while the two failing rows on
        // white need it darker.
        QTest::newRow("dark blue on near black") << QColor(0xFF1565C0) << QColor(0xFF111318) << false;
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << true;
    }
    void readableSignalColours()
    {
        QFETCH(QColor, fg);
        QFETCH(QColor, bg);
        QFETCH(bool, unchanged);
        const QColor out = color::readableOn(fg, bg);
        // Measured on the returned 8-bit colour and without slack, so rounding to channels must
        // not drop the result below 4.5.
        QVERIFY2(color::contrastRatio(out, bg) >= 4.5, qPrintable(out.name()));
        QCOMPARE(out == fg, unchanged);
        if (!unchanged) {
            const color::Hct a = color::Hct::fromArgb(fg.rgb());
            const color::Hct b = color::Hct::fromArgb(out.rgb());
            QVERIFY(color::differenceDegrees(a.hue(), b.hue()) < 15);
            // No further than needed: a step back towards fg falls short.
            const QColor closer = QColor::fromRgb(color::Hct::from(b.hue(), b.chroma(), (b.tone() + a.tone()) / 2).argb());
            // The trial colour keeps the result's hue and chroma and takes the tone half way back:
            // for a move from tone 60 to 50 it would try 55. It has to miss 4.5, unless the whole
            // move was under 2 tones, where half of it is too little to tell apart after rounding.
            QVERIFY(color::contrastRatio(closer, bg) < 4.5 || std::abs(b.tone() - a.tone()) < 2);
        }
    }

    void solvedColoursArePinned_data()
    {
        // The rows cover the different ways through the solver: chroma that fits, chroma that must
        // be cut in light and dark colours, both ends of the tone range, an angle past a full turn
        // and no chroma at all.
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("tone");
        QTest::addColumn<Argb>("argb");
        QTest::newRow("in gamut") << 250.0 << 20.0 << 50.0 << 0xFF66798Fu;
        // The hue and tone of the row above with six times the chroma. sRGB cannot hold that, and
        // the answer sits on the gamut's edge with red at 00.
        QTest::newRow("chroma cut") << 250.0 << 120.0 << 50.0 << 0xFF007CC5u;
        QTest::newRow("cut, light") << 60.0 << 90.0 << 92.0 << 0xFFFFE3CFu;
        QTest::newRow("cut, dark") << 300.0 << 90.0 << 12.0 << 0xFF280066u;
        QTest::newRow("below tone 9") << 140.0 << 70.0 << 4.0 << 0xFF011200u;
        // Keep all the digits. Shortened inputs would solve a neighbouring colour and could miss
        // this case right at the edge, where the answer has two channels at FF.
        QTest::newRow("grey at the edge") << 113.08311166672672 << 116.61914200083268 << 98.809821729547977 << 0xFFFFFFC8u;
        // A chroma of 135 counts for nothing at a tone this low: the answer is a single step of
        // blue away from black.
        QTest::newRow("all but black") << 221.45296677256187 << 135.75390706161932 << 0.0069805011134405071 << 0xFF000001u;
        // Hue 400 is the same angle as 40, so the solver has to take hues past a full turn.
        QTest::newRow("hue past 360") << 400.0 << 60.0 << 60.0 << 0xFFE66D39u;
        QTest::newRow("no chroma") << 30.0 << 0.0 << 50.0 << 0xFF777777u;
    }
    void solvedColoursArePinned()
    {
        QFETCH(double, hue);
        QFETCH(double, chroma);
        QFETCH(double, tone);
        QFETCH(Argb, argb);
        QCOMPARE(QString::number(solveToArgb(hue, chroma, tone), 16), QString::number(argb, 16));
    }

    // Whole schemes, pinned: every role of every variant of the default
    // seed, and the temperature-based variants of seeds across the wheel,
    // light and dark (role order as in ColorScheme).
    void schemesArePinned_data()
    {
        // Each text in the last column holds 35 six-digit RGB words parted by single blanks, which
        // is why the continued literals begin with a blank. A role added to the list in
        // schemesArePinned needs a new word at the same place in each row.
        QTest::addColumn<Argb>("seed");
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("roles");
        // The word before the last, inversePrimary, is the primary of the opposite brightness:
        // A6C8FF, which is also the first word of the dark row below. The last word, the surface
        // tint, repeats this scheme's own primary.
        QTest::newRow("default tonalSpot light") << 0xFF1976D2u << int(SchemeVariant::tonalSpot) << false
            << QStringLiteral("3C6090 FFFFFF D4E3FF 001C3B 545F71 FFFFFF D8E3F8 111C2B 6E5676"
                              " FFFFFF F7D8FF 271430 BA1A1A FFFFFF FFDAD6 410002 F9F9FF 191C20"
                              " D9DAE0 F9F9FF FFFFFF F3F3FA EDEDF4 E7E8EE E1E2E9 E0E2EC 43474E"
                              " 74777F C3C6CF 000000 000000 2E3035 F0F0F7 A6C8FF 3C6090");
        QTest::newRow("default tonalSpot dark") << 0xFF1976D2u << int(SchemeVariant::tonalSpot) << true
            << QStringLiteral("A6C8FF 01315E 224876 D4E3FF BCC7DC 273141 3D4758 D8E3F8 DABDE2"
                              " 3D2846 553F5D F7D8FF FFB4AB 690004 93000A FFDAD6 111318 E1E2E9"
                              " 111318 37393E 0C0E13 191C20 1D2024 282A2F 32353A 43474E C3C6CF"
                              " 8D9199 43474E 000000 000000 E1E2E9 2E3035 3C6090 A6C8FF");
        // Fidelity puts the seed itself, 1976D2, into primaryContainer, the third word, in light
        // and dark alike. Tonal spot has D4E3FF and 224876 there.
        QTest::newRow("default fidelity light") << 0xFF1976D2u << int(SchemeVariant::fidelity) << false
            << QStringLiteral("005FAF FFFFFF 1976D2 FEFEFE 475F84 FFFFFF D4E3FF 001C3B 974800"
                              " FFFFFF BA5B00 FEFEFE BA1A1A FFFFFF FFDAD6 410002 F9F9FF 181C21"
                              " D8DAE2 F9F9FF FFFFFF F2F3FC ECEDF6 E6E8F0 E0E2EA DDE2F0 414752"
                              " 717783 C1C6D4 000000 000000 2D3037 EFF0F9 A5C8FF 005FAF");
        QTest::newRow("default fidelity dark") << 0xFF1976D2u << int(SchemeVariant::fidelity) << true
            << QStringLiteral("A5C8FF 00315F 1976D2 FEFEFE AFC8F1 163153 2F486A D4E3FF FFB688"
                              " 512400 BA5B00 FEFEFE FFB4AB 690004 93000A FFDAD6 101319 E0E2EA"
                              " 101319 363940 0B0E14 181C21 1C2026 272A30 32353B 414752 C1C6D4"
                              " 8B919E 414752 000000 000000 E0E2EA 2D3037 005FAF A5C8FF");
        // The roles are greys except for the four of the error group. Primary is black in light
        // and white in dark, and inversePrimary does not mirror it: it is C6C6C6 here and 5E5E5E
        // in the dark row.
        QTest::newRow("default monochrome light") << 0xFF1976D2u << int(SchemeVariant::monochrome) << false
            << QStringLiteral("000000 E2E2E2 3B3B3B FFFFFF 5E5E5E FFFFFF D4D4D4 1B1B1B 3B3B3B"
                              " E2E2E2 747474 FFFFFF BA1A1A FFFFFF FFDAD6 410002 F9F9F9 1B1B1B"
                              " DADADA F9F9F9 FFFFFF F3F3F3 EEEEEE E8E8E8 E2E2E2 E2E2E2 474747"
                              " 777777 C6C6C6 000000 000000 303030 F1F1F1 C6C6C6 000000");
        QTest::newRow("default monochrome dark") << 0xFF1976D2u << int(SchemeVariant::monochrome) << true
            << QStringLiteral("FFFFFF 1B1B1B D4D4D4 000000 C6C6C6 303030 474747 E2E2E2 E2E2E2"
                              " 1B1B1B 919191 000000 FFB4AB 690004 93000A FFDAD6 131313 E2E2E2"
                              " 131313 393939 0E0E0E 1B1B1B 1F1F1F 2A2A2A 353535 474747 C6C6C6"
                              " 919191 474747 000000 000000 E2E2E2 303030 5E5E5E FFFFFF");
        // Little of the seed's colour is left: primary 585F6B spans 19 steps between its red and
        // blue channels, where tonal spot's 3C6090 spans 84.
        QTest::newRow("default neutral light") << 0xFF1976D2u << int(SchemeVariant::neutral) << false
            << QStringLiteral("585F6B FFFFFF DCE3F2 151C27 5B5E66 FFFFFF E0E2EC 181C22 545F71"
                              " FFFFFF D8E3F8 111C2B BA1A1A FFFFFF FFDAD6 410002 FBF8FA 1B1B1D"
                              " DCD9DB FBF8FA FFFFFF F6F3F4 F0EDEE EAE7E9 E4E2E3 E4E2E3 474648"
                              " 787778 C8C6C7 000000 000000 303032 F3F0F1 C0C7D5 585F6B");
        QTest::newRow("default neutral dark") << 0xFF1976D2u << int(SchemeVariant::neutral) << true
            << QStringLiteral("C0C7D5 2A313C 404753 DCE3F2 C3C6CF 2D3138 43474E E0E2EC BCC7DC"
                              " 273141 3D4758 D8E3F8 FFB4AB 690004 93000A FFDAD6 131314 E4E2E3"
                              " 131314 39393A 0E0E0F 1B1B1D 1F1F21 2A2A2B 353536 474648 C8C6C7"
                              " 929092 474648 000000 000000 E4E2E3 303032 585F6B C0C7D5");
        QTest::newRow("default vibrant light") << 0xFF1976D2u << int(SchemeVariant::vibrant) << false
            << QStringLiteral("005FAF FFFFFF D4E3FF 001C3B 555D7E FFFFFF DCE1FF 111A37 5C598A"
                              " FFFFFF E3DFFF 191543 BA1A1A FFFFFF FFDAD6 410002 F9F9FF 171C24"
                              " D5DAE6 F9F9FF FFFFFF F0F3FF E9EEFA E4E8F4 DEE2EF DCE3F2 404753"
                              " 717785 C0C7D5 000000 000000 2B313A ECF1FD A5C8FF 005FAF");
        QTest::newRow("default vibrant dark") << 0xFF1976D2u << int(SchemeVariant::vibrant) << true
            << QStringLiteral("A5C8FF 00315F 004786 D4E3FF BDC5EB 272F4D 3D4565 DCE1FF C6C0F9"
                              " 2E2A59 454171 E3DFFF FFB4AB 690004 93000A FFDAD6 0E141C DEE2EF"
                              " 0E141C 343943 090E17 171C24 1B2028 252A33 30353E 404753 C0C7D5"
                              " 8A919F 404753 000000 000000 DEE2EF 2B313A 005FAF A5C8FF");
        // A blue seed gives a green primary here, 3F692D, so a check that the primary keeps the
        // seed's hue does not fit this variant.
        QTest::newRow("default expressive light") << 0xFF1976D2u << int(SchemeVariant::expressive) << false
            << QStringLiteral("3F692D FFFFFF BFF0A6 052100 7B5266 FFFFFF FFD8E9 2F1122 505C8B"
                              " FFFFFF DCE1FF 091844 BA1A1A FFFFFF FFDAD6 410002 FAF8FF 1A1B23"
                              " D9D9E4 FAF8FF FFFFFF F3F2FD EEEDF8 E8E7F2 E2E1EC E0E1F3 434654"
                              " 747685 C4C5D6 000000 000000 2F3038 F0F0FA A4D48C 3F692D");
        QTest::newRow("default expressive dark") << 0xFF1976D2u << int(SchemeVariant::expressive) << true
            << QStringLiteral("A4D48C 103802 285018 BFF0A6 EBB8D0 472538 613B4E FFD8E9 B8C4FA"
                              " 212E5A 384472 DCE1FF FFB4AB 690004 93000A FFDAD6 11131A E2E1EC"
                              " 11131A 373941 0C0E15 1A1B23 1E1F27 282A31 33343C 434654 C4C5D6"
                              " 8E909F 434654 000000 000000 E2E1EC 2F3038 3F692D A4D48C");
        // Compared with fidelity for the same seed, only the tertiary group differs: 8540A1 and
        // 9F58BA here against 974800 and BA5B00 there. The remaining words are equal, in the dark
        // rows too.
        QTest::newRow("default content light") << 0xFF1976D2u << int(SchemeVariant::content) << false
            << QStringLiteral("005FAF FFFFFF 1976D2 FEFEFE 475F84 FFFFFF D4E3FF 001C3B 8540A1"
                              " FFFFFF 9F58BA FEFEFE BA1A1A FFFFFF FFDAD6 410002 F9F9FF 181C21"
                              " D8DAE2 F9F9FF FFFFFF F2F3FC ECEDF6 E6E8F0 E0E2EA DDE2F0 414752"
                              " 717783 C1C6D4 000000 000000 2D3037 EFF0F9 A5C8FF 005FAF");
        QTest::newRow("default content dark") << 0xFF1976D2u << int(SchemeVariant::content) << true
            << QStringLiteral("A5C8FF 00315F 1976D2 FEFEFE AFC8F1 163153 2F486A D4E3FF EDB1FF"
                              " 52046E 9F58BA FEFEFE FFB4AB 690004 93000A FFDAD6 101319 E0E2EA"
                              " 101319 363940 0B0E14 181C21 1C2026 272A30 32353B 414752 C1C6D4"
                              " 8B919E 414752 000000 000000 E0E2EA 2D3037 005FAF A5C8FF");
        // Combines two earlier variants: the secondary and tertiary groups are those of tonal
        // spot, while the surfaces, outlines and inverse surfaces are the plain greys of
        // monochrome.
        QTest::newRow("default rainbow light") << 0xFF1976D2u << int(SchemeVariant::rainbow) << false
            << QStringLiteral("1F5FA6 FFFFFF D4E3FF 001C3B 545F71 FFFFFF D8E3F8 111C2B 6E5676"
                              " FFFFFF F7D8FF 271430 BA1A1A FFFFFF FFDAD6 410002 F9F9F9 1B1B1B"
                              " DADADA F9F9F9 FFFFFF F3F3F3 EEEEEE E8E8E8 E2E2E2 E2E2E2 474747"
                              " 777777 C6C6C6 000000 000000 303030 F1F1F1 A5C8FF 1F5FA6");
        QTest::newRow("default rainbow dark") << 0xFF1976D2u << int(SchemeVariant::rainbow) << true
            << QStringLiteral("A5C8FF 00315F 004786 D4E3FF BCC7DC 273141 3D4758 D8E3F8 DABDE2"
                              " 3D2846 553F5D F7D8FF FFB4AB 690004 93000A FFDAD6 131313 E2E2E2"
                              " 131313 393939 0E0E0E 1B1B1B 1F1F1F 2A2A2A 353535 474747 C6C6C6"
                              " 919191 474747 000000 000000 E2E2E2 303030 1F5FA6 A5C8FF");
        // The seed's hue moves to the tertiary group, whose four words are those of tonal spot's
        // primary group. Primary and secondary are both 006874 and part only in their containers,
        // 96F0FF and 9EEFFD.
        QTest::newRow("default fruitSalad light") << 0xFF1976D2u << int(SchemeVariant::fruitSalad) << false
            << QStringLiteral("006874 FFFFFF 96F0FF 001F24 006874 FFFFFF 9EEFFD 001F24 3C6090"
                              " FFFFFF D4E3FF 001C3B BA1A1A FFFFFF FFDAD6 410002 F9F9FF 171C24"
                              " D5DAE6 F9F9FF FFFFFF F0F3FF E9EEFA E4E8F4 DEE2EF D8E3F8 3D4758"
                              " 6D788A BCC7DC 000000 000000 2B313A ECF1FD 4FD8EB 006874");
        QTest::newRow("default fruitSalad dark") << 0xFF1976D2u << int(SchemeVariant::fruitSalad) << true
            << QStringLiteral("4FD8EB 00363D 004F57 96F0FF 82D3E0 00363D 004F57 9EEFFD A6C8FF"
                              " 01315E 224876 D4E3FF FFB4AB 690004 93000A FFDAD6 0E141C DEE2EF"
                              " 0E141C 343943 090E17 171C24 1B2028 252A33 30353E 3D4758 BCC7DC"
                              " 8791A5 3D4758 000000 000000 DEE2EF 2B313A 006874 4FD8EB");
        // From here on the rows are fidelity and content for other seeds. Both keep 795548 as the
        // primary container and differ in the tertiary one, 446362 against B0AD85 in content.
        QTest::newRow("brown fidelity light") << 0xFF795548u << int(SchemeVariant::fidelity) << false
            << QStringLiteral("7A5649 FFFFFF 795548 FDCDBC 6D5A54 FFFFFF F7DDD5 261814 456463"
                              " FFFFFF 446362 BCDEDC BA1A1A FFFFFF FFDAD6 410002 FFF8F6 1E1B1A"
                              " E1D8D6 FFF8F6 FFFFFF FBF2EF F5ECE9 EFE6E4 E9E1DE F1DFD9 504440"
                              " 82746F D4C3BD 000000 000000 342F2E F8EFEC EBBCAC 7A5649");
        QTest::newRow("brown fidelity dark") << 0xFF795548u << int(SchemeVariant::fidelity) << true
            << QStringLiteral("EBBCAC 46291E 795548 FDCDBC DAC1B9 3C2D27 54433D F7DDD5 ACCDCB"
                              " 163535 446362 BCDEDC FFB4AB 690004 93000A FFDAD6 161311 E9E1DE"
                              " 161311 3D3837 110D0C 1E1B1A 231F1D 2D2928 383432 504440 D4C3BD"
                              " 9D8D88 504440 000000 000000 E9E1DE 342F2E 7A5649 EBBCAC");
        QTest::newRow("brown content light") << 0xFF795548u << int(SchemeVariant::content) << false
            << QStringLiteral("7A5649 FFFFFF 795548 FDCDBC 6D5A54 FFFFFF F7DDD5 261814 62603E"
                              " FFFFFF B0AD85 424122 BA1A1A FFFFFF FFDAD6 410002 FFF8F6 1E1B1A"
                              " E1D8D6 FFF8F6 FFFFFF FBF2EF F5ECE9 EFE6E4 E9E1DE F1DFD9 504440"
                              " 82746F D4C3BD 000000 000000 342F2E F8EFEC EBBCAC 7A5649");
        QTest::newRow("brown content dark") << 0xFF795548u << int(SchemeVariant::content) << true
            << QStringLiteral("EBBCAC 46291E 795548 FDCDBC DAC1B9 3C2D27 54433D F7DDD5 CCC89E"
                              " 333214 B0AD85 424122 FFB4AB 690004 93000A FFDAD6 161311 E9E1DE"
                              " 161311 3D3837 110D0C 1E1B1A 231F1D 2D2928 383432 504440 D4C3BD"
                              " 9D8D88 504440 000000 000000 E9E1DE 342F2E 7A5649 EBBCAC");
        // The text on the primary container turns dark for this seed. White on FF0000 would reach
        // a ratio of about 4.0, where it has about 4.6 on 1976D2, and 370000 is pinned in the
        // place of FEFEFE.
        QTest::newRow("red fidelity light") << 0xFFFF0000u << int(SchemeVariant::fidelity) << false
            << QStringLiteral("C00000 FFFFFF FF0000 370000 B72114 FFFFFF FFDAD4 410000 005AC2"
                              " FFFFFF 0A7AFF 001436 BA1A1A FFFFFF FFDAD6 410002 FFF8F6 2B1613"
                              " F8D1CB FFF8F6 FFFFFF FFF0EE FFE9E6 FFE2DD FFDAD4 FFDAD4 603E39"
                              " 956D67 EBBBB4 000000 000000 422A26 FFEDEA FFB4A8 C00000");
        QTest::newRow("red fidelity dark") << 0xFFFF0000u << int(SchemeVariant::fidelity) << true
            << QStringLiteral("FFB4A8 690000 FF0000 370000 FFB4A8 690000 930000 FFDAD4 ADC6FF"
                              " 002E69 0A7AFF 001436 FFB4AB 690004 93000A FFDAD6 210E0B FFDAD4"
                              " 210E0B 4C332F 1B0907 2B1613 2F1A16 3B2420 472F2B 603E39 EBBBB4"
                              " B18780 603E39 000000 000000 FFDAD4 422A26 C00000 FFB4A8");
        QTest::newRow("red content light") << 0xFFFF0000u << int(SchemeVariant::content) << false
            << QStringLiteral("C00000 FFFFFF FF0000 370000 B72114 FFFFFF FFDAD4 410000 835400"
                              " FFFFFF AF7200 221200 BA1A1A FFFFFF FFDAD6 410002 FFF8F6 2B1613"
                              " F8D1CB FFF8F6 FFFFFF FFF0EE FFE9E6 FFE2DD FFDAD4 FFDAD4 603E39"
                              " 956D67 EBBBB4 000000 000000 422A26 FFEDEA FFB4A8 C00000");
        QTest::newRow("red content dark") << 0xFFFF0000u << int(SchemeVariant::content) << true
            << QStringLiteral("FFB4A8 690000 FF0000 370000 FFB4A8 690000 930000 FFDAD4 FFB956"
                              " 462B00 AF7200 221200 FFB4AB 690004 93000A FFDAD6 210E0B FFDAD4"
                              " 210E0B 4C332F 1B0907 2B1613 2F1A16 3B2420 472F2B 603E39 EBBBB4"
                              " B18780 603E39 000000 000000 FFDAD4 422A26 C00000 FFB4A8");
        // The two variants end up far apart in the tertiary container: B77BD1, a purple, in
        // fidelity and 4AA460, a green, in content. The primary group is common to both.
        QTest::newRow("yellow-green fidelity light") << 0xFF8A9A2Au << int(SchemeVariant::fidelity) << false
            << QStringLiteral("586400 FFFFFF 8A9A2A 272E00 5B6235 FFFFFF E0E7AE 191E00 7F4798"
                              " FFFFFF B77BD1 460C61 BA1A1A FFFFFF FFDAD6 410002 FBFAEC 1B1C14"
                              " DCDBCD FBFAEC FFFFFF F6F4E7 F0EEE1 EAE9DB E4E3D6 E3E4CE 464838"
                              " 777866 C7C8B3 000000 000000 303128 F3F1E4 BED05A 586400");
        QTest::newRow("yellow-green fidelity dark") << 0xFF8A9A2Au << int(SchemeVariant::fidelity) << true
            << QStringLiteral("BED05A 2D3400 8A9A2A 272E00 C4CB94 2D330B 444A1F E0E7AE EAB3FF"
                              " 4C1466 B77BD1 460C61 FFB4AB 690004 93000A FFDAD6 13140C E4E3D6"
                              " 13140C 393A31 0E0F08 1B1C14 1F2018 2A2B22 35352C 464838 C7C8B3"
                              " 91927F 464838 000000 000000 E4E3D6 303128 586400 BED05A");
        QTest::newRow("yellow-green content light") << 0xFF8A9A2Au << int(SchemeVariant::content) << false
            << QStringLiteral("586400 FFFFFF 8A9A2A 272E00 5B6235 FFFFFF E0E7AE 191E00 006D31"
                              " FFFFFF 4AA460 003313 BA1A1A FFFFFF FFDAD6 410002 FBFAEC 1B1C14"
                              " DCDBCD FBFAEC FFFFFF F6F4E7 F0EEE1 EAE9DB E4E3D6 E3E4CE 464838"
                              " 777866 C7C8B3 000000 000000 303128 F3F1E4 BED05A 586400");
        QTest::newRow("yellow-green content dark") << 0xFF8A9A2Au << int(SchemeVariant::content) << true
            << QStringLiteral("BED05A 2D3400 8A9A2A 272E00 C4CB94 2D330B 444A1F E0E7AE 7FDA90"
                              " 003916 4AA460 003313 FFB4AB 690004 93000A FFDAD6 13140C E4E3D6"
                              " 13140C 393A31 0E0F08 1B1C14 1F2018 2A2B22 35352C 464838 C7C8B3"
                              " 91927F 464838 000000 000000 E4E3D6 303128 586400 BED05A");
        // A seed next to white still goes into the primary container unchanged, in light and in
        // dark, with the darker 75764A as its text in both. The light primary itself is 606137,
        // far darker than the seed.
        QTest::newRow("near white fidelity light") << 0xFFFFFFC8u << int(SchemeVariant::fidelity) << false
            << QStringLiteral("606137 FFFFFF FFFFC8 75764A 605F4B FFFFFF E5E4CA 1C1C0D 526162"
                              " FFFFFF EEFFFF 677777 BA1A1A FFFFFF FFDAD6 410002 FDF9F3 1C1C18"
                              " DDDAD4 FDF9F3 FFFFFF F7F3ED F1EDE7 EBE8E2 E5E2DC E5E3D4 48473C"
                              " 79786B C9C7B8 000000 000000 31302C F4F0EA C9CA96 606137");
        QTest::newRow("near white fidelity dark") << 0xFFFFFFC8u << int(SchemeVariant::fidelity) << true
            << QStringLiteral("C9CA96 31320D FFFFC8 75764A C9C8AF 313120 484835 E5E4CA B9CACA"
                              " 243333 EEFFFF 677777 FFB4AB 690004 93000A FFDAD6 141310 E5E2DC"
                              " 141310 3A3935 0E0E0B 1C1C18 20201C 2B2A26 363531 48473C C9C7B8"
                              " 939184 48473C 000000 000000 E5E2DC 31302C 606137 C9CA96");
        QTest::newRow("near white content light") << 0xFFFFFFC8u << int(SchemeVariant::content) << false
            << QStringLiteral("606137 FFFFFF FFFFC8 75764A 605F4B FFFFFF E5E4CA 1C1C0D 5F6139"
                              " FFFFFF FEFFCC 74764D BA1A1A FFFFFF FFDAD6 410002 FDF9F3 1C1C18"
                              " DDDAD4 FDF9F3 FFFFFF F7F3ED F1EDE7 EBE8E2 E5E2DC E5E3D4 48473C"
                              " 79786B C9C7B8 000000 000000 31302C F4F0EA C9CA96 606137");
        QTest::newRow("near white content dark") << 0xFFFFFFC8u << int(SchemeVariant::content) << true
            << QStringLiteral("C9CA96 31320D FFFFC8 75764A C9C8AF 313120 484835 E5E4CA C8CA99"
                              " 30320F FEFFCC 74764D FFB4AB 690004 93000A FFDAD6 141310 E5E2DC"
                              " 141310 3A3935 0E0E0B 1C1C18 20201C 2B2A26 363531 48473C C9C7B8"
                              " 939184 48473C 000000 000000 E5E2DC 31302C 606137 C9CA96");
        // The opposite end: the primary container 0A0A20 is darker even than the dark scheme's
        // surface, 131315, and its text 797893 has to be the lighter of the pair.
        QTest::newRow("near black fidelity light") << 0xFF0A0A20u << int(SchemeVariant::fidelity) << false
            << QStringLiteral("5D5C76 FFFFFF 0A0A20 797893 5E5D69 FFFFFF E4E1EE 1B1B24 735943"
                              " FFFFFF 180900 91755D BA1A1A FFFFFF FFDAD6 410002 FCF8FB 1C1B1D"
                              " DDD9DB FCF8FB FFFFFF F6F2F5 F1EDEF EBE7E9 E5E1E4 E4E1EA 47464D"
                              " 78767D C8C5CD 000000 000000 313032 F4F0F2 C5C4E2 5D5C76");
        QTest::newRow("near black fidelity dark") << 0xFF0A0A20u << int(SchemeVariant::fidelity) << true
            << QStringLiteral("C5C4E2 2E2E46 0A0A20 797893 C7C5D2 302F3A 464651 E4E1EE E2C0A4"
                              " 412C19 180900 91755D FFB4AB 690004 93000A FFDAD6 131315 E5E1E4"
                              " 131315 3A393B 0E0E10 1C1B1D 201F21 2A2A2C 353436 47464D C8C5CD"
                              " 929097 47464D 000000 000000 E5E1E4 313032 5D5C76 C5C4E2");
        QTest::newRow("near black content light") << 0xFF0A0A20u << int(SchemeVariant::content) << false
            << QStringLiteral("5D5C76 FFFFFF 0A0A20 797893 5E5D69 FFFFFF E4E1EE 1B1B24 6D586E"
                              " FFFFFF 160719 8A738B BA1A1A FFFFFF FFDAD6 410002 FCF8FB 1C1B1D"
                              " DDD9DB FCF8FB FFFFFF F6F2F5 F1EDEF EBE7E9 E5E1E4 E4E1EA 47464D"
                              " 78767D C8C5CD 000000 000000 313032 F4F0F2 C5C4E2 5D5C76");
        QTest::newRow("near black content dark") << 0xFF0A0A20u << int(SchemeVariant::content) << true
            << QStringLiteral("C5C4E2 2E2E46 0A0A20 797893 C7C5D2 302F3A 464651 E4E1EE D9BED8"
                              " 3C2A3E 160719 8A738B FFB4AB 690004 93000A FFDAD6 131315 E5E1E4"
                              " 131315 3A393B 0E0E10 1C1B1D 201F21 2A2A2C 353436 47464D C8C5CD"
                              " 929097 47464D 000000 000000 E5E1E4 313032 5D5C76 C5C4E2");
        // The tertiary container is the warm B66346 in fidelity and the violet 876DB4 in content.
        // The error group does not follow the seed: throughout this table it begins with BA1A1A in
        // light and FFB4AB in dark.
        QTest::newRow("teal fidelity light") << 0xFF00897Bu << int(SchemeVariant::fidelity) << false
            << QStringLiteral("006B5F FFFFFF 00897B 000F0C 41655F FFFFFF C3EBE2 00201C 94492E"
                              " FFFFFF B66346 1F0300 BA1A1A FFFFFF FFDAD6 410002 F6FAF8 171D1B"
                              " D6DBD9 F6FAF8 FFFFFF F0F5F2 EAEFEC E4E9E7 DFE4E1 D8E5E1 3D4946"
                              " 6D7A77 BCC9C5 000000 000000 2C3130 EDF2EF 70D8C8 006B5F");
        QTest::newRow("teal fidelity dark") << 0xFF00897Bu << int(SchemeVariant::fidelity) << true
            << QStringLiteral("70D8C8 003731 00897B 000F0C A8CEC6 103631 294D47 C3EBE2 FFB59C"
                              " 591C05 B66346 1F0300 FFB4AB 690004 93000A FFDAD6 0F1413 DFE4E1"
                              " 0F1413 353A39 0A0F0E 171D1B 1B211F 262B2A 313634 3D4946 BCC9C5"
                              " 879390 3D4946 000000 000000 DFE4E1 2C3130 006B5F 70D8C8");
        QTest::newRow("teal content light") << 0xFF00897Bu << int(SchemeVariant::content) << false
            << QStringLiteral("006B5F FFFFFF 00897B 000F0C 41655F FFFFFF C3EBE2 00201C 6B5196"
                              " FFFFFF 876DB4 130033 BA1A1A FFFFFF FFDAD6 410002 F6FAF8 171D1B"
                              " D6DBD9 F6FAF8 FFFFFF F0F5F2 EAEFEC E4E9E7 DFE4E1 D8E5E1 3D4946"
                              " 6D7A77 BCC9C5 000000 000000 2C3130 EDF2EF 70D8C8 006B5F");
        QTest::newRow("teal content dark") << 0xFF00897Bu << int(SchemeVariant::content) << true
            << QStringLiteral("70D8C8 003731 00897B 000F0C A8CEC6 103631 294D47 C3EBE2 D5BBFF"
                              " 3B2264 876DB4 130033 FFB4AB 690004 93000A FFDAD6 0F1413 DFE4E1"
                              " 0F1413 353A39 0A0F0E 171D1B 1B211F 262B2A 313634 3D4946 BCC9C5"
                              " 879390 3D4946 000000 000000 DFE4E1 2C3130 006B5F 70D8C8");
        // A light seed takes dark text on its container, 722544 on F48FB1, in both brightnesses.
        QTest::newRow("pink fidelity light") << 0xFFF48FB1u << int(SchemeVariant::fidelity) << false
            << QStringLiteral("964261 FFFFFF F48FB1 722544 7C525F FFFFFF FFD9E2 30111D 266B31"
                              " FFFFFF 77BE79 004D17 BA1A1A FFFFFF FFDAD6 410002 FFF8F8 21191C"
                              " E6D6D9 FFF8F8 FFFFFF FFF0F2 FAEAED F4E4E7 EEDFE1 F5DCE2 534247"
                              " 867277 D8C1C6 000000 000000 372E30 FDEDF0 FFB0C9 964261");
        QTest::newRow("pink fidelity dark") << 0xFFF48FB1u << int(SchemeVariant::fidelity) << true
            << QStringLiteral("FFB0C9 5C1333 F48FB1 722544 EEB8C7 492632 623B48 FFD9E2 8FD790"
                              " 00390F 77BE79 004D17 FFB4AB 690004 93000A FFDAD6 191113 EEDFE1"
                              " 191113 403739 130C0E 21191C 261D20 30282A 3C3235 534247 D8C1C6"
                              " A08B90 534247 000000 000000 EEDFE1 372E30 964261 FFB0C9");
        QTest::newRow("pink content light") << 0xFFF48FB1u << int(SchemeVariant::content) << false
            << QStringLiteral("964261 FFFFFF F48FB1 722544 7C525F FFFFFF FFD9E2 30111D 924C03"
                              " FFFFFF F29950 683400 BA1A1A FFFFFF FFDAD6 410002 FFF8F8 21191C"
                              " E6D6D9 FFF8F8 FFFFFF FFF0F2 FAEAED F4E4E7 EEDFE1 F5DCE2 534247"
                              " 867277 D8C1C6 000000 000000 372E30 FDEDF0 FFB0C9 964261");
        QTest::newRow("pink content dark") << 0xFFF48FB1u << int(SchemeVariant::content) << true
            << QStringLiteral("FFB0C9 5C1333 F48FB1 722544 EEB8C7 492632 623B48 FFD9E2 FFB780"
                              " 4E2600 F29950 683400 FFB4AB 690004 93000A FFDAD6 191113 EEDFE1"
                              " 191113 403739 130C0E 21191C 261D20 30282A 3C3235 534247 D8C1C6"
                              " A08B90 534247 000000 000000 EEDFE1 372E30 964261 FFB0C9");
    }
    void schemesArePinned()
    {
        QFETCH(Argb, seed);
        QFETCH(int, variant);
        QFETCH(bool, dark);
        QFETCH(QString, roles);
        // The variant travels through the table as an int and is cast back here. Calling
        // solveScheme directly makes the pinned text a check of the computation itself.
        const ColorScheme s = solveScheme(seed, SchemeVariant(variant), dark);
        // What the interface is given, kept or built in, is the solved scheme.
        QVERIFY(generateScheme(seed, SchemeVariant(variant), dark) == s);
        QStringList got;
        // The order of this list is the order of the words in the table, so swapping two roles
        // breaks each row in which they differ. The mask drops the alpha byte, and padding to six
        // digits keeps 001C3B from turning into 1C3B.
        for (const QColor &c : {s.primary, s.onPrimary, s.primaryContainer, s.onPrimaryContainer, s.secondary,
                                s.onSecondary, s.secondaryContainer, s.onSecondaryContainer, s.tertiary, s.onTertiary,
                                s.tertiaryContainer, s.onTertiaryContainer, s.error, s.onError, s.errorContainer,
                                s.onErrorContainer, s.surface, s.onSurface, s.surfaceDim, s.surfaceBright,
                                s.surfaceContainerLowest, s.surfaceContainerLow, s.surfaceContainer,
                                s.surfaceContainerHigh, s.surfaceContainerHighest, s.surfaceVariant, s.onSurfaceVariant,
                                s.outline, s.outlineVariant, s.shadow, s.scrim, s.inverseSurface, s.onInverseSurface,
                                s.inversePrimary, s.surfaceTint})
            got << QStringLiteral("%1").arg(c.rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
        QCOMPARE(got.join(QLatin1Char(' ')), roles);
    }

    // The default seed 0xFF1976D2: each role sits on its reference tone,
    // in the seed's hue, with the chroma the variant gives its palette.
    void defaultSeedScheme_data()
    {
        // The targets stand here and the tolerances in defaultSeedScheme. The last column is false
        // for white, for the nearly neutral surfaces and for the error colour, which has a hue of
        // its own.
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("role");
        QTest::addColumn<double>("tone");
        QTest::addColumn<double>("chroma");   // < 0: not checked
        QTest::addColumn<bool>("seedHue");

        const int tonal = int(SchemeVariant::tonalSpot);
        // Primary sits at tone 40 in light and 80 in dark, with chroma 36 in both. The
        // inversePrimary row of the dark scheme takes tone 40 again, that of the light primary.
        QTest::newRow("tonalSpot light primary") << tonal << false << "primary" << 40.0 << 36.0 << true;
        QTest::newRow("tonalSpot light onPrimary") << tonal << false << "onPrimary" << 100.0 << -1.0 << false;
        QTest::newRow("tonalSpot light primaryContainer") << tonal << false << "primaryContainer" << 90.0 << -1.0 << true;
        QTest::newRow("tonalSpot light secondary") << tonal << false << "secondary" << 40.0 << 16.0 << true;
        QTest::newRow("tonalSpot light surface") << tonal << false << "surface" << 98.0 << -1.0 << false;
        QTest::newRow("tonalSpot light surfaceContainerLow") << tonal << false << "surfaceContainerLow" << 96.0 << -1.0 << false;
        QTest::newRow("tonalSpot light onSurfaceVariant") << tonal << false << "onSurfaceVariant" << 30.0 << 8.0 << true;
        QTest::newRow("tonalSpot light error") << tonal << false << "error" << 40.0 << -1.0 << false;
        QTest::newRow("tonalSpot dark primary") << tonal << true << "primary" << 80.0 << 36.0 << true;
        QTest::newRow("tonalSpot dark surface") << tonal << true << "surface" << 6.0 << -1.0 << false;
        QTest::newRow("tonalSpot dark surfaceContainerHighest") << tonal << true << "surfaceContainerHighest" << 22.0 << -1.0 << false;
        QTest::newRow("tonalSpot dark inversePrimary") << tonal << true << "inversePrimary" << 40.0 << 36.0 << true;

        const int content = int(SchemeVariant::content);
        QTest::newRow("content light primary") << content << false << "primary" << 40.0 << -1.0 << true;
        // 49.27 is the tone of the seed itself, where tonal spot puts this role at 90. seedFacts
        // checks that number against the seed.
        QTest::newRow("content light primaryContainer keeps seed tone")
            << content << false << "primaryContainer" << 49.27 << -1.0 << true;
        QTest::newRow("content light surface") << content << false << "surface" << 98.0 << -1.0 << false;
        QTest::newRow("content dark primary") << content << true << "primary" << 80.0 << -1.0 << true;
        QTest::newRow("content dark surface") << content << true << "surface" << 6.0 << -1.0 << false;
    }
    void defaultSeedScheme()
    {
        QFETCH(int, variant);
        QFETCH(bool, dark);
        QFETCH(QString, role);
        QFETCH(double, tone);
        QFETCH(double, chroma);
        QFETCH(bool, seedHue);
        const ColorScheme s = generateScheme(0xFF1976D2u, SchemeVariant(variant), dark);
        const QHash<QString, QColor> roles{
            {"primary", s.primary},
            {"onPrimary", s.onPrimary},
            {"primaryContainer", s.primaryContainer},
            {"secondary", s.secondary},
            {"surface", s.surface},
            {"surfaceContainerLow", s.surfaceContainerLow},
            {"surfaceContainerHighest", s.surfaceContainerHighest},
            {"onSurfaceVariant", s.onSurfaceVariant},
            {"error", s.error},
            {"inversePrimary", s.inversePrimary},
        };
        // The hash holds just the roles named in the table, so a row for another role needs an
        // entry there. Without this check value() would return a default QColor, which reads as
        // black, and the failure would look like a wrong tone.
        QVERIFY(roles.contains(role));
        const Hct h = Hct::fromArgb(roles.value(role).rgba());
        const QString got = QStringLiteral("tone %1 chroma %2 hue %3").arg(h.tone()).arg(h.chroma()).arg(h.hue());
        // Colours are rounded to 8-bit channels, so the tone read back lies near the target and
        // not on it. 0.6 absorbs that and still tells neighbouring surfaces apart, such as tones
        // 96 and 98.
        QVERIFY2(std::abs(h.tone() - tone) < 0.6, qPrintable(got));
        if (chroma >= 0) QVERIFY2(std::abs(h.chroma() - chroma) < 1.5, qPrintable(got));
        const double seed = Hct::fromArgb(0xFF1976D2u).hue();
        // Low chroma colours land a few degrees off after 8-bit rounding.
        const double hueTolerance = h.chroma() >= 16 ? 2.0 : 5.0;
        // By this rule primary with chroma 36 has to keep within 2 degrees, and onSurfaceVariant
        // with chroma 8 within 5.
        if (seedHue) QVERIFY2(differenceDegrees(h.hue(), seed) < hueTolerance, qPrintable(got));
    }

    void seedFacts()
    {
        const Hct seed = Hct::fromArgb(0xFF1976D2u);
        QVERIFY2(std::abs(seed.tone() - 49.27) < 0.05, qPrintable(QString::number(seed.tone())));
        // Content keeps the seed's colourfulness; tonal spot calms it to 36.
        const auto content = generateScheme(0xFF1976D2u, SchemeVariant::content, false);
        const auto tonal = generateScheme(0xFF1976D2u, SchemeVariant::tonalSpot, false);
        // Both schemes come from the same seed and brightness, so the difference is the variant's
        // doing. The margin of 10 keeps rounding noise from passing the test.
        QVERIFY(Hct::fromArgb(content.primary.rgba()).chroma() > Hct::fromArgb(tonal.primary.rgba()).chroma() + 10);
        // Bounded from below only: the container may lose up to 2 of the seed's chroma to solving
        // and rounding.
        QVERIFY(Hct::fromArgb(content.primaryContainer.rgba()).chroma() > seed.chroma() - 2);
    }

    void everyVariantGenerates()
    {
        // The loop sees what allSchemeVariants() lists, so a new variant must appear there to be
        // tested. Its name has to lead back to the same variant, which also catches two variants
        // sharing one name.
        for (SchemeVariant v : allSchemeVariants()) {
            QCOMPARE(schemeVariantFromName(schemeVariantName(v)), std::optional<SchemeVariant>(v));
            for (bool dark : {false, true}) {
                const ColorScheme s = generateScheme(0xFF795548u, v, dark);
                // Text on a surface must stay readable in every variant.
                const double ratio = contrastRatioOfTones(lstarFromArgb(s.onSurface.rgba()), lstarFromArgb(s.surface.rgba()));
                // 4.5 is the WCAG minimum for normal text; the primary pair below is held to 3.0,
                // the one for large text. Text at tone 10 on a surface at tone 98, for example,
                // has about 16 to 1.
                QVERIFY2(ratio >= 4.5, qPrintable(schemeVariantName(v)));
                const double onPrimary = contrastRatioOfTones(lstarFromArgb(s.onPrimary.rgba()), lstarFromArgb(s.primary.rgba()));
                QVERIFY2(onPrimary >= 3.0, qPrintable(schemeVariantName(v)));
            }
        }
        // A spelling that is not known gives nullopt and not some default variant, so callers have
        // to handle the empty case.
        QCOMPARE(schemeVariantFromName("tonalspot"), std::nullopt);
    }

    void monochromeHasNoChroma()
    {
        const ColorScheme s = generateScheme(0xFF1976D2u, SchemeVariant::monochrome, false);
        // Black and not just some grey: this primary is at tone 0, where tonal spot uses 40.
        QCOMPARE(s.primary, QColor(0, 0, 0));
        // Equal channels are the strict test for a grey; a limit on chroma would let a slight tint
        // pass.
        for (const QColor &c : {s.secondary, s.tertiary, s.surface, s.outline})
            QVERIFY(c.red() == c.green() && c.green() == c.blue());
    }

    void pureBlack()
    {
        const ColorScheme dark = generateScheme(0xFF1976D2u, SchemeVariant::content, true);
        // With the switch off, the scheme has to come back equal in each role, not merely with the
        // same surface.
        QCOMPARE(toPureBlack(dark, false), dark);
        const ColorScheme black = toPureBlack(dark, true);
        QCOMPARE(black.surface, QColor(0, 0, 0));
        // The container is checked by order and not by value: it must become strictly darker, but
        // need not be black like the surface. The accent colours are left alone, as the next line
        // shows for primary.
        QVERIFY(black.surfaceContainer.lightness() < dark.surfaceContainer.lightness());
        QCOMPARE(black.primary, dark.primary);
    }

    void seedChoice_data()
    {
        QTest::addColumn<std::optional<Argb>>("color");
        QTest::addColumn<bool>("ignoreConfig");
        QTest::addColumn<std::optional<Argb>>("stored");
        QTest::addColumn<std::optional<Argb>>("system");
        QTest::addColumn<Argb>("seed");
        // The values 1, 2 and 3 in the rows are tags that show which source was taken. The accent
        // is no column, so it must equal the literal that seedChoice passes as the last argument.
        const Argb accent = 0xFF00FF00u;
        QTest::newRow("asked colour wins") << std::optional<Argb>(1u) << false << std::optional<Argb>(2u) << std::optional<Argb>(3u) << 1u;
        QTest::newRow("stored primary") << std::optional<Argb>() << false << std::optional<Argb>(2u) << std::optional<Argb>(3u) << 2u;
        // The flag passes over the stored colour, 2, although there is one. The system colour, 3,
        // comes next, and the accent is left for when that is missing as well.
        QTest::newRow("settings ignored: system") << std::optional<Argb>() << true << std::optional<Argb>(2u) << std::optional<Argb>(3u) << 3u;
        QTest::newRow("nothing: accent") << std::optional<Argb>() << true << std::optional<Argb>(2u) << std::optional<Argb>() << accent;
        Q_UNUSED(accent)
    }
    void seedChoice()
    {
        QFETCH(std::optional<Argb>, color);
        QFETCH(bool, ignoreConfig);
        QFETCH(std::optional<Argb>, stored);
        QFETCH(std::optional<Argb>, system);
        QFETCH(Argb, seed);
        QCOMPARE(chooseSeed(color, ignoreConfig, stored, system, 0xFF00FF00u), seed);
    }

    void dislikedYellowGreenIsLifted()
    {
        // Hue 100 with chroma 40 at tone 40 is a dark yellow-green, and the fix raises it to tone
        // 70. With the same chroma and tone, hue 200 is not disliked, so the hue is part of the
        // rule.
        const Hct bile = Hct::from(100.0, 40.0, 40.0);
        QVERIFY(isDisliked(bile));
        const Hct fixed = fixIfDisliked(bile);
        QVERIFY(std::abs(fixed.tone() - 70.0) < 0.6);
        QVERIFY(!isDisliked(Hct::from(200.0, 40.0, 40.0)));
    }

    void complementIsOppositeInTemperature()
    {
        const Hct blue = Hct::fromArgb(0xFF0000FFu);
        const TemperatureCache cache(blue);
        QVERIFY(cache.relativeTemperature(blue) < 0.2);
        // Blue is at the cold end of the scale, so its complement has to come out near the warm
        // end; the bounds 0.2 and 0.8 leave the exact place open.
        QVERIFY(cache.relativeTemperature(cache.complement()) > 0.8);
        const auto three = cache.analogous(3, 6);
        // Has to come before the index: QCOMPARE leaves the slot on a failure, so three[1] is not
        // read from a shorter list. Of three colours the given one stands in the middle, and its
        // value must be exactly the one put in.
        QCOMPARE(int(three.size()), 3);
        QCOMPARE(three[1].argb(), blue.argb());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output is included at the
// very end, after the definition. Without that include the class's meta-object would be undefined
// at link time.
DOVRIN_TEST_CORE_MAIN(TestColor)
#include "tst_color.moc"

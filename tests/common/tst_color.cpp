#include "common/color/hct.h"
#include "common/color/scheme.h"
#include "support/test_support.h"

using namespace color;

class TestColor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The primaries of sRGB under the standard viewing conditions, as the
    // CAM16 equations give them; tone is plain CIELAB L*.
    void cam16OfKnownColours_data()
    {
        QTest::addColumn<quint32>("argb");
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("j");
        QTest::addColumn<double>("tone");
        QTest::newRow("red") << 0xFFFF0000u << 27.408 << 113.357 << 46.445 << 53.233;
        QTest::newRow("green") << 0xFF00FF00u << 142.139 << 108.410 << 79.332 << 87.737;
        QTest::newRow("blue") << 0xFF0000FFu << 282.788 << 87.230 << 25.466 << 32.302;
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
        QVERIFY2(std::abs(cam.hue - hue) < 0.01, qPrintable(QString::number(cam.hue, 'f', 4)));
        QVERIFY2(std::abs(cam.chroma - chroma) < 0.01, qPrintable(QString::number(cam.chroma, 'f', 4)));
        QVERIFY2(std::abs(cam.j - j) < 0.01, qPrintable(QString::number(cam.j, 'f', 4)));
        QVERIFY2(std::abs(lstarFromArgb(argb) - tone) < 0.01, qPrintable(QString::number(lstarFromArgb(argb), 'f', 4)));
    }

    void blackHasNoChroma()
    {
        const Cam16 cam = Cam16::fromArgb(0xFF000000u);
        QCOMPARE(cam.chroma, 0.0);
        QCOMPARE(cam.j, 0.0);
    }

    // Solving a colour from its own hue, chroma and tone gives it back.
    void hctRoundTrip_data()
    {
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
        auto channelDiff = [](Argb a, Argb b, int shift) { return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)); };
        QVERIFY2(channelDiff(argb, back, 16) <= 1 && channelDiff(argb, back, 8) <= 1 && channelDiff(argb, back, 0) <= 1,
                 qPrintable(QString::number(back, 16)));
    }

    // A chroma beyond sRGB keeps hue and tone and gives up chroma.
    void outOfGamutChromaIsReduced()
    {
        const Hct h = Hct::from(282.0, 200.0, 70.0);
        QVERIFY(std::abs(h.tone() - 70.0) < 0.5);
        QVERIFY(differenceDegrees(h.hue(), 282.0) < 2.0);
        QVERIFY(h.chroma() < 200.0);
        QVERIFY(h.chroma() > 20.0);
    }

    void contrastOfTones()
    {
        QCOMPARE(contrastRatioOfTones(100, 0), 21.0);
        QCOMPARE(contrastRatioOfTones(50, 50), 1.0);
        const double up = lighterTone(40, 4.5);
        QVERIFY(up > 40);
        QVERIFY(contrastRatioOfTones(up, 40) >= 4.5 - 0.04);
        QCOMPARE(lighterTone(90, 4.5), -1.0);
        QCOMPARE(darkerTone(10, 4.5), -1.0);
    }

    // The default seed 0xFF1976D2: each role sits on its reference tone,
    // in the seed's hue, with the chroma the variant gives its palette.
    void defaultSeedScheme_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("role");
        QTest::addColumn<double>("tone");
        QTest::addColumn<double>("chroma");   // < 0: not checked
        QTest::addColumn<bool>("seedHue");

        const int tonal = int(SchemeVariant::tonalSpot);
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
        QVERIFY(roles.contains(role));
        const Hct h = Hct::fromArgb(roles.value(role).rgba());
        const QString got = QStringLiteral("tone %1 chroma %2 hue %3").arg(h.tone()).arg(h.chroma()).arg(h.hue());
        QVERIFY2(std::abs(h.tone() - tone) < 0.6, qPrintable(got));
        if (chroma >= 0) QVERIFY2(std::abs(h.chroma() - chroma) < 1.5, qPrintable(got));
        const double seed = Hct::fromArgb(0xFF1976D2u).hue();
        // Low chroma colours land a few degrees off after 8-bit rounding.
        const double hueTolerance = h.chroma() >= 16 ? 2.0 : 5.0;
        if (seedHue) QVERIFY2(differenceDegrees(h.hue(), seed) < hueTolerance, qPrintable(got));
    }

    void seedFacts()
    {
        const Hct seed = Hct::fromArgb(0xFF1976D2u);
        QVERIFY2(std::abs(seed.tone() - 49.27) < 0.05, qPrintable(QString::number(seed.tone())));
        // Content keeps the seed's colourfulness; tonal spot calms it to 36.
        const auto content = generateScheme(0xFF1976D2u, SchemeVariant::content, false);
        const auto tonal = generateScheme(0xFF1976D2u, SchemeVariant::tonalSpot, false);
        QVERIFY(Hct::fromArgb(content.primary.rgba()).chroma() > Hct::fromArgb(tonal.primary.rgba()).chroma() + 10);
        QVERIFY(Hct::fromArgb(content.primaryContainer.rgba()).chroma() > seed.chroma() - 2);
    }

    void everyVariantGenerates()
    {
        for (SchemeVariant v : allSchemeVariants()) {
            QCOMPARE(schemeVariantFromName(schemeVariantName(v)), std::optional<SchemeVariant>(v));
            for (bool dark : {false, true}) {
                const ColorScheme s = generateScheme(0xFF795548u, v, dark);
                // Text on a surface must stay readable in every variant.
                const double ratio = contrastRatioOfTones(lstarFromArgb(s.onSurface.rgba()), lstarFromArgb(s.surface.rgba()));
                QVERIFY2(ratio >= 4.5, qPrintable(schemeVariantName(v)));
                const double onPrimary = contrastRatioOfTones(lstarFromArgb(s.onPrimary.rgba()), lstarFromArgb(s.primary.rgba()));
                QVERIFY2(onPrimary >= 3.0, qPrintable(schemeVariantName(v)));
            }
        }
        QCOMPARE(schemeVariantFromName("tonalspot"), std::nullopt);
    }

    void monochromeHasNoChroma()
    {
        const ColorScheme s = generateScheme(0xFF1976D2u, SchemeVariant::monochrome, false);
        QCOMPARE(s.primary, QColor(0, 0, 0));
        for (const QColor &c : {s.secondary, s.tertiary, s.surface, s.outline})
            QVERIFY(c.red() == c.green() && c.green() == c.blue());
    }

    void pureBlack()
    {
        const ColorScheme dark = generateScheme(0xFF1976D2u, SchemeVariant::content, true);
        QCOMPARE(toPureBlack(dark, false), dark);
        const ColorScheme black = toPureBlack(dark, true);
        QCOMPARE(black.surface, QColor(0, 0, 0));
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
        const Argb accent = 0xFF00FF00u;
        QTest::newRow("asked colour wins") << std::optional<Argb>(1u) << false << std::optional<Argb>(2u) << std::optional<Argb>(3u) << 1u;
        QTest::newRow("stored primary") << std::optional<Argb>() << false << std::optional<Argb>(2u) << std::optional<Argb>(3u) << 2u;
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
        QVERIFY(cache.relativeTemperature(cache.complement()) > 0.8);
        const auto three = cache.analogous(3, 6);
        QCOMPARE(int(three.size()), 3);
        QCOMPARE(three[1].argb(), blue.argb());
    }
};

DOVRIN_TEST_CORE_MAIN(TestColor)
#include "tst_color.moc"

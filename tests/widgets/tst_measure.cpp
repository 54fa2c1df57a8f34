/*
 * Checks measured text heights and derived theme colours by relation rather than by fixed numbers:
 * a larger scale or one more line must give a greater height, and a derived container colour must
 * shift with the theme's brightness. Both tests build their themes from one seed colour.
 */
#include "common/color_ext.h"
#include "widgets/measure.h"
#include "support/test_support.h"

class TestMeasure : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void heightsGrowWithTheScale()
    {
        const ThemeData theme = ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, false);
        Measure normal(theme, 1.0);
        Measure large(theme, 1.4);
        QVERIFY(normal.bodyMediumHeight() > normal.bodySmallHeight());
        QVERIFY(large.bodyMediumHeight() > normal.bodyMediumHeight());
        QCOMPARE(normal.bodyMediumHeight(), normal.bodyMediumHeight()); // cached, stable
        const QSizeF two = normal.computeTextSize(QStringLiteral("a\nb"), theme.text.bodyMedium);
        // The same two-line text again, now limited to one line by the last argument.
        const QSizeF one = normal.computeTextSize(QStringLiteral("a\nb"), theme.text.bodyMedium, 1);
        QVERIFY(two.height() > one.height());
    }

    void derivedColoursBlendTowardTheBackground_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light darkens") << false;
        QTest::newRow("dark lightens") << true;
    }
    void derivedColoursBlendTowardTheBackground()
    {
        QFETCH(bool, dark);
        const ThemeData theme = ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, dark);
        CommonTheme common(theme);
        const QColor c = common.darken3PrimaryContainer();
        // lightness() is a whole number from 0 to 255 and the comparison is strict, so a blend too
        // weak to move it one step fails.
        const int before = theme.colors.primaryContainer.lightness();
        QVERIFY(dark ? c.lightness() > before : c.lightness() < before);
        QCOMPARE(common.darken2SecondaryContainer(),
                 colorext::blendDarken(theme.colors.secondaryContainer, 0.2, dark));
    }
};

DOVRIN_TEST_MAIN(TestMeasure)
#include "tst_measure.moc"

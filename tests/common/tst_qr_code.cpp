// QR codes decode back to their text with a real decoder (zbarimg).
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "common/qr_code.h"
#include "support/test_support.h"

namespace {

// The text zbarimg reads from the image; empty when it finds no code.
QString decodeWithZbar(const QImage &image, const QString &dir)
{
    // Failures before decoding come back as text in angle brackets, so the caller's comparison
    // shows the cause instead of an empty string. The --raw option leaves out the symbol type
    // before the text, and trimming drops the line end printed after it.
    const QString path = dir + QStringLiteral("/code.png");
    if (!image.save(path)) return QStringLiteral("<not saved>");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(testsupport::kWaitLimitMs)) return QStringLiteral("<zbarimg hung>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

class TestQrCode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Checked once up front: when this fails, no other test in the class runs, so a missing
        // tool is not mistaken for bad codes.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(),
                 "zbarimg (zbar-tools) is needed: scripts/install-deps.sh installs it");
    }

    void decodesBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ink");
        QTest::addColumn<QString>("paper");
        QTest::newRow("payment address") << "https://pay.example.com/checkout/2024020112000002?sign=a%2Bb&amount=1490"
                                         << "#000000" << "#ffffff";
        QTest::newRow("invite link with non-ASCII") << "https://www.example.com/#/register?code=ABCD1234&名=值"
                                                    << "#000000" << "#ffffff";
        QTest::newRow("dark theme colours") << "weixin://wxpay/bizpayurl?pr=abc123" << "#e6e1e5" << "#1c1b1f";
    }
    void decodesBack()
    {
        QFETCH(QString, text);
        QFETCH(QString, ink);
        QFETCH(QString, paper);
        const std::optional<QrMatrix> m = qrcode::encode(text);
        QVERIFY(m);
        // One entry for each module of the square: a 21-module code has 441.
        QCOMPARE(m->dark.size(), m->size * m->size);
        // Every code starts with its finder pattern: a dark 7 × 7 ring.
        for (int i = 0; i < 7; ++i) {
            QVERIFY(m->at(i, 0));
            QVERIFY(m->at(0, i));
        }
        QTemporaryDir dir;
        // zbar reads dark on light; a dark theme's code is checked inverted.
        const bool darkTheme = QColor(paper).lightness() < QColor(ink).lightness();
        // Adding 8 allows a margin of 4 modules on both sides, at 8 pixels a module: size 21 gives
        // 8 × 29 = 232 pixels.
        QImage image = qrcode::render(*m, 8 * (m->size + 8), QColor(ink), QColor(paper), 4);
        // The dark row's ink #e6e1e5 becomes #191e1a and its paper #1c1b1f becomes #e3e4e0, which
        // is dark on light again.
        if (darkTheme) image.invertPixels();
        QCOMPARE(decodeWithZbar(image, dir.path()), text);
    }

    void cannotEncode()
    {
        QVERIFY(!qrcode::encode(QString()));
        // The largest QR code holds 2953 bytes, so 8000 letters must be refused.
        QVERIFY(!qrcode::encode(QString(8000, QLatin1Char('a'))));
    }
};

DOVRIN_TEST_MAIN(TestQrCode)
#include "tst_qr_code.moc"

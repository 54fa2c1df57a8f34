/*
 * Checks how BoolToIntConverter turns one JSON value into an integer. Booleans give 1 or 0, whole
 * numbers and whole-number text with optional blanks pass through, and the other kinds tried here,
 * fractions among them, give 0 instead of an error.
 */
#include "models/bool_to_int.h"
#include "support/test_support.h"

class TestBoolToInt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("json"); // one element of a JSON list
        QTest::addColumn<qint64>("expected");
        QTest::newRow("true") << QByteArray("true") << qint64(1);
        QTest::newRow("false") << QByteArray("false") << qint64(0);
        QTest::newRow("integer") << QByteArray("7") << qint64(7);
        QTest::newRow("numeric text") << QByteArray("\"12\"") << qint64(12);
        QTest::newRow("signed text with blanks") << QByteArray("\" -3 \"") << qint64(-3);
        QTest::newRow("other text") << QByteArray("\"yes\"") << qint64(0);
        QTest::newRow("fraction") << QByteArray("1.5") << qint64(0);
        QTest::newRow("null") << QByteArray("null") << qint64(0);
        QTest::newRow("list") << QByteArray("[1]") << qint64(0);
        QTest::newRow("object") << QByteArray("{\"a\": 1}") << qint64(0);
    }
    void reads()
    {
        QFETCH(QByteArray, json);
        // QJsonDocument wants an array or object at the top, so the value is wrapped in a list and
        // taken out again.
        const QJsonValue v = QJsonDocument::fromJson("[" + json + "]").array().at(0);
        QTEST(BoolToIntConverter::fromJson(v), "expected");
    }
};

DOVRIN_TEST_CORE_MAIN(TestBoolToInt)
#include "tst_bool_to_int.moc"

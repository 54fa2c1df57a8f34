// The kept inputs of the fuzzing programs, run through the same readers in
// the normal build: the seed corpora and every input that once broke a
// reader (regressions/<reader>/). A reader that breaks one of its rules
// aborts, which fails the test.

#include <QDir>
#include <QDirIterator>

#include "common/common_print.h"
#include "readers.h"
#include "support/test_support.h"

class TestFuzzReplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        commonPrint().setPrinter([](const QString &) {});
    }

    void keptInputs_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("path");
        const QString root = QStringLiteral(DOVRIN_SOURCE_DIR "/tests/fuzz/");
        int rows = 0;
        for (const fuzzreaders::Entry &entry : fuzzreaders::all()) {
            const QString reader = QString::fromLatin1(entry.name);
            for (const char *kind : {"corpus", "regressions"}) {
                QDirIterator files(root + QLatin1String(kind) + QLatin1Char('/') + reader, QDir::Files);
                while (files.hasNext()) {
                    const QString path = files.next();
                    const QString row = reader + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/') +
                                        QFileInfo(path).fileName();
                    QTest::newRow(qPrintable(row)) << reader << path;
                    ++rows;
                }
            }
        }
        QVERIFY(rows > 0);
    }
    void keptInputs()
    {
        QFETCH(QString, reader);
        QFETCH(QString, path);
        const fuzzreaders::Entry *entry = fuzzreaders::find(reader.toLatin1());
        QVERIFY(entry);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        entry->read(file.readAll());
    }

    // Every reader also meets nothing at all.
    void emptyInput()
    {
        for (const fuzzreaders::Entry &entry : fuzzreaders::all()) entry.read(QByteArrayView());
    }
};

DOVRIN_TEST_CORE_MAIN(TestFuzzReplay)
#include "tst_fuzz_replay.moc"

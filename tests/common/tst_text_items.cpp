// Characters, words, sentences and lines as a screen reader asks for them
// (at-spi2's boundaries): the items of each kind tile the text, so asking
// from each answer's end, or for the item after or before, walks the whole
// text once and in order, in Indonesian and Japanese alike; words in
// Chinese and Japanese are runs of one script, never across a sentence's
// end or a line break; a long text is read in pieces around the offset;
// offsets in characters and in UTF-16 units map both ways.

#include <QtTest>

#include "common/text/text_items.h"
#include "support/test_support.h"

using textitems::Boundary;
using textitems::CodePoints;
using textitems::Span;

namespace tst_text_items {

const QString kIndonesian = QStringLiteral("Baris pertama di sini. Kalimat kedua!\nBaris dua? Ya.\nBaris ketiga");
const QString kJapanese = QStringLiteral("接続できません。\n助けてください！\nありが");

QString said(const QString &text, const Span &span)
{
    return span.isNone() ? QStringLiteral("<none>") : text.mid(span.start, span.end - span.start);
}

// The items met by asking at the end of each answer, from the start.
QStringList walkFromEnds(const QString &text, Boundary boundary)
{
    const textitems::Text t = textitems::Text::of(text);
    QStringList items;
    int offset = 0;
    while (offset < text.size() && items.size() <= text.size()) {
        const Span span = textitems::itemAt(t, boundary, offset);
        items << said(text, span);
        if (span.isNone() || span.start != offset || span.end <= offset) break;
        offset = span.end;
    }
    return items;
}

const char *nameOf(Boundary b)
{
    switch (b) {
    case Boundary::character: return "character";
    case Boundary::wordStart: return "word start";
    case Boundary::wordEnd: return "word end";
    case Boundary::wordEdge: return "word edge";
    case Boundary::sentenceStart: return "sentence start";
    case Boundary::sentenceEnd: return "sentence end";
    case Boundary::lineStart: return "line start";
    case Boundary::lineEnd: return "line end";
    }
    return "?";
}

const QList<Boundary> kAllBoundaries{Boundary::character,     Boundary::wordStart,   Boundary::wordEnd,
                                      Boundary::wordEdge,      Boundary::sentenceStart, Boundary::sentenceEnd,
                                      Boundary::lineStart,     Boundary::lineEnd};

} // namespace tst_text_items

using namespace tst_text_items;
Q_DECLARE_METATYPE(textitems::Boundary)

class TestTextItems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void itemsAsAtspiMeansThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Boundary>("boundary");
        QTest::addColumn<QStringList>("items");
        const QString english = QStringLiteral("First line here. Second sentence!\nLine two? Yes.\nThird line");
        QTest::newRow("lines with their breaks") << english << Boundary::lineStart
                                                 << QStringList{QStringLiteral("First line here. Second sentence!\n"),
                                                                QStringLiteral("Line two? Yes.\n"), QStringLiteral("Third line")};
        QTest::newRow("lines after their breaks") << english << Boundary::lineEnd
                                                  << QStringList{QStringLiteral("First line here. Second sentence!"),
                                                                 QStringLiteral("\nLine two? Yes."), QStringLiteral("\nThird line")};
        QTest::newRow("sentences with their space") << english << Boundary::sentenceStart
                                                    << QStringList{QStringLiteral("First line here. "), QStringLiteral("Second sentence!\n"),
                                                                   QStringLiteral("Line two? "), QStringLiteral("Yes.\n"),
                                                                   QStringLiteral("Third line")};
        QTest::newRow("sentences after their space") << english << Boundary::sentenceEnd
                                                     << QStringList{QStringLiteral("First line here."), QStringLiteral(" Second sentence!"),
                                                                    QStringLiteral("\nLine two?"), QStringLiteral(" Yes."),
                                                                    QStringLiteral("\nThird line")};
        QTest::newRow("Indonesian words") << kIndonesian << Boundary::wordStart
                                          << QStringList{QStringLiteral("Baris "),  QStringLiteral("pertama "), QStringLiteral("di "),
                                                         QStringLiteral("sini. "),  QStringLiteral("Kalimat "), QStringLiteral("kedua!\n"),
                                                         QStringLiteral("Baris "),  QStringLiteral("dua? "),    QStringLiteral("Ya.\n"),
                                                         QStringLiteral("Baris "),  QStringLiteral("ketiga")};
        QTest::newRow("Indonesian words by their ends")
            << QStringLiteral("Kalimat kedua!\nYa") << Boundary::wordEnd
            << QStringList{QStringLiteral("Kalimat"), QStringLiteral(" kedua"), QStringLiteral("!\nYa")};
        QTest::newRow("Japanese words") << kJapanese << Boundary::wordStart
                                        << QStringList{QStringLiteral("接続"), QStringLiteral("できません。\n"), QStringLiteral("助"),
                                                       QStringLiteral("けてください！\n"), QStringLiteral("ありが")};
        QTest::newRow("Japanese words by their ends")
            << kJapanese << Boundary::wordEnd
            << QStringList{QStringLiteral("接続"), QStringLiteral("できません"), QStringLiteral("。\n助"), QStringLiteral("けてください"),
                           QStringLiteral("！\nありが")};
        QTest::newRow("Japanese sentences") << kJapanese << Boundary::sentenceStart
                                            << QStringList{QStringLiteral("接続できません。\n"), QStringLiteral("助けてください！\n"),
                                                           QStringLiteral("ありが")};
        QTest::newRow("Japanese lines") << kJapanese << Boundary::lineStart
                                        << QStringList{QStringLiteral("接続できません。\n"), QStringLiteral("助けてください！\n"),
                                                       QStringLiteral("ありが")};
        QTest::newRow("a Japanese word among Indonesian ones, no space before it")
            << QStringLiteral("Baris ketiga 日本語 x") << Boundary::wordStart
            << QStringList{QStringLiteral("Baris "), QStringLiteral("ketiga "), QStringLiteral("日本語 "), QStringLiteral("x")};
        QTest::newRow("Japanese words and what lies between them")
            << QStringLiteral("ketiga 日本語 x") << Boundary::wordEdge
            << QStringList{QStringLiteral("ketiga"), QStringLiteral(" "), QStringLiteral("日本語"), QStringLiteral(" "), QStringLiteral("x")};
        QTest::newRow("katakana and a prolonged sound") << QStringLiteral("コーヒーをください") << Boundary::wordStart
                                                        << QStringList{QStringLiteral("コーヒー"), QStringLiteral("をください")};
        QTest::newRow("characters, an emoji one") << QStringLiteral("x😀y 日") << Boundary::character
                                                  << QStringList{QStringLiteral("x"), QStringLiteral("😀"), QStringLiteral("y"),
                                                                 QStringLiteral(" "), QStringLiteral("日")};
        QTest::newRow("CR LF is one break") << QStringLiteral("one\r\ntwo") << Boundary::lineStart
                                            << QStringList{QStringLiteral("one\r\n"), QStringLiteral("two")};
        QTest::newRow("an empty line") << QStringLiteral("a\n\nb") << Boundary::lineStart
                                       << QStringList{QStringLiteral("a\n"), QStringLiteral("\n"), QStringLiteral("b")};
        QTest::newRow("space before the first word") << QStringLiteral("  hello world") << Boundary::wordStart
                                                     << QStringList{QStringLiteral("  "), QStringLiteral("hello "), QStringLiteral("world")};
    }
    void itemsAsAtspiMeansThem()
    {
        QFETCH(QString, text);
        QFETCH(Boundary, boundary);
        QFETCH(QStringList, items);
        QCOMPARE(walkFromEnds(text, boundary), items);
    }

    // Whatever the text and the kind, the items tile it: the item at every
    // offset holds it, the one after starts where it ends, the one before
    // ends where it starts, and none lies before the first or after the
    // last.
    void itemsTileTheText_data()
    {
        QTest::addColumn<QString>("text");
        const QList<std::pair<const char *, QString>> texts{
            {"Indonesian", kIndonesian},
            {"Japanese", kJapanese},
            {"Japanese with sentences and spaces", QStringLiteral("一行目です。二つ目の文！ \n\n二行目？はい。\r\n三行目 ")},
            {"emoji and Japanese", QStringLiteral("x😀y 日本語 z😀")},
            {"final break", QStringLiteral("Line one.\nLine two.\n")},
            {"spaces only", QStringLiteral("   ")},
            {"one character", QStringLiteral("a")},
            {"punctuation between words", QStringLiteral("probe@example.com, ya... (oke)!")},
        };
        for (const auto &[name, text] : texts) QTest::newRow(name) << text;
    }
    void itemsTileTheText()
    {
        QFETCH(QString, text);
        const textitems::Text t = textitems::Text::of(text);
        const int length = int(text.size());
        QStringList wrong;
        for (const Boundary b : kAllBoundaries) {
            const QString kind = QString::fromLatin1(nameOf(b));
            if (walkFromEnds(text, b).join(QString()) != text)
                wrong << kind + QStringLiteral(": walked ") + walkFromEnds(text, b).join(QLatin1Char('|'));
            for (int o = 0; o < length; ++o) {
                const Span at = textitems::itemAt(t, b, o);
                if (at.isNone() || at.start > o || at.end <= o) {
                    wrong << kind + QStringLiteral(" at %1: %2..%3").arg(o).arg(at.start).arg(at.end);
                    continue;
                }
                const Span after = textitems::itemAfter(t, b, o);
                const Span next = at.end < length ? textitems::itemAt(t, b, at.end) : Span{};
                if (after != next) wrong << kind + QStringLiteral(" after %1: %2..%3").arg(o).arg(after.start).arg(after.end);
                const Span before = textitems::itemBefore(t, b, o);
                if ((at.start == 0 && !before.isNone()) || (at.start > 0 && (before.end != at.start || before != textitems::itemAt(t, b, before.start))))
                    wrong << kind + QStringLiteral(" before %1: %2..%3").arg(o).arg(before.start).arg(before.end);
            }
            // Asking after from the first item reaches the last, once.
            QString afterWalk;
            for (Span s = textitems::itemAt(t, b, 0); !s.isNone() && afterWalk.size() <= length; s = textitems::itemAfter(t, b, s.start))
                afterWalk += said(text, s);
            if (afterWalk != text) wrong << kind + QStringLiteral(": after from the start said ") + afterWalk;
            // And before from the end reaches the first.
            QString beforeWalk;
            for (Span s = textitems::itemAt(t, b, length - 1); !s.isNone() && beforeWalk.size() <= length;
                 s = textitems::itemBefore(t, b, s.start))
                beforeWalk.prepend(said(text, s));
            if (beforeWalk != text) wrong << kind + QStringLiteral(": before from the end said ") + beforeWalk;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 15).join(QLatin1Char('\n'))));
    }

    // The end of the text, where the caret is after typing, and places
    // outside it.
    void atTheEndAndOutside_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Boundary>("boundary");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("item");
        QTest::newRow("the last word at the end") << QStringLiteral("probe@example.com") << Boundary::wordStart << 17 << QStringLiteral("com");
        QTest::newRow("the last word, spaces after it") << QStringLiteral("ya  ") << Boundary::wordStart << 4 << QStringLiteral("ya  ");
        QTest::newRow("no character at the end") << QStringLiteral("ab") << Boundary::character << 2 << QStringLiteral("<none>");
        QTest::newRow("the empty line after a final break") << QStringLiteral("a\nb\n") << Boundary::lineStart << 4 << QString();
        QTest::newRow("the last line's end after a final break") << QStringLiteral("a\nb\n") << Boundary::lineEnd << 4 << QStringLiteral("\n");
        QTest::newRow("the last line without a final break") << QStringLiteral("a\nbc") << Boundary::lineStart << 4 << QStringLiteral("bc");
        QTest::newRow("past the end") << QStringLiteral("abc") << Boundary::wordStart << 4 << QStringLiteral("<none>");
        QTest::newRow("before the start") << QStringLiteral("abc") << Boundary::lineStart << -1 << QStringLiteral("<none>");
        QTest::newRow("an empty text") << QString() << Boundary::lineStart << 0 << QStringLiteral("<none>");
    }
    void atTheEndAndOutside()
    {
        QFETCH(QString, text);
        QFETCH(Boundary, boundary);
        QFETCH(int, offset);
        QFETCH(QString, item);
        QCOMPARE(said(text, textitems::itemAt(textitems::Text::of(text), boundary, offset)), item);
        if (offset < 0 || offset > text.size()) {
            QVERIFY(textitems::itemBefore(textitems::Text::of(text), boundary, offset).isNone());
            QVERIFY(textitems::itemAfter(textitems::Text::of(text), boundary, offset).isNone());
        }
    }

    // A long text is read in pieces around the offset, whatever it holds:
    // one word, one run of Japanese, one line, words.
    void longTextsReadInPieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Boundary>("boundary");
        QTest::addColumn<int>("mostRead");
        QString words;
        while (words.size() < 100000) words += QStringLiteral("kata ");
        QString lines;
        while (lines.size() < 100000) lines += QStringLiteral("Baris ini.\n");
        QTest::newRow("words") << words << Boundary::wordStart << 4096;
        QTest::newRow("sentences") << lines << Boundary::sentenceEnd << 4096;
        QTest::newRow("lines") << lines << Boundary::lineStart << 4096;
        QTest::newRow("characters") << words << Boundary::character << 4096;
        // One item of the whole text: it is read whole, a bounded number of
        // times over.
        QTest::newRow("one word") << QString(100000, QLatin1Char('x')) << Boundary::wordStart << 1000000;
        QTest::newRow("one run of Japanese") << QString(100000, QChar(0x65E5)) << Boundary::wordEnd << 1000000;
        QTest::newRow("one line") << QString(100000, QLatin1Char('x')) << Boundary::lineEnd << 1000000;
    }
    void longTextsReadInPieces()
    {
        QFETCH(QString, text);
        QFETCH(Boundary, boundary);
        QFETCH(int, mostRead);
        qint64 read = 0;
        textitems::Text t;
        t.length = int(text.size());
        t.read = [&](int from, int to) {
            read += to - from;
            return text.mid(from, to - from);
        };
        const int middle = t.length / 2;
        const Span at = textitems::itemAt(t, boundary, middle);
        const Span after = textitems::itemAfter(t, boundary, middle);
        const Span before = textitems::itemBefore(t, boundary, middle);
        QVERIFY2(read <= mostRead, qPrintable(QStringLiteral("%1 characters read").arg(read)));
        QVERIFY(at.start <= middle && middle < at.end);
        QVERIFY(after.isNone() || after.start == at.end);
        QVERIFY(before.isNone() || before.end == at.start);
        const textitems::Text whole = textitems::Text::of(text);
        QCOMPARE(at, textitems::itemAt(whole, boundary, middle));
    }

    void charactersAndUnits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("characterStarts");
        QTest::newRow("no pairs") << QStringLiteral("日本語 z") << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("an emoji") << QStringLiteral("x😀y 日本語 z") << QList<int>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10};
        QTest::newRow("emoji side by side") << QStringLiteral("😀😀") << QList<int>{0, 2, 4};
        QTest::newRow("a lone half") << QString(QChar(0xD83D)) + QStringLiteral("a") << QList<int>{0, 1, 2};
    }
    void charactersAndUnits()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, characterStarts);
        const CodePoints points(text);
        QCOMPARE(points.count(), int(characterStarts.size()) - 1);
        for (int c = 0; c < characterStarts.size(); ++c) {
            QCOMPARE(points.toUnits(c), characterStarts[c]);
            QCOMPARE(points.toCharacters(characterStarts[c]), c);
        }
        // Inside a pair is the pair's start; outside the text is its edge.
        for (int c = 0; c + 1 < characterStarts.size(); ++c)
            if (characterStarts[c + 1] - characterStarts[c] == 2) QCOMPARE(points.toCharacters(characterStarts[c] + 1), c);
        QCOMPARE(points.toCharacters(-3), 0);
        QCOMPARE(points.toUnits(points.count() + 5), int(text.size()));
    }
};

DOVRIN_TEST_CORE_MAIN(TestTextItems)
#include "tst_text_items.moc"

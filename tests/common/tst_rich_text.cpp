/*
 * Runs HTML and Markdown bodies through the richtext functions and compares the result, either
 * exactly or by fragments that must be present or absent. The main path is contentToHtml, which
 * treats blank, plain, HTML and Markdown text differently, followed by prepareImages, which swaps
 * image tags for numbered placeholders and lists their addresses. The last test joins the two
 * steps. markdownToHtml is also called directly, for text that need not be recognised as Markdown.
 * Apart from that last test, the rows come from the slot with the same name plus _data, so the two
 * must be renamed together.
 */
#include <QTest>

#include "common/rich_text.h"
#include "support/test_support.h"

using richtext::ImageRef;
// The prepareImages rows carry their expected images in a QList<ImageRef> column, and test data
// columns need a type the meta-object system knows.
Q_DECLARE_METATYPE(richtext::ImageRef)

class TestRichText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void markdownDetection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("markdown");
        // One row per pattern, then what must not count.
        QTest::newRow("heading") << "intro\n## Title" << true;
        QTest::newRow("strong on one line") << "a **bold** word" << true;
        QTest::newRow("single pair of asterisks") << "an *emphasised* word" << true;
        QTest::newRow("link") << "see [here](https://example.com)" << true;
        QTest::newRow("image") << "![x](https://example.com/a.png)" << true;
        // The dash opens a line directly below prose, with no blank line between, and that is
        // enough to count.
        QTest::newRow("bullet item in prose") << "Dear users,\n- the plan changes\nThanks" << true;
        QTest::newRow("numbered item") << "steps:\n1. open" << true;
        QTest::newRow("rule") << "above\n----\nbelow" << true;
        QTest::newRow("fence") << "```\ncode" << true;
        QTest::newRow("inline code") << "run `ls` now" << true;
        QTest::newRow("quote") << "> quoted" << true;
        QTest::newRow("table row") << "|a|b|" << true;
        QTest::newRow("blank") << "   \n\t\n " << false;
        QTest::newRow("plain sentence") << "Maintenance tonight from 2 to 4." << false;
        // The opening and closing asterisks must be on the same line, unlike here.
        QTest::newRow("strong across lines") << "**hello\nworld**" << false;
        QTest::newRow("html paragraph") << "<p>Hello <b>there</b></p>" << false;
        QTest::newRow("hash without space") << "#tag only" << false;
        // A digit and a dot do not make a list item by themselves: "1. open" has a space after the
        // dot, while here a 5 follows.
        QTest::newRow("decimal number") << "1.5 million users" << false;
        QTest::newRow("dash inside a line") << "a - b" << false;
        QTest::newRow("rule with trailing text") << "--- end" << false;
    }
    void markdownDetection()
    {
        QFETCH(QString, text);
        QFETCH(bool, markdown);
        QCOMPARE(richtext::isMarkdownContent(text), markdown);
    }

    void contentToHtml_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("contains");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("blank is one paragraph, unescaped")
            << " \n " << QStringList{"<p> \n </p>"} << QStringList{};
        // The plain path only adds the paragraph tags: the ampersand must come out as it went in,
        // not as an entity.
        QTest::newRow("plain sentence is one paragraph")
            << "Hello & welcome" << QStringList{"<p>Hello & welcome</p>"} << QStringList{};
        // The absent fragment catches HTML being wrapped in a second paragraph.
        QTest::newRow("html stays unchanged")
            << "<p>Hi <b>there</b></p>" << QStringList{"<p>Hi <b>there</b></p>"} << QStringList{"<p><p>"};
        QTest::newRow("markdown keeps an embedded tag")
            << "# Title\n\nsome <span style=\"color:red\">red</span> text"
            << QStringList{"<span style=\"color:red\">red</span>", "<h1 id=\"title\">Title</h1>"} << QStringList{};
        // The list item makes the body count as Markdown; without it the tags could take the path
        // that leaves HTML unchanged. The filter replaces the opening bracket only, so the
        // expected text still ends in a plain ">".
        QTest::newRow("tag filter escapes script and iframe")
            << "- item\n\n<script>alert(1)</script>\n\n<iframe src=x></iframe>"
            << QStringList{"&lt;script>", "&lt;iframe"} << QStringList{"<script>", "<iframe"};
        QTest::newRow("table")
            << "| a | b |\n|---|---|\n| 1 | 2 |" << QStringList{"<table>", "<th>a</th>", "<td>2</td>"} << QStringList{};
        QTest::newRow("strike-through, task list, autolink")
            << "- [x] ~~old~~ done\n- see www.example.com"
            << QStringList{"<del>old</del>", "\u2611 <del>", "<a href=\"http://www.example.com\">"} << QStringList{"<input"};
        // Both headings reduce to hello-world, so the second gets the suffix -1. The closing quote
        // in the first fragment matters: without it the second id would satisfy both checks.
        QTest::newRow("repeated headings get numbered ids")
            << "## Hello, World!\n\n## Hello, World!" << QStringList{"id=\"hello-world\"", "id=\"hello-world-1\""}
            << QStringList{};
        // The bold word is a pattern the detection accepts, so this row does not depend on a
        // footnote being recognised as Markdown.
        QTest::newRow("footnote")
            << "**Note** text[^1]\n\n[^1]: note" << QStringList{"footnotes"} << QStringList{};
    }
    void contentToHtml()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, contains);
        QFETCH(QStringList, absent);
        const QString html = richtext::contentToHtml(body);
        // QVERIFY2 leaves the test function at the first failure, so later fragments of that row
        // go unchecked; the message prints the whole HTML to make up for it.
        for (const QString &c : contains) QVERIFY2(html.contains(c), qPrintable(c + " not in " + html));
        for (const QString &a : absent) QVERIFY2(!html.contains(a), qPrintable(a + " in " + html));
    }

    // What the converter adds to cmark-gfm: emoji short codes, colour dots
    // after inline code that is a colour, alert blocks.
    void markdownExtensions_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("contains");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("open task") << "- [ ] todo" << QStringList{"\u2610 todo"} << QStringList{"<input"};
        QTest::newRow("short code") << ":smile: done" << QStringList{"😄 done"} << QStringList{":smile:"};
        // Underscores and signs inside a name also mean something to Markdown, so the name must be
        // found even when the text around it was split. The outer double underscores still have to
        // give strong text.
        QTest::newRow("names the parser splits at underscores and signs")
            << "__:white_check_mark:__ and :+1: and :-1:" << QStringList{"<strong>✅</strong>", "👍", "👎"} << QStringList{};
        // The colon after nothing_here closes the unknown name and also opens :smile:. A search
        // that skipped past it would miss the second name.
        QTest::newRow("unknown name stays, a known one after it is found")
            << "a:nothing_here:smile:" << QStringList{"a:nothing_here😄"} << QStringList{};
        // In 10:30:45 the part :30: has the shape of a short code but is expected to stay, and
        // names inside inline code are not replaced.
        QTest::newRow("times and code stay as written")
            << "at 10:30:45 run `:smile:`" << QStringList{"10:30:45", "<code>:smile:</code>"} << QStringList{"😄"};
        // The pairs are read as hex: 19 is 25, 76 is 118 and d2 is 210. With no alpha given, it is
        // written as 1.00.
        QTest::newRow("hex colour")
            << "brand `#1976d2`" << QStringList{"<code>#1976d2 <span class=\"swatch\" style=\"color: rgba(25,118,210,1.00);\">"}
            << QStringList{};
        // Each short digit is doubled: f becomes ff, or 255, and the last 8 becomes 88, or 136,
        // and 136 / 255 rounds to 0.53.
        QTest::newRow("short hex with alpha") << "`#f008`" << QStringList{"rgba(255,0,0,0.53)"} << QStringList{};
        // Hue 120 at full saturation and 25% lightness has only green, 0.25 * 2 * 255 = 127.5,
        // which is expected as 128.
        QTest::newRow("rgb and hsl")
            << "`rgb(25, 118, 210)` `hsla(120, 100%, 25%, 0.5)`"
            << QStringList{"rgba(25,118,210,1.00)", "rgba(0,128,0,0.50)"} << QStringList{};
        // The code must be a complete colour and nothing else. The four cases fail by extra text,
        // five hex digits, a missing third component and missing percent signs.
        QTest::newRow("code that only mentions a colour has no dot")
            << "`color: #fff` `#12345` `rgb(1, 2)` `hsl(1, 2, 3)`" << QStringList{"<code>color: #fff</code>"}
            << QStringList{"swatch"};
        QTest::newRow("fenced code has no dot") << "```\n#ffffff\n```" << QStringList{"#ffffff"} << QStringList{"swatch"};
        // An alert becomes a table with one cell in place of the blockquote, and its marker line
        // is replaced by a title paragraph.
        QTest::newRow("note alert")
            << "> [!NOTE]\n> Read *this*."
            << QStringList{"<table class=\"alert alert-note\"", "<td class=\"alert alert-note\">", "Note</p>",
                           "<p>Read <em>this</em>.</p>", "</td></tr></table>"}
            << QStringList{"[!NOTE]", "<blockquote>"};
        QTest::newRow("marker in any case, body in later blocks")
            << "> [!warning]\n>\n> - one\n> - **two**"
            << QStringList{"alert-warning", "Warning</p>", "<li><strong>two</strong></li>"} << QStringList{"<blockquote>"};
        // The marker counts only when it is alone on its line; with text after it, the marker
        // stays visible in an ordinary quote.
        QTest::newRow("marker with text on its line stays a quote")
            << "> [!TIP] inline" << QStringList{"<blockquote>", "[!TIP] inline"} << QStringList{"alert"};
        QTest::newRow("unknown kind stays a quote")
            << "> [!DANGER]\n> x" << QStringList{"<blockquote>"} << QStringList{"alert"};
        // The absent "[!" covers both markers at once, so the inner quote must be converted as
        // well as the outer one.
        QTest::newRow("alert inside an alert")
            << "> [!CAUTION]\n> outer\n>\n> > [!TIP]\n> > inner"
            << QStringList{"alert-caution", "alert-tip", "<p>inner</p>"} << QStringList{"[!", "<blockquote>"};
    }
    void markdownExtensions()
    {
        QFETCH(QString, markdown);
        QFETCH(QStringList, contains);
        QFETCH(QStringList, absent);
        // Skips the detection in contentToHtml, since text such as ":smile: done" has none of the
        // Markdown patterns listed above.
        const QString html = richtext::markdownToHtml(markdown);
        for (const QString &c : contains) QVERIFY2(html.contains(c), qPrintable(c + " not in " + html));
        for (const QString &a : absent) QVERIFY2(!html.contains(a), qPrintable(a + " in " + html));
    }

    void prepareImages_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QList<ImageRef>>("images");
        // The number in the placeholder is the index into the image list. The alt text moves to
        // that list and is not kept in the new tag.
        QTest::newRow("double quotes")
            << "<p><img src=\"https://a.test/x.png\" alt=\"Plan\"></p>" << "<p><img src=\"rich-image:0\" /></p>"
            << QList<ImageRef>{{"https://a.test/x.png", "Plan"}};
        QTest::newRow("single quotes, alt first, upper case")
            << "<IMG ALT='a b' SRC='http://a.test/y.png'/>" << "<img src=\"rich-image:0\" />"
            << QList<ImageRef>{{"http://a.test/y.png", "a b"}};
        // Entities are decoded in both attributes, so the address is ready to request: &amp;
        // becomes a plain & between the parameters.
        QTest::newRow("unquoted and entities")
            << "<img src=https://a.test/z.png?a=1&amp;b=2 alt=&quot;q&quot;>" << "<img src=\"rich-image:0\" />"
            << QList<ImageRef>{{"https://a.test/z.png?a=1&b=2", "\"q\""}};
        // A tag without a usable address is removed and takes no number; a src of blanks counts as
        // empty.
        QTest::newRow("no src and empty src show nothing")
            << "a<img alt=\"none\">b<img src=\"  \">c" << "abc" << QList<ImageRef>{};
        // The attribute name must match as a whole, otherwise the "no" of data-src would be taken
        // as the address.
        QTest::newRow("numbered in order, data-src is not src")
            << "<img data-src=\"no\" src=\"https://a.test/1\"><img src=\"https://a.test/2\">"
            << "<img src=\"rich-image:0\" /><img src=\"rich-image:1\" />"
            << QList<ImageRef>{{"https://a.test/1", ""}, {"https://a.test/2", ""}};
    }
    void prepareImages()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QFETCH(QList<ImageRef>, images);
        const richtext::PreparedHtml prepared = richtext::prepareImages(html);
        QCOMPARE(prepared.html, expected);
        QCOMPARE(prepared.images, images);
    }

    void imageFailureText_data()
    {
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("shown");
        QTest::newRow("with alt text") << "Broken map" << "图片加载失败: Broken map";
        // Without alt text the colon and the space after it go too.
        QTest::newRow("without alt text") << "" << "图片加载失败";
    }
    void imageFailureText()
    {
        QFETCH(QString, alt);
        QFETCH(QString, shown);
        QCOMPARE(richtext::imageFailureText(alt), shown);
    }

    void firstBlocksEnd_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("minLength");
        QTest::addColumn<QString>("firstPart");
        QTest::newRow("short text is whole") << "<p>a</p><p>b</p>" << 100 << "<p>a</p><p>b</p>";
        // The length is measured in the HTML, tags included: the first block has only 4 letters
        // but ends at position 11, which is past 5. The line break after it is left to the next
        // part.
        QTest::newRow("cut after the block that passes the length") << "<p>aaaa</p>\n<p>b</p>\n<p>c</p>" << 5
                                                                    << "<p>aaaa</p>";
        // The inner paragraph ends at position 23, already past 10, but the table is still open
        // there. The cut has to wait for its closing tag at 41.
        QTest::newRow("never inside a table or a nested list")
            << "<table><tr><td><p>x</p></td></tr></table><ul><li><ul><li>y</li></ul></li></ul><p>z</p>" << 10
            << "<table><tr><td><p>x</p></td></tr></table>";
        // The div is never closed, so no position lies outside all elements and nothing can be cut
        // off.
        QTest::newRow("unbalanced html stays whole") << "<div><p>aaaa</p><p>b</p>" << 3 << "<div><p>aaaa</p><p>b</p>";
    }
    void firstBlocksEnd()
    {
        QFETCH(QString, html);
        QFETCH(int, minLength);
        QFETCH(QString, firstPart);
        QCOMPARE(html.left(richtext::firstBlocksEnd(html, minLength)), firstPart);
    }

    void markdownImagesReachTheRewriter()
    {
        // Checks that the image tag written by the converter is one prepareImages can read; the
        // title "t" has no place in an ImageRef.
        const auto prepared = richtext::prepareImages(richtext::contentToHtml("![Logo](https://a.test/l.png \"t\")"));
        QCOMPARE(prepared.images, (QList<ImageRef>{{"https://a.test/l.png", "Logo"}}));
    }
};

DOVRIN_TEST_CORE_MAIN(TestRichText)
#include "tst_rich_text.moc"

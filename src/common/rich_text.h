#pragma once
// Panel content (notices, knowledge articles, plan descriptions) arrives as
// Markdown, HTML or plain text. These pure functions decide how to read it and
// turn it into the HTML that the rich-content view shows.

#include <QList>
#include <QString>

namespace richtext {

// Whether the body is read as Markdown: any of twelve line-anchored patterns.
bool isMarkdownContent(const QString &text);

// GitHub Flavored Markdown (tables, strike-through, autolinks, task lists,
// footnotes) with inline HTML passed through; the tag filter escapes
// <script>, <style>, <iframe> and the other raw-text tags. On top of the
// parser: emoji short codes (":smile:"), a colour dot after inline code
// that is a colour, and alert blocks ("> [!NOTE]", TIP, IMPORTANT, WARNING,
// CAUTION) as one-cell tables of the classes "alert alert-<kind>".
QString markdownToHtml(const QString &markdown);

// The colour that a piece of inline code names ("#1976d2", "#fff8",
// "rgb(25, 118, 210)", "hsla(210, 79%, 46%, 0.5)") as CSS "rgba(r,g,b,a)";
// empty when it names none.
QString swatchColour(const QString &code);

// Markdown -> converted; a body with a tag -> unchanged; anything else ->
// wrapped in one paragraph.
QString contentToHtml(const QString &body);

// One <img> of the content. The view shows images through its own loader,
// so each tag's address is replaced by "rich-image:<index>".
struct ImageRef {
    QString src;
    QString alt;
    bool operator==(const ImageRef &) const = default;
};

struct PreparedHtml {
    QString html;
    QList<ImageRef> images;
};

// Rewrites every <img>: a tag without an address is dropped (it shows
// nothing); the others point at "rich-image:<n>" with images[n] telling the
// original address and alt text.
PreparedHtml prepareImages(const QString &html);

// Where the HTML may be cut after at least minLength characters without
// splitting a top-level block (a table, a list, a quote, a paragraph); the
// whole length when there is no such place.
qsizetype firstBlocksEnd(const QString &html, qsizetype minLength);

inline constexpr const char *kImageScheme = "rich-image";

// What the box of a picture that failed to load says: the fixed text, and
// ": " and the alt text when there is one.
QString imageFailureText(const QString &alt);

// Decodes the character references that may stand in an attribute value.
QString decodeEntities(const QString &text);

} // namespace richtext

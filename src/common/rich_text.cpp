/*
 * Turns text into HTML in steps. contentToHtml() chooses how to read a body; the Markdown path
 * parses it into a cmark tree, lets extendTree() rewrite text, code and quote nodes, renders the
 * tree, then patches task boxes and heading ids in the finished string. prepareImages() and
 * firstBlocksEnd() take HTML as text and work by pattern, not by a full parse. The tree helpers
 * free the nodes they replace, and free a new node themselves when its insertion is checked and
 * refused.
 */
#include "common/rich_text.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

#include "common/emoji_shortcodes.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

namespace richtext {

namespace {

const QList<QRegularExpression> &markdownPatterns()
{
    static const QList<QRegularExpression> patterns = [] {
        const auto opts = QRegularExpression::MultilineOption;
        QList<QRegularExpression> list;
        for (const char *p : {
                 R"(^#{1,6}\s)",        // heading
                 R"(\*\*.*\*\*)",        // strong, on one line
                 R"(\*[^*\n]+\*)",       // emphasis
                 R"(\[.*?\]\(.*?\))",    // link
                 R"(!\[.*?\]\(.*?\))",   // image
                 R"(^[-*+]\s)",          // bullet item
                 R"(^\d+\.\s)",          // numbered item
                 R"(^---+$)",            // rule
                 R"(^```)",              // fenced code
                 R"(`[^`]+`)",           // inline code
                 R"(^>\s)",              // block quote
                 R"(^\|.*\|$)",          // table row
             }) {
            list.append(QRegularExpression(QString::fromLatin1(p), opts));
        }
        return list;
    }();
    return patterns;
}

// GitHub's heading anchors: lower case, punctuation dropped, spaces to "-",
// repeats numbered.
QString slug(const QString &heading, QHash<QString, int> &seen)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    // Tags go before entities are decoded: "&lt;b&gt;" in a heading is text, and decoding it first
    // would make the tag pattern remove it. "C++ &amp; Qt" is "c++ & qt" here and "c--qt" after
    // the loop, one dash per space.
    QString plain = decodeEntities(QString(heading).remove(tags)).trimmed().toLower();
    QString out;
    for (const QChar c : plain) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) out.append(c);
        else if (c.isSpace()) out.append(QLatin1Char('-'));
    }
    // The map counts how often each anchor came up: the first "Setup" gives "setup", the second
    // "setup-1", the third "setup-2". It must live as long as one document.
    const int n = seen.value(out, 0);
    seen.insert(out, n + 1);
    return n == 0 ? out : QStringLiteral("%1-%2").arg(out).arg(n);
}

QString addHeadingIds(const QString &html)
{
    // Only bare heading tags match, so a raw one with its own attributes stays as written. The
    // back reference ties the closing tag to the same level.
    static const QRegularExpression heading(QStringLiteral("<h([1-6])>(.*?)</h\\1>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QHash<QString, int> seen;
    QString out;
    out.reserve(html.size() + html.size() / 16);
    qsizetype last = 0;
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.append(QStringView(html).mid(last, m.capturedStart() - last));
        // The three-argument arg() fills its places in one pass, so a "%1" inside the heading text
        // is kept and not taken for a placeholder.
        out.append(QStringLiteral("<h%1 id=\"%2\">%3</h%1>").arg(m.captured(1), slug(m.captured(2), seen), m.captured(2)));
        last = m.capturedEnd();
    }
    out.append(QStringView(html).mid(last));
    return out;
}

// ---- What the converter is given on top of cmark-gfm: emoji short codes,
// colour swatches and alert blocks, worked into the parsed tree.

QString htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Makes a detached node. cmark copies the literal, so the temporary UTF-8 buffer may end with the
// call; the caller must insert the node or free it.
cmark_node *htmlNode(cmark_node_type type, const QString &html)
{
    cmark_node *node = cmark_node_new(type);
    cmark_node_set_literal(node, html.toUtf8().constData());
    return node;
}

QString nodeLiteral(cmark_node *node)
{
    const char *literal = cmark_node_get_literal(node);
    return literal ? QString::fromUtf8(literal) : QString();
}

// ":name:" runs of a text node become their emoji; unknown names stay.
void replaceShortcodes(cmark_node *text)
{
    static const QRegularExpression code(QStringLiteral(":([a-z0-9_+\\-]+):"));
    const QString literal = nodeLiteral(text);
    if (!literal.contains(QLatin1Char(':'))) return;
    QString out;
    qsizetype last = 0;
    bool changed = false;
    // Not a global match: "a:b:c:" must try ":c:" after an unknown ":b:".
    for (qsizetype from = 0;;) {
        const QRegularExpressionMatch m = code.match(literal, from);
        if (!m.hasMatch()) break;
        const QString emoji = emojiForShortcode(m.capturedView(1));
        if (emoji.isEmpty()) {
            // Resumes on the closing colon, index 3 in "a:b:c:". The copy position stays behind,
            // so the unknown name is carried over with the next piece.
            from = m.capturedEnd(1);
            continue;
        }
        out.append(QStringView(literal).mid(last, m.capturedStart() - last));
        out.append(emoji);
        last = from = m.capturedEnd();
        changed = true;
    }
    if (!changed) return;
    out.append(QStringView(literal).mid(last));
    cmark_node_set_literal(text, out.toUtf8().constData());
}

int clampByte(double v)
{
    // Clamping before rounding keeps a huge value from overflowing the integer: 300 gives 255, -4
    // gives 0 and 127.5 gives 128.
    return int(std::lround(std::clamp(v, 0.0, 255.0)));
}

// One "rgb()" or "hsl()" argument: a number or a percentage of `full`.
std::optional<double> colourArgument(QString arg, double full)
{
    arg = arg.trimmed();
    const bool percent = arg.endsWith(QLatin1Char('%'));
    bool ok = false;
    const double v = (percent ? arg.chopped(1) : arg).toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return percent ? v * full / 100.0 : v;
}

QString rgbaCss(int r, int g, int b, double a)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(r).arg(g).arg(b).arg(std::clamp(a, 0.0, 1.0), 0, 'f', 2);
}

// Hue in degrees, saturation and lightness from 0 to 1.
QString hslCss(double h, double s, double l, double a)
{
    s = std::clamp(s, 0.0, 1.0);
    l = std::clamp(l, 0.0, 1.0);
    // fmod keeps the sign, so 360 is added and the remainder taken again: -30 becomes 330 and 360
    // becomes 0. The result is a fraction of a full turn.
    h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0) / 360.0;
    // Red, green and blue read one curve a third of a turn apart, so t can leave the range 0 to 1
    // and is wrapped once. With hue 0, saturation 1 and lightness 0.5, q is 1 and p is 0: red at
    // 1/3 gives 1, green at 0 gives 0.
    auto channel = [&](double t) {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        t = t < 0 ? t + 1 : t > 1 ? t - 1 : t;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    return rgbaCss(clampByte(channel(h + 1.0 / 3) * 255), clampByte(channel(h) * 255), clampByte(channel(h - 1.0 / 3) * 255), a);
}

} // namespace

QString swatchColour(const QString &code)
{
    const QString text = code.trimmed();
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"));
    if (const QRegularExpressionMatch m = hex.match(text); m.hasMatch()) {
        QString digits = m.captured(1);
        // Short forms double each digit: "#fff8" becomes "ffffff88", whose alpha 0x88 is 136, and
        // 136 / 255 prints as 0.53. The pattern has already refused five and seven digits.
        if (digits.size() <= 4) {
            QString wide;
            for (const QChar c : digits) wide += QString(2, c);
            digits = wide;
        }
        const int r = digits.mid(0, 2).toInt(nullptr, 16);
        const int g = digits.mid(2, 2).toInt(nullptr, 16);
        const int b = digits.mid(4, 2).toInt(nullptr, 16);
        const double a = digits.size() == 8 ? digits.mid(6, 2).toInt(nullptr, 16) / 255.0 : 1.0;
        return rgbaCss(r, g, b, a);
    }
    static const QRegularExpression function(QStringLiteral("^(rgb|hsl)a?\\(([^()]*)\\)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = function.match(text);
    if (!m.hasMatch()) return {};
    const QStringList args = m.captured(2).split(QLatin1Char(','));
    // The number of arguments decides about alpha, not the letter "a": "rgb()" with four values
    // and "rgba()" with three both pass. Values separated by spaces form one piece and are
    // refused.
    if (args.size() != 3 && args.size() != 4) return {};
    std::optional<double> alpha = 1.0;
    if (args.size() == 4) alpha = colourArgument(args[3], 1.0);
    if (!alpha) return {};
    if (m.captured(1).compare(QLatin1String("rgb"), Qt::CaseInsensitive) == 0) {
        int rgb[3];
        for (int i = 0; i < 3; ++i) {
            const std::optional<double> v = colourArgument(args[i], 255.0);
            if (!v) return {};
            rgb[i] = clampByte(*v);
        }
        return rgbaCss(rgb[0], rgb[1], rgb[2], *alpha);
    }
    const std::optional<double> h = colourArgument(QString(args[0]).remove(QStringLiteral("deg")), 360.0);
    const std::optional<double> s = colourArgument(args[1], 1.0);
    const std::optional<double> l = colourArgument(args[2], 1.0);
    // Saturation and lightness need their percent sign, so "hsl(210, 0.79, 0.46)" names no colour.
    if (!h || !s || !l || !args[1].contains(QLatin1Char('%')) || !args[2].contains(QLatin1Char('%'))) return {};
    return hslCss(*h, *s, *l, *alpha);
}

namespace {

// Inline code that is only a colour shows a dot of that colour after it.
void addSwatch(cmark_node *code)
{
    const QString literal = nodeLiteral(code);
    const QString colour = swatchColour(literal);
    if (colour.isEmpty()) return;
    const QString html = QStringLiteral("<code>%1 <span class=\"swatch\" style=\"color: %2;\">&#9679;</span></code>")
                             .arg(htmlEscaped(literal), colour);
    cmark_node *swatch = htmlNode(CMARK_NODE_HTML_INLINE, html);
    // Insert first, free second: if cmark refuses the new node, the original code stays in the
    // tree.
    if (cmark_node_insert_before(code, swatch))
        cmark_node_free(code);
    else
        cmark_node_free(swatch);
}

// The marker serves twice: it is matched inside "[!...]" in either case, and in lower case it ends
// the class name, so NOTE gives "alert-note".
struct AlertKind {
    const char *marker;
    const char *title;
    const char *symbol; // UTF-8
};

constexpr AlertKind kAlertKinds[] = {
    {"NOTE", "Note", "ℹ️"},
    {"TIP", "Tip", "💡"},
    {"IMPORTANT", "Important", "❗"},
    {"WARNING", "Warning", "⚠️"},
    {"CAUTION", "Caution", "🛑"},
};

// A quote whose first line is only "[!NOTE]" (or TIP, IMPORTANT, WARNING,
// CAUTION) becomes an alert: a one-cell table with the kind's class, its
// title line, then the quote's blocks.
void makeAlert(cmark_node *quote)
{
    cmark_node *paragraph = cmark_node_first_child(quote);
    if (!paragraph || cmark_node_get_type(paragraph) != CMARK_NODE_PARAGRAPH) return;
    cmark_node *marker = cmark_node_first_child(paragraph);
    if (!marker || cmark_node_get_type(marker) != CMARK_NODE_TEXT) return;
    cmark_node *after = cmark_node_next(marker);
    // The marker must be followed by a line break or by nothing. Plain words on the same line
    // belong to the marker's own text node and fail the comparison below.
    if (after && cmark_node_get_type(after) != CMARK_NODE_SOFTBREAK && cmark_node_get_type(after) != CMARK_NODE_LINEBREAK)
        return;
    const QString text = nodeLiteral(marker).trimmed();
    const AlertKind *kind = nullptr;
    for (const AlertKind &k : kAlertKinds) {
        if (text.compare(QStringLiteral("[!%1]").arg(QLatin1String(k.marker)), Qt::CaseInsensitive) == 0) kind = &k;
    }
    if (!kind) return;
    const QString name = QString::fromLatin1(kind->marker).toLower();
    cmark_node *opening = htmlNode(
        CMARK_NODE_HTML_BLOCK,
        QStringLiteral("<table class=\"alert alert-%1\" width=\"100%\" cellspacing=\"0\"><tr><td class=\"alert alert-%1\">"
                       "<p class=\"alert-title alert-%1\">%2 %3</p>")
            .arg(name, QString::fromUtf8(kind->symbol), QLatin1String(kind->title)));
    // The opening goes in before anything is removed, so when cmark refuses it the quote is still
    // whole.
    if (!cmark_node_insert_before(quote, opening)) {
        cmark_node_free(opening);
        return;
    }
    cmark_node_free(marker);
    // The break would otherwise start the alert's body, and a paragraph that held just the marker
    // would render empty, so both go.
    if (after) cmark_node_free(after);
    if (!cmark_node_first_child(paragraph)) cmark_node_free(paragraph);
    // Each child lands directly before the quote, after the opening and the children moved
    // earlier, which keeps their order. Unlinking empties the quote step by step and so ends the
    // loop.
    while (cmark_node *child = cmark_node_first_child(quote)) {
        cmark_node_unlink(child);
        cmark_node_insert_before(quote, child);
    }
    cmark_node_insert_before(quote, htmlNode(CMARK_NODE_HTML_BLOCK, QStringLiteral("</td></tr></table>")));
    cmark_node_free(quote);
}

void extendTree(cmark_node *document)
{
    // ":name:" and "[!NOTE]" are recognised only when whole in one text node, so neighbouring
    // pieces are merged before the walk.
    cmark_consolidate_text_nodes(document);
    // Gathered first: the tree changes under an iterator otherwise.
    QList<cmark_node *> texts, codes, quotes;
    cmark_iter *iter = cmark_iter_new(document);
    for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        // Containers are reported on entry and on exit. Taking both would list a quote twice,
        // although makeAlert() frees each quote that it converts.
        if (ev != CMARK_EVENT_ENTER) continue;
        cmark_node *node = cmark_iter_get_node(iter);
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT: texts << node; break;
        case CMARK_NODE_CODE: codes << node; break;
        case CMARK_NODE_BLOCK_QUOTE: quotes << node; break;
        default: break;
        }
    }
    cmark_iter_free(iter);
    // Texts come before quotes because makeAlert() frees the marker's text node, which is in this
    // list too.
    for (cmark_node *text : std::as_const(texts)) replaceShortcodes(text);
    for (cmark_node *code : std::as_const(codes)) addSwatch(code);
    // Inner quotes first, so an alert inside an alert is made before its
    // outer quote moves the blocks.
    for (auto it = quotes.crbegin(); it != quotes.crend(); ++it) makeAlert(*it);
}

} // namespace

bool isMarkdownContent(const QString &text)
{
    if (text.trimmed().isEmpty()) return false;
    for (const QRegularExpression &p : markdownPatterns()) {
        if (p.match(text).hasMatch()) return true;
    }
    return false;
}

QString markdownToHtml(const QString &markdown)
{
    cmark_gfm_core_extensions_ensure_registered();
    // Raw HTML passes through (the panel writes it inside Markdown); the
    // tag filter still neutralises the raw-text tags.
    const int options = CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES;
    cmark_parser *parser = cmark_parser_new(options);
    cmark_llist *extensions = nullptr;
    for (const char *name : {"table", "strikethrough", "autolink", "tagfilter", "tasklist"}) {
        if (cmark_syntax_extension *ext = cmark_find_syntax_extension(name)) cmark_parser_attach_syntax_extension(parser, ext);
    }
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node *doc = cmark_parser_finish(parser);
    extendTree(doc);
    // The tag filter acts during rendering through this list, which belongs to the parser; the
    // parser is therefore freed only after rendering.
    extensions = cmark_parser_get_syntax_extensions(parser);
    char *html = cmark_render_html(doc, options, extensions);
    QString out = QString::fromUtf8(html);
    free(html);
    // Task boxes as characters: the rich-text view draws no form controls.
    static const QRegularExpression box(QStringLiteral("<input type=\"checkbox\"([^>]*)>"));
    // Each replacement shortens the string, so matching starts anew instead of using old offsets:
    // a box at 10 becomes one character there, and the search goes on at 11.
    for (auto m = box.match(out); m.hasMatch(); m = box.match(out, m.capturedStart() + 1)) {
        const bool checked = m.captured(1).contains(QLatin1String("checked"));
        out.replace(m.capturedStart(), m.capturedLength(), checked ? QStringLiteral("\u2611") : QStringLiteral("\u2610"));
    }
    cmark_node_free(doc);
    cmark_parser_free(parser);
    return addHeadingIds(out);
}

QString contentToHtml(const QString &body)
{
    // Markdown is tested first, so HTML that holds even one Markdown pattern goes through the
    // converter.
    if (isMarkdownContent(body)) return markdownToHtml(body);
    static const QRegularExpression tag(QStringLiteral("<[a-z][\\s\\S]*>"), QRegularExpression::CaseInsensitiveOption);
    if (tag.match(body).hasMatch()) return body;
    return QStringLiteral("<p>") + body + QStringLiteral("</p>");
}

QString imageFailureText(const QString &alt)
{
    const QString text = QStringLiteral("图片加载失败");
    return alt.isEmpty() ? text : text + QStringLiteral(": ") + alt;
}

QString decodeEntities(const QString &text)
{
    if (!text.contains(QLatin1Char('&'))) return text;
    static const QRegularExpression ref(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z]+);"));
    static const QHash<QString, QString> named{{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""},
                                               {"apos", "'"}, {"nbsp", QString(QChar(0xA0))}};
    QString out;
    qsizetype last = 0;
    // One pass over the original text, so output is not decoded again: "&amp;lt;" gives "&lt;",
    // not "<".
    for (auto it = ref.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out.append(QStringView(text).mid(last, m.capturedStart() - last));
        const QString name = m.captured(1);
        // Starts as the reference itself, so unknown names, zero and numbers past 0x10FFFF stay as
        // written. "&#x41;" and "&#65;" both give "A".
        QString replacement = m.captured(0);
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                        : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF) replacement = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        } else if (named.contains(name)) {
            replacement = named.value(name);
        }
        out.append(replacement);
        last = m.capturedEnd();
    }
    out.append(QStringView(text).mid(last));
    return out;
}

qsizetype firstBlocksEnd(const QString &html, qsizetype minLength)
{
    if (html.size() <= minLength) return html.size();
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-zA-Z][a-zA-Z0-9]*)\\b[^>]*>"));
    static const QSet<QString> blocks{"table", "ul", "ol", "blockquote", "pre", "div", "section", "dl", "details",
                                      "figure", "p", "h1", "h2", "h3", "h4", "h5", "h6"};
    int depth = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(2).toLower();
        if (!blocks.contains(name)) continue;
        // Depth counts open blocks without comparing names, and a closing tag at depth 0 is
        // ignored. With "<p>aa</p><p>bb</p>" and minLength 8, the first closing tag brings depth
        // to 0 at offset 9, so 9 is returned; minLength 10 gives 18.
        if (m.captured(1).isEmpty()) {
            ++depth;
        } else if (depth > 0 && --depth == 0 && m.capturedEnd() >= minLength) {
            return m.capturedEnd();
        }
    }
    return html.size();
}

PreparedHtml prepareImages(const QString &html)
{
    static const QRegularExpression imgTag(QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // The blank before the name keeps "data-src" from passing as "src". The value lands in group
    // 2, 3 or 4, for double, single or no quotes.
    static const QRegularExpression attr(
        QStringLiteral("\\s(src|alt)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    PreparedHtml out;
    out.html.reserve(html.size());
    qsizetype last = 0;
    for (auto it = imgTag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.html.append(QStringView(html).mid(last, m.capturedStart() - last));
        last = m.capturedEnd();
        ImageRef ref;
        bool hasSrc = false;
        for (auto a = attr.globalMatch(m.captured(0)); a.hasNext();) {
            const auto am = a.next();
            const QString value = decodeEntities(am.hasCaptured(2) ? am.captured(2) : am.hasCaptured(3) ? am.captured(3) : am.captured(4));
            if (am.captured(1).compare(QLatin1String("src"), Qt::CaseInsensitive) == 0) {
                // The first src wins even when it is empty; for alt, the first value that is not
                // empty wins.
                if (!hasSrc) ref.src = value.trimmed();
                hasSrc = true;
            } else if (ref.alt.isEmpty()) {
                ref.alt = value;
            }
        }
        // The copy position already lies past the tag, so skipping drops it from the output and
        // uses up no index.
        if (ref.src.isEmpty()) continue; // nothing to show
        // The size before the append is the index of the entry added next. Of three tags whose
        // second has no address, "rich-image:0" and "rich-image:1" remain.
        out.html.append(QStringLiteral("<img src=\"%1:%2\" />").arg(QLatin1String(kImageScheme)).arg(out.images.size()));
        out.images.append(ref);
    }
    out.html.append(QStringView(html).mid(last));
    return out;
}

} // namespace richtext

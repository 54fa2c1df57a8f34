#include "common/rich_text.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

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
    QString plain = decodeEntities(QString(heading).remove(tags)).trimmed().toLower();
    QString out;
    for (const QChar c : plain) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) out.append(c);
        else if (c.isSpace()) out.append(QLatin1Char('-'));
    }
    const int n = seen.value(out, 0);
    seen.insert(out, n + 1);
    return n == 0 ? out : QStringLiteral("%1-%2").arg(out).arg(n);
}

QString addHeadingIds(const QString &html)
{
    static const QRegularExpression heading(QStringLiteral("<h([1-6])>(.*?)</h\\1>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QHash<QString, int> seen;
    QString out;
    out.reserve(html.size() + html.size() / 16);
    qsizetype last = 0;
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.append(QStringView(html).mid(last, m.capturedStart() - last));
        out.append(QStringLiteral("<h%1 id=\"%2\">%3</h%1>").arg(m.captured(1), slug(m.captured(2), seen), m.captured(2)));
        last = m.capturedEnd();
    }
    out.append(QStringView(html).mid(last));
    return out;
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
    extensions = cmark_parser_get_syntax_extensions(parser);
    char *html = cmark_render_html(doc, options, extensions);
    QString out = QString::fromUtf8(html);
    free(html);
    cmark_node_free(doc);
    cmark_parser_free(parser);
    return addHeadingIds(out);
}

QString contentToHtml(const QString &body)
{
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
    for (auto it = ref.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out.append(QStringView(text).mid(last, m.capturedStart() - last));
        const QString name = m.captured(1);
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
                if (!hasSrc) ref.src = value.trimmed();
                hasSrc = true;
            } else if (ref.alt.isEmpty()) {
                ref.alt = value;
            }
        }
        if (ref.src.isEmpty()) continue; // nothing to show
        out.html.append(QStringLiteral("<img src=\"%1:%2\" />").arg(QLatin1String(kImageScheme)).arg(out.images.size()));
        out.images.append(ref);
    }
    out.html.append(QStringView(html).mid(last));
    return out;
}

} // namespace richtext

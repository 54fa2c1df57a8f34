#include "widgets/code_folding.h"

#include "widgets/code_editor.h"

#include <QMap>

namespace {

int foldIndent(const QString &line)
{
    int i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    return i;
}

// Blank lines and comment lines neither end a YAML block nor belong to it.
bool yamlFoldSkips(const QString &line)
{
    const QString t = line.trimmed();
    return t.isEmpty() || t.startsWith(u'#');
}

// A key without a value on its line ("proxies:"): a sequence under it may
// stand at the key's own indentation.
bool yamlOpensBlock(const QString &line)
{
    QString t = line.trimmed();
    const qsizetype comment = t.indexOf(QStringLiteral(" #"));
    if (comment >= 0) t = t.left(comment).trimmed();
    return t.endsWith(u':');
}

bool yamlIsSequenceItem(const QString &line)
{
    const QString t = line.trimmed();
    return t == QStringLiteral("-") || t.startsWith(QStringLiteral("- "));
}

QList<FoldRange> yamlFoldRanges(const QStringList &lines)
{
    QList<FoldRange> out;
    const int n = int(lines.size());
    for (int i = 0; i < n; ++i) {
        if (yamlFoldSkips(lines[i])) continue;
        const int indent = foldIndent(lines[i]);
        const bool opens = yamlOpensBlock(lines[i]);
        int end = i;
        for (int j = i + 1; j < n; ++j) {
            if (yamlFoldSkips(lines[j])) continue;
            const int inner = foldIndent(lines[j]);
            if (inner > indent || (opens && inner == indent && yamlIsSequenceItem(lines[j])))
                end = j;
            else
                break;
        }
        if (end > i) out.append({i, end});
    }
    return out;
}

QChar closerOf(QChar open)
{
    return open == u'{' ? QChar(u'}') : open == u'[' ? QChar(u']') : QChar(u')');
}

// Brackets outside strings, template literals and comments. A region runs
// from the opening line to the line before the closing one, so the closing
// bracket stays shown under the folded line.
QList<FoldRange> bracketFoldRanges(const QStringList &lines)
{
    enum class State { code, blockComment, templateLiteral };
    State state = State::code;
    struct Open {
        QChar closer;
        int line;
    };
    QList<Open> stack;
    QMap<int, int> ends; // start line -> last hidden line
    const int n = int(lines.size());
    for (int i = 0; i < n; ++i) {
        const QString &t = lines[i];
        int k = 0;
        while (k < t.size()) {
            const QChar c = t[k];
            const QChar next = k + 1 < t.size() ? t[k + 1] : QChar();
            if (state == State::blockComment) {
                if (c == u'*' && next == u'/') {
                    state = State::code;
                    k += 2;
                } else {
                    ++k;
                }
                continue;
            }
            if (state == State::templateLiteral) {
                if (c == u'\\') k += 2;
                else {
                    if (c == u'`') state = State::code;
                    ++k;
                }
                continue;
            }
            if (c == u'/' && next == u'/') break;
            if (c == u'/' && next == u'*') {
                state = State::blockComment;
                k += 2;
                continue;
            }
            if (c == u'`') {
                state = State::templateLiteral;
                ++k;
                continue;
            }
            if (c == u'"' || c == u'\'') {
                int j = k + 1;
                while (j < t.size() && t[j] != c) j += t[j] == u'\\' ? 2 : 1;
                k = j + 1;
                continue;
            }
            if (c == u'{' || c == u'[' || c == u'(') {
                stack.append({closerOf(c), i});
            } else if (c == u'}' || c == u']' || c == u')') {
                // A stray closer is passed over; a closer matches the
                // nearest opener of its kind.
                for (qsizetype s = stack.size() - 1; s >= 0; --s) {
                    if (stack[s].closer != c) continue;
                    const int start = stack[s].line;
                    stack.resize(s);
                    if (i - 1 > start) ends[start] = std::max(ends.value(start, start), i - 1);
                    break;
                }
            }
            ++k;
        }
    }
    QList<FoldRange> out;
    for (auto it = ends.constBegin(); it != ends.constEnd(); ++it) out.append({it.key(), it.value()});
    return out;
}

} // namespace

QList<FoldRange> foldRanges(CodeLanguage language, const QStringList &lines)
{
    switch (language) {
    case CodeLanguage::yaml: return yamlFoldRanges(lines);
    case CodeLanguage::javaScript:
    case CodeLanguage::json: return bracketFoldRanges(lines);
    }
    return {};
}

#pragma once
// Where a text can be folded: YAML by indentation, JavaScript and JSON by
// brackets. A plain function of the lines, so the rules are tested without
// an editor.

#include <QList>
#include <QStringList>

enum class CodeLanguage;

// A foldable region, in 0-based lines: `start` stays shown, the lines after
// it up to and including `end` are hidden while it is folded.
struct FoldRange {
    int start = 0;
    int end = 0;
    bool operator==(const FoldRange &) const = default;
};

// The regions of a text, ordered by their first line; at most one starts on
// a line (the largest), and regions nest without crossing.
QList<FoldRange> foldRanges(CodeLanguage language, const QStringList &lines);

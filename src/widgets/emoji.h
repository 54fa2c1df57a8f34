#pragma once
// Splitting text into emoji and non-emoji runs, so emoji can be drawn in
// the emoji font. Pure; no widgets.

#include <QList>
#include <QString>

struct EmojiRun {
    QString text;
    bool emoji = false;
    bool operator==(const EmojiRun &) const = default;
};

// Emoji matches, left to right and non-overlapping: keycaps, pictographs
// with an optional variation selector or skin tone, flags (regional
// indicator pairs), tag sequences and zero-width-joiner sequences of them.
// Never yields an empty run.
QList<EmojiRun> emojiRuns(const QString &text);

inline constexpr const char *kEmojiFontFamily = "Twemoji";

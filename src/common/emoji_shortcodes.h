#pragma once
// Emoji short codes as panel authors write them in Markdown (":smile:",
// ":+1:"): the common names of GitHub's set.

#include <QString>
#include <QStringView>

namespace richtext {

// The emoji a short code names (without its colons); empty when the name is
// not known, so the text stays as written.
QString emojiForShortcode(QStringView name);

} // namespace richtext

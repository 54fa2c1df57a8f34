#pragma once
// Every reader of outside input, each driven by one byte string. The
// libFuzzer programs (fuzz_main.cpp, built with -DDOVRIN_FUZZ=ON) call
// them, and tst_fuzz_replay runs the kept inputs (corpus/ and
// regressions/) through them in the normal build. A reader that breaks a
// rule of its own, not only one that crashes, aborts.

#include <QByteArrayView>
#include <span>

namespace fuzzreaders {

using Reader = void (*)(QByteArrayView input);

struct Entry {
    const char *name;
    Reader read;
};

std::span<const Entry> all();
const Entry *find(QByteArrayView name);

// Inputs longer than this are cut: the readers' cost grows with the size,
// and a slow unit hides the fast ones.
inline constexpr qsizetype kMaxInput = 64 * 1024;

} // namespace fuzzreaders

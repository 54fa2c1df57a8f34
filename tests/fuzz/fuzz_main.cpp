// One libFuzzer program per reader: each program defines dovrinFuzzReader,
// the name of its reader, so this file is compiled once for all of them.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "common/common_print.h"
#include "readers.h"

extern const char *const dovrinFuzzReader;

namespace {
const fuzzreaders::Entry *g_reader = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    // The readers log what they refuse; printing every refusal is most of the cost.
    commonPrint().setPrinter([](const QString &) {});
    g_reader = fuzzreaders::find(dovrinFuzzReader);
    if (!g_reader) {
        std::fprintf(stderr, "no reader named %s\n", dovrinFuzzReader);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    g_reader->read(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

// libFuzzer target over the statement splitter and the evaluator.
#include "../FuzzScript.h"
#include "platform/os/TextCodec.h"

#include <QCoreApplication>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, because QCoreApplication refers to argc and argv for its whole life and is made once
    // per process.
    static int argc = 1;
    static char name[] = "fuzz_script";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size > 4096)
        return 0;
    fuzzScriptOnce(decodeFileText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))));
    // Cleared so a stop requested by one input does not reach the next.
    InterpStopRequested = 0;
    return 0;
}

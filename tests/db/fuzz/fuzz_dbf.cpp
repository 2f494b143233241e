// libFuzzer target of the .DBF header and record parser.
#include "FuzzDbf.h"

#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    if (size > (1 << 20))
        return 0;
    exerciseTableBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), dir.path());
    return 0;
}

// libFuzzer target over the form-description reader.
#include "../FuzzForms.h"
#include "platform/os/TextCodec.h"
#include "shell/Seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_forms";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // The statements write their work files into the current folder.
    static QTemporaryDir folder;
    static const bool ready = [] {
        Seams::setMessageHandler([](const QString &) {});
        return QDir::setCurrent(folder.path());
    }();
    if (!ready)
        std::abort();
    if (size > 8192)
        return 0;
    const qsizetype elements =
        fuzzFormOnce(decodeFileText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))));
    if (elements > qsizetype(ElementKindCount) * MaxElementNumber)
        std::abort();
    return 0;
}

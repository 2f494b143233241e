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
    // The statements write their work files into the current folder: a
    // folder of its own for each step, and back, since libFuzzer reads its
    // corpus by the paths it was given.
    static QTemporaryDir folder;
    static const bool ready = [] {
        Seams::setMessageHandler([](const QString &) {});
        return folder.isValid();
    }();
    if (!ready)
        std::abort();
    if (size > 8192)
        return 0;
    const QString back = QDir::currentPath();
    if (!QDir::setCurrent(folder.path()))
        std::abort();
    const qsizetype elements =
        fuzzFormOnce(decodeFileText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))));
    QDir::setCurrent(back);
    if (elements > qsizetype(ElementKindCount) * MaxElementNumber)
        std::abort();
    return 0;
}

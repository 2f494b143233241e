#include "OrgName.h"

#include "shell/ProgramState.h"
#include "shell/TextProcedures.h"
#include "shell/Tzelt_o.h"

#include <QLabel>

#include "ProgramState.h"
#include "TextProcedures.h"
#include "platform/os/PathResolver.h"
#include "shell/SetupFile.h"
#include "platform/os/TextCodec.h"

#include <QFileInfo>

namespace {

const char alphabet[] = "bcdfghjkmnpqrstv";

// The key byte of position i: the name's bytes do not show through.
unsigned char keyByte(qsizetype i) { return (unsigned char)(0x5A + 37 * i); }

int letterValue(QChar c)
{
    for (int k = 0; k < 16; ++k)
        if (c == QLatin1Char(alphabet[k]))
            return k;
    return -1;
}

} // namespace

QString ScrambleOrgName(const QString &name)
{
    const QByteArray bytes = encodeText(name);
    QString r = QStringLiteral("~");
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = (unsigned char)bytes.at(i) ^ keyByte(i);
        r += QLatin1Char(alphabet[b >> 4]);
        r += QLatin1Char(alphabet[b & 15]);
    }
    return r;
}

QString UnscrambleOrgName(const QString &stored)
{
    if (!stored.startsWith(u'~') || stored.size() % 2 != 1)
        return QString();
    QByteArray bytes;
    for (qsizetype i = 1; i + 1 < stored.size(); i += 2) {
        const int hi = letterValue(stored.at(i));
        const int lo = letterValue(stored.at(i + 1));
        if (hi < 0 || lo < 0)
            return QString();
        bytes += char((unsigned char)((hi << 4) | lo) ^ keyByte(bytes.size()));
    }
    return decodeText(bytes);
}

QString ReadOrgName()
{
    // The data folder's copy when there is one, else the working folder's
    // (where the name import writes); with neither there is no name, and
    // no message.
    if (!QFileInfo(PathResolver::resolve(SharedSetupFileName())).isFile()
        && !QFileInfo(PathResolver::resolve(LocalSetupFileName())).isFile())
        return QString();
    const QString stored = ReadSharedSetupValue(QStringLiteral("*^*"));
    if (IsBlank(stored))
        return QString();
    return UnscrambleOrgName(TrimText(stored));
}

void ShowOrganisation(Tzelt_o *main)
{
    if (!main)
        return;
    main->setStatusText(0, IsBlank(OrganisationTitle) ? QStringLiteral("Trelmos") : OrganisationTitle);
    // As long as the organisation's name is: the panel grows.
    if (auto *panel = main->findChild<QLabel *>(QStringLiteral("StatusPanel0")))
        panel->setMinimumWidth(std::max(150, panel->sizeHint().width()));
}

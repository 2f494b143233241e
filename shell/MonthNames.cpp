#include "MonthNames.h"

#include "DialogText.h"
#include "Seams.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TextCodec.h"

#include <QFileInfo>

namespace {

quint32 le(const QByteArray &b, int at, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

CodePage pageOf(quint8 languageByte)
{
    switch (languageByte) {
    case 0x26: case 0x65: case 0x66:
        return CodePage::Dos866;
    case 0x01: case 0x02: case 0x03: case 0x57: case 0x58:
        return CodePage::Latin1;
    default:
        return CodePage::Windows1251;
    }
}

// nullopt-like: empty list on any fault of the file.
QStringList readNam(const QString &path)
{
    QByteArray b;
    if (!SafeFile::readAll(path, &b) || b.size() < 33)
        return {};
    const quint32 records = le(b, 4, 4);
    const quint32 headerLen = le(b, 8, 2);
    const quint32 recordLen = le(b, 10, 2);
    if (headerLen < 33 || recordLen < 2 || headerLen > quint32(b.size()))
        return {};
    int offset = 1, width = -1;
    for (quint32 at = 32; at + 32 <= headerLen && quint8(b[at]) != 0x0D; at += 32) {
        const QByteArray name = b.mid(at, 11).split('\0').first().trimmed().toUpper();
        const int len = quint8(b[at + 16]);
        if (name == "NAM" && b[at + 11] == 'C') {
            width = len;
            break;
        }
        offset += len;
    }
    if (width < 0 || offset + width > int(recordLen))
        return {};
    const CodePage page = pageOf(quint8(b[29]));
    QStringList names;
    for (quint32 r = 0; r < records && names.size() < 12; ++r) {
        const qint64 at = qint64(headerLen) + qint64(r) * recordLen;
        if (at + recordLen > b.size())
            return {};
        if (b[at] == '*')
            continue; // deleted rows are not in the table
        names << decodeText(b.constData() + at + offset, width, page).trimmed();
    }
    return names.size() == 12 ? names : QStringList();
}

} // namespace

QStringList ReadMonthNames(const QString &folder)
{
    const QString path = PathResolver::resolve(folder + QStringLiteral("nammec.dbf"));
    if (!QFileInfo::exists(path)) {
        Seams::showMessage(QStringLiteral("Таблица ") + path + QStringLiteral(" не найдена"));
        return DialogText::monthNamesUpper();
    }
    const QStringList names = readNam(path);
    if (names.isEmpty()) {
        Seams::showMessage(QStringLiteral("Таблица ") + path + QStringLiteral(" повреждена"));
        return DialogText::monthNamesUpper();
    }
    return names;
}

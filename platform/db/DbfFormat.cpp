#include "DbfFormat.h"

#include <QDate>
#include <QSet>

namespace DbfFormat {

namespace {

quint16 le16(const char *p) { return quint16(quint8(p[0]) | quint8(p[1]) << 8); }
quint32 le32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16
           | quint32(quint8(p[3])) << 24;
}

bool knownVersion(quint8 v)
{
    switch (v) {
    case 0x02: case 0x03: case 0x05: case 0x30: case 0x31: case 0x32:
    case 0x43: case 0x63: case 0x7B: case 0x83: case 0x8B: case 0x8E: case 0xCB:
    case 0xE5: case 0xF5: case 0xFB:
        return true;
    default:
        return false;
    }
}

bool isFoxVersion(quint8 v) { return v == 0x30 || v == 0x31 || v == 0x32 || v == 0xF5 || v == 0xFB; }

} // namespace

CodePage codePageOf(quint8 b)
{
    switch (b) {
    case 0x00:
    case 0xC9: // Russian Windows
        return CodePage::Windows1251;
    case 0x26: // Russian MS-DOS (dBase)
    case 0x65: // Russian MS-DOS (FoxPro)
        return CodePage::Dos866;
    default:
        return CodePage::Latin1;
    }
}

quint8 languageByteOf(CodePage page)
{
    switch (page) {
    case CodePage::Windows1251: return 0xC9;
    case CodePage::Dos866: return 0x26;
    case CodePage::Latin1: return 0x57;
    }
    return 0xC9;
}

bool parseHeader(const QByteArray &head, qint64 fileSize, Layout *out, QString *problem)
{
    Layout l;
    auto fail = [problem](const QString &text) {
        if (problem)
            *problem = text;
        return false;
    };
    if (head.size() < 32 || fileSize < 32)
        return fail(QStringLiteral("файл короче заголовка таблицы"));
    const char *h = head.constData();
    l.version = quint8(h[0]);
    if ((l.version & 0x07) == 0x04)
        return fail(QStringLiteral("таблицы dBase 7 не поддерживаются"));
    if (!knownVersion(l.version))
        return fail(QStringLiteral("файл не является таблицей dBase или FoxPro"));
    l.foxPro = isFoxVersion(l.version);
    l.headerCount = le32(h + 4);
    l.headerLength = le16(h + 8);
    l.recordLength = le16(h + 10);
    l.flags = quint8(h[28]);
    l.languageByte = quint8(h[29]);
    l.codePage = codePageOf(l.languageByte);
    if (l.headerLength < 32 + 32 + 1 || l.headerLength > fileSize || l.headerLength > head.size())
        return fail(QStringLiteral("неверная длина заголовка (%1)").arg(l.headerLength));
    if (l.recordLength < 2)
        return fail(QStringLiteral("неверная длина записи (%1)").arg(l.recordLength));

    // Field descriptors run to the 0x0D terminator (Visual FoxPro adds its
    // back link after it, inside the header length).
    int offset = 1;
    QSet<QString> names;
    for (int pos = 32; pos + 32 <= l.headerLength; pos += 32) {
        if (h[pos] == 0x0D)
            break;
        const char *f = h + pos;
        int nameLen = 0;
        while (nameLen < 11 && f[nameLen] != 0)
            ++nameLen;
        QString name = decodeText(f, nameLen, l.codePage).trimmed().toUpper();
        if (name.isEmpty())
            return fail(QStringLiteral("поле без имени"));
        const char type = char(std::toupper(quint8(f[11])));
        int length = quint8(f[16]);
        int decimals = quint8(f[17]);
        if (type == 'C' && decimals > 0) {
            // Long character fields keep the high byte of the width here.
            length += decimals * 256;
            decimals = 0;
        }
        if (length == 0)
            return fail(QStringLiteral("поле %1 нулевой длины").arg(name));
        if (names.contains(name)) {
            l.readOnly = true;
            l.problem = QStringLiteral("поле %1 повторяется").arg(name);
        }
        names.insert(name);
        bool ok = true;
        switch (type) {
        case 'C': ok = length <= 65535; break;
        case 'N': case 'F': ok = length <= 32 && decimals < length; break;
        case 'D': ok = length == 8; break;
        case 'L': ok = length == 1; break;
        case 'I': ok = length == 4; break;
        case 'M': ok = length == 10 || length == 4; break;
        default: ok = false; break;
        }
        FieldDef def;
        def.name = name;
        def.type = type;
        def.length = length;
        def.decimals = decimals;
        if (!ok) {
            // Shown as raw text; never written.
            if (!l.readOnly)
                l.problem = QStringLiteral("поле %1 неизвестного типа «%2» или длины %3")
                                .arg(name, QString(QChar::fromLatin1(type)))
                                .arg(length);
            l.readOnly = true;
            const bool special = ((type == 'B' || type == 'Y' || type == 'T') && length == 8)
                                 || (type == '+' && length == 4);
            if (!special)
                def.type = 'C';
        }
        if (type == 'M') {
            if (l.foxPro || length == 4)
                l.memo = MemoKind::Fpt;
            else
                l.memo = l.version == 0x8B || l.version == 0xCB || l.version == 0x8E ? MemoKind::Dbt4
                                                                                    : MemoKind::Dbt3;
        }
        l.fields.append(def);
        l.offsets.append(offset);
        offset += length;
        if (offset > 65536)
            return fail(QStringLiteral("поля длиннее записи"));
    }
    if (l.fields.isEmpty())
        return fail(QStringLiteral("в таблице нет полей"));
    if (offset > l.recordLength)
        return fail(QStringLiteral("длина записи %1 меньше суммы длин полей %2")
                        .arg(l.recordLength)
                        .arg(offset));
    if (offset < l.recordLength && !l.readOnly) {
        l.readOnly = true;
        l.problem = QStringLiteral("длина записи %1 не равна сумме длин полей %2")
                        .arg(l.recordLength)
                        .arg(offset);
    }
    const qint64 whole = (fileSize - l.headerLength) / l.recordLength;
    if (qint64(l.headerCount) > whole) {
        l.recordCount = int(qMin<qint64>(whole, INT_MAX));
        if (!l.readOnly)
            l.problem = QStringLiteral("в заголовке %1 записей, в файле целых только %2")
                            .arg(l.headerCount)
                            .arg(whole);
        l.readOnly = true;
    } else {
        l.recordCount = int(qMin<qint64>(l.headerCount, INT_MAX));
    }
    *out = l;
    return true;
}

bool checkNewFields(FieldDefs *fields, QString *problem)
{
    auto fail = [problem](const QString &text) {
        if (problem)
            *problem = text;
        return false;
    };
    if (fields->isEmpty())
        return fail(QStringLiteral("в таблице нет полей"));
    QSet<QString> names;
    int total = 1;
    for (FieldDef &f : *fields) {
        f.name = f.name.trimmed().toUpper();
        f.type = char(std::toupper(quint8(f.type)));
        const QByteArray raw = encodeText(f.name);
        if (f.name.isEmpty() || raw.size() > 10 || raw.contains('?'))
            return fail(QStringLiteral("недопустимое имя поля «%1»").arg(f.name));
        if (names.contains(f.name))
            return fail(QStringLiteral("поле %1 повторяется").arg(f.name));
        names.insert(f.name);
        switch (f.type) {
        case 'C':
            if (f.length < 1 || f.length > 254)
                return fail(QStringLiteral("недопустимая длина поля %1").arg(f.name));
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            if (f.length < 1 || f.length > 20 || f.decimals < 0
                || (f.decimals > 0 && f.decimals > f.length - 2))
                return fail(QStringLiteral("недопустимая длина поля %1").arg(f.name));
            break;
        case 'D': f.length = 8; f.decimals = 0; break;
        case 'L': f.length = 1; f.decimals = 0; break;
        case 'I': f.length = 4; f.decimals = 0; break;
        case 'M': f.length = 10; f.decimals = 0; break;
        default:
            return fail(QStringLiteral("недопустимый тип «%1» поля %2")
                            .arg(QString(QChar::fromLatin1(f.type)), f.name));
        }
        total += f.length;
    }
    if (total > 65535)
        return fail(QStringLiteral("запись длиннее 65535 байт"));
    if (fields->size() > 1000)
        return fail(QStringLiteral("слишком много полей"));
    return true;
}

QByteArray buildHeader(const FieldDefs &fields, bool foxPro, quint32 recordCount)
{
    bool memo = false;
    int recordLength = 1;
    for (const FieldDef &f : fields) {
        memo = memo || f.type == 'M';
        recordLength += f.length;
    }
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    QByteArray h(headerLength, '\0');
    char *p = h.data();
    p[0] = char(memo ? (foxPro ? 0xF5 : 0x83) : 0x03);
    const QDate today = QDate::currentDate();
    p[1] = char(today.year() - 1900);
    p[2] = char(today.month());
    p[3] = char(today.day());
    for (int i = 0; i < 4; ++i)
        p[4 + i] = char(recordCount >> (8 * i));
    p[8] = char(headerLength & 0xFF);
    p[9] = char(headerLength >> 8);
    p[10] = char(recordLength & 0xFF);
    p[11] = char(recordLength >> 8);
    p[29] = char(languageByteOf(CodePage::Windows1251));
    int offset = 1;
    for (int i = 0; i < fields.size(); ++i) {
        char *f = p + 32 + 32 * i;
        const QByteArray name = encodeText(fields[i].name);
        memcpy(f, name.constData(), size_t(qMin<qsizetype>(name.size(), 10)));
        f[11] = fields[i].type;
        if (foxPro)
            for (int k = 0; k < 4; ++k)
                f[12 + k] = char(offset >> (8 * k));
        f[16] = char(fields[i].length & 0xFF);
        f[17] = char(fields[i].decimals);
        offset += fields[i].length;
    }
    p[headerLength - 1] = 0x0D;
    return h;
}

} // namespace DbfFormat

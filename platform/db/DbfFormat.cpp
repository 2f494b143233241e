/*
 * Turns the leading bytes of a dBase or FoxPro file into a Layout, and a list of field definitions
 * into the bytes of a new header. Reading goes through parseHeader, which settles the field
 * widths, has choosePage pick the code page, and then decodes the names and places each field in
 * the record. uncountedTail compares that Layout with the file size. Writing goes through
 * checkNewFields, which corrects the list in place, and then buildHeader, which relies on the
 * lengths that check has set.
 */
#include "DbfFormat.h"
#include "DbfCodePage.h"

#include <QDate>

#include <ctime>
#include <algorithm>
#include <QSet>

namespace DbfFormat {

// Writes bytes 1 to 7, so header must have room for 8. The date is stored as years since 1900,
// month and day: 15 March 2024 becomes 124, 3, 15. The count goes lowest byte first on any
// machine: 300 is written as 44, 1, 0, 0.
void stampHeader(char *header, quint32 recordCount)
{
    // QDate::currentDate reads the time zone file again on every call;
    // localtime_r reads it once.
    const time_t now = time(nullptr);
    struct tm t;
    const QDate today = localtime_r(&now, &t) ? QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) : QDate::currentDate();
    header[1] = char(today.year() - 1900);
    header[2] = char(today.month());
    header[3] = char(today.day());
    for (int i = 0; i < 4; ++i)
        header[4 + i] = char(recordCount >> (8 * i));
}

namespace {

quint16 le16(const char *p) { return quint16(quint8(p[0]) | quint8(p[1]) << 8); }
quint32 le32(const char *p)
{
    // Each byte is widened to quint32 before its shift; as an int, a byte of 0x80 or more shifted
    // by 24 would run into the sign bit.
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

// The answer changes how fields are read: in these versions B is an 8-byte double instead of a
// memo reference, T and Y are accepted, and memo fields mean the Fpt kind whatever their width.
bool isFoxVersion(quint8 v) { return v == 0x30 || v == 0x31 || v == 0x32 || v == 0xF5 || v == 0xFB; }

} // namespace

namespace {

// The language bytes of dBase, FoxPro and Visual FoxPro and their pages.
struct Language
{
    quint8 byte;
    quint16 page;
};
// Several bytes share a page, and languageByteOf takes the first match, so the order matters: page
// 850 is written as 0x02, though 0x0A and others read as 850 too.
constexpr Language kLanguages[] = {
    {0x01, 437},   {0x02, 850},   {0x03, 1252},  {0x04, 10000}, {0x08, 865},   {0x09, 437},
    {0x0A, 850},   {0x0B, 437},   {0x0D, 437},   {0x0E, 850},   {0x0F, 437},   {0x10, 850},
    {0x11, 437},   {0x12, 850},   {0x13, 932},   {0x14, 850},   {0x15, 437},   {0x16, 850},
    {0x17, 865},   {0x18, 437},   {0x19, 437},   {0x1A, 850},   {0x1B, 437},   {0x1C, 863},
    {0x1D, 850},   {0x1F, 852},   {0x22, 852},   {0x23, 852},   {0x24, 860},   {0x25, 850},
    {0x26, 866},   {0x37, 850},   {0x40, 852},   {0x4D, 936},   {0x4E, 949},   {0x4F, 950},
    {0x50, 874},   {0x57, 1252},  {0x58, 1252},  {0x59, 1252},  {0x64, 852},   {0x65, 866},
    {0x66, 865},   {0x67, 861},   {0x68, 895},   {0x69, 620},   {0x6A, 737},   {0x6B, 857},
    {0x6C, 863},   {0x78, 950},   {0x79, 949},   {0x7A, 936},   {0x7B, 932},   {0x7C, 874},
    {0x7D, 1255},  {0x7E, 1256},  {0x86, 737},   {0x87, 852},   {0x88, 857},   {0x96, 10007},
    {0x97, 10029}, {0x98, 10006}, {0xC8, 1250},  {0xC9, 1251},  {0xCA, 1254},  {0xCB, 1253},
    {0xCC, 1257},
};

// What a field type letter is, for messages.
QString typeName(char type, bool fox)
{
    switch (type) {
    case 'V': return QStringLiteral("V (Varchar)");
    case 'Q': return QStringLiteral("Q (Varbinary)");
    case 'G': return QStringLiteral("G (General, объект OLE)");
    case 'W': return QStringLiteral("W (Blob)");
    case 'P': return QStringLiteral("P (Picture)");
    case 'B': return fox ? QStringLiteral("B (Double)") : QStringLiteral("B (Binary)");
    case 'O': return QStringLiteral("O (Double dBase 7)");
    case '+': return QStringLiteral("+ (Autoincrement)");
    case '@': return QStringLiteral("@ (Timestamp)");
    default: return QStringLiteral("«%1»").arg(QChar::fromLatin1(type));
    }
}

// dBase II: the version byte of dBase III's place, fields of 16 bytes from
// byte 8 on, so the word at 8 is no header length.
bool looksLikeDbase2(const char *h, int headerLength, qint64 fileSize)
{
    // A later header is 32 bytes, 32 for each field and one terminator: two fields give 97, and 96
    // divides by 32. A word under 65 (one field), past the end of the file or off this pattern is
    // taken as no length.
    return quint8(h[0]) == 0x02 && (headerLength < 65 || headerLength > fileSize || (headerLength - 1) % 32 != 0);
}

// Records whose texts may tell a page no header names: the first of them,
// and only those the header read holds, so the open stays fast.
constexpr qint64 kPageSampleRecords = 500;

} // namespace

// A byte of 0 gives 1251 here, but choosePage tests for 0 before calling, because there it means
// that the header names no page.
CodePage codePageOf(quint8 b)
{
    if (b == 0x00)
        return CodePage::Windows1251;
    for (const Language &l : kLanguages)
        if (l.byte == b)
            return CodePage(l.page);
    return CodePage::Unknown;
}

// A page that no byte names gets 0xC9, the byte of 1251. A caller that must tell the difference
// has to map the result back with codePageOf, as languageByteToWrite does.
quint8 languageByteOf(CodePage page)
{
    if (page == CodePage::Windows1251)
        return 0xC9;
    if (page == CodePage::Dos866)
        return 0x26;
    for (const Language &l : kLanguages)
        if (CodePage(l.page) == page)
            return l.byte;
    return 0xC9;
}

// head must hold the whole header; records after it serve only as texts to tell the page by. On
// false, *out is untouched and the reason is in *problem. A table that opens read-only returns
// true, with its reason in the Layout's own problem and *problem left alone.
bool parseHeader(const QByteArray &head, qint64 fileSize, Layout *out, QString *problem, const QByteArray *cpg)
{
    Layout l;
    auto fail = [problem](const QString &text) {
        if (problem)
            *problem = text;
        return false;
    };
    // The first reason a table opens read-only is the one it says.
    auto readOnly = [&l](const QString &why) {
        if (!l.readOnly)
            l.problem = why;
        l.readOnly = true;
    };
    if (head.size() < 32 || fileSize < 32)
        return fail(QStringLiteral("файл короче заголовка таблицы"));
    const char *h = head.constData();
    l.version = quint8(h[0]);
    // Tested before the known versions, so that such a file gets this message and is not reported
    // as no table at all.
    if ((l.version & 0x07) == 0x04)
        return fail(QStringLiteral("таблицы dBase 7 не поддерживаются"));
    if (!knownVersion(l.version))
        return fail(QStringLiteral("файл не является таблицей dBase или FoxPro"));
    l.foxPro = isFoxVersion(l.version);
    const bool visualFox = l.version == 0x30 || l.version == 0x31 || l.version == 0x32;
    l.headerCount = le32(h + 4);
    l.headerLength = le16(h + 8);
    l.recordLength = le16(h + 10);
    l.flags = quint8(h[28]);
    l.languageByte = quint8(h[29]);
    // Must come before the length checks, which would report such a file as having a bad header
    // length.
    if (looksLikeDbase2(h, l.headerLength, fileSize))
        return fail(QStringLiteral("таблицы dBase II не поддерживаются"));
    // The descriptor loop relies on this bound: it stops at headerLength, so its reads stay inside
    // head.
    if (l.headerLength < 32 + 1 || l.headerLength > fileSize || l.headerLength > head.size())
        return fail(QStringLiteral("неверная длина заголовка (%1)").arg(l.headerLength));
    if (l.recordLength < 1)
        return fail(QStringLiteral("неверная длина записи (%1)").arg(l.recordLength));

    // Field descriptors run to the 0x0D terminator (Visual FoxPro adds its
    // back link after it, inside the header length); without one, to a
    // descriptor of zeros or the end of the header.
    struct Raw
    {
        // Points into head, because the name can be decoded only after the page is chosen. A name
        // that fills all 11 bytes has no terminator, hence nameLength.
        const char *f;
        int nameLength;
        QString name;
        char type;
        int length, decimals;
        quint8 flags;
    };
    QList<Raw> raws;
    for (int pos = 32; pos + 32 <= l.headerLength; pos += 32) {
        const char *f = h + pos;
        if (f[0] == 0x0D || f[0] == 0)
            break;
        int nameLen = 0;
        while (nameLen < 11 && f[nameLen] != 0)
            ++nameLen;
        raws.append(Raw{f, nameLen, QString(), char(std::toupper(quint8(f[11]))), quint8(f[16]), quint8(f[17]), quint8(f[18])});
    }
    if (raws.isEmpty())
        return fail(QStringLiteral("в таблице нет полей"));
    // Long character fields keep the high byte of their width in the
    // decimals byte; elsewhere that byte of a text field is junk. The
    // reading that makes the fields fill the record wins.
    int plain = 1, wide = 1;
    // Both sums start at 1 for the deletion mark before the fields. A C field with length byte 44
    // and decimals byte 1 is 44 or 300 wide; alone in a record of 301 bytes, the wide sum matches
    // and 300 is used. If neither sum matches, the plain widths stand and the comparison with
    // recordLength further down deals with the difference.
    for (const Raw &r : raws) {
        plain += r.length;
        wide += r.type == 'C' ? r.length + 256 * r.decimals : r.length;
    }
    const bool longText = wide != plain && wide == l.recordLength;
    const auto widthOf = [longText](const Raw &r) { return r.type == 'C' && longText ? r.length + 256 * r.decimals : r.length; };

    // The page, before the names are read in it. The texts it may be told
    // by are the character fields of the records the bytes read hold.
    const auto sample = [&]() {
        QList<QByteArrayView> values;
        // Counts only whole records inside head. With the header alone in head there are no
        // values, and choosePage then marks the page as untold.
        const qint64 inHead = l.recordLength > 0 ? qMax<qint64>(0, head.size() - l.headerLength) / l.recordLength : 0;
        const qint64 records = qMin<qint64>(qMin<qint64>(l.headerCount, inHead), kPageSampleRecords);
        for (qint64 rec = 0; rec < records; ++rec) {
            const char *r = h + l.headerLength + rec * l.recordLength;
            int offset = 1;
            for (const Raw &f : raws) {
                const int width = widthOf(f);
                // The widths have not been checked against the record yet, so a field running past
                // its end is skipped here; the table itself is refused further down.
                if (f.type == 'C' && offset + width <= l.recordLength) {
                    int len = width;
                    while (len > 0 && (r[offset + len - 1] == ' ' || r[offset + len - 1] == '\0'))
                        --len;
                    values.append(QByteArrayView(r + offset, len));
                }
                offset += width;
            }
        }
        return values;
    };
    const PageChoice page = choosePage(l.languageByte, cpg, sample);
    l.codePage = page.page;
    l.pageUntold = page.untold;
    if (!page.problem.isEmpty())
        readOnly(page.problem);
    for (Raw &r : raws) {
        r.name = decodeText(r.f, r.nameLength, l.codePage).trimmed().toUpper();
        if (r.name.isEmpty())
            return fail(QStringLiteral("поле без имени"));
    }

    // Null and length bits only where there is a _NullFlags field to hold them.
    const bool flagsField = visualFox && std::any_of(raws.begin(), raws.end(), [](const Raw &r) { return r.type == '0'; });
    int offset = 1;
    QSet<QString> names;
    int bit = 0;
    for (const Raw &r : raws) {
        const char type = r.type;
        int length = r.length;
        int decimals = r.decimals;
        if (type == 'C') {
            length = widthOf(r);
            decimals = 0;
        }
        const QString &name = r.name;
        if (length == 0)
            return fail(QStringLiteral("поле %1 нулевой длины").arg(name));
        if (type == '0' && visualFox) {
            // _NullFlags: hidden, read through the bits of the fields.
            l.nullFlagsOffset = offset;
            l.nullFlagsLength = length;
            // The hidden field still occupies its bytes, so offset moves on, but it gets no entry
            // in fields. An index into fields can therefore differ from the place of the
            // descriptor.
            offset += length;
            continue;
        }
        if (names.contains(name))
            readOnly(QStringLiteral("поле %1 повторяется").arg(name));
        names.insert(name);
        const bool nullable = flagsField && (r.flags & 0x02);
        const bool autoIncrement = visualFox && (r.flags & 0x0C) == 0x0C;
        bool ok = true;      // read as its type
        bool written = true; // ... and written as the writer of its type writes it
        // ok false turns the field into raw text of the same width; written false keeps its type.
        // Either one makes the whole table read-only, not just the field.
        switch (type) {
        case 'C': ok = length <= 65535; break;
        case 'N': case 'F': ok = decimals < length; break;
        case 'D': ok = length == 8; break;
        case 'L': ok = length == 1; break;
        case 'I': ok = length == 4; written = !autoIncrement; break;
        case 'M': ok = length == 10 || length == 4; break;
        case 'T': ok = length == 8 && l.foxPro; break;
        case 'Y': ok = length == 8 && l.foxPro; break;
        case 'B': ok = l.foxPro ? length == 8 : (length == 10 || length == 4); written = l.foxPro; break;
        case 'G': case 'P': ok = length == 10 || length == 4; written = false; break;
        case 'W': ok = length == 4 && visualFox; written = false; break;
        case 'V': case 'Q': ok = visualFox; written = false; break;
        case 'O': ok = length == 8; written = false; break;
        default: ok = false; break;
        }
        FieldDef def;
        def.name = name;
        def.type = type;
        def.length = length;
        def.decimals = decimals;
        if (!ok) {
            // Shown as raw text; never written.
            readOnly(QStringLiteral("поле %1 неизвестного типа «%2» или длины %3")
                         .arg(name, QString(QChar::fromLatin1(type)))
                         .arg(length));
            def.type = 'C';
        } else if (autoIncrement) {
            readOnly(QStringLiteral("поле %1 с автоприращением не записывается").arg(name));
        } else if (!written) {
            readOnly(QStringLiteral("поле %1 типа %2 не записывается").arg(name, typeName(type, l.foxPro)));
        }
        // A memo field of a wrong width has ok false and does not set the kind. With ten-byte
        // references outside FoxPro, version 0x83 gives Dbt3 and 0x8B gives Dbt4; a four-byte
        // reference gives Fpt in any version.
        if (ok && (type == 'M' || type == 'G' || type == 'P' || type == 'W' || (type == 'B' && !l.foxPro))) {
            if (l.foxPro || length == 4)
                l.memo = MemoKind::Fpt;
            else
                l.memo = l.version == 0x8B || l.version == 0xCB || l.version == 0x8E ? MemoKind::Dbt4
                                                                                    : MemoKind::Dbt3;
        }
        // Bits of _NullFlags in field order: a V or Q field's length bit,
        // then a nullable field's null bit.
        int lengthBit = -1, nullBit = -1;
        // If a nullable V field comes first, it takes bit 0 for its length and bit 1 for null; a
        // nullable C field after it takes bit 2.
        if (ok && flagsField && (type == 'V' || type == 'Q'))
            lengthBit = bit++;
        // A nullable field takes its bit even when it is shown as raw text; leaving it out would
        // shift the bits of the fields after it.
        if (nullable)
            nullBit = bit++;
        l.fields.append(def);
        l.offsets.append(offset);
        l.nullBits.append(nullBit);
        l.lengthBits.append(lengthBit);
        offset += length;
        if (offset > 65536)
            return fail(QStringLiteral("поля длиннее записи"));
    }
    // Nine bits need two bytes: with a length of 1, 8 < 9 refuses the table.
    if (bit > 0 && l.nullFlagsLength * 8 < bit)
        return fail(QStringLiteral("поле _NullFlags короче числа полей, которым оно нужно"));
    // Reached when _NullFlags is the only field described: raws was not empty, but nothing is left
    // to show.
    if (l.fields.isEmpty())
        return fail(QStringLiteral("в таблице нет полей"));
    // offset is now 1 plus the widths of all fields. Fields longer than the record would be read
    // out of the next one, so the table is refused. Spare bytes at the end leave the offsets
    // usable, so that case only makes it read-only.
    if (offset > l.recordLength)
        return fail(QStringLiteral("длина записи %1 меньше суммы длин полей %2")
                        .arg(l.recordLength)
                        .arg(offset));
    if (offset < l.recordLength)
        readOnly(QStringLiteral("длина записи %1 не равна сумме длин полей %2")
                     .arg(l.recordLength)
                     .arg(offset));
    // With a header of 97 bytes, records of 50 and a file of 597, whole is 10. A header count of
    // 12 then opens 10 records read-only; a count of 8 opens 8 and leaves the rest to
    // uncountedTail.
    const qint64 whole = (fileSize - l.headerLength) / l.recordLength;
    if (qint64(l.headerCount) > whole) {
        l.recordCount = int(qMin<qint64>(whole, INT_MAX));
        readOnly(QStringLiteral("в заголовке %1 записей, в файле целых только %2")
                     .arg(l.headerCount)
                     .arg(whole));
    } else {
        l.recordCount = int(qMin<qint64>(l.headerCount, INT_MAX));
    }
    *out = l;
    return true;
}

// Tells whether whole records lie beyond the counted ones. byteAfterCount is the byte right after
// the last counted record: 0x1A there is the end-of-file mark, so what follows is not taken for
// records. Needs a Layout that parseHeader filled, since it divides by recordLength.
bool uncountedTail(const Layout &l, qint64 fileSize, char byteAfterCount, QString *problem)
{
    const qint64 whole = (fileSize - l.headerLength) / l.recordLength;
    if (whole <= qint64(l.recordCount) || byteAfterCount == '\x1A')
        return false;
    if (problem)
        *problem = QStringLiteral("в заголовке %1 записей, а в файле их %2: записи после %1-й не учтены")
                       .arg(l.recordCount)
                       .arg(whole);
    return true;
}

// Corrects the fields in place: names are trimmed and put in upper case, and types with a fixed
// width get it whatever the caller passed. On false, the fields before the faulty one have already
// been changed.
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
        // The limit is on encoded bytes, not characters: the descriptor has 11 bytes for a name,
        // and buildHeader keeps the last one zero.
        if (f.name.isEmpty() || raw.size() > 10 || raw.contains('?'))
            return fail(QStringLiteral("недопустимое имя поля «%1»").arg(f.name));
        // Compared after trimming and upper-casing, so "name" and " NAME " count as the same
        // field.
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
            // Decimals need room for the point and one digit before it: length 5 allows 3
            // decimals, as in 1.234, but not 4.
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
    // The header keeps the record length in two bytes. Memo fields are counted here at 10 bytes;
    // narrowing them to 4 below can only make the record shorter.
    if (total > 65535)
        return fail(QStringLiteral("запись длиннее 65535 байт"));
    // Integer fields exist only in Visual FoxPro tables (the one version
    // other programs read them in), whose memo fields hold their block
    // numbers in four bytes.
    if (hasIntegerField(*fields))
        for (FieldDef &f : *fields)
            if (f.type == 'M')
                f.length = 4;
    // With 1000 fields the header is at most 32 + 32000 + 1 + 263 = 32296 bytes, which fits the
    // two bytes buildHeader has for its length.
    if (fields->size() > 1000)
        return fail(QStringLiteral("слишком много полей"));
    return true;
}

bool hasIntegerField(const FieldDefs &fields)
{
    return std::any_of(fields.begin(), fields.end(), [](const FieldDef &f) { return f.type == 'I'; });
}

// Expects fields that have passed checkNewFields: lengths are taken as they stand and not checked
// again. The result is the header alone, without records or an end-of-file mark.
QByteArray buildHeader(const FieldDefs &fields, bool foxPro, quint32 recordCount)
{
    bool memo = false;
    int recordLength = 1;
    for (const FieldDef &f : fields) {
        memo = memo || f.type == 'M';
        recordLength += f.length;
    }
    // Visual FoxPro: the version that has integer fields, its header ending
    // in the back link to a database (none here).
    const bool visual = hasIntegerField(fields);
    const int descriptorsEnd = 32 + 32 * int(fields.size());
    // Three fields give 32 + 96 + 1 = 129 bytes, or 392 when one of them is an integer field. The
    // added 263 bytes stay zero, which means no database.
    const int headerLength = descriptorsEnd + 1 + (visual ? 263 : 0);
    QByteArray h(headerLength, '\0');
    char *p = h.data();
    // An integer field decides the version before memo or foxPro is looked at, so 0x30 is written
    // even when foxPro is false.
    p[0] = char(visual ? 0x30 : memo ? (foxPro ? 0xF5 : 0x83) : 0x03);
    // Version 0x30 is the same with and without memo fields, so this flag is what says that the
    // table has them; the other versions say it in the version byte.
    if (visual && memo)
        p[28] = 0x02;
    stampHeader(p, recordCount);
    p[8] = char(headerLength & 0xFF);
    p[9] = char(headerLength >> 8);
    p[10] = char(recordLength & 0xFF);
    p[11] = char(recordLength >> 8);
    p[29] = char(languageByteOf(CodePage::Windows1251));
    int offset = 1;
    for (int i = 0; i < fields.size(); ++i) {
        char *f = p + 32 + 32 * i;
        const QByteArray name = encodeText(fields[i].name);
        // At most 10 of the 11 name bytes are filled; the array starts as zeros, so the name is
        // always terminated.
        memcpy(f, name.constData(), size_t(qMin<qsizetype>(name.size(), 10)));
        f[11] = fields[i].type;
        if (foxPro || visual)
            for (int k = 0; k < 4; ++k)
                f[12 + k] = char(offset >> (8 * k));
        // Only the low byte of the length is kept, which is enough because checkNewFields allows
        // no field wider than 254.
        f[16] = char(fields[i].length & 0xFF);
        f[17] = char(fields[i].decimals);
        offset += fields[i].length;
    }
    // parseHeader stops reading descriptors at this byte; in a Visual FoxPro header the back link
    // follows it.
    p[descriptorsEnd] = 0x0D;
    return h;
}

} // namespace DbfFormat

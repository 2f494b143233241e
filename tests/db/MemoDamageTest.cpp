// Memo fields pointing where their memo file has no block of theirs, in
// each kind of memo file: the pointer past the end of the file, and a
// block claiming 2 GB. The field reads empty and the damage is told once
// per open table, whichever way the field is read.
#include "DbTestUtil.h"
#include "platform/db/TableNotice.h"
#include "support/QStringStream.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <iostream>

using namespace dbtest;

namespace {

// Reads n bytes as an unsigned little-endian number, n being at most 4. The walk starts at the
// last byte, so each shift makes room for the next lower one: bytes 10 02 give 0x02, then 0x0210,
// which is 528. The caller must keep at + n within the array.
quint32 le(const QByteArray &b, int at, int n)
{
    quint32 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | quint8(b[at + i]);
    return v;
}

// The first memo field of a live record whose memo is not empty: where its
// pointer stands in the file, its width, the block it names.
struct Pointer
{
    // A position of -1 means that no filled memo was found. Both tests look at it before they
    // touch any bytes.
    int at = -1, width = 0;
    // Counted in blocks of the memo file, so it must be multiplied by that file's block size to
    // give a byte offset.
    quint32 block = 0;
};

// Walks the field descriptors to the first field of type M, summing widths on the way, then walks
// the records for a pointer above zero. Later memo fields are not tried: if the first one is empty
// in every live record, the result is the default Pointer with at == -1.
Pointer firstMemo(const QByteArray &dbf)
{
    const int header = int(le(dbf, 8, 2)), record = int(le(dbf, 10, 2)), count = int(le(dbf, 4, 4));
    // Byte 0 of a record is its deletion mark, so the first field begins at 1.
    int offset = 1;
    // Descriptors are 32 bytes each and follow a 32-byte file header. The 0x0D byte ends the list,
    // and the bound on d ends it too when that byte is absent.
    for (int d = 32; d + 32 <= header && dbf[d] != '\x0D'; d += 32) {
        const char type = dbf[d + 11];
        // A text field past 255 bytes keeps its high byte in the decimals.
        const int width = quint8(dbf[d + 16]) | (type == 'C' ? quint8(dbf[d + 17]) << 8 : 0);
        if (type == 'M') {
            for (int r = 0; r < count; ++r) {
                if (dbf[header + r * record] == '*')
                    continue; // not shown: its memo is never read
                const int at = header + r * record + offset;
                const QByteArray bytes = dbf.mid(at, width);
                // A 4-byte pointer is a binary number, a wider one is decimal text padded with
                // blanks. An all-blank pointer converts to 0 and so counts as no memo.
                const quint32 block = width == 4 ? le(dbf, at, 4) : bytes.trimmed().toUInt();
                if (block > 0)
                    return {at, width, block};
            }
            // The memo field was found but no live record fills it.
            return {};
        }
        offset += width;
    }
    return {};
}

// Chooses the memo file's extension, where its header keeps the block size, and the byte order of
// the length inside a block.
enum class Kind { DbaseIII, DbaseIV, FoxPro };

// One way of damaging one table. With foreign set, the table and its memo file are copied in and
// ours is not used; otherwise makeTable builds them in the format that ours names.
struct DamageCase
{
    const char *what;
    const char *foreign; // a table of another program copied in, or ours
    TableFormat ours;
    bool visual; // ours: a Visual FoxPro table (an integer field)
    Kind kind;
    bool pastEnd; // else the block claims 2 GB
    // Takes precedence over pastEnd. The text is right-aligned in the field, so "12ab" in a field
    // of 10 becomes six blanks and then 12ab.
    const char *pointer = nullptr; // else: the pointer's bytes made these
};

// The 2 GB cases are of the FoxPro and dBase IV kinds, whose blocks carry a length that can be
// overwritten. A dBase III memo runs to an end mark and has no length, so its cases damage the
// pointer instead.
const DamageCase damageCases[] = {
    {"dBase III, pointer past the end", nullptr, TableFormat::DBase, false, Kind::DbaseIII, true},
    {"FoxPro, pointer past the end", nullptr, TableFormat::FoxPro, false, Kind::FoxPro, true},
    {"FoxPro, block claiming 2 GB", nullptr, TableFormat::FoxPro, false, Kind::FoxPro, false},
    {"Visual FoxPro, pointer past the end", nullptr, TableFormat::FoxPro, true, Kind::FoxPro, true},
    {"Visual FoxPro, block claiming 2 GB", nullptr, TableFormat::FoxPro, true, Kind::FoxPro, false},
    {"dBase IV of another program, pointer past the end", "files/026/dBaseIV", TableFormat::Auto, false, Kind::DbaseIV, true},
    {"dBase IV of another program, block claiming 2 GB", "files/026/dBaseIV", TableFormat::Auto, false, Kind::DbaseIV, false},
    {"dBase III, a pointer of letters", nullptr, TableFormat::DBase, false, Kind::DbaseIII, true, "12ab"},
    {"FoxPro, a negative pointer", nullptr, TableFormat::FoxPro, false, Kind::FoxPro, true, "-3"},
    {"dBase III of another program, pointer past the end", "files/024/dBaseIII", TableFormat::Auto, false, Kind::DbaseIII, true},
    {"FoxPro 2 of another program, block claiming 2 GB", "files/034/Foxpro2", TableFormat::Auto, false, Kind::FoxPro, false},
    {"Visual FoxPro of another program, block claiming 2 GB", "files/075/vfp9_30_memo", TableFormat::Auto, false, Kind::FoxPro, false},
};

} // namespace

// Each case makes a fresh table, spoils one pointer or one block length in memory, writes both
// files back, and only then opens the table and reads it. Notices are gathered in told, which is
// emptied before each open, so its size afterwards belongs to that one table.
TEST(MemoDamage, APointerPastTheEndOrAHugeBlockIsToldOncePerTable)
{
    QStringList told;
    TableNotice::setDamageNotice([&told](const QString &m) { told << m; });
    int silent = 0;
    for (const DamageCase &c : damageCases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        QString dbfName = u"M.DBF"_qs, memoName;
        if (c.foreign) {
            const QString base = foreignCollection() + u'/' + QString::fromLatin1(c.foreign);
            // The lower-case extension is tried first and the upper-case one is the fallback,
            // because file names on Linux differ by case.
            const QString memoExt = c.kind == Kind::FoxPro ? QFileInfo(base + u".fpt"_qs).exists() ? u".fpt"_qs : u".FPT"_qs
                                                           : u".dbt"_qs;
            if (!QFileInfo::exists(base + u".dbf"_qs))
                GTEST_SKIP() << "no tables of other programs here";
            dbfName = QFileInfo(base).fileName() + u".dbf"_qs;
            memoName = QFileInfo(base).fileName() + memoExt;
            QFile dbfIn(base + u".dbf"_qs), memoIn(base + memoExt);
            ASSERT_TRUE(dbfIn.open(QIODevice::ReadOnly) && memoIn.open(QIODevice::ReadOnly));
            tmp.write(dbfName, dbfIn.readAll());
            tmp.write(memoName, memoIn.readAll());
        } else {
            FieldDefs fields{FieldDef("KOD", 'N', 5), FieldDef("TXT", 'M')};
            if (c.visual)
                fields.append(FieldDef("NUM", 'I', 4));
            // Every row gets a text, so firstMemo finds the first record's pointer and the other
            // two memos stay intact.
            QList<QVariantList> rows;
            for (const char *text : {"один", "два", "три"})
                rows << (c.visual ? QVariantList{rows.size() + 1, QString::fromUtf8(text), 7}
                                  : QVariantList{rows.size() + 1, QString::fromUtf8(text)});
            ASSERT_TRUE(makeTable(tmp.path(), u"M"_qs, fields, rows, c.ours));
            memoName = c.kind == Kind::FoxPro ? u"M.FPT"_qs : u"M.DBT"_qs;
        }
        QByteArray dbf = tmp.read(dbfName), memo = tmp.read(memoName);
        ASSERT_FALSE(memo.isEmpty());
        const Pointer p = firstMemo(dbf);
        ASSERT_GE(p.at, 0) << "a record with a memo";
        if (c.pointer) {
            // The replacement is as wide as the field. A different length would shift every byte
            // after it and break the record layout, not just the pointer.
            dbf.replace(p.at, p.width, QByteArray(c.pointer).rightJustified(p.width, ' '));
        } else if (c.pastEnd) {
            // This is a block number, and it lies past the end for any block size of 8 bytes or
            // more. A memo file of 1024 bytes gives 228, which at 64 bytes a block points to byte
            // 14592.
            const quint32 beyond = quint32(memo.size() / 8 + 100);
            if (p.width == 4) {
                // The lowest byte goes first, the order in which le() reads it: 228 becomes E4 00
                // 00 00.
                for (int i = 0; i < 4; ++i)
                    dbf[p.at + i] = char(beyond >> (8 * i));
            } else {
                dbf.replace(p.at, p.width, QByteArray::number(beyond).rightJustified(p.width, ' '));
            }
        } else {
            // FoxPro keeps the block size big-endian at bytes 6 and 7, so 00 40 means 64. The
            // dBase IV header has it little-endian at byte 20.
            const int size = c.kind == Kind::FoxPro ? int(quint8(memo[6])) << 8 | int(quint8(memo[7])) : int(le(memo, 20, 2));
            // The length is the second 4-byte word of the block, hence the 4. Block 8 of 64 bytes
            // starts at 512 and its length stands at 516. A block size of zero in the header is
            // taken as 512.
            const qsizetype lengthAt = qsizetype(p.block) * (size > 0 ? size : 512) + 4;
            // The length must already lie inside the file, so that the change below overwrites
            // four bytes and leaves the file's size as it was.
            ASSERT_LT(lengthAt + 4, memo.size());
            // 2^31: in FoxPro's big-endian order, or dBase IV's little-endian one.
            const char foxHuge[4] = {char(0x80), 0, 0, 0}, dbaseHuge[4] = {0, 0, 0, char(0x80)};
            memo.replace(lengthAt, 4, c.kind == Kind::FoxPro ? foxHuge : dbaseHuge, 4);
        }
        tmp.write(dbfName, dbf);
        tmp.write(memoName, memo);
        told.clear();
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), dbfName)) << t.errorText();
        // Our own tables name the field TXT. In a table without that name the first field of type
        // M is taken, the same one firstMemo damaged.
        const int memoField = t.fieldIndex(u"TXT"_qs) >= 0 ? t.fieldIndex(u"TXT"_qs) : [&t] {
            for (int i = 0; i < t.fieldCount(); ++i)
                if (t.field(i).type == 'M')
                    return i;
            return -1;
        }();
        ASSERT_GE(memoField, 0);
        // Read every way a caller reads a field, twice over.
        int empty = 0;
        for (int round = 0; round < 2; ++round)
            for (t.first(); !t.eof(); t.next()) {
                // The calls given r decode these raw bytes, while value() reads the record the
                // cursor stands on. Both are the same record here.
                const char *r = t.rawRecord(t.recNo());
                QByteArray utf8;
                t.appendFieldUtf8(r, memoField, &utf8);
                QString into;
                t.fieldTextInto(r, memoField, &into);
                // Counts a record when both calls give an empty text. fieldText() runs only if
                // value() came back empty, which is the case on the damaged record.
                empty += t.value(memoField).toString().isEmpty() && t.fieldText(r, memoField).isEmpty();
                (void)t.fieldValue(r, memoField);
            }
        // The damaged record is met once in each of the two rounds, which makes 2. A table from
        // another program may hold further empty memos, so more is allowed.
        EXPECT_GE(empty, 2) << "the damaged field reads empty";
        silent += told.isEmpty();
        // Several reads of the same damaged field, repeated in a second round, must still add up
        // to a single notice: neither silence nor one per read.
        ASSERT_EQ(told.size(), 1) << told.join(u'\n');
        EXPECT_TRUE(told[0].contains(u"повреждён"_qs)) << told[0];
        EXPECT_TRUE(told[0].contains(t.path())) << told[0];
        EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    }
    TableNotice::setDamageNotice({});
    EXPECT_EQ(silent, 0);
}

// Every table of other programs with a memo file: its first memo pointer
// sent past the end of the file, then its block made to claim 2 GB.
TEST(MemoDamage, EveryForeignMemoTableToldOnce)
{
    QFile manifest(foreignCollection() + u"/manifest.tsv"_qs);
    if (!manifest.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no tables of other programs here";
    QStringList told;
    TableNotice::setDamageNotice([&told](const QString &m) { told << m; });
    int tables = 0, silent = 0;
    QStringList silentOnes;
    // Drops the line of column headings.
    manifest.readLine();
    while (!manifest.atEnd()) {
        // Column 0 labels the table in the report, column 1 is its path within the collection, and
        // column 2 is the name of its memo file, which stands in the same folder. readLine() keeps
        // the line break, so the third column has to be trimmed before it is tested or used.
        const QStringList cols = QString::fromUtf8(manifest.readLine()).split(u'\t');
        if (cols.size() < 3 || cols[2].trimmed().isEmpty())
            continue;
        const QString dbfPath = foreignCollection() + u'/' + cols[1];
        const QString memoPath = QFileInfo(dbfPath).absolutePath() + u'/' + cols[2].trimmed();
        QFile dbfIn(dbfPath), memoIn(memoPath);
        if (!dbfIn.open(QIODevice::ReadOnly) || !memoIn.open(QIODevice::ReadOnly))
            continue;
        const QByteArray dbf0 = dbfIn.readAll(), memo0 = memoIn.readAll();
        const Pointer p = firstMemo(dbf0);
        // Skips tables with no filled memo to damage. The size limit also guarantees that the
        // header bytes read further down (6, 7, 20 and 21) exist.
        if (p.at < 0 || memo0.size() < 512)
            continue;
        // Each pass starts from the untouched bytes, so the two kinds of damage never meet in one
        // table.
        for (const bool pastEnd : {true, false}) {
            QByteArray dbf = dbf0, memo = memo0;
            const bool fox = memoPath.endsWith(u".fpt"_qs, Qt::CaseInsensitive);
            if (pastEnd) {
                // Adding to the size in bytes puts the block past the end even if a block is a
                // single byte: 1024 gives block 1124.
                const quint32 beyond = quint32(memo.size() + 100);
                if (p.width == 4)
                    for (int i = 0; i < 4; ++i)
                        dbf[p.at + i] = char(beyond >> (8 * i));
                else
                    dbf.replace(p.at, p.width, QByteArray::number(beyond).rightJustified(p.width, ' '));
            } else {
                // The first byte of the table tells dBase IV from the other .dbt users. Those
                // others are passed over, since their blocks have no length to falsify.
                const bool dbase4 = !fox && quint8(dbf[0]) == 0x8B;
                if (!fox && !dbase4)
                    continue;
                const int size = fox ? int(quint8(memo[6])) << 8 | int(quint8(memo[7])) : int(le(memo, 20, 2));
                const qsizetype at = qsizetype(p.block) * (size > 0 ? size : 512) + 4;
                // A length that would not fit inside the file is skipped here, where the test
                // above fails on it.
                if (at + 4 > memo.size())
                    continue;
                const char foxHuge[4] = {char(0x80), 0, 0, 0}, dbaseHuge[4] = {0, 0, 0, char(0x80)};
                memo.replace(at, 4, fox ? foxHuge : dbaseHuge, 4);
            }
            TempDir tmp;
            const QString name = QFileInfo(dbfPath).fileName();
            tmp.write(name, dbf);
            tmp.write(cols[2].trimmed(), memo);
            told.clear();
            ++tables;
            {
                // The inner braces destroy the table before told is counted, so a notice raised
                // while it goes away is counted as well.
                DbfTable t;
                if (!t.open(tmp.path(), name))
                    continue;
                for (int round = 0; round < 2; ++round)
                    for (t.first(); !t.eof(); t.next())
                        for (int i = 0; i < t.fieldCount(); ++i)
                            (void)t.fieldText(t.rawRecord(t.recNo()), i);
            }
            // Despite its name, silent also counts tables that gave more than one notice. The
            // number added to the line below tells the two apart.
            if (told.size() != 1) {
                ++silent;
                silentOnes << cols[0] + (pastEnd ? u" past the end"_qs : u" 2 GB"_qs) + u": "_qs + QString::number(told.size());
            }
        }
    }
    // The handler refers to the local list told, so it is removed before that list goes out of
    // scope.
    TableNotice::setDamageNotice({});
    std::cout << "[ memo ] " << tables << " damaged tables, " << silent << " not told once" << std::endl;
    EXPECT_EQ(silent, 0) << silentOnes.join(u'\n');
}

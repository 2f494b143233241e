/*
 * Builds small, well-formed tables, breaks their bytes on purpose and checks how DbfTable answers:
 * a refusal naming the file, or a read-only table holding the records that are still whole. The
 * first tests damage chosen header bytes and compare exact results. The random ones pass bytes,
 * sometimes with an expression or memo part appended, to exerciseTableBytes and mainly require
 * that it returns. The memo test damages pointers and block lengths and collects the notices sent
 * through TableNotice.
 */
#include "DbTestUtil.h"
#include "fuzz/FuzzDbf.h"
#include "platform/db/TableNotice.h"
#include "support/TempDir.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

// The offsets and sizes in the tests below rest on this layout: a record takes 1 + 5 + 12 + 8 + 10
// = 36 bytes, the first being the deletion flag. Adding or resizing a field here shifts them all.
QByteArray goodTable(const TempDir &tmp, TableFormat format = TableFormat::DBase)
{
    const FieldDefs f = {FieldDef("KOD", 'N', 5), FieldDef("FIO", 'C', 12), FieldDef("DR", 'D'),
                         FieldDef("SUM", 'N', 10, 2)};
    const QList<QVariantList> rows = {{1, QStringLiteral("Один"), QDate(2001, 1, 1), 1.5},
                                      {2, QStringLiteral("Два"), QDate(2002, 2, 2), 2.5},
                                      {3, QStringLiteral("Три"), QDate(2003, 3, 3), 3.5}};
    makeTable(tmp.path(), "GOOD", f, rows, format);
    return tmp.read("GOOD.DBF");
}

// Header numbers are stored low byte first: 60000 is 0xEA60, so it goes in as 60 and then EA.
void put16(QByteArray &b, int at, int v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

} // namespace

TEST(DamagedTables, FailWithAMessageOrOpenReadOnlyWithWhatIsWhole)
{
    TempDir tmp;
    const QByteArray good = goodTable(tmp);
    // 32 bytes of main header, four 32-byte field descriptors, one terminator, three records and
    // the end mark make 270 bytes. If this fails, the hand-computed offsets below no longer hit
    // the bytes they mean.
    ASSERT_EQ(good.size(), 32 + 4 * 32 + 1 + 3 * 36 + 1);
    const int headerLen = 32 + 4 * 32 + 1;
    struct Case
    {
        const char *what;
        QByteArray bytes;
        bool opens;
        int records; // when it opens
    };
    QList<Case> cases;
    cases.append({"empty file", QByteArray(), false, 0});
    cases.append({"short file", good.left(20), false, 0});
    // Repeated so that it is longer than a 32-byte header; it has to be refused for its content
    // and not for being short, as the case before it is.
    cases.append({"text file", QByteArray("KOD;FIO\n1;Один\n").repeated(20), false, 0});
    {
        QByteArray b = good;
        // Bytes 8 and 9 hold the header length. 60000 puts the first record far past the 270 bytes
        // there are.
        put16(b, 8, 60000);
        cases.append({"header length beyond the file", b, false, 0});
    }
    {
        QByteArray b = good;
        // Bytes 10 and 11 hold the record length. The fields need 36 bytes, so with 10 they would
        // reach into the following records.
        put16(b, 10, 10);
        cases.append({"record length below its fields", b, false, 0});
    }
    {
        QByteArray b = good;
        // Byte 16 of a field descriptor is its width, and the first descriptor, KOD, starts at 32.
        b[32 + 16] = 0; // a field of no width
        cases.append({"field of zero width", b, false, 0});
    }
    {
        QByteArray b = good;
        b[32] = 0x0D; // terminator where the first field stands
        cases.append({"no fields", b, false, 0});
    }
    {
        QByteArray b = good;
        // Bytes 4 to 7 hold the record count. The file's size decides instead: (270 - 161) / 36
        // gives 3 whole records.
        put32(b, 4, 1000);
        cases.append({"count beyond the end", b, true, 3});
    }
    {
        // The header still counts three records, but 20 of the last one's 36 bytes remain, so two
        // are whole.
        QByteArray b = good.left(headerLen + 2 * 36 + 20);
        cases.append({"last record cut", b, true, 2});
    }
    {
        QByteArray b = good;
        // All bits set would be -1 if the count were read as a signed number; the expected answer
        // is again the three records present.
        put32(b, 4, 0xFFFFFFFF);
        cases.append({"huge count", b, true, 3});
    }
    {
        QByteArray b = good;
        b[32 + 32 + 11] = 'X'; // unknown type of FIO
        cases.append({"unknown field type", b, true, 3});
    }
    {
        QByteArray b = good;
        // At 40 bytes a record, the 109 bytes after the header hold two records and a remainder,
        // hence 2 and not the 3 the header claims.
        put16(b, 10, 40);
        cases.append({"record length above its fields", b, true, 2});
    }
    for (const Case &c : cases) {
        const QString path = tmp.write("BAD.DBF", c.bytes);
        DbfTable t;
        const bool opened = t.open(tmp.path(), "BAD");
        // An assertion and not an expectation, because the checks below make sense only when the
        // table opened or failed as the case says.
        ASSERT_EQ(opened, c.opens) << c.what << ": " << t.errorText().toStdString();
        if (!opened) {
            EXPECT_NE(t.errorText().indexOf(QStringLiteral("BAD.DBF")), -1) << c.what;
            continue;
        }
        EXPECT_TRUE(t.isDamaged()) << c.what;
        EXPECT_TRUE(t.isReadOnly()) << c.what;
        EXPECT_EQ(t.recordCount(), c.records) << c.what;
        // The text is thrown away; the walk is there to read each record the table claims to have
        // and to reach eof().
        for (t.first(); !t.eof(); t.next())
            (void)t.text(1);
        // Nothing is ever written to a damaged file.
        EXPECT_FALSE(t.append());
        EXPECT_FALSE(t.edit());
        EXPECT_FALSE(t.deleteRecord());
        EXPECT_FALSE(t.addIndex("K", "KOD"));
        EXPECT_FALSE(t.writeField({1}, 0, 5));
        EXPECT_NE(t.errorText().indexOf(QStringLiteral("только для чтения")), -1) << c.what;
        // appendRecord() reports a refusal as 0, where success gives a number above it. The
        // message is checked again because this raw path does not go through the cursor's
        // append().
        EXPECT_EQ(t.appendRecord(t.blankRecord()), 0);
        EXPECT_NE(t.errorText().indexOf(QStringLiteral("только для чтения")), -1) << c.what;
        EXPECT_TRUE(t.close()) << t.errorText().toStdString();
        // Compared after close(), so that anything written while closing would show as well.
        EXPECT_EQ(tmp.read("BAD.DBF"), c.bytes) << c.what;
    }
}

TEST(DamagedTables, UnknownFieldReadsAsText)
{
    TempDir tmp;
    QByteArray b = goodTable(tmp);
    // The type byte is the 12th of a descriptor, and FIO is the second one: 32 for the main
    // header, 32 for KOD, then 11.
    b[32 + 32 + 11] = 'X';
    tmp.write("BAD.DBF", b);
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "BAD"));
    EXPECT_EQ(t.field(1).kind(), FieldKind::Text);
    EXPECT_EQ(t.text("FIO"), QStringLiteral("Один"));
    // The field before the damaged one must keep its own type and position.
    EXPECT_EQ(t.integer("KOD"), 1);
}

// The parser under random damage, bounded so that it runs with any compiler;
// the libFuzzer target goes further where clang builds it.
TEST(DamagedTables, RandomlyMutatedTablesNeverCrash)
{
    TempDir tmp;
    const QList<QByteArray> seeds = {goodTable(tmp), goodTable(tmp, TableFormat::FoxPro)};
    // A fixed seed, so that a failing round comes up again when the test is rerun.
    QRandomGenerator rng(1105);
    TempDir work;
    int opened = 0;
    for (int round = 0; round < 1500; ++round) {
        QByteArray b = seeds[round % 2];
        const int edits = 1 + int(rng.bounded(6));
        for (int k = 0; k < edits; ++k) {
            // Of ten kinds, 0 to 5 overwrite one byte, 6 and 7 cut the end off, 8 appends up to 63
            // equal bytes and 9 appends a memo part.
            const int kind = int(rng.bounded(10));
            if (kind < 6) {
                // Mostly the header, where the sizes are.
                const int at = int(rng.bounded(quint32(kind < 4 ? qMin<qsizetype>(b.size(), 200) : b.size())));
                b[at] = char(rng.bounded(256));
            } else if (kind < 8) {
                // The bound is exclusive, so size + 1 allows both keeping the whole table and
                // cutting it to nothing.
                b.truncate(int(rng.bounded(quint32(b.size() + 1))));
            } else if (kind < 9) {
                b += QByteArray(int(rng.bounded(64)), char(rng.bounded(256)));
            } else {
                b += "#MEMO#" + QByteArray(int(rng.bounded(2000)), char(rng.bounded(256)));
            }
            // An empty array has no byte left to overwrite, so the edits stop; the empty input
            // itself is still tried.
            if (b.isEmpty())
                break;
        }
        // The index file is written through a synced temporary file: not every round.
        opened += exerciseTableBytes(b, work.path(), round % 10 == 0) ? 1 : 0;
    }
    // Guards the test's own worth: if nearly every mutation were refused on opening, the code
    // behind open() would hardly be exercised.
    EXPECT_GT(opened, 100);
}

// The expressions that once overflowed the stack or the memory, over good
// and damaged tables, then random expressions of the language's pieces: a
// refusal or a result, never a crash.
TEST(DamagedTables, HostileExpressionsNeverCrash)
{
    TempDir tmp;
    const QByteArray good = goodTable(tmp);
    QByteArray damaged = good;
    // Leaves 250 bytes: the header, two whole records and 17 bytes of the third.
    damaged.truncate(damaged.size() - 20);
    auto repeat = [](const char *piece, int n) { return QByteArray(piece).repeated(n); };
    // Deep nesting strains a recursive parser, and the long chain of "and" strains whatever walks
    // the finished expression. In the SUBSTR cases, start plus length exceeds the largest 32-bit
    // signed number: 2147483647 + 10.
    const QList<QByteArray> crashed = {
        repeat("(", 30000) + "FIO='A'" + repeat(")", 30000),
        repeat("UPPER(", 20000) + "FIO" + repeat(")", 20000),
        "KOD=1" + repeat(" and KOD=1", 50000),
        "SUBSTR(FIO, 2147483647, 10)",
        "SUBSTR(FIO, 1, 2147483647)",
        repeat("not ", 30000) + "KOD=1",
    };
    TempDir work;
    for (const QByteArray &table : {good, damaged})
        for (const QByteArray &e : crashed)
            EXPECT_TRUE(exerciseTableBytes(table + "#EXPR#" + e, work.path()));

    // Parentheses are listed twice to be drawn twice as often as the other pieces, which gives
    // more nesting. 99999999999 does not fit in 32 bits.
    const char *const pieces[] = {"(", ")", "(", ")", "FIO", "KOD", "DR", " = ", " > ", "<>", " and ", " or ",
                                  "not ", "'A*'", "'01.01.2001'", "1", "UPPER(", "SUBSTR(", "STR(", "DTOS(",
                                  ",", "+", "99999999999", "2147483647", "-1", ";"};
    QRandomGenerator rng(1216);
    for (int round = 0; round < 300; ++round) {
        QByteArray e;
        const int n = 1 + int(rng.bounded(40));
        for (int k = 0; k < n; ++k)
            e += pieces[rng.bounded(int(std::size(pieces)))];
        // The result is ignored, since a refusal is as good as a value here. Every third round
        // takes the damaged table.
        exerciseTableBytes((round % 3 ? good : damaged) + "#EXPR#" + e, work.path(), round % 10 == 0);
    }
}

// A memo field pointing where the memo file has no block of it (past its
// end, or a block whose length runs past the end): the field reads empty,
// the record's other fields as they are, and the damage is told once.
TEST(DamagedTables, AMemoBlockThatIsNotThereReadsEmptyAndIsTold)
{
    struct Case
    {
        const char *what;
        TableFormat format;
        const char *memoFile;
        bool pastEnd; // else the block's length
    };
    const Case cases[] = {
        {"dBase pointer past the end", TableFormat::DBase, "M.DBT", true},
        {"FoxPro pointer past the end", TableFormat::FoxPro, "M.FPT", true},
        {"FoxPro block claiming 2 GB", TableFormat::FoxPro, "M.FPT", false},
    };
    QStringList told;
    // The handler appends to the local list, so the test can count the notices and read their
    // text.
    TableNotice::setDamageNotice([&told](const QString &m) { told << m; });
    for (const Case &c : cases) {
        TempDir tmp;
        ASSERT_TRUE(makeTable(tmp.path(), "M", {FieldDef("KOD", 'N', 5), FieldDef("TXT", 'M')},
                              {{1, QStringLiteral("один")}, {2, QStringLiteral("два")}, {3, QStringLiteral("три")}},
                              c.format));
        QByteArray dbf = tmp.read("M.DBF");
        QByteArray memo = tmp.read(QString::fromLatin1(c.memoFile));
        // The header and record lengths are read from the file because the header's size may
        // depend on the format.
        const int header = int(quint8(dbf[8])) | int(quint8(dbf[9])) << 8;
        const int record = int(quint8(dbf[10])) | int(quint8(dbf[11])) << 8;
        // Skips record 1, then the deletion flag and the 5 bytes of KOD. With a 97-byte header and
        // 16-byte records this is 97 + 16 + 6 = 119.
        const int pointer = header + record + 1 + 5; // record 2's memo field
        if (c.pastEnd) {
            // Exactly ten characters, the width of the pointer field; any other length would shift
            // the rest of the file.
            dbf.replace(pointer, 10, "     99999");
        } else {
            const int block = dbf.mid(pointer, 10).trimmed().toInt();
            // A FoxPro memo file keeps its numbers high byte first, unlike the table: the block
            // size is at bytes 6 and 7, and a block's length follows its 4-byte type.
            const int size = int(quint8(memo[6])) << 8 | int(quint8(memo[7]));
            const char huge[4] = {char(0x7F), char(0xFF), char(0xFF), char(0xFF)};
            memo.replace(block * size + 4, 4, huge, 4);
        }
        tmp.write("M.DBF", dbf);
        tmp.write(QString::fromLatin1(c.memoFile), memo);
        // Clears the notices of the case before, so the counts below belong to this one.
        told.clear();
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "M")) << c.what;
        QStringList texts, kods;
        // Two passes over the same records, so that the bad memo is read twice while just one
        // notice is expected.
        for (int round = 0; round < 2; ++round)
            for (t.first(); !t.eof(); t.next()) {
                texts << t.text("TXT");
                kods << t.text("KOD");
            }
        EXPECT_EQ(texts, QStringList({"один", "", "три", "один", "", "три"})) << c.what;
        EXPECT_EQ(kods, QStringList({"1", "2", "3", "1", "2", "3"})) << c.what;
        ASSERT_EQ(told.size(), 1) << c.what;
        EXPECT_TRUE(told[0].contains(QStringLiteral("повреждён"))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(t.path())) << told[0].toStdString();
        // Opened again, it is told again.
        EXPECT_TRUE(t.close()) << t.errorText().toStdString();
        ASSERT_TRUE(t.open(tmp.path(), "M"));
        t.first();
        t.next();
        EXPECT_EQ(t.text("TXT"), QString());
        EXPECT_EQ(told.size(), 2) << c.what;
    }
    // The handler refers to the local list, which ends with this function, so an empty one takes
    // its place.
    TableNotice::setDamageNotice({});
}

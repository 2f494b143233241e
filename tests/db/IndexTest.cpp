/*
 * Exercises the index tags of a DbfTable against real files in a temporary folder. Each test
 * builds a small table, adds tags from key expressions, then compares the order in which records
 * come out, where seeks land and what the index file holds. A tag has to be made active before it
 * governs the order and the seeks, so setActiveIndex comes before those checks. Several tests
 * close and reopen the table to see what survives on disk.
 */
#include "DbTestUtil.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

FieldDefs fields()
{
    return {FieldDef("KOD", 'N', 5), FieldDef("FAM", 'C', 15), FieldDef("B_KOD", 'C', 2), FieldDef("DR", 'D'),
            FieldDef("OKLAD", 'N', 9, 2)};
}

// The rows are stored out of order for KOD, surname and date, so a dump in sorted order can only
// come from the active tag. The lower-case surname and the missing date are there for the UPPER
// and DTOS keys, and the values follow the column order of fields().
QList<QVariantList> rows()
{
    return {
        {30, QStringLiteral("Петров"), "02", QDate(1990, 1, 1), 300.0},
        {10, QStringLiteral("иванов"), "01", QDate(1980, 1, 1), 100.0},
        {20, QStringLiteral("Иванова"), "02", QDate(1970, 1, 1), 200.0},
        {5, QStringLiteral("Абрамов"), "01", QVariant(), 50.0},
    };
}

} // namespace

TEST(TableIndex, OrdersSeeksAndFollowsChanges)
{
    // Declared before the tables, so it is destroyed after them and the folder outlives the open
    // files.
    TempDir tmp;
    ASSERT_TRUE(makeTable(tmp.path(), "DANN", fields(), rows()));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "DANN"));
    ASSERT_TRUE(t.addIndex("KOD", "KOD"));
    ASSERT_TRUE(t.addIndex("FIO", "UPPER(FAM)"));
    // Department first, then date: the keys are 01 with a blank date (KOD 5), 0119800101 (10),
    // 0219700101 (20) and 0219900101 (30). A missing date thus sorts ahead of the dated records of
    // its department.
    ASSERT_TRUE(t.addIndex("DEP", "B_KOD+DTOS(DR)"));
    // STR pads the number to nine characters, so comparing text agrees with comparing amounts:
    // 50.00 stays below 100.00. The last argument reverses the order, which puts 300.00 first.
    ASSERT_TRUE(t.addIndex("OKL", "STR(OKLAD,9,2)+SUBSTR(FAM,1,3)", true));
    // An unknown field, an unsupported function and an unknown tag name each have to return false
    // and leave the four good tags usable.
    EXPECT_FALSE(t.addIndex("BAD", "NOSUCH+FAM"));
    EXPECT_FALSE(t.addIndex("BAD", "LOWER(FAM)"));
    EXPECT_FALSE(t.setActiveIndex("NONE"));
    EXPECT_TRUE(QFile::exists(tmp.file("DANN.MDX")));

    // The tag was added as KOD; its name is matched without regard to case.
    ASSERT_TRUE(t.setActiveIndex("kod"));
    EXPECT_EQ(dump(t, "KOD"), QStringList({"5", "10", "20", "30"}));
    // Upper-casing puts иванов (10) directly before Иванова (20); compared as typed, the
    // lower-case name would sort after Петров.
    ASSERT_TRUE(t.setActiveIndex("FIO"));
    EXPECT_EQ(dump(t, "KOD"), QStringList({"5", "10", "20", "30"}));
    ASSERT_TRUE(t.setActiveIndex("DEP"));
    EXPECT_EQ(dump(t, "KOD"), QStringList({"5", "10", "20", "30"}));
    ASSERT_TRUE(t.setActiveIndex("OKL"));
    EXPECT_EQ(dump(t, "KOD"), QStringList({"30", "20", "10", "5"}));

    ASSERT_TRUE(t.setActiveIndex("FIO"));
    EXPECT_TRUE(t.seek(QStringLiteral("ИВАНОВА")));
    EXPECT_EQ(t.integer("KOD"), 20);
    EXPECT_TRUE(t.seek(QStringLiteral("ИВ"))); // a text key matches what it begins
    EXPECT_EQ(t.integer("KOD"), 10);
    EXPECT_FALSE(t.seek(QStringLiteral("ЯКОВЛЕВ")));
    EXPECT_EQ(t.integer("KOD"), 10); // position kept
    // No key begins with К, so the second argument lets the seek stop at the next higher key,
    // ПЕТРОВ. The plain seek above fails and stays where it was.
    EXPECT_TRUE(t.seek(QStringLiteral("К"), true));
    EXPECT_EQ(t.integer("KOD"), 30);
    ASSERT_TRUE(t.setActiveIndex("KOD"));
    EXPECT_TRUE(t.seek(20));
    EXPECT_EQ(t.text("FAM"), QStringLiteral("Иванова"));
    EXPECT_FALSE(t.seek(21));
    EXPECT_TRUE(t.seek(21, true));
    EXPECT_EQ(t.integer("KOD"), 30);

    // Appends, edits and deletes keep the order.
    ASSERT_TRUE(t.append());
    EXPECT_TRUE(t.setValue("KOD", 15)) << t.errorText().toStdString();
    EXPECT_TRUE(t.setValue("FAM", QStringLiteral("Борисов"))) << t.errorText().toStdString();
    ASSERT_TRUE(t.post());
    EXPECT_EQ(t.integer("KOD"), 15);
    // After the post the cursor stands on the new record at its place in the key order, 5, 10, 15,
    // 20, 30, so the next record is 20 although 15 was appended last.
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.integer("KOD"), 20);
    ASSERT_TRUE(t.seek(5));
    ASSERT_TRUE(t.edit());
    // Changing the key of the first record from 5 to 40 has to move it to the end of the order.
    EXPECT_TRUE(t.setValue("KOD", 40)) << t.errorText().toStdString();
    ASSERT_TRUE(t.post());
    EXPECT_EQ(dump(t, "KOD"), QStringList({"10", "15", "20", "30", "40"}));
    ASSERT_TRUE(t.seek(20));
    ASSERT_TRUE(t.deleteRecord());
    // Deleting the current record moves the cursor on to its successor in key order.
    EXPECT_EQ(t.integer("KOD"), 30);
    EXPECT_EQ(dump(t, "KOD"), QStringList({"10", "15", "30", "40"}));
    EXPECT_FALSE(t.seek(20));

    ASSERT_TRUE(t.deleteIndex("OKL"));
    EXPECT_FALSE(t.deleteIndex("OKL"));
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();

    // Tags live in the index file; the order is built from the table again.
    DbfTable r;
    ASSERT_TRUE(r.open(tmp.path(), "dann.dbf"));
    // Four tags were added and OKL was deleted, so KOD, FIO and DEP remain.
    EXPECT_EQ(r.indexes().size(), 3);
    ASSERT_TRUE(r.setActiveIndex("FIO"));
    EXPECT_EQ(dump(r, "KOD"), QStringList({"40", "15", "10", "30"}));
}

TEST(TableIndex, PackAndEmptyKeepIndexesRight)
{
    TempDir tmp;
    ASSERT_TRUE(makeTable(tmp.path(), "P", fields(), rows()));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "P", OpenMode::Shared));
    ASSERT_TRUE(t.addIndex("KOD", "KOD"));
    // Record 2 in file order is the row with KOD 10.
    ASSERT_TRUE(t.goToRecord(2));
    ASSERT_TRUE(t.deleteRecord());
    EXPECT_FALSE(t.pack()); // shared: refused
    EXPECT_NE(t.errorText().indexOf(QStringLiteral("монопольно")), -1);
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();

    ASSERT_TRUE(t.open(tmp.path(), "P", OpenMode::Exclusive));
    ASSERT_TRUE(t.pack()) << t.errorText().toStdString();
    // This counts the records in the file: four were written and the pack dropped the deleted one.
    EXPECT_EQ(t.fileRecordCount(), 3);
    ASSERT_TRUE(t.setActiveIndex("KOD"));
    EXPECT_EQ(dump(t, "KOD"), QStringList({"5", "20", "30"}));
    ASSERT_TRUE(t.seek(20));
    // KOD 20 was the third row written and moves down one place once record 2 is gone.
    EXPECT_EQ(t.recNo(), 2); // record numbers follow the packed file
    ASSERT_TRUE(t.append());
    EXPECT_TRUE(t.setValue("KOD", 1)) << t.errorText().toStdString();
    ASSERT_TRUE(t.post());
    EXPECT_EQ(dump(t, "KOD"), QStringList({"1", "5", "20", "30"}));

    ASSERT_TRUE(t.emptyTable());
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_TRUE(t.eof() && t.bof());
    EXPECT_EQ(t.fieldCount(), 5);
    // Emptying removes the records but keeps the fields and the tag, so the append below is
    // indexed too.
    EXPECT_EQ(t.indexes().size(), 1);
    ASSERT_TRUE(t.append());
    EXPECT_TRUE(t.setValue("KOD", 7)) << t.errorText().toStdString();
    ASSERT_TRUE(t.post());
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    ASSERT_TRUE(t.open(tmp.path(), "P"));
    EXPECT_EQ(dump(t, "KOD"), QStringList({"7"}));
    // No temporary file is left beside the table.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(TableIndex, ForeignIndexAndProductionFlag)
{
    TempDir tmp;
    ASSERT_TRUE(makeTable(tmp.path(), "OLD", fields(), rows()));
    // A header that promises a production index, and an index file that is
    // not ours.
    QByteArray bytes = tmp.read("OLD.DBF");
    bytes[28] = 0x01;
    tmp.write("OLD.DBF", bytes);
    // The length 18 takes in the literal's closing zero byte; the filler makes the file longer
    // than a bare signature.
    tmp.write("OLD.MDX", QByteArray("\x03\x01\x02 not our index", 18) + QByteArray(2000, '\xAB'));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "OLD")) << t.errorText().toStdString();
    EXPECT_FALSE(t.isDamaged());
    // An index file in an unknown format counts as no tags, not as damage to the table, and the
    // first addIndex replaces it.
    EXPECT_TRUE(t.indexes().isEmpty());
    EXPECT_EQ(t.recordCount(), 4);
    ASSERT_TRUE(t.addIndex("KOD", "KOD"));
    ASSERT_TRUE(t.setActiveIndex("KOD"));
    EXPECT_EQ(dump(t, "KOD").first(), QStringLiteral("5"));
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    // The flag is cleared so that other programs do not read our file as
    // theirs.
    EXPECT_EQ(tmp.read("OLD.DBF").at(28), 0);
    EXPECT_TRUE(tmp.read("OLD.MDX").startsWith("VELNOR INDEX"));

    // A stale index file: a tag on a field the table no longer has.
    tmp.write("OLD.MDX", "VELNOR INDEX 1\nTAG\tX\tGONE\tA\nTAG\tK\tKOD\tA\n");
    ASSERT_TRUE(t.open(tmp.path(), "OLD"));
    // Tag X is dropped because its field GONE is not in the table, while K beside it still loads.
    ASSERT_EQ(t.indexes().size(), 1);
    EXPECT_EQ(t.indexes().first().name, QStringLiteral("K"));
}

TEST(TableIndex, FoxProTablesKeepCdx)
{
    TempDir tmp;
    ASSERT_TRUE(makeTable(tmp.path(), "T0124", fields(), rows(), TableFormat::FoxPro));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "T0124", OpenMode::Shared, TableFormat::FoxPro));
    ASSERT_TRUE(t.addIndex("KOD", "KOD"));
    EXPECT_TRUE(QFile::exists(tmp.file("T0124.CDX")));
    EXPECT_FALSE(QFile::exists(tmp.file("T0124.MDX")));
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    ASSERT_TRUE(t.open(tmp.path(), "T0124")); // found again by its .CDX
    EXPECT_EQ(t.format(), TableFormat::FoxPro);
    EXPECT_EQ(t.indexes().size(), 1);
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    // Opened as dBase, it still finds its tags and adds to the same file.
    ASSERT_TRUE(t.open(tmp.path(), "T0124", OpenMode::Shared, TableFormat::DBase));
    EXPECT_EQ(t.indexes().size(), 1);
    // With a .CDX already beside the table, the new tag goes there even under the dBase format,
    // and no .MDX appears.
    ASSERT_TRUE(t.addIndex("FIO", "FAM"));
    EXPECT_FALSE(QFile::exists(tmp.file("T0124.MDX")));
}

// Key expressions nested or wide beyond any real key are refused with a
// message instead of overflowing the stack or allocating gigabytes.
TEST(TableIndex, HostileKeyExpressionsAreRefused)
{
    TempDir tmp;
    // Stored in reverse, KOD 2 before KOD 1, so the order 1, 2 checked below shows that an
    // accepted key really sorts.
    ASSERT_TRUE(makeTable(tmp.path(), "K", {FieldDef("FIO", 'C', 30), FieldDef("KOD", 'N', 6)},
                          {{QStringLiteral("Б"), 2}, {QStringLiteral("А"), 1}}));
    auto repeat = [](const char *piece, int n) { return QString::fromUtf8(piece).repeated(n); };
    const struct
    {
        // The widths add up over the parts: 41 times the 30 characters of FIO is 1230, and 31
        // times 40 is 1240, both refused. The last accepted key asks for 1000 characters of a
        // 30-character field.
        QString key;
        const char *why; // "" when the key is accepted
    } cases[] = {
        {repeat("UPPER(", 20000) + "FIO" + repeat(")", 20000), "вложены глубже"},
        {"SUBSTR(FIO, 2147483647, 5)", "начало в SUBSTR"},
        {"SUBSTR(FIO, 1, 2147483647)", "длиннее"},
        {"SUBSTR(FIO, 1, 99999999999)", "ожидается число"},
        {"FIO" + repeat("+FIO", 50000), "частей"},
        {"FIO" + repeat("+FIO", 40), "длиннее"},
        {"STR(KOD, 40)" + repeat("+STR(KOD, 40)", 30), "длиннее"},
        {repeat("UPPER(", 20) + "FIO" + repeat(")", 20), ""},
        {"SUBSTR(FIO, 1, 1000)", ""},
    };
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "K", OpenMode::Exclusive));
    for (const auto &c : cases) {
        // Both accepted keys use the name X, so the second addIndex has to succeed while a tag of
        // that name exists.
        const bool accepted = t.addIndex("X", c.key);
        EXPECT_EQ(accepted, *c.why == 0) << c.key.left(40).toStdString();
        if (!accepted)
            EXPECT_NE(t.errorText().indexOf(QString::fromUtf8(c.why)), -1) << t.errorText().left(200).toStdString();
        else {
            ASSERT_TRUE(t.setActiveIndex("X"));
            EXPECT_EQ(dump(t, "KOD"), QStringList({"1", "2"}));
            ASSERT_TRUE(t.setActiveIndex(""));
        }
    }
}

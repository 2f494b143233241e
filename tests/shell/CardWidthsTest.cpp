/*
 * Tests WidenCardColumns on a data folder whose columns are too narrow. SetUp shortens widths in
 * the card dictionary, lets CreatePersonnelTable build DANN.DBF from it and creates NAZN.DBF by
 * hand, then puts one record in each. The tests set the global StationNumber, which decides
 * whether a rebuild may run, and read the outcome back from the table structure, the records and
 * the dictionary.
 */
#include "platform/db/DbfTable.h"
#include "shell/CardDictionary.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "support/MainWindowFixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A data folder as an older start-up left it: phones of 9 characters, a
// photograph name of 20 and an order number of 2.
class CardWidthsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // Saved before the first assertion: a failed ASSERT ends SetUp early, but TearDown still
        // runs and writes this value back.
        m_oldStation = StationNumber;
        enterDataFolder();
        ASSERT_TRUE(CreateCardDictionary());
        DbfTable d;
        ASSERT_TRUE(d.open(data(), CardDictionaryTable));
        for (d.first(); !d.eof(); d.next()) {
            const QString n = d.text("file_n").trimmed();
            // Names not matched here give nullptr and keep their width. This edit must come before
            // CreatePersonnelTable, which takes TEL's length of 9 from the dictionary row.
            const char *w = n == "TEL" || n == "TEL1" ? "9" : n == "FOTO" ? "20" : nullptr;
            if (w) {
                ASSERT_TRUE(d.edit() && d.setValue("file_w", QString::fromLatin1(w)) && d.post());
            }
        }
        EXPECT_TRUE(d.close()) << d.errorText().toStdString();
        ASSERT_TRUE(CreatePersonnelTable());
        QString error;
        ASSERT_TRUE(DbfTable::create(data(), AppointmentTable,
                                     {FieldDef("KOD", 'N', 11), FieldDef("FOTO", 'C', 20), FieldDef("OSN", 'C', 2),
                                      FieldDef("DATA1", 'D', 8)},
                                     TableFormat::FoxPro, &error));
        DbfTable p;
        ASSERT_TRUE(p.open(data(), PersonnelTable));
        ASSERT_TRUE(p.append() && p.setValue("KOD", 1) && p.setValue("TEL", "(+99871)") && p.setValue("FAM", "ИВАНОВ")
                    && p.post());
        DbfTable n;
        ASSERT_TRUE(n.open(data(), AppointmentTable));
        ASSERT_TRUE(n.append() && n.setValue("KOD", 1) && n.setValue("OSN", "12") && n.post());
    }
    void TearDown() override
    {
        leaveFolders();
        StationNumber = m_oldStation;
    }
    // Opens the table afresh on each call; -1 means it did not open or has no such field, so
    // neither case can pass for a width.
    int width(const QString &table, const QString &field) const
    {
        DbfTable t;
        if (!t.open(data(), table))
            return -1;
        const int i = t.fieldIndex(field);
        return i < 0 ? -1 : t.field(i).length;
    }
    QString m_oldStation;
};

TEST_F(CardWidthsTest, OldNarrowColumnsAreWidenedKeepingTheirData)
{
    StationNumber = "1";
    EXPECT_TRUE(WidenCardColumns());
    struct Case
    {
        const char *table, *field;
        int width;
    };
    // SetUp does not narrow FAM; its 20 shows that a column outside the widening keeps its length.
    for (const Case &c : {Case{"DANN.DBF", "TEL", 17}, Case{"DANN.DBF", "TEL1", 17}, Case{"DANN.DBF", "FOTO", 50},
                          Case{"NAZN.DBF", "FOTO", 50}, Case{"NAZN.DBF", "OSN", 10}, Case{"DANN.DBF", "FAM", 20}})
        EXPECT_EQ(width(c.table, c.field), c.width) << c.table << " " << c.field;
    DbfTable p;
    ASSERT_TRUE(p.open(data(), PersonnelTable));
    p.first();
    EXPECT_EQ(p.text("TEL"), "(+99871)");
    EXPECT_EQ(p.text("FAM"), "ИВАНОВ");
    DbfTable n;
    ASSERT_TRUE(n.open(data(), AppointmentTable));
    n.first();
    EXPECT_EQ(n.text("OSN"), "12");
    // The dictionary carries the widths, so a later restructuring keeps them.
    const auto rows = ReadCardDictionary(data(), CardDictionaryTable, nullptr);
    ASSERT_TRUE(rows.has_value());
    for (const CardFieldRow &r : *rows)
        if (r.file_n == "TEL" || r.file_n == "FOTO")
            EXPECT_EQ(r.file_w, r.file_n == "TEL" ? "17" : "50");
    // True means something was rebuilt, so a second call on widened tables must give false.
    EXPECT_FALSE(WidenCardColumns()) << "once is enough";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(CardWidthsTest, OnlyTheFirstWorkstationRebuilds)
{
    StationNumber = "2";
    EXPECT_FALSE(WidenCardColumns());
    EXPECT_EQ(width("DANN.DBF", "TEL"), 9);
    // A table another workstation holds is left for the next start.
    StationNumber = "1";
    DbfTable held;
    ASSERT_TRUE(held.open(data(), PersonnelTable, OpenMode::Shared));
    // The result is not checked, since only DANN.DBF is held; what counts is that its TEL stays at
    // 9.
    WidenCardColumns();
    EXPECT_EQ(width("DANN.DBF", "TEL"), 9);
    EXPECT_TRUE(held.close()) << held.errorText().toStdString();
    // A skipped table must not count as done: the same call, repeated after close(), takes TEL
    // from 9 to 17.
    EXPECT_TRUE(WidenCardColumns());
    EXPECT_EQ(width("DANN.DBF", "TEL"), 17);
}

} // namespace

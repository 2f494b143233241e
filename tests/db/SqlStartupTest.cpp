// The statements the start-up runs: tables created by CREATE TABLE with
// their default rows inserted by INSERT with double-quoted literals. The
// dictionaries and the personnel tables are made by the shell's own units
// (tests/shell/CardDictionaryTest.cpp, TimesheetDictionaryTest.cpp).
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh instance, so tables made by one test are absent from the folder of the
// next.
class SqlStartup : public ::testing::Test
{
protected:
    TempDir dir;
    // Declared after dir because members are built in declaration order and db needs the folder's
    // path; they are destroyed in reverse, so db goes before the folder does.
    SqlDatabase db{dir.path()};

    // A failed ASSERT returns from this helper only: the failure is recorded, but the calling test
    // carries on with its next line.
    void run(const QString &statement)
    {
        ASSERT_TRUE(db.execute(statement)) << db.errorText().toStdString();
    }
    // Opens the table file separately from db, so the checks see the columns as DbfTable reads
    // them from the folder.
    FieldDefs fieldsOf(const QString &table)
    {
        DbfTable t;
        EXPECT_TRUE(t.open(dir.path(), table)) << t.errorText().toStdString();
        return t.fields();
    }
};

} // namespace

TEST_F(SqlStartup, TablesOfTheStartUpWithTheirRows)
{
    const struct { const char *table, *columns; } tables[] = {
        {"SIM.DBF", "FILE_N CHARACTER(12), BEG CHARACTER(12), D_BEG DATE, ENDD CHARACTER(12)"},
        {"PRAZ.DBF", "data DATE, name_p CHARACTER(25)"},
        {"KOD_IND.DBF", "kod INTEGER, b_kod CHARACTER(2), bb_k CHARACTER(2), kdol CHARACTER(3)"},
        {"OTCHETK.DBF", "name CHARACTER(26), fiel CHARACTER(20), znat CHARACTER(2)"},
        {"TEL_KN.DBF", "Fio CHARACTER(25), tel CHARACTER(9), tel1 CHARACTER(9), da1 CHARACTER(60), note CHARACTER(50)"},
        {"TAB_FIL.DBF", "Tname CHARACTER(25), Tzag CHARACTER(250), tfil1 CHARACTER(250), tfil2 CHARACTER(250)"},
        {"ERROR.DBF", "Kod INTEGER, LK CHARACTER(5), fio CHARACTER(20), error INTEGER, Dbf CHARACTER(16)"},
    };
    for (const auto &t : tables)
        run(u"CREATE TABLE \""_qs + QString::fromLatin1(t.table) + u"\" ("_qs
            + QString::fromLatin1(t.columns) + u')');

    const FieldDefs sim = fieldsOf(u"SIM.DBF"_qs);
    // Stops the test here on a wrong column count, so that index 2 below is in range.
    ASSERT_EQ(sim.size(), 4);
    // D_BEG is the third column, index 2; DATE has no width in the statement and is read back as
    // type D with width 8.
    EXPECT_EQ(sim[2], FieldDef(u"D_BEG"_qs, 'D', 8));
    EXPECT_EQ(fieldsOf(u"ERROR.DBF"_qs)[4], FieldDef(u"DBF"_qs, 'C', 16));
    EXPECT_EQ(fieldsOf(u"KOD_IND.DBF"_qs)[0].name, u"KOD"_qs);

    run(u"INSERT INTO KOD_IND.DBF (kod, b_kod, bb_k, kdol) VALUES (0, \"00\", \"00\", \"000\")"_qs);
    run(u"INSERT INTO SIM.DBF (FILE_N, D_BEG) VALUES (\"ZASTAVK.JPG\", \"15.12.2026\")"_qs);

    auto kod = db.query(u"SELECT * FROM KOD_IND.DBF"_qs);
    ASSERT_TRUE(kod) << db.errorText().toStdString();
    ASSERT_EQ(kod->recordCount(), 1);
    EXPECT_EQ(kod->integer(u"kod"_qs), 0);
    // The inserted 0 has to stay distinct from an empty field. The column is also found under both
    // "kod" and "KOD".
    EXPECT_FALSE(kod->isNull(u"KOD"_qs));
    EXPECT_EQ(kod->text(u"KDOL"_qs), u"000"_qs);
    auto sim1 = db.query(u"SELECT * FROM SIM.DBF"_qs);
    ASSERT_TRUE(sim1);
    EXPECT_EQ(sim1->date(u"D_BEG"_qs), QDate(2026, 12, 15));
    // BEG was left out of the INSERT. A null QString compares equal to an empty one, so either
    // result passes.
    EXPECT_EQ(sim1->text(u"BEG"_qs), QString());

    // An existing table is never overwritten by CREATE TABLE.
    EXPECT_FALSE(db.execute(u"CREATE TABLE \"KOD_IND.DBF\" (kod INTEGER)"_qs));
    EXPECT_TRUE(db.errorText().contains(u"уже существует"_qs)) << db.errorText().toStdString();
    EXPECT_EQ(db.query(u"SELECT * FROM KOD_IND.DBF"_qs)->recordCount(), 1);
}

TEST_F(SqlStartup, TableMadeByStatementOpensInGdal)
{
    const QString ogrinfo = QStandardPaths::findExecutable(u"ogrinfo"_qs);
    if (ogrinfo.isEmpty())
        GTEST_SKIP() << "ogrinfo is not installed";
    run(u"CREATE TABLE \"PRAZ.DBF\" (data DATE, name_p CHARACTER(25), sum FLOAT(12,2), n INTEGER)"_qs);
    run(u"INSERT INTO PRAZ.DBF (data, name_p, sum, n) VALUES (\"08.03.2024\", \"Женский день\", 1234.5, 7)"_qs);
    QProcess p;
    // SHAPE_ENCODING tells GDAL which code page the text is in, so that the Cyrillic name comes
    // out as UTF-8 for the comparison below.
    p.start(ogrinfo, {u"-al"_qs, u"-q"_qs, u"--config"_qs, u"SHAPE_ENCODING"_qs, u"CP1251"_qs,
                      dir.file(u"PRAZ.DBF"_qs)});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(u"2024/03/08"_qs)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"Женский день"_qs)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"1234.5"_qs)) << out.toStdString();
    // ogrinfo prints a field as "name (type) = value", so the closing bracket ties the 7 to a
    // whole field value rather than to a digit inside another one.
    EXPECT_TRUE(out.contains(u") = 7"_qs)) << out.toStdString();
}

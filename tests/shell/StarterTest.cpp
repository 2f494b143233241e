/*
 * Checks what Starter::layOut puts into an empty or partly filled folder for the "program" and
 * "data" sets, and how createTableFromText turns plain text into a table. Each test has its own
 * TempDir, so none depends on another's files. Calls are judged by the names returned, by reading
 * the folder back through DbfTable, QImage and QFile, and by repeating layOut on the same folder,
 * where starter.sdc carries what was laid out from one call to the next. Row counts, field widths
 * and picture sizes are written out here, so a change to a starter file's shape has to be made in
 * both places.
 */
#include "shell/Starter.h"
#include "shell/SumInWords.h"
#include "shell/Seams.h"
#include "platform/db/DbfTable.h"
#include "platform/os/TextCodec.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(Starter, ProgramFolderTablesTextsAndPictures)
{
    TempDir tmp;
    const QString prog = tmp.file("prog");
    const QStringList written = Starter::layOut("program", prog);
    EXPECT_TRUE(written.contains("LANINK.DBF"));
    {
        DbfTable t;
        ASSERT_TRUE(t.open(prog, "PRINTSET.DBF"));
        EXPECT_EQ(t.recordCount(), 13);
        t.first();
        // Rows are found by position: eight on from the first is the ninth, and three more make
        // the twelfth. A row put in earlier in the table shifts both checks.
        t.moveBy(8);
        EXPECT_EQ(t.text("ZNACH"), "1"); // copies
        t.moveBy(3);
        EXPECT_EQ(t.text("ZNACH"), "P"); // portrait
        DbfTable n;
        ASSERT_TRUE(n.open(prog, "nammec.dbf"));
        ASSERT_EQ(n.recordCount(), 12);
        n.first();
        EXPECT_EQ(n.text("NAM"), "ЯНВАРЬ");
        n.last();
        EXPECT_EQ(n.text("NAM"), "ДЕКАБРЬ");
        DbfTable o;
        ASSERT_TRUE(o.open(prog, "okna.dbf"));
        EXPECT_EQ(o.fieldIndex("Width"), 4);
    }
    for (const char *pic : {"MOUSE.JPG", "SOOB.JPG", "PRAZ.JPG"}) {
        QDir d(prog);
        // QDir matches name filters without regard to case unless told otherwise, so the spelling
        // on disk may differ from the one here. Exactly one hit also rules out two copies
        // differing only in case, and hits[0] gives the real name to open.
        const QStringList hits = d.entryList({QString::fromLatin1(pic)}, QDir::Files);
        ASSERT_EQ(hits.size(), 1) << pic;
        EXPECT_FALSE(QImage(d.filePath(hits[0])).isNull()) << pic;
    }
    EXPECT_TRUE(QFileInfo(prog + "/DOCUM/FRMK").isDir());
    EXPECT_TRUE(QFileInfo(prog + "/DOCUM/FRMZ").isDir());
    EXPECT_FALSE(QFileInfo::exists(prog + "/DOCUM/FRMK/.keep"));

    // The vocabulary is Windows Cyrillic and serves every language.
    QFile voc(prog + "/Sum_Prop.sdc");
    ASSERT_TRUE(voc.open(QIODevice::ReadOnly));
    EXPECT_FALSE(looksLikeUtf8(voc.readAll()));
    // SumInWords is given no folder, so prog is made the current one for these calls. The current
    // folder belongs to the whole process and must be put back; only EXPECT checks stand in
    // between, so a failed one still reaches that line.
    const QString old = QDir::currentPath();
    QDir::setCurrent(prog);
    EXPECT_TRUE(SumInWords(1, 0, "", 121.5, 0).contains("сто двадцать один рубль"));
    EXPECT_TRUE(SumInWords(1, 0, "АНГЛИЙСКИЙ", 2000, 0).contains("two thousand"));
    EXPECT_TRUE(SumInWords(1, 0, "УЗБЕКСКИЙ", 3, 0).contains("uch"));
    QDir::setCurrent(old);
}

TEST(Starter, ExistingFilesAreNeverOverwritten)
{
    TempDir tmp;
    const QString prog = tmp.file("prog");
    tmp.write("prog/Sum_Prop.sdc", "mine");
    // Lower case on purpose: the file must count as LANINK.DBF already being there. Where the file
    // system tells case apart, reading this file back would not notice a second one beside it; the
    // check of the returned names does.
    tmp.write("prog/lanink.dbf", "mine");
    const QStringList written = Starter::layOut("program", prog);
    EXPECT_FALSE(written.contains("Sum_Prop.sdc"));
    EXPECT_FALSE(written.contains("LANINK.DBF"));
    EXPECT_EQ(tmp.read("prog/Sum_Prop.sdc"), "mine");
    EXPECT_EQ(tmp.read("prog/lanink.dbf"), "mine");
    EXPECT_TRUE(Starter::layOut("program", prog).isEmpty());
}

TEST(Starter, AFileIsLaidOutOnceAndANewOneTheFirstTime)
{
    TempDir tmp;
    const QString prog = tmp.file("prog");
    const QStringList all = Starter::layOut("program", prog);
    ASSERT_TRUE(all.contains("LANINK.DBF"));
    ASSERT_TRUE(all.contains("Sum_Prop.sdc"));
    // Removed on purpose: stays removed.
    ASSERT_TRUE(QFile::remove(prog + "/LANINK.DBF"));
    ASSERT_TRUE(QFile::remove(prog + "/Sum_Prop.sdc"));
    ASSERT_TRUE(QDir(prog + "/DOCUM/FRMZ").removeRecursively());
    // The files are gone but starter.sdc still names them, and that is enough for nothing to be
    // written again.
    EXPECT_EQ(Starter::layOut("program", prog), QStringList());
    EXPECT_FALSE(QFileInfo::exists(prog + "/LANINK.DBF"));
    EXPECT_FALSE(QFileInfo::exists(prog + "/Sum_Prop.sdc"));
    EXPECT_FALSE(QFileInfo::exists(prog + "/DOCUM/FRMZ"));
    // A file the list does not name yet (a newer version brings it) is
    // laid out, once.
    QStringList listed = QString::fromLatin1(tmp.read("prog/starter.sdc")).split("\r\n", Qt::SkipEmptyParts);
    // Exactly one removal proves the name was listed once and in this spelling. LANINK.DBF stays
    // listed, which is why it must still be missing after the next call.
    ASSERT_TRUE(listed.removeAll("Sum_Prop.sdc") == 1);
    tmp.write("prog/starter.sdc", listed.join("\r\n").toLatin1() + "\r\n");
    EXPECT_EQ(Starter::layOut("program", prog), QStringList({"Sum_Prop.sdc"}));
    EXPECT_TRUE(QFileInfo::exists(prog + "/Sum_Prop.sdc"));
    EXPECT_FALSE(QFileInfo::exists(prog + "/LANINK.DBF"));
    // An emptied folder, its list gone too or left alone, is laid out whole.
    for (const bool keepList : {false, true}) {
        // Read before the folder is removed, as the list goes with it. The second round puts back
        // the list that the first round's layOut wrote.
        const QByteArray list = tmp.read("prog/starter.sdc");
        QDir(prog).removeRecursively();
        QDir().mkpath(prog);
        if (keepList)
            tmp.write("prog/starter.sdc", list);
        // Compared with the very first result, order included: a list standing alone in the folder
        // must not hold anything back.
        EXPECT_EQ(Starter::layOut("program", prog), all) << keepList;
    }
}

TEST(Starter, TableTextErrors)
{
    TempDir tmp;
    QString error;
    EXPECT_FALSE(Starter::createTableFromText("no fields\n", tmp.path(), "A.DBF", &error));
    EXPECT_FALSE(error.isEmpty());
    // A field given by name alone, without type and length, is refused just like text with no
    // @FIELDS line.
    EXPECT_FALSE(Starter::createTableFromText("@FIELDS A\n", tmp.path(), "B.DBF", &error));
    // Fields and values are both parted by a bar. The date is day first: 01.02.2024 must come back
    // as 1 February, not 2 January.
    ASSERT_TRUE(Starter::createTableFromText("@FIELDS N N 5|D D 8|S C 3\n7|01.02.2024|abc\n", tmp.path(), "C.DBF"));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "C.DBF"));
    t.first();
    EXPECT_EQ(t.integer("N"), 7);
    EXPECT_EQ(t.date("D"), QDate(2024, 2, 1));
    EXPECT_EQ(t.text("S"), "abc");
}

} // namespace

namespace {

// Gives each field as name, type, length and decimals, such as "KOL_D N 4 0". A table that won't
// open gives one entry saying so, which fails the comparison and shows the reason in its output.
QStringList fieldList(const QString &folder, const QString &name)
{
    DbfTable t;
    if (!t.open(folder, name))
        return {QStringLiteral("cannot open ") + name};
    QStringList out;
    for (const FieldDef &f : t.fields())
        out << QStringLiteral("%1 %2 %3 %4").arg(f.name).arg(QChar(f.type)).arg(f.length).arg(f.decimals);
    return out;
}

// Gives -1 for a table that can't be opened, so a missing table is not taken for an empty one, for
// which 0 is expected.
int rowCount(const QString &folder, const QString &name)
{
    DbfTable t;
    return t.open(folder, name) ? int(t.recordCount()) : -1;
}

} // namespace

// Every table a window of a new base reads, with the widths the windows and
// the card dictionary expect (a name copied from POD.DBF into DANN.POD must
// fit, a timesheet day code is four characters).
TEST(Starter, DataFolderTablesOfANewBase)
{
    TempDir tmp;
    const QString data = tmp.file("data");
    QString error;
    Starter::layOut("data", data, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    struct Case {
        const char *table;
        QStringList fields; // the leading ones
        // Compared only when zero or more; the -2 of LANINK.DBF leaves its count unchecked.
        int rows;
    };
    const Case cases[] = {
        {"POD.DBF", {"POD C 50 0", "B_KOD C 2 0", "BB_K C 2 0", "COLOR C 1 0"}, 0},
        {"BPOD.DBF", {"BPOD C 50 0", "BB_K C 2 0", "COLOR C 1 0"}, 0},
        {"DOL.DBF", {"DOL C 40 0", "DOL1 F 12 2", "RAZR N 2 0", "KLAS N 2 0", "KAT C 10 0", "STAT N 5 0",
                     "S_STAT N 5 0", "KDOL C 3 0", "COLOR C 10 0", "COLOR1 C 10 0"}, 0},
        {"KAL.DBF", {"NOM N 3 0", "MET N 2 0", "DATA D 8 0", "PRAZ C 1 0", "D01 C 4 0"}, 1},
        {"PROD.DBF", {"DYEAR C 4 0", "DWEE C 1 0", "DLIT C 2 0", "D01 C 3 0", "H01 C 3 0"}, 0},
        {"INFORG.DBF", {"ZNACH C 60 0"}, 1},
        {"OTPU.DBF", {"OTPER C 20 0", "OTP_P C 4 0"}, 5},
        {"DANN_SZ.DBF", {"FILE_N C 10 0", "FILE_W C 3 0", "FILE_T C 1 0"}, 0},
        {"NACH.DBF", {"NACH C 16 0"}, 11},
        {"POL.DBF", {"POL C 3 0"}, 2},
        {"KAT.DBF", {"KAT C 10 0"}, 4},
        {"OBRS.DBF", {"KOD N 11 0"}, 0},
        {"SPOLS.DBF", {"KOD N 11 0"}, 0},
        {"VOEN.DBF", {"KOD N 11 0"}, 0},
        {"NAGR.DBF", {"KOD N 11 0"}, 0},
        {"ATEST.DBF", {"KOD N 11 0"}, 0},
        {"LICEN.DBF", {"KOD N 11 0"}, 0},
        {"FOTOPAS.DBF", {"KOD N 11 0", "FOTOPAS C 254 0"}, 0},
        {"OTP.DBF", {"KOD N 11 0", "DATA1 D 8 0", "KOL_D N 4 0", "DATA2 D 8 0", "OTPER C 20 0", "S_DATA1 D 8 0",
                     "S_DATA2 D 8 0", "OTP C 10 0", "DATA3 D 8 0", "OTP_P C 4 0", "MET_T C 1 0"}, 0},
        {"BOLL.DBF", {"KOD N 11 0", "DATA1 D 8 0", "DATA2 D 8 0", "KOL_D N 4 0", "NBOL C 15 0", "MET C 1 0",
                      "DIAG C 60 0", "DAT C 4 0", "MET_T C 1 0"}, 0},
        {"KOM.DBF", {"KOD N 11 0", "DATA1 D 8 0", "DATA2 D 8 0", "NOMKOM C 10 0", "DATA3 D 8 0", "KOM C 60 0",
                     "MET_T C 1 0"}, 0},
        {"LANINK.DBF", {"CAPTION C 20 0"}, -2},
        {"nammec.dbf", {"NAM C 10 0"}, 12},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.table);
        const QStringList fields = fieldList(data, name);
        // Only as many fields as the case names are compared, so further ones may follow. A table
        // with fewer gives a shorter list and fails.
        EXPECT_EQ(fields.mid(0, c.fields.size()), c.fields) << c.table;
        if (c.rows >= 0)
            EXPECT_EQ(rowCount(data, name), c.rows) << c.table;
    }
    // Covers the fields the cases leave out: KAL.DBF has four before D01, so 35 leaves 31 from
    // there on; PROD.DBF has three, so 27 leaves 24.
    EXPECT_EQ(fieldList(data, "KAL.DBF").size(), 35);
    EXPECT_EQ(fieldList(data, "PROD.DBF").size(), 27);

    // Calendar 1: a week of five eight-hour days from a Monday, holidays on.
    DbfTable kal;
    ASSERT_TRUE(kal.open(data, "KAL.DBF"));
    kal.first();
    EXPECT_EQ(kal.integer("NOM"), 1);
    EXPECT_EQ(kal.integer("MET"), 7);
    EXPECT_EQ(kal.date("DATA").dayOfWeek(), 1);
    EXPECT_EQ(kal.text("PRAZ"), "*");
    QStringList week;
    // The number is padded to two digits, giving D01 to D08. The eighth is read to show that the
    // pattern stops after seven days and is not repeated.
    for (int d = 1; d <= 8; ++d)
        week << kal.text(QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0')));
    EXPECT_EQ(week, (QStringList{"8", "8", "8", "8", "8", "В#", "В#", ""}));

    // The folders a clerk's files go into, and the picture of no photograph.
    EXPECT_TRUE(QFileInfo(data + "/PASSPORT").isDir());
    EXPECT_FALSE(QFileInfo::exists(data + "/PASSPORT/.keep"));
    EXPECT_FALSE(QImage(data + "/FOTO/EMPTY.BMP").isNull());
}

TEST(Starter, ProgramFolderTablesAndPicturesOfANewInstallation)
{
    TempDir tmp;
    const QString prog = tmp.file("prog");
    Starter::layOut("program", prog);
    // The whole field list is compared here, so even a field added at the end fails.
    EXPECT_EQ(fieldList(prog, "ParamPr.DBF"), (QStringList{"ZNACH C 1 0", "PARAM C 60 0"}));
    EXPECT_EQ(rowCount(prog, "ParamPr.DBF"), 5);
    EXPECT_EQ(fieldList(prog, "CREATE.DBF"), (QStringList{"FILE_N C 10 0", "FILE_W C 3 0", "FILE_T C 1 0"}));
    EXPECT_EQ(rowCount(prog, "CREATE.DBF"), 3);
    const std::pair<const char *, QSize> pictures[] = {
        {"ZASTAVK.JPG", {543, 378}}, {"check.bmp", {12, 12}}, {"skrprv.bmp", {12, 12}}, {"glav.bmp", {12, 12}}};
    // A picture that is missing or unreadable loads as a null image of size 0 by 0, so the size
    // check covers that too.
    for (const auto &[name, size] : pictures)
        EXPECT_EQ(QImage(prog + u'/' + QString::fromLatin1(name)).size(), size) << name;
    // Pictures travel byte for byte: a text conversion would spoil them.
    for (const char *name : {"SOOB.JPG", "mouse.jpg"}) {
        // Read from the source tree, which must therefore be present when the test runs. The macro
        // has to be a string literal, as it is joined to the path at compile time.
        QFile shipped(QStringLiteral(VELNOR_SOURCE_DIR "/starter/program/") + QString::fromLatin1(name));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        EXPECT_EQ(tmp.read(QStringLiteral("prog/") + QString::fromLatin1(name)), shipped.readAll()) << name;
    }
}

#include "shell/Starter.h"
#include "shell/SumInWords.h"
#include "shell/Seams.h"
#include "platform/db/DbfTable.h"
#include "platform/os/TextCodec.h"
#include "support/TempDir.h"

#include <QDir>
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
    tmp.write("prog/lanink.dbf", "mine");
    const QStringList written = Starter::layOut("program", prog);
    EXPECT_FALSE(written.contains("Sum_Prop.sdc"));
    EXPECT_FALSE(written.contains("LANINK.DBF"));
    EXPECT_EQ(tmp.read("prog/Sum_Prop.sdc"), "mine");
    EXPECT_EQ(tmp.read("prog/lanink.dbf"), "mine");
    EXPECT_TRUE(Starter::layOut("program", prog).isEmpty());
}

TEST(Starter, TableTextErrors)
{
    TempDir tmp;
    QString error;
    EXPECT_FALSE(Starter::createTableFromText("no fields\n", tmp.path(), "A.DBF", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(Starter::createTableFromText("@FIELDS A\n", tmp.path(), "B.DBF", &error));
    ASSERT_TRUE(Starter::createTableFromText("@FIELDS N N 5|D D 8|S C 3\n7|01.02.2024|abc\n", tmp.path(), "C.DBF"));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "C.DBF"));
    t.first();
    EXPECT_EQ(t.integer("N"), 7);
    EXPECT_EQ(t.date("D"), QDate(2024, 2, 1));
    EXPECT_EQ(t.text("S"), "abc");
}

} // namespace

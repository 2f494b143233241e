// Other programs as oracles: what we write reads the same in python3-dbfread
// and GDAL, and what they write reads the same here.
#include "DbTestUtil.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

// All of these characters exist in Windows-1251, including Ё and №, so the names survive the trip
// through a table in that code page. None contains a double quote, which lets the CSV below wrap
// them in quotes without escaping.
const QString kNames[] = {QStringLiteral("Иванов Пётр"), QStringLiteral("Щукина-Ёжикова"), QStringLiteral("O'Neil №5")};

// Returns true only for a program that started, ended within 60 seconds without crashing, and gave
// exit code 0. *out is set on success alone; on failure *err, if given, receives what the program
// wrote to its error stream.
bool run(const QString &program, const QStringList &args, QByteArray *out, QString *err = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    *out = p.readAllStandardOutput();
    return true;
}

// Builds OURS.DBF, which the two reading programs are then checked against. Row i = 1 holds KOD 2,
// OKLAD 2000.50, the date 1971-02-11 and RAB false; the other two rows have RAB true. The function
// returns void because ASSERT_TRUE leaves by a bare return.
void writeOurs(const TempDir &tmp)
{
    const FieldDefs f = {FieldDef("FIO", 'C', 30), FieldDef("KOD", 'N', 6), FieldDef("OKLAD", 'N', 12, 2),
                         FieldDef("DR", 'D'), FieldDef("RAB", 'L')};
    QList<QVariantList> rows;
    for (int i = 0; i < 3; ++i)
        rows.append({kNames[i], i + 1, 1000.25 * (i + 1), QDate(1970 + i, i + 1, 10 + i), i != 1});
    ASSERT_TRUE(makeTable(tmp.path(), "OURS", f, rows));
}

} // namespace

TEST(Oracles, DbfreadReadsWhatWeWrite)
{
    const QString py = pythonWithDbf();
    if (py.isEmpty())
        GTEST_SKIP() << "python3 with dbfread is not installed";
    TempDir tmp;
    writeOurs(tmp);
    // No encoding given: dbfread must take it from our language byte.
    const QString script = QStringLiteral(
        "import sys, json, dbfread\n"
        "t = dbfread.DBF(sys.argv[1])\n"
        "rows = [[r['FIO'], r['KOD'], float(r['OKLAD']), r['DR'].isoformat(), r['RAB']] for r in t]\n"
        "print(json.dumps({'enc': t.encoding, 'rows': rows}))\n");
    QByteArray out;
    QString err;
    ASSERT_TRUE(run(py, {QStringLiteral("-c"), script, tmp.file("OURS.DBF")}, &out, &err)) << err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    // cp1251 can come only from the table itself, since the script names no encoding.
    EXPECT_EQ(o.value("enc").toString(), QStringLiteral("cp1251"));
    const QJsonArray rows = o.value("rows").toArray();
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonArray r = rows[i].toArray();
        EXPECT_EQ(r[0].toString(), kNames[i]);
        EXPECT_EQ(r[1].toInt(), i + 1);
        // The sums 1000.25, 2000.5 and 3000.75 are exact in binary, so no tolerance beyond the
        // macro's own is needed.
        EXPECT_DOUBLE_EQ(r[2].toDouble(), 1000.25 * (i + 1));
        EXPECT_EQ(r[3].toString(), QDate(1970 + i, i + 1, 10 + i).toString(Qt::ISODate));
        EXPECT_EQ(r[4].toBool(), i != 1);
    }
}

// ogrinfo prints plain text, so the check looks for single lines in it: every name, the second
// row's OKLAD and the third row's date.
TEST(Oracles, OgrinfoReadsWhatWeWrite)
{
    if (!haveProgram("ogrinfo"))
        GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    TempDir tmp;
    writeOurs(tmp);
    QByteArray out;
    QString err;
    ASSERT_TRUE(run("ogrinfo", {"-ro", "-al", "-q", tmp.file("OURS.DBF")}, &out, &err)) << err.toStdString();
    const QString text = QString::fromUtf8(out);
    for (const QString &name : kNames)
        EXPECT_NE(text.indexOf(QStringLiteral("FIO (String) = ") + name), -1) << text.toStdString();
    // From row i = 1: 1000.25 * 2. The search is for a part of the text, so 2000.50 would match
    // too.
    EXPECT_NE(text.indexOf(QStringLiteral("OKLAD (Real) = 2000.5")), -1) << text.toStdString();
    // From row i = 2: year 1970 + 2, month 3, day 12.
    EXPECT_NE(text.indexOf(QStringLiteral("DR (Date) = 1972/03/12")), -1) << text.toStdString();
}

TEST(Oracles, WeReadWhatPythonDbfWrites)
{
    const QString py = pythonWithDbf();
    if (py.isEmpty())
        GTEST_SKIP() << "python3 with dbf is not installed";
    TempDir tmp;
    // The table is made in Python with the names passed as arguments, which keeps Cyrillic text
    // out of the script. The None in the second row leaves the date field blank.
    const QString script = QStringLiteral(
        "import sys, datetime, dbf\n"
        "t = dbf.Table(sys.argv[1], 'FIO C(30); KOD N(6,0); OKLAD N(12,2); DR D; RAB L', codepage='cp1251')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append((sys.argv[2], 1, 1234.56, datetime.date(1981, 2, 3), True))\n"
        "t.append((sys.argv[3], 2, 0.5, None, False))\n"
        "t.close()\n");
    QByteArray out;
    QString err;
    ASSERT_TRUE(run(py, {"-c", script, tmp.file("PYDBF.DBF"), kNames[0], kNames[1]}, &out, &err)) << err.toStdString();
    DbfTable t;
    // The name is given in lower case and without an extension, while the file is PYDBF.DBF, so
    // opening has to find it regardless of both.
    ASSERT_TRUE(t.open(tmp.path(), "pydbf")) << t.errorText().toStdString();
    EXPECT_FALSE(t.isDamaged());
    ASSERT_EQ(t.recordCount(), 2);
    // No first() is called: a freshly opened table already stands on its first record.
    EXPECT_EQ(t.text("FIO"), kNames[0]);
    EXPECT_EQ(t.integer("KOD"), 1);
    EXPECT_EQ(t.text("OKLAD"), QStringLiteral("1234.56"));
    EXPECT_EQ(t.date("DR"), QDate(1981, 2, 3));
    EXPECT_TRUE(t.logical("RAB"));
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.text("FIO"), kNames[1]);
    // The blank date must be reported as null, not as some default day.
    EXPECT_TRUE(t.isNull("DR"));
    EXPECT_FALSE(t.logical("RAB"));
    // And we may write to it.
    ASSERT_TRUE(t.edit());
    ASSERT_TRUE(t.setValue("OKLAD", 7));
    ASSERT_TRUE(t.post());
}

TEST(Oracles, WeReadWhatOgr2ogrWrites)
{
    if (!haveProgram("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    TempDir tmp;
    // The rows carry OKLAD values of 10.5, 21 and 31.5. One of them is printed without a decimal
    // point, yet the column as a whole is to be read as a real number.
    QByteArray csv = "FIO,KOD,OKLAD\n";
    for (int i = 0; i < 3; ++i)
        csv += "\"" + kNames[i].toUtf8() + "\"," + QByteArray::number(i + 1) + "," + QByteArray::number(10.5 * (i + 1)) + "\n";
    tmp.write("in.csv", csv);
    QByteArray out;
    QString err;
    // CSV columns are text unless the reader is told to detect types, and the numeric checks below
    // need KOD and OKLAD as numbers. The source has no geometry, so the Shapefile driver writes
    // just the table.
    ASSERT_TRUE(run("ogr2ogr", {"-f", "ESRI Shapefile", "-lco", "ENCODING=CP1251", "-oo", "AUTODETECT_TYPE=YES",
                                tmp.file("GDAL.DBF"), tmp.file("in.csv")},
                    &out, &err))
        << err.toStdString();
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "gdal.dbf")) << t.errorText().toStdString();
    // Must match the ENCODING option given to ogr2ogr; with another code page the names below
    // would come out garbled.
    EXPECT_EQ(t.codePage(), CodePage::Windows1251);
    QStringList names;
    for (t.first(); !t.eof(); t.next())
        names << t.text("FIO");
    // Compares the whole list, so the number of rows and their order are checked along with the
    // names.
    EXPECT_EQ(names, QStringList(std::begin(kNames), std::end(kNames)));
    ASSERT_TRUE(t.last());
    EXPECT_EQ(t.integer("KOD"), 3);
    EXPECT_DOUBLE_EQ(t.number("OKLAD"), 31.5);
}

TEST(Oracles, WeReadMemoFieldsPythonDbfWrites)
{
    const QString py = pythonWithDbf();
    if (py.isEmpty())
        GTEST_SKIP() << "python3 with dbf is not installed";
    TempDir tmp;
    // Writes the same two rows in two memo formats. The first text is 14 characters repeated 40
    // times, 560 bytes in cp1251, so in the dBase III file it runs over the end of one 512-byte
    // block.
    const QString script = QStringLiteral(
        "import sys, dbf\n"
        "for name, kind in (('D3', 'db3'), ('FP', 'fp')):\n"
        "    t = dbf.Table(sys.argv[1] + '/' + name + '.dbf', 'FIO C(20); PRIM M', codepage='cp1251', dbf_type=kind)\n"
        "    t.open(dbf.READ_WRITE)\n"
        "    t.append((sys.argv[2], sys.argv[3] * 40))\n"
        "    t.append(('x', ''))\n"
        "    t.close()\n");
    QByteArray out;
    QString err;
    ASSERT_TRUE(run(py, {"-c", script, tmp.path(), kNames[0], kNames[1]}, &out, &err)) << err.toStdString();
    for (const char *name : {"D3", "FP"}) {
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), QString::fromLatin1(name))) << t.errorText().toStdString();
        // Fields count from 0, so this is PRIM. Both formats must give the same kind, although
        // their memo files differ.
        EXPECT_EQ(t.field(1).kind(), FieldKind::Memo);
        EXPECT_EQ(t.text("FIO"), kNames[0]) << name;
        EXPECT_EQ(t.text("PRIM"), kNames[1].repeated(40)) << name;
        ASSERT_TRUE(t.next());
        // The second row was written with an empty memo, which must read as an empty text and not
        // as a neighbour's.
        EXPECT_EQ(t.text("PRIM"), QString()) << name;
    }
}

TEST(Oracles, DbfreadReadsOurMemoFields)
{
    const QString py = pythonWithDbf();
    if (py.isEmpty())
        GTEST_SKIP() << "python3 with dbfread is not installed";
    TempDir tmp;
    const FieldDefs f = {FieldDef("FIO", 'C', 20), FieldDef("PRIM", 'M')};
    // The long text is 14 characters repeated 50 times, 700 bytes in the table's code page. The
    // second row passes an invalid QVariant, so its memo stays empty.
    ASSERT_TRUE(makeTable(tmp.path(), "MD", f, {{kNames[0], kNames[1].repeated(50)}, {kNames[2], QVariant()}}));
    ASSERT_TRUE(makeTable(tmp.path(), "MF", f, {{kNames[0], kNames[1].repeated(50)}, {kNames[2], QVariant()}},
                          TableFormat::FoxPro));
    // dbfread may give None for an empty memo; "or ''" turns it into an empty text, so that both
    // formats compare alike.
    const QString script = QStringLiteral(
        "import sys, json, dbfread\n"
        "print(json.dumps([[r['PRIM'] or '' for r in dbfread.DBF(sys.argv[1] + '/' + n + '.DBF')] for n in ('MD', 'MF')]))\n");
    QByteArray out;
    QString err;
    ASSERT_TRUE(run(py, {"-c", script, tmp.path()}, &out, &err)) << err.toStdString();
    const QJsonArray tables = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(tables.size(), 2) << out.toStdString();
    // The outer array has one entry for each table, MD and then MF, and each entry lists the memos
    // in record order.
    for (const QJsonValue &v : tables) {
        const QJsonArray memo = v.toArray();
        ASSERT_EQ(memo.size(), 2);
        EXPECT_EQ(memo[0].toString(), kNames[1].repeated(50));
        EXPECT_EQ(memo[1].toString(), QString());
    }
}

// Statement shapes of the windows over small tables: conditions, dates,
// text comparison, order, groups, joins, writes, errors, parameters and
// live results.
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <cstdio>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// Runs SQL statements against real table files in a temporary directory and checks rows, messages
// and file contents. A fresh fixture per test holds DANN.DBF with six records; statements go
// through run() when only success matters and through open() when the rows are wanted, and kods()
// shrinks a result to its KOD values. fileRecords() and the DbfTable handles in the tests look at
// the same files beside the SQL engine, so a statement's effect is checked from outside it. The
// later tests build longer files and change them under open results, to see that rows follow the
// file.
class SqlQueries : public ::testing::Test
{
protected:
    // Must stay declared before db: members are built in this order, and db takes its directory
    // from dir.path(). Destruction runs the other way, so db goes first and the directory object
    // last.
    TempDir dir;
    SqlDatabase db{dir.path()};

    // Inserts the records in KOD order into an empty table, so record number and KOD agree from 1
    // to 6. Tests that call goToRecord() or compare recNo() rely on that, as do those that expect
    // file order without an ORDER BY. Adding or changing a row here shifts the counts and sums
    // expected further down.
    void SetUp() override
    {
        run(u"CREATE TABLE \"DANN.DBF\" (KOD INTEGER, FAM CHARACTER(20), IM CHARACTER(12), "
            "B_KOD CHARACTER(2), METKA CHARACTER(1), OKLAD FLOAT(12,2), GR DATE)"_qs);
        // Values in the order of the column list of the INSERT below. The rows carry the edge
        // cases the tests lean on: "Иванов" beside lower-case "иванова", names with Ё, an empty
        // date at KOD 3, and a salary of 12000.50 just above a round limit.
        const char *rows[] = {
            "1, \"Иванов\", \"Иван\", \"01\", \"R\", 12000.50, \"15.03.1980\"",
            "2, \"Петров\", \"Пётр\", \"01\", \"R\", 9000, \"01.01.1975\"",
            "3, \"Сидорова\", \"Анна\", \"02\", \"Y\", 15000, \"\"",
            "4, \"иванова\", \"Мария\", \"02\", \"R\", 11000, \"20.07.1990\"",
            "5, \"Ёлкин\", \"Борис\", \"03\", \"A\", 8000, \"05.05.1985\"",
            "6, \"Жуков\", \"Олег\", \"03\", \"R\", 20000, \"10.10.1970\"",
        };
        for (const char *r : rows)
            run(u"INSERT INTO DANN.DBF (KOD, FAM, IM, B_KOD, METKA, OKLAD, GR) VALUES ("_qs
                + QString::fromUtf8(r) + u')');
    }

    // Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper, so
    // the calling test goes on unless it wraps the call or checks for a fatal failure itself.
    void run(const QString &statement, const QVariantMap &params = {})
    {
        ASSERT_TRUE(db.execute(statement, params)) << db.errorText().toStdString();
    }

    // Uses EXPECT and not ASSERT, since a function that returns a value cannot hold a fatal
    // assertion. On failure the caller gets null with the failure already recorded, so it must
    // test the pointer before using it. Passing live = false asks for a result that cannot be
    // edited.
    std::unique_ptr<SqlQuery> open(const QString &statement, const QVariantMap &params = {},
                                   bool live = true)
    {
        auto q = db.query(statement, params, live);
        EXPECT_TRUE(q) << statement.toStdString() << ": " << db.errorText().toStdString();
        return q;
    }

    // MANY.DBF of n records: KOD 1..n, NAME "Запись <KOD % 10>".
    void writeMany(int n)
    {
        // A record takes 47 bytes: one for the deletion mark, 6 for KOD and 40 for NAME. The test
        // of a file cut inside a record counts on that length.
        ASSERT_TRUE(DbfTable::create(dir.path(), u"MANY.DBF"_qs, {FieldDef("KOD", 'N', 6), FieldDef("NAME", 'C', 40)}));
        // One operation spans the whole run of appends. It is finished after the table is closed,
        // and both steps are asserted, so a failed write cannot pass for a complete file.
        DbfTable::Operation operation;
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), u"MANY.DBF"_qs, OpenMode::Exclusive));
        // NAME repeats after ten records, so a condition on one name picks a tenth of the file:
        // with n = 5000, "Запись 3" belongs to KOD 3, 13 and so on up to 4993, which makes 500
        // records.
        for (int i = 1; i <= n; ++i) {
            QByteArray rec = t.blankRecord();
            ASSERT_TRUE(t.setFieldValue(&rec, 0, i));
            ASSERT_TRUE(t.setFieldValue(&rec, 1, u"Запись "_qs + QString::number(i % 10)));
            ASSERT_GT(t.appendRecord(rec), 0) << t.errorText().toStdString();
        }
        ASSERT_TRUE(t.close());
        ASSERT_TRUE(operation.finish());
    }

    // Keeps the order of the result, so a comparison checks the sorting as well as the choice of
    // rows. The statement must return a KOD column. A failed statement also gives an empty list,
    // but open() has recorded a failure by then, so expecting Kods{} does not hide an error.
    QList<qint64> kods(const QString &statement, const QVariantMap &params = {})
    {
        QList<qint64> out;
        auto q = open(statement, params);
        if (q)
            for (q->first(); !q->eof(); q->next())
                out << q->integer(u"KOD"_qs);
        return out;
    }

    // Counts through a handle of its own, apart from the SQL engine. Records marked as deleted are
    // left out; fileRecordCount() is the one that includes them.
    int fileRecords(const QString &table)
    {
        DbfTable t;
        EXPECT_TRUE(t.open(dir.path(), table));
        return t.recordCount();
    }
};

using Kods = QList<qint64>;

} // namespace

TEST_F(SqlQueries, ConditionsTextAndDates)
{
    // The lists are compared in order, so the cases that expect several rows carry an ORDER BY. In
    // the second case KOD 5 falls out by METKA, 1 and 2 come in by B_KOD, 3 and 6 by OKLAD, and 4
    // meets neither side with "02" and 11000. BETWEEN 9000 AND 12000 takes 2 at its lower bound
    // but not 1, whose 12000.50 is above the upper. The empty date of KOD 3 meets no comparison,
    // yet sorts first in ascending order.
    const struct { const char *where; Kods want; } cases[] = {
        {"WHERE METKA = \"R\" ORDER BY KOD", {1, 2, 4, 6}},
        {"WHERE METKA <> \"A\" AND (B_KOD = \"01\" OR OKLAD >= 15000) ORDER BY KOD", {1, 2, 3, 6}},
        {"WHERE NOT (METKA = \"R\") ORDER BY KOD", {3, 5}},
        {"WHERE OKLAD BETWEEN 9000 AND 12000 ORDER BY KOD", {2, 4}},
        {"WHERE B_KOD IN (\"01\", \"03\") ORDER BY KOD", {1, 2, 5, 6}},
        // text: trailing blanks do not count, letter case does unless UPPER
        {"WHERE FAM = \"Иванов\"", {1}},
        {"WHERE FAM = \"Иванов   \"", {1}},
        {"WHERE FAM = \"иванов\"", {}},
        {"WHERE UPPER(FAM) = \"ИВАНОВ\"", {1}},
        {"WHERE FAM LIKE \"Ив%\"", {1}},
        {"WHERE UPPER(FAM) LIKE \"ИВ%\" ORDER BY KOD", {1, 4}},
        {"WHERE IM LIKE \"_ётр\"", {2}},
        // dates against date text on either side, BETWEEN, two-digit years
        {"WHERE GR IS NULL", {3}},
        {"WHERE GR < \"01.01.1980\" ORDER BY GR", {6, 2}},
        {"WHERE \"01.01.1980\" <= GR ORDER BY GR DESC", {4, 5, 1}},
        {"WHERE GR = \"15.03.1980\"", {1}},
        {"WHERE GR BETWEEN \"01.01.1975\" AND \"15.03.1980\" ORDER BY GR", {2, 1}},
        {"WHERE GR BETWEEN \"01.01.75\" AND \"15.03.80\" ORDER BY GR", {2, 1}},
        // order by several columns; Ё sorts after Е, before Ж
        {"ORDER BY B_KOD DESC, FAM", {5, 6, 3, 4, 1, 2}},
        {"ORDER BY GR", {3, 6, 2, 1, 5, 4}},
        {"WHERE KOD =6", {6}},
    };
    for (const auto &c : cases) {
        // The conditions hold Cyrillic text, so they are decoded as UTF-8 before they join the
        // statement.
        const QString s = u"SELECT * FROM DANN.DBF "_qs + QString::fromUtf8(c.where);
        EXPECT_EQ(kods(s), c.want) << c.where;
    }
    // Field and table names in any letter case.
    EXPECT_EQ(kods(u"select kod, fam from dann.dbf where fam = \"Жуков\""_qs), Kods{6});
}

// Checks grouping by hand-computed numbers, the types of computed columns, and that such results
// refuse editing.
TEST_F(SqlQueries, GroupsAggregatesAndDistinct)
{
    // Group "01" holds KOD 1 and 2: 12000.50 + 9000 gives S = 21000.5, half of it the average
    // 10500.25, and the earlier date is 01.01.1975. The columns for MAX and AVG have no alias and
    // are read by index, 4 and 5.
    auto q = open(u"SELECT B_KOD, COUNT(*) AS N, SUM(OKLAD) AS S, MIN(GR) AS G, MAX(OKLAD), "
                  "AVG(OKLAD) FROM DANN.DBF GROUP BY B_KOD ORDER BY B_KOD"_qs);
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->isReadOnly());
    ASSERT_EQ(q->recordCount(), 3);
    // No first() is needed here: a newly opened result already stands on its first row.
    EXPECT_EQ(q->text(u"B_KOD"_qs), u"01"_qs);
    EXPECT_EQ(q->integer(u"N"_qs), 2);
    EXPECT_DOUBLE_EQ(q->number(u"S"_qs), 21000.5);
    // MIN over a date column stays a date, so the value can be read with date() and not just as
    // text.
    EXPECT_EQ(q->field(3).kind(), FieldKind::Date);
    EXPECT_EQ(q->date(u"G"_qs), QDate(1975, 1, 1));
    EXPECT_DOUBLE_EQ(q->number(4), 12000.5);
    EXPECT_DOUBLE_EQ(q->number(5), 10500.25);
    q->last();
    // The last group is "03", 8000 + 20000. A whole sum is shown without decimals although the
    // column it adds up has two.
    EXPECT_EQ(q->text(u"S"_qs), u"28000"_qs);
    EXPECT_FALSE(q->edit());

    auto d = open(u"SELECT DISTINCT METKA FROM DANN.DBF ORDER BY METKA"_qs);
    ASSERT_TRUE(d);
    QStringList marks;
    for (d->first(); !d->eof(); d->next())
        marks << d->text(u"METKA"_qs);
    EXPECT_EQ(marks, (QStringList{u"A"_qs, u"R"_qs, u"Y"_qs}));
    // DISTINCT still reports the column with its type and width from the table, C of 1.
    EXPECT_EQ(d->field(0), FieldDef(u"METKA"_qs, 'C', 1));

    auto c = open(u"SELECT COUNT(*) FROM DANN.DBF WHERE UPPER(FAM) LIKE \"%ОВ%\""_qs);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->integer(0), 5); // Иванов, Петров, Сидорова, иванова, Жуков
}

// Each write is read back by a new statement, so the checks see what reached the table and not a
// result opened earlier.
TEST_F(SqlQueries, UpdateAndDeleteWithWhere)
{
    // Receives the number of records a statement changed. The DELETE further down uses the same
    // variable, so its value of 2 has to come from that statement, since the UPDATE left 1 here.
    int n = 0;
    ASSERT_TRUE(db.execute(u"UPDATE DANN.DBF SET OKLAD = OKLAD * 2, IM = \"Иван-2\" WHERE KOD = 1"_qs, {}, &n))
        << db.errorText().toStdString();
    EXPECT_EQ(n, 1);
    auto one = open(u"SELECT * FROM DANN.DBF WHERE KOD = 1"_qs);
    ASSERT_TRUE(one);
    // 12000.50 doubled. The expression on the right reads the value the record had before the
    // update.
    EXPECT_DOUBLE_EQ(one->number(u"OKLAD"_qs), 24001);
    EXPECT_EQ(one->text(u"IM"_qs), u"Иван-2"_qs);
    EXPECT_EQ(one->date(u"GR"_qs), QDate(1980, 3, 15)); // untouched fields stay
    EXPECT_EQ(one->text(u"FAM"_qs), u"Иванов"_qs);

    // The two-digit year 03 is taken as 2003, while the condition tests read 75 as 1975: the
    // century depends on the number.
    run(u"UPDATE DANN.DBF SET GR = \"01.02.03\" WHERE KOD = 3"_qs);
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE GR = \"01.02.2003\""_qs), Kods{3});
    // Empty text written to a date field clears it, and the field then answers to IS NULL.
    run(u"UPDATE DANN.DBF SET GR = \"\" WHERE KOD = 3"_qs);
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE GR IS NULL"_qs), Kods{3});

    ASSERT_TRUE(db.execute(u"DELETE FROM DANN.DBF WHERE METKA = \"A\" OR KOD = 2"_qs, {}, &n));
    // KOD 5 goes by its METKA "A" and KOD 2 by its number.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF"_qs), (Kods{1, 3, 4, 6}));
    // Deleted records stay in the file, marked, until the table is packed.
    DbfTable t;
    ASSERT_TRUE(t.open(dir.path(), u"DANN.DBF"_qs));
    EXPECT_EQ(t.fileRecordCount(), 6);
    EXPECT_EQ(t.recordCount(), 4);
}

// Checks failing statements on two points: the message quotes the statement and gives the reason,
// and nothing of a half-valid write stays in the table.
TEST_F(SqlQueries, ErrorsNameTheStatementAndWriteNothing)
{
    // The cases cover unknown names, broken syntax and values that do not fit: 31 February is no
    // date, a number of fifteen digits is too wide for KOD, and a word is no number.
    const struct { const char *statement, *says; } cases[] = {
        {"SELECT * FROM NONE.DBF", "нет таблицы «NONE.DBF»"},
        {"SELECT * FROM DANN.DBF WHERE XYZ = 1", "нет поля XYZ"},
        {"SELECT * FROM DANN.DBF WHERE", "оператор не закончен"},
        {"SELECT * FROM DANN.DBF WHERE KOD = = 1", "ошибка синтаксиса около «=»"},
        {"INSERT INTO DANN.DBF (NOPE) VALUES (1)", "нет поля NOPE"},
        {"UPDATE DANN.DBF SET GR = \"31.02.2024\"", "не подходит для поля GR"},
        {"INSERT INTO DANN.DBF (KOD) VALUES (123456789012345)", "не помещается в поле KOD"},
        {"UPDATE DANN.DBF SET OKLAD = \"много\" WHERE KOD = 1", "не подходит для поля OKLAD"},
    };
    for (const auto &c : cases) {
        const QString s = QString::fromUtf8(c.statement);
        EXPECT_FALSE(db.execute(s)) << c.statement;
        // The statement appears in the message exactly as it was passed in, between «», and the
        // reason follows the colon. A change to that form breaks the random statement test too,
        // which checks the same opening words.
        EXPECT_TRUE(db.errorText().startsWith(u"Ошибка в запросе «"_qs + s + u"»: "_qs))
            << db.errorText().toStdString();
        EXPECT_TRUE(db.errorText().contains(QString::fromUtf8(c.says))) << db.errorText().toStdString();
    }
    // query() reports the same kind of failure by returning null.
    EXPECT_FALSE(db.query(u"SELECT * FROM NONE.DBF"_qs));

    // The bad value comes at the last record: no record is changed at all.
    EXPECT_FALSE(db.execute(u"UPDATE DANN.DBF SET GR = CASE WHEN KOD = 6 THEN \"bad\" ELSE \"01.01.2000\" END"_qs));
    // The CASE gives records 1 to 5 a valid date and only record 6 the bad text. Writing while
    // still evaluating would leave five matches here, so values have to be checked before the
    // first record is written.
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE GR = \"01.01.2000\""_qs), Kods{});
    EXPECT_EQ(fileRecords(u"DANN.DBF"_qs), 6);
    // The source is the table being inserted into, and "x" is no date. The record count must stay
    // at 6, with no appended record left behind.
    EXPECT_FALSE(db.execute(u"INSERT INTO DANN.DBF (KOD, GR) SELECT KOD + 10, \"x\" FROM DANN.DBF"_qs));
    EXPECT_EQ(fileRecords(u"DANN.DBF"_qs), 6);
}

// Checks that parameter values are compared and stored as plain values, never read as part of the
// statement.
TEST_F(SqlQueries, ParametersAreValuesWhateverTheyHold)
{
    // The key KOD serves :kod, so letter case does not matter in parameter names. Of KOD 1 and 2
    // in "01", only 12000.50 is above 9500.
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE B_KOD = :kod AND OKLAD > :sum ORDER BY KOD"_qs,
                   {{u"KOD"_qs, u"01"_qs}, {u"sum"_qs, 9500}}),
              Kods{1});
    // Dates may be passed as QDate, and both ends of the range count.
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE GR BETWEEN :a AND :b ORDER BY GR"_qs,
                   {{u"a"_qs, QDate(1975, 1, 1)}, {u"b"_qs, QDate(1980, 3, 15)}}),
              (Kods{2, 1}));
    // The key may carry the colon itself. A % inside the value still works as a LIKE pattern,
    // because the value is the pattern.
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE FAM LIKE :f"_qs, {{u":f"_qs, u"Ж%"_qs}}), Kods{6});
    // A parameter without a value makes the statement fail instead of comparing with nothing; the
    // message gives its name in capitals.
    EXPECT_FALSE(db.query(u"SELECT * FROM DANN.DBF WHERE KOD = :missing"_qs));
    EXPECT_TRUE(db.errorText().contains(u"не задано значение параметра :MISSING"_qs));

    // Texts with quotes, semicolons, a parameter name and pieces of SQL. None of them equals a FAM
    // or a KOD, so a single returned row would mean that a text had been read as SQL.
    const QStringList evil = {
        u"'"_qs, u"\""_qs, u";"_qs, u"x'; DELETE FROM DANN.DBF; --"_qs,
        u"\" OR \"\"=\""_qs, u"' OR '1'='1"_qs, u"Иванов\" OR METKA = \"R"_qs,
        u"1 OR 1=1"_qs, u"Иванов; DROP TABLE DANN"_qs, u":kod"_qs,
    };
    run(u"CREATE TABLE \"TEL_KN.DBF\" (Fio CHARACTER(25), tel CHARACTER(9), note CHARACTER(50))"_qs);
    for (const QString &v : evil) {
        EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE FAM = :f"_qs, {{u"f"_qs, v}}), Kods{})
            << v.toStdString();
        // Text that is no number, compared with a numeric column, matches nothing and is not an
        // error: open() inside kods() would record one.
        EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE KOD = :k"_qs, {{u"k"_qs, v}}), Kods{});
        run(u"INSERT INTO TEL_KN.DBF (FIO, NOTE) VALUES (:f, :n)"_qs, {{u"f"_qs, v}, {u"n"_qs, v}});
        // The same texts written as double-quoted literals are values too.
        if (!v.contains(u'"')) {
            EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE FAM = \""_qs + v + u'"'), Kods{});
        }
    }
    EXPECT_EQ(fileRecords(u"DANN.DBF"_qs), 6);
    auto back = open(u"SELECT * FROM TEL_KN.DBF"_qs);
    ASSERT_TRUE(back);
    QStringList stored;
    for (back->first(); !back->eof(); back->next()) {
        stored << back->text(u"NOTE"_qs);
        // FIO holds 25 characters and NOTE 50. The DELETE text is 28 characters long, so FIO keeps
        // it up to the second semicolon: text that is too long is cut on insert, unlike a number,
        // which is refused.
        EXPECT_EQ(back->text(u"FIO"_qs), back->text(u"NOTE"_qs).left(25).trimmed());
    }
    // The texts come back from NOTE unchanged and in the order they were inserted.
    EXPECT_EQ(stored, evil);
}

// Checks the condition that finds absences touching a month, here March 2024, for one employee.
TEST_F(SqlQueries, AbsencesOfAMonth)
{
    run(u"CREATE TABLE \"KOM.DBF\" (KOD INTEGER, DATA1 DATE, DATA2 DATE, MET_T CHARACTER(1))"_qs);
    // The flag tells whether the statement should find the row. The expected list is built from
    // it, so a new case needs only a line here.
    const struct { int kod; const char *from, *to; bool in; } rows[] = {
        {7, "25.02.2024", "05.03.2024", true},  // runs into the month
        {7, "10.03.2024", "12.03.2024", true},  // inside
        {7, "28.03.2024", "02.04.2024", true},  // runs out of it
        {7, "01.02.2024", "29.02.2024", false}, // before
        {7, "01.04.2024", "10.04.2024", false}, // after
        {7, "15.02.2024", "15.04.2024", true},  // spans it
        {7, "01.03.2024", "01.03.2024", true},  // first day
        {7, "31.03.2024", "31.03.2024", true},  // last day
        {8, "10.03.2024", "12.03.2024", false}, // another employee
        {7, "", "10.03.2024", true},            // no start: by its end
    };
    // Record numbers of the rows expected, i + 1 because the table starts empty. With the rows
    // above it becomes 1, 2, 3, 6, 7, 8, 10.
    Kods want;
    for (int i = 0; i < int(std::size(rows)); ++i) {
        run(u"INSERT INTO KOM.DBF (KOD, DATA1, DATA2) VALUES ("_qs + QString::number(rows[i].kod) + u", \""_qs
            + QString::fromLatin1(rows[i].from) + u"\", \""_qs + QString::fromLatin1(rows[i].to) + u"\")"_qs);
        if (rows[i].in)
            want << i + 1;
    }
    // Three ways to touch the month: the absence starts in it, ends in it, or starts before and
    // ends after it. Dropping the third would lose the row from 15.02 to 15.04. The row with no
    // start date is found by the second, since its empty DATA1 fails the other two.
    const QString statement =
        u"Select * From KOM.DBF WHERE (((DATA1 >= \"01.03.2024\") AND (DATA1 <= \"31.03.2024\")) "
        "OR ((DATA2 >= \"01.03.2024\") AND (DATA2 <= \"31.03.2024\")) "
        "OR ((DATA1 < \"01.03.2024\") AND (DATA2 > \"31.03.2024\"))) AND (KOD = 7)"_qs;
    auto q = open(statement);
    ASSERT_TRUE(q);
    Kods recs;
    for (q->first(); !q->eof(); q->next())
        recs << q->recNo();
    EXPECT_EQ(recs, want);
    // The absence rows are posted one by one through the query.
    ASSERT_TRUE(q->isLive());
    // The first row is record 1 of the file. Only this record gets MET_T "8", so a single KOD 7
    // comes back although six other rows of the result share that KOD.
    q->first();
    ASSERT_TRUE(q->edit());
    ASSERT_TRUE(q->setValue(u"MET_T"_qs, u"8"_qs));
    ASSERT_TRUE(q->post()) << q->errorText().toStdString();
    EXPECT_EQ(kods(u"SELECT * FROM KOM.DBF WHERE MET_T = \"8\""_qs), Kods{7});
}

// The range runs one day past the month, so a holiday on the first of April is found with those of
// March.
TEST_F(SqlQueries, HolidaysOfTheMonthAndTheDayAfter)
{
    run(u"CREATE TABLE \"PRAZ.DBF\" (data DATE, name_p CHARACTER(25))"_qs);
    for (const char *d : {"23.02.2024", "08.03.2024", "01.04.2024", "02.04.2024"})
        run(u"INSERT INTO PRAZ.DBF (data, name_p) VALUES (\""_qs + QString::fromLatin1(d) + u"\", \"П\")"_qs);
    // Both ends of BETWEEN count: 01.04.2024 is in, 02.04.2024 and the February date are out. The
    // column was created as "data" and is asked for as DATA.
    auto q = open(u"SELECT * FROM PRAZ.DBF WHERE DATA BETWEEN \"01.03.2024\" AND \"01.04.2024\""_qs);
    ASSERT_TRUE(q);
    QStringList days;
    for (q->first(); !q->eof(); q->next())
        days << q->text(u"DATA"_qs);
    EXPECT_EQ(days, (QStringList{u"08.03.2024"_qs, u"01.04.2024"_qs}));
}

// Checks date limits with two-digit years against records that hold full years.
TEST_F(SqlQueries, JournalWithTwoDigitYears)
{
    run(u"CREATE TABLE \"PRI_2024.DBF\" (n_vid INTEGER, n_prik CHARACTER(10), data DATE, lich_n INTEGER)"_qs);
    // The last value, lich_n, identifies the row. Row 3 has another n_vid, row 4 lies a day past
    // the quarter, and row 5 belongs to the year before.
    const char *rows[] = {"2, \"15-к\", \"10.01.2024\", 1", "2, \"16-к\", \"05.02.2024\", 2",
                          "3, \"15-к\", \"06.02.2024\", 3", "2, \"15-к\", \"01.04.2024\", 4",
                          "2, \"15-к\", \"31.12.2023\", 5"};
    for (const char *r : rows)
        run(u"INSERT INTO PRI_2024.DBF (n_vid, n_prik, data, lich_n) VALUES ("_qs + QString::fromUtf8(r) + u')');
    const QString s = u"SELECT * FROM PRI_2024.DBF WHERE (data >= \"01.01.24\") AND (data <= \"31.03.24\") "
                      "AND (n_vid = 2) ORDER BY data"_qs;
    auto q = open(s);
    ASSERT_TRUE(q);
    Kods lich;
    for (q->first(); !q->eof(); q->next())
        lich << q->integer(u"lich_n"_qs);
    // Rows 1 and 2 lie inside the quarter and have n_vid 2.
    EXPECT_EQ(lich, (Kods{1, 2}));
    auto f = open(u"SELECT * FROM PRI_2024.DBF WHERE data BETWEEN \"01.01.24\" AND \"31.12.24\" "
                  "AND n_vid = 2 AND n_prik = :num ORDER BY data"_qs,
                  {{u"num"_qs, u"15-к"_qs}});
    ASSERT_TRUE(f);
    // Over the whole year, rows 1 and 4 have both n_vid 2 and the number "15-к".
    EXPECT_EQ(f->recordCount(), 2);
}

// Checks which rows a join of four tables gives, how repeated column names are told apart, and
// that the result cannot be written.
TEST_F(SqlQueries, CommonBasesJoinIsReadOnly)
{
    run(u"CREATE TABLE \"OBRS.DBF\" (KOD INTEGER, UCH CHARACTER(30))"_qs);
    run(u"CREATE TABLE \"SPOLS.DBF\" (KOD INTEGER, SOST CHARACTER(10))"_qs);
    run(u"CREATE TABLE \"VOEN.DBF\" (KOD INTEGER, ZVAN CHARACTER(10))"_qs);
    for (int k : {1, 2, 3, 4, 5, 6}) {
        const QString kod = QString::number(k);
        run(u"INSERT INTO OBRS.DBF (KOD, UCH) VALUES ("_qs + kod + u", \"школа\")"_qs);
        run(u"INSERT INTO SPOLS.DBF (KOD, SOST) VALUES ("_qs + kod + u", \"женат\")"_qs);
        // KOD 3 gets no partner in VOEN.DBF, so the join must leave that person out.
        if (k != 3)
            run(u"INSERT INTO VOEN.DBF (KOD, ZVAN) VALUES ("_qs + kod + u", \"рядовой\")"_qs);
    }
    // A second record for KOD 2 in OBRS.DBF makes that person appear twice in the join.
    run(u"INSERT INTO OBRS.DBF (KOD, UCH) VALUES (2, \"институт\")"_qs);

    auto q = open(u"SELECT * FROM DANN.DBF D, OBRS.DBF O, SPOLS.DBF S, VOEN.DBF V "
                  "WHERE O.KOD = D.KOD AND S.KOD = D.KOD AND V.KOD = D.KOD ORDER BY FAM"_qs);
    ASSERT_TRUE(q);
    QStringList names;
    for (const FieldDef &f : q->fields())
        names << f.name;
    // With SELECT * the first KOD keeps its name and the later ones become KOD_1 to KOD_3 in table
    // order. Reading by the plain name gives the column of the first table.
    EXPECT_EQ(names.join(u','), u"KOD,FAM,IM,B_KOD,METKA,OKLAD,GR,KOD_1,UCH,KOD_2,SOST,KOD_3,ZVAN"_qs);
    QStringList rows;
    for (q->first(); !q->eof(); q->next())
        rows << q->text(u"FAM"_qs) + u'/' + q->text(u"UCH"_qs);
    // Six people less KOD 3, plus the second row of KOD 2, make six rows. Ё sorts before Ж, and
    // the lower-case "иванова" comes after the capitals.
    EXPECT_EQ(rows, (QStringList{u"Ёлкин/школа"_qs, u"Жуков/школа"_qs, u"Иванов/школа"_qs,
                                 u"Петров/школа"_qs, u"Петров/институт"_qs, u"иванова/школа"_qs}));
    EXPECT_TRUE(q->isReadOnly());
    // Edit and delete both refuse, and the refused edit leaves a message. The record number is 0,
    // since a joined row does not stand for one record of a table.
    EXPECT_FALSE(q->edit());
    EXPECT_FALSE(q->errorText().isEmpty());
    EXPECT_FALSE(q->deleteRecord());
    EXPECT_EQ(q->recNo(), 0);
    EXPECT_EQ(q->field(6).kind(), FieldKind::Date);

    auto j = open(u"SELECT D.FAM, O.UCH FROM DANN.DBF D JOIN OBRS.DBF O ON O.KOD = D.KOD "
                  "WHERE D.KOD = 2 ORDER BY O.UCH"_qs);
    ASSERT_TRUE(j);
    ASSERT_EQ(j->recordCount(), 2);
    // Sorted by UCH, "институт" comes before "школа", although it was inserted later.
    EXPECT_EQ(j->text(u"UCH"_qs), u"институт"_qs);
    EXPECT_TRUE(j->isReadOnly());
}

// Follows one live result through edits by the grid and by the dataset, an append, a delete and a
// refresh. The steps build on each other: later row counts depend on the earlier writes.
TEST_F(SqlQueries, LiveResultWritesTheTableAndTheGridFollows)
{
    auto q = open(u"SELECT * FROM DANN.DBF WHERE METKA = \"R\" ORDER BY FAM"_qs);
    ASSERT_TRUE(q);
    ASSERT_TRUE(q->isLive());
    EXPECT_FALSE(q->isReadOnly());
    // The model works on the query through a plain pointer, so it is declared after q and
    // destroyed before it.
    DatasetModel model(q.get());
    ASSERT_EQ(model.rowCount(), 4); // Жуков, Иванов, Петров, иванова
    const int oklad = model.columnOfField(u"OKLAD"_qs);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Through the grid.
    ASSERT_TRUE(model.setData(model.index(1, oklad), 13000.0));
    // Row 1 in FAM order is Иванов, KOD 1. A separate statement finds the new value, so the grid's
    // change has reached the table.
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE OKLAD = 13000"_qs), Kods{1});
    // Through the dataset: the grid hears of it.
    q->moveToRow(0);
    // Rows count from 0 and follow the sort order, while recNo() is the place in the file: the top
    // row, Жуков, is record 6.
    ASSERT_EQ(q->recNo(), 6);
    ASSERT_TRUE(q->edit());
    ASSERT_TRUE(q->setValue(u"IM"_qs, u"Олег-2"_qs));
    // The new value can be read from the query before post() writes it.
    EXPECT_EQ(q->text(u"IM"_qs), u"Олег-2"_qs);
    ASSERT_TRUE(q->post());
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(model.data(model.index(0, model.columnOfField(u"IM"_qs))).toString(), u"Олег-2"_qs);
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE IM = \"Олег-2\""_qs), Kods{6});

    // Append: a new record at the end of the file and of the result.
    ASSERT_TRUE(q->append());
    EXPECT_TRUE(q->setValue(u"KOD"_qs, 7)) << q->errorText().toStdString();
    EXPECT_TRUE(q->setValue(u"FAM"_qs, u"Новиков"_qs)) << q->errorText().toStdString();
    EXPECT_TRUE(q->setValue(u"GR"_qs, QDate(2001, 2, 3))) << q->errorText().toStdString();
    ASSERT_TRUE(q->post()) << q->errorText().toStdString();
    // The appended record has no METKA, so it does not meet the WHERE, yet it stays in the result
    // until the next refresh.
    EXPECT_EQ(q->recordCount(), 5);
    EXPECT_EQ(q->recNo(), 7);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE GR = \"03.02.2001\""_qs), Kods{7});

    // Delete: the record is marked in the file and leaves the result.
    ASSERT_TRUE(q->goToRecord(2));
    ASSERT_TRUE(q->deleteRecord());
    EXPECT_EQ(q->recordCount(), 4);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE KOD = 2"_qs), Kods{});

    // refresh() reads again and keeps the current record.
    ASSERT_TRUE(q->goToRecord(4));
    q->refresh();
    // After the re-read the position is found again by record number, so the current row is still
    // record 4.
    EXPECT_EQ(q->recNo(), 4);
    EXPECT_EQ(q->recordCount(), 3); // the appended one has no METKA "R"
}

// Tells apart the results that can write to their table and those that cannot.
TEST_F(SqlQueries, WhichResultsAreLive)
{
    // Choosing, renaming and ordering columns of one table leaves a result live. A computed
    // column, DISTINCT or a sub-select ends that. The last field is the text of the first column
    // in the first row, which checks the order too: descending, the lower-case "иванова" leads.
    const struct { const char *statement; bool live; const char *first; } cases[] = {
        {"SELECT FAM, KOD FROM DANN.DBF ORDER BY FAM", true, "Ёлкин"},
        {"SELECT FAM AS F FROM DANN.DBF ORDER BY F DESC", true, "иванова"},
        {"SELECT FAM FROM DANN.DBF ORDER BY 1", true, "Ёлкин"},
        {"SELECT FAM, OKLAD * 2 FROM DANN.DBF", false, "Иванов"},
        {"SELECT DISTINCT FAM FROM DANN.DBF ORDER BY FAM", false, "Ёлкин"},
        {"SELECT * FROM DANN.DBF WHERE KOD IN (SELECT KOD FROM DANN.DBF WHERE METKA = \"A\")", false, "5"},
    };
    for (const auto &c : cases) {
        auto q = open(QString::fromUtf8(c.statement));
        ASSERT_TRUE(q);
        EXPECT_EQ(q->isLive(), c.live) << c.statement;
        EXPECT_EQ(q->text(0), QString::fromUtf8(c.first)) << c.statement;
    }
    // The same plain statement would give a live result; here the caller asks for one that is not,
    // and edit() refuses.
    auto asked = open(u"SELECT * FROM DANN.DBF"_qs, {}, false);
    EXPECT_FALSE(asked->isLive());
    EXPECT_FALSE(asked->edit());

    // A live result over some columns writes only those.
    auto some = open(u"SELECT FAM, IM FROM DANN.DBF WHERE KOD = 4"_qs);
    ASSERT_TRUE(some->edit());
    EXPECT_TRUE(some->setValue(u"FAM"_qs, u"Иванова"_qs)) << some->errorText().toStdString();
    ASSERT_TRUE(some->post());
    auto all = open(u"SELECT * FROM DANN.DBF WHERE FAM = \"Иванова\""_qs);
    // KOD and GR were not among the columns of the edited result, and the record still holds their
    // old values.
    EXPECT_EQ(all->integer(u"KOD"_qs), 4);
    EXPECT_EQ(all->date(u"GR"_qs), QDate(1990, 7, 20));
}

// Checks a filter set on an open result, apart from the WHERE of its statement.
TEST_F(SqlQueries, FilterOverAResult)
{
    auto q = open(u"SELECT * FROM DANN.DBF ORDER BY KOD"_qs);
    ASSERT_TRUE(q->setFilter(u"B_KOD = '02'"_qs));
    EXPECT_EQ(q->recordCount(), 2);
    // After filtering, the position is on the first row that passes, KOD 3 of the pair 3 and 4.
    EXPECT_EQ(q->integer(u"KOD"_qs), 3);
    // A filter that names an unknown field is refused and the one before stays in force, so the
    // count is still 2.
    EXPECT_FALSE(q->setFilter(u"NOPE = 1"_qs));
    EXPECT_EQ(q->recordCount(), 2);
    // An empty filter brings back the six rows.
    ASSERT_TRUE(q->setFilter(QString()));
    EXPECT_EQ(q->recordCount(), 6);
}

// Checks that joined columns are compared by the rules of their type: text without its trailing
// blanks, dates as dates.
TEST_F(SqlQueries, JoinsOnTextAndDateColumnsCompareAsTheColumnsDo)
{
    // B_KOD is four characters wide here and two in DANN.DBF, so stored values differ in padding
    // and a join on raw bytes would find nothing.
    run(u"CREATE TABLE \"POD.DBF\" (B_KOD CHARACTER(4), NAME CHARACTER(20))"_qs);
    run(u"INSERT INTO POD.DBF (B_KOD, NAME) VALUES (\"01\", \"Бухгалтерия\")"_qs);
    run(u"INSERT INTO POD.DBF (B_KOD, NAME) VALUES (\"03  \", \"Склад\")"_qs);
    // This code starts with the letter O and not with a zero, so it must not match "02": KOD 3 and
    // 4 stay without a partner.
    run(u"INSERT INTO POD.DBF (B_KOD, NAME) VALUES (\"O2\", \"Не тот код\")"_qs);
    run(u"CREATE TABLE \"PRAZ.DBF\" (data DATE, name_p CHARACTER(25))"_qs);
    run(u"INSERT INTO PRAZ.DBF (data, name_p) VALUES (\"15.03.1980\", \"день\")"_qs);
    run(u"INSERT INTO PRAZ.DBF (data, name_p) VALUES (\"\", \"пусто\")"_qs);

    auto q = open(u"SELECT D.KOD, P.NAME FROM DANN.DBF D, POD.DBF P WHERE P.B_KOD = D.B_KOD ORDER BY D.KOD"_qs);
    ASSERT_TRUE(q);
    QStringList rows;
    for (q->first(); !q->eof(); q->next())
        rows << q->text(0) + u'=' + q->text(1);
    EXPECT_EQ(rows, (QStringList{u"1=Бухгалтерия"_qs, u"2=Бухгалтерия"_qs, u"5=Склад"_qs, u"6=Склад"_qs}));

    // An empty date (NULL) joins nothing.
    auto d = open(u"SELECT D.KOD, P.NAME_P FROM PRAZ.DBF P JOIN DANN.DBF D ON D.GR = P.DATA"_qs);
    ASSERT_TRUE(d);
    // Only KOD 1 was born on 15.03.1980. KOD 3 and the second PRAZ.DBF record both have an empty
    // date and still do not pair up.
    ASSERT_EQ(d->recordCount(), 1);
    EXPECT_EQ(d->integer(0), 1);
    // Correlated sub-select over the same kind of lookup.
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF D WHERE EXISTS (SELECT * FROM POD.DBF P WHERE P.B_KOD = D.B_KOD) "
                   "ORDER BY KOD"_qs),
              (Kods{1, 2, 5, 6}));
}

// Checks the functions of the SQL dialect by conditions that pick out a known record, then tables
// named by a path.
TEST_F(SqlQueries, EngineFunctionsAndTablesByPath)
{
    // Positions in SUBSTRING count from 1. The comparison minds letter case, so "иванова" is not
    // found.
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE SUBSTRING(FAM FROM 1 FOR 2) = \"Ив\""_qs), Kods{1});
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE EXTRACT(YEAR FROM GR) = 1975"_qs), Kods{2});
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE EXTRACT(MONTH FROM GR) = 10 AND (EXTRACT(DAY FROM GR) = 10)"_qs),
              Kods{6});
    auto y = open(u"SELECT EXTRACT(YEAR FROM GR) AS Y FROM DANN.DBF WHERE KOD = 4"_qs);
    ASSERT_TRUE(y);
    EXPECT_EQ(y->integer(u"Y"_qs), 1990);
    // Without TRIM the blanks that pad the field could stand before the "!".
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE TRIM(IM) || \"!\" = \"Олег!\""_qs), Kods{6});
    // Only the leading capital "И" is taken off; "иванова" begins with a small letter and stays
    // whole.
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE TRIM(LEADING \"И\" FROM FAM) = \"ванов\""_qs), Kods{1});
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE TRIM(TRAILING \"а\" FROM FAM) = \"Сидоров\""_qs), Kods{3});
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE TRIM(BOTH \" \" FROM IM) = \"Олег\""_qs), Kods{6});

    // A table by path, written the Windows way and in another letter case.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"SUB"_qs));
    // The copy lies under SUB/Dann.dbf, while the statements ask for \sub\DANN.DBF and
    // SUB\DANN.DBF. Finding it takes a lookup that ignores letter case and accepts the backslash
    // as a separator.
    ASSERT_TRUE(QFile::copy(dir.file(u"DANN.DBF"_qs), dir.file(u"SUB/Dann.dbf"_qs)));
    SqlDatabase other(QString{});
    auto q = other.query(u"SELECT * FROM "_qs + QDir::toNativeSeparators(dir.path()).replace(u'/', u'\\')
                         + u"\\sub\\DANN.DBF WHERE KOD = 3"_qs);
    ASSERT_TRUE(q) << other.errorText().toStdString();
    EXPECT_EQ(q->text(u"FAM"_qs), u"Сидорова"_qs);
    // A relative path is looked up from the directory of the database.
    EXPECT_EQ(kods(u"SELECT * FROM \"SUB\\DANN.DBF\" WHERE KOD < 3"_qs), (Kods{1, 2}));
}

// Checks that an edit through a live result gives way to a record that another handle is editing.
TEST_F(SqlQueries, LiveEditRespectsAnotherUsersRecordLock)
{
    DbfTable other;
    ASSERT_TRUE(other.open(dir.path(), u"DANN.DBF"_qs));
    ASSERT_TRUE(other.goToRecord(1));
    // Holds record 1 in edit from here until cancel(), standing in for another user at work.
    ASSERT_TRUE(other.edit());

    auto q = open(u"SELECT * FROM DANN.DBF WHERE KOD = 1"_qs);
    ASSERT_TRUE(q && q->isLive());
    EXPECT_FALSE(q->edit());
    EXPECT_TRUE(q->errorText().contains(u"другой пользователь"_qs)) << q->errorText().toStdString();
    // The refused edit() left the query out of edit state, so setting a value fails as well.
    EXPECT_FALSE(q->setValue(u"IM"_qs, u"x"_qs));

    // Releases the record, and the same query can edit it without being opened again.
    other.cancel();
    ASSERT_TRUE(q->edit()) << q->errorText().toStdString();
    ASSERT_TRUE(q->setValue(u"IM"_qs, u"Ваня"_qs));
    q->cancel();
    // cancel() drops the value that was set and shows the one in the table.
    EXPECT_EQ(q->text(u"IM"_qs), u"Иван"_qs);
}

// Checks that a statement reaching a record under edit fails as a whole.
TEST_F(SqlQueries, StatementLeavesARecordUnderEditAloneAndWritesNothing)
{
    DbfTable other;
    ASSERT_TRUE(other.open(dir.path(), u"DANN.DBF"_qs));
    // Record 4 lies in the middle of those the UPDATE selects, 1, 2, 4 and 6. An update that wrote
    // as it went would have changed 1 and 2 before it met the locked one.
    ASSERT_TRUE(other.goToRecord(4));
    ASSERT_TRUE(other.edit());
    EXPECT_FALSE(db.execute(u"UPDATE DANN.DBF SET IM = \"X\" WHERE METKA = \"R\""_qs));
    EXPECT_TRUE(db.errorText().contains(u"другой пользователь"_qs)) << db.errorText().toStdString();
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE IM = \"X\""_qs), Kods{});
    EXPECT_FALSE(db.execute(u"DELETE FROM DANN.DBF WHERE KOD = 4"_qs));
    other.cancel();
    // With the record released, the same statement changes the four records.
    run(u"UPDATE DANN.DBF SET IM = \"X\" WHERE METKA = \"R\""_qs);
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE IM = \"X\" ORDER BY KOD"_qs), (Kods{1, 2, 4, 6}));
}

// Token soup: whatever a script or a dictionary puts together, the engine
// answers with rows or with a message, and the table stays as it was.
TEST_F(SqlQueries, RandomStatementsFailCleanly)
{
    // Keywords, names, literals and loose punctuation, with unclosed quotes and a non-ASCII letter
    // among them.
    const QStringList words = {
        u"SELECT"_qs, u"*"_qs, u"FROM"_qs, u"DANN.DBF"_qs, u"\"DANN.DBF\""_qs, u"WHERE"_qs, u"KOD"_qs,
        u"FAM"_qs, u"GR"_qs, u"="_qs, u"<>"_qs, u"("_qs, u")"_qs, u","_qs, u"AND"_qs, u"OR"_qs, u"NOT"_qs,
        u"BETWEEN"_qs, u"LIKE"_qs, u"IN"_qs, u"IS"_qs, u"NULL"_qs, u"ORDER"_qs, u"BY"_qs, u"GROUP"_qs,
        u"DESC"_qs, u"COUNT"_qs, u"UPPER"_qs, u"\"R\""_qs, u"\"01.03.2024\""_qs, u"'x''y'"_qs, u"12"_qs,
        u"1.5"_qs, u":p"_qs, u";"_qs, u"\""_qs, u"'"_qs, u"D"_qs, u"."_qs, u"JOIN"_qs, u"ON"_qs,
        u"SUBSTRING"_qs, u"EXTRACT"_qs, u"YEAR"_qs, u"FOR"_qs, u"DISTINCT"_qs, u"||"_qs, u"%"_qs, u"é"_qs};
    // A fixed seed makes the run repeatable, so a failing statement turns up again the next time.
    quint32 seed = 7;
    // The multiplication wraps at 32 bits by the rules of unsigned numbers. The upper 16 bits give
    // a number from 0 to 65535, and the remainder brings it to 0 .. n - 1, so n must be above 0.
    const auto rnd = [&](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    int answered = 0;
    for (int i = 0; i < 1500; ++i) {
        // Odd rounds begin with a bare SELECT and add 1 to 12 words; even rounds begin with a
        // sound statement and add 1 to 4 after KOD, which gives the engine a better chance of a
        // valid condition.
        QString s = i % 2 ? u"SELECT "_qs : u"SELECT * FROM DANN.DBF D WHERE KOD "_qs;
        const int n = 1 + rnd(i % 2 ? 12 : 4);
        for (int k = 0; k < n; ++k)
            s += words[rnd(int(words.size()))] + (rnd(3) ? u" "_qs : u""_qs);
        // The parameter has a value in each round, so a statement with :p can be answered. The
        // value itself looks like SQL and must do nothing.
        auto q = db.query(s, {{u"p"_qs, u"'; DELETE FROM DANN.DBF"_qs}});
        if (q) {
            ++answered;
            QVariantList values;
            // Reads the rows as well, so a fault that shows only when values are fetched is not
            // missed.
            for (int r = 0; r < q->recordCount(); ++r)
                q->rowValues(r, &values);
        } else {
            EXPECT_TRUE(db.errorText().startsWith(u"Ошибка в запросе «"_qs)) << s.toStdString();
        }
    }
    // Guards the test itself: if nothing but errors came back, the branch that reads rows would
    // never have run.
    EXPECT_GT(answered, 0);
    EXPECT_EQ(fileRecords(u"DANN.DBF"_qs), 6);
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF"_qs), (Kods{1, 2, 3, 4, 5, 6}));
}

// Only KOD 2 has a record in OBRS.DBF; the other five people must still appear.
TEST_F(SqlQueries, LeftJoinWithoutPartner)
{
    run(u"CREATE TABLE \"OBRS.DBF\" (KOD INTEGER, UCH CHARACTER(30))"_qs);
    run(u"INSERT INTO OBRS.DBF (KOD, UCH) VALUES (2, \"институт\")"_qs);
    auto q = open(u"SELECT D.KOD, O.UCH, O.KOD FROM DANN.DBF D LEFT JOIN OBRS.DBF O ON O.KOD = D.KOD ORDER BY D.KOD"_qs);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->recordCount(), 6);
    // The first row is KOD 1, which has no partner: its text reads as empty, and its joined KOD is
    // null and not 0.
    EXPECT_EQ(q->text(u"UCH"_qs), QString());
    EXPECT_TRUE(q->isNull(2));
    q->next();
    EXPECT_EQ(q->text(u"UCH"_qs), u"институт"_qs);
    // O.KOD is the second column of that name and gets a suffix, even when the statement lists the
    // columns itself.
    EXPECT_EQ(q->field(2).name, u"KOD_1"_qs);
}

// There is no post() in the loop: moving on with next() has to write the edited record.
TEST_F(SqlQueries, WalkEditingEveryRecordPostsOnMove)
{
    auto q = open(u"SELECT * FROM DANN.DBF"_qs);
    ASSERT_TRUE(q && q->isLive());
    for (q->first(); !q->eof(); q->next()) {
        ASSERT_TRUE(q->edit());
        ASSERT_TRUE(q->setValue(u"OKLAD"_qs, q->number(u"OKLAD"_qs) + 1));
    }
    // The move past the last record posts too; otherwise the query would still be in edit here and
    // KOD 6 missing from the list below.
    EXPECT_EQ(q->state(), Dataset::State::Browse);
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE OKLAD IN (12001.5, 9001, 15001, 11001, 8001, 20001) ORDER BY KOD"_qs),
              (Kods{1, 2, 3, 4, 5, 6}));
}

// Checks how a table name taken from data is quoted before it is put into a statement.
TEST_F(SqlQueries, TableNamesFromData)
{
    // Blanks around the name are dropped. A name that holds a double quote gives an empty string,
    // as it could end the quoting early, and so does an empty name.
    EXPECT_EQ(SqlDatabase::quotedTable(u" spr_dol.dbf "_qs), u"\"spr_dol.dbf\""_qs);
    EXPECT_EQ(SqlDatabase::quotedTable(u"X.DBF\" WHERE 1=1"_qs), QString());
    EXPECT_EQ(SqlDatabase::quotedTable(QString()), QString());
    // Quoted, the whole text is one table name, so the WHERE inside it is not run and the message
    // names the text in full.
    const QString spliced = u"Select * From "_qs + SqlDatabase::quotedTable(u"DANN.DBF WHERE KOD = 1"_qs);
    EXPECT_FALSE(db.query(spliced));
    EXPECT_TRUE(db.errorText().contains(u"нет таблицы «DANN.DBF WHERE KOD = 1»"_qs)) << db.errorText().toStdString();
}

// A record a result reads again shows what was written since, by any
// handle; a statement sees it too.
TEST_F(SqlQueries, ResultRowsShowWritesMadeAfterTheyWereRead)
{
    auto q = open(u"SELECT * FROM DANN.DBF"_qs);
    ASSERT_TRUE(q);
    const int im = q->fieldIndex(u"IM"_qs);
    QVariantList values;
    // Rows 0 and 1 are read before the writes and row 2 is not, so both a row seen earlier and a
    // new one are tested.
    ASSERT_TRUE(q->rowValues(0, &values));
    ASSERT_TRUE(q->rowValues(1, &values));
    EXPECT_EQ(values.value(im).toString().trimmed(), u"Пётр"_qs);
    // Without an ORDER BY row r is record r + 1, so these records are rows 1 and 2. A new handle
    // is opened for each write.
    for (int recNo : {2, 3}) {
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), u"DANN.DBF"_qs));
        // Starts from a copy of the record's bytes, so that only IM changes.
        QByteArray rec(t.rawRecord(recNo), t.recordLength());
        ASSERT_TRUE(t.setFieldValue(&rec, t.fieldIndex(u"IM"_qs), u"Павел"_qs));
        ASSERT_TRUE(t.writeRecord(recNo, rec)) << t.errorText().toStdString();
    }
    // The row read before, the row after it, and the current row's value.
    ASSERT_TRUE(q->rowValues(1, &values));
    EXPECT_EQ(values.value(im).toString().trimmed(), u"Павел"_qs);
    ASSERT_TRUE(q->rowValues(2, &values));
    EXPECT_EQ(values.value(im).toString().trimmed(), u"Павел"_qs);
    ASSERT_TRUE(q->moveToRow(2));
    EXPECT_EQ(q->text(u"IM"_qs).trimmed(), u"Павел"_qs);
    EXPECT_EQ(kods(u"SELECT * FROM DANN.DBF WHERE IM = \"Павел\" ORDER BY KOD"_qs), (Kods{2, 3}));
}

// Statements over a table of many blocks of records read every record:
// scans, sums, an order other than the file's and a filter over the result.
TEST_F(SqlQueries, StatementsOverManyRecordsReadThemAll)
{
    constexpr int n = 5000;
    // A failed assertion in the helper leaves only the helper; the wrapper ends the test too,
    // before it queries a file that is not complete.
    ASSERT_NO_FATAL_FAILURE(writeMany(n));
    // The condition holds for every record, so nothing may be missing from the totals: 5000
    // records and a sum of 5000 * 5001 / 2 = 12502500.
    auto sums = open(u"SELECT COUNT(*) AS N, SUM(KOD) AS S FROM MANY.DBF WHERE NAME <> \"x\""_qs, {}, false);
    ASSERT_TRUE(sums && sums->first());
    EXPECT_EQ(sums->integer(u"N"_qs), n);
    EXPECT_EQ(sums->integer(u"S"_qs), qint64(n) * (n + 1) / 2);

    auto q = open(u"SELECT * FROM MANY.DBF ORDER BY KOD DESC"_qs, {}, false);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->recordCount(), n);
    qint64 expected = n;
    // Collects the comparison into one flag, so a wrong order gives one failure and not thousands.
    bool inOrder = true;
    for (q->first(); !q->eof(); q->next())
        inOrder = inOrder && q->integer(u"KOD"_qs) == expected--;
    EXPECT_TRUE(inOrder);
    ASSERT_TRUE(q->setFilter(u"NAME = 'Запись 3'"_qs));
    EXPECT_EQ(q->recordCount(), n / 10);
    ASSERT_TRUE(q->first());
    // In descending order the highest KOD whose name ends in 3 comes first: 4993, which is n - 7.
    EXPECT_EQ(q->integer(u"KOD"_qs), n - 7);
}

// A file longer than a scan may keep resident (the pages it leaves behind
// are given back as it goes): scans, a scan of it inside another, a lookup
// join and an order other than the file's still read every record as the
// file holds it, a record written after a scan included.
TEST_F(SqlQueries, StatementsOverAFileLongerThanAScanKeepsReadEveryRecord)
{
    constexpr int n = 36000; // records of 2,041 bytes: 73 MB
    FieldDefs fields{FieldDef("KOD", 'N', 6), FieldDef("GR", 'C', 2)};
    // Eight wide text fields that stay blank; they are there only to make the records long.
    for (int i = 0; i < 8; ++i)
        fields.append(FieldDef(QByteArray("T") + QByteArray::number(i), 'C', 254));
    QString error;
    ASSERT_TRUE(DbfTable::create(dir.path(), u"LONG.DBF"_qs, fields, TableFormat::DBase, &error)) << error.toStdString();
    {
        DbfTable::Operation operation;
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), u"LONG.DBF"_qs, OpenMode::Exclusive));
        // Keeps the test meaningful: 2041 * 36000 = 73476000 bytes, above the limit of 67108864.
        // With shorter or fewer records the file could fall below it and the test would pass
        // without trying anything.
        ASSERT_GT(qint64(t.recordLength()) * n, qint64(64) << 20);
        QByteArray rec = t.blankRecord();
        for (int i = 1; i <= n; ++i) {
            ASSERT_TRUE(t.setFieldValue(&rec, 0, i));
            // GR runs through "0" to "29", so each value belongs to 1200 of the 36000 records.
            ASSERT_TRUE(t.setFieldValue(&rec, 1, QString::number(i % 30)));
            ASSERT_GT(t.appendRecord(rec), 0) << t.errorText().toStdString();
        }
        ASSERT_TRUE(t.close());
        ASSERT_TRUE(operation.finish());
    }
    // One record for each value of GR, so the join neither drops nor repeats a record of LONG.DBF.
    ASSERT_TRUE(DbfTable::create(dir.path(), u"GRP.DBF"_qs, {FieldDef("GR", 'C', 2), FieldDef("NAIM", 'C', 20)}));
    {
        DbfTable g;
        ASSERT_TRUE(g.open(dir.path(), u"GRP.DBF"_qs));
        for (int i = 0; i < 30; ++i) {
            QByteArray rec = g.blankRecord();
            ASSERT_TRUE(g.setFieldValue(&rec, 0, QString::number(i)));
            ASSERT_TRUE(g.setFieldValue(&rec, 1, u"Группа "_qs + QString::number(i)));
            ASSERT_GT(g.appendRecord(rec), 0) << g.errorText().toStdString();
        }
    }
    const qint64 sum = qint64(n) * (n + 1) / 2;
    // The first round reads the file as written, the second after record 1 has changed.
    for (int round = 0; round < 2; ++round) {
        auto sums = open(u"SELECT COUNT(*) AS N, SUM(KOD) AS S FROM LONG.DBF WHERE GR <> \"x\""_qs, {}, false);
        ASSERT_TRUE(sums && sums->first());
        EXPECT_EQ(sums->integer(u"N"_qs), n);
        // In the second round the KOD of record 1 is 100001 instead of 1, so the sum grows by
        // exactly 100000.
        EXPECT_EQ(sums->integer(u"S"_qs), sum + round * 100000);
        auto inner = open(u"SELECT COUNT(*) AS N FROM LONG.DBF A WHERE A.KOD IN "
                          "(SELECT B.KOD FROM LONG.DBF B WHERE B.GR = \"7\")"_qs, {}, false);
        ASSERT_TRUE(inner && inner->first());
        // The inner scan finds the 1200 records with GR "7". KOD values are unique, so the outer
        // scan counts the same number. Record 1 has GR "1", so its change does not touch this
        // count.
        EXPECT_EQ(inner->integer(u"N"_qs), n / 30);
        auto joined = open(u"SELECT G.NAIM, COUNT(*) AS N, SUM(L.KOD) AS S FROM LONG.DBF L, GRP.DBF G "
                           "WHERE G.GR = L.GR GROUP BY G.NAIM"_qs, {}, false);
        ASSERT_TRUE(joined);
        EXPECT_EQ(joined->recordCount(), 30);
        qint64 joinedSum = 0, joinedCount = 0;
        for (joined->first(); !joined->eof(); joined->next()) {
            joinedCount += joined->integer(u"N"_qs);
            joinedSum += joined->integer(u"S"_qs);
        }
        // The groups together must give back the whole file, which shows that no record was lost
        // or joined twice.
        EXPECT_EQ(joinedCount, n);
        EXPECT_EQ(joinedSum, sum + round * 100000);
        auto q = open(u"SELECT KOD FROM LONG.DBF ORDER BY KOD DESC"_qs, {}, false);
        ASSERT_TRUE(q);
        ASSERT_EQ(q->recordCount(), n);
        ASSERT_TRUE(q->first());
        // The changed record has the highest KOD in the second round and moves to the top; 100001
        // still fits the six digits of the field.
        EXPECT_EQ(q->integer(u"KOD"_qs), round == 0 ? n : 100001);
        // There is nothing left to check after the second round, so the write below happens once.
        if (round == 1)
            break;
        // The first record written by another handle after the scans
        // gave its page back: the next statements see it.
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), u"LONG.DBF"_qs));
        QByteArray rec(t.rawRecord(1), t.recordLength());
        ASSERT_TRUE(t.setFieldValue(&rec, 0, 100001));
        ASSERT_TRUE(t.writeRecord(1, rec)) << t.errorText().toStdString();
    }
}

// A table file cut short and grown again by another hand while a result
// over it is open: rows beyond the cut read as no values, not as a crash,
// and once the file holds them again they show what it holds now.
TEST_F(SqlQueries, ResultRowsFollowATableFileCutAndGrownByAnotherHand)
{
    constexpr int n = 5000;
    ASSERT_NO_FATAL_FAILURE(writeMany(n));
    auto q = open(u"SELECT * FROM MANY.DBF"_qs, {}, false);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->recordCount(), n);
    const int kod = q->fieldIndex(u"KOD"_qs), name = q->fieldIndex(u"NAME"_qs);
    QVariantList values;
    // The last row is read while the file is whole, so the check after the cut covers a row that
    // was read before.
    ASSERT_TRUE(q->rowValues(n - 1, &values));
    EXPECT_EQ(values.value(kod).toInt(), n);

    QFile file(dir.path() + u"/MANY.DBF"_qs);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Keeps the bytes of the uncut file, from which it is grown again below.
    const QByteArray whole = file.readAll();
    DbfTable t;
    ASSERT_TRUE(t.open(dir.path(), u"MANY.DBF"_qs));
    // The header and 100 records, so rows 0 to 99 stay and row 100 is the first one lost.
    const qint64 kept = t.headerLength() + qint64(100) * t.recordLength();
    ASSERT_TRUE(file.resize(kept));
    for (int row : {n - 1, 2000, 100}) {
        // rowValues() still succeeds for a row beyond the cut, as the result counts it among its
        // rows; only the values are null.
        ASSERT_TRUE(q->rowValues(row, &values));
        EXPECT_TRUE(values.value(kod).isNull()) << row;
    }
    ASSERT_TRUE(q->rowValues(99, &values));
    EXPECT_EQ(values.value(kod).toInt(), 100);
    // A statement over the cut file reads the records it holds.
    auto count = open(u"SELECT COUNT(*) AS N FROM MANY.DBF"_qs, {}, false);
    ASSERT_TRUE(count && count->first());
    // The cut left the header alone, with its old record count, so the statement has to go by the
    // length of the file.
    EXPECT_EQ(count->integer(u"N"_qs), 100);

    // Grown again, with another name in its last record.
    QByteArray grown = whole;
    QByteArray last(grown.constData() + t.headerLength() + qint64(n - 1) * t.recordLength(), t.recordLength());
    ASSERT_TRUE(t.setFieldValue(&last, t.fieldIndex(u"NAME"_qs), u"Новая"_qs));
    // The replacement has the length of one record, so the rest of the file keeps its place.
    grown.replace(t.headerLength() + qint64(n - 1) * t.recordLength(), t.recordLength(), last);
    ASSERT_TRUE(file.seek(kept));
    ASSERT_EQ(file.write(grown.mid(kept)), grown.size() - kept);
    // QFile buffers what it writes; without the flush the result could read the file before the
    // bytes are in it.
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(q->rowValues(n - 1, &values));
    EXPECT_EQ(values.value(kod).toInt(), n);
    EXPECT_EQ(values.value(name).toString().trimmed(), u"Новая"_qs);
    // Row 2000 read as null a moment ago and has its value again, so the nulls were not kept.
    ASSERT_TRUE(q->rowValues(2000, &values));
    EXPECT_EQ(values.value(kod).toInt(), 2001);
}

// Statements in turn over one table file read it as it is at each: the
// mapping of the file one statement made, and another keeps, must not show
// what the file held before. Between statements another hand appends,
// writes a record in place, puts another file in its place under its name,
// cuts it short and grows it back to its length with other bytes; two
// results open at once over it follow it too.
TEST_F(SqlQueries, StatementsInTurnReadTheFileAsItIsNow)
{
    constexpr int n = 3000;
    ASSERT_NO_FATAL_FAILURE(writeMany(n));
    const QString path = dir.path() + u"/MANY.DBF"_qs;
    // Every row of the statement against every record of the file read afresh.
    const auto same = [&](const char *step) {
        // The reference is read through a new handle and without the SQL engine.
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), u"MANY.DBF"_qs)) << step;
        QList<QVariantList> fresh;
        QVariantList values;
        for (int r = 0; r < t.recordCount(); ++r) {
            ASSERT_TRUE(t.rowValues(r, &values));
            fresh << values;
        }
        auto q = open(u"SELECT * FROM MANY.DBF"_qs, {}, false);
        ASSERT_TRUE(q) << step;
        ASSERT_EQ(q->recordCount(), fresh.size()) << step;
        for (int r = 0; r < q->recordCount(); ++r) {
            ASSERT_TRUE(q->rowValues(r, &values));
            ASSERT_EQ(values, fresh[r]) << step << " row " << r;
        }
        // Totals over the tail of the file, where the steps below make their changes: at first ten
        // records, and eleven after the append.
        auto sums = open(u"SELECT COUNT(*) AS N, MAX(NAME) AS M FROM MANY.DBF WHERE KOD > 2990"_qs, {}, false);
        ASSERT_TRUE(sums && sums->first()) << step;
        int expected = 0;
        QString last;
        for (const QVariantList &v : fresh)
            if (v[0].toInt() > 2990) {
                ++expected;
                // The expected count and highest name are worked out from the fresh records, so
                // the check needs no numbers of its own for each step. The name starts empty, and
                // a name that is not empty replaces it.
                last = qMax(last, v[1].toString().trimmed());
            }
        EXPECT_EQ(sums->integer(u"N"_qs), expected) << step;
        EXPECT_EQ(sums->text(u"M"_qs).trimmed(), last) << step;
    };
    // Writes one record in place; the file keeps its length, so a stale reading cannot be noticed
    // by size.
    const auto rename = [&](int recNo, const QString &name) {
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), u"MANY.DBF"_qs));
        QByteArray rec(t.rawRecord(recNo), t.recordLength());
        ASSERT_TRUE(t.setFieldValue(&rec, 1, name));
        ASSERT_TRUE(t.writeRecord(recNo, rec)) << t.errorText().toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(same("written"));

    {
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), u"MANY.DBF"_qs));
        QByteArray rec = t.blankRecord();
        ASSERT_TRUE(t.setFieldValue(&rec, 0, n + 1));
        // This name sorts before "Запись", so the append changes the count but not the highest
        // name.
        ASSERT_TRUE(t.setFieldValue(&rec, 1, u"Добавлена"_qs));
        ASSERT_GT(t.appendRecord(rec), 0) << t.errorText().toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(same("appended"));

    // "Яков" sorts after the other names in the tail, so the highest name changes from "Запись 9"
    // with the count unchanged.
    ASSERT_NO_FATAL_FAILURE(rename(2995, u"Яков"_qs));
    ASSERT_NO_FATAL_FAILURE(same("written in place"));

    // Another file of the same length put in its place.
    const QString other = dir.path() + u"/OTHER.TMP"_qs;
    ASSERT_TRUE(QFile::copy(path, other));
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray all = f.readAll();
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), u"MANY.DBF"_qs));
        // The place of NAME in record 3000: the header, 2999 whole records, then the offset of the
        // field.
        const qint64 at = t.headerLength() + qint64(2999) * t.recordLength() + t.fieldOffset(1);
        // Four bytes replace four, so the new file is as long as the old one. Count and highest
        // name stay the same too, and only the comparison row by row sees the change.
        all.replace(at, 4, "Iury");
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(all), all.size());
    }
    // The global function is named with :: because the lambda above hides it. It puts the new file
    // over an existing name, which QFile::rename() refuses to do. The path then leads to another
    // file, while a mapping made earlier still belongs to the former one.
    ASSERT_EQ(::rename(other.toLocal8Bit().constData(), path.toLocal8Bit().constData()), 0);
    ASSERT_NO_FATAL_FAILURE(same("replaced"));

    // Cut short and grown back to its length with other bytes.
    {
        // The block closes the file at its end, so the bytes are written before the next check
        // reads them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray all = f.readAll();
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), u"MANY.DBF"_qs));
        const qint64 kept = t.headerLength() + qint64(100) * t.recordLength();
        ASSERT_TRUE(f.resize(kept));
        const qint64 at = t.headerLength() + qint64(2996) * t.recordLength() + t.fieldOffset(1);
        all.replace(at, 4, "Zeta");
        // Only the part after the cut is written, with record 2997 renamed in it. The length ends
        // up as before.
        ASSERT_TRUE(f.seek(kept));
        ASSERT_EQ(f.write(all.mid(kept)), all.size() - kept);
    }
    ASSERT_NO_FATAL_FAILURE(same("cut and grown back"));

    // Two results at once; the file cut short under both, then mended.
    auto a = open(u"SELECT * FROM MANY.DBF WHERE KOD > 2990"_qs, {}, false);
    auto b = open(u"SELECT * FROM MANY.DBF WHERE KOD > 2990 ORDER BY KOD DESC"_qs, {}, false);
    ASSERT_TRUE(a && b);
    // The tail is now KOD 2991 to 3001: row i of a is KOD 2991 + i, and b runs the other way from
    // 3001.
    ASSERT_EQ(a->recordCount(), 11);
    ASSERT_EQ(b->recordCount(), 11);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray all = f.readAll();
    DbfTable t;
    ASSERT_TRUE(t.open(dir.path(), u"MANY.DBF"_qs));
    // Keeps 2995 records. Row 10 of a and row 0 of b are both KOD 3001 and are lost, while row 4
    // of a is the last record kept.
    ASSERT_TRUE(f.resize(t.headerLength() + qint64(2995) * t.recordLength()));
    QVariantList values;
    ASSERT_TRUE(a->rowValues(10, &values));
    EXPECT_TRUE(values.value(0).isNull());
    ASSERT_TRUE(b->rowValues(0, &values));
    EXPECT_TRUE(values.value(0).isNull());
    ASSERT_TRUE(a->rowValues(4, &values));
    EXPECT_EQ(values.value(0).toInt(), 2995);
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(all), all.size());
    ASSERT_TRUE(f.flush());
    ASSERT_TRUE(b->rowValues(0, &values));
    EXPECT_EQ(values.value(0).toInt(), n + 1);
    ASSERT_TRUE(a->rowValues(9, &values));
    // Row 9 of a is KOD 3000, with the name it got when the file was replaced.
    EXPECT_TRUE(values.value(1).toString().startsWith(u"Iury"_qs));
    ASSERT_NO_FATAL_FAILURE(same("mended"));
}

// A file cut short by another hand at a page's start, inside a record: the
// record whose first bytes the file still holds but not its last reads as
// no values, like those beyond it, while the record before it reads whole.
// (Records of 47 bytes: one lies across each page boundary.)
TEST_F(SqlQueries, ARecordAcrossTheCutOfAFileReadsAsNoValues)
{
    constexpr int n = 2000;
    ASSERT_NO_FATAL_FAILURE(writeMany(n));
    auto q = open(u"SELECT * FROM MANY.DBF"_qs, {}, false);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->recordCount(), n);
    QVariantList values;
    // Reads rows spread over the whole file first, so parts of it have been read before the cut.
    for (int row = 0; row < n; row += 97)
        ASSERT_TRUE(q->rowValues(row, &values));
    DbfTable t;
    ASSERT_TRUE(t.open(dir.path(), u"MANY.DBF"_qs));
    // Asked of the system and not written as a constant, since page sizes differ between machines.
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    const qint64 cut = 4 * page;
    // Whole division gives the row, counted from 0, in which the byte at the cut lies.
    const qint64 across = (cut - t.headerLength()) / t.recordLength(); // its row
    ASSERT_GT(t.headerLength() + (across + 1) * t.recordLength(), cut);
    QFile file(dir.path() + u"/MANY.DBF"_qs);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(cut));
    for (int row : {int(across), int(across) + 1, n - 1}) {
        // The call succeeds and the fields are null throughout: a record held only in part must
        // not show the fields that are still there.
        ASSERT_TRUE(q->rowValues(row, &values));
        for (const QVariant &v : values)
            EXPECT_TRUE(v.isNull()) << row;
    }
    ASSERT_TRUE(q->rowValues(int(across) - 1, &values));
    // Rows count from 0 and KOD from 1, so row across - 1 holds KOD across.
    EXPECT_EQ(values.value(0).toInt(), across);
    EXPECT_EQ(values.value(1).toString().trimmed(), u"Запись "_qs + QString::number(across % 10));
}

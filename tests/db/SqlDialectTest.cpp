// The dialect translator: what reaches SQLite and what is bound.
#include "platform/db/sql/SqlDialect.h"
#include "platform/db/sql/SqlFunctions.h"
#include "platform/db/sql/SqlValues.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace LocalSql;

namespace {

// For statements that must translate. It uses EXPECT because ASSERT cannot be used in a function
// that returns a value, so after a failure the caller still gets t as it was left.
Translation tr(const QString &statement)
{
    Translation t;
    QString error;
    EXPECT_TRUE(translate(statement, &t, &error)) << statement.toStdString() << ": "
                                                  << error.toStdString();
    return t;
}

// Puts T0, T1 and so on in place of the tables, numbered in the order the translation lists them,
// so the expected SQL does not depend on real file names.
QString sqlOf(const QString &statement)
{
    const Translation t = tr(statement);
    QStringList names;
    for (int i = 0; i < t.tables.size(); ++i)
        names << u"T"_qs + QString::number(i);
    return t.sqlWithTables(names);
}

// The counterpart of tr() for statements that must be refused; returns the message.
QString errorOf(const QString &statement)
{
    Translation t;
    QString error;
    EXPECT_FALSE(translate(statement, &t, &error)) << statement.toStdString();
    return error;
}

} // namespace

TEST(SqlDialect, TablesInEveryPositionAndSpelling)
{
    // In the expected SQL a table gets its own alias if the statement has one, and otherwise its
    // file name without folder and extension: C:\DATA\KOM.DBF becomes "T0" AS "KOM". INSERT gets
    // no alias. Tokens come out separated by single blanks, and keywords keep the case they were
    // written in.
    struct Case { const char *statement; QStringList tables; const char *sql; };
    const Case cases[] = {
        {"SELECT * FROM PRAZ.DBF", {u"PRAZ.DBF"_qs}, "SELECT * FROM \"T0\" AS \"PRAZ\""},
        {"Select * From \"Doclistk.DBF\"", {u"Doclistk.DBF"_qs},
         "Select * From \"T0\" AS \"Doclistk\""},
        {"SELECT D.KOD FROM DANN.DBF D, OBRS.DBF O WHERE O.KOD = D.KOD",
         {u"DANN.DBF"_qs, u"OBRS.DBF"_qs},
         "SELECT D . KOD FROM \"T0\" AS \"D\" , \"T1\" AS \"O\" WHERE O . KOD = D . KOD"},
        {"SELECT * FROM C:\\DATA\\KOM.DBF WHERE KOD = 1", {u"C:\\DATA\\KOM.DBF"_qs},
         "SELECT * FROM \"T0\" AS \"KOM\" WHERE KOD = 1"},
        {"select * from dann.dbf as d join nazn.dbf n on d.kod = n.kod",
         {u"dann.dbf"_qs, u"nazn.dbf"_qs},
         "select * from \"T0\" AS \"d\" join \"T1\" AS \"n\" on d . kod = n . kod"},
        {"INSERT INTO KOD_IND.DBF (kod) VALUES (0)", {u"KOD_IND.DBF"_qs},
         "INSERT INTO \"T0\" ( kod ) VALUES ( 0 )"},
        {"UPDATE DANN.DBF SET METKA = 1 WHERE KOD = 2", {u"DANN.DBF"_qs},
         "UPDATE \"T0\" AS \"DANN\" SET METKA = 1 WHERE KOD = 2"},
        {"DELETE FROM \"TEL_KN.DBF\" WHERE FIO = 1", {u"TEL_KN.DBF"_qs},
         "DELETE FROM \"T0\" AS \"TEL_KN\" WHERE FIO = 1"},
        {"SELECT * FROM A.DBF WHERE KOD IN (SELECT KOD FROM B.DBF)", {u"A.DBF"_qs, u"B.DBF"_qs},
         "SELECT * FROM \"T0\" AS \"A\" WHERE KOD IN ( SELECT KOD FROM \"T1\" AS \"B\" )"},
    };
    for (const Case &c : cases) {
        const QString s = QString::fromUtf8(c.statement);
        const Translation t = tr(s);
        QStringList written;
        for (const TableReference &r : t.tables)
            written << r.written;
        // The references keep the statement's spelling, folder and case included, but without the
        // quotes.
        EXPECT_EQ(written, c.tables) << c.statement;
        EXPECT_EQ(sqlOf(s), QString::fromUtf8(c.sql)) << c.statement;
    }
}

TEST(SqlDialect, QuotedTextsStayOneValue)
{
    // Double quotes mark a value here, although after FROM they enclose a table name. Literals are
    // listed with their quoting undone, and the SQL writes each one again in single quotes.
    const Translation t = tr(u"INSERT INTO TAB.DBF (namel, names, tip) VALUES (\"Рабочие дни\", \"ФР\", 'R')"_qs);
    EXPECT_EQ(t.literals, (QStringList{u"Рабочие дни"_qs, u"ФР"_qs, u"R"_qs}));
    EXPECT_TRUE(t.sql.contains(u"( 'Рабочие дни' , 'ФР' , 'R' )"_qs)) << t.sql.toStdString();

    // Quote characters, ";" and SQL words inside a value stay inside it.
    const Translation evil = tr(u"SELECT * FROM T.DBF WHERE FAM = \"a'; DROP TABLE x; --\" OR IM = 'O''Brien \"x\"'"_qs);
    // The apostrophe in the first value ends up doubled in the SQL, and the doubled one in
    // 'O''Brien' is a single character in the list. The semicolon neither ends the statement nor
    // starts another.
    EXPECT_EQ(evil.literals, (QStringList{u"a'; DROP TABLE x; --"_qs, u"O'Brien \"x\""_qs}));
    EXPECT_TRUE(evil.sql.endsWith(u"WHERE FAM = 'a''; DROP TABLE x; --' OR IM = 'O''Brien \"x\"'"_qs))
        << evil.sql.toStdString();
    // A doubled quote inside a double-quoted literal is one quote.
    EXPECT_EQ(tr(u"SELECT * FROM T WHERE A = \"x\"\"y\""_qs).literals, QStringList{u"x\"y"_qs});
}

TEST(SqlDialect, ParametersAreNamedOnceInAnyCase)
{
    // Names are folded to upper case and numbered at first appearance: :kod becomes p1, :Gr
    // becomes p2, and :KOD is p1 again. One bound value therefore serves both places.
    const Translation t = tr(u"SELECT * FROM DANN.DBF WHERE B_KOD = :kod AND (BB_K = :Gr OR B_KOD = :KOD)"_qs);
    EXPECT_EQ(t.parameters, (QStringList{u"KOD"_qs, u"GR"_qs}));
    EXPECT_TRUE(t.sql.contains(u"B_KOD = :p1 AND ( BB_K = :p2 OR B_KOD = :p1 )"_qs)) << t.sql.toStdString();
}

TEST(SqlDialect, SelectShape)
{
    // Sorting alone does not make a statement grouped. An aggregate does, even without GROUP BY,
    // and a subquery in WHERE is enough to set compound.
    EXPECT_FALSE(tr(u"SELECT * FROM A WHERE X = 1 ORDER BY FAM, KOD DESC"_qs).grouped);
    EXPECT_TRUE(tr(u"SELECT DISTINCT B_KOD FROM A"_qs).distinct);
    EXPECT_TRUE(tr(u"SELECT B_KOD, COUNT(*) FROM A GROUP BY B_KOD"_qs).grouped);
    EXPECT_TRUE(tr(u"SELECT MAX(KOD) FROM A"_qs).grouped);
    EXPECT_TRUE(tr(u"SELECT * FROM A WHERE KOD IN (SELECT KOD FROM B)"_qs).compound);
    EXPECT_TRUE(tr(u"SELECT FAM FROM A ORDER BY 1"_qs).orderByPosition);
    const Translation t = tr(u"SELECT FAM, IM FROM A WHERE KOD = 1"_qs);
    // selectListEnd is an offset into the translated SQL, not into the statement. Here it is 15,
    // just after IM and before the blank that precedes FROM.
    EXPECT_EQ(t.sql.left(t.selectListEnd), u"SELECT FAM , IM"_qs);
}

TEST(SqlDialect, StatementErrors)
{
    struct Case { const char *statement; const char *message; };
    // Messages are compared in full, since they are shown to the user. Field names appear in them
    // in upper case, which is also why A and a clash as duplicates. VERYLONGNAME has 12
    // characters, more than the 10 a DBF field name can hold.
    const Case cases[] = {
        {"SELECT * FROM A WHERE FAM = \"open", "не закрыта кавычка"},
        {"SELECT * FROM A; DELETE FROM A", "после «;» не может идти другой оператор"},
        {"SELECT * FROM A WHERE (KOD = 1", "не закрыта скобка"},
        {"SELECT * FROM A WHERE KOD = 1)", "лишняя закрывающая скобка"},
        {"SELECT * FROM", "не указано имя таблицы"},
        {"DROP TABLE A", "неизвестный оператор «DROP»"},
        {"SELECT * FROM A WHERE KOD = ?", "недопустимый символ «?»"},
        {"SELECT * FROM A WHERE KOD = :", "после «:» нет имени параметра"},
        {"CREATE TABLE \"X.DBF\" (A CHARACTER(0))", "неверный размер поля «A»"},
        {"CREATE TABLE \"X.DBF\" (A CHARACTER(2), a INTEGER)", "повторяется имя поля «A»"},
        {"CREATE TABLE \"X.DBF\" (A BLOBBY)", "неизвестный тип поля «A»: BLOBBY"},
        {"CREATE TABLE \"X.DBF\" (VERYLONGNAME INTEGER)", "недопустимое имя поля «VERYLONGNAME»"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(QString::fromUtf8(c.statement)), QString::fromUtf8(c.message)) << c.statement;
    // A closing ";" is allowed.
    tr(u"SELECT * FROM A;"_qs);
}

TEST(SqlDialect, CreateTableTypes)
{
    const Translation t = tr(u"CREATE TABLE \"DANN_SK.DBF\" (file_n CHARACTER(10), kod INTEGER, "
                             "DOL1 FLOAT(12,2), gr DATE, ok BOOLEAN, s SMALLINT, n NUMERIC(8,3))"_qs);
    EXPECT_EQ(t.kind, StatementKind::CreateTable);
    EXPECT_EQ(t.createTable, u"DANN_SK.DBF"_qs);
    ASSERT_EQ(t.createColumns.size(), 7);
    // The column types that take no size get fixed widths: 11 is enough for -2147483648 and 6 for
    // -32768, sign included. Names given in lower case come out in upper case.
    const struct { const char *name; char type; int width, decimals; } want[] = {
        {"FILE_N", 'C', 10, 0}, {"KOD", 'N', 11, 0}, {"DOL1", 'F', 12, 2}, {"GR", 'D', 8, 0},
        {"OK", 'L', 1, 0},      {"S", 'N', 6, 0},    {"N", 'N', 8, 3}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(t.createColumns[i].name, QString::fromLatin1(want[i].name));
        EXPECT_EQ(t.createColumns[i].type, QChar::fromLatin1(want[i].type));
        EXPECT_EQ(t.createColumns[i].width, want[i].width);
        EXPECT_EQ(t.createColumns[i].decimals, want[i].decimals);
    }
}

TEST(SqlValues, DateTextAndCenturyWindow)
{
    EXPECT_EQ(parseDateText(u"01.03.2024"), QDate(2024, 3, 1));
    EXPECT_EQ(parseDateText(u"1.1.2000"), QDate(2000, 1, 1));
    EXPECT_EQ(parseDateText(u"2024-03-01"), QDate(2024, 3, 1));
    // This line and the next pin the two sides of the window: a two-digit year up to 49 falls in
    // the 2000s, and from 50 on in the 1900s.
    EXPECT_EQ(parseDateText(u"31.12.49"), QDate(2049, 12, 31));
    EXPECT_EQ(parseDateText(u"01.01.50"), QDate(1950, 1, 1));
    EXPECT_EQ(parseDateText(u"15.06.99"), QDate(1999, 6, 15));
    EXPECT_EQ(parseDateText(u" 05.02.24 "), QDate(2024, 2, 5));
    // Covers an empty text, a day the month does not have, a missing part, a three-digit year,
    // mixed separators and a trailing character. Each must give no value instead of a nearby date.
    for (const char *bad : {"", "31.02.2024", "1.2", "01.03.202", "01-03.2024", "abc", "01.03.2024x"})
        EXPECT_FALSE(parseDateText(QString::fromLatin1(bad)).has_value()) << bad;
    // The year is padded to four digits; without that, dates before 1000 would not sort as text.
    EXPECT_EQ(isoDate(QDate(987, 6, 5)), QByteArray("0987-06-05"));
}

TEST(SqlFunctions, TextAndDateCollations)
{
    const auto text = [](const QString &a, const QString &b) {
        const QByteArray x = a.toUtf8(), y = b.toUtf8();
        return compareText(x.constData(), int(x.size()), y.constData(), int(y.size()));
    };
    // Trailing blanks do not count, as befits fields padded to a fixed width.
    EXPECT_EQ(text(u"Иванов   "_qs, u"Иванов"_qs), 0);
    EXPECT_LT(text(u"Иванов"_qs, u"иванов"_qs), 0); // case counts
    // Together with the next line this places Ё between Е and Ж. By code point it would come
    // before А, since Ё is U+0401 and А is U+0410.
    EXPECT_LT(text(u"Ер"_qs, u"Ёж"_qs), 0);
    EXPECT_LT(text(u"Ёж"_qs, u"Жук"_qs), 0);
    EXPECT_LT(text(u"Ab"_qs, u"Abc"_qs), 0);
    EXPECT_GT(text(u"Я"_qs, u"А"_qs), 0);

    const auto date = [](const char *a, const char *b) {
        return compareDateText(a, int(strlen(a)), b, int(strlen(b)));
    };
    // The two spellings of a day compare by the date they mean, not by their characters.
    EXPECT_EQ(date("2024-03-01", "01.03.2024"), 0);
    EXPECT_LT(date("2024-02-29", "01.03.2024"), 0);
    EXPECT_GT(date("01.03.24", "2023-12-31"), 0);
    // A text that is not a date sorts after one that is.
    EXPECT_LT(date("2024-03-01", "not a date"), 0);
}

// The sort key of a text orders as VTEXT compares: every character of the
// first planes one by one, then random texts of letters that compare close
// (cases, Е and Ё, blanks, NUL, the ends of the key's ranges).
TEST(SqlFunctions, TextSortKeyOrdersAsTheCollation)
{
    const auto key = [](const QByteArray &u) {
        QByteArray k;
        appendTextSortKey(u.constData(), int(u.size()), &k);
        return k;
    };
    // The comparisons promise a sign and not a particular number, so both results are reduced to
    // -1, 0 or 1.
    const auto sign = [](int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
    const auto check = [&](const QByteArray &a, const QByteArray &b) {
        const QByteArray ka = key(a), kb = key(b);
        // Keys compare byte by byte, and when one is the beginning of the other the shorter comes
        // first. This is how SQLite orders blobs.
        const int common = std::memcmp(ka.constData(), kb.constData(), size_t(qMin(ka.size(), kb.size())));
        const int byKey = sign(common != 0 ? common : int(ka.size() - kb.size()));
        ASSERT_EQ(byKey, sign(compareText(a.constData(), int(a.size()), b.constData(), int(b.size()))))
            << a.toHex().toStdString() << " " << b.toHex().toStdString();
    };
    std::vector<QByteArray> chars;
    // Runs through the first three planes without the surrogates, which have no UTF-8 form of
    // their own: 196608 less 2048 leaves 194560 characters.
    for (char32_t cp = 0; cp < 0x30000; ++cp)
        if (cp < 0xD800 || cp > 0xDFFF)
            chars.push_back(QString::fromUcs4(&cp, 1).toUtf8());
    std::sort(chars.begin(), chars.end(), [](const QByteArray &a, const QByteArray &b) {
        return compareText(a.constData(), int(a.size()), b.constData(), int(b.size())) < 0;
    });
    // Comparing neighbours in sorted order is enough. Both orders are transitive, so if they agree
    // on every adjacent pair they agree on all of them, without trying some 19 billion
    // combinations.
    for (size_t i = 1; i < chars.size(); ++i)
        check(chars[i - 1], chars[i]);
    const QString alphabet = u"aAzZ09 ЕеЁёЖжДдЯяѐЀѠђЂ\u007F\u0080\u00FF\u0100\u03FF\u0400\u045F\u0460\uFFFF"_qs;
    // The fixed seed gives the same sequence on every run, so a failing pair can be met again.
    QRandomGenerator rng(5);
    const auto text = [&] {
        QString s;
        // Takes 0 to 5 characters, so empty texts occur too. Short texts from a small alphabet
        // often share a beginning or differ by a trailing blank.
        for (int n = int(rng.bounded(6)); n > 0; --n)
            s += alphabet[rng.bounded(int(alphabet.size()))];
        if (rng.bounded(4) == 0)
            s.insert(rng.bounded(int(s.size()) + 1), QChar(0));
        return s.toUtf8();
    };
    for (int i = 0; i < 20000; ++i)
        check(text(), text());
    // Texts that compare equal must have identical keys, not merely close ones.
    EXPECT_EQ(key("Иванов   "), key("Иванов"));
}

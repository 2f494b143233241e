// What the local SQL hands SQLite from a table file, against SQLite's own
// table holding the same rows as the table's general reader gives them
// (with the same declarations and collations): every kind of field,
// blanks, bad bytes, dates, code pages, deleted records, and tables other
// programs wrote. Each statement runs on both and must read back the same.
#include "platform/db/DbfTable.h"
#include "platform/db/sql/DbfModule.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/db/sql/SqlFunctions.h"
#include "platform/db/sql/SqlValues.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <tuple>
#include <sqlite3.h>

namespace {

const char *declared(const FieldDef &f)
{
    switch (f.kind()) {
    case FieldKind::Text:
    case FieldKind::Memo: return "TEXT COLLATE VTEXT";
    case FieldKind::Date: return "DATE COLLATE VDATE";
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Logical: return "INTEGER";
    case FieldKind::Float: return f.decimals == 0 && f.type == 'N' ? "NUMERIC" : "REAL";
    }
    return "";
}

struct Native
{
    sqlite3 *db = nullptr;
    Native()
    {
        sqlite3_open(":memory:", &db);
        LocalSql::registerFunctions(db);
    }
    ~Native() { sqlite3_close(db); }

    // The visible rows of a table as its general reader gives them: a text
    // without trailing blanks (never NULL), a date as ISO text.
    bool copy(DbfTable &t, const QString &name, const QStringList &fields)
    {
        QByteArray create = "CREATE TABLE \"" + name.toUtf8() + "\"(";
        QByteArray insert = "INSERT INTO \"" + name.toUtf8() + "\" VALUES(";
        QList<int> index;
        for (const QString &f : fields) {
            const int i = t.fieldIndex(f);
            index << i;
            create += (index.size() > 1 ? ", \"" : "\"") + f.toUtf8() + "\" " + declared(t.field(i));
            insert += index.size() > 1 ? ",?" : "?";
        }
        create += ")";
        insert += ")";
        if (sqlite3_exec(db, create.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        sqlite3_stmt *ins = nullptr;
        if (sqlite3_prepare_v2(db, insert.constData(), -1, &ins, nullptr) != SQLITE_OK)
            return false;
        QVariantList values;
        for (int r = 0; r < t.recordCount(); ++r) {
            t.rowValues(r, &values);
            for (int k = 0; k < index.size(); ++k) {
                const QVariant &v = values[index[k]];
                const FieldKind kind = t.field(index[k]).kind();
                // Nullable, datetime and binary fields: as the table reads them.
                const bool special = t.fieldCanBeNull(index[k]) || std::strchr("TGPWQB", t.field(index[k]).type);
                if (special && v.isNull()) {
                    sqlite3_bind_null(ins, k + 1);
                } else if (special && v.typeId() == QMetaType::QByteArray) {
                    const QByteArray b = v.toByteArray();
                    sqlite3_bind_blob(ins, k + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                } else if (special && v.typeId() == QMetaType::QDateTime) {
                    const QByteArray u = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
                    sqlite3_bind_text(ins, k + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                } else if (special && v.typeId() == QMetaType::Bool) {
                    sqlite3_bind_int(ins, k + 1, v.toBool() ? 1 : 0);
                } else if (special && (kind == FieldKind::Text || kind == FieldKind::Memo)) {
                    const QByteArray u = v.toString().toUtf8();
                    sqlite3_bind_text(ins, k + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                } else if (kind == FieldKind::Text || kind == FieldKind::Memo) {
                    QByteArray u = v.toString().toUtf8();
                    while (u.endsWith(' '))
                        u.chop(1);
                    sqlite3_bind_text(ins, k + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                } else if (v.isNull()) {
                    sqlite3_bind_null(ins, k + 1);
                } else if (v.typeId() == QMetaType::QDate) {
                    const QByteArray iso = LocalSql::isoDate(v.toDate());
                    sqlite3_bind_text(ins, k + 1, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
                } else if (v.typeId() == QMetaType::Double) {
                    sqlite3_bind_double(ins, k + 1, v.toDouble());
                } else if (v.typeId() == QMetaType::QString) {
                    const QByteArray u = v.toString().toUtf8();
                    sqlite3_bind_text(ins, k + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_int64(ins, k + 1, v.toLongLong());
                }
            }
            if (sqlite3_step(ins) != SQLITE_DONE)
                return false;
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        return true;
    }

    QStringList rows(const QString &sql, QString *error)
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        const QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v2(db, u.constData(), -1, &st, nullptr) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            out << row.join(u" | "_qs);
        }
        sqlite3_finalize(st);
        return out;
    }
};

QStringList localRows(SqlDatabase &db, const QString &sql, QString *error, const QVariantMap &params = {})
{
    QStringList out;
    auto q = db.query(sql, params, false);
    if (!q) {
        *error = db.errorText();
        return out;
    }
    QVariantList values;
    for (int r = 0; r < q->recordCount(); ++r) {
        q->rowValues(r, &values);
        QStringList row;
        for (const QVariant &v : values)
            row << v.toString();
        out << row.join(u" | "_qs);
    }
    return out;
}

// Statements over one table {T}: every value with its SQLite type, then
// the groups, order, extremes, blanks and self-join of each field.
QStringList statements(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &f : fields)
        quoted << u"quote("_qs + f + u") || ':' || typeof("_qs + f + u")"_qs;
    QStringList out{u"SELECT "_qs + quoted.join(u", "_qs) + u" FROM {T}"_qs};
    for (const QString &f : fields) {
        out << u"SELECT quote(%1), COUNT(*) FROM {T} GROUP BY %1 ORDER BY %1"_qs.arg(f);
        out << u"SELECT quote(MIN(%1)), quote(MAX(%1)), COUNT(%1), quote(SUM(LENGTH(%1))) FROM {T}"_qs.arg(f);
        out << u"SELECT COUNT(*) FROM {T} WHERE %1 IS NULL"_qs.arg(f);
        // A join on the field: answered from a lookup of it.
        out << u"SELECT COUNT(*), quote(MIN(A.%1)), quote(MAX(B.%1)) FROM {T} A, {T} B WHERE B.%1 = A.%1"_qs.arg(f);
        // Groups read in the order of the grouped field (no sorting of the
        // rows by SQLite): alone, descending, by two fields, and joined.
        out << u"SELECT quote(%1), COUNT(*) FROM {T} GROUP BY %1 ORDER BY %1 DESC"_qs.arg(f);
        out << u"SELECT quote(%1), quote(%2), COUNT(*) FROM {T} GROUP BY %1, %2"_qs.arg(f, fields.first());
        out << u"SELECT quote(A.%1), COUNT(*), quote(MIN(B.%2)), quote(MAX(B.%2)) FROM {T} A, {T} B "
               "WHERE B.%2 = A.%2 GROUP BY A.%1"_qs.arg(f, fields.last());
    }
    return out;
}

// Conditions of each field against constants of every kind, the ones the
// module tests on the records' bytes among them.
QStringList conditionStatements(const QStringList &fields)
{
    const QStringList constants = {u"'Иванов'"_qs, u"''"_qs, u"'5'"_qs, u"5"_qs, u"12000.5"_qs, u"'1980-03-15'"_qs};
    QStringList out;
    for (const QString &f : fields)
        for (const QString &c : constants)
            for (const char *op : {"=", "<", ">="})
                out << u"SELECT quote(%1) FROM {T} WHERE %1 %2 %3 AND %1 IS NOT NULL ORDER BY 1"_qs.arg(
                    f, QString::fromLatin1(op), c);
    // The same over the blanks too, which pass no comparison: the records
    // that pass, counted, with nothing but the condition to drop them.
    for (const QString &f : fields)
        for (const QString &c : constants)
            for (const char *op : {"=", "<", "<=", ">", ">="})
                out << u"SELECT COUNT(*) FROM {T} WHERE %1 %2 %3"_qs.arg(f, QString::fromLatin1(op), c);
    // Beside a lookup of a join.
    for (const QString &f : fields)
        for (const QString &c : {u"5"_qs, u"'5'"_qs, u"'1980-03-15'"_qs})
            out << u"SELECT quote(A.%1), COUNT(*) FROM {T} A, {T} B WHERE B.%1 = A.%1 AND B.%1 >= %2 "
                   "AND A.%1 <> %2 GROUP BY 1 ORDER BY 1"_qs.arg(f, c);
    return out;
}

// The fields of a table that SQL names as they stand.
QStringList plainFields(const QString &folder, const QString &file)
{
    DbfTable t;
    QStringList fields;
    if (!t.open(folder, file))
        return fields;
    static const QRegularExpression plain(u"^[A-Z_][A-Z0-9_]*$"_qs);
    for (int i = 0; i < t.fieldCount(); ++i) {
        const QString name = t.field(i).name;
        const QByteArray u = name.toUtf8();
        if (plain.match(name).hasMatch() && !sqlite3_keyword_check(u.constData(), int(u.size())))
            fields << name;
    }
    return fields;
}

// Runs the statements on the local table and on its native copy.
void compare(const QString &folder, const QString &file, const QStringList &more = {})
{
    SCOPED_TRACE(file.toStdString());
    const QStringList fields = plainFields(folder, file);
    ASSERT_FALSE(fields.isEmpty());
    DbfTable t;
    ASSERT_TRUE(t.open(folder, file)) << t.errorText().toStdString();
    Native native;
    ASSERT_TRUE(native.copy(t, u"N"_qs, fields)) << sqlite3_errmsg(native.db);
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    SqlDatabase db(folder);
    for (const QString &s : statements(fields) + conditionStatements(fields) + more) {
        QString localError, nativeError, generalError;
        const QString sql = QString(s).replace(u"{T}"_qs, u'"' + file + u'"');
        const QStringList local = localRows(db, sql, &localError);
        // The same with SQLite testing every condition itself.
        LocalSql::setTermsTestedHere(false);
        const QStringList general = localRows(db, sql, &generalError);
        LocalSql::setTermsTestedHere(true);
        EXPECT_EQ(local, general) << s.toStdString();
        const QStringList expected = native.rows(QString(s).replace(u"{T}"_qs, u"N"_qs), &nativeError);
        ASSERT_TRUE(localError.isEmpty()) << s.toStdString() << ": " << localError.toStdString();
        ASSERT_TRUE(nativeError.isEmpty()) << s.toStdString() << ": " << nativeError.toStdString();
        EXPECT_EQ(local, expected) << s.toStdString();
    }
}

// Grouped statements of a table {A} joined with {B}: a group's bare
// columns, aggregates of every kind, alone and joined, both directions.
QStringList groupedStatements(const QStringList &fields, const QString &key)
{
    QStringList out;
    for (const QString &f : fields) {
        out << u"SELECT quote(%1), COUNT(*), quote(%2), quote(MAX(%2)) FROM {A} GROUP BY %1"_qs.arg(f, fields.last());
        out << u"SELECT quote(A.%1), quote(B.%1), COUNT(*), quote(MIN(B.%3)), quote(A.%2), quote(B.%2) "
               "FROM {A} A, {B} B WHERE B.%3 = A.%3 GROUP BY A.%1, B.%1 ORDER BY A.%1 DESC"_qs
                   .arg(f, fields.last(), key);
    }
    return out;
}

QStringList withTables(QStringList statements, const QString &a, const QString &b)
{
    for (QString &s : statements)
        s.replace(u"{A}"_qs, u'"' + a + u'"').replace(u"{B}"_qs, u'"' + b + u'"');
    return statements;
}

// Grouped statements over table files read in the order of the groups and
// the general way, with SQLite sorting the rows: the same rows, the same
// bare columns (a group's last row), in the same order.
void compareWithGeneral(const QString &folder, const QStringList &statements)
{
    SqlDatabase db(folder);
    for (const QString &s : statements) {
        QString fastError, generalError;
        const QStringList fast = localRows(db, s, &fastError);
        LocalSql::setOrderedScans(false);
        const QStringList general = localRows(db, s, &generalError);
        LocalSql::setOrderedScans(true);
        ASSERT_TRUE(fastError.isEmpty()) << s.toStdString() << ": " << fastError.toStdString();
        ASSERT_TRUE(generalError.isEmpty()) << s.toStdString() << ": " << generalError.toStdString();
        EXPECT_EQ(fast, general) << s.toStdString();
    }
}

// Copies a table of other programs (with its memo file) into dir; false
// when the shared tables are not beside the project.
bool copyForeign(const TempDir &dir, const QString &id, const QString &file, const QString &memo = {})
{
    // shared/ is beside the checkout (a work tree may sit a level deeper).
    QString from;
    QDir up(QStringLiteral(VELNOR_SOURCE_DIR));
    for (int level = 0; level < 3 && from.isEmpty() && up.cdUp(); ++level)
        if (QFileInfo::exists(up.filePath(u"shared/foreign-dbf/files"_qs)))
            from = up.filePath(u"shared/foreign-dbf/files/"_qs) + id + u'/';
    if (!QFileInfo::exists(from + file))
        return false;
    for (const QString &f : {file, memo}) {
        if (f.isEmpty())
            continue;
        QFile::remove(dir.file(f));
        if (!QFile::copy(from + f, dir.file(f)))
            return false;
        QFile(dir.file(f)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

TEST(SqlNativeValues, OurTablesOfEveryKind)
{
    TempDir dir;
    // Numbers of every width, blanks, dates, logicals, texts of two code
    // pages with blanks, Cyrillic and the empty text.
    const FieldDefs fields = {FieldDef(u"FIO"_qs, 'C', 20),     FieldDef(u"KOD"_qs, 'N', 4),
                              FieldDef(u"TAB"_qs, 'N', 9),      FieldDef(u"BIG"_qs, 'N', 14),
                              FieldDef(u"OKLAD"_qs, 'N', 12, 2), FieldDef(u"K"_qs, 'F', 10, 3),
                              FieldDef(u"GR"_qs, 'D', 8),        FieldDef(u"RAB"_qs, 'L', 1)};
    const QList<QVariantList> rows = {
        {u"Иванов"_qs, 1, 1001, 12345678901.0, 12000.5, 1.25, QDate(1980, 3, 15), true},
        {u"  Пётр Ёлкин  "_qs, -2, 0, 0.0, -0.01, 0.0, QDate(2000, 2, 29), false},
        {QString(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {u"ёлка"_qs, 9999, 999999999, 99999999999999.0, 999999999.99, -9.5, QDate(1901, 1, 1), true},
        {u"Иванов"_qs, 1, 1001, 5.0, 12000.5, 1.25, QDate(1980, 3, 15), false},
        {u"O'Neil"_qs, 3, 7, 7.0, 100.0, 3.0, QDate(2049, 12, 31), QVariant()},
        // Texts that are numbers, for joins of a text with a number.
        {u"12000.5"_qs, 5, 12, 0.0, 0.1, 0.5, QVariant(), true},
        {u"1001  "_qs, 4, 1, 1.0, 5.0, 1e-3, QVariant(), true},
        {u"5"_qs, 5, 5, 5.0, 1.0, 0.25, QVariant(), false},
        {u"0.1"_qs, 6, 5, 5.0, 12000.5, 2.0, QVariant(), false},
    };
    // Language bytes: Windows Cyrillic (what we write) and DOS Cyrillic.
    for (const auto &[name, language] : {std::pair{u"W.DBF"_qs, '\xC9'}, {u"D.DBF"_qs, '\x26'}}) {
        QString error;
        ASSERT_TRUE(DbfTable::create(dir.path(), name, fields, TableFormat::DBase, &error)) << error.toStdString();
        {
            QFile f(dir.file(name));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(29);
            f.write(&language, 1);
        }
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), name, OpenMode::Exclusive));
        ASSERT_EQ(t.codePage(), language == '\x26' ? CodePage::Dos866 : CodePage::Windows1251);
        for (const QVariantList &r : rows) {
            QByteArray rec = t.blankRecord();
            for (int i = 0; i < r.size(); ++i)
                EXPECT_TRUE(t.setFieldValue(&rec, i, r[i])) << t.errorText().toStdString();
            ASSERT_GT(t.appendRecord(rec), 0);
        }
        // Bytes no program should write, read as the table reads them:
        // a fraction in an integer field, numbers with a comma or two
        // points, a date that is no date, a logical "?".
        QByteArray rec = t.blankRecord();
        EXPECT_TRUE(t.setFieldValue(&rec, 0, u"Кривой"_qs)) << t.errorText().toStdString();
        const char *bad[] = {nullptr, "  x1", "     12.5", "  12.5.3      ", "   1,5      ", "1e3       ",
                             "20241301", "?"};
        for (int i = 1; i < 8; ++i)
            std::memcpy(rec.data() + t.fieldOffset(i), bad[i], size_t(fields[i].length));
        ASSERT_GT(t.appendRecord(rec), 0);
        // A deleted record is not seen by either.
        ASSERT_TRUE(t.setRecordDeleted(2, true));
    }
    // A text joined with numbers of each kind, and a real that has no
    // text of its own (0.1 + 0.2).
    const QStringList joins = {
        u"SELECT quote(A.FIO), quote(B.FIO) FROM {T} A, {T} B WHERE B.FIO = A.OKLAD ORDER BY 1, 2"_qs,
        u"SELECT quote(A.FIO), quote(B.FIO) FROM {T} A, {T} B WHERE B.FIO = A.TAB ORDER BY 1, 2"_qs,
        u"SELECT quote(A.FIO), quote(B.FIO) FROM {T} A, {T} B WHERE B.FIO = A.K * 2 ORDER BY 1, 2"_qs,
        u"SELECT quote(A.FIO), quote(B.FIO) FROM {T} A, {T} B WHERE B.FIO = A.BIG ORDER BY 1, 2"_qs,
        u"SELECT COUNT(*) FROM {T} A, {T} B WHERE B.FIO = A.OKLAD + 0.2 - 12000.4"_qs,
        // Groups of one table joined with another, every kind aggregated.
        u"SELECT quote(A.FIO), COUNT(*), quote(SUM(B.OKLAD)), quote(MIN(B.GR)), quote(MAX(B.FIO)), "
        "quote(SUM(B.K)), quote(MAX(B.BIG)) FROM {T} A, {T} B WHERE B.KOD = A.KOD GROUP BY A.FIO"_qs,
        u"SELECT quote(A.GR), quote(A.RAB), COUNT(*), quote(MIN(B.FIO)) FROM {T} A, {T} B "
        "WHERE B.TAB = A.TAB GROUP BY A.GR, A.RAB ORDER BY A.GR DESC, A.RAB DESC"_qs,
        // A bare column takes the group's last row: rows of a group keep
        // the order of the records.
        u"SELECT quote(FIO), quote(TAB), quote(K) FROM {T} GROUP BY FIO"_qs,
        // Conditions against constants the other way round, and of the
        // remaining kinds.
        u"SELECT quote(FIO), quote(GR) FROM {T} WHERE 'Иванов' < FIO AND GR > '1980-03-15' ORDER BY 1, 2"_qs,
        u"SELECT quote(KOD), quote(K) FROM {T} WHERE KOD > -1 AND K <= 1.25 AND K > 0 ORDER BY 1, 2"_qs,
        u"SELECT quote(FIO) FROM {T} WHERE FIO > 'ё' OR FIO <= 'Е' ORDER BY 1"_qs,
        u"SELECT quote(RAB), quote(BIG) FROM {T} WHERE RAB = 1 AND BIG >= 99999999999999 ORDER BY 1, 2"_qs,
        u"SELECT quote(TAB) FROM {T} WHERE TAB > 0.5 AND TAB < 9999999999999999 ORDER BY 1"_qs,
    };
    compare(dir.path(), u"W.DBF"_qs, joins);
    compare(dir.path(), u"D.DBF"_qs, joins);
    // Two code pages joined, texts with numbers.
    const QStringList names = {u"FIO"_qs, u"KOD"_qs, u"TAB"_qs, u"BIG"_qs, u"OKLAD"_qs, u"K"_qs, u"GR"_qs, u"RAB"_qs};
    compareWithGeneral(dir.path(), withTables(groupedStatements(names, u"KOD"_qs), u"W.DBF"_qs, u"D.DBF"_qs));
    compareWithGeneral(dir.path(), withTables(groupedStatements(names, u"FIO"_qs), u"D.DBF"_qs, u"W.DBF"_qs));
    compareWithGeneral(dir.path(), withTables({u"SELECT quote(A.FIO), COUNT(*), quote(B.FIO) FROM {A} A, {B} B "
                                               "WHERE B.FIO = A.OKLAD GROUP BY A.FIO"_qs},
                                              u"W.DBF"_qs, u"D.DBF"_qs));
}

TEST(SqlNativeValues, GroupsOfALargeTable)
{
    // Past the size where a sample decides: few groups are read in their
    // order, a group per record is left to SQLite's sorting.
    TempDir dir;
    const FieldDefs fields = {FieldDef(u"KOD"_qs, 'N', 6), FieldDef(u"OTD"_qs, 'C', 10),
                              FieldDef(u"OKLAD"_qs, 'N', 12, 2), FieldDef(u"GR"_qs, 'D', 8)};
    QString error;
    ASSERT_TRUE(DbfTable::create(dir.path(), u"BIG.DBF"_qs, fields, TableFormat::DBase, &error)) << error.toStdString();
    {
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), u"BIG.DBF"_qs, OpenMode::Exclusive));
        DbfTable::Operation operation;
        for (int r = 1; r <= 5000; ++r) {
            QByteArray rec = t.blankRecord();
            EXPECT_TRUE(t.setFieldValue(&rec, 0, r)) << t.errorText().toStdString();
            if (r % 13)
                EXPECT_TRUE(t.setFieldValue(&rec, 1, u"Отдел "_qs + QString::number(r * 7 % 11))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setFieldValue(&rec, 2, r % 17 ? QVariant(r * 0.1) : QVariant())) << t.errorText().toStdString();
            EXPECT_TRUE(t.setFieldValue(&rec, 3, QDate(1990, 1, 1).addDays(r % 40))) << t.errorText().toStdString();
            ASSERT_GT(t.appendRecord(rec), 0);
        }
        ASSERT_TRUE(operation.finish());
        ASSERT_TRUE(t.setRecordDeleted(11, true));
    }
    const QStringList names = {u"OTD"_qs, u"KOD"_qs, u"GR"_qs, u"OKLAD"_qs};
    QStringList alone; // of the statements, those of one table
    const QStringList grouped = groupedStatements(names, u"GR"_qs);
    for (int i = 0; i < grouped.size(); i += 2)
        alone << grouped[i];
    compareWithGeneral(dir.path(), withTables(alone, u"BIG.DBF"_qs, u"BIG.DBF"_qs)
                                       + withTables({u"SELECT quote(OTD), quote(GR), COUNT(*), quote(SUM(OKLAD)), "
                                                     "quote(KOD) FROM {A} GROUP BY OTD, GR"_qs,
                                                     u"SELECT quote(KOD), COUNT(*) FROM {A} GROUP BY KOD"_qs},
                                                    u"BIG.DBF"_qs, u"BIG.DBF"_qs));
}

// A table whose fields hold few distinct bytes each, ties everywhere: the
// texts of both halves of a Cyrillic page (Е, Ё, cases), blanks and NULs
// inside and after them, numbers and dates good, blank and bad. KOD is
// the record number, so the rows' order shows which record comes when.
void writeTiedTable(const QString &folder, const QString &name, char language, int records)
{
    const FieldDefs fields = {FieldDef(u"KOD"_qs, 'N', 6),      FieldDef(u"FIO"_qs, 'C', 6),
                              FieldDef(u"METKA"_qs, 'C', 1),    FieldDef(u"OKLAD"_qs, 'N', 8, 2),
                              FieldDef(u"K"_qs, 'F', 6, 1),     FieldDef(u"GR"_qs, 'D', 8),
                              FieldDef(u"RAB"_qs, 'L', 1),      FieldDef(u"TAB"_qs, 'N', 3)};
    QString error;
    ASSERT_TRUE(DbfTable::create(folder, name, fields, TableFormat::DBase, &error)) << error.toStdString();
    {
        QFile f(folder + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(29);
        f.write(&language, 1);
    }
    DbfTable t;
    ASSERT_TRUE(t.open(folder, name, OpenMode::Exclusive));
    const QByteArray letters = QByteArray("aAzZ 0\0", 7) + "\x80\x85\xA5\xA8\xB8\xC0\xC5\xE5\xF0\xF1\xFF";
    const char *metka[] = {"A", "R", " "};
    const char *oklad[] = {"        ", "  -12.50", "    0.00", "   -0.00", "  100.25", "     1e3", "  100.25", "12.5.3  "};
    const char *k[] = {"   1.5", "  -1.5", "      ", "  12.0", "abc   ", "   1.5"};
    const char *gr[] = {"19800315", "        ", "20241301", "20000229", "19800315", "0001010 "};
    const char *rab[] = {"T", "F", "?", " ", "y"};
    const char *tab[] = {"  5", "   ", " -5", "999", "5  ", "  5"};
    QRandomGenerator rng(quint32(records) + quint8(language));
    const auto pick = [&](const auto &from) { return from[rng.bounded(int(std::size(from)))]; };
    DbfTable::Operation operation;
    for (int r = 1; r <= records; ++r) {
        QByteArray rec = t.blankRecord();
        ASSERT_TRUE(t.setFieldValue(&rec, 0, r));
        char *fio = rec.data() + t.fieldOffset(1);
        for (int i = 0, n = int(rng.bounded(7)); i < n; ++i)
            fio[i] = letters[rng.bounded(int(letters.size()))];
        const char *fixed[] = {pick(metka), pick(oklad), pick(k), pick(gr), pick(rab), pick(tab)};
        for (int f = 2; f < 8; ++f)
            std::memcpy(rec.data() + t.fieldOffset(f), fixed[f - 2], size_t(fields[f].length));
        ASSERT_GT(t.appendRecord(rec), 0);
    }
    ASSERT_TRUE(operation.finish());
    for (int r = 7; r <= records; r += 97)
        ASSERT_TRUE(t.setRecordDeleted(r, true));
}

TEST(SqlNativeValues, OrdersOfOneTableAsSQLiteSortsThem)
{
    // Statements over one table read in their order made here, against
    // SQLite sorting the rows itself (rows that agree in record order):
    // each column and several, descending, after conditions tested here,
    // conditions SQLite tests (a bound value, an expression, LIKE), a
    // LIMIT, the last rows of a GROUP BY's groups.
    TempDir dir;
    for (const auto &[name, language, records] : {std::tuple{u"W.DBF"_qs, '\xC9', 3000}, {u"D.DBF"_qs, '\x26', 3000},
                                                  {u"S.DBF"_qs, '\xC9', 40}}) {
        writeTiedTable(dir.path(), name, language, records);
        if (HasFatalFailure())
            return;
    }
    const QStringList orders = {u"FIO"_qs,       u"FIO DESC"_qs, u"METKA, FIO"_qs,     u"OKLAD"_qs,
                                u"K DESC"_qs,    u"GR"_qs,       u"RAB DESC, KOD"_qs,  u"TAB, FIO DESC"_qs,
                                u"GR DESC, OKLAD, K"_qs, u"KOD DESC"_qs};
    const QStringList conditions = {u""_qs,
                                    u"WHERE METKA <> 'A'"_qs,
                                    u"WHERE METKA <> :m"_qs,
                                    u"WHERE FIO >= 'Z' AND OKLAD <> 0"_qs,
                                    u"WHERE OKLAD > 0 AND METKA = 'R' AND GR < '2000-01-01'"_qs,
                                    u"WHERE KOD % 3 = 1 OR TAB = 5"_qs,
                                    u"WHERE TAB = :n AND FIO <> :n"_qs,
                                    u"WHERE FIO LIKE 'a%' OR FIO > :m"_qs};
    const QVariantMap params = {{u"m"_qs, u"A"_qs}, {u"n"_qs, 5}};
    QStringList statements;
    for (const QString &c : conditions) {
        for (const QString &o : orders) {
            statements << u"SELECT KOD FROM {T} %1 ORDER BY %2"_qs.arg(c, o);
            statements << u"SELECT quote(FIO), KOD, quote(GR) FROM {T} %1 ORDER BY %2 LIMIT 9 OFFSET 4"_qs.arg(c, o);
        }
        for (const QString &f : {u"FIO"_qs, u"OKLAD"_qs, u"GR, RAB"_qs})
            statements << u"SELECT COUNT(*), KOD FROM {T} %1 GROUP BY %2"_qs.arg(c, f);
    }
    for (const QString &name : {u"W.DBF"_qs, u"D.DBF"_qs, u"S.DBF"_qs}) {
        SCOPED_TRACE(name.toStdString());
        SqlDatabase db(dir.path());
        for (const QString &s : statements) {
            const QString sql = QString(s).replace(u"{T}"_qs, u'"' + name + u'"');
            QString fastError, generalError;
            const int before = LocalSql::scansOrderedHere();
            const QStringList fast = localRows(db, sql, &fastError, params);
            EXPECT_GT(LocalSql::scansOrderedHere(), before) << sql.toStdString();
            LocalSql::setOrderedScans(false);
            const QStringList general = localRows(db, sql, &generalError, params);
            LocalSql::setOrderedScans(true);
            ASSERT_TRUE(fastError.isEmpty()) << sql.toStdString() << ": " << fastError.toStdString();
            ASSERT_TRUE(generalError.isEmpty()) << sql.toStdString() << ": " << generalError.toStdString();
            EXPECT_EQ(fast, general) << sql.toStdString();
        }
    }
}

TEST(SqlNativeValues, TablesOfOtherPrograms)
{
    TempDir dir;
    const struct { const char *id, *file, *memo; } tables[] = {
        {"037", "vfp.dbf", "vfp.fpt"},           // Visual FoxPro: B C D F G I L M N Q T V W Y, null flags
        {"046", "numbers2.dbf", nullptr},        // B F I N Y of many widths, T
        {"005", "dbase_30.dbf", "dbase_30.fpt"}, // C D L M N T
        {"001", "cp1251.dbf", nullptr},          // Windows Cyrillic
        {"105", "POST986.dbf", nullptr},         // DOS Cyrillic
        {"013", "mazovia.dbf", nullptr},         // a Polish DOS page
        {"008", "dbase_83.dbf", "dbase_83.dbt"}, // dBase III with memos
    };
    int seen = 0;
    for (const auto &t : tables) {
        if (!copyForeign(dir, QString::fromLatin1(t.id), QString::fromLatin1(t.file),
                         t.memo ? QString::fromLatin1(t.memo) : QString()))
            continue;
        ++seen;
        const QString file = QString::fromLatin1(t.file);
        compare(dir.path(), file);
        const QStringList fields = plainFields(dir.path(), file);
        compareWithGeneral(dir.path(), withTables(groupedStatements(fields, fields.first()), file, file));
    }
    if (seen == 0)
        GTEST_SKIP() << "the shared tables of other programs are not beside the project";
}

} // namespace

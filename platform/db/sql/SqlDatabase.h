#pragma once
// Local SQL on the tables of one folder, in the engine's own dialect
// (SqlDialect.h), run by SQLite over virtual tables that read and write the
// table files (DbfModule.h).
//
//     SqlDatabase db(DataPath);
//     db.execute(u"CREATE TABLE \"PRAZ.DBF\" (data DATE, name_p CHARACTER(25))"_qs);
//     auto q = db.query(u"SELECT * FROM PRAZ.DBF WHERE DATA BETWEEN :a AND :b"_qs,
//                       {{u"a"_qs, first}, {u"b"_qs, last}});
//
// Values the user types go in as parameters (":name"), never into the text.
// A parameter is typed by its value: QString text, a number (int, qint64,
// double), QDate a date; a null QVariant is NULL.
//
// Dates: a date column compares as a date with date text "dd.mm.yyyy" or
// "dd.mm.yy" (two-digit years in 1950..2049) on either side, in BETWEEN and
// ORDER BY; an empty date is NULL, so are empty numbers. Text columns
// compare without trailing blanks, letter case counting unless UPPER is
// used; an empty text is "". Field names in any letter case. Deleted records
// are invisible.
//
// Failures never throw: false or nullptr, and errorText() names the
// statement and what is wrong. A statement that fails writes nothing.
#include "platform/db/sql/SqlQuery.h"

#include <QString>
#include <QVariantMap>
#include <memory>

class SqlDatabase
{
public:
    // folder: where table names are taken; empty for the current folder.
    explicit SqlDatabase(const QString &folder = QString());
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase &) = delete;
    SqlDatabase &operator=(const SqlDatabase &) = delete;

    void setFolder(const QString &folder);
    QString folder() const;

    // CREATE TABLE, INSERT, UPDATE, DELETE (a SELECT runs and its rows are
    // dropped). rowsAffected gets the number of records written.
    [[nodiscard]] bool execute(const QString &statement, const QVariantMap &params = {},
                               int *rowsAffected = nullptr);

    // A SELECT whose rows come as a Dataset. With live asked for, a result
    // from one table (with or without WHERE and ORDER BY, every column a
    // column of the table) is live: its edits, appends and deletes go to the
    // table file by record number. Joins, DISTINCT, GROUP BY and computed
    // columns give a read-only result.
    std::unique_ptr<SqlQuery> query(const QString &statement, const QVariantMap &params = {},
                                    bool live = true);

    QString errorText() const;

    // A table file name from data (a dictionary, a script) written into a
    // statement: in double quotes, so no text of it is read as SQL; empty
    // when the name cannot be a file name (a quote or a control character).
    static QString quotedTable(const QString &fileName);

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

#pragma once
// The statement dialect of the table engine, translated into SQLite text.
//
// What differs from SQLite:
// - a double-quoted text is a value ("R", "01.03.2024"), not a name; it
//   becomes an SQLite string literal (quote doubled), so it stays one value;
// - a table is a file name, bare (DANN.DBF), quoted ("DANN.DBF") or a path
//   (C:\DATA\DANN.DBF); the translation leaves a placeholder for each,
//   which the database replaces by the virtual table over that file;
// - ":name" is a parameter bound by the caller;
// - CREATE TABLE is not SQLite's: it creates a table file (parsed here).
// A parameter's value never reaches the SQLite text (it is bound), so a
// quote, a ";" or SQL words inside it cannot change the statement.
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace LocalSql {

enum class StatementKind { Select, Insert, Update, Delete, CreateTable };

// A column of CREATE TABLE: type letter of the table file ('C', 'N', 'F',
// 'D', 'L') with width and decimals.
struct ColumnDefinition
{
    QString name;
    QChar type;
    int width = 0;
    int decimals = 0;
};

// A table named by the statement.
struct TableReference
{
    QString written;   // the name as the statement gives it, quotes removed
    QString alias;     // the alias the SQLite text uses for it
};

struct Translation
{
    StatementKind kind = StatementKind::Select;
    // SQLite text; table i stands as kTableMark + i + kTableMark.
    QString sql;
    QList<TableReference> tables;
    // Values of the double- and single-quoted texts, in order.
    QStringList literals;
    // Parameter names (upper case) in order of first use, bound as :p1...
    QStringList parameters;
    // Select shape, for deciding whether the result is live.
    bool distinct = false;
    bool grouped = false;     // GROUP BY, HAVING or an aggregate function
    bool compound = false;    // UNION and the like, or a sub-select
    bool orderByPosition = false; // ORDER BY 2: the column list counts
    // Where extra result columns may go in a select: the position in sql
    // just before the top-level FROM (-1 when there is none).
    int selectListEnd = -1;
    // CREATE TABLE only.
    QString createTable;
    QList<ColumnDefinition> createColumns;

    // The SQLite text with the table placeholders replaced.
    QString sqlWithTables(const QStringList &tableNames) const;
};

inline constexpr QChar kTableMark = QChar(0x1);

// Translates one statement; false with a message (in the system's words)
// when it cannot be read. A ";" may only end the statement.
bool translate(const QString &statement, Translation *out, QString *error);

} // namespace LocalSql

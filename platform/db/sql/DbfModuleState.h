#pragma once
// The state of the "velnor_dbf" module's tables and cursors, shared by its
// units: the callbacks, the value passes and the record orders.
#include "platform/db/DbfTable.h"
#include "platform/db/sql/DbfModule.h"
#include "platform/db/sql/RecordReader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVector>
#include <sqlite3.h>
#include <unordered_map>
#include <vector>

namespace LocalSql::ModuleDetail {

struct PendingWrite
{
    enum Kind { Insert, Update, Delete } kind;
    int recNo = 0;
    QByteArray record;
};

// How a field's bytes reach SQLite, chosen once per field: in their own
// kind (numbers as numbers, dates as ISO text, texts as UTF-8), straight
// from the bytes where their form allows.
enum class Pass {
    Text,    // a text or memo field as UTF-8 without trailing blanks
    Number,  // N, F: plain number bytes read here
    Date,    // D: plain digits read here
    Integer, // I: four bytes
    Value,   // any other: the table's value, read once
    Special, // nullable, a datetime or binary: decoded by the table as it is
};

Pass passOf(const FieldDef &f, bool special);

struct VTab
{
    sqlite3_vtab base;
    std::shared_ptr<OpenTable> open;
    DbfTable *table = nullptr;
    FieldDefs defs;
    QList<FieldKind> kinds;
    QList<int> offsets;
    QList<Pass> passes;
    QList<PendingWrite> pending;
    int nextInsertRowid = 0;
    // The statement's only table: no join, so a lookup never pays.
    bool alone = false;
    // Column -> key -> record numbers, built on first use.
    std::unordered_map<int, QHash<QByteArray, QVector<int>>> lookups;
    // Order of the visible records -> the records in it, built on first use.
    QHash<QByteArray, QVector<int>> orders;
};

// A condition on a column tested here (DbfModuleFilter.h).
struct Term
{
    int col = -1;
    unsigned char op = 0; // SQLITE_INDEX_CONSTRAINT_EQ, _NE, _GT, _LE, _LT, _GE
    // The constant: trimmed UTF-8 or ISO text, or a number.
    QByteArray text;
    double number = 0;
};

// The values of a column that SQLite tests itself on the rows of a sorted
// scan, kept from the pass that ordered them (a mark of their kind, then
// their bytes), so that testing them reads no record again: in the order
// the records lie anywhere in the file.
struct KeptColumn
{
    int col = -1;
    QByteArray values;
    std::vector<quint32> at; // where the value of each record (by its slot) starts; one more at the end
};

// Scan: records rec..end. Lookup: the records of list from pos on. Either
// way only the records that pass the terms tested here.
struct Cursor
{
    sqlite3_vtab_cursor base;
    VTab *tab = nullptr;
    bool lookup = false;
    int rec = 0;
    int end = 0;
    QVector<int> list;
    int pos = 0;
    // The texts decoded so far, by field, with the record each is of:
    // SQLite reads a column again for a join's condition, a group and the
    // result, and the inner table of a join comes back to the same records.
    // (Writes reach the file only when the statement is complete.)
    QList<QByteArray> texts;
    QList<int> textRec; // the record a text is of; 0 for none
    // A lookup of a text column by its text: every record found holds
    // this text (the key without its kind mark), read from no record.
    int keyCol = -1;
    QByteArray keyText;
    QByteArray probe; // the lookup's key, its room reused
    std::vector<Term> terms;
    // A sorted scan's kept values, and the slot of each record of list.
    std::vector<KeptColumn> kept;
    std::vector<int> rowSlots;
};

// f(record number, record bytes) for each record that is not deleted, in
// record order, up to the first that cannot be read.
template <typename F>
void forEachLiveRecord(VTab *vt, F &&f)
{
    RecordReader &reader = vt->open->reader;
    reader.startPass();
    const int n = vt->table->fileRecordCount();
    for (int r = 1; r <= n; ++r) {
        const char *rec = reader.scanRecord(r);
        if (!rec)
            break;
        if (!DbfTable::isDeletedRecord(rec))
            f(r, rec);
    }
}

} // namespace LocalSql::ModuleDetail

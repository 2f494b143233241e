/*
 * Adds, copies, archives and deletes employees and changes their status, with KOD linking an
 * employee's rows across the tables. A new employee starts with AllocateEmployeeKey, and the key
 * it returns goes to the insert functions. DeleteEmployee and SetEmployeeStatus touch many rows
 * and therefore run inside TableUndo::inOne, which puts the written rows back if the work is cut
 * short. Work goes to the tables in DataPath, except in DepartmentName and RekeyWorkCopy, which
 * open theirs with an empty folder. Failures come back as text in error, while AllocateEmployeeKey
 * shows its own message.
 */
#include "personnel/EmployeeRecords.h"

#include "platform/db/DbfTable.h"
#include "platform/db/TableUndo.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"

#include <QFile>
#include <QList>
#include <QVariantMap>

namespace EmployeeRecords {
namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The table's own text is preferred. The general sentence with the name covers a failure for which
// the table gives none.
bool failTable(QString *error, const DbfTable &t, const QString &name)
{
    const QString text = t.errorText();
    return fail(error, text.isEmpty() ? QStringLiteral("Не открывается таблица %1").arg(name) : text);
}

bool tableExists(const QString &name)
{
    return QFile::exists(DbfTable::tablePath(DataPath, name));
}

// A column the table lacks counts as success, so one set of values can serve tables of different
// structure. False means that an existing column refused its value.
bool setNamed(DbfTable &t, const QString &column, const QVariant &value)
{
    const int i = t.fieldIndex(column);
    return i < 0 || t.setValue(i, value);
}

// Record numbers of the rows whose KOD equals kod.
QList<int> rowsOfEmployee(DbfTable &t, int kod)
{
    // The numbers are collected before anything is changed, so the callers' edits and deletions
    // cannot disturb the scan. Without a KOD column the list is empty and callers find nothing to
    // do.
    QList<int> recs;
    const int k = t.fieldIndex(QStringLiteral("KOD"));
    if (k < 0)
        return recs;
    for (bool ok = t.first(); ok && !t.eof(); ok = t.next())
        if (t.value(k).toLongLong() == kod)
            recs.append(t.recNo());
    return recs;
}

// A station that is not a whole number gives a null, so the archive row does not name a station 0.
QVariant stationAsInteger()
{
    bool ok = false;
    const int n = StationNumber.trimmed().toInt(&ok);
    return ok ? QVariant(n) : QVariant();
}

// Appends a row (column name -> value) to an archive table, with the day
// and the station of the move.
bool archiveRow(DbfTable &a, const QString &archive, const QVariantMap &row, QString *error)
{
    if (!a.append())
        return failTable(error, a, archive);
    // Source columns the archive does not have are passed over by setNamed.
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (!setNamed(a, it.key(), it.value())) {
            a.cancel();
            return failTable(error, a, archive);
        }
    // Set after the copied values, so the day and station of the move replace any DATEP or NM that
    // came with the source row.
    if (!setNamed(a, QStringLiteral("DATEP"), Seams::today()) || !setNamed(a, QStringLiteral("NM"), stationAsInteger())
        || !a.post()) {
        a.cancel();
        return failTable(error, a, archive);
    }
    return true;
}

// Archives and deletes every row of the employee in one table (an archive
// table the data folder lacks is passed over). Each row is read again
// under its record lock, copied as it stands then and deleted before the
// lock goes: an edit another workstation posted since the rows were found
// goes into the archive with the row, and one still open refuses the move.
bool moveRowsToArchive(const QString &source, const QString &archive, int kod, QString *error)
{
    DbfTable t;
    if (!t.open(DataPath, source))
        return failTable(error, t, source);
    const QList<int> recs = rowsOfEmployee(t, kod);
    DbfTable a;
    // The archive is opened only when there is something to move, so an employee without rows here
    // needs no access to it.
    const bool archived = !recs.isEmpty() && tableExists(archive);
    if (archived && !a.open(DataPath, archive))
        return failTable(error, a, archive);
    const int k = t.fieldIndex(QStringLiteral("KOD"));
    for (int rec : recs) {
        // edit() serves as the record lock here; no field is changed. It comes before the values
        // are read, so what goes into the archive is what gets deleted.
        if (!t.goToRecord(rec) || !t.edit())
            return failTable(error, t, source);
        // Given another employee's key meanwhile: not this move's row.
        if (t.value(k).toLongLong() != kod) {
            t.cancel();
            continue;
        }
        QVariantMap row;
        for (int i = 0; i < t.fieldCount(); ++i)
            row.insert(t.field(i).name, t.value(i));
        // Without an archive table this is true at once, and the row is deleted without a copy.
        const bool copied = !archived || archiveRow(a, archive, row, error);
        const bool deleted = copied && t.setRecordDeleted(rec);
        // Ends the edit and its lock, on failure as well, and has to stay after the deletion mark.
        // Earlier, another workstation could change the row between copy and deletion.
        t.cancel();
        if (!copied)
            return false;
        if (!deleted)
            return failTable(error, t, source);
    }
    return true;
}

// The pairs are set in list order, so a later value for the same column replaces an earlier one.
// InsertAddedEmployee builds on this. A refused value cancels the row, and nothing is posted.
bool insertRow(const QString &table, const QList<QPair<QString, QVariant>> &values, QString *error)
{
    DbfTable t;
    if (!t.open(DataPath, table))
        return failTable(error, t, table);
    if (!t.append())
        return failTable(error, t, table);
    for (const auto &[column, value] : values)
        if (!setNamed(t, column, value)) {
            t.cancel();
            return failTable(error, t, table);
        }
    if (!t.post()) {
        t.cancel();
        return failTable(error, t, table);
    }
    return true;
}

} // namespace

// The exclusive open spans both the read and the write, so two workstations cannot draw the same
// key. A KOD of 150 in the counter becomes 151, which is also returned. Callers must stop on
// nullopt, because the user has already seen the reason.
std::optional<int> AllocateEmployeeKey()
{
    DbfTable t;
    if (!t.open(DataPath, KeyCounterTable, OpenMode::Exclusive)) {
        // Locked by another workstation, or not to be written at all (a
        // folder without the right to write): each says so.
        Seams::showMessage(t.heldElsewhere() ? LockedMessage : t.errorText());
        return std::nullopt;
    }
    const int k = t.fieldIndex(QStringLiteral("KOD"));
    if (k < 0 || !t.first() || t.eof()) {
        // A counter without its row: no key can be given out safely.
        Seams::showMessage(t.errorText().isEmpty() ? LockedMessage : t.errorText());
        return std::nullopt;
    }
    const int key = int(t.value(k).toLongLong()) + 1;
    if (!t.edit() || !t.setValue(k, key) || !t.post()) {
        t.cancel();
        Seams::showMessage(t.errorText());
        return std::nullopt;
    }
    // A key whose counter is not on the disk would be handed out again.
    if (!t.close()) {
        Seams::showMessage(t.errorText());
        return std::nullopt;
    }
    return key;
}

// Codes are compared as trimmed text, so "05" and "5" are different departments. An empty code, a
// table that does not open, a missing column and an unknown code all give an empty name.
QString DepartmentName(const QString &departmentCode)
{
    if (departmentCode.trimmed().isEmpty())
        return {};
    DbfTable t;
    if (!t.open(QString(), QStringLiteral("POD.DBF")))
        return {};
    const int code = t.fieldIndex(QStringLiteral("B_KOD"));
    const int name = t.fieldIndex(QStringLiteral("POD"));
    if (code < 0 || name < 0)
        return {};
    for (bool ok = t.first(); ok && !t.eof(); ok = t.next())
        if (t.value(code).toString().trimmed() == departmentCode.trimmed())
            return t.value(name).toString().trimmed();
    return {};
}

bool InsertAddedEmployee(int kod, const QString &departmentCode, const QString &groupCode,
                         const QString &departmentName, const QList<CardFieldRow> &dictionary, QString *error)
{
    QList<QPair<QString, QVariant>> values = {
        {QStringLiteral("KOD"), kod},
        {QStringLiteral("KNET"), StationNumber},
        {QStringLiteral("B_KOD"), departmentCode},
        {QStringLiteral("BB_K"), groupCode},
        {QStringLiteral("METKA"), QStringLiteral("R")},
        {QStringLiteral("LK"), 0},
        {QStringLiteral("POD"), departmentName},
    };
    // The dictionary's defaults go behind the fixed values and therefore win over them in
    // insertRow. A date field first gets PeriodStart, and a file_p that is not blank then replaces
    // it.
    for (const CardFieldRow &row : dictionary) {
        if (!row.inPersonnelTable() || row.file_n.trimmed().isEmpty())
            continue;
        const QString column = row.file_n.trimmed().toUpper();
        if (row.file_t.trimmed().toUpper() == QLatin1String("D"))
            values.append({column, PeriodStart});
        if (!row.file_p.trimmed().isEmpty())
            values.append({column, row.file_p.trimmed()});
    }
    return insertRow(PersonnelTable, values, error);
}

bool InsertSectionRows(int kod, QString *error)
{
    // Each section table gets a row with nothing but the key. The first failure ends the loop, and
    // the tables after it are not tried.
    for (const QString &table : {QStringLiteral("OBRS.DBF"), QStringLiteral("SPOLS.DBF"), QStringLiteral("VOEN.DBF")})
        if (!insertRow(table, {{QStringLiteral("KOD"), kod}}, error))
            return false;
    return true;
}

// Writes only the key, the placement and the starting values. Four date columns begin at
// PeriodStart, and a column missing from the table is passed over.
bool InsertCopiedEmployee(int kod, const QString &departmentCode, const QString &groupCode, QString *error)
{
    return insertRow(PersonnelTable,
                     {{QStringLiteral("KOD"), kod},
                      {QStringLiteral("KNET"), StationNumber},
                      {QStringLiteral("B_KOD"), departmentCode},
                      {QStringLiteral("BB_K"), groupCode},
                      {QStringLiteral("METKA"), QStringLiteral("R")},
                      {QStringLiteral("LK"), 0},
                      {QStringLiteral("D_DOL"), PeriodStart},
                      {QStringLiteral("NTD"), PeriodStart},
                      {QStringLiteral("NPD"), PeriodStart},
                      {QStringLiteral("NSD"), PeriodStart}},
                     error);
}

// The order of the tests matters. "R" with lk 5 and a name is refused; lk 0 without a name is
// deleted at once, even with kod 0; "R" with lk 0, a name and kod 12 asks first. What is left with
// kod 0 has no key to delete by and gives Nothing.
DeleteAction ClassifyDelete(int kod, const QString &metka, int lk, const QString &fio)
{
    const bool named = !fio.trimmed().isEmpty();
    if (metka.trimmed() == QLatin1String("R") && lk != 0 && named)
        return DeleteAction::RefuseWorking;
    if (lk == 0 && !named)
        return DeleteAction::DeleteAtOnce;
    return kod != 0 ? DeleteAction::AskDialog : DeleteAction::Nothing;
}

// Deletes in the personnel table alone, with no archive copy and no history tables, unlike
// DeleteEmployee. An employee without rows there is a success.
bool DeleteEmployeeRow(int kod, QString *error)
{
    DbfTable t;
    if (!t.open(DataPath, PersonnelTable))
        return failTable(error, t, PersonnelTable);
    for (int rec : rowsOfEmployee(t, kod))
        if (!t.goToRecord(rec) || !t.deleteRecord())
            return failTable(error, t, PersonnelTable);
    return true;
}

bool DeleteEmployee(int kod, QString *error)
{
    const QPair<QString, QString> pairs[] = {
        {PersonnelTable, QStringLiteral("DELET_D.DBF")},
        {AppointmentTable, QStringLiteral("DELET_N.DBF")},
        {QStringLiteral("BOLL.DBF"), QStringLiteral("DELET_B.DBF")},
        {QStringLiteral("OTP.DBF"), QStringLiteral("DELET_O.DBF")},
        {QStringLiteral("KOM.DBF"), QStringLiteral("DELET_K.DBF")},
    };
    // All sources and archives are named, whether or not the folder has them; the loop below
    // decides which ones are used.
    QStringList tables;
    for (const auto &[source, archive] : pairs)
        tables << source << archive;
    // The archives' appends and the deletions as one: a kill or a failure
    // between them puts back the rows the move wrote.
    return TableUndo::inOne(
        DataPath, QStringLiteral("UDAL-XXXXXX.UND"), tables,
        QStringLiteral("Удаление сотрудника не было закончено: его записи возвращены"),
        [&](QString *why) {
            for (const auto &[source, archive] : pairs) {
                // A history table the data folder lacks holds nothing to delete.
                if (source != PersonnelTable && !tableExists(source))
                    continue;
                // The first failure ends the whole operation, and its reason travels out through
                // why.
                if (!moveRowsToArchive(source, archive, kod, why))
                    return false;
            }
            return true;
        },
        error);
}

bool SetEmployeeStatus(int kod, const QString &metka, QString *error)
{
    // Every row of the employee, or none.
    return TableUndo::inOne(
        DataPath, QStringLiteral("STATUS-XXXXXX.UND"), {PersonnelTable},
        QStringLiteral("Смена состояния сотрудника не была закончена: его записи возвращены"),
        [&](QString *why) {
            DbfTable t;
            if (!t.open(DataPath, PersonnelTable))
                return failTable(why, t, PersonnelTable);
            const int m = t.fieldIndex(QStringLiteral("METKA"));
            // Tested openly, because a missing column must be an error here, whereas setNamed
            // would let it pass as success.
            if (m < 0)
                return fail(why, QStringLiteral("Нет поля METKA в таблице %1").arg(PersonnelTable));
            // An employee without rows leaves the loop idle, and the result is still true.
            for (int rec : rowsOfEmployee(t, kod))
                if (!t.goToRecord(rec) || !t.edit() || !t.setValue(m, metka) || !t.post()) {
                    t.cancel();
                    return failTable(why, t, PersonnelTable);
                }
            return true;
        },
        error);
}

// With "kao", 12 rows and the name "Sales" the caption is "12 чел. - ОТДЕЛ  Sales". The modes
// "arx" and "ka" do not use the names, and an unknown mode gives an empty caption.
QString ListCaptionAfterDelete(const QString &mode, int rowCount, const QString &departmentNames)
{
    const QString n = QString::number(rowCount);
    const QString names = departmentNames.trimmed();
    if (mode == QLatin1String("arx"))
        return QStringLiteral(" Архив уволенных ") + n + QStringLiteral(" чел.");
    if (mode == QLatin1String("kao"))
        return n + QStringLiteral(" чел. - ОТДЕЛ  ") + names;
    if (mode == QLatin1String("ka"))
        return QStringLiteral(" ВСЕГО - ") + n + QStringLiteral(" чел.");
    if (mode == QLatin1String("kag"))
        return n + QStringLiteral(" чел. - ГРУППА  ") + names;
    return {};
}

} // namespace EmployeeRecords

namespace EmployeeRecords {

bool RekeyWorkCopy(int kod, QString *error)
{
    DbfTable t;
    if (!t.open(QString(), PersonnelTable, OpenMode::Exclusive))
        return failTable(error, t, PersonnelTable);
    // Only the first row is changed, so the copy is expected to hold a single employee. A missing
    // KOD or LK column is passed over by setNamed, while an empty table is a failure.
    if (!t.first() || t.eof() || !t.edit() || !setNamed(t, QStringLiteral("KOD"), kod)
        || !setNamed(t, QStringLiteral("LK"), 0) || !t.post()) {
        t.cancel();
        return failTable(error, t, PersonnelTable);
    }
    return true;
}

} // namespace EmployeeRecords

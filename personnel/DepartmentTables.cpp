/*
 * Filters, marks and reads the department and group tables, and carries changed codes into the
 * employee and timesheet tables. Marks live in the COLOR field: toggleMark writes them row by row,
 * the bulk functions wrap it in one journal operation, and the choice functions turn marked rows
 * into texts such as "0205/0306/". firstChosen and writeTimesheetTotals take those texts apart
 * again, so the two-character codes and the closing "/" are a format that both sides share. Code
 * searches that must see filtered-out rows go through rawField, which reads by record number.
 */
#include "DepartmentTables.h"

#include "platform/db/DbfTable.h"
#include "platform/db/TableUndo.h"
#include "platform/os/TextCodec.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

namespace DepartmentTables {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The field as stored in record recNo, blanks kept; deleted records give a
// null text.
QString rawField(const DbfTable &table, int recNo, int field)
{
    const char *rec = table.rawRecord(recNo);
    if (!rec || DbfTable::isDeletedRecord(rec))
        return {};
    const FieldDef def = table.field(field);
    // Decoding the full field length from the raw record keeps the padding and depends on neither
    // the filter nor the current row.
    return decodeText(rec + table.fieldOffset(field), def.length, table.codePage());
}

QString quoted(QString value)
{
    // Trailing blanks go and inner quotes are doubled, so A'B followed by blanks becomes 'A''B' in
    // the filter text.
    while (value.endsWith(QLatin1Char(' ')))
        value.chop(1);
    return QLatin1Char('\'') + value.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

bool openTable(DbfTable &t, const QString &folder, const QString &file, QString *error)
{
    if (t.open(folder, file))
        return true;
    setError(error, t.errorText());
    return false;
}

bool postOrCancel(Dataset &t, QString *error)
{
    if (t.post())
        return true;
    // The message is saved before cancel, which ends the edit so that the table is not left in it.
    setError(error, t.errorText());
    t.cancel();
    return false;
}

// Sets field of every row of DANN.DBF whose B_KOD equals code.
bool updateEmployees(const QString &dataPath, const QString &code,
                     const QList<QPair<QString, QString>> &values, QString *error)
{
    DbfTable dann;
    if (!openTable(dann, dataPath, QStringLiteral("DANN.DBF"), error))
        return false;
    // Both sides are trimmed, so padding in the field or in the argument does not affect the
    // match.
    const QString key = code.trimmed();
    // Record numbers first: changing B_KOD must not disturb the walk.
    QList<int> recs;
    for (dann.first(); !dann.eof(); dann.next())
        if (dann.text(QStringLiteral("B_KOD")).trimmed() == key)
            recs << dann.recNo();
    for (int rec : recs) {
        if (!dann.goToRecord(rec) || !dann.edit()) {
            setError(error, dann.errorText());
            return false;
        }
        for (const auto &v : values)
            if (!dann.setValue(v.first, v.second)) {
                setError(error, dann.errorText());
                dann.cancel();
                return false;
            }
        if (!postOrCancel(dann, error))
            return false;
    }
    return true;
}

} // namespace

bool groupPasses(const QString &storedGroupCode, const QString &workstationGroups, const QString &chosenGroups)
{
    // Here the stored code is used with its blanks: "02" passes for "01/02/", but a padded "5 "
    // needs "5 /" in the list. An empty workstation list lets nothing through by this test.
    if (!workstationGroups.isEmpty() && workstationGroups.contains(storedGroupCode + QLatin1Char('/')))
        return true;
    const QString code = storedGroupCode.trimmed();
    // Without the emptiness test a blank code would search for a bare "/" and match any list that
    // has one.
    return !code.isEmpty() && chosenGroups.contains(code + QLatin1Char('/'));
}

bool applyGroupFilter(DbfTable &table, const QString &workstationGroups, const QString &chosenGroups,
                      QString *error)
{
    const int field = table.fieldIndex(QStringLiteral("BB_K"));
    if (field < 0) {
        setError(error, QStringLiteral("Поле BB_K не найдено в таблице ") + table.displayName());
        return false;
    }
    // The engine's filter language has no substring test: the codes that
    // pass are found here and listed.
    QSet<QString> seen;
    QStringList terms;
    // Records are numbered from 1 and read past any filter already set, so a new choice can bring
    // back rows the old one hid. Each distinct code adds at most one term.
    for (int rec = 1; rec <= table.fileRecordCount(); ++rec) {
        const QString code = rawField(table, rec, field);
        if (code.isNull() || seen.contains(code))
            continue;
        seen.insert(code);
        if (groupPasses(code, workstationGroups, chosenGroups))
            terms << QStringLiteral("BB_K=") + quoted(code);
    }
    // When no code passes, a condition that cannot be true hides every row; an empty expression
    // would not say that. With "01" and "02" passing, the text is BB_K='01' or BB_K='02'.
    const QString expression =
        terms.isEmpty() ? QStringLiteral("BB_K='' and BB_K<>''") : terms.join(QStringLiteral(" or "));
    if (table.setFilter(expression, false))
        return true;
    setError(error, table.errorText());
    return false;
}

bool isMarked(const Dataset &table)
{
    return !table.text(QStringLiteral("COLOR")).trimmed().isEmpty();
}

int toggleMark(Dataset &table, QString *error)
{
    // An empty table also returns 0, but leaves error untouched.
    if (table.eof() && table.bof())
        return 0;
    // Read before the edit, because the returned change depends on the old state: a marked row
    // gives -1, a blank one +1.
    const bool marked = isMarked(table);
    if (!table.edit() || !table.setValue(QStringLiteral("COLOR"), marked ? QString() : QStringLiteral("1"))) {
        setError(error, table.errorText());
        table.cancel();
        return 0;
    }
    if (!postOrCancel(table, error))
        return 0;
    return marked ? -1 : 1;
}

namespace {

// The marks of a department table written as one operation of the record
// journal: a failure or a kill part-way puts back those already written.
bool asOneOperation(Dataset &table, const std::function<bool(QString *)> &body, QString *error)
{
    // The journal needs the table's file path, so a dataset that is not an open DbfTable runs the
    // body directly, without a rollback.
    auto *t = qobject_cast<DbfTable *>(&table);
    if (!t || !t->isActive())
        return body(error);
    const QFileInfo fi(t->path());
    return TableUndo::inOne(fi.absolutePath(), QStringLiteral("OTMETKA-XXXXXX.UND"), {fi.fileName()},
                            QStringLiteral("Отметка отделов не была закончена: отметки возвращены"), body, error);
}

} // namespace

int invertAllMarks(Dataset &table, QString *error)
{
    int marked = 0;
    const bool done = asOneOperation(
        table,
        [&](QString *why) {
            for (table.first(); !table.eof(); table.next()) {
                const int change = toggleMark(table, why);
                // Only 0 is a failure; -1 is a mark removed and is simply not counted. Three rows
                // with one marked end with a result of 2.
                if (change == 0)
                    return false;
                if (change > 0)
                    ++marked;
            }
            return true;
        },
        error);
    // The journal may have put the file back behind the open table, so its rows are read again.
    if (!done)
        table.refresh();
    table.first();
    return done ? marked : -1;
}

bool clearMarks(Dataset &table, QString *error)
{
    // Nothing marked, nothing to write: a folder that cannot be written
    // still opens its lists without a word.
    bool anyMarked = false;
    for (table.first(); !table.eof() && !anyMarked; table.next())
        anyMarked = isMarked(table);
    if (!anyMarked)
        return true;
    const bool done = asOneOperation(
        table,
        [&](QString *why) {
            for (table.first(); !table.eof(); table.next())
                if (isMarked(table) && toggleMark(table, why) == 0)
                    return false;
            return true;
        },
        error);
    if (!done)
        table.refresh();
    return done;
}

Choice departmentChoice(Dataset &table, bool withMarks)
{
    Choice c;
    if (!withMarks) {
        c.names = table.text(QStringLiteral("POD"));
        // The codes are joined untrimmed, because firstChosen cuts them by position: B_KOD "02"
        // and BB_K "05" give "0205/".
        c.codes = table.text(QStringLiteral("B_KOD")) + table.text(QStringLiteral("BB_K")) + QLatin1Char('/');
        return c;
    }
    int firstMarked = 0;
    for (table.first(); !table.eof(); table.next()) {
        if (table.text(QStringLiteral("COLOR")) != QLatin1String("1"))
            continue;
        // Record numbers start at 1, so 0 stands for "none marked yet".
        if (!firstMarked)
            firstMarked = table.recNo();
        c.codes += table.text(QStringLiteral("B_KOD")) + table.text(QStringLiteral("BB_K")) + QLatin1Char('/');
        c.names += table.text(QStringLiteral("POD")).trimmed() + QLatin1Char('/');
    }
    if (firstMarked)
        table.goToRecord(firstMarked);
    else
        table.first();
    return c;
}

ChosenCodes firstChosen(const QString &codes)
{
    // Takes the text before the first "/": "0205/0306/" gives department "02" and group "05",
    // while "02/" gives an empty group.
    const QString first = codes.section(QLatin1Char('/'), 0, 0);
    return {first.left(2), first.mid(2, 2)};
}

bool isGroupCode(const QString &code)
{
    // isDigit accepts digits of other scripts too, so the limit of 128 keeps the code to ASCII 0
    // to 9.
    const QString c = code.trimmed();
    return c.size() == 2 && c[0].isDigit() && c[1].isDigit() && c[0].unicode() < 128 && c[1].unicode() < 128
           && c != QLatin1String("00");
}

QString groupChoice(Dataset &table, bool withMarks)
{
    if (!withMarks)
        return table.text(QStringLiteral("BB_K")) + QLatin1Char('/');
    // The walk moves the current row, so its record number is kept and restored at the end.
    // departmentChoice differs: it moves to the first marked row.
    const int here = table.recNo();
    QString codes;
    for (table.first(); !table.eof(); table.next())
        if (table.text(QStringLiteral("COLOR")) == QLatin1String("1"))
            codes += table.text(QStringLiteral("BB_K")) + QLatin1Char('/');
    if (!here || !table.goToRecord(here))
        table.first();
    return codes;
}

QString freeCode(const DbfTable &table, const QString &field)
{
    const int f = table.fieldIndex(field);
    if (f < 0)
        return {};
    // Gathers the codes of all undeleted records, including those a filter hides, so a hidden code
    // is not handed out twice.
    QSet<QString> used;
    for (int rec = 1; rec <= table.fileRecordCount(); ++rec) {
        const QString code = rawField(table, rec, f);
        if (!code.isNull())
            used.insert(code.trimmed());
    }
    for (int n = 1; n <= 99; ++n) {
        // Padded to two digits to match the stored form: with "01", "02" and "04" taken, the
        // result is "03".
        const QString code = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        if (!used.contains(code))
            return code;
    }
    return {};
}

QString freeCode(const QString &folder, const QString &tableFile, const QString &field, QString *error)
{
    DbfTable t;
    if (!openTable(t, folder, tableFile, error))
        return {};
    return freeCode(t, field);
}

bool employeesWith(const QString &dataPath, const QString &field, const QString &value, bool *found,
                   QString *error)
{
    *found = false;
    DbfTable dann;
    if (!openTable(dann, dataPath, QStringLiteral("DANN.DBF"), error))
        return false;
    const int f = dann.fieldIndex(field);
    if (f < 0) {
        setError(error, QStringLiteral("Поле ") + field + QStringLiteral(" не найдено в таблице DANN.DBF"));
        return false;
    }
    const QString key = value.trimmed();
    // The first match settles it. The return value only says that the table could be searched; the
    // answer is in found.
    for (dann.first(); !dann.eof(); dann.next())
        if (dann.text(f).trimmed() == key) {
            *found = true;
            break;
        }
    return true;
}

bool moveDepartmentToGroup(const QString &dataPath, const QString &departmentCode, const QString &groupCode,
                           QString *error)
{
    return updateEmployees(dataPath, departmentCode, {{QStringLiteral("BB_K"), groupCode}}, error);
}

bool renameDepartment(const QString &dataPath, const QString &oldCode, const QString &newCode,
                      const QString &newName, QString *error)
{
    // Both values go into the same edit of a row, so its code and name are posted together.
    return updateEmployees(dataPath, oldCode,
                           {{QStringLiteral("B_KOD"), newCode}, {QStringLiteral("POD"), newName}}, error);
}

QString timesheetTableName(const QString &month, const QString &year)
{
    // Only the year is shortened: "03" and "2024" give "T0324.DBF". The month is used as passed,
    // so it must already have two digits.
    return QStringLiteral("T") + month + year.right(2) + QStringLiteral(".DBF");
}

bool writeTimesheetTotals(const QString &dataPath, const QString &tableFile, const QString &chosenCodes,
                          QString *error)
{
    DbfTable t;
    if (!openTable(t, dataPath, tableFile, error))
        return false;
    bool found = false;
    for (t.first(); !t.eof(); t.next())
        if (t.integer(QStringLiteral("LK")) == 99999) {
            found = true;
            break;
        }
    // An existing totals row is edited in place, so repeated calls do not add another.
    const bool ok = found ? t.edit() : t.append();
    if (!ok) {
        setError(error, t.errorText());
        return false;
    }
    // A text under three characters has no room for a group after the department, so its first two
    // characters serve as the group. Otherwise "0205/" gives "05".
    const QString group = chosenCodes.size() < 3 ? chosenCodes.left(2) : firstChosen(chosenCodes).group;
    bool set = true;
    // The identifying fields are set only on a new row; the LK written here is what the search
    // above finds next time.
    if (!found)
        set = t.setValue(QStringLiteral("KOD"), 99999) && t.setValue(QStringLiteral("LK"), 99999) &&
              t.setValue(QStringLiteral("FIO"), QStringLiteral("итого:"));
    // The leading "set &&" keeps an earlier refusal, so a row whose first fields failed is
    // cancelled and not posted.
    set = set && t.setValue(QStringLiteral("B_KOD"), firstChosen(chosenCodes).department) &&
          t.setValue(QStringLiteral("BB_K"), group);
    if (!set) {
        setError(error, t.errorText());
        t.cancel();
        return false;
    }
    return postOrCancel(t, error);
}

} // namespace DepartmentTables

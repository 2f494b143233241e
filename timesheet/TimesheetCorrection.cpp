/*
 * Brings the month table's employee rows into line with the cards in DANN, leaving the day codes
 * of rows already there untouched. CorrectTimesheetLists first drops the totals rows while
 * indexing the rest by KOD, then walks the cards once: an empty card is deleted, a card that does
 * not belong to the month is passed over, and the others update their row or append one.
 * korspClick runs that pass and turns its outcome into a message or a dialog, and
 * RegisterTimesheetCorrection makes it reachable by name.
 */
#include "timesheet/TimesheetCorrection.h"

#include "platform/db/DbfTable.h"
#include "shell/DateProcedures.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TextProcedures.h"
#include "shell/TimesheetDictionary.h"
#include "shell/WindowRegistry.h"
#include "timesheet/TimesheetComputation.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>

bool CorrectTimesheetLists(const QString &dataFolder, const QDate &periodStart, QString *error, bool *missing)
{
    QString scratch;
    // From here on error can be written without a null check.
    if (!error)
        error = &scratch;
    if (missing)
        *missing = false;
    const QString name = MonthTableName(periodStart.toString(QStringLiteral("MM")), QString::number(periodStart.year()));
    DbfTable dann;
    if (!dann.open(dataFolder, QStringLiteral("DANN.DBF"))) {
        *error = dann.errorText();
        return false;
    }
    // Tested before opening, so that an absent table is told apart from a locked one. Only the
    // flag is set here; the error text stays empty.
    if (!QFileInfo(DbfTable::tablePath(dataFolder, name)).isFile()) {
        if (missing)
            *missing = true;
        return false;
    }
    DbfTable Table1;
    if (!Table1.open(dataFolder, name, OpenMode::Exclusive)) {
        *error = Table1.heldElsewhere() ? QStringLiteral(" База Табель блокирована ") : Table1.errorText();
        return false;
    }
    const int kodField = Table1.fieldIndex(QStringLiteral("KOD"));
    const int lkField = Table1.fieldIndex(QStringLiteral("LK"));
    // A negative index means the column is absent. This is checked before the first deletion, so
    // such a table is left as it was.
    if (kodField < 0 || lkField < 0) {
        *error = QStringLiteral("Табель ") + name + QStringLiteral(" без полей KOD и LK");
        return false;
    }
    // Every totals row goes; the timesheet window appends it again.
    QHash<qint64, int> rowOfKod;
    for (Table1.first(); !Table1.eof();) {
        if (Table1.integer(lkField) == TimesheetTotalsKod) {
            if (!Table1.deleteRecord()) {
                *error = Table1.errorText();
                return false;
            }
            // No next() here: the deletion has already moved on to the following row, and another
            // step would skip it.
            continue;
        }
        // If a KOD occurs twice, the later row replaces the earlier one in the index and is the
        // one updated.
        rowOfKod.insert(Table1.integer(kodField), Table1.recNo());
        Table1.next();
    }
    const QDate first = FirstDayOfMonth(periodStart);
    const QDate last = LastDayOfMonth(periodStart);
    const bool hasR001 = Table1.fieldIndex(QStringLiteral("R001")) >= 0;
    for (dann.first(); !dann.eof();) {
        const qint64 kod = dann.integer(QStringLiteral("KOD"));
        const QString fio = dann.text(QStringLiteral("FIO"));
        if (dann.integer(QStringLiteral("LK")) == 0 && IsBlank(fio)) {
            if (!dann.deleteRecord()) { // the next card becomes current
                *error = dann.errorText();
                return false;
            }
            continue;
        }
        const QDate npd = dann.date(QStringLiteral("NPD"));
        // A card is passed over when work starts after the month's end, such as 1 May for an April
        // table. A row it already has in the table is not removed.
        if ((npd.isValid() && npd > last) || dann.text(QStringLiteral("METKA")).trimmed() == u"A") {
            dann.next();
            continue;
        }
        bool isNew = false;
        if (rowOfKod.contains(kod)) {
            if (!Table1.goToRecord(rowOfKod.value(kod)) || !Table1.edit()) {
                *error = Table1.errorText();
                return false;
            }
        } else {
            if (!Table1.append()) {
                *error = Table1.errorText();
                return false;
            }
            isNew = true;
        }
        // Existing rows get only the name and the two B fields; KOD and LK are written for new
        // rows alone. The chain stops at the first failed write.
        bool whole = (!isNew
                      || (Table1.setValue(kodField, kod) && Table1.setValue(lkField, dann.integer(QStringLiteral("LK")))))
                     && Table1.setValue(QStringLiteral("FIO"), fio)
                     && Table1.setValue(QStringLiteral("B_KOD"), dann.text(QStringLiteral("B_KOD")))
                     && Table1.setValue(QStringLiteral("BB_K"), dann.text(QStringLiteral("BB_K")));
        // A table without the working-days column gets its rows all the
        // same, without the count.
        if (isNew && hasR001) {
            QDate from = first;
            if (npd.isValid() && npd > first) {
                const QDate dDol = dann.date(QStringLiteral("D_DOL"));
                // No appointment date: the employee counts from NPD.
                from = dDol.isValid() ? dDol : npd;
            }
            // An appointment after the month's end gives 0 days without asking for a count over a
            // reversed range.
            const int days = from <= last ? WorkDaysBetween(dann.text(QStringLiteral("DWEE")).trimmed(), from, last) : 0;
            whole = whole && Table1.setValue(QStringLiteral("R001"), QString::number(days));
        }
        if (!whole || !Table1.post()) {
            *error = Table1.errorText();
            Table1.cancel();
            return false;
        }
        // A second card with the same KOD then updates this row instead of appending another.
        if (isNew)
            rowOfKod.insert(kod, Table1.recNo());
        dann.next();
    }
    return true;
}

void korspClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    bool missing = false;
    const bool ok = CorrectTimesheetLists(DataPath, PeriodStart, &error, &missing);
    QApplication::restoreOverrideCursor();
    // Must come before the message: in this case ok is false and error is empty.
    if (missing) {
        WindowRegistry::runModalWindow(QStringLiteral("TFormNewTab"));
        return;
    }
    Seams::showMessage(ok ? QStringLiteral(" Корректировка закончена ") : error);
}

void RegisterTimesheetCorrection()
{
    // The registry takes a function that returns a window; this command opens none of its own to
    // hand back, hence nullptr.
    WindowRegistry::registerWindow(QStringLiteral("Tzelt_o.korspClick"), [](QWidget *) -> QWidget * {
        korspClick();
        return nullptr;
    });
}

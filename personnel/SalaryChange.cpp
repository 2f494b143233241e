/*
 * Applies one order to many employee records as a single change: it either takes position data
 * from the staff schedule or works out new salaries by percentage. The work runs in three stages:
 * plan the new values, build the new bytes as a trial, then write under an undo journal. The same
 * two lambdas build the bytes in the trial and for the real write, so a value that does not fit
 * its field is met before the tables are touched. Once the journal has begun, a failure goes
 * through one rollback path. A change cut off part-way is put back by a later call of the recovery
 * function, which looks for the journal in the same undo folder.
 */
#include "SalaryChange.h"

#include "platform/db/DbfTable.h"
#include "platform/db/TableUndo.h"
#include "platform/os/NumberText.h"
#include "platform/os/SafeFile.h"
#include "shell/CardDictionary.h"
#include "shell/NumberProcedures.h"
#include "shell/TextProcedures.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QVariantMap>

namespace SalaryChange {

namespace {

// Both apply and recoverUnfinished pass this name. With two different names an interrupted change
// would not be found again.
const QString UndoFolder = QStringLiteral("IZOKL.UND");
const QString UnfinishedNotice =
    QStringLiteral("Смена окладов не была закончена: DANN.DBF и NAZN.DBF возвращены в состояние до неё");

// Decimal values in millionths.
using Wide = __int128;
// Products of two scaled values carry this factor twice, hence the 128-bit type. A salary of
// 100000000 at 120 % is 1e14 times 1.2e8, or 1.2e22, while a qint64 ends near 9.2e18.
constexpr qint64 Unit = 1000000;

// Returns false so that a bool function can report and leave in one statement. A null error
// pointer is allowed, since newSalary defaults to one.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// "+20", "-30", "0.10", "1 001,5": an exact decimal in millionths.
std::optional<Wide> parseDecimal(QString text)
{
    // Spaces go first, so "1 001,5" becomes "1001.5": whole 1001, fraction 5 after one place,
    // padded to 500000, giving 1001500000. A second point or another stray character gives
    // nullopt, and so does a sign without digits.
    text.remove(u' ');
    text.replace(u',', u'.');
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    int i = 0;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        ++i;
    }
    Wide whole = 0, fraction = 0;
    int places = 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        digits = true;
        const int d = c.unicode() - u'0';
        if (!point) {
            whole = whole * 10 + d;
            // Tested after each digit, so the next multiplication by 10 and the later one by Unit
            // stay far inside 128 bits.
            if (whole > Wide(1) << 80)
                return std::nullopt;
        } else if (places < 6) {
            fraction = fraction * 10 + d;
            ++places;
        } else if (places == 6) {
            // Past millionths: round half up once, drop the rest.
            if (d >= 5)
                fraction += 1;
            ++places;
        }
    }
    if (!digits)
        return std::nullopt;
    // Pads a short fraction to six places. A fraction that was rounded has places at 7 and is left
    // alone. "0.9999995" rounds to a fraction of 1000000, which the sum below carries into the
    // whole part as 1.
    for (int p = places; p < 6; ++p)
        fraction *= 10;
    const Wide v = whole * Unit + fraction;
    return negative ? -v : v;
}

// num / den rounded to a whole number, halves to even.
Wide roundHalfEven(Wide num, Wide den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    Wide q = num / den, r = num % den;
    // Turns C++ division toward zero into division downward, so that the remainder is positive and
    // one test serves both signs. For -25 / 10, q = -2 and r = -5 become q = -3 and r = 5. That is
    // a tie with q odd, so the result is -2.
    if (r < 0) {
        r += den;
        q -= 1;
    }
    const Wide twice = 2 * r;
    if (twice > den || (twice == den && (q % 2 != 0)))
        q += 1;
    return q;
}

// Gives the stored number as text with six decimals, the precision parseDecimal keeps, so the
// computation starts from the decimal value and not from its binary neighbour.
QString salaryText(const Dataset &row, int field)
{
    return NumberText::formatFixed(row.number(field), 6);
}

// Whose card another user holds, and where when his workstation is known.
QString heldCardText(DbfTable &dann, int recNo)
{
    // A record that cannot be read makes every field below come out empty, and the message then
    // names the employee as "?".
    const char *rec = dann.rawRecord(recNo);
    const auto field = [&](const char *name) {
        const int f = dann.fieldIndex(QString::fromLatin1(name));
        return rec && f >= 0 ? dann.fieldText(rec, f).trimmed() : QString();
    };
    QString who = field("FAM");
    if (who.isEmpty())
        who = field("FIO");
    QString text = QStringLiteral("Карточку сотрудника %1").arg(who.isEmpty() ? QStringLiteral("?") : who);
    if (const QString number = field("LK"); !number.isEmpty())
        text += QStringLiteral(" (табельный № %1)").arg(number);
    text += QStringLiteral(" изменяет другой пользователь");
    if (const int station = dann.recordHolder(recNo); station >= 0)
        text += QStringLiteral(" на рабочем месте № %1").arg(station);
    return text;
}

// The decision for one employee, made before writing. The values are applied to whatever bytes the
// record holds at write time, so they name only the fields the order sets.
struct Planned
{
    int recNo = 0;
    QVariantMap values; // DANN.DBF fields to write
};

} // namespace

// With 1001.00 and +20, num is 120000000 x 1001000000 and den 100000000, that is 1201200000
// millionths. A blank step gives 1201.20. Step "100" fits 12 whole times and gives 1200, so a
// stepped result is cut toward zero and not rounded to the nearest step.
std::optional<double> newSalary(const QString &salary, const QString &percent, const QString &step, QString *error)
{
    const auto s = parseDecimal(salary);
    const auto p = parseDecimal(percent.trimmed());
    if (!s || !p) {
        fail(error, QStringLiteral("«%1» не число").arg(!s ? salary : percent));
        return std::nullopt;
    }
    // X = (P + 100) x S / 100, as num / den millionths.
    const Wide num = (*p + 100 * Unit) * *s;
    const Wide den = 100 * Unit;
    QString r = step.trimmed();
    r.replace(u',', u'.');
    if (r.isEmpty())
        return double(roundHalfEven(num, den * (Unit / 100))) / 100.0;
    const auto rs = parseDecimal(r);
    if (!rs || *rs == 0 || (!r.contains(u'.') && *rs % Unit != 0)) {
        fail(error, rs && *rs == 0 ? QStringLiteral("Шаг округления 0") : QStringLiteral("«%1» не число").arg(step));
        return std::nullopt;
    }
    // The whole part of X / R, toward zero.
    const Wide wholeSteps = num / (den * *rs);
    // Multiplying the step back stays in whole millionths: for 0.10 it is 12012 x 100000 =
    // 1201200000. A step written with a point is then rounded to hundredths, while one without is
    // a whole number and leaves no fraction.
    const Wide result = *rs * wholeSteps; // millionths
    if (r.contains(u'.'))
        return double(roundHalfEven(result, Unit / 100)) / 100.0;
    return double(result / Unit) + double(result % Unit) / double(Unit);
}

// The order of stages matters: read and plan, build all bytes as a trial, begin the journal, write
// DANN.DBF, append to NAZN.DBF, flush, close both tables, commit. The number of changed employees
// is handed out after the commit, so a failure leaves it at 0.
bool apply(const QString &folder, const Order &order, int *changed, QString *error)
{
    *changed = 0;
    QString err;
    const auto dictionary = ReadCardDictionary(folder, CardDictionaryTable, &err);
    if (!dictionary)
        return fail(error, err);
    QStringList history;
    for (const CardFieldRow &r : *dictionary)
        if (r.inAppointmentHistory() && !r.file_n.trimmed().isEmpty())
            history << r.file_n.trimmed();

    DbfTable dann, nazn, pod, dol;
    if (!dann.open(folder, PersonnelTable))
        return fail(error, dann.errorText());
    if (!nazn.open(folder, AppointmentTable))
        return fail(error, nazn.errorText());
    // Department names for the new rows; without the departments table
    // (a new installation) the rows get none.
    QHash<QString, QString> departments;
    if (QFileInfo(DbfTable::tablePath(folder, QStringLiteral("POD.DBF"))).isFile()) {
        if (!pod.open(folder, QStringLiteral("POD.DBF")))
            return fail(error, pod.errorText());
        for (pod.first(); !pod.eof(); pod.next())
            departments.insert(pod.text(QStringLiteral("B_KOD")).trimmed(), pod.text(QStringLiteral("POD")).trimmed());
        (void)pod.close(); // only read
    }

    struct Position
    {
        QString dol, kdol, kat;
        double dol1 = 0;
        qint64 razr = 0, klas = 0;
    };
    QHash<QString, Position> schedule;
    if (order.mode == Mode::Schedule) {
        if (!dol.open(folder, QStringLiteral("DOL.DBF")))
            return fail(error, dol.errorText());
        for (dol.first(); !dol.eof(); dol.next()) {
            Position p;
            p.dol = dol.text(QStringLiteral("dol"));
            p.kdol = dol.text(QStringLiteral("kdol"));
            p.dol1 = dol.number(QStringLiteral("dol1"));
            p.razr = dol.integer(QStringLiteral("razr"));
            p.klas = dol.integer(QStringLiteral("klas"));
            if (dol.fieldIndex(QStringLiteral("kat")) >= 0)
                p.kat = dol.text(QStringLiteral("kat"));
            const QString key = p.kdol.trimmed();
            // When the schedule has several rows with one code, the first is used. Rows with a
            // blank code cannot be matched and are left out.
            if (!key.isEmpty() && !schedule.contains(key))
                schedule.insert(key, p);
        }
        (void)dol.close(); // only read
    }

    // Everything is decided before anything is written.
    const int salaryField = dann.fieldIndex(QStringLiteral("DOL1"));
    if (salaryField < 0)
        return fail(error, QStringLiteral("Нет поля DOL1 в базе DANN.DBF"));
    const QString department = order.department.trimmed();
    QList<Planned> plan;
    for (dann.first(); !dann.eof(); dann.next()) {
        if (dann.text(QStringLiteral("METKA")).trimmed() != u"R")
            continue;
        // An employee whose position date is the order's date or later is passed over. As the plan
        // sets D_DOL to the order's date, repeating the same order does not raise a salary twice.
        // A record without a valid date takes part.
        const QDate since = dann.date(QStringLiteral("D_DOL"));
        if (since.isValid() && !(order.date > since))
            continue;
        if (!department.isEmpty() && dann.text(QStringLiteral("B_KOD")).trimmed() != department)
            continue;
        Planned p;
        p.recNo = dann.recNo();
        if (order.mode == Mode::Schedule) {
            const QString kdol = dann.text(QStringLiteral("KDOL")).trimmed();
            if (kdol.isEmpty() || !schedule.contains(kdol))
                continue;
            const Position &pos = schedule[kdol];
            p.values = {{QStringLiteral("DOL"), pos.dol},   {QStringLiteral("KDOL"), pos.kdol},
                        {QStringLiteral("DOL1"), pos.dol1}, {QStringLiteral("RAZR"), pos.razr},
                        {QStringLiteral("KLAS"), pos.klas}, {QStringLiteral("KAT"), pos.kat}};
        } else {
            const double s = dann.number(salaryField);
            // Both ends belong to the range: with 1000 to 2000, salaries of exactly 1000 and 2000
            // are changed.
            if (s < order.rangeFrom || s > order.rangeTo)
                continue;
            const auto n = newSalary(salaryText(dann, salaryField), order.percent, order.step, &err);
            if (!n)
                return fail(error, err);
            p.values = {{QStringLiteral("DOL1"), *n}};
        }
        p.values.insert(QStringLiteral("D_DOL"), order.date);
        plan << p;
    }
    // No matching employee counts as success with 0 changed, and no journal is begun.
    if (plan.isEmpty())
        return true;

    // Every new byte is made before anything is written: the employees'
    // records as they will be, and their appointment rows.
    const int length = dann.recordLength();
    // Holds pointers into plan, so plan must not grow or shrink from here on.
    QHash<int, const Planned *> byRecord;
    for (const Planned &p : plan)
        byRecord.insert(p.recNo, &p);
    // Starts from the bytes it is given and replaces just the planned fields, so what another
    // workstation stored in other fields of the record is kept. A planned field that DANN.DBF
    // lacks is passed over.
    const auto change = [&](int recNo, const char *now, QByteArray *after) {
        *after = QByteArray(now, length);
        const Planned &p = *byRecord.value(recNo);
        for (auto it = p.values.begin(); it != p.values.end(); ++it) {
            const int f = dann.fieldIndex(it.key());
            if (f >= 0 && !dann.setFieldValue(after, f, it.value()))
                return false;
        }
        return true;
    };
    // Builds an appointment row from the bytes of an already changed record: the dictionary's
    // history fields that both tables have, then department name, order number and order date.
    // Those three are set last and so win over copied values. A department code without a name
    // gives an empty POD.
    const auto rowOf = [&](const QByteArray &person, QByteArray *row) {
        *row = nazn.blankRecord();
        for (const QString &f : history) {
            const int from = dann.fieldIndex(f), to = nazn.fieldIndex(f);
            if (from >= 0 && to >= 0 && !nazn.setFieldValue(row, to, dann.fieldValue(person.constData(), from)))
                return false;
        }
        const int podField = nazn.fieldIndex(QStringLiteral("POD"));
        const int bkod = dann.fieldIndex(QStringLiteral("B_KOD"));
        const QString podName = bkod < 0 ? QString() : departments.value(dann.fieldText(person.constData(), bkod).trimmed());
        return (podField < 0 || nazn.setFieldValue(row, podField, podName))
               && nazn.setFieldValue(row, nazn.fieldIndex(QStringLiteral("OSN")), order.number)
               && nazn.setFieldValue(row, nazn.fieldIndex(QStringLiteral("DATA1")), order.date);
    };
    // The trial run. Its rows are thrown away further down and built again from the records as
    // written; its purpose is to fail here, while there is still nothing to undo.
    QList<int> records;
    QByteArray rows, person, row;
    for (const Planned &p : plan) {
        const char *now = dann.rawRecord(p.recNo);
        if (!now)
            return fail(error, dann.errorText());
        if (!change(p.recNo, now, &person))
            return fail(error, dann.errorText());
        if (!rowOf(person, &row))
            return fail(error, nazn.errorText());
        records << p.recNo;
        rows += row;
    }

    // The journal that puts back the change's own records is on the disk
    // before the first write, and stays there until the last one is: a
    // kill or a power cut part-way is undone by whoever comes next, and
    // what other workstations posted meanwhile stays.
    TableUndo journal(folder, UndoFolder);
    if (!journal.begin({PersonnelTable, AppointmentTable}, UnfinishedNotice, error))
        return false;
    // putBack: what is said once everything is put back.
    auto undo = [&](const QString &text, const QString &putBack = QString()) {
        // What they wrote the journal puts back.
        (void)dann.close();
        (void)nazn.close();
        // A failed rollback without a text of its own gets one, because an empty e means that
        // everything was put back and allows the caller's closing words to be added.
        QString e;
        if (!journal.rollback(&e) && e.isEmpty())
            e = QStringLiteral("Изменения не отменены");
        *changed = 0;
        return fail(error, e.isEmpty() ? text + putBack : text + u'\n' + e);
    };
    // The order's posts are flushed once, at its end.
    DbfTable::Operation operation;
    // Each record is made again from its bytes as they are when it is
    // written, should another workstation have posted it since; the rows
    // copy the records as written.
    int held = 0;
    // After a failure, held above 0 is the number of the record another user keeps locked. The
    // message then names that employee's card instead of giving the general error.
    if (!journal.writeRecords(dann, records, change, &err, &held)) {
        if (held > 0)
            return undo(heldCardText(dann, held), QStringLiteral(". Оклады не изменены"));
        return undo(err);
    }
    rows.clear();
    for (int rec : records) {
        const char *now = dann.rawRecord(rec);
        if (!now || !rowOf(QByteArray(now, length), &row))
            return undo(now ? nazn.errorText() : dann.errorText());
        rows += row;
    }
    if (nazn.appendRecords(rows) == 0)
        return undo(nazn.errorText());
    if (!operation.finish())
        return undo(dann.errorText().isEmpty() ? nazn.errorText() : dann.errorText());
    // Stored first so that a failed close of DANN.DBF does not skip closing NAZN.DBF. Both must be
    // closed before the journal commits, since a close can still fail and the rollback needs the
    // journal.
    const bool dannClosed = dann.close();
    if (!nazn.close() || !dannClosed)
        return undo(dannClosed ? nazn.errorText() : dann.errorText());
    if (!journal.commit(&err))
        return undo(err);
    *changed = int(records.size());
    return true;
}

// Returns the notice when records were put back. A journal that was found but not restored gives
// its error, unless its change is marked as still running; in that case nothing is said.
QString recoverUnfinished(const QString &folder)
{
    const TableUndo::Recovery r = TableUndo::recover(folder, UndoFolder);
    if (r.restored)
        return r.notice;
    return r.found && !r.running ? r.error : QString();
}

} // namespace SalaryChange

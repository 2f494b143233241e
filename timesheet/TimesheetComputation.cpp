#include "timesheet/TimesheetComputation.h"
#include "timesheet/TimesheetTables.h"

#include "platform/db/DbfTable.h"
#include "platform/db/TableUndo.h"
#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "shell/DocumentRunner.h"
#include "shell/ProgramState.h"
#include "shell/TextProcedures.h"
#include "shell/TimesheetDictionary.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <functional>
#include <memory>
#include <algorithm>

namespace {

// Leading and trailing blanks cut off in the string's own room.
void trimInPlace(QString *s)
{
    const QStringView t = QStringView(*s).trimmed();
    if (t.size() == s->size())
        return;
    const qsizetype at = t.data() - s->constData(), n = t.size();
    s->truncate(at + n);
    s->remove(0, at);
}

QString tableFile(const QString &folder, const QString &name) { return DbfTable::tablePath(folder, name); }
bool tableExists(const QString &folder, const QString &name) { return QFileInfo(tableFile(folder, name)).isFile(); }

// The program folder's hook script: the ".FRM" switches it on, the ".FRN"
// is the script.
void runHook(const QString &workFolder, const QString &folder, const QString &base)
{
    const QString frm = folder + base + QStringLiteral(".FRM");
    const QString frn = folder + base + QStringLiteral(".FRN");
    const QString frmPath = workFolder.isEmpty() ? PathResolver::resolve(frm) : PathResolver::resolveIn(workFolder, frm);
    if (!QFileInfo(frmPath).isFile())
        return;
    RunFormFile(workFolder.isEmpty() ? frn : PathResolver::resolveIn(workFolder, frn), 0);
}

QDate dateOf(const Dataset &ds, int index)
{
    if (index < 0)
        return QDate();
    if (ds.field(index).type == 'D')
        return ds.date(index);
    return QDate::fromString(ds.text(index).trimmed(), QStringLiteral("dd.MM.yyyy"));
}

// The month's holidays from PRAZ.DBF, up to the day after its last day.
bool readHolidays(const QString &dataFolder, TimesheetMonth *month, QString *error)
{
    DbfTable t;
    if (!t.open(dataFolder, QStringLiteral("PRAZ.DBF"), OpenMode::Shared)) {
        *error = t.errorText();
        return false;
    }
    const int data = t.fieldIndex(QStringLiteral("DATA"));
    if (data < 0) {
        *error = QStringLiteral("В таблице праздников PRAZ.DBF нет поля DATA");
        return false;
    }
    const QDate from = month->periodStart, to = month->lastDay().addDays(1);
    for (t.first(); !t.eof(); t.next()) {
        const QDate d = dateOf(t, data);
        if (d.isValid() && d >= from && d <= to)
            month->holidays.insert(d);
    }
    return true;
}

bool readCalendars(const QString &dataFolder, WorkCalendarBook *book, QString *error)
{
    DbfTable t;
    if (!t.open(dataFolder, QStringLiteral("KAL.DBF"), OpenMode::Shared)) {
        *error = t.errorText();
        return false;
    }
    const int nom = t.fieldIndex(QStringLiteral("NOM")), met = t.fieldIndex(QStringLiteral("MET")),
              data = t.fieldIndex(QStringLiteral("DATA")), praz = t.fieldIndex(QStringLiteral("PRAZ"));
    int day[31];
    for (int i = 0; i < 31; ++i)
        day[i] = t.fieldIndex(QStringLiteral("D%1").arg(i + 1, 2, 10, QChar(u'0')));
    for (t.first(); !t.eof(); t.next()) {
        WorkCalendar c;
        c.nom = nom >= 0 ? t.text(nom) : QString();
        c.met = met >= 0 ? t.text(met).trimmed() : QString();
        c.data = dateOf(t, data);
        c.praz = praz >= 0 && !t.text(praz).trimmed().isEmpty();
        for (int i = 0; i < 31; ++i)
            c.codes << (day[i] >= 0 ? TrimRight(t.text(day[i])) : QString());
        book->add(c);
    }
    return true;
}

struct DataColumn
{
    QString name;
    char type = 'C'; // 'C' or 'N'
    int card = -1;  // field of DANN.DBF
    int month = -1; // field of the month table
    // Texts into texts and whole numbers into numbers go from bytes to
    // bytes, over the field emptied first.
    bool copied = false;
    DbfTable::FieldCopy copy;
    DbfTable::EncodedField blank; // the month field emptied
    FieldReader reader;     // the card's field
};

// Everything one employee row needs, shared by the computation and the
// one-row recalculation.
struct RowContext
{
    QString dataFolder;
    TimesheetMonth month;
    QList<TimesheetColumnRow> dictionary; // rows in use
    QList<TotalColumn> totals;
    QList<int> totalFields; // field of the month table per total, -1 none
    QList<DataColumn> dataColumns;
    QList<int> dayFields;
    WorkCalendarBook calendars;
    bool calendarsRead = false;
    AbsenceTable trips, vacations, sickLeaves;
    EncodedValues encoded;
    TotalFormulas formulas;
    // Card fields.
    FieldReader kod, npd, metka, dDol, dwee, dlit, kal, fio, lk, metT, bKod;
    QByteArray blank; // a month table record with every field empty
    // The fields a row's computation writes (the days, the totals with a
    // formula) as spans of the record, and their bytes by the row's key:
    // cards of one key share them.
    DbfTable::FieldSet rowFields; // what a row computes: its day and total fields
    QHash<QByteArray, QByteArray> rowBytes;
    static constexpr qsizetype kSharedRows = 4096;
    QByteArray key; // a row's key, room reused

    bool prepare(const QString &folder, const QDate &start, QString *error)
    {
        dataFolder = folder;
        month = TimesheetMonth(start);
        const auto rows = ReadTimesheetDictionary(dataFolder, error);
        if (!rows)
            return false;
        for (const TimesheetColumnRow &r : *rows)
            if (r.inUse())
                dictionary << r;
        for (const TimesheetColumnRow &r : dictionary) {
            const QString tip = r.tip.trimmed();
            if (tip == u"R" || tip == u"H" || tip == u"C")
                totals << TotalColumn{tip, r.formul.trimmed()};
        }
        if (!readHolidays(dataFolder, &month, error))
            return false;
        return true;
    }

    bool loadAbsences(QString *error)
    {
        return trips.load(dataFolder, QStringLiteral("KOM.DBF"), month, error)
            && vacations.load(dataFolder, QStringLiteral("OTP.DBF"), month, error)
            && sickLeaves.load(dataFolder, QStringLiteral("BOLL.DBF"), month, error);
    }

    // Field numbers of the card and of the month table.
    bool bind(const DbfTable &dann, DbfTable &table, QString *error)
    {
        kod = FieldReader(dann, QStringLiteral("KOD"));
        npd = FieldReader(dann, QStringLiteral("NPD"));
        metka = FieldReader(dann, QStringLiteral("METKA"));
        dDol = FieldReader(dann, QStringLiteral("D_DOL"));
        dwee = FieldReader(dann, QStringLiteral("DWEE"));
        dlit = FieldReader(dann, QStringLiteral("DLIT"));
        kal = FieldReader(dann, QStringLiteral("KAL"));
        fio = FieldReader(dann, QStringLiteral("FIO"));
        lk = FieldReader(dann, QStringLiteral("LK"));
        metT = FieldReader(dann, QStringLiteral("MET_T"));
        bKod = FieldReader(dann, QStringLiteral("B_KOD"));
        blank = table.blankRecord();
        rowBytes.clear();
        if (kod.index() < 0) {
            *error = QStringLiteral("В таблице DANN.DBF нет поля KOD");
            return false;
        }
        if (table.fieldIndex(QStringLiteral("KOD")) < 0) {
            *error = QStringLiteral("В структуре табеля нет поля KOD");
            return false;
        }
        dataColumns.clear();
        for (const TimesheetColumnRow &r : dictionary) {
            if (r.tip.trimmed() != u"D")
                continue;
            const qsizetype semi = r.formul.indexOf(u';');
            if (semi < 0)
                continue;
            const QString letter = r.formul.mid(semi + 1).left(1);
            if (letter != u"C" && letter != u"N")
                continue; // date columns stay empty; other letters give none
            DataColumn c;
            c.name = r.formul.left(semi).trimmed();
            c.type = char(letter.at(0).unicode());
            c.card = dann.fieldIndex(c.name);
            c.month = table.fieldIndex(c.name);
            if (c.card < 0) {
                *error = QStringLiteral("В таблице DANN.DBF нет поля %1, названного в структуре табеля").arg(c.name);
                return false;
            }
            if (c.month >= 0) {
                const FieldDef from = dann.field(c.card), to = table.field(c.month);
                const bool number = (from.type == 'N' || from.type == 'F') && from.kind() != FieldKind::Float
                                 && (to.type == 'N' || to.type == 'F');
                c.copied = c.type == 'C' ? from.type == 'C' && to.type == 'C' : number;
                c.blank = table.blankField(c.month);
                c.reader = FieldReader(dann, c.name);
                if (c.copied)
                    c.copy = table.fieldCopy(dann, c.card, c.month);
                dataColumns << c;
            }
        }
        dayFields.clear();
        for (int d = 1; d <= month.days(); ++d) {
            const int f = table.fieldIndex(QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0')));
            if (f < 0) {
                *error = QStringLiteral("В таблице %1 нет столбца дня %2").arg(QFileInfo(table.path()).fileName()).arg(d);
                return false;
            }
            dayFields << f;
        }
        totalFields.clear();
        for (const TimesheetColumnRow &r : dictionary) {
            const QString tip = r.tip.trimmed();
            if (tip == u"R" || tip == u"H" || tip == u"C")
                totalFields << table.fieldIndex(TotalColumnName(tip, r.tab));
        }
        QList<int> written = dayFields;
        for (int i = 0; i < totals.size(); ++i)
            if (totalFields[i] >= 0 && !totals[i].formula.isEmpty())
                written << totalFields[i];
        rowFields = table.fieldSet(written);
        return true;
    }

    // The card of a record of DANN.DBF into *c, its texts' room reused
    // from card to card.
    void cardInto(const DbfTable &dann, const char *raw, TimesheetCard *c) const
    {
        c->kod = kod.wholeNumber(dann, raw).value_or(0);
        c->npd = npd.date(dann, raw);
        metka.textInto(dann, raw, &c->metka);
        trimInPlace(&c->metka);
        c->dDol = dDol.date(dann, raw);
        dwee.textInto(dann, raw, &c->dwee);
        dlit.textInto(dann, raw, &c->dlit);
        trimInPlace(&c->dlit);
        kal.textInto(dann, raw, &c->kal);
    }
    TimesheetCard cardOf(const DbfTable &dann, const char *raw) const
    {
        TimesheetCard c;
        cardInto(dann, raw, &c);
        return c;
    }

    // The card's data columns (of its record raw) into a record of the
    // month table.
    bool putCardValues(const DbfTable &dann, const char *raw, DbfTable &table, QByteArray *rec, QString *error) const
    {
        for (const DataColumn &c : dataColumns) {
            if (c.copied && raw && rec->size() == blank.size()) {
                table.putEncoded(rec, c.blank);
                if (!c.copy.apply(raw, rec)) {
                    *error = table.errorText();
                    return false;
                }
                continue;
            }
            QVariant v;
            if (c.type == 'C')
                v = TrimRight(c.reader.text(dann, raw));
            else if (const auto n = c.reader.wholeNumber(dann, raw))
                v = *n;
            if (!table.setFieldValue(rec, c.month, v)) {
                *error = table.errorText();
                return false;
            }
        }
        return true;
    }

    // Day codes and totals into the record; the applied absence rows lose
    // their mark.
    bool computeRow(const TimesheetCard &card, DbfTable &table, QByteArray *rec, QString *error)
    {
        EmployeeAbsences a{trips.of(card.kod), vacations.of(card.kod), sickLeaves.of(card.kod)};
        const QStringView k = QStringView(card.kal).trimmed();
        if (!k.isEmpty() && k != u"0" && !calendarsRead) {
            if (!readCalendars(dataFolder, &calendars, error))
                return false;
            calendarsRead = true;
        }
        const auto clearMarks = [&] {
            return trips.clearMarks(a.trips, error) && vacations.clearMarks(a.vacations, error)
                && sickLeaves.clearMarks(a.sickLeaves, error);
        };
        TimesheetRowKey(month, card, a, &key);
        if (const auto it = rowBytes.constFind(key); it != rowBytes.constEnd() && rec->size() == blank.size()) {
            table.putFields(rec, rowFields, *it);
            return clearMarks();
        }
        // Every day column gets its code (the row holds one per day), so
        // the record's days need no clearing first.
        const auto row = ComputeTimesheetRow(month, card, a, &calendars, totals, error, &formulas);
        if (!row)
            return false;
        // A value a field refuses leaves what the record had there: such a
        // row is not shared.
        bool shared = rec->size() == blank.size() && rowBytes.size() < kSharedRows;
        for (int d = 0; d < dayFields.size(); ++d)
            shared &= encoded.put(table, rec, dayFields[d], d < row->days.size() ? row->days.at(d) : QString());
        for (int i = 0; i < totals.size(); ++i) {
            if (totalFields[i] >= 0 && row->totals[i])
                shared &= encoded.put(table, rec, totalFields[i], *row->totals[i]);
            shared &= totalFields[i] < 0 || row->totals[i].has_value() == !totals[i].formula.isEmpty();
        }
        if (shared)
            rowBytes.insert(key, table.takeFields(rec->constData(), rowFields));
        return clearMarks();
    }

    // The absence marks gathered so far into their tables.
    bool flushMarks(QString *error)
    {
        return trips.flushMarks(error) && vacations.flushMarks(error) && sickLeaves.flushMarks(error);
    }
};

bool setCardMark(DbfTable &dann, int metT, const QString &mark, QString *error)
{
    if (metT < 0)
        return true;
    const char *raw = dann.rawRecord(dann.recNo());
    if (!raw || dann.fieldText(raw, metT).trimmed() == mark)
        return true;
    QByteArray rec(raw, dann.recordLength());
    if (!dann.setFieldValue(&rec, metT, mark) || !dann.writeRecord(dann.recNo(), rec)) {
        *error = dann.errorText();
        return false;
    }
    return true;
}

// Rows of the month table by KOD.
QHash<qint64, int> rowsByKod(const DbfTable &table)
{
    QHash<qint64, int> rows;
    const int kod = table.fieldIndex(QStringLiteral("KOD"));
    const int n = table.fileRecordCount();
    for (int r = 1; r <= n; ++r) {
        const char *raw = table.rawRecord(r);
        if (!raw || DbfTable::isDeletedRecord(raw) || table.fieldIsNull(raw, kod))
            continue;
        rows.insert(table.fieldInteger(raw, kod), r);
    }
    return rows;
}

// Writes rec as record recNo, or appends it when recNo is 0.
bool storeRecord(DbfTable &table, int *recNo, const QByteArray &rec, QString *error)
{
    if (*recNo > 0) {
        if (!table.writeRecord(*recNo, rec)) {
            *error = table.errorText();
            return false;
        }
        return true;
    }
    *recNo = table.appendRecord(rec);
    if (*recNo == 0) {
        *error = table.errorText();
        return false;
    }
    return true;
}

// Rows of the month table while it is computed. The table is open
// exclusively, so new rows are gathered and appended a few thousand at a
// time (and when the computation ends or stops): one write instead of a
// locked append each.
class RowStore
{
public:
    explicit RowStore(DbfTable &table) : m_table(table), m_base(table.fileRecordCount())
    {
        m_pending.reserve(qsizetype(kBatch) * table.recordLength());
    }
    ~RowStore()
    {
        QString ignored;
        flush(&ignored);
    }

    // A copy of record recNo, gathered or in the table.
    QByteArray record(int recNo) const
    {
        if (recNo > m_base)
            return m_pending.mid(qsizetype(recNo - m_base - 1) * m_table.recordLength(), m_table.recordLength());
        return QByteArray(m_table.rawRecord(recNo), m_table.recordLength());
    }

    // Record recNo, gathered or in the table, into *rec; blank when
    // recNo is 0.
    void recordInto(int recNo, const QByteArray &blank, QByteArray *rec) const
    {
        const qsizetype length = m_table.recordLength();
        const char *from = recNo == 0 ? blank.constData()
                         : recNo > m_base ? m_pending.constData() + qsizetype(recNo - m_base - 1) * length
                                          : m_table.rawRecord(recNo);
        if (!from || (recNo == 0 && blank.size() != length)) {
            *rec = recNo == 0 ? blank : record(recNo);
            return;
        }
        rec->resize(length);
        std::memcpy(rec->data(), from, size_t(length));
    }

    // Writes rec as record recNo, or adds it when recNo is 0.
    bool store(int *recNo, const QByteArray &rec, QString *error)
    {
        const int length = m_table.recordLength();
        if (*recNo == 0) {
            if (m_pending.size() >= qsizetype(kBatch) * length && !flush(error))
                return false;
            m_pending += rec;
            *recNo = m_base + int(m_pending.size() / length);
            return true;
        }
        if (*recNo > m_base) {
            std::memcpy(m_pending.data() + qsizetype(*recNo - m_base - 1) * length, rec.constData(), size_t(length));
            return true;
        }
        return storeRecord(m_table, recNo, rec, error);
    }

    bool flush(QString *error)
    {
        if (m_pending.isEmpty())
            return true;
        const int count = int(m_pending.size() / m_table.recordLength());
        const int first = m_table.appendRecords(m_pending);
        m_pending.resize(0); // keeps its room for the next rows
        if (first != m_base + 1) {
            *error = first == 0 ? m_table.errorText()
                                : QStringLiteral("Таблица %1 изменена во время расчета").arg(m_table.path());
            return false;
        }
        m_base += count;
        return true;
    }

private:
    static constexpr int kBatch = 4096;
    DbfTable &m_table;
    int m_base;
    QByteArray m_pending;
};

// The MET_T marks a computation clears, on the cards and in the absence
// tables, as one operation of the record journal: unless the month is
// computed to its end they are put back (by the destructor, or by the next
// start after a kill), the message of a failed putting back added to the
// computation's.
class MarksUndo
{
public:
    MarksUndo(const QString &dataFolder, QString *error) : m_undo(dataFolder, QStringLiteral("TABEL-XXXXXX.UND")), m_error(error) {}
    ~MarksUndo()
    {
        if (!m_begun)
            return;
        // Marks still gathered go in first, so that they are put back too.
        if (m_settle)
            m_settle();
        QString why;
        if (!m_undo.rollback(&why))
            *m_error += (m_error->isEmpty() ? QString() : QStringLiteral("\n")) + why;
    }
    // What writes the marks gathered by writers that outlive this one.
    void settleFirst(std::function<void()> settle) { m_settle = std::move(settle); }
    bool begin(const QStringList &tables)
    {
        m_begun = m_undo.begin(tables, QStringLiteral("Расчет табеля не был закончен: отметки MET_T возвращены"), m_error);
        return m_begun;
    }
    bool commit()
    {
        if (!m_undo.commit(m_error))
            return false;
        m_begun = false;
        return true;
    }

private:
    TableUndo m_undo;
    QString *m_error;
    std::function<void()> m_settle;
    bool m_begun = false;
};

} // namespace

TimesheetComputation::TimesheetComputation(TimesheetRunOptions options) : m_options(std::move(options)) {}

QString TimesheetComputation::tableName() const
{
    const QDate p = m_options.periodStart;
    return MonthTableName(QStringLiteral("%1").arg(p.month(), 2, 10, QChar(u'0')),
                          QString::number(p.year()));
}

TimesheetRunResult TimesheetComputation::run()
{
    TimesheetRunResult result;
    const QString data = m_options.dataFolder;
    const QString work = m_options.workFolder;
    const QString name = tableName();
    RowContext ctx;
    if (!m_options.periodStart.isValid()) {
        result.error = QStringLiteral("Не задан учетный месяц");
        return result;
    }
    if (!ctx.prepare(data, m_options.periodStart, &result.error))
        return result;

    if (m_options.runScripts)
        runHook(work, QStringLiteral("DOCUM\\FRMK\\"), QStringLiteral("TABEL_BEGIN"));

    result.started = true;
    // The month's writes are flushed once, when the computation ends.
    DbfTable::Operation operation;
    // The shared table goes only when nobody holds it.
    // Why it stays when it is not in use: a folder that cannot be written.
    QString kept;
    if (tableExists(data, name)) {
        DbfTable old;
        if (old.open(data, name, OpenMode::Exclusive))
            (void)SafeFile::removeFile(old.path(), &kept); // one that stays is found below, kept saying why
        else if (!old.heldElsewhere())
            kept = old.errorText();
    }
    if (!tableExists(data, name)) {
        const auto defs = MonthTableColumns(ctx.dictionary, m_options.periodStart, &result.error);
        if (!defs)
            return result;
        if (!DbfTable::create(work, name, *defs, TableFormat::FoxPro, &result.error))
            return result;
        result.tableBuilt = true;
    } else {
        result.disableAllEmployees = !DepartmentGroupFilter.isEmpty();
        if (!tableExists(work, name)) {
            result.error = kept.isEmpty()
                               ? QStringLiteral("Таблица %1 занята другим пользователем, а в рабочей папке её нет").arg(name)
                               : kept;
            return result;
        }
    }

    DbfTable dann;
    if (!dann.open(data, QStringLiteral("DANN.DBF"), OpenMode::Shared)) {
        result.error = dann.errorText();
        return result;
    }
    DbfTable table;
    if (!table.open(work, name, OpenMode::Exclusive)) {
        result.error = table.errorText();
        return result;
    }
    if (!ctx.bind(dann, table, &result.error) || !ctx.loadAbsences(&result.error))
        return result;
    QStringList marked;
    if (!dann.isReadOnly())
        marked << QFileInfo(dann.path()).fileName();
    for (const AbsenceTable *a : {&ctx.trips, &ctx.vacations, &ctx.sickLeaves})
        if (a->table.isActive() && !a->table.isReadOnly())
            marked << QFileInfo(a->table.path()).fileName();
    MarksUndo marks(data, &result.error);
    if (!marks.begin(marked))
        return result;
    marks.settleFirst([&ctx] {
        QString ignored;
        (void)ctx.flushMarks(&ignored); // a mark not written leaves its card as it was; the run has failed and said so
    });

    // The employee query: everyone not in the archive, of the department.
    const bool allDepartments = m_options.department == u"all" || m_options.department.isEmpty();
    // Read from the records' bytes in file order, as a walk through the
    // visible records would find them.
    QList<int> employees;
    QString text; // room reused
    dann.first(); // the table as others left it, appends included
    for (int rec = 1, count = dann.fileRecordCount(); rec <= count; ++rec) {
        const char *raw = dann.rawRecord(rec);
        if (!raw || DbfTable::isDeletedRecord(raw))
            continue;
        if (ctx.metka.index() >= 0 && (ctx.metka.textInto(dann, raw, &text), text == u"A"))
            continue;
        if (!allDepartments && (ctx.bKod.index() < 0 || (ctx.bKod.textInto(dann, raw, &text), text != m_options.department)))
            continue;
        employees << rec;
    }
    result.employees = int(employees.size());

    QHash<qint64, int> rows = rowsByKod(table);
    rows.reserve(employees.size() + 1); // each employee's row and the totals
    MarkWriter cardMarks(&dann, ctx.metT.index(), QString());
    QString fio; // room reused
    TimesheetCard card; // room reused
    RowStore store(table);
    QByteArray rec; // the row being made, room reused
    const QDate first = ctx.month.periodStart, last = ctx.month.lastDay();
    for (int i = 0; i < employees.size(); ++i) {
        const int cardRec = employees[i];
        // The record's bytes, valid up to its mark at the end.
        const char *raw = dann.rawRecord(cardRec);
        if (!raw || DbfTable::isDeletedRecord(raw))
            continue;
        ctx.fio.textInto(dann, raw, &fio);
        if (m_options.progress
            && !m_options.progress(i, result.employees,
                                   ctx.lk.text(dann, raw) + QStringLiteral("   ") + fio + QString(21, u' '))) {
            result.stopped = true;
            break;
        }
        ctx.cardInto(dann, raw, &card);
        const bool started = !card.npd.isValid() || card.npd <= last;
        const bool status = card.metka == u"R" || (card.metka == u"Y" && card.dDol.isValid() && card.dDol >= first);
        // The totals row's key is never an employee's.
        if (started && !IsBlank(fio) && status && card.kod != TimesheetTotalsKod) {
            int &recNo = rows[card.kod];
            store.recordInto(recNo, ctx.blank, &rec);
            if (!ctx.putCardValues(dann, raw, table, &rec, &result.error))
                return result;
            if (!ctx.computeRow(card, table, &rec, &result.error)) {
                // As far as it got: the card values with the days emptied.
                const QString why = result.error;
                QByteArray partial = recNo > 0 ? store.record(recNo) : table.blankRecord();
                ctx.putCardValues(dann, raw, table, &partial, &result.error);
                // An empty value fits every day field; the run has failed
                // and says why whatever this leaves.
                for (int f : std::as_const(ctx.dayFields))
                    (void)table.setFieldValue(&partial, f, QString());
                store.store(&recNo, partial, &result.error);
                store.flush(&result.error);
                result.error = why;
                return result;
            }
            if (!store.store(&recNo, rec, &result.error))
                return result;
            ++result.computed;
        }
        if (!cardMarks.mark(cardRec, &result.error))
            return result;
    }
    if (!ctx.flushMarks(&result.error) || !cardMarks.flush(&result.error))
        return result;

    // The totals row; the timesheet window fills in its sums.
    int &totalsRec = rows[TimesheetTotalsKod];
    QByteArray totals = totalsRec > 0 ? store.record(totalsRec) : table.blankRecord();
    bool named = true;
    for (const char *f : {"KOD", "LK"})
        if (const int idx = table.fieldIndex(QLatin1String(f)); idx >= 0)
            named = named && table.setFieldValue(&totals, idx, TimesheetTotalsKod);
    if (const int idx = table.fieldIndex(QStringLiteral("FIO")); idx >= 0)
        named = named && table.setFieldValue(&totals, idx, QStringLiteral("итого:"));
    if (!named) {
        result.error = table.errorText();
        return result;
    }
    if (!store.store(&totalsRec, totals, &result.error) || !store.flush(&result.error))
        return result;
    if (!table.flush() || !dann.flush()) {
        result.error = table.errorText().isEmpty() ? dann.errorText() : table.errorText();
        return result;
    }
    if (!marks.commit())
        return result;
    if (!table.close()) {
        result.error = table.errorText();
        return result;
    }
    result.ok = true;
    return result;
}

bool TimesheetComputation::copyToDataFolder(const QString &workFolder, const QString &dataFolder, const QString &name,
                                            QString *error)
{
    QString scratch;
    if (!error)
        error = &scratch;
    error->clear();
    const QString src = tableFile(workFolder, name);
    if (!QFileInfo(src).isFile())
        return false;
    // A table in use is silence; anything else that stops the copy is told.
    auto refused = [error](const DbfTable &t) {
        if (!t.heldElsewhere())
            *error = t.errorText();
        return false;
    };
    {
        // The working copy must not be in the middle of a write.
        DbfTable probe;
        if (!probe.open(workFolder, name, OpenMode::Exclusive))
            return refused(probe);
    }
    // An existing shared table is replaced only while we hold it alone.
    DbfTable held;
    if (tableExists(dataFolder, name) && !held.open(dataFolder, name, OpenMode::Exclusive))
        return refused(held);
    return SafeFile::copyAtomic(src, tableFile(dataFolder, name), error);
}

bool TimesheetComputation::handOver(QString *error)
{
    const bool copied = copyToDataFolder(m_options.workFolder, m_options.dataFolder, tableName(), error);
    if (m_options.runScripts)
        runHook(m_options.workFolder, QStringLiteral("DOCUM\\FRMZ\\"), QStringLiteral("TABEL_END"));
    return copied;
}

bool DepartmentExists(const QString &dataFolder, const QString &code)
{
    const QString c = code.left(2);
    DbfTable pod;
    if (c.isEmpty() || !pod.open(dataFolder, QStringLiteral("POD.DBF"), OpenMode::Shared))
        return false;
    const int b = pod.fieldIndex(QStringLiteral("B_KOD"));
    if (b < 0)
        return false;
    for (pod.first(); !pod.eof(); pod.next())
        if (pod.text(b) == c)
            return true;
    return false;
}

bool ReadTimesheetHolidays(const QString &dataFolder, TimesheetMonth *month, QString *error)
{
    QString scratch;
    return readHolidays(dataFolder, month, error ? error : &scratch);
}

bool RecalculateTimesheetRow(const QString &dataFolder, const QDate &periodStart, qint64 kod, QString *error)
{
    QString scratch;
    if (!error)
        error = &scratch;
    if (kod == TimesheetTotalsKod)
        return true;
    RowContext ctx;
    if (!ctx.prepare(dataFolder, periodStart, error))
        return false;
    const QString name = MonthTableName(QStringLiteral("%1").arg(periodStart.month(), 2, 10, QChar(u'0')),
                                        QString::number(periodStart.year()));
    DbfTable dann;
    if (!dann.open(dataFolder, QStringLiteral("DANN.DBF"), OpenMode::Shared)) {
        *error = dann.errorText();
        return false;
    }
    DbfTable table;
    if (!table.open(dataFolder, name, OpenMode::Shared)) {
        *error = table.errorText();
        return false;
    }
    if (!ctx.bind(dann, table, error))
        return false;
    int cardRec = 0;
    for (dann.first(); !dann.eof(); dann.next()) {
        const char *raw = dann.rawRecord(dann.recNo());
        if (ctx.metka.index() >= 0 && ctx.metka.text(dann, raw) == u"A")
            continue;
        if (ctx.kod.wholeNumber(dann, raw) == kod) {
            cardRec = dann.recNo();
            break;
        }
    }
    int recNo = rowsByKod(table).value(kod);
    if (cardRec == 0 || recNo == 0)
        return true;
    if (!ctx.loadAbsences(error))
        return false;
    QByteArray rec(table.rawRecord(recNo), table.recordLength());
    const char *card = dann.rawRecord(cardRec);
    if (!ctx.putCardValues(dann, card, table, &rec, error) || !storeRecord(table, &recNo, rec, error))
        return false;
    if (!ctx.computeRow(ctx.cardOf(dann, card), table, &rec, error) || !ctx.flushMarks(error)
        || !storeRecord(table, &recNo, rec, error))
        return false;
    return setCardMark(dann, ctx.metT.index(), QStringLiteral("8"), error);
}

#include "timesheet/TimesheetComputation.h"

#include "platform/db/DbfTable.h"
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
#include <memory>
#include <unordered_map>

namespace {

// A field of the current record as Dataset::text gives it, read from the
// record's bytes (no field description copied, no value in between).
QString currentText(const DbfTable &t, int index)
{
    const char *raw = index >= 0 ? t.rawRecord(t.recNo()) : nullptr;
    return raw ? t.fieldText(raw, index) : QString();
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

std::optional<qint64> wholeNumberOf(const Dataset &ds, int index)
{
    if (index < 0)
        return std::nullopt;
    if (isNumeric(ds.field(index).kind())) {
        if (ds.isNull(index))
            return std::nullopt;
        return ds.integer(index);
    }
    const auto v = NumberText::parse(ds.text(index).trimmed());
    if (!v)
        return std::nullopt;
    return qint64(*v);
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

// The MET_T marks of one shared table, gathered and written a span of
// records at a time (only the mark's bytes change) instead of one record
// at a time. Records that already hold the mark are not written.
class MarkWriter
{
public:
    MarkWriter() = default;
    MarkWriter(DbfTable *table, int field, QString mark) { bind(table, field, std::move(mark)); }
    MarkWriter(const MarkWriter &) = delete;
    MarkWriter &operator=(const MarkWriter &) = delete;
    ~MarkWriter()
    {
        QString ignored;
        flush(&ignored);
    }

    void bind(DbfTable *table, int field, QString mark)
    {
        m_table = table;
        m_field = field;
        m_mark = std::move(mark);
    }

    bool mark(int recNo, QString *error)
    {
        if (!m_table || m_field < 0)
            return true;
        const char *raw = m_table->rawRecord(recNo);
        if (!raw || m_table->fieldText(raw, m_field).trimmed() == m_mark)
            return true;
        m_pending << recNo;
        // A table that cannot be written says so where the first mark goes.
        if (m_pending.size() >= kBatch || m_table->isReadOnly())
            return flush(error);
        return true;
    }

    bool flush(QString *error)
    {
        if (m_pending.isEmpty())
            return true;
        const bool ok = m_table->writeField(m_pending, m_field, m_mark);
        m_pending.clear();
        if (!ok)
            *error = m_table->errorText();
        return ok;
    }

private:
    static constexpr qsizetype kBatch = 2048;
    DbfTable *m_table = nullptr;
    int m_field = -1;
    QString m_mark;
    QList<int> m_pending;
};

// One absence table, its rows of the month by employee, kept open for the
// MET_T marks. A table that does not exist holds no absences.
struct AbsenceTable
{
    DbfTable table;
    int metT = -1;
    QHash<qint64, QList<AbsenceRow>> rows;
    MarkWriter marks; // after the table: goes first

    bool load(const QString &dataFolder, const QString &name, const TimesheetMonth &month, QString *error)
    {
        if (!tableExists(dataFolder, name))
            return true;
        if (!table.open(dataFolder, name, OpenMode::Shared)) {
            *error = table.errorText();
            return false;
        }
        const int kod = table.fieldIndex(QStringLiteral("KOD")), d1 = table.fieldIndex(QStringLiteral("DATA1")),
                  d2 = table.fieldIndex(QStringLiteral("DATA2")), otper = table.fieldIndex(QStringLiteral("OTPER")),
                  otpP = table.fieldIndex(QStringLiteral("OTP_P"));
        metT = table.fieldIndex(QStringLiteral("MET_T"));
        marks.bind(&table, metT, QString());
        if (kod < 0 || d1 < 0 || d2 < 0) {
            *error = QStringLiteral("В таблице %1 нет полей KOD, DATA1, DATA2").arg(name);
            return false;
        }
        // Most rows lie outside the month: their dates are read from the
        // record's bytes, and only the month's rows are read as the walk
        // over the table reads them.
        const bool rawDates = table.field(d1).type == 'D' && table.field(d2).type == 'D';
        table.first(); // the table as others left it, appends included
        const int count = table.fileRecordCount();
        for (int rec = 1; rec <= count; ++rec) {
            const char *raw = table.rawRecord(rec);
            if (!raw || DbfTable::isDeletedRecord(raw))
                continue;
            AbsenceRow r;
            if (rawDates) {
                r.data1 = table.fieldDate(raw, d1);
                r.data2 = table.fieldDate(raw, d2);
                if (!AbsenceTouchesMonth(r.data1, r.data2, month))
                    continue;
            }
            if (!table.goToRecord(rec))
                continue;
            if (!rawDates) {
                r.data1 = dateOf(table, d1);
                r.data2 = dateOf(table, d2);
                if (!AbsenceTouchesMonth(r.data1, r.data2, month))
                    continue;
            }
            const auto k = wholeNumberOf(table, kod);
            if (!k)
                continue;
            r.recNo = table.recNo();
            if (otper >= 0)
                r.otper = table.text(otper);
            if (otpP >= 0)
                r.otpP = TrimRight(table.text(otpP));
            rows[*k] << r;
        }
        return true;
    }

    QList<AbsenceRow> of(qint64 kod) const { return rows.value(kod); }

    // The row was applied: its mark goes.
    bool clearMarks(const QList<AbsenceRow> &applied, QString *error)
    {
        for (const AbsenceRow &r : applied)
            if (!marks.mark(r.recNo, error))
                return false;
        return true;
    }

    bool flushMarks(QString *error) { return marks.flush(error); }
};

// Field bytes of the values that rows repeat (day codes, totals): each
// distinct value of a field is encoded once and copied afterwards, with the
// bytes setFieldValue gives.
class EncodedValues
{
public:
    bool put(DbfTable &table, QByteArray *rec, int field, const QString &text)
    {
        if (rec->size() != table.recordLength() || field < 0)
            return table.setFieldValue(rec, field, text);
        // A column often gets what it got in the row before.
        if (field >= m_last.size())
            m_last.resize(field + 1);
        Last &last = m_last[field];
        if (!last.bytes || last.text != text) {
            const auto key = std::make_pair(field, text);
            auto it = m_bytes.find(key);
            if (it == m_bytes.end()) {
                const char type = table.field(field).type;
                // Only types whose value overwrites the whole field.
                if (m_bytes.size() >= kMaxValues || (type != 'C' && type != 'N' && type != 'F'))
                    return table.setFieldValue(rec, field, text);
                QByteArray scratch = table.blankRecord();
                if (!table.setFieldValue(&scratch, field, text))
                    return table.setFieldValue(rec, field, text); // its own message, the record untouched
                const int offset = table.fieldOffset(field);
                it = m_bytes.emplace(key, Bytes{offset, scratch.mid(offset, table.field(field).length)}).first;
            }
            last.text = text;
            last.bytes = &it->second; // the map's nodes never move
        }
        std::memcpy(rec->data() + last.bytes->offset, last.bytes->bytes.constData(), size_t(last.bytes->bytes.size()));
        return true;
    }

private:
    static constexpr size_t kMaxValues = 4096;
    struct Bytes
    {
        int offset;
        QByteArray bytes;
    };
    struct Last
    {
        QString text;
        const Bytes *bytes = nullptr;
    };
    struct KeyHash
    {
        size_t operator()(const std::pair<int, QString> &k) const { return qHash(k.second, size_t(k.first)); }
    };
    std::unordered_map<std::pair<int, QString>, Bytes, KeyHash> m_bytes;
    QList<Last> m_last;
};

struct DataColumn
{
    QString name;
    char type; // 'C' or 'N'
    int card = -1;  // field of DANN.DBF
    int month = -1; // field of the month table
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
    int kod = -1, npd = -1, metka = -1, dDol = -1, dwee = -1, dlit = -1, kal = -1, fio = -1, lk = -1, metT = -1,
        bKod = -1;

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
    bool bind(const DbfTable &dann, const DbfTable &table, QString *error)
    {
        kod = dann.fieldIndex(QStringLiteral("KOD"));
        npd = dann.fieldIndex(QStringLiteral("NPD"));
        metka = dann.fieldIndex(QStringLiteral("METKA"));
        dDol = dann.fieldIndex(QStringLiteral("D_DOL"));
        dwee = dann.fieldIndex(QStringLiteral("DWEE"));
        dlit = dann.fieldIndex(QStringLiteral("DLIT"));
        kal = dann.fieldIndex(QStringLiteral("KAL"));
        fio = dann.fieldIndex(QStringLiteral("FIO"));
        lk = dann.fieldIndex(QStringLiteral("LK"));
        metT = dann.fieldIndex(QStringLiteral("MET_T"));
        bKod = dann.fieldIndex(QStringLiteral("B_KOD"));
        if (kod < 0) {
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
            DataColumn c{r.formul.left(semi).trimmed(), char(letter.at(0).unicode()), -1, -1};
            c.card = dann.fieldIndex(c.name);
            c.month = table.fieldIndex(c.name);
            if (c.card < 0) {
                *error = QStringLiteral("В таблице DANN.DBF нет поля %1, названного в структуре табеля").arg(c.name);
                return false;
            }
            if (c.month >= 0)
                dataColumns << c;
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
        return true;
    }

    TimesheetCard cardOf(const DbfTable &dann) const
    {
        TimesheetCard c;
        c.kod = wholeNumberOf(dann, kod).value_or(0);
        c.npd = dateOf(dann, npd);
        c.metka = currentText(dann, metka).trimmed();
        c.dDol = dateOf(dann, dDol);
        c.dwee = currentText(dann, dwee);
        c.dlit = currentText(dann, dlit).trimmed();
        c.kal = currentText(dann, kal);
        return c;
    }

    // The card's data columns into a record of the month table.
    bool putCardValues(const DbfTable &dann, DbfTable &table, QByteArray *rec, QString *error) const
    {
        for (const DataColumn &c : dataColumns) {
            QVariant v;
            if (c.type == 'C')
                v = TrimRight(currentText(dann, c.card));
            else if (const auto n = wholeNumberOf(dann, c.card))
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
        const QString k = card.kal.trimmed();
        if (!k.isEmpty() && k != u"0" && !calendarsRead) {
            if (!readCalendars(dataFolder, &calendars, error))
                return false;
            calendarsRead = true;
        }
        // Every day column gets its code (the row holds one per day), so
        // the record's days need no clearing first.
        const auto row = ComputeTimesheetRow(month, card, a, &calendars, totals, error, &formulas);
        if (!row)
            return false;
        for (int d = 0; d < dayFields.size(); ++d)
            encoded.put(table, rec, dayFields[d], d < row->days.size() ? row->days.at(d) : QString());
        for (int i = 0; i < totals.size(); ++i)
            if (totalFields[i] >= 0 && row->totals[i])
                encoded.put(table, rec, totalFields[i], *row->totals[i]);
        return trips.clearMarks(a.trips, error) && vacations.clearMarks(a.vacations, error)
            && sickLeaves.clearMarks(a.sickLeaves, error);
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
            (void)SafeFile::removeFile(old.path(), &kept);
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

    // The employee query: everyone not in the archive, of the department.
    const bool allDepartments = m_options.department == u"all" || m_options.department.isEmpty();
    QList<int> employees;
    for (dann.first(); !dann.eof(); dann.next()) {
        if (ctx.metka >= 0 && dann.text(ctx.metka) == u"A")
            continue;
        if (!allDepartments && (ctx.bKod < 0 || dann.text(ctx.bKod) != m_options.department))
            continue;
        employees << dann.recNo();
    }
    result.employees = int(employees.size());

    QHash<qint64, int> rows = rowsByKod(table);
    MarkWriter cardMarks(&dann, ctx.metT, QString());
    RowStore store(table);
    const QDate first = ctx.month.periodStart, last = ctx.month.lastDay();
    for (int i = 0; i < employees.size(); ++i) {
        if (!dann.goToRecord(employees[i]))
            continue;
        const QString lk = currentText(dann, ctx.lk);
        const QString fio = currentText(dann, ctx.fio);
        if (m_options.progress
            && !m_options.progress(i, result.employees, lk + QStringLiteral("   ") + fio + QString(21, u' '))) {
            result.stopped = true;
            break;
        }
        const TimesheetCard card = ctx.cardOf(dann);
        const bool started = !card.npd.isValid() || card.npd <= last;
        const bool status = card.metka == u"R" || (card.metka == u"Y" && card.dDol.isValid() && card.dDol >= first);
        // The totals row's key is never an employee's.
        if (started && !IsBlank(fio) && status && card.kod != TimesheetTotalsKod) {
            int &recNo = rows[card.kod];
            QByteArray rec = recNo > 0 ? store.record(recNo) : table.blankRecord();
            if (!ctx.putCardValues(dann, table, &rec, &result.error))
                return result;
            if (!ctx.computeRow(card, table, &rec, &result.error)) {
                // As far as it got: the card values with the days emptied.
                const QString why = result.error;
                QByteArray partial = recNo > 0 ? store.record(recNo) : table.blankRecord();
                ctx.putCardValues(dann, table, &partial, &result.error);
                for (int f : std::as_const(ctx.dayFields))
                    table.setFieldValue(&partial, f, QString());
                store.store(&recNo, partial, &result.error);
                store.flush(&result.error);
                result.error = why;
                return result;
            }
            if (!store.store(&recNo, rec, &result.error))
                return result;
            ++result.computed;
        }
        if (!cardMarks.mark(dann.recNo(), &result.error))
            return result;
    }
    if (!ctx.flushMarks(&result.error) || !cardMarks.flush(&result.error))
        return result;

    // The totals row; the timesheet window fills in its sums.
    int &totalsRec = rows[TimesheetTotalsKod];
    QByteArray rec = totalsRec > 0 ? store.record(totalsRec) : table.blankRecord();
    for (const char *f : {"KOD", "LK"})
        if (const int idx = table.fieldIndex(QLatin1String(f)); idx >= 0)
            table.setFieldValue(&rec, idx, TimesheetTotalsKod);
    if (const int idx = table.fieldIndex(QStringLiteral("FIO")); idx >= 0)
        table.setFieldValue(&rec, idx, QStringLiteral("итого:"));
    if (!store.store(&totalsRec, rec, &result.error) || !store.flush(&result.error))
        return result;
    if (!table.flush() || !dann.flush()) {
        result.error = table.errorText().isEmpty() ? dann.errorText() : table.errorText();
        return result;
    }
    table.close();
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
        if (ctx.metka >= 0 && dann.text(ctx.metka) == u"A")
            continue;
        if (wholeNumberOf(dann, ctx.kod) == kod) {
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
    if (!ctx.putCardValues(dann, table, &rec, error) || !storeRecord(table, &recNo, rec, error))
        return false;
    if (!ctx.computeRow(ctx.cardOf(dann), table, &rec, error) || !ctx.flushMarks(error)
        || !storeRecord(table, &recNo, rec, error))
        return false;
    return setCardMark(dann, ctx.metT, QStringLiteral("8"), error);
}

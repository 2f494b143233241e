#include "timesheet/TimesheetTables.h"

#include "platform/os/NumberText.h"
#include "shell/TextProcedures.h"

#include <QFileInfo>
#include <cmath>

FieldReader::FieldReader(const DbfTable &table, const QString &name) : m_index(table.fieldIndex(name))
{
    if (m_index < 0)
        return;
    const FieldDef f = table.field(m_index);
    m_type = f.type;
    m_kind = f.kind();
    m_plainNumber = ((f.type == 'N' || f.type == 'F') && f.length <= 15) || f.type == 'I';
}

QString FieldReader::text(const DbfTable &table, const char *record) const
{
    return m_index >= 0 && record ? table.fieldText(record, m_index) : QString();
}

void FieldReader::textInto(const DbfTable &table, const char *record, QString *out) const
{
    if (m_index >= 0 && record)
        table.fieldTextInto(record, m_index, out);
    else
        out->clear();
}

std::optional<qint64> FieldReader::wholeNumber(const DbfTable &table, const char *record) const
{
    if (m_index < 0 || !record)
        return std::nullopt;
    if (isNumeric(m_kind)) {
        double v = 0;
        if (m_plainNumber) {
            // Fifteen digits are exact in a double.
            if (!table.fieldNumberOf(record, m_index, &v))
                return std::nullopt;
            return std::fabs(v) < 9.0e18 ? qint64(v) : 0;
        }
        const QVariant value = table.fieldValue(record, m_index);
        if (value.isNull())
            return std::nullopt;
        return Dataset::integerOf(value);
    }
    const auto v = NumberText::parse(table.fieldText(record, m_index).trimmed());
    if (!v)
        return std::nullopt;
    return qint64(*v);
}

QDate FieldReader::date(const DbfTable &table, const char *record) const
{
    if (m_index < 0 || !record)
        return QDate();
    if (m_type == 'D') {
        QDate d;
        return table.fieldDateOf(record, m_index, &d) ? d : QDate();
    }
    return QDate::fromString(table.fieldText(record, m_index).trimmed(), QStringLiteral("dd.MM.yyyy"));
}

MarkWriter::~MarkWriter()
{
    // Only a run that already failed leaves marks here: every run flushes
    // them itself before it reports done, and a mark not written leaves
    // its card as it was.
    QString ignored;
    (void)flush(&ignored);
}

void MarkWriter::bind(DbfTable *table, int field, QString mark)
{
    m_table = table;
    m_field = field;
    m_mark = std::move(mark);
}

bool MarkWriter::mark(int recNo, QString *error)
{
    if (!m_table || m_field < 0)
        return true;
    const char *raw = m_table->rawRecord(recNo);
    if (!raw)
        return true;
    if (!differs(raw))
        return true;
    m_pending << recNo;
    // A table that cannot be written says so where the first mark goes.
    if (m_pending.size() >= kBatch || m_table->isReadOnly())
        return flush(error);
    return true;
}

bool MarkWriter::differs(const char *raw)
{
    // Visible ASCII bytes are the text they spell in every page the tables
    // are kept in, with no blank around them to trim: compared as they stand.
    QByteArrayView bytes;
    if (m_table->fieldBytes(raw, m_field, &bytes)) {
        bool plain = true;
        for (const char c : bytes)
            plain = plain && c > ' ' && c < '\x7f';
        if (plain)
            return QLatin1String(bytes.data(), bytes.size()) != m_mark;
    }
    m_table->fieldTextInto(raw, m_field, &m_text);
    return QStringView(m_text).trimmed() != m_mark;
}

bool MarkWriter::flush(QString *error)
{
    if (m_pending.isEmpty())
        return true;
    const bool ok = m_table->writeField(m_pending, m_field, m_mark);
    m_pending.clear();
    if (!ok)
        *error = m_table->errorText();
    return ok;
}

namespace {

// Eight bytes of a date field as they stand, as the number yyyyMMdd; -1
// for anything else, that no date can be read from.
int dateNumber(const char *p)
{
    int v = 0;
    for (int i = 0; i < 8; ++i) {
        const unsigned digit = unsigned(p[i] - '0');
        if (digit > 9)
            return -1;
        v = v * 10 + int(digit);
    }
    return v;
}

// The dates of a row cannot touch the month [from, to] (yyyyMMdd): as
// numbers they compare as the days they are (an impossible day, such as
// the 30th of February, lies outside every month's range of days), and a
// row touches the month only with a day inside it or valid days on both
// sides.
bool outsideMonth(const char *d1, const char *d2, int from, int to)
{
    const int v1 = dateNumber(d1), v2 = dateNumber(d2);
    const auto inside = [&](int v) { return v >= from && v <= to; }; // -1 is before every month
    if (inside(v1) || inside(v2))
        return false;
    return !(v1 >= 0 && v2 >= 0 && v1 < from && v2 > to);
}

// The few texts a column of many rows holds (kinds and codes of
// absences), decoded into one reused string and each kept once: rows of
// the same text share it.
class SharedTexts
{
public:
    const QString &of(const DbfTable &table, const char *record, const FieldReader &field)
    {
        field.textInto(table, record, &m_text);
        for (const QString &t : std::as_const(m_kept))
            if (t == m_text)
                return t;
        if (m_kept.size() < kMaxKept) {
            m_kept << QString(m_text.constData(), m_text.size());
            return m_kept.last();
        }
        m_other = QString(m_text.constData(), m_text.size());
        return m_other;
    }

private:
    static constexpr qsizetype kMaxKept = 16;
    QString m_text, m_other;
    QList<QString> m_kept;
};

} // namespace

bool AbsenceTable::load(const QString &dataFolder, const QString &name, const TimesheetMonth &month, QString *error)
{
    if (!QFileInfo(DbfTable::tablePath(dataFolder, name)).isFile())
        return true;
    if (!table.open(dataFolder, name, OpenMode::Shared)) {
        *error = table.errorText();
        return false;
    }
    const FieldReader kod(table, QStringLiteral("KOD")), d1(table, QStringLiteral("DATA1")),
        d2(table, QStringLiteral("DATA2")), otper(table, QStringLiteral("OTPER")), otpP(table, QStringLiteral("OTP_P"));
    metT = table.fieldIndex(QStringLiteral("MET_T"));
    marks.bind(&table, metT, QString());
    if (kod.index() < 0 || d1.index() < 0 || d2.index() < 0) {
        *error = QStringLiteral("В таблице %1 нет полей KOD, DATA1, DATA2").arg(name);
        return false;
    }
    // Most rows lie outside the month: their dates are compared as the
    // record's bytes hold them, and only the month's rows are read.
    const bool rawDates = table.field(d1.index()).type == 'D' && table.field(d2.index()).type == 'D';
    const int at1 = table.fieldOffset(d1.index()), at2 = table.fieldOffset(d2.index());
    const auto number = [](const QDate &d) { return d.year() * 10000 + d.month() * 100 + d.day(); };
    const int from = number(month.periodStart), to = number(month.lastDay());
    table.first(); // the table as others left it, appends included
    const int count = table.fileRecordCount();
    SharedTexts kinds, codes;
    for (int rec = 1; rec <= count; ++rec) {
        const char *raw = table.rawRecord(rec);
        if (!raw || DbfTable::isDeletedRecord(raw))
            continue;
        if (rawDates && outsideMonth(raw + at1, raw + at2, from, to))
            continue;
        AbsenceRow r;
        r.data1 = rawDates ? table.fieldDate(raw, d1.index()) : d1.date(table, raw);
        r.data2 = rawDates ? table.fieldDate(raw, d2.index()) : d2.date(table, raw);
        if (!AbsenceTouchesMonth(r.data1, r.data2, month))
            continue;
        const auto k = kod.wholeNumber(table, raw);
        if (!k)
            continue;
        r.recNo = rec;
        if (otper.index() >= 0)
            r.otper = kinds.of(table, raw, otper);
        if (otpP.index() >= 0)
            r.otpP = TrimRight(codes.of(table, raw, otpP));
        QList<AbsenceRow> &of = rows[*k];
        if (of.isEmpty())
            of.reserve(2); // most employees have one or two in a month
        of << std::move(r);
    }
    return true;
}

bool AbsenceTable::clearMarks(const QList<AbsenceRow> &applied, QString *error)
{
    for (const AbsenceRow &r : applied)
        if (!marks.mark(r.recNo, error))
            return false;
    return true;
}

bool EncodedValues::put(DbfTable &table, QByteArray *rec, int field, const QString &text)
{
    if (rec->size() != table.recordLength() || field < 0)
        return table.setFieldValue(rec, field, text);
    if (size_t(field) >= m_fields.size())
        m_fields.resize(size_t(field) + 1);
    Field &f = m_fields[size_t(field)];
    if (!f.hasLast || f.lastText != text) {
        auto it = f.encoded.constFind(text);
        if (it == f.encoded.constEnd()) {
            // A memo's text takes a block of each row's own.
            if (m_count >= kMaxValues || table.field(field).kind() == FieldKind::Memo)
                return table.setFieldValue(rec, field, text);
            DbfTable::EncodedField e;
            if (!table.encodeField(field, text, &e))
                return false; // its own message, the record untouched
            it = f.encoded.insert(text, e);
            ++m_count;
        }
        f.lastText = text;
        f.last = *it;
        f.hasLast = true;
    }
    table.putEncoded(rec, f.last);
    return true;
}

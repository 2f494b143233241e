/*
 * Keeps the dictionary that describes the columns of the monthly timesheet and turns its rows into
 * the field list of a month table. Rows start as the built-in defaults, are stored by INSERT
 * statements, read back as TimesheetColumnRow values and converted by MonthTableColumns, whose
 * result RebuildMonthTable passes to the shared-table rebuild. The reading and converting
 * functions return nullopt and leave the text in error, while the procedures that change tables
 * show it through Seams::showMessage. The data folder, the station number and the accounting
 * period come from program-wide state, so the period must be set before a month table is rebuilt.
 */
#include "shell/TimesheetDictionary.h"

#include "shell/DateProcedures.h"
#include "shell/DictionaryRows.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TableRebuild.h"
#include "shell/TextProcedures.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

QString timesheetDataFolder() { return PathResolver::resolve(DataPath); }

// The default rows contain no double quote themselves, so wrapping the text is enough for the
// INSERT statements built below.
QString inQuotes(const QString &s) { return u'"' + s + u'"'; }

// Here tip stands before wid, while TimesheetColumnRow has wid first. DefaultTimesheetRows puts
// them in the struct's order, so a new field must be placed with care in both.
struct Default
{
    const char *tab, *l, *s, *tip, *wid, *f;
};

// In "019" and "020" the first "B#" is the Latin B (a day off by the
// weekly pattern), "В#" the Cyrillic one (a day off inside a leave).
const Default kDefaults[] = {
    {"", "КОД", "КОД", "D", "0", "KOD;N"},
    {"", "Код отдела", "КО", "D", "2", "B_KOD;C"},
    {"", "Код группы", "КГ", "D", "2", "BB_K;C"},
    {"", "Номер", "№№", "D", "3", "NOM;C"},
    {"", "Таб номер", "Т№", "D", "0", "LK;N"},
    {"", "Фамилия И.О.", "ФИО", "D", "25", "FIO;C"},
    {"001", "Рабочие дни", "ФР", "R", "6", "1/2/3/4/5/6/7/8/9/10/11/12/  (-#)"},
    {"002", "Отпускные", "ОТ", "R", "4", "ОТ/"},
    {"003", "Больничные", "БЛ", "R", "4", "БЛ/"},
    {"004", "Командировки", "КО", "R", "3", "КО/"},
    {"006", "Без содержания", "БС", "R", "3", "БС/"},
    {"007", "Ученический", "УЧ", "R", "3", "УЧ/"},
    {"019", "Выходные,праздники", "B#", "R", "3", "B#/П#/В#/"},
    {"020", "Баланс", "БАЛ", "R", "3", "1/2/3/4/5/6/7/8/9/10/11/12/B#/П#/В#/ОТ/БЛ/УЧ/КО/БС/"},
    {"021", "Рабочие часы", "ЧС", "H", "8", "1/2/3/4/5/6/7/8/9/10/11/12/  (-#)"},
};
// Adding or dropping a default row must go with a change of this number.
static_assert(sizeof(kDefaults) / sizeof(kDefaults[0]) == 15);

// Accepts blanks around the number, so " 25 " gives 25, and refuses empty text, fractions and
// negatives. The value is written even on refusal (0 for text that is no number), so a caller must
// look at the result first.
bool wholeNumber(const QString &text, int *value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok && *value >= 0;
}

} // namespace

QString TimesheetDictionaryColumnsText()
{
    // The width of formul must agree with TimesheetFormulaWidth. With a smaller one here
    // WidenTimesheetDictionary would find a freshly made table narrow and rebuild it.
    return QStringLiteral("tab CHARACTER(3), nameL CHARACTER(25), nameS CHARACTER(4), wid CHARACTER(2), "
                          "tip CHARACTER(1), formul CHARACTER(80), metka CHARACTER(1)");
}

QList<TimesheetColumnRow> DefaultTimesheetRows()
{
    QList<TimesheetColumnRow> rows;
    // Each default gets the mark "+", so a new dictionary has its whole set of columns in use.
    for (const Default &d : kDefaults)
        rows << TimesheetColumnRow{QString::fromUtf8(d.tab), QString::fromUtf8(d.l),   QString::fromUtf8(d.s),
                                   QString::fromUtf8(d.wid), QString::fromUtf8(d.tip), QString::fromUtf8(d.f),
                                   QStringLiteral("+")};
    return rows;
}

std::optional<QList<TimesheetColumnRow>> ReadTimesheetDictionary(const QString &folder, QString *error)
{
    // The order of the names fixes the meaning of v[0] to v[6] below, which in turn fill the
    // struct by position. Change the list and the struct together.
    const auto texts = ReadDictionaryTexts(folder, TimesheetDictionaryTable,
                                           {QStringLiteral("tab"), QStringLiteral("nameL"), QStringLiteral("nameS"),
                                            QStringLiteral("wid"), QStringLiteral("tip"), QStringLiteral("formul"),
                                            QStringLiteral("metka")},
                                           error);
    if (!texts)
        return std::nullopt;
    QList<TimesheetColumnRow> rows;
    for (const QStringList &v : *texts)
        rows << TimesheetColumnRow{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    return rows;
}

// Month "03" and year "2024" give "T0324.DBF". The month must already have two digits, as nothing
// is padded here. Tzelt_o::timesheetTableName builds the same name and has to stay in step.
QString MonthTableName(const QString &month, const QString &year)
{
    return u'T' + month + year.right(2) + QStringLiteral(".DBF");
}

// Works in two stages: the rows in use are checked first, then the fields are added in three
// groups, data, days and totals. With the default rows and a month of 31 days that makes 6 + 31 +
// 9 = 46 fields.
std::optional<FieldDefs> MonthTableColumns(const QList<TimesheetColumnRow> &rows, const QDate &periodStart,
                                           QString *error)
{
    auto fail = [error](const QString &text) -> std::optional<FieldDefs> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    QList<TimesheetColumnRow> used;
    for (const TimesheetColumnRow &r : rows) {
        // Rows out of use are dropped before their width is looked at, so a bad width there does
        // not stop the rebuild.
        if (!r.inUse())
            continue;
        // The width has to be a whole number even for numeric and date fields, which do not use it
        // afterwards. The defaults carry "0" there, and an empty width is refused.
        int w = 0;
        if (!wholeNumber(r.wid, &w))
            return fail(QStringLiteral("Ширина «%1» строки «%2» структуры табеля не является целым числом")
                            .arg(r.wid.trimmed(), r.nameL.trimmed()));
        const QString tip = r.tip.trimmed();
        // These rows become character fields of the given width. For a data row the type follows
        // the semicolon: "FIO;C" is text and needs a real width, "KOD;N" is not and passes with 0.
        const bool text = tip == u"H" || tip == u"C" || tip == u"R"
                       || (tip == u"D" && r.formul.section(u';', 1).trimmed().startsWith(u'C'));
        // A DBF character field holds 1 to 254 characters.
        if (text && (w < 1 || w > 254))
            return fail(QStringLiteral("Ширина «%1» строки «%2» структуры табеля недопустима")
                            .arg(r.wid.trimmed(), r.nameL.trimmed()));
        used << r;
    }
    FieldDefs defs;
    for (const TimesheetColumnRow &r : used) {
        if (r.tip.trimmed() != u"D")
            continue;
        // A data row without a semicolon names no field type and adds no column.
        const qsizetype semi = r.formul.indexOf(u';');
        if (semi < 0)
            continue;
        // "FIO;C" splits into the name "FIO" and the letter "C". A letter other than C, N or D
        // adds no column.
        const QString name = r.formul.left(semi).trimmed();
        const QString letter = r.formul.mid(semi + 1).trimmed().left(1);
        int w = 0;
        // The result can be ignored, since the first loop has already refused widths that do not
        // parse.
        wholeNumber(r.wid, &w);
        if (letter == u"C")
            defs << FieldDef(name, 'C', w);
        else if (letter == u"N")
            defs << FieldDef(name, 'N', 11, 0);
        else if (letter == u"D")
            defs << FieldDef(name, 'D', 8);
    }
    // Without a valid date the number of day columns is unknown.
    if (!periodStart.isValid())
        return fail(QStringLiteral("Не задан учетный месяц"));
    const int days = LastDayOfMonth(periodStart).day();
    // Day 1 becomes "D01". A February of 29 days ends at "D29", so the number of fields differs
    // from month to month.
    for (int d = 1; d <= days; ++d)
        defs << FieldDef(QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0')), 'C', 4);
    for (const TimesheetColumnRow &r : used) {
        const QString tip = r.tip.trimmed();
        if (tip != u"H" && tip != u"C" && tip != u"R")
            continue;
        int w = 0;
        wholeNumber(r.wid, &w);
        // The type letter and the code form the name: "R" with "001" gives "R001", "H" with "021"
        // gives "H021".
        defs << FieldDef(tip + r.tab.trimmed(), 'C', w);
    }
    // Names are compared without regard to case and across the three groups, so a data row "d01;C"
    // clashes with the first day. A row fresh from CopyTimesheetRow keeps its code, type and mark,
    // so a copied total in use is refused here until one of them is changed.
    QSet<QString> seen;
    for (const FieldDef &f : defs) {
        const QString key = f.name.toUpper();
        if (seen.contains(key))
            return fail(QStringLiteral("Поле %1 повторяется в структуре табеля").arg(f.name));
        seen.insert(key);
    }
    return defs;
}

// True means that this call made the table; an existing table and a failure both give false.
bool CreateTimesheetDictionary()
{
    const QString folder = timesheetDataFolder();
    if (QFileInfo(DbfTable::tablePath(folder, TimesheetDictionaryTable)).isFile())
        return false;
    SqlDatabase db(folder);
    bool ok = db.execute(QStringLiteral("CREATE TABLE \"TAB.DBF\" (") + TimesheetDictionaryColumnsText() + u')');
    for (const TimesheetColumnRow &r : DefaultTimesheetRows()) {
        if (!ok)
            break;
        // The order of the values matches both column lists below from namel on, and the closing
        // bracket is part of the text.
        const QString tail = inQuotes(r.nameL) + QStringLiteral(", ") + inQuotes(r.nameS) + QStringLiteral(", ")
                           + inQuotes(r.tip) + QStringLiteral(", ") + inQuotes(r.wid) + QStringLiteral(", ")
                           + inQuotes(r.formul) + QStringLiteral(", ") + inQuotes(r.metka) + u')';
        // Data rows have no code, so the tab column is left out of their statement.
        if (r.tab.isEmpty())
            ok = db.execute(QStringLiteral("INSERT INTO TAB.DBF (namel, names, tip, wid, formul, metka) VALUES (") + tail);
        else
            ok = db.execute(QStringLiteral("INSERT INTO TAB.DBF (tab, namel, names, tip, wid, formul, metka) VALUES (")
                            + inQuotes(r.tab) + QStringLiteral(", ") + tail);
    }
    if (!ok) {
        QString error = db.errorText();
        // Half a dictionary would pass for a whole one at the next start.
        DbfTable t;
        // An exclusive open fails while another user has the table, and then the file is left
        // alone.
        if (t.open(folder, TimesheetDictionaryTable, OpenMode::Exclusive)) {
            (void)t.close(); // opened only to see nobody holds it
            if (QString kept; !SafeFile::removeFile(DbfTable::tablePath(folder, TimesheetDictionaryTable), &kept))
                error += u'\n' + kept;
        }
        Seams::showMessage(error);
        return false;
    }
    return true;
}

// The new width is set only in the field list read from the table; the rebuild then makes the file
// follow it. Once the table is replaced the result is true, even if restoring a cut formula fails.
bool WidenTimesheetDictionary()
{
    if (StationNumber != u"1")
        return false;
    const QString folder = timesheetDataFolder();
    if (!QFileInfo(DbfTable::tablePath(folder, TimesheetDictionaryTable)).isFile())
        return false;
    // The inner block ends the life of this table object before the rebuild works on the same
    // file.
    FieldDefs defs;
    {
        DbfTable t;
        if (!t.open(folder, TimesheetDictionaryTable, OpenMode::Shared))
            return false;
        defs = t.fields();
    }
    // A column that already has 80 characters leaves this false, so later starts end here without
    // a rebuild.
    bool narrow = false;
    for (FieldDef &f : defs)
        if (f.name.compare(u"formul", Qt::CaseInsensitive) == 0 && f.kind() == FieldKind::Text
            && f.length < TimesheetFormulaWidth) {
            f.length = TimesheetFormulaWidth;
            narrow = true;
        }
    if (!narrow)
        return false;
    QString error;
    RebuildOptions options;
    options.removeScratch = true;
    const RebuildOutcome o = RebuildSharedTable(folder, TimesheetDictionaryTable, defs, QString(),
                                                TimesheetScratchTable, options, &error);
    // Other outcomes that leave the table unreplaced stay silent, and the next start tries again.
    if (o == RebuildOutcome::Failed)
        Seams::showMessage(error);
    if (o != RebuildOutcome::Replaced)
        return false;
    // A default formula that the narrow column cut gets its end back; one
    // the user changed is his.
    DbfTable t;
    if (!t.open(folder, TimesheetDictionaryTable, OpenMode::Shared))
        return true;
    for (const TimesheetColumnRow &d : DefaultTimesheetRows()) {
        // The narrow column is taken to have held 50 characters. Of the defaults only code "020"
        // is longer: it has 51, so the cut took its last "/".
        if (d.formul.size() <= 50)
            continue;
        for (t.first(); !t.eof(); t.next()) {
            if (t.text(QStringLiteral("tab")).trimmed() != d.tab || t.text(QStringLiteral("tip")).trimmed() != d.tip
                || TrimRight(t.text(QStringLiteral("formul"))) != d.formul.left(50))
                continue;
            // On failure the edit is cancelled, so the loop can move on to the next row.
            if (!t.edit() || !t.setValue(QStringLiteral("formul"), d.formul) || !t.post()) {
                Seams::showMessage(t.errorText());
                t.cancel();
            }
        }
    }
    if (!t.close())
        Seams::showMessage(t.errorText());
    return true;
}

// The dictionary is read and checked in full before the month table is touched, so an error up to
// that point changes nothing.
bool RebuildMonthTable()
{
    const QString folder = timesheetDataFolder();
    // The file name comes from PeriodMonth and PeriodYear, but the number of days from PeriodStart
    // below. They have to describe the same month.
    const QString name = MonthTableName(PeriodMonth, PeriodYear);
    if (!QFileInfo(DbfTable::tablePath(folder, name)).isFile())
        return false;
    QString error;
    const auto rows = ReadTimesheetDictionary(folder, &error);
    if (!rows) {
        Seams::showMessage(error);
        return false;
    }
    const auto defs = MonthTableColumns(*rows, PeriodStart, &error);
    if (!defs) {
        Seams::showMessage(error);
        return false;
    }
    RebuildOptions options;
    options.dropIndexFiles = true;
    options.removeScratch = true;
    const RebuildOutcome o = RebuildSharedTable(folder, name, *defs, QString(), TimesheetScratchTable, options, &error);
    // A table in use gets its own message, so the error text is not needed for this outcome.
    if (o == RebuildOutcome::Busy) {
        Seams::showMessage(QStringLiteral(" База Табель блокирована "));
        return false;
    }
    if (o != RebuildOutcome::Replaced) {
        Seams::showMessage(error);
        return false;
    }
    return true;
}

void CopyTimesheetRow(Dataset &dictionary)
{
    if (StationNumber != u"1" || !HasCurrentRow(dictionary))
        return;
    // Changes still pending in the row are stored first, so the copy has them too. If they cannot
    // be stored, no copy is made.
    if (dictionary.state() != Dataset::State::Browse && !dictionary.post()) {
        Seams::showMessage(dictionary.errorText());
        return;
    }
    // Read before append, which makes the new empty row the current one.
    QVariantList values;
    for (int i = 0; i < dictionary.fieldCount(); ++i)
        values << dictionary.value(i);
    if (!dictionary.append()) {
        Seams::showMessage(dictionary.errorText());
        return;
    }
    const int nameL = dictionary.fieldIndex(QStringLiteral("nameL"));
    // A copy short of a value is no copy.
    bool whole = true;
    // Trailing blanks go before the "1" is added, so "Баланс" becomes "Баланс1". The other fields,
    // the code and the mark among them, are taken over unchanged.
    for (int i = 0; whole && i < values.size(); ++i)
        whole = dictionary.setValue(i, i == nameL ? QVariant(TrimRight(values[i].toString()) + u'1') : values[i]);
    if (!whole || !dictionary.post()) {
        Seams::showMessage(dictionary.errorText());
        dictionary.cancel();
    }
}

void ToggleTimesheetMark(Dataset &dictionary)
{
    if (StationNumber != u"1" || !HasCurrentRow(dictionary))
        return;
    // Anything other than "+" counts as not marked and turns into "+".
    const QString next = dictionary.text(QStringLiteral("metka")).trimmed() == u"+" ? QString() : QStringLiteral("+");
    // A row already being edited or added is not opened again; the post below then stores its
    // other pending changes along with the mark.
    if (dictionary.state() == Dataset::State::Browse && !dictionary.edit()) {
        Seams::showMessage(dictionary.errorText());
        return;
    }
    if (!dictionary.setValue(QStringLiteral("metka"), next) || !dictionary.post())
        Seams::showMessage(dictionary.errorText());
}

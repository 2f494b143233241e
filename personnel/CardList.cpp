#include "personnel/CardList.h"

#include "output/GridPrint.h"
#include "output/PrintJob.h"

#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/db/sql/RecordReader.h"
#include "platform/db/sql/SqlQuery.h"
#include "platform/os/DiskIo.h"
#include "platform/os/FileGroup.h"
#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "shell/OrgName.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormSoob.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>


namespace CardList {

namespace {

const QString ArchiveMark = QStringLiteral("A");
const QString ScratchTable = QStringLiteral("DANN_K.DBF");

// A column name of the table exactly as the table spells it, or empty.
QString knownColumn(const QString &name, const QStringList &columns)
{
    const QString wanted = name.trimmed();
    for (const QString &c : columns)
        if (c.compare(wanted, Qt::CaseInsensitive) == 0)
            return c;
    return QString();
}

QString trimmedField(const DbfTable &t, int row, int field)
{
    QVariantList values;
    if (!t.rowValues(row, &values) || field < 0 || field >= values.size())
        return QString();
    return values.at(field).toString().trimmed();
}

} // namespace

QStringList personnelColumns()
{
    DbfTable t;
    if (!t.open(DataPath, PersonnelTable))
        return {};
    QStringList names;
    for (int i = 0; i < t.fieldCount(); ++i)
        names << t.field(i).name;
    return names;
}

Statement listStatement(const QString &mode, const QString &sortField, const QString &departmentCode,
                        const QString &groupCode, const QStringList &columns)
{
    Statement s;
    s.text = QStringLiteral("SELECT * FROM ") + SqlDatabase::quotedTable(PersonnelTable);
    s.params.insert(QStringLiteral("metka"), ArchiveMark);
    QString order = knownColumn(sortField, columns);
    if (order.isEmpty())
        order = QStringLiteral("FIO");
    if (mode == u"arx") {
        s.text += QStringLiteral(" WHERE METKA = :metka");
    } else if (mode.startsWith(u"kao")) {
        s.text += QStringLiteral(" WHERE METKA <> :metka AND B_KOD = :dep AND BB_K = :grp");
        s.params.insert(QStringLiteral("dep"), departmentCode);
        s.params.insert(QStringLiteral("grp"), groupCode);
        if (mode == u"kao")
            order = QStringLiteral("FIO");
    } else if (mode == u"kag") {
        s.text += QStringLiteral(" WHERE METKA <> :metka AND BB_K = :grp");
        s.params.insert(QStringLiteral("grp"), groupCode);
    } else {
        s.text += QStringLiteral(" WHERE METKA <> :metka");
    }
    s.text += QStringLiteral(" ORDER BY ") + order;
    return s;
}

std::unique_ptr<SqlQuery> openList(const QString &mode, const QString &sortField, const QString &departmentCode,
                                   const QString &groupCode, QString *error)
{
    const Statement s = listStatement(mode, sortField, departmentCode, groupCode, personnelColumns());
    SqlDatabase db(DataPath);
    // Read-only: the grid never writes, and a live result would hold the table.
    auto q = db.query(s.text, s.params, false);
    if (!q && error)
        *error = db.errorText();
    return q;
}

QString listCaption(const QString &mode, int rows, const QString &departmentNames)
{
    const QString n = QString::number(rows);
    QString caption;
    if (mode == u"arx")
        caption = QStringLiteral(" Архив уволенных ") + n + QStringLiteral(" чел.");
    if (mode.contains(u"ka"))
        caption = QStringLiteral(" ВСЕГО - ") + n + QStringLiteral(" чел.");
    if (mode == u"kao")
        caption = QStringLiteral("ОТДЕЛ ") + departmentNames.trimmed() + QStringLiteral("  -  ") + n + QStringLiteral(" чел.");
    if (mode == u"kag")
        caption = QStringLiteral("ГРУППА ") + departmentNames.trimmed() + QStringLiteral("  -  ") + n + QStringLiteral(" чел.");
    return caption;
}

QString rowCaption(const QString &caption, const QString &lk, const QString &fio)
{
    const int bar = caption.indexOf(u'|');
    const QString mark = QStringLiteral("чел.");
    const int at = caption.indexOf(mark);
    QString head = at >= 0 ? caption.left(at + mark.size() + 1) : caption.left(4);
    head += QStringLiteral("    Т№ ") + lk + QStringLiteral("   ") + fio.trimmed();
    if (bar >= 0)
        head += caption.mid(bar).trimmed();
    return head;
}

QString withRowCount(const QString &caption, int rows)
{
    const int at = caption.indexOf(QStringLiteral(" чел."));
    int from = at;
    while (from > 0 && caption.at(from - 1).isDigit())
        --from;
    if (at < 0 || from == at)
        return caption;
    return caption.left(from) + QString::number(rows) + caption.mid(at);
}

bool ensureAppointmentRow(const Dataset &list, const QList<CardFieldRow> &dictionary, QString *error)
{
    const int kodField = list.fieldIndex(QStringLiteral("KOD"));
    if (kodField < 0 || (list.eof() && list.bof()))
        return false;
    const qint64 kod = list.integer(kodField);
    SqlDatabase db(DataPath);
    auto found = db.query(QStringLiteral("SELECT KOD FROM ") + SqlDatabase::quotedTable(AppointmentTable)
                              + QStringLiteral(" WHERE KOD = :kod"),
                          {{QStringLiteral("kod"), kod}}, false);
    if (!found) {
        if (error)
            *error = db.errorText();
        return false;
    }
    if (found->recordCount() > 0)
        return false;
    found.reset();

    DbfTable nazn;
    if (!nazn.open(DataPath, AppointmentTable)) {
        if (error)
            *error = nazn.errorText();
        return false;
    }
    if (!nazn.append() || !nazn.setValue(QStringLiteral("KOD"), kod)) {
        if (error)
            *error = nazn.errorText();
        nazn.cancel();
        return false;
    }
    for (const CardFieldRow &r : dictionary) {
        const QString name = r.file_n.trimmed();
        if (!r.inAppointmentHistory() || name.compare(u"KOD", Qt::CaseInsensitive) == 0)
            continue;
        const int to = nazn.fieldIndex(name);
        const int from = list.fieldIndex(name);
        if (to < 0 || from < 0)
            continue;
        const FieldKind kind = nazn.field(to).kind();
        // Same kinds take the value itself; a text column takes the text.
        const bool taken = kind == list.field(from).kind() ? nazn.setValue(to, list.value(from))
                           : kind == FieldKind::Text       ? nazn.setValue(to, list.text(from))
                                                           : true;
        if (!taken) {
            if (error)
                *error = nazn.errorText();
            nazn.cancel();
            return false;
        }
    }
    if (!nazn.post()) {
        if (error)
            *error = nazn.errorText();
        nazn.cancel();
        return false;
    }
    return true;
}

namespace {

// The list's rows composed a window at a time: a window holds as many
// rows as fit this many bytes of the copy, and its records are read in the
// order they stand in the file, a block of them a read; read in the list's
// order, each row would cost a read of its own.
constexpr qsizetype kCopyWindowBytes = 4 << 20;

// The records of the print copy composed in memory a window at a time and
// handed to the table layer, which writes the new table anew in one pass:
// the same bytes an append per record gives, without a locked append each.
// For tables without memo fields (their texts need the memo file).
bool writeCopyAtOnce(DbfTable &copy, const Dataset &list, const QList<int> &from, int nom, QString *error)
{
    const QByteArray blank = copy.blankRecord();
    const qsizetype length = blank.size();
    // The fields' kinds looked up once, not per record.
    const int fields = copy.fieldCount();
    QList<FieldKind> kinds;
    QList<FieldDef> sources;
    for (int to = 0; to < fields; ++to) {
        kinds << copy.field(to).kind();
        sources << (from[to] >= 0 ? list.field(from[to]) : FieldDef());
    }
    const bool nomText = nom >= 0 && kinds[nom] == FieldKind::Text;
    // Rows that are records of one table are read from their bytes, each
    // field of the same kind copied by a conversion chosen once.
    QList<int> fieldOf;
    const DbfTable *stored = list.recordTable(&fieldOf);
    enum class Way { None, Copy, AsText };
    std::vector<Way> ways;
    std::vector<DbfTable::FieldCopy> copies;
    LocalSql::RecordReader reader;
    if (stored) {
        for (int to = 0; to < fields; ++to) {
            const int f = from[to] >= 0 && from[to] < fieldOf.size() ? fieldOf[from[to]] : -1;
            ways.push_back(f < 0                                  ? Way::None
                           : kinds[to] == sources[to].kind()      ? Way::Copy
                           : kinds[to] == FieldKind::Text         ? Way::AsText
                                                                  : Way::None);
            copies.push_back(copy.fieldCopy(*stored, f, to));
        }
        // Without a reader of its own the rows are read one by one.
        if (!reader.attach(*stored))
            stored = nullptr;
    }
    QByteArray record = blank;
    // A value the copy refuses ends it, with the copy's message: a printout
    // never shows a blank where the list holds a value.
    bool refused = false;
    const auto take = [&](bool done) { refused = refused || !done; };
    // NOM: a row's number as the field takes it, the digits written
    // straight where the field is a plain one of them (as the table writes
    // them: a number right-aligned, a text left-aligned), else by the table.
    const FieldDef nomField = nom >= 0 ? copy.field(nom) : FieldDef();
    const bool nomDigits = nom >= 0 && (nomText ? nomField.type == 'C' : nomField.type == 'N' && nomField.decimals == 0);
    const int nomAt = nom >= 0 ? copy.fieldOffset(nom) : 0;
    const auto putNumber = [&](int n) {
        char digits[16];
        const int k = std::snprintf(digits, sizeof digits, "%d", n);
        if (nomDigits && k > 0 && k <= nomField.length) {
            char *p = record.data() + nomAt;
            std::memset(p, ' ', size_t(nomField.length));
            std::memcpy(nomText ? p : p + nomField.length - k, digits, size_t(k));
            return;
        }
        take(copy.setFieldValue(&record, nom, nomText ? QVariant(QString::number(n)) : QVariant(n)));
    };
    // The copy's record of a row from its table record.
    const auto compose = [&](const char *raw, int row) {
        std::memcpy(record.data(), blank.constData(), size_t(length));
        for (int to = 0; to < fields; ++to) {
            switch (ways[size_t(to)]) {
            case Way::None:
                break;
            case Way::Copy:
                take(copies[size_t(to)].apply(raw, &record));
                break;
            case Way::AsText: {
                const QVariant v = stored->fieldValue(raw, fieldOf[from[to]]);
                if (!v.isNull())
                    take(copy.setFieldValue(&record, to, Dataset::valueText(sources[to], v)));
                break;
            }
            }
        }
        if (nom >= 0)
            putNumber(row + 1);
    };
    const int rows = list.recordCount();
    const int windowRows = int(qMax<qsizetype>(1, kCopyWindowBytes / qMax<qsizetype>(1, length)));
    std::vector<std::pair<int, int>> order; // record number, row
    QVariantList values;
    int r = 0;
    const DbfTable::RecordSource records = [&](QByteArray *block) {
        if (refused)
            return false;
        if (stored) {
            // Each row's record composed into its place in the list's order.
            const int end = qMin(rows, r + windowRows);
            order.clear();
            for (int row = r; row < end; ++row)
                order.emplace_back(list.recNoOfRow(row), row);
            std::sort(order.begin(), order.end());
            block->resize(qsizetype(end - r) * length);
            reader.startPass();
            // Records that lie close together come a block at a time; those
            // of a list in another order lie far apart, each straight from
            // the file's mapping (a block read for each would read the
            // whole file once a window).
            const bool dense = order.empty() || order.back().first - order.front().first < 2 * int(order.size());
            for (const auto &[recNo, row] : order) {
                const char *raw = dense ? reader.passRecord(recNo) : reader.record(recNo);
                compose(raw, row);
                std::memcpy(block->data() + qsizetype(row - r) * length, record.constData(), size_t(length));
            }
            r = end;
            return !block->isEmpty();
        }
        for (; r < rows && block->size() < (1 << 20); ++r) {
            if (!list.rowValues(r, &values))
                continue;
            std::memcpy(record.data(), blank.constData(), size_t(length));
            for (int to = 0; to < fields; ++to) {
                const int f = from[to];
                if (f < 0 || f >= values.size() || values.at(f).isNull())
                    continue;
                if (kinds[to] == sources[to].kind())
                    take(copy.setFieldValue(&record, to, values.at(f)));
                else if (kinds[to] == FieldKind::Text)
                    take(copy.setFieldValue(&record, to, Dataset::valueText(sources[to], values.at(f))));
            }
            if (nom >= 0)
                take(copy.setFieldValue(&record, nom, nomText ? QVariant(QString::number(r + 1)) : QVariant(r + 1)));
            if (refused)
                return false;
            *block += record;
        }
        return !block->isEmpty();
    };
    const bool ok = copy.rewriteRecords(records) && !refused && copy.close();
    if (!ok && error)
        *error = copy.errorText();
    return ok;
}

// The copy is done once the operation's flushes are.
bool finished(DbfTable::Operation &operation, const QString &name, QString *error)
{
    if (operation.finish())
        return true;
    if (error)
        *error = QStringLiteral("Ошибка записи файла %1").arg(name);
    return false;
}

} // namespace

bool buildPrintCopy(const QList<CardFieldRow> &dictionary, const Dataset &list, QString *error)
{
    QList<CardFieldRow> mine;
    for (const CardFieldRow &r : dictionary)
        if (r.inPersonnelTable())
            mine << r;
    return buildPrintCopyOf(mine, list, error);
}

namespace {

// The copy written whole under name (a scratch table of the working folder).
bool writeCopy(const QList<CardFieldRow> &mine, const Dataset &list, const QString &name, QString *error)
{
    // The copy is one operation: its rows, its header and its folder are
    // flushed once, at its end.
    DbfTable::Operation operation;
    QString err;
    const auto defs = CardFieldDefs(mine, &err);
    if (!defs || !DbfTable::create(QString(), name, *defs, TableFormat::FoxPro, &err)) {
        if (error)
            *error = err;
        return false;
    }
    DbfTable copy;
    if (!copy.open(QString(), name, OpenMode::Exclusive)) {
        if (error)
            *error = copy.errorText();
        return false;
    }
    QList<int> from;
    for (int to = 0; to < copy.fieldCount(); ++to)
        from << list.fieldIndex(copy.field(to).name);
    const int nom = copy.fieldIndex(QStringLiteral("NOM"));
    bool memo = false;
    for (int to = 0; to < copy.fieldCount(); ++to)
        memo = memo || copy.field(to).kind() == FieldKind::Memo;
    if (!memo)
        return writeCopyAtOnce(copy, list, from, nom, error) && finished(operation, name, error);
    QVariantList values;
    for (int r = 0; r < list.recordCount(); ++r) {
        if (!list.rowValues(r, &values) || !copy.append())
            continue;
        bool whole = true;
        for (int to = 0; whole && to < copy.fieldCount(); ++to) {
            const int f = from[to];
            if (f < 0 || f >= values.size() || values.at(f).isNull())
                continue;
            if (copy.field(to).kind() == list.field(f).kind())
                whole = copy.setValue(to, values.at(f));
            else if (copy.field(to).kind() == FieldKind::Text)
                whole = copy.setValue(to, Dataset::valueText(list.field(f), values.at(f)));
        }
        if (whole && nom >= 0) {
            const FieldKind kind = copy.field(nom).kind();
            whole = copy.setValue(nom, kind == FieldKind::Text ? QVariant(QString::number(r + 1)) : QVariant(r + 1));
        }
        if (!whole || !copy.post()) {
            if (error)
                *error = copy.errorText();
            copy.cancel();
            return false;
        }
    }
    const bool flushed = copy.flush();
    if (!flushed && error)
        *error = copy.errorText();
    const bool closed = copy.close();
    if (!closed && flushed && error)
        *error = copy.errorText();
    return flushed && closed && finished(operation, name, error);
}

} // namespace

bool buildPrintCopyOf(const QList<CardFieldRow> &mine, const Dataset &list, QString *error)
{
    // Written whole under a scratch name first and only then put in place
    // of the former copy, table and memo file together: a value the copy
    // refuses, or a disk that fails part-way, leaves the former copy as it
    // was, never a half one.
    const QString scratch = QStringLiteral("DANN_C~.DBF");
    const QString target = DbfTable::tablePath(QString(), QStringLiteral("DANN_C.DBF"));
    const QString scratchPath = DbfTable::tablePath(QString(), scratch);
    const auto memoOf = [](const QString &path) { return path.left(path.size() - 4) + QStringLiteral(".FPT"); };
    bool placed = writeCopy(mine, list, scratch, error);
    if (placed) {
        FileGroup group;
        placed = group.addCopy(scratchPath, target)
                 && (!QFileInfo::exists(memoOf(scratchPath)) || group.addCopy(memoOf(scratchPath), memoOf(target)))
                 && group.commit();
        if (!placed && error)
            *error = group.errorText();
    }
    for (const QString &path : {scratchPath, memoOf(scratchPath)})
        if (QFileInfo::exists(path))
            DiskIo::discard(QFile::encodeName(path));
    return placed;
}

QString exactConditionAt(Dataset &list, int row, const QString &field)
{
    const int f = list.fieldIndex(field);
    if (f < 0 || row < 0 || row >= list.recordCount() || !list.moveToRow(row))
        return QString();
    return exactCondition(list.field(f), list.value(f));
}

QString exactCondition(const FieldDef &field, const QVariant &value)
{
    const QString name = field.name;
    switch (field.kind()) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
        return name + QStringLiteral(" = ") + QString::number(value.toLongLong());
    case FieldKind::Float:
        return name + QStringLiteral(" = ") + NumberText::format(value.toDouble());
    case FieldKind::Date:
        return name + QStringLiteral(" = '") + (value.toDate().isValid() ? value.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString()) + u'\'';
    default: {
        QString text = Dataset::valueText(field, value).trimmed();
        text.replace(u'\'', QStringLiteral("''"));
        // A value ending in "*" would be a prefix in the filter language; a
        // blank after it (trailing blanks never count) keeps it exact.
        if (text.endsWith(u'*'))
            text += u' ';
        return name + QStringLiteral(" = '") + text + u'\'';
    }
    }
}

QString filteredCaption(const QString &caption, int rows, const QString &tail)
{
    const int dash = caption.indexOf(u'-');
    const QString head = dash >= 0 ? caption.left(dash + 2) : QString();
    return head + QString::number(rows) + QStringLiteral(" чел.") + tail;
}

QString addCondition(const QString &conditions, const QString &condition)
{
    return conditions.isEmpty() ? QStringLiteral("(") + condition + u')'
                                : QStringLiteral("(") + conditions + QStringLiteral(") and (") + condition + u')';
}

QString combinedFilter(const QString &conditions, const QString &expression)
{
    if (expression.trimmed().isEmpty())
        return conditions;
    if (conditions.isEmpty())
        return expression;
    return QStringLiteral("(") + conditions + QStringLiteral(") and (") + expression + u')';
}

void offerFilterFields(const QList<CardFieldRow> &rows)
{
    FilterFieldNames.clear();
    FilterFieldTitles.clear();
    FilterFieldTypes.clear();
    FilterLookupTables.clear();
    for (const CardFieldRow &r : rows) {
        const QString type = r.file_t.trimmed();
        FilterFieldNames << r.file_n.trimmed();
        FilterFieldTitles << r.file_c;
        FilterFieldTypes << (type == u"F" ? QStringLiteral("N") : type);
        FilterLookupTables << r.file_s.trimmed();
    }
    FilterFieldCount = int(FilterFieldNames.size());
}

bool startPrintCopy(const QList<CardFieldRow> &rows, const Dataset &list)
{
    PrintTableMode = 1;
    for (const CardFieldRow &r : rows)
        if (r.file_t.trimmed() == u"N")
            PrintNumericFields += r.file_n.trimmed() + u',';
    PrintColumnCount = int(rows.size());
    QString error;
    if (buildPrintCopyOf(rows, list, &error))
        return true;
    Seams::showMessage(error);
    return false;
}

void setPrintTexts(const QString &caption)
{
    SetPrintTable(QStringLiteral("DANN_C.DBF"),
                  FilterHeading.isEmpty() ? printTitle(ReadOrgName(), caption) : FilterHeading);
}

RowMarks rowMarks(const Dataset &list, int row)
{
    QVariantList values;
    if (!list.rowValues(row, &values))
        return {};
    auto at = [&](const char *name) {
        const int i = list.fieldIndex(QString::fromLatin1(name));
        return i >= 0 && i < values.size() ? values.at(i).toString().trimmed() : QString();
    };
    return {at("METKA") == u"Y", at("MET_T") == u"*"};
}

GridColumn printColumn(const CardFieldRow &row)
{
    GridColumn c;
    c.field = row.file_n.trimmed();
    c.title = row.file_c;
    c.width = row.file_v.trimmed().toInt();
    c.numeric = row.file_t.trimmed() == u"N" || row.file_t.trimmed() == u"F";
    return c;
}

QPixmap photograph(const QString &file)
{
    const QString name = file.isEmpty() ? QStringLiteral("FOTO\\EMPTY.BMP") : QStringLiteral("FOTO\\") + file;
    QPixmap picture;
    const QString path = PathResolver::resolve(DataPath + name);
    // A missing or unreadable picture leaves the area empty.
    if (QFileInfo(path).isFile())
        picture.load(path);
    return picture;
}

void showPhotograph(QLabel *label, const QString &file)
{
    const QPixmap picture = photograph(file);
    if (picture.isNull())
        label->clear();
    else
        label->setPixmap(picture);
}

QString printTitle(const QString &organisation, const QString &caption)
{
    const int mark = caption.indexOf(u'№');
    return organisation + QStringLiteral("  ") + (mark > 0 ? caption.left(mark - 1) : QString());
}

LayoutResult saveColumnLayout(const QList<Column> &present, const QList<Column> &snapshot, QString *error)
{
    if (present == snapshot)
        return LayoutResult::Unchanged;

    // The exclusive open is the test that no other workstation has the
    // dictionary open; it is held until the file has been replaced.
    DbfTable shared;
    if (!shared.open(DataPath, CardDictionaryTable, OpenMode::Exclusive)) {
        ShowNotice(QStringLiteral(" Не удается сохранить размеры колонок "), QStringLiteral(" База структуры блокирована"),
                   QString(), QString());
        return LayoutResult::Locked;
    }
    const int nameField = shared.fieldIndex(QStringLiteral("file_n"));
    const int baseField = shared.fieldIndex(QStringLiteral("base"));
    const int widthField = shared.fieldIndex(QStringLiteral("file_v"));
    if (nameField < 0 || baseField < 0 || widthField < 0) {
        if (error)
            *error = QStringLiteral("Нет полей словаря в ") + CardDictionaryTable;
        return LayoutResult::Failed;
    }

    const int rows = shared.recordCount();
    QList<QVariantList> values(rows);
    int marker = -1;
    int lastPersonnel = -1;
    for (int i = 0; i < rows; ++i) {
        shared.rowValues(i, &values[i]);
        const QString base = trimmedField(shared, i, baseField);
        if (base.compare(PersonnelTable, Qt::CaseInsensitive) != 0)
            continue;
        lastPersonnel = i;
        if (marker < 0 && trimmedField(shared, i, nameField).compare(u"FOTO", Qt::CaseInsensitive) == 0)
            marker = i;
    }
    // Without the marker every row of DANN.DBF counts as a fixed field.
    if (marker < 0)
        marker = lastPersonnel;

    auto rowOf = [&](const QString &field) {
        for (int i = 0; i < rows; ++i)
            if (trimmedField(shared, i, baseField).compare(PersonnelTable, Qt::CaseInsensitive) == 0
                && trimmedField(shared, i, nameField).compare(field.trimmed(), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };

    QList<QVariantList> out;
    QSet<int> taken;
    QSet<QString> names;
    const int widthLength = shared.field(widthField).length;
    for (const Column &c : present) {
        const int i = rowOf(c.field);
        if (i < 0 || i > marker || taken.contains(i))
            continue;
        QVariantList row = values[i];
        QString width = QString::number(qMax(0, c.width));
        // The width column is short: a width it cannot hold keeps the widest it can.
        if (width.size() > widthLength)
            width = QString(widthLength, u'9');
        row[widthField] = width;
        out << row;
        taken.insert(i);
        names.insert(c.field.trimmed().toUpper());
    }
    int i = 0;
    for (; i < rows && trimmedField(shared, i, baseField).compare(PersonnelTable, Qt::CaseInsensitive) == 0; ++i) {
        if (taken.contains(i) || names.contains(trimmedField(shared, i, nameField).toUpper()))
            continue;
        out << values[i];
        taken.insert(i);
    }
    for (; i < rows; ++i)
        if (!taken.contains(i))
            out << values[i];

    // The scratch table takes the dictionary's structure.
    const QString scratch = PathResolver::resolve(ScratchTable);
    const QByteArray scratchName = QFile::encodeName(scratch);
    QString err;
    if (!SafeFile::removeFile(scratch, &err)) {
        if (error)
            *error = err;
        return LayoutResult::Failed;
    }
    if (!DbfTable::create(QString(), ScratchTable, shared.fields(), shared.format(), &err)) {
        if (error)
            *error = err;
        return LayoutResult::Failed;
    }
    {
        DbfTable k;
        if (!k.open(QString(), ScratchTable, OpenMode::Exclusive)) {
            if (error)
                *error = k.errorText();
            DiskIo::discard(scratchName);
            return LayoutResult::Failed;
        }
        for (const QVariantList &row : out) {
            bool ok = k.append();
            for (int f = 0; ok && f < row.size() && f < k.fieldCount(); ++f)
                ok = k.setValue(f, row.at(f));
            if (!ok || !k.post()) {
                if (error)
                    *error = k.errorText();
                k.cancel();
                (void)k.close(); // the scratch table is given up
                DiskIo::discard(scratchName);
                return LayoutResult::Failed;
            }
        }
        // Every row on the disk before the copy takes the table's place.
        if (!k.flush() || !k.close()) {
            if (error)
                *error = k.errorText();
            DiskIo::discard(scratchName);
            return LayoutResult::Failed;
        }
    }
    const QString target = shared.path();
    const bool copied = SafeFile::copyAtomic(scratch, target, &err);
    (void)shared.close(); // only held while the copy replaced it
    DiskIo::discard(scratchName); // the scratch table has done its work either way
    if (!copied) {
        if (error)
            *error = err;
        return LayoutResult::Failed;
    }
    return LayoutResult::Saved;
}

} // namespace CardList

// The table functions of the script language: T1. to T0. followed by the
// function name, on the table layer. A failure of a table operation ends the
// run with the application's error box and the table layer's own words.
#include "ScriptTables.h"

#include "ScriptProcs.h"
#include "ScriptRun.h"
#include "platform/db/TableIndex.h"
#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "shell/DateProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TableWorkers.h"
#include "shell/TextProcedures.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

using namespace ScriptCodes;

// ---------------------------------------------------------------- aliases

bool TableAliases::Alias::close()
{
    // Nothing was opened, so nothing can be lost. Since this path reports success, a false result
    // means that table is set, and callers may read its errorText() without a check.
    if (!table)
        return true;
    // A record still being edited or inserted is dropped, not posted: only posted changes survive
    // a close.
    if (table->state() == Dataset::State::Edit || table->state() == Dataset::State::Insert)
        table->cancel();
    return table->close();
}

TableAliases::TableAliases()
{
    // The modulo turns the last slot into T0: i = 0 gives T1, i = 8 gives T9 and i = 9 gives T0.
    // indexOf() is the inverse and has to keep the same order.
    for (int i = 0; i < Count; ++i)
        m_aliases[size_t(i)].name = QStringLiteral("T") + QString::number((i + 1) % 10);
}

TableAliases::~TableAliases()
{
    closeAll();
}

int TableAliases::indexOf(QStringView name)
{
    // isDigit() also accepts decimal digits of other scripts, whose codes lie above '9'. The last
    // test refuses them, as the subtraction below would turn them into an index outside the array.
    // The T has to be a capital.
    if (name.size() < 2 || name.at(0) != u'T' || !name.at(1).isDigit() || name.at(1).unicode() > u'9')
        return -1;
    const int digit = name.at(1).unicode() - u'0';
    // Digit 3 gives slot 2, and digit 0 gives slot 9.
    return digit == 0 ? 9 : digit - 1;
}

void TableAliases::closeAll()
{
    // Past the run's end the script can no longer be told: the message is.
    for (Alias &a : m_aliases) {
        // A failed close is shown and the loop goes on, so one bad table does not keep the others
        // open. Nothing is thrown on purpose here, because the destructor also comes this way.
        if (!a.close())
            Seams::showMessage(a.table->errorText());
        // Only the filter is forgotten. The file name, index name and FoxPro mark stay in the
        // alias, so a later OPEN within the same object uses them again.
        a.filter.clear();
        a.filterOn = false;
    }
}

// ---------------------------------------------------------------- names

namespace {

// The values are packed into a call id as the two lowest decimal digits, so they must stay between
// 1 and 99. A new function also needs a name in tableFunctions() and a case in callTable().
enum TableFn {
    TfName = 1, TfOpen, TfClose, TfAlias, TfEof, TfBof, TfNext, TfPrior, TfFirst, TfLast, TfMoveBy, TfRecNo,
    TfCount, TfFieldCount, TfIndexName, TfAddIndex, TfDeleteIndex, TfFindKey, TfFindKeyType, TfLocate, TfFound,
    TfFilter, TfFindField, TfFieldNameByNo, TfFieldNoByName, TfTypeFieldNo, TfTypeFieldName, TfZnach, TfZnachNo,
    TfRepl, TfReplNo, TfAppend, TfDelete, TfAppendFrom, TfAppendRecordFrom, TfCreateBegin, TfCreateAdd,
    TfCreateEnd, TfPack, TfZap, TfSortRec, TfSumFil,
};

const QHash<QString, int> &tableFunctions()
{
    // Built once, on the first lookup. The keys are capitals and the lookup is exact, so the name
    // has to arrive in capitals. Two names may share one function, as PACK and PACKREC do.
    static const QHash<QString, int> table = {
        {QStringLiteral("NAME"), TfName},
        {QStringLiteral("OPEN"), TfOpen},
        {QStringLiteral("CLOSE"), TfClose},
        {QStringLiteral("ALIAS"), TfAlias},
        {QStringLiteral("EOF"), TfEof},
        {QStringLiteral("BOF"), TfBof},
        {QStringLiteral("NEXT"), TfNext},
        {QStringLiteral("PRIOR"), TfPrior},
        {QStringLiteral("FIRST"), TfFirst},
        {QStringLiteral("LAST"), TfLast},
        {QStringLiteral("MOVEBY"), TfMoveBy},
        {QStringLiteral("RECNO"), TfRecNo},
        {QStringLiteral("COUNT"), TfCount},
        {QStringLiteral("FIELDCOUNT"), TfFieldCount},
        {QStringLiteral("INDEXNAME"), TfIndexName},
        {QStringLiteral("ADDINDEX"), TfAddIndex},
        {QStringLiteral("DELETEINDEX"), TfDeleteIndex},
        {QStringLiteral("FINDKEY"), TfFindKey},
        {QStringLiteral("FINDKEYTYPE"), TfFindKeyType},
        {QStringLiteral("LOCATE"), TfLocate},
        {QStringLiteral("FOUND"), TfFound},
        {QStringLiteral("FILTER"), TfFilter},
        {QStringLiteral("FINDFIELD"), TfFindField},
        {QStringLiteral("FIELDNAMEBYNO"), TfFieldNameByNo},
        {QStringLiteral("FIELDNOBYNAME"), TfFieldNoByName},
        {QStringLiteral("TYPEFIELDNO"), TfTypeFieldNo},
        {QStringLiteral("TYPEFIELDNAME"), TfTypeFieldName},
        {QStringLiteral("ZNACH"), TfZnach},
        {QStringLiteral("ZNACHNO"), TfZnachNo},
        {QStringLiteral("REPL"), TfRepl},
        {QStringLiteral("REPLNO"), TfReplNo},
        {QStringLiteral("APPEND"), TfAppend},
        {QStringLiteral("DELETE"), TfDelete},
        {QStringLiteral("APPENDFROM"), TfAppendFrom},
        {QStringLiteral("APPENDRECORDFROM"), TfAppendRecordFrom},
        {QStringLiteral("CREATEBEGIN"), TfCreateBegin},
        {QStringLiteral("CREATEADD"), TfCreateAdd},
        {QStringLiteral("CREATEEND"), TfCreateEnd},
        {QStringLiteral("PACK"), TfPack},
        {QStringLiteral("PACKREC"), TfPack},
        {QStringLiteral("ZAP"), TfZap},
        {QStringLiteral("ZAPREC"), TfZap},
        {QStringLiteral("SORTREC"), TfSortRec},
        {QStringLiteral("SUMFIL"), TfSumFil},
    };
    return table;
}

// The platform's day zero, which an empty date reads as.
const QDate DayZero(1899, 12, 30);

QString typeLetter(const FieldDef &f)
{
    if (f.type == 'C')
        return QStringLiteral("C");
    if (f.type == 'D')
        return QStringLiteral("D");
    // Every type other than C and D is reported as N, logical and memo fields included, although
    // valueOf() refuses to read those two kinds.
    return QStringLiteral("N");
}

} // namespace

// Packs the alias and the function into one number that callTable() takes apart again. T3.EOF has
// alias slot 2 and TfEof is 5, which gives TableCallBase + 205. A name that is no table function
// gives -1.
int ScriptRun::tableFunctionId(const QString &name)
{
    const int alias = TableAliases::indexOf(name);
    if (alias < 0)
        return -1;
    // The first three characters are the alias and its dot, so the rest is the function name.
    const auto it = tableFunctions().constFind(name.mid(3));
    if (it == tableFunctions().constEnd())
        return -1;
    return TableCallBase + alias * 100 + *it;
}

// ---------------------------------------------------------------- calls

ScriptValue ScriptRun::callTable(int id, Args &a)
{
    TableAliases &tables = *m_tables;
    // Undoes the packing of tableFunctionId(): an offset of 205 is slot 2 and function 5.
    TableAliases::Alias &al = tables.at((id - TableCallBase) / 100);
    const int fn = (id - TableCallBase) % 100;
    auto P = [&](size_t i) -> const QString & { return arg(a, i); };

    // This throws, so control does not come back from it. The helpers below rely on that: after a
    // failed test they go on as if the value were good.
    auto failure = [](const QString &text) { throw Failure::inBox(text); };
    // Messages name the file once NAME has set one, and the alias itself (T1) before that.
    auto shownName = [&] { return al.fileName.isEmpty() ? al.name : al.fileName; };
    auto open = [&]() -> DbfTable & {
        if (!al.isOpen())
            failure(QStringLiteral("Таблица %1 не открыта").arg(shownName()));
        return *al.table;
    };
    // The operation runs while the argument is evaluated, and its error text is read straight
    // after. Any other call on the table placed between the two could change the message.
    auto check = [&](bool ok) {
        if (!ok)
            failure(al.table ? al.table->errorText() : QStringLiteral("Таблица %1 не открыта").arg(shownName()));
    };
    // Table names come from the script's data (a field, a file, a query
    // answer) as often as from its text: they name tables of the working
    // folder (bare names) or of the data folder (NETPATH), and a name that
    // leads anywhere else is refused. The file functions are not bound so:
    // there the path is the script's own choice.
    auto inside = [&](const QString &name) {
        if (!PathResolver::resolveInside({QDir::currentPath(), DataPath}, name))
            failure(QStringLiteral("Таблица %1 находится вне рабочей папки и папки данных").arg(name));
    };
    // For the operations that open the file themselves or change what the alias stands for; they
    // must not run under an open cursor.
    auto mustBeClosed = [&] {
        if (al.isOpen())
            failure(QStringLiteral("Таблица %1 открыта: операция невозможна").arg(shownName()));
    };
    auto fieldByName = [&](DbfTable &t, const QString &name) {
        const int i = t.fieldIndex(ScriptProcs::trimBlanks(name));
        if (i < 0)
            failure(QStringLiteral("Нет поля %1 в таблице %2").arg(name, shownName()));
        return i;
    };
    // Scripts count fields from 1 and the table layer from 0. The range is tested on the 64-bit
    // value, before it is narrowed to int.
    auto fieldByNumber = [&](DbfTable &t, qint64 n) {
        if (n < 1 || n > t.fieldCount())
            failure(QStringLiteral("Нет поля номер %1 в таблице %2").arg(n).arg(shownName()));
        return int(n - 1);
    };
    auto openTable = [&] {
        // Opening an open alias does nothing, so the cursor keeps its place.
        if (al.isOpen())
            return;
        if (al.fileName.isEmpty())
            failure(QStringLiteral("Не задано имя таблицы %1").arg(al.name));
        if (!al.table)
            al.table = std::make_unique<DbfTable>();
        // After CREATEBEGIN the alias insists on the FoxPro format; otherwise the table layer
        // works out the format from the file.
        const TableFormat format = al.foxPro ? TableFormat::FoxPro : TableFormat::Auto;
        check(al.table->open(QString(), al.fileName, al.exclusive ? OpenMode::Exclusive : OpenMode::Shared, format));
        // Index and filter may have been set while the alias was closed, and they are put to the
        // test only here. If either is refused the table is closed again, so the alias is not left
        // open without them. The error text is copied before close(), which may change it.
        if (!al.index.isEmpty() && !al.table->setActiveIndex(al.index)) {
            const QString error = al.table->errorText();
            (void)al.table->close(); // only opened
            failure(error);
        }
        if (al.filterOn && !al.table->setFilter(al.filter)) {
            const QString error = al.table->errorText();
            (void)al.table->close(); // only opened
            failure(error);
        }
        // Done last, so the cursor starts on the first record in the chosen order and under the
        // filter.
        al.table->first();
    };
    // A field's value in the script's value form.
    auto valueOf = [&](DbfTable &t, int i) -> ScriptValue {
        const FieldDef def = t.field(i);
        switch (def.kind()) {
        case FieldKind::Text:
            return ScriptValue::string(t.text(i));
        case FieldKind::Date: {
            const QDate d = t.date(i);
            return ScriptValue(DateToText(d.isValid() ? d : DayZero));
        }
        case FieldKind::SmallInt:
        case FieldKind::Integer:
            // Script numbers are doubles, so whole-number fields are widened here.
            return ScriptValue::number(double(t.integer(i)));
        case FieldKind::Float:
            // A number written in a field of at most 15 characters has at
            // most 15 digits, which the table reads as the nearest number:
            // the stored form already. Binary fields (B, O, Y) hold more.
            if ((def.type == 'N' || def.type == 'F') && def.length <= 15)
                return ScriptValue::storedNumber(t.number(i));
            return ScriptValue::number(t.number(i));
        case FieldKind::Logical:
        case FieldKind::Memo:
            break;
        }
        // Logical and memo fields leave the switch and end here. The return after it is not
        // reached.
        failure(QStringLiteral("Поле %1 таблицы %2 нельзя прочитать как значение").arg(def.name, shownName()));
        return {};
    };
    // Stores a script value into a field of the current record and posts.
    auto replace = [&](DbfTable &t, int i, size_t valueArg) {
        const FieldDef def = t.field(i);
        QVariant v;
        // The argument is converted before edit() is called, so text that is no number or date
        // ends the run with the record not yet put into editing.
        switch (def.kind()) {
        case FieldKind::Text:
            v = P(valueArg);
            break;
        case FieldKind::Date:
            v = dateArg(a, valueArg);
            break;
        case FieldKind::SmallInt:
        case FieldKind::Integer:
        case FieldKind::Float:
            v = numArg(a, valueArg);
            break;
        case FieldKind::Logical:
        case FieldKind::Memo:
            failure(QStringLiteral("Поле %1 таблицы %2 нельзя изменить").arg(def.name, shownName()));
        }
        // edit() is called only when no edit or insert is already under way; an insert in progress
        // is completed by the post below.
        if (t.state() != Dataset::State::Edit && t.state() != Dataset::State::Insert)
            check(t.edit());
        // If either step fails the edit is cancelled, so no half-changed record stays pending. The
        // message is copied before cancel(), which may change it.
        if (!t.setValue(i, v) || !t.post()) {
            const QString error = t.errorText();
            t.cancel();
            failure(error);
        }
    };
    // Appends a record to the alias with the same-named fields of src.
    auto appendFrom = [&](DbfTable &t, const DbfTable &src) {
        // One record is added and filled by field name, not by position. Fields of src that the
        // target lacks are ignored, and target fields that src lacks keep what append() gave them.
        // An error on any field cancels the whole new record.
        check(t.append());
        for (int j = 0; j < t.fieldCount(); ++j) {
            const int k = src.fieldIndex(t.field(j).name);
            if (k < 0)
                continue;
            if (!t.setValue(j, src.value(k))) {
                const QString error = t.errorText();
                t.cancel();
                failure(error);
            }
        }
        if (!t.post()) {
            const QString error = t.errorText();
            t.cancel();
            failure(error);
        }
    };
    auto search = [&](const std::function<bool()> &body) {
        // The mark is cleared before the body runs, so a search that throws leaves .F. behind and
        // not the result of an earlier search.
        tables.found = QStringLiteral(".F.");
        const bool hit = body();
        tables.found = hit ? QStringLiteral(".T.") : QStringLiteral(".F.");
        return ScriptValue(tables.found);
    };
    // open() is called inside the search body, so a closed table or a missing index also resets
    // the found mark before the failure is thrown.
    auto seek = [&](const QVariant &key) {
        return search([&] {
            DbfTable &t = open();
            const QString index = t.activeIndex();
            if (index.isEmpty())
                failure(QStringLiteral("Для поиска по ключу в таблице %1 не выбран индекс").arg(shownName()));
            QVariant k = key;
            // A numeric index takes a number: a text that is none is a
            // conversion failure, not a silent miss.
            for (const IndexDef &def : t.indexes()) {
                // Only the active index decides how the key is converted; its name is compared
                // without regard to case.
                if (def.name.compare(index, Qt::CaseInsensitive) != 0)
                    continue;
                IndexKey parsed;
                // Only a text key is converted. A number or date from FINDKEYTYPE passes through
                // unchanged, and so does a text key for an index that is not numeric.
                if (parsed.parse(def.expression, t.fields()) && parsed.isNumeric() &&
                    k.typeId() == QMetaType::QString) {
                    const auto n = NumberText::parse(ScriptProcs::trimBlanks(k.toString()));
                    if (!n)
                        conversionError(k.toString(), "неверное число");
                    k = *n;
                }
            }
            return t.seek(k);
        });
    };

    switch (TableFn(fn)) {
    case TfName: {
        mustBeClosed();
        // A name without a dot gets the extension: BOOKS becomes BOOKS.DBF. The folder test looks
        // at the completed name, and the alias takes it only after the test has passed.
        QString name = ScriptProcs::trimBlanks(P(0));
        if (!name.contains(u'.'))
            name += QStringLiteral(".DBF");
        inside(name);
        al.fileName = name;
        return {};
    }
    case TfOpen:
        openTable();
        return {};
    case TfClose:
        // Name, index and filter stay in the alias, so the next OPEN restores the same view of the
        // table, placed on its first record.
        if (!al.close())
            failure(al.table->errorText());
        return {};
    case TfAlias:
        return ScriptValue::string(al.fileName.toUpper());
    case TfEof:
        return ScriptValue::logical(al.atEnd());
    case TfBof:
        // A closed alias counts as at its beginning too, so loops that run backwards until BOF end
        // on it just as forward loops end on EOF.
        return ScriptValue::logical(!al.isOpen() || al.table->bof());
    case TfNext:
        open().next();
        return {};
    case TfPrior:
        open().prior();
        return {};
    case TfFirst:
        open().first();
        return {};
    case TfLast:
        open().last();
        return {};
    case TfMoveBy: {
        DbfTable &t = open();
        const qint64 n = intArg(a, 0);
        // moveBy() takes an int, so the count is limited first: 5000000000 becomes 2000000000,
        // where a plain cast would wrap to some other number.
        t.moveBy(int(std::clamp<qint64>(n, -2000000000, 2000000000)));
        return {};
    }
    case TfRecNo:
        return ScriptValue::number(double(open().recNo()));
    case TfCount:
        return ScriptValue::number(double(open().recordCount()));
    case TfFieldCount:
        return ScriptValue::number(double(open().fieldCount()));
    case TfIndexName: {
        const QString name = ScriptProcs::trimBlanks(P(0));
        // An open table has to accept the index before the alias remembers it, so a refused name
        // leaves the old one in place. On a closed alias the name is only stored, and openTable()
        // tests it.
        if (al.isOpen())
            check(al.table->setActiveIndex(name));
        al.index = name;
        return {};
    }
    case TfAddIndex:
    case TfDeleteIndex: {
        // Both functions open the table exclusively, change the index and close it again, so the
        // alias ends closed, as it began.
        mustBeClosed();
        const QString name = ScriptProcs::trimBlanks(P(0));
        QString key;
        if (fn == TfAddIndex) {
            // NAME;CITY becomes NAME+CITY. A key that already holds a plus is taken as an
            // expression and keeps its semicolons.
            key = ScriptProcs::trimBlanks(P(1));
            // A list of field names is written with ";" between them.
            if (!key.contains(u'+'))
                key.replace(u';', u'+');
        }
        // The filter is dropped for good, not just for this call: the script has to set it again.
        al.filterOn = false;
        al.filter.clear();
        // After a deletion the alias returns to natural order, whichever index was deleted, so the
        // next OPEN does not ask for an index that is gone.
        if (fn == TfDeleteIndex)
            al.index.clear();
        al.exclusive = true;
        const QString savedIndex = al.index;
        al.index.clear(); // the new index does not exist yet
        // openTable() reports by throwing. The shared mode and the index name are put back first,
        // then the same failure goes on to the caller.
        try {
            openTable();
        } catch (...) {
            al.exclusive = false;
            al.index = savedIndex;
            throw;
        }
        al.index = savedIndex;
        const bool ok = fn == TfAddIndex ? al.table->addIndex(name, key) : al.table->deleteIndex(name);
        // Copied before close(), and the exclusive mark is reset before either failure is thrown.
        // An error of the index operation is reported ahead of one from closing.
        const QString error = al.table->errorText();
        const bool closed = al.table->close();
        al.exclusive = false;
        if (!ok)
            failure(error);
        if (!closed)
            failure(al.table->errorText());
        return {};
    }
    case TfFindKey:
        return seek(QVariant(P(0)));
    case TfFindKeyType: {
        // Needed although search() does the same: the key is converted before seek() is entered,
        // and a conversion that throws must also leave .F. behind. An unknown type letter ends
        // here as well, with no search and an empty result.
        tables.found = QStringLiteral(".F.");
        const QString type = ScriptProcs::trimBlanks(P(1)).toUpper();
        if (type == u"N")
            return seek(QVariant(numArg(a, 0)));
        if (type == u"D")
            return seek(QVariant(dateArg(a, 0)));
        if (type == u"C")
            return seek(QVariant(P(0)));
        return {};
    }
    case TfLocate:
        // Walks the records from the first one, so it needs no index. A hit leaves the cursor on
        // the record found.
        return search([&] {
            DbfTable &t = open();
            const int i = fieldByName(t, P(0));
            const FieldDef def = t.field(i);
            const QString &wanted = P(1);
            // The comparison is chosen once, before the cursor moves, so a wanted value that
            // cannot be converted fails with the cursor still in its place. The date, logical and
            // numeric tests capture their value by copy, because those locals are gone when the
            // scan runs.
            std::function<bool()> equal;
            switch (def.kind()) {
            case FieldKind::Text:
            case FieldKind::Memo:
                equal = [&] { return t.text(i) == wanted; };
                break;
            case FieldKind::Date: {
                const QDate d = dateArg(a, 1);
                equal = [&t, i, d] { return t.date(i) == d; };
                break;
            }
            case FieldKind::Logical: {
                const QString w = ScriptProcs::trimBlanks(wanted).toUpper();
                // Any text other than these three looks for false. Records whose field is null
                // match neither value.
                const bool b = w == u".T." || w == u"T" || w == u"TRUE";
                equal = [&t, i, b] { return !t.isNull(i) && t.logical(i) == b; };
                break;
            }
            default: {
                const double x = numArg(a, 1);
                equal = [&t, i, x] { return !t.isNull(i) && t.number(i) == x; };
                break;
            }
            }
            // Read before first() moves the cursor. A cursor that stood at the end, or on no
            // record, is not restored; it stays at the end, where the scan stopped.
            const int saved = t.recNo();
            const bool wasEnd = t.eof();
            for (t.first(); !t.eof(); t.next())
                if (equal())
                    return true;
            // Not found: the cursor goes back where it stood.
            if (saved > 0 && !wasEnd)
                t.goToRecord(saved);
            return false;
        });
    case TfFound:
        // The mark belongs to the whole run, not to one alias: after T1.LOCATE, T2.FOUND gives the
        // result of that search.
        return ScriptValue(tables.found.isEmpty() ? QStringLiteral(".F.") : tables.found);
    case TfFilter: {
        // A blank expression removes the filter. An open table has to accept a new one before the
        // alias remembers it; on a closed alias it is only stored until OPEN. An open table then
        // goes to its first record, since the current one may no longer pass.
        const QString expression = P(0);
        const bool blank = IsBlank(expression);
        if (al.isOpen())
            check(al.table->setFilter(blank ? QString() : expression));
        al.filter = blank ? QString() : expression;
        al.filterOn = !blank;
        if (al.isOpen())
            al.table->first();
        return {};
    }
    case TfFindField:
        // Answers false for a closed alias instead of ending the run, unlike the other field
        // functions.
        return ScriptValue::logical(al.isOpen() && al.table->fieldIndex(ScriptProcs::trimBlanks(P(0))) >= 0);
    case TfFieldNameByNo: {
        DbfTable &t = open();
        return ScriptValue::string(t.field(fieldByNumber(t, intArg(a, 0))).name);
    }
    case TfFieldNoByName: {
        DbfTable &t = open();
        return ScriptValue::number(double(fieldByName(t, P(0)) + 1));
    }
    case TfTypeFieldNo: {
        DbfTable &t = open();
        return ScriptValue::string(typeLetter(t.field(fieldByNumber(t, intArg(a, 0)))));
    }
    case TfTypeFieldName: {
        DbfTable &t = open();
        return ScriptValue::string(typeLetter(t.field(fieldByName(t, P(0)))));
    }
    case TfZnach: {
        DbfTable &t = open();
        const QString &name = P(0);
        // Looked up directly and not through fieldByName(), because a missing field does not end
        // the run here: its name is shown and the value is 0.
        const int i = t.fieldIndex(ScriptProcs::trimBlanks(name));
        if (i < 0) {
            m_host.showPlainMessage(name);
            return ScriptValue::number(0);
        }
        return valueOf(t, i);
    }
    case TfZnachNo: {
        DbfTable &t = open();
        return valueOf(t, fieldByNumber(t, intArg(a, 0)));
    }
    case TfRepl: {
        DbfTable &t = open();
        // The 1 is the position of the new value among the arguments; the field comes first.
        replace(t, fieldByName(t, P(0)), 1);
        return {};
    }
    case TfReplNo: {
        DbfTable &t = open();
        replace(t, fieldByNumber(t, intArg(a, 0)), 1);
        return {};
    }
    case TfAppend: {
        DbfTable &t = open();
        // The new record is posted at once, so a following REPL starts an edit of its own on it.
        check(t.append());
        if (!t.post()) {
            const QString error = t.errorText();
            t.cancel();
            failure(error);
        }
        return {};
    }
    case TfDelete:
        check(open().deleteRecord());
        return {};
    case TfAppendFrom: {
        DbfTable &t = open();
        // The source is opened through a table object of its own, so no alias is used up. Each
        // record is posted separately: after a failure midway, those already copied stay in the
        // target.
        DbfTable src;
        inside(DbfTable::tablePath(QString(), ScriptProcs::trimBlanks(P(0))));
        if (!src.open(QString(), ScriptProcs::trimBlanks(P(0)), OpenMode::Shared))
            failure(src.errorText());
        for (src.first(); !src.eof(); src.next())
            appendFrom(t, src);
        (void)src.close(); // only read
        return {};
    }
    case TfAppendRecordFrom: {
        DbfTable &t = open();
        // Put into capitals because indexOf() knows only the capital T, so t2 works too.
        const int other = TableAliases::indexOf(ScriptProcs::trimBlanks(P(0)).toUpper());
        if (other < 0)
            failure(QStringLiteral("Неверное имя таблицы %1").arg(P(0)));
        TableAliases::Alias &o = tables.at(other);
        if (!o.isOpen())
            failure(QStringLiteral("Таблица %1 не открыта").arg(o.fileName.isEmpty() ? o.name : o.fileName));
        if (o.table->eof() && o.table->bof())
            failure(QStringLiteral("Нет текущей записи в таблице %1").arg(o.fileName));
        appendFrom(t, *o.table);
        return {};
    }
    case TfCreateBegin:
        // The mark also affects later OPEN calls, which then insist on FoxPro. The field list is
        // emptied here and not in CREATEEND, so each new definition must start with CREATEBEGIN.
        al.foxPro = true;
        al.definitions.clear();
        return {};
    case TfCreateAdd: {
        const QString name = ScriptProcs::trimBlanks(P(0));
        // The letter must be a capital, and any other type adds no field and gives no message.
        // Only C reads the third argument, limited to 1 to 254, so 300 becomes 254.
        const QString type = ScriptProcs::trimBlanks(P(1));
        if (type == u"I")
            al.definitions.append(FieldDef(name, 'I', 4));
        else if (type == u"C")
            al.definitions.append(FieldDef(name, 'C', int(std::clamp<qint64>(intArg(a, 2), 1, 254))));
        else if (type == u"D")
            al.definitions.append(FieldDef(name, 'D', 8));
        else if (type == u"F")
            al.definitions.append(FieldDef(name, 'F', 20, 4));
        return {};
    }
    case TfCreateEnd: {
        mustBeClosed();
        if (al.fileName.isEmpty())
            failure(QStringLiteral("Не задано имя таблицы %1").arg(al.name));
        // The error comes back through this variable, because creating a file involves no table
        // object of the alias, which may have none yet.
        QString error;
        if (!DbfTable::create(QString(), al.fileName, al.definitions,
                              al.foxPro ? TableFormat::FoxPro : TableFormat::DBase, &error))
            failure(error);
        return {};
    }
    case TfPack:
        // With no name set, or no such file, the call quietly does nothing. ZAP behaves the same
        // way.
        if (!al.fileName.isEmpty() && QFileInfo::exists(PathResolver::resolve(al.fileName)))
            PackTable(al.fileName);
        return {};
    case TfZap:
        if (!al.fileName.isEmpty() && QFileInfo::exists(PathResolver::resolve(al.fileName)))
            ZapTable(al.fileName);
        return {};
    case TfSortRec: {
        // The sort takes the name without its extension: BOOKS.DBF is cut at the first dot to
        // BOOKS, and a name without a dot is passed whole.
        const qsizetype point = al.fileName.indexOf(u'.');
        if (!IsBlank(P(0)))
            inside(TableNameWithoutExtension(P(0)) + QStringLiteral(".dbf"));
        SortTableFile(point < 0 ? al.fileName : al.fileName.left(point), P(0), P(1));
        return {};
    }
    case TfSumFil: {
        DbfTable &t = open();
        double sum = 0;
        // Adds one numbered field of the current record: 7 is padded to Z007. Gaps in the
        // numbering are skipped, but a field that exists and is not numeric ends the run.
        auto add = [&](qint64 n) {
            const int i = t.fieldIndex(QStringLiteral("Z") + QStringLiteral("%1").arg(n, 3, 10, QChar(u'0')));
            if (i < 0)
                return;
            if (!isNumeric(t.field(i).kind()))
                failure(QStringLiteral("Поле %1 таблицы %2 нельзя прочитать как значение")
                            .arg(t.field(i).name, shownName()));
            sum += t.number(i);
        };
        // Each argument is a single field or a range. For example, 003 and 010-012 together add
        // Z003, Z010, Z011 and Z012.
        for (size_t k = 0; k < a.n; ++k) {
            const QString item = ScriptProcs::trimBlanks(arg(a, k));
            if (item.isEmpty())
                continue;
            if (!item.contains(u'-')) {
                // The text is used as written, without padding: 005 asks for Z005, but 5 asks for
                // Z5. The field name must then match exactly, letter case included, or the item
                // adds nothing.
                const QString name = QStringLiteral("Z") + item.left(3);
                const int i = t.fieldIndex(name);
                if (i >= 0 && t.field(i).name == name) {
                    if (!isNumeric(t.field(i).kind()))
                        failure(QStringLiteral("Поле %1 таблицы %2 нельзя прочитать как значение")
                                    .arg(t.field(i).name, shownName()));
                    sum += t.number(i);
                }
                continue;
            }
            // The two ends are read at fixed places, characters 1 to 3 and 5 to 7, so both must be
            // written with three digits, as in 010-012.
            const auto from = ScriptProcs::parseWhole(item.left(3));
            const auto to = ScriptProcs::parseWhole(item.mid(4, 3));
            if (!from)
                conversionError(item.left(3), "неверное целое число");
            if (!to)
                conversionError(item.mid(4, 3), "неверное целое число");
            // The limit of 999 keeps to three-digit field names. A range whose start lies above
            // its end adds nothing.
            for (qint64 n = *from; n <= *to && n <= 999; ++n)
                add(n);
        }
        return ScriptValue::number(sum);
    }
    }
    return {};
}

bool ScriptRun::tableAtEnd(int alias) const
{
    // Takes the slot number, 0 for T1 to 9 for T0, not the digit of the name.
    return m_tables->at(alias).atEnd();
}

void ScriptRun::closeTables()
{
    m_tables->closeAll();
}

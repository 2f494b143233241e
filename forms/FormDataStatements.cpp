/*
 * Carries out script statements for the input table, the pie chart and the line chart. Each of the
 * three entry functions tests the parsed statement for one word after another, so the order of the
 * tests, not of the words, decides the order of effects. Settings go into FormModel; the input
 * table's DbfTable stays open there between statements, while the charts open their tables briefly
 * and copy the values. A failure is thrown as StatementError, and what the statement changed
 * before it remains. FormActions is called where the window has to follow or script processing has
 * to run.
 */
#include "FormDataStatements.h"

#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "shell/Colours.h"
#include "shell/TableWorkers.h"
#include "shell/TextProcedures.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace FormDataStatements {

namespace {

using K = ElementKind;

// Compared with s.property these words switch the whole element; looked for with s.has() they
// switch a single option of it, such as editing.
const QString OnWord = QStringLiteral("ВКЛЮЧИТЬ.");
const QString OffWord = QStringLiteral("ВЫКЛЮЧИТЬ.");

int integer(const QString &v) { return FormText::toInteger(v); }

// Page numbers count from 1 and the element lists from 0: page 3 adds "|DBChart1|" to list 2.
void placeOnPage(FormModel &m, ElementParent &parent, const QString &name, int n)
{
    // A page the notebook lacks leaves the component where it is.
    if (n >= 1 && n <= m.pageCount && m.element(K::Page, n)) {
        parent = {ElementParent::Page, n};
        m.PageElementLists[n - 1] += QStringLiteral("|") + name + QStringLiteral("|");
    }
}

// Unlike a missing page, a missing panel does change the element: its parent becomes None.
void placeOnPanel(FormModel &m, ElementParent &parent, int n)
{
    parent = m.element(K::Panel, n) ? ElementParent{ElementParent::Panel, n} : ElementParent{ElementParent::None, 0};
}

// X, Y, ШИРИНА and ВЫСОТА of an element.
template <class Element>
void frame(Element &e, const Parts &s)
{
    const std::pair<const char *, int *> sides[] = {
        {"X.", &e.x}, {"Y.", &e.y}, {"ШИРИНА.", &e.width}, {"ВЫСОТА.", &e.height}};
    // The statement has one value, so each side named in it receives that same number.
    for (const auto &[word, side] : sides)
        if (s.has(QString::fromUtf8(word)))
            *side = integer(s.value);
}

// A chart's frame and where it stands; a page number may come with the
// line breaks of the text around it.
template <class Chart>
void chartFrame(FormModel &m, Chart &c, const Parts &s, const QString &name)
{
    // Serves both charts; the name is what placeOnPage() enters in the page's element list.
    frame(c, s);
    const QString &v = s.value;
    if (s.has(QStringLiteral("РАСПОЛОЖЕН НА СТРАНИЦЕ."))) {
        QString n = v;
        n.remove(QLatin1Char('\r'));
        n.remove(QLatin1Char('\n'));
        placeOnPage(m, c.parent, name, integer(AllTrim(n)));
    }
    if (s.has(QStringLiteral("РАСПОЛОЖЕН НА ПАНЕЛИ.")))
        placeOnPanel(m, c.parent, integer(AllTrim(v)));
}

// Colour names come from s.head, not from s.value. Only the start colour turns the gradient on; an
// end colour alone is stored without it.
void background(ChartBackground &b, const Parts &s)
{
    if (!s.has(QStringLiteral("ЦВЕТ ФОНА.")))
        return;
    if (s.has(QStringLiteral("ПРОЗРАЧНЫЙ.")))
        b.transparent = true;
    if (s.has(QStringLiteral("НАЧАЛО."))) {
        b.gradient = true;
        b.startColour = ColorByName(s.head);
    }
    if (s.has(QStringLiteral("КОНЕЦ.")))
        b.endColour = ColorByName(s.head);
}

// Item i of a column list; more items than columns is a position the
// table lacks.
QStringList columnList(const InputTable &t, const QString &value)
{
    QStringList items = value.split(QLatin1Char(','));
    for (QString &i : items)
        i = AllTrim(i);
    // Fewer items than columns are fine and leave the remaining columns alone: with three columns
    // "10,20" passes and "1,2,3,4" throws. An empty value still splits into one empty item, so a
    // table without columns refuses it too.
    if (items.size() > t.columns.size())
        throw StatementError::tooManyValues(int(t.columns.size()));
    return items;
}

// The type is known only from the open file, so a closed table has no float columns; separators
// and fields the file lacks are not float either.
bool isFloatColumn(const InputTable &t, const InputColumn &c)
{
    if (c.separator || !t.isOpen())
        return false;
    const int f = t.table->fieldIndex(c.field);
    return f >= 0 && t.table->field(f).kind() == FieldKind::Float;
}

// Does nothing when the table is already active, so the cursor stays put. Otherwise it applies the
// filter remembered while the table was closed and goes to the first row.
void openTable(FormModel &m)
{
    InputTable &t = m.inputTable;
    if (!t.table)
        t.table = std::make_shared<DbfTable>();
    if (t.table->isActive())
        return;
    if (IsBlank(t.fileName))
        throw StatementError::noTableName();
    if (!t.table->open(QString(), t.fileName))
        throw StatementError(t.table->errorText());
    if (!t.filter.isEmpty() && !t.table->setFilter(t.filter)) {
        // The text is copied before the close, which could otherwise replace it.
        const QString error = t.table->errorText();
        (void)t.table->close(); // only opened
        throw StatementError(error);
    }
    t.table->first();
    m.InputTableRecNo = t.table->recNo();
}

// The close flushes the rows the grid posted: false (the table's
// errorText() says why) when that failed.
[[nodiscard]] bool closeTable(FormModel &m)
{
    // Zero means no current record. It is set before the close and so holds even when the close
    // fails; with no table object there is nothing to flush and the result is true.
    m.InputTableRecNo = 0;
    return !m.inputTable.table || m.inputTable.table->close();
}

// The layout fields a script writes into a column layout table.
bool onlyLayoutFields(const DbfTable &t)
{
    // Tells only that there are no foreign fields, in any letter case. That all six are present is
    // checked separately in columnLayout().
    static const QStringList layout{QStringLiteral("TITLE"),    QStringLiteral("FIELDNAME"),
                                    QStringLiteral("WIDTH"),    QStringLiteral("FONTNAME"),
                                    QStringLiteral("FONTSIZE"), QStringLiteral("FONTSTYLE")};
    for (int i = 0; i < t.fieldCount(); ++i)
        if (!layout.contains(t.field(i).name.toUpper()))
            return false;
    return true;
}

// Replaces all columns of the input table by those described in a layout table, one per row. A
// blank name or a missing file leaves the columns as they are without an error.
void columnLayout(FormModel &m, const QString &file)
{
    if (IsBlank(file) || !QFileInfo(DbfTable::tablePath(QString(), file)).isFile())
        return;
    DbfTable opo; // TableOpo
    if (!opo.open(QString(), file))
        throw StatementError(opo.errorText());
    for (const char *need : {"title", "fieldname", "width", "fontname", "fontsize", "fontstyle"})
        if (opo.fieldIndex(QString::fromLatin1(need)) < 0)
            throw StatementError::fieldNotFound(file, QString::fromLatin1(need));
    // Collected apart from the model, which is changed only after the whole table has been read.
    QList<InputColumn> columns;
    for (opo.first(); !opo.eof(); opo.next()) {
        InputColumn c;
        c.title = opo.text(QStringLiteral("title"));
        c.field = AllTrim(opo.text(QStringLiteral("fieldname")));
        c.width = int(opo.integer(QStringLiteral("width")));
        c.fontName = AllTrim(opo.text(QStringLiteral("fontname")));
        c.fontSize = int(opo.integer(QStringLiteral("fontsize")));
        const QString style = AllTrim(opo.text(QStringLiteral("fontstyle")));
        // The words must match exactly; any other text means plain. styleSet is turned on even
        // then, so plain counts as a chosen style.
        c.fontStyle = style == QStringLiteral("Bold")     ? FontStyle::Bold
                      : style == QStringLiteral("Italic") ? FontStyle::Italic
                      : style == QStringLiteral("BI")     ? FontStyle::Bold | FontStyle::Italic
                                                          : 0;
        c.styleSet = true;
        c.separator = c.field.compare(QStringLiteral("RAZDEL"), Qt::CaseInsensitive) == 0;
        columns << c;
    }
    // The table is consumed, but only a layout table the script left in
    // the working folder: one named by a path, or one that holds other
    // data, is read and left alone.
    const bool consume = isBareName(file) && onlyLayoutFields(opo);
    // Taken while the table is still open. The close has to come before the removal, as Windows
    // may refuse to delete an open file.
    const QString path = opo.path();
    (void)opo.close(); // only read
    m.inputTable.columns = columns;
    m.inputTable.currentColumn = 0;
    // Tidying only: a layout table left behind loses nothing, the next
    // script that lays one out writes it anew.
    if (consume)
        QFile::remove(path);
}

// Counts the digits after the last dot, trailing zeros included: "12.50" gives 2 and "7" gives 0.
int decimalsInUse(const QString &text)
{
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    int n = 0;
    for (int i = dot + 1; i < text.size() && text.at(i).isDigit(); ++i)
        ++n;
    return n;
}

// Formats reach float columns only. The words are tested one after another, so a later one
// overrides what an earlier one set in the same statement.
void columnFormats(FormModel &m, const Parts &s)
{
    InputTable &t = m.inputTable;
    if (!t.isOpen())
        throw StatementError::tableNotOpen();
    const auto setAll = [&](const QString &format) {
        for (InputColumn &c : t.columns)
            if (isFloatColumn(t, c))
                c.format = format;
    };
    if (s.has(QStringLiteral("СТАНДАРТНОЕ.")))
        setAll(QStringLiteral("###,###,###,##0.00"));
    if (s.has(QStringLiteral("ВСЕ ЦЕЛЫЕ.")))
        setAll(QStringLiteral("###,###,###,##0"));
    if (s.has(QStringLiteral("ПО РАЗМЕРУ ПОЛЯ."))) {
        // A second handle reads the file, so the cursor and the filter of the table shown in the
        // grid are not disturbed.
        DbfTable opo; // TableOpo reads the file row by row
        if (!opo.open(QString(), t.table->path()))
            throw StatementError(opo.errorText());
        QList<int> decimals(t.columns.size(), 0);
        for (opo.first(); !opo.eof(); opo.next())
            for (int i = 0; i < t.columns.size(); ++i)
                if (isFloatColumn(t, t.columns[i]))
                    decimals[i] = std::max(decimals[i], decimalsInUse(opo.text(t.columns[i].field)));
        (void)opo.close(); // only read
        // Three decimals in use give "###,###,###,##0.000". Columns with two or fewer keep the
        // format they had.
        for (int i = 0; i < t.columns.size(); ++i)
            if (isFloatColumn(t, t.columns[i]) && decimals[i] > 2)
                t.columns[i].format = QStringLiteral("###,###,###,##0.") + QString(decimals[i], QLatin1Char('0'));
    }
    if (s.has(QStringLiteral("ПО СПИСКУ."))) {
        // The comma separates the items, so inside a format "_" stands for it, and "~" stands for
        // "#": "~~~_~~0.00" becomes "###,##0.00". An empty item leaves its column unchanged.
        QString list = s.value;
        list.replace(QLatin1Char('~'), QLatin1Char('#'));
        const QStringList items = columnList(t, list);
        for (int i = 0; i < items.size(); ++i) {
            QString f = items[i];
            f.replace(QLatin1Char('_'), QLatin1Char(','));
            if (!IsBlank(f) && isFloatColumn(t, t.columns[i]))
                t.columns[i].format = f;
        }
    }
}

// A hidden or closed table ignores the statement without an error. Whatever moves were made,
// InputTableRecNo is brought in line at the end.
void rowCursor(FormModel &m, const Parts &s)
{
    InputTable &t = m.inputTable;
    if (!t.visible || !t.isOpen())
        return;
    DbfTable &d = *t.table;
    if (s.has(QStringLiteral("НАЗАД.")))
        d.prior();
    if (s.has(QStringLiteral("ВПЕРЕД."))) {
        d.next();
        // Stepping past the last row would leave no current record, so the cursor returns to the
        // last one.
        if (d.eof())
            d.last();
    }
    if (s.has(QStringLiteral("НА ПЕРВУЮ.")))
        d.first();
    if (s.has(QStringLiteral("НА ПОСЛЕДНЮЮ.")))
        d.last();
    if (s.has(QStringLiteral("НОМЕР."))) {
        // The value is a record number, not a place in the grid, so the rows are walked from the
        // first until it matches. When none does, the cursor ends on the last row.
        const int n = integer(s.value);
        bool found = false;
        for (d.first(); !d.eof(); d.next())
            if (d.recNo() == n) {
                found = true;
                break;
            }
        if (!found)
            d.last();
    }
    m.InputTableRecNo = d.recNo();
}

// Columns count from 0 here. Steps stop at either end and an unknown field name leaves the cursor
// alone, but a number outside the columns throws: with three columns 0 to 2 are accepted.
void columnCursor(FormModel &m, const Parts &s)
{
    InputTable &t = m.inputTable;
    const int count = int(t.columns.size());
    int &c = t.currentColumn;
    if (s.has(QStringLiteral("НАЗАД.")) && c > 0)
        --c;
    if (s.has(QStringLiteral("ВПЕРЕД.")) && c < count - 1)
        ++c;
    if (s.has(QStringLiteral("НА ПЕРВУЮ.")))
        c = 0;
    // The lower bound keeps the cursor at 0 when there are no columns.
    if (s.has(QStringLiteral("НА ПОСЛЕДНЮЮ.")))
        c = std::max(0, count - 1);
    if (s.has(QStringLiteral("НОМЕР."))) {
        const int n = integer(s.value);
        if (n < 0 || n >= count)
            throw StatementError::noSuchPosition(QStringLiteral("столбца таблицы ввода"), n);
        c = n;
    }
    if (s.has(QStringLiteral("НАЗВАНИЕ."))) {
        const QString name = AllTrim(s.value);
        for (int i = 0; i < count; ++i)
            if (t.columns[i].field.compare(name, Qt::CaseInsensitive) == 0) {
                c = i;
                break;
            }
    }
}

// Font name and size are both read from s.value, the style from s.head. The present style is
// passed in along with the words.
void fontWords(const Parts &s, QString &name, int &size, int &style)
{
    if (s.has(QStringLiteral("ШРИФТ.")))
        name = AllTrim(s.value);
    style = FormStatements::fontStyleOf(s.head, style);
    if (s.has(QStringLiteral("РАЗМЕР.")))
        size = integer(s.value);
}

// Without a matching word the target keeps its value. With several the last in the list wins, so
// "БЕЗ ВЫРАВНИВАНИЯ." overrides the others.
void align(int &target, const Parts &s)
{
    const QList<QPair<QString, int>> aligns{{QStringLiteral("ВЛЕВО."), 1},         {QStringLiteral("ВПРАВО."), 2},
                                            {QStringLiteral("ВВЕРХ."), 3},         {QStringLiteral("ВНИЗ."), 4},
                                            {QStringLiteral("ВСЕ СВОБОДНОЕ."), 5}, {QStringLiteral("БЕЗ ВЫРАВНИВАНИЯ."), 0}};
    for (const auto &al : aligns)
        if (s.has(al.first))
            target = al.second;
}

// Unlike columnList() this sets no limit on the count, because the names define new columns or
// chart fields. Empty items are kept, so positions do not shift.
QStringList fieldsOfHead(const QString &value)
{
    QStringList f = value.split(QLatin1Char(','));
    for (QString &i : f)
        i = AllTrim(i);
    return f;
}

} // namespace

// Excludes separators, a drive colon and the dot names: "layout" passes, "..\layout" and
// "C:layout" do not. columnLayout() deletes a file only if its name passes here, so loosening the
// test widens what can be deleted.
bool isBareName(const QString &name)
{
    const QString n = AllTrim(name);
    return !n.isEmpty() && !n.contains(QLatin1Char('\\')) && !n.contains(QLatin1Char('/')) &&
           !n.contains(QLatin1Char(':')) && n != QStringLiteral("..") && n != QStringLiteral(".");
}

QString formatDisplay(const QString &format, double value)
{
    const int dot = format.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (dot >= 0)
        for (int i = dot + 1; i < format.size() && (format[i] == u'0' || format[i] == u'#'); ++i)
            ++decimals;
    const bool group = format.left(dot < 0 ? format.size() : dot).contains(QLatin1Char(','));
    QString digits = QString::number(std::fabs(value), 'f', decimals);
    QString whole = digits.section(QLatin1Char('.'), 0, 0);
    const QString fraction = decimals > 0 ? digits.section(QLatin1Char('.'), 1) : QString();
    // Works from the right, so positions still to come do not shift: 1234567 becomes "1234 567"
    // and then "1 234 567".
    if (group)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(' '));
    const QString out = whole + (decimals > 0 ? QStringLiteral(".") + fraction : QString());
    // The sign is shown only if a digit other than zero survives rounding: -0.004 with two
    // decimals gives "0.00", not "-0.00".
    bool nonZero = false;
    for (QChar ch : digits)
        nonZero = nonZero || (ch >= u'1' && ch <= u'9');
    return value < 0 && nonZero ? QStringLiteral("-") + out : out;
}

// Applies one statement to the input table. The tests do not exclude each other: the file name and
// filter are handled before opening, and opening before focus and cursor moves, so each step finds
// the earlier ones done.
void inputTable(FormModel &m, FormActions &a, const Parts &s)
{
    InputTable &t = m.inputTable;
    const QString &v = s.value;
    // Switching on also binds the table and activates its source; switching off merely hides it
    // and leaves the file open.
    if (s.property == OnWord) {
        t.bound = true;
        t.sourceActive = true;
        t.visible = true;
    }
    if (s.property == OffWord)
        t.visible = false;
    if (s.has(QStringLiteral("РЕДАКТИРОВАТЬ.")))
        t.readOnly = false;
    // Tested after the positive form, so a statement in which both tests succeed ends as
    // read-only.
    if (s.has(QStringLiteral("НЕ РЕДАКТИРОВАТЬ.")))
        t.readOnly = true;
    if (s.has(QStringLiteral("РЕДАКТИРОВАНИЕ."))) {
        if (s.has(OnWord))
            t.editing = true;
        if (s.has(OffWord))
            t.editing = false;
    }
    frame(t, s);
    if (s.has(QStringLiteral("ПОСЛЕДОВАТЕЛЬНОСТЬ.")))
        t.tabOrder = std::max(0, integer(v));
    if (s.has(QStringLiteral("ПРОПУСКАТЬ В ПОСЛЕДОВАТЕЛЬНОСТИ.")))
        t.tabStop = false;
    if (s.has(QStringLiteral("АВТОДОБАВЛЕНИЕ СТРОКИ."))) {
        if (s.has(OnWord))
            t.autoAppend = true;
        if (s.has(OffWord))
            t.autoAppend = false;
    }
    if (s.has(QStringLiteral("НАЗВАНИЕ ФАЙЛА."))) {
        const QString file = AllTrim(v);
        // Another file name first closes the open table, which flushes its rows; if that fails the
        // old name stays. The same name in different letter case keeps the table open.
        if (t.isOpen() && file.compare(t.fileName, Qt::CaseInsensitive) != 0 && !closeTable(m))
            throw StatementError(t.table->errorText());
        t.fileName = file;
    }
    if (s.has(QStringLiteral("ФИЛЬТР."))) {
        const QString filter = AllTrim(v);
        // On an open table the filter is tried before it is remembered, so a refused one is not
        // stored. On a closed table it is stored untried and openTable() applies it later.
        if (t.isOpen() && !t.table->setFilter(filter))
            throw StatementError(t.table->errorText());
        t.filter = filter;
        if (t.isOpen()) {
            // The current row may not pass the new filter, so the cursor starts again at the first
            // one.
            t.table->first();
            m.InputTableRecNo = t.table->recNo();
            a.tableReplaced();
        }
    }
    if (s.has(QStringLiteral("РАСПОЛОЖЕН НА СТРАНИЦЕ.")))
        placeOnPage(m, t.parent, QStringLiteral("DBGridTab"), integer(AllTrim(v)));
    if (s.has(QStringLiteral("РАСПОЛОЖЕН НА ПАНЕЛИ.")))
        placeOnPanel(m, t.parent, integer(AllTrim(v)));
    // The same font words serve the column titles or the rows, never both in one statement.
    if (s.has(QStringLiteral("ЗАГОЛОВОК.")))
        fontWords(s, t.titleFontName, t.titleFontSize, t.titleFontStyle);
    else
        fontWords(s, t.fontName, t.fontSize, t.fontStyle);
    if (s.has(QStringLiteral("ИСТОЧНИК ДАННЫХ АКТИВЕН.")))
        t.sourceActive = true;
    if (s.has(QStringLiteral("ИСТОЧНИК ДАННЫХ НЕ АКТИВЕН.")))
        t.sourceActive = false;
    if (s.has(QStringLiteral("УСТАНОВИТЬ ПОРЯДОК КОЛОНОК.")))
        columnLayout(m, AllTrim(v));
    if (s.has(QStringLiteral("ФОРМАТИРОВАНИЕ КОЛОНОК.")))
        columnFormats(m, s);
    if (s.has(QStringLiteral("ОТКРЫТЬ."))) {
        openTable(m);
        a.tableReplaced();
    }
    if (s.has(QStringLiteral("ЗАКРЫТЬ."))) {
        // The window is told before the throw, so it learns of the change even when flushing the
        // rows failed.
        const bool closed = closeTable(m);
        a.tableReplaced();
        if (!closed)
            throw StatementError(t.table->errorText());
    }
    if (s.has(QStringLiteral("УПАКОВАТЬ."))) {
        // Packing replaces the file: our own open must let go of it.
        const bool wasOpen = t.isOpen();
        // Has to be read before closeTable(), which sets InputTableRecNo to zero.
        const int recNo = m.InputTableRecNo;
        if (IsBlank(t.fileName))
            throw StatementError::noTableName();
        const bool closed = closeTable(m);
        a.tableReplaced();
        if (!closed)
            throw StatementError(t.table->errorText());
        PackTable(t.fileName);
        // Only a table that was open is opened again. openTable() puts the cursor on the first
        // row, and that is where it stays if the earlier record number can no longer be reached.
        if (wasOpen) {
            openTable(m);
            if (recNo > 0 && t.table->goToRecord(recNo))
                m.InputTableRecNo = recNo;
        }
        a.tableReplaced();
    }
    if (s.has(QStringLiteral("ФОКУС."))) {
        // sync() goes before the focus and, further down, before each runProcessing(). Keep that
        // order, as the settings above have so far gone only into the model.
        a.sync();
        a.focusInputTable();
    }
    if (s.has(QStringLiteral("ВЫРАВНИВАНИЕ.")))
        align(t.align, s);
    if (s.has(QStringLiteral("ОБРАБОТКА."))) {
        if (s.has(QStringLiteral("ВХОД."))) {
            a.sync();
            a.runProcessing(QStringLiteral("DBGridTab-ВХОД"));
        }
        if (s.has(QStringLiteral("ВЫХОД."))) {
            a.sync();
            a.runProcessing(QStringLiteral("DBGridTab-ВЫХОД"));
        }
    }
    if (s.has(QStringLiteral("ПОЛЯ."))) {
        // Columns are added to those already there, not put in their place. "NAME,RAZDEL,SUM" adds
        // three, the middle one a separator of width 1 without a title.
        for (const QString &f : fieldsOfHead(v)) {
            InputColumn c;
            c.field = f;
            c.title = f;
            if (f.compare(QStringLiteral("RAZDEL"), Qt::CaseInsensitive) == 0) {
                c.separator = true;
                c.title.clear();
                c.width = 1;
            }
            t.columns << c;
        }
    }
    if (s.has(QStringLiteral("НАЗВАНИЯ."))) {
        // This list and the ones below go by position and count separators too, so a separator
        // needs its own item, which may be empty for a title.
        const QStringList items = columnList(t, v);
        for (int i = 0; i < items.size(); ++i)
            t.columns[i].title = items[i];
    }
    if (s.has(QStringLiteral("ШИРИНА КОЛОНОК."))) {
        const QStringList items = columnList(t, v);
        for (int i = 0; i < items.size(); ++i)
            t.columns[i].width = integer(items[i]);
    }
    if (s.has(QStringLiteral("ШРИФТ КОЛОНОК."))) {
        const QStringList items = columnList(t, v);
        for (int i = 0; i < items.size(); ++i)
            t.columns[i].fontName = items[i];
    }
    if (s.has(QStringLiteral("СТИЛЬ ШРИФТА КОЛОНОК."))) {
        const QStringList items = columnList(t, v);
        for (int i = 0; i < items.size(); ++i) {
            const QString &st = items[i];
            // An empty or unknown item gives -1 and leaves the column's style alone: "B,,I"
            // changes the first and third columns only.
            const int style = st == QStringLiteral("B")    ? FontStyle::Bold
                              : st == QStringLiteral("I")  ? FontStyle::Italic
                              : st == QStringLiteral("BI") ? FontStyle::Bold | FontStyle::Italic
                                                           : -1;
            if (style >= 0) {
                t.columns[i].fontStyle = style;
                t.columns[i].styleSet = true;
            }
        }
    }
    if (s.has(QStringLiteral("РАЗМЕР ШРИФТА КОЛОНОК."))) {
        const QStringList items = columnList(t, v);
        for (int i = 0; i < items.size(); ++i)
            t.columns[i].fontSize = integer(items[i]);
    }
    if (s.has(QStringLiteral("КУРСОР.")) && s.has(QStringLiteral("СТРОКА.")))
        rowCursor(m, s);
    if (s.has(QStringLiteral("КОЛОНКА.")))
        columnCursor(m, s);
    // Comes after the cursor words, so the processing runs with the row and column this statement
    // has chosen.
    if (s.has(QStringLiteral("НАЖАТЬ."))) {
        a.sync();
        a.runProcessing(QStringLiteral("DBGridTab-ДВОЙНОЙ ЩЕЛЧЕК"));
    }
}

void pieChart(FormModel &m, FormActions &a, const Parts &s)
{
    Q_UNUSED(a)
    PieChart &p = m.pie;
    const QString &v = s.value;
    if (s.property == OnWord)
        p.visible = true;
    if (s.property == OffWord)
        p.visible = false;
    chartFrame(m, p, s, QStringLiteral("DBChart1"));
    if (s.has(QStringLiteral("ТАБЛИЦА."))) {
        if (s.has(QStringLiteral("НАЗВАНИЕ.")))
            p.fileName = AllTrim(v);
        if (s.has(QStringLiteral("ПОЛЕ НАЗВАНИЙ.")))
            p.labelField = AllTrim(v);
        if (s.has(QStringLiteral("ПОЛЕ ДАННЫХ.")))
            p.valueField = AllTrim(v);
        // File and field names are kept between statements, so they may arrive one at a time; each
        // table statement reads the slices again once the file name is known.
        if (!IsBlank(p.fileName)) {
            DbfTable diag; // Table_diag
            if (!diag.open(QString(), p.fileName))
                throw StatementError(diag.errorText());
            // A field name not given yet is passed over; one that was given has to exist in the
            // file.
            for (const QString &f : {p.labelField, p.valueField})
                if (!f.isEmpty() && diag.fieldIndex(f) < 0)
                    throw StatementError::fieldNotFound(p.fileName, f);
            // Cleared only after the checks, so a failed statement keeps the old slices. Without a
            // value field the chart stays empty; without a label field the slices get empty
            // labels.
            p.slices.clear();
            if (!p.valueField.isEmpty())
                for (diag.first(); !diag.eof(); diag.next())
                    p.slices.append({p.labelField.isEmpty() ? QString() : diag.text(p.labelField),
                                     diag.number(p.valueField)});
        }
    }
    const QString other = QStringLiteral("ПОЛЕ \"ПРОЧИЕ\".");
    if (s.has(other)) {
        if (s.has(OnWord))
            p.otherOn = true;
        // The label is stored as written, blanks included, while the file and field names above
        // are trimmed.
        if (s.has(QStringLiteral("НАЗВАНИЕ.")))
            p.otherLabel = v;
        if (s.has(QStringLiteral("ЗНАЧЕНИЕ.")))
            p.otherPercent = FormText::toDecimal(v);
    }
    if (s.has(QStringLiteral("ВЫДВИНУТЬ НАИБОЛЬШИЙ.")))
        p.explode = integer(v);
    if (s.has(QStringLiteral("ПРОЦЕНТ В НАЗВАНИИ.")))
        p.percentInLabel = true;
    if (s.has(QStringLiteral("ДВУХМЕРНАЯ.")))
        p.flat = true;
    if (s.has(QStringLiteral("ЦВЕТ НАЗВАНИЙ."))) {
        p.markColour = ColorByName(s.head);
        // Marks the colour as chosen by the script, whatever value it has.
        p.markColourSet = true;
    }
    background(p.background, s);
    if (s.has(QStringLiteral("ТОЛЩИНА.")))
        p.depth = integer(v);
    if (s.has(QStringLiteral("МАСШТАБ.")))
        p.zoom = integer(v);
    if (s.has(QStringLiteral("УГОЛ НАКЛОНА ВЕРТИКАЛЬНЫЙ.")))
        p.rotation = integer(v);
    if (s.has(QStringLiteral("УГОЛ НАКЛОНА ГОРИЗОНТАЛЬНЫЙ.")))
        p.elevation = integer(v);
}

// Handles the chart as a whole first and then the graphs named in the statement. Series are
// numbered from 1 in the script and must be switched on before their other settings are accepted.
void lineChart(FormModel &m, FormActions &a, const Parts &s)
{
    Q_UNUSED(a)
    LineChart &c = m.line;
    const QString &v = s.value;
    if (s.property == OnWord)
        c.visible = true;
    if (s.property == OffWord)
        c.visible = false;
    if (s.has(QStringLiteral("ДВУХМЕРНЫЙ.")))
        c.flat = true;
    chartFrame(m, c, s, QStringLiteral("DBChart2"));
    background(c.background, s);
    if (s.has(QStringLiteral("МЕСТО СПИСКА."))) {
        if (s.has(QStringLiteral("СПРАВА.")))
            c.legend = 0;
        if (s.has(QStringLiteral("СЛЕВА.")))
            c.legend = 1;
        if (s.has(QStringLiteral("СВЕРХУ.")))
            c.legend = 2;
        if (s.has(QStringLiteral("СНИЗУ.")))
            c.legend = 3;
    }
    if (s.has(QStringLiteral("ПОДПИСЬ ВЕРТИКАЛИ.")))
        c.verticalTitle = AllTrim(v);
    if (s.has(QStringLiteral("ПОДПИСЬ ГОРИЗОНТАЛИ.")))
        c.horizontalTitle = AllTrim(v);

    for (int n = 1; n <= 10; ++n) {
        // The closing dot belongs to the word searched for; without it "ГРАФИК1" would also be
        // found in "ГРАФИК10.".
        if (!s.has(QStringLiteral("ГРАФИК") + QString::number(n) + QStringLiteral(".")))
            continue;
        // Appends one series without looking at n, so graphs have to be switched on in order from
        // 1 for each number to meet its own series. Past ten nothing is added.
        if (s.has(OnWord)) {
            if (c.series.size() < 10)
                c.series.append(LineSeries());
        }
        // Looks the series up only when a setting needs it, and throws if it has not been switched
        // on. Graph 1 is element 0.
        const auto series = [&]() -> LineSeries & {
            if (n > c.series.size())
                throw StatementError::noSuchPosition(QStringLiteral("графика"), n);
            return c.series[n - 1];
        };
        if (s.has(QStringLiteral("ЗАГОЛОВОК.")))
            series().title = AllTrim(v);
        if (s.has(QStringLiteral("ОТМЕТКИ.")))
            series().marks = true;
        if (s.has(QStringLiteral("ТАБЛИЦА."))) {
            if (s.has(QStringLiteral("НАЗВАНИЕ.")))
                c.fileName = AllTrim(v);
            // Coordinates are read only if the file name is known, from this statement or an
            // earlier one; otherwise the words have no effect.
            if (s.has(QStringLiteral("ПОЛЯ КООРДИНАТ.")) && !IsBlank(c.fileName)) {
                const QStringList f = fieldsOfHead(v);
                // value() gives an empty name for a missing item instead of reaching outside the
                // list. Both names go through the field check before any row is read.
                const QString fx = f.value(0), fy = f.value(1);
                LineSeries &target = series();
                DbfTable gr; // Table_gr
                if (!gr.open(QString(), c.fileName))
                    throw StatementError(gr.errorText());
                for (const QString &name : {fx, fy})
                    if (gr.fieldIndex(name) < 0)
                        throw StatementError::fieldNotFound(c.fileName, name);
                // Points are added to those the series already has, unlike the pie's slices, which
                // are replaced at each reading.
                for (gr.first(); !gr.eof(); gr.next())
                    target.points.append(QPointF(gr.number(fx), gr.number(fy)));
                (void)gr.close(); // only read
            }
        }
        if (s.has(QStringLiteral("ЦВЕТ ОТМЕТОК."))) {
            series().markColour = ColorByName(s.head);
            series().markColourSet = true;
        }
        if (s.has(QStringLiteral("ЦВЕТ."))) {
            series().colour = ColorByName(s.head);
            series().colourSet = true;
        }
    }
}

} // namespace FormDataStatements

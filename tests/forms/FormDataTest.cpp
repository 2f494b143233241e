// The input table and the two charts: their statements on the element
// model (headless), then the window's grid, indicators and charts driven
// by real mouse and key events, and the pictures of the print export.
#include "FormsTestSupport.h"
#include "forms/FormDataStatements.h"
#include "forms/TFormHard.h"
#include "output/PrintJob.h"
#include "platform/db/DbfTable.h"
#include "shell/DataGrid.h"

#include <QChartView>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPointer>
#include <QTest>
#include <QToolTip>
#include <QGraphicsTextItem>
#include <QtMath>
#include <gtest/gtest.h>

namespace {

using K = ElementKind;

// STAFF.DBF: FIO C(20), OKLAD N(10,3), STAVKA N(6,2); three rows.
void writeStaff(const QString &name = q("STAFF.DBF"))
{
    // An ASSERT in this helper ends the helper, not the test that called it; the test then goes on
    // without the table.
    ASSERT_TRUE(DbfTable::create(QString(), name,
                                 {FieldDef(q("FIO"), 'C', 20), FieldDef(q("OKLAD"), 'N', 10, 3),
                                  FieldDef(q("STAVKA"), 'N', 6, 2), FieldDef(q("KOD"), 'N', 5, 0)}));
    DbfTable t;
    ASSERT_TRUE(t.open(QString(), name));
    // KOD repeats the record number, so a filter such as KOD>1 or a chart point with KOD as x can
    // be checked against these rows directly.
    const QList<std::tuple<const char *, double, double, int>> rows{
        {"Иванов", 1500.5, 1, 1}, {"Петров", 2000.125, 0.5, 2}, {"Сидоров", 900, 1, 3}};
    for (const auto &[fio, oklad, stavka, kod] : rows) {
        ASSERT_TRUE(t.append());
        EXPECT_TRUE(t.setValue(q("FIO"), q(fio))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(q("OKLAD"), oklad)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(q("STAVKA"), stavka)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(q("KOD"), kod)) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }
}

// Runs a description as one pass without a window. A StatementError is caught and its text kept in
// error, so a test can look both at the message and at the model as the pass left it: nothing
// after the failing statement has run.
struct Applied {
    FormModel model;
    RecordedActions actions;
    QString error;
    explicit Applied(const QString &description, bool ready = true)
    {
        try {
            // build() comes first because it sets up the model that applyText() then changes;
            // FormReady is set between the two so that the statements already see it.
            model.build(description);
            model.FormReady = ready;
            FormStatements::applyText(model, actions, description);
        } catch (const StatementError &e) {
            error = e.message();
        }
    }
    // Further statements on the same model.
    void more(const QString &text)
    {
        // error is not cleared here, so a message from an earlier pass would still stand after a
        // good one.
        try {
            FormStatements::applyText(model, actions, text);
        } catch (const StatementError &e) {
            error = e.message();
        }
    }
};

TEST(InputTableStatementsTest, ColumnsTitlesWidthsAndTheirErrors)
{
    FormFolder folder;
    // Lists are matched to the columns by position: RAZDEL is the second field and takes the blank
    // title and width 1, OKLAD takes the third items, 80 and BI.
    Applied a(q("#ВВОД-ТАБЛИЦА.ПОЛЯ.:=FIO,RAZDEL,OKLAD#ВВОД-ТАБЛИЦА.НАЗВАНИЯ.:=Фамилия, ,Оклад"
                "#ВВОД-ТАБЛИЦА.ШИРИНА КОЛОНОК.:=150,1,80#ВВОД-ТАБЛИЦА.СТИЛЬ ШРИФТА КОЛОНОК.:=B,x,BI"));
    ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    const auto &c = a.model.inputTable.columns;
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0].title, q("Фамилия"));
    EXPECT_EQ(c[0].width, 150);
    EXPECT_EQ(c[0].fontStyle, FontStyle::Bold);
    EXPECT_TRUE(c[1].separator);
    EXPECT_FALSE(c[1].styleSet) << "an unknown style code leaves the column";
    EXPECT_EQ(c[2].fontStyle, FontStyle::Bold | FontStyle::Italic);
    EXPECT_EQ(c[2].field, q("OKLAD"));

    // The field name RAZDEL makes the separator in either letter case. Without a width list it is
    // 1 wide, where OKLAD starts at 100.
    Applied sep(q("#ВВОД-ТАБЛИЦА.ПОЛЯ.:=FIO,razdel,OKLAD"));
    EXPECT_TRUE(sep.model.inputTable.columns[1].separator);
    EXPECT_TRUE(sep.model.inputTable.columns[1].title.isEmpty());
    EXPECT_EQ(sep.model.inputTable.columns[1].width, 1);
    EXPECT_EQ(sep.model.inputTable.columns[2].width, 100);

    // More items than columns: the list error ends the pass.
    Applied tooMany(q("#ВВОД-ТАБЛИЦА.ПОЛЯ.:=FIO#ВВОД-ТАБЛИЦА.НАЗВАНИЯ.:=А,Б#ВВОД-ТАБЛИЦА.ВЫСОТА.:=77"));
    EXPECT_EQ(tooMany.error, q("Значений больше, чем столбцов в таблице ввода (1)"));
    // 77 appears in these tests just to show where a pass stopped: the height statement stands
    // behind the failing one and must not be reached.
    EXPECT_NE(tooMany.model.inputTable.height, 77);
}

TEST(InputTableStatementsTest, OpenFilterCursorAndColumns)
{
    FormFolder folder;
    // The table is made by its bare name, which leads into the folder object's directory, so that
    // object has to exist first.
    writeStaff();
    // The file name comes with blanks around it and in small letters, and still opens STAFF.DBF.
    Applied a(q("#ВВОД-ТАБЛИЦА.НАЗВАНИЕ ФАЙЛА.:= staff.dbf #ВВОД-ТАБЛИЦА.ПОЛЯ.:=FIO,OKLAD,STAVKA"
                "#ВВОД-ТАБЛИЦА.ОТКРЫТЬ.#ВВОД-ТАБЛИЦА.КУРСОР.СТРОКА.НА ПОСЛЕДНЮЮ."));
    ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    EXPECT_TRUE(a.model.inputTable.isOpen());
    EXPECT_EQ(a.model.InputTableRecNo, 1) << "the row cursor waits for the grid to be shown";
    struct Move { const char *statement; int recNo; };
    // The moves share one model, each starting where the last one ended. Moving on from record 3
    // stays at 3 and number 99 stops at 3 as well. Filter KOD>1 lands on the first record that
    // passes, 2; an empty filter shows all rows again and goes to 1; a closed table has number 0.
    const Move moves[] = {
        {"#ВВОД-ТАБЛИЦА.ВКЛЮЧИТЬ.#ВВОД-ТАБЛИЦА.КУРСОР.СТРОКА.НА ПОСЛЕДНЮЮ.", 3},
        {"#ВВОД-ТАБЛИЦА.КУРСОР.СТРОКА.ВПЕРЕД.", 3},
        {"#ВВОД-ТАБЛИЦА.КУРСОР.СТРОКА.НАЗАД.", 2},
        {"#ВВОД-ТАБЛИЦА.КУРСОР.СТРОКА.НА ПЕРВУЮ.", 1},
        {"#ВВОД-ТАБЛИЦА.КУРСОР.СТРОКА.НОМЕР.:=2", 2},
        {"#ВВОД-ТАБЛИЦА.КУРСОР.СТРОКА.НОМЕР.:=99", 3},
        {"#ВВОД-ТАБЛИЦА.ФИЛЬТР.:=KOD>1", 2},
        {"#ВВОД-ТАБЛИЦА.ФИЛЬТР.:=", 1},
        {"#ВВОД-ТАБЛИЦА.ЗАКРЫТЬ.", 0},
    };
    for (const Move &m : moves) {
        a.more(q(m.statement));
        EXPECT_TRUE(a.error.isEmpty()) << m.statement << a.error.toStdString();
        EXPECT_EQ(a.model.InputTableRecNo, m.recNo) << m.statement;
    }
    struct Col { const char *statement; int column; };
    // Columns count from 0, unlike records, which count from 1. With three columns the last is 2
    // and a step further stays there; a name is trimmed and compared without regard to case.
    const Col cols[] = {
        {"#ВВОД-ТАБЛИЦА.КОЛОНКА.НАЗАД.", 0},      {"#ВВОД-ТАБЛИЦА.КОЛОНКА.НА ПОСЛЕДНЮЮ.", 2},
        {"#ВВОД-ТАБЛИЦА.КОЛОНКА.ВПЕРЕД.", 2},     {"#ВВОД-ТАБЛИЦА.КОЛОНКА.НОМЕР.:=1", 1},
        {"#ВВОД-ТАБЛИЦА.КОЛОНКА.НАЗВАНИЕ.:= fio ", 0},
    };
    for (const Col &c : cols) {
        a.more(q(c.statement));
        EXPECT_EQ(a.model.inputTable.currentColumn, c.column) << c.statement;
    }
    a.more(q("#ВВОД-ТАБЛИЦА.НАЗВАНИЕ ФАЙЛА.:=nothing#ВВОД-ТАБЛИЦА.ОТКРЫТЬ."));
    EXPECT_FALSE(a.error.isEmpty()) << "a table that cannot be opened ends the pass";
}

// What the input table refuses is told in the clerk's words, naming what
// was asked for; the pass ends at that statement.
TEST(InputTableStatementsTest, RefusalsAreToldInRussian)
{
    FormFolder folder;
    writeStaff();
    struct Case { const char *statements, *message; };
    // Opening and packing need a file name, formatting needs an open table, two columns have just
    // the numbers 0 and 1, and a list may not be longer than the columns.
    const Case cases[] = {
        {"#ВВОД-ТАБЛИЦА.ОТКРЫТЬ.#ВВОД-ТАБЛИЦА.ВЫСОТА.:=77", "Для таблицы ввода не указано название файла"},
        {"#ВВОД-ТАБЛИЦА.УПАКОВАТЬ.#ВВОД-ТАБЛИЦА.ВЫСОТА.:=77", "Для таблицы ввода не указано название файла"},
        {"#ВВОД-ТАБЛИЦА.ПОЛЯ.:=OKLAD#ВВОД-ТАБЛИЦА.ФОРМАТИРОВАНИЕ КОЛОНОК.СТАНДАРТНОЕ.#ВВОД-ТАБЛИЦА.ВЫСОТА.:=77",
         "Таблица ввода не открыта"},
        {"#ВВОД-ТАБЛИЦА.ПОЛЯ.:=FIO,OKLAD#ВВОД-ТАБЛИЦА.КОЛОНКА.НОМЕР.:=2#ВВОД-ТАБЛИЦА.ВЫСОТА.:=77",
         "Нет столбца таблицы ввода с номером 2"},
        {"#ВВОД-ТАБЛИЦА.ПОЛЯ.:=FIO#ВВОД-ТАБЛИЦА.ШИРИНА КОЛОНОК.:=10,20#ВВОД-ТАБЛИЦА.ВЫСОТА.:=77",
         "Значений больше, чем столбцов в таблице ввода (1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statements);
        Applied a(q(c.statements));
        EXPECT_EQ(a.error, q(c.message));
        EXPECT_NE(a.model.inputTable.height, 77);
        // The messages expected here hold no file or field name, so a letter below 128 would be a
        // leftover English word.
        for (const QChar ch : a.error)
            EXPECT_FALSE(ch.isLetter() && ch.unicode() < 128) << "a Latin letter outside a name";
    }
}

TEST(InputTableStatementsTest, DisplayFormatsOfTheFloatColumns)
{
    FormFolder folder;
    writeStaff();
    // The name without extension opens STAFF.DBF. OKLAD and STAVKA stand at 0 and 2, with the text
    // field between them and the whole-number KOD last, so each kind of column is met.
    const QString open = q("#ВВОД-ТАБЛИЦА.НАЗВАНИЕ ФАЙЛА.:=STAFF#ВВОД-ТАБЛИЦА.ПОЛЯ.:=OKLAD,FIO,STAVKA,KOD");
    Applied closed(q("#ВВОД-ТАБЛИЦА.ПОЛЯ.:=OKLAD#ВВОД-ТАБЛИЦА.ФОРМАТИРОВАНИЕ КОЛОНОК.СТАНДАРТНОЕ."));
    EXPECT_FALSE(closed.error.isEmpty()) << "the fields exist only while the table is open";

    Applied bySize(open + q("#ВВОД-ТАБЛИЦА.ОТКРЫТЬ.#ВВОД-ТАБЛИЦА.ФОРМАТИРОВАНИЕ КОЛОНОК.ПО РАЗМЕРУ ПОЛЯ."));
    ASSERT_TRUE(bySize.error.isEmpty()) << bySize.error.toStdString();
    const auto &c = bySize.model.inputTable.columns;
    EXPECT_EQ(c[0].format, q("###,###,###,##0.000")) << "2000.125 has three decimals, 1500.5 one";
    EXPECT_TRUE(c[1].format.isEmpty());
    EXPECT_TRUE(c[2].format.isEmpty()) << "two decimals or fewer leave the format";
    EXPECT_TRUE(c[3].format.isEmpty()) << "an integer column is no float column";

    // A list item writes "~" for "#" and "_" for ",", since the comma already parts the items:
    // "~~~_~~0.00" becomes "###,##0.00". The item for the text column FIO is used up without
    // effect, which keeps the last "~0" lined up with STAVKA.
    Applied byList(open + q("#ВВОД-ТАБЛИЦА.ОТКРЫТЬ.#ВВОД-ТАБЛИЦА.ФОРМАТИРОВАНИЕ КОЛОНОК.СТАНДАРТНОЕ."
                            "#ВВОД-ТАБЛИЦА.ФОРМАТИРОВАНИЕ КОЛОНОК.ПО СПИСКУ.:=~~~_~~0.00,~0,~0"));
    ASSERT_TRUE(byList.error.isEmpty()) << byList.error.toStdString();
    EXPECT_EQ(byList.model.inputTable.columns[0].format, q("###,##0.00"));
    EXPECT_TRUE(byList.model.inputTable.columns[1].format.isEmpty()) << "text column";
    EXPECT_EQ(byList.model.inputTable.columns[2].format, q("#0"));

    struct Case { const char *format; double value; const char *text; };
    // Thousands are parted by a blank and values are rounded to the decimals shown: 1500.5 gives 1
    // 501. A value that rounds to zero loses its minus sign, so -0.2 gives "0".
    const Case cases[] = {{"###,###,###,##0.00", 1234567.891, "1 234 567.89"},
                          {"###,##0", 1500.5, "1 501"},
                          {"#0", -0.2, "0"},
                          {"###,##0.000", -2000.125, "-2 000.125"},
                          {"0.0", 12, "12.0"}};
    for (const Case &k : cases)
        EXPECT_EQ(FormDataStatements::formatDisplay(q(k.format), k.value), q(k.text)) << k.format;
}

TEST(InputTableStatementsTest, TheColumnLayoutTableIsConsumedOnlyWhenItIsOne)
{
    FormFolder folder;
    const FieldDefs layout{FieldDef(q("TITLE"), 'C', 20),   FieldDef(q("FIELDNAME"), 'C', 10),
                           FieldDef(q("WIDTH"), 'N', 5, 0), FieldDef(q("FONTNAME"), 'C', 20),
                           FieldDef(q("FONTSIZE"), 'N', 3, 0), FieldDef(q("FONTSTYLE"), 'C', 10)};
    const auto write = [&](const QString &name, FieldDefs fields) {
        ASSERT_TRUE(DbfTable::create(QString(), name, fields));
        DbfTable t;
        ASSERT_TRUE(t.open(QString(), name));
        for (const char *f : {"FIO", "OKLAD"}) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue(q("TITLE"), q("Колонка ") + q(f))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(q("FIELDNAME"), q(f))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(q("WIDTH"), 120)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(q("FONTNAME"), q("Arial"))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(q("FONTSIZE"), 9)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(q("FONTSTYLE"), q("Bold"))) << t.errorText().toStdString();
            ASSERT_TRUE(t.post());
        }
    };
    write(q("LAYOUT.DBF"), layout);
    // The table's two records replace the column KOD set just before, which is why two columns are
    // left and not three.
    Applied a(q("#ВВОД-ТАБЛИЦА.ПОЛЯ.:=KOD#ВВОД-ТАБЛИЦА.УСТАНОВИТЬ ПОРЯДОК КОЛОНОК.:= layout.dbf"));
    ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    ASSERT_EQ(a.model.inputTable.columns.size(), 2);
    EXPECT_EQ(a.model.inputTable.columns[1].title, q("Колонка OKLAD"));
    EXPECT_EQ(a.model.inputTable.columns[1].width, 120);
    EXPECT_EQ(a.model.inputTable.columns[1].fontStyle, FontStyle::Bold);
    EXPECT_FALSE(folder.exists(q("LAYOUT.DBF"))) << "the layout table is consumed";

    // A table that holds other data, or one named by a path, is read and kept.
    FieldDefs withData = layout;
    withData << FieldDef(q("OKLAD"), 'N', 10, 2);
    write(q("STAFFLAY.DBF"), withData);
    // The subfolder must exist before the table can be created in it; the backslash spelling below
    // names the same file.
    QDir().mkpath(folder.dir.file(q("sub")));
    write(q("sub/LAYOUT.DBF"), layout);
    for (const char *name : {"STAFFLAY.DBF", "sub\\LAYOUT.DBF"}) {
        Applied kept(q("#ВВОД-ТАБЛИЦА.УСТАНОВИТЬ ПОРЯДОК КОЛОНОК.:=") + q(name));
        EXPECT_TRUE(kept.error.isEmpty()) << kept.error.toStdString();
        EXPECT_EQ(kept.model.inputTable.columns.size(), 2) << name;
    }
    EXPECT_TRUE(folder.exists(q("STAFFLAY.DBF")));
    EXPECT_TRUE(folder.exists(q("sub/LAYOUT.DBF")));
    // A missing layout table changes nothing.
    Applied missing(q("#ВВОД-ТАБЛИЦА.ПОЛЯ.:=KOD#ВВОД-ТАБЛИЦА.УСТАНОВИТЬ ПОРЯДОК КОЛОНОК.:=LAYOUT.DBF"));
    // LAYOUT.DBF was consumed above, so the same name now stands for a missing file; the column
    // KOD stays.
    EXPECT_TRUE(missing.error.isEmpty());
    EXPECT_EQ(missing.model.inputTable.columns.size(), 1);
}

TEST(ChartStatementsTest, PieSlicesAndLineSeriesFromTables)
{
    FormFolder folder;
    writeStaff();
    Applied pie(q("#ДИАГРАММА.ВКЛЮЧИТЬ.#ДИАГРАММА.ТАБЛИЦА.НАЗВАНИЕ.:=STAFF#ДИАГРАММА.ТАБЛИЦА.ПОЛЕ НАЗВАНИЙ.:=FIO"
                  "#ДИАГРАММА.ТАБЛИЦА.ПОЛЕ ДАННЫХ.:=OKLAD#ДИАГРАММА.ПОЛЕ \"ПРОЧИЕ\".ВКЛЮЧИТЬ."
                  "#ДИАГРАММА.ПОЛЕ \"ПРОЧИЕ\".ЗНАЧЕНИЕ.:=25#ДИАГРАММА.ЦВЕТ ФОНА.НАЧАЛО.ЖЕЛТЫЙ"
                  "#ДИАГРАММА.ЦВЕТ ФОНА.ПРОЗРАЧНЫЙ.#ДИАГРАММА.ВЫДВИНУТЬ НАИБОЛЬШИЙ.:=10"));
    ASSERT_TRUE(pie.error.isEmpty()) << pie.error.toStdString();
    const PieChart &p = pie.model.pie;
    EXPECT_TRUE(p.visible);
    // The model keeps one slice a record even with the "ПРОЧИЕ" group on. Сидоров has 900 of
    // 4400.625, about 20 %, which is under the limit of 25, yet is not merged here; the merging
    // shows in the slices the window draws.
    ASSERT_EQ(p.slices.size(), 3);
    EXPECT_EQ(p.slices[1].label, q("Петров"));
    EXPECT_DOUBLE_EQ(p.slices[1].value, 2000.125);
    EXPECT_TRUE(p.otherOn);
    EXPECT_DOUBLE_EQ(p.otherPercent, 25);
    EXPECT_TRUE(p.background.gradient);
    EXPECT_TRUE(p.background.transparent);
    EXPECT_EQ(p.explode, 10);
    Applied badField(q("#ДИАГРАММА.ТАБЛИЦА.НАЗВАНИЕ.:=STAFF#ДИАГРАММА.ТАБЛИЦА.ПОЛЕ ДАННЫХ.:=SUMMA"));
    EXPECT_EQ(badField.error, q("Нет поля SUMMA в таблице STAFF"));

    // Each "ГРАФИК1.ВКЛЮЧИТЬ." adds a series, so two of them make ГРАФИК2 addressable. The table
    // is named once through ГРАФИК1 and serves the coordinate fields given for ГРАФИК2.
    Applied line(q("#ГРАФИК.ВКЛЮЧИТЬ.#ГРАФИК1.ВКЛЮЧИТЬ.#ГРАФИК1.ВКЛЮЧИТЬ.#ГРАФИК2.ЗАГОЛОВОК.:= Ставка "
                   "#ГРАФИК1.ЦВЕТ.:=КРАСНЫЙ#ГРАФИК2.ЦВЕТ.КРАСНЫЙ#ГРАФИК1.ТАБЛИЦА.НАЗВАНИЕ.:=STAFF"
                   "#ГРАФИК2.ТАБЛИЦА.ПОЛЯ КООРДИНАТ.:=KOD, STAVKA#ГРАФИК.МЕСТО СПИСКА.СНИЗУ."
                   "#ГРАФИК.ПОДПИСЬ ВЕРТИКАЛИ.:= Ставка"));
    ASSERT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    const LineChart &c = line.model.line;
    ASSERT_EQ(c.series.size(), 2) << "two statements, two series";
    EXPECT_EQ(c.series[1].title, q("Ставка"));
    EXPECT_EQ(c.series[0].colour, 0) << "a colour word after := is not seen";
    // The red part sits in the lowest byte, the reverse of the usual RRGGBB order.
    EXPECT_EQ(c.series[1].colour, 0x0000FF) << "red";
    // KOD gives x and STAVKA y, one point a record; the blank after the comma in the field list is
    // ignored.
    EXPECT_EQ(c.series[1].points, (QList<QPointF>{{1, 1}, {2, 0.5}, {3, 1}}));
    EXPECT_TRUE(c.series[0].points.isEmpty());
    EXPECT_EQ(c.legend, 3);
    EXPECT_EQ(c.verticalTitle, q("Ставка"));
    line.more(q("#ГРАФИК3.ЗАГОЛОВОК.:=нет такой"));
    EXPECT_EQ(line.error, q("Нет графика с номером 3"));
}

// --- the window ---

// Typing into the grid: the first key opens the cell, the rest go to it.
void typeIntoGrid(DataGrid *grid, const char *text)
{
    for (const char *c = text; *c; ++c) {
        // Chosen anew for each character, because the editor that takes the later keys does not
        // exist until the first one has been handled. Characters go one byte at a time, so the
        // text must be ASCII.
        QWidget *target = grid->editing() ? QApplication::focusWidget() : grid;
        QTest::keyClick(target, *c);
    }
}

// Owns the folder and the window of one test. The destructor body deletes the window before the
// folder member goes, so the window is gone before its files are. The QPointer turns null if the
// window deletes itself, and the check there avoids a second delete. A test writes its tables
// between construction and open().
struct Window {
    FormFolder folder;
    QPointer<TFormHard> w;
    void open(const QString &layout, const QString &processing = {})
    {
        folder.writeFormFiles(q("d"), layout, {}, processing);
        w = new TFormHard;
        w->show();
        // Key events and focusWidget() need an active window; processing events lets the layout
        // and the focus settle before a test clicks.
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents();
    }
    ~Window()
    {
        if (w) {
            w->hide();
            delete w;
        }
        // The opener is static and would stay set for the next test.
        TFormHard::setPrintSettingsOpener({});
    }
    DataGrid *grid() const { return w->inputGrid(); }
    QPoint cell(int row, int column) const
    {
        // visualRect() is in viewport coordinates, so the clicks go to grid->viewport() and not to
        // the grid.
        return grid()->visualRect(grid()->model()->index(row, column)).center();
    }
};

// The grid tests share this layout. It opens STAFF.DBF itself, so writeStaff() has to run before
// open(). Column 1 is the separator, and the indicator shows FIO of the current record.
const char *GridLayout =
    "#ФОРМА.ЗАГОЛОВОК.:=Штат#ФОРМА.ВЫСОТА.:=420"
    "#ВВОД-ТАБЛИЦА.НАЗВАНИЕ ФАЙЛА.:=STAFF.DBF#ВВОД-ТАБЛИЦА.ПОЛЯ.:=FIO,RAZDEL,OKLAD"
    "#ВВОД-ТАБЛИЦА.НАЗВАНИЯ.:=Фамилия,,Оклад#ВВОД-ТАБЛИЦА.ШИРИНА КОЛОНОК.:=160,1,90"
    "#ВВОД-ТАБЛИЦА.ОТКРЫТЬ.#ВВОД-ТАБЛИЦА.ВКЛЮЧИТЬ.#ВВОД-ТАБЛИЦА.ВЫСОТА.:=150"
    "#ВВОД-ТАБЛИЦА.ФОРМАТИРОВАНИЕ КОЛОНОК.СТАНДАРТНОЕ."
    "#ИНДИКАТОР-БД1.ВКЛЮЧИТЬ.#ИНДИКАТОР-БД1.ИСТОЧНИК ДАННЫХ.:=ВВОД-ТАБЛИЦАTab#ИНДИКАТОР-БД1.ПОЛЕ ДАННЫХ.:=FIO"
    "#ИНДИКАТОР-БД1.X.Y.:=10";

TEST(InputTableWindowTest, ColumnsTitlesAndTheIndicatorFollowTheRow)
{
    Window f;
    writeStaff();
    f.open(q(GridLayout));
    ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
    DataGrid *grid = f.grid();
    ASSERT_TRUE(grid->isVisible());
    QAbstractItemModel *m = grid->model();
    ASSERT_EQ(m->columnCount(), 3);
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), q("Фамилия"));
    EXPECT_TRUE(m->headerData(1, Qt::Horizontal).toString().isEmpty());
    EXPECT_EQ(grid->columnWidth(0), 160);
    EXPECT_EQ(grid->columnWidth(1), 1);
    EXPECT_EQ(m->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable) << "the separator is read-only";
    // Shows the standard format on 2000.125: blank between thousands, two decimals, the half
    // rounded up.
    EXPECT_EQ(m->index(1, 2).data().toString(), q("2 000.13"));
    // Aligned to the bottom of the window over its whole width.
    EXPECT_EQ(grid->geometry().bottom(), f.w->clientArea()->height() - 1);
    EXPECT_EQ(grid->width(), f.w->clientArea()->width());

    auto *indicator = f.w->findChild<QLabel *>(q("DBText1"));
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->text(), q("Иванов"));
    // Grid rows count from 0 and records from 1, so row 2 is record 3.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, f.cell(2, 0));
    EXPECT_EQ(f.w->model().InputTableRecNo, 3);
    EXPECT_EQ(indicator->text(), q("Сидоров"));
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(f.w->model().InputTableRecNo, 2);
    EXPECT_EQ(indicator->text(), q("Петров"));
    // The snapshot names the current record while the grid is shown.
    f.w->ButtonSodClick();
    EXPECT_TRUE(f.folder.read(q("coun_frm")).contains(q("#ТЕКУЩАЯ ЗАПИСЬ.|2|\r\n")));
    grabToPng(f.w, q("tformhard_input_table"));
}

TEST(InputTableWindowTest, EditsArePostedToTheTableAndNewRowsFollowTheSwitch)
{
    Window f;
    writeStaff();
    f.open(q(GridLayout));
    DataGrid *grid = f.grid();
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, f.cell(0, 2));
    typeIntoGrid(grid, "1750");
    // Down both closes the editor with the typed value and moves on; it goes to the focus widget
    // because that is the editor.
    QTest::keyClick(grid->focusWidget(), Qt::Key_Down);
    {
        // A second DbfTable reads the file, so the check sees what was stored and not what the
        // grid remembers.
        DbfTable t;
        ASSERT_TRUE(t.open(QString(), q("STAFF.DBF")));
        t.first();
        EXPECT_DOUBLE_EQ(t.number(q("OKLAD")), 1750) << "the edited cell is stored";
        EXPECT_EQ(t.recordCount(), 3) << "stored once, no row added";
    }
    EXPECT_EQ(f.w->model().InputTableRecNo, 2);

    // Down on the last row offers a new row; typing into it adds a record.
    QTest::keyClick(grid, Qt::Key_Down);
    // The key before moved from record 2 to 3; this one leaves the last row and brings up row 4,
    // which is not yet in the table.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(grid->model()->rowCount(), 3) << "an untouched new row goes away";
    QTest::keyClick(grid, Qt::Key_Down);
    // Back to the FIO column, as the click above had put the cursor in OKLAD, which takes no
    // letters.
    grid->setCurrentIndex(grid->model()->index(3, 0));
    typeIntoGrid(grid, "Orlov");
    QTest::keyClick(grid->focusWidget(), Qt::Key_Return);
    {
        DbfTable t;
        ASSERT_TRUE(t.open(QString(), q("STAFF.DBF")));
        ASSERT_EQ(t.recordCount(), 4);
        t.last();
        EXPECT_EQ(t.text(q("FIO")), q("Orlov"));
    }
    // Refused: the move past the last row adds nothing.
    f.folder.write(q("coun_frm"), q("#ВВОД-ТАБЛИЦА.АВТОДОБАВЛЕНИЕ СТРОКИ.ВЫКЛЮЧИТЬ."));
    // ButtonVidClick() applies the statements found in coun_frm to the open window, which is how
    // these tests change a form after it is shown.
    f.w->ButtonVidClick();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(3, 0));
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    // Read-only: no cell opens for typing.
    f.folder.write(q("coun_frm"), q("#ВВОД-ТАБЛИЦА.НЕ РЕДАКТИРОВАТЬ."));
    f.w->ButtonVidClick();
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable);
}

TEST(InputTableWindowTest, DoubleClickAndPressRunTheSectionWithTheCurrentRecord)
{
    Window f;
    writeStaff();
    // The section reads log before it writes it, so the file has to be there.
    f.folder.write(q("log"), QString());
    // The section adds the snapshot in coun_frm to log, then replaces coun_frm with a cursor
    // statement that the window carries out afterwards. CHR(35) yields "#", the sign that would
    // otherwise begin a new statement of the section itself.
    f.open(q(GridLayout),
           q("@ВВОД-ТАБЛИЦА-ДВОЙНОЙ ЩЕЛЧЕК #STRFILE('log', FILESTR('log')+FILESTR('coun_frm'))"
             "#STRFILE('coun_frm', CHR(35)+'ВВОД-ТАБЛИЦА.КУРСОР.СТРОКА.НА ПЕРВУЮ.')#rez:=0"
             "# @ВВОД-ТАБЛИЦА-ДВОЙНОЙ ЩЕЛЧЕК \r\n"));
    DataGrid *grid = f.grid();
    // The snapshot is taken with the clicked record current, so log holds 3; the section's own
    // statement then moves to the first row.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, f.cell(2, 0));
    EXPECT_TRUE(f.folder.messages.isEmpty()) << f.folder.messages.join(u'\n').toStdString();
    EXPECT_TRUE(f.folder.read(q("log")).contains(q("#ТЕКУЩАЯ ЗАПИСЬ.|3|")))
        << f.folder.read(q("log")).right(200).toStdString();
    // The section's cursor statement moved the grid.
    EXPECT_EQ(f.w->model().InputTableRecNo, 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // "НАЖАТЬ." runs the same section at once.
    f.folder.write(q("log"), QString());
    // The cursor statement runs before the press, so the section already sees record 2.
    f.folder.write(q("coun_frm"), q("#ВВОД-ТАБЛИЦА.КУРСОР.СТРОКА.НОМЕР.:=2#ВВОД-ТАБЛИЦА.НАЖАТЬ."));
    f.w->ButtonVidClick();
    EXPECT_TRUE(f.folder.read(q("log")).contains(q("#ТЕКУЩАЯ ЗАПИСЬ.|2|")));
}

TEST(ChartWindowTest, PieAndLineChartsAreDrawnAndExportedAsPictures)
{
    Window f;
    writeStaff();
    // The charts come first, and GridLayout is taken over from its first "#ВВОД-ТАБЛИЦА" on, which
    // leaves off the form title and height given there.
    const QString layout = q(
        "#ФОРМА.ПЛОТНОСТЬ СТРОК.:=1#ФОРМА.ПЛОТНОСТЬ СЛОВ.:=1#ФОРМА.ШИРИНА.:=900#ФОРМА.ВЫСОТА.:=420"
        "#ДИАГРАММА.ВКЛЮЧИТЬ.#ДИАГРАММА.X.:=10#ДИАГРАММА.Y.:=10#ДИАГРАММА.ШИРИНА.:=400#ДИАГРАММА.ВЫСОТА.:=220"
        "#ДИАГРАММА.ТАБЛИЦА.НАЗВАНИЕ.:=STAFF#ДИАГРАММА.ТАБЛИЦА.ПОЛЕ НАЗВАНИЙ.:=FIO"
        "#ДИАГРАММА.ТАБЛИЦА.ПОЛЕ ДАННЫХ.:=OKLAD#ДИАГРАММА.ПРОЦЕНТ В НАЗВАНИИ.#ДИАГРАММА.ЦВЕТ ФОНА.ПРОЗРАЧНЫЙ."
        "#ГРАФИК1.ВКЛЮЧИТЬ.#ГРАФИК.X.:=420#ГРАФИК.Y.:=10#ГРАФИК.ШИРИНА.:=450#ГРАФИК.ВЫСОТА.:=220"
        "#ГРАФИК1.ЗАГОЛОВОК.:=Ставка#ГРАФИК1.ОТМЕТКИ.#ГРАФИК1.ТАБЛИЦА.НАЗВАНИЕ.:=STAFF"
        "#ГРАФИК1.ТАБЛИЦА.ПОЛЯ КООРДИНАТ.:=KOD,STAVKA#ГРАФИК.ПОДПИСЬ ГОРИЗОНТАЛИ.:=Код") + q(GridLayout).mid(q(GridLayout).indexOf(q("#ВВОД-ТАБЛИЦА")));
    f.open(layout);
    ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
    QChartView *pie = f.w->pieChart();
    QChartView *line = f.w->lineChart();
    ASSERT_TRUE(pie->isVisible());
    ASSERT_TRUE(line->isVisible());
    EXPECT_EQ(pie->geometry(), QRect(10, 10, 400, 220));
    auto *slices = qobject_cast<QPieSeries *>(pie->chart()->series().value(0));
    ASSERT_NE(slices, nullptr);
    ASSERT_EQ(slices->count(), 3);
    // The percentage follows the name after a blank: 2000.125 of 4400.625 is about 45 %.
    EXPECT_TRUE(slices->slices()[1]->label().startsWith(q("Петров "))) << slices->slices()[1]->label().toStdString();
    EXPECT_TRUE(slices->slices()[1]->label().endsWith(q("%")));
    auto *series = qobject_cast<QLineSeries *>(line->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->name(), q("Ставка"));
    EXPECT_EQ(series->count(), 3);
    EXPECT_EQ(series->pen().color(), QColor(0, 128, 0));

    QStringList seen;
    // Called where the print settings would open; it copies the lines prepared by then.
    // PrintRequest and PrintLines are globals, so ResetPrintJob() is called at the end for the
    // sake of later tests.
    TFormHard::setPrintSettingsOpener([&seen] { seen = PrintLines; });
    PrintRequest = 1;
    f.w->activateWindowHandler();
    ASSERT_GE(seen.size(), 1000);
    // The indicator is no printed element: the charts come first.
    EXPECT_EQ(seen[0], q("@РИСУНОК[12,12,480,264, di.bmp]"));
    // Window pixels are scaled by 1.2 for print: 420,10,450,220 becomes 504,12,540,264. The
    // picture files themselves keep the window size, 400 by 220 for the pie.
    EXPECT_EQ(seen[1], q("@РИСУНОК[504,12,540,264, gr.bmp]"));
    for (const char *file : {"di.bmp", "gr.bmp"}) {
        const QImage image(f.folder.dir.file(q(file)));
        EXPECT_FALSE(image.isNull()) << file;
    }
    EXPECT_EQ(QImage(f.folder.dir.file(q("di.bmp"))).size(), QSize(400, 220));
    EXPECT_EQ(QImage(f.folder.dir.file(q("di.bmp"))).pixelColor(2, 2), QColor(Qt::white)) << "transparent prints on white";
    // The input table as a table specification over the copy of its rows.
    EXPECT_TRUE(seen[2].startsWith(q("@ТЕКСТШРИФТ ТАБЛИЦЫ.НАЗВАНИЕ.["))) << seen[3].toStdString();
    EXPECT_TRUE(seen[2].contains(q("КООРДИНАТА ТАБЛИЦЫ.X.[0]")));
    // The separator column is left out: fields, titles and widths cover FIO and OKLAD only.
    EXPECT_TRUE(seen[3].startsWith(q("@ТАБЛИЦА@ВЫХОДНОЙ ФАЙЛ.TAB_FRM.DBF@ПОЛЯ.FIO,OKLAD@НАЗВАНИЯ.Фамилия,Оклад@РАЗМЕР.160,90@")))
        << seen[3].toStdString();
    EXPECT_TRUE(seen[3].endsWith(q("@")));
    DbfTable copy;
    ASSERT_TRUE(copy.open(QString(), q("TAB_FRM.DBF")));
    EXPECT_EQ(copy.recordCount(), 3);
    // mid(8) cuts off the leading "@ТАБЛИЦА", which is 8 characters, so the parser begins at
    // "@ВЫХОДНОЙ ФАЙЛ".
    const PrintDirectives::TableSpec spec = PrintDirectives::parseTableSpec(seen[3].mid(8));
    EXPECT_EQ(spec.fields, (QStringList{q("FIO"), q("OKLAD")}));
    ResetPrintJob();
    grabToPng(f.w, q("tformhard_charts"));
}

// DIAG.DBF: NAIM C(20), SUMMA N(10,2): "Отдел 1" 600, "Отдел 2".."Отдел 5"
// 50 each, "Отдел 6".."Отдел 40" 2 each (870 in all).
void writeDiagram()
{
    ASSERT_TRUE(DbfTable::create(QString(), q("DIAG.DBF"), {FieldDef(q("NAIM"), 'C', 20), FieldDef(q("SUMMA"), 'N', 10, 2)}));
    DbfTable t;
    ASSERT_TRUE(t.open(QString(), q("DIAG.DBF")));
    for (int r = 1; r <= 40; ++r) {
        ASSERT_TRUE(t.append());
        EXPECT_TRUE(t.setValue(q("NAIM"), q("Отдел ") + QString::number(r))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(q("SUMMA"), r == 1 ? 600 : r <= 5 ? 50 : 2)) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }
}

// Compared whole, so one wrong label, value or explosion fails the list. The values used are whole
// numbers, so the doubles can be compared exactly.
struct ShownSlice {
    QString label;
    double value;
    bool exploded;
    bool operator==(const ShownSlice &) const = default;
};

// The slices with their labels; every label drawn unless named as
// crowded out by its neighbours'.
QList<ShownSlice> shownSlices(const QPieSeries *series, const QStringList &crowded = {})
{
    QList<ShownSlice> out;
    for (const QPieSlice *s : series->slices()) {
        // Works both ways: a label must be drawn unless it is named in crowded, and a named one
        // must not be.
        EXPECT_EQ(s->isLabelVisible(), !crowded.contains(s->label())) << s->label().toStdString();
        out.append({s->label(), s->value(), s->isExploded()});
    }
    return out;
}

TEST(ChartWindowTest, PieSlicesAndLabelsFollowTheTableAndStayWhenNothingChanged)
{
    Window f;
    writeDiagram();
    f.open(q("#ФОРМА.ШИРИНА.:=700#ФОРМА.ВЫСОТА.:=500"
             "#ДИАГРАММА.ВКЛЮЧИТЬ.#ДИАГРАММА.X.:=10#ДИАГРАММА.Y.:=10#ДИАГРАММА.ШИРИНА.:=600#ДИАГРАММА.ВЫСОТА.:=400"
             "#ДИАГРАММА.ТАБЛИЦА.НАЗВАНИЕ.:=DIAG#ДИАГРАММА.ТАБЛИЦА.ПОЛЕ НАЗВАНИЙ.:=NAIM"
             "#ДИАГРАММА.ТАБЛИЦА.ПОЛЕ ДАННЫХ.:=SUMMA#ДИАГРАММА.ПРОЦЕНТ В НАЗВАНИИ."
             "#ДИАГРАММА.ПОЛЕ \"ПРОЧИЕ\".ВКЛЮЧИТЬ.#ДИАГРАММА.ПОЛЕ \"ПРОЧИЕ\".НАЗВАНИЕ.:=Прочие"
             "#ДИАГРАММА.ПОЛЕ \"ПРОЧИЕ\".ЗНАЧЕНИЕ.:=1#ДИАГРАММА.ВЫДВИНУТЬ НАИБОЛЬШИЙ.:=10"));
    ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
    QChartView *view = f.w->pieChart();
    ASSERT_TRUE(view->isVisible());
    auto *series = qobject_cast<QPieSeries *>(view->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    // Below 1 % of the whole, the 35 small departments are one slice.
    const QList<ShownSlice> expected{{q("Отдел 1 69%"), 600, true}, {q("Отдел 2 6%"), 50, false},
                                     {q("Отдел 3 6%"), 50, false},  {q("Отдел 4 6%"), 50, false},
                                     {q("Отдел 5 6%"), 50, false},  {q("Прочие 8%"), 70, false}};
    // Of 870 in all, 600 is 69 %, 50 is 6 % and the 35 times 2 make 70 or 8 %. Each share is
    // rounded by itself, so the labels add up to 101.
    EXPECT_EQ(shownSlices(series), expected);
    // The statement's 10 is a percentage of the radius, which Qt takes as the factor 0.1.
    EXPECT_DOUBLE_EQ(series->slices()[0]->explodeDistanceFactor(), 0.1);
    EXPECT_NE(series->slices()[0]->brush().color(), series->slices()[1]->brush().color()) << "each slice has its colour";
    // The pie has no legend: it stays hidden and is given no markers.
    QLegend *legend = view->chart()->legend();
    EXPECT_FALSE(legend->isVisible());
    EXPECT_TRUE(legend->markers().isEmpty());

    // A pass that leaves the chart's data alone moves it, the slices stay.
    const QPointer<QPieSlice> first = series->slices()[0];
    // Touches the position only; the pointers compared below show whether the series or its slices
    // were made anew.
    f.folder.write(q("coun_frm"), q("#ДИАГРАММА.X.:=30"));
    f.w->ButtonVidClick();
    EXPECT_EQ(view->geometry().topLeft(), QPoint(30, 10));
    ASSERT_EQ(view->chart()->series().value(0), series);
    EXPECT_EQ(series->slices().value(0), first.data()) << "not built again";
    EXPECT_EQ(shownSlices(series), expected);

    // The table changes and is read again: the slices follow.
    {
        DbfTable t;
        ASSERT_TRUE(t.open(QString(), q("DIAG.DBF")));
        ASSERT_TRUE(t.goToRecord(2));
        ASSERT_TRUE(t.edit());
        EXPECT_TRUE(t.setValue(q("SUMMA"), 780)) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }
    // The same table is named once more, as it is this statement that reads the records again.
    f.folder.write(q("coun_frm"), q("#ДИАГРАММА.ТАБЛИЦА.НАЗВАНИЕ.:=DIAG"));
    f.w->ButtonVidClick();
    // Looked up again, since the new data may have replaced the series object.
    series = qobject_cast<QPieSeries *>(view->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    // The total is now 1600: 600 gives 37.5 %, shown as 38, and 780 gives 49 %. The explosion
    // moves to the slice that is biggest now.
    const QList<ShownSlice> changed{{q("Отдел 1 38%"), 600, false}, {q("Отдел 2 49%"), 780, true},
                                    {q("Отдел 3 3%"), 50, false},   {q("Отдел 4 3%"), 50, false},
                                    {q("Отдел 5 3%"), 50, false},   {q("Прочие 4%"), 70, false}};
    // Three thin slices side by side near the top: the labels of two of
    // them would cover their neighbours' and are left off.
    EXPECT_EQ(shownSlices(series, {q("Отдел 4 3%"), q("Отдел 5 3%")}), changed);
    EXPECT_TRUE(legend->markers().isEmpty());
    EXPECT_FALSE(legend->isVisible());
    grabToPng(f.w, q("tformhard_pie"));
}

// PIE<n>.DBF: NAIM C(20), SUMMA N(10,2); record r is "Отдел r" with r.
void writeSeries(const QString &name, int rows)
{
    ASSERT_TRUE(DbfTable::create(QString(), name, {FieldDef(q("NAIM"), 'C', 20), FieldDef(q("SUMMA"), 'N', 10, 2)}));
    DbfTable t;
    ASSERT_TRUE(t.open(QString(), name));
    for (int r = 1; r <= rows; ++r) {
        ASSERT_TRUE(t.append());
        EXPECT_TRUE(t.setValue(q("NAIM"), q("Отдел ") + QString::number(r))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(q("SUMMA"), r)) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }
}

// The labels drawn on the chart: their texts and where they stand.
QList<std::pair<QString, QRectF>> drawnLabels(QChartView *view)
{
    QList<std::pair<QString, QRectF>> out;
    // Visible text items that hold text count as labels. Their rectangles are mapped to the view,
    // so they can be held against view->rect().
    for (QGraphicsItem *item : view->scene()->items())
        if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item);
            text && text->isVisible() && !text->toPlainText().isEmpty())
            out.append({text->toPlainText(), view->mapFromScene(text->sceneBoundingRect()).boundingRect()});
    return out;
}

TEST(ChartWindowTest, EveryRecordIsASliceAndTheLabelsShownStandApartInsideTheChart)
{
    struct Case {
        int rows, width, height;
        bool allLabelled;
    };
    // Four slices leave room for each label; 400 in a smaller chart do not, so labels have to be
    // left out.
    for (const Case c : {Case{4, 500, 300, true}, Case{400, 420, 260, false}}) {
        SCOPED_TRACE(c.rows);
        Window f;
        const QString table = q("PIE%1").arg(c.rows);
        writeSeries(table + q(".DBF"), c.rows);
        f.open(q("#ФОРМА.ШИРИНА.:=700#ФОРМА.ВЫСОТА.:=500#ДИАГРАММА.ВКЛЮЧИТЬ.#ДИАГРАММА.X.:=10#ДИАГРАММА.Y.:=10"
                 "#ДИАГРАММА.ШИРИНА.:=%1#ДИАГРАММА.ВЫСОТА.:=%2#ДИАГРАММА.ТАБЛИЦА.НАЗВАНИЕ.:=%3"
                 "#ДИАГРАММА.ТАБЛИЦА.ПОЛЕ НАЗВАНИЙ.:=NAIM#ДИАГРАММА.ТАБЛИЦА.ПОЛЕ ДАННЫХ.:=SUMMA"
                 "#ДИАГРАММА.ПРОЦЕНТ В НАЗВАНИИ.")
                   .arg(c.width)
                   .arg(c.height)
                   .arg(table));
        ASSERT_TRUE(f.w->formReady()) << f.folder.messages.join(u'\n').toStdString();
        QChartView *view = f.w->pieChart();
        ASSERT_TRUE(view->isVisible());
        auto *series = qobject_cast<QPieSeries *>(view->chart()->series().value(0));
        ASSERT_NE(series, nullptr);
        ASSERT_EQ(series->count(), c.rows);
        // The sum of 1 to rows: 10 for 4 records and 80200 for 400. With 400 the biggest slice is
        // about 0.5 % or 1.8 degrees wide.
        const double total = c.rows * (c.rows + 1) / 2.0;
        QStringList labels;
        for (int r = 1; r <= c.rows; ++r) {
            const QPieSlice *s = series->slices()[r - 1];
            EXPECT_EQ(s->value(), r);
            // The last "%" stays as it is, because arg() takes only a "%" with a digit after it.
            // Rounded to whole percent, the slices of the big table read "0%".
            const QString label = q("Отдел %1 %2%").arg(r).arg(QString::number(r / total * 100, 'f', 0));
            EXPECT_EQ(s->label(), label);
            labels << label;
        }

        // What the labels drawn must be, at any size of the chart.
        const auto standApart = [&] {
            // Read from the scene on each call, because the check runs again after the chart has
            // changed its size.
            const auto drawn = drawnLabels(view);
            for (int i = 0; i < drawn.size(); ++i) {
                EXPECT_TRUE(view->rect().contains(drawn[i].second.toRect())) << drawn[i].first.toStdString();
                EXPECT_TRUE(labels.contains(drawn[i].first)) << drawn[i].first.toStdString();
                for (int j = i + 1; j < drawn.size(); ++j)
                    EXPECT_FALSE(drawn[i].second.intersects(drawn[j].second))
                        << drawn[i].first.toStdString() << " / " << drawn[j].first.toStdString();
            }
            // The scene and the series must agree: a label marked visible is drawn, a crowded one
            // is not.
            EXPECT_EQ(drawn.size(), std::count_if(series->slices().cbegin(), series->slices().cend(),
                                                  [](const QPieSlice *s) { return s->isLabelVisible(); }));
            return drawn;
        };
        const auto drawn = standApart();
        // Each slice is painted in its own colour, a thin slice's border too:
        // the borders of hundreds of thin slices do not paint the pie over.
        {
            const QImage picture = view->grab().toImage();
            const QRectF plot = view->chart()->plotArea();
            // Qt fits the pie into the shorter side of the plot area, and pieSize() is its share
            // of that.
            const qreal radius = std::min(plot.width(), plot.height()) / 2 * series->pieSize();
            const auto colourAt = [&](const QPieSlice *s, qreal part) {
                // Slice angles run clockwise from the top in degrees, so x is the sine and y the
                // negated cosine: 90 degrees points right.
                const qreal middle = qDegreesToRadians(s->startAngle() + s->angleSpan() / 2);
                const QPointF at = plot.center() + QPointF(std::sin(middle), -std::cos(middle)) * radius * part;
                return picture.pixelColor(view->mapFromScene(view->chart()->mapToScene(at)));
            };
            const auto near = [](const QColor &a, const QColor &b) {
                return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
                       && std::abs(a.blue() - b.blue()) < 40;
            };
            const QPieSlice *biggest = series->slices().last();
            // With 400 records this is record 201, about 0.9 degrees wide. It is sampled at 0.9 of
            // the radius, near the rim where a slice is broadest.
            const QPieSlice *thin = series->slices()[c.rows / 2];
            EXPECT_NE(biggest->brush().color(), thin->brush().color());
            EXPECT_TRUE(near(colourAt(biggest, 0.5), biggest->brush().color())) << colourAt(biggest, 0.5).name().toStdString();
            EXPECT_TRUE(near(colourAt(thin, 0.9), thin->brush().color())) << colourAt(thin, 0.9).name().toStdString();
            // The scene keeps no index of its slice items; the picture is
            // the one an indexed scene draws, pixel for pixel.
            QGraphicsScene *scene = view->scene();
            EXPECT_EQ(scene->itemIndexMethod(), QGraphicsScene::NoIndex);
            // Switched for one comparison and switched back, so the later checks run on the scene
            // as the window set it up.
            scene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
            EXPECT_TRUE(view->grab().toImage() == picture) << "the indexed scene draws another picture";
            scene->setItemIndexMethod(QGraphicsScene::NoIndex);
        }
        if (c.allLabelled) {
            QStringList texts;
            for (const auto &d : drawn)
                texts << d.first;
            // Scene items come in stacking order, not in that of the records, so both lists are
            // sorted before they are compared.
            texts.sort();
            labels.sort();
            EXPECT_EQ(texts, labels);
        } else {
            // Room for some labels, the biggest slice's among them.
            EXPECT_GE(drawn.size(), 5);
            EXPECT_LT(drawn.size(), c.rows / 4);
            // labels is still in record order in this branch, and its last entry belongs to the
            // biggest slice.
            EXPECT_TRUE(std::any_of(drawn.cbegin(), drawn.cend(), [&](const auto &d) { return d.first == labels.last(); }));
        }
        if (!c.allLabelled) {
            // The widest slice without a label tells it when the mouse rests on it.
            const QPieSlice *small = nullptr;
            for (const QPieSlice *s : series->slices())
                if (!s->isLabelVisible() && (!small || s->angleSpan() > small->angleSpan()))
                    small = s;
            ASSERT_NE(small, nullptr);
            const QRectF plot = view->chart()->plotArea();
            const qreal radius = std::min(plot.width(), plot.height()) / 2 * series->pieSize();
            const qreal middle = qDegreesToRadians(small->startAngle() + small->angleSpan() / 2);
            const QPointF at = plot.center() + QPointF(std::sin(middle), -std::cos(middle)) * radius * 0.95;
            const QPoint point = view->mapFromScene(view->chart()->mapToScene(at));
            // The first move sets the mouse beside the point, so the second is a real move onto
            // the slice and raises the hover.
            QTest::mouseMove(view->viewport(), point + QPoint(0, 10));
            QTest::mouseMove(view->viewport(), point);
            QCoreApplication::processEvents();
            EXPECT_EQ(QToolTip::text(), small->label());
            QToolTip::hideText();

            // A bigger chart has room for more labels, a smaller one for fewer.
            for (const int width : {640, 300}) {
                f.folder.write(q("coun_frm"), q("#ДИАГРАММА.ШИРИНА.:=%1#ДИАГРАММА.ВЫСОТА.:=%2").arg(width).arg(width * 2 / 3));
                f.w->ButtonVidClick();
                QCoreApplication::processEvents();
                ASSERT_EQ(view->width(), width);
                const auto resized = standApart();
                // Both sides are truth values: at 640 there must be more labels than at 420, at
                // 300 no more.
                EXPECT_EQ(resized.size() > drawn.size(), width > c.width) << resized.size() << " at " << width;
            }
        }
        grabToPng(f.w, q("tformhard_pie_%1").arg(c.rows));
    }
}

} // namespace

namespace {

TEST(InputTableWindowTest, ACellBeingTypedIntoIsStoredWhenTheWindowCloses)
{
    Window f;
    writeStaff();
    f.open(q(GridLayout));
    DataGrid *grid = f.grid();
    grid->setFocus();
    // Row 2, column 2 is the OKLAD of Сидоров, the last record. No Return or arrow key follows, so
    // closing alone has to store the text.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, f.cell(2, 2));
    typeIntoGrid(grid, "777");
    ASSERT_TRUE(grid->editing());
    f.w->close();
    QCoreApplication::processEvents();
    DbfTable t;
    ASSERT_TRUE(t.open(QString(), q("STAFF.DBF")));
    t.last();
    EXPECT_DOUBLE_EQ(t.number(q("OKLAD")), 777);
}

} // namespace

namespace {

TEST(InputTableWindowTest, FocusSourceSwitchAndHiding)
{
    Window f;
    writeStaff();
    f.open(q(GridLayout) + q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ."), q("@X #rez:=0# @X \r\n"));
    DataGrid *grid = f.grid();
    struct Step { const char *statements; int rows; bool visible; };
    // The steps build on one another. A source that is not active empties the grid but leaves it
    // in sight. The filter KOD<3 leaves records 1 and 2 and goes to 1; in the last step the grid
    // is hidden first, so the move to the last row is passed over.
    const Step steps[] = {
        {"#ВВОД-ТАБЛИЦА.ФОКУС.", 3, true},
        {"#ВВОД-ТАБЛИЦА.ИСТОЧНИК ДАННЫХ НЕ АКТИВЕН.", 0, true},
        {"#ВВОД-ТАБЛИЦА.ИСТОЧНИК ДАННЫХ АКТИВЕН.#ВВОД-ТАБЛИЦА.ФИЛЬТР.:=KOD<3", 2, true},
        {"#ВВОД-ТАБЛИЦА.ВЫКЛЮЧИТЬ.#ВВОД-ТАБЛИЦА.КУРСОР.СТРОКА.НА ПОСЛЕДНЮЮ.", 2, false},
    };
    for (const Step &s : steps) {
        f.folder.write(q("coun_frm"), q(s.statements));
        f.w->ButtonVidClick();
        EXPECT_TRUE(f.folder.messages.isEmpty()) << s.statements << f.folder.messages.join(u'\n').toStdString();
        EXPECT_EQ(grid->model()->rowCount(), s.rows) << s.statements;
        EXPECT_EQ(grid->isVisible(), s.visible) << s.statements;
    }
    EXPECT_EQ(f.w->model().InputTableRecNo, 1) << "the row cursor of a hidden grid does nothing";
    // ButtonSodClick() rewrites coun_frm with the snapshot, in place of the statements written
    // above.
    f.w->ButtonSodClick();
    EXPECT_FALSE(f.folder.read(q("coun_frm")).contains(q("ТЕКУЩАЯ ЗАПИСЬ"))) << "no current record while hidden";
    // A hidden grid cannot take the focus: the pass ends with the message.
    f.folder.write(q("coun_frm"), q("#ВВОД-ТАБЛИЦА.ФОКУС."));
    f.w->ButtonVidClick();
    EXPECT_EQ(f.folder.messages, QStringList{q("Фокус не передан элементу ВВОД-ТАБЛИЦА: элемент скрыт или недоступен")});
}

} // namespace

namespace {

// A typed value the column's field cannot take says so in the system's
// words, as every window does, and stores nothing.
TEST(InputTableWindowTest, ATypedValueThatIsNoNumberSaysSoAndStoresNothing)
{
    Window f;
    writeStaff();
    f.open(q(GridLayout), q("Без разделов\r\n"));
    DataGrid *grid = f.grid();
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, f.cell(2, 2));
    // The editor takes the "x"; the check comes when the value is to be stored.
    typeIntoGrid(grid, "12x");
    ASSERT_TRUE(grid->editing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.folder.messages, QStringList{q("\"12x\" - неверное число")});
    DbfTable t;
    ASSERT_TRUE(t.open(QString(), q("STAFF.DBF")));
    // The last record is the one typed into; it keeps the 900 from writeStaff().
    t.last();
    EXPECT_DOUBLE_EQ(t.number(q("OKLAD")), 900);
}

} // namespace

// What is typed into the grid goes into the cell it was typed at: a key
// right after a click on the current row opens that row's cell instead of
// searching for another row, and a value is stored into the record its
// editor was opened on, even if the rows moved meanwhile.
#include "ShellTestSupport.h"

#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "shell/DataGrid.h"
#include "support/GridTyping.h"
#include "support/TableRows.h"

#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QTest>

namespace {

// Each title begins with a letter another row's typed value begins with,
// so that a key taken for the view's search would land elsewhere.
const QList<QVariantList> Rows{{"Alpha", "A1.FRM"}, {"Bravo", "B1.FRM"}, {"Able", "A2.FRM"}, {"Delta", "D1.FRM"}};

struct Grid
{
    explicit Grid(const QString &folder)
    {
        opened = TableRows::writeInFieldOrder(folder, "BOOK.DBF", {FieldDef("NAME", 'C', 20), FieldDef("FORM", 'C', 12)},
                                              Rows)
                 && table.open(folder, "BOOK.DBF");
        model.setDataset(&table);
        grid.setModel(&model);
        grid.resize(400, 200);
        grid.show();
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
    }
    ~Grid() { model.setDataset(nullptr); }
    DbfTable table;
    DatasetModel model;
    DataGrid grid;
    bool opened = false;
};

} // namespace

TEST(DataGridTyping, WhatIsTypedStaysInTheRowItWasTypedInto)
{
    using GridTyping::Typed;
    using Trigger = QAbstractItemView::EditTrigger;
    // The ways the table windows open a cell.
    struct Way
    {
        const char *what;
        QAbstractItemView::SelectionBehavior select;
        QAbstractItemView::EditTriggers triggers;
    } ways[] = {
        {"rows, opened by a key or a click on the selected row", QAbstractItemView::SelectRows,
         Trigger::EditKeyPressed | Trigger::AnyKeyPressed | Trigger::SelectedClicked},
        {"cells, opened by a key or a click on the selected cell", QAbstractItemView::SelectItems,
         Trigger::EditKeyPressed | Trigger::AnyKeyPressed | Trigger::SelectedClicked},
        {"cells, opened by a key or a double click", QAbstractItemView::SelectItems,
         Trigger::DoubleClicked | Trigger::EditKeyPressed | Trigger::AnyKeyPressed},
        {"cells, opened by a key", QAbstractItemView::SelectItems, Trigger::EditKeyPressed | Trigger::AnyKeyPressed},
    };
    // Where the second value is typed: the cell just typed into, another
    // cell of its row, a cell of another row.
    const struct Target
    {
        const char *what;
        int row, column;
    } targets[] = {{"the same cell", 3, 1}, {"the same row", 3, 0}, {"another row", 1, 0}};
    const QList<int> columns{0, 1};
    for (const Way &way : ways)
        for (const Target &target : targets)
            for (const int wait : GridTyping::Waits()) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3 ms")
                                 .arg(QString::fromUtf8(way.what), QString::fromUtf8(target.what))
                                 .arg(wait)
                                 .toStdString());
                WorkingFolder folder;
                Grid g(folder.path());
                ASSERT_TRUE(g.opened);
                g.grid.setSelectionMode(QAbstractItemView::SingleSelection);
                g.grid.setSelectionBehavior(way.select);
                g.grid.setEditTriggers(way.triggers);
                const QStringList before = GridTyping::shown(&g.grid, columns);
                // The file name of the last row, then a title.
                const Typed form{3, 1, "B4.FRM"};
                const Typed title{target.row, target.column, "Andrew"};
                GridTyping::typeTwo(&g.grid, form, title, wait);
                const QStringList expected = GridTyping::withTyped(before, columns, {form, title});
                EXPECT_FALSE(g.grid.editing());
                EXPECT_EQ(GridTyping::shown(&g.grid, columns), expected);
                EXPECT_EQ(TableRows::texts(folder.path(), "BOOK.DBF", {"NAME", "FORM"}, TableRows::Values::Trimmed),
                          expected);
                EXPECT_TRUE(folder.messages.isEmpty()) << folder.messages.join(u'\n').toStdString();
            }
}

TEST(DataGridTyping, AClickOnTheSelectedCellStillOpensItAndADoubleClickDoesNot)
{
    WorkingFolder folder;
    Grid g(folder.path());
    ASSERT_TRUE(g.opened);
    g.grid.setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    int doubleClicks = 0;
    QObject::connect(&g.grid, &QAbstractItemView::doubleClicked, [&] { ++doubleClicks; });
    GridTyping::click(&g.grid, 2, 0);
    GridTyping::click(&g.grid, 2, 0); // the cell is selected now
    EXPECT_FALSE(g.grid.editing()) << "not before a double click could come";
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    ASSERT_TRUE(g.grid.editing());
    GridTyping::type(&g.grid, "Zed");
    GridTyping::enter(&g.grid);
    EXPECT_EQ(g.model.index(2, 0).data().toString().trimmed(), "Zed");

    // A double click on the selected cell is the window's own command.
    GridTyping::click(&g.grid, 1, 0);
    const QPoint at = g.grid.visualRect(g.model.index(1, 0)).center();
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(g.grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_FALSE(g.grid.editing());
    // The next click on it opens it again.
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_TRUE(g.grid.editing());
}

TEST(DataGridTyping, AKeyNoCellTakesSearchesOnlyWhereTypingDoesNotEdit)
{
    struct Case
    {
        const char *what;
        QAbstractItemView::EditTriggers triggers;
        int rowAfter; // after "B" typed on the first row
    } cases[] = {
        {"typing edits", QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed, 0},
        {"typing does not edit", QAbstractItemView::NoEditTriggers, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WorkingFolder folder;
        Grid g(folder.path());
        ASSERT_TRUE(g.opened);
        g.grid.setEditTriggers(c.triggers);
        g.grid.setCurrentIndex(g.model.index(0, 0));
        QTest::keyClick(&g.grid, Qt::Key_B);
        EXPECT_EQ(g.grid.currentRow(), c.rowAfter);
        if (g.grid.editing())
            QTest::keyClick(GridTyping::focused(&g.grid), Qt::Key_Escape);
        EXPECT_EQ(TableRows::texts(folder.path(), "BOOK.DBF", {"NAME"}).value(0).trimmed(), "Alpha");
    }
}

TEST(DataGridTyping, AValueGoesToTheRecordItsEditorWasOpenedOnWhenTheRowsMoved)
{
    struct Case
    {
        const char *what;
        bool proxy;    // the grid shows the dataset's model through a proxy
        bool reread;   // the editor's row is read again before the value is stored
        const char *filter;
        QStringList stored;
        bool told;
    } cases[] = {
        {"its row read again", false, true, "", {"Alpha", "Bravo", "Echo", "Delta"}, false},
        {"rows moved unseen", false, false, "NAME <> 'Alpha'", {"Alpha", "Bravo", "Echo", "Delta"}, false},
        {"rows moved and read again", false, true, "NAME <> 'Alpha'", {"Alpha", "Bravo", "Echo", "Delta"}, false},
        {"through a proxy", true, true, "NAME <> 'Alpha'", {"Alpha", "Bravo", "Echo", "Delta"}, false},
        {"the record gone from the rows", false, true, "NAME <> 'Able'", {"Alpha", "Bravo", "Able", "Delta"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WorkingFolder folder;
        Grid g(folder.path());
        ASSERT_TRUE(g.opened);
        QIdentityProxyModel proxy;
        if (c.proxy) {
            proxy.setSourceModel(&g.model);
            g.grid.setModel(&proxy);
        }
        g.grid.setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
        GridTyping::click(&g.grid, 2, 0);
        GridTyping::type(&g.grid, "Echo");
        ASSERT_TRUE(g.grid.editing());
        {
            // The dataset's rows move before the grid hears of it: the row
            // the editor stands on is another record's now.
            const QSignalBlocker quiet(&g.table);
            ASSERT_TRUE(g.table.setFilter(QString::fromUtf8(c.filter)));
        }
        if (c.reread) // the record the dataset holds at the editor's row now
            emit g.table.recordChanged(g.table.recNoOfRow(2));
        GridTyping::enter(&g.grid);
        EXPECT_EQ(TableRows::texts(folder.path(), "BOOK.DBF", {"NAME"}, TableRows::Values::Trimmed), c.stored);
        EXPECT_EQ(folder.messages.size(), c.told ? 1 : 0) << folder.messages.join(u'\n').toStdString();
        if (c.told)
            EXPECT_TRUE(folder.messages.value(0).contains("\"Echo\"")) << "the value typed is named";
        g.grid.setModel(&g.model);
    }
}

// The grid of every table window keeps its columns as wide as the values in
// view: rows that come later, change or scroll into view widen a column
// that would cut them; a column the user sized by hand, or one the layout
// collapsed, is left as it is.
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "shell/DataGrid.h"
#include "support/GridReadability.h"
#include "support/HeaderDrag.h"
#include "support/QStringPrinter.h"
#include "support/TableRows.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString Long = QStringLiteral("КУЗНЕЦОВА-ПЕТРОПАВЛОВСКАЯ АННА");

class DataGridWidthsTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        QList<QVariantList> rows;
        for (int i = 0; i < 200; ++i)
            rows << QVariantList{QStringLiteral("ИВАНОВ"), QStringLiteral("A")};
        ASSERT_TRUE(TableRows::writeInFieldOrder(tmp.path(), "LIST.DBF",
                                                 {FieldDef("FIO", 'C', 40), FieldDef("KAT", 'C', 10)}, rows));
        ASSERT_TRUE(table.open(tmp.path(), "LIST.DBF"));
        model = std::make_unique<DatasetModel>(&table);
        grid.setModel(model.get());
        grid.resize(400, 300);
        grid.show();
        grid.fitColumns({40, 40});
        QCoreApplication::processEvents();
    }
    void TearDown() override { model->setDataset(nullptr); }

    bool setRow(int row, const QString &fio, const QString &kat)
    {
        return table.moveToRow(row) && table.edit() && table.setValue("FIO", fio) && table.setValue("KAT", kat)
               && table.post();
    }

    TempDir tmp;
    DbfTable table;
    std::unique_ptr<DatasetModel> model;
    DataGrid grid;
};

} // namespace

TEST_F(DataGridWidthsTest, ValuesThatComeLaterWidenTheirColumns)
{
    struct Case {
        const char *what;
        std::function<bool(DataGridWidthsTest &)> change;
        int row; // where the long value stands
    } cases[] = {
        {"a row added",
         [](DataGridWidthsTest &t) {
             // Only rows in view count: the new one is shown first.
             return t.table.append() && t.table.setValue("FIO", Long) && t.table.setValue("KAT", "специалист")
                    && t.table.post() && (t.grid.scrollToBottom(), true);
         },
         200},
        {"a value changed", [](DataGridWidthsTest &t) { return t.setRow(1, Long, QStringLiteral("специалист")); }, 1},
        {"a row scrolled into view",
         [](DataGridWidthsTest &t) {
             const bool set = t.setRow(150, Long, QStringLiteral("специалист"));
             // Far below: nothing to widen until it is seen.
             EXPECT_LT(t.grid.columnWidth(0), t.grid.neededWidth(0, 150, 150));
             t.grid.scrollTo(t.model->index(150, 0));
             return set;
         },
         150},
        {"a row another workstation changed, read again",
         [](DataGridWidthsTest &t) {
             DbfTable other;
             const bool set = other.open(t.tmp.path(), "LIST.DBF") && other.moveToRow(2) && other.edit()
                              && other.setValue("FIO", Long) && other.setValue("KAT", "специалист") && other.post();
             EXPECT_TRUE(other.close()) << other.errorText().toStdString();
             t.table.refresh();
             t.model->reload();
             return set;
         },
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases[0]) {
            TearDown();
            EXPECT_TRUE(table.close()) << table.errorText().toStdString();
            SetUp();
        }
        const int before = grid.columnWidth(0);
        ASSERT_EQ(CutGridTexts(&grid), QStringList());
        ASSERT_TRUE(c.change(*this));
        QCoreApplication::processEvents();
        EXPECT_EQ(grid.model()->index(c.row, 0).data().toString(), Long);
        EXPECT_GT(grid.columnWidth(0), before);
        EXPECT_GE(grid.columnWidth(0), grid.neededWidth(0, c.row, c.row));
        EXPECT_GE(grid.columnWidth(1), grid.neededWidth(1, c.row, c.row));
        EXPECT_EQ(CutGridTexts(&grid), QStringList());
    }
}

TEST_F(DataGridWidthsTest, ColumnsSizedByHandOrCollapsedStayAsTheyAre)
{
    grid.setColumnWidth(1, 1); // a saved layout hid the category
    const int wide = grid.columnWidth(0);
    HeaderDrag::sizeColumn(grid.horizontalHeader(), 0, wide - 30);
    const int sized = grid.columnWidth(0);
    ASSERT_LT(sized, wide);
    ASSERT_TRUE(setRow(0, Long, QStringLiteral("специалист")));
    model->reload();
    grid.scrollToTop();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.columnWidth(0), sized);
    EXPECT_EQ(grid.columnWidth(1), 1);
    // Fitted anew, the column is the grid's again.
    grid.fitColumns({40, 40});
    EXPECT_GE(grid.columnWidth(0), grid.neededWidth(0, 0, 0));
}

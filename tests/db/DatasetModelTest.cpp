/*
 * Checks DatasetModel as the layer between a DbfTable and a Qt grid. A generated table is shown
 * through the model, and the tests watch how many rows it fetches, how edits travel from model to
 * table and how table changes travel back as resets. The last test silences the table's signals so
 * that the model's rows and the dataset's rows disagree, and checks that a write follows the
 * record shown and not the row number.
 */
#include "DbTestUtil.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfFormat.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

// A table of n rows written in one piece (appending 100,000 rows one by one
// would test the appends, not the grid).
void bigTable(const TempDir &tmp, int n)
{
    const FieldDefs f = {FieldDef("KOD", 'N', 7), FieldDef("FAM", 'C', 20), FieldDef("OKLAD", 'N', 12, 2),
                         FieldDef("DR", 'D')};
    // create() supplies an empty table whose own encoder fills the pattern record below; the
    // finished file then replaces it.
    ASSERT_TRUE(DbfTable::create(tmp.path(), "BIG", f));
    QByteArray proto;
    {
        // The inner scope closes the table before its file is overwritten.
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "BIG"));
        proto = t.blankRecord();
        // These calls encode values into the pattern record and append nothing. Field 0, KOD, is
        // left for the loop.
        EXPECT_TRUE(t.setFieldValue(&proto, 1, QStringLiteral("Фамилия"))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setFieldValue(&proto, 2, 1234.5)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setFieldValue(&proto, 3, QDate(1980, 1, 1))) << t.errorText().toStdString();
    }
    QByteArray bytes = DbfFormat::buildHeader(f, false, quint32(n));
    // One allocation for the whole file: a record is 1 + 7 + 20 + 12 + 8 = 48 bytes, so 100,000
    // rows take about 4.8 MB.
    bytes.reserve(bytes.size() + qsizetype(n) * proto.size() + 1);
    for (int i = 1; i <= n; ++i) {
        QByteArray kod = QByteArray::number(i).rightJustified(7, ' ');
        // Offset 0 is the deletion flag, so KOD starts at 1. Its text must be exactly 7 bytes,
        // which holds for n up to 9999999.
        memcpy(proto.data() + 1, kod.constData(), 7);
        bytes += proto;
    }
    bytes += '\x1A';
    tmp.write("BIG.DBF", bytes);
}

} // namespace

TEST(DatasetModel, OpensALargeTableLazily)
{
    TempDir tmp;
    bigTable(tmp, 100000);
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "BIG"));
    QElapsedTimer clock;
    clock.start();
    DatasetModel model(&t);
    QTableView view;
    view.setModel(&model);
    view.resize(700, 400);
    view.show();
    // The view asks for its data while it lays itself out and paints, so events have to run before
    // the fetched rows are counted.
    QApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 100000);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_LT(model.rowsFetched(), 1000); // only what the view shows
    view.scrollToBottom();
    QApplication::processEvents();
    // The jump to the end must not fetch the rows it passes over; the count covers both the first
    // screen and the last.
    EXPECT_LT(model.rowsFetched(), 2000);
    // Rows count from 0 and KOD from 1, so row 99999 shows 100000.
    EXPECT_EQ(model.data(model.index(99999, 0)).toString(), QStringLiteral("100000"));
    EXPECT_EQ(model.data(model.index(5, 1)).toString(), QStringLiteral("Фамилия"));
    EXPECT_EQ(model.data(model.index(5, 3)).toString(), QStringLiteral("01.01.1980"));
    // Shown without the second decimal, though the field has two.
    EXPECT_EQ(model.data(model.index(5, 2)).toString(), QStringLiteral("1234.5"));
    // Only floats are right-aligned.
    EXPECT_TRUE(model.data(model.index(5, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_FALSE(model.data(model.index(5, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    // No timing asserted here (the benchmark measures); this only keeps a
    // gross regression visible in the log.
    std::printf("grid over 100000 rows ready in %lld ms\n", static_cast<long long>(clock.elapsed()));
}

TEST(DatasetModel, EditsAndChangesReachTheGrid)
{
    TempDir tmp;
    bigTable(tmp, 300);
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "BIG"));
    DatasetModel model(&t);
    // Names match without regard to case, and an unknown one is dropped, leaving two columns. With
    // a single title given, the second column falls back to its field name.
    model.setColumns({"fam", "kod", "nosuch"}, {QStringLiteral("Фамилия")});
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Фамилия"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("KOD"));
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);

    ASSERT_TRUE(model.setData(model.index(10, 0), QStringLiteral("Новая")));
    EXPECT_EQ(model.data(model.index(10, 0)).toString(), QStringLiteral("Новая"));
    // Row 10 is record 11 while no filter is set. Reading it through the table proves that the
    // edit went further than the model.
    ASSERT_TRUE(t.goToRecord(11));
    EXPECT_EQ(t.text("FAM"), QStringLiteral("Новая"));
    // Nine digits do not fit KOD's width of 7, and the old value must stay.
    EXPECT_FALSE(model.setData(model.index(10, 1), 123456789)); // too wide: refused
    EXPECT_EQ(model.data(model.index(10, 1)).toString(), QStringLiteral("11"));

    // Created after the edits above, so it counts just the resets that follow.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(t.append());
    EXPECT_TRUE(t.setValue("KOD", 999)) << t.errorText().toStdString();
    ASSERT_TRUE(t.post());
    EXPECT_GE(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 301);
    ASSERT_TRUE(t.setFilter(QStringLiteral("KOD > 290")));
    // Records 291 to 300 pass the filter, and so does the appended 999: 11 rows, with 999 in the
    // last, row 10.
    EXPECT_EQ(model.rowCount(), 11);
    EXPECT_EQ(model.data(model.index(10, 1)).toString(), QStringLiteral("999"));
    // Selecting a row in the model moves the table's own cursor, which the next check reads.
    ASSERT_TRUE(model.setCurrentRow(0));
    EXPECT_EQ(t.integer("KOD"), 291);

    QTableView view;
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    view.grab().save(tmp.file("grid.png"));
    if (qEnvironmentVariableIsSet("VELNOR_KEEP_GRAB"))
        view.grab().save(qEnvironmentVariable("VELNOR_KEEP_GRAB"));
}

TEST(DatasetModel, AValueIsWrittenToTheRecordItsRowShows)
{
    TempDir tmp;
    bigTable(tmp, 20);
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "BIG"));
    DatasetModel model(&t);
    model.setColumns({"fam", "kod"});
    EXPECT_EQ(model.data(model.index(4, 0), DatasetModel::RecordRole).toInt(), 5);
    model.setDraftRow({});
    // The draft follows the 20 real rows, so its index is 20, and it answers with record number 0.
    EXPECT_EQ(model.data(model.index(20, 0), DatasetModel::RecordRole).toInt(), 0) << "the draft is no record yet";
    model.dropDraftRow();
    QSignalSpy refused(&model, &DatasetModel::writeRefused);
    {
        // The rows move before the model hears of it: the fifth row of the
        // dataset is the seventh record now, the model's still shows the fifth.
        const QSignalBlocker quiet(&t);
        ASSERT_TRUE(t.setFilter(QStringLiteral("KOD > 2")));
    }
    // The model must write to record 5, which it still shows, though the table's fifth row is now
    // record 7. Both are read afterwards to see which one changed.
    ASSERT_TRUE(model.setData(model.index(4, 0), QStringLiteral("Пятая")));
    ASSERT_TRUE(t.goToRecord(5));
    EXPECT_EQ(t.text("FAM").trimmed(), QStringLiteral("Пятая"));
    ASSERT_TRUE(t.goToRecord(7));
    EXPECT_EQ(t.text("FAM").trimmed(), QStringLiteral("Фамилия"));

    // The record shown has left the dataset: nothing written, and told.
    ASSERT_EQ(model.data(model.index(3, 0), DatasetModel::RecordRole).toInt(), 6);
    {
        const QSignalBlocker quiet(&t);
        ASSERT_TRUE(t.setFilter(QStringLiteral("KOD > 10")));
    }
    EXPECT_FALSE(model.setData(model.index(3, 0), QStringLiteral("Четвертая")));
    ASSERT_EQ(refused.count(), 1);
    EXPECT_TRUE(refused.at(0).at(0).toString().contains(QStringLiteral("не проходит фильтр")));
    // The filter is lifted so that the search below covers the hidden records too.
    ASSERT_TRUE(t.setFilter(QString()));
    for (t.first(); !t.eof(); t.next())
        EXPECT_NE(t.text("FAM").trimmed(), QStringLiteral("Четвертая")) << t.recNo();
}

// The check a write command makes before it opens a panel, a question or a
// new row: a table that takes changes passes without a word and untouched;
// one that does not is told in the table layer's own words.
#include "ShellTestSupport.h"

#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/db/sql/SqlQuery.h"
#include "platform/os/DiskIo.h"
#include "shell/TableWindow.h"

#include <QFile>
#include <QTest>

#include <cerrno>

namespace {

// BOOK.DBF with three rows in folder; cut short when damaged, so that it
// opens only for reading.
void writeBook(const QString &folder, bool damaged)
{
    ASSERT_TRUE(DbfTable::create(folder, QStringLiteral("BOOK.DBF"), {FieldDef(QStringLiteral("NAME"), 'C', 10)}));
    DbfTable t;
    ASSERT_TRUE(t.open(folder, QStringLiteral("BOOK.DBF")));
    for (const char *name : {"Первый", "Второй", "Третий"})
        ASSERT_TRUE(t.append() && t.setValue(QStringLiteral("NAME"), QString::fromUtf8(name)) && t.post());
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    if (damaged)
        ASSERT_TRUE(QFile::resize(DbfTable::tablePath(folder, QStringLiteral("BOOK.DBF")),
                                  QFileInfo(DbfTable::tablePath(folder, QStringLiteral("BOOK.DBF"))).size() - 6));
}

QByteArray bytesOf(const QString &folder)
{
    QFile f(DbfTable::tablePath(folder, QStringLiteral("BOOK.DBF")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// BOOK.DBF of a folder in a grid that takes typed keys, shown and focused
// as the clerk finds it.
struct BookGrid
{
    explicit BookGrid(const QString &folder)
    {
        opened = table.open(folder, QStringLiteral("BOOK.DBF"));
        model.setDataset(&table);
        grid.setModel(&model);
        grid.setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
        grid.show();
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
    }
    DbfTable table;
    DatasetModel model;
    DataGrid grid;
    bool opened = false;
};

} // namespace

TEST(WritableOrTold, PassesATableThatTakesChangesAndTellsOneThatDoesNot)
{
    struct Case
    {
        const char *what;
        bool damaged;
        bool query;     // through the live query a window shows, not the table itself
        bool byName;    // the table named by folder and file
        bool writable;
    } cases[] = {
        {"table", false, false, false, true},
        {"live query", false, true, false, true},
        {"table by name", false, false, true, true},
        {"damaged table", true, false, false, false},
        {"damaged table by name", true, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WorkingFolder wf;
        writeBook(wf.path(), c.damaged);
        const QByteArray before = bytesOf(wf.path());
        bool result = false;
        if (c.byName) {
            result = WritableOrTold(wf.path(), QStringLiteral("BOOK.DBF"));
        } else if (c.query) {
            SqlDatabase db;
            db.setFolder(wf.path());
            auto q = db.query(QStringLiteral("SELECT NAME FROM BOOK.DBF"), {}, true);
            ASSERT_TRUE(q) << db.errorText().toStdString();
            ASSERT_TRUE(q->isLive());
            result = WritableOrTold(q.get());
            EXPECT_EQ(q->state(), Dataset::State::Browse);
        } else {
            DbfTable t;
            ASSERT_TRUE(t.open(wf.path(), QStringLiteral("BOOK.DBF")));
            result = WritableOrTold(&t);
            EXPECT_EQ(t.state(), Dataset::State::Browse);
            EXPECT_EQ(t.recordCount(), c.damaged ? 2 : 3);
        }
        EXPECT_EQ(result, c.writable);
        if (c.writable) {
            EXPECT_TRUE(wf.messages.isEmpty()) << wf.messages.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(wf.messages.size(), 1);
            EXPECT_TRUE(wf.messages[0].contains(QStringLiteral("открыта только для чтения"))) << wf.messages[0].toStdString();
            EXPECT_TRUE(wf.messages[0].contains(DbfTable::tablePath(wf.path(), QStringLiteral("BOOK.DBF"))))
                << wf.messages[0].toStdString();
        }
        EXPECT_EQ(bytesOf(wf.path()), before);
    }
}

// Nothing to judge: no dataset, a closed one, a result that is no table's
// own (its command's own table answers for it).
TEST(WritableOrTold, LeavesWhatIsNoTableToItsCommand)
{
    WorkingFolder wf;
    writeBook(wf.path(), false);
    EXPECT_FALSE(WritableOrTold(nullptr));
    DbfTable closed;
    EXPECT_FALSE(WritableOrTold(&closed));
    SqlDatabase db;
    db.setFolder(wf.path());
    auto q = db.query(QStringLiteral("SELECT NAME FROM BOOK.DBF"), {}, false);
    ASSERT_TRUE(q) << db.errorText().toStdString();
    EXPECT_TRUE(WritableOrTold(q.get()));
    EXPECT_TRUE(wf.messages.isEmpty()) << wf.messages.join(u'\n').toStdString();
}

// Typing straight into a grid's cell over a table that takes no changes:
// the reason is told at the first key, once for the cell whatever the keys
// that follow, again in another cell; the cell keeps its value and nothing
// is written. Over one that takes them the cell opens and takes the value,
// nothing told.
TEST(WritableOrTold, TypingIntoAGridCellIsToldOnceForTheCell)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged table" : "table");
        WorkingFolder wf;
        writeBook(wf.path(), damaged);
        const QByteArray before = bytesOf(wf.path());
        BookGrid book(wf.path());
        ASSERT_TRUE(book.opened);
        DatasetModel &model = book.model;
        DataGrid &grid = book.grid;
        // Each key where it lands: the cell editor once one opened.
        auto target = [&grid]() -> QWidget * {
            return QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(&grid);
        };
        auto typeInto = [&](int row, const QString &text) {
            const QModelIndex cell = model.index(row, 0);
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
            for (const QChar ch : text)
                QTest::keyClicks(target(), QString(ch));
            QTest::keyClick(target(), Qt::Key_F2);
            QTest::keyClick(target(), Qt::Key_Return);
            // The delegate commits Enter once the events in hand have run.
            QCoreApplication::processEvents();
        };
        const QString first = model.index(0, 0).data().toString();
        typeInto(0, QStringLiteral("Ab"));
        if (!damaged) {
            EXPECT_EQ(model.index(0, 0).data().toString().trimmed(), QStringLiteral("Ab"));
            EXPECT_TRUE(wf.messages.isEmpty()) << wf.messages.join(u'\n').toStdString();
            EXPECT_NE(bytesOf(wf.path()), before);
            continue;
        }
        ASSERT_EQ(wf.messages.size(), 1);
        EXPECT_TRUE(wf.messages[0].contains(QStringLiteral("открыта только для чтения"))) << wf.messages[0].toStdString();
        typeInto(0, QStringLiteral("c"));
        EXPECT_EQ(wf.messages.size(), 1);
        typeInto(1, QStringLiteral("Xy"));
        EXPECT_EQ(wf.messages.size(), 2);
        EXPECT_EQ(model.index(0, 0).data().toString(), first);
        EXPECT_FALSE(grid.editing());
        EXPECT_EQ(bytesOf(wf.path()), before);
    }
}

TEST(WritableOrTold, AValueTypedInPlaceThatIsNotStoredIsTold)
{
    WorkingFolder wf;
    writeBook(wf.path(), false);
    const QByteArray before = bytesOf(wf.path());
    BookGrid book(wf.path());
    ASSERT_TRUE(book.opened);
    DatasetModel &model = book.model;
    DataGrid &grid = book.grid;
    const QString first = model.index(0, 0).data().toString();
    // Every write of the disk fails, as on a full disk.
    DiskIo::FaultPlan full;
    full.calls = DiskIo::FaultPlan::Write;
    full.error = ENOSPC;
    full.sticky = true;
    DiskIo::setFaultPlan(&full);
    const QModelIndex cell = model.index(0, 0);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
    QTest::keyClicks(&grid, QStringLiteral("A"));
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, &grid) << "no cell editor opened";
    QTest::keyClicks(editor, QStringLiteral("b"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    DiskIo::setFaultPlan(nullptr);
    ASSERT_EQ(wf.messages.size(), 1) << wf.messages.join(u'\n').toStdString();
    EXPECT_FALSE(wf.messages[0].isEmpty());
    EXPECT_EQ(model.index(0, 0).data().toString(), first);
    EXPECT_EQ(bytesOf(wf.path()), before);
}

// Rows of the card dictionary added and removed on the settings window's
// card-structure tab with the keys and the right mouse button: a new field
// goes among the user fields (or into its section table's rows), its name
// upper-cased; the card's fixed fields are never removed.
#include "DialogTestSupport.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "shell/CardDictionary.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormUstpro.h"
#include "shell/TFormVopr.h"
#include "shell/TimesheetDictionary.h"
#include "support/DiskFaults.h"
#include "support/TypeKeys.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

const int NameColumn = 0, CaptionColumn = 1, BaseColumn = 8;

class CardStructureRows : public ::testing::Test
{
protected:
    ProgramFolder pf;
    QString data = pf.dir.file(QStringLiteral("data"));
    QStringList messages;
    QStringList dialogs; // class names of the modal windows, in order
    QString deleteAnswer = QStringLiteral("BitBtnDel");

    void SetUp() override
    {
        QDir().mkpath(data);
        DataPath = data + u'/';
        StationNumber = QStringLiteral("1");
        SalaryMode = QStringLiteral("0");
        ListSortField.clear();
        PathResolver::setDriveRoot(u'C', pf.dir.path());
        pf.dir.write(QStringLiteral("setup.sdc"), "!!!1!!!S%&C:\\data\\S%&");
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        answerWith([this](QDialog *d) {
            const QString cls = QString::fromLatin1(d->metaObject()->className());
            dialogs << cls;
            const QString button = cls == u"TFormDelete" ? deleteAnswer : QStringLiteral("BitBtn1");
            if (auto *b = d->findChild<QAbstractButton *>(button))
                b->click();
        });
        ASSERT_TRUE(CreateCardDictionary());
        ASSERT_TRUE(CreateTimesheetDictionary());
    }
    void TearDown() override
    {
        Seams::setMessageHandler({});
        PathResolver::resetDriveRoots();
        DataPath.clear();
        StationNumber.clear();
    }

    // The dictionary's column as stored, row by row.
    QStringList column(const char *field) const
    {
        DbfTable t;
        QStringList out;
        if (!t.open(data, CardDictionaryTable))
            return {t.errorText()};
        for (t.first(); !t.eof(); t.next())
            out << t.text(QLatin1String(field)).trimmed();
        return out;
    }
    void appendSectionRow(const char *name)
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data, CardDictionaryTable));
        ASSERT_TRUE(t.append());
        ASSERT_TRUE(t.setValue(QStringLiteral("file_n"), QLatin1String(name)));
        ASSERT_TRUE(t.setValue(QStringLiteral("file_t"), QStringLiteral("C")));
        ASSERT_TRUE(t.setValue(QStringLiteral("file_w"), QStringLiteral("20")));
        ASSERT_TRUE(t.setValue(QStringLiteral("base"), QStringLiteral("OBRS.DBF")));
        ASSERT_TRUE(t.post());
    }

    static void clickCell(DataGrid *grid, int row, int col, Qt::MouseButton button = Qt::LeftButton)
    {
        const QModelIndex index = grid->model()->index(row, col);
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), button, {}, grid->visualRect(index).center());
    }
    // Types into the cell the grid stands on, as the keyboard does, and
    // finishes it with Return.
    static void typeIntoCell(DataGrid *grid, const QString &text)
    {
        TypeKeys::send(grid, text.left(1), TypeKeys::latinCode);
        QWidget *editor = grid->focusWidget();
        ASSERT_NE(editor, grid) << "the cell opened for typing";
        TypeKeys::send(editor, text.mid(1), TypeKeys::latinCode);
        finishCell(grid);
    }
    // Return in the open cell: the view writes it once the key has passed.
    static void finishCell(DataGrid *grid)
    {
        QTest::keyClick(grid->focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // The right mouse button on the cell: the press as the desktop
    // delivers it, then the context menu event it makes.
    static QMenu *contextMenuAt(TFormUstpro &w, int row)
    {
        const QModelIndex index = w.DBGrid1->model()->index(row, 0);
        w.DBGrid1->scrollTo(index);
        const QPoint at = w.DBGrid1->visualRect(index).center();
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::RightButton, {}, at);
        if (!w.PopupMenu1->isVisible()) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w.DBGrid1->viewport()->mapToGlobal(at));
            QApplication::sendEvent(w.DBGrid1->viewport(), &menu);
        }
        return w.PopupMenu1->isVisible() ? w.PopupMenu1 : nullptr;
    }
};

} // namespace

TEST_F(CardStructureRows, PlaceAndFixedRowsFollowTheBases)
{
    auto row = [](const char *name, const char *base) {
        CardFieldRow r;
        r.file_n = QLatin1String(name);
        r.base = QLatin1String(base);
        return r;
    };
    const QList<CardFieldRow> rows{row("KOD", "DANN.DBF"), row("FOTO", "DANN.DBF"), row("RAZM", "DANN.DBF"),
                                   row("VUZ", "OBRS.DBF"), row("GOD", "OBRS.DBF"), row("ZVAN", "VOEN.DBF")};
    const struct {
        const char *base;
        int place;
    } places[] = {{"DANN.DBF", 3}, {"dann.dbf ", 3}, {"OBRS.DBF", 5}, {"VOEN.DBF", 6}, {"SPOLS.DBF", 6}};
    for (const auto &c : places)
        EXPECT_EQ(CardRowPlace(rows, QLatin1String(c.base)), c.place) << c.base;
    EXPECT_EQ(CardRowPlace({}, PersonnelTable), 0);

    const bool fixed[] = {true, true, false, false, false, false};
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(IsFixedCardRow(rows, i), fixed[i]) << i;
    // Without the marker every row of the personnel table is a fixed one.
    EXPECT_TRUE(IsFixedCardRow({row("KOD", "DANN.DBF"), row("RAZM", "DANN.DBF")}, 1));
    EXPECT_FALSE(IsFixedCardRow(rows, 6));
}

TEST_F(CardStructureRows, AUserFieldIsAddedNamedTypedAndRestructured)
{
    ASSERT_TRUE(CreatePersonnelTable());
    {
        DbfTable p;
        ASSERT_TRUE(p.open(data, PersonnelTable));
        ASSERT_TRUE(p.append() && p.setValue(QStringLiteral("KOD"), 1) && p.setValue(QStringLiteral("FAM"), QStringLiteral("IVANOV"))
                    && p.post());
    }
    appendSectionRow("VUZ");
    appendSectionRow("GOD");
    TFormUstpro w;
    w.show();
    w.PageControl1->setCurrentIndex(1);
    DataGrid *grid = w.DBGrid1;
    ASSERT_EQ(grid->model()->rowCount(), 54);

    // Insert on a fixed field: the new row comes after FOTO, before the
    // section table's rows, its name cell open for typing.
    clickCell(grid, 3, NameColumn);
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(grid->model()->rowCount(), 55);
    EXPECT_EQ(grid->currentIndex().row(), 52);
    EXPECT_EQ(grid->currentIndex().column(), NameColumn);
    EXPECT_TRUE(grid->editing());
    TypeKeys::send(grid->focusWidget(), QStringLiteral("razm"), TypeKeys::latinCode);
    finishCell(grid);
    QStringList names = column("file_n");
    EXPECT_EQ(names.mid(50), (QStringList{"KNET", "FOTO", "RAZM", "VUZ", "GOD"})) << "upper-cased, among the user fields";
    EXPECT_EQ(column("base").value(52), PersonnelTable);

    // Caption, type, width and lookup table typed into their cells.
    QTest::keyClick(grid, Qt::Key_Right);
    typeIntoCell(grid, QStringLiteral("Size"));
    QTest::keyClick(grid, Qt::Key_Right);
    typeIntoCell(grid, QStringLiteral("S"));
    QTest::keyClick(grid, Qt::Key_Right);
    typeIntoCell(grid, QStringLiteral("12"));
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Right);
    typeIntoCell(grid, QStringLiteral("RAZM.DBF"));
    EXPECT_EQ(column("file_c").value(52), QStringLiteral("Size"));
    EXPECT_EQ(column("file_t").value(52), QStringLiteral("S"));
    EXPECT_EQ(column("file_w").value(52), QStringLiteral("12"));
    EXPECT_EQ(column("file_s").value(52), QStringLiteral("RAZM.DBF"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    // Down on the last row adds a row of the section table there; a second
    // Down goes to that row, still without a name, instead of adding more.
    clickCell(grid, 54, NameColumn);
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(grid->model()->rowCount(), 56);
    EXPECT_EQ(grid->currentIndex().row(), 55);
    QTest::keyClick(grid->focusWidget(), Qt::Key_Escape);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->model()->rowCount(), 56);
    EXPECT_EQ(column("base").value(55), QStringLiteral("OBRS.DBF"));
    EXPECT_EQ(column("file_t").value(55), QStringLiteral("C"));
    EXPECT_EQ(column("file_v").value(55), QStringLiteral("100"));
    QTest::keyClick(grid->focusWidget(), Qt::Key_Escape);

    // The right mouse button offers both commands on a user field, only
    // "Добавить" on a fixed one.
    QMenu *menu = contextMenuAt(w, 52);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(w.NAdd->text(), QStringLiteral("Добавить"));
    EXPECT_TRUE(w.NAdd->isEnabled());
    EXPECT_TRUE(w.NDel->isEnabled());
    menu->hide();
    menu = contextMenuAt(w, 10);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(w.NDel->isEnabled());
    menu->hide();

    // The blank row goes through the menu (its delete confirmed); the
    // restructuring makes the column and keeps the card's data.
    menu = contextMenuAt(w, 55);
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(w.NDel).center());
    EXPECT_EQ(dialogs.value(0), QStringLiteral("TFormDelete"));
    EXPECT_EQ(grid->model()->rowCount(), 55);
    dialogs.clear();
    QTest::mouseClick(w.BitBtn4, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Конец преобразования")});
    {
        DbfTable p;
        ASSERT_TRUE(p.open(data, PersonnelTable));
        const int i = p.fieldIndex(QStringLiteral("RAZM"));
        ASSERT_EQ(i, 52) << "after FOTO";
        EXPECT_EQ(p.field(i).length, 12);
        p.first();
        EXPECT_EQ(p.text(QStringLiteral("FAM")).trimmed(), QStringLiteral("IVANOV"));
    }
}

TEST_F(CardStructureRows, OnlyUserFieldsAreRemoved)
{
    TFormUstpro w;
    w.show();
    w.PageControl1->setCurrentIndex(1);
    DataGrid *grid = w.DBGrid1;
    clickCell(grid, 20, NameColumn);
    QTest::keyClick(grid, Qt::Key_Insert);
    TypeKeys::send(grid->focusWidget(), QStringLiteral("UF1"), TypeKeys::latinCode);
    finishCell(grid);
    ASSERT_EQ(column("file_n").value(52), QStringLiteral("UF1"));

    // Ctrl+Delete on a fixed field and on the marker: refused with the
    // reason, nothing asked, nothing removed.
    const struct {
        int row;
        const char *name;
    } fixedRows[] = {{0, "KOD"}, {30, "TEL1"}, {51, "FOTO"}};
    for (const auto &c : fixedRows) {
        messages.clear();
        clickCell(grid, c.row, CaptionColumn);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(messages, QStringList{QStringLiteral("Поле ") + QLatin1String(c.name)
                                        + QStringLiteral(" - постоянное поле карточки. Удалить можно только поле пользователя")})
            << c.name;
        EXPECT_TRUE(dialogs.isEmpty()) << c.name;
        EXPECT_EQ(column("file_n").size(), 53) << c.name;
    }

    // The user field: kept when the question is answered "no", removed on "yes".
    clickCell(grid, 52, BaseColumn);
    deleteAnswer = QStringLiteral("BitBtnNoDel");
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("TFormDelete")});
    EXPECT_EQ(column("file_n").size(), 53);
    deleteAnswer = QStringLiteral("BitBtnDel");
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(column("file_n").size(), 52);
    EXPECT_EQ(column("file_n").last(), QStringLiteral("FOTO"));
    EXPECT_EQ(grid->model()->rowCount(), 52);
    EXPECT_EQ(grid->currentIndex().row(), 51);
}

TEST_F(CardStructureRows, AnotherWorkstationAddsAndRemovesNothing)
{
    StationNumber = QStringLiteral("2");
    TFormUstpro w;
    w.show();
    w.PageControl1->setCurrentIndex(1);
    DataGrid *grid = w.DBGrid1;
    clickCell(grid, 51, NameColumn);
    for (const auto &[key, mods] : {std::pair{Qt::Key_Insert, Qt::NoModifier}, std::pair{Qt::Key_Down, Qt::NoModifier},
                                     std::pair{Qt::Key_Delete, Qt::ControlModifier}})
        QTest::keyClick(grid, key, mods);
    EXPECT_EQ(column("file_n").size(), 52);
    EXPECT_EQ(contextMenuAt(w, 51), nullptr);
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Under a failing disk, at each write in turn: a row added or removed is
// either done whole or told, and every other row stays, in its order.
TEST_F(CardStructureRows, AddAndRemoveUnderAFailingDiskLoseNoRow)
{
    appendSectionRow("VUZ");
    appendSectionRow("GOD");
    const QString file = DbfTable::tablePath(data, CardDictionaryTable);
    const QString saved = data + QStringLiteral("/saved.bin");
    ASSERT_TRUE(QFile::copy(file, saved));
    const QStringList before = column("file_n");
    ASSERT_EQ(before.size(), 54);
    QStringList added = before;
    added.insert(52, QString());

    const struct {
        const char *path;
        int row; // the row the command stands on
        bool add;
        QStringList done;
    } commands[] = {
        {"a row added to the card dictionary", 3, true, added},
        {"a row removed from the card dictionary", 52, false, QStringList(before).mid(0, 52) << before.last()},
    };
    for (const auto &c : commands) {
        std::unique_ptr<DbfTable> dictionary;
        bool done = false;
        FaultFigures figures;
        runWithEachFault(
            [&] {
                dictionary.reset();
                ASSERT_TRUE(QFile::remove(file) && QFile::copy(saved, file));
                dictionary = std::make_unique<DbfTable>();
                ASSERT_TRUE(dictionary->open(data, CardDictionaryTable));
                ASSERT_TRUE(dictionary->moveToRow(c.row));
                messages.clear();
            },
            [&] { done = c.add ? AddCardRow(*dictionary) >= 0 : DeleteCardRow(*dictionary); },
            [&](const DiskFault &, int) {
                ++figures.runs;
                dictionary.reset();
                const QStringList now = column("file_n");
                QStringList named = now;
                named.removeAll(QString());
                QStringList expected = c.done;
                expected.removeAll(QString());
                if (done) {
                    ++figures.reportedDone;
                    figures.doneButNot += now != c.done;
                    EXPECT_EQ(now, c.done);
                } else {
                    figures.failed(messages.join(u'\n'));
                    // Nothing named is lost or moved; a blank row may stay,
                    // and goes when the window closes.
                    figures.lost += named != before && named != expected;
                    EXPECT_EQ(named, c.add ? before : named == expected ? expected : before);
                }
            });
        figures.print(c.path);
    }
}

// A row between others rewrites the table: while another workstation has
// it open that is refused and told, and the tab goes on showing every row.
TEST_F(CardStructureRows, ARowBetweenOthersWaitsForTheDictionaryToBeFree)
{
    appendSectionRow("VUZ");
    const QStringList before = column("file_n");
    DbfTable elsewhere;
    ASSERT_TRUE(elsewhere.open(data, CardDictionaryTable, OpenMode::Shared));
    TFormUstpro w;
    w.show();
    w.PageControl1->setCurrentIndex(1);
    DataGrid *grid = w.DBGrid1;
    clickCell(grid, 10, NameColumn);
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Поле не добавлено: "))) << messages[0].toStdString();
    EXPECT_EQ(column("file_n"), before);
    EXPECT_EQ(grid->model()->rowCount(), 53);
    EXPECT_FALSE(grid->editing());
    // Free again: the row goes in.
    EXPECT_TRUE(elsewhere.close()) << elsewhere.errorText().toStdString();
    messages.clear();
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(grid->model()->rowCount(), 54);
    EXPECT_EQ(grid->currentIndex().row(), 52);
    EXPECT_EQ(column("file_n").value(53), QStringLiteral("VUZ"));
}

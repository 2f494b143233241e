// Every command of these windows that writes, driven as the clerk drives it
// while the disk fails at each of its writes in turn (a full disk, an I/O
// error): a failure is told, nothing is shown as saved that the disk does
// not hold, and the tables that hold one fact between them agree. The
// figures of each command are printed as a table.
#include "output/PrintDefaults.h"
#include "personnel/TFormFilesDB.h"
#include "personnel/TFormPoDol.h"
#include "personnel/TFormPoOtd.h"
#include "personnel/TFormTel.h"

#include "support/WindowFaultSweep.h"
#include "DepartmentFixture.h"
#include "support/MainWindowFixture.h"
#include "support/TableRows.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/db/TableUndo.h"
#include "platform/os/TextCodec.h"
#include "shell/ProgramState.h"
#include "shell/SystemWindow.h"
#include "shell/TFormDelete.h"
#include "shell/TFormVopr.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Runs six commands of four windows (the phone book, the file browser, the staff schedule and the
// departments) through a sweep of disk write faults. A command is a set of steps: one makes small
// tables and opens the window, one gives the command through the window's own controls, and one
// compares the window with the tables on disk. The make, open and stored helpers of the fixture
// serve these steps. The stored helpers open the tables anew, so that what a window shows is never
// taken for what the disk holds. What the window shows and the first reading of the disk must be
// taken before recoverAll, which may change the tables.
class WindowWriteFaults : public MainWindowTest
{
protected:
    void SetUp() override
    {
        RegisterPrintOutput();
        enterDataFolder();
        // A fixed moment, so that what is taken from this clock does not differ from one run to
        // the next.
        Seams::setClock([] { return QDateTime(QDate(2025, 5, 9), QTime(10, 0)); });
        BrowserCurrentFile.clear();
        openMainWindow();
        TFormTel::Register();
        TFormFilesDB::Register();
        TFormPoDol::Register();
        TFormPoOtd::Register();
        ChooserMode = 0;
        // Every deletion and every question is answered yes.
        SystemWindow::setDialogAnswerer([](QDialog *d) {
            // The dialog is told by its class, since the two have different yes buttons. A dialog
            // of another class gets no click here.
            if (auto *del = qobject_cast<TFormDelete *>(d))
                del->BitBtnDel->click();
            else if (auto *question = qobject_cast<TFormVopr *>(d))
                question->BitBtn1->click();
        });
    }
    void TearDown() override
    {
        // The child windows go before their classes are unregistered and the folders left. The
        // pointer is checked because SetUp may have stopped before there was a main window.
        if (main)
            main->closeAllChildren();
        WindowRegistry::unregisterWindow("TFormTel");
        WindowRegistry::unregisterWindow("TFormFilesDB");
        WindowRegistry::unregisterWindow("TFormPoDol");
        WindowRegistry::unregisterWindow("TFormPoOtd");
        leaveFolders();
        // These are globals that outlive the fixture. openSchedule leaves 4 in ChooserMode and
        // openRename leaves 2, which the next test would otherwise start with.
        ChooserMode = 0;
        BrowserCurrentFile.clear();
    }

    template <class W> W *openChild(const char *name)
    {
        // Events already queued are handled before the current child is asked for. The cast gives
        // null if that child is of another class, so callers have to check.
        main->openChildWindow(name);
        QApplication::processEvents();
        return qobject_cast<W *>(main->currentChild());
    }

    // --- the phone book ---
    void makeBook(const QStringList &names)
    {
        // A failed ASSERT leaves only this helper, not the step that called it. The failure is
        // recorded, but the caller goes on to open its window. The same holds for the other make
        // helpers.
        ASSERT_TRUE(DbfTable::create(data(), "TEL_KN.DBF",
                                     {{"Fio", 'C', 25}, {"tel", 'C', 9}, {"tel1", 'C', 9}, {"da1", 'C', 60},
                                      {"note", 'C', 50}}));
        ASSERT_TRUE(DbfTable::create(tmp.path(), "okna.dbf",
                                     {{"NAME", 'C', 30}, {"TOP", 'N', 6}, {"LEFT", 'N', 6}, {"HEIGHT", 'N', 6},
                                      {"WIDTH", 'N', 6}}));
        // The log starts empty, so a name found in it later was put there by the command being
        // tried.
        tmp.write("Delet.sdc", QByteArray());
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "TEL_KN.DBF"));
        for (const QString &n : names)
            ASSERT_TRUE(t.append() && t.setValue("FIO", n) && t.setValue("TEL", "12-34") && t.post());
    }
    QStringList storedBook() const
    {
        QStringList out;
        DbfTable t;
        // A table that does not open gives one odd row instead of an empty list. It equals neither
        // the rows before nor the rows after a command, so it cannot pass for either state.
        if (!t.open(data(), "TEL_KN.DBF"))
            return {"<cannot open>"};
        for (t.first(); !t.eof(); t.next())
            out << t.text("FIO").trimmed();
        return out;
    }
    // Joins the first columns of a row with a slash, as storedUserTable does, so that both can be
    // compared with one list: Petrov and 3 give "Petrov/3". Blanks that pad the fields are
    // trimmed.
    static QStringList shownRows(const QAbstractItemModel *model, int columns = 1)
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < columns; ++c)
                cells << model->index(r, c).data().toString().trimmed();
            out << cells.join(u'/');
        }
        return out;
    }
    TFormTel *openBook(const QString &letter)
    {
        auto *w = openChild<TFormTel>("TFormTel");
        // The tab is found by the letter's place in the window's own list. A letter missing there
        // would give -1, which is no tab.
        if (w)
            w->TabControl1->setCurrentIndex(int(TFormTel::letters().indexOf(letter)));
        return w;
    }
    QString deletionLog() const { return decodeText(tmp.read("Delet.sdc")); }

    // --- the staff schedule ---
    void makeSchedule()
    {
        ASSERT_TRUE(DbfTable::create(data(), "DOL.DBF",
                                     {{"dol", 'C', 40}, {"dol1", 'N', 10, 2}, {"razr", 'N', 2}, {"klas", 'N', 2},
                                      {"kat", 'C', 10}, {"stat", 'N', 3}, {"s_stat", 'N', 3}, {"kdol", 'C', 3},
                                      {"color", 'C', 15}, {"color1", 'C', 15}}));
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "DOL.DBF"));
        // The first pair names its type because the loop cannot deduce one from bare inner braces.
        for (auto [dol, kdol] : {std::pair{"Директор", "001"}, {"Бухгалтер", "002"}, {"Водитель", "003"}})
            ASSERT_TRUE(t.append() && t.setValue("dol", dol) && t.setValue("kdol", kdol) && t.setValue("kat", "A")
                        && t.post());
        ASSERT_TRUE(t.close());
        ASSERT_TRUE(DbfTable::create(data(), "KOD_IND.DBF", {{"kdol", 'N', 6}}));
        ASSERT_TRUE(t.open(data(), "KOD_IND.DBF"));
        // The counter stands at 41, well above the codes 001 to 003 in use. A copy that takes its
        // code from the counter gets 042, while one that went by the highest code in the table
        // would get 004.
        ASSERT_TRUE(t.append() && t.setValue("kdol", 41) && t.post());
        ASSERT_TRUE(t.close());
        ASSERT_TRUE(DbfTable::create(data(), "DANN.DBF", {{"KOD", 'N', 6}, {"KDOL", 'C', 3}, {"METKA", 'C', 1}}));
    }
    QStringList storedSchedule() const
    {
        return TableRows::texts(data(), "DOL.DBF", {"DOL", "KDOL"}, TableRows::Values::Trimmed);
    }
    qint64 positionCounter() const
    {
        DbfTable t;
        // Gives -1 when the table does not open or has no row. The highest code in the copy check
        // is at least 0, so a lost counter fails that check.
        return t.open(data(), "KOD_IND.DBF") && t.first() ? t.integer("kdol") : -1;
    }
    TFormPoDol *openSchedule()
    {
        // The mode has to be set before the menu command, which opens the window. The window is
        // then taken from the active subwindow, and the result is null if there is none or it is
        // of another class.
        ChooserMode = 4;
        main->S_MenuStatClick();
        QMdiSubWindow *sub = main->mdiArea()->activeSubWindow();
        return sub ? qobject_cast<TFormPoDol *>(sub->widget()) : nullptr;
    }

    // --- the departments ---
    void makeDepartments()
    {
        using namespace DepartmentTest;
        ASSERT_TRUE(writeTable(data(), "POD.DBF", podFields(),
                               {{"Бухгалтерия", "01", "01", ""}, {"Цех", "02", "02", ""}, {"Склад", "03", "02", ""}}));
        ASSERT_TRUE(writeTable(data(), "BPOD.DBF", bpodFields(), {{"Управление", "01", ""}, {"Производство", "02", ""}}));
        // Two employees belong to the second department and one to the first. The third shows that
        // a rename leaves the staff of other departments alone.
        ASSERT_TRUE(writeTable(data(), "DANN.DBF", dannFields(),
                               {{1, "Иванов", "02", "02", "Цех", "R"},
                                {2, "Петров", "02", "02", "Цех", "A"},
                                {3, "Козлов", "01", "01", "Бухгалтерия", "Y"}}));
    }
    // The rename panel of the second department open, the new name typed.
    TFormPoOtd *openRename()
    {
        ChooserMode = 2;
        auto *f = qobject_cast<TFormPoOtd *>(main->openChildWindow("TFormPoOtd"));
        if (!f)
            return nullptr;
        f->setCurrentGridRow(1);
        f->DBGrid1->setFocus();
        // Qt offers a key as a ShortcutOverride before it sends the press, so both are sent here
        // in that order. The first is marked ignored beforehand, which leaves it to the grid to
        // accept it.
        QKeyEvent over(QEvent::ShortcutOverride, Qt::Key_R, Qt::ControlModifier);
        over.ignore();
        QApplication::sendEvent(f->DBGrid1, &over);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
        QApplication::sendEvent(f->DBGrid1, &press);
        // Without the panel in editing mode the name typed below would rename nothing, so the
        // caller gets null instead.
        if (f->panelMode() != TFormPoOtd::PanelMode::Editing)
            return nullptr;
        f->Edit1->setText("Цех основной");
        return f;
    }

    // --- a user's own table in the file browser ---
    void makeUserTable()
    {
        ASSERT_TRUE(DbfTable::create(tmp.path(), "nums.dbf", {{"FIO", 'C', 10}, {"KOD", 'N', 3}}));
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "nums.dbf"));
        for (auto [n, k] : {std::pair{"Petrov", 3}, {"Ivanov", 2}, {"Sidorov", 1}})
            ASSERT_TRUE(t.append() && t.setValue("FIO", n) && t.setValue("KOD", k) && t.post());
    }
    QStringList storedUserTable() const
    {
        QStringList out;
        DbfTable t;
        if (!t.open(tmp.path(), "nums.dbf"))
            return {"<cannot open>"};
        for (t.first(); !t.eof(); t.next())
            out << t.text("FIO").trimmed() + u'/' + t.text("KOD").trimmed();
        return out;
    }
    TFormFilesDB *openUserTable()
    {
        auto *w = openChild<TFormFilesDB>("TFormFilesDB");
        if (!w)
            return nullptr;
        // The match is on the whole name without regard to case. Exactly one entry is wanted, so
        // that the file opened is surely the one storedUserTable reads.
        const auto items = w->FileListBox1->findItems("nums.dbf", Qt::MatchFixedString);
        if (items.size() != 1)
            return nullptr;
        w->FileListBox1->setCurrentItem(items.first());
        w->FileListBox1Click();
        w->FOpen();
        return w->Table1->isActive() ? w : nullptr;
    }
};

} // namespace

TEST_F(WindowWriteFaults, EveryWriteTheDiskRefusesIsToldAndNothingSavedIsShownThatIsNot)
{
    // Static, so that the steps with an empty capture list can use the pointers too. The preparing
    // step sets its pointer anew, since a window from an earlier try may be gone.
    static TFormTel *book = nullptr;
    static TFormFilesDB *files = nullptr;
    static TFormPoDol *schedule = nullptr;
    static TFormPoOtd *departments = nullptr;
    const QStringList bookBefore{"Иванов", "Ильин", "Исаев"};
    const QStringList numsBefore{"Petrov/3", "Ivanov/2", "Sidorov/1"};
    const QStringList numsAfter{"Ivanov/2", "Petrov/3", "Sidorov/1"};
    const std::vector<WindowCommand> commands = {
        {"Телефонная книга", "Добавить",
         [this] {
             makeBook({"Иванов"});
             book = openBook("М");
         },
         [] { book->N1->trigger(); },
         [this] {
             WindowOutcome o;
             // The window stands on the tab of one letter and is expected to show just the new
             // row, while the table must hold both names.
             o.shownDone = shownRows(book->DataSourceTel) == QStringList{"М"};
             // Read before recoverAll, so it tells what the disk holds as the command left it.
             // storedDone and storedBefore are read after it, when an interrupted write may have
             // been undone.
             o.storedNow = storedBook() == QStringList{"Иванов", "М"};
             (void)TableUndo::recoverAll(data());
             const QStringList stored = storedBook();
             o.storedDone = stored == QStringList{"Иванов", "М"};
             o.storedBefore = stored == QStringList{"Иванов"};
             return o;
         }},
        {"Телефонная книга", "Удалить",
         [&] {
             makeBook(bookBefore);
             book = openBook("И");
         },
         [] { book->N2->trigger(); },
         [&] {
             WindowOutcome o;
             // The first in name order goes.
             const QStringList after{"Ильин", "Исаев"};
             o.shownDone = shownRows(book->DataSourceTel) == after;
             o.storedNow = storedBook() == after;
             (void)TableUndo::recoverAll(data());
             const QStringList stored = storedBook();
             o.storedDone = stored == after;
             o.storedBefore = stored == bookBefore;
             // The deletion log names what went, and only that.
             const bool logged = deletionLog().contains("Иванов");
             // Both halves can be false: rows that match neither list count as disagreement
             // whatever the log says. A deletion undone on disk but still named in the log fails
             // too.
             o.agree = (o.storedDone && logged) || (o.storedBefore && !logged);
             return o;
         }},
        {"Файлы пользователя", "Строку вниз",
         [this] {
             makeUserTable();
             files = openUserTable();
             if (files) {
                 // The grid's cell and the window's row are both put on the first record,
                 // Petrov/3. One step down must then give Ivanov/2, Petrov/3, Sidorov/1.
                 files->DBGrid1->setCurrentIndex(files->DataSource1->index(0, 0));
                 files->goToRow(0);
             }
         },
         [] { QTest::mouseClick(files->ToolButton14, Qt::LeftButton); },
         [&] {
             WindowOutcome o;
             o.shownDone = shownRows(files->DataSource1, 2) == numsAfter;
             o.storedNow = storedUserTable() == numsAfter;
             (void)TableUndo::recoverAll(tmp.path());
             const QStringList stored = storedUserTable();
             o.storedDone = stored == numsAfter;
             o.storedBefore = stored == numsBefore;
             // No row lost, none twice.
             o.agree = o.storedDone || o.storedBefore;
             return o;
         }},
        {"Штатное расписание", "Строку вниз",
         [this] {
             makeSchedule();
             schedule = openSchedule();
         },
         [] { QTest::mouseClick(schedule->ToolButton5, Qt::LeftButton); },
         [&] {
             WindowOutcome o;
             const QStringList after{"Бухгалтер|002", "Директор|001", "Водитель|003"};
             // Only the names are compared in the window. The stored rows carry the codes as well,
             // so a name that moved without its code is caught there.
             o.shownDone = shownRows(schedule->DataSource1, 1).join(u',') == "Бухгалтер,Директор,Водитель";
             o.storedNow = storedSchedule() == after;
             (void)TableUndo::recoverAll(data());
             const QStringList stored = storedSchedule();
             o.storedDone = stored == after;
             o.storedBefore = stored == QStringList{"Директор|001", "Бухгалтер|002", "Водитель|003"};
             o.agree = o.storedDone || o.storedBefore;
             return o;
         }},
        {"Штатное расписание", "Копировать",
         [this] {
             makeSchedule();
             schedule = openSchedule();
         },
         [this] { main->relay(&CopyRequest); },
         [&] {
             WindowOutcome o;
             // The copy is expected last, with the code after the counter's 41.
             const QStringList after{"Директор|001", "Бухгалтер|002", "Водитель|003", "Директор|042"};
             o.shownDone = schedule->DataSource1->rowCount() == 4;
             o.storedNow = storedSchedule() == after;
             (void)TableUndo::recoverAll(data());
             const QStringList stored = storedSchedule();
             o.storedDone = stored == after;
             o.storedBefore = stored.size() == 3;
             // No position bears a code the counter has not given out.
             qint64 highest = 0;
             for (const QString &r : stored)
                 highest = std::max(highest, r.section(u'|', 1).toLongLong());
             // With the copy stored, the highest code is 42 and the counter must have reached 42;
             // a counter still at 41 fails. The other way round passes: a counter at 42 with no
             // copy only skips a number.
             o.agree = highest <= positionCounter();
             return o;
         }},
        {"Отделы", "Переименовать",
         [this] {
             makeDepartments();
             departments = openRename();
             ASSERT_NE(departments, nullptr);
         },
         [] { QTest::mouseClick(departments->BitBtn2, Qt::LeftButton); },
         [&] {
             WindowOutcome o;
             // Both lambdas read the disk at each call, so the same call gives the state before
             // recoverAll above it and the state after it below.
             const auto names = [this] { return DepartmentTest::readRows(data(), "POD.DBF", {"POD"}); };
             const auto staff = [this] { return DepartmentTest::readRows(data(), "DANN.DBF", {"POD"}); };
             o.shownDone = departments->panelMode() == TFormPoOtd::PanelMode::Closed
                           && departments->DBGrid1->model()->index(1, 0).data().toString().trimmed() == "Цех основной";
             // Looks at the department table alone. Whether the employees followed is judged after
             // recoverAll, where both tables must bear the new name or both the old one. Asking by
             // value gives an empty name, not a crash, if the second row is missing.
             o.storedNow = names().value(1) == "Цех основной";
             (void)TableUndo::recoverAll(data());
             o.storedDone = names().value(1) == "Цех основной"
                            && staff() == QStringList{"Цех основной", "Цех основной", "Бухгалтерия"};
             o.storedBefore = names().value(1) == "Цех" && staff() == QStringList{"Цех", "Цех", "Бухгалтерия"};
             // Every employee of the department bears its name.
             o.agree = staff().mid(0, 2) == QStringList{names().value(1), names().value(1)};
             return o;
         }},
    };

    // Some steps hold references to the lists above, so they may run only while this body does.
    sweepWindowCommands(commands, [this] { startOver(); }, messages);
}

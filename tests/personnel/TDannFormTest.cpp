/*
 * Exercises the personnel list window end to end against real DBF tables in a scratch folder:
 * listing by mode, searching, sorting, filtering, printing, column layout, archive moves, deletion
 * and adding. The tests steer the window through global request flags: one is set to 1,
 * Tzelt_o::activateChild runs the window's activation, and the test then looks at the flags, the
 * list and the files. Globals such as WorkMode, StationNumber and ListSortField are shared by
 * window and test, so they must be set before the window opens. Other windows are replaced by
 * registered factories that record what they would have been given. Closing the list is a step
 * under test too, because changed column widths are stored at that moment.
 */
#include "personnel/TDannForm.h"
#include "personnel/TFormKart.h"

#include "personnel/CardList.h"
#include "personnel/CardWorkCopy.h"
#include "support/GridReadability.h"
#include "support/HeaderDrag.h"
#include "CardFileFixture.h"
#include "support/MainWindowFixture.h"
#include "support/TypeKeys.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/db/sql/SqlQuery.h"
#include "platform/os/DiskIo.h"
#include "platform/os/SafeFile.h"
#include "shell/CardDictionary.h"
#include "shell/ProgramState.h"
#include "output/PrintJob.h"
#include "shell/OrgName.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/SystemWindow.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cerrno>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include "platform/db/TableFilter.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <memory>

namespace {

// Surnames and photographs are not written here.
const cardfile::Employee Staff[] = {
    {1, 101, "", "Иванов Иван Иванович", "R", "01", "10", "*", ""},
    {2, 102, "", "Алексеев Алексей", "R", "02", "10", "", ""},
    {3, 103, "", "Петров Пётр", "A", "01", "10", "", ""},
    {4, 104, "", "Борисов Борис", "Y", "01", "20", "", ""},
};

// Main menu items that are disabled while the list is open; the first test checks them both during
// and after.
const char *const ListItems[] = {"N7", "N8", "N5", "S_MenuTabA", "S_MenuO", "N45", "S_MenuRTab"};

// Field names in dictionary order, trimmed. A dictionary that can't be read gives an empty list
// instead of a failure, so a caller comparing two results should know that at least one of them
// was readable.
QStringList dictionaryNames(const QString &folder)
{
    QStringList names;
    const auto rows = ReadCardDictionary(folder, CardDictionaryTable, nullptr);
    for (const CardFieldRow &r : rows.value_or(QList<CardFieldRow>{}))
        names << r.file_n.trimmed();
    return names;
}

// Builds the data folder, the dictionary and the four employees of Staff for each test, then opens
// the main window that hosts the list. With these rows mode "ka" shows 102, 104, 101, which is the
// order of their names; 103 carries METKA "A" and appears in mode "arx" instead. Many row numbers
// in the tests rest on that order: row 0 is KOD 2, row 1 is KOD 4, row 2 is KOD 1.
class DannFormTest : public cardfile::CardListTest
{
protected:
    void SetUp() override
    {
        // The station number is a global, so the former value is kept for TearDown. A number must
        // be set here, since an empty one makes the workstation view-only and the list would then
        // store nothing.
        m_savedStation = StationNumber;
        StationNumber = "2";
        enterCardFolder();

        // The dictionary comes first and gets its two extra rows before the personnel table is
        // created, because the INSERT below fills UF1, a column known from the appended row alone.
        ASSERT_TRUE(CreateCardDictionary());
        // One user field behind the marker, one row of a section table.
        appendDictionaryRow(data(), {.name = "UF1", .type = "C", .width = "8", .caption = "Поле 1", .captionEn = "Поле 1 en"});
        // This row names another table as its base, so it has no column in DANN.DBF, yet it must
        // survive each rewrite of the dictionary.
        appendDictionaryRow(data(), {.name = "SUMMA", .type = "N", .width = "0", .caption = "Сумма", .base = "BOLL.DBF",
                                     .captionEn = "Сумма en"});
        ASSERT_TRUE(CreatePersonnelTable());
        ASSERT_TRUE(CreateAppointmentHistory());
        SqlDatabase db(DataPath);
        // UF1 and GR are derived from KOD so that a copied record can be recognised: KOD 1 gets
        // "x1" and 01.02.1980, KOD 4 gets "x4" and 04.02.1980.
        for (const cardfile::Employee &e : Staff)
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO \"DANN.DBF\" (KOD, LK, FIO, METKA, B_KOD, BB_K, MET_T, "
                                                  "POD, DOL, UF1, GR) VALUES (:k, :l, :f, :m, :d, :g, :t, :p, :o, :u, :r)"),
                                   {{"k", e.kod}, {"l", e.lk}, {"f", QString::fromUtf8(e.fio)},
                                    {"m", QString::fromUtf8(e.metka)}, {"d", QString::fromUtf8(e.dep)},
                                    {"g", QString::fromUtf8(e.grp)}, {"t", QString::fromUtf8(e.metT)},
                                    {"p", QStringLiteral("Бухгалтерия")}, {"o", QStringLiteral("Бухгалтер")},
                                    {"u", QStringLiteral("x") + QString::number(e.kod)}, {"r", QDate(1980, 2, e.kod)}}))
                << db.errorText().toStdString();

        openCardMainWindow();
        TDannForm::Register();
    }
    void TearDown() override
    {
        // An ASSERT in SetUp may return before the main window exists, and TearDown still runs.
        // Child windows are closed before the folders are left, since a closing list may still
        // write its column layout there.
        if (main)
            main->closeAllChildren();
        // Factories registered by the tests hold references to the locals of a finished test body,
        // so they are taken out here before another test can open a window by the same name.
        WindowRegistry::unregisterWindow("TDannForm");
        WindowRegistry::unregisterWindow("TFormKart");
        leaveFolders();
        StationNumber = m_savedStation;
    }
    QString m_savedStation;

    // Sets the three globals the window reads while it is being built, opens it through the
    // registry as the menu would, and activates it. The result is null when no window of this type
    // came up, so callers assert on it. Codes are department and group run together: "0110" is
    // department 01, group 10.
    TDannForm *open(const QString &mode, const QString &codes = QString(), const QString &names = QString())
    {
        WorkMode = mode;
        ChosenDepartmentCodes = codes;
        ChosenDepartmentNames = names;
        auto *w = qobject_cast<TDannForm *>(main->openChildWindow("TDannForm"));
        if (w)
            Tzelt_o::activateChild(w);
        // Lets posted events run, so that the tests see a window that has finished laying itself
        // out.
        QCoreApplication::processEvents();
        return w;
    }

    static QList<int> listedLk(TDannForm *w) { return lkOf(w->query()); }

    // Counts an employee's rows in NAZN.DBF. A failed query gives -1, so it can't pass for the
    // valid answer 0.
    int appointmentRows(int kod) const
    {
        SqlDatabase db(DataPath);
        auto q = db.query("SELECT KOD FROM \"NAZN.DBF\" WHERE KOD = :k", {{"k", kod}}, false);
        return q ? q->recordCount() : -1;
    }

    // The column layout is written to the dictionary during this close, so tests that check
    // DANN_SK.DBF read it afterwards.
    void closeList(TDannForm *w) { w->subWindow()->close(); QCoreApplication::processEvents(); }
};

TEST_F(DannFormTest, EachModeListsItsRowsWithItsCaption)
{
    struct Case
    {
        const char *mode;
        const char *codes;
        QList<int> lks;
        const char *caption;
    };
    // In "kao" with 0110 Иванов is the one match, as Борисов shares department 01 but stands in
    // group 20; "kag" with 0120 finds Борисов for the same reason. The department name is passed
    // with blanks around it and must come out trimmed in the caption.
    const Case cases[] = {
        {"ka", "", {102, 104, 101}, " ВСЕГО - 3 чел."},
        {"kao", "0110", {101}, "ОТДЕЛ Бухгалтерия  -  1 чел."},
        {"kag", "0120", {104}, "ГРУППА Бухгалтерия  -  1 чел."},
        {"arx", "", {103}, " Архив уволенных 1 чел."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        TDannForm *w = open(c.mode, c.codes, "  Бухгалтерия ");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(listedLk(w), c.lks);
        EXPECT_EQ(w->savedCaption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        // Of the four cases "ka" alone has more than one row, which is why the name of row 1,
        // Борисов, can be written out in the expected title.
        if (c.lks.size() > 1) {
            ASSERT_TRUE(w->goToRow(1));
            EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption) + QStringLiteral("    Т№ ") + QString::number(c.lks[1])
                                            + QStringLiteral("   Борисов Борис"));
        }
        for (const char *item : ListItems)
            EXPECT_FALSE(main->menuItem(item)->isEnabled()) << item;
        // The archive takes no new employees, so adding and copying are disabled there and enabled
        // in the other three modes.
        EXPECT_EQ(w->BitBtnDanIns->isEnabled(), QString(c.mode) != "arx");
        EXPECT_EQ(w->BitBtnDanCop->isEnabled(), QString(c.mode) != "arx");
        closeList(w);
        // When TFormNewTab isn't registered this check passes for an item that stays disabled as
        // well. N7 is therefore checked once more below without that allowance.
        for (const char *item : ListItems)
            EXPECT_TRUE(main->menuItem(item)->isEnabled() || !WindowRegistry::isRegistered("TFormNewTab")) << item;
        EXPECT_TRUE(main->menuItem("N7")->isEnabled());
    }
    EXPECT_EQ(ListSortField, "FIO");
    EXPECT_EQ(UserFieldsPresent, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(DannFormTest, CodesAndSortFieldNeverReachTheStatementText)
{
    const QStringList columns = CardList::personnelColumns();
    // Each argument carries a piece of SQL. None of it may appear in the text, and the sort
    // column, which has to be part of the text, falls back to FIO when it isn't a known column.
    auto s = CardList::listStatement("kao", "FIO; DROP", "0'", "\" OR 1=1 --", columns);
    EXPECT_FALSE(s.text.contains("0'"));
    EXPECT_FALSE(s.text.contains("OR 1=1"));
    EXPECT_FALSE(s.text.contains("DROP"));
    EXPECT_TRUE(s.text.endsWith("ORDER BY FIO"));
    // A known column is recognised in lower case and written in capitals.
    s = CardList::listStatement("ka", "lk", "", "", columns);
    EXPECT_TRUE(s.text.endsWith("ORDER BY LK"));
    // A department list is ordered by name whatever the sort column.
    s = CardList::listStatement("kao", "LK", "01", "10", columns);
    EXPECT_TRUE(s.text.endsWith("ORDER BY FIO"));
    // Unknown sort column (the combined view's section column): by name.
    s = CardList::listStatement("arx", "SUMMA", "", "", columns);
    EXPECT_TRUE(s.text.endsWith("ORDER BY FIO"));

    // Taken as a plain value the code matches no department, so the window opens with an empty
    // list. Read as SQL, its OR would have been true for every row.
    TDannForm *w = open("kao", "0' OR '1'='1", "x");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->query()->recordCount(), 0);
    EXPECT_EQ(w->savedCaption(), "ОТДЕЛ x  -  0 чел.");
    // An empty list: no card, no row commands, no appointment row.
    for (QAction *a : {w->N1, w->N2, w->N4, w->N5, w->N7})
        EXPECT_FALSE(a->isEnabled());
    bool opened = false;
    // The factory just notes that it was called. With no current row the card command must stop
    // before it asks the registry for a window.
    WindowRegistry::registerWindow("TFormKart", [&](QWidget *) { opened = true; return nullptr; });
    w->BitBtnDanKarClick();
    EXPECT_FALSE(opened);
}

TEST_F(DannFormTest, RowCaptionKeepsTheHeadAndTheFilterTail)
{
    // The former employee's part is replaced and the new name trimmed. One blank after "чел."
    // belongs to the head, and four more precede "Т№", which makes the five blanks in the result.
    EXPECT_EQ(CardList::rowCaption(" ВСЕГО - 3 чел.    Т№ 1   A", "7", " Б "), " ВСЕГО - 3 чел.     Т№ 7   Б");
    // A caption without "чел." is still cut: of "ABCDEF" the first four characters remain. The
    // case pins this down so that a change to the cutting is noticed.
    EXPECT_EQ(CardList::rowCaption("ABCDEF", "7", "Б"), "ABCD    Т№ 7   Б");
    // What stands from the "|" on is the filter text, and it goes behind the employee's part.
    EXPECT_EQ(CardList::rowCaption(" ВСЕГО - 3 чел. |  фильтр ", "7", "Б"), " ВСЕГО - 3 чел.     Т№ 7   Б|  фильтр");
}

TEST_F(DannFormTest, RowChangeMakesTheMissingAppointmentRowOnce)
{
    // Opening already counts as a row change: the list stands on Алексеев, KOD 2, and his
    // appointment row is made at once. KOD 1 has none until his row is visited.
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(CurrentKod, 2);
    EXPECT_EQ(appointmentRows(2), 1);
    EXPECT_EQ(appointmentRows(1), 0);
    ASSERT_TRUE(w->goToRow(2));
    EXPECT_EQ(CurrentKod, 1);
    EXPECT_TRUE(w->windowTitle().endsWith("Т№ 101   Иванов Иван Иванович"));
    // Leaving the row and coming back must find the appointment row made before, so the count
    // stays at 1 instead of growing with each visit.
    ASSERT_TRUE(w->goToRow(0));
    ASSERT_TRUE(w->goToRow(2));
    EXPECT_EQ(appointmentRows(1), 1);
    EXPECT_EQ(appointmentRows(2), 1);
    DbfTable nazn;
    ASSERT_TRUE(nazn.open(DataPath, AppointmentTable));
    ASSERT_TRUE(nazn.first());
    // The new appointment row starts with the employee's department, codes and mark taken over
    // from the personnel table.
    EXPECT_EQ(nazn.integer("KOD"), 2);
    EXPECT_EQ(nazn.text("POD"), "Бухгалтерия");
    EXPECT_EQ(nazn.text("B_KOD"), "02");
    EXPECT_EQ(nazn.text("METKA"), "R");

    // While a new employee's card is pending, no appointment row is made.
    AddRequest = 1;
    ASSERT_TRUE(w->goToRow(1));
    EXPECT_EQ(appointmentRows(4), 0);
    // The flag is global and would otherwise hold back appointment rows in whatever runs next.
    AddRequest = 0;
}

TEST_F(DannFormTest, OpeningACardRebuildsTheWorkCopy)
{
    QStringList seen;
    // The factory reads the work copy at the very moment the card would open, which proves that
    // the copy is complete before the registry is asked. Returning null means no card window comes
    // up, so the list stays the active child.
    WindowRegistry::registerWindow("TFormKart", [&](QWidget *) -> QWidget * {
        DbfTable copy;
        EXPECT_TRUE(copy.open(QString(), "DANN.DBF"));
        EXPECT_EQ(copy.recordCount(), 1);
        copy.first();
        seen << copy.text("FIO") << copy.text("LK") << copy.text("UF1") << copy.date("GR").toString("dd.MM.yyyy")
             << QString::number(copy.fieldCount());
        return nullptr;
    });
    // A stale work copy is replaced as a whole.
    QFile::remove(tmp.file("DANN.DBF"));
    // The old table has a single foreign column. Had the record been written into it instead of
    // into a new table, none of the expected fields would be there.
    ASSERT_TRUE(DbfTable::create(QString(), "DANN.DBF", {FieldDef("OLD", 'C', 3)}, TableFormat::FoxPro));
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->goToRow(2));
    // Zeroed so that the 1 expected below must come from the list's current row, not from the row
    // change just before.
    CurrentKod = 0;
    EditRequest = 1;
    Tzelt_o::activateChild(w);
    EXPECT_EQ(EditRequest, 0);
    EXPECT_EQ(CurrentKod, 1);
    // 52 default rows and the user field; the section row has no column.
    EXPECT_EQ(seen, QStringList({"Иванов Иван Иванович", "101", "x1", "01.02.1980", "53"}));

    // Enter on the grid opens the card as well.
    seen.clear();
    w->DBGridDann->setFocus();
    QTest::keyClick(w->DBGridDann, Qt::Key_Return);
    EXPECT_EQ(seen.value(0), "Иванов Иван Иванович");
}

TEST_F(DannFormTest, SavedCardSheetRequeriesAndFindsTheRowAgain)
{
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->goToRow(2));
    SqlDatabase db(DataPath);
    // The new name sorts ahead of Алексеев. After the re-query KOD 1 has moved from row 2 to row
    // 0, and the list must follow the employee and not the row number.
    ASSERT_TRUE(db.execute("UPDATE \"DANN.DBF\" SET FIO = :f WHERE KOD = 1", {{"f", QStringLiteral("Аарон")}}));
    CardSheet2Saved = 1;
    Tzelt_o::activateChild(w);
    EXPECT_EQ(CardSheet2Saved, 0);
    EXPECT_EQ(listedLk(w), QList<int>({101, 102, 104}));
    EXPECT_EQ(w->currentRow(), 0);
    EXPECT_EQ(CurrentKod, 1);
    // Without a saved sheet the list does not follow outside changes.
    ASSERT_TRUE(db.execute("UPDATE \"DANN.DBF\" SET FIO = :f WHERE KOD = 1", {{"f", QStringLiteral("Яков")}}));
    // Яков would sort last, giving 102, 104, 101 after a re-query. The unchanged order shows that
    // an activation without a flag doesn't read the table again.
    Tzelt_o::activateChild(w);
    EXPECT_EQ(listedLk(w), QList<int>({101, 102, 104}));
}

TEST_F(DannFormTest, RelayedFlagsAreTakenOffAsTheListDoes)
{
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    // The requests are all raised at once, so a single activation has to work through them without
    // one stopping the next.
    ConfirmFlag = CopyRequest = ArchiveMoveFlag = FilterRequest = ExactFilterRequest = CancelFilterRequest = 1;
    PrintRequest = ExcelRequest = IndexRequest = FindNextRequest = SaveWindowRequest = 1;
    AddRequest = 1;
    Tzelt_o::activateChild(w);
    // The braces copy the flags' values after the activation has run, so the loop compares what
    // the list left behind.
    for (int f : {ConfirmFlag, CopyRequest, ArchiveMoveFlag, FilterRequest, ExactFilterRequest, CancelFilterRequest,
                  PrintRequest, ExcelRequest, IndexRequest})
        EXPECT_EQ(f, 0);
    // No search text: find next stays set; the add mark is the card's to clear.
    EXPECT_EQ(FindNextRequest, 1);
    EXPECT_EQ(AddRequest, 1);
    // The list doesn't take this request off, so the test clears it by hand to keep it from the
    // next window.
    EXPECT_EQ(SaveWindowRequest, 1);
    SaveWindowRequest = 0;
}

TEST_F(DannFormTest, ClosingWithoutChangesLeavesTheDictionaryAlone)
{
    // The dictionary is compared byte by byte, so even a rewrite with equal rows could show up.
    // The missing DANN_K.DBF, the scratch table used when a layout is saved, shows that saving
    // wasn't even begun.
    QFile f(data() + "/DANN_SK.DBF");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->presentColumns(), w->layoutSnapshot());
    closeList(w);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFile::exists(tmp.file("DANN_K.DBF")));
}

TEST_F(DannFormTest, MovedAndResizedColumnsGoToTheHeadOfTheDictionary)
{
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    QHeaderView *header = w->DBGridDann->horizontalHeader();
    // Logical numbers stay with a column when it is moved, while moveSection takes visual
    // positions. That is why each move first asks visualIndex where the column stands now.
    const int fio = 6, uf = 52; // logical columns: FIO, the user field
    ASSERT_EQ(w->layoutSnapshot().at(fio).field, "FIO");
    ASSERT_EQ(w->layoutSnapshot().at(uf).field, "UF1");
    header->moveSection(header->visualIndex(fio), 0);
    header->resizeSection(fio, 140);
    header->moveSection(header->visualIndex(uf), 1);
    header->resizeSection(uf, 77);
    closeList(w);

    const auto rows = ReadCardDictionary(data(), CardDictionaryTable, nullptr);
    ASSERT_TRUE(rows);
    // 52 default rows, then UF1 and SUMMA. FIO has moved to the front and pushed KOD to row 1; the
    // other default rows follow, ending with FOTO at 51.
    ASSERT_EQ(rows->size(), 54);
    EXPECT_EQ(rows->at(0).file_n, "FIO");
    EXPECT_EQ(rows->at(0).file_v, "140");
    // The caption is checked along with the width to show that the whole row moved, not just its
    // name and size.
    EXPECT_EQ(rows->at(0).file_c, "ФИО");
    EXPECT_EQ(rows->at(1).file_n, "KOD");
    EXPECT_EQ(rows->at(51).file_n, "FOTO");
    // The user field stays behind the marker with its stored width.
    EXPECT_EQ(rows->at(52).file_n, "UF1");
    EXPECT_EQ(rows->at(52).file_v, "33");
    EXPECT_EQ(rows->at(52).file_ce, "Поле 1 en");
    EXPECT_EQ(rows->at(53).file_n, "SUMMA");
    EXPECT_EQ(rows->at(53).base, "BOLL.DBF");
    EXPECT_FALSE(QFile::exists(tmp.file("DANN_K.DBF")));
}

TEST_F(DannFormTest, HeldDictionaryIsNotSavedAndTheMenuComesBack)
{
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    w->DBGridDann->horizontalHeader()->resizeSection(0, 99);
    // The names are read before the table is taken exclusively below.
    const QStringList before = dictionaryNames(data());
    DbfTable other;
    // Stands for another workstation holding the dictionary. The close of the list must still go
    // through: it gives a notice, drops the new width and hands the menu back.
    ASSERT_TRUE(other.open(DataPath, CardDictionaryTable, OpenMode::Exclusive));
    closeList(w);
    EXPECT_EQ(notices, QStringList(" Не удается сохранить размеры колонок  База структуры блокирована"));
    EXPECT_TRUE(other.close()) << other.errorText().toStdString();
    const auto rows = ReadCardDictionary(data(), CardDictionaryTable, nullptr);
    // The width stored before, not the 99 set above.
    EXPECT_EQ(rows->at(0).file_v, "10");
    EXPECT_EQ(dictionaryNames(data()), before);
    EXPECT_TRUE(main->menuItem("N7")->isEnabled());
}

// Widths the disk refuses to take (the scratch table that cannot be
// cleared or written): the dictionary stays as it was, and the clerk hears
// why.
TEST_F(DannFormTest, AColumnLayoutTheDiskRefusesLeavesTheDictionaryAndSaysWhy)
{
    QFile f(data() + "/DANN_SK.DBF");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // Each round refuses one kind of disk call: first the removal of the old scratch table, then
    // the writing of the new one.
    for (const int calls : {int(DiskIo::FaultPlan::Remove), int(DiskIo::FaultPlan::Write)}) {
        SCOPED_TRACE(calls);
        // A leftover file is put in place so that there is something to remove; without it the
        // first round would have nothing to refuse.
        tmp.write("DANN_K.DBF", "a scratch table left behind");
        TDannForm *w = open("ka");
        ASSERT_NE(w, nullptr);
        w->DBGridDann->horizontalHeader()->resizeSection(0, 99);
        messages.clear();
        DiskIo::FaultPlan plan;
        plan.calls = calls;
        plan.error = EACCES;
        plan.sticky = true;
        // The plan is passed by address and must stay alive until it is replaced by null. It
        // covers the close alone, so opening the list and the checks afterwards work on a healthy
        // disk.
        DiskIo::setFaultPlan(&plan);
        closeList(w);
        DiskIo::setFaultPlan(nullptr);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        // The same QFile is opened again in the next round, so it has to be closed here.
        f.close();
        EXPECT_EQ(messages.filter(QStringLiteral("нет права на запись")).size(), 1) << messages.join("\n").toStdString();
    }
}

TEST_F(DannFormTest, GridShowsMarkersAndIsGrabbed)
{
    QDir().mkpath(tmp.path() + "/data/FOTO");
    // The three pictures are saved before the list opens, because the window is expected to hold
    // them straight after opening. Plain colours let a single pixel tell which mark was drawn.
    QPixmap photo(40, 50);
    photo.fill(Qt::darkCyan);
    ASSERT_TRUE(photo.save(tmp.path() + "/data/FOTO/EMPTY.BMP", "BMP"));
    QPixmap mark(12, 12);
    mark.fill(Qt::red);
    ASSERT_TRUE(mark.save(tmp.file("skrprv.bmp"), "BMP"));
    mark.fill(Qt::darkGreen);
    ASSERT_TRUE(mark.save(tmp.file("check.bmp"), "BMP"));
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->PictureDismissed.isNull());
    EXPECT_FALSE(w->Image1->pixmap().isNull());
    // Narrow columns bring LK and FIO into view together, so the cells probed below are really
    // painted.
    for (int i = 0; i < 4; ++i)
        w->DBGridDann->setColumnWidth(i, i == 2 ? 60 : 40);
    w->DBGridDann->setColumnWidth(6, 200);
    QCoreApplication::processEvents();
    // The picture is kept for looking at; the checks below use a grab of the grid itself.
    const QImage image = main->grab().toImage();
    QDir().mkpath(QStringLiteral(VELNOR_TEST_BINARY "_grabs"));
    image.save(QStringLiteral(VELNOR_TEST_BINARY "_grabs/card_list.png"));
    // Row 2 (Иванов) carries the timesheet mark in its LK cell.
    const QRect cell = w->DBGridDann->visualRect(w->DBGridDann->model()->index(2, 2));
    // visualRect gives viewport coordinates, so the viewport is grabbed and not the whole grid.
    // The point (5, 6) from the cell's corner falls inside the 12 by 12 mark.
    const QImage grid = w->DBGridDann->viewport()->grab().toImage();
    EXPECT_EQ(grid.pixelColor(cell.topLeft() + QPoint(5, 6)), QColor(Qt::darkGreen));
    // Row 1 is Борисов, whose METKA is "Y", so his cell shows the red mark for the dismissed.
    const QRect dismissed = w->DBGridDann->visualRect(w->DBGridDann->model()->index(1, 2));
    EXPECT_EQ(grid.pixelColor(dismissed.topLeft() + QPoint(5, 6)), QColor(Qt::red));
}

} // namespace

namespace {

// Typed characters as the keyboard gives them (Cyrillic included).
void type(QWidget *w, const QString &text) { TypeKeys::send(w, text, TypeKeys::unknownCode, TypeKeys::Release::No); }

TEST_F(DannFormTest, TypingSearchesTheCurrentColumnAndFindNextGoesOn)
{
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    const int fio = 6;
    w->DBGridDann->setCurrentIndex(w->DBGridDann->model()->index(0, fio));
    w->DBGridDann->setFocus();
    // Keys are collected in capitals and shown in Label2 behind five blanks. "Б" and then "БО"
    // both lead to Борисов in row 1, so the second key must not move on to a later row.
    type(w->DBGridDann, "б");
    EXPECT_EQ(w->currentRow(), 1);
    EXPECT_EQ(main->Label2->text(), "     Б");
    type(w->DBGridDann, "о");
    EXPECT_EQ(w->currentRow(), 1);
    EXPECT_EQ(w->searchText(), "БО");
    // "БОZ" matches nobody: the row stays, a message names the whole text, and the text is dropped
    // so that the next key starts afresh.
    type(w->DBGridDann, "z");
    EXPECT_EQ(w->currentRow(), 1);
    EXPECT_EQ(messages, QStringList("Строка \"БОZ\" не найдена "));
    EXPECT_TRUE(w->searchText().isEmpty());
    EXPECT_EQ(main->Label2->text(), "     ");

    // Anywhere in the text: "о" is in every surname after the first.
    messages.clear();
    // These two boxes on the main window switch the search from the beginning of the text to
    // anywhere in it.
    main->CheckBox1->setChecked(false);
    main->CheckBox2->setChecked(true);
    ASSERT_TRUE(w->goToRow(0));
    type(w->DBGridDann, "о");
    EXPECT_EQ(w->currentRow(), 1);
    // Find next starts behind the current row. From Борисов it reaches Иванов in row 2, and
    // CurrentKod follows as with any other row change.
    FindNextRequest = 1;
    Tzelt_o::activateChild(w);
    EXPECT_EQ(FindNextRequest, 0);
    EXPECT_EQ(w->currentRow(), 2);
    EXPECT_EQ(CurrentKod, 1);
    // No row follows, so the search doesn't wrap round to the top: the row stays and the message
    // says there is nothing further.
    w->PrPo();
    EXPECT_EQ(w->currentRow(), 2);
    EXPECT_EQ(messages, QStringList("Строка \"О\" далее не найдена "));
    // Moving to another column starts a new search.
    type(w->DBGridDann, "о");
    // The key typed just before made sure there was a search text to drop.
    w->DBGridDann->setCurrentIndex(w->DBGridDann->model()->index(2, 2));
    EXPECT_TRUE(w->searchText().isEmpty());
}

TEST_F(DannFormTest, SortOrdersByTheCurrentColumnAndRemembersIt)
{
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    // Sets the width as a user dragging the header would, so that the list treats it as the user's
    // own arrangement.
    HeaderDrag::sizeColumn(w->DBGridDann->horizontalHeader(), 6, 150);
    ASSERT_EQ(w->DBGridDann->horizontalHeader()->sectionSize(6), 150);
    w->DBGridDann->setCurrentIndex(w->DBGridDann->model()->index(1, 2));
    IndexRequest = 1;
    Tzelt_o::activateChild(w);
    EXPECT_EQ(IndexRequest, 0);
    EXPECT_EQ(ListSortField, "LK");
    EXPECT_EQ(listedLk(w), QList<int>({101, 102, 104}));
    // The list stood on Борисов, KOD 4, before sorting. After it the first row of the new order is
    // current, LK 101 with KOD 1.
    EXPECT_EQ(CurrentKod, 1);
    EXPECT_EQ(ReadSetupValue("iND"), "LK");
    // The user's column arrangement survives the re-query.
    EXPECT_EQ(w->DBGridDann->horizontalHeader()->sectionSize(6), 150);
}

} // namespace

namespace {

TEST_F(DannFormTest, PrintHandsTheShownRowsAndEveryColumnToThePrintSettings)
{
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    // Moves off row 0 so that the check for row 0 at the end means something, and so that an
    // employee's number stands in the window title while the heading is made.
    ASSERT_TRUE(w->goToRow(1));
    QStringList copied;
    QString before;
    // Everything about the copy is read inside the factory, since that is when the print settings
    // would use it. NOM is the running number, so the expected texts also show that rows are
    // copied in list order.
    WindowRegistry::registerWindow("TFormPrnast", [&](QWidget *) -> QWidget * {
        before = PrintTextBefore;
        DbfTable copy;
        EXPECT_TRUE(copy.open(QString(), PrintTableFile));
        for (copy.first(); !copy.eof(); copy.next())
            copied << copy.text("NOM") + ":" + copy.text("LK") + ":" + copy.text("UF1");
        return nullptr;
    });
    // Emptied so that the names checked below come from this print and not from an earlier one.
    PrintNumericFields.clear();
    PrintRequest = 1;
    Tzelt_o::activateChild(w);
    // TearDown doesn't unregister this window, and the factory refers to locals of this test.
    WindowRegistry::unregisterWindow("TFormPrnast");
    EXPECT_EQ(PrintRequest, 0);
    EXPECT_EQ(PrintTableFile, "DANN_C.DBF");
    EXPECT_EQ(copied, QStringList({"1:102:x2", "2:104:x4", "3:101:x1"}));
    // The heading is the organisation's name, two blanks and the caption with its count; the
    // current employee's part is cut off.
    EXPECT_EQ(before.toStdString(), (ReadOrgName() + "  " + " ВСЕГО - 3 чел.     ").toStdString());
    EXPECT_EQ(PrintColumnCount, 53);
    EXPECT_EQ(PrintFieldNames.size(), 53);
    EXPECT_EQ(PrintTitles.value(2), "Таб №");
    EXPECT_TRUE(PrintNumericFields.startsWith("KOD,LK,RAZR,"));
    EXPECT_EQ(w->currentRow(), 0);
    // Nothing of a caption that begins with the filter text goes into the heading, which leaves
    // the name and the two blanks.
    EXPECT_EQ(CardList::printTitle("Орг", "Фильтр - 2 чел."), "Орг  ");
}

} // namespace

namespace {

// The print copy of a list appended record by record through the list's
// values, as REF_C.DBF.
void appendPrintCopyByRecord(const QList<CardFieldRow> &dictionary, const Dataset &list)
{
    QString error;
    QList<CardFieldRow> mine;
    // Rows that belong to a section table, such as SUMMA, get no column in the copy.
    for (const CardFieldRow &r : dictionary)
        if (r.inPersonnelTable())
            mine << r;
    const auto defs = CardFieldDefs(mine, &error);
    ASSERT_TRUE(defs.has_value());
    ASSERT_TRUE(DbfTable::create(QString(), "REF_C.DBF", *defs, TableFormat::FoxPro, &error)) << error.toStdString();
    {
        // The inner block closes the table before the caller reads the file's bytes.
        DbfTable ref;
        ASSERT_TRUE(ref.open(QString(), "REF_C.DBF", OpenMode::Exclusive));
        QVariantList values;
        for (int r = 0; r < list.recordCount(); ++r) {
            ASSERT_TRUE(list.rowValues(r, &values));
            ASSERT_TRUE(ref.append());
            for (int to = 0; to < ref.fieldCount(); ++to) {
                // Fields are paired by name because their order in the query may differ from that
                // in the table. A field the list lacks, or a null value, leaves the blank that
                // append put there.
                const int f = list.fieldIndex(ref.field(to).name);
                if (f < 0 || values.at(f).isNull())
                    continue;
                // Values of the same kind are stored as they are, and a text field takes any other
                // kind in its text form. The remaining pairs, such as a text going into a number
                // field, are left blank.
                if (ref.field(to).kind() == list.field(f).kind())
                    EXPECT_TRUE(ref.setValue(to, values.at(f))) << ref.errorText().toStdString();
                else if (ref.field(to).kind() == FieldKind::Text)
                    EXPECT_TRUE(ref.setValue(to, Dataset::valueText(list.field(f), values.at(f)))) << ref.errorText().toStdString();
            }
            // Set after the loop, so the running number wins over whatever the list held under
            // that name. It counts from 1 and follows the kind of the field, text or number. The
            // dictionary must contain NOM, as the index isn't checked.
            const int nom = ref.fieldIndex("NOM");
            EXPECT_TRUE(ref.setValue(nom, ref.field(nom).kind() == FieldKind::Text ? QVariant(QString::number(r + 1)) : QVariant(r + 1))) << ref.errorText().toStdString();
            ASSERT_TRUE(ref.post()) << ref.errorText().toStdString();
        }
    }
}

// The list's print copy written at once, and REF_C.DBF appended record by
// record: the same bytes.
void expectPrintCopyEqualsRecordByRecord(const QList<CardFieldRow> &dictionary, const Dataset &list)
{
    QString error;
    ASSERT_TRUE(CardList::buildPrintCopy(dictionary, list, &error)) << error.toStdString();
    // An ASSERT inside a helper returns from the helper alone; this wrapper carries the failure
    // up, so that a half-written reference is not compared.
    ASSERT_NO_FATAL_FAILURE(appendPrintCopyByRecord(dictionary, list));
    QByteArray fast, slow;
    ASSERT_TRUE(SafeFile::readAll("DANN_C.DBF", &fast));
    ASSERT_TRUE(SafeFile::readAll("REF_C.DBF", &slow));
    ASSERT_EQ(fast.size(), slow.size());
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print both files in full.
    EXPECT_TRUE(fast == slow);
}

// The print copy is written in one pass; its bytes are those of a copy
// appended record by record (texts into numbers, dates into texts, the
// running number, fields the list lacks left blank).
TEST_F(DannFormTest, PrintCopyWrittenAtOnceEqualsRecordByRecord)
{
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectPrintCopyEqualsRecordByRecord(w->dictionary(), *w->query()));
    // the copy opens and takes another record like any table
    DbfTable copy;
    ASSERT_TRUE(copy.open(QString(), "DANN_C.DBF"));
    EXPECT_EQ(copy.recordCount(), 3);
    // Appending relies on the record count and length in the header, so this shows that the header
    // fits the rows and not merely that the bytes can be read.
    ASSERT_TRUE(copy.append());
    ASSERT_TRUE(copy.post());
    EXPECT_EQ(copy.recordCount(), 4);
}

// A list of more rows than the copy composes at once: its rows stand all
// over the file, yet the copy has the bytes of one appended record by
// record, in the list's order.
TEST_F(DannFormTest, PrintCopyOfAListOfManyWindowsEqualsRecordByRecord)
{
    constexpr int added = 6000;
    {
        // The table is rewritten as a whole under an exclusive open instead of by 6000 inserts,
        // and the block ends before the list opens it.
        DbfTable t;
        ASSERT_TRUE(t.open(data(), "DANN.DBF", OpenMode::Exclusive));
        const int kod = t.fieldIndex("KOD"), lk = t.fieldIndex("LK"), fio = t.fieldIndex("FIO"),
                  metka = t.fieldIndex("METKA"), dr = t.fieldIndex("DR");
        // The records already present go in first, Петров of the archive included. The file then
        // holds 6004 records, of which "ka" lists 6003.
        QByteArray records;
        for (int r = 1; r <= t.fileRecordCount(); ++r)
            records.append(t.rawRecord(r), t.recordLength());
        for (int i = 0; i < added; ++i) {
            QByteArray record = t.blankRecord();
            ASSERT_TRUE(t.setFieldValue(&record, kod, 1000 + i));
            ASSERT_TRUE(t.setFieldValue(&record, lk, 20000 + i));
            // Names in an order of their own, not the file's.
            ASSERT_TRUE(t.setFieldValue(&record, fio, QStringLiteral("Работник %1").arg((i * 7919) % added, 5, 10, QLatin1Char('0'))));
            ASSERT_TRUE(t.setFieldValue(&record, metka, QStringLiteral("R")));
            if (dr >= 0)
                ASSERT_TRUE(t.setFieldValue(&record, dr, QDate(1960, 1, 1).addDays(i)));
            records += record;
        }
        bool given = false;
        // The function is asked for blocks until it returns false. All records go out in the first
        // one, and the second call ends the rewrite.
        ASSERT_TRUE(t.rewriteRecords([&](QByteArray *block) {
            if (given)
                return false;
            given = true;
            *block = records;
            return true;
        })) << t.errorText().toStdString();
    }
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    SqlQuery &list = *w->query();
    ASSERT_EQ(list.recordCount(), 3 + added);
    expectPrintCopyEqualsRecordByRecord(w->dictionary(), list);
}

// The print copy written while the disk fails at any one of its calls (an
// I/O error, a full disk; the failing write writes half): not reported
// done, the reason given, no temporary file left, and what stands under
// the name is a whole table (the former copy or a new one), never half of
// one.
TEST_F(DannFormTest, PrintCopyUnderADiskFaultSaysWhyAndLeavesNoHalfTable)
{
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    SqlQuery &list = *w->query();
    QString error;
    // The failing call lies far beyond any the copy makes, so this plan merely counts them. The
    // count then tells how many positions the loop must try.
    const DiskIo::FaultPlan count{.nth = 1 << 30};
    DiskIo::setFaultPlan(&count);
    const bool counted = CardList::buildPrintCopy(w->dictionary(), list, &error);
    const int calls = DiskIo::faultCallsCounted();
    DiskIo::setFaultPlan(nullptr);
    ASSERT_TRUE(counted) << error.toStdString();
    // With too few calls counted, the loop below would prove little, so that is a failure in
    // itself.
    ASSERT_GE(calls, 4);
    QByteArray whole;
    ASSERT_TRUE(SafeFile::readAll("DANN_C.DBF", &whole));
    // Every call of a successful run fails once, for each of the two errors. With 10 calls that
    // would make 20 rounds.
    for (const int errorCode : {EIO, ENOSPC})
        for (int n = 1; n <= calls; ++n) {
            SCOPED_TRACE(testing::Message() << "error " << errorCode << ", call " << n);
            const DiskIo::FaultPlan plan{.nth = n, .error = errorCode, .partial = true};
            DiskIo::setFaultPlan(&plan);
            error.clear();
            const bool built = CardList::buildPrintCopy(w->dictionary(), list, &error);
            // Asked before the plan is taken off. It confirms that the round really met its fault;
            // otherwise a correct result would say nothing.
            const bool injected = DiskIo::faultInjected();
            DiskIo::setFaultPlan(nullptr);
            EXPECT_TRUE(injected);
            EXPECT_FALSE(built);
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(SafeFile::leftovers(QDir::currentPath(), {"DANN_C.DBF", "DANN_C.FPT"}).isEmpty());
            DbfTable copy;
            ASSERT_TRUE(copy.open(QString(), "DANN_C.DBF")) << copy.errorText().toStdString();
            EXPECT_FALSE(copy.isDamaged());
            EXPECT_EQ(copy.recordCount(), 3);
            // Closed before the next build, which replaces this very file.
            EXPECT_TRUE(copy.close()) << copy.errorText().toStdString();
            // Each round must start from a whole former copy, whatever the fault left behind, so
            // that the three records expected next time are meaningful.
            ASSERT_TRUE(CardList::buildPrintCopy(w->dictionary(), list, &error)) << error.toStdString();
        }
    QByteArray again;
    ASSERT_TRUE(SafeFile::readAll("DANN_C.DBF", &again));
    EXPECT_EQ(again.size(), whole.size());
    DbfTable copy;
    ASSERT_TRUE(copy.open(QString(), "DANN_C.DBF"));
    EXPECT_EQ(copy.recordCount(), 3);
}

// A filtered list copies only its rows, in its order, with the same bytes.
TEST_F(DannFormTest, PrintCopyOfAFilteredListEqualsRecordByRecord)
{
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    SqlQuery &list = *w->query();
    // Set on the list's own query, so the copy has to go by the rows left after filtering and not
    // by those of the table.
    ASSERT_TRUE(list.setFilter("LK <> 104")) << list.errorText().toStdString();
    ASSERT_EQ(list.recordCount(), 2);
    ASSERT_NO_FATAL_FAILURE(expectPrintCopyEqualsRecordByRecord(w->dictionary(), list));
    DbfTable copy;
    ASSERT_TRUE(copy.open(QString(), "DANN_C.DBF"));
    QStringList lks;
    for (copy.first(); !copy.eof(); copy.next())
        lks << copy.text("NOM") + ":" + copy.text("LK");
    // The running number has no gap where Борисов was left out: Иванов becomes 2, not 3.
    EXPECT_EQ(lks, QStringList({"1:102", "2:101"}));
}

TEST_F(DannFormTest, ExactFiltersNarrowTheListAndCancelRestoresIt)
{
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    const int grp = 19; // BB_K
    ASSERT_EQ(w->layoutSnapshot().at(grp).field, "BB_K");
    w->DBGridDann->horizontalHeader()->resizeSection(6, 150);
    // Both the row and the column matter here, as the condition is made from the current cell:
    // BB_K of Алексеев, which is 10. Иванов shares that group and Борисов, in group 20, drops out.
    w->DBGridDann->setCurrentIndex(w->DBGridDann->model()->index(0, grp)); // Алексеев, group 10
    ExactFilterRequest = 1;
    Tzelt_o::activateChild(w);
    EXPECT_EQ(ExactFilterRequest, 0);
    EXPECT_EQ(listedLk(w), QList<int>({102, 101}));
    EXPECT_TRUE(w->windowTitle().startsWith(" ВСЕГО - 2 чел. Фильтр (BB_K = '10')")) << w->windowTitle().toStdString();
    EXPECT_TRUE(main->Label2->text().endsWith(" and BB_K = '10'"));
    // The filter runs the list anew, and the user's widths must come through that.
    EXPECT_EQ(w->DBGridDann->horizontalHeader()->sectionSize(6), 150);
    // A second condition on another column: both must hold.
    ASSERT_TRUE(w->goToRow(1)); // Иванов
    w->DBGridDann->setCurrentIndex(w->DBGridDann->model()->index(1, 2));
    // Called directly this time and not through the flag, so both ways are covered. Each condition
    // is put in brackets before they are joined with "and"; LK is a number and stands without
    // quotes.
    w->BitBtnDanFilzClick();
    EXPECT_EQ(listedLk(w), QList<int>({101}));
    EXPECT_TRUE(w->windowTitle().endsWith("Фильтр ((BB_K = '10')) and (LK = 101)")) << w->windowTitle().toStdString();

    // One cancel removes both conditions, not just the last, and the count, the title and Label2
    // go back to what they were.
    CancelFilterRequest = 1;
    Tzelt_o::activateChild(w);
    EXPECT_EQ(listedLk(w), QList<int>({102, 104, 101}));
    EXPECT_EQ(w->windowTitle(), w->savedCaption());
    EXPECT_EQ(main->Label2->text(), "     ");
}

TEST_F(DannFormTest, ExactConditionsQuoteTheirValues)
{
    // Trailing blanks are cut and an apostrophe is doubled, so that it can't end the quoted text
    // early.
    EXPECT_EQ(CardList::exactCondition(FieldDef("FAM", 'C', 20), QString("O'Hara  ")), "FAM = 'O''Hara'");
    EXPECT_EQ(CardList::exactCondition(FieldDef("GR", 'D', 8), QDate(1980, 2, 1)), "GR = '01.02.1980'");
    EXPECT_EQ(CardList::exactCondition(FieldDef("DOL1", 'F', 12, 2), 1234.5), "DOL1 = 1234.5");
    // A value ending in "*" matches itself only, not as a prefix.
    const QString star = CardList::exactCondition(FieldDef("FAM", 'C', 20), QString("Ив*"));
    TableFilter f;
    // The condition is parsed and matched here instead of compared as text, because what counts is
    // which values it lets through. Case and trailing blanks don't matter; more letters in place
    // of the star do.
    ASSERT_TRUE(f.parse(star, {FieldDef("FAM", 'C', 20)}));
    for (const char *v : {"Ив*", "ив*", "Ив* "})
        EXPECT_TRUE(f.matches([v](int) { return QVariant(QString::fromUtf8(v)); })) << v;
    for (const char *v : {"Иванов", "Ив", "Ив*ан"})
        EXPECT_FALSE(f.matches([v](int) { return QVariant(QString::fromUtf8(v)); })) << v;
    // The hyphen inside "А-Б" must not be taken for the dash before the count. The dash goes with
    // the old count, and the new one follows the name directly.
    EXPECT_EQ(CardList::filteredCaption("ОТДЕЛ А-Б  -  4 чел.", 2, " Фильтр x"), "ОТДЕЛ А-Б2 чел. Фильтр x");
}

} // namespace

namespace {

// Adds a fixed period and answers for the modal dialogs, for the tests that move, delete or add
// employees.
class DannFormChangeTest : public DannFormTest
{
protected:
    void SetUp() override
    {
        DannFormTest::SetUp();
        m_oldStation = StationNumber;
        m_oldPeriod = PeriodStart;
        StationNumber = "2";
        // The start of the period becomes the GR date of a newly added employee, which the add
        // test checks as 01.11.2026.
        PeriodStart = QDate(2026, 11, 1);
    }
    void TearDown() override
    {
        StationNumber = m_oldStation;
        PeriodStart = m_oldPeriod;
        // The base comes last, the reverse of SetUp, so that the station number it saved earlier
        // is the one that finally stands.
        DannFormTest::TearDown();
    }
    // Answers the delete-card dialog with the named button, noting what it offered.
    void answerWith(const QString &button)
    {
        // Runs in place of a person when a dialog opens. The texts of the buttons not hidden are
        // noted before the click, so a test can check what was offered. The named button must
        // exist, as the result of the lookup is used at once. The answerer holds this fixture and
        // has to be removed before the test ends.
        SystemWindow::setDialogAnswerer([this, button](QDialog *d) {
            for (auto *b : d->findChildren<QPushButton *>())
                if (b->isVisibleTo(d))
                    offered << b->text();
            d->findChild<QPushButton *>(button)->click();
        });
    }
    QStringList offered;
    QString m_oldStation;
    QDate m_oldPeriod;
};

TEST_F(DannFormChangeTest, ArchiveMoveAndDeleteFollowTheStatus)
{
    // Takes the record of an employee who is finally deleted; the end of the test reads it back.
    ASSERT_TRUE(DbfTable::create(data(), "DELET_D.DBF", {FieldDef("KOD", 'N', 6), FieldDef("FIO", 'C', 40),
                                                          FieldDef("DATEP", 'D'), FieldDef("NM", 'N', 3)}));
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    // A working employee with number and name is refused without a dialog.
    ASSERT_TRUE(w->goToRow(2));
    ASSERT_EQ(CurrentKod, 1);
    answerWith("BitBtn3");
    w->BitBtnDanDel->click();
    EXPECT_TRUE(offered.isEmpty());
    // Looks at the latest message. With none at all, value(-1) gives an empty text and the check
    // fails without a crash.
    EXPECT_EQ(messages.value(messages.size() - 1), " До удаления сотрудника надо уволить ");

    // The dismissed one can only go to the archive.
    int row = listedLk(w).indexOf(104);
    ASSERT_TRUE(w->goToRow(row));
    // The archive move is the one action offered beside refusing: deletion isn't among the buttons
    // for a dismissed employee in the general list.
    answerWith("BitBtn2");
    w->BitBtnDanDel->click();
    EXPECT_EQ(offered, QStringList({"Отказаться", "В архив уволенных"}));
    EXPECT_EQ(listedLk(w), QList<int>({102, 101}));
    EXPECT_EQ(w->windowTitle(), " ВСЕГО - 2 чел.");
    closeList(w);

    w = open("arx");
    ASSERT_NE(w, nullptr);
    // Петров, who was in the archive from the start, and Борисов, just moved there.
    ASSERT_EQ(listedLk(w).size(), 2);
    EXPECT_FALSE(w->BitBtnDanIns->isEnabled());
    ASSERT_TRUE(w->goToRow(listedLk(w).indexOf(104)));
    // The notes add up over dialogs, so the earlier two are dropped before the next check.
    offered.clear();
    answerWith("BitBtn1");
    w->BitBtnDanDel->click();
    EXPECT_EQ(offered, QStringList({"Отказаться", "В общий список", "Удалить"}));
    EXPECT_EQ(listedLk(w), QList<int>({103}));
    EXPECT_EQ(w->windowTitle(), " Архив уволенных 1 чел.");
    DbfTable archive;
    ASSERT_TRUE(archive.open(data(), "DELET_D.DBF"));
    ASSERT_EQ(archive.recordCount(), 1);
    archive.first();
    EXPECT_EQ(archive.text("FIO"), "Борисов Борис");
    EXPECT_EQ(archive.integer("NM"), 2);
    // The installed function refers to this fixture, which is gone after the test.
    SystemWindow::setDialogAnswerer({});
}

TEST_F(DannFormChangeTest, AddMakesTheRowAndOpensItsCardAndALockedCounterAddsNothing)
{
    EXPECT_TRUE(DbfTable::create(data(), "KOD_IND.DBF", {FieldDef("KOD", 'I')}));
    {
        DbfTable k;
        ASSERT_TRUE(k.open(data(), "KOD_IND.DBF"));
        // The counter holds the last number given out, so the next employee gets 11.
        ASSERT_TRUE(k.append() && k.setValue(0, 10) && k.post());
    }
    // Further tables that adding writes to; at the end the test finds one row in VOEN.DBF.
    for (const char *t : {"OBRS.DBF", "SPOLS.DBF", "VOEN.DBF"})
        ASSERT_TRUE(DbfTable::create(data(), t, {FieldDef("KOD", 'N', 6)}));
    QStringList seen;
    WindowRegistry::registerWindow("TFormKart", [&](QWidget *) -> QWidget * {
        DbfTable copy;
        EXPECT_TRUE(copy.open(QString(), "DANN.DBF"));
        copy.first();
        seen << copy.text("KOD") << copy.text("METKA") << copy.date("GR").toString("dd.MM.yyyy");
        return nullptr;
    });
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    const int before = listedLk(w).size();
    {
        DbfTable holder;
        // With the counter held no number can be drawn, and the command must stop before anything
        // is written: no row in the list and no card. The block ends before the second click,
        // which frees the counter.
        ASSERT_TRUE(holder.open(data(), "KOD_IND.DBF", OpenMode::Exclusive));
        w->BitBtnDanIns->click();
    }
    EXPECT_EQ(messages.value(messages.size() - 1), " База блокирована ");
    EXPECT_EQ(listedLk(w).size(), before);
    EXPECT_TRUE(seen.isEmpty());

    w->BitBtnDanIns->click();
    // Stays set because the factory opened no card, and clearing it is the card's part.
    EXPECT_EQ(AddRequest, 1);
    EXPECT_EQ(CurrentKod, 11);
    EXPECT_EQ(seen, QStringList({"11", "R", "01.11.2026"}));
    EXPECT_EQ(listedLk(w).size(), before + 1);
    DbfTable voen;
    ASSERT_TRUE(voen.open(data(), "VOEN.DBF"));
    EXPECT_EQ(voen.recordCount(), 1);
}

} // namespace

namespace {

TEST_F(DannFormTest, EveryTitleAndShownValueCanBeRead)
{
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(CutGridTexts(w->DBGridDann), QStringList());
    // Numbers stand to the right.
    const int lk = 2;
    ASSERT_EQ(w->DBGridDann->model()->headerData(lk, Qt::Horizontal).toString(), "Таб №");
    EXPECT_TRUE(w->DBGridDann->model()->index(0, lk).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    // The window stands inside the client area.
    QWidget *frame = w->subWindow() ? static_cast<QWidget *>(w->subWindow()) : w;
    EXPECT_TRUE(QRect(0, 0, MainClientWidth, MainClientHeight).contains(frame->geometry()))
        << MainClientWidth << "x" << MainClientHeight;
}

// The first employee's card saved under this name while the list stood
// empty: his row comes, every text of the grid whole.
void saveFirstCard(SqlDatabase &db, TDannForm *w, const QString &fio)
{
    // METKA is set back to "R" because the callers have put all employees into the archive; this
    // one alone returns to the list.
    ASSERT_TRUE(db.execute("UPDATE \"DANN.DBF\" SET METKA = 'R', FIO = :f WHERE KOD = 1", {{"f", fio}}));
    CardSheet1Saved = 1;
    Tzelt_o::activateChild(w);
    ASSERT_EQ(w->query()->recordCount(), 1);
    EXPECT_EQ(CutGridTexts(w->DBGridDann), QStringList());
}

TEST_F(DannFormTest, RowsComingToAListThatOpenedEmptyCanBeRead)
{
    // A fresh installation: the list opens with no one in it.
    SqlDatabase db(DataPath);
    ASSERT_TRUE(db.execute("UPDATE \"DANN.DBF\" SET METKA = 'A'"));
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->query()->recordCount(), 0);
    // The first card is saved.
    ASSERT_NO_FATAL_FAILURE(saveFirstCard(db, w, QStringLiteral("КОНСТАНТИНОПОЛЬСКИЙ К.К.")));
}

// Names that come after the list was measured are not cut: a card saved
// with a longer name, and a long name further down scrolled into view.
TEST_F(DannFormTest, NamesThatComeLaterCanBeRead)
{
    const QString longName = QStringLiteral("КУЗНЕЦОВА-ПЕТРОПАВЛОВСКАЯ А.Б.");
    struct Case {
        const char *what;
        bool scrolled;
    } cases[] = {{"a card saved", false}, {"scrolled into view", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture prepares its folders once per test, so the second case needs a fresh start.
        // The database is opened after this, since it must belong to the new folder.
        if (&c != &cases[0])
            startOver();
        SqlDatabase db(DataPath);
        if (c.scrolled) {
            for (int k = 10; k < 90; ++k)
                ASSERT_TRUE(db.execute("INSERT INTO \"DANN.DBF\" (KOD, LK, FIO, METKA) VALUES (:k, :l, :f, 'R')",
                                       {{"k", k}, {"l", 100 + k}, {"f", k == 89 ? longName : QStringLiteral("Ли А.")}}));
            // By LK the long name, with 189, is the last of 83 rows and out of sight at opening.
            // By name "КУЗНЕЦОВА" would come before the many "Ли" and be measured at once.
            ListSortField = "LK";
        }
        TDannForm *w = open("ka");
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(CutGridTexts(w->DBGridDann), QStringList());
        const int fio = w->DataSourceDann->columnOfField("FIO");
        const int before = w->DBGridDann->columnWidth(fio);
        if (c.scrolled) {
            // Jumps to the last cell, which brings the long name into view without a re-query.
            QTest::keyClick(w->DBGridDann, Qt::Key_End, Qt::ControlModifier);
        } else {
            // The card of the second employee saved with a longer name.
            ASSERT_TRUE(db.execute("UPDATE \"DANN.DBF\" SET FIO = :f WHERE KOD = 2", {{"f", longName}}));
            CardSheet1Saved = 1;
            Tzelt_o::activateChild(w);
        }
        QCoreApplication::processEvents();
        EXPECT_GT(w->DBGridDann->columnWidth(fio), before);
        EXPECT_EQ(CutGridTexts(w->DBGridDann), QStringList());
        if (c.scrolled)
            w->window()->grab().save(QDir::tempPath() + "/dannform_scrolled.png");
        // Reset so that the sort order chosen for this case doesn't reach a later one.
        ListSortField.clear();
    }
}

// Every file of a folder and below it, by its path inside the folder.
QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    // The map keeps its paths sorted, so the key lists of two calls can be compared directly. A
    // file that can't be opened is left out and would show as a missing key.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path), f.readAll());
    }
    return files;
}

TEST_F(DannFormTest, ClosingAListThatOpenedEmptyLeavesTheDictionaryAlone)
{
    SqlDatabase db(DataPath);
    ASSERT_TRUE(db.execute("UPDATE \"DANN.DBF\" SET METKA = 'A'"));
    const QByteArray before = folderBytes(data()).value("DANN_SK.DBF");
    ASSERT_FALSE(before.isEmpty());
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->query()->recordCount(), 0);
    // Maximizing changes the room for the columns, yet it must not count as a change made by the
    // user.
    w->subWindow()->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->presentColumns(), w->layoutSnapshot());
    // The first employee is saved: his row comes and the columns widen to
    // it, by the list's own doing.
    ASSERT_NO_FATAL_FAILURE(saveFirstCard(db, w, QStringLiteral("КОНСТАНТИНОПОЛЬСКИЙ КОНСТАНТИН КОНСТАНТИНОВИЧ")));
    // Leaves the list from the keyboard this time, not through closeList.
    QTest::keyClick(w->DBGridDann, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(folderBytes(data()).value("DANN_SK.DBF"), before) << "no column moved: nothing written";
    EXPECT_FALSE(QFile::exists(tmp.file("DANN_K.DBF")));
}

// A workstation without a number only looks: the list's row changes, a
// card opened and closed, even a moved column, leave every file of the data
// folder as it was.
TEST_F(DannFormTest, ViewOnlyWorkstationLeavesTheDataFolderAsItWas)
{
    // The destructor puts the number back even when an ASSERT returns from the middle of the test.
    struct Station
    {
        QString old = StationNumber;
        ~Station() { StationNumber = old; }
    } station;
    StationNumber.clear();
    // The real card is used here, not a factory, because it must show that it writes nothing
    // either.
    TFormKart::Register();
    const auto before = folderBytes(data());
    ASSERT_TRUE(before.contains("NAZN.DBF"));
    TDannForm *w = open("ka");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->query()->recordCount(), 3);
    w->DBGridDann->setFocus();
    // Each row change would make a missing appointment row on a numbered workstation, so the keys
    // pass over several rows.
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home})
        QTest::keyClick(w->DBGridDann, k);
    QTest::mouseClick(w->DBGridDann->viewport(), Qt::LeftButton, {},
                      w->DBGridDann->visualRect(w->DBGridDann->model()->index(2, 0)).center());
    EXPECT_EQ(w->currentRow(), 2);
    EXPECT_EQ(CurrentKod, 1);
    QTest::keyClick(w->DBGridDann, Qt::Key_Return);
    TFormKart *card = TFormKart::current();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->viewOnly());
    EXPECT_EQ(card->DBEditLk->text(), "101");
    // Typing into a field of the card must leave no trace in the files.
    QTest::keyClicks(card->DBEditMr, "X");
    card->subWindow()->close();
    QCoreApplication::processEvents();
    // Deferred deletion isn't carried out by processEvents alone at this level. Sending it makes
    // sure the card is really gone, with anything its end might write, before the files are
    // compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With a station number this move would rewrite the dictionary when the list closes.
    w->DBGridDann->horizontalHeader()->moveSection(0, 2);
    closeList(w);
    const auto after = folderBytes(data());
    // Equal keys mean no file was added or removed; the loop then names the file whose content
    // changed.
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    // Иванов was the current row and his card was opened, yet no appointment row was made for him.
    EXPECT_EQ(appointmentRows(1), 0);
}

} // namespace

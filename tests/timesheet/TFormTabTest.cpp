/*
 * Drives the month timesheet window, TFormTab, over DBF tables and checks both what the grid shows
 * and what the table T0305.DBF holds afterwards. The fixture computes March 2005 for a small
 * staff, copies the table to the data folder and opens the window on it. Tests then click, type or
 * set a global request flag and call activateWindowHandler(), which carries the flag out and
 * clears it. Dialogs are answered by a hook, and child windows come from WindowRegistry, often as
 * stubs that only record what they were handed. Request flags, work mode and hooks are globals
 * shared between tests, so they have to be put back after use.
 */
#include "output/PrintDefaults.h"
#include "TimesheetFixture.h"

#include "support/GridReadability.h"
#include "support/GridTyping.h"
#include "support/PrintToPdf.h"
#include "support/TypeKeys.h"
#include "support/WindowFaultSweep.h"
#include "shell/WindowPlaces.h"
#include "platform/office/XlsxReader.h"

#include "output/PrintJob.h"
#include "platform/os/NumberText.h"
#include "platform/os/TextCodec.h"
#include "output/TFormPrnast.h"
#include "platform/db/sql/SqlQuery.h"
#include "shell/CardDictionary.h"
#include "shell/SetupFile.h"
#include "shell/TFormDelete.h"
#include "shell/TFormVopr.h"
#include "shell/TextProcedures.h"
#include "shell/WindowRegistry.h"
#include "timesheet/TFormTab.h"
#include "personnel/TFormKart.h"
#include "personnel/TFormPoOtd.h"
#include <QPointer>
#include <QMdiSubWindow>
#include "timesheet/TimesheetComputation.h"

#include <QAction>
#include <QProcess>
#include <QPrinter>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Prepares a table of five rows in file order: Иванов, Сидоров and Антонов in the computed part,
// then the totals row with KOD 99999, then Петров appended by hand. Several tests rely on the
// totals row standing in the middle and on Петров being last.
class TFormTabTest : public TimesheetFolders
{
protected:
    // Also called in the middle of a test by the failing-disk sweep, straight after TearDown(), so
    // it has to build the whole state again from nothing.
    void SetUp() override
    {
        TimesheetFolders::SetUp();
        // The print settings and the Excel export, as the program registers them.
        RegisterPrintOutput();
        // A fixed clock makes dated output predictable: the deletion log is expected to start its
        // entry with 20.03.
        Seams::setClock([] { return QDateTime(QDate(2005, 3, 20), QTime(10, 0)); });
        // Each person covers a case: Иванов is a plain member of department 01, Петров left before
        // March, Сидоров sits in department 02, and Антонов left on 1 March, which still counts as
        // employed in the month.
        employees({{1, "Иванов", "R", QDate(), QDate()},
                   {2, "Петров", "Y", QDate(), D(15, 2)},     // dismissed before the month
                   {3, "Сидоров", "R", QDate(), QDate(), "02"},
                   {4, "Антонов", "Y", QDate(), D(1)}});      // dismissed on its first day
        TimesheetRunOptions o;
        o.dataFolder = data;
        o.workFolder = work;
        o.periodStart = PeriodStart;
        o.department = QStringLiteral("all");
        o.runScripts = false;
        ASSERT_TRUE(TimesheetComputation(o).run().ok);
        // The computation leaves its table in the work folder, while the window and the checks use
        // the one in the data folder.
        ASSERT_TRUE(TimesheetComputation::copyToDataFolder(work, data, S("T0305.DBF")));
        // Dismissed before the month: not computed, but still listed from
        // an older computation.
        DbfTable t;
        // Opened directly as a table, not through the window, so the row exists before the window
        // first adds up its totals. LK 12 follows the KOD + 10 pattern of the computed rows.
        ASSERT_TRUE(t.open(data, S("T0305.DBF")));
        ASSERT_TRUE(t.append());
        EXPECT_TRUE(t.setValue(S("KOD"), 2)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(S("LK"), 12)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(S("FIO"), S("Петров"))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(S("B_KOD"), S("01"))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(S("BB_K"), S("1"))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(S("D01"), S("8"))) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(S("R001"), S("1"))) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
        // An empty setup file means no setting is stored yet, which the tests of the default short
        // view depend on.
        ASSERT_TRUE(WriteTextFile(S("setup.sdc"), QString()));
        WorkMode = S("tav");
        MainClientWidth = 900;
        MainClientHeight = 500;
    }
    void TearDown() override
    {
        // The window goes first, while the hooks, globals and folders it may use are still in
        // place; the base class removes its part last.
        window.reset();
        SystemWindow::setDialogAnswerer({});
        Seams::setClock({});
        WorkMode.clear();
        ChosenDepartmentCodes.clear();
        ChosenDepartmentNames.clear();
        TimesheetFolders::TearDown();
    }
    // Opens the window as the program would and returns a pointer that the fixture keeps owning. A
    // second call builds the new window before the assignment destroys the old one, so earlier
    // pointers are dead afterwards.
    TFormTab *open()
    {
        window = std::make_unique<TFormTab>();
        window->show();
        // Called by hand so that the activation work, including any request flag set beforehand,
        // runs at a known moment and does not wait for a window system event.
        window->activateWindowHandler();
        return window.get();
    }
    // Reads the names from the table file, not from the view, so rows filtered out of the window
    // are counted too.
    QStringList fios()
    {
        QStringList out;
        for (const auto &r : rows(data, S("T0305.DBF")))
            out << r.value(S("FIO"));
        return out;
    }
    // Makes the cell of a person and a field current, taking the first row whose trimmed name
    // matches. View row r is used as grid row r, and the field has to be a shown column, because
    // columnOfField() is negative for one that is not.
    void goTo(const QString &fio, const QString &field)
    {
        SqlQuery *q = window->view();
        for (int r = 0; r < q->recordCount(); ++r) {
            QVariantList v;
            q->rowValues(r, &v);
            if (v[q->fieldIndex(S("FIO"))].toString().trimmed() == fio) {
                const QModelIndex i = window->DBGridTab->model()->index(r, window->columnOfField(field));
                window->DBGridTab->setCurrentIndex(i);
                return;
            }
        }
        // FAIL() returns from this helper only; the calling test goes on with the cursor where it
        // was.
        FAIL() << fio.toStdString();
    }
    // Typed text, Cyrillic included, as key events.
    static void type(QWidget *target, const QString &text)
    {
        TypeKeys::send(target, text, TypeKeys::noCode, TypeKeys::Release::No);
    }
    std::unique_ptr<TFormTab> window;
};

TEST_F(TFormTabTest, OpensWithTotalsCaptionAndShortView)
{
    TFormTab *w = open();
    // Four employees and the totals row; the caption below counts only the 4 people.
    EXPECT_EQ(w->view()->recordCount(), 5);
    EXPECT_TRUE(w->windowTitle().startsWith(S(" ТАБЕЛЬ за МАРТ 2005 - 4 чел. /"))) << w->windowTitle().toStdString();
    // Only one totals row; it holds the sums of the working-days column.
    const auto totals = rowOf(data, S("T0305.DBF"), 99999);
    int sum = 0;
    for (qint64 k : {1, 2, 3, 4})
        sum += rowOf(data, S("T0305.DBF"), k).value(S("R001")).toInt();
    EXPECT_EQ(totals.value(S("R001")), QString::number(sum));
    EXPECT_EQ(fios().count(S("итого:")), 1);
    // The key columns up to NOM are hidden; never stored "6T&": short view.
    EXPECT_TRUE(w->DBGridTab->isColumnHidden(w->columnOfField(S("KOD"))));
    EXPECT_TRUE(w->DBGridTab->isColumnHidden(w->columnOfField(S("NOM"))));
    EXPECT_FALSE(w->DBGridTab->isColumnHidden(w->columnOfField(S("LK"))));
    // "Укороченный" starts clear over the short view: the first click sets
    // it, stores "1" and keeps the short view; the next shows the days.
    EXPECT_FALSE(w->CheckBox1->isChecked());
    EXPECT_LT(w->columnOfField(S("D01")), 0);
    QTest::mouseClick(w->CheckBox1, Qt::LeftButton);
    EXPECT_EQ(ReadSetupValue(S("6T&")), S("1"));
    EXPECT_TRUE(w->CheckBox1->isChecked());
    EXPECT_LT(w->columnOfField(S("D01")), 0);
    QTest::mouseClick(w->CheckBox1, Qt::LeftButton);
    EXPECT_EQ(ReadSetupValue(S("6T&")), S("0"));
    EXPECT_FALSE(w->CheckBox1->isChecked());
    // March has 31 days, so the full view ends at D31 and has no D32.
    EXPECT_GE(w->columnOfField(S("D31")), 0);
    EXPECT_LT(w->columnOfField(S("D32")), 0);
    QTest::mouseClick(w->CheckBox1, Qt::LeftButton);
    EXPECT_EQ(ReadSetupValue(S("6T&")), S("1"));
    EXPECT_LT(w->columnOfField(S("D01")), 0);
    QTest::mouseClick(w->CheckBox1, Qt::LeftButton);
    EXPECT_EQ(ReadSetupValue(S("6T&")), S("0"));
    w->resize(900, 300);
    w->grab().save(QStringLiteral(VELNOR_TEST_BINARY) + QStringLiteral("_tformtab.png"));
}

// The totals pass walks every row without following it in the caption: the
// caption and the current code are the row the pass leaves current.
TEST_F(TFormTabTest, TotalsPassLeavesTheCaptionOnTheCurrentRow)
{
    TFormTab *w = open();
    SqlQuery *q = w->view();
    QStringList titles;
    // Connected after open(), so the list holds only the caption changes caused by the Col_Cou()
    // call below.
    QObject::connect(w, &QWidget::windowTitleChanged, w, [&](const QString &t) { titles << t; });
    w->Col_Cou();
    ASSERT_FALSE(q->eof());
    const QString lk = q->text(S("LK")), fio = q->text(S("FIO")).trimmed();
    // The pass has to end on the first row, and the caption and TimesheetCurrentKod are then
    // compared with that same row.
    EXPECT_EQ(q->currentRow(), 0);
    EXPECT_TRUE(w->windowTitle().endsWith(S("  Т№ ") + lk + S("   ") + fio)) << w->windowTitle().toStdString();
    EXPECT_EQ(TimesheetCurrentKod, q->integer(S("KOD")));
    // one caption for the row the pass ends on, none for the rows between
    EXPECT_LE(titles.size(), 2);
    // the sums are those of the rows
    const auto totals = rowOf(data, S("T0305.DBF"), 99999);
    int sum = 0;
    for (qint64 k : {1, 2, 3, 4})
        sum += rowOf(data, S("T0305.DBF"), k).value(S("R001")).toInt();
    EXPECT_EQ(totals.value(S("R001")), QString::number(sum));
}

// The totals add up every row's value as its number: texts with blanks
// around them, fractions, repeats, an empty cell, a text that is no number
// (counted as 0), a value longer than seven characters.
TEST_F(TFormTabTest, TotalsAddEveryRowsValueAsItsNumber)
{
    // Ten texts that are easy to add up wrongly. Blanks, repeats and fractions have to count by
    // value, so "7" and " 7" together give 14, while the empty text and "x" give 0.
    const QStringList values = {S("7"), S(" 7"), S("7.5"), QString(), S("x"), S("10"), S("7"), S("12345.25"),
                                S("-2"), S("7.5")};
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data, S("T0305.DBF")));
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(t.append());
            // Codes 100 to 139 and numbers 200 to 239 stay clear of the fixture's employees and of
            // the 99999 that marks the totals row.
            ASSERT_TRUE(t.setValue(S("KOD"), 100 + i));
            ASSERT_TRUE(t.setValue(S("LK"), 200 + i));
            ASSERT_TRUE(t.setValue(S("FIO"), S("Строка %1").arg(i)));
            // Cut to six characters for this column, so "12345.25" goes in as "12345."; H021 takes
            // the uncut text.
            ASSERT_TRUE(t.setValue(S("R001"), values[i % values.size()].left(6)));
            // Stepping by 3 through ten values still reaches each of them, four times in 40 rows,
            // but in another order than R001. Row 9, for example, takes index 27 % 10 = 7, the
            // long value, so the two columns cannot be mixed up unnoticed.
            ASSERT_TRUE(t.setValue(S("H021"), values[(i * 3) % values.size()]));
            ASSERT_TRUE(t.post());
        }
    }
    double r001 = 0, h021 = 0;
    // The expected sums come from the rows as the table stored them, read before the window opens.
    // The totals row is skipped, otherwise its old sum would be added to itself.
    for (const auto &row : rows(data, S("T0305.DBF"))) {
        if (row.value(S("KOD")) == u"99999")
            continue;
        r001 += NumberText::parse(row.value(S("R001"))).value_or(0);
        h021 += NumberText::parse(row.value(S("H021"))).value_or(0);
    }
    open();
    const auto totals = rowOf(data, S("T0305.DBF"), 99999);
    EXPECT_EQ(totals.value(S("R001")), NumberText::format(r001));
    EXPECT_EQ(totals.value(S("H021")), NumberText::format(h021));
    EXPECT_EQ(fios().count(S("итого:")), 1);
}

TEST_F(TFormTabTest, DepartmentViewAndASecondTotalsRowIsDropped)
{
    {
        // A second totals row directly behind the first.
        DbfTable t;
        ASSERT_TRUE(t.open(data, S("T0305.DBF")));
        // The last row is Петров, so he is turned into the surplus totals row. That leaves three
        // employees and two totals rows, and 4 rows once the surplus one is dropped.
        t.last();
        ASSERT_TRUE(t.edit());
        EXPECT_TRUE(t.setValue(S("KOD"), 99999)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(S("LK"), 99999)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue(S("FIO"), QString())) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }
    WorkMode = S("tao");
    // Department code and group joined: "01" from B_KOD and "1" from BB_K. The blanks behind the
    // name below have to be gone from the caption.
    ChosenDepartmentCodes = S("011");
    ChosenDepartmentNames = S("Бухгалтерия   ");
    TFormTab *w = open();
    EXPECT_EQ(w->view()->recordCount(), 3); // two of "01" and the totals row
    EXPECT_TRUE(w->windowTitle().startsWith(S(" ТАБЕЛЬ за МАРТ 2005   ОТДЕЛ - Бухгалтерия - 2 чел. /")))
        << w->windowTitle().toStdString();
    EXPECT_EQ(fios().count(S("итого:")), 1);
    // Sort by name keeps the totals row in the view.
    goTo(S("Иванов"), S("FIO"));
    // A request flag, as set by another part of the program; the window sorts on activation and
    // clears it. Антонов then moves to row 0 and the count stays 3.
    IndexRequest = 1;
    w->activateWindowHandler();
    EXPECT_EQ(IndexRequest, 0);
    QVariantList v;
    w->view()->rowValues(0, &v);
    EXPECT_EQ(v[w->view()->fieldIndex(S("FIO"))].toString().trimmed(), S("Антонов"));
    EXPECT_EQ(w->view()->recordCount(), 3);
    // The department filter narrows the view only: Сидоров is still in the file beside the two
    // employees of "01" and the totals row.
    EXPECT_EQ(rows(data, S("T0305.DBF")).size(), 4);
}

// " ... по отделам" of the timesheets: the department chosen in the real
// chooser, with its group or, from an older base, without one, lists its
// employees and the totals row, which carries the department's codes.
TEST_F(TFormTabTest, EveryDepartmentChosenListsItsEmployees)
{
    // One department with a group and one without, which is the case where the group part of the
    // chosen code is empty.
    table(S("POD.DBF"), {FieldDef(S("POD"), 'C', 40), FieldDef(S("B_KOD"), 'C', 2), FieldDef(S("BB_K"), 'C', 2),
                         FieldDef(S("COLOR"), 'C', 1)},
          {{S("Бухгалтерия"), S("01"), S("1"), QString()}, {S("Цех"), S("02"), QString(), QString()}});
    {
        // The workshop's employee, as an older base left him: no group.
        DbfTable t;
        ASSERT_TRUE(t.open(data, S("T0305.DBF")));
        for (t.first(); !t.eof(); t.next())
            if (t.integer(S("KOD")) == 3)
                ASSERT_TRUE(t.edit() && t.setValue(S("BB_K"), QString()) && t.post());
    }
    // The chooser is created by its registered name below, and it opens the timesheet itself, so
    // this test does not go through open() or the fixture's window pointer.
    TFormPoOtd::Register();
    TFormTab::Register();
    struct Case {
        const char *department;
        const char *code;
        const char *totalsGroup;
    } cases[] = {
        {"Бухгалтерия", "01", "1"},
        {"Цех", "02", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.department);
        // The department's rows of the month table, and the totals row.
        QStringList expected;
        // The expectation is taken from the table itself: rows matching both codes, plus the
        // totals row by its LK. For "01" that is Иванов, Антонов, Петров and the totals row; for
        // "02" it is Сидоров and the totals row.
        for (const auto &r : rows(data, S("T0305.DBF")))
            if (r.value(S("LK")) == S("99999")
                || (r.value(S("B_KOD")) == S(c.code) && r.value(S("BB_K")).trimmed() == S(c.totalsGroup)))
                expected << r.value(S("FIO")).trimmed();
        expected.sort();
        ASSERT_GE(expected.size(), 2);
        WorkMode = S("tao");
        ChooserMode = 0;
        // Guarded pointers, because the chooser and the timesheet may be deleted by the program's
        // own handling while the test still refers to them.
        QPointer<TFormPoOtd> chooser = qobject_cast<TFormPoOtd *>(WindowRegistry::create(S("TFormPoOtd"), nullptr));
        ASSERT_TRUE(chooser);
        chooser->show();
        QAbstractItemModel *m = chooser->DBGrid1->model();
        int row = -1;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString().trimmed() == S(c.department))
                row = r;
        ASSERT_GE(row, 0);
        const QPoint at = chooser->DBGrid1->visualRect(m->index(row, 0)).center();
        QTest::mouseClick(chooser->DBGrid1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(chooser->DBGrid1->viewport(), Qt::LeftButton, {}, at);
        QPointer<TFormTab> tab;
        // The timesheet opened by the double click is not handed back, so it is looked up among
        // the visible top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<TFormTab *>(w); t && t->isVisible())
                tab = t;
        ASSERT_TRUE(tab);
        tab->activateWindowHandler();
        QStringList listed;
        SqlQuery *q = tab->view();
        QVariantList v;
        for (int r = 0; r < q->recordCount(); ++r)
            if (q->rowValues(r, &v))
                listed << v[q->fieldIndex(S("FIO"))].toString().trimmed();
        listed.sort();
        EXPECT_EQ(listed, expected);
        // One less than the listed rows, because the totals row is no person: 4 rows give "3 чел."
        // and 2 rows give "1 чел.".
        EXPECT_TRUE(tab->windowTitle().contains(S("ОТДЕЛ - ") + S(c.department) + S(" - ")
                                                + QString::number(expected.size() - 1) + S(" чел.")))
            << tab->windowTitle().toStdString();
        const auto totals = rowOf(data, S("T0305.DBF"), 99999);
        EXPECT_EQ(totals.value(S("BB_K")), S(c.totalsGroup));
        EXPECT_FALSE(totals.value(S("BB_K")).contains(u'/'));
        tab->close();
        chooser->close();
        // Deferred deletions are not carried out without an event loop, so they are forced here;
        // the next pass then starts without the windows of this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    WindowRegistry::unregisterWindow(S("TFormPoOtd"));
    WindowRegistry::unregisterWindow(S("TFormTab"));
    ChooserMode = 0;
}

TEST_F(TFormTabTest, IncrementalSearchAndFindNext)
{
    TFormTab *w = open();
    goTo(S("Иванов"), S("FIO"));
    // Letters typed into the name column build up a search text, shown in upper case in Label2,
    // and the cursor moves to the match.
    type(w->DBGridTab, S("си"));
    EXPECT_EQ(w->view()->text(S("FIO")).trimmed(), S("Сидоров"));
    EXPECT_EQ(w->Label2->text(), S("     СИ"));
    EXPECT_EQ(TimesheetCurrentKod, 3);
    // A name above the cursor is not found; the text is cleared.
    type(w->DBGridTab, S("х"));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), S("Строка \"СИХ\" не найдена "));
    EXPECT_EQ(w->searchText(), QString());
    EXPECT_EQ(w->view()->text(S("FIO")).trimmed(), S("Сидоров"));
    // Иванов stands above the cursor, so he is not found. The "И" alone must have matched
    // something from the cursor down: a miss clears the text, and the message would then name only
    // "В".
    type(w->DBGridTab, S("ив"));
    EXPECT_EQ(messages.last(), S("Строка \"ИВ\" не найдена "));
    // "1" searches the personnel number: LK is KOD + 10.
    goTo(S("Иванов"), S("LK"));
    // The search includes the current row, so number 11 matches at once and the cursor stays. Find
    // next has to start below it and reaches 13, since Петров with 12 is last in the file.
    type(w->DBGridTab, S("1"));
    EXPECT_EQ(w->view()->integer(S("LK")), 11);
    FindNextRequest = 1;
    w->activateWindowHandler();
    EXPECT_EQ(TimesheetCurrentKod, 3); // LK 13
    EXPECT_EQ(FindNextRequest, 0);
    // 50 characters are the limit.
    goTo(S("Иванов"), S("FIO"));
    messages.clear();
    type(w->DBGridTab, QString(51, u'И'));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(S(" не найдена ")));
}

TEST_F(TFormTabTest, DeleteOnlyDismissedBeforeTheMonth)
{
    // Earlier log content without a line end, to show that the deletion adds to the file and puts
    // its own line break in front of the entry.
    ASSERT_TRUE(WriteTextFile(S("Delet.sdc"), S("старое")));
    int confirmations = 0;
    // Counts the confirmation windows and agrees to each, so a refusal has to show as a message
    // with the count still 0, not as a declined dialog.
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        if (auto *del = qobject_cast<TFormDelete *>(d)) {
            ++confirmations;
            QTest::mouseClick(del->BitBtnDel, Qt::LeftButton);
        }
    });
    TFormTab *w = open();
    // Left on 1 March, inside the month, so for this timesheet he counts as not dismissed. The
    // limit is a date before the first day of the month.
    goTo(S("Антонов"), S("FIO"));
    w->BitBtnTabDelClick();
    EXPECT_EQ(messages.last(), S(" Антонов не уволен "));
    goTo(S("Иванов"), S("FIO"));
    w->BitBtnTabDelClick();
    EXPECT_EQ(messages.last(), S(" Иванов не уволен "));
    // The totals row cannot be deleted: no confirmation window comes up for it.
    goTo(S("итого:"), S("FIO"));
    w->BitBtnTabDelClick();
    EXPECT_EQ(confirmations, 0);
    goTo(S("Петров"), S("FIO"));
    // Deletion through the flag takes the same path as the button and asks once; the flag has to
    // be cleared, or the next activation would ask again.
    ConfirmFlag = 1; // the relayed delete
    w->activateWindowHandler();
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(ConfirmFlag, 0);
    EXPECT_FALSE(fios().contains(S("Петров")));
    QFile raw(S("Delet.sdc"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QString log = decodeFileText(raw.readAll());
    EXPECT_TRUE(log.startsWith(S("старое\r\n    ====    20.03-T0305-KOD-2;"))) << log.toStdString();
    EXPECT_TRUE(log.contains(S("FIO-Петров;")));
    // Петров's row did hold hours in D01, set by the fixture, and the entry still leaves the day
    // columns out.
    EXPECT_FALSE(log.contains(S("D01-")));
    EXPECT_FALSE(log.endsWith(u'\n'));
}

TEST_F(TFormTabTest, InPlaceCorrectionClearColumnAndRecalculation)
{
    TFormTab *w = open();
    goTo(S("Иванов"), S("R002"));
    const QModelIndex cell = w->DBGridTab->currentIndex();
    type(w->DBGridTab, S("3"));
    // The editor exists only after the first key has opened it, so it is fetched here. Later keys
    // go to the editor, not to the grid.
    QWidget *editor = w->DBGridTab->indexWidget(cell);
    ASSERT_NE(editor, nullptr);
    type(editor, S(",5"));
    // A typed comma becomes a decimal point, so "3" and ",5" end as 3.5.
    EXPECT_EQ(qobject_cast<QLineEdit *>(editor)->text(), S("3.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits queued
    EXPECT_EQ(w->DBGridTab->model()->data(cell).toString().trimmed(), S("3.5")) << messages.join(u'|').toStdString();
    EXPECT_EQ(rowOf(data, S("T0305.DBF"), 1).value(S("R002")), S("3.5"));
    // Typing in a name column searches instead of editing.
    goTo(S("Иванов"), S("LK"));
    type(w->DBGridTab, S("9"));
    EXPECT_EQ(rowOf(data, S("T0305.DBF"), 1).value(S("LK")), S("11"));
    // The one-row recalculation first asks, in the question window, that
    // the row's corrections are replaced: refused, nothing changes; agreed,
    // the computed value comes back and sums.
    QStringList questions;
    // Chooses the button the hook presses: 2 refuses through BitBtn2, 1 agrees through BitBtn1.
    // The hook captures it by reference, so changing it later changes the next answer.
    int answer = 2;
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        if (auto *v = qobject_cast<TFormVopr *>(d)) {
            questions << v->Label1->text() + u'|' + v->Label2->text() + u'|' + v->Label3->text();
            QTest::mouseClick(answer == 1 ? v->BitBtn1 : v->BitBtn2, Qt::LeftButton);
        }
    });
    goTo(S("Иванов"), S("R002"));
    // The whole file is kept for comparison, so a refusal is shown to write nothing at all, not
    // merely to leave this one cell as it was.
    const QByteArray corrected = tmp.read("data/T0305.DBF");
    QTest::mouseClick(w->ToolButton4, Qt::LeftButton);
    EXPECT_EQ(questions, QStringList({S("Табель T0305: Иванов|Ручные изменения строки будут потеряны| Продолжить новый расчет? ")}));
    EXPECT_EQ(rowOf(data, S("T0305.DBF"), 1).value(S("R002")), S("3.5"));
    EXPECT_EQ(tmp.read("data/T0305.DBF"), corrected);
    answer = 1;
    QTest::mouseClick(w->ToolButton4, Qt::LeftButton);
    EXPECT_EQ(questions.size(), 2);
    // The computation gives Иванов nothing in R002, so agreeing replaces the typed 3.5 with an
    // empty cell.
    EXPECT_EQ(rowOf(data, S("T0305.DBF"), 1).value(S("R002")), QString());
    EXPECT_EQ(TimesheetCurrentKod, 1);
    // "Очистить" empties a total column, not a data column.
    goTo(S("Иванов"), S("FIO"));
    QTest::mouseClick(w->ToolButton11, Qt::LeftButton);
    EXPECT_EQ(rowOf(data, S("T0305.DBF"), 1).value(S("FIO")), S("Иванов"));
    // Clearing works on the current column, and in a total column it empties the whole column, the
    // totals row included.
    goTo(S("Иванов"), S("R001"));
    QTest::mouseClick(w->ToolButton11, Qt::LeftButton);
    for (const auto &r : rows(data, S("T0305.DBF")))
        EXPECT_EQ(r.value(S("R001")), QString()) << r.value(S("FIO")).toStdString();
    Q_UNUSED(cell)
}

TEST_F(TFormTabTest, PrintBuildsTheCopyAndTheColumnModel)
{
    ASSERT_TRUE(WriteSetupValue(S("!T2"), S("Подписи")));
    OrganisationTitle = S("ООО Ромашка");
    int prints = 0;
    QStringList fields;
    // Starts at -1 so that the comparison with the field count fails if the print window never
    // appears; the list would then have 0 entries.
    int count = -1;
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        if (qobject_cast<TFormPrnast *>(d)) {
            // The print globals are copied while the print window is up, which is the state it
            // works from.
            ++prints;
            fields = PrintFieldNames;
            count = PrintColumnCount;
        }
    });
    TFormTab *w = open();
    PrintRequest = 1;
    ExcelRequest = 0;
    w->activateWindowHandler();
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(PrintRequest, 0);
    EXPECT_EQ(PrintTableFile, S("TAB_C.DBF"));
    EXPECT_EQ(PrintTextAfter, S("Подписи"));
    EXPECT_EQ(PrintTextBefore, S("ООО Ромашка    ТАБЕЛЬ за МАРТ 2005 - 4 чел. "));
    // The running number is printed although the grid hides it, and the column has to be hidden
    // again after printing.
    EXPECT_TRUE(fields.contains(S("NOM")));
    EXPECT_TRUE(fields.contains(S("R001")));
    EXPECT_TRUE(fields.contains(S("R002"))); // every shown column, also one with nothing in its totals
    EXPECT_FALSE(fields.contains(S("D01")));  // short view
    EXPECT_FALSE(fields.contains(S("KOD")));
    EXPECT_EQ(count, fields.size());
    EXPECT_TRUE(w->DBGridTab->isColumnHidden(w->columnOfField(S("NOM"))));
    // The copy keeps the file order, so index 3 is the totals row. It gets no running number, and
    // its 99999 in LK is blanked. The count passes over it, which gives Петров at index 4 the
    // number 4.
    const auto copy = rows(work, S("TAB_C.DBF"));
    ASSERT_EQ(copy.size(), 5);
    EXPECT_EQ(copy[0].value(S("NOM")), S("1"));
    EXPECT_EQ(copy[4].value(S("NOM")), S("4")); // behind the totals row
    EXPECT_EQ(copy[3].value(S("NOM")), QString());
    EXPECT_EQ(copy[3].value(S("LK")), QString());
    EXPECT_EQ(copy[3].value(S("FIO")), S("итого:"));
    EXPECT_EQ(copy[0].value(S("D31")).size() <= 4, true);
    OrganisationTitle.clear();
}

TEST_F(TFormTabTest, RowEditorThroughTheRegistryAndRelayFlags)
{
    qint64 handed = 0;
    WindowRegistry::registerWindow(S("TFormTabInd"), [&](QWidget *) -> QWidget * {
        handed = TimesheetCurrentKod;
        return nullptr;
    });
    TFormTab *w = open();
    goTo(S("Сидоров"), S("FIO"));
    // Three requests are pending together, and one activation has to clear them all. FilterRequest
    // belongs to another window and has to survive, so the test resets it itself.
    AddRequest = CopyRequest = 1;
    FilterRequest = 1;
    EditRequest = 1;
    w->activateWindowHandler();
    EXPECT_EQ(handed, 3);
    EXPECT_EQ(AddRequest + CopyRequest + EditRequest, 0);
    EXPECT_EQ(FilterRequest, 1); // not this window's
    FilterRequest = 0;
    handed = 0;
    goTo(S("итого:"), S("FIO"));
    // The totals row has no editor, so a double click on it must not reach the registry; handed
    // was set to 0 to make that visible.
    w->DBGridTabDblClick();
    EXPECT_EQ(handed, 0);
    WindowRegistry::unregisterWindow(S("TFormTabInd"));
}

// The personal card gets a work copy of the employee's card row; an
// archived or unknown employee has no card.
TEST_F(TFormTabTest, PersonalCardWorkCopy)
{
    ASSERT_TRUE(CreateCardDictionary());
    int cards = 0;
    // Counts the openings without showing a card, so that the work copy made beforehand can be
    // checked alone.
    WindowRegistry::registerWindow(S("TFormKart"), [&](QWidget *) -> QWidget * {
        ++cards;
        return nullptr;
    });
    TFormTab *w = open();
    goTo(S("Сидоров"), S("FIO"));
    QTest::mouseClick(w->ToolButton2, Qt::LeftButton);
    EXPECT_EQ(cards, 1);
    EXPECT_EQ(TimesheetRowKod, 3);
    // The card works on a one-row copy in the work folder, picked by the employee's code: for
    // Сидоров that is KOD 3 in department 02.
    const auto copy = rows(work, S("DANN.DBF"));
    ASSERT_EQ(copy.size(), 1);
    EXPECT_EQ(copy[0].value(S("KOD")), S("3"));
    EXPECT_EQ(copy[0].value(S("FIO")), S("Сидоров"));
    EXPECT_EQ(copy[0].value(S("B_KOD")), S("02"));
    goTo(S("итого:"), S("FIO"));
    QTest::mouseClick(w->ToolButton2, Qt::LeftButton);
    EXPECT_EQ(cards, 1);
    EXPECT_EQ(messages.last(), S(" Нет Карточки "));
    WindowRegistry::unregisterWindow(S("TFormKart"));
}

} // namespace

namespace {

// Totals of four digits, day codes and the name column: all readable in the
// short and the full view, in a window filling the client area.
TEST_F(TFormTabTest, EveryTitleAndShownValueCanBeReadInBothViews)
{
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data, S("T0305.DBF")));
        for (t.first(); !t.eof(); t.next())
            if (t.integer(S("KOD")) == 1 && t.edit()) {
                // Written before the window opens, so that the totals are added up from these
                // wider values and the totals row has long numbers to fit as well.
                EXPECT_TRUE(t.setValue(S("H021"), S("4645"))) << t.errorText().toStdString();
                EXPECT_TRUE(t.setValue(S("R001"), S("572"))) << t.errorText().toStdString();
                ASSERT_TRUE(t.post());
            }
    }
    // A stored "0" opens the window in the full view with the day columns; the click on the box
    // further down then switches to the short one.
    ASSERT_TRUE(WriteSetupValue(S("6T&"), S("0")));
    TFormTab *w = open();
    EXPECT_EQ(w->geometry(), FullClientPlace());
    EXPECT_EQ(w->DBGridTab->model()->headerData(w->columnOfField(S("FIO")), Qt::Horizontal).toString(), S("ФИО"));
    ASSERT_GE(w->columnOfField(S("D01")), 0);
    // The helper lists the texts that do not fit their cells or headings, so an empty list means
    // everything can be read.
    EXPECT_EQ(CutGridTexts(w->DBGridTab), QStringList());
    QTest::mouseClick(w->CheckBox1, Qt::LeftButton);
    ASSERT_LT(w->columnOfField(S("D01")), 0);
    EXPECT_EQ(CutGridTexts(w->DBGridTab), QStringList());
}

// Ctrl+R opens the row editor, also beside a menu that carries the key.
TEST_F(TFormTabTest, CtrlROpensTheRowEditor)
{
    qint64 handed = 0;
    WindowRegistry::registerWindow(S("TFormTabInd"), [&](QWidget *) -> QWidget * {
        handed = TimesheetCurrentKod;
        return nullptr;
    });
    TFormTab *w = open();
    // An action with the same shortcut competes for the key. The grid has the focus and has to
    // win: the editor opens once and the action does not run.
    auto *menuItem = new QAction(w);
    menuItem->setShortcut(QKeySequence(S("Ctrl+R")));
    int menuRuns = 0;
    QObject::connect(menuItem, &QAction::triggered, [&] { ++menuRuns; });
    w->addAction(menuItem);
    goTo(S("Сидоров"), S("FIO"));
    w->DBGridTab->setFocus();
    QTest::keyClick(w->DBGridTab, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(handed, 3);
    EXPECT_EQ(menuRuns, 0);
    WindowRegistry::unregisterWindow(S("TFormTabInd"));
}

TEST_F(TFormTabTest, PersonalCardOpensTheRealCardOnce)
{
    ASSERT_TRUE(CreateCardDictionary());
    TFormKart::Register();
    TFormTab *w = open();
    goTo(S("Сидоров"), S("FIO"));
    QTest::mouseClick(w->ToolButton2, Qt::LeftButton);
    TFormKart *card = TFormKart::current();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->cardKod(), 3);
    // Asked again while it is open: the same card comes forward.
    QTest::mouseClick(w->ToolButton2, Qt::LeftButton);
    EXPECT_EQ(TFormKart::current(), card);
    // The card may sit in an MDI subwindow, which is then the window to close; without one the
    // card itself is closed.
    if (card->subWindow())
        card->subWindow()->close();
    else
        card->close();
    // current() turns null only when the card object is really gone, so its deferred deletion is
    // carried out here first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TFormKart::current(), nullptr);
    WindowRegistry::unregisterWindow(S("TFormKart"));
}

} // namespace

namespace {

// Extracts the text of a PDF with the pdftotext tool, which writes to standard output for "-".
// Returns an empty text if the tool cannot be started or takes longer than 20 seconds, so callers
// have to check for that.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(S("pdftotext"), {S("-layout"), pdf, S("-")});
    return p.waitForFinished(20000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// The whole timesheet reaches paper and Excel: every printed column's title
// and every total of the totals row.
TEST_F(TFormTabTest, PrintAndExcelCarryEveryColumnAndTotal)
{
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data, S("T0305.DBF")));
        for (t.first(); !t.eof(); t.next())
            if (t.integer(S("KOD")) == 1 && t.edit()) {
                EXPECT_TRUE(t.setValue(S("H021"), S("4645"))) << t.errorText().toStdString();
                EXPECT_TRUE(t.setValue(S("R006"), S("2"))) << t.errorText().toStdString();
                EXPECT_TRUE(t.setValue(S("R007"), S("3"))) << t.errorText().toStdString();
                ASSERT_TRUE(t.post());
            }
    }
    ASSERT_TRUE(WriteSetupValue(S("6T&"), S("0")));
    // The print defaults a working folder comes with.
    {
        ASSERT_TRUE(DbfTable::create(work, S("PRINTSET.DBF"), {FieldDef(S("VKL"), 'C', 1), FieldDef(S("ZNACH"), 'C', 40)}));
        DbfTable set;
        ASSERT_TRUE(set.open(work, S("PRINTSET.DBF")));
        // Thirteen rows in a fixed order, written as VKL and ZNACH parted by a bar: "|10" stores
        // an empty VKL and "10", while "*|" stores the mark and an empty value.
        for (const char *row : {"|Times New Roman", "|Нормальный", "|10", "|0", "*|", "|", "*|", "|", "|1", "|0", "|0",
                                "|P", "|"}) {
            const QString r = QString::fromUtf8(row);
            ASSERT_TRUE(set.append() && set.setValue(S("VKL"), r.section(u'|', 0, 0))
                        && set.setValue(S("ZNACH"), r.section(u'|', 1)) && set.post());
        }
    }
    const QString pdf = work + S("/tab.pdf");
    // Sends the print job to the PDF file in place of a printer. The hook behind it is removed
    // right after printing, before the Excel export.
    PrintToPdf::answerWith(pdf);
    TFormTab *w = open();
    PrintRequest = 1;
    ExcelRequest = 0;
    w->activateWindowHandler();
    TFormPrnast::setPrintDialogHook({});
    // Copies of the print globals, since the second request below goes through the same
    // preparation; the workbook is compared with what the paper received.
    const QStringList titles = PrintTitles;
    const QStringList fields = PrintFieldNames;
    ASSERT_TRUE(fields.contains(S("H021")));
    ASSERT_TRUE(fields.contains(S("R006")));
    ASSERT_TRUE(fields.contains(S("D31")));
    const auto totals = rowOf(data, S("T0305.DBF"), 99999);
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    QStringList missing;
    for (const QString &t : titles)
        if (!t.trimmed().isEmpty() && !text.contains(t.trimmed()))
            missing << t;
    // Only columns starting with R or H carry totals. An empty total passes, because a text
    // contains the empty text.
    for (const QString &f : fields)
        if ((f.startsWith(u'R') || f.startsWith(u'H')) && !text.contains(totals.value(f).trimmed()))
            missing << f + S("=") + totals.value(f);
    EXPECT_EQ(missing, QStringList());

    // The Excel export of the same view: every column read back.
    QString written;
    // Catches the path of the finished workbook and reports success, so no spreadsheet program is
    // started.
    Seams::setDocumentOpener([&](const QString &f) {
        written = f;
        return true;
    });
    PrintRequest = 1;
    // With this flag set as well, the same print request goes to Excel and not to the print
    // window.
    ExcelRequest = 1;
    w->activateWindowHandler();
    Seams::setDocumentOpener({});
    XlsxReader book;
    ASSERT_TRUE(book.open(written));
    EXPECT_EQ(book.columnCount(), fields.size());
    QStringList header;
    // Cells count from 1. Row 2 holds the column titles and the data starts in row 3, so the field
    // at list index h stands in column h + 1.
    for (int c = 1; c <= book.columnCount(); ++c)
        header << book.cell(2, c).text;
    EXPECT_EQ(header, titles);
    const int h = int(fields.indexOf(S("H021")));
    bool found = false;
    for (int r = 3; r <= book.rowCount(); ++r)
        found = found || book.cell(r, h + 1).text == totals.value(S("H021")).trimmed();
    EXPECT_TRUE(found);
}

} // namespace

namespace {

// Types into two cells with varying pauses between them, once in the same row and once in
// different rows. A late commit or a refresh of the grid must not move a value to another row or
// lose it.
TEST_F(TFormTabTest, WhatIsTypedIntoTheGridStaysInTheRowItWasTypedInto)
{
    using GridTyping::Typed;
    ASSERT_TRUE(WriteSetupValue(S("6T&"), S("0"))); // the full view, with the days
    for (const bool sameRow : {true, false})
        for (const int wait : GridTyping::Waits()) {
            SCOPED_TRACE(QStringLiteral("%1 row, %2 ms").arg(sameRow ? "same" : "another").arg(wait).toStdString());
            TFormTab *w = open();
            ASSERT_GE(w->columnOfField(S("D02")), 0);
            const QList<int> columns{w->columnOfField(S("FIO")), w->columnOfField(S("D01")), w->columnOfField(S("D02"))};
            // Taken anew in each pass, because the table keeps the values typed in earlier passes.
            // Each entry is one row as "name|D01|D02".
            const QStringList before = GridTyping::shown(w->DBGridTab, columns);
            const auto rowOfName = [&](const QString &fio) {
                for (int r = 0; r < before.size(); ++r)
                    if (before[r].startsWith(fio + u'|'))
                        return r;
                return -1;
            };
            const int sidorov = rowOfName(S("Сидоров")), ivanov = rowOfName(S("Иванов"));
            ASSERT_GE(sidorov, 0);
            ASSERT_GE(ivanov, 0);
            // Hours of the first day, then of the second, corrected in place.
            const Typed first{sidorov, columns[1], QStringLiteral("7.%1").arg(wait / 50)};
            const Typed second{sameRow ? sidorov : ivanov, columns[2], QStringLiteral("6.%1").arg(wait / 50)};
            GridTyping::typeTwo(w->DBGridTab, first, second, wait);
            const QStringList expected = GridTyping::withTyped(before, columns, {first, second});
            EXPECT_EQ(GridTyping::shown(w->DBGridTab, columns), expected);
            // The table's rows as the grid shows them, found by name.
            QStringList stored;
            // The file rows are put into the same "name|D01|D02" form and the grid's order, so one
            // comparison covers the values and the row each belongs to.
            const auto table = rows(data, S("T0305.DBF"));
            for (const QString &shown : expected) {
                const QString fio = shown.section(u'|', 0, 0);
                for (const auto &r : table)
                    if (r.value(S("FIO")) == fio)
                        stored << QStringList{fio, r.value(S("D01")), r.value(S("D02"))}.join(u'|');
            }
            EXPECT_EQ(stored, expected);
        }
}

// Hours typed into a day's cell under a disk that fails at each write of
// the edit in turn: told, never shown as stored what the timesheet does
// not hold.
TEST_F(TFormTabTest, AnHourTypedIntoTheGridUnderAFailingDiskIsToldOrStored)
{
    ASSERT_TRUE(WriteSetupValue(S("6T&"), S("0"))); // the full view, with the days
    // Reads the file afresh on each call, independent of what the window believes. A lost row
    // gives a text of its own, so it cannot be taken for an empty cell.
    const auto stored = [this] {
        for (const auto &r : rows(data, S("T0305.DBF")))
            if (r.value(S("FIO")) == S("Сидоров"))
                return r.value(S("D01"));
        return S("<no row>");
    };
    QString before;
    int row = -1, column = -1;
    // One command in three steps: open the window and note the cell, type the hours, then report
    // the outcome. The steps share row, column and before by reference, so the first has to run
    // before the others.
    const std::vector<WindowCommand> commands = {
        {"Табель", "Часы дня",
         [&] {
             TFormTab *w = open();
             column = w->columnOfField(S("D01"));
             const QStringList shownRows = GridTyping::shown(w->DBGridTab, {w->columnOfField(S("FIO"))});
             row = int(shownRows.indexOf(S("Сидоров")));
             ASSERT_GE(row, 0);
             ASSERT_GE(column, 0);
             before = stored();
         },
         [&] {
             // Keys reach the focus of the active window only.
             if (!window->isActiveWindow()) {
                 window->activateWindow();
                 if (!QTest::qWaitForWindowActive(window.get()))
                     QApplication::setActiveWindow(window.get());
             }
             GridTyping::click(window->DBGridTab, row, column);
             GridTyping::type(window->DBGridTab, S("5.5"));
             GridTyping::enter(window->DBGridTab);
             // Leaving the row stores it.
             GridTyping::click(window->DBGridTab, row == 0 ? 1 : 0, column);
             QCoreApplication::processEvents();
         },
         [&] {
             WindowOutcome o;
             const QString shown = GridTyping::shown(window->DBGridTab, {column}).value(row);
             const QString now = stored();
             // Grid and file are judged separately. What matters is agree: after a failed write
             // the cell may show the old or the new value, as long as the file holds the same.
             o.shownDone = shown == S("5.5");
             o.storedNow = now == S("5.5");
             o.storedDone = o.storedNow;
             o.storedBefore = now == before;
             o.agree = shown == now || (shown.isEmpty() && now.isEmpty());
             return o;
         }},
    };
    // Between runs the callback rebuilds the fixture, so a table left half written by one failure
    // does not reach the next. The full view has to be stored again, because SetUp() empties the
    // setup file.
    sweepWindowCommands(
        commands,
        [this] {
            TearDown();
            messages.clear();
            SetUp();
            ASSERT_TRUE(WriteSetupValue(S("6T&"), S("0")));
        },
        messages);
}

} // namespace

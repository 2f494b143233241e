// The Excel import window: browsing a table, mapping fields to columns and
// importing rows of a workbook made here.
#include "OutputTestSupport.h"
#include "output/TFormExTab.h"
#include "platform/office/XlsxWorkbook.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"
#include "support/QStringStream.h"

#include <QAction>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

// Messages of the checks name the texts.
namespace {

// Each test starts from a fresh T.DBF with one record and a one-sheet workbook, both in the
// fixture's folder. The pause handler and the file chooser are global hooks, so TearDown takes
// them out again before the base cleans up.
struct ExcelImport : PrintFolder {
    // Lengths of the requested pauses in milliseconds, kept as text so that a test can compare the
    // whole run with one list.
    QStringList pauses;
    void SetUp() override
    {
        PrintFolder::SetUp();
        // The handler records the length and returns at once, so an import does not really wait.
        // It captures this fixture and therefore must not outlive it.
        Seams::setPauseHandler([this](int ms) { pauses << QString::number(ms); });
        // The fields cover the types C, N, D and L. KOL holds three characters without decimals,
        // which makes 1234.5 from column B too wide for it. The single old record shows later
        // whether an import replaced, extended or left the table.
        table(QStringLiteral("T.DBF"),
              {FieldDef(QStringLiteral("FAM"), 'C', 10), FieldDef(QStringLiteral("SUMMA"), 'N', 10, 2),
               FieldDef(QStringLiteral("KOL"), 'N', 3), FieldDef(QStringLiteral("DR"), 'D'),
               FieldDef(QStringLiteral("PR"), 'L')},
              {{QStringLiteral("Старый"), 1.5, qint64(1), QDate(2000, 1, 1), true}});
        // Row 1 headings, rows 2-4 data; C3 and B4 left empty.
        XlsxWorkbook book;
        book.addSheet(QStringLiteral("Лист1"));
        // Rows and columns count from 0 here, so (0, 0) is A1, while the row numbers given to the
        // form count from 1 as in Excel.
        book.writeText(0, 0, QStringLiteral("Фамилия"));
        // Whole numbers are written as 7.0 and 3.0 because the loop below has branches for text,
        // double and date but none for int. A plain 7 would leave its cell empty.
        const QList<QVariantList> rows{
            {QStringLiteral("Иванов"), 1234.5, 7.0, QDate(1980, 5, 17)},
            {QStringLiteral("Петров"), 10.25, QVariant(), QDate(1990, 12, 31)},
            {QStringLiteral("Сидоров"), QVariant(), 3.0, QVariant()},
        };
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                // An empty QVariant matches none of the three types, so its cell is not written at
                // all. That happens at r = 1, c = 2 (C3), at r = 2, c = 1 (B4) and at r = 2, c = 3
                // (D4). The + 1 skips the heading row.
                const QVariant &v = rows[r][c];
                if (v.typeId() == QMetaType::QString)
                    book.writeText(r + 1, c, v.toString());
                else if (v.typeId() == QMetaType::Double)
                    book.writeNumber(r + 1, c, v.toDouble());
                else if (v.typeId() == QMetaType::QDate)
                    book.writeDate(r + 1, c, v.toDate());
            }
        // Row 5 stays empty, so a block from row 2 to row 6 has good numbers at its start and this
        // text in its last row.
        book.writeText(5, 1, QStringLiteral("много")); // B6: no number
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its workbook.
        ASSERT_TRUE(book.save(dir.file(QStringLiteral("book.xlsx"))));
    }
    void TearDown() override
    {
        // The choosers set by the tests hold references to their local variables. An empty
        // function removes them before a later test could call one.
        TFormExTab::setFileChooser({});
        Seams::setPauseHandler({});
        PrintFolder::TearDown();
    }
    // The form set up for T.DBF and the workbook.
    void prepare(TFormExTab &f, const QString &fields, const QString &columns, int from, int to, bool clear = true)
    {
        // The workbook is given by its full path, the table by its bare name, since the form looks
        // for tables in the program folder. The edits are filled directly, without the chooser.
        f.EditBook->setText(dir.file(QStringLiteral("book.xlsx")));
        f.Edit1->setText(QStringLiteral("T.DBF"));
        f.Edit2->setText(fields);
        f.Edit3->setText(columns);
        // Both row numbers are Excel's and both belong to the block: 2 to 4 means three rows. A
        // start after the end makes an empty block, and row 0 is refused.
        f.UpDown1->setValue(from);
        f.UpDown2->setValue(to);
        (clear ? f.RadioButton1 : f.RadioButton2)->setChecked(true);
    }
    // Rows of T.DBF as "FAM|SUMMA|KOL|DR".
    QStringList rows() const
    {
        // The table is opened anew at each call, so the result is what the file holds and not what
        // the form believes. PR, the fifth field, is left out of the text.
        DbfTable t;
        // ASSERT returns without a value and cannot be used in a function that returns a list,
        // hence EXPECT.
        EXPECT_TRUE(t.open(dir.path(), QStringLiteral("T.DBF")));
        QStringList r;
        for (t.first(); !t.eof(); t.next())
            r << QStringList{t.text(0), t.text(1), t.text(2), t.text(3)}.join(u'|');
        return r;
    }
};

} // namespace

TEST_F(ExcelImport, ProposedColumnsFollowExcelNames)
{
    // Positions count from 0, and the cases stand on both sides of the places where a letter
    // changes. From 26 on the first letter comes from p / 26 and the second from p % 26: 29 gives
    // 1 and 3, so AD, and 104 gives 4 and 0, so DA.
    const std::pair<int, const char *> cases[] = {{0, "A"},   {25, "Z"},  {26, "AA"}, {29, "AD"}, {51, "AZ"},
                                                  {52, "BA"}, {77, "BZ"}, {78, "CA"}, {103, "CZ"}, {104, "DA"}};
    for (const auto &[p, letters] : cases)
        EXPECT_EQ(TFormExTab::proposedColumn(p), QString::fromLatin1(letters)) << p;
}

TEST_F(ExcelImport, BrowseListsFieldsOfTheBareNameInTheProgramFolder)
{
    // Thirty fields run past the single letters: 26 of them take A to Z and the last four take AA
    // to AD.
    FieldDefs thirty;
    for (int i = 0; i < 30; ++i)
        thirty << FieldDef(QStringLiteral("F%1").arg(i), 'C', 2);
    table(QStringLiteral("WIDE.DBF"), thirty, {});

    TFormExTab f;
    QString title;
    // The chosen folder is not the one where WIDE.DBF was made. The fields are listed all the
    // same, which proves that just the file name is taken from the answer.
    QString answer = QStringLiteral("/somewhere/else/WIDE.DBF");
    // The answer is captured by reference, so changing the variable further down steers the next
    // browse without setting a new chooser.
    TFormExTab::setFileChooser([&](QWidget *, const QString &t, const QString &, const QString &) {
        title = t;
        return answer;
    });
    // A real click shows that the button is connected; the later rounds call the handler directly.
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral(" Каталог "));
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("WIDE.DBF"));
    EXPECT_TRUE(f.Edit2->text().startsWith(QStringLiteral("F0, F1, F2, ")));
    EXPECT_TRUE(f.Edit3->text().startsWith(QStringLiteral("A, B, C, ")));
    EXPECT_TRUE(f.Edit3->text().endsWith(QStringLiteral("Y, Z, AA, AB, AC, AD"))) << f.Edit3->text();

    // Windows path; no extension; cancelled.
    answer = QStringLiteral("C:\\data\\t.dbf");
    f.Button2Click();
    // The backslash path is cut down to its file name, which keeps the case of the answer. Its
    // fields are found although the table was made as T.DBF.
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("t.dbf"));
    EXPECT_EQ(f.Edit2->text(), QStringLiteral("FAM, SUMMA, KOL, DR, PR"));
    // The first name has an extension, but not that of a table, and it must wipe the t.dbf left
    // from the choice before. The empty string stands for a cancelled dialog.
    for (const QString &bad : {QStringLiteral("/x/notes.txt"), QString()}) {
        answer = bad;
        f.Button2Click();
        EXPECT_EQ(f.Edit1->text(), QString()) << bad;
    }
}

TEST_F(ExcelImport, ClearImportsTheBlockByFieldType)
{
    TFormExTab f;
    f.show();
    prepare(f, QString(), QString(), 2, 4);
    // Typed as a user would.
    QTest::keyClicks(f.Edit2, QStringLiteral(" fam ,summa, KOL,dr"));
    // Names and columns pair up by position: fam with A, summa with B, KOL with C, dr with D.
    // Blanks around the commas and lower case in field names must not matter.
    QTest::keyClicks(f.Edit3, QStringLiteral("A, B ,C,D"));
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    EXPECT_EQ(f.Label8->text(), QStringLiteral("Завершение переноса")) << f.lastError();
    // The old record is gone because prepare chose clearing. The empty cells C3 and B4 arrive as 0
    // in their number fields, and the empty D4 leaves the date blank.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Иванов|1234.5|7|17.05.1980"),
                                   QStringLiteral("Петров|10.25|0|31.12.1990"),
                                   QStringLiteral("Сидоров|0|3|")}));
    // The bar counts rows of the block, 4 - 2 + 1 = 3, not cells.
    EXPECT_EQ(f.ProgressBar1->maximum(), 3);
    EXPECT_EQ(f.ProgressBar1->value(), 3);
    // The progress area shows the last cell.
    EXPECT_EQ(f.Label3->text(), QStringLiteral("4"));
    // Column, field and type are those of D4, so an empty cell is reported in the progress area
    // like a filled one.
    EXPECT_EQ(f.Label4->text(), QStringLiteral("D"));
    EXPECT_EQ(f.Label6->text(), QStringLiteral("DR"));
    EXPECT_EQ(f.Label7->text(), QStringLiteral("Дата"));
    // The whole import asks for one pause of a second, not one for each row.
    EXPECT_EQ(pauses, QStringList{QStringLiteral("1000")});
    // The replaced table opens in other programs.
    if (!QStandardPaths::findExecutable(QStringLiteral("ogrinfo")).isEmpty()) {
        // ogrinfo belongs to GDAL and is an independent reader of DBF files. The check is skipped
        // where the tool is not installed.
        QProcess ogr;
        ogr.start(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), dir.file(QStringLiteral("T.DBF"))});
        ASSERT_TRUE(ogr.waitForFinished(20000));
        const QString out = QString::fromUtf8(ogr.readAllStandardOutput());
        EXPECT_EQ(ogr.exitCode(), 0);
        // Either form of the output will do. Features of a DBF are numbered from 0, so number 2 is
        // the third record.
        EXPECT_TRUE(out.contains(QStringLiteral("Feature Count: 3")) || out.contains(QStringLiteral("OGRFeature(T):2")))
            << out;
    }
    f.grab().save(pngPath(QStringLiteral("excel-import.png")));

    // Another import from the same window, appended this time.
    prepare(f, QStringLiteral("FAM, KOL"), QStringLiteral("A, C, B"), 3, 3, false);
    // Row 3 alone is added to the three records. FAM takes A and KOL takes C, where the empty cell
    // gives 0. SUMMA was not named and stays blank, unlike a named number field with an empty
    // cell.
    f.Button1Click();
    EXPECT_EQ(rows().size(), 4);
    EXPECT_EQ(rows().last(), QStringLiteral("Петров||0|")) << "two fields take two of the three columns";
}

TEST_F(ExcelImport, EmptyBlockWithClearEmptiesTheTable)
{
    TFormExTab f;
    // The block has 4 - 5 + 1 = 0 rows. That counts as a finished import with nothing to copy, not
    // as a mistake, and the clearing still takes place.
    prepare(f, QStringLiteral("FAM"), QStringLiteral("A"), 5, 4);
    f.Button1Click();
    EXPECT_EQ(f.Label8->text(), QStringLiteral("Завершение переноса"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(f.ProgressBar1->value(), 0);
    EXPECT_GT(f.ProgressBar1->maximum(), 0) << "an empty range draws the bar busy, full";
}

TEST_F(ExcelImport, FailuresChangeNothing)
{
    // One snapshot serves all cases, because each of them has to leave the table exactly as it
    // was.
    const QStringList before = rows();
    // In all but one case clearing is chosen, so a table emptied before the failure was noticed
    // would show up at once. The text case fails in its last row, B6, after good rows. KOL gets
    // 1234.5 from B2. T.DBF as the workbook is a file that exists but is no xlsx package.
    struct Case
    {
        const char *what, *fields, *columns;
        int from, to;
        bool clear;
        const char *book;
    } cases[] = {
        {"row 0 (the defaults)", "FAM", "A", 0, 0, true, "book.xlsx"},
        {"three fields, two columns", "FAM, SUMMA, KOL", "A, B", 2, 3, true, "book.xlsx"},
        {"no such field", "FAM, NOPE", "A, B", 2, 3, false, "book.xlsx"},
        {"bad column", "FAM", "A1", 2, 3, true, "book.xlsx"},
        {"text in a number field", "FAM, SUMMA", "A, B", 2, 6, true, "book.xlsx"},
        {"number too wide for KOL", "KOL", "B", 2, 2, true, "book.xlsx"},
        {"missing workbook", "FAM", "A", 2, 3, true, "none.xlsx"},
        {"not a workbook", "FAM", "A", 2, 3, true, "T.DBF"},
    };
    for (const Case &c : cases) {
        // A new form for each case keeps labels and error text of the previous one from passing
        // the checks.
        TFormExTab f;
        prepare(f, QString::fromUtf8(c.fields), QString::fromUtf8(c.columns), c.from, c.to, c.clear);
        // Replaces the good path that prepare has just filled in.
        f.EditBook->setText(dir.file(QString::fromLatin1(c.book)));
        f.Button1Click();
        EXPECT_EQ(f.Label8->text(), QStringLiteral("Ошибка при переносе")) << c.what;
        EXPECT_FALSE(f.lastError().isEmpty()) << c.what;
        EXPECT_EQ(f.Label9->text(), f.lastError()) << c.what;
        EXPECT_EQ(rows(), before) << c.what;
    }
    // The pause belongs to a successful import; none of the failures above asked for one.
    EXPECT_TRUE(pauses.isEmpty());

    // The failing cell stays in the progress area.
    TFormExTab f;
    // A block of the single cell B6, whose text cannot go into SUMMA. Row, cell text and expected
    // type must remain readable after the failure, so that the user can find the cell.
    prepare(f, QStringLiteral("SUMMA"), QStringLiteral("B"), 6, 6);
    f.Button1Click();
    EXPECT_EQ(f.Label3->text(), QStringLiteral("6"));
    EXPECT_EQ(f.Label5->text(), QStringLiteral("много"));
    EXPECT_EQ(f.Label7->text(), QStringLiteral("Число"));
}

TEST_F(ExcelImport, ClearNeedsTheTableAlone)
{
    DbfTable other;
    // This second opening of T.DBF stands for another user of the table. An import that clears has
    // to fail while it lasts.
    ASSERT_TRUE(other.open(dir.path(), QStringLiteral("T.DBF")));
    TFormExTab f;
    prepare(f, QStringLiteral("FAM"), QStringLiteral("A"), 2, 4);
    f.Button1Click();
    EXPECT_EQ(f.Label8->text(), QStringLiteral("Ошибка при переносе"));
    EXPECT_TRUE(other.close()) << other.errorText().toStdString();
    // The old record is still there, so the refused clearing did not empty the table halfway.
    EXPECT_EQ(rows().size(), 1);

    // Appending works beside another reader.
    ASSERT_TRUE(other.open(dir.path(), QStringLiteral("T.DBF")));
    // The same window is used again after its failure, this time appending, which does not need
    // the table alone. One old record and three new ones make four.
    prepare(f, QStringLiteral("FAM"), QStringLiteral("A"), 2, 4, false);
    f.Button1Click();
    EXPECT_EQ(f.Label8->text(), QStringLiteral("Завершение переноса")) << f.lastError();
    EXPECT_TRUE(other.close()) << other.errorText().toStdString();
    EXPECT_EQ(rows().size(), 4);
}

TEST_F(ExcelImport, EnterMovesToTheNextControl)
{
    TFormExTab f;
    f.show();
    f.activateWindow();
    // hasFocus is true just in the active window, so without this wait the focus checks would say
    // nothing about the form.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.Edit2->setFocus();
    QTest::keyClick(f.Edit2, Qt::Key_Return);
    EXPECT_TRUE(f.Edit3->hasFocus());
    // Both a finished and a failed import write to Label8, so an empty label means that none was
    // started.
    EXPECT_TRUE(f.Label8->text().isEmpty()) << "Enter does not start the import";
}

TEST_F(ExcelImport, RegisteredForTheMainWindow)
{
    TFormExTab::registerWindow();
    // Without a parent the window belongs to the test, and the pointer deletes it.
    std::unique_ptr<QWidget> w(WindowRegistry::create(QStringLiteral("TFormExTab"), nullptr));
    auto *f = qobject_cast<TFormExTab *>(w.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("  Импорт из Excel"));
    EXPECT_TRUE(f->RadioButton1->isChecked());
    // Both row numbers start at 0, which the import refuses, so a block has to be entered first.
    EXPECT_EQ(f->UpDown1->value(), 0);
    EXPECT_EQ(f->UpDown2->value(), 0);
    // The registry outlives this test, and an entry left behind would change what later tests
    // find.
    WindowRegistry::unregisterWindow(QStringLiteral("TFormExTab"));
}

TEST_F(ExcelImport, OpenedModallyFromTheServiceMenu)
{
    Tzelt_o w;
    // The window is registered after the main window was built, and the menu item must still
    // become enabled.
    TFormExTab::registerWindow();
    ASSERT_TRUE(w.menuItem(QStringLiteral("Excel1"))->isEnabled());
    int shown = 0;
    // The answerer acts in place of the user while the dialog runs. Closing the form ends its
    // modal loop, so the trigger below can return.
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        if (auto *f = qobject_cast<TFormExTab *>(d)) {
            ++shown;
            EXPECT_TRUE(f->isModal());
            f->close();
        }
    });
    w.menuItem(QStringLiteral("Excel1"))->trigger();
    EXPECT_EQ(shown, 1);
    WindowRegistry::unregisterWindow(QStringLiteral("TFormExTab"));
}

TEST_F(ExcelImport, WorkbookChosenAndOtherFieldTypesLeftEmpty)
{
    TFormExTab f;
    // PR is a logical field, a type the import does not fill. B2 holds 1234.5, so an empty PR
    // cannot come from an empty cell.
    prepare(f, QStringLiteral("FAM, PR"), QStringLiteral("A, B"), 2, 2, false);
    // Emptied so that the path checked below can come from the chooser alone.
    f.EditBook->clear();
    TFormExTab::setFileChooser([&](QWidget *, const QString &, const QString &, const QString &filter) {
        EXPECT_TRUE(filter.contains(QStringLiteral("*.xlsx")));
        return dir.file(QStringLiteral("book.xlsx"));
    });
    QTest::mouseClick(f.ButtonBook, Qt::LeftButton);
    EXPECT_EQ(f.EditBook->text(), dir.file(QStringLiteral("book.xlsx")));
    f.Button1Click();
    EXPECT_EQ(f.Label8->text(), QStringLiteral("Завершение переноса")) << f.lastError();
    EXPECT_EQ(f.Label7->text(), QStringLiteral("Не определено"));
    DbfTable t;
    ASSERT_TRUE(t.open(dir.path(), QStringLiteral("T.DBF")));
    // The import appended its record after the old one, so the last record is the one to look at.
    ASSERT_TRUE(t.last());
    EXPECT_EQ(t.text(QStringLiteral("FAM")), QStringLiteral("Иванов"));
    EXPECT_TRUE(t.isNull(QStringLiteral("PR")));
}

namespace {

// Before the first import the bar stands empty, not busy; the table's
// choice shows the size, type and date of each file whole.
TEST_F(ExcelImport, FreshWindowAndTheTableChoiceShowEverythingWhole)
{
    TFormExTab f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.ProgressBar1->value(), 0);
    EXPECT_GT(f.ProgressBar1->maximum(), f.ProgressBar1->minimum()) << "min == max draws the bar busy, full";
    if (qEnvironmentVariableIsSet("VELNOR_GRAB_DIR"))
        f.grab().save(qEnvironmentVariable("VELNOR_GRAB_DIR") + QStringLiteral("/excel-import-fresh.png"));

    // The choice as the desktop shows it, in a large interface font, looked
    // at and cancelled.
    const QFont oldFont = QApplication::font();
    // Column widths fitted to the usual font would cut texts in a larger one, so the size is
    // raised before the dialog is built.
    QFont large = oldFont;
    large.setPointSize(14);
    QApplication::setFont(large);
    QStringList cut;
    int rowsShown = 0;
    bool seen = false;
    // The click on Button2 does not return while the dialog is open. The timer is therefore set
    // first and fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QFileDialog *d = nullptr;
        QTRY_VERIFY((d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) != nullptr);
        seen = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral(" Каталог "));
        // This is the name of the detail list inside Qt's own file dialog. If it is not found,
        // rowsShown stays 0 and the check after the dialog fails.
        auto *view = d->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (view) {
            // The file model reads the folder in the background, so the rows have to be waited for
            // before their texts can be measured.
            QTRY_VERIFY((rowsShown = view->model()->rowCount(view->rootIndex())) > 0);
            QApplication::processEvents();
            QHeaderView *h = view->header();
            EXPECT_GE(h->count(), 4);
            for (int c = 0; c < h->count(); ++c) {
                // The widest text of the column, and the heading.
                int need = h->sectionSizeHint(c);
                const QFontMetrics fm(view->font());
                for (int r = 0; r < rowsShown; ++r)
                    need = qMax(need, fm.horizontalAdvance(view->model()->index(r, c, view->rootIndex()).data().toString()));
                // A column can be wide enough and still end outside the visible part, so its right
                // edge is checked as well as its width.
                const int right = h->sectionViewportPosition(c) + h->sectionSize(c);
                // The name column is exempt from the width check; size, type and date have to be
                // whole.
                if (c > 0 && h->sectionSize(c) < need)
                    cut << QStringLiteral("%1: %2 < %3").arg(c).arg(h->sectionSize(c)).arg(need);
                if (right > view->viewport()->width())
                    cut << QStringLiteral("%1 past the view").arg(c);
            }
        }
        if (qEnvironmentVariableIsSet("VELNOR_GRAB_DIR"))
            d->grab().save(qEnvironmentVariable("VELNOR_GRAB_DIR") + QStringLiteral("/excel-import-catalog.png"));
        // Cancelling ends the modal loop, and because of it Edit1 must still be empty at the end.
        d->reject();
    });
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    // The font belongs to the whole application and would otherwise stay large for the tests that
    // follow.
    QApplication::setFont(oldFont);
    EXPECT_TRUE(seen);
    EXPECT_GT(rowsShown, 0);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    EXPECT_TRUE(f.Edit1->text().isEmpty());
}

} // namespace

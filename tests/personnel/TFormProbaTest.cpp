// The common bases view: employees of every status with their section
// rows, the history grids, surname search, filters, sort, print, Excel and
// the card.
#include "CardFileFixture.h"
#include "support/GridReadability.h"

#include "output/PrintJob.h"
#include "output/TFormFilter.h"
#include "personnel/TDannForm.h"
#include "personnel/TFormProba.h"
#include "platform/db/DatasetModel.h"
#include "shell/OrgName.h"
#include "shell/SetupFile.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

using namespace cardfile;

// Fixture that adds nine section tables, one appointment and the view's registration to the card
// file built by CardFileTest. Each test opens the view through open(), then calls its handlers or
// sets a request flag. A flag takes effect at the next Tzelt_o::activateChild(), so the two steps
// belong together and in that order. rows() and detailRows() turn query results into short strings
// for comparison.
class ProbaTest : public CardFileTest
{
protected:
    // The base SetUp must run first: the section tables go into its data() folder, and NAZN.DBF is
    // opened here without being created. A failed ASSERT leaves SetUp, and GoogleTest then skips
    // the test body.
    void SetUp() override
    {
        CardFileTest::SetUp();
        struct Section
        {
            const char *table;
            const char *field;
            const char *caption;
            QList<QPair<int, QString>> rows;
        };
        // Алексеев (2) has no family row, so the view leaves him out;
        // Иванов (1) has two education rows.
        const Section sections[] = {
            {"OBRS.DBF", "SPEC", "Специальность",
             {{1, "Инженер"}, {1, "Экономист"}, {2, "Юрист"}, {3, "Врач"}, {4, "Учитель"}, {5, "Повар"}}},
            {"SPOLS.DBF", "REL", "Родство", {{1, "жена"}, {3, "сын"}, {4, "мать"}, {5, "отец"}}},
            {"VOEN.DBF", "ZVAN", "Звание", {{1, "рядовой"}, {2, "сержант"}, {3, "майор"}, {4, "капитан"}, {5, "лейтенант"}}},
            {"OTP.DBF", "VID", "Вид отпуска", {{4, "основной"}, {4, "учебный"}, {1, "основной"}}},
            {"BOLL.DBF", "DIAG", "Диагноз", {{4, "грипп"}}},
            {"KOM.DBF", "GOROD", "Город", {{1, "Москва"}}},
            {"NAGR.DBF", "NAGR", "Награда", {{4, "грамота"}}},
            {"ATEST.DBF", "REZ", "Результат", {{5, "соответствует"}}},
            {"LICEN.DBF", "LIC", "Лицензия", {{4, "A-1"}, {4, "B-2"}}},
        };
        // Every section gets two dictionary rows and a matching two-field table. The first three
        // sections are joined into the main view, so they add 3 x 2 = 6 columns to it; the other
        // six feed history grids. Adding a dictionary row to one of the first three changes the 52
        // + 6 column counts expected below.
        for (const Section &s : sections) {
            const QString table = QString::fromLatin1(s.table);
            appendDictionaryRow(data(), {.name = "KOD", .type = "N", .width = "0", .caption = "КОД", .base = table,
                                         .displayWidth = "20"});
            appendDictionaryRow(data(), {.name = s.field, .type = "C", .width = "20",
                                         .caption = QString::fromUtf8(s.caption), .base = table, .displayWidth = "80"});
            ASSERT_TRUE(DbfTable::create(data(), table, {FieldDef("KOD", 'N', 6), FieldDef(s.field, 'C', 20)}));
            DbfTable t;
            ASSERT_TRUE(t.open(data(), table));
            // The && chain stops at the first step that fails, so a row is posted only after both
            // of its values were accepted. KOD repeats freely, which is how one employee gets
            // several rows in a section.
            for (const auto &r : s.rows)
                ASSERT_TRUE(t.append() && t.setValue("KOD", r.first) && t.setValue(s.field, r.second) && t.post());
        }
        {
            // The appointments: one order for Борисов.
            DbfTable t;
            ASSERT_TRUE(t.open(data(), "NAZN.DBF"));
            ASSERT_TRUE(t.append() && t.setValue("KOD", 4) && t.setValue("DOL", "Бухгалтер") && t.setValue("OSN", "12-к")
                        && t.post());
        }
        WorkMode = "sa";
        TFormProba::Register();
    }
    // The registry is reached through static calls, so its entries would outlast the test. Some
    // tests register TFormKart or TFormPrnast with lambdas that capture locals by reference; those
    // entries must go before another test can call them.
    void TearDown() override
    {
        CardFileTest::TearDown();
        WindowRegistry::unregisterWindow("TFormProba");
        WindowRegistry::unregisterWindow("TFormKart");
        WindowRegistry::unregisterWindow("TFormPrnast");
    }

    // Opens the view as a child of the main window and activates it once. The cast gives null if
    // the window is missing or of another class, so callers assert the result before using it.
    TFormProba *open()
    {
        auto *w = qobject_cast<TFormProba *>(main->openChildWindow("TFormProba"));
        if (w)
            Tzelt_o::activateChild(w);
        return w;
    }
    // "LK:SPEC" of every row shown.
    static QStringList rows(TFormProba *w)
    {
        QStringList out;
        SqlQuery *q = w->query();
        const int lk = q->fieldIndex("LK");
        const int spec = q->fieldIndex("SPEC");
        QVariantList v;
        // Rows are read by index through the query. One that cannot be read is left out, so a size
        // check on the result also catches failed reads. SPEC is trimmed before joining, giving
        // for example "104:Учитель".
        for (int r = 0; r < q->recordCount(); ++r)
            if (q->rowValues(r, &v))
                out << v.value(lk).toString() + ":" + v.value(spec).toString().trimmed();
        return out;
    }
    // Lists the second column of history grid i, the section's own field, since SetUp creates
    // these tables with KOD first. A missing query gives an empty list too, so an empty result
    // alone does not tell a missing table from an employee without rows.
    static QStringList detailRows(TFormProba *w, int i)
    {
        QStringList out;
        SqlQuery *q = w->detail(i);
        if (!q)
            return out;
        QVariantList v;
        for (int r = 0; r < q->recordCount(); ++r)
            if (q->rowValues(r, &v))
                out << v.value(1).toString().trimmed();
        return out;
    }
    int columnOf(TFormProba *w, const QString &field)
    {
        for (int c = 0; c < w->DataSource1->columnCount(); ++c)
            if (w->columnField(c) == field)
                return c;
        return -1;
    }
    // Makes a cell current by row and field name, because exact filter and sort act on the current
    // column. The ASSERT ends this helper alone: after a missing field the calling test still goes
    // on with the old cell.
    void stand(TFormProba *w, int row, const QString &field)
    {
        const int c = columnOf(w, field);
        ASSERT_GE(c, 0) << field.toStdString();
        w->DBGridDann->setCurrentIndex(w->DataSource1->index(row, c));
    }
};

TEST_F(ProbaTest, EveryStatusWithItsSectionRowsAndHistory)
{
    TFormProba *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Общие базы - личные карточки, назначения, отпуска, больничные листы, командировки");
    // Dismissed (Борисов), archived (Петров) and working ones; Иванов twice;
    // Алексеев without a family row is missing.
    const QStringList all = rows(w);
    // Five employees, less Алексеев, plus the second education row of Иванов: 5 - 1 + 1 = 5 rows.
    // They come in FIO order: Борисов, Иванов twice, О'Нил, Петров.
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all.at(0), "104:Учитель");
    // Both rows of Иванов have the same FIO, so the sort does not settle which comes first. The
    // pair is therefore searched as joined text and not compared by position.
    EXPECT_EQ(QStringList(all.mid(1, 2)).join(",").contains("101:Инженер"), true);
    EXPECT_EQ(QStringList(all.mid(1, 2)).join(",").contains("101:Экономист"), true);
    EXPECT_EQ(all.mid(3), QStringList({"105:Повар", "103:Врач"}));
    // A colon would mark a named parameter. Before any search the statement has none; the surname
    // search later adds :n and :fam.
    EXPECT_EQ(w->query()->statement().count(":"), 0) << "no typed value";

    // Columns: every row of the four tables, shown or not; the others' not.
    EXPECT_EQ(w->DataSource1->columnCount(), 52 + 6);
    EXPECT_EQ(w->DataSource1->headerData(53, Qt::Horizontal).toString(), "Специальность");
    EXPECT_GE(w->DBGridDann->columnWidth(53), 80);
    // The 52 columns of the main table take indexes 0 to 51, so 52 is the first joined section's
    // KOD, renamed to keep it apart from the main KOD, and 53 is SPEC.
    EXPECT_EQ(w->columnField(52), "KOD_1");
    // History of the first employee (Борисов), each on its last row.
    EXPECT_EQ(w->rememberedKod(), 4);
    EXPECT_EQ(detailRows(w, 1), QStringList({"основной", "учебный"}));
    EXPECT_EQ(w->DetailGrids[1]->currentIndex().row(), 1);
    EXPECT_EQ(detailRows(w, 2), QStringList({"грипп"}));
    EXPECT_TRUE(detailRows(w, 3).isEmpty());
    EXPECT_EQ(detailRows(w, 4), QStringList({"грамота"}));
    EXPECT_EQ(detailRows(w, 6), QStringList({"A-1", "B-2"}));
    EXPECT_EQ(w->DetailGrids[6]->currentIndex().row(), 1);
    ASSERT_EQ(w->detail(0)->recordCount(), 1);
    const int appointmentColumns = w->DetailSources[0]->columnCount();
    EXPECT_EQ(w->DetailSources[0]->headerData(appointmentColumns - 2, Qt::Horizontal).toString(), "Приказ");
    EXPECT_GE(w->DetailGrids[0]->columnWidth(appointmentColumns - 1), 90);
    // Another row: the history follows.
    w->DBGridDann->setCurrentIndex(w->DataSource1->index(4, 0));
    // Row 4 is Петров, KOD 3, who has no leave rows, so grid 1 must empty and not keep those of
    // Борисов.
    EXPECT_EQ(w->rememberedKod(), 3);
    EXPECT_TRUE(detailRows(w, 1).isEmpty());
    ASSERT_TRUE(w->goToRow(3));
    EXPECT_EQ(detailRows(w, 5), QStringList({"соответствует"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // Coming back to the front shows the current data on the same employee.
    SqlDatabase db(DataPath);
    // The change is made past the open view, so it can appear only if activation queries again.
    // goToRow(3) left the view on О'Нил, KOD 5, and the new query must find that employee again by
    // KOD.
    ASSERT_TRUE(db.execute("UPDATE \"DANN.DBF\" SET FIO = :f WHERE KOD = 5", {{"f", "О'Нил Шон Патрик"}}));
    Tzelt_o::activateChild(w);
    EXPECT_EQ(w->rememberedKod(), 5);
    EXPECT_EQ(w->query()->text("FIO"), "О'Нил Шон Патрик");
    // The grid draws the marks of the personnel number.
    EXPECT_FALSE(w->grab().isNull());
}

TEST_F(ProbaTest, EveryTitleAndValueShownIsReadable)
{
    TFormProba *w = open();
    ASSERT_NE(w, nullptr);
    // Pending events are handled first so that the grids are measured after their layout has
    // settled.
    QApplication::processEvents();
    EXPECT_EQ(CutGridTexts(w->DBGridDann).join(u'\n').toStdString(), "");
    for (int i = 0; i < TFormProba::DetailCount; ++i)
        EXPECT_EQ(CutGridTexts(w->DetailGrids[i]).join(u'\n').toStdString(), "") << i;
}

TEST_F(ProbaTest, SurnameSearchIsAParameterAndTitleClickBringsAllBack)
{
    TFormProba *w = open();
    ASSERT_NE(w, nullptr);
    w->DBGridDann->setFocus();
    QTest::keyClicks(w->DBGridDann, "");
    // Each key adds its upper-case form to the search text and queries again. "И" and "ИВ" both
    // match the two rows of Иванов; the Latin "X" then matches no surname, and an empty result
    // must not raise a message.
    w->DBGridDannKeyPress("и");
    EXPECT_EQ(w->searchText(), "И");
    EXPECT_EQ(rows(w).size(), 2);
    EXPECT_EQ(w->rememberedKod(), 1);
    w->DBGridDannKeyPress("в");
    EXPECT_EQ(rows(w).size(), 2);
    w->DBGridDannKeyPress("x");
    EXPECT_TRUE(rows(w).isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    // Backspace only grows the text.
    w->DBGridDannKeyPress("\b");
    EXPECT_EQ(w->searchText(), "ИВX\b");
    // Emitting the header's signal directly stands for a click on a column title, which drops the
    // search text and brings back all five rows.
    w->DBGridDann->horizontalHeader()->sectionClicked(3);
    EXPECT_TRUE(w->searchText().isEmpty());
    EXPECT_EQ(rows(w).size(), 5);

    const QString plain = w->query()->statement();
    // "О'" comes last on purpose: the check after the loop expects its result, the one row of
    // О'Нил. The title click at the start of each round clears the previous text, as keys would
    // otherwise add up.
    for (const QString &typed : HostileTexts + QStringList{"О'"}) {
        SCOPED_TRACE(typed.toStdString());
        w->DBGridDannTitleClick();
        for (QChar c : typed)
            w->DBGridDannKeyPress(QString(c));
        const QString statement = w->query()->statement();
        // The typed text may show up only as parameter values. The statement must keep its
        // original part up to ORDER BY and gain just the fixed prefix condition, whatever was
        // typed.
        EXPECT_TRUE(statement.startsWith(plain.section(" ORDER BY ", 0, 0))) << statement.toStdString();
        EXPECT_TRUE(statement.endsWith(" AND SUBSTR(UPPER(D.FAM), 1, :n) = :fam ORDER BY D.FIO"));
    }
    EXPECT_EQ(rows(w), QStringList({"105:Повар"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    SqlDatabase db(DataPath);
    auto all = db.query("SELECT KOD FROM \"DANN.DBF\"", {}, false);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->recordCount(), 5);
}

TEST_F(ProbaTest, FiltersKeepTheirOwnCaptionAndLeaveTheStatusLabel)
{
    TFormProba *w = open();
    ASSERT_NE(w, nullptr);
    main->Label2->setText("статус");
    // Exact filter on a section column.
    stand(w, 0, "SPEC"); // Борисов, Учитель
    ExactFilterRequest = 1;
    Tzelt_o::activateChild(w);
    EXPECT_EQ(rows(w), QStringList({"104:Учитель"}));
    EXPECT_EQ(w->windowTitle(), " Фильтр (SPEC = 'Учитель')");
    EXPECT_EQ(ExactFilterRequest, 0);
    // It survives the re-query of the next activation.
    Tzelt_o::activateChild(w);
    EXPECT_EQ(rows(w), QStringList({"104:Учитель"}));

    // The dialog offers every row of the four tables, captioned or not.
    int offered = 0;
    // The answerer plays the user when the filter dialog opens: it picks a field by its caption,
    // types the value and accepts. The heading in Memo2 is used later, when the print title is
    // checked.
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        auto *f = qobject_cast<TFormFilter *>(d);
        ASSERT_NE(f, nullptr);
        offered = f->ListBox1->count();
        f->ListBox1->setCurrentItem(f->ListBox1->findItems("Звание", Qt::MatchExactly).first());
        f->ChooseField();
        typeText(f->Edit1, "л");
        f->Memo2->setPlainText("Офицеры");
        f->BitBtnAccept->click();
    });
    FilterRequest = 1;
    Tzelt_o::activateChild(w);
    EXPECT_EQ(offered, 52 + 6);
    // "л*" matches лейтенант, the rank of KOD 5. His SPEC is Повар, so the earlier SPEC =
    // 'Учитель' condition is not applied at this point, though it is still remembered.
    EXPECT_EQ(rows(w), QStringList({"105:Повар"}));
    EXPECT_EQ(w->windowTitle(), "Фильтр - Звание = 'л*'");
    // An exact filter joins the dialog's expression.
    stand(w, 0, "LK");
    // The handler adds LK = 105 to the remembered conditions and joins them with the dialog's
    // expression. No row has both SPEC 'Учитель' and LK 105, hence the empty result.
    w->BitBtnDanFilzClick();
    EXPECT_EQ(w->query()->filter(), "(((SPEC = 'Учитель')) and (LK = 105)) and (ZVAN = 'л*')");
    EXPECT_EQ(w->windowTitle(), " Фильтр ((SPEC = 'Учитель')) and (LK = 105)");
    EXPECT_TRUE(rows(w).isEmpty());

    // Print headed by the dialog's heading.
    QString title;
    WindowRegistry::registerWindow("TFormPrnast", [&](QWidget *) -> QWidget * { title = PrintTextBefore; return nullptr; });
    SystemWindow::setDialogAnswerer([&](QDialog *d) { title = PrintTextBefore; d->reject(); });
    PrintRequest = 1;
    Tzelt_o::activateChild(w);
    EXPECT_EQ(title, "Офицеры");

    CancelFilterRequest = 1;
    Tzelt_o::activateChild(w);
    EXPECT_EQ(rows(w).size(), 5);
    EXPECT_EQ(w->windowTitle(), w->savedCaption());
    EXPECT_TRUE(w->conditions().isEmpty());
    EXPECT_TRUE(FilterExpression.isEmpty());
    EXPECT_TRUE(FilterText.isEmpty());
    EXPECT_EQ(main->Label2->text(), "статус");
    for (int *f : {&CancelFilterRequest, &ExactFilterRequest, &FilterRequest})
        EXPECT_EQ(*f, 0);
    // Commands the view does not offer stay set.
    EditRequest = AddRequest = CopyRequest = ConfirmFlag = FindNextRequest = 1;
    Tzelt_o::activateChild(w);
    for (int *f : {&EditRequest, &AddRequest, &CopyRequest, &ConfirmFlag, &FindNextRequest})
        EXPECT_EQ(*f, 1);
    // These flags are globals and the view leaves them set, so the test clears them itself;
    // otherwise they would carry over into the next test.
    EditRequest = AddRequest = CopyRequest = ConfirmFlag = FindNextRequest = 0;
}

TEST_F(ProbaTest, SortByASectionColumnIsCheckedAndRemembered)
{
    TFormProba *w = open();
    ASSERT_NE(w, nullptr);
    struct Case
    {
        const char *field;
        const char *order;
    };
    const Case cases[] = {{"ZVAN", "V.ZVAN"}, {"zvan", "V.ZVAN"}, {"KOD", "D.KOD"}, {"REL", "S.REL"},
                          {"FIO", "D.FIO"},   {"NOPE", "D.FIO"}, {"FIO; DROP TABLE x", "D.FIO"},
                          {"D.FIO", "D.FIO"}, {"VID", "D.FIO"}}; // VID is not in the four tables
    // orderColumn() matches the field regardless of case and adds the table's alias. KOD occurs in
    // all four tables and resolves to the main one. Anything not found falls back to D.FIO, so
    // free text never reaches ORDER BY.
    for (const Case &c : cases)
        EXPECT_EQ(w->orderColumn(c.field), c.order) << c.field;

    // Row 2 belongs to Иванов, KOD 1. After the sort the remembered KOD is 4, the new first row:
    // sorting moves to the top, unlike a plain activation, which stays on the employee.
    stand(w, 2, "ZVAN");
    IndexRequest = 1;
    Tzelt_o::activateChild(w);
    EXPECT_EQ(IndexRequest, 0);
    EXPECT_EQ(ListSortField, "ZVAN");
    EXPECT_EQ(ReadSetupValue("iND"), "ZVAN");
    EXPECT_TRUE(w->query()->statement().endsWith("ORDER BY V.ZVAN"));
    // капитан, лейтенант, майор, рядовой (twice)
    EXPECT_EQ(rows(w).mid(0, 3), QStringList({"104:Учитель", "105:Повар", "103:Врач"}));
    EXPECT_EQ(w->rememberedKod(), 4);
}

TEST_F(ProbaTest, PrintCopyHasOneKodAndTheNumberedRows)
{
    TFormProba *w = open();
    ASSERT_NE(w, nullptr);
    QStringList copied;
    int kodColumns = 0;
    QString numeric;
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        numeric = PrintNumericFields;
        DbfTable copy;
        // The print table is read while the dialog is open, then the dialog is rejected. The
        // prefix test also counts names such as KOD_1, so one hit proves that the sections' KOD
        // columns were left out.
        EXPECT_TRUE(copy.open(QString(), PrintTableFile));
        for (int i = 0; i < copy.fieldCount(); ++i)
            kodColumns += copy.field(i).name.startsWith("KOD");
        for (copy.first(); !copy.eof(); copy.next())
            copied << copy.text("NOM") + ":" + copy.text("LK") + ":" + copy.text("ZVAN");
        d->reject();
    });
    PrintNumericFields.clear();
    PrintRequest = 1;
    Tzelt_o::activateChild(w);
    EXPECT_EQ(PrintRequest, 0);
    EXPECT_EQ(PrintTableFile, "DANN_C.DBF");
    EXPECT_EQ(kodColumns, 1);
    ASSERT_EQ(copied.size(), 5);
    EXPECT_EQ(copied.first(), "1:104:капитан");
    EXPECT_EQ(copied.last(), "5:103:майор");
    // The three sections' KOD columns are dropped from the view's 58, which leaves 55.
    EXPECT_EQ(PrintColumnCount, 52 + 6 - 3);
    EXPECT_EQ(PrintFieldNames.size(), PrintColumnCount);
    EXPECT_EQ(PrintFieldNames.count("KOD"), 1);
    EXPECT_TRUE(PrintFieldNames.contains("SPEC"));
    EXPECT_EQ(PrintTextBefore, ReadOrgName() + "  ");
    EXPECT_TRUE(numeric.startsWith("KOD,LK,")) << numeric.toStdString();

    // Excel: no print window, the workbook handed to the desktop.
    QStringList opened;
    Seams::setDocumentOpener([&](const QString &f) { opened << f; return true; });
    copied.clear();
    // With both flags set, Excel takes the place of the print window. The dialog answerer is still
    // installed and would fill copied, so an empty list shows that no dialog came up.
    ExcelRequest = 1;
    PrintRequest = 1;
    Tzelt_o::activateChild(w);
    Seams::setDocumentOpener({});
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(ExcelRequest, 0);
    EXPECT_EQ(PrintRequest, 0);
}

TEST_F(ProbaTest, DoubleClickOpensTheCardOfTheRow)
{
    QStringList seen;
    // Stands in for the card window: it reads the table prepared for the card at the moment of
    // opening and returns no window. The missing SPEC field shows that this table holds the
    // employee's own columns without the joined ones.
    WindowRegistry::registerWindow("TFormKart", [&](QWidget *) -> QWidget * {
        DbfTable copy;
        EXPECT_TRUE(copy.open(QString(), "DANN.DBF"));
        copy.first();
        seen << copy.text("KOD") << copy.text("FAM") << WorkMode;
        EXPECT_EQ(copy.fieldIndex("SPEC"), -1);
        return nullptr;
    });
    TFormProba *w = open();
    ASSERT_NE(w, nullptr);
    w->DBGridDannKeyPress("о");
    ASSERT_EQ(rows(w).size(), 1);
    const QModelIndex cell = w->DataSource1->index(0, 3);
    w->DBGridDann->setCurrentIndex(cell);
    QTest::mouseClick(w->DBGridDann->viewport(), Qt::LeftButton, {}, w->DBGridDann->visualRect(cell).center());
    QTest::mouseDClick(w->DBGridDann->viewport(), Qt::LeftButton, {}, w->DBGridDann->visualRect(cell).center());
    EXPECT_EQ(seen, QStringList({"5", "О'Нил", "sa"}));
    EXPECT_EQ(CurrentKod, 5);
    EXPECT_TRUE(w->searchText().isEmpty());
    // Nothing of the data folder changed.
    SqlDatabase db(DataPath);
    auto q = db.query("SELECT KOD FROM \"DANN.DBF\"", {}, false);
    EXPECT_EQ(q->recordCount(), 5);
}

TEST_F(ProbaTest, MissingSectionTableIsSaidOnceAndTheViewStays)
{
    // The table is removed before the view opens. Each row change refreshes the histories, yet the
    // message count must stay at one. LICEN.DBF is not part of the main join, so the five rows
    // remain.
    QFile::remove(data() + "/LICEN.DBF");
    TFormProba *w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->goToRow(3));
    ASSERT_TRUE(w->goToRow(4));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(rows(w).size(), 5);
}

} // namespace

namespace {

TEST_F(ProbaTest, TheCardFileListOpensBesideTheView)
{
    TDannForm::Register();
    TFormProba *w = open();
    ASSERT_NE(w, nullptr);
    WorkMode = "ka";
    auto *list = qobject_cast<TDannForm *>(main->openChildWindow("TDannForm"));
    ASSERT_NE(list, nullptr);
    Tzelt_o::activateChild(list);
    // TearDown does not remove this name, so the test does it.
    WindowRegistry::unregisterWindow("TDannForm");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_TRUE(notices.isEmpty()) << notices.join("|").toStdString();
    EXPECT_EQ(lkOf(list->query()).size(), 4);
}

} // namespace

namespace {

// Unlike the surname search, the dialog's filter works on the query's rows and leaves the SQL text
// as it was. Each text must match nothing, and cancelling must bring back all five rows before the
// next round.
TEST_F(ProbaTest, TypedFilterValuesNeverChangeTheStatement)
{
    TFormProba *w = open();
    ASSERT_NE(w, nullptr);
    const QString statement = w->query()->statement();
    for (const QString &text : HostileTexts) {
        SCOPED_TRACE(text.toStdString());
        // Set anew in each round because the lambda holds the loop's text by reference.
        SystemWindow::setDialogAnswerer([&](QDialog *d) {
            auto *f = qobject_cast<TFormFilter *>(d);
            ASSERT_NE(f, nullptr);
            f->ListBox1->setCurrentItem(f->ListBox1->findItems("Специальность", Qt::MatchExactly).first());
            f->ChooseField();
            typeText(f->Edit1, text);
            f->BitBtnAccept->click();
        });
        FilterRequest = 1;
        Tzelt_o::activateChild(w);
        EXPECT_TRUE(rows(w).isEmpty());
        EXPECT_EQ(w->query()->statement(), statement);
        CancelFilterRequest = 1;
        Tzelt_o::activateChild(w);
        EXPECT_EQ(rows(w).size(), 5);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

} // namespace

// The card-file list's filter dialog, exact filter, cancel, find next and
// print title.
#include "CardFileFixture.h"

#include "output/PrintJob.h"
#include "output/TFormFilter.h"
#include "personnel/CardList.h"
#include "personnel/TDannForm.h"
#include "shell/OrgName.h"
#include "shell/TMaskEditN.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace {

using namespace cardfile;

class CardFileFilterTest : public CardFileTest
{
protected:
    void SetUp() override
    {
        CardFileTest::SetUp();
        TDannForm::Register();
    }
    void TearDown() override
    {
        CardFileTest::TearDown();
        WindowRegistry::unregisterWindow("TDannForm");
        WindowRegistry::unregisterWindow("TFormPrnast");
    }

    TDannForm *open()
    {
        WorkMode = "ka";
        auto *w = qobject_cast<TDannForm *>(main->openChildWindow("TDannForm"));
        if (w)
            Tzelt_o::activateChild(w);
        QCoreApplication::processEvents();
        return w;
    }

    // The filter dialog answered with one condition on the field titled title.
    struct Answer
    {
        QString title;
        QString op;
        QString value;
        QString heading;
    };
    void answerFilter(const Answer &a)
    {
        SystemWindow::setDialogAnswerer([this, a](QDialog *d) {
            auto *f = qobject_cast<TFormFilter *>(d);
            ASSERT_NE(f, nullptr);
            for (int i = 0; i < f->ListBox1->count(); ++i)
                offered << f->ListBox1->item(i)->text();
            const auto found = f->ListBox1->findItems(a.title, Qt::MatchExactly);
            ASSERT_FALSE(found.isEmpty());
            f->ListBox1->setCurrentItem(found.first());
            f->ChooseField();
            if (!a.op.isEmpty())
                f->OperatorClick(a.op);
            QWidget *editor = f->Edit1->isVisibleTo(f) ? static_cast<QWidget *>(f->Edit1)
                                                       : static_cast<QWidget *>(f->MaskEdit1);
            typeText(editor, a.value);
            f->Memo2->setPlainText(a.heading);
            f->BitBtnAccept->click();
        });
    }
    void relay(int *flag, TDannForm *w)
    {
        *flag = 1;
        Tzelt_o::activateChild(w);
    }
    void column(TDannForm *w, const char *field)
    {
        int c = -1;
        for (int i = 0; i < w->layoutSnapshot().size(); ++i)
            if (w->layoutSnapshot().at(i).field == field)
                c = i;
        ASSERT_GE(c, 0) << field;
        const int row = qMax(0, w->currentRow());
        w->DBGridDann->setCurrentIndex(w->DBGridDann->model()->index(row, c));
    }

    QStringList offered;
};

TEST_F(CardFileFilterTest, FilterDialogExactFilterAndCancelWorkTogether)
{
    TDannForm *w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(lkOf(w->query()), QList<int>({102, 104, 101, 105}));
    const QString statement = w->query()->statement();

    // Exact filter on the department of Борисов: 01.
    ASSERT_TRUE(w->goToRow(1));
    column(w, "B_KOD");
    relay(&ExactFilterRequest, w);
    EXPECT_EQ(lkOf(w->query()), QList<int>({104, 101}));

    // The dialog replaces it by its own expression: salary of 300 and more.
    answerFilter({"Оклад", ">=", "300", "Список по окладам"});
    relay(&FilterRequest, w);
    EXPECT_EQ(FilterAccepted, 1);
    EXPECT_EQ(FilterExpression, "DOL1 >= 300");
    EXPECT_EQ(lkOf(w->query()), QList<int>({104, 105}));
    EXPECT_EQ(main->Label2->text(), "Фильтр - Оклад >= 300");
    EXPECT_EQ(w->windowTitle(), " ВСЕГО - 2 чел.");
    for (int *f : {&FilterRequest, &ExactFilterRequest, &CancelFilterRequest})
        EXPECT_EQ(*f, 0);
    // Only captioned rows of DANN.DBF are offered; "F" goes as "N".
    EXPECT_EQ(offered.size(), 47); // five rows have blank captions
    EXPECT_TRUE(offered.contains("Фамилия"));
    EXPECT_FALSE(offered.contains(""));
    const int salary = int(FilterFieldNames.indexOf("DOL1"));
    ASSERT_GE(salary, 0);
    EXPECT_EQ(FilterFieldTypes.at(salary), "N");

    // A further exact filter brings the first condition back, under the expression.
    ASSERT_TRUE(w->goToRow(0)); // Борисов
    column(w, "BB_K");
    w->BitBtnDanFilz->click();
    EXPECT_EQ(lkOf(w->query()), QList<int>({104}));
    EXPECT_EQ(w->query()->filter(), "(((B_KOD = '01')) and (BB_K = '20')) and (DOL1 >= 300)");
    EXPECT_TRUE(w->windowTitle().startsWith(" ВСЕГО - 1 чел. Фильтр ((B_KOD = '01')) and (BB_K = '20')"))
        << w->windowTitle().toStdString();

    // Print under the filter: the shown rows and the dialog's heading.
    QStringList copied;
    QString title;
    WindowRegistry::registerWindow("TFormPrnast", [&](QWidget *) -> QWidget * {
        title = PrintTextBefore;
        DbfTable copy;
        EXPECT_TRUE(copy.open(QString(), PrintTableFile));
        for (copy.first(); !copy.eof(); copy.next())
            copied << copy.text("NOM") + ":" + copy.text("LK");
        return nullptr;
    });
    relay(&PrintRequest, w);
    EXPECT_EQ(title, "Список по окладам");
    EXPECT_EQ(copied, QStringList({"1:104"}));

    // Cancel: everything back, the filter dialog's state forgotten.
    relay(&CancelFilterRequest, w);
    EXPECT_EQ(lkOf(w->query()), QList<int>({102, 104, 101, 105}));
    EXPECT_TRUE(FilterExpression.isEmpty());
    EXPECT_TRUE(FilterText.isEmpty());
    EXPECT_EQ(w->windowTitle(), w->savedCaption());
    EXPECT_EQ(main->Label2->text(), "     ");
    // The next exact filter starts afresh.
    ASSERT_TRUE(w->goToRow(3)); // О'Нил
    column(w, "FAM");
    w->BitBtnDanFilz->click();
    EXPECT_EQ(w->query()->filter(), "(FAM = 'О''Нил')");
    EXPECT_EQ(lkOf(w->query()), QList<int>({105}));
    // Without a heading the title is the organisation's.
    FilterHeading.clear();
    relay(&PrintRequest, w);
    EXPECT_EQ(title, CardList::printTitle(ReadOrgName(), w->windowTitle()));
    EXPECT_EQ(w->query()->statement(), statement);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

TEST_F(CardFileFilterTest, RefusedDialogAndANewListLeaveNoFilterBehind)
{
    FilterExpression = "FAM = 'И*'";
    FilterHeading = "Старый заголовок";
    TDannForm *w = open();
    ASSERT_NE(w, nullptr);
    // A new list forgets the filter dialog's expression and heading.
    EXPECT_TRUE(FilterExpression.isEmpty());
    EXPECT_TRUE(FilterHeading.isEmpty());
    SystemWindow::setDialogAnswerer([](QDialog *d) { qobject_cast<TFormFilter *>(d)->BitBtnCancel->click(); });
    relay(&FilterRequest, w);
    EXPECT_EQ(FilterAccepted, 0);
    EXPECT_EQ(lkOf(w->query()).size(), 4);
    EXPECT_EQ(w->windowTitle(), w->savedCaption());
    // F6 of the popup menu opens the dialog too.
    int shown = 0;
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        shown += qobject_cast<TFormFilter *>(d) != nullptr;
        d->reject();
    });
    w->N5->trigger();
    EXPECT_EQ(shown, 1);
}

TEST_F(CardFileFilterTest, TypedValuesNeverChangeTheStatement)
{
    TDannForm *w = open();
    ASSERT_NE(w, nullptr);
    const QString statement = w->query()->statement();
    for (const QString &text : HostileTexts) {
        SCOPED_TRACE(text.toStdString());
        messages.clear();
        answerFilter({"Фамилия", "", text, QString()});
        relay(&FilterRequest, w);
        EXPECT_EQ(FilterAccepted, 1);
        EXPECT_EQ(lkOf(w->query()), QList<int>()); // nobody is called so
        EXPECT_EQ(w->query()->statement(), statement);
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        relay(&CancelFilterRequest, w);
        // The typed search scans the rows itself.
        column(w, "FAM");
        w->DBGridDannKeyPress(text.left(1));
        EXPECT_EQ(w->query()->statement(), statement);
        ASSERT_EQ(lkOf(w->query()).size(), 4);
    }
    // An apostrophe of a surname typed into the dialog finds it.
    answerFilter({"Фамилия", "", "О'Н", QString()});
    relay(&FilterRequest, w);
    EXPECT_EQ(lkOf(w->query()), QList<int>({105}));
    SqlDatabase db(DataPath);
    auto all = db.query("SELECT KOD FROM \"DANN.DBF\"", {}, false);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->recordCount(), 5);
}

TEST_F(CardFileFilterTest, FindNextWithoutSearchTextReportsItAndStays)
{
    TDannForm *w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->goToRow(2));
    column(w, "FAM");
    w->BitBtnPrPo->click();
    EXPECT_EQ(w->currentRow(), 2);
    EXPECT_EQ(messages, QStringList("Строка \"\" далее не найдена "));
    EXPECT_EQ(main->Label2->text(), "     ");
    // A relayed find next waits for a search text.
    messages.clear();
    relay(&FindNextRequest, w);
    EXPECT_EQ(FindNextRequest, 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(w->currentRow(), 2);
}

} // namespace

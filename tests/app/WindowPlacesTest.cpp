// Windows of a fresh installation where they stand and how they come back:
// with the card-file list maximised a report's table view opens maximised
// and restores to its own place, and its Excel export returns at once; a
// document kind's own form opens centred in the main window's area with its
// contents at their own places.
#include "FreshInstallation.h"

#include "output/TFormFilV.h"
#include "output/TFormOtc.h"
#include "output/TFormPrnast.h"
#include "output/TFormTabEx.h"
#include "output/TFormTabl.h"
#include "personnel/TFormJDoc.h"
#include "platform/office/XlsxReader.h"
#include "platform/os/TextCodec.h"
#include "shell/DataGrid.h"

#include <QAtomicInt>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Ends the whole test program when the guarded steps do not come back in
// time: a hang fails instead of running until the suite's timeout.
class Watchdog
{
public:
    explicit Watchdog(int seconds, const char *what)
        : m_thread([this, seconds, what] {
              for (int i = 0; i < seconds * 10 && !m_done.loadAcquire(); ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (!m_done.loadAcquire()) {
                  std::fprintf(stderr, "%s did not return within %d s\n", what, seconds);
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        m_done.storeRelease(1);
        m_thread.join();
    }

private:
    QAtomicInt m_done;
    std::thread m_thread;
};

void writeCp1251(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encodeText(text));
}

QMdiSubWindow *subOf(Tzelt_o *main, const char *className)
{
    for (QMdiSubWindow *s : main->mdiArea()->subWindowList())
        if (s->widget() && s->widget()->inherits(className))
            return s;
    return nullptr;
}

} // namespace

namespace {

// The clerk's report "Список для проверки": a table view of a table it
// wrote, run from the report list with the card-file list maximised.
class ReportWithTheListMaximised : public FreshInstallation
{
protected:
    void SetUp() override
    {
        FreshInstallation::SetUp();
        ASSERT_TRUE(start());
        {
            DbfTable t;
            ASSERT_TRUE(DbfTable::create(prog, QStringLiteral("REPT.DBF"),
                                         {FieldDef(QStringLiteral("FIO"), 'C', 30), FieldDef(QStringLiteral("DOL"), 'C', 30)}));
            ASSERT_TRUE(t.open(prog, QStringLiteral("REPT.DBF")));
            for (const char *fio : {"Сидорова Н.П.", "Кузнецов А.В."}) {
                ASSERT_TRUE(t.append() && t.setValue(QStringLiteral("FIO"), QString::fromUtf8(fio))
                            && t.setValue(QStringLiteral("DOL"), QStringLiteral("Бухгалтер")) && t.post());
            }
        }
        writeCp1251(data() + QStringLiteral("/DOCUM/FRMK/REPT.FRM"),
                    QStringLiteral("#// Список для проверки\r\n"
                                   "#STRFILE('par_tabl', '@ВЫХОДНОЙ ФАЙЛ. REPT.DBF @ПОЛЯ. FIO,DOL @НАЗВАНИЯ. ФИО,Должность "
                                   "@РАЗМЕР. 200,150 @ЗАГОЛОВОК. Список @ТЕКСТ ДО ТАБЛИЦЫ. ООО Ромашка'+CHR(13)+CHR(10)+"
                                   "'СПИСОК СОТРУДНИКОВ @ТЕКСТ ПОСЛЕ ТАБЛИЦЫ. Всего сотрудников: 2 @')\r\n"));
        DbfTable otc;
        ASSERT_TRUE(otc.open(data(), QStringLiteral("OTCHETK.DBF")));
        ASSERT_TRUE(otc.append() && otc.setValue(QStringLiteral("NAME"), QStringLiteral("Список для проверки"))
                    && otc.setValue(QStringLiteral("FIEL"), QStringLiteral("REPT.FRM")) && otc.post());
    }

    // The list maximised, "Отчеты", the report run: the table view's frame.
    QMdiSubWindow *runTheReport()
    {
        main->menuItem(QStringLiteral("N7"))->trigger();
        settle();
        QMdiSubWindow *list = main->mdiArea()->subWindowList().value(0);
        if (!list)
            return nullptr;
        list->showMaximized();
        settle();
        main->menuItem(QStringLiteral("S_MenuOtc"))->trigger();
        settle();
        auto *reports = qobject_cast<TFormOtc *>(main->currentChild());
        if (!reports)
            return nullptr;
        reports->setCurrentRow(reports->DBGrid1->model()->rowCount() - 1);
        reports->ToolButtonRunClick();
        settle();
        return subOf(main.get(), "TFormTabl");
    }
};

} // namespace

// The table view opens maximised like the list, filling the area with its
// frame's controls in the main window's menu bar; restored, it is a window
// of its own size at its own place.
TEST_F(ReportWithTheListMaximised, TheTableViewOpensMaximisedAndRestoresToItsOwnPlace)
{
    QMdiSubWindow *viewSub = runTheReport();
    ASSERT_NE(viewSub, nullptr) << messages.join(u'\n').toStdString();
    QMdiArea *area = main->mdiArea();
    EXPECT_EQ(area->activeSubWindow(), viewSub);
    EXPECT_TRUE(viewSub->isMaximized());
    EXPECT_EQ(viewSub->geometry(), QRect(QPoint(0, 0), area->viewport()->size()));
    auto *view = static_cast<TFormTabl *>(viewSub->widget());
    EXPECT_EQ(view->geometry(), viewSub->contentsRect());
    viewSub->showNormal();
    settle();
    EXPECT_FALSE(viewSub->isMaximized());
    EXPECT_EQ(view->size(), QSize(790, 430));
    EXPECT_EQ(view->geometry(), viewSub->contentsRect());
    EXPECT_EQ(viewSub->pos(), QPoint(1, 1));
    EXPECT_TRUE(QRect(QPoint(0, 0), area->viewport()->size()).contains(viewSub->geometry()));
}

// The clerk clicks into the table view, F5, "Просмотр", "Закрыть", "В
// Excel": the export shows and hides the main window's progress while the
// area lays its windows out, and everything comes back within seconds; the
// workbook holds the texts around the table.
TEST_F(ReportWithTheListMaximised, ExcelOfTheReportReturns)
{
    // No program opens workbooks here: the export says where it wrote, in
    // a message window that stands until the clerk closes it, the events
    // of the main window going on under it.
    Seams::setDocumentOpener([](const QString &) { return false; });
    Seams::setMessageHandler([this](const QString &m) {
        messages << m;
        QEventLoop shown;
        QTimer::singleShot(400, &shown, &QEventLoop::quit);
        shown.exec();
    });
    QMdiSubWindow *viewSub = runTheReport();
    ASSERT_NE(viewSub, nullptr) << messages.join(u'\n').toStdString();
    auto *view = static_cast<TFormTabl *>(viewSub->widget());
    QTest::mouseClick(view->DBGrid1->viewport(), Qt::LeftButton, {},
                      view->DBGrid1->visualRect(view->DBGrid1->model()->index(0, 0)).center());
    settle();

    int previews = 0;
    onDialog = [&](QDialog *d) {
        if (auto *p = qobject_cast<TFormPrnast *>(d)) {
            QTest::mouseClick(p->BitBtn2, Qt::LeftButton); // Просмотр
            QTest::mouseClick(p->BitBtn4, Qt::LeftButton); // В Excel
            QTest::mouseClick(p->BitBtn6, Qt::LeftButton); // Закрыть
            return true;
        }
        if (auto *v = qobject_cast<TFormFilV *>(d)) {
            ++previews;
            QTest::mouseClick(v->ToolButton5, Qt::LeftButton); // Закрыть
            return true;
        }
        return false;
    };
    const QString before = TFormTabEx::lastOutputFile();
    {
        Watchdog guard(60, "The Excel export after maximising");
        QTest::keyClick(view->DBGrid1, Qt::Key_F5);
        settle();
    }
    onDialog = {};
    EXPECT_EQ(previews, 1);
    const QString file = TFormTabEx::lastOutputFile();
    ASSERT_NE(file, before) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("Документ записан в файл ") + QDir::toNativeSeparators(file)))
        << messages.join(u'\n').toStdString();
    EXPECT_TRUE(main->Panel1->isHidden()) << "the progress is gone";
    XlsxReader book;
    QString error;
    ASSERT_TRUE(book.open(file, &error)) << error.toStdString();
    EXPECT_EQ(book.cell(1, 2).text.trimmed(), QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(book.cell(2, 2).text.trimmed(), QStringLiteral("СПИСОК СОТРУДНИКОВ"));
    EXPECT_EQ(book.cell(3, 1).text, QStringLiteral("ФИО"));
    EXPECT_EQ(book.cell(4, 1).text, QStringLiteral("Сидорова Н.П."));
    EXPECT_EQ(book.cell(6, 2).text, QStringLiteral("Всего сотрудников: 2"));
    // The area is still the clerk's: the program answers.
    EXPECT_NE(subOf(main.get(), "TFormTabl"), nullptr);
    Seams::setDocumentOpener({});
}

namespace {

// A document kind with its own form ("ПОЗИЦИЯ.ПО ЦЕНТРУ."), opened from the
// journal by a double click.
class KindsOwnForm : public FreshInstallation
{
protected:
    QMdiSubWindow *openTheForm()
    {
        const QString frmk = data() + QStringLiteral("/DOCUM/FRMK/");
        writeCp1251(frmk + QStringLiteral("sprav1.frm"),
                    QStringLiteral("Справка\r\n#ФОРМА.ЗАГОЛОВОК.:=Справка#ФОРМА.ШИРИНА.:=420#ФОРМА.ВЫСОТА.:=246"
                                   "#ФОРМА.ПОЗИЦИЯ.ПО ЦЕНТРУ.#ТЕКСТ1.ВКЛЮЧИТЬ.#ТЕКСТ1.X.Y.:=10#ТЕКСТ1.ЗНАЧЕНИЕ.:=Фамилия"
                                   "#ВВОД-СТРОКА1.ВКЛЮЧИТЬ.#ВВОД-СТРОКА1.X.:=120#ВВОД-СТРОКА1.Y.:=8"));
        writeCp1251(frmk + QStringLiteral("sprav3.frm"), QStringLiteral("Без разделов\r\n"));
        DbfTable kinds;
        if (!kinds.open(data(), QStringLiteral("DOCLISTK.DBF")) || !kinds.append()
            || !kinds.setValue(QStringLiteral("N_VID"), 90) || !kinds.setValue(QStringLiteral("NAZV"), QStringLiteral("Справка"))
            || !kinds.setValue(QStringLiteral("FRM1"), QStringLiteral("sprav1.frm"))
            || !kinds.setValue(QStringLiteral("FRM2"), QStringLiteral("sprav2.frm"))
            || !kinds.setValue(QStringLiteral("FRM3"), QStringLiteral("sprav3.frm"))
            || !kinds.setValue(QStringLiteral("FRM4"), QStringLiteral("sprav4.frm"))
            || !kinds.setValue(QStringLiteral("N_SPR"), QStringLiteral("*")) || !kinds.post())
            return nullptr;
        EXPECT_TRUE(kinds.close()) << kinds.errorText().toStdString();
        main->menuItem(QStringLiteral("N28"))->trigger();
        settle();
        auto *journal = qobject_cast<TFormJDoc *>(main->currentChild());
        if (!journal)
            return nullptr;
        QTableView *kindsGrid = journal->DBGridD;
        int row = -1;
        for (int r = 0; r < kindsGrid->model()->rowCount() && row < 0; ++r)
            if (kindsGrid->model()->index(r, 0).data().toString().trimmed() == u"Справка")
                row = r;
        if (row < 0)
            return nullptr;
        kindsGrid->scrollTo(kindsGrid->model()->index(row, 0));
        const QPoint cell = kindsGrid->visualRect(kindsGrid->model()->index(row, 0)).center();
        QTest::mouseClick(kindsGrid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(kindsGrid->viewport(), Qt::LeftButton, {}, cell);
        settle();
        return subOf(main.get(), "TFormHard");
    }
};

} // namespace

// Its frame stands centred in the main window's area, inside it; its
// elements stand at their own places in the form.
TEST_F(KindsOwnForm, OpensCentredInTheArea)
{
    ASSERT_TRUE(start());
    QMdiSubWindow *sub = openTheForm();
    ASSERT_NE(sub, nullptr) << messages.join(u'\n').toStdString();
    auto *form = static_cast<TFormHard *>(sub->widget());
    const QRect area(QPoint(0, 0), main->mdiArea()->viewport()->size());
    EXPECT_TRUE(area.contains(sub->geometry())) << "inside the area";
    EXPECT_LE(std::abs(sub->geometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(sub->geometry().center().y() - area.center().y()), 1);
    EXPECT_EQ(form->size(), QSize(420, 220));
    // The form fills its frame; its elements stand where the form puts them.
    EXPECT_EQ(form->geometry(), sub->contentsRect());
    auto *label = form->findChild<QLabel *>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->mapTo(form, QPoint(0, 0)), QPoint(10, 10));
    // The scripts read the form's place in the area.
    form->ButtonSodClick();
    QFile coun(PathResolver::resolve(prog + QStringLiteral("/coun_frm")));
    ASSERT_TRUE(coun.open(QIODevice::ReadOnly));
    const QString snapshot = decodeFileText(coun.readAll());
    EXPECT_TRUE(snapshot.contains(QStringLiteral("#ФОРМА.X.|%1|").arg(sub->x()))) << snapshot.toStdString();
    EXPECT_TRUE(snapshot.contains(QStringLiteral("#ФОРМА.Y.|%1|").arg(sub->y()))) << snapshot.toStdString();
}

// With the card-file list maximised the area opens the form maximised too:
// its elements still stand at their own places from the frame's top left,
// not pushed into the middle of the area.
TEST_F(KindsOwnForm, InAMaximisedAreaKeepsItsElementsAtTheirPlaces)
{
    ASSERT_TRUE(start());
    main->menuItem(QStringLiteral("N7"))->trigger();
    settle();
    QMdiSubWindow *list = main->mdiArea()->subWindowList().value(0);
    ASSERT_NE(list, nullptr);
    list->showMaximized();
    settle();
    QMdiSubWindow *sub = openTheForm();
    ASSERT_NE(sub, nullptr) << messages.join(u'\n').toStdString();
    auto *form = static_cast<TFormHard *>(sub->widget());
    const QRect area(QPoint(0, 0), main->mdiArea()->viewport()->size());
    EXPECT_TRUE(area.contains(sub->geometry())) << "inside the area";
    auto *label = form->findChild<QLabel *>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->mapTo(sub, QPoint(0, 0)), sub->contentsRect().topLeft() + QPoint(10, 10))
        << "maximised: " << sub->isMaximized() << ", form at " << form->x() << "," << form->y() << " size "
        << form->width() << "x" << form->height();
    auto *edit = form->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(QRect(QPoint(0, 0), sub->size()).contains(QRect(edit->mapTo(sub, QPoint(0, 0)), edit->size())));
    // Restored, it is a window of its own size again, inside the area.
    sub->showNormal();
    settle();
    EXPECT_EQ(form->size(), QSize(420, 220));
    EXPECT_EQ(form->geometry(), sub->contentsRect());
    EXPECT_TRUE(area.contains(sub->geometry()));
    EXPECT_EQ(label->mapTo(form, QPoint(0, 0)), QPoint(10, 10));
}

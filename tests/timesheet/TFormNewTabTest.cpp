/*
 * Drives the dialog that computes a month's timesheet and follows the table from the working
 * folder to its shared copy in the data folder. The tests click the dialog's buttons, modal or
 * not, then compare three things: whether the dialog closed, which texts were collected in
 * messages, and which KOD values T0305.DBF in the data folder holds. A run that reaches its end
 * adds a row with KOD 99999; a run stopped by a data error hands over its rows without it. The
 * fixture's employees() decides which rows a run can produce.
 */
#include "TimesheetFixture.h"

#include "shell/WindowRegistry.h"
#include "timesheet/TFormNewTab.h"
#include "timesheet/TimesheetWindows.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {

class TFormNewTabTest : public TimesheetFolders
{
protected:
    void SetUp() override
    {
        TimesheetFolders::SetUp();
        // One card in department 01 and one in 02, so that a department filter has something to
        // leave out.
        employees({{1, "Первый", "R", QDate(), QDate(), "01"}, {2, "Второй", "R", QDate(), QDate(), "02"}});
    }
    bool shared() const { return QFileInfo::exists(DbfTable::tablePath(data, S("T0305.DBF"))); }
    // "Все сотрудники" clicked in a fresh dialog; true when it closed itself.
    bool computeAllEmployees()
    {
        // QPointer turns null when the dialog is destroyed, which is how the result below is told.
        QPointer<TFormNewTab> w = new TFormNewTab;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
        // WA_DeleteOnClose destroys the dialog through a deferred delete, which otherwise waits
        // for the event loop. Without this line the pointer would still be set after a proper
        // close.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }

    // Keeps the order of the table, so the comparisons also fix the order of the rows, with 99999
    // last.
    QStringList sharedKods()
    {
        QStringList out;
        for (const auto &r : rows(data, S("T0305.DBF")))
            out << r.value(S("KOD"));
        return out;
    }
};

TEST_F(TFormNewTabTest, LayoutAndCaption)
{
    TFormNewTab w;
    w.show();
    EXPECT_EQ(w.windowTitle(), S("РАСЧЕТ ТАБЕЛЯ за    МАРТ   2005  г."));
    EXPECT_EQ(w.BitBtn1->text(), S("Отказаться"));
    EXPECT_EQ(w.BitBtn2->text(), S("Все сотрудники"));
    EXPECT_EQ(w.BitBtn3->text(), S("По отделам"));
    // QRect::right() is x + width - 1, so one is added to get the true edge: the button ends 5
    // pixels before the window's edge, and its neighbours follow with gaps of 8.
    EXPECT_EQ(w.BitBtn1->geometry().right() + 1, w.width() - 5);
    EXPECT_EQ(w.BitBtn2->geometry().right() + 1, w.BitBtn1->x() - 8);
    EXPECT_EQ(w.BitBtn3->geometry().right() + 1, w.BitBtn2->x() - 8);
    EXPECT_EQ(w.ProgressBar1->width(), w.width() - 32);
    EXPECT_FALSE(w.Edit1->isVisible());
    EXPECT_EQ(w.departmentFilter(), S("all"));
    // With the variable set the picture is kept in that folder; otherwise it goes into the test's
    // own folder.
    const QString shots = qEnvironmentVariable("VELNOR_SHOT_DIR");
    EXPECT_TRUE(w.grab().save(shots.isEmpty() ? tmp.file(S("newtab.png")) : shots + S("/newtab.png")));
}

TEST_F(TFormNewTabTest, AllEmployeesComputesClosesAndHandsOver)
{
    EXPECT_TRUE(computeAllEmployees());
    EXPECT_EQ(messages, QStringList{S(" Расчет закончен ")});
    ASSERT_TRUE(shared());
    EXPECT_EQ(sharedKods(), (QStringList{"1", "2", "99999"}));
}

// The month table held open elsewhere cannot be replaced: the dialog says
// so instead of "Расчет закончен", and the table keeps what it held.
TEST_F(TFormNewTabTest, ATableHeldOpenIsNotClaimedAsComputed)
{
    computeAllEmployees();
    ASSERT_TRUE(shared());
    messages.clear();
    QFile file(DbfTable::tablePath(data, S("T0305.DBF")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole file is kept byte by byte, since equal KOD values alone would not prove that
    // nothing was written.
    const QByteArray before = file.readAll();
    file.close();
    DbfTable held;
    ASSERT_TRUE(held.open(data, S("T0305.DBF"), OpenMode::Shared));
    // One card instead of two makes the second computation differ from the first, so a table that
    // was replaced after all could not pass for the old one.
    employees({{1, "Первый", "R", QDate(), QDate(), "01"}});
    EXPECT_TRUE(computeAllEmployees());
    EXPECT_EQ(messages, QStringList{S(" Табель не записан: он открыт в окне табеля или на другом рабочем месте ")});
    EXPECT_TRUE(held.close()) << held.errorText().toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(TFormNewTabTest, DepartmentCode)
{
    TFormNewTab w;
    w.show();
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    // The first click, with no code entered yet, shows the field and leaves the dialog open; the
    // computation starts with Enter in the field.
    ASSERT_TRUE(w.Edit1->isVisible());
    EXPECT_EQ(w.Edit1->geometry().right() + 1, w.BitBtn3->x() - 5);
    EXPECT_TRUE(w.isVisible());
    QTest::keyClicks(w.Edit1, S("023"));
    // The field takes two characters: of 023 the 3 is dropped.
    EXPECT_EQ(w.Edit1->text(), S("02"));
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    EXPECT_EQ(w.departmentFilter(), S("02"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(sharedKods(), (QStringList{"2", "99999"}));
}

TEST_F(TFormNewTabTest, UnknownDepartmentComputesAll)
{
    TFormNewTab w;
    w.show();
    // The code is in place before the first click, so BitBtn3 computes at once. No card has
    // department 77, and the filter falls back to all instead of giving an empty table.
    w.Edit1->setText(S("77"));
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    EXPECT_EQ(w.departmentFilter(), S("all"));
    EXPECT_EQ(sharedKods(), (QStringList{"1", "2", "99999"}));
    EXPECT_TRUE(messages.isEmpty() || messages == QStringList{S(" Расчет закончен ")});
}

TEST_F(TFormNewTabTest, ClosingWithoutComputationKeepsTheSharedTable)
{
    // An older working copy must not replace the shared table.
    table(S("T0305.DBF"), {FieldDef(S("KOD"), 'N', 6)}, {{5}}, work);
    // The two copies differ in their one KOD, 5 in the working folder and 7 in the data folder, so
    // the check at the end tells which of them survived.
    table(S("T0305.DBF"), {FieldDef(S("KOD"), 'N', 6)}, {{7}});
    TFormNewTab w;
    w.show();
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton); // non-modal: no effect
    EXPECT_TRUE(w.isVisible());
    w.close();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(sharedKods(), QStringList{"7"});
}

TEST_F(TFormNewTabTest, ModalThroughTheRegistry)
{
    RegisterTimesheetComputationWindows();
    EXPECT_TRUE(WindowRegistry::isRegistered(S("TFormNewTab")));
    QWidget *created = WindowRegistry::create(S("TFormNewTab"), nullptr);
    auto *w = qobject_cast<TFormNewTab *>(created);
    ASSERT_NE(w, nullptr);
    // exec() blocks until the dialog closes, so the click has to come from the answerer, which is
    // handed the dialog while it runs. The cast lets other dialogs pass by.
    SystemWindow::setDialogAnswerer([](QDialog *d) {
        if (auto *t = qobject_cast<TFormNewTab *>(d))
            QTest::mouseClick(t->BitBtn2, Qt::LeftButton);
    });
    w->exec();
    SystemWindow::setDialogAnswerer({});
    delete w;
    // The registry outlives this test, so the name is taken out again for the tests after it.
    WindowRegistry::unregisterWindow(S("TFormNewTab"));
    EXPECT_EQ(sharedKods(), (QStringList{"1", "2", "99999"}));
    EXPECT_EQ(messages, QStringList{S(" Расчет закончен ")});
}

TEST_F(TFormNewTabTest, ModalCancelCloses)
{
    TFormNewTab w;
    SystemWindow::setDialogAnswerer([](QDialog *d) {
        if (auto *t = qobject_cast<TFormNewTab *>(d))
            QTest::mouseClick(t->BitBtn1, Qt::LeftButton);
    });
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    SystemWindow::setDialogAnswerer({});
    // Cancelling before a computation creates no table in the data folder at all.
    EXPECT_FALSE(shared());
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace

namespace {

TEST_F(TFormNewTabTest, CancelDuringTheComputationStillHandsOver)
{
    // Closing the window in mid-run must end the same way as pressing BitBtn1.
    for (bool byCloseBox : {false, true}) {
        messages.clear();
        QPointer<TFormNewTab> w = new TFormNewTab;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        // Runs at the first pause between employees.
        QTimer::singleShot(0, w, [w, byCloseBox] {
            EXPECT_TRUE(w->isComputing());
            if (byCloseBox)
                w->close();
            else
                QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
        });
        // This click returns when the computation is over. The zero timer set above fires inside
        // it, when the dialog lets events through, and so finds isComputing() true.
        QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        // The stop takes effect before the first employee's row is stored, so the closing row
        // stands alone.
        EXPECT_EQ(sharedKods(), QStringList{"99999"}) << byCloseBox;
        EXPECT_EQ(messages, QStringList{S(" Расчет закончен ")});
    }
}

TEST_F(TFormNewTabTest, MonthTableOpensInGdal)
{
    const QString ogrinfo = QStandardPaths::findExecutable(S("ogrinfo"));
    if (ogrinfo.isEmpty())
        GTEST_SKIP() << "ogrinfo is not installed";
    TFormNewTab w;
    w.show();
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    QProcess p;
    // Reads the table with a program that shares no code with DbfTable. The encoding is given
    // explicitly so that the Cyrillic texts come out as UTF-8 and can be searched for below.
    p.start(ogrinfo, {S("-al"), S("-q"), S("--config"), S("SHAPE_ENCODING"), S("CP1251"),
                      DbfTable::tablePath(data, S("T0305.DBF"))});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(S("итого:"))) << out.toStdString();
    EXPECT_TRUE(out.contains(S("Первый"))) << out.toStdString();
    EXPECT_TRUE(out.contains(S("B#"))) << out.toStdString();
}

} // namespace

namespace {

TEST_F(TFormNewTabTest, FailuresAreShownAndTheDialogStays)
{
    // Before the shared table is touched: closing leaves it alone.
    table(S("T0305.DBF"), {FieldDef(S("KOD"), 'N', 6)}, {{5}}, work);
    table(S("T0305.DBF"), {FieldDef(S("KOD"), 'N', 6)}, {{7}});
    // Without the holiday table the run fails before it has written a row, so there is nothing to
    // hand over and the shared table must keep its 7.
    QFile::remove(DbfTable::tablePath(data, S("PRAZ.DBF")));
    {
        TFormNewTab w;
        w.show();
        QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_NE(messages[0].indexOf(S("PRAZ")), -1) << messages[0].toStdString();
        w.close();
    }
    // Still one message: closing after this failure adds no remark about a partial timesheet.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(sharedKods(), QStringList{"7"});

    // During the rows: what was written reaches the data folder on closing.
    table(S("PRAZ.DBF"), {FieldDef(S("DATA"), 'D')}, {});
    // The last value is the length of the week. As x it is no number, so the run gets through
    // cards 1 and 2 and fails on card 3.
    append(S("DANN.DBF"), dannRow({3, "Неверная неделя", "R", QDate(), QDate(), "01", "x"}));
    messages.clear();
    TFormNewTab w;
    w.show();
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(messages.size(), 1);
    w.close();
    // The partial table is handed over, but not as a finished one.
    EXPECT_EQ(messages.value(1), S(" Расчет не закончен: табель неполный "));
    // The row of the failing card is in the table already, but the closing row 99999 is not.
    EXPECT_EQ(sharedKods(), (QStringList{"1", "2", "3"}));
}

// "Отказаться" in the modal dialog (the timesheet opened for a month without
// one) after an error: the partial table is handed over and called partial;
// a second try that succeeds is reported as finished.
TEST_F(TFormNewTabTest, RefusingAfterAnErrorSaysTheTimesheetIsPartial)
{
    employees({{1, "Первый", "R", QDate(), QDate(), "01"}, {2, "Второй", "R", QDate(), QDate(), "02", ""}});
    for (const bool mendFirst : {false, true}) {
        SCOPED_TRACE(mendFirst ? "mended, second try" : "refused after the error");
        messages.clear();
        QPointer<TFormNewTab> w = new TFormNewTab;
        // The answerer uses locals by reference, which holds because exec() returns and the
        // answerer is cleared before they go out of scope.
        SystemWindow::setDialogAnswerer([&](QDialog *d) {
            auto *t = qobject_cast<TFormNewTab *>(d);
            if (!t)
                return;
            QTest::mouseClick(t->BitBtn2, Qt::LeftButton);
            // In a lambda a failed ASSERT_ leaves the lambda only; the checks after exec() still
            // run.
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(t->isVisible());
            if (mendFirst) {
                employees({{1, "Первый", "R", QDate(), QDate(), "01"}, {2, "Второй", "R", QDate(), QDate(), "02"}});
                // The second try starts from the beginning: cards 1 and 2 appear once each, and
                // the closing row follows.
                QTest::mouseClick(t->BitBtn2, Qt::LeftButton);
            } else {
                QTest::mouseClick(t->BitBtn1, Qt::LeftButton);
            }
        });
        w->exec();
        SystemWindow::setDialogAnswerer({});
        delete w.data();
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages[1], mendFirst ? S(" Расчет закончен ") : S(" Расчет не закончен: табель неполный "));
        EXPECT_EQ(sharedKods(), mendFirst ? (QStringList{"1", "2", "99999"}) : (QStringList{"1", "2"}));
        // Puts the blank week length back, so the second pass meets the same error before it mends
        // it.
        if (!mendFirst)
            employees({{1, "Первый", "R", QDate(), QDate(), "01"}, {2, "Второй", "R", QDate(), QDate(), "02", ""}});
    }
}

} // namespace

// A data error half-way (the second card's week length is blank) ends the
// progress: the bar does not stand at 50 % waiting for "Отказаться", and
// the window shows the message.
TEST_F(TFormNewTabTest, DataErrorEndsTheProgressAndShowsTheMessage)
{
    employees({{1, "Первый", "R", QDate(), QDate(), "01"}, {2, "Второй", "R", QDate(), QDate(), "02", ""}});
    TFormNewTab w;
    w.show();
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_NE(messages[0], S(" Расчет закончен "));
    EXPECT_TRUE(w.isVisible());
    // QProgressBar::reset() sets the value one below the minimum, which is how a bar without
    // progress is told from one at 0 %.
    EXPECT_EQ(w.ProgressBar1->value(), w.ProgressBar1->minimum() - 1); // reset: no progress shown
    // simplified() turns line breaks and runs of spaces into single spaces, so the label has the
    // wording of the message but not its layout.
    EXPECT_EQ(w.Label1->text(), messages[0].simplified());
    // Another try is possible at once.
    EXPECT_TRUE(w.BitBtn2->isEnabled());
}

// The message is longer than one line of the window: every word stays
// readable and nothing stands over the bar or the buttons.
TEST_F(TFormNewTabTest, ALongMessageIsReadWhole)
{
    employees({{1, "Первый", "R", QDate(), QDate(), "01", ""}});
    TFormNewTab w;
    w.show();
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    const QString text = messages[0].simplified();
    // Guards the test itself: a text that fitted on one line would pass the checks below without
    // any wrapping.
    ASSERT_GT(w.Label1->fontMetrics().horizontalAdvance(text), w.Label1->width()) << "the case needs a long message";
    EXPECT_EQ(w.Label1->text(), text);
    // Works out the height the wrapped text needs at the label's real width; the 10000 is merely
    // room enough not to limit it.
    const QRect needed = w.Label1->fontMetrics().boundingRect(QRect(0, 0, w.Label1->width(), 10000),
                                                             Qt::TextWordWrap, text);
    EXPECT_LE(needed.height(), w.Label1->height());
    EXPECT_LE(w.Label1->geometry().bottom(), w.Bevel1->geometry().top());
    for (QWidget *c : {static_cast<QWidget *>(w.Bevel1), static_cast<QWidget *>(w.BitBtn1),
                       static_cast<QWidget *>(w.BitBtn2), static_cast<QWidget *>(w.BitBtn3)})
        EXPECT_TRUE(w.rect().contains(c->geometry())) << c->objectName().toStdString();
}

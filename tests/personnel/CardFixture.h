/*
 * Builds a complete personnel data folder in a temporary directory and opens the main window over
 * it, so a test can drive a real card and then read the tables back. SetUp fills the program's
 * global state, installs handlers that stand in for the user, writes the tables and registers the
 * card window; TearDown undoes this in nearly the reverse order. A test scripts the handlers
 * through the fixture's fields before it presses a button, and the handlers log what was shown
 * into string lists. The current folder holds the card's work copy and the form exchange files,
 * while DataPath points to the stored tables, so a test can tell an edited value from a saved one.
 */
#pragma once
// A data folder for personnel-card tests: the default dictionary with user
// fields of every type, the personnel table with a few employees, their
// appointment, absence and trip tables, the staff schedule and the
// departments. Run-time forms are not part of it: the card's forms report
// their files missing and close; the test writes the form's answer
// ("doc_frm") while that message is shown.
#include "CardDictionaryRows.h"
#include "forms/TFormHard.h"
#include "personnel/CardDateEdit.h"
#include "personnel/CardWorkCopy.h"
#include "personnel/TDannForm.h"
#include "personnel/TFormKart.h"
#include "personnel/TFormNewDan.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "platform/os/TextCodec.h"
#include "shell/CardDictionary.h"
#include "shell/NumberProcedures.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "shell/TFormDelete.h"
#include "shell/TFormVopr.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"
#include "support/TableRows.h"
#include "support/TempDir.h"
#include "support/TypeKeys.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace cardtest {

// An empty folder name means the current folder, which SetUp has already moved into the temporary
// directory. A failed assertion here leaves just this helper: the test is marked failed, but the
// caller runs on.
inline void makeTable(const QString &folder, const QString &name, const FieldDefs &fields)
{
    QString error;
    ASSERT_TRUE(DbfTable::create(folder, name, fields, TableFormat::FoxPro, &error)) << error.toStdString();
}

// Appends a row of name=value texts (values by the field's kind).
inline void appendRow(const QString &folder, const QString &table, const QList<QPair<QString, QVariant>> &values)
{
    // The table is local to the call, so each row is written through its own opening and no handle
    // is kept for the card to run into.
    DbfTable t;
    ASSERT_TRUE(t.open(folder, table)) << t.errorText().toStdString();
    ASSERT_TRUE(t.append());
    // Fields not listed keep the blank value of a new record. A name the table lacks fails the
    // assertion and leaves before post.
    for (const auto &v : values)
        ASSERT_TRUE(t.setValue(v.first, v.second)) << v.first.toStdString() << t.errorText().toStdString();
    ASSERT_TRUE(t.post()) << t.errorText().toStdString();
}

// Types any text, Cyrillic included, key by key into the widget.
inline void typeText(QWidget *w, const QString &text) { TypeKeys::send(w, text, TypeKeys::noCode); }

// Each test gets its own temporary folder. The public-looking fields at the end are the script:
// set them before the action that opens a dialog or a form, since the handlers read them at that
// moment.
class CardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Taken once per fixture object, so a repeated SetUp can't replace the process's real
        // folder and data path with temporary ones.
        if (m_oldCurrent.isEmpty()) {
            m_oldCurrent = QDir::currentPath();
            m_oldData = DataPath;
        }
        // A test may start over within itself: the folder is emptied first.
        for (const QFileInfo &e : QDir(tmp.path()).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden))
            e.isDir() ? (void)QDir(e.absoluteFilePath()).removeRecursively() : (void)QFile::remove(e.absoluteFilePath());
        messages.clear();
        dialogs.clear();
        formsRun.clear();
        formAnswer = {};
        QDir::setCurrent(tmp.path());
        QDir(tmp.path()).mkpath("data/FOTO");
        QDir(tmp.path()).mkpath("data/PASSPORT");
        // DataPath ends in a backslash, as the program joins names to it directly; data() gives
        // the same folder without one. Outside Windows a backslash is no separator, so the joined
        // name must pass through PathResolver before QFile gets it.
        DataPath = tmp.path() + "/data\\";
        StationNumber = "1";
        WorkMode = "ka";
        // March 2024 is the working period, and new rows take their dates from it: a new sick
        // leave starts with 01.03.2024 and the DAT text 0324.
        PeriodStart = QDate(2024, 3, 1);
        PeriodMonth = "03";
        PeriodYear = "2024";
        VacancyAccountingMode = "1";
        ComplexCalendarsMode = "0";
        InterfaceLanguage.clear();
        MainClientWidth = 1200;
        MainClientHeight = 860;
        UserFieldsPresent = 1;
        CardNewEmployee = 0;
        // These requests are globals that outlive a window. One left set by an earlier test would
        // be carried out by the next card that is activated.
        for (int *f : {&ConfirmFlag, &AddRequest, &CopyRequest, &EditRequest, &PrintRequest, &ExcelRequest,
                       &CardSheet1Saved, &CardSheet2Saved, &ChooserMode})
            *f = 0;
        // The forms' files are absent, so opening a form ends in a message that names a .frm file.
        // That message is the moment to note which layout was asked for and to leave the scripted
        // answer in the current folder.
        Seams::setMessageHandler([this](const QString &m) {
            messages << m;
            if (m.contains(QStringLiteral(".frm"), Qt::CaseInsensitive))
                formsRun << FormLayoutFile;
            if (m.contains(QStringLiteral(".frm"), Qt::CaseInsensitive) && formAnswer) {
                // A null string writes no file, which is a form left without an answer. An empty
                // but non-null string would still write one.
                const QString a = formAnswer();
                if (!a.isNull())
                    tmp.write("doc_frm", encodeText(a));
            }
        });
        // Answers modal dialogs in place of a user. The three known classes are served from the
        // script fields and return early; whatever else appears is logged with its two lines and
        // handed to otherDialog.
        SystemWindow::setDialogAnswerer([this](QDialog *d) {
            if (auto *nd = qobject_cast<TFormNewDan *>(d)) {
                dialogs << "TFormNewDan";
                // Read before a button is pressed, while the dialog still shows the state it was
                // opened with.
                correctionEnabled = nd->BitBtn2->isEnabled();
                // 1 makes a new appointment with the order's number and date, 2 corrects the
                // current one, 3 abandons the save. Another value presses nothing.
                if (appointmentAnswer == 1) {
                    nd->Edit1->setText(orderNumber);
                    nd->DateTimePicker1->setDate(orderDate);
                    nd->BitBtn1->click();
                } else if (appointmentAnswer == 2) {
                    nd->BitBtn2->click();
                } else if (appointmentAnswer == 3) {
                    nd->BitBtn3->click();
                }
                return;
            }
            if (auto *del = qobject_cast<TFormDelete *>(d)) {
                dialogs << "TFormDelete";
                (confirmDelete ? del->BitBtnDel : del->BitBtnNoDel)->click();
                return;
            }
            if (auto *q = qobject_cast<TFormVopr *>(d)) {
                dialogs << "TFormVopr:" + DialogLine1;
                if (confirmQuestion)
                    q->BitBtn1Click();
                else
                    q->BitBtn2Click();
                return;
            }
            // Logged as class:line1|line2, so a test can search the text of a refusal without
            // knowing which class shows it.
            dialogs << QString::fromLatin1(d->metaObject()->className()) + ":" + DialogLine1 + "|" + DialogLine2;
            if (otherDialog)
                otherDialog(d);
        });

        ASSERT_TRUE(CreateCardDictionary());
        const QString wide = QStringLiteral("120");
        // The user fields go in before CreatePersonnelTable runs, because the employee rows below
        // store STAV, UF_C and UF_N and need those columns in the table.
        appendDictionaryRow(data(), {.name = "STAV", .type = "F", .width = "0", .caption = "Ставка", .displayWidth = wide});
        appendDictionaryRow(data(), {.name = "UF_C", .type = "C", .width = "20", .caption = "Текст", .displayWidth = wide});
        appendDictionaryRow(data(), {.name = "UF_N", .type = "N", .width = "0", .caption = "Число", .displayWidth = wide});
        appendDictionaryRow(data(), {.name = "UF_F", .type = "F", .width = "0", .caption = "Сумма", .displayWidth = wide});
        appendDictionaryRow(data(), {.name = "UF_D", .type = "D", .width = "0", .caption = "Дата", .displayWidth = wide});
        appendDictionaryRow(data(), {.name = "UF_S", .type = "C", .width = "15", .caption = "Выбор", .displayWidth = wide,
                                     .lookup = "SPUF.DBF"});
        // openCard reads the dictionary with an empty folder name, so a copy has to lie in the
        // current folder. It is made after the user fields are appended and therefore includes
        // them.
        ASSERT_TRUE(QFile::copy(PathResolver::resolve(DataPath + CardDictionaryTable), tmp.file(CardDictionaryTable)));
        ASSERT_TRUE(CreatePersonnelTable());
        ASSERT_TRUE(CreateAppointmentHistory());
        makeTable(data(), "BOLL.DBF",
                  {FieldDef("KOD", 'N', 10), FieldDef("DATA1", 'D', 8), FieldDef("DATA2", 'D', 8), FieldDef("KOL_D", 'N', 4),
                   FieldDef("NBOL", 'C', 12), FieldDef("MET", 'C', 1), FieldDef("DIAG", 'C', 60), FieldDef("DAT", 'C', 4),
                   FieldDef("MET_T", 'C', 1)});
        makeTable(data(), "OTP.DBF",
                  {FieldDef("KOD", 'N', 10), FieldDef("DATA1", 'D', 8), FieldDef("KOL_D", 'N', 4), FieldDef("DATA2", 'D', 8),
                   FieldDef("OTPER", 'C', 30), FieldDef("S_DATA1", 'D', 8), FieldDef("S_DATA2", 'D', 8),
                   FieldDef("OTP", 'C', 10), FieldDef("DATA3", 'D', 8), FieldDef("OTP_P", 'C', 2), FieldDef("MET_T", 'C', 1)});
        makeTable(data(), "KOM.DBF",
                  {FieldDef("KOD", 'N', 10), FieldDef("DATA1", 'D', 8), FieldDef("DATA2", 'D', 8), FieldDef("NOMKOM", 'C', 10),
                   FieldDef("DATA3", 'D', 8), FieldDef("KOM", 'C', 60), FieldDef("MET_T", 'C', 1)});
        makeTable(data(), "DOL.DBF",
                  {FieldDef("KDOL", 'C', 3), FieldDef("DOL", 'C', 40), FieldDef("DOL1", 'N', 12, 2), FieldDef("RAZR", 'N', 3),
                   FieldDef("KLAS", 'N', 3), FieldDef("KAT", 'C', 10), FieldDef("STAT", 'N', 6, 2),
                   FieldDef("S_STAT", 'N', 6, 2)});
        // STAT is what the vacancy check has to share out: 1.0 for position 001 and 0.5 for 002.
        // With 0.75 of position 001 held by somebody else, 0.25 is left.
        appendRow(data(), "DOL.DBF", {{"KDOL", "001"}, {"DOL", "Бухгалтер"}, {"DOL1", 3000.0}, {"RAZR", 5}, {"KLAS", 1},
                                      {"KAT", "РСС"}, {"STAT", 1.0}, {"S_STAT", 0.0}});
        appendRow(data(), "DOL.DBF", {{"KDOL", "002"}, {"DOL", "Кассир"}, {"DOL1", 2500.0}, {"RAZR", 4}, {"KLAS", 0},
                                      {"KAT", "Служащие"}, {"STAT", 0.5}, {"S_STAT", 0.0}});
        makeTable(data(), "POD.DBF", {FieldDef("POD", 'C', 50), FieldDef("B_KOD", 'C', 2), FieldDef("BB_K", 'C', 2)});
        appendRow(data(), "POD.DBF", {{"POD", "Бухгалтерия"}, {"B_KOD", "01"}, {"BB_K", "10"}});
        appendRow(data(), "POD.DBF", {{"POD", "Склад"}, {"B_KOD", "02"}, {"BB_K", "20"}});
        makeTable(data(), "SPUF.DBF", {FieldDef("ZNACH", 'C', 15)});
        appendRow(data(), "SPUF.DBF", {{"ZNACH", "первый"}});
        appendRow(data(), "SPUF.DBF", {{"ZNACH", "второй"}});
        // Goes to the current folder, not to the data folder like the tables above.
        makeTable(QString(), "ERROR.DBF", {FieldDef("KOD", 'N', 10), FieldDef("LK", 'N', 10)});

        // Two working employees and one dismissed, each with his appointment.
        appendRow(data(), PersonnelTable,
                  {{"KOD", 1}, {"LK", 101}, {"FAM", "ИВАНОВ"}, {"IM", "ИВАН"}, {"OT", "ИВАНОВИЧ"}, {"FIO", "ИВАНОВ И.И."},
                   {"POD", "Бухгалтерия"}, {"DOL", "Бухгалтер"}, {"KDOL", "001"}, {"DOL1", 3000.0},
                   {"D_DOL", QDate(2020, 1, 10)}, {"RAZR", 5}, {"KLAS", 1}, {"B_KOD", "01"}, {"BB_K", "10"},
                   {"METKA", "R"}, {"STAV", 0.75}, {"UF_C", "12 этаж"}, {"UF_N", 7}});
        appendRow(data(), PersonnelTable,
                  {{"KOD", 2}, {"LK", 102}, {"FAM", "ПЕТРОВ"}, {"IM", "ПЁТР"}, {"FIO", "ПЕТРОВ П.."}, {"POD", "Склад"},
                   {"DOL", "Кассир"}, {"KDOL", "002"}, {"DOL1", 2500.0}, {"D_DOL", QDate(2021, 5, 1)}, {"B_KOD", "02"},
                   {"BB_K", "20"}, {"METKA", "R"}, {"STAV", 0.5}});
        appendRow(data(), PersonnelTable,
                  {{"KOD", 3}, {"LK", 103}, {"FAM", "СИДОРОВ"}, {"FIO", "СИДОРОВ"}, {"DOL", "Уволен"}, {"METKA", "Y"},
                   {"D_DOL", QDate(2023, 6, 1)}, {"B_KOD", "01"}, {"BB_K", "10"}});
        // The order of these rows matters: the last one of an employee counts as his current
        // appointment. Employee 3 therefore gets his real position first and the "Уволен" row
        // after it, so that a cancelled dismissal has something to return to.
        appendRow(data(), AppointmentTable,
                  {{"KOD", 1}, {"POD", "Бухгалтерия"}, {"DOL", "Бухгалтер"}, {"KDOL", "001"}, {"DOL1", 3000.0},
                   {"D_DOL", QDate(2020, 1, 10)}, {"RAZR", 5}, {"KLAS", 1}, {"B_KOD", "01"}, {"BB_K", "10"},
                   {"OSN", "12"}, {"DATA1", QDate(2020, 1, 9)}});
        // Deliberately sparse: without a position code or a salary in the row, a test can see a
        // save fill them in.
        appendRow(data(), AppointmentTable, {{"KOD", 2}, {"DOL", "Кассир"}, {"D_DOL", QDate(2021, 5, 1)}});
        appendRow(data(), AppointmentTable,
                  {{"KOD", 3}, {"DOL", "Кладовщик"}, {"POD", "Бухгалтерия"}, {"KDOL", "001"}, {"DOL1", 1800.0},
                   {"D_DOL", QDate(2019, 2, 1)}, {"RAZR", 2}, {"KLAS", 3}, {"B_KOD", "01"}, {"BB_K", "10"}});
        appendRow(data(), AppointmentTable, {{"KOD", 3}, {"DOL", "Уволен"}, {"D_DOL", QDate(2023, 6, 1)}});

        main = std::make_unique<Tzelt_o>();
        // The program reaches its main window through this global, which owns nothing; main does.
        zelt_o = main.get();
        main->resize(1280, 960);
        main->show();
        TFormKart::Register();
        // Takes the place of the position list. An empty chosenPosition is a cancelled choice;
        // otherwise the code is passed in CardPositionCode with AddRequest at 2, and the card is
        // expected to set AddRequest back to 0.
        TFormKart::setPositionChooser([this](QWidget *) {
            if (chosenPosition.isEmpty())
                return false;
            CardPositionCode = chosenPosition;
            AddRequest = 2;
            return true;
        });
        TFormKart::setFileChooser([this](const QString &title, const QString &, const QString &) {
            chooserTitles << title;
            return chosenFile;
        });
    }

    // The windows close first, while the handlers that answer their questions are still in place.
    // The handlers go afterwards, since they hold a pointer to this fixture and must not outlive
    // it.
    void TearDown() override
    {
        if (main)
            main->closeAllChildren();
        // Outside a running event loop deferred deletions stay queued, so they are sent by hand;
        // otherwise closed windows would live on past the globals they use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WindowRegistry::unregisterWindow("TFormKart");
        WindowRegistry::unregisterWindow("TDannForm");
        TFormKart::setPositionChooser({});
        TFormKart::setFileChooser({});
        SystemWindow::setDialogAnswerer({});
        main.reset();
        zelt_o = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Seams::setMessageHandler({});
        DataPath = m_oldData;
        // The process must leave the temporary folder before tmp is destroyed, because Windows
        // can't remove a folder that is some process's current one.
        QDir::setCurrent(m_oldCurrent);
        CardNewEmployee = 0;
        for (int *f : {&ConfirmFlag, &AddRequest, &CopyRequest, &EditRequest, &PrintRequest, &ExcelRequest,
                       &CardSheet1Saved, &CardSheet2Saved, &ChooserMode})
            *f = 0;
    }

    QString data() const { return tmp.path() + "/data"; }

    // A test starting over within itself, as a test of its own.
    void startOver()
    {
        // The logs and formAnswer are reset, but script fields such as appointmentAnswer,
        // orderNumber and chosenPosition keep their values, and so does chooserTitles. Pointers to
        // windows of the earlier round are dead after this call.
        TearDown();
        SetUp();
    }

    // A field of the stored record of the employee with this key, trimmed;
    // "<none>" when there is none.
    QString stored(const QString &name, int kod = 1) const
    {
        const QStringList r = TableRows::texts(DataPath, PersonnelTable, {name}, TableRows::Values::Trimmed, kod);
        return r.isEmpty() ? QStringLiteral("<none>") : r.last();
    }

    // Opens the card of the employee with this key as the list would.
    TFormKart *openCard(int kod)
    {
        // The dictionary comes from the current folder and the record from the data folder. The
        // loop stops with the cursor on the wanted employee, and the card is opened from that
        // position, so the key must exist. The result is null if the window isn't a TFormKart.
        const auto dictionary = ReadCardDictionary(QString(), CardDictionaryTable, nullptr);
        EXPECT_TRUE(dictionary.has_value());
        DbfTable row;
        EXPECT_TRUE(row.open(DataPath, PersonnelTable));
        for (row.first(); !row.eof(); row.next())
            if (row.integer("KOD") == kod)
                break;
        auto *w = qobject_cast<TFormKart *>(CardWorkCopy::openCard(*dictionary, row));
        if (w)
            w->activateWindowHandler();
        QCoreApplication::processEvents();
        return w;
    }

    // Closing is what carries a saved card into DANN.DBF, so stored values are checked after this
    // call. It also sends the deferred deletions, so w must not be used again.
    void closeCard(TFormKart *w)
    {
        ASSERT_NE(w, nullptr);
        // Inside the main window the card sits in an MDI frame, and the frame has to be closed
        // with it.
        if (w->subWindow())
            w->subWindow()->close();
        else
            w->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The rows of a data-folder table as "F1|F2|..." texts of the fields.
    QStringList rows(const QString &table, const QStringList &fields, int kod = -1) const
    {
        // Without a key the whole table is read. Blank fields still give their bars: a row with an
        // empty last field ends in "|".
        return TableRows::texts(DataPath, table, fields, TableRows::Values::AsStored, kod);
    }

    // With several rows for the key the last one wins, which for appointments is the current one.
    QString field(const QString &table, int kod, const QString &name) const
    {
        const QStringList r = rows(table, {name}, kod);
        return r.isEmpty() ? QStringLiteral("<none>") : r.last();
    }

    // The same answer serves every form opened from now on, until it is replaced. Pass QString()
    // for a form that is left without an answer.
    void answerForm(const QString &text) { formAnswer = [text] { return text; }; }

    // Declared first and so destroyed last, after the windows that may still have files open in
    // the folder.
    TempDir tmp;
    std::unique_ptr<Tzelt_o> main;
    QStringList messages, dialogs, formsRun, chooserTitles;
    std::function<QString()> formAnswer;
    std::function<void(QDialog *)> otherDialog;
    // A save corrects the current appointment unless the test chooses otherwise.
    int appointmentAnswer = 2;
    bool correctionEnabled = true;
    bool confirmDelete = true;
    bool confirmQuestion = true;
    QString orderNumber;
    QDate orderDate;
    QString chosenPosition;
    QString chosenFile;
    QString m_oldCurrent, m_oldData;
};

} // namespace cardtest

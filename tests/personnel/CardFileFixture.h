#pragma once
// A data folder with the card dictionary, DANN.DBF and a main window, for
// the windows over the card file: the card-file list and the common bases
// view. Employees of every status; one surname with an apostrophe.
#include "CardDictionaryRows.h"
#include "support/MainWindowFixture.h"
#include "support/TypeKeys.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/db/sql/SqlQuery.h"
#include "shell/CardDictionary.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace cardfile {

struct Employee
{
    int kod;
    int lk;
    const char *fam;
    const char *fio;
    const char *metka;
    const char *dep;
    const char *grp;
    const char *metT;
    const char *foto;
};

inline const Employee Staff[] = {
    {1, 101, "Иванов", "Иванов Иван Иванович", "R", "01", "10", "*", ""},
    {2, 102, "Алексеев", "Алексеев Алексей", "R", "02", "10", "", ""},
    {3, 103, "Петров", "Петров Пётр", "A", "01", "10", "", ""},
    {4, 104, "Борисов", "Борисов Борис", "Y", "01", "20", "", "b.jpg"},
    {5, 105, "О'Нил", "О'Нил Шон", "R", "02", "20", "", ""},
};

// Types text of any alphabet (QTest's key clicks know only Latin keys).
inline void typeText(QWidget *w, const QString &text) { TypeKeys::send(w, text, TypeKeys::latinCode); }

// Typed values that would end a quoted text or a statement if they reached
// one as text.
inline const QStringList HostileTexts = {
    QStringLiteral("x' or '1'='1"), QStringLiteral("\"x\" OR 1=1"), QStringLiteral("a; DELETE FROM DANN"),
    QStringLiteral("'); DROP TABLE \"DANN.DBF\"; --"), QStringLiteral("SELECT * FROM DANN"),
};

// The ground of the card-file windows: the data folder with no department
// chosen, no sort and no current key, the message window's lines collected
// in notices, and the main window at the size the lists are measured in.
class CardListTest : public MainWindowTest
{
protected:
    void enterCardFolder()
    {
        enterDataFolder();
        SystemWindow::setDialogAnswerer([this](QDialog *) { notices << DialogLine1 + DialogLine2; });
        ChosenDepartmentCodes.clear();
        ChosenDepartmentNames.clear();
        ListSortField.clear();
        UserFieldsPresent = 0;
        AddRequest = 0;
        CurrentKod = 0;
    }

    void openCardMainWindow()
    {
        openMainWindow(1100, 760);
        MainClientWidth = 1000;
        MainClientHeight = 600;
    }

    // The LK values of a dataset's rows, in order.
    static QList<int> lkOf(const Dataset *q)
    {
        QList<int> lks;
        if (!q)
            return lks;
        const int lk = q->fieldIndex("LK");
        QVariantList values;
        for (int r = 0; r < q->recordCount(); ++r)
            if (q->rowValues(r, &values))
                lks << values.value(lk).toInt();
        return lks;
    }

    QStringList notices;
};

class CardFileTest : public CardListTest
{
protected:
    void SetUp() override
    {
        m_oldStation = StationNumber;
        enterCardFolder();
        StationNumber = "2";
        FilterExpression.clear();
        FilterText.clear();
        FilterHeading.clear();

        ASSERT_TRUE(CreateCardDictionary());
        ASSERT_TRUE(CreatePersonnelTable());
        ASSERT_TRUE(CreateAppointmentHistory());
        SqlDatabase db(DataPath);
        for (const Employee &e : Staff)
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO \"DANN.DBF\" (KOD, LK, FAM, FIO, METKA, B_KOD, BB_K, MET_T, "
                                                  "POD, DOL, GR, DOL1, FOTO) VALUES (:k, :l, :fam, :f, :m, :d, :g, :t, "
                                                  ":p, :o, :r, :s, :foto)"),
                                   {{"k", e.kod}, {"l", e.lk}, {"fam", QString::fromUtf8(e.fam)},
                                    {"f", QString::fromUtf8(e.fio)}, {"m", QString::fromUtf8(e.metka)},
                                    {"d", QString::fromUtf8(e.dep)}, {"g", QString::fromUtf8(e.grp)},
                                    {"t", QString::fromUtf8(e.metT)}, {"p", QStringLiteral("Бухгалтерия")},
                                    {"o", QStringLiteral("Бухгалтер")}, {"r", QDate(1980, 2, e.kod)},
                                    {"s", 100.5 * e.kod}, {"foto", QString::fromUtf8(e.foto)}}))
                << db.errorText().toStdString();

        openCardMainWindow();
    }
    void TearDown() override
    {
        if (main)
            main->closeAllChildren();
        leaveFolders();
        StationNumber = m_oldStation;
        FilterExpression.clear();
        FilterText.clear();
        FilterHeading.clear();
        ListSortField.clear();
    }

    QString m_oldStation;
};

} // namespace cardfile

#pragma once
// A data folder with the card dictionary, DANN.DBF and a main window, for
// the windows over the card file: the card-file list and the common bases
// view. Employees of every status; one surname with an apostrophe.
#include "support/TempDir.h"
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
inline void typeText(QWidget *w, const QString &text)
{
    for (QChar ch : text) {
        const int key = ch.isDigit() ? Qt::Key_0 + ch.digitValue()
                                     : (ch.unicode() < 128 && ch.isLetter() ? ch.toUpper().unicode() : 0);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Typed values that would end a quoted text or a statement if they reached
// one as text.
inline const QStringList HostileTexts = {
    QStringLiteral("x' or '1'='1"), QStringLiteral("\"x\" OR 1=1"), QStringLiteral("a; DELETE FROM DANN"),
    QStringLiteral("'); DROP TABLE \"DANN.DBF\"; --"), QStringLiteral("SELECT * FROM DANN"),
};

inline void appendDictionaryRow(const QString &folder, const QString &name, const QString &type, const QString &width,
                                const QString &base, const QString &caption, const QString &displayWidth = "33",
                                const QString &nazn = QString())
{
    DbfTable t;
    ASSERT_TRUE(t.open(folder, CardDictionaryTable)) << t.errorText().toStdString();
    ASSERT_TRUE(t.append());
    t.setValue(QStringLiteral("file_n"), name);
    t.setValue(QStringLiteral("file_c"), caption);
    t.setValue(QStringLiteral("file_t"), type);
    t.setValue(QStringLiteral("file_w"), width);
    t.setValue(QStringLiteral("file_v"), displayWidth);
    t.setValue(QStringLiteral("base"), base);
    t.setValue(QStringLiteral("vis"), QStringLiteral("*"));
    t.setValue(QStringLiteral("nazn"), nazn);
    ASSERT_TRUE(t.post()) << t.errorText().toStdString();
}

class CardFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldCurrent = QDir::currentPath();
        m_oldData = DataPath;
        m_oldStation = StationNumber;
        QDir::setCurrent(tmp.path());
        QDir(tmp.path()).mkdir("data");
        DataPath = tmp.path() + "/data\\";
        StationNumber = "2";
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        SystemWindow::setDialogAnswerer([this](QDialog *) { notices << DialogLine1 + DialogLine2; });
        ChosenDepartmentCodes.clear();
        ChosenDepartmentNames.clear();
        ListSortField.clear();
        UserFieldsPresent = 0;
        AddRequest = 0;
        CurrentKod = 0;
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

        main = std::make_unique<Tzelt_o>();
        zelt_o = main.get();
        main->resize(1100, 760);
        main->show();
        MainClientWidth = 1000;
        MainClientHeight = 600;
    }
    void TearDown() override
    {
        if (main)
            main->closeAllChildren();
        SystemWindow::setDialogAnswerer({});
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Seams::setMessageHandler({});
        DataPath = m_oldData;
        StationNumber = m_oldStation;
        QDir::setCurrent(m_oldCurrent);
        for (int *f : {&ConfirmFlag, &AddRequest, &CopyRequest, &EditRequest, &IndexRequest, &FindNextRequest,
                       &FilterRequest, &ExactFilterRequest, &CancelFilterRequest, &PrintRequest, &ExcelRequest,
                       &SaveWindowRequest})
            *f = 0;
        FilterExpression.clear();
        FilterText.clear();
        FilterHeading.clear();
        ListSortField.clear();
    }

    QString data() const { return tmp.path() + "/data"; }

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

    TempDir tmp;
    std::unique_ptr<Tzelt_o> main;
    QStringList messages;
    QStringList notices;
    QString m_oldCurrent;
    QString m_oldData;
    QString m_oldStation;
};

} // namespace cardfile

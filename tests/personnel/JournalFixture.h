#pragma once
// A data folder laid out as a fresh installation lays it out, for the
// journal's and the salary change's tests.
#include "support/RequestFlags.h"
#include "support/TableRows.h"
#include "support/TempDir.h"
#include "platform/db/DbfTable.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/Starter.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

namespace journaltest {

// The journal of the fixture's year.
inline const QString Journal = QStringLiteral("PRI_2025.DBF");

// Rows of a table as "a|b|c" texts (trimmed values), file order.
inline QStringList rowsOf(const QString &folder, const QString &table, const QStringList &fields)
{
    return TableRows::texts(folder, table, fields, TableRows::Values::Trimmed);
}

class DataFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldCurrent = QDir::currentPath();
        m_oldData = DataPath;
        m_oldStation = StationNumber;
        m_oldYear = PeriodYear;
        m_oldStart = PeriodStart;
        QDir::setCurrent(tmp.path());
        QString error;
        Starter::layOut(QStringLiteral("data"), data(), &error);
        ASSERT_TRUE(QFileInfo(data() + "/DOCLISTK.DBF").isFile()) << error.toStdString();
        DataPath = data() + "\\";
        // Work files the start-up makes in the working folder.
        tmp.write("soobfrm", QByteArray());
        tmp.write("zarp_frm", QByteArray());
        StationNumber = QStringLiteral("1");
        PeriodYear = QStringLiteral("2025");
        PeriodStart = QDate(2025, 5, 1);
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        Seams::setClock([] { return QDateTime(QDate(2025, 5, 9), QTime(10, 0)); });
        Seams::setPauseHandler([this](int ms) { pauses << ms; });
        clearRequestFlags();
    }
    void TearDown() override
    {
        Seams::setMessageHandler({});
        Seams::setClock({});
        Seams::setPauseHandler({});
        DataPath = m_oldData;
        StationNumber = m_oldStation;
        PeriodYear = m_oldYear;
        PeriodStart = m_oldStart;
        QDir::setCurrent(m_oldCurrent);
        clearRequestFlags();
    }

    QString data() const { return tmp.path() + "/data"; }

    // A row of the year's journal; the employee's name and the mark "sb"
    // only when given.
    void addDocument(qint64 lichN, qint64 vid, const QDate &date, const QString &nPrik, int sb = 0,
                     const QString &fio = QString())
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), Journal));
        ASSERT_TRUE(t.append());
        EXPECT_TRUE(t.setValue("lich_n", lichN)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("n_vid", vid)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("data", date)) << t.errorText().toStdString();
        EXPECT_TRUE(t.setValue("n_prik", nPrik)) << t.errorText().toStdString();
        if (sb)
            EXPECT_TRUE(t.setValue("sb", sb)) << t.errorText().toStdString();
        if (!fio.isEmpty())
            EXPECT_TRUE(t.setValue("fio", fio)) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }

    TempDir tmp;
    QStringList messages;
    QList<int> pauses;

private:
    QString m_oldCurrent, m_oldData, m_oldStation, m_oldYear;
    QDate m_oldStart;
};

} // namespace journaltest

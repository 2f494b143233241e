/*
 * Gives each timesheet test fresh folders and tables and points the program's global state at
 * them. SetUp() redirects the working directory, the message handler, DataPath and the period,
 * then writes the tables the tests share; TearDown() undoes the redirections that would reach into
 * later tests. The employee cards are not among those tables, so a test that needs them calls
 * employees() itself. Tables are written by field position and read back as trimmed text by field
 * name.
 */
#pragma once
// A data folder and a working folder with small personnel, holiday,
// absence and calendar tables for the timesheet tests.
#include "platform/db/DbfTable.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TimesheetDictionary.h"
#include "support/TempDir.h"
#include "support/QStringPrinter.h"
#include "support/Utf8.h"

#include <QDir>
#include <QVariantList>
#include <gtest/gtest.h>
#include <ostream>

// Day first, with March 2005 as the default month: D(8) is 8 March 2005 and D(1, 4) is 1 April
// 2005.
inline QDate D(int d, int m = 3, int y = 2005) { return QDate(y, m, d); }

// One employee card in short form, turned into a DANN.DBF record by dannRow(). The texts are kept
// as bare pointers, so they should be string literals or otherwise outlive the list.
struct Employee
{
    qint64 kod;
    const char *fio;
    const char *metka;
    // A default QDate() is invalid and ends up as an empty field in the table.
    QDate npd, dDol;
    // From here on the members have defaults, so a braced list may stop after the dates. Setting a
    // later one, such as metT, means writing out all those before it.
    const char *bKod = "01";
    const char *dwee = "5";
    const char *dlit = "8";
    const char *kal = "0";
    const char *metT = "*";
};

class TimesheetFolders : public ::testing::Test
{
protected:
    // Must stay declared before the two paths, because members are initialised in declaration
    // order and both are built from it.
    TempDir tmp;
    QString data = tmp.file(QStringLiteral("data"));
    QString work = tmp.file(QStringLiteral("work"));
    QString previousDir;
    QStringList messages;

    // A derived fixture that overrides this has to call it before anything else, as the folders
    // and globals do not exist until then.
    void SetUp() override
    {
        QDir().mkpath(data);
        QDir().mkpath(work);
        // Saved before the switch to the working folder; the current directory belongs to the
        // whole process and TearDown() has to restore it.
        previousDir = QDir::currentPath();
        QDir::setCurrent(work);
        // The handler captures this fixture, so TearDown() replaces it before the object is
        // destroyed.
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        // DataPath ends with a slash while data does not; code that joins file names to DataPath
        // by plain concatenation depends on it.
        DataPath = data + u'/';
        setPeriod(D(1));
        writeDictionary(DefaultTimesheetRows());
        // One date inside March 2005, one on the first day after it and one in the month before.
        table(QStringLiteral("PRAZ.DBF"), {FieldDef(QStringLiteral("DATA"), 'D'), FieldDef(QStringLiteral("NAME_P"), 'C', 25)},
              {{D(8), S("8 марта")}, {D(1, 4), S("не праздник")}, {D(1, 2), S("февраль")}});
        // The three absence tables share these leading fields, so a test can fill the first four
        // values of any of them in the same order; OTP.DBF adds two more at the end.
        const FieldDefs absence = {FieldDef(QStringLiteral("KOD"), 'N', 6), FieldDef(QStringLiteral("DATA1"), 'D'),
                                   FieldDef(QStringLiteral("DATA2"), 'D'), FieldDef(QStringLiteral("MET_T"), 'C', 1)};
        table(QStringLiteral("KOM.DBF"), absence, {});
        table(QStringLiteral("BOLL.DBF"), absence, {});
        table(QStringLiteral("OTP.DBF"),
              absence + FieldDefs{FieldDef(QStringLiteral("OTPER"), 'C', 20), FieldDef(QStringLiteral("OTP_P"), 'C', 4)}, {});
        table(QStringLiteral("POD.DBF"), {FieldDef(QStringLiteral("B_KOD"), 'C', 2), FieldDef(QStringLiteral("POD"), 'C', 30)},
              {{S("01"), S("Бухгалтерия")}, {S("02"), S("Цех")}});
    }
    void TearDown() override
    {
        Seams::setMessageHandler({});
        QDir::setCurrent(previousDir);
        DataPath.clear();
        DepartmentGroupFilter.clear();
    }
    // Keeps the three period globals in step: 1 November 2004 gives "11" and "2004". The date is
    // stored as passed, so callers give the first of the month.
    void setPeriod(const QDate &start)
    {
        PeriodStart = start;
        PeriodMonth = start.toString(QStringLiteral("MM"));
        PeriodYear = start.toString(QStringLiteral("yyyy"));
    }

    // Values go in by position, so each row must follow the order of defs. A failed ASSERT returns
    // from this helper only, and the calling test carries on with the failure recorded.
    void table(const QString &name, const FieldDefs &defs, const QList<QVariantList> &rows, const QString &folder = {})
    {
        const QString f = folder.isEmpty() ? data : folder;
        QString error;
        ASSERT_TRUE(DbfTable::create(f, name, defs, TableFormat::FoxPro, &error)) << error.toStdString();
        DbfTable t;
        ASSERT_TRUE(t.open(f, name));
        for (const QVariantList &r : rows) {
            ASSERT_TRUE(t.append());
            for (int i = 0; i < r.size(); ++i)
                ASSERT_TRUE(t.setValue(i, r[i])) << t.errorText().toStdString();
            ASSERT_TRUE(t.post()) << t.errorText().toStdString();
        }
    }
    // Adds one record to a table that already exists in the data folder. A shorter list sets only
    // the leading fields.
    void append(const QString &name, const QVariantList &values)
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data, name));
        ASSERT_TRUE(t.append());
        for (int i = 0; i < values.size(); ++i)
            ASSERT_TRUE(t.setValue(i, values[i])) << t.errorText().toStdString();
        ASSERT_TRUE(t.post());
    }

    void writeDictionary(const QList<TimesheetColumnRow> &rows)
    {
        QList<QVariantList> values;
        // The order here must match the field list below, since table() pairs the two by index.
        for (const TimesheetColumnRow &r : rows)
            values << QVariantList{r.tab, r.nameL, r.nameS, r.wid, r.tip, r.formul, r.metka};
        table(TimesheetDictionaryTable,
              {FieldDef(QStringLiteral("TAB"), 'C', 3), FieldDef(QStringLiteral("NAMEL"), 'C', 25),
               FieldDef(QStringLiteral("NAMES"), 'C', 4), FieldDef(QStringLiteral("WID"), 'C', 2),
               FieldDef(QStringLiteral("TIP"), 'C', 1), FieldDef(QStringLiteral("FORMUL"), 'C', TimesheetFormulaWidth),
               FieldDef(QStringLiteral("METKA"), 'C', 1)},
              values);
    }

    // Field order is shared with dannRow(); a column added or moved here needs the same change
    // there.
    static FieldDefs dannFields()
    {
        return {FieldDef(QStringLiteral("KOD"), 'N', 6),   FieldDef(QStringLiteral("B_KOD"), 'C', 2),
                FieldDef(QStringLiteral("BB_K"), 'C', 2),  FieldDef(QStringLiteral("NOM"), 'C', 3),
                FieldDef(QStringLiteral("LK"), 'N', 6),    FieldDef(QStringLiteral("FIO"), 'C', 25),
                FieldDef(QStringLiteral("METKA"), 'C', 1), FieldDef(QStringLiteral("MET_T"), 'C', 1),
                FieldDef(QStringLiteral("NPD"), 'D'),      FieldDef(QStringLiteral("D_DOL"), 'D'),
                FieldDef(QStringLiteral("DWEE"), 'C', 1),  FieldDef(QStringLiteral("DLIT"), 'C', 3),
                FieldDef(QStringLiteral("KAL"), 'C', 2)};
    }
    static QVariantList dannRow(const Employee &e)
    {
        // LK is the code plus 10, so code 3 gets 13 and a mix-up of the two columns shows in a
        // test.
        return {e.kod, S(e.bKod), S("1"), S("7"), e.kod + 10, S(e.fio), S(e.metka), S(e.metT),
                e.npd.isValid() ? QVariant(e.npd) : QVariant(), e.dDol.isValid() ? QVariant(e.dDol) : QVariant(),
                S(e.dwee), S(e.dlit), S(e.kal)};
    }
    // Record numbers follow the list: the first employee is record 1, which tests that go to a
    // card by number count on.
    void employees(const QList<Employee> &list)
    {
        QList<QVariantList> rows;
        for (const Employee &e : list)
            rows << dannRow(e);
        table(QStringLiteral("DANN.DBF"), dannFields(), rows);
    }

    // The rows of a table: field name -> text, in file order.
    QList<QHash<QString, QString>> rows(const QString &folder, const QString &name)
    {
        QList<QHash<QString, QString>> out;
        DbfTable t;
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
        EXPECT_TRUE(t.open(folder, name)) << name.toStdString();
        for (t.first(); !t.eof(); t.next()) {
            QHash<QString, QString> r;
            for (int i = 0; i < t.fieldCount(); ++i)
                r.insert(t.field(i).name, t.text(i).trimmed());
            out << r;
        }
        return out;
    }
    // Returns the first row whose KOD matches as text, so a duplicate further down would go
    // unnoticed. No match gives an empty hash, which tests check with isEmpty().
    QHash<QString, QString> rowOf(const QString &folder, const QString &name, qint64 kod)
    {
        for (const auto &r : rows(folder, name))
            if (r.value(QStringLiteral("KOD")) == QString::number(kod))
                return r;
        return {};
    }
    static QString days(const QHash<QString, QString> &row, int from, int to)
    {
        QStringList out;
        // Both ends are included and the number is padded to two digits, so 3 reads D03. An empty
        // or absent day still keeps its place: days 9 to 11 with nothing on the 9th give "|8|8".
        for (int d = from; d <= to; ++d)
            out << row.value(QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0')));
        return out.join(u'|');
    }
};

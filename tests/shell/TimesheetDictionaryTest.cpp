/*
 * Checks of the timesheet dictionary, the table whose rows decide which columns a month table has.
 * The fixture creates a fresh dictionary in a data folder and sets the global period and station,
 * which the tested functions read instead of taking them as arguments. Tests then edit dictionary
 * rows, derive columns from them and rebuild a filled month table, looking at both the stored data
 * and the messages. The last part writes a dictionary with a narrower formula column and checks
 * how it is widened. Tables held open elsewhere must be left unchanged.
 */
#include "ShellTestSupport.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "shell/ProgramState.h"
#include "shell/TimesheetDictionary.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace {

// Globals carry the state between the fixture and the functions under test. DataPath ends in a
// slash while data does not, so paths built from data add their own.
class TabDict : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        DataPath = data + u'/';
        StationNumber = u"1"_qs;
        // February of a leap year gives 29 day columns, which lets the tests use D29 as the last
        // one.
        setPeriod(QDate(2024, 2, 1));
        ASSERT_TRUE(CreateTimesheetDictionary());
    }
    void TearDown() override
    {
        // The globals outlive the fixture, so a path to this test's folder must not stay behind
        // for the next test.
        DataPath.clear();
        StationNumber.clear();
    }
    // The three period globals have to agree: the month and year strings name the table, and the
    // date gives its number of days. For 1 February 2024 they are "02" and "2024".
    void setPeriod(const QDate &start)
    {
        PeriodStart = start;
        PeriodMonth = start.toString(u"MM"_qs);
        PeriodYear = start.toString(u"yyyy"_qs);
    }
    QStringList names(const FieldDefs &defs)
    {
        QStringList out;
        for (const FieldDef &f : defs)
            out << f.name;
        return out;
    }
    QList<TimesheetColumnRow> rows()
    {
        QString error;
        // A failed read becomes an empty list, so it shows up in the caller's own checks on size
        // or columns.
        return ReadTimesheetDictionary(data, &error).value_or(QList<TimesheetColumnRow>());
    }
    // Sets a column of the dictionary row whose tab (or, for data rows, long name) is key.
    void setRow(const QString &key, const QString &column, const QString &value)
    {
        // Data rows have an empty tab and can be found only by long name. The first match is
        // changed and the search ends there. A failed ASSERT leaves this helper, not the test that
        // called it.
        DbfTable t;
        ASSERT_TRUE(t.open(data, TimesheetDictionaryTable));
        for (t.first(); !t.eof(); t.next())
            if (t.text(u"tab"_qs) == key || t.text(u"nameL"_qs) == key) {
                ASSERT_TRUE(t.edit());
                EXPECT_TRUE(t.setValue(column, value)) << t.errorText().toStdString();
                ASSERT_TRUE(t.post());
                return;
            }
        FAIL() << key.toStdString();
    }
    // A month table as the month computation makes it, with two employees.
    void makeMonthTable(const QString &name)
    {
        QString error;
        // The columns come from the dictionary as it stands now, so this has to run before a test
        // unmarks a row whose column is filled below. It also needs a period with a 29th day.
        const auto defs = MonthTableColumns(rows(), PeriodStart, &error);
        ASSERT_TRUE(defs) << error.toStdString();
        ASSERT_TRUE(DbfTable::create(data, name, *defs, TableFormat::FoxPro, &error)) << error.toStdString();
        DbfTable t;
        ASSERT_TRUE(t.open(data, name, OpenMode::Exclusive));
        for (int kod : {7, 8}) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue(u"KOD"_qs, kod)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(u"FIO"_qs, kod == 7 ? S("Иванов И.И.") : S("Петров П.П."))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(u"D01"_qs, u"8"_qs)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(u"D29"_qs, S("ОТ"))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(u"R001"_qs, u"20"_qs)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(u"H021"_qs, u"160"_qs)) << t.errorText().toStdString();
            ASSERT_TRUE(t.post());
        }
    }
    QStringList column(const QString &table, const QString &name)
    {
        DbfTable t;
        QStringList out;
        EXPECT_TRUE(t.open(data, table));
        // An absent column gives a marker text instead of an empty list, so that a dropped column
        // can be told from a table without records.
        if (t.fieldIndex(name) < 0)
            return {u"no column"_qs};
        for (t.first(); !t.eof(); t.next())
            out << t.text(name);
        return out;
    }
};

} // namespace

TEST_F(TabDict, FreshDictionaryHasTheFifteenRows)
{
    SqlDatabase db(data);
    // The query finds the marked rows; a fresh dictionary has the mark on each of its 15.
    auto used = db.query(u"Select * From TAB.DBF WHERE METKA = \"+\""_qs);
    ASSERT_TRUE(used) << db.errorText().toStdString();
    ASSERT_EQ(used->recordCount(), 15);
    const QList<TimesheetColumnRow> defaults = DefaultTimesheetRows();
    int i = 0;
    for (used->first(); !used->eof(); used->next(), ++i) {
        const TimesheetColumnRow &r = defaults[i];
        // The stored order must match the defaults, since other tests reach rows by index.
        EXPECT_EQ(used->text(u"tab"_qs), r.tab);
        EXPECT_EQ(used->text(u"nameL"_qs) + u'|' + used->text(u"nameS"_qs) + u'|' + used->text(u"tip"_qs) + u'|'
                      + used->text(u"wid"_qs) + u'|' + used->text(u"formul"_qs),
                  r.nameL + u'|' + r.nameS + u'|' + r.tip + u'|' + r.wid + u'|' + r.formul);
    }
    EXPECT_EQ(defaults[0].tab, QString());
    EXPECT_EQ(defaults[11].formul, S("УЧ/"));
    EXPECT_EQ(defaults[12].formul, u"B#/"_qs + S("П#/В#/")); // Latin B first, Cyrillic В last
    // The balance formula, 51 characters, is stored whole: its last "БС/"
    // counts days without pay.
    EXPECT_EQ(defaults[13].formul.size(), 51);
    EXPECT_TRUE(defaults[13].formul.endsWith(S("БС/")));
    EXPECT_EQ(defaults[14].formul, u"1/2/3/4/5/6/7/8/9/10/11/12/  (-#)"_qs);
    // The second call must neither replace the dictionary nor add the rows to it again, hence the
    // count below.
    EXPECT_FALSE(CreateTimesheetDictionary()); // an existing one stays
    EXPECT_EQ(rows().size(), 15);
}

TEST_F(TabDict, MonthColumnsFollowTheMarkedRowsAndTheMonth)
{
    QString error;
    auto defs = MonthTableColumns(rows(), QDate(2024, 2, 1), &error);
    ASSERT_TRUE(defs) << error.toStdString();
    // The order is the six data columns, one column for each day of the month, then the totals. A
    // total is named by its type letter and tab, as type H and tab 021 give H021. Six data rows
    // and nine totals make up the fifteen of the dictionary.
    QStringList expected{u"KOD"_qs, u"B_KOD"_qs, u"BB_K"_qs, u"NOM"_qs, u"LK"_qs, u"FIO"_qs};
    for (int d = 1; d <= 29; ++d)
        expected << QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0'));
    expected << u"R001"_qs << u"R002"_qs << u"R003"_qs << u"R004"_qs << u"R006"_qs << u"R007"_qs << u"R019"_qs
             << u"R020"_qs << u"H021"_qs;
    EXPECT_EQ(names(*defs), expected);
    EXPECT_EQ(defs->at(0), FieldDef(u"KOD"_qs, 'N', 11));
    EXPECT_EQ(defs->at(5), FieldDef(u"FIO"_qs, 'C', 25));
    EXPECT_EQ(defs->at(6), FieldDef(u"D01"_qs, 'C', 4));
    EXPECT_EQ(defs->last(), FieldDef(u"H021"_qs, 'C', 8));
    // April has 30 days: a D31 would also pass this filter and fail the comparison.
    EXPECT_EQ(names(*MonthTableColumns(rows(), QDate(2024, 4, 1), &error)).filter(u"D3"_qs),
              QStringList{u"D30"_qs});

    QList<TimesheetColumnRow> r = rows();
    // The values stand in the order tab, nameL, nameS, wid, tip, formul, metka. A row of type D
    // names its column in the formula before the semicolon, and the width comes from wid, so
    // "KAT;C" with 10 gives a text column KAT of 10.
    r << TimesheetColumnRow{QString(), S("Категория"), u"K"_qs, u"10"_qs, u"D"_qs, u"KAT;C"_qs, u"+"_qs}
      << TimesheetColumnRow{QString(), u"X"_qs, u"X"_qs, u"0"_qs, u"D"_qs, u"DOL1;F"_qs, u"+"_qs}
      << TimesheetColumnRow{u"030"_qs, u"Y"_qs, u"Y"_qs, u"3"_qs, u"C"_qs, u"1/"_qs, u"+"_qs}
      << TimesheetColumnRow{u"031"_qs, u"Z"_qs, u"Z"_qs, u"3"_qs, u"R"_qs, u"1/"_qs, u"-"_qs};
    defs = MonthTableColumns(r, QDate(2024, 2, 1), &error);
    ASSERT_TRUE(defs) << error.toStdString();
    // The added row comes last in the list yet its column stands before the days, so the place
    // follows the type and not the row order.
    EXPECT_EQ(defs->at(6), FieldDef(u"KAT"_qs, 'C', 10)); // after the data rows; ";F" gives nothing
    EXPECT_EQ(defs->at(7).name, u"D01"_qs);
    EXPECT_EQ(defs->last().name, u"C030"_qs); // unmarked R031 left out

    // A copied total names its column twice; a bad width is an error.
    QList<TimesheetColumnRow> twice = rows();
    // Index 7 is the row with tab 002, so its copy asks for R002 a second time.
    twice << twice[7];
    EXPECT_FALSE(MonthTableColumns(twice, QDate(2024, 2, 1), &error));
    EXPECT_TRUE(error.contains(u"R002"_qs)) << error.toStdString();
    QList<TimesheetColumnRow> bad = rows();
    bad[3].wid = u"x"_qs;
    EXPECT_FALSE(MonthTableColumns(bad, QDate(2024, 2, 1), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(TabDict, RebuildKeepsTheMonthsDataAndFollowsTheDictionary)
{
    const QString month = u"T0224.DBF"_qs;
    // The name takes the month and the last two digits of the year.
    EXPECT_EQ(MonthTableName(PeriodMonth, PeriodYear), month);
    // No table for the month: nothing happens, nothing is said.
    EXPECT_FALSE(RebuildMonthTable());
    EXPECT_TRUE(wf.messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(data + u'/' + month));

    makeMonthTable(month);
    // Index files left beside the table would describe the records and columns of the old one, so
    // the rebuild has to remove them.
    wf.dir().write(u"data/T0224.CDX"_qs, "old index");
    wf.dir().write(u"data/T0224.MDX"_qs, "old index");
    // Two changes at once: the H021 column is to disappear and BB_K is to become 5 wide.
    setRow(u"021"_qs, u"metka"_qs, QString());
    setRow(S("Код группы"), u"wid"_qs, u"5"_qs);
    ASSERT_TRUE(RebuildMonthTable()) << wf.messages.join(u'\n').toStdString();
    EXPECT_TRUE(wf.messages.isEmpty()) << wf.messages.join(u'\n').toStdString();
    EXPECT_EQ(column(month, u"H021"_qs), QStringList{u"no column"_qs});
    EXPECT_EQ(column(month, u"FIO"_qs), (QStringList{S("Иванов И.И."), S("Петров П.П.")}));
    EXPECT_EQ(column(month, u"KOD"_qs), (QStringList{u"7"_qs, u"8"_qs}));
    EXPECT_EQ(column(month, u"D29"_qs), (QStringList{S("ОТ"), S("ОТ")}));
    EXPECT_EQ(column(month, u"R001"_qs), (QStringList{u"20"_qs, u"20"_qs}));
    for (const char *gone : {"T0224.CDX", "T0224.MDX"})
        EXPECT_FALSE(QFileInfo::exists(data + u'/' + QLatin1String(gone))) << gone;
    // The working copy must not remain after a successful rebuild.
    EXPECT_FALSE(QFileInfo::exists(wf.file(u"T_COPY.DBF"_qs)));
    {
        // The table object lives in its own block so that it is gone before the next rebuild needs
        // the file.
        DbfTable t;
        ASSERT_TRUE(t.open(data, month));
        EXPECT_EQ(t.field(t.fieldIndex(u"BB_K"_qs)), FieldDef(u"BB_K"_qs, 'C', 5));
    }

    // Marked again: H021 comes back empty.
    setRow(u"021"_qs, u"metka"_qs, u"+"_qs);
    // The 160 stored earlier went with the dropped column; marking the row again brings back the
    // column and not its values.
    ASSERT_TRUE(RebuildMonthTable());
    EXPECT_EQ(column(month, u"H021"_qs), (QStringList{QString(), QString()}));

    // A duplicate column: an error naming it, the table as it was.
    const QByteArray before = wf.dir().read(u"data/"_qs + month);
    // Renaming tab 004 to 003 makes two rows ask for R003. The error has to come before the table
    // is touched, which the comparison of bytes proves.
    setRow(u"004"_qs, u"tab"_qs, u"003"_qs);
    EXPECT_FALSE(RebuildMonthTable());
    ASSERT_EQ(wf.messages.size(), 1);
    EXPECT_TRUE(wf.messages[0].contains(u"R003"_qs)) << wf.messages[0].toStdString();
    EXPECT_EQ(wf.dir().read(u"data/"_qs + month), before);
}

TEST_F(TabDict, MonthTableInUseElsewhereIsLeftAlone)
{
    const QString month = u"T0224.DBF"_qs;
    makeMonthTable(month);
    // With this change a rebuild would have something to alter, so equal bytes afterwards mean
    // that it really did not run.
    setRow(u"021"_qs, u"metka"_qs, QString());
    // Read before the holder takes the table, and compared after it lets go.
    const QByteArray before = wf.dir().read(u"data/"_qs + month);
    TableHeldElsewhere holder(data + u'/' + month);
    ASSERT_TRUE(holder.holding()) << holder.output().toStdString();
    EXPECT_FALSE(RebuildMonthTable());
    EXPECT_TRUE(holder.release());
    EXPECT_EQ(wf.messages, QStringList{S(" База Табель блокирована ")});
    EXPECT_EQ(wf.dir().read(u"data/"_qs + month), before);
}

TEST_F(TabDict, CopyAndMarkOnTheTab)
{
    DbfTable dict;
    ASSERT_TRUE(dict.open(data, TimesheetDictionaryTable));
    dict.first();
    // Seven steps from the first row reach the eighth, past the six data rows and tab 001.
    dict.moveBy(7); // "002"
    CopyTimesheetRow(dict);
    ASSERT_EQ(dict.recordCount(), 16);
    dict.last();
    // The copy gets a 1 after its long name but keeps the tab. Until the user changes that tab,
    // both rows name the same column, which MonthTableColumns refuses.
    EXPECT_EQ(dict.text(u"nameL"_qs), S("Отпускные1"));
    EXPECT_EQ(dict.text(u"tab"_qs), u"002"_qs);
    EXPECT_EQ(dict.text(u"formul"_qs), S("ОТ/"));
    EXPECT_EQ(dict.text(u"metka"_qs), u"+"_qs);

    ToggleTimesheetMark(dict);
    EXPECT_EQ(dict.text(u"metka"_qs), QString());
    ToggleTimesheetMark(dict);
    EXPECT_EQ(dict.text(u"metka"_qs), u"+"_qs);

    // From station 3 both actions do nothing: the mark and the count of 16 stay.
    StationNumber = u"3"_qs;
    ToggleTimesheetMark(dict);
    CopyTimesheetRow(dict);
    EXPECT_EQ(dict.text(u"metka"_qs), u"+"_qs);
    EXPECT_EQ(dict.recordCount(), 16);
}

namespace {

// A dictionary made by an older start-up, with its formula column 50 wide.
void writeNarrowDictionary(const QString &folder, const QList<TimesheetColumnRow> &rows)
{
    QFile::remove(DbfTable::tablePath(folder, TimesheetDictionaryTable));
    ASSERT_TRUE(DbfTable::create(folder, TimesheetDictionaryTable,
                                 {FieldDef(u"TAB"_qs, 'C', 3), FieldDef(u"NAMEL"_qs, 'C', 25), FieldDef(u"NAMES"_qs, 'C', 4),
                                  FieldDef(u"WID"_qs, 'C', 2), FieldDef(u"TIP"_qs, 'C', 1), FieldDef(u"FORMUL"_qs, 'C', 50),
                                  FieldDef(u"METKA"_qs, 'C', 1)},
                                 TableFormat::DBase));
    DbfTable t;
    ASSERT_TRUE(t.open(folder, TimesheetDictionaryTable));
    for (const TimesheetColumnRow &r : rows) {
        ASSERT_TRUE(t.append());
        const QStringList v{r.tab, r.nameL, r.nameS, r.wid, r.tip, r.formul.left(50), r.metka};
        for (int i = 0; i < v.size(); ++i)
            ASSERT_TRUE(t.setValue(i, v[i]));
        ASSERT_TRUE(t.post());
    }
}

} // namespace

TEST_F(TabDict, OlderDictionaryIsWidenedAndItsCutBalanceMended)
{
    EXPECT_FALSE(WidenTimesheetDictionary()) << "a fresh one is wide already";
    QList<TimesheetColumnRow> rows = DefaultTimesheetRows();
    // An empty mark must survive the widening; a mend that simply wrote the default rows again
    // would bring the mark back.
    rows[8].metka.clear();                                   // a row the user took out
    TimesheetColumnRow own = rows[13];
    own.tab = u"022"_qs;
    own.nameL = u"Свой баланс"_qs;
    // Short enough to be stored uncut, so widening must leave it alone even though the row copies
    // the type and width of the balance.
    own.formul = u"1/2/3/4/5/6/7/8/9/10/11/12/B#/П#/В#/ОТ/БЛ/УЧ/КО/"_qs; // the user's own, 49 characters
    rows << own;
    // Station 1 is the one that widens. It comes last so that the dictionary is already wide for
    // the check after the loop.
    for (const char *station : {"2", "", "1"}) {
        SCOPED_TRACE(station);
        writeNarrowDictionary(data, rows);
        StationNumber = QString::fromLatin1(station);
        const bool main = StationNumber == u"1";
        EXPECT_EQ(WidenTimesheetDictionary(), main);
        DbfTable t;
        ASSERT_TRUE(t.open(data, TimesheetDictionaryTable));
        EXPECT_EQ(t.field(t.fieldIndex(u"formul"_qs)).length, main ? TimesheetFormulaWidth : 50);
        EXPECT_TRUE(t.close()) << t.errorText().toStdString();
        const auto stored = ReadTimesheetDictionary(data, nullptr);
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            // After widening the full balance is expected again, although the narrow file had lost
            // its end; from the other stations the cut text stays.
            const QString want = main ? rows[i].formul : rows[i].formul.left(50);
            EXPECT_EQ(stored->at(i).formul, want) << i;
            EXPECT_EQ(stored->at(i).metka, rows[i].metka) << i;
            EXPECT_EQ(stored->at(i).nameL, rows[i].nameL) << i;
        }
    }
    EXPECT_FALSE(WidenTimesheetDictionary()) << "once is enough";
    // A dictionary held by another workstation is left for the next start.
    writeNarrowDictionary(data, rows);
    {
        DbfTable held;
        ASSERT_TRUE(held.open(data, TimesheetDictionaryTable, OpenMode::Exclusive));
        EXPECT_FALSE(WidenTimesheetDictionary());
    }
    // Station 1 is still set from the loop, so the refusal above was due to the exclusive open
    // alone, and the same call now succeeds.
    EXPECT_TRUE(WidenTimesheetDictionary());
}

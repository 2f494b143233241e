/*
 * Checks the card dictionary, a table whose rows describe the columns of other tables, and the
 * rebuilding of those tables from it. Most tests make the default tables with freshBase, rewrite
 * the dictionary, queue answers to the coming questions and run RestructureCardTables. They then
 * compare field lists and column texts, or the raw bytes of the files where nothing may change.
 * The procedures take their settings from globals such as DataPath, StationNumber and SalaryMode,
 * which SetUp fills and TearDown clears.
 */
#include "ShellTestSupport.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "shell/CardDictionary.h"
#include "shell/DictionarySteps.h"
#include "shell/ProgramState.h"
#include "shell/SetupFile.h"
#include "shell/Startup.h"
#include "shell/SystemWindow.h"
#include "support/Utf8.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A workstation "1" with its data folder; questions answered from a list.
class CardDict : public DataFolderTest
{
protected:
    // The label texts of each window shown, joined by "|", in the order the windows came.
    QStringList questions;
    // Taken from the front, one for each window: 1 presses BitBtn1, anything else BitBtn2. When
    // the list is empty the answer is 2, a refusal, so a test must queue each consent it needs.
    QList<int> answers;

    void SetUp() override
    {
        DataFolderTest::SetUp();
        DataPath = data + u'/';
        StationNumber = u"1"_qs;
        SalaryMode = u"0"_qs;
        ListSortField.clear();
        SystemWindow::setDialogAnswerer([this](QDialog *d) {
            QStringList lines;
            // Labels the window lacks are left out, so windows of different shapes can share this
            // answerer.
            for (const char *n : {"Label1", "Label2", "Label3"})
                if (auto *l = d->findChild<QLabel *>(QLatin1String(n)))
                    lines << l->text();
            questions << lines.join(u'|');
            const int a = answers.isEmpty() ? 2 : answers.takeFirst();
            // A window without the wanted button is closed, so that an unexpected one does not
            // keep the test waiting.
            if (auto *b = d->findChild<QPushButton *>(a == 1 ? "BitBtn1" : "BitBtn2"))
                b->click();
            else
                d->close();
        });
    }
    void TearDown() override
    {
        // The answerer holds a pointer to this fixture, so it must go before the fixture does.
        SystemWindow::setDialogAnswerer({});
        DataPath.clear();
        StationNumber.clear();
        SalaryMode.clear();
        ListSortField.clear();
    }

    QStringList fieldsOf(const QString &folder, const QString &table)
    {
        DbfTable t;
        QStringList out;
        // The error text is returned as the only element, so a failed comparison prints why the
        // table did not open.
        if (!t.open(folder, table))
            return {t.errorText()};
        // Gives name, type letter and length, for example "FAM C 20".
        for (const FieldDef &f : t.fields())
            out << QStringLiteral("%1 %2 %3").arg(f.name, QChar(f.type)).arg(f.length);
        return out;
    }
    QStringList names(const QString &table)
    {
        QStringList out;
        // Keeps the part before the first blank, which is the name.
        for (const QString &f : fieldsOf(data, table))
            out << f.section(u' ', 0, 0);
        return out;
    }
    QStringList column(const QString &table, const QString &name)
    {
        DbfTable t;
        QStringList out;
        EXPECT_TRUE(t.open(data, table)) << t.errorText().toStdString();
        // Values come as the table shows them, in record order: a date as "01.02.1980", a number
        // as "1500.5".
        for (t.first(); !t.eof(); t.next())
            out << t.text(name);
        return out;
    }
    // The whole file, so a change in the header or in a deletion mark is noticed as well as one in
    // the values.
    QByteArray bytes(const QString &table) const { return wf.dir().read(u"data/"_qs + table); }

    // The default dictionary and the two tables made from it.
    void freshBase()
    {
        // The dictionary has to come first, as the other two are built from its rows. A failed
        // ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(CreateCardDictionary());
        ASSERT_TRUE(CreatePersonnelTable());
        ASSERT_TRUE(CreateAppointmentHistory());
    }
    // Replaces the dictionary's rows.
    void writeDictionary(const QList<CardFieldRow> &rows)
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data, CardDictionaryTable, OpenMode::Exclusive)) << t.errorText().toStdString();
        ASSERT_TRUE(t.emptyTable());
        for (const CardFieldRow &r : rows) {
            ASSERT_TRUE(t.append());
            // Values are set by position, so this order must match the table's fields, from FILE_N
            // to FILE_CE.
            const QString v[] = {r.file_n, r.file_c, r.file_t, r.file_w, r.file_v, r.file_s,
                                 r.file_p, r.nazn,   r.base,   r.vis,    r.file_cu, r.file_ce};
            for (int i = 0; i < 12; ++i)
                EXPECT_TRUE(t.setValue(i, v[i])) << t.errorText().toStdString();
            ASSERT_TRUE(t.post()) << t.errorText().toStdString();
        }
    }
    QList<CardFieldRow> dictionary()
    {
        QString error;
        // On failure the error is reported and an empty list is returned, so callers need no check
        // of their own.
        const auto rows = ReadCardDictionary(data, CardDictionaryTable, &error);
        EXPECT_TRUE(rows) << error.toStdString();
        return rows.value_or(QList<CardFieldRow>());
    }
    // Makes a row with only the parts that decide the column; the caption and the other members
    // not set here keep their defaults.
    static CardFieldRow row(const QString &n, const QString &t, const QString &w, const QString &base = u"DANN.DBF"_qs,
                            const QString &nazn = QString())
    {
        CardFieldRow r;
        r.file_n = n;
        r.file_t = t;
        r.file_w = w;
        r.base = base;
        r.nazn = nazn;
        r.file_v = u"10"_qs;
        return r;
    }
    // Fills integer, text, float and date columns, so that a restructuring has to carry each kind
    // across. Only the first person gets an appointment.
    void addPeople()
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data, PersonnelTable, OpenMode::Exclusive));
        const struct { int kod; const char *fam, *kat; double sal; } people[] = {
            {1, "Иванов", "Первая", 1500.5}, {2, "Петрова", "Вторая", 2100}};
        for (const auto &p : people) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue(u"KOD"_qs, p.kod)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(u"FAM"_qs, S(p.fam))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(u"KAT"_qs, S(p.kat))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(u"DOL1"_qs, p.sal)) << t.errorText().toStdString();
            // The day equals the code, which gives 01.02.1980 and 02.02.1980.
            EXPECT_TRUE(t.setValue(u"GR"_qs, QDate(1980, 2, p.kod))) << t.errorText().toStdString();
            ASSERT_TRUE(t.post()) << t.errorText().toStdString();
        }
        DbfTable n;
        ASSERT_TRUE(n.open(data, AppointmentTable, OpenMode::Exclusive));
        ASSERT_TRUE(n.append());
        EXPECT_TRUE(n.setValue(u"KOD"_qs, 1)) << n.errorText().toStdString();
        EXPECT_TRUE(n.setValue(u"DOL"_qs, S("Инженер"))) << n.errorText().toStdString();
        EXPECT_TRUE(n.setValue(u"OSN"_qs, u"12"_qs)) << n.errorText().toStdString();
        EXPECT_TRUE(n.setValue(u"DATA1"_qs, QDate(2020, 1, 15))) << n.errorText().toStdString();
        ASSERT_TRUE(n.post()) << n.errorText().toStdString();
    }
};

} // namespace

TEST_F(CardDict, StartUpCreatesTheDictionaryAndTheTablesOnce)
{
    RegisterDictionaries();
    // The steps run in this order because the appointment history is made from the dictionary.
    ASSERT_TRUE(StartupSteps::run(StartupSteps::CardDictionary));
    ASSERT_TRUE(StartupSteps::run(StartupSteps::AppointmentHistory));
    EXPECT_TRUE(wf.messages.isEmpty()) << wf.messages.join(u'\n').toStdString();

    // The dictionary as the statements make it, its rows read back through SQL.
    EXPECT_EQ(fieldsOf(data, CardDictionaryTable),
              (QStringList{u"FILE_N C 10"_qs, u"FILE_C C 50"_qs, u"FILE_T C 1"_qs, u"FILE_W C 3"_qs, u"FILE_V C 3"_qs,
                           u"FILE_S C 11"_qs, u"FILE_P C 20"_qs, u"NAZN C 1"_qs, u"BASE C 15"_qs, u"VIS C 1"_qs,
                           u"FILE_CU C 50"_qs, u"FILE_CE C 50"_qs}));
    SqlDatabase db(data);
    auto sk = db.query(u"SELECT * FROM DANN_SK.DBF"_qs);
    ASSERT_TRUE(sk) << db.errorText().toStdString();
    // ASSERT, because the loop below uses the record number as an index into the default rows.
    ASSERT_EQ(sk->recordCount(), 52);
    const QList<CardFieldRow> defaults = DefaultCardRows();
    int i = 0;
    // The index moves together with the record, so the order of the rows is checked along with
    // their content.
    for (sk->first(); !sk->eof(); sk->next(), ++i) {
        const CardFieldRow &r = defaults[i];
        EXPECT_EQ(sk->text(u"file_n"_qs), r.file_n);
        EXPECT_EQ(sk->text(u"file_c"_qs), r.file_c.trimmed()) << i; // a lone blank reads back empty
        // The "|" keeps the width and the mark apart, so a character slipping from one to the
        // other is noticed.
        EXPECT_EQ(sk->text(u"file_t"_qs) + sk->text(u"file_w"_qs) + u'|' + sk->text(u"nazn"_qs),
                  r.file_t + r.file_w + u'|' + r.nazn);
        // These three are the same in every default row: "10", "DANN.DBF" and the mark "*".
        EXPECT_EQ(sk->text(u"file_v"_qs) + sk->text(u"base"_qs) + sk->text(u"vis"_qs), u"10DANN.DBF*"_qs);
        // The joined text is empty only if all four fields are.
        EXPECT_EQ(sk->text(u"file_s"_qs) + sk->text(u"file_p"_qs) + sk->text(u"file_cu"_qs) + sk->text(u"file_ce"_qs),
                  QString());
    }
    EXPECT_EQ(defaults[0].file_c, S("КОД"));
    EXPECT_EQ(defaults[38].file_c, u" "_qs); // MNTD: one blank
    // Built from character codes, since the Latin letter looks just like the Cyrillic one in the
    // source.
    EXPECT_EQ(defaults[43].file_c, QString(QChar(0x041D)) + QChar(u'C') + QChar(0x0414)); // Latin C in the middle
    EXPECT_EQ(defaults[51].file_n, u"FOTO"_qs);

    // DANN.DBF: 52 columns in row order.
    const QStringList dann = fieldsOf(data, PersonnelTable);
    ASSERT_EQ(dann.size(), 52);
    EXPECT_EQ(dann[0], u"KOD N 11"_qs);
    EXPECT_EQ(dann[3], u"FAM C 20"_qs);
    EXPECT_EQ(dann[9], u"GR D 8"_qs);
    EXPECT_EQ(dann[14], u"DOL1 F 12"_qs);
    EXPECT_EQ(dann[51], u"FOTO C 50"_qs);
    EXPECT_EQ(names(AppointmentTable).join(u','),
              u"KOD,POD,DOL,KDOL,DOL1,D_DOL,RAZR,KLAS,B_KOD,BB_K,MET_T,METKA,KNET,FOTO,OSN,DATA1"_qs);
    // Fourteen columns come before these two, so mid(14) leaves the end of the table.
    EXPECT_EQ(fieldsOf(data, AppointmentTable).mid(14), (QStringList{u"OSN C 10"_qs, u"DATA1 D 8"_qs}));
    // The dictionary was copied into the working folder on the way.
    EXPECT_TRUE(QFileInfo::exists(wf.file(u"DANN_SK.DBF"_qs)));

    // A second start changes nothing.
    const QByteArray sk1 = bytes(CardDictionaryTable), d1 = bytes(PersonnelTable), n1 = bytes(AppointmentTable);
    // With the tables in place both steps must leave them alone, which the byte comparison below
    // proves.
    StartupSteps::run(StartupSteps::CardDictionary);
    StartupSteps::run(StartupSteps::AppointmentHistory);
    EXPECT_EQ(bytes(CardDictionaryTable), sk1);
    EXPECT_EQ(bytes(PersonnelTable), d1);
    EXPECT_EQ(bytes(AppointmentTable), n1);
    // The registered steps are not part of the fixture, so they are taken out here and do not
    // reach later tests.
    StartupSteps::remove(StartupSteps::CardDictionary);
    StartupSteps::remove(StartupSteps::AppointmentHistory);
    StartupSteps::remove(StartupSteps::TimesheetDictionary);
}

TEST_F(CardDict, TypesBecomeColumns)
{
    // The type letter decides the column, and the width counts only for C and S: N gives 11, F
    // gives 12 and D gives 8 although the width is "0". An empty statement with type 0 stands for
    // no column. Case matters, as "c" shows.
    const struct { const char *t, *w, *sql; char type; int length; } cases[] = {
        {"C", "20", "CHARACTER(20)", 'C', 20}, {"S", "30", "CHARACTER(30)", 'C', 30}, {"N", "0", "INTEGER", 'N', 11},
        {"F", "0", "FLOAT(12,2)", 'F', 12},    {"D", "0", "DATE", 'D', 8},            {"X", "0", "", 0, 0},
        {"c", "5", "", 0, 0},
    };
    for (const auto &c : cases) {
        const CardFieldRow r = row(u"A"_qs, QString::fromLatin1(c.t), QString::fromLatin1(c.w));
        EXPECT_EQ(CardSqlType(r), QString::fromLatin1(c.sql)) << c.t;
        FieldDef f;
        // Starts as true, so a call that forgot to set it would fail on the unknown types.
        bool has = true;
        QString error;
        // An unknown type is not an error: the call succeeds and only reports that there is no
        // column.
        ASSERT_TRUE(CardFieldDef(r, &f, &has, &error)) << error.toStdString();
        EXPECT_EQ(has, c.type != 0) << c.t;
        if (has) {
            EXPECT_EQ(f.type, c.type);
            EXPECT_EQ(f.length, c.length);
        }
    }
    // The row of unknown type drops out without leaving a stray comma, and blanks around the name
    // and the width are removed.
    EXPECT_EQ(CardSqlColumnList({row(u"A"_qs, u"N"_qs, u"0"_qs), row(u"B"_qs, u"?"_qs, u"0"_qs),
                                 row(u" C "_qs, u"S"_qs, u" 7"_qs)}),
              u"A INTEGER, C CHARACTER(7)"_qs);
    // A width that is no whole number (an empty one too) is an error.
    for (const char *w : {"", "x", "1.5", "-2"}) {
        FieldDef f;
        bool has = false;
        QString error;
        EXPECT_FALSE(CardFieldDef(row(u"FAM"_qs, u"C"_qs, QString::fromLatin1(w)), &f, &has, &error)) << w;
        // The message has to name the field, so that the user can find the faulty row.
        EXPECT_TRUE(error.contains(u"FAM"_qs)) << error.toStdString();
    }
}

TEST_F(CardDict, RestructuringKeepsTheDataAndFollowsTheDictionary)
{
    freshBase();
    addPeople();
    // Edits: KAT renamed, FAM wider, OT chosen from a list, a user field
    // after FOTO, a row of an unknown type, two rows of a section table.
    QList<CardFieldRow> rows = DefaultCardRows();
    // The indexes are positions in the default rows: 20 is KAT, 3 is FAM, 5 is OT and 6 is FIO.
    rows[20].file_n = u"KATEG"_qs;
    rows[3].file_w = u"30"_qs;
    rows[5].file_t = u"S"_qs;
    rows[5].file_w = u"30"_qs;
    rows[6].file_t = u"X"_qs; // FIO: no column any more
    rows << row(u"STAV"_qs, u"F"_qs, u"0"_qs) << row(u"VID"_qs, u"C"_qs, u"10"_qs, u"OBRS.DBF"_qs)
         << row(u"DATA"_qs, u"D"_qs, u"0"_qs, u"OBRS.DBF"_qs);
    writeDictionary(rows);
    // The sort field, its copy in the setup file and the user field flag are set here so that the
    // checks below can see them reset.
    ListSortField = u"FAM"_qs;
    EXPECT_TRUE(WriteSetupValue(u"iND"_qs, u"FAM"_qs));
    UserFieldsPresent = 1;

    // One consent is enough: OBRS.DBF does not exist yet and is created without asking. A further
    // question would be refused and would show in the list.
    answers = {1};
    RestructureCardTables();
    EXPECT_EQ(questions, QStringList{S("Изменить структуру|карточек в базе|DANN.DBF?")});
    EXPECT_EQ(wf.messages, QStringList{S("Конец преобразования")});
    EXPECT_EQ(ListSortField, QString());
    EXPECT_EQ(ReadSetupValue(u"iND"_qs), QString());
    EXPECT_EQ(UserFieldsPresent, 0);

    const QStringList dann = fieldsOf(data, PersonnelTable);
    // 52 columns less one plus one, so the count alone proves nothing and the places are checked
    // as well.
    ASSERT_EQ(dann.size(), 52); // FIO gone, STAV added
    EXPECT_EQ(dann[3], u"FAM C 30"_qs);
    EXPECT_EQ(dann[5], u"OT C 30"_qs);
    EXPECT_EQ(dann[6], u"POL C 3"_qs);
    // KAT was at 20; with FIO gone the columns after it move up by one.
    EXPECT_EQ(dann[19], u"KATEG C 10"_qs);
    EXPECT_EQ(dann[51], u"STAV F 12"_qs);
    // Values are carried over by column name, so the wider FAM keeps its texts.
    EXPECT_EQ(column(PersonnelTable, u"FAM"_qs), (QStringList{S("Иванов"), S("Петрова")}));
    EXPECT_EQ(column(PersonnelTable, u"KOD"_qs), (QStringList{u"1"_qs, u"2"_qs}));
    EXPECT_EQ(column(PersonnelTable, u"GR"_qs), (QStringList{u"01.02.1980"_qs, u"02.02.1980"_qs}));
    EXPECT_EQ(column(PersonnelTable, u"DOL1"_qs), (QStringList{u"1500.5"_qs, u"2100"_qs}));
    // A renamed column arrives empty.
    EXPECT_EQ(column(PersonnelTable, u"KATEG"_qs), (QStringList{QString(), QString()}));

    // The same consent also rebuilds the appointment table, whose last two columns keep their
    // place and their data.
    EXPECT_EQ(fieldsOf(data, AppointmentTable).mid(14), (QStringList{u"OSN C 10"_qs, u"DATA1 D 8"_qs}));
    EXPECT_EQ(column(AppointmentTable, u"DOL"_qs), QStringList{S("Инженер")});
    EXPECT_EQ(column(AppointmentTable, u"OSN"_qs), QStringList{u"12"_qs});
    EXPECT_EQ(column(AppointmentTable, u"DATA1"_qs), QStringList{u"15.01.2020"_qs});
    // The missing section table was created without a question.
    EXPECT_EQ(fieldsOf(data, u"OBRS.DBF"_qs), (QStringList{u"VID C 10"_qs, u"DATA D 8"_qs}));
    EXPECT_TRUE(QFileInfo::exists(wf.file(u"DANN_N.DBF"_qs)));

    // Refusing: the personnel tables stay, the section table is asked about.
    const QByteArray d1 = bytes(PersonnelTable), n1 = bytes(AppointmentTable), o1 = bytes(u"OBRS.DBF"_qs);
    // The bytes were taken after the first run, so the refusal is measured against the new
    // structure.
    questions.clear();
    wf.messages.clear();
    // OBRS.DBF exists by now, so there are two questions, one for each base.
    answers = {2, 2};
    RestructureCardTables();
    EXPECT_EQ(questions, (QStringList{S("Изменить структуру|карточек в базе|DANN.DBF?"),
                                      S("Изменить структуру|карточек в базе|OBRS.DBF?")}));
    // The closing message comes even when everything was refused.
    EXPECT_EQ(wf.messages, QStringList{S("Конец преобразования")});
    EXPECT_EQ(bytes(PersonnelTable), d1);
    EXPECT_EQ(bytes(AppointmentTable), n1);
    EXPECT_EQ(bytes(u"OBRS.DBF"_qs), o1);

    // Elsewhere than on workstation "1" nothing is even asked.
    StationNumber = u"2"_qs;
    questions.clear();
    // No answers are left and any question would be refused, so the empty list is what shows that
    // nothing was asked.
    RestructureCardTables();
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(CardDict, DuplicateNamesStopBeforeAnythingChanges)
{
    freshBase();
    addPeople();
    const QByteArray d1 = bytes(PersonnelTable), n1 = bytes(AppointmentTable);
    const struct { const char *first, *second, *reported; } cases[] = {
        {"TEL", "TEL ", "TEL"},
        {"Tel", "TEL", "TEL"}, // the table stores names upper case: one column
    };
    for (const auto &c : cases) {
        QList<CardFieldRow> rows = DefaultCardRows();
        // In the first case the names differ only by a trailing blank, in the second only by case;
        // both end up as one column name.
        rows[29].file_n = QString::fromLatin1(c.first);
        rows[30].file_n = QString::fromLatin1(c.second);
        // This nameless row makes 53. Finding it again afterwards shows that the duplicate stopped
        // the run before blank rows were deleted.
        rows.insert(2, row(QString(), u"C"_qs, u"5"_qs));
        writeDictionary(rows);
        wf.messages.clear();
        // The user agrees, so it is the duplicate and not a refusal that keeps the tables as they
        // were.
        answers = {1};
        RestructureCardTables();
        EXPECT_EQ(wf.messages, QStringList{S("Двойное имя поля ") + QString::fromLatin1(c.reported)
                                           + S(" в базе DANN.DBF")})
            << c.first;
        EXPECT_EQ(bytes(PersonnelTable), d1);
        EXPECT_EQ(bytes(AppointmentTable), n1);
        EXPECT_EQ(dictionary().size(), 53) << "the blank row stays";
    }

    // Blank names of DANN.DBF rows (two in a row) are deleted, the rest runs.
    QList<CardFieldRow> rows = DefaultCardRows();
    rows.insert(4, row(u"  "_qs, u"C"_qs, u"5"_qs));
    // Two neighbours matter, because a loop that steps on after a deletion would pass over the
    // second one.
    rows.insert(5, row(QString(), u"C"_qs, u"5"_qs));
    rows << row(QString(), u"C"_qs, u"5"_qs, u"OBRS.DBF"_qs); // another base: left alone
    writeDictionary(rows);
    wf.messages.clear();
    answers = {1};
    RestructureCardTables();
    EXPECT_EQ(wf.messages.last(), S("Конец преобразования"));
    // 52 + 3 added = 55, less the two blank rows of DANN.DBF; the blank row of OBRS.DBF stays.
    EXPECT_EQ(dictionary().size(), 53);
    EXPECT_EQ(column(PersonnelTable, u"FAM"_qs), (QStringList{S("Иванов"), S("Петрова")}));
}

TEST_F(CardDict, BadWidthMissingSalaryFieldsOrABusyTableReplaceNothing)
{
    freshBase();
    addPeople();
    const QByteArray d1 = bytes(PersonnelTable), n1 = bytes(AppointmentTable);
    // Each failure below must leave the same bytes, so all of them are measured against one pair
    // of copies.
    auto unchanged = [&] {
        EXPECT_EQ(bytes(PersonnelTable), d1);
        EXPECT_EQ(bytes(AppointmentTable), n1);
    };

    // A bad width in a row of NAZN.DBF: DANN.DBF is not replaced either.
    QList<CardFieldRow> rows = DefaultCardRows();
    rows[12].file_w = u"4O"_qs; // DOL, letter O
    writeDictionary(rows);
    answers = {1};
    RestructureCardTables();
    // A single message also means that the closing one did not come. ASSERT guards the index on
    // the next line.
    ASSERT_EQ(wf.messages.size(), 1);
    EXPECT_TRUE(wf.messages[0].contains(u"DOL"_qs)) << wf.messages[0].toStdString();
    unchanged();

    // Salary mode without DANN_SZ.DBF.
    writeDictionary(DefaultCardRows());
    // Salary mode needs the table DANN_SZ.DBF, which this test has not created.
    SalaryMode = u"1"_qs;
    wf.messages.clear();
    answers = {1};
    RestructureCardTables();
    ASSERT_EQ(wf.messages.size(), 1);
    EXPECT_TRUE(wf.messages[0].contains(u"DANN_SZ"_qs)) << wf.messages[0].toStdString();
    unchanged();
    // Set back, or the cases below would stop for this reason instead of their own.
    SalaryMode = u"0"_qs;

    // A value the new width cannot hold.
    rows = DefaultCardRows();
    // "Иванов" has six letters. The run stops and names the field instead of cutting the text to
    // four.
    rows[3].file_w = u"4"_qs;
    writeDictionary(rows);
    wf.messages.clear();
    answers = {1};
    RestructureCardTables();
    ASSERT_EQ(wf.messages.size(), 1);
    EXPECT_TRUE(wf.messages[0].contains(u"FAM"_qs)) << wf.messages[0].toStdString();
    unchanged();

    // DANN.DBF held open by another process.
    writeDictionary(DefaultCardRows());
    TableHeldElsewhere holder(data + u"/DANN.DBF"_qs);
    ASSERT_TRUE(holder.holding()) << holder.output().toStdString();
    wf.messages.clear();
    answers = {1};
    RestructureCardTables();
    // Released before unchanged() reads the file that the other process was holding.
    EXPECT_TRUE(holder.release());
    EXPECT_EQ(wf.messages, QStringList{S("База DANN.DBF занята другим пользователем, структура не изменена")});
    unchanged();
}

TEST_F(CardDict, SalaryFieldsComeFirstWithTheirDefinition)
{
    freshBase();
    addPeople();
    // This table has only name, width and type, in another order than the dictionary, so the
    // values below are set by name.
    ASSERT_TRUE(DbfTable::create(data, SalaryFieldsTable,
                                 {FieldDef(u"FILE_N"_qs, 'C', 10), FieldDef(u"FILE_W"_qs, 'C', 3),
                                  FieldDef(u"FILE_T"_qs, 'C', 1)}));
    {
        // The inner block ends the life of this object before the restructuring needs the table.
        DbfTable sz;
        ASSERT_TRUE(sz.open(data, SalaryFieldsTable, OpenMode::Exclusive));
        // KOD and FAM also stand in the dictionary, FAM with a width of 20 there; SUMMA is new.
        for (const auto &[n, w, t] : {std::tuple{"KOD", "0", "N"}, {"FAM", "40", "C"}, {"SUMMA", "0", "F"}}) {
            ASSERT_TRUE(sz.append());
            EXPECT_TRUE(sz.setValue(u"FILE_N"_qs, QString::fromLatin1(n))) << sz.errorText().toStdString();
            EXPECT_TRUE(sz.setValue(u"FILE_W"_qs, QString::fromLatin1(w))) << sz.errorText().toStdString();
            EXPECT_TRUE(sz.setValue(u"FILE_T"_qs, QString::fromLatin1(t))) << sz.errorText().toStdString();
            ASSERT_TRUE(sz.post());
        }
    }
    SalaryMode = u"1"_qs;
    answers = {1};
    RestructureCardTables();
    EXPECT_EQ(wf.messages, QStringList{S("Конец преобразования")});
    const QStringList dann = fieldsOf(data, PersonnelTable);
    // Three salary fields plus the 52 of the dictionary, less KOD and FAM, which would otherwise
    // come twice.
    ASSERT_EQ(dann.size(), 53);
    // FAM has the salary width of 40, and NOM is the first dictionary field to follow.
    EXPECT_EQ(dann.mid(0, 4), (QStringList{u"KOD N 11"_qs, u"FAM C 40"_qs, u"SUMMA F 12"_qs, u"NOM C 5"_qs}));
    EXPECT_EQ(column(PersonnelTable, u"FAM"_qs), (QStringList{S("Иванов"), S("Петрова")}));
}

TEST_F(CardDict, TabProcedures)
{
    freshBase();
    DbfTable dict;
    ASSERT_TRUE(dict.open(data, CardDictionaryTable));
    // Goes to a row counted from 0. It starts from the first record each time, so it does not
    // depend on where the table stood.
    auto at = [&](int row) {
        dict.first();
        dict.moveBy(row);
    };

    // Types: an empty one and a lower-case letter are refused with the message.
    const struct { const char *type, *after; bool message; } types[] = {
        {"", "", true}, {"c", "", true}, {"Q", "", true}, {"S", "S", false}, {"D", "D", false}};
    for (const auto &c : types) {
        at(1);
        ASSERT_TRUE(dict.edit());
        EXPECT_TRUE(dict.setValue(u"file_t"_qs, QString::fromLatin1(c.type))) << dict.errorText().toStdString();
        ASSERT_TRUE(dict.post());
        wf.messages.clear();
        // Works on the current record after it has been posted, as when the user leaves a cell. A
        // refused type is emptied and not put back to its former value.
        CheckCardCell(dict, u"FILE_T"_qs);
        EXPECT_EQ(dict.text(u"file_t"_qs), QString::fromLatin1(c.after)) << c.type;
        EXPECT_EQ(wf.messages.size(), c.message ? 1 : 0) << c.type;
        if (c.message) {
            EXPECT_EQ(wf.messages[0], S("Установите для поля значения типа C N F D S"));
        }
    }
    at(1);
    ASSERT_TRUE(dict.edit());
    EXPECT_TRUE(dict.setValue(u"file_n"_qs, S("stav"))) << dict.errorText().toStdString();
    ASSERT_TRUE(dict.post());
    // The column name may come in either case: FILE_T above, file_n here.
    CheckCardCell(dict, u"file_n"_qs);
    EXPECT_EQ(dict.text(u"file_n"_qs), u"STAV"_qs);

    // Marks toggle between "*" and empty.
    at(2);
    // Default rows carry "*" in this column, so the first toggle clears it.
    ToggleCardMark(dict, u"vis"_qs);
    EXPECT_EQ(dict.text(u"vis"_qs), QString());
    ToggleCardMark(dict, u"vis"_qs);
    EXPECT_EQ(dict.text(u"vis"_qs), u"*"_qs);
    ToggleCardMark(dict, u"nazn"_qs);
    EXPECT_EQ(dict.text(u"nazn"_qs), u"*"_qs);

    // Another workstation changes nothing.
    StationNumber = u"2"_qs;
    // The limit to workstation "1" lies in these procedures, not in the table: the direct edit
    // below succeeds, and only the change to upper case is left out.
    ToggleCardMark(dict, u"vis"_qs);
    EXPECT_EQ(dict.text(u"vis"_qs), u"*"_qs);
    ASSERT_TRUE(dict.edit());
    EXPECT_TRUE(dict.setValue(u"file_n"_qs, u"low"_qs)) << dict.errorText().toStdString();
    ASSERT_TRUE(dict.post());
    CheckCardCell(dict, u"file_n"_qs);
    EXPECT_EQ(dict.text(u"file_n"_qs), u"low"_qs);
    // Set back because the steps below are meant for workstation "1".
    StationNumber = u"1"_qs;

    // Lookup lists come from the working folder's table, in its order.
    ASSERT_TRUE(DbfTable::create(QString(), u"POL.DBF"_qs, {FieldDef(u"NAME"_qs, 'C', 10)}));
    {
        DbfTable pol;
        ASSERT_TRUE(pol.open(QString(), u"POL.DBF"_qs, OpenMode::Exclusive));
        for (const char *v : {"муж", "жен"}) {
            ASSERT_TRUE(pol.append());
            EXPECT_TRUE(pol.setValue(0, S(v))) << pol.errorText().toStdString();
            ASSERT_TRUE(pol.post());
        }
    }
    // The name is in lower case with a trailing blank, as a dictionary cell may hold it, and still
    // finds POL.DBF.
    EXPECT_EQ(CardLookupValues(u"pol.dbf "_qs), (QStringList{S("муж"), S("жен")}));
    // A missing table gives an empty list.
    EXPECT_EQ(CardLookupValues(u"NONE.DBF"_qs), QStringList());
    EXPECT_EQ(CardLookupValues(u"../data/DANN.DBF"_qs), QStringList());

    // Closing: the first row with an empty name goes, the dictionaries are packed.
    at(5);
    ASSERT_TRUE(dict.edit());
    EXPECT_TRUE(dict.setValue(u"file_n"_qs, QString())) << dict.errorText().toStdString();
    ASSERT_TRUE(dict.post());
    DeleteFirstBlankCardRow(dict);
    // One of the 52 rows is gone from the count.
    EXPECT_EQ(dict.recordCount(), 51);
    // Closed first, so that the packing does not meet a table this test still holds open.
    EXPECT_TRUE(dict.close()) << dict.errorText().toStdString();
    PackDictionaries();
    DbfTable packed;
    ASSERT_TRUE(packed.open(data, CardDictionaryTable));
    // Deleting a DBF record only marks it, so the records in the file itself are counted: 51 shows
    // that the marked one was really removed.
    EXPECT_EQ(packed.fileRecordCount(), 51);
}

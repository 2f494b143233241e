// Table functions of scripts over small tables made in a temporary folder.
#include "ScriptTestSupport.h"
#include "platform/db/DbfTable.h"
#include "script/ScriptSource.h"
#include "script/ScriptTables.h"
#include "shell/Seams.h"
#include "shell/TableWorkers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// KADR.DBF: three employees; KADR2.DBF: a second table for the two-alias cases.
void makeTables(const QString &folder)
{
    // Order matters: makeTables fills fields by zero-based position, while the script functions
    // ending in NO count from 1, so KOD is position 1 below and FIELDNAMEBYNO(2) in a script. PR
    // is left unfilled; it is the logical field that scripts are expected to be refused when they
    // read or change it.
    const FieldDefs fields = {FieldDef(QStringLiteral("FAM"), 'C', 20),   FieldDef(QStringLiteral("KOD"), 'N', 5),
                              FieldDef(QStringLiteral("OKLAD"), 'N', 10, 2), FieldDef(QStringLiteral("DR"), 'D', 8),
                              FieldDef(QStringLiteral("B_KOD"), 'C', 2),  FieldDef(QStringLiteral("Z001"), 'N', 8, 2),
                              FieldDef(QStringLiteral("Z002"), 'N', 8, 2), FieldDef(QStringLiteral("Z012"), 'N', 8, 2),
                              FieldDef(QStringLiteral("Z015"), 'N', 8, 2), FieldDef(QStringLiteral("Z020"), 'N', 8, 2),
                              FieldDef(QStringLiteral("Z021"), 'N', 8, 2), FieldDef(QStringLiteral("PR"), 'L', 1)};
    // The rows are chosen for the cases: Петров has a null date, B_KOD repeats 01 on records 1 and
    // 3, and FAM already stands in alphabetical order. An index on B_KOD+FAM therefore gives
    // records 1, 3, 2, while one on FAM keeps 1, 2, 3.
    struct Row
    {
        const char *fam;
        int kod;
        double oklad;
        QDate dr;
        const char *bkod;
    } rows[] = {{"Иванов", 1, 1000.5, QDate(1980, 2, 1), "01"},
                {"Петров", 2, 2000, QDate(), "02"},
                {"Сидоров", 3, 1500, QDate(1975, 5, 15), "01"}};
    // ASSERT_TRUE leaves this function alone, which has to return void for it. When SetUp is the
    // caller, a failure here also keeps the test body from running; when a test body is the
    // caller, that test goes on with whatever was made.
    for (const char *name : {"KADR.DBF", "KADR2.DBF"}) {
        ASSERT_TRUE(DbfTable::create(folder, QString::fromLatin1(name), fields));
        DbfTable t;
        ASSERT_TRUE(t.open(folder, QString::fromLatin1(name)));
        for (const Row &r : rows) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue(0, QString::fromUtf8(r.fam))) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(1, r.kod)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(2, r.oklad)) << t.errorText().toStdString();
            // A null date is not written, so DR stays blank in record 2; scripts are expected to
            // read it as 30.12.1899.
            if (r.dr.isValid())
                EXPECT_TRUE(t.setValue(3, r.dr)) << t.errorText().toStdString();
            EXPECT_TRUE(t.setValue(4, QString::fromUtf8(r.bkod))) << t.errorText().toStdString();
            // Field Znnn gets nnn times the record's KOD, which makes sums easy to check: in
            // record 2 the fields Z015, Z020 and Z021 hold 30, 40 and 42, hence the 112 expected
            // of SUMFIL('015', '020-021').
            const double z[] = {1, 2, 12, 15, 20, 21};
            for (int k = 0; k < 6; ++k)
                EXPECT_TRUE(t.setValue(5 + k, z[k] * r.kod)) << t.errorText().toStdString();
            ASSERT_TRUE(t.post()) << t.errorText().toStdString();
        }
    }
}

// Scripts and checks mostly name tables without a folder, so the temporary folder is made the
// current one while a test runs. GoogleTest builds a new fixture for each test, so table changes
// do not pass from one test to the next, but the cases looped over inside one test share the same
// files.
class ScriptTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_old = QDir::currentPath();
        QDir::setCurrent(m_tmp.path());
        makeTables(m_tmp.path());
    }
    // Runs before m_tmp is destroyed, so the process has left the temporary folder by then. The
    // message handler is dropped as well, because a test may have installed one that refers to its
    // own local list.
    void TearDown() override
    {
        QDir::setCurrent(m_old);
        Seams::setMessageHandler({});
    }
    TempDir m_tmp;
    QString m_old;
};

// NAME has to come before OPEN: it picks the file, and on an alias already open it ends the run
// with an error. Cases that call ADDINDEX need the table closed and therefore name it themselves
// instead of using this lead.
const char *const Open = "#T1.NAME('KADR')#T1.OPEN()";

} // namespace

// OPEN leaves T1 on record 1, which is where a case's script starts. No case writes to the table,
// so their order does not matter.
TEST_F(ScriptTables, FunctionResults)
{
    // MOVEBY stops at the ends: from record 1, MOVEBY(10) lands on 3. A LOCATE that finds nothing
    // leaves the record as it was; it minds the case of letters but takes numbers and dates as
    // text, such as '3' or '15.05.1975'. A filter moves to its first match, so KOD>1 reads Петров,
    // and a blank filter brings back all 3 records. SUMFIL passes over codes that have no field:
    // '099-120' adds nothing to the 1 from Z001.
    struct Case
    {
        const char *script; // after T1 opened on KADR.DBF
        const char *r;      // the value of R
    } cases[] = {
        {"#R:=T1.ALIAS()", "'KADR.DBF'"},
        {"#R:=t1.count()", "3"},
        {"#R:=T1.FIELDCOUNT()", "12"},
        {"#R:=T1.RECNO()", "1"},
        {"#T1.LAST()#R:=T1.RECNO()", "3"},
        {"#T1.LAST()#T1.MOVEBY(-1)#R:=T1.RECNO()", "2"},
        {"#T1.MOVEBY(10)#R:=T1.RECNO()", "3"},
        {"#T1.LAST()#T1.MOVEBY(-10)#R:=T1.RECNO()", "1"},
        {"#T1.FIRST()#T1.PRIOR()#R:=T1.BOF()", ".T."},
        {"#R:=T1.ZNACH('FAM')", "'Иванов'"},
        {"#R:=T1.ZNACH('fam')", "'Иванов'"},
        {"#R:=T1.ZNACH('OKLAD')", "1000.5"},
        {"#R:=T1.ZNACH('KOD')+1", "2"},
        {"#R:=T1.ZNACH('DR')", "01.02.1980"},
        {"#T1.NEXT()#R:=T1.ZNACH('DR')", "30.12.1899"},
        {"#T1.NEXT()#R:=T1.ZNACHNO(4)", "30.12.1899"},
        {"#R:=T1.ZNACHNO(1)", "'Иванов'"},
        {"#R:=T1.FIELDNAMEBYNO(2)", "'KOD'"},
        {"#R:=T1.FIELDNOBYNAME('OKLAD')", "3"},
        {"#R:=T1.TYPEFIELDNO(4)", "'D'"},
        {"#R:=T1.TYPEFIELDNO(12)", "'N'"},
        {"#R:=T1.TYPEFIELDNAME('OKLAD')", "'N'"},
        {"#R:=T1.TYPEFIELDNAME('FAM')", "'C'"},
        {"#R:=T1.FINDFIELD('b_kod')", ".T."},
        {"#R:=T1.FINDFIELD('NOPE')", ".F."},
        {"#R:=T1.ALLTRIM(' A ')", "'A'"},
        {"#R:=T1.LOCATE('FAM','Петров')", ".T."},
        {"#T1.LOCATE('FAM','Петров')#R:=T1.RECNO()", "2"},
        {"#R:=T1.LOCATE('FAM','петров')", ".F."},
        {"#T1.LAST()#T1.LOCATE('FAM','Нет')#R:=T1.RECNO()", "3"},
        {"#R:=T1.LOCATE('KOD','3')", ".T."},
        {"#R:=T1.LOCATE('DR','15.05.1975')", ".T."},
        {"#R:=T1.FOUND()", ".F."},
        {"#T1.LOCATE('KOD','2')#R:=T1.FOUND()", ".T."},
        {"#T1.FILTER('B_KOD='+CHR(39)+'01'+CHR(39))#R:=T1.COUNT()", "2"},
        {"#T1.FILTER('KOD>1')#R:=T1.ZNACH('FAM')", "'Петров'"},
        {"#T1.FILTER('KOD>1')#T1.FILTER('  ')#R:=T1.COUNT()", "3"},
        {"#R:=T1.SUMFIL('001-012')", "15"},
        {"#T1.NEXT()#R:=T1.SUMFIL('015', '020-021')", "112"},
        {"#R:=T1.SUMFIL('001-001', '099-120')", "1"},
        {"#S:=''#WHILE .NOT. T1.EOF()#S:=S+T1.ZNACH('FAM')+','#T1.NEXT()#ENDW#R:=S", "'Иванов,Петров,Сидоров,'"},
        {"#S:=0#WHILE (.NOT. T1.EOF()) .OR. (1=2)#S:=S+T1.ZNACH('KOD')#T1.NEXT()#ENDW#R:=S", "6"},
        {"#T1.CLOSE()#R:=T1.EOF()", ".T."},
    };
    for (const Case &c : cases) {
        auto r = runScript(QString::fromUtf8(Open) + QString::fromUtf8(c.script));
        EXPECT_TRUE(r->normal()) << c.script << " " << r->messages().toStdString();
        // The comparison is of text, so the form counts too: strings keep their quotes, dates read
        // dd.mm.yyyy, and 1000.5 must not come back as 1000.50.
        EXPECT_EQ(r->var(QStringLiteral("R")), QString::fromUtf8(c.r)) << c.script;
    }
}

TEST_F(ScriptTables, NamesAndSearchMark)
{
    // NAME turns the file name to upper case and adds .DBF when there is no extension, so 'a.txt'
    // keeps its own. T3 is neither named nor opened, and asking it for FOUND() is still no error.
    auto r = runScript(QStringLiteral("#T1.NAME('PRAZ')#A:=T1.ALIAS()#T2.NAME('a.txt')#B:=T2.ALIAS()#C:=T3.FOUND()"));
    EXPECT_EQ(r->var(QStringLiteral("A")), QStringLiteral("'PRAZ.DBF'"));
    EXPECT_EQ(r->var(QStringLiteral("B")), QStringLiteral("'A.TXT'"));
    EXPECT_EQ(r->var(QStringLiteral("C")), QStringLiteral(".F.")) << "no search yet";

    // One found mark for every alias.
    r = runScript(QStringLiteral("#T1.NAME('KADR')#T1.OPEN()#T2.NAME('KADR2')#T2.INDEXNAME('')#T2.OPEN()"
                                 "#T1.LOCATE('KOD','1')"
                                 "#T2.CLOSE()#T2.ADDINDEX('FAMI','FAM')#T2.INDEXNAME('FAMI')#T2.OPEN()"
                                 "#A:=T2.FINDKEY('Нет')#R:=T1.FOUND()"));
    // T1.LOCATE of KOD 1 succeeds and sets the mark; the failed FINDKEY on T2 then clears it. With
    // a mark per alias, T1.FOUND() would still answer .T. here.
    EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral(".F.")) << r->messages().toStdString();
}

// The scripts build the index while T1 is closed, choose it with INDEXNAME and then open. The
// cases share one folder, so ADDINDEX meets the name FAMI again and again, and each of those runs
// must still end normally.
TEST_F(ScriptTables, IndexesAndKeys)
{
    // FINDKEY accepts the beginning of a key: 'Пет' lands on Петров, record 2. K2 sorts as
    // 01Иванов, 01Сидоров, 02Петров, so LAST gives Петров; K3 sorts by B_KOD and then KOD as 01/1,
    // 01/3, 02/2, so the second record has KOD 3.
    struct Case
    {
        const char *script;
        // Empty where FINDKEYTYPE gets a type letter it does not know: the run goes on and R has
        // no value. Such a call also clears the found mark, even after a FINDKEY that succeeded. A
        // lower-case 'n' is accepted.
        const char *r;
    } cases[] = {
        {"#T1.ADDINDEX('FAMI','FAM')#R:=T1.EOF()", ".T."}, // closed afterwards
        {"#T1.ADDINDEX('FAMI','FAM')#T1.INDEXNAME('FAMI')#T1.OPEN()#R:=T1.ZNACH('FAM')", "'Иванов'"},
        {"#T1.ADDINDEX('FAMI','FAM')#T1.INDEXNAME('FAMI')#T1.OPEN()#A:=T1.FINDKEY('Пет')#R:=T1.RECNO()", "2"},
        {"#T1.ADDINDEX('FAMI','FAM')#T1.INDEXNAME('FAMI')#T1.OPEN()#R:=T1.FINDKEY('Яков')", ".F."},
        {"#T1.ADDINDEX('K2','B_KOD+FAM')#T1.INDEXNAME('K2')#T1.OPEN()#T1.LAST()#R:=T1.ZNACH('FAM')", "'Петров'"},
        {"#T1.ADDINDEX('K3','B_KOD;KOD')#T1.INDEXNAME('K3')#T1.OPEN()#T1.NEXT()#R:=T1.ZNACH('KOD')", "3"},
        {"#T1.ADDINDEX('KODI','KOD')#T1.INDEXNAME('KODI')#T1.OPEN()#A:=T1.FINDKEYTYPE('3','n')#R:=T1.RECNO()", "3"},
        {"#T1.ADDINDEX('KODI','KOD')#T1.INDEXNAME('KODI')#T1.OPEN()#R:=T1.FINDKEYTYPE('3','x')", ""},
        {"#T1.ADDINDEX('KODI','KOD')#T1.INDEXNAME('KODI')#T1.OPEN()#A:=T1.FINDKEY('2')#B:=T1.FINDKEYTYPE('3','x')"
         "#R:=T1.FOUND()", ".F."},
        {"#T1.ADDINDEX('DRI','DR')#T1.INDEXNAME('DRI')#T1.OPEN()#A:=T1.FINDKEYTYPE('15.05.1975','D')"
         "#R:=T1.ZNACH('FAM')", "'Сидоров'"},
        {"#T1.ADDINDEX('FAMI','FAM')#T1.DELETEINDEX('FAMI')#T1.OPEN()#R:=T1.ZNACH('FAM')", "'Иванов'"},
        {"#T1.ADDINDEX('FAMI','FAM')#T1.INDEXNAME('FAMI')#T1.OPEN()#T1.INDEXNAME('')#R:=T1.ZNACH('KOD')", "1"},
    };
    for (const Case &c : cases) {
        auto r = runScript(QStringLiteral("#T1.NAME('KADR')") + QString::fromUtf8(c.script));
        EXPECT_TRUE(r->normal()) << c.script << " " << r->messages().toStdString();
        EXPECT_EQ(r->var(QStringLiteral("R")), QString::fromUtf8(c.r)) << c.script;
    }
}

TEST_F(ScriptTables, ChangesReachTheFile)
{
    // Record 1 gets four new values, REPLNO(2, 7) reaching KOD by its number; NEXT moves to record
    // 2, which is deleted, and APPEND adds record 4. The script has no saving statement, so what
    // it changed has to be in the file once the run is gone.
    auto r = runScript(QString::fromUtf8(Open) +
                       QStringLiteral("#T1.REPL('OKLAD', 1234.56)#T1.REPL('DR','05.06.1990')#T1.REPL('FAM','Новиков')"
                                      "#T1.REPLNO(2, 7)#T1.NEXT()#T1.DELETE()#T1.APPEND()#T1.REPL('FAM','Орлов')"
                                      "#T1.REPL('KOD', 9)#R:=T1.RECNO()"));
    ASSERT_TRUE(r->normal()) << r->messages().toStdString();
    EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral("4"));
    r.reset(); // the run's window closes
    DbfTable t;
    // An exclusive open fails while a run's alias still holds the table, so this also proves that
    // destroying the run released it.
    ASSERT_TRUE(t.open(QString(), QStringLiteral("KADR"), OpenMode::Exclusive)) << "closed at the run's end";
    // Deleted records are not counted here: 3 at the start, minus Петров, plus Орлов. The file
    // itself holds 4, as checked at the end.
    EXPECT_EQ(t.recordCount(), 3);
    t.first();
    EXPECT_EQ(t.text(QStringLiteral("FAM")), QStringLiteral("Новиков"));
    EXPECT_EQ(t.integer(QStringLiteral("KOD")), 7);
    EXPECT_DOUBLE_EQ(t.number(QStringLiteral("OKLAD")), 1234.56);
    // The script's '05.06.1990' is read day first, so it means 5 June.
    EXPECT_EQ(t.date(QStringLiteral("DR")), QDate(1990, 6, 5));
    t.last();
    EXPECT_EQ(t.text(QStringLiteral("FAM")), QStringLiteral("Орлов"));
    EXPECT_EQ(t.integer(QStringLiteral("KOD")), 9);
    EXPECT_EQ(t.fileRecordCount(), 4) << "the deleted record stays until packed";
}

TEST_F(ScriptTables, CreateAppendPackZapSort)
{
    // Six CREATEADD calls are made, but just those with C, I, D and F become fields; neither the
    // 'c' nor the 'N' one is added. The width 0 given for I, D and F is accepted. APPENDFROM then
    // brings 3 records from KADR, and APPENDRECORDFROM copies the one T1 stands on and leaves T2
    // on the copy.
    auto r = runScript(QStringLiteral("#T2.NAME('NEW')#T2.CREATEBEGIN()#T2.CREATEADD('FAM','C',15)"
                                      "#T2.CREATEADD('KOD','I',0)#T2.CREATEADD('DR','D',0)#T2.CREATEADD('SUM','F',0)"
                                      "#T2.CREATEADD('N','c',10)#T2.CREATEADD('M','N',10)#T2.CREATEEND()"
                                      "#T2.OPEN()#A:=T2.FIELDCOUNT()#T2.APPENDFROM('KADR')#B:=T2.COUNT()"
                                      "#T1.NAME('KADR')#T1.OPEN()#T1.LAST()#T2.APPENDRECORDFROM('T1')"
                                      "#C:=T2.ZNACH('FAM')#D:=T2.ZNACH('KOD')#E:=T2.COUNT()"));
    ASSERT_TRUE(r->normal()) << r->messages().toStdString();
    EXPECT_EQ(r->var(QStringLiteral("A")), QStringLiteral("4")) << "a lower-case type letter adds nothing";
    EXPECT_EQ(r->var(QStringLiteral("B")), QStringLiteral("3"));
    EXPECT_EQ(r->var(QStringLiteral("C")), QStringLiteral("'Сидоров'"));
    EXPECT_EQ(r->var(QStringLiteral("D")), QStringLiteral("3"));
    EXPECT_EQ(r->var(QStringLiteral("E")), QStringLiteral("4"));
    // Needed before the next run: assigning to r would build and execute the new run while the old
    // one still had KADR open through T1, and the packing and sorting below need the table free.
    r.reset();

    // Pack while the alias holds the table: the worker's notice, the run goes on.
    QStringList shown;
    Seams::setMessageHandler([&](const QString &m) { shown << m; });
    // Both callbacks write to the same list, so the single comparison after the run catches any
    // extra message from either.
    setTableWorkerNotice([&](const QString &a, const QString &b) { shown << a + u'|' + b; });
    // PACK comes while T1 is open and is refused with a notice; PACKREC, SORTREC and ZAP come
    // after CLOSE and must stay silent. COUNT leaves out deleted records, so it is 2 both before
    // and after the real packing. With Иванов packed away, Петров comes first in SORTED.
    r = runScript(QStringLiteral("#T1.NAME('KADR')#T1.OPEN()#T1.DELETE()#T1.PACK()#A:=T1.COUNT()#T1.CLOSE()"
                                 "#T1.PACKREC()#T1.OPEN()#B:=T1.COUNT()#T1.CLOSE()#T1.SORTREC('SORTED','FAM')"
                                 "#T3.NAME('SORTED')#T3.OPEN()#C:=T3.ZNACH('FAM')#T3.CLOSE()"
                                 "#T1.ZAP()#T1.OPEN()#D:=T1.COUNT()"));
    // The callback refers to a local list, and TearDown resets the message handler but not this
    // one, so it has to be removed here.
    setTableWorkerNotice({});
    EXPECT_TRUE(r->normal()) << r->messages().toStdString();
    EXPECT_EQ(shown.join(u'\n'), QStringLiteral("Ошибка|База занята"));
    EXPECT_EQ(r->var(QStringLiteral("A")), QStringLiteral("2"));
    EXPECT_EQ(r->var(QStringLiteral("B")), QStringLiteral("2"));
    EXPECT_EQ(r->var(QStringLiteral("C")), QStringLiteral("'Петров'"));
    EXPECT_EQ(r->var(QStringLiteral("D")), QStringLiteral("0"));
    DbfTable t;
    ASSERT_TRUE(t.open(QString(), QStringLiteral("KADR")));
    // The file count includes records merely marked as deleted, so 0 shows that ZAP removed them
    // for good.
    EXPECT_EQ(t.fileRecordCount(), 0);
}

// A failing table call stops the run at that statement. Reading an unknown field with ZNACH is the
// exception: it leaves a message, counts as nothing in the sum, and the run ends normally with R
// at 5.
TEST_F(ScriptTables, FailuresEndTheRun)
{
    struct Case
    {
        const char *script;
        // Searched for as a part of all the messages, not compared whole; where a filter or an
        // index expression fails, just the unknown field's name is looked for.
        const char *message; // the error box, or the plain message
        bool normal;
    } cases[] = {
        {"#T1.NAME('NONE')#T1.OPEN()#R:=1", "NONE.DBF не найдена", false},
        {"#T3.NEXT()#R:=1", "Таблица T3 не открыта", false},
        {"#T1.NAME('KADR')#T1.OPEN()#T1.NAME('KADR2')#R:=1", "Таблица KADR.DBF открыта: операция невозможна", false},
        {"#T1.NAME('KADR')#T1.OPEN()#T1.REPL('NOPE', 1)#R:=1", "Нет поля NOPE в таблице KADR.DBF", false},
        {"#T1.NAME('KADR')#T1.OPEN()#T1.REPL('DR', '')#R:=1", "\"\" - неверная дата", false},
        {"#T1.NAME('KADR')#T1.OPEN()#T1.REPL('KOD', '')#R:=1", "\"\" - неверное число", false},
        {"#T1.NAME('KADR')#T1.OPEN()#R:=T1.ZNACH('PR')", "Поле PR таблицы KADR.DBF нельзя прочитать как значение",
         false},
        {"#T1.NAME('KADR')#T1.OPEN()#T1.REPL('PR', '.T.')#R:=1", "Поле PR таблицы KADR.DBF нельзя изменить", false},
        {"#T1.NAME('KADR')#T1.OPEN()#R:=T1.FIELDNAMEBYNO(13)", "Нет поля номер 13 в таблице KADR.DBF", false},
        {"#T1.NAME('KADR')#T1.OPEN()#R:=T1.FINDKEY('1')", "Для поиска по ключу в таблице KADR.DBF не выбран индекс",
         false},
        {"#T1.NAME('KADR')#T1.OPEN()#T1.FILTER('NOPE=1')#R:=1", "NOPE", false},
        {"#T1.NAME('KADR')#T1.ADDINDEX('X','NOPE+FAM')#R:=1", "NOPE", false},
        {"#T1.NAME('KADR')#T1.OPEN()#R:=T1.ZNACH('NOPE')+5", "NOPE", true},
    };
    for (const Case &c : cases) {
        auto r = runScript(QString::fromUtf8(c.script));
        EXPECT_EQ(r->normal(), c.normal) << c.script;
        EXPECT_TRUE(r->messages().contains(QString::fromUtf8(c.message)))
            << c.script << " -> " << r->messages().toStdString();
        // R is assigned in or after the failing statement, so its absence shows that nothing was
        // run past the failure.
        if (c.normal)
            EXPECT_EQ(r->var(QStringLiteral("R")), QStringLiteral("5"));
        else
            EXPECT_FALSE(r->run->hasVariable(QStringLiteral("R"))) << c.script;
        // Whatever failed, the table is free again once the run is over.
        r.reset();
        DbfTable t;
        EXPECT_TRUE(t.open(QString(), QStringLiteral("KADR"), OpenMode::Exclusive)) << c.script;
    }
}

TEST_F(ScriptTables, FastWhileTestSkipsTheHook)
{
    // The fast end test neither evaluates its condition nor calls the step hook.
    struct Case
    {
        const char *loop;
        // The terms are NAME and OPEN, then three NEXT calls. The second loop has a condition too
        // long for the fast test, so its evaluations add 4: three true ones and the last false
        // one.
        int hooks;
    } cases[] = {{"#WHILE .NOT. T1.EOF()#T1.NEXT()#ENDW", 2 + 3},
                 {"#WHILE (.NOT. T1.EOF()) .AND. (1=1)#T1.NEXT()#ENDW", 2 + 3 + 4}};
    for (const Case &c : cases) {
        // Put together by hand because runScript sets InterpDebugMode to 0 before running. In
        // ScriptResult the host is declared before the run, so it is destroyed after the ScriptRun
        // that was given it.
        auto r = std::make_unique<ScriptResult>();
        r->run = std::make_unique<ScriptRun>(r->host);
        ScriptText = QString::fromUtf8(Open) + QString::fromUtf8(c.loop);
        InterpDebugMode = 1;
        r->run->runSilent();
        // The mode is a global, so it goes back to 0 before the checks and the next case.
        InterpDebugMode = 0;
        EXPECT_TRUE(r->normal()) << r->messages().toStdString();
        EXPECT_EQ(r->host.debuggerSteps, c.hooks) << c.loop;
    }
    // A closed alias counts as at its end: the loop does not run.
    auto r = runScript(QStringLiteral("#N:=0#WHILE .NOT. T5.EOF()#N:=N+1#ENDW"));
    EXPECT_EQ(r->var(QStringLiteral("N")), QStringLiteral("0"));
}

// Uses ScriptRun directly because the object has to stay alive after its script has ended: the
// tables remain open until it is split again, closed or destroyed.
TEST_F(ScriptTables, AliasesCloseAtSplitAndAtTheEnd)
{
    RecordingHost host;
    ScriptRun run(host);
    ScriptText = QString::fromUtf8(Open) + QStringLiteral("#T1.FILTER('KOD>1')");
    run.runSilent();
    ASSERT_TRUE(run.endedNormally()) << host.notices.join(u'\n').toStdString();
    {
        DbfTable t;
        EXPECT_FALSE(t.open(QString(), QStringLiteral("KADR"), OpenMode::Exclusive)) << "still open in the run";
    }
    EXPECT_TRUE(run.tables().at(0).filterOn);
    ASSERT_TRUE(run.split());
    {
        DbfTable t;
        EXPECT_TRUE(t.open(QString(), QStringLiteral("KADR"), OpenMode::Exclusive)) << "closed by the split";
    }
    // The split has already closed the table, so this call also covers closing an alias that is no
    // longer open.
    run.closeTables();
    EXPECT_FALSE(run.tables().at(0).filterOn) << "closing removes the filter";
    // T0 comes last, at index 9, not before T1, which has index 0. A name that is no alias gives
    // -1.
    EXPECT_EQ(TableAliases::indexOf(u"T0"), 9);
    EXPECT_EQ(TableAliases::indexOf(u"T1"), 0);
    EXPECT_EQ(TableAliases::indexOf(u"TX"), -1);
}

// Table names taken from data (a field value here, as a script reads them
// from a table or a file) stay inside the working folder and the data
// folder; every other name is refused with a message and nothing is touched.
TEST_F(ScriptTables, TableNamesStayInsideTheWorkingAndDataFolders)
{
    // Each of data, outside and work gets its own KADR with 3 records. A name leading outside thus
    // points at a real table, and its refusal cannot be mistaken for a file that was not found.
    QDir(m_tmp.path()).mkpath(QStringLiteral("work"));
    QDir(m_tmp.path()).mkpath(QStringLiteral("outside"));
    QDir(m_tmp.path()).mkpath(QStringLiteral("data/DOCUM/FRMZ"));
    makeTables(m_tmp.file(QStringLiteral("data")));
    makeTables(m_tmp.file(QStringLiteral("outside")));
    makeTables(m_tmp.file(QStringLiteral("work")));
    QDir::setCurrent(m_tmp.file(QStringLiteral("work")));
    // DataPath is global and is put back at the end of the test. The value set here ends in a
    // slash because names are joined straight onto it.
    const QString oldData = DataPath;
    DataPath = m_tmp.file(QStringLiteral("data")) + u'/';
    // The hostile names stand in a table, as data does.
    ASSERT_TRUE(DbfTable::create(QString(), QStringLiteral("NAMES"), {FieldDef(QStringLiteral("N"), 'C', 120)}));
    // The order is tied to the scripts below, which reach a name by its record: MOVEBY(4) from
    // record 1 reads the fifth, plain KADR. The first four names lead outside; the last two stay
    // in the working and the data folder.
    const QStringList names = {QStringLiteral("..\\outside\\KADR"), m_tmp.file(QStringLiteral("outside/KADR.DBF")),
                               QStringLiteral("/etc/passwd"), QStringLiteral("..\\..\\..\\..\\..\\etc\\hostname"),
                               QStringLiteral("KADR"), DataPath + QStringLiteral("KADR")};
    {
        // The block ends this table's life before the scripts open NAMES through T2.
        DbfTable t;
        ASSERT_TRUE(t.open(QString(), QStringLiteral("NAMES")));
        for (const QString &n : names) {
            ASSERT_TRUE(t.append() && t.setValue(0, n) && t.post());
        }
    }
    // Two of the refused scripts stop after NAME, which shows that the name is turned down there
    // and not first by OPEN. The source of APPENDFROM and the target of SORTREC are held to the
    // same rule.
    const struct
    {
        const char *script;
        bool refused;
    } cases[] = {
        {"#T2.NAME('NAMES')#T2.OPEN()#T1.NAME(T2.ZNACH('N'))#T1.OPEN()#R:=T1.COUNT()", true},
        {"#T2.NAME('NAMES')#T2.OPEN()#T2.NEXT()#T1.NAME(T2.ZNACH('N'))#T1.OPEN()#R:=T1.COUNT()", true},
        {"#T2.NAME('NAMES')#T2.OPEN()#T2.MOVEBY(2)#T1.NAME(T2.ZNACH('N'))#R:=1", true},
        {"#T2.NAME('NAMES')#T2.OPEN()#T2.MOVEBY(3)#T1.NAME(T2.ZNACH('N'))#R:=1", true},
        {"#T2.NAME('NAMES')#T2.OPEN()#T2.MOVEBY(4)#T1.NAME(T2.ZNACH('N'))#T1.OPEN()#R:=T1.COUNT()", false},
        {"#T2.NAME('NAMES')#T2.OPEN()#T2.MOVEBY(5)#T1.NAME(T2.ZNACH('N'))#T1.OPEN()#R:=T1.COUNT()", false},
        {"#T1.NAME('KADR')#T1.OPEN()#T1.APPENDFROM('..\\outside\\KADR')#R:=T1.COUNT()", true},
        {"#T1.NAME('KADR')#T1.SORTREC('..\\outside\\SORTED', 'FAM')#R:=1", true},
        {"#T1.NAME('KADR')#T1.SORTREC('SORTED', 'FAM')#R:=1", false},
    };
    for (const auto &c : cases) {
        auto r = runScript(QString::fromUtf8(c.script));
        EXPECT_EQ(r->normal(), !c.refused) << c.script << " -> " << r->messages().toStdString();
        EXPECT_EQ(r->messages().contains(QStringLiteral("вне рабочей папки и папки данных")), c.refused)
            << c.script << " -> " << r->messages().toStdString();
        // The third character of the script is its first alias number. Among the accepted scripts
        // the one starting with T1 sorts and sets R to 1; those starting with T2 count the 3
        // records of KADR.
        if (!c.refused)
            EXPECT_EQ(r->var(QStringLiteral("R")), c.script[2] == '1' ? QStringLiteral("1") : QStringLiteral("3"))
                << c.script;
    }
    EXPECT_FALSE(QFileInfo::exists(m_tmp.file(QStringLiteral("outside/SORTED.dbf"))));
    DbfTable outside;
    ASSERT_TRUE(outside.open(m_tmp.file(QStringLiteral("outside")), QStringLiteral("KADR")));
    // Still the 3 records it was made with, so no refused script changed the table.
    EXPECT_EQ(outside.recordCount(), 3);
    EXPECT_TRUE(outside.close()) << outside.errorText().toStdString();

    // Modules of a document come from the module folder only.
    m_tmp.write(QStringLiteral("data/DOCUM/FRMZ/GOOD.PRG"), "#G:=1\r\n");
    // From data/DOCUM/FRMZ three steps up is the temporary folder, so the second module name in
    // the text does lead to this existing file; its absence from the result is a refusal.
    m_tmp.write(QStringLiteral("outside/EVIL.PRG"), "#E:=1\r\n");
    QString text = QStringLiteral("#//@МОДУЛИ GOOD.PRG, ..\\..\\..\\outside\\EVIL.PRG\r\n#A:=1");
    // Works on the text in place: the accepted module's statements are put into it, which the two
    // checks below look for.
    ScriptSource::includeModules(text, DataPath);
    EXPECT_TRUE(text.contains(QStringLiteral("#G:=1")));
    EXPECT_FALSE(text.contains(QStringLiteral("#E:=1")));
    DataPath = oldData;
}

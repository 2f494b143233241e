// The document runner, the formula evaluator and the print directives.
#include "ScriptTestSupport.h"
#include "platform/os/TextCodec.h"
#include "script/ScriptEntry.h"
#include "shell/DateProcedures.h"
#include "shell/DocumentRunner.h"
#include "shell/OrgName.h"
#include "shell/Seams.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// A host whose query window answers as told and whose debugger is counted.
class RunnerHost : public RecordingHost
{
public:
    bool acceptQuery = true;
    int debuggerRuns = 0;
    int modeInDebugger = -1;
    void showQueryForm() override
    {
        RecordingHost::showQueryForm();
        ConfirmFlag = acceptQuery ? 1 : 0;
    }
    void runDebugger(ScriptRun &run) override
    {
        ++debuggerRuns;
        modeInDebugger = InterpDebugMode;
        ScriptHost::runDebugger(run);
    }
};

class DocumentRunner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_old = QDir::currentPath();
        QDir::setCurrent(m_tmp.path());
        m_tmp.write(QStringLiteral("soobfrm"), "");
        Seams::setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 5)); });
        Seams::setMessageHandler([this](const QString &m) { m_messages << m; });
        StepByStepRequested = false;
        InterpDebugMode = 0;
        ConfirmFlag = 0;
    }
    void TearDown() override
    {
        QDir::setCurrent(m_old);
        Seams::setClock({});
        Seams::setMessageHandler({});
    }
    // Writes the document in Windows Cyrillic and runs it.
    bool run(const QString &document, const QString &name = QStringLiteral("doc.frm"))
    {
        m_tmp.write(name, encodeText(document));
        return ScriptEntry::RunFormFile(host, QStringLiteral(" ") + name + QStringLiteral(" "), 0);
    }
    QString file(const QString &name) const { return decodeFileText(m_tmp.read(name)); }

    TempDir m_tmp;
    QString m_old;
    QStringList m_messages;
    RunnerHost host;
};

} // namespace

TEST_F(DocumentRunner, StampLine)
{
    PeriodStart = QDate(2024, 1, 1);
    PeriodYear = QStringLiteral("2024");
    const QString expected = QStringLiteral("\r\n") + ReadOrgName() + QStringLiteral(", ") +
                             MonthNameUpper(PeriodStart) + QStringLiteral(" 2024, [05.03.2024, 9:07:05, \"QZV-Кадры\"].");
    EXPECT_EQ(ScriptEntry::ReportStampLine(), expected);
    ASSERT_TRUE(run(QStringLiteral("#A:=1\r\n")));
    EXPECT_EQ(file(QStringLiteral("st_zag.sdc")), expected) << "written without a line end";
}

TEST_F(DocumentRunner, DispatchByDirectives)
{
    InterfaceFontName = QStringLiteral("Tahoma");
    struct Case
    {
        const char *document;
        const char *calls; // host calls after the run, joined by "\n"
    } cases[] = {
        // The document itself is the report when the script leaves none.
        {"#A:=1\r\n@ОТЧЕТ.ТЕКСТ @ВЫХОДНОЙ ФАЙЛ.rep.txt#\r\n", "idle\neditor:|||0\nidle"},
        {"#STRFILE('out_file', '@ОТЧЕТ.ТЕКСТ @ОТЧЕТ.ТАБЛИЦА')\r\n", "idle\neditor:|||0\ntable:out_file\nidle"},
        {"#STRFILE('par_tabl', 'spec')\r\n", "idle\ntable:out_file\nidle"},
        // A "#" inside a string would end the statement: CHR(35) writes it.
        {"#STRFILE('out_file', '@ОТЧЕТ.WORD ТЕКСТ @ВЫХОДНОЙ ФАЙЛ. a.txt '+CHR(35))\r\n",
         "idle\nword:a.txt|Tahoma|10\nidle"},
        {"#H:=CHR(35)#STRFILE('out_file', '@ОТЧЕТ.WORD ТЕКСТ@ВЫХОДНОЙ ФАЙЛ.a.txt'+H+'@ШРИФТ. Arial '+H+'@РАЗМЕР.12'+H)"
         "\r\n",
         "idle\nword:a.txt|Arial|12\nidle"},
        {"#STRFILE('out_file', '@ОТЧЕТ.WORD ТЕКСТ@ВЫХОДНОЙ ФАЙЛ.a.txt@ШРИФТ.Arial')\r\n", "idle\nword:||10\nidle"},
        {"#STRFILE('out_file', '@ОТЧЕТ.ТЕКСТ @НЕ ПОКАЗЫВАТЬ.')\r\n", "idle\nidle"},
        {"#STRFILE('out_file', '@ОТЧЕТ.ТЕКСТ')#BEZ_POKAZA()\r\n", "idle\nidle"},
        {"#STRFILE('out_file', '@ОТЧЕТ.ТЕКСТ')#STRFILE('soobfrm', ' exit ')\r\n", "idle"},
        {"#STRFILE('out_file', '@ОТЧЕТ.ТЕКСТ')#STRFILE('soobfrm', 'EXITED')\r\n", "idle"},
        {"#STRFILE('out_file', '@ОТЧЕТ.ТЕКСТ')#NOFUNC()\r\n", "idle\nidle"}, // a script error shows nothing
        {"", "idle\nidle"},
    };
    for (const Case &c : cases) {
        host.calls.clear();
        m_tmp.write(QStringLiteral("soobfrm"), "");
        EXPECT_TRUE(run(QString::fromUtf8(c.document))) << c.document;
        EXPECT_EQ(host.calls.join(u'\n'), QString::fromUtf8(c.calls)) << c.document;
    }
}

TEST_F(DocumentRunner, WorkFiles)
{
    // par_tabl and out_file start empty; soobfrm keeps what it had.
    m_tmp.write(QStringLiteral("par_tabl"), "old");
    m_tmp.write(QStringLiteral("out_file"), "old");
    m_tmp.write(QStringLiteral("soobfrm"), "kept");
    ConfirmFlag = 1;
    ASSERT_TRUE(run(QStringLiteral("#A:=FILESTR('par_tabl')+FILESTR('out_file')+FILESTR('soobfrm')"
                                   "#STRFILE('res.txt', A)\r\n")));
    EXPECT_EQ(file(QStringLiteral("res.txt")), QStringLiteral("kept\r\n"));
    EXPECT_EQ(ConfirmFlag, 0);

    // A table specification alone: copied into out_file with the directive on a line of its own.
    m_tmp.write(QStringLiteral("soobfrm"), "");
    ASSERT_TRUE(run(QStringLiteral("#STRFILE('par_tabl', 'line1'+CHR(13)+CHR(10)+'line2')\r\n")));
    EXPECT_EQ(file(QStringLiteral("out_file")), QStringLiteral("line1\r\nline2\r\n@ОТЧЕТ.ТАБЛИЦА"));
    EXPECT_EQ(ScriptText, QStringLiteral("line1\r\nline2\r\n@ОТЧЕТ.ТАБЛИЦА"));

    // No report: the text that was run (comments gone) stands in out_file.
    ASSERT_TRUE(run(QStringLiteral("#A:=1 /* one */ #B:=2 /* two */\r\n")));
    EXPECT_EQ(file(QStringLiteral("out_file")), QStringLiteral("#A:=1  #B:=2 \r\n"));

    // "EXIT": out_file as the script wrote it, ScriptText the text run.
    m_tmp.write(QStringLiteral("soobfrm"), "exit");
    ASSERT_TRUE(run(QStringLiteral("#STRFILE('out_file', 'report')\r\n")));
    EXPECT_EQ(file(QStringLiteral("out_file")), QStringLiteral("report"));
    EXPECT_EQ(ScriptText, QStringLiteral("#STRFILE('out_file', 'report')\r\n"));
}

TEST_F(DocumentRunner, FailuresStopBeforeTheRun)
{
    EXPECT_FALSE(ScriptEntry::RunFormFile(host, QStringLiteral(" none.frm "), 0));
    EXPECT_EQ(host.plain, QStringList{QStringLiteral("Файл формы не найден none.frm")});

    EXPECT_FALSE(run(QStringLiteral("#STRFILE('ran', '1') /* open\r\n")));
    EXPECT_EQ(host.notices.join(u'\n'),
              QStringLiteral("Не верно закрыты комментарии \"/*\" или \"*/\"|Обработка прервана|"));
    EXPECT_FALSE(QFileInfo::exists(m_tmp.file(QStringLiteral("ran"))));

    host.acceptQuery = false;
    EXPECT_FALSE(run(QStringLiteral("@ЗАПРОС.Дата|D|\r\n#STRFILE('ran', '1')\r\n")));
    EXPECT_FALSE(QFileInfo::exists(m_tmp.file(QStringLiteral("ran"))));
    host.acceptQuery = true;
    EXPECT_TRUE(run(QStringLiteral("@ЗАПРОС.Дата|D|\r\n#STRFILE('ran', '1')\r\n")));
    EXPECT_TRUE(QFileInfo::exists(m_tmp.file(QStringLiteral("ran"))));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("query:@ЗАПРОС.Дата|D|\r\n#STRFILE('ran', '1')\r\n")));

    // A missing work file reads as empty, with the reading procedure's words.
    QFile::remove(m_tmp.file(QStringLiteral("soobfrm")));
    host.plain.clear();
    EXPECT_TRUE(run(QStringLiteral("#A:=1\r\n")));
    EXPECT_EQ(host.plain, QStringList{QStringLiteral("Файл soobfrm отсутствует")});
}

TEST_F(DocumentRunner, SteppedRuns)
{
    ASSERT_TRUE(run(QStringLiteral("#A:=1\r\n#B:=2\r\n")));
    EXPECT_EQ(host.debuggerRuns, 0);
    EXPECT_EQ(host.debuggerSteps, 0);

    ASSERT_TRUE(run(QStringLiteral("@ПО ШАГАМ\r\n#A:=1\r\n#B:=2\r\n")));
    EXPECT_EQ(host.debuggerRuns, 1);
    EXPECT_EQ(host.modeInDebugger, 1);
    EXPECT_EQ(host.debuggerSteps, 3) << "the directive line is a statement too";
    EXPECT_EQ(InterpDebugMode, 0) << "the mode before the run comes back";

    StepByStepRequested = true;
    ASSERT_TRUE(run(QStringLiteral("#A:=1\r\n")));
    EXPECT_EQ(host.debuggerRuns, 2);
    EXPECT_FALSE(StepByStepRequested) << "cleared after the run";
}

TEST_F(DocumentRunner, NestedDocumentReplacesTheReport)
{
    m_tmp.write(QStringLiteral("inner.frm"), "#STRFILE('out_file', 'inner @ОТЧЕТ.ТЕКСТ')\r\n");
    // The nested run goes through the host: here it runs the real runner.
    class NestingHost : public RunnerHost
    {
    public:
        void runFormFile(const QString &f) override
        {
            calls << QStringLiteral("run:") + f;
            ScriptEntry::RunFormFile(*this, f, 0);
        }
    } nesting;
    m_tmp.write(QStringLiteral("outer.frm"),
                encodeText(QStringLiteral("#STRFILE('out_file', 'outer')#ZAPUSK_FRM('inner.frm')#A:=1\r\n")));
    ASSERT_TRUE(ScriptEntry::RunFormFile(nesting, QStringLiteral("outer.frm"), 1));
    EXPECT_EQ(file(QStringLiteral("out_file")), QStringLiteral("inner @ОТЧЕТ.ТЕКСТ"));
    EXPECT_EQ(nesting.calls.filter(QStringLiteral("editor:")).size(), 2) << "inner and outer both show it";
}

// A document that starts itself, directly or through another, stops with a
// message at a bounded depth instead of overflowing the stack.
TEST_F(DocumentRunner, SelfStartingDocumentsStopAtABoundedDepth)
{
    class NestingHost : public RunnerHost
    {
    public:
        int runs = 0;
        void runFormFile(const QString &f) override
        {
            ++runs;
            ScriptEntry::RunFormFile(*this, f, 0);
        }
    };
    for (const char *first : {"self.frm", "ping.frm"}) {
        m_tmp.write(QStringLiteral("self.frm"), "#ZAPUSK_FRM('self.frm')#A:=1\r\n");
        m_tmp.write(QStringLiteral("ping.frm"), "#ZAPUSK_FRM('pong.frm')\r\n");
        m_tmp.write(QStringLiteral("pong.frm"), "#ZAPUSK_FRM('ping.frm')\r\n");
        NestingHost nesting;
        ScriptEntry::RunFormFile(nesting, QString::fromLatin1(first), 0);
        EXPECT_EQ(nesting.runs, 16) << first;
        ASSERT_EQ(nesting.errors.size(), 1) << first;
        EXPECT_TRUE(nesting.errors[0].contains(QStringLiteral("глубже 16 уровней"))) << nesting.errors[0].toStdString();
        EXPECT_EQ(InterpStopRequested, 1);
        // The depth is given back: a plain run afterwards runs.
        InterpStopRequested = 0;
        ASSERT_TRUE(run(QStringLiteral("#A:=1\r\n")));
        EXPECT_EQ(nesting.errors.size(), 1);
    }
}

TEST_F(DocumentRunner, Formula)
{
    struct Case
    {
        const char *formula;
        const char *result;
    } cases[] = {
        {"#rez:=2*3.333", "6.67"},
        {"#A:=10#rez:=A/4", "2.5"},
        {"#rez:=1#STRFILE('x', 'y')", "1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScriptEntry::RunFormula(host, QString::fromUtf8(c.formula)), QString::fromUtf8(c.result))
            << c.formula;

    // Line breaks and blanks of the result file go.
    EXPECT_EQ(ScriptEntry::RunFormula(host, QStringLiteral("#rez:=1#RETURN#")), QStringLiteral("1"));
    m_tmp.write(QStringLiteral("soobfrm"), "  12\r\n34");
    EXPECT_EQ(ScriptEntry::RunFormula(host, QStringLiteral("#A:=1#RETURN")), QStringLiteral("1234"));

    // A formula that does not begin with "#" is swallowed by the comment:
    // "rez" is undefined, ROUND fails and soobfrm keeps the last result.
    m_tmp.write(QStringLiteral("soobfrm"), "7");
    EXPECT_EQ(ScriptEntry::RunFormula(host, QStringLiteral("rez:=5")), QStringLiteral("7"));

    host.acceptQuery = false;
    EXPECT_EQ(ScriptEntry::RunFormula(host, QStringLiteral("#//@ЗАПРОС.x|N|#rez:=3")), QString());
}

// The three-argument call hands a labelled number in through "SoobFrm"
// before the run; the formula reads it and its result is also left in
// "rezult_interp".
TEST_F(DocumentRunner, FormulaWithANumberAndALabel)
{
    // The formula sees what was pre-written: the label, a tab, the number
    // and the line break of a written text file.
    EXPECT_EQ(ScriptEntry::RunFormula(host, QStringLiteral("#T:=FILESTR('soobfrm')#rez:=LEN(T)"), 12.5,
                                      QStringLiteral("Оклад")),
              QStringLiteral("12"));
    EXPECT_EQ(file(QStringLiteral("soobfrm")), QStringLiteral("12"));
    EXPECT_EQ(ScriptEntry::RunFormula(host, QStringLiteral("#rez:=7/3"), 1, QStringLiteral("x")),
              QStringLiteral("2.33"));
    // Number 0 writes nothing first: the file keeps what it held.
    m_tmp.write(QStringLiteral("soobfrm"), "old");
    EXPECT_EQ(ScriptEntry::RunFormula(host, QStringLiteral("#T:=FILESTR('soobfrm')#rez:=LEN(T)"), 0, QStringLiteral("x")),
              QStringLiteral("5")); // "old" and the line break FILESTR gives
    EXPECT_TRUE(ScriptText.endsWith(QStringLiteral("#rezult_interp:=round(rez,2)#RETURN#@БЕЗ ИНДИКАТОРА")))
        << ScriptText.toStdString();
    // The one-argument call keeps its own script.
    ScriptEntry::RunFormula(host, QStringLiteral("#rez:=1"));
    EXPECT_TRUE(ScriptText.endsWith(QStringLiteral("round(rez,2))#RETURN"))) << ScriptText.toStdString();
}

// An error names the line of the file the user wrote: a title line before
// the first statement, two statements on a line, a statement over two
// lines, a block comment over lines, a module of the data folder. A
// formula of no file keeps counting its statements.
TEST_F(DocumentRunner, AnErrorNamesTheLineOfTheFile)
{
    QDir().mkpath(m_tmp.file(QStringLiteral("docum/frmz")));
    m_tmp.write(QStringLiteral("docum/frmz/m1.prg"), "#// m1\r\n#FUNCTION F1()\r\n#R:=1\r\n#Y:=SUBS('a')\r\n#END_FUNCTION\r\n");
    DataPath = m_tmp.path() + u'/';
    struct Case
    {
        const char *document;
        const char *line1;
    } cases[] = {
        {"#A:=1\r\n#B:=2\r\n#X:=SUBS('a')\r\n", "Ошибка в строке 3"},
        {"Отчет о кадрах\r\n#A:=1#B:=2\r\n#X:=SUBS('a')\r\n", "Ошибка в строке 3"},
        {"#A:=1+\r\n2\r\n#X:=SUBS('a')\r\n", "Ошибка в строке 3"},
        {"#A:=1\r\n/* первый\r\nвторой\r\nтретий */\r\n#B:=2 /* ещё */\r\n#X:=SUBS('a')\r\n", "Ошибка в строке 6"},
        {"#A:=1\r\n#X:=1+'a'\r\n", "Ошибка в строке 2"},
        {"#A:=1\r\n#X:=NOSUCH()\r\n", "Ошибка В строке 2"},
        {"#@МОДУЛИ m1.prg\r\n#A:=1\r\n#X:=F1()\r\n", "Ошибка в строке 4"},
        {"#A:=1#C:=1\r\n#IF A=1\r\n#B:=2\r\n", "Ошибка. Оператор IF в строке 2"},
        {"#A:=1#C:=(1\r\n#B:=2\r\n", "В строке 1 скобок \"(\" на 1 больше"},
    };
    for (const Case &c : cases) {
        host.notices.clear();
        run(QString::fromUtf8(c.document));
        ASSERT_FALSE(host.notices.isEmpty()) << c.document;
        EXPECT_EQ(host.notices[0].section(u'|', 0, 0), QString::fromUtf8(c.line1)) << c.document;
    }
    DataPath.clear();

    // A section of a form names the processing file's lines from the line
    // its text begins on; a formula of no file counts its statements.
    host.notices.clear();
    ScriptEntry::RunFormula(host, QStringLiteral("#A:=1\r\n#B:=2#X:=SUBS('a')\r\n"), 7);
    ScriptEntry::RunFormula(host, QStringLiteral("#A:=1\r\n#B:=2#X:=SUBS('a')\r\n"));
    ASSERT_EQ(host.notices.size(), 2);
    EXPECT_EQ(host.notices[0].section(u'|', 0, 0), QStringLiteral("Ошибка в строке 8"));
    EXPECT_EQ(host.notices[1].section(u'|', 0, 0), QStringLiteral("Ошибка в строке 4"));
}

TEST(PrintDirectives, FieldsFromTheReport)
{
    struct Case
    {
        const char *text;
        const char *expected; // orientation|copies|left|top|font(on)|style(on)|size(on)|inc(on)|compress|numbering
    } cases[] = {
        {"#ПЕЧАТЬ.ОРИЕНТАЦИЯ СТРАНИЦЫ.:=АЛЬБОМНАЯ#", "L||||(0)(0)(0)(0)|0|0"},
        {"#ПЕЧАТЬ.ОРИЕНТАЦИЯ СТРАНИЦЫ.:=КНИЖНАЯ", "P||||(0)(0)(0)(0)|0|0"},
        {"#ПЕЧАТЬ.КОЛИЧЕСТВО КОПИЙ.:=  3  #", "|3|||(0)(0)(0)(0)|0|0"},
        {"ПЕЧАТЬ.КОЛИЧЕСТВО КОПИЙ.:=5#x", "||||(0)(0)(0)(0)|0|0"}, // before the first "#": ignored
        {"#ПЕЧАТЬ.ОТСТУП СЛЕВА.:=2#ПЕЧАТЬ.ОТСТУП СВЕРХУ.:=1,5", "||2|1,5|(0)(0)(0)(0)|0|0"},
        {"#ПЕЧАТЬ.ШРИФТ.:=Arial#ПЕЧАТЬ.СТИЛЬ.:=Полужирный#ПЕЧАТЬ.РАЗМЕР.:=12",
         "||||Arial(1)Полужирный(1)12(1)(0)|0|0"},
        {"#ПЕЧАТЬ.ДОБАВИТЬ К РАЗМЕРУ.:=2", "||||(0)(0)(0)2(1)|0|0"},
        {"#ПЕЧАТЬ.СЖИМАТЬ КОЛОНКИ.ВКЛЮЧИТЬ.#ПЕЧАТЬ.НУМЕРАЦИЯ.ВКЛЮЧИТЬ.", "||||(0)(0)(0)(0)|1|1"},
        {"#ПЕЧАТЬ.СЖИМАТЬ КОЛОНКИ.ВКЛЮЧИТЬ.#ПЕЧАТЬ.СЖИМАТЬ КОЛОНКИ.ВЫКЛЮЧИТЬ.", "||||(0)(0)(0)(0)|0|0"},
        {"#ПЕЧАТЬ.КОЛИЧЕСТВО\r\n КОПИЙ.:=4", "|4|||(0)(0)(0)(0)|0|0"}, // lines joined first
        {"#КОЛИЧЕСТВО КОПИЙ.:=4", "||||(0)(0)(0)(0)|0|0"},
    };
    for (const Case &c : cases) {
        PageOrientation = PrintCopies = PrintLeftMargin = PrintTopMargin = QString();
        PrintFontName = PrintFontStyle = PrintFontSize = PrintSizeIncrement = QString();
        PrintFontNameOn = PrintFontStyleOn = PrintFontSizeOn = PrintSizeIncrementOn = 0;
        CompressColumns = PageNumbering = 0;
        ScriptEntry::ApplyPrintDirectives(QString::fromUtf8(c.text));
        const QString got = QStringLiteral("%1|%2|%3|%4|%5(%6)%7(%8)%9(%10)%11(%12)|%13|%14")
                                .arg(PageOrientation, PrintCopies, PrintLeftMargin, PrintTopMargin, PrintFontName)
                                .arg(PrintFontNameOn)
                                .arg(PrintFontStyle)
                                .arg(PrintFontStyleOn)
                                .arg(PrintFontSize)
                                .arg(PrintFontSizeOn)
                                .arg(PrintSizeIncrement)
                                .arg(PrintSizeIncrementOn)
                                .arg(CompressColumns)
                                .arg(PageNumbering);
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.text;
    }
    LogoFile = QStringLiteral("logo.jpg");
    ScriptEntry::ApplyPrintDirectives(QStringLiteral("#ПЕЧАТЬ.ЛОГОТИП.ВЫКЛЮЧИТЬ."));
    EXPECT_TRUE(LogoFile.isEmpty());
}

TEST_F(DocumentRunner, InstalledBehindTheShell)
{
    ScriptEntry::InstallDocumentRunner();
    m_tmp.write(QStringLiteral("BEG_VX.FRM"), "#STRFILE('began', 'yes')\r\n");
    EXPECT_TRUE(::RunFormFile(m_tmp.file(QStringLiteral("beg_vx.frm")), 0));
    EXPECT_EQ(file(QStringLiteral("began")), QStringLiteral("yes"));
    EXPECT_FALSE(::RunFormFile(QStringLiteral("missing.frm"), 0));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Файл формы не найден missing.frm")});
    SetFormFileRunner({});
}

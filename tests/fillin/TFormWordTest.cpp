/*
 * Tests the window that fills a Word template and closes by itself, and the program around it. A
 * test writes a template and main.txt to a temporary folder, hands the folder to TFormWord and
 * lets runWindow show it until it has closed. Seams takes the place of the desktop and of the
 * message display by recording what would be opened or told. The last test starts the built
 * program as a separate process, where no seam reaches.
 */
#include "FillinSupport.h"
#include "fillin/FillinSeams.h"
#include "fillin/TFormWord.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace fillin_test;
using dokvel::TFormWord;

namespace {
// Both handlers capture this, so the object must stay in place and outlive the window; the tests
// declare it before the TFormWord, which is therefore destroyed first. The destructor clears the
// handlers for the next test.
struct Seams
{
    QStringList opened;
    QStringList messages;
    bool accept = true;
    Seams()
    {
        FillinSeams::setDocumentOpener([this](const QString &p) {
            opened << p;
            return accept;
        });
        FillinSeams::setMessageHandler([this](const QString &m) { messages << m; });
    }
    ~Seams()
    {
        FillinSeams::setDocumentOpener({});
        FillinSeams::setMessageHandler({});
    }
};

// Shows the window as the program does and waits until it has closed.
void runWindow(TFormWord &w)
{
    w.show();
    // Events are processed while waiting, which a plain sleep would not do; after 5 seconds the
    // check fails.
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
}
} // namespace

TEST(TFormWord, InvisibleWindowFillsOpensAndCloses)
{
    Seams seams;
    TempDir dir;
    const QString tpl = makeTemplate(dir, u"prikaz.dotx"_qs, para(S("Приказ о приёме: FIO")));
    writeMain(dir, {u"**"_qs + tpl, S("FIO=Иванов И.И.")});

    TFormWord w;
    w.setFolder(dir.path());
    EXPECT_EQ(w.objectName(), u"FormWord"_qs);
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.geometry(), QRect(305, 290, 115, 1));
    runWindow(w);
    w.grab().save(dir.file(u"FormWord.png"_qs));
    if (qEnvironmentVariableIsSet("VELNOR_GRAB_DIR"))
        w.grab().save(qEnvironmentVariable("VELNOR_GRAB_DIR") + u"/FormWord.png"_qs);

    ASSERT_EQ(seams.opened.size(), 1);
    EXPECT_EQ(seams.opened.first(), dir.file(u"prikaz_1.docx"_qs)); // beside main.txt by default
    EXPECT_EQ(bodyParagraphs(seams.opened.first()).value(0), S("Приказ о приёме: Иванов И.И."));
    EXPECT_TRUE(seams.messages.isEmpty());
}

TEST(TFormWord, MessagesOfTheRun)
{
    struct Case
    {
        const char *name;
        QStringList lines; // empty: no main.txt
        bool openerAccepts;
        const char *messageStart; // empty: no message
        int opened;
    };
    TempDir dir;
    const QString tpl = makeTemplate(dir, u"t.docx"_qs, table({{S("*T*")}}));
    const QList<Case> cases{
        {"no file", {}, true, "", 0},
        {"not instructions", {u"Row_delt:1"_qs}, true, "", 0},
        {"missing template", {u"**/no/such.dotx"_qs}, true, "Невозможно считать файл /no/such.dotx", 0},
        {"desktop refuses", {u"**"_qs + tpl}, false, "Документ записан в файл ", 1},
        {"failed lines", {u"**"_qs + tpl, u"@a@"_qs}, true, "Не выполнены строки файла main.txt:\nСтрока 2: нет текущей таблицы", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so the recorded lists start empty.
        Seams seams;
        seams.accept = c.openerAccepts;
        // The template lies in another folder, so the file count below sees just main.txt and the
        // output.
        TempDir work;
        if (!c.lines.isEmpty())
            writeMain(work, c.lines);
        TFormWord w;
        w.setFolder(work.path());
        runWindow(w);
        EXPECT_EQ(seams.opened.size(), c.opened);
        // An empty string's first character is the zero terminator, which reads as false: no
        // message is expected.
        if (*c.messageStart) {
            ASSERT_EQ(seams.messages.size(), 1);
            EXPECT_TRUE(seams.messages.first().startsWith(S(c.messageStart))) << seams.messages.first().toStdString();
        } else {
            EXPECT_TRUE(seams.messages.isEmpty());
        }
        // Nothing but the document is written.
        const QStringList files = QDir(work.path()).entryList(QDir::Files);
        // Refusing desktop: main.txt and the one document make 2. Missing template: 1 + 0, as
        // nothing is written.
        EXPECT_EQ(files.size(), (c.lines.isEmpty() ? 0 : 1) + c.opened);
    }
}

// The program itself: started in the folder of "main.txt", it writes the
// document and ends on its own.
TEST(DokvelProgram, EndsAfterTheRun)
{
    // Found relative to the test binary: two folders up, then app/dokvel.
    const QString program = QFileInfo(QStringLiteral(VELNOR_TEST_BINARY)).dir().filePath(u"../../app/dokvel"_qs);
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "dokvel is not built";
    TempDir dir;
    const QString tpl = makeTemplate(dir, u"order.dotx"_qs, para(u"NUM"_qs));
    writeMain(dir, {u"**"_qs + tpl, u"NUM=17"_qs});
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the program run on a machine without a display.
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    p.setProcessEnvironment(env);
    p.start(program, {});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(bodyParagraphs(dir.file(u"order_1.docx"_qs)).value(0), u"17"_qs);
}

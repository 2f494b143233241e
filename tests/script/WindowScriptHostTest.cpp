/*
 * Runs scripts against a WindowScriptHost and checks what they cause outside themselves: windows
 * opened, launchers called, programs started, files written and messages told. Each test first
 * makes a WorkFolder, so files land in a temporary folder and messages are collected. Answerers
 * and launchers are set before runWith, because the script acts during that call and the results
 * are compared afterwards.
 */
#include "WindowTestSupport.h"
#include "platform/db/DbfTable.h"
#include "script/WindowScriptHost.h"
#include "support/Utf8.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(WindowScriptHostTest, ScriptDialogsGoThroughTheWindows)
{
    WorkFolder work;
    WindowScriptHost host;
    QStringList seen;
    // One answerer serves all three windows and tells them apart by object name. The class is
    // noted first, so an unexpected window shows up in the comparison of seen.
    answerWith([&](QDialog *d) {
        seen << d->metaObject()->className();
        if (d->objectName() == u"FormVarf")
            clickButton("BitBtn2")(d);
        else if (d->objectName() == u"FormQues")
            clickButton("BitBtn1")(d);
        else if (d->objectName() == u"FormVopr")
            clickButton("BitBtn1")(d);
    });
    // CHR(35) gives "#", the sign that begins a statement in these scripts, so the text gets it
    // while running instead of holding it literally.
    auto run = runWith(host, q("#C:=CHOICE('КНОПКА-ЦВЕТНАЯ1.ЗНАЧЕНИЕ.:=Да@КНОПКА-ЦВЕТНАЯ2.ЗНАЧЕНИЕ.:=Нет')"
                               "#S:='@ЗАПРОС.Имя.СТРОКА.80.:=Анна'+CHR(35)#Z:=ZAPROS(S)"
                               "#V:=QUESTION('Вопрос', '', '', '')"));
    ASSERT_TRUE(run->endedNormally()) << work.messages.join(u'\n').toStdString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("TFormVarf"), QStringLiteral("TFormQues"), QStringLiteral("TFormVopr")}));
    EXPECT_EQ(shownValue(run->variable(QStringLiteral("C"))), QStringLiteral("2"));
    EXPECT_EQ(ConfirmFlag, 1);
    // The answer given to ZAPROS is read back from the table QUES in the working folder.
    DbfTable t;
    ASSERT_TRUE(t.open(QString(), QStringLiteral("QUES")));
    ASSERT_TRUE(t.first());
    EXPECT_EQ(t.value(QStringLiteral("QUES")).toString(), q("Анна"));
}

TEST(WindowScriptHostTest, LaunchersAndNestedRuns)
{
    WorkFolder work;
    WindowScriptHost host;
    QStringList calls;
    host.launchers().textEditor = [&](const QString &f, const QString &, const QString &, int m) {
        calls << QStringLiteral("editor:%1:%2").arg(f).arg(m);
    };
    host.launchers().tableView = [&](const QString &f) { calls << QStringLiteral("table:") + f; };
    host.launchers().programEnd = [&] { calls << QStringLiteral("end"); };
    QStringList launched;
    // Nothing is really started; returning true reports success to the script.
    Seams::setProgramLauncher([&](const QString &p, const QStringList &a) {
        launched << p + u' ' + a.join(u' ');
        return true;
    });
    // Written in upper case but asked for as inner.frm, so the search must not depend on letter
    // case.
    QFile inner(work.dir.file(QStringLiteral("INNER.FRM")));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.write("#STRFILE('inner.txt', 'done')");
    inner.close();
    // A nested run is a whole document run, which reads the result file.
    QFile result(work.dir.file(QStringLiteral("soobfrm")));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.close();
    auto run = runWith(host, q("#REDACTOR('a.txt', '', '', 1)#TABLICA('par_tabl')#WINEXEC('prog -x 1')"
                               "#ZAPUSK_FRM('inner.frm')#ZAPUSK_FRM('missing.frm')#TERMINATE"));
    // Removed before the checks, since a failed ASSERT leaves the test early and the launcher
    // refers to its local variables.
    Seams::setProgramLauncher(nullptr);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("editor:a.txt:1"), QStringLiteral("table:par_tabl"),
                                  QStringLiteral("end")}));
    ASSERT_EQ(launched.size(), 1);
    // Only the end is compared, so a folder in front of the program name does no harm.
    EXPECT_TRUE(launched[0].endsWith(QStringLiteral("prog -x 1"))) << launched[0].toStdString();
    EXPECT_TRUE(QFile::exists(work.dir.file(QStringLiteral("inner.txt"))));
    // The missing form costs one message; "end" among the calls shows that the script went on to
    // TERMINATE.
    EXPECT_EQ(work.messages, QStringList{q("Файл формы не найден missing.frm")});
}

// A program is found in the working folder, beside this program or on the
// search path; one that cannot be started is told, and the script goes on.
TEST(WindowScriptHostTest, ProgramThatCannotStartIsTold)
{
    WorkFolder work;
    WindowScriptHost host;
    struct Case {
        QString command;
        bool told;
    } cases[] = {
        {QStringLiteral("velnor-no-such-program"), true},
        {QStringLiteral("C:\\NOWHERE\\nothing.exe -a 1"), true},
        {QStringLiteral("true"), false}, // on the search path
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        work.messages.clear();
        // Removed so that the file found below was written by this case and not by the one before.
        QFile::remove(work.dir.file(QStringLiteral("after.txt")));
        auto run = runWith(host, q("#WINEXEC('") + c.command + q("')#STRFILE('after.txt', 'on')"));
        ASSERT_TRUE(run->endedNormally()) << work.messages.join(u'\n').toStdString();
        // The message repeats the whole command, arguments included.
        EXPECT_EQ(work.messages, c.told ? QStringList{q("Не удалось запустить программу: ") + c.command} : QStringList{});
        EXPECT_TRUE(QFile::exists(work.dir.file(QStringLiteral("after.txt"))));
    }
}

} // namespace

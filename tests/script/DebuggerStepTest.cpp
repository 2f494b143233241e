// The step debugger runs the same instructions as a silent run: a script
// whose code holds every instruction of the set is stepped under the hook,
// its typed instructions on and with every guard failing, and the debugger
// sees at every step the values the run has then; at its end the same
// values, elements, last value and messages as a run without the debugger,
// in its panes as well.
#include "WindowTestSupport.h"
#include "script/ScriptCode.h"
#include "script/TFormInterp.h"
#include "support/FastPathsSetting.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <set>

namespace {

// Every kind of statement, block and call; the alternatives that end the
// run (RETURN, TERMINATE, an unknown name, an expression too long) stand in
// branches the run does not take, and the functions before the main part
// are jumped over.
QString everyInstruction()
{
    QString tooLong = QStringLiteral("X:=1");
    for (int i = 0; i < 110; ++i)
        tooLong += QStringLiteral("+1");
    return QStringLiteral(
               "#TO LABEL 9"
               "#FUNCTION F(X,K)#Y:=X*K+1#END_FUNCTION"
               "#FUNCTION G(A)#IF A<1#Y:=0#ELSE#Y:=G(A-1)+A#ENDI#END_FUNCTION"
               "#LABEL 9"
               "#N:=3#S:='abc'#T:=''#ARRAY('M',2)#AFILL('M',0)"
               "#FOR I:=1 TO N+1#T:=T+'x'#AADD('V',I*2)#AADD('B',I<2)#ENDF"
               "#K:=INT(N/2)+ABS(N-9)#W:=N+N*2#IF N*2>W-9#W:=W+1#ENDI#W:=W+M[0]#W:=W+F(1,1)#P:=SUBS(S,1,2)#Q:=(N<5)#R:=LEN(NTOC(N))#U:=SUBS(S,1,(N-1))"
               "#Z:=S+'d'#(S)+S#H:=SUBS(S,'1'+'',2)#E:=CTOD('01.02.2020')+N#J:=T1.EOF()"
               "#C:=F(N,2)+G(3)#FOR I:=1 TO F(1,1)#M[0]:=M[0]+I#ENDF"
               "#WHILE .NOT. T1.EOF()#T1.NEXT()#ENDW"
               "#L:=0#WHILE L<10#L:=L+1#IF L=4#BREAK#ENDI#ENDW"
               "#DO CASE#CASE N=1#X:=1#CASE N=3#X:=3#CASE N>2#X:=9#OTHERWISE#X:=0#ENDC"
               "#DO CASE#CASE N=1#X:=X+1#OTHERWISE#X:=X+10#ENDC"
               "#IF N>5#RETURN#ELSE#X:=X+100#ENDI"
               "#IF .F.#TERMINATE#NOSUCH(1)#") +
           tooLong + QStringLiteral("#ENDI#S:=S+P");
}

// What a debugger step shows: the statement, each variable and element.
class StepHost : public RecordingHost
{
public:
    QStringList seen;
    void debuggerStep(ScriptRun &run) override
    {
        QString s = QString::number(run.currentStatement());
        for (const QString &name : run.variableNames())
            s += u' ' + name + u'=' + run.variable(name);
        for (const auto &[key, value] : run.arrayElements())
            s += u' ' + key + u'=' + value;
        seen << s;
    }
};

struct Stepped
{
    StepHost host;
    std::unique_ptr<ScriptRun> run;
    QString end() const
    {
        QStringList out;
        for (const QString &name : run->variableNames())
            out << name + u'=' + run->variable(name);
        for (const auto &[key, value] : run->arrayElements())
            out << key + u'=' + value;
        out << QStringLiteral("last=") + run->lastValue() << host.notices << host.errors << host.plain;
        return out.join(u'\n');
    }
};

std::unique_ptr<Stepped> runIt(bool debugger, bool guardsFail)
{
    auto r = std::make_unique<Stepped>();
    const FastPathsSetting paths(!guardsFail);
    r->run = std::make_unique<ScriptRun>(r->host);
    ScriptText = everyInstruction();
    InterpDebugMode = debugger ? 1 : 0;
    r->run->runSilent();
    InterpDebugMode = 0;
    return r;
}

TEST(DebuggerStep, SeesTheValuesOfARunOfEveryInstruction)
{
    const auto normal = runIt(false, false);
    const auto stepped = runIt(true, false);
    const auto steppedGeneral = runIt(true, true);
    ASSERT_TRUE(normal->run->endedNormally()) << normal->end().toStdString();
    EXPECT_EQ(normal->run->variable(QStringLiteral("X")), QStringLiteral("113"));
    EXPECT_EQ(normal->run->variable(QStringLiteral("C")), QStringLiteral("7")); // A is global: G(0) leaves it 0

    // The code holds every instruction: the typed ones, their fallbacks
    // and, with every guard failing, the Fail that starts each typed run.
    std::set<int> ops;
    for (const Stepped *r : {stepped.get(), steppedGeneral.get()})
        for (const auto &statement : r->run->compiledStatements())
            for (const ScriptCode::Op op : statement)
                ops.insert(op);
    for (int op = ScriptCode::Turn; op <= ScriptCode::Pass; ++op)
        EXPECT_TRUE(ops.count(op)) << "instruction " << op << " is not in the code";

    // The same end seen by every run, and the same values at every step.
    EXPECT_EQ(stepped->end(), normal->end());
    EXPECT_EQ(steppedGeneral->end(), normal->end());
    EXPECT_EQ(stepped->host.seen, steppedGeneral->host.seen);
    EXPECT_GT(stepped->host.seen.size(), 60);
    // The last step is the last statement, with what it assigned.
    const QChar quote(21);
    EXPECT_EQ(stepped->host.seen.last().section(u' ', 0, 0),
              QString::number(normal->run->statements().size() - 1));
    EXPECT_TRUE(stepped->host.seen.last().contains(QStringLiteral(" S=") + quote + QStringLiteral("abcab") + quote));
}

TEST(DebuggerStep, TheWindowShowsTheValuesOfASilentRun)
{
    WorkFolder work;
    RecordingHost host;
    const auto normal = runIt(false, false);
    ScriptText = everyInstruction();
    InterpDebugMode = 1;
    TFormInterp f(host);
    f.show();
    QCoreApplication::processEvents();
    QTest::mouseClick(f.BitBtn20, Qt::LeftButton);
    InterpDebugMode = 0;
    ASSERT_TRUE(f.run()->endedNormally());
    QStringList shown;
    for (int i = 0; i < f.ListBox2->count(); ++i)
        shown << f.ListBox2->item(i)->text();
    QStringList expected;
    for (const QString &name : normal->run->variableNames()) {
        const QString v = normal->run->variable(name);
        expected << QString(QChar::fromLatin1(scriptTypeOf(v))) + QStringLiteral(" : ") + name.toLower() +
                        QStringLiteral(" = ") + QString(v.left(100)).replace(QChar(21), u'\'');
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(f.ListBox3->count(), normal->run->arrayElements().size());
    EXPECT_EQ(f.Edit1->text(), QString(normal->run->lastValue()).replace(QChar(21), u'\''));
    f.close();
}

} // namespace

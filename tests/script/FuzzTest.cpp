// Random scripts built from the language's own pieces, plus random cuts and
// byte flips of them, a fixed number: no crash, no hang.
#include "FuzzScript.h"
#include "ScriptTestSupport.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <map>

namespace {

const char *const kPieces[] = {
    "#", "#", "#", "\r\n", " ", "X", "Y", "I", "A[0]", "A[I]", "B[", "]", ":=", "+", "-", "*", "/", "^", "(", ")", ",",
    "=", "<", ">", "<=", ">=", "<>", ".AND.", ".OR.", ".NOT.", ".T.", ".F.", "0", "1", "2", "-1", "3.5", "1E20",
    "'", "'ab'", "'#'", "''", "'01.02.2020'", "01.02.2020", "IF ", "ELSE", "ENDI", "WHILE ", "ENDW", "FOR ",
    " TO ", "ENDF", "DO CASE", "CASE ", "OTHERWISE", "ENDC", "BREAK", "LABEL 1", "TO LABEL 1", "RETURN",
    "END_FUNCTION", "FUNCTION F(P, Q)", "F(", "F()", "G(1)", "SUBS(", "LEN(", "ABS(", "MAX(", "MIN(", "IIF(",
    "ALLTRIM(", "NTOC(", "CTON(", "CTOD(", "STRTRAN(", "REPLICATE('ab', 3)", "SPACE(2)", "ARRAY('A', 3)",
    "AADD('A', 1)", "AFILL('A', 0)", "ASCAN('A', 1)", "LENM('A')", "ASORT('A')", "ARRAYDELETE('A')", "MACROS(",
    "ROUND(", "INT(", "SQRT(", "LN(", "POWER(", "DATE()", "DAY(", "EOM(", "MONTHNAME(", "CHR(", "ORD(", "AT(",
    "UPPER_ALL(", "PADLEFT(", "NUMFORMAT(", "EMPTY(", "/*", "*/", "//", "@КОНЕЦ РАСЧЕТА", "@ИНДИКАТОР",
    "T1.LEN(", "NOSUCH(", "BEZ_POKAZA()", "\x1a", "&&!77", "Ё", "ы"};

QString randomScript(QRandomGenerator &g)
{
    QString s;
    const int n = g.bounded(1, 60);
    for (int i = 0; i < n; ++i)
        s += QString::fromUtf8(kPieces[g.bounded(int(std::size(kPieces)))]);
    // Now and then damage it: cut, duplicate or flip characters.
    const int damage = g.bounded(4);
    for (int k = 0; k < damage && !s.isEmpty(); ++k) {
        const int at = g.bounded(int(s.size()));
        switch (g.bounded(3)) {
        case 0: s.remove(at, g.bounded(1, 5)); break;
        case 1: s.insert(at, s.mid(at, g.bounded(1, 8))); break;
        default: s[at] = QChar(char16_t(g.bounded(1, 127))); break;
        }
    }
    return s;
}

TEST(Fuzz, RandomScriptsRunAndEnd)
{
    QRandomGenerator g(20241215);
    std::map<FuzzEnd, int> ends;
    for (int n = 0; n < 4000; ++n)
        ++ends[fuzzScriptOnce(randomScript(g))];
    // Nearly every text reaches the engine, and the runs meet both ends:
    // most are stopped by an error or the host, some run to the end.
    EXPECT_GT(ends[FuzzEnd::Normal] + ends[FuzzEnd::Stopped], 3000);
    EXPECT_GT(ends[FuzzEnd::Normal], 50);
    EXPECT_GT(ends[FuzzEnd::Stopped], 1000);
    InterpStopRequested = 0;
}

TEST(Fuzz, EndlessLoopsAreStoppedByTheHost)
{
    FuzzHost host;
    ScriptText = QStringLiteral("#X:=0#WHILE .T.#X:=X+1#ENDW");
    ScriptRun run(host);
    run.runSilent();
    EXPECT_FALSE(run.endedNormally());
    EXPECT_EQ(host.turns, host.maxTurns);

    // Runaway recursion and growing texts end with a message, not a crash.
    FuzzHost h2;
    h2.maxTurns = 1000;
    ScriptText = QStringLiteral("#X:=F()#RETURN#FUNCTION F()#Y:=F()#END_FUNCTION");
    ScriptRun r2(h2);
    r2.runSilent();
    EXPECT_FALSE(r2.endedNormally());
    ScriptText = QStringLiteral("#S:='ab'#WHILE .T.#S:=S+S#ENDW");
    FuzzHost h3;
    h3.maxTurns = 1000;
    ScriptRun r3(h3);
    r3.runSilent();
    EXPECT_FALSE(r3.endedNormally());
    EXPECT_LE(r3.variable(QStringLiteral("S")).size(), 64 * 1024 * 1024 + 2);
    InterpStopRequested = 0;
}

// A script of more statements than a run keeps compiled is refused whole,
// with a message, before anything runs; one just under the bound runs.
TEST(Fuzz, ScriptsOfTooManyStatementsAreRefused)
{
    for (const auto &[count, runs] : {std::pair{100001, false}, std::pair{100000, true}}) {
        QString text;
        text.reserve(count * 6);
        text += QStringLiteral("#X:=1");
        for (int i = 1; i < count; ++i)
            text += QStringLiteral("#X:=X");
        auto r = runScript(text);
        EXPECT_EQ(r->normal(), runs) << count;
        EXPECT_EQ(r->messages().contains(QStringLiteral("Допускается не больше 100000")), !runs) << count;
        if (!runs) {
            EXPECT_TRUE(r->run->variable(QStringLiteral("X")).isEmpty()) << "nothing ran";
        }
        InterpStopRequested = 0;
    }
}

} // namespace

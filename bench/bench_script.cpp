// Script loops of the interpreter. With VELNOR_BENCH_SCRIPT naming a script
// file, the program runs that file instead, headless: the current folder is
// the working folder, DataPath comes from its "setup.sdc" (the current
// folder when there is none), every message goes to standard error as one
// block of lines with a blank line after it, questions are answered
// "confirm" and no output window opens.
//
// Under bench/callgrind each comparison row runs ours once, counted as
// "script/<program>/<n>" (and an empty script as "script/empty"), and
// writes the peers' programs into the folder VELNOR_BENCH_PEERS names, for
// bench/script_figures to count them under the same tool.
#include "BenchCallgrind.h"
#include "BenchScan.h"
#include "script/ScriptHost.h"
#include "script/ScriptRun.h"
#include "script/ScriptSource.h"
#include "platform/os/PathResolver.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/TextProcedures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <optional>

namespace {

// One of our runs of a script: its seconds and the value it leaves in R
// (quote codes dropped), empty when the run did not end normally.
struct Outcome
{
    double seconds = 0;
    QString result;
    long faults = 0; // page faults the run took (first touches of memory and code)
};

long threadFaults()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
}

// Processor seconds of this thread: the machine may be shared, and every
// program of the comparison is timed by the processor time it takes.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

Outcome runOnce(const QString &script)
{
    HeadlessScriptHost host;
    ScriptText = script;
    const long faults = threadFaults();
    const double start = cpuSeconds();
    ScriptRun run(host);
    run.runSilent();
    Outcome o;
    o.seconds = cpuSeconds() - start;
    o.faults = threadFaults() - faults;
    if (run.endedNormally())
        o.result = run.variable(QStringLiteral("R")).remove(QChar(21));
    return o;
}

void runLoop(benchmark::State &state, const QString &script)
{
    HeadlessScriptHost host;
    for (auto _ : state) {
        ScriptText = script;
        ScriptRun run(host);
        run.runSilent();
        if (!run.endedNormally())
            state.SkipWithError("the script did not end normally");
        benchmark::DoNotOptimize(run.lastValue());
    }
}

// A peer interpreter, named by its full path: the first python3 on PATH
// may be another build than the distribution's.
const QString CPython = QStringLiteral("/usr/bin/python3");
const QString Lua = QStringLiteral("/usr/bin/lua5.4");

// The same program in a peer, timed inside the peer itself by the
// processor time it takes (its start-up not counted): the program prints its result, then its seconds. Nothing
// when the peer is missing or fails.
std::optional<Outcome> peerRun(const QString &program, const QStringList &args)
{
    if (!QFileInfo(program).isExecutable())
        return std::nullopt;
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() < 2)
        return std::nullopt;
    return Outcome{lines.last().trimmed().toDouble(), lines.at(lines.size() - 2).trimmed()};
}

// The two forms a Python programmer writes the same program in: a script
// whose variables are the module's, as ours are the script's own, and the
// same lines inside a function, whose variables are locals in slots.
enum class PyForm { Script, Function };

bool importLine(const QString &line)
{
    return line.startsWith(QStringLiteral("from ")) || line.startsWith(QStringLiteral("import "));
}

QString pythonCode(const QString &body, PyForm form)
{
    // Imports come before the clock starts in both forms.
    QString imports, rest;
    for (const QString &line : body.split(u'\n'))
        (importLine(line) ? imports : rest) += line + u'\n';
    QString code = QStringLiteral("import time\n") + imports;
    if (form == PyForm::Script)
        return code + QStringLiteral("t=time.process_time()\n") + rest +
               QStringLiteral("t=time.process_time()-t\nprint(R)\nprint(t)\n");
    code += QStringLiteral("def main():\n");
    for (const QString &line : rest.split(u'\n', Qt::SkipEmptyParts))
        code += QStringLiteral("    ") + line + u'\n';
    code += QStringLiteral("    return R\nt=time.process_time()\nR=main()\nt=time.process_time()-t\nprint(R)\nprint(t)\n");
    return code;
}

QString luaCode(const QString &body)
{
    return QStringLiteral("local function main()\n") + body +
           QStringLiteral("\nreturn R\nend\nlocal t=os.clock()\nlocal R=main()\nt=os.clock()-t\n"
                          "print(R)\nprint(t)\n");
}

std::optional<Outcome> python(const QString &body, PyForm form)
{
    return peerRun(CPython, {QStringLiteral("-c"), pythonCode(body, form)});
}

std::optional<Outcome> lua(const QString &body)
{
    return peerRun(Lua, {QStringLiteral("-e"), luaCode(body)});
}

// The folder the peers' programs are written to for counting, empty when
// they are not wanted.
QString peersFolder()
{
    return qEnvironmentVariable("VELNOR_BENCH_PEERS");
}

void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) != text.toUtf8().size() || !f.flush())
        qFatal("cannot write %s", qPrintable(path));
}

// A row counted under callgrind: ours once, after an empty script once per
// process (what a run costs with nothing in it, subtracted per row by the
// figures), and the peers' programs written beside the empty ones of the
// same imports.
void countRow(const QString &program, qint64 n, const QString &ours, const QString &py, const QString &lu)
{
    static bool emptyCounted = false;
    if (!emptyCounted) {
        emptyCounted = true;
        BenchCallgrind::counted("script/empty", [] { runOnce(QStringLiteral("#R:=0")); });
    }
    const QString name = QStringLiteral("script/%1/%2").arg(program).arg(n);
    BenchCallgrind::counted(name.toUtf8().constData(), [&] { runOnce(ours); });
    const QString dir = peersFolder();
    if (dir.isEmpty())
        return;
    QString imports;
    for (const QString &line : py.split(u'\n'))
        if (importLine(line))
            imports += line + u'\n';
    const QString base = dir + u'/' + program + u'_' + QString::number(n);
    writeFile(base + QStringLiteral(".py"), pythonCode(py, PyForm::Script));
    writeFile(base + QStringLiteral(".empty.py"), pythonCode(imports + QStringLiteral("R=0"), PyForm::Script));
    writeFile(base + QStringLiteral(".fn.py"), pythonCode(py, PyForm::Function));
    writeFile(base + QStringLiteral(".empty.fn.py"), pythonCode(imports + QStringLiteral("R=0"), PyForm::Function));
    writeFile(base + QStringLiteral(".lua"), luaCode(lu));
    writeFile(base + QStringLiteral(".empty.lua"), luaCode(QStringLiteral("local R=0")));
}

// Our time of each program at 10,000 elements, for the growth counter.
QHash<QString, double> &timesAt10000()
{
    static QHash<QString, double> t;
    return t;
}

// One row of the comparison: our program and the same program in CPython
// and in Lua, all run in this process run. Results are checked equal
// first (same text, or the same number in cents when `cents`); then the
// best of Rounds runs of each is compared.
void compare(benchmark::State &state, const QString &program, const QString &ours, const QString &py,
             const QString &lu, bool cents = false)
{
    auto same = [cents](const QString &a, const QString &b) {
        if (!cents)
            return a == b;
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA), y = b.toDouble(&okB);
        return okA && okB && qRound64(x * 100) == qRound64(y * 100);
    };
    if (BenchCallgrind::wanted()) {
        for (auto _ : state)
            countRow(program, state.range(0), ours, py, lu);
        return;
    }
    // Every side is timed by its best of the same number of runs, taken in
    // turns (ours, CPython, Lua, ours, ...): on a shared machine the best
    // run is the one least disturbed, and a quiet or busy spell of the
    // machine then falls on every side alike. A peer times its program
    // after its own start-up has warmed the processor's caches; ours is
    // timed likewise, after an untimed run of its own since the last peer.
    constexpr int Rounds = 15;
    double best = 0, first = 0;
    long firstFaults = 0;
    QString result;
    int runs = 0;
    auto ourRun = [&] {
        const Outcome o = runOnce(ours);
        if (runs == 0) {
            first = o.seconds;
            firstFaults = o.faults;
        }
        ++runs;
        if (o.result.isEmpty())
            return false;
        result = o.result;
        if (best == 0 || o.seconds < best)
            best = o.seconds;
        return true;
    };
    // The benchmark's own loop (one iteration, see the registrations) gives
    // its time column the first run.
    for (auto _ : state) {
        if (!ourRun()) {
            state.SkipWithError("the script did not end normally");
            return;
        }
    }
    std::optional<Outcome> p, pf, l, pFirst, pfFirst, lFirst;
    bool pythonThere = true, luaThere = true;
    auto better = [](std::optional<Outcome> &b, const std::optional<Outcome> &o) {
        if (o && (!b || o->seconds < b->seconds))
            b = o;
    };
    for (int round = 0; round < Rounds; ++round) {
        if (round > 0)
            runOnce(ours); // warms the caches, as a peer's start-up does
        if (round > 0 && !ourRun()) {
            state.SkipWithError("the script did not end normally");
            return;
        }
        if (pythonThere) {
            const auto o = python(py, PyForm::Script);
            const auto f = python(py, PyForm::Function);
            pythonThere = o.has_value() && f.has_value();
            better(p, o);
            better(pf, f);
            if (round == 0) {
                pFirst = o;
                pfFirst = f;
            }
        }
        if (luaThere) {
            const auto o = lua(lu);
            luaThere = o.has_value();
            better(l, o);
            if (round == 0)
                lFirst = o;
        }
    }
    if (!pythonThere) {
        p.reset();
        pf.reset();
    }
    if (!luaThere)
        l.reset();
    if (p) {
        if (!same(p->result, result) || !same(pf->result, result)) {
            static std::string message;
            message = ("CPython gives " + p->result + " and " + pf->result + ", we give " + result).toStdString();
            state.SkipWithError(message.c_str());
            return;
        }
        state.counters["cpython_ms"] = p->seconds * 1000;
        state.counters["cpython_first_ms"] = pFirst->seconds * 1000;
        state.counters["ratio_to_cpython"] = best / p->seconds;
        // The same lines inside a function: locals in place of the script's variables.
        state.counters["cpython_fn_ms"] = pf->seconds * 1000;
        state.counters["cpython_fn_first_ms"] = pfFirst->seconds * 1000;
        state.counters["ratio_to_cpython_fn"] = best / pf->seconds;
    }
    if (l) {
        if (!same(l->result, result)) {
            static std::string message;
            message = ("Lua gives " + l->result + ", we give " + result).toStdString();
            state.SkipWithError(message.c_str());
            return;
        }
        state.counters["lua_ms"] = l->seconds * 1000;
        state.counters["lua_first_ms"] = lFirst->seconds * 1000;
        state.counters["ratio_to_lua"] = best / l->seconds;
    }
    state.counters["ours_ms"] = best * 1000;
    state.counters["runs_each"] = runs;
    // The first run of the row, before memory of its size was had and let
    // go by this process: what a run costs the first time.
    state.counters["ours_first_ms"] = first * 1000;
    state.counters["ours_first_faults"] = double(firstFaults);
    if (state.range(0) == 10000)
        timesAt10000()[program] = best;
    else if (const double t = timesAt10000().value(program); t > 0)
        state.counters["x_of_10000"] = best / t;
}

QString withCount(const char *text, qint64 n)
{
    return QString::fromUtf8(text).replace(QStringLiteral("$N"), QString::number(n));
}

void BM_NumericLoop(benchmark::State &state)
{
    const qint64 n = state.range(0);
    compare(state, QStringLiteral("loop"),
            withCount("#S:=0#N:=0#WHILE N<$N#N:=N+1#S:=S+N*2#ENDW#R:=S", n),
            withCount("S=0\nN=0\nwhile N<$N:\n    N=N+1\n    S=S+N*2\nR=S", n),
            withCount("local S=0\nlocal N=0\nwhile N<$N do\nN=N+1\nS=S+N*2\nend\nR=S", n));
}
BENCHMARK(BM_NumericLoop)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A text built from n pieces cut out of another text, each tested for a
// letter: SUBS and AT, then T:=T+P.
void BM_TextBuilding(benchmark::State &state)
{
    const qint64 n = state.range(0);
    compare(state, QStringLiteral("text"),
            withCount("#S:='abcdefghijklmnopqrstuvwxyz'#T:=''#FOR I:=1 TO $N#K:=I-INT(I/26)*26+1"
                      "#P:=SUBS(S,K,3)#IF AT('x',P)=0#T:=T+P#ELSE#T:=T+'-'#ENDI#ENDF"
                      "#R:=NTOC(LEN(T))+':'+SUBS(T,LEN(T)-9,10)",
                      n),
            withCount("S='abcdefghijklmnopqrstuvwxyz'\nT=''\nfor I in range(1,$N+1):\n    K=I-(I//26)*26+1\n"
                      "    P=S[K-1:K+2]\n    if P.find('x')<0:\n        T=T+P\n    else:\n        T=T+'-'\n"
                      "R=str(len(T))+':'+T[-10:]",
                      n),
            // Lua strings do not grow in place: a Lua programmer builds a
            // text in a table and joins it once.
            withCount("local S='abcdefghijklmnopqrstuvwxyz'\nlocal B={}\nfor I=1,$N do\nlocal K=I-(I//26)*26+1\n"
                      "local P=string.sub(S,K,K+2)\nif not string.find(P,'x',1,true) then B[#B+1]=P else "
                      "B[#B+1]='-' end\nend\nlocal T=table.concat(B)\nR=#T..':'..string.sub(T,-10)",
                      n));
}
BENCHMARK(BM_TextBuilding)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A user function of two parameters called n times.
void BM_UserFunction(benchmark::State &state)
{
    const qint64 n = state.range(0);
    compare(state, QStringLiteral("function"),
            withCount("#S:=0#FOR I:=1 TO $N#S:=S+F(I,2)#ENDF#R:=S#RETURN#FUNCTION F(X,K)#Y:=X*K+1#END_FUNCTION", n),
            withCount("def F(X,K):\n    Y=X*K+1\n    return Y\nS=0\nfor I in range(1,$N+1):\n    S=S+F(I,2)\nR=S", n),
            withCount("local function F(X,K)\nlocal Y=X*K+1\nreturn Y\nend\nlocal S=0\nfor I=1,$N do\nS=S+F(I,2)\n"
                      "end\nR=S",
                      n));
}
BENCHMARK(BM_UserFunction)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// An array filled by AADD with n elements.
void BM_Aadd(benchmark::State &state)
{
    const qint64 n = state.range(0);
    compare(state, QStringLiteral("aadd"), withCount("#FOR I:=1 TO $N#AADD('A',I*3)#ENDF#R:=LENM('A')", n),
            withCount("A=[]\nfor I in range(1,$N+1):\n    A.append(I*3)\nR=len(A)", n),
            withCount("local A={}\nfor I=1,$N do\nA[#A+1]=I*3\nend\nR=#A", n));
}
BENCHMARK(BM_Aadd)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// An array filled by AADD with n elements, then summed by index.
void BM_ArrayAppend(benchmark::State &state)
{
    const qint64 n = state.range(0);
    compare(state, QStringLiteral("array"),
            withCount("#FOR I:=1 TO $N#AADD('A',I*3)#ENDF#S:=0#FOR I:=0 TO LENM('A')-1#S:=S+A[I]#ENDF#R:=S", n),
            withCount("A=[]\nfor I in range(1,$N+1):\n    A.append(I*3)\nS=0\nfor I in range(0,len(A)):\n"
                      "    S=S+A[I]\nR=S",
                      n),
            withCount("local A={}\nfor I=1,$N do\nA[#A+1]=I*3\nend\nlocal S=0\nfor I=1,#A do\nS=S+A[I]\nend\nR=S",
                      n));
}
BENCHMARK(BM_ArrayAppend)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// An array made by ARRAY with n elements, filled by index, then summed by
// index: a store into an element as users write it.
void BM_ArrayIndexed(benchmark::State &state)
{
    const qint64 n = state.range(0);
    compare(state, QStringLiteral("indexed"),
            withCount("#ARRAY('A',$N)#FOR I:=0 TO $N-1#A[I]:=I*3#ENDF#S:=0#FOR I:=0 TO $N-1#S:=S+A[I]#ENDF#R:=S", n),
            withCount("A=[0]*$N\nfor I in range(0,$N):\n    A[I]=I*3\nS=0\nfor I in range(0,$N):\n    S=S+A[I]\nR=S",
                      n),
            withCount("local A={}\nfor I=1,$N do\nA[I]=(I-1)*3\nend\nlocal S=0\nfor I=1,$N do\nS=S+A[I]\nend\nR=S",
                      n));
}
BENCHMARK(BM_ArrayIndexed)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A text of several pieces a step: a piece cut by SUBS at a place AT finds
// and a separator, appended in one statement.
void BM_TextPieces(benchmark::State &state)
{
    const qint64 n = state.range(0);
    compare(state, QStringLiteral("pieces"),
            withCount("#S:='abcdefghijklmnopqrstuvwxyz'#T:=''#FOR I:=1 TO $N#K:=I-INT(I/26)*26+1"
                      "#T:=T+SUBS(S,AT(SUBS(S,K,1),S),3)+','#ENDF#R:=NTOC(LEN(T))+':'+SUBS(T,LEN(T)-9,10)",
                      n),
            withCount("S='abcdefghijklmnopqrstuvwxyz'\nT=''\nfor I in range(1,$N+1):\n    K=I-(I//26)*26+1\n"
                      "    P=S.find(S[K-1])\n    T=T+S[P:P+3]+','\nR=str(len(T))+':'+T[-10:]",
                      n),
            withCount("local S='abcdefghijklmnopqrstuvwxyz'\nlocal B={}\nfor I=1,$N do\nlocal K=I-(I//26)*26+1\n"
                      "local P=string.find(S,string.sub(S,K,K),1,true)\nB[#B+1]=string.sub(S,P,P+2)..','\nend\n"
                      "local T=table.concat(B)\nR=#T..':'..string.sub(T,-10)",
                      n));
}
BENCHMARK(BM_TextPieces)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// SCANn.DBF of n rows in the benchmark's folder: a number, a name, a
// salary in quarters of a unit (exact in binary, so every sum is the same
// in every language) and a date.
QString scanTable(int n)
{
    // Beside the peers' programs when they are written, which read it.
    static QTemporaryDir temporary;
    const QString folder = peersFolder().isEmpty() ? temporary.path() : peersFolder();
    const QString name = QStringLiteral("SCAN%1").arg(n);
    const QString path = folder + u'/' + name + QStringLiteral(".DBF");
    if (QFileInfo::exists(path))
        return path;
    const FieldDefs f = {FieldDef("KOD", 'N', 6), FieldDef("FAM", 'C', 25), FieldDef("OKLAD", 'N', 12, 2),
                         FieldDef("DR", 'D')};
    if (!DbfTable::create(folder, name, f))
        qFatal("the benchmark's table cannot be made in %s", qPrintable(folder));
    DbfTable t;
    t.open(folder, name);
    BenchScan::writeInOnePiece(path, f, false, n, t, [&](QByteArray *r, int i) {
        BENCH_WRITTEN(t.setFieldValue(r, 0, i));
        BENCH_WRITTEN(t.setFieldValue(r, 1, QStringLiteral("Иванов%1").arg(i % 1000)));
        BENCH_WRITTEN(t.setFieldValue(r, 2, 5000 + (i % 300) * 17.25));
        BENCH_WRITTEN(t.setFieldValue(r, 3, QDate(1960, 1, 1).addDays(i % 15000)));
    });
    return path;
}

// A table scan from a script summing a field, against dbfread in CPython
// and a plain reader of the record bytes in Lua.
void BM_TableScan(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QString path = scanTable(n);
    const QString saved = QDir::currentPath();
    QDir::setCurrent(QFileInfo(path).path());
    const QString file = QFileInfo(path).fileName();
    compare(state, QStringLiteral("scan"),
            QStringLiteral("#T1.NAME('%1')#T1.OPEN()#S:=0#WHILE .NOT. T1.EOF()#S:=S+T1.ZNACH('OKLAD')#T1.NEXT()#ENDW"
                           "#T1.CLOSE()#R:=S")
                .arg(file),
            QStringLiteral("from dbfread import DBF\nS=0\nfor r in DBF('%1'):\n    S=S+r['OKLAD']\nR=S").arg(path),
            QStringLiteral("local f=io.open('%1','rb')\nlocal d=f:read('a')\nf:close()\n"
                           "local n=string.unpack('<I4',d,5)\nlocal hl,rl=string.unpack('<I2I2',d,9)\n"
                           "local off,len,p=0,0,33\nlocal at=1\n"
                           "while string.byte(d,p)~=13 do\nlocal nm=string.unpack('z',string.sub(d,p,p+10)..'\\0')\n"
                           "local l=string.byte(d,p+16)\nif nm=='OKLAD' then off,len=at,l end\nat=at+l\np=p+32\nend\n"
                           "local S=0\nfor i=0,n-1 do\nlocal r=hl+1+i*rl\nif string.byte(d,r)~=42 then\n"
                           "S=S+(tonumber(string.sub(d,r+off,r+off+len-1)) or 0)\nend\nend\nR=string.format('%.2f',S)")
                .arg(path),
            true);
    QDir::setCurrent(saved);
}
BENCHMARK(BM_TableScan)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StringLoop(benchmark::State &state)
{
    runLoop(state, QStringLiteral("#FOR I:=1 TO 100000#T:=SUBS('abcdefgh',2,3)+ALLTRIM('  x  ')+NTOC(I)#ENDF"));
}
BENCHMARK(BM_StringLoop)->Unit(benchmark::kMillisecond);

int runScriptFile(const QString &file)
{
    if (LineBreak.isEmpty())
        LineBreak = QStringLiteral("\r\n");
    const QString setup = QStringLiteral("setup.sdc");
    DataPath = QFileInfo(PathResolver::resolve(setup)).isFile() ? ReadSetupValueFrom(setup, QStringLiteral("S%&"))
                                                                : QString();
    if (DataPath.isEmpty())
        DataPath = QDir::currentPath() + u'/';
    Seams::setMessageHandler([](const QString &text) {
        std::fprintf(stderr, "%s\n\n", text.toUtf8().constData());
    });
    HeadlessScriptHost host;
    if (!QFileInfo(PathResolver::resolve(file)).isFile()) {
        host.showPlainMessage(QStringLiteral("Файл формы не найден ") + file);
        return 1;
    }
    ScriptText = ReadTextFile(file);
    QString l1, l2;
    if (!ScriptSource::removeBlockComments(ScriptText, &l1, &l2)) {
        host.showNotice(l1, l2, QString(), QString());
        return 1;
    }
    if (ScriptText.contains(QStringLiteral("@ЗАПРОС.")))
        host.showQueryForm();
    ScriptRun run(host);
    run.runSilent();
    return run.endedNormally() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString file = qEnvironmentVariable("VELNOR_BENCH_SCRIPT");
    if (!file.isEmpty())
        return runScriptFile(file);
    benchmark::Initialize(&argc, argv);
    // The interpreter's first script in the process, an empty one, before
    // the rows: its code is then in memory, as CPython's evaluation loop
    // is after its start-up, and each row's first run is the first of its
    // own program whatever rows run before it. Printed on its own.
    if (!BenchCallgrind::wanted()) {
        const Outcome o = runOnce(QStringLiteral("#R:=0"));
        std::fprintf(stderr, "the process's first script (empty): %.3f ms, %ld page faults\n", o.seconds * 1000,
                     o.faults);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

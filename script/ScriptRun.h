#pragma once
// One run of the script interpreter. The run holds everything of its own
// (statements and their code, variables, arrays, the frames of user
// function calls), so runs nest: a script may start another document run,
// and a form's timer may run a section while a script is running. What runs
// share is only the program-wide state (ScriptText, InterpStopRequested,
// ParamBuffer, ...).
#include "ChunkedList.h"
#include "ScriptCode.h"
#include "ScriptHost.h"
#include "ScriptOperators.h"
#include "ScriptRunParts.h"
#include "ScriptValue.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

class TableAliases;
namespace ScriptLibraryParts {
struct Builtin;
}

class ScriptRun
{
public:
    explicit ScriptRun(ScriptHost &host);
    ~ScriptRun();
    ScriptRun(const ScriptRun &) = delete;
    ScriptRun &operator=(const ScriptRun &) = delete;

    // Silent run of ScriptText: modules, statement splitting, execution.
    void runSilent();
    // The stages, for the debugger: split ScriptText into statements
    // (false, after the message, when the block comments do not close),
    // then run them from statement 0.
    bool split();
    void execute();

    ScriptHost &host() { return m_host; }
    bool endedNormally() const { return m_endedNormally; }
    bool outputSuppressed() const { return m_outputSuppressed; }
    // The statement of the instruction being run.
    int currentStatement() const;
    // The number a message gives a statement: the line of the file the
    // user wrote that it begins on (its own number for a text of no file).
    int lineNumber(int statement) const;
    const QStringList &statements() const { return m_statementTexts; }
    const QStringList &listing() const { return m_listing; }
    QString lastValue() const { return m_lastValue.text(); }
    // Closing of the run's window: the ten table aliases are closed and
    // their filters removed.
    void closeTables();
    TableAliases &tables() { return *m_tables; }

    // Variables in order of creation, values as stored (quote codes kept).
    QStringList variableNames() const;
    bool hasVariable(const QString &name) const;
    QString variable(const QString &name) const;
    // Array elements in list order: key (with codes 8 and 28) and value.
    QList<QPair<QString, QString>> arrayElements() const;
    // The return stack as the system writes it: "&&%!1" p1 "&&%!1" p2 ...
    QString returnStackText() const;
    // The instructions each statement was compiled into, for the tests.
    std::vector<std::vector<ScriptCode::Op>> compiledStatements() const;

    struct Failure;

    // The typed instructions: on by default. Tests turn them off, so that
    // every guard fails and the general instructions alone run.
    static inline bool FastPaths = true;

    // An argument of a call: its value where it stands (a variable, an
    // element, a token, a group's value), or one made for the call and
    // held here.
    struct ArgValue
    {
        const ScriptValue *p = nullptr;
        ScriptValue own;
        void hold(ScriptValue v)
        {
            own = std::move(v);
            p = &own;
        }
    };
    // The arguments of a call in progress and its name as written.
    struct Args
    {
        const ScriptValue *name = nullptr; // its text asked for only by a message
        ArgValue *v = nullptr;
        size_t n = 0;
        // Plain values that are not there to read (a text that begins with
        // the quote code), made when a function asks for one.
        mutable std::vector<QString> plain;
        mutable std::vector<char> plainMade;
        mutable bool plainAny = false;
    };

private:
    using Op = ScriptOperators::Op;
    using enum ScriptOperators::Op;
    struct Tok
    {
        ScriptValue v;
        int nameId = -1;      // a plain name: its variable slot
        unsigned char op = OpNone;
        bool indexed = false; // holds the code of "["
        int ref = -1;         // an element reference of one array and one index: its entry
        int builtin = -2;     // a called name: its built-in, -1 none, -2 not looked up
        int function = -1;    // a called name that is no built-in: its user function
    };
    struct Slot
    {
        Tok tok;
        int depth = 1;
        bool call = false;
        bool empty = true;
    };
    // A group of slots that the formula evaluator evaluates as one: the
    // slots [first, end), a library call when its first slot is marked.
    struct Group
    {
        int first = 0, end = 0;
        bool call = false;
    };
    // What a slot holds once the groups before it have been evaluated: a
    // token as written, or the value of a group (empty when that value is).
    struct Member
    {
        const Tok *tok = nullptr;
        int result = -1;
    };
    // A group's tokens in order, the parentheses left out; of a call, the
    // parts between its separators (members after the name).
    struct GroupCode
    {
        std::vector<Member> members;
        std::vector<std::pair<int, int>> parts;
        bool fixed = true; // only tokens as written: the parts do not depend on values
    };
    struct Expr
    {
        std::vector<Slot> row;
        // The groups in the order of evaluation. Which slots form a group
        // and when follows from the depths alone, so it is worked out once.
        std::vector<Group> groups;
        std::vector<GroupCode> code;
        std::vector<Member> last; // the row once every group is evaluated, empty slots left out
        int opens = 0;
        bool tooLong = false;
        bool hasAssign = false;
        // No parentheses: the whole expression is one group, evaluated
        // straight from its tokens.
        bool flat = false;
        std::vector<const Tok *> flatTokens;
    };
    enum Keyword : unsigned char {
        KwNone, KwIf, KwElse, KwEndi, KwFor, KwEndf, KwWhile, KwEndw, KwToLabel, KwLabel, KwBreak,
        KwReturn, KwTerminate, KwEndFunction, KwDoCase, KwCase, KwEndc, KwOtherwise
    };
    struct Statement
    {
        Keyword kw = KwNone;
        bool blank = true;
        int link = -1;      // ELSE of an IF, next CASE, ENDW, ENDF, BREAK, LABEL target
        int target = -1;    // ENDI, ENDC, WHILE of an ENDW, FOR of an ENDF
        QString linkText;
        Expr *expr = nullptr;  // condition, initial part of a FOR, or the expression
        Expr *limit = nullptr; // FOR limit
        QString loopVar;
        int loopVarId = -1;
        int whileAliasIndex = -1; // fast end test: the alias, -1 none
    };
    // What a statement keeps while the run goes: the skip mark of ELSE,
    // CASE and OTHERWISE, a FOR's current value and limit.
    struct StatementState
    {
        bool skip = false;
        qint64 forCurrent = 0, forLimit = 0;
    };
    struct Variable
    {
        QString name;
        ScriptValue value;
        bool defined = false;
    };
    // Array elements: one list in order of creation. An element's key is
    // its array's name, the code of "[", its index and the code of "]".
    struct Element
    {
        int array = 0; // entry in m_arrays
        int index = 0; // below MaxArrayElements, as every element of a run is
        ScriptValue value;
    };
    struct ArrayInfo
    {
        QString name;           // as the array built-ins were given it
        int group = 0;          // arrays whose names are equal once trimmed count together
        qint64 count = 0;       // elements of this name
        // Per index: the first element with it, -1 none. In chunks, as the
        // elements are: growing moves nothing, and a run again fills it in
        // memory the last one let go.
        ChunkedList<int, 6> first;
    };
    // An element reference written as a name, "[", a whole number or a
    // variable name, and "]".
    struct ElementRef
    {
        int array = -1;        // entry in m_arrays
        qint64 literal = -1;   // the written number, -1 when it is not one in the form keys take
        int indexVar = -1;     // the variable written as the index, -1 none
    };
    struct Param
    {
        Tok target;
        size_t position = 0;   // the argument that it takes
    };
    struct FunctionHead
    {
        int heading = 0;
        std::vector<Param> params;
        // Every parameter a plain name, and the arguments the last one
        // takes: a call of whole numbers binds them with no value copied.
        bool plainNames = true;
        size_t needs = 0;
    };
    // A user function's call in progress: where its caller goes on, and
    // the values of the caller's groups so far.
    struct Frame
    {
        // Where the caller goes on: the instruction after the call, whose
        // statement is the calling one.
        const ScriptCode::Ins *ret = nullptr;
        int base = 0, top = 0; // the caller's values
        int slot = 0;          // the value the function's value goes to
    };
    // A number written in a typed instruction, and whether it is whole
    // below 1E15.
    struct NumConst
    {
        double x = 0;
        bool whole = false;
    };
    struct OpTok
    {
        const ScriptValue *p = nullptr; // the token's value, or own
        ScriptValue own;
        const ScriptValue &v() const { return *p; }
        void set(ScriptValue x)
        {
            own = std::move(x);
            p = &own;
        }
        int nameId = -1;
        int ref = -1;
        unsigned char op = 0;
        char type = 0;
        bool target = false, empty = false, indexed = false;
    };
    enum class Called { Value, Entered, Left };

    // Structure and preparation (ScriptStatements.cpp).
    bool structurePass();
    bool bracketCheck();
    void prepare();
    Expr *compile(const QString &formatted);
    static void planGroups(Expr &e);
    void planMembers(Expr &e);
    void resolveFunctions(Expr &e);
    FunctionHead functionHead(int heading);

    // The compiler of statements into instructions (ScriptEmit.cpp).
    struct Emitter;
    void emitCode();

    // The execution loop (ScriptExecute.cpp).
    void loop();
    void showProgress(int statement); // of a statement past the last one shown
    void normalEnd();
    void setCondition(bool holds);
    // An expression's value as the formula evaluator leaves it (its truth unknown).
    void setFormula(ScriptValue v)
    {
        m_formula = std::move(v);
        m_formulaTruth = -1;
        m_formulaNew = true;
    }
    // The formula's truth: 1 .T., 0 .F., -1 neither.
    int formulaTruth() const;
    void debugHook(const ScriptCode::Ins *ip);
    // Turns of the loop between two calls of the host's processMessages.
    static constexpr int MessageTurns = 1000;
    void endFor(StatementState &f, int loopVar);
    void countFor(StatementState &f, Variable &var);
    bool appendInPlace(const ScriptCode::Ins &in);
    bool appendMembers(const ScriptCode::Ins &in, const std::vector<Member> &members);
    bool placePiece(const ScriptValue *v, qsizetype &length);
    void joinPlacedPieces(Variable &var, int target);
    bool addElement(const ScriptCode::Ins &in);
    // How a piece of T := T + P + ... is read in place, told by its token:
    // as written, a name's string, or only by the operator passes.
    enum class PieceFrom : std::uint8_t { Passes, AsWritten, Name };
    static PieceFrom pieceFrom(const Tok &o, int target)
    {
        if (ScriptRunParts::startsValue(o.v.first()))
            return PieceFrom::AsWritten;
        if (o.nameId >= 0 && !o.indexed && o.nameId != target)
            return PieceFrom::Name;
        return PieceFrom::Passes;
    }

    // The operator passes (ScriptEvaluate.cpp).
    ScriptValue operate(const Tok *const *tokens, size_t count);
    // A group's tokens as they stand now (its members with a value).
    void gather(const GroupCode &g, size_t from, size_t to);
    ScriptValue &resultValue(int g) { return m_vals[size_t(m_base + g)].v; }
    // Inline: every group's value is set here.
    void setResult(int g, ScriptValue &&v)
    {
        Tok &r = m_vals[size_t(m_base + g)];
        if (v.isEmpty()) {
            // A call of no value (AADD, a procedure): nothing to read.
            r.op = OpNone;
            r.v.release();
            return;
        }
        r.op = ScriptRunParts::opOfValue(v);
        r.v = std::move(v);
    }

    // Calls (ScriptCalls.cpp).
    // Inline for the arguments read where they stand (a name's value, a
    // value written), which most calls pass.
    // How an argument of one token is read, told by the token alone: so
    // the compiler tells it once for each Arg.
    enum class ArgFrom : std::uint8_t { Name, AsWritten, Made };
    static ArgFrom argumentFrom(const Tok &t);
    const ScriptValue *argument(const Tok &t, ArgValue &hold, ArgFrom from);
    const ScriptValue *argument(const Tok &t, ArgValue &hold) { return argument(t, hold, argumentFrom(t)); }
    const ScriptValue *argumentMade(const Tok &t, ArgValue &hold);
    void argumentOfValue(ScriptValue v, ArgValue &hold);
    void argumentOfTokens(const Tok *const *tokens, size_t count, ArgValue &hold);
    Args &startCall(const QString &name);
    // The arguments of the call let go: only one made for the call holds
    // a value of its own; plain values are made by few functions.
    [[gnu::always_inline]] void releaseArgs()
    {
        ArgValue *const v = m_argv.data();
        for (size_t i = 0; i < m_args.n; ++i) {
            if (v[i].p == &v[i].own)
                v[i].own.release();
            v[i].p = nullptr;
        }
        if (m_args.plainAny) [[unlikely]]
            releasePlain();
        m_args.n = 0;
    }
    void releasePlain();
    // Group g called with the arguments made: a value, a function entered
    // (the frame pushed, ret where the caller goes on), or the statement
    // left after the message of a name that is neither.
    Called call(const Tok &name, int g, const ScriptCode::Ins *ret);
    // A built-in or a table function called, its arguments let go: its
    // value to group g; or, when it needs no lookup, as the formula
    // (ToFormula) or into the name (ToName) of the Pass or Store after the
    // call, which is then done (true).
    void callKnown(bool table, int id, int g);
    bool callKnownToFormula(bool table, int id, int g);
    bool callKnownToName(bool table, int id, int g, const ScriptCode::Ins &store);
    template <class Take> bool callKnownTo(bool table, int id, int g, Take &&take);
    template <class Call> void withArguments(Call &&call);
    Called callFunction(int function, const QString &name, int g, const ScriptCode::Ins *ret);
    void callUnknown(const QString &name);
    Called callGroup(const Expr &e, int g, const ScriptCode::Ins *ret);
    ScriptValue callBuiltin(int id, Args &a);
    static int builtinId(const QString &name);
    // Table calls: TableCallBase + alias * 100 + function.
    static constexpr int TableCallBase = 10000;
    static int tableFunctionId(const QString &name);
    ScriptValue callTable(int id, Args &a);
    bool tableAtEnd(int alias) const;
    // name: the called name as written, for the message of a call too deep.
    void enterFunction(const FunctionHead &head, const Args &a, const ScriptValue &name, int g,
                       const ScriptCode::Ins *ret);
    void leaveFunction();

    // Values.
    int nameId(const QString &name);
    ScriptValue lookup(const ScriptValue &v, int nameIdHint, bool indexed, int ref = -1);
    QString substituteIndex(const QString &ref) const;
    int elementRef(const QString &text);
    // The element that a compiled reference names now, -1 when the general
    // reading of the reference has to decide.
    int elementAt(int ref) const;
    // The same inline, for the one instruction that stores into an element.
    [[gnu::always_inline]] int elementHere(int ref) const
    {
        const ElementRef &r = m_refs[size_t(ref)];
        qint64 k = r.literal;
        // A whole number whose text is its digits; any other value is read
        // the general way (a name not defined holds the empty value).
        if (r.indexVar >= 0 && !m_vars[size_t(r.indexVar)].value.readWhole(k))
            return -1;
        // A negative index is past every bound as an unsigned one.
        const ArrayInfo &a = m_arrays[size_t(r.array)];
        return size_t(k) < a.first.size() ? a.first.itemHere(size_t(k)) : -1;
    }
    // The element of a key text (a reference after index substitution), -1 none.
    int elementOfKey(const QString &key) const;
    int arrayId(const QString &name)
    {
        // An array keeps its entry for the whole run: the last one asked
        // for is kept at hand, as a loop fills one array at a time. The
        // same characters as the name it was made of are told at once.
        if (m_lastArray >= 0) {
            QString &last = m_arrays[size_t(m_lastArray)].name;
            if (last.size() == name.size()) {
                if (last.data_ptr().data() == name.data_ptr().data()) // the same characters, no test for none
                    return m_lastArray;
                if (last == name) {
                    last = name; // shared from now on: the next call is told by its characters' place
                    return m_lastArray;
                }
            }
        }
        return arrayIdOfName(name);
    }
    int arrayIdOfName(const QString &name);
    // The index AADD gives the next element of an array: the number of
    // elements of the arrays whose names are its own once trimmed.
    qint64 aaddIndex(int array) const { return m_groupCounts[size_t(m_arrays[size_t(array)].group)]; }
    bool elementsFull() const { return qint64(m_elems.size()) >= ScriptRunParts::MaxArrayElements; }
    QString elementKey(const Element &e) const;
    void appendElement(int array, qint64 index, const ScriptValue &v); // array: its entry in m_arrays
    void placeElement(ArrayInfo &a, qint64 index, int at);
    void removeArray(const QString &name);
    void assign(const Tok &target, ScriptValue value);
    void assignName(const QString &name, const ScriptValue &value);
    // The variable of a slot, defined (in order of creation) if it was not.
    Variable &definedVariable(int id)
    {
        Variable &var = m_vars[size_t(id)];
        if (!var.defined) {
            var.defined = true;
            m_varOrder.push_back(id);
        }
        return var;
    }
    Variable *findVariable(const QString &name);
    const Variable *findVariable(const QString &name) const;
    void rebuildElementIndex();
    qint64 arrayCount(const QString &name) const;

    // Messages.
    [[noreturn]] void fail(const QString &line2) const;
    // An operator the table has no such meaning of: an error, never a guess.
    [[noreturn]] void unknownOperator(unsigned char op) const;
    [[noreturn]] void conversionError(const QString &text, const char *what) const;
    qint64 wholeOf(const ScriptValue &v) const;
    double numberOf(const ScriptValue &v) const;
    QDate dateOf(const QString &text) const;
    void typeError(const QString &message, const ScriptValue &l, char lt, const ScriptValue &r, char rt);
    QString lineText() const;

    // Library helpers (arguments and conversions). The commonest readings
    // are inline (a string's content, a value as it stands, a whole number
    // whose text is not written); the rest and the messages out of line.
    void needArg(const Args &a, size_t i) const
    {
        if (i >= a.n) [[unlikely]]
            missingArg(a);
    }
    [[noreturn]] void missingArg(const Args &a) const;
    // Plain value: a string's content is its own, read where it stands.
    const QString &arg(const Args &a, size_t i) const
    {
        if (i < a.n && a.v[i].p->isString())
            return a.v[i].p->content();
        return argOfText(a, i);
    }
    const QString &argOfText(const Args &a, size_t i) const;
    // The value as it stands: a number made by an operation keeps its text
    // unwritten until someone reads it.
    const ScriptValue &typedArg(const Args &a, size_t i) const
    {
        needArg(a, i);
        return *a.v[i].p;
    }
    // A number made by an operation reads as itself, its text unwritten.
    qint64 intArg(const Args &a, size_t i) const
    {
        if (qint64 w; i < a.n && a.v[i].p->readWhole(w))
            return w;
        return intArgOfText(a, i);
    }
    qint64 intArgOfText(const Args &a, size_t i) const;
    double numArg(const Args &a, size_t i) const;
    QDate dateArg(const Args &a, size_t i) const;

    ScriptHost &m_host;
    std::unique_ptr<TableAliases> m_tables;
    const ScriptLibraryParts::Builtin *m_builtins; // the table of built-ins, by number
    QStringList m_statementTexts;
    QStringList m_listing;
    std::vector<int> m_fileLines; // by statement, for the messages
    std::vector<Statement> m_st;
    std::deque<Expr> m_exprs; // the statements' expressions: they never move
    QHash<QString, int> m_functions; // user function name -> its entry in m_heads
    std::vector<FunctionHead> m_heads;

    // The code of the statements, the statement of each instruction, and
    // where each statement's code starts and ends its turn.
    std::vector<ScriptCode::Ins> m_code;
    std::vector<int> m_statementOf;
    std::vector<int> m_startOf, m_turnOf;
    std::vector<NumConst> m_consts;
    std::vector<StatementState> m_state;
    const ScriptCode::Ins *m_ip = nullptr; // the instruction running, for messages and the debugger

    QHash<QString, int> m_nameIds;
    std::vector<Variable> m_vars;
    std::vector<int> m_varOrder;
    ChunkedList<Element> m_elems;
    std::vector<ArrayInfo> m_arrays;
    QHash<QString, int> m_arrayIds;
    int m_lastArray = -1; // the entry arrayId gave last
    std::vector<qint64> m_groupCounts;  // elements per trimmed array name
    QHash<QString, int> m_groupIds;
    std::vector<ElementRef> m_refs;
    QHash<QString, int> m_refIds;
    std::vector<ScriptValue> m_pieces;
    std::vector<const ScriptValue *> m_piecePlaces;
    QString m_room; // the storage of a short string a variable let go, for the next piece cut out

    // The values of the groups of the expressions being evaluated: the
    // current one's from m_base, its callers' below.
    std::vector<Tok> m_vals;
    int m_base = 0, m_top = 0;
    std::vector<Frame> m_frames;
    std::vector<ScriptValue> m_callValues; // a user call's arguments while its parameters take them
    int m_entered = 0; // the heading of the function entered last
    bool m_inFunction = false;
    // The registers of typed instructions.
    std::vector<double> m_reg;
    std::vector<char> m_regWhole;
    qint64 m_forCurrent = 0; // of the FOR being entered, between ForCurrent and ForTest

    std::vector<const Tok *> m_group;
    std::vector<OpTok> m_ops;
    Args m_args;            // the call in progress (calls do not nest inside one run)
    std::vector<ArgValue> m_argv; // its arguments, room made once
    std::vector<const Tok *> m_part;
    ScriptValue m_formula;
    const ScriptValue m_true = ScriptValue::logical(true), m_false = ScriptValue::logical(false);
    bool m_formulaNew = false; // m_formula set since m_lastValue took it (a condition: to another value)
    // Of m_formula and m_lastValue: 1 or 0 while they share the text of
    // m_true or m_false, as a condition left them; -1 otherwise.
    signed char m_formulaTruth = -1, m_lastTruth = -1;
    ScriptValue m_lastValue;
    // The last value assigned, the value of a user function: a number or
    // an element's value is kept here; a value given to a name is read from
    // that name while it holds it (m_lastVar), so that no second holder of
    // a text makes the next append to it copy the whole text.
    ScriptValue m_lastAssigned;
    int m_lastVar = -1;
    const ScriptValue &lastAssigned() const
    {
        return m_lastVar >= 0 ? m_vars[size_t(m_lastVar)].value : m_lastAssigned;
    }
    [[gnu::always_inline]] void lastIsNumber(double whole)
    {
        m_lastAssigned.assignWhole(whole);
        m_lastVar = -1;
    }
    // A whole number below 1E15 (not -0) into a variable, as an assignment
    // stores it: its number is all there is to store.
    [[gnu::always_inline]] void storeWhole(Variable &var, double whole)
    {
        var.value.assignWhole(whole);
        lastIsNumber(whole);
    }
    // The same into a name that is defined; false, nothing changed, for a
    // name not defined yet. A name holding such a number is defined: that
    // is asked first.
    [[gnu::always_inline]] bool storeWholeIfDefined(Variable &var, double whole)
    {
        if (!var.value.replacePendingWhole(whole)) {
            if (!var.defined)
                return false;
            var.value.assignWhole(whole);
        }
        lastIsNumber(whole);
        return true;
    }
    void lastIsVariable(int id)
    {
        m_lastAssigned.release();
        m_lastVar = id;
    }
    void lastIs(ScriptValue &&v)
    {
        m_lastAssigned = std::move(v);
        m_lastVar = -1;
    }
    // Before a name's value changes in place by no assignment (a FOR's
    // counting): the last value assigned keeps what it was.
    void keepLastAssigned(int id)
    {
        if (m_lastVar == id) {
            m_lastAssigned = m_vars[size_t(id)].value;
            m_lastVar = -1;
        }
    }
    bool m_endedNormally = false;
    bool m_progress = false;
    bool m_outputSuppressed = false;
    bool m_scriptProgress = false;
    int m_progressShown = -1;

    friend struct ScriptCall;
    friend struct ScriptLibrary;
    friend struct ScriptLibraryHost;
};

struct ScriptRun::Failure
{
    QString line1, line2, line3;
    bool errorBox = false; // the application's error box instead of the message window
    bool stop = true;      // sets InterpStopRequested

    // A failure shown in the error box, after which the program goes on.
    static Failure inBox(const QString &text)
    {
        Failure f;
        f.errorBox = true;
        f.stop = false;
        f.line1 = text;
        return f;
    }
};

// The value of an argument written as one token: a name's value, an
// element's, or the token itself, where it stands; only a value the lookup
// makes (trimmed, or read from a text) is held.
inline ScriptRun::ArgFrom ScriptRun::argumentFrom(const Tok &t)
{
    const QChar first = t.v.first();
    if (t.nameId >= 0 && t.op == OpNone && !ScriptRunParts::startsValue(first))
        return ArgFrom::Name;
    if (t.v.isEmpty() || ScriptRunParts::startsValue(first))
        return ArgFrom::AsWritten;
    return ArgFrom::Made;
}

[[gnu::always_inline]] inline const ScriptValue *ScriptRun::argument(const Tok &t, ArgValue &hold, ArgFrom from)
{
    if (from == ArgFrom::Name) {
        const Variable &var = m_vars[size_t(t.nameId)];
        const ScriptValue &v = var.defined ? var.value : t.v;
        if (ScriptRunParts::untrimmed(v))
            return &v;
    } else if (from == ArgFrom::AsWritten) {
        return &t.v;
    }
    return argumentMade(t, hold);
}

// Inline: AADD appends one for every call.
inline void ScriptRun::appendElement(int id, qint64 index, const ScriptValue &v)
{
    ArrayInfo &a = m_arrays[size_t(id)];
    const int at = int(m_elems.size());
    m_elems.emplace_back(id, int(index), v); // the caller saw !elementsFull()
    ++a.count;
    ++m_groupCounts[size_t(a.group)];
    if (index == qint64(a.first.size()))
        a.first.push_back(at); // the usual case: the array grows by one
    else
        placeElement(a, index, at);
}

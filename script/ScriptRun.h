#pragma once
// One run of the script interpreter. The run holds everything of its own
// (statements, variables, arrays, return stack, suspended expressions), so
// runs nest: a script may start another document run, and a form's timer
// may run a section while a script is running. What runs share is only the
// program-wide state (ScriptText, InterpStopRequested, ParamBuffer, ...).
#include "ChunkedList.h"
#include "ScriptHost.h"
#include "ScriptRunParts.h"
#include "ScriptValue.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class TableAliases;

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
    int currentStatement() const { return m_current; }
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

    struct Failure;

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
        const QString *name = nullptr;
        ArgValue *v = nullptr;
        size_t n = 0;
        // Plain values that are not there to read (a text that begins with
        // the quote code), made when a function asks for one.
        mutable std::vector<QString> plain;
        mutable std::vector<char> plainMade;
    };

    // The shorter roads (arithmetic over numbers compiled once): on by
    // default; tests turn them off to compare with the general passes.
    static inline bool FastPaths = true;

private:
    enum Op : unsigned char {
        OpNone, OpAdd, OpSub, OpMul, OpDiv, OpPow, OpAssign, OpLe, OpGe, OpNe, OpGt, OpLt, OpEq,
        OpAnd, OpOr, OpNot, OpSep, OpOpen, OpClose
    };
    struct Tok
    {
        ScriptValue v;
        int nameId = -1;      // a plain name: its variable slot
        unsigned char op = OpNone;
        bool indexed = false; // holds the code of "["
        int ref = -1;         // an element reference of one array and one index: its entry
        int builtin = -2;     // a called name: its built-in, -1 none, -2 not looked up
        int function = -1;    // a called name that is no built-in: its user function
        bool callValue = false; // stands for the value of a user function's call (m_callValue)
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
    // One step of an arithmetic plan: an operand pushed (a number written
    // in the expression, a variable, an array element) or an operation on
    // the numbers on top.
    enum NumKind : unsigned char { NumConst, NumVar, NumElem, NumOp, NumInt, NumAbs, NumCall };
    struct NumStep
    {
        NumKind kind = NumConst;
        unsigned char op = OpNone;
        int index = -1;   // variable slot or element reference
        double value = 0; // the number written
    };
    // The plan as it runs: each operation reads its operands where they
    // stand (a number written, a variable, an element) or from the stack
    // of results, so an expression such as "S+I*2" is two operations.
    enum NumSrc : unsigned char { SrcStack, SrcConst, SrcVar, SrcElem, SrcCall };
    static constexpr size_t NumSources = 5;
    struct NumCode;
    struct NumFrame;
    // One operation, made for its operand places and operator: no tests
    // of either while it runs. False when an operand is no number or the
    // operation is not to be done here.
    using NumFn = bool (*)(ScriptRun &r, const NumCode &c, NumFrame &f);
    struct NumCode
    {
        NumFn run = nullptr;
        NumKind kind = NumOp;      // NumOp, NumInt or NumAbs
        unsigned char op = OpNone; // of a NumOp
        NumSrc srcA = SrcStack, srcB = SrcStack; // a unary step reads A
        bool intNext = false;      // INT takes the result next
        bool wholeA = false, wholeB = false; // a written number that is whole below 1E15
        int a = -1, b = -1;        // variable slot or element reference
        double ca = 0, cb = 0;     // the numbers written
    };
    struct Expr
    {
        std::vector<Slot> row;
        // The groups in the order of evaluation. Which slots form a group
        // and when follows from the depths alone, so it is worked out once.
        std::vector<Group> groups;
        int opens = 0;
        bool tooLong = false;
        bool hasAssign = false;
        // No parentheses: the whole expression is one group, evaluated
        // straight from its tokens.
        bool flat = false;
        std::vector<Tok> flatTokens;
        // Arithmetic over numbers only (see planArithmetic): its steps in
        // postfix order, empty when there is no plan.
        std::vector<NumStep> plan;
        std::vector<NumCode> code; // the plan as it runs
        int planTarget = -1; // the slot of the assigned name in row
        int planVar = -1;    // its variable slot
    };
    enum Keyword : unsigned char {
        KwNone, KwIf, KwElse, KwEndi, KwFor, KwEndf, KwWhile, KwEndw, KwToLabel, KwLabel, KwBreak,
        KwReturn, KwTerminate, KwEndFunction, KwDoCase, KwCase, KwEndc, KwOtherwise
    };
    // Statements that the loop runs by a shorter road when their plan
    // holds: an assignment of arithmetic, a WHILE of a comparison, the
    // ENDW back to such a WHILE, and ENDF.
    // Besides: a name given the value of such a built-in call ("P:=SUBS(S,K,3)"),
    // AADD as a statement ("AADD('A',I*3)"), a user function called in an
    // expression statement ("S:=S+F(I,2)") and its END_FUNCTION back to it,
    // an IF comparing such a call with a number or a name ("IF AT('x',P)=0"),
    // the text appended to ("T:=T+P"), and ELSE and ENDI.
    enum Fast : unsigned char {
        FastNone, FastAssign, FastWhile, FastEndw, FastEndf, FastCallAssign, FastCallIf, FastCallAlone, FastCallUser,
        FastEndFunction, FastAppend,
        FastElse, FastEndi
    };
    // An argument of such a call: one slot of the row, or arithmetic with
    // its plan.
    struct FastArg
    {
        int slot = -1;
        Expr plan;
    };
    // A statement of one direct call: the call's group, and the other
    // slots of the expression in the row.
    struct FastCall
    {
        int builtin = -1;
        int first = 0, end = 0; // the call's slots
        std::vector<FastArg> args;
        std::vector<int> seps;  // the separators' slots
        int target = -1;        // the assigned name
        int function = -1;      // a user function: its entry in m_heads
        std::vector<int> outer; // the other slots of the statement, -2 the call's value
        Expr outerPlan;         // of plain arithmetic: their plan, the call's value an operand
        int other = -1;         // the operand compared with
        unsigned char cmp = 0;  // the comparison
        bool callLeft = true;   // the call stands left of the comparison
    };
    struct Statement
    {
        Keyword kw = KwNone;
        Fast fast = FastNone;
        bool append = false; // of the form "T:=T+P+..."
        std::vector<const Tok *> appendTokens; // of such: expr's flat tokens, in place
        FastCall call;
        bool blank = true;
        bool skip = false;  // skip mark of ELSE, CASE and OTHERWISE
        int link = -1;      // ELSE of an IF, next CASE, ENDW, ENDF, BREAK, LABEL target
        int target = -1;    // ENDI, ENDC, WHILE of an ENDW, FOR of an ENDF
        QString linkText;
        Expr expr;          // condition, initial part of a FOR, or the expression
        Expr limit;         // FOR limit
        QString loopVar;
        int loopVarId = -1;
        qint64 forCurrent = 0, forLimit = 0;
        QString whileAlias;
        int whileAliasIndex = -1; // fast end test: the alias, -1 none
    };
    enum class Eval { Value, NoValue, Suspended };
    // A slot while an expression is evaluated: its token (one of the
    // expression's own, or a group's value) or nothing.
    struct WorkSlot
    {
        const Tok *tok = nullptr;
        bool empty = true;
    };
    struct Suspension
    {
        std::vector<WorkSlot> work;
        std::vector<Tok> results; // the values of the groups so far
        const Expr *expr = nullptr;
        int step = 0;             // the group whose call entered the function
        int phase = 0;
        // A call of a user function made by the shorter road: its statement,
        // whose other slots are evaluated with the function's value.
        const Statement *statement = nullptr;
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
        qint64 index = 0;
        ScriptValue value;
    };
    struct ArrayInfo
    {
        QString name;           // as the array built-ins were given it
        int group = 0;          // arrays whose names are equal once trimmed count together
        qint64 count = 0;       // elements of this name
        std::vector<int> first; // per index: the first element with it, -1 none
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

    // Structure and preparation.
    bool structurePass();
    bool bracketCheck();
    void prepare();
    Expr compile(const QString &formatted);
    static unsigned char opOf(const QString &text);

    // Execution.
    void loop();
    bool fastStep(Statement &s);
    void endFor(const Statement &endf);
    void countFor(Statement &f, Variable &var);
    // Back from a user function: its value (the last one assigned, or
    // none) goes to value.
    void leaveFunction(ScriptValue &value);
    bool fastRun(int &turns);
    void markFast(Statement &st);
    void afterExpression();
    void takeLastValue();
    void progressAfter();
    void setCondition(bool holds);
    // An expression's value as evaluate() leaves it (its truth unknown).
    void setFormula(ScriptValue v)
    {
        m_formula = std::move(v);
        m_formulaTruth = -1;
        m_formulaNew = true;
    }
    // The same, of a value that may be none.
    Eval formulaOf(ScriptValue &&v)
    {
        if (v.isEmpty())
            return Eval::NoValue;
        setFormula(std::move(v));
        return Eval::Value;
    }
    bool fastCallValue(const Statement &s, ScriptValue &v);
    bool fastCallUser(Statement &s);
    Eval resumeFastCall(const Statement &s);
    ScriptValue argumentOf(const Tok &t);
    ScriptValue argumentOfValue(ScriptValue v);
    // Turns of the loop between two calls of the host's processMessages.
    static constexpr int MessageTurns = 1000;
    void showProgress(int statement); // of a statement past the last one shown
    void normalEnd();
    Eval evaluate(Expr &e, int phase = 0);
    ScriptValue operate(const Tok *const *tokens, size_t count);
    bool appendInPlace(const Tok *const *tokens, size_t count);
    bool operateNumbers(const Tok *const *tokens, size_t count, ScriptValue &result);
    static void planGroups(Expr &e);
    void planArithmetic(Expr &e);
    // Whether a comparison holds for the order cmp of its operands.
    static constexpr bool comparisonHolds(unsigned char op, int cmp)
    {
        switch (op) {
        case OpLe: return cmp <= 0;
        case OpGe: return cmp >= 0;
        case OpNe: return cmp != 0;
        case OpGt: return cmp > 0;
        case OpLt: return cmp < 0;
        case OpEq: return cmp == 0;
        default: return false;
        }
    }
    static std::vector<NumCode> codeOf(const std::vector<NumStep> &plan);
    template <NumSrc A, NumSrc B, unsigned char Op>
    static bool numBinary(ScriptRun &r, const NumCode &c, NumFrame &f);
    template <NumSrc S, bool Quick>
    bool numOperand(NumFrame &f, int index, double written, bool writtenWhole, int depth, double &x, bool &w) const;
    template <NumSrc A, NumSrc B, unsigned char Op>
    [[gnu::noinline]] static bool numBinaryRead(ScriptRun &r, const NumCode &c, NumFrame &f);
    template <unsigned char Op>
    static bool numApply(const NumCode &c, NumFrame &f, double a, bool wa, double b, bool wb);
    [[gnu::noinline]] static bool numRounded(const NumCode &c, NumFrame &f, double x);
    template <NumSrc A, NumKind K>
    static bool numUnary(ScriptRun &r, const NumCode &c, NumFrame &f);
    template <size_t I>
    static constexpr NumFn numEntry();
    template <size_t... I>
    static constexpr auto numTable(std::index_sequence<I...>);
    static NumFn numFunction(const NumCode &c);
    // result: empty when given, left so after an assignment. With truth,
    // a logical result goes there (1 true, 0 false) instead of result;
    // -1 there when the result is no logical value.
    bool runArithmetic(const Expr &e, ScriptValue &result, signed char *truth = nullptr);
    bool runPlan(const Expr &e, ScriptValue &result, signed char *truth);
    ScriptValue callLibrary(std::vector<const Tok *> &tokens);
    ScriptValue callBuiltin(int id, Args &a);
    // The arguments held for a call let go, the list made empty.
    void releaseArgs();
    static size_t directArgCount(int id); // 0: no direct call
    // The value an argument token gives a direct call where it stands, or
    // null when the general call has to read it.
    const ScriptValue *directArg(const Tok &t) const;
    // The built-ins of the shorter road that always give a value (pure
    // functions of their arguments: calling one again changes nothing).
    static bool directWithValue(int id);
    static bool directAadd(int id);
    static int builtinId(const QString &name);
    // Table calls: TableCallBase + alias * 100 + function.
    static constexpr int TableCallBase = 10000;
    static int tableFunctionId(const QString &name);
    ScriptValue callTable(int id, Args &a);
    bool tableAtEnd(int alias) const;
    bool enterUserFunction(const QString &name, Args &a);
    FunctionHead functionHead(int heading);
    void enterFunction(const FunctionHead &head, const Args &a, const QString &name);
    void enterFunctionWhole(const FunctionHead &head, const double *args, size_t count, const QString &name);
    void enterCall(const FunctionHead &head, const QString &name);
    void resolveFunctions(Expr &e);
    void debugHook();
    bool branchOn(Statement &s);

    // Values.
    int nameId(const QString &name);
    ScriptValue lookup(const ScriptValue &v, int nameIdHint, bool indexed, int ref = -1);
    QString substituteIndex(const QString &ref) const;
    int elementRef(const QString &text);
    // The element that a compiled reference names now, -1 when the general
    // reading of the reference has to decide.
    int elementAt(int ref) const;
    // The element of a key text (a reference after index substitution), -1 none.
    int elementOfKey(const QString &key) const;
    int arrayId(const QString &name);
    QString elementKey(const Element &e) const;
    void appendElement(int array, qint64 index, const ScriptValue &v); // array: its entry in m_arrays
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
    [[noreturn]] void conversionError(const QString &text, const char *what) const;
    qint64 wholeOf(const ScriptValue &v) const;
    double numberOf(const ScriptValue &v) const;
    QDate dateOf(const QString &text) const;
    void typeError(const QString &message, const ScriptValue &l, char lt, const ScriptValue &r, char rt);
    QString lineText() const;

    // Library helpers (arguments and conversions).
    void needArg(const Args &a, size_t i) const;
    const QString &arg(const Args &a, size_t i) const;
    const ScriptValue &typedArg(const Args &a, size_t i) const;
    qint64 intArg(const Args &a, size_t i) const;
    double numArg(const Args &a, size_t i) const;
    QDate dateArg(const Args &a, size_t i) const;

    ScriptHost &m_host;
    std::unique_ptr<TableAliases> m_tables;
    QStringList m_statementTexts;
    QStringList m_listing;
    std::vector<Statement> m_st;
    QHash<QString, int> m_functions; // user function name -> its entry in m_heads
    std::vector<FunctionHead> m_heads;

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

    std::vector<int> m_returnStack;
    std::vector<Suspension> m_suspended;
    bool m_resume = false;
    int m_resumePhase = 0;
    ScriptValue m_resumeValue;
    bool m_enteredFunction = false;
    bool m_abortStatement = false;
    bool m_inFunction = false;

    std::vector<WorkSlot> m_work;
    std::vector<Tok> m_results;
    std::vector<std::vector<WorkSlot>> m_spareWork; // emptied vectors of finished calls
    std::vector<std::vector<Tok>> m_spareResults;
    std::vector<const Tok *> m_group;
    std::vector<OpTok> m_ops;
    Args m_args;            // the call in progress (calls do not nest inside one run)
    std::vector<ArgValue> m_argv; // its arguments, room made once
    std::vector<const Tok *> m_part;
    ScriptValue m_formula;
    ScriptValue m_planValue; // fastStep's result of a plan, empty between statements
    Tok m_callValue; // a user function's value while its caller's statement goes on
    const ScriptValue m_true = ScriptValue::logical(true), m_false = ScriptValue::logical(false);
    bool m_formulaNew = false; // m_formula set since m_lastValue took it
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
    int m_current = 0;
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

// Inline: arithmetic over elements asks it for every operand.
inline int ScriptRun::elementAt(int ref) const
{
    const ElementRef &r = m_refs[size_t(ref)];
    qint64 k = r.literal;
    if (r.indexVar >= 0) {
        // A whole number whose text is its digits; any other value is read
        // the general way.
        const Variable &v = m_vars[size_t(r.indexVar)];
        if (!v.defined || !v.value.readWhole(k))
            return -1;
    }
    if (k < 0)
        return -1;
    const ArrayInfo &a = m_arrays[size_t(r.array)];
    return k < qint64(a.first.size()) ? a.first[size_t(k)] : -1;
}

// Inline: loops of direct calls ask it for every argument.
inline const ScriptValue *ScriptRun::directArg(const Tok &t) const
{
    if (t.op != OpNone)
        return nullptr;
    const ScriptValue *p = nullptr;
    if (ScriptRunParts::startsValue(t.v.first())) {
        p = &t.v;
    } else if (t.nameId >= 0 && !t.indexed) {
        const Variable &var = m_vars[size_t(t.nameId)];
        if (!var.defined)
            return nullptr;
        p = &var.value;
    } else if (t.ref >= 0) {
        const int e = elementAt(t.ref);
        if (e < 0)
            return nullptr;
        p = &m_elems[size_t(e)].value;
    } else {
        return nullptr;
    }
    // A text with blanks at its ends is trimmed by the lookup first.
    if (!p->isPendingNumber() && !p->isString() && !p->text().isEmpty() &&
        (p->text().front() == u' ' || p->text().back() == u' '))
        return nullptr;
    return p;
}

// ENDF: back to its FOR, the loop variable counted on (in place), and past
// the ENDF once the limit is passed. Inline: loops run it every turn.
inline void ScriptRun::endFor(const Statement &endf)
{
    m_current = endf.target;
    Statement &f = m_st[size_t(m_current)];
    if (f.forCurrent <= f.forLimit) {
        Variable &var = m_vars[size_t(f.loopVarId)];
        keepLastAssigned(f.loopVarId); // counting assigns nothing
        if (qint64 w; var.value.readWhole(w) && w + 1 < qint64(1e15)) {
            var.value.assignWhole(double(w + 1));
            f.forCurrent = w + 1;
        } else {
            countFor(f, var);
        }
    }
    if (f.forLimit < f.forCurrent)
        m_current = f.link;
}

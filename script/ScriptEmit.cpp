// The compiler of statements into instructions. Each statement is made
// once into the instructions the execution loop runs for it; an expression
// into its groups in the evaluator's order, each group the general way
// (operator passes, a call with its arguments), with typed instructions
// before it where the group's shape allows them.
#include "ScriptRun.h"
#include "ScriptRunParts.h"

#include <functional>

using namespace ScriptRunParts;
using namespace ScriptCode;

struct ScriptRun::Emitter
{
    ScriptRun &r;
    int statement = 0;
    // Jumps to a statement's start or to its turn, set once every
    // statement has its place.
    struct Fix
    {
        int at;
        std::int32_t Ins::*field;
        int statement;
        bool turn;
    };
    std::vector<Fix> fixes{};
    const bool guardsFail = !ScriptRun::FastPaths;

    int here() const { return int(r.m_code.size()); }
    int put(const Ins &in)
    {
        r.m_code.push_back(in);
        r.m_statementOf.push_back(statement);
        return here() - 1;
    }
    Ins &at(int i) { return r.m_code[size_t(i)]; }
    void toTurn(int at, std::int32_t Ins::*field, int s) { fixes.push_back({at, field, s, true}); }
    void toStart(int at, std::int32_t Ins::*field, int s) { fixes.push_back({at, field, s, false}); }

    // ---------------------------------------------------------- typed runs

    // An item of a typed run: a token as written or the value of a group.
    struct Item
    {
        const Tok *tok = nullptr;
        int result = -1;
        bool call = false;
        unsigned char op() const { return tok ? tok->op : (unsigned char)(OpNone); }
    };
    // A step of a run in postfix order: an operand, or an operation on the
    // operands before it.
    struct Step
    {
        enum Kind { Operand, Binary, Int, Abs } kind = Operand;
        Source src = SrcConst;
        int index = -1;
        unsigned char op = OpNone;
    };
    struct Plan
    {
        std::vector<Step> steps;
        int target = -1; // the assigned name's item
        bool compare = false;
    };

    // Arithmetic over numbers: a name and ":=", then operands (numbers
    // written, variables, elements, values of groups), parentheses, INT or
    // ABS of one argument and the arithmetic operators of the table; or the
    // same with one comparison and no assignment. Their operator passes
    // come down to the usual precedence (the passes in the table's order,
    // each left to right, parentheses first), so such items are put in
    // postfix order.
    bool plan(const std::vector<Item> &t, bool mayAssign, Plan &out)
    {
        size_t pos = 0;
        if (t.size() >= 2 && t[1].op() == OpAssign) {
            const Tok *n = t[0].tok;
            // A plain name, or an element of a compiled reference.
            const bool name = n && n->nameId >= 0 && !n->indexed;
            if (!mayAssign || !n || !(name || n->ref >= 0) || t[0].call || n->op != OpNone)
                return false;
            out.target = 0;
            pos = 2;
        }
        static const int intId = builtinId(QStringLiteral("INT")), absId = builtinId(QStringLiteral("ABS"));
        std::vector<Step> &steps = out.steps;
        auto opAt = [&](size_t i) { return i < t.size() ? t[i].op() : (unsigned char)(OpNone); };
        std::function<bool()> sum;
        auto operand = [&]() -> bool {
            if (pos >= t.size())
                return false;
            const Item &it = t[pos];
            if (it.result >= 0) {
                steps.push_back(Step{Step::Operand, SrcResult, it.result, OpNone});
                ++pos;
                return true;
            }
            const Tok &k = *it.tok;
            if (k.op == OpOpen) {
                ++pos;
                if (!sum() || opAt(pos) != OpClose)
                    return false;
                ++pos;
                return true;
            }
            if (k.op != OpNone)
                return false;
            if (it.call) {
                const Step::Kind kind = k.builtin == intId ? Step::Int : k.builtin == absId ? Step::Abs : Step::Operand;
                if (kind == Step::Operand || k.builtin < 0 || opAt(pos + 1) != OpOpen)
                    return false;
                pos += 2;
                if (!sum() || opAt(pos) != OpClose)
                    return false;
                ++pos;
                steps.push_back(Step{kind, SrcReg, -1, OpNone});
                return true;
            }
            const QChar c = k.v.first();
            if (startsValue(c)) {
                double x = 0;
                if (c == Quote || k.v.type() != 'N' || !k.v.readNumber(x))
                    return false;
                steps.push_back(Step{Step::Operand, SrcConst, int(r.m_consts.size()), OpNone});
                r.m_consts.push_back(NumConst{x, wholeBelow1E15(x)});
            } else if (k.nameId >= 0 && !k.indexed) {
                steps.push_back(Step{Step::Operand, SrcVar, k.nameId, OpNone});
            } else if (k.ref >= 0) {
                steps.push_back(Step{Step::Operand, SrcElem, k.ref, OpNone});
            } else {
                return false;
            }
            ++pos;
            return true;
        };
        // The arithmetic passes of the table, the first the tightest: an
        // operand of pass k is an expression of the passes before it, and
        // the operators of pass k that the typed instructions do join them
        // left to right.
        std::function<bool(int)> binary = [&](int k) -> bool {
            if (k < 0)
                return operand();
            if (!binary(k - 1))
                return false;
            for (;;) {
                const unsigned char op = opAt(pos);
                if (ScriptOperators::of(op).pass != ScriptOperators::Passes[k] ||
                    ScriptOperators::of(op).operation != ScriptOperators::Arithmetic)
                    return true;
                ++pos;
                if (!binary(k - 1))
                    return false;
                steps.push_back(Step{Step::Binary, SrcReg, -1, op});
            }
        };
        sum = [&]() -> bool { return binary(ScriptOperators::LastArithmeticPass); };
        if (!sum())
            return false;
        const unsigned char cmp = opAt(pos);
        if (pos < t.size() && out.target < 0 && ScriptOperators::of(cmp).operation == ScriptOperators::Comparison) {
            ++pos;
            if (!sum())
                return false;
            steps.push_back(Step{Step::Binary, SrcReg, -1, cmp});
            out.compare = true;
        }
        // The value must come out of an operation: a lone operand keeps its
        // text ("1.50" stays "1.50"), which the general passes give.
        return pos == t.size() && !steps.empty() && steps.back().kind != Step::Operand;
    }

    // The run of a plan: its operations into registers, each going to the
    // fallback when an operand is no number or the result is none. The
    // register of the result.
    int emitPlan(const Plan &p, std::vector<int> &typed)
    {
        struct Place
        {
            Source src;
            int index;
        };
        std::vector<Place> stack;
        for (size_t i = 0; i < p.steps.size(); ++i) {
            const Step &s = p.steps[i];
            if (s.kind == Step::Operand) {
                stack.push_back({s.src, s.index});
                continue;
            }
            Ins in;
            if (s.kind == Step::Binary) {
                const Place b = stack.back();
                stack.pop_back();
                in.kb = b.src;
                in.b = b.index;
                in.op = ScriptOperators::of(s.op).operation == ScriptOperators::Comparison ? Cmp : Num;
                in.x = s.op;
                // A result that INT takes next needs no rounding to the stored form.
                in.y = i + 1 < p.steps.size() && p.steps[i + 1].kind == Step::Int ? IntNext : 0;
            } else {
                in.op = s.kind == Step::Int ? NumInt : NumAbs;
            }
            const Place a = stack.back();
            stack.pop_back();
            in.ka = a.src;
            in.a = a.index;
            in.op = specialised(in);
            if (in.op == NumVC || in.op == NumRC || in.op == CmpVC)
                in.k = r.m_consts[size_t(in.b)].x;
            in.c = int(stack.size());
            typed.push_back(put(in));
            stack.push_back({SrcReg, in.c});
        }
        return stack.back().index;
    }

    // The instruction of the operands' kinds, where there is one.
    ScriptCode::Op specialised(const Ins &in) const
    {
        if (in.op == Cmp)
            return in.ka == SrcVar && in.kb == SrcConst ? CmpVC : Cmp;
        if (in.op != Num)
            return in.op;
        const bool wholeConst = in.kb == SrcConst && r.m_consts[size_t(in.b)].whole;
        if (in.ka == SrcVar && wholeConst)
            return NumVC;
        if (in.ka == SrcReg && wholeConst)
            return NumRC;
        if (in.ka == SrcVar && in.kb == SrcReg)
            return NumVR;
        if (in.ka == SrcVar && in.kb == SrcVar)
            return NumVV;
        if (in.ka == SrcVar && in.kb == SrcElem)
            return NumVE;
        if (in.ka == SrcVar && in.kb == SrcResult)
            return NumVG;
        return Num;
    }

    // A typed run begins: in the mode in which every guard fails, with Fail.
    void beginTyped(std::vector<int> &typed)
    {
        if (guardsFail)
            typed.push_back(put(Ins{Fail}));
    }
    // The fallback of a typed run starts here.
    void fallbackHere(const std::vector<int> &typed)
    {
        for (const int i : typed)
            at(i).f = here();
    }

    // ---------------------------------------------------------- expressions

    // What the loop does after each user function a FOR's limit calls: the
    // loop variable read again, as the call's return reads it.
    int forStatement = -1;

    static std::vector<Item> rowItems(const Expr &e)
    {
        std::vector<Item> t;
        for (const Slot &s : e.row)
            if (!s.empty)
                t.push_back(Item{&s.tok, -1, s.call});
        return t;
    }
    static std::vector<Item> memberItems(const std::vector<Member> &m, size_t from, size_t to)
    {
        std::vector<Item> t;
        for (size_t i = from; i < to; ++i)
            t.push_back(Item{m[i].tok, m[i].result, false});
        return t;
    }
    static int slotOf(const Expr &e, const Tok *t)
    {
        for (size_t i = 0; i < e.row.size(); ++i)
            if (&e.row[i].tok == t)
                return int(i);
        return -1;
    }

    // An expression: its value the formula (or none).
    void expression(Expr &e)
    {
        if (e.tooLong) {
            put(Ins{TooLong});
            return;
        }
        std::vector<int> ends; // typed runs done: to the end of the expression
        // The whole expression as one typed run.
        if (Plan p; plan(rowItems(e), true, p)) {
            std::vector<int> typed;
            beginTyped(typed);
            const int reg = emitPlan(p, typed);
            ends.push_back(finishPlan(e, p, reg, -1, rowItems(e), typed));
            fallbackHere(typed);
        }
        if (e.flat) {
            flat(e, ends);
        } else {
            addElement(e, ends);
            groups(e, ends);
        }
        for (const int i : ends)
            setNext(i, here());
    }

    // AADD('name', a number out of an operation) as the whole expression:
    // the number into a register and the element appended with no call,
    // the general call its fallback. The value of AADD is empty, which
    // leaves the formula as it was.
    void addElement(const Expr &e, std::vector<int> &ends)
    {
        static const int aaddId = builtinId(QStringLiteral("AADD"));
        // Two groups: the call, and the row that holds its value alone.
        if (e.groups.size() != 2 || !e.groups[0].call || e.last.size() != 1 || e.last[0].result != 1)
            return;
        const GroupCode &outer = e.code[1];
        const GroupCode &c = e.code[0];
        if (outer.members.size() != 1 || outer.members[0].result != 0 || !c.fixed || c.parts.size() != 2 ||
            c.members.empty() || c.members[0].tok != &e.row[size_t(e.groups[0].first)].tok)
            return;
        const Tok &name = *c.members[0].tok;
        const auto [nameFrom, nameTo] = c.parts[0];
        const auto [from, to] = c.parts[1];
        if (name.builtin != aaddId || name.op != OpNone || nameTo - nameFrom != 1)
            return;
        // The array's name a string as written: the argument is its content.
        const Tok *array = c.members[size_t(nameFrom)].tok;
        if (argumentFrom(*array) != ArgFrom::AsWritten || !array->v.isString())
            return;
        Plan p;
        if (to - from < 2 || !plan(memberItems(c.members, size_t(from), size_t(to)), false, p) || p.compare)
            return;
        std::vector<int> typed;
        beginTyped(typed);
        Ins in{AddElement};
        in.a = emitPlan(p, typed);
        in.p = array;
        const int i = put(in);
        typed.push_back(i);
        ends.push_back(i);
        fallbackHere(typed);
    }

    // The last instruction of a plan's run: the number stored, or given as
    // the group's value (g >= 0) or the formula. Its index, whose b is where
    // the code goes on.
    int finishPlan(Expr &e, const Plan &p, int reg, int g, const std::vector<Item> &items, std::vector<int> &typed)
    {
        Ins in;
        in.c = reg;
        in.p = &e;
        if (p.target >= 0 && items[size_t(p.target)].tok->ref >= 0) {
            // An element: found by its reference, or the fallback.
            in.op = ElemStore;
            in.p = items[size_t(p.target)].tok;
            in.a = items[size_t(p.target)].tok->ref;
            in.d = g;
            const int i = put(in);
            typed.push_back(i);
            return i;
        }
        if (p.target >= 0) {
            in.op = NumStore;
            in.p = items[size_t(p.target)].tok;
            in.a = items[size_t(p.target)].tok->nameId;
            in.d = g; // the group's value is none
        } else {
            in.op = p.compare ? TruthResult : NumResult;
            in.a = g;
        }
        // The run's last operation stores its result itself when it can: a
        // number into a name whose group then has no value to clear (the
        // group is the whole expression), a truth as the formula.
        Ins &last = at(here() - 1);
        const bool num = last.op >= Num && last.op <= NumVG && last.op != NumInt && last.op != NumAbs;
        const bool cmp = last.op == Cmp || last.op == CmpVC;
        if (last.c == reg && g < 0 && ((in.op == NumStore && num) || (in.op == TruthResult && cmp)))
            last.y |= StoresNext;
        return put(in);
    }

    void flat(Expr &e, std::vector<int> &ends)
    {
        const std::vector<const Tok *> &t = e.flatTokens;
        auto plainName = [](const Tok *k) {
            return k->nameId >= 0 && !k->indexed && k->op == OpNone && !startsValue(k->v.first());
        };
        // "T:=T+P+...": a name, ":=", the same name, then "+" and operands.
        if (t.size() >= 5 && t.size() % 2 == 1 && plainName(t[0]) && t[1]->op == OpAssign &&
            t[2]->nameId == t[0]->nameId && plainName(t[2])) {
            bool pieces = true;
            for (size_t k = 3; k < t.size(); k += 2)
                pieces = pieces && t[k]->op == OpAdd && t[k + 1]->op == OpNone && !ScriptOperators::arithmeticCode(t[k + 1]->v.first());
            if (pieces) {
                std::vector<int> typed;
                beginTyped(typed);
                Ins in{Append};
                in.a = t[0]->nameId;
                in.ka = std::uint8_t(pieceFrom(*t[4], in.a)); // the piece, when it is the only one
                in.p = &e;
                const int i = put(in);
                typed.push_back(i);
                ends.push_back(i);
                at(i).c = -1;
                fallbackHere(typed);
            }
        }
        // A value stored into a name, a value passed on.
        if (t.size() == 3 && plainName(t[0]) && t[1]->op == OpAssign && t[2]->op == OpNone)
            storeOrPass(e, Store, slotOf(e, t[0]), Item{t[2], -1, false}, -1, ends);
        else if (t.size() == 1 && t[0]->op == OpNone)
            storeOrPass(e, Pass, -1, Item{t[0], -1, false}, -1, ends);
        put(Ins{Flat, 0, 0, 0, 0, -1, -1, -1, -1, -1, &e});
    }

    // Store: target slot a := the item. Pass: the item as group g's value
    // (or the formula). Only items that need no lookup: written values,
    // variables, values of groups.
    void storeOrPass(Expr &e, ScriptCode::Op op, int target, const Item &item, int g, std::vector<int> &ends)
    {
        Ins in{op};
        in.p = &e;
        in.a = op == Store ? target : g;
        in.d = op == Store ? g : -1; // a store leaves its group no value
        if (item.result >= 0) {
            in.ka = SrcResult;
            in.b = item.result;
        } else if (startsValue(item.tok->v.first())) {
            in.ka = SrcToken;
            in.b = slotOf(e, item.tok);
        } else if (item.tok->nameId >= 0 && !item.tok->indexed) {
            in.ka = SrcVar;
            in.b = item.tok->nameId;
        } else {
            return;
        }
        std::vector<int> typed;
        beginTyped(typed);
        const int i = put(in);
        typed.push_back(i);
        ends.push_back(i);
        fallbackHere(typed);
    }

    // "T:=T+P+..." as the whole expression's last group, its pieces tokens
    // or the values of groups before it (pieces cut out by calls): the text
    // grows in place, the group's passes its fallback.
    void appendGroup(Expr &e, int g, const std::vector<Item> &t, std::vector<int> &done)
    {
        auto plainName = [](const Item &k) {
            return k.tok && k.tok->nameId >= 0 && !k.tok->indexed && k.tok->op == OpNone &&
                   !startsValue(k.tok->v.first());
        };
        if (t.size() < 5 || t.size() % 2 == 0 || !plainName(t[0]) || t[1].op() != OpAssign || !plainName(t[2]) ||
            t[2].tok->nameId != t[0].tok->nameId)
            return;
        for (size_t k = 3; k < t.size(); k += 2) {
            const Item &piece = t[k + 1];
            if (t[k].op() != OpAdd ||
                (piece.tok && (piece.tok->op != OpNone || ScriptOperators::arithmeticCode(piece.tok->v.first()))))
                return;
        }
        std::vector<int> typed;
        beginTyped(typed);
        Ins in{Append};
        in.a = t[0].tok->nameId;
        in.d = g;
        in.p = &e;
        const int i = put(in);
        typed.push_back(i);
        done.push_back(i);
        fallbackHere(typed);
    }

    // A typed instruction before Group: its end goes on after the group's
    // fallback, or to the expression's end when it gave the formula.
    void groups(Expr &e, std::vector<int> &ends)
    {
        put(Ins{Begin, 0, 0, 0, 0, int(e.groups.size())});
        std::vector<int> toFinish;
        const int lastGroup = int(e.groups.size()) - 1;
        // The formula comes straight from the last group when nothing else
        // is left in the row.
        const bool lastIsAll = e.last.size() == 1 && e.last[0].result == lastGroup;
        for (int g = 0; g <= lastGroup; ++g) {
            const GroupCode &c = e.code[size_t(g)];
            if (e.groups[size_t(g)].call) {
                call(e, g);
                continue;
            }
            const int dest = g == lastGroup && lastIsAll ? -1 : g;
            std::vector<int> done;
            const std::vector<Item> items = memberItems(c.members, 0, c.members.size());
            if (Plan p; plan(items, true, p)) {
                std::vector<int> typed;
                beginTyped(typed);
                const int reg = emitPlan(p, typed);
                done.push_back(finishPlan(e, p, reg, dest, items, typed));
                fallbackHere(typed);
            } else if (items.size() == 3 && items[0].tok && items[0].tok->nameId >= 0 && !items[0].tok->indexed &&
                       items[0].tok->op == OpNone && !startsValue(items[0].tok->v.first()) &&
                       items[1].op() == OpAssign && items[2].op() == OpNone) {
                storeOrPass(e, Store, slotOf(e, items[0].tok), items[2], g, done);
            } else if (items.size() == 1 && items[0].op() == OpNone) {
                storeOrPass(e, Pass, -1, items[0], dest, done);
            } else if (dest < 0) {
                appendGroup(e, g, items, done);
            }
            put(Ins{Passes, 0, 0, 0, 0, g, -1, -1, -1, -1, &e});
            for (const int i : done) {
                const Ins &in = at(i);
                const bool formula = (in.op == NumResult || in.op == TruthResult || in.op == Pass) && in.a < 0;
                if (formula)
                    toFinish.push_back(i);
                else
                    setNext(i, here());
            }
        }
        put(Ins{Value, 0, 0, 0, 0, -1, -1, -1, -1, -1, &e});
        for (const int i : toFinish)
            setNext(i, here());
        put(Ins{Finish});
        (void)ends;
    }

    // Where a typed instruction's code goes on when it has done its work.
    void setNext(int i, int to)
    {
        Ins &in = at(i);
        if (in.op == Append || in.op == AddElement || in.op == Store || in.op == Pass)
            in.c = to;
        else
            in.b = to;
    }

    // A call group: its arguments, then the call of its name. Parts of
    // tokens as written are read one by one; a call whose slots hold
    // values of other groups is read from them as they stand.
    void call(Expr &e, int g)
    {
        const GroupCode &c = e.code[size_t(g)];
        const Group &gr = e.groups[size_t(g)];
        const bool named = c.fixed && !c.members.empty() && c.members[0].tok == &e.row[size_t(gr.first)].tok &&
                           c.members[0].tok->op == OpNone;
        if (!named) {
            put(Ins{ScriptCode::Call, 0, 0, 0, 0, g, -1, -1, -1, -1, &e});
            afterCall();
            return;
        }
        // A later assignment may change what an earlier argument reads:
        // then each is taken as a value of its own (y).
        std::vector<char> assignAfter(c.parts.size() + 1, 0);
        for (size_t k = c.parts.size(); k-- > 0;) {
            bool assigns = false;
            for (int i = c.parts[k].first; i < c.parts[k].second; ++i)
                assigns = assigns || c.members[size_t(i)].tok->op == OpAssign;
            assignAfter[k] = assignAfter[k + 1] || assigns;
        }
        for (size_t k = 0; k < c.parts.size(); ++k) {
            const auto [from, to] = c.parts[k];
            const std::uint8_t copy = assignAfter[k + 1];
            if (to - from == 1) {
                const Tok *t = c.members[size_t(from)].tok;
                put(Ins{Arg, std::uint8_t(argumentFrom(*t)), 0, 0, copy, -1, -1, -1, -1, -1, t});
                continue;
            }
            std::vector<int> done;
            if (Plan p; to - from >= 2 && plan(memberItems(c.members, size_t(from), size_t(to)), false, p)) {
                std::vector<int> typed;
                beginTyped(typed);
                const int reg = emitPlan(p, typed);
                Ins in{p.compare ? TruthArg : NumArg};
                in.c = reg;
                done.push_back(put(in));
                fallbackHere(typed);
            }
            put(Ins{ArgPart, 0, 0, 0, copy, g, int(k), -1, -1, -1, &e});
            for (const int i : done)
                at(i).b = here();
        }
        const Tok &name = *c.members[0].tok;
        Ins in;
        in.a = g;
        in.p = &name;
        if (name.builtin >= TableCallBase) {
            in.op = CallTable;
            in.b = name.builtin;
        } else if (name.builtin >= 0) {
            in.op = CallBuiltin;
            in.b = name.builtin;
        } else if (name.function >= 0) {
            in.op = CallUser;
            in.b = name.function;
            toTurn(put(in), &Ins::c, r.m_heads[size_t(name.function)].heading);
            afterCall();
            return;
        } else {
            in.op = CallUnknown;
            toTurn(put(in), &Ins::c, statement);
            return;
        }
        put(in);
    }

    void afterCall()
    {
        if (forStatement >= 0)
            put(Ins{ForCurrent, 0, 0, 0, 0, forStatement, r.m_st[size_t(forStatement)].loopVarId});
    }

    // ---------------------------------------------------------- statements

    void statementCode(int s)
    {
        Statement &st = r.m_st[size_t(s)];
        if (st.blank)
            return;
        switch (st.kw) {
        case KwIf: {
            expression(*st.expr);
            const int i = put(Ins{IfBranch, 0, 0, 0, 0, s, -1, -1, st.link});
            if (st.link >= 0)
                toTurn(i, &Ins::b, st.link);
            toTurn(i, &Ins::c, st.target);
            return;
        }
        case KwElse:
            toTurn(put(Ins{SkipMark, 0, 0, 0, 0, s}), &Ins::b, st.target >= 0 ? st.target : s);
            return;
        case KwOtherwise:
            toTurn(put(Ins{SkipMark, 0, 0, 0, 0, s}), &Ins::b, st.target);
            return;
        case KwCase: {
            toTurn(put(Ins{SkipMark, 0, 0, 0, 0, s}), &Ins::b, st.target);
            expression(*st.expr);
            // False with a next CASE: the turn ends and the next one starts at it.
            const int i = put(Ins{CaseBranch, 0, 0, 0, 0, s, -1, -1, st.link});
            if (st.link >= 0)
                toTurn(i, &Ins::b, st.link - 1);
            toTurn(i, &Ins::c, st.target);
            return;
        }
        case KwEndw:
            toStart(put(Ins{Jump}), &Ins::a, st.target);
            return;
        case KwWhile:
            if (st.whileAliasIndex >= 0) {
                toTurn(put(Ins{WhileTable, 0, 0, 0, 0, st.whileAliasIndex}), &Ins::b, st.link);
                return;
            }
            expression(*st.expr);
            toTurn(put(Ins{WhileBranch, 0, 0, 0, 0, s}), &Ins::b, st.link);
            return;
        case KwFor:
            if (st.expr->hasAssign)
                expression(*st.expr);
            put(Ins{ForCurrent, 0, 0, 0, 0, s, st.loopVarId});
            forStatement = s;
            expression(*st.limit);
            forStatement = -1;
            toTurn(put(Ins{ForTest, 0, 0, 0, 0, s}), &Ins::b, st.link);
            return;
        case KwEndf: {
            const Statement &f = r.m_st[size_t(st.target)];
            const int i = put(Ins{EndFor, 0, 0, 0, 0, st.target, f.loopVarId});
            toTurn(i, &Ins::c, st.target);
            toTurn(i, &Ins::d, f.link);
            return;
        }
        case KwBreak:
        case KwToLabel:
            if (st.link >= 0)
                toTurn(put(Ins{Jump}), &Ins::a, st.link);
            return;
        case KwReturn:
            put(Ins{Return});
            return;
        case KwTerminate:
            put(Ins{Terminate});
            return;
        case KwEndFunction:
            put(Ins{EndFunction});
            return;
        case KwNone:
            expression(*st.expr);
            put(Ins{Evaluated, 0, 0, 0, 0, s}); // the loop goes on to the Turn after it without looking
            return;
        default:
            return;
        }
    }
};

void ScriptRun::emitCode()
{
    m_code.clear();
    m_statementOf.clear();
    m_consts.clear();
    const int n = int(m_st.size());
    m_startOf.assign(size_t(n), 0);
    m_turnOf.assign(size_t(n), 0);
    Emitter em{*this};
    for (int s = 0; s < n; ++s) {
        em.statement = s;
        m_startOf[size_t(s)] = em.here();
        em.statementCode(s);
        m_turnOf[size_t(s)] = em.put(Ins{Turn});
    }
    em.statement = n > 0 ? n - 1 : 0;
    em.put(Ins{End});
    for (const Emitter::Fix &f : em.fixes)
        m_code[size_t(f.at)].*f.field = f.turn ? m_turnOf[size_t(f.statement)] : m_startOf[size_t(f.statement)];
    // A call whose value the next instruction passes on as the formula, or
    // assigns to a name. None where every guard fails: a Fail stands
    // between the call and that instruction, and the general road runs.
    for (size_t i = 0; i + 1 < m_code.size(); ++i) {
        Ins &in = m_code[i];
        const Ins &next = m_code[i + 1];
        if ((in.op == CallBuiltin || in.op == CallTable) && (next.op == Pass || next.op == Store) &&
            next.ka == SrcResult && next.b == in.a && (next.op == Store || next.a < 0))
            in.y |= next.op == Pass ? PassesNext : StoresNext;
    }
    m_state.assign(size_t(n), StatementState());
    m_reg.assign(size_t(MaxSlots) + 1, 0);
    m_regWhole.assign(size_t(MaxSlots) + 1, 0);
}

std::vector<std::vector<ScriptCode::Op>> ScriptRun::compiledStatements() const
{
    std::vector<std::vector<ScriptCode::Op>> out(m_startOf.size());
    for (size_t i = 0; i < m_code.size(); ++i)
        if (m_statementOf[i] < int(out.size()))
            out[size_t(m_statementOf[i])].push_back(m_code[i].op);
    return out;
}

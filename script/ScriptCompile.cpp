// The compiler of an expression: its tokens with their variables, element
// references and built-ins resolved, the order in which its groups are
// evaluated, and what each group's tokens are once the groups before it
// have their values.
#include "ScriptRun.h"
#include "ScriptRunParts.h"

#include "ScriptProcs.h"

#include <algorithm>

using namespace ScriptRunParts;

ScriptRun::Expr *ScriptRun::compile(const QString &f)
{
    Expr &e = m_exprs.emplace_back();
    std::vector<QString> texts;
    e.row.emplace_back();
    texts.emplace_back();
    int depth = 1;
    bool prevBlank = true, inQuotes = false;
    auto next = [&](int d) {
        e.row.emplace_back();
        e.row.back().depth = d;
        texts.emplace_back();
    };
    for (const QChar c : f) {
        // Past the limit the statement is refused whatever follows: a
        // runaway expression is not read to its end first.
        if (e.row.size() > size_t(MaxSlots))
            break;
        if (c == Quote)
            inQuotes = !inQuotes;
        else if (!inQuotes && c == u' ') {
            next(depth);
            prevBlank = true;
            continue;
        } else if (!inQuotes && c == Open) {
            ++depth;
            ++e.opens;
            if (!prevBlank) {
                e.row.back().call = true;
                e.row.back().depth = depth;
            }
            next(depth);
            texts.back() = QString(c);
            prevBlank = false;
            continue;
        } else if (!inQuotes && c == Close) {
            next(depth);
            texts.back() = QString(c);
            --depth;
            prevBlank = false;
            continue;
        }
        texts.back() += c;
        e.row.back().depth = depth;
        prevBlank = false;
    }
    e.tooLong = e.row.size() > size_t(MaxSlots);
    for (size_t i = 0; i < e.row.size(); ++i) {
        Slot &s = e.row[i];
        const QString &t = texts[i];
        s.empty = t.isEmpty();
        if (s.empty)
            continue;
        s.tok.v = ScriptValue(t);
        s.tok.op = ScriptOperators::opOf(t);
        if (s.tok.op == OpAssign)
            e.hasAssign = true;
        const QChar c = t.at(0);
        s.tok.indexed = t.contains(IndexOpen);
        if (startsValue(c)) {
            // Read the literal once. A whole number written as the
            // interpreter writes it ("2", not "02" or "2.0") is kept as its
            // number: an argument or an assignment then takes it without
            // copying or reading a text.
            if (const auto x = s.tok.v.toNumber(); x && c != Quote && wholeBelow1E15(*x)) {
                if (scriptNumberText(*x) == t)
                    s.tok.v = ScriptValue::number(*x);
            }
        } else if (s.tok.op == OpNone && !ScriptOperators::arithmeticCode(c) && !s.tok.indexed)
            s.tok.nameId = nameId(t);
        else if (s.tok.op == OpNone && !ScriptOperators::arithmeticCode(c))
            s.tok.ref = elementRef(t);
    }
    for (Slot &s : e.row)
        if (s.call && !s.empty)
            s.tok.builtin = builtinId(s.tok.v.text());
    if (!e.tooLong) {
        planGroups(e);
        planMembers(e);
    }
    e.flat = e.opens == 0 && !e.tooLong;
    for (const Slot &s : e.row)
        if (!s.empty && s.tok.op == OpClose)
            e.flat = false;
    if (e.flat) {
        for (const Slot &s : e.row)
            if (!s.empty)
                e.flatTokens.push_back(&s.tok);
    }
    return &e;
}

// The formula evaluator's order: from the deepest level up, the groups of
// one level from left to right (a group is a run of slots of that level),
// each group's slots falling to the level below once it is evaluated.
void ScriptRun::planGroups(Expr &e)
{
    const size_t n = e.row.size();
    std::vector<int> depth(n);
    std::vector<char> call(n);
    for (size_t i = 0; i < n; ++i) {
        depth[i] = e.row[i].depth;
        call[i] = e.row[i].call;
    }
    int d = 1 + e.opens;
    while (d > 0) {
        size_t i = 0;
        while (i < n) {
            if (depth[i] != d) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < n && depth[j] == d)
                ++j;
            e.groups.push_back(Group{int(i), int(j), call[i] != 0});
            for (size_t k = i; k < j; ++k) {
                depth[k] = d - 1;
                call[k] = 0;
            }
            i = j;
        }
        d = 0;
        for (const int x : depth)
            d = std::max(d, x);
    }
}

// Each group's tokens as the evaluator collects them: its slots hold the
// tokens as written or the values of the groups evaluated before it (the
// value in the group's first slot, its other slots emptied). Parentheses
// written are left out; a value is taken when it is not empty and reads
// as no parenthesis, which only the run can tell.
void ScriptRun::planMembers(Expr &e)
{
    std::vector<Member> slot(e.row.size());
    for (size_t i = 0; i < e.row.size(); ++i)
        if (!e.row[i].empty)
            slot[i].tok = &e.row[i].tok;
    e.code.resize(e.groups.size());
    for (size_t g = 0; g < e.groups.size(); ++g) {
        const Group &gr = e.groups[g];
        GroupCode &c = e.code[g];
        for (int k = gr.first; k < gr.end; ++k) {
            const Member &m = slot[size_t(k)];
            if (m.tok && (m.tok->op == OpOpen || m.tok->op == OpClose))
                continue;
            if (m.tok || m.result >= 0)
                c.members.push_back(m);
            if (m.result >= 0)
                c.fixed = false;
        }
        if (gr.call && c.fixed) {
            // The parts of a call between its separators, after its name.
            int from = 1;
            for (int k = 1; k <= int(c.members.size()); ++k) {
                if (k == int(c.members.size()) || c.members[size_t(k)].tok->op == OpSep) {
                    c.parts.emplace_back(from, k);
                    from = k + 1;
                }
            }
            if (c.members.size() == 1)
                c.parts.clear(); // no argument at all
        }
        slot[size_t(gr.first)] = Member{nullptr, int(g)};
        for (int k = gr.first + 1; k < gr.end; ++k)
            slot[size_t(k)] = Member{};
    }
    for (const Member &m : slot)
        if (m.tok || m.result >= 0)
            e.last.push_back(m);
}

// The statement passes of a run before it starts: blocks and loops find
// their partners, labels their targets, brackets are counted, and each
// statement is formatted and compiled once, user function headings read.
#include "ScriptRun.h"
#include "ScriptRunParts.h"

#include "ScriptProcs.h"
#include "ScriptSource.h"
#include "ScriptTables.h"
#include "shell/ProgramState.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <optional>

using namespace ScriptRunParts;

// ---------------------------------------------------------------- structure

bool ScriptRun::structurePass()
{
    // Links are indices into m_st, from 0, and a negative link means that no partner was found.
    // Notices show lineNumber instead. A false result follows a notice about a broken structure; a
    // lost label or a BREAK outside a loop only warns and lets the pass go on.
    const int n = int(m_st.size());
    auto error = [&](const QString &l1, const QString &l2) {
        m_host.showNotice(l1, l2, QString(), QString());
        return false;
    };
    auto mark = [&](int s, const char *what, int to) {
        m_st[size_t(s)].linkText += u' ' + QLatin1String(what) + QString::number(to);
    };
    auto number = [this](int s) { return QString::number(lineNumber(s)); };
    // The statement that closes the block at s, walking in direction dir and
    // counting the blocks that `nested` opens inside it; -1 when none does.
    // The block's own statements of the kinds in `middle` go to atLevel.
    auto blockEnd = [&](int s, int dir, Keyword nested, Keyword close, std::initializer_list<Keyword> middle,
                        std::vector<int> *atLevel) {
        // Only keywords of one kind change the depth, so a loop inside an IF is simply walked
        // over. For IF, IF, ENDI, ELSE, ENDI at 0 to 4, the walk from 0 reaches depth 2 at 1,
        // falls to 1 at 2, records the ELSE at 3 and returns 4.
        int depth = 1;
        for (int j = s + dir; j >= 0 && j < n; j += dir) {
            const Keyword k = m_st[size_t(j)].kw;
            if (k == nested)
                ++depth;
            else if (k == close && --depth == 0)
                return j;
            else if (depth == 1 && std::find(middle.begin(), middle.end(), k) != middle.end())
                atLevel->push_back(j);
        }
        return -1;
    };
    // Label numbers: the text after the keyword, points removed.
    auto labelNumber = [&](int s, qsizetype skip) -> std::optional<qint64> {
        // The skip is counted from the first blank: 6 steps over " LABEL" in "TO LABEL 5", 1 over
        // the blank in "LABEL 5". With the points removed, 1.2 and 12 are the same label.
        const QString &t = m_statementTexts.at(s);
        const qsizetype blank = t.indexOf(u' ');
        QString num = blank < 0 ? QString() : t.mid(blank + skip);
        num.remove(u'.');
        return ScriptProcs::parseWhole(ScriptProcs::trimBlanks(num));
    };

    for (int s = 0; s < n; ++s) {
        Statement &st = m_st[size_t(s)];
        switch (st.kw) {
        case KwIf:
        case KwElse: {
            // An IF keeps its ELSE in link and its ENDI in target. An ELSE needs only the target,
            // and gives no notice when there is none: the IF before it has already ended the pass
            // with that error.
            std::vector<int> elses;
            const int end = blockEnd(s, 1, KwIf, KwEndi, {KwElse}, &elses);
            if (st.kw == KwIf) {
                if (!elses.empty()) {
                    st.link = elses[0];
                    mark(s, "ELSE=", elses[0]);
                }
                if (elses.size() > 1)
                    return error(QStringLiteral("Ошибка. Оператор IF в строке ") + number(s),
                                 QStringLiteral("имеет более одного оператора ELSE"));
                if (end < 0)
                    return error(QStringLiteral("Ошибка. Оператор IF в строке ") + number(s),
                                 QStringLiteral("не закрыт оператором ENDI"));
            }
            if (end >= 0) {
                mark(s, "ENDI=", end);
                st.target = end;
            }
            break;
        }
        case KwCase:
        case KwOtherwise: {
            // Branches form a chain: each links to the next CASE or OTHERWISE of its own level,
            // and each has the ENDC as target. For DO CASE, CASE, CASE, OTHERWISE, ENDC at 0 to 4,
            // statement 1 links to 2, 2 links to 3, and 3 keeps no link.
            std::vector<int> cases;
            const int end = blockEnd(s, 1, KwDoCase, KwEndc, {KwCase, KwOtherwise}, &cases);
            if (!cases.empty()) {
                st.link = cases[0];
                mark(s, "NEXTCASE=", cases[0]);
            }
            if (end < 0)
                return error(QStringLiteral("Ошибка. Оператор DO CASE в строке ") + number(s),
                             QStringLiteral("не закрыт оператором ENDC"));
            mark(s, "ENDC=", end);
            st.target = end;
            break;
        }
        case KwWhile:
        case KwFor:
        case KwEndw:
        case KwEndf: {
            // A loop's head and its end find each other: forward from the
            // head, back from the end.
            struct LoopEnd
            {
                Keyword kw, partner;
                int dir;
                const char *mark, *line1, *line2;
            };
            static const LoopEnd ends[] = {
                {KwWhile, KwEndw, 1, "ENDW=", "Ошибка.Оператор WHILE в строке ", "не закрыт оператором ENDW"},
                {KwFor, KwEndf, 1, "ENDF=", "Ошибка. Оператор FOR в строке ", "не закрыт оператором ENDF"},
                {KwEndw, KwWhile, -1, "WHILE=", "Ошибка. Оператор ENDW в строке ", "не имеет оператора WHILE"},
                {KwEndf, KwFor, -1, "FOR=", "Ошибка. Оператор ENDF в строке ", "не имеет оператора FOR"},
            };
            // The search always finds a row, because the table has one for each of the four
            // keywords of this case; a new loop keyword needs both.
            const LoopEnd &e = *std::find_if(std::begin(ends), std::end(ends),
                                             [&](const LoopEnd &x) { return x.kw == st.kw; });
            // For an end statement the walk goes backwards, so its own keyword is what deepens the
            // level. With no middle kinds given, the null list is never written to.
            const int end = blockEnd(s, e.dir, e.kw, e.partner, {}, nullptr);
            if (end < 0)
                return error(QString::fromUtf8(e.line1) + number(s), QString::fromUtf8(e.line2));
            (e.dir > 0 ? st.link : st.target) = end;
            mark(s, e.mark, end);
            break;
        }
        case KwToLabel: {
            const auto wanted = labelNumber(s, 6);
            if (!wanted)
                return error(QStringLiteral("Ошибка. Оператор TO LABEL в строке ") + number(s),
                             QStringLiteral("имеет неверный номер метки"));
            // The first label with the wanted number wins and ends the search. An unreadable
            // number on a label passed on the way is an error, even though another label may be
            // the one wanted.
            for (int j = 0; j < n && st.link < 0; ++j) {
                if (m_st[size_t(j)].kw != KwLabel)
                    continue;
                const auto have = labelNumber(j, 1);
                if (!have)
                    return error(QStringLiteral("Ошибка. Оператор LABEL в строке ") + number(j),
                                 QStringLiteral("имеет неверный номер метки"));
                if (*have == *wanted) {
                    st.link = j;
                    mark(s, "LABEL=", j);
                }
            }
            if (st.link < 0)
                m_host.showNotice(QStringLiteral("Предупреждение. Оператор TO LABEL в строке ") + number(s),
                                  QStringLiteral("указывает на несуществующую метку"), QString(), QString());
            break;
        }
        case KwBreak: {
            // The search starts inside the loop, hence depth 1. Loops opened after the BREAK are
            // counted and skipped: with BREAK, FOR, ENDF, ENDW at 3 to 6, the link is 6. Both
            // kinds of loop share one counter.
            int depth = 1;
            for (int j = s + 1; j < n && st.link < 0; ++j) {
                const Keyword k = m_st[size_t(j)].kw;
                if (k == KwWhile || k == KwFor)
                    ++depth;
                else if ((k == KwEndw || k == KwEndf) && --depth == 0) {
                    st.link = j;
                    st.linkText += u'=' + QString::number(j);
                }
            }
            if (st.link < 0)
                m_host.showNotice(QStringLiteral("Предупреждение. Оператор BREAK в строке ") + number(s),
                                  QStringLiteral("используется вне цикла"), QString(), QString());
            break;
        }
        default:
            break;
        }
    }
    return true;
}

bool ScriptRun::bracketCheck()
{
    // This check must come before prepare, since formatStatement replaces the written "(" and ")"
    // that are counted here with codes.
    static const QString stopMark = QStringLiteral("@КОНЕЦ РАСЧЕТА");
    for (qsizetype s = 0; s < m_statementTexts.size(); ++s) {
        const QString &t = m_statementTexts.at(s);
        // The statement with the stop mark and all that follow it are left unchecked.
        if (t.contains(stopMark))
            break;
        int open = 0, close = 0;
        bool inQuotes = false;
        for (const QChar c : t) {
            if (c == Quote)
                inQuotes = !inQuotes;
            else if (!inQuotes && c == u'(')
                ++open;
            else if (!inQuotes && c == u')')
                ++close;
        }
        // Only the totals are compared, and brackets within strings do not count. "A((1)" has two
        // "(" and one ")", so the notice says that there is 1 more "(".
        if (open != close) {
            m_host.showNotice(QStringLiteral("В строке ") + QString::number(lineNumber(s)) + QStringLiteral(" скобок ") +
                                  (open > close ? QStringLiteral("\"(\"") : QStringLiteral("\")\"")) +
                                  QStringLiteral(" на ") + QString::number(std::abs(open - close)) +
                                  QStringLiteral(" больше"),
                              shown(t), QStringLiteral("Обработка формы прервана"), QString());
            return false;
        }
    }
    return true;
}

void ScriptRun::prepare()
{
    for (size_t i = 0; i < m_st.size(); ++i) {
        Statement &st = m_st[i];
        // A reference, so that the formatted text replaces the one in m_statementTexts. Passes
        // that read the written form, such as the label search of structurePass, have to be done
        // by then.
        QString &text = m_statementTexts[qsizetype(i)];
        if (st.blank)
            continue;
        const qsizetype blank = text.indexOf(u' ');
        const QString rest = blank < 0 ? QString() : ScriptProcs::trimBlanks(text.mid(blank + 1));
        switch (st.kw) {
        case KwIf: {
            QString cond = rest;
            // THEN is optional: "a>1 then" is cut to "a>1". A condition of these four letters
            // alone is kept as it is.
            if (cond.size() > 4 && cond.right(4).toUpper() == u"THEN")
                cond = ScriptProcs::trimBlanks(cond.left(cond.size() - 4));
            const QString f = ScriptSource::formatStatement(cond);
            text = QStringLiteral("IF ") + f;
            st.expr = compile(f);
            break;
        }
        case KwCase:
        case KwWhile: {
            const QString f = ScriptSource::formatStatement(rest);
            text = (st.kw == KwCase ? QStringLiteral("CASE ") : QStringLiteral("WHILE ")) + f;
            st.expr = compile(f);
            if (st.kw == KwWhile) {
                const QString up = text.toUpper();
                const qsizetype notAt = up.indexOf(QStringLiteral(".NOT."));
                // Only a condition with .NOT. and .EOF and without .AND. or .OR. qualifies, as it
                // then tests a single end of table.
                if (up.contains(QStringLiteral(".EOF")) && notAt >= 0 && !up.contains(QStringLiteral(".AND.")) &&
                    !up.contains(QStringLiteral(".OR."))) {
                    // The search begins past the five characters of ".NOT.", whose own T would be
                    // found first. In ".NOT.T1.EOF" it gives the two characters "T1".
                    const qsizetype t = up.indexOf(u'T', notAt + 5);
                    if (t >= 0)
                        st.whileAliasIndex = TableAliases::indexOf(up.mid(t, 2));
                }
            }
            break;
        }
        case KwFor: {
            // The whole statement goes to upper case here, strings included, and its text is not
            // rewritten. "for i:=1 to 10" gives the start "I:=1" and the limit "10"; without " TO
            // " all of it is the start and the limit is compiled from an empty text.
            const QString up = text.toUpper();
            const qsizetype to = up.indexOf(QStringLiteral(" TO "));
            const QString init = ScriptProcs::trimBlanks((to < 0 ? up : up.left(to)).mid(3));
            const QString lim = to < 0 ? QString() : ScriptProcs::trimBlanks(up.mid(to + 4));
            st.limit = compile(ScriptSource::formatStatement(lim));
            // Searched before formatting, which would turn ":" and "=" into codes.
            const qsizetype as = init.indexOf(QStringLiteral(":="));
            // The loop variable as the statements spell it: formatted, so
            // that a name written with a blank is the same variable.
            st.loopVar = ScriptSource::formatStatement(as < 0 ? init : ScriptProcs::trimBlanks(init.left(as)));
            st.loopVarId = nameId(st.loopVar);
            st.expr = compile(ScriptSource::formatStatement(init));
            break;
        }
        case KwNone: {
            text = ScriptSource::formatStatement(text);
            st.expr = compile(text);
            // A user function heading: the first one of a name takes the calls.
            static const QString heading = QStringLiteral("FUNCTION");
            // Formatting has removed the blanks, so the keyword and the name stand as one word and
            // the name runs from the end of FUNCTION to the opening bracket. The test on open
            // turns away a heading without a bracket or without a name.
            if (text.startsWith(heading)) {
                const qsizetype open = text.indexOf(Open);
                if (open > heading.size()) {
                    const QString name = text.mid(heading.size(), open - heading.size());
                    if (!m_functions.contains(name)) {
                        // The size is taken before the push, so it is the index of the new head.
                        // functionHead reads the statement text again and needs the formatted form
                        // stored above.
                        m_functions.insert(name, int(m_heads.size()));
                        m_heads.push_back(functionHead(int(i)));
                    }
                }
            }
            break;
        }
        default:
            break;
        }
    }
    // Calls of user functions find their heading once, not at every call.
    if (!m_functions.isEmpty()) {
        // This waits until the loop is over, because a heading may stand below the calls that use
        // it.
        for (Expr &e : m_exprs)
            resolveFunctions(e);
    }
    emitCode();
    if (m_progress)
        m_host.progressSet(QStringLiteral("Выполнение 0%"), 0, int(m_st.size()));
}

void ScriptRun::resolveFunctions(Expr &e)
{
    for (Slot &s : e.row)
        if (s.call && !s.empty && s.tok.builtin == -1)
            s.tok.function = m_functions.value(s.tok.v.text(), -1);
}

// The parameter list of a heading, read once for the run: the text after
// "(", blanks and ")" removed, cut at the separators.
ScriptRun::FunctionHead ScriptRun::functionHead(int heading)
{
    FunctionHead head;
    head.heading = heading;
    const QString &h = m_statementTexts.at(heading);
    // Counts on the caller having found the opening bracket in this text. Brackets and commas are
    // matched as codes, so an unformatted heading would not be cut.
    QString params = h.mid(h.indexOf(Open) + 1);
    params.remove(u' ');
    params.remove(Close);
    if (params.isEmpty())
        return head;
    const QStringList names = params.split(Comma);
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QString p = ScriptProcs::trimBlanks(names.at(k));
        // An empty place still uses up its position: for A,,B the parameters stand at positions 0
        // and 2, and needs becomes 3. Empty places at the end do not raise needs.
        if (p.isEmpty())
            continue;
        Param param;
        param.target.v = ScriptValue(p);
        // An indexed parameter gets no name id here.
        param.target.indexed = p.contains(IndexOpen);
        if (!param.target.indexed)
            param.target.nameId = nameId(param.target.v.text());
        param.position = size_t(k);
        // Stays true only as long as each parameter so far has a name id of 0 or more; one without
        // it turns the flag off for the whole heading.
        head.plainNames = head.plainNames && param.target.nameId >= 0;
        head.needs = size_t(k) + 1;
        head.params.push_back(std::move(param));
    }
    return head;
}

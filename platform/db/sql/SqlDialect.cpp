/*
 * Translates one statement of the local dialect into SQLite text and collects facts about it, such
 * as tables, parameters, literals and whether it groups or combines selects. translate() clears
 * the result and starts a Translator, whose methods share one read position that moves through the
 * text from left to right. run() takes tokens from next(), copies or rewrites them through put(),
 * and hands table names to readTable(), which leaves numbered marks in the text. sqlWithTables()
 * later swaps those marks for the names the caller supplies. CREATE TABLE takes its own path
 * through runCreate() and yields column definitions instead of SQL text.
 */
#include "SqlDialect.h"

#include <QSet>

namespace LocalSql {

// Each group of mark, decimal number, mark becomes the name at that number in double quotes: with
// the names A and B, the number 1 gives "B". A number beyond the list gives an empty quoted name
// and no error, since value() returns an empty string. Names go in unchanged, so they must not
// hold a double quote.
QString Translation::sqlWithTables(const QStringList &tableNames) const
{
    QString out;
    out.reserve(sql.size() + 16 * tableNames.size());
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql[i] != kTableMark) {
            out += sql[i];
            continue;
        }
        qsizetype j = i + 1;
        int n = 0;
        while (j < sql.size() && sql[j] != kTableMark)
            n = n * 10 + (sql[j++].unicode() - '0');
        out += u'"' + tableNames.value(n) + u'"';
        // j stands on the closing mark, and the loop's own step moves past it.
        i = j;
    }
    return out;
}

namespace {

enum class Tok { End, Word, Number, Text, Param, Op };

struct Token
{
    Tok kind = Tok::End;
    QString text;   // word as written, number, value, parameter name, operator
    QString upper;  // words: upper case
    // Tells "x" from 'x'. Double-quoted text can be an alias, a qualifier or a column name
    // depending on its place, while single-quoted text is a value wherever next() delivers it to
    // run().
    bool doubleQuoted = false;
};

// Words after which no alias can follow a table name.
const QSet<QString> &clauseWords()
{
    // Compared with Token::upper, so the entries must be upper case. If WHERE were missing here,
    // FROM T WHERE X = 1 would take WHERE as the alias of T, and the condition would lose its
    // keyword.
    static const QSet<QString> words = {
        u"WHERE"_qs, u"GROUP"_qs, u"ORDER"_qs, u"HAVING"_qs, u"UNION"_qs, u"INTERSECT"_qs,
        u"EXCEPT"_qs, u"ON"_qs, u"JOIN"_qs, u"INNER"_qs, u"LEFT"_qs, u"RIGHT"_qs,
        u"OUTER"_qs, u"FULL"_qs, u"CROSS"_qs, u"NATURAL"_qs, u"SET"_qs, u"VALUES"_qs,
        u"SELECT"_qs, u"USING"_qs, u"LIMIT"_qs, u"AS"_qs};
    return words;
}

// QChar::isLetter() accepts letters of every alphabet, so Cyrillic names are words too.
bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Serves one statement: the read position is never rewound to the start, and results are added to
// the Translation. The statement is held by reference and must outlive this object.
class Translator
{
public:
    Translator(const QString &s, Translation *out) : m_s(s), m_out(out) {}

    bool run(QString *error);

private:
    bool fail(const QString &message)
    {
        m_error = message;
        return false;
    }
    void skipBlanks()
    {
        while (m_pos < m_s.size() && (m_s[m_pos].isSpace() || m_s[m_pos].unicode() < 32))
            ++m_pos;
    }
    bool next(Token *t);
    // Only the position is restored. After a failed peek m_error keeps its message, so the caller
    // can report it as it stands.
    bool peek(Token *t)
    {
        const qsizetype save = m_pos;
        const bool ok = next(t);
        m_pos = save;
        return ok;
    }
    bool readQuoted(QChar quote, QString *value);
    bool readTableName(QStringView stops, QString *name);
    bool readTable(bool allowAlias);
    bool runCreate();
    // Puts one blank between pieces, so neighbouring tokens cannot run together: T.KOD comes out
    // as T . KOD, which SQLite reads the same way. The text stays empty until the first piece, and
    // run() relies on that to recognise a leading UPDATE.
    void put(const QString &text)
    {
        if (!m_out->sql.isEmpty())
            m_out->sql += u' ';
        m_out->sql += text;
    }
    // The statement's own texts go in as SQLite string literals, with the
    // quote doubled: SQLite then sees one string token whatever they hold,
    // and the planner knows them for constants.
    QString literal(const QString &value)
    {
        // The list keeps the bare value, without the outer quotes and the doubling done below.
        m_out->literals.append(value);
        QString quoted = value;
        quoted.replace(u'\'', u"''"_qs);
        return u'\'' + quoted + u'\'';
    }

    const QString &m_s;
    Translation *m_out;
    qsizetype m_pos = 0;
    QString m_error;
};

bool Translator::readQuoted(QChar quote, QString *value)
{
    // m_pos is just after the opening quote; a doubled quote stands for one.
    value->clear();
    for (;;) {
        if (m_pos >= m_s.size())
            return fail(u"не закрыта кавычка"_qs);
        const QChar c = m_s[m_pos++];
        if (c == quote) {
            // With the text 'd''or' the second quote is followed by another, so one quote is kept
            // and reading goes on, giving d'or. A quote followed by anything else ends the value.
            if (m_pos < m_s.size() && m_s[m_pos] == quote) {
                *value += quote;
                ++m_pos;
                continue;
            }
            return true;
        }
        *value += c;
    }
}

// Reads one token and leaves m_pos just after it. The end of the text is a success with kind End;
// false means an unreadable token, with the reason in m_error.
bool Translator::next(Token *t)
{
    skipBlanks();
    *t = Token{};
    if (m_pos >= m_s.size())
        return true;
    const QChar c = m_s[m_pos];
    if (isWordStart(c)) {
        const qsizetype b = m_pos;
        while (m_pos < m_s.size() && isWordChar(m_s[m_pos]))
            ++m_pos;
        t->kind = Tok::Word;
        t->text = m_s.mid(b, m_pos - b);
        t->upper = t->text.toUpper();
        return true;
    }
    // A dot opens a number only when a digit follows: .5 is a number, while the dot in T.KOD is
    // left to be an operator.
    if (c.isDigit() || (c == u'.' && m_pos + 1 < m_s.size() && m_s[m_pos + 1].isDigit())) {
        const qsizetype b = m_pos;
        while (m_pos < m_s.size() && m_s[m_pos].isDigit())
            ++m_pos;
        if (m_pos < m_s.size() && m_s[m_pos] == u'.') {
            ++m_pos;
            while (m_pos < m_s.size() && m_s[m_pos].isDigit())
                ++m_pos;
        }
        // The exponent is taken only if a digit follows the letter and the optional sign. In 1e+
        // the position stays at the e, and the check below then refuses the number.
        if (m_pos < m_s.size() && (m_s[m_pos] == u'e' || m_s[m_pos] == u'E')) {
            qsizetype e = m_pos + 1;
            if (e < m_s.size() && (m_s[e] == u'+' || m_s[e] == u'-'))
                ++e;
            if (e < m_s.size() && m_s[e].isDigit()) {
                m_pos = e;
                while (m_pos < m_s.size() && m_s[m_pos].isDigit())
                    ++m_pos;
            }
        }
        // A number running straight into a letter or underscore, as in 12AB, is an error and not a
        // number followed by a word. The message shows the text up to the first wrong character,
        // here 12A.
        if (m_pos < m_s.size() && isWordChar(m_s[m_pos]))
            return fail(u"неверное число «"_qs + m_s.mid(b, m_pos - b + 1) + u"»"_qs);
        t->kind = Tok::Number;
        t->text = m_s.mid(b, m_pos - b);
        return true;
    }
    if (c == u'"' || c == u'\'') {
        ++m_pos;
        t->kind = Tok::Text;
        t->doubleQuoted = c == u'"';
        return readQuoted(c, &t->text);
    }
    if (c == u':') {
        ++m_pos;
        if (m_pos >= m_s.size() || !isWordStart(m_s[m_pos]))
            return fail(u"после «:» нет имени параметра"_qs);
        const qsizetype b = m_pos;
        while (m_pos < m_s.size() && isWordChar(m_s[m_pos]))
            ++m_pos;
        t->kind = Tok::Param;
        // Upper case makes :a and :A the same parameter. The colon is not part of the name.
        t->text = m_s.mid(b, m_pos - b).toUpper();
        return true;
    }
    // Tried before the single characters, otherwise <= would come out as the two tokens < and =,
    // and || would be refused.
    static const char *const twoChar[] = {"<=", ">=", "<>", "!=", "||", "=="};
    for (const char *op : twoChar) {
        if (m_pos + 1 < m_s.size() && m_s[m_pos] == QLatin1Char(op[0])
            && m_s[m_pos + 1] == QLatin1Char(op[1])) {
            m_pos += 2;
            t->kind = Tok::Op;
            t->text = QString::fromLatin1(op, 2);
            return true;
        }
    }
    if (QStringView(u"=<>+-*/(),.;%").contains(c)) {
        ++m_pos;
        t->kind = Tok::Op;
        t->text = c;
        return true;
    }
    return fail(u"недопустимый символ «"_qs + c + u"»"_qs);
}

// A table's name: quoted, or bare up to a blank or one of stops.
bool Translator::readTableName(QStringView stops, QString *name)
{
    skipBlanks();
    if (m_pos < m_s.size() && (m_s[m_pos] == u'"' || m_s[m_pos] == u'\'')) {
        const QChar q = m_s[m_pos++];
        if (!readQuoted(q, name))
            return false;
    } else {
        // A bare name is cut from the text directly, because next() would split PRAZ.DBF into
        // three tokens and reject the backslash of a path.
        const qsizetype b = m_pos;
        while (m_pos < m_s.size() && !m_s[m_pos].isSpace() && !stops.contains(m_s[m_pos]))
            ++m_pos;
        *name = m_s.mid(b, m_pos - b);
    }
    *name = name->trimmed();
    // Also catches a quoted name made of blanks, which trimming has just emptied.
    if (name->isEmpty())
        return fail(u"не указано имя таблицы"_qs);
    return true;
}

// A table in FROM, JOIN, INTO, UPDATE: a quoted name or a bare name or
// path up to a blank, a comma or a parenthesis; then an optional alias.
bool Translator::readTable(bool allowAlias)
{
    QString name;
    if (!readTableName(u",();\"'", &name))
        return false;

    QString alias;
    Token t;
    // The word after the table is only looked at. If it belongs to the next clause it must stay
    // unread for run().
    if (!peek(&t))
        return false;
    if (t.kind == Tok::Word && t.upper == u"AS") {
        next(&t);
        if (!next(&t))
            return false;
        if (t.kind != Tok::Word && !(t.kind == Tok::Text && t.doubleQuoted))
            return fail(u"после AS нет имени"_qs);
        alias = t.text;
    } else if (t.kind == Tok::Word && !clauseWords().contains(t.upper)) {
        // A word that opens no clause is an alias written without AS, as D in FROM DANN.DBF D.
        next(&t);
        alias = t.text;
    }
    if (!alias.isEmpty() && !allowAlias)
        return fail(u"у таблицы «"_qs + name + u"» здесь не может быть псевдонима"_qs);

    // Without an alias the columns may be qualified by the file's base name.
    QString used = alias;
    if (used.isEmpty()) {
        // Backslashes are turned first so that one search finds the last separator: DATA\DANN.DBF
        // gives DANN.DBF and then DANN. A dot in first place is not taken for the start of an
        // extension, so such a name is kept whole.
        QString base = name;
        base.replace(u'\\', u'/');
        base = base.mid(base.lastIndexOf(u'/') + 1);
        const qsizetype dot = base.lastIndexOf(u'.');
        used = dot > 0 ? base.left(dot) : base;
    }
    // The number in the mark is the table's position in the list, so the names given to
    // sqlWithTables() must stand in the order of tables. A table mentioned twice gets two entries.
    const int index = int(m_out->tables.size());
    m_out->tables.append(TableReference{name, used});
    QString ref = kTableMark + QString::number(index) + kTableMark;
    // The base name is written out as an explicit alias, so DANN.KOD still resolves whatever file
    // name later replaces the mark. With aliases not allowed, the mark stands alone.
    if (allowAlias) {
        QString quoted = used;
        quoted.replace(u'"', u"\"\""_qs);
        ref += u" AS \""_qs + quoted + u'"';
    }
    put(ref);
    return true;
}

// Works in two steps: the first word decides the kind of statement, then one loop passes over all
// tokens and rewrites what SQLite would not understand. Facts about the statement are set on the
// way, from the same tokens.
bool Translator::run(QString *error)
{
    Token t;
    // Only peeked, since the main loop and runCreate() both read the first word themselves.
    if (!peek(&t)) {
        *error = m_error;
        return false;
    }
    if (t.kind != Tok::Word) {
        *error = u"оператор не распознан"_qs;
        return false;
    }
    if (t.upper == u"SELECT")
        m_out->kind = StatementKind::Select;
    else if (t.upper == u"INSERT")
        m_out->kind = StatementKind::Insert;
    else if (t.upper == u"UPDATE")
        m_out->kind = StatementKind::Update;
    else if (t.upper == u"DELETE")
        m_out->kind = StatementKind::Delete;
    else if (t.upper == u"CREATE")
        m_out->kind = StatementKind::CreateTable;
    else {
        *error = u"неизвестный оператор «"_qs + t.text + u"»"_qs;
        return false;
    }
    if (m_out->kind == StatementKind::CreateTable) {
        if (!runCreate()) {
            *error = m_error;
            return false;
        }
        return true;
    }

    // FROM lists open at a parenthesis depth; a comma at that depth (outside
    // an ON condition) starts the next table.
    struct FromList { int depth; bool inOn; };
    // The innermost open list is last. A sub-select adds its own list on top of the outer one.
    QList<FromList> froms;
    int depth = 0;
    int selects = 0;
    bool expectTable = false;
    bool afterDot = false;
    bool inOrderBy = false;
    QString previous; // the previous token, words upper case
    // The word before each open parenthesis, and what its ")" must close
    // with (EXTRACT becomes a CAST of strftime()).
    QStringList opener{QString()};
    // Both lists hold depth + 1 entries. The empty first entry stands for the level outside all
    // parentheses, so last() is valid there as well.
    QStringList closer{QString()};
    QSet<QString> params;

    for (;;) {
        // Set by the previous token. The name must be read here, before next() gets to see it, for
        // the reason given in readTableName().
        if (expectTable) {
            expectTable = false;
            skipBlanks();
            if (m_pos < m_s.size() && m_s[m_pos] == u'(') {
                // a sub-select as a table: read on normally
            } else {
                const bool alias = m_out->kind != StatementKind::Insert;
                if (!readTable(alias)) {
                    *error = m_error;
                    return false;
                }
                continue;
            }
        }
        if (!next(&t)) {
            *error = m_error;
            return false;
        }
        if (t.kind == Tok::End)
            break;
        const bool wasAfterDot = afterDot;
        afterDot = false;
        // Names and aliases consumed by readTable() do not pass through here, so after a table the
        // previous token is still FROM, JOIN or the comma.
        const QString before = std::exchange(previous, t.kind == Tok::Word ? t.upper : t.text);
        if (t.kind == Tok::Word && t.upper == u"BY" && before == u"ORDER" && depth == 0)
            inOrderBy = true;
        // A number directly after BY or a comma names a result column, as in ORDER BY NAME, 2. In
        // ORDER BY KOD + 2 the token before the number is +, so it is an ordinary value.
        if (inOrderBy && depth == 0 && t.kind == Tok::Number && (before == u"BY" || before == u","))
            m_out->orderByPosition = true;
        switch (t.kind) {
        case Tok::Word: {
            const QString &w = t.upper;
            // After a dot the word is a column name, even if it looks like a keyword: the ORDER in
            // T.ORDER must not close the FROM list or count as a clause.
            if (wasAfterDot) {
                put(t.text);
                break;
            }
            // SUBSTRING(x FROM a FOR b) is substr(x, a, b).
            if ((w == u"FROM" || w == u"FOR") && opener.last() == u"SUBSTRING") {
                // Leaving here also keeps this FROM from opening a table list. Only the innermost
                // parenthesis is asked, so a FROM inside a nested sub-select keeps its usual
                // meaning.
                put(u","_qs);
                break;
            }
            // EXTRACT(YEAR FROM d) is the number strftime() gives.
            if (w == u"EXTRACT") {
                Token n;
                // The shape is tried by reading ahead. If it does not match, the position goes
                // back and EXTRACT is treated as a plain word.
                const qsizetype save = m_pos;
                next(&n);
                Token part, from;
                if (n.kind == Tok::Op && n.text == u"(" && next(&part) && part.kind == Tok::Word
                    && next(&from) && from.kind == Tok::Word && from.upper == u"FROM") {
                    const QString fmt = part.upper == u"YEAR"    ? u"%Y"_qs
                                        : part.upper == u"MONTH" ? u"%m"_qs
                                        : part.upper == u"DAY"   ? u"%d"_qs
                                                                 : QString();
                    if (fmt.isEmpty()) {
                        *error = u"EXTRACT знает только YEAR, MONTH и DAY"_qs;
                        return false;
                    }
                    // EXTRACT(YEAR FROM DATA) becomes CAST ( strftime ( '%Y' , DATA ) AS INTEGER
                    // ). Two parentheses are opened in the output but one in the source, so depth
                    // grows by one and the stored closer supplies both ends.
                    put(u"CAST ( strftime ( "_qs + literal(fmt) + u" ,"_qs);
                    ++depth;
                    opener.append(u"EXTRACT"_qs);
                    closer.append(u") AS INTEGER )"_qs);
                    previous = u"("_qs;
                    break;
                }
                m_pos = save;
            }
            // TRIM(LEADING ' ' FROM x) is ltrim(x, ' '); likewise TRAILING,
            // BOTH and TRIM(' ' FROM x).
            if (w == u"TRIM") {
                // Several tokens may be consumed before the missing FROM shows that this is an
                // ordinary TRIM(x), so the position is kept for going back.
                const qsizetype save = m_pos;
                Token n, a, b;
                QString func = u"trim"_qs, chars;
                bool ok = next(&n) && n.kind == Tok::Op && n.text == u"(" && next(&a);
                if (ok && a.kind == Tok::Word && (a.upper == u"LEADING" || a.upper == u"TRAILING"
                                                  || a.upper == u"BOTH")) {
                    func = a.upper == u"LEADING" ? u"ltrim"_qs : a.upper == u"TRAILING" ? u"rtrim"_qs : func;
                    ok = next(&a);
                }
                bool hasChars = false;
                if (ok && a.kind == Tok::Text) {
                    chars = a.text;
                    hasChars = true;
                    ok = next(&a);
                }
                if (ok && a.kind == Tok::Word && a.upper == u"FROM") {
                    put(func + u" ("_qs);
                    ++depth;
                    opener.append(u"TRIM"_qs);
                    // The characters to strip come first in the source but second in SQLite, so
                    // they wait in the closer: TRIM(LEADING '0' FROM KOD) becomes ltrim ( KOD ,
                    // '0' ). Without them SQLite strips spaces.
                    closer.append(hasChars ? u", "_qs + literal(chars) + u" )"_qs : u")"_qs);
                    previous = u"("_qs;
                    break;
                }
                m_pos = save;
            }
            if (w == u"SELECT") {
                // Any second SELECT counts, whether joined by UNION or nested as a sub-select.
                if (++selects > 1)
                    m_out->compound = true;
            } else if (w == u"FROM") {
                // Taken before FROM is written, so it is the length of the translated select list
                // including the word SELECT. The test for a negative value keeps the first FROM
                // outside parentheses; those of EXTRACT, SUBSTRING and TRIM were consumed above.
                if (depth == 0 && m_out->kind == StatementKind::Select && m_out->selectListEnd < 0)
                    m_out->selectListEnd = int(m_out->sql.size());
                froms.append({depth, false});
                expectTable = true;
            } else if (w == u"JOIN") {
                // A new JOIN ends the ON condition of the one before it.
                if (!froms.isEmpty())
                    froms.last().inOn = false;
                expectTable = true;
            } else if (w == u"ON") {
                if (!froms.isEmpty())
                    froms.last().inOn = true;
            } else if (w == u"INTO" || (w == u"UPDATE" && m_out->sql.isEmpty())) {
                expectTable = true;
            } else if (w == u"WHERE" || w == u"GROUP" || w == u"ORDER" || w == u"HAVING"
                       || w == u"LIMIT" || w == u"SET" || w == u"VALUES") {
                // The list at this depth ends here, so the commas in ORDER BY A, B do not announce
                // tables. Lists of outer selects have a smaller depth and stay open.
                if (!froms.isEmpty() && froms.last().depth == depth)
                    froms.removeLast();
            } else if (w == u"UNION" || w == u"INTERSECT" || w == u"EXCEPT") {
                m_out->compound = true;
                if (!froms.isEmpty() && froms.last().depth == depth)
                    froms.removeLast();
            } else if (w == u"DISTINCT") {
                // Inside parentheses it belongs to a call or a sub-select: COUNT(DISTINCT KOD)
                // does not make the outer rows distinct.
                if (depth == 0)
                    m_out->distinct = true;
            }
            if (w == u"GROUP" || w == u"HAVING")
                m_out->grouped = true;
            if (w == u"COUNT" || w == u"SUM" || w == u"MIN" || w == u"MAX" || w == u"AVG") {
                Token n;
                // The parenthesis is required so that a column merely named COUNT or MAX does not
                // mark the result as grouped.
                if (peek(&n) && n.kind == Tok::Op && n.text == u"(")
                    m_out->grouped = true;
            }
            put(t.text);
            if (w == u"UPDATE" && expectTable) {
                // UPDATE's table takes an alias like a FROM table.
            }
            break;
        }
        case Tok::Number:
            put(t.text);
            break;
        case Tok::Text: {
            Token n;
            // The meaning of a double-quoted text depends on whether a dot follows.
            if (!peek(&n)) {
                *error = m_error;
                return false;
            }
            if (t.doubleQuoted && n.kind == Tok::Op && n.text == u"." && !wasAfterDot) {
                // "DANN.DBF".KOD: a table written as the qualifier.
                QString alias;
                // A qualifier written as the file name is replaced by the table's alias, without
                // regard to letter case: after FROM DANN.DBF, "DANN.DBF".KOD becomes "DANN" . KOD.
                // A text matching no table read so far is kept as the qualifier.
                for (const TableReference &r : std::as_const(m_out->tables))
                    if (r.written.compare(t.text, Qt::CaseInsensitive) == 0)
                        alias = r.alias;
                if (alias.isEmpty())
                    alias = t.text;
                alias.replace(u'"', u"\"\""_qs);
                put(u'"' + alias + u'"');
            } else if (t.doubleQuoted && wasAfterDot) {
                QString name = t.text;
                name.replace(u'"', u"\"\""_qs);
                put(u'"' + name + u'"');
            } else {
                // Double quotes around a text that stands next to no dot make it a string value,
                // not a column: NAME = "abc" becomes NAME = 'abc'.
                put(literal(t.text));
            }
            break;
        }
        case Tok::Param:
            // Parameters are numbered by first appearance, and a repeated name reuses its number:
            // :A, :B, :A give :p1, :p2, :p1. The caller must bind values in the order of the
            // parameters list.
            if (!params.contains(t.text)) {
                params.insert(t.text);
                m_out->parameters.append(t.text);
            }
            put(u":p"_qs + QString::number(m_out->parameters.indexOf(t.text) + 1));
            break;
        case Tok::Op:
            if (t.text == u";") {
                // The semicolon itself is not written. Nothing but blanks may follow it, so one
                // call carries one statement.
                Token n;
                if (!next(&n)) {
                    *error = m_error;
                    return false;
                }
                if (n.kind != Tok::End) {
                    *error = u"после «;» не может идти другой оператор"_qs;
                    return false;
                }
                break;
            }
            if (t.text == u"(") {
                ++depth;
                // For a function call this is its name, which is how SUBSTRING is recognised when
                // its FROM arrives.
                opener.append(before.toUpper());
                closer.append(QString());
            } else if (t.text == u")") {
                // Checked before the lists are shortened, so their entry for depth 0 is not
                // removed.
                if (--depth < 0) {
                    *error = u"лишняя закрывающая скобка"_qs;
                    return false;
                }
                // Drops the lists of a sub-select that ends here. The outer list becomes the last
                // again, and a comma after FROM (SELECT ...) X starts a table as it should.
                while (!froms.isEmpty() && froms.last().depth > depth)
                    froms.removeLast();
                opener.removeLast();
                const QString close = closer.takeLast();
                // A stored closer already contains the parenthesis, so the plain one must not be
                // written as well.
                if (!close.isEmpty()) {
                    put(close);
                    break;
                }
            } else if (t.text == u",") {
                // A comma inside a function call is deeper than the list, and one in the select
                // list comes before any list is open, so neither is taken for a table separator.
                if (!froms.isEmpty() && froms.last().depth == depth && !froms.last().inOn)
                    expectTable = true;
            } else if (t.text == u".") {
                afterDot = true;
            }
            put(t.text == u"==" ? u"="_qs : t.text);
            break;
        case Tok::End:
            break;
        }
    }
    if (depth != 0) {
        *error = u"не закрыта скобка"_qs;
        return false;
    }
    if (expectTable) {
        *error = u"не указано имя таблицы"_qs;
        return false;
    }
    // A SELECT without FROM, such as SELECT 1, is refused here.
    if (m_out->kind != StatementKind::Insert && m_out->tables.isEmpty()) {
        *error = u"не указана таблица"_qs;
        return false;
    }
    return true;
}

// Reads the whole CREATE TABLE statement by itself and leaves sql empty. The result is the table
// name, an entry in tables without an alias, and one ColumnDefinition per field in the order
// written.
bool Translator::runCreate()
{
    Token t;
    next(&t); // CREATE
    if (!next(&t))
        return false;
    if (t.kind != Tok::Word || t.upper != u"TABLE")
        return fail(u"после CREATE ожидается TABLE"_qs);
    QString name;
    if (!readTableName(u"(", &name))
        return false;
    m_out->createTable = name;
    m_out->tables.append(TableReference{name, QString()});

    if (!next(&t))
        return false;
    if (t.kind != Tok::Op || t.text != u"(")
        return fail(u"после имени таблицы ожидается «(»"_qs);

    QSet<QString> seen;
    for (;;) {
        ColumnDefinition col;
        if (!next(&t))
            return false;
        if (t.kind == Tok::Word)
            col.name = t.upper;
        else if (t.kind == Tok::Text && t.doubleQuoted)
            col.name = t.text.trimmed().toUpper();
        else
            return fail(u"ожидается имя поля"_qs);
        // DBF field names have room for ten characters. Letters outside ASCII are refused although
        // next() accepts them in words.
        bool plain = !col.name.isEmpty() && col.name.size() <= 10;
        for (QChar c : std::as_const(col.name))
            if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_')))
                plain = false;
        if (!plain)
            return fail(u"недопустимое имя поля «"_qs + col.name + u"»"_qs);
        // Names are already in upper case, so name and NAME count as a repetition.
        if (seen.contains(col.name))
            return fail(u"повторяется имя поля «"_qs + col.name + u"»"_qs);
        seen.insert(col.name);

        if (!next(&t))
            return false;
        if (t.kind != Tok::Word)
            return fail(u"не указан тип поля «"_qs + col.name + u"»"_qs);
        const QString type = t.upper;
        // Optional (width[, decimals]).
        QList<int> sizes;
        Token n;
        if (!peek(&n))
            return false;
        if (n.kind == Tok::Op && n.text == u"(") {
            next(&n);
            for (;;) {
                if (!next(&n))
                    return false;
                bool ok = false;
                // toInt() fails for 2.5 or a value too large for int, and a minus sign is not a
                // number token, so each of these is reported as a wrong size.
                const int v = n.kind == Tok::Number ? n.text.toInt(&ok) : 0;
                if (!ok)
                    return fail(u"неверный размер поля «"_qs + col.name + u"»"_qs);
                sizes.append(v);
                if (!next(&n))
                    return false;
                if (n.kind == Tok::Op && n.text == u")")
                    break;
                // The second comma is refused, which limits the list to width and decimals.
                if (!(n.kind == Tok::Op && n.text == u",") || sizes.size() >= 2)
                    return fail(u"неверный размер поля «"_qs + col.name + u"»"_qs);
            }
        }
        const auto badSize = [&] {
            return fail(u"неверный размер поля «"_qs + col.name + u"»"_qs);
        };
        if (type == u"CHARACTER" || type == u"CHAR" || type == u"VARCHAR") {
            if (sizes.size() != 1 || sizes[0] < 1 || sizes[0] > 254)
                return badSize();
            col.type = u'C';
            col.width = sizes[0];
        } else if (type == u"INTEGER" || type == u"INT" || type == u"SMALLINT") {
            if (!sizes.isEmpty())
                return badSize();
            col.type = u'N';
            // Wide enough for the longest values with their sign: -32768 takes 6 characters and
            // -2147483648 takes 11.
            col.width = type == u"SMALLINT" ? 6 : 11;
        } else if (type == u"FLOAT" || type == u"NUMERIC" || type == u"DECIMAL") {
            col.type = type == u"FLOAT" ? u'F' : u'N';
            col.width = sizes.value(0, 20);
            // Without sizes the field is 20 wide with 4 decimals, NUMERIC(10) has none, and
            // NUMERIC(10,2) has 2.
            col.decimals = sizes.value(1, sizes.isEmpty() ? 4 : 0);
            // Decimals must leave two places, for the point and one digit before it: NUMERIC(4,2)
            // passes and NUMERIC(3,2) is refused.
            if (col.width < 1 || col.width > 20 || col.decimals < 0
                || (col.decimals > 0 && col.decimals > col.width - 2))
                return badSize();
        } else if (type == u"DATE") {
            if (!sizes.isEmpty())
                return badSize();
            col.type = u'D';
            col.width = 8;
        } else if (type == u"BOOLEAN" || type == u"LOGICAL") {
            if (!sizes.isEmpty())
                return badSize();
            col.type = u'L';
            col.width = 1;
        } else {
            return fail(u"неизвестный тип поля «"_qs + col.name + u"»: "_qs + t.text);
        }
        m_out->createColumns.append(col);

        if (!next(&t))
            return false;
        if (t.kind == Tok::Op && t.text == u",")
            continue;
        if (t.kind == Tok::Op && t.text == u")")
            break;
        return fail(u"после поля «"_qs + col.name + u"» ожидается «,» или «)»"_qs);
    }
    if (!next(&t))
        return false;
    // One closing semicolon is allowed. If another token follows it, t now holds that token and
    // the check below reports it.
    if (t.kind == Tok::Op && t.text == u";" && next(&t) && t.kind == Tok::End)
        return true;
    if (t.kind != Tok::End)
        return fail(u"лишний текст после описания таблицы"_qs);
    return true;
}

} // namespace

// Both pointers must be valid. error is written only on failure, and out may then be partly
// filled, so its contents count only when the result is true.
bool translate(const QString &statement, Translation *out, QString *error)
{
    *out = Translation{};
    Translator tr(statement, out);
    QString message;
    if (!tr.run(&message)) {
        *error = message;
        return false;
    }
    return true;
}

} // namespace LocalSql

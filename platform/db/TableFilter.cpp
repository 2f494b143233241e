/*
 * Turns a text condition such as QTY > 5 and NAME = 'AB*' into a tree of nodes and tests records
 * against it. Parsing runs once: the text is split into tokens, a recursive descent over them
 * resolves names to field positions and converts each constant to the kind of its field, and the
 * nodes go into one vector that refers to itself by index. Matching then walks that tree for a
 * record, asking a callback for the values of the fields it meets. A new condition is built aside
 * and replaces the former one when it has parsed to its end, so a refused condition leaves the
 * earlier filter working.
 */
#include "TableFilter.h"

#include "platform/os/NumberText.h"

#include <QDate>
#include <QSet>
#include <vector>

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

// One lexical piece of the condition. pos counts from 1 in the trimmed expression and goes into
// the error messages.
struct Token
{
    enum Kind { End, Name, Text, Number, OpTok, LParen, RParen } kind = End;
    QString text;
    Op op = Op::Eq;
    int pos = 0;
};

// A side of a comparison: a field or a constant already in the form the
// other side needs.
struct Operand
{
    // Stays -1 for a constant; parseComparison tells fields from constants by this sign.
    int field = -1;
    QString text; // raw constant text
    bool isText = false;
};

// Bounds of an expression. Chains of "and"/"or" are one node with a list
// of terms and are evaluated in a loop, so their length costs no stack;
// nesting by brackets and "not" recurses in the parser and the evaluator,
// so it is bounded: a hostile or damaged filter (thousands of brackets)
// is refused with a message instead of overflowing the stack.
constexpr int kMaxConditionNesting = 64;

// One step of the condition. Links to other nodes are positions in Impl::nodes, not pointers,
// because the vector moves its elements as it grows.
struct Node
{
    enum Kind { And, Or, Not, Cmp } kind = Cmp;
    int a = -1;            // the operand of "not"
    std::vector<int> kids; // the terms of "and" and "or"
    // comparison
    Op op = Op::Eq;
    int field = -1;
    int field2 = -1;   // field compared with a field
    FieldKind kind2 = FieldKind::Text;
    // The constant ended with an asterisk: the value is cut to the length of ctext before the
    // comparison.
    bool prefix = false;
    // The constant was blank and stands for an empty number, date or logical. Text constants never
    // set it; a blank one is compared as an empty string.
    bool constNull = false;
    QString ctext;     // text constant (folded when case-insensitive)
    double cnum = 0;
    QDate cdate;
    bool cbool = false;
};

// Turns a three-way result (negative, zero, positive, as the left side is less, equal or greater)
// into the answer of the operator.
bool apply(Op op, int c)
{
    switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    }
    return false;
}

// The operator to use once the two sides have changed places: 5 < QTY becomes QTY > 5, and 5 <=
// QTY becomes QTY >= 5. Equality and inequality read the same both ways.
Op mirror(Op op)
{
    switch (op) {
    case Op::Lt: return Op::Gt;
    case Op::Gt: return Op::Lt;
    case Op::Le: return Op::Ge;
    case Op::Ge: return Op::Le;
    default: return op;
    }
}

// Cuts trailing plain spaces, so that a value padded to its field's width equals the same text
// unpadded. Leading spaces and other white space count in the comparison.
QString rtrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// Tries the four-digit-year forms first and the two-digit ones after them; an invalid date means
// that none fitted. The year is then moved into 1950..2049: 31.12.49 read as 1949 becomes 2049,
// while 01.01.50 read as 1950 stays.
QDate parseDateText(const QString &t)
{
    const QString s = t.trimmed();
    for (const char *fmt : {"dd.MM.yyyy", "d.M.yyyy", "dd/MM/yyyy", "d/M/yyyy", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(s, QLatin1String(fmt));
        if (d.isValid())
            return d;
    }
    for (const char *fmt : {"dd.MM.yy", "d.M.yy"}) {
        QDate d = QDate::fromString(s, QLatin1String(fmt));
        if (d.isValid()) {
            // Two-digit years: 00..49 are this century, 50..99 the last.
            if (d.year() < 1950)
                d = d.addYears(100);
            if (d.year() >= 2050)
                d = d.addYears(-100);
            return d;
        }
    }
    return QDate();
}

} // namespace

// The parsed condition together with the parser's working state. The parsing methods return a
// node's index, or -1 with error set; eval changes nothing here.
struct TableFilter::Impl
{
    QString expression;
    bool caseInsensitive = true;
    FieldDefs fields;
    std::vector<Node> nodes;
    int root = -1;
    // Positions of the fields the condition mentions, each once, in the order parsing meets them.
    QList<int> used;

    // parsing
    QList<Token> tokens;
    int at = 0;
    QString error;

    // Splits the text into tokens and closes the list with an End token. Nothing is checked
    // against the fields here; false with error means an unclosed quote or a character that starts
    // no token.
    bool tokenize(const QString &s)
    {
        tokens.clear();
        int i = 0;
        const int n = int(s.size());
        while (i < n) {
            const QChar c = s.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i + 1;
            if (c == QLatin1Char('(')) {
                t.kind = Token::LParen;
                ++i;
            } else if (c == QLatin1Char(')')) {
                t.kind = Token::RParen;
                ++i;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const QChar q = c;
                ++i;
                QString v;
                bool closed = false;
                while (i < n) {
                    if (s.at(i) == q) {
                        // A doubled quote inside a quoted text stands for one quote character:
                        // 'O''K' gives O'K. The other kind of quote needs no doubling.
                        if (i + 1 < n && s.at(i + 1) == q) {
                            v += q;
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    v += s.at(i++);
                }
                if (!closed) {
                    error = QStringLiteral("не закрыт апостроф (позиция %1)").arg(t.pos);
                    return false;
                }
                t.kind = Token::Text;
                t.text = v;
            } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')
                       || c == QLatin1Char('!')) {
                t.kind = Token::OpTok;
                const QChar d = i + 1 < n ? s.at(i + 1) : QChar();
                if (c == QLatin1Char('=')) {
                    t.op = Op::Eq;
                    i += d == QLatin1Char('=') ? 2 : 1;
                } else if (c == QLatin1Char('!')) {
                    if (d != QLatin1Char('=')) {
                        error = QStringLiteral("неизвестный знак «!» (позиция %1)").arg(t.pos);
                        return false;
                    }
                    t.op = Op::Ne;
                    i += 2;
                } else if (c == QLatin1Char('<')) {
                    if (d == QLatin1Char('>')) {
                        t.op = Op::Ne;
                        i += 2;
                    } else if (d == QLatin1Char('=')) {
                        t.op = Op::Le;
                        i += 2;
                    } else {
                        t.op = Op::Lt;
                        ++i;
                    }
                } else {
                    if (d == QLatin1Char('=')) {
                        t.op = Op::Ge;
                        i += 2;
                    } else {
                        t.op = Op::Gt;
                        ++i;
                    }
                }
            } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.'))
                                       && i + 1 < n && (s.at(i + 1).isDigit() || s.at(i + 1) == QLatin1Char('.')))) {
                // Digits and dots are taken in any arrangement, so an unquoted 01.02.2024 is one
                // token and can serve a date field. Whether it is a proper number is decided in
                // parseComparison, where the field's kind is known. A date with slashes has to be
                // quoted, since a slash starts no token.
                int j = i + 1;
                while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                    ++j;
                t.kind = Token::Number;
                t.text = s.mid(i, j - i);
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                int j = i + 1;
                while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_')))
                    ++j;
                t.kind = Token::Name;
                t.text = s.mid(i, j - i);
                i = j;
            } else {
                error = QStringLiteral("неизвестный знак «%1» (позиция %2)").arg(c).arg(t.pos);
                return false;
            }
            tokens.append(t);
        }
        // The parser looks at the current token without a bounds check. That holds because the
        // list ends with this token and at moves on only past a token of another kind.
        Token end;
        end.pos = n + 1;
        tokens.append(end);
        return true;
    }

    const Token &peek() const { return tokens[at]; }
    bool isWord(const Token &t, const char *w) const
    {
        return t.kind == Token::Name && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    // Stores a node and returns its index, which stays good while later additions move the
    // vector's storage.
    int add(Node n)
    {
        nodes.push_back(std::move(n));
        return int(nodes.size()) - 1;
    }

    int depth = 0;

    // A chain "x and y and z" (or "or") as one node.
    template <typename Term>
    int parseChain(Node::Kind kind, const char *word, Term term)
    {
        // A lone term is returned as it is, without a chain node around it; the list is made once
        // the joining word follows.
        const int first = term();
        if (first < 0 || !isWord(peek(), word))
            return first;
        Node n;
        n.kind = kind;
        n.kids.push_back(first);
        while (isWord(peek(), word)) {
            ++at;
            const int next = term();
            if (next < 0)
                return -1;
            n.kids.push_back(next);
        }
        return add(std::move(n));
    }

    // "or" binds weakest because its terms are whole "and" chains: A = 1 or B = 2 and C = 3 holds
    // when A is 1, or when both B is 2 and C is 3.
    int parseOr()
    {
        return parseChain(Node::Or, "or", [this] { return parseAnd(); });
    }

    int parseAnd()
    {
        return parseChain(Node::And, "and", [this] { return parseUnary(); });
    }

    int parseUnary()
    {
        // Each "not" and each opening bracket takes one level, so "not (" takes two. The check
        // comes before the descent: with 64 levels open, a 65th is refused.
        const bool nests = isWord(peek(), "not") || peek().kind == Token::LParen;
        if (nests && depth >= kMaxConditionNesting) {
            error = QStringLiteral("условие вложено глубже %1 уровней (позиция %2)").arg(kMaxConditionNesting).arg(peek().pos);
            return -1;
        }
        // Gives the level back on every way out of the method, the error returns included. Without
        // that, brackets standing side by side would add up as if they were nested.
        struct Level
        {
            int &d;
            bool on;
            Level(int &depth, bool nests) : d(depth), on(nests) { d += on; }
            ~Level() { d -= on; }
        } level(depth, nests);
        if (isWord(peek(), "not")) {
            ++at;
            // "not" takes the single term after it, not the rest of the chain: not A = 1 and B = 2
            // means (not A = 1) and B = 2. Brackets widen its reach.
            const int inner = parseUnary();
            if (inner < 0)
                return -1;
            Node n;
            n.kind = Node::Not;
            n.a = inner;
            return add(n);
        }
        if (peek().kind == Token::LParen) {
            ++at;
            const int inner = parseOr();
            if (inner < 0)
                return -1;
            if (peek().kind != Token::RParen) {
                error = QStringLiteral("ожидается «)» (позиция %1)").arg(peek().pos);
                return -1;
            }
            ++at;
            return inner;
        }
        return parseComparison();
    }

    // Reads a field name or a constant. The words and, or, not are reserved in any case of
    // letters, so a field so named cannot be used in a condition. An unquoted word is taken as a
    // field, hence text and logical constants need quotes.
    bool parseOperand(Operand *o)
    {
        const Token &t = peek();
        if (t.kind == Token::Name && !isWord(t, "and") && !isWord(t, "or") && !isWord(t, "not")) {
            int f = -1;
            // The search runs through the whole list, so of several names equal but for case the
            // last one is used.
            for (int i = 0; i < fields.size(); ++i)
                if (fields[i].name.compare(t.text, Qt::CaseInsensitive) == 0)
                    f = i;
            if (f < 0) {
                error = QStringLiteral("нет поля %1").arg(t.text);
                return false;
            }
            o->field = f;
            ++at;
            return true;
        }
        if (t.kind == Token::Text || t.kind == Token::Number) {
            o->text = t.text;
            o->isText = t.kind == Token::Text;
            ++at;
            return true;
        }
        error = t.kind == Token::End ? QStringLiteral("условие не окончено")
                                     : QStringLiteral("ожидается поле или значение (позиция %1)").arg(t.pos);
        return false;
    }

    int parseComparison()
    {
        Operand l, r;
        if (!parseOperand(&l))
            return -1;
        if (peek().kind != Token::OpTok) {
            error = peek().kind == Token::End
                        ? QStringLiteral("ожидается знак сравнения в конце условия")
                        : QStringLiteral("ожидается знак сравнения (позиция %1)").arg(peek().pos);
            return -1;
        }
        Op op = peek().op;
        ++at;
        if (!parseOperand(&r))
            return -1;
        if (l.field < 0 && r.field < 0) {
            error = QStringLiteral("сравнение двух значений без поля");
            return -1;
        }
        // From here on the left side is a field, which lets eval handle a constant on one side
        // alone.
        if (l.field < 0) {
            std::swap(l, r);
            op = mirror(op);
        }
        Node n;
        n.kind = Node::Cmp;
        n.op = op;
        n.field = l.field;
        if (!used.contains(l.field))
            used.append(l.field);
        if (r.field >= 0) {
            n.field2 = r.field;
            if (!used.contains(r.field))
                used.append(r.field);
            return add(n);
        }
        const FieldDef &def = fields[l.field];
        QString c = r.text;
        switch (def.kind()) {
        case FieldKind::Text:
        case FieldKind::Memo:
            // The asterisk is looked for before trailing spaces are cut: 'AB *' becomes the prefix
            // AB, while in 'AB* ' the asterisk is an ordinary character. A lone '*' leaves an
            // empty prefix, which = matches with any text.
            if (c.endsWith(QLatin1Char('*'))) {
                n.prefix = true;
                c.chop(1);
            }
            c = rtrim(c);
            // Folded once here; eval folds the record's value the same way, and the two must stay
            // alike or equal texts would differ.
            n.ctext = caseInsensitive ? c.toCaseFolded() : c;
            break;
        case FieldKind::SmallInt:
        case FieldKind::Integer:
        case FieldKind::Float: {
            const QString t = c.trimmed();
            // A blank constant asks for the empty value: QTY = '' finds records where the number
            // is not filled in. Dates and logicals follow the same rule below.
            if (t.isEmpty()) {
                n.constNull = true;
                break;
            }
            // The plus sign, which the tokenizer keeps in the number, is taken off before the
            // conversion.
            const auto v = NumberText::parse(t.startsWith(QLatin1Char('+')) ? t.mid(1) : t);
            if (!v) {
                error = QStringLiteral("«%1» не число (поле %2)").arg(c, def.name);
                return -1;
            }
            n.cnum = *v;
            break;
        }
        case FieldKind::Date:
            if (c.trimmed().isEmpty()) {
                n.constNull = true;
                break;
            }
            n.cdate = parseDateText(c);
            if (!n.cdate.isValid()) {
                error = QStringLiteral("«%1» не дата (поле %2)").arg(c, def.name);
                return -1;
            }
            break;
        case FieldKind::Logical: {
            const QString t = c.trimmed().toUpper();
            if (t.isEmpty()) {
                n.constNull = true;
            } else if (t == QLatin1String("T") || t == QLatin1String(".T.") || t == QLatin1String("TRUE")
                       || t == QLatin1String("Y")) {
                n.cbool = true;
            } else if (t == QLatin1String("F") || t == QLatin1String(".F.") || t == QLatin1String("FALSE")
                       || t == QLatin1String("N")) {
                n.cbool = false;
            } else {
                error = QStringLiteral("«%1» не логическое значение (поле %2)").arg(c, def.name);
                return -1;
            }
            break;
        }
        }
        return add(n);
    }

    // Three-way comparison of two fields' values. An empty one comes before a filled one, and two
    // empty ones are equal. Numbers of differing kinds meet as doubles; kinds that do not pair up
    // are compared as text, where 10 comes before 9.
    int compareValues(const QVariant &a, const QVariant &b, FieldKind ka, FieldKind kb) const
    {
        if (a.isNull() || b.isNull())
            return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
        if (isNumeric(ka) && isNumeric(kb)) {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        if (ka == FieldKind::Date && kb == FieldKind::Date) {
            const QDate x = a.toDate(), y = b.toDate();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        QString x = rtrim(a.toString()), y = rtrim(b.toString());
        if (caseInsensitive) {
            x = x.toCaseFolded();
            y = y.toCaseFolded();
        }
        return x.compare(y);
    }

    // Evaluates the node at index i for one record. The terms of a chain are tried in the order
    // written and the first that decides ends it, so valueOf is not called for fields of later
    // terms.
    bool eval(int i, const ValueOf &valueOf) const
    {
        const Node &n = nodes[size_t(i)];
        switch (n.kind) {
        case Node::And:
            for (int k : n.kids)
                if (!eval(k, valueOf))
                    return false;
            return true;
        case Node::Or:
            for (int k : n.kids)
                if (eval(k, valueOf))
                    return true;
            return false;
        // There is no "unknown" result, so negating a comparison differs from reversing its
        // operator: for an empty QTY, QTY >= 5 is false but not QTY < 5 is true.
        case Node::Not: return !eval(n.a, valueOf);
        case Node::Cmp: break;
        }
        const QVariant v = valueOf(n.field);
        const FieldKind k = fields[n.field].kind();
        if (n.field2 >= 0) {
            const FieldKind k2 = fields[n.field2].kind();
            const QVariant w = valueOf(n.field2);
            // With exactly one of the two fields empty, <> alone holds. When both are empty
            // compareValues gives 0, so =, <= and >= hold; against an empty constant the order
            // comparisons fail instead.
            if ((v.isNull() || w.isNull()) && (v.isNull() != w.isNull()))
                return n.op == Op::Ne;
            return apply(n.op, compareValues(v, w, k, k2));
        }
        switch (k) {
        case FieldKind::Text:
        case FieldKind::Memo: {
            QString s = rtrim(v.toString());
            if (caseInsensitive)
                s = s.toCaseFolded();
            // The cut applies under every operator: ABC > 'AB' holds, but ABC > 'AB*' does not, as
            // ABC is first cut to AB and is then equal. A value shorter than the prefix stays
            // whole.
            if (n.prefix)
                s.truncate(n.ctext.size());
            return apply(n.op, s.compare(n.ctext));
        }
        default:
            break;
        }
        // An empty number, date or logical equals only the empty constant
        // and differs from every value; order comparisons with it fail.
        if (v.isNull() || n.constNull) {
            // With QTY empty, QTY = 5 is false, QTY <> 5 is true and QTY = '' is true.
            if (n.op == Op::Eq)
                return v.isNull() && n.constNull;
            if (n.op == Op::Ne)
                return v.isNull() != n.constNull;
            return false;
        }
        int c = 0;
        switch (k) {
        case FieldKind::SmallInt:
        case FieldKind::Integer:
        case FieldKind::Float: {
            // Compared exactly as doubles, with no tolerance for rounding.
            const double x = v.toDouble();
            c = x < n.cnum ? -1 : (x > n.cnum ? 1 : 0);
            break;
        }
        case FieldKind::Date: {
            const QDate x = v.toDate();
            c = x < n.cdate ? -1 : (x > n.cdate ? 1 : 0);
            break;
        }
        case FieldKind::Logical:
            // False orders before true: the difference is -1, 0 or 1.
            c = int(v.toBool()) - int(n.cbool);
            break;
        default:
            break;
        }
        return apply(n.op, c);
    }
};

TableFilter::TableFilter() : d(std::make_unique<Impl>()) {}
// Defined here rather than by the class, because destroying the unique_ptr needs the complete
// Impl.
TableFilter::~TableFilter() = default;
TableFilter::TableFilter(TableFilter &&) noexcept = default;
TableFilter &TableFilter::operator=(TableFilter &&) noexcept = default;

// Returns false, with the message in error if that is given, when the condition is refused. A
// blank expression is accepted and gives a filter that passes every record. The order of fields
// matters afterwards: matches asks valueOf for values by position in this list.
bool TableFilter::parse(const QString &expression, const FieldDefs &fields, bool caseInsensitive,
                        QString *error)
{
    auto p = std::make_unique<Impl>();
    p->expression = expression.trimmed();
    p->caseInsensitive = caseInsensitive;
    p->fields = fields;
    if (!p->expression.isEmpty()) {
        if (!p->tokenize(p->expression) || (p->root = p->parseOr()) < 0) {
            if (error)
                *error = p->error;
            return false;
        }
        // parseOr stops at the first token it cannot join to the condition. Without this check A =
        // 1 B = 2 would pass as A = 1 and the rest would be dropped silently.
        if (p->peek().kind != Token::End) {
            if (error)
                *error = QStringLiteral("лишний текст после условия (позиция %1)").arg(p->peek().pos);
            return false;
        }
    }
    // Matching works from the nodes alone, so the tokens need not be kept.
    p->tokens.clear();
    d = std::move(p);
    return true;
}

// A filter that has been moved from holds no Impl; it counts as empty here, and the accessors
// below return empty results for it.
bool TableFilter::isEmpty() const { return !d || d->root < 0; }
QString TableFilter::expression() const { return d ? d->expression : QString(); }
QList<int> TableFilter::fieldsUsed() const { return d ? d->used : QList<int>(); }

bool TableFilter::matches(const ValueOf &valueOf) const
{
    // The empty test has to come first: it keeps eval from a missing Impl and from a root of -1.
    return isEmpty() || d->eval(d->root, valueOf);
}

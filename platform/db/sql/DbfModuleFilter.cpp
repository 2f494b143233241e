/*
 * Tests a statement's column-against-constant conditions on a record's own bytes, in three steps.
 * While SQLite plans, canTest accepts a constraint only where constant, collation and kind of
 * column fit a test made here. Then termsOf rebuilds the terms from the index string and the
 * argument values, and passes checks a record against them, stopping at the first that fails.
 * Since passes does not look at a constant's type again, it relies on canTest having matched it to
 * the column.
 */
#include "DbfModuleFilter.h"

#include "DbfModuleValues.h"
#include "platform/db/sql/SqlFunctions.h"

#include <cstdlib>
#include <cstring>

namespace LocalSql::ModuleDetail {

namespace {

// The length is tested first, so p[4] and p[7] are read only within the text. A date such as
// 1980-1-1 is refused: passes compares ten bytes, and only zero-padded parts make the order of
// bytes the order of dates.
bool isoText(const char *p, int n)
{
    return n == 10 && p[4] == '-' && p[7] == '-' && parseDateText(p, n).has_value();
}

// c is the sign of the column's value compared with the constant: below 0, 0 or above 0. An
// operator not listed fails the record.
bool holds(int c, unsigned char op)
{
    switch (op) {
    case SQLITE_INDEX_CONSTRAINT_EQ: return c == 0;
    case SQLITE_INDEX_CONSTRAINT_GT: return c > 0;
    case SQLITE_INDEX_CONSTRAINT_GE: return c >= 0;
    case SQLITE_INDEX_CONSTRAINT_LT: return c < 0;
    case SQLITE_INDEX_CONSTRAINT_LE: return c <= 0;
    case SQLITE_INDEX_CONSTRAINT_NE: return c != 0;
    }
    return false;
}

// A column's value as xColumn gives it: null, a number, or bytes (a text,
// which SQLite orders after every number).
struct Captured
{
    bool null = true, bytes = false;
    double v = 0;
    QByteArray text;
    void integer(qint64 x) { null = false, v = double(x); }
    void real(double x) { null = false, v = x; }
    void put(const char *p, int n) { null = false, bytes = true, text = QByteArray(p, n); }
};

struct ToCaptured
{
    Captured *c;
    void null() { c->null = true; }
    void integer(qint64 x) { c->integer(x); }
    void real(double x) { c->real(x); }
    void text(const char *p, int n) { c->put(p, n); }
    void blob(const char *p, int n) { c->put(p, n); }
};

// Numbers beyond this are not exact in a double: SQLite would compare them
// exactly, so they are left to it.
constexpr double kExact = 9e15;

} // namespace

bool canTest(VTab *vt, sqlite3_index_info *info, int i)
{
    const auto &c = info->aConstraint[i];
    // A negative column is the rowid, which has no entry in defs or passes.
    if (!c.usable || c.iColumn < 0 || c.iColumn >= vt->defs.size())
        return false;
    switch (c.op) {
    case SQLITE_INDEX_CONSTRAINT_EQ:
    case SQLITE_INDEX_CONSTRAINT_GT:
    case SQLITE_INDEX_CONSTRAINT_GE:
    case SQLITE_INDEX_CONSTRAINT_LT:
    case SQLITE_INDEX_CONSTRAINT_LE:
    case SQLITE_INDEX_CONSTRAINT_NE: break;
    default: return false;
    }
    sqlite3_value *rhs = nullptr;
    // Only a constant SQLite already knows while planning has a value here. Another table's column
    // in a join has none, so that condition stays with SQLite.
    if (sqlite3_vtab_rhs_value(info, i, &rhs) != SQLITE_OK || !rhs)
        return false;
    const int type = sqlite3_value_type(rhs);
    const char *coll = sqlite3_vtab_collation(info, i);
    switch (vt->passes[c.iColumn]) {
    case Pass::Text:
        return type == SQLITE_TEXT && coll && sqlite3_stricmp(coll, "VTEXT") == 0;
    case Pass::Date:
        return type == SQLITE_TEXT && coll && sqlite3_stricmp(coll, "VDATE") == 0
               && isoText(reinterpret_cast<const char *>(sqlite3_value_text(rhs)), sqlite3_value_bytes(rhs));
    case Pass::Number:
    case Pass::Integer:
        return (type == SQLITE_INTEGER || type == SQLITE_FLOAT) && std::abs(sqlite3_value_double(rhs)) < kExact;
    default: return false;
    }
}

std::vector<Term> termsOf(const char *spec, sqlite3_value **argv, int argc)
{
    std::vector<Term> terms;
    int k = 0;
    for (const char *p = spec; p && *p;) {
        char *end = nullptr;
        Term t;
        // Terms take their constants from argv in the order they are written: 3:2,5:4 gives column
        // 3 EQ argv[0] and column 5 GT argv[1].
        t.col = int(std::strtol(p, &end, 10));
        if (*end != ':')
            break;
        t.op = static_cast<unsigned char>(std::strtol(end + 1, &end, 10));
        if (k >= argc)
            break;
        sqlite3_value *v = argv[k++];
        if (sqlite3_value_type(v) == SQLITE_TEXT) {
            const char *s = reinterpret_cast<const char *>(sqlite3_value_text(v));
            int n = sqlite3_value_bytes(v);
            // fieldUtf8 trims the column's text the same way, so a constant R with blanks after it
            // still equals a stored R.
            while (n > 0 && s[n - 1] == ' ')
                --n;
            t.text = QByteArray(s, n);
        } else {
            t.number = sqlite3_value_double(v);
        }
        terms.push_back(std::move(t));
        p = *end == ',' ? end + 1 : end;
    }
    return terms;
}

bool passes(VTab *vt, const std::vector<Term> &terms, int recNo, const char *rec, QList<QByteArray> *texts,
            QList<int> *textRec)
{
    for (const Term &t : terms) {
        switch (vt->passes[t.col]) {
        case Pass::Text: {
            QByteArray &text = (*texts)[t.col];
            if ((*textRec)[t.col] != recNo) {
                fieldUtf8(*vt->table, rec, t.col, &text);
                (*textRec)[t.col] = recNo;
            }
            // For EQ and NE the length and bytes settle it, and 1 means merely different; the
            // other operators need the sign from compareText. A blank field is an empty text, not
            // a null, so it passes <> "A": sizes 0 and 1 give c = 1.
            const int c = t.op == SQLITE_INDEX_CONSTRAINT_EQ || t.op == SQLITE_INDEX_CONSTRAINT_NE
                              ? (text.size() == t.text.size()
                                         && std::memcmp(text.constData(), t.text.constData(), size_t(text.size())) == 0
                                     ? 0
                                     : 1)
                              : compareText(text.constData(), int(text.size()), t.text.constData(),
                                            int(t.text.size()));
            if (!holds(c, t.op))
                return false;
            break;
        }
        case Pass::Date: {
            char iso[10];
            bool null = false;
            int c;
            if (plainDate(rec + vt->offsets[t.col], iso, &null)) {
                // In SQL a comparison with null is never true, so the record fails even under NE.
                if (null)
                    return false;
                // 19791231 is read as 1979-12-31; against 1980-01-01 the third bytes, 7 and 8,
                // give c < 0, so >= fails the record.
                c = std::memcmp(iso, t.text.constData(), 10);
            } else {
                // Not plain digits: what xColumn hands over, compared the
                // way VDATE compares.
                Captured v;
                ToCaptured out{&v};
                fieldResult(out, vt, rec, t.col);
                if (v.null)
                    return false;
                c = compareDateText(v.text.constData(), int(v.text.size()), t.text.constData(), int(t.text.size()));
            }
            if (!holds(c, t.op))
                return false;
            break;
        }
        case Pass::Number: {
            // The number xColumn hands over (a whole one as an integer, the
            // same value).
            double v;
            if (!vt->table->fieldNumberOf(rec, t.col, &v))
                return false;
            if (!holds(v < t.number ? -1 : v > t.number ? 1 : 0, t.op))
                return false;
            break;
        }
        // Of the remaining passes canTest accepts only Integer.
        default: {
            Captured v;
            ToCaptured out{&v};
            fieldResult(out, vt, rec, t.col);
            if (v.null)
                return false;
            const int c = v.bytes ? 1 : v.v < t.number ? -1 : v.v > t.number ? 1 : 0;
            if (!holds(c, t.op))
                return false;
            break;
        }
        }
    }
    return true;
}

} // namespace LocalSql::ModuleDetail

#pragma once
// What the units of the function library share: the table of the
// built-ins (each name beside its one implementation), the call a built-in
// is given (its arguments where they stand, and their readings), the
// bounds of texts and arrays, and the makers of values.
#include "ScriptRun.h"
#include "ScriptRunParts.h"
#include "ScriptValue.h"
#include "shell/DateProcedures.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <utility>
#include <vector>

// A built-in's call: the run it belongs to and its arguments. The readers
// are those of the library's common call mechanism: plain values, whole
// numbers, numbers and dates, with its messages.
struct ScriptCall
{
    ScriptRun &r;
    const ScriptRun::Args &a;

    size_t count() const { return a.n; }
    const QString &name() const { return a.name->text(); }
    const QString &P(size_t i) const { return r.arg(a, i); }
    const ScriptValue &T(size_t i) const { return r.typedArg(a, i); }
    qint64 I(size_t i) const { return r.intArg(a, i); }
    double N(size_t i) const { return r.numArg(a, i); }
    QDate D(size_t i) const { return r.dateArg(a, i); }
};

namespace ScriptLibraryParts {

using namespace ScriptCodes;

// Texts and arrays a script can build are bounded, so a wrong count
// cannot eat the machine's memory.
using ScriptRunParts::MaxArrayElements;
using ScriptRunParts::MaxTextLength;

using BuiltinFn = ScriptValue (*)(const ScriptCall &);
struct Builtin
{
    const char *name;
    BuiltinFn fn;
};

// Every built-in name with its function; a built-in's number is its place
// here. Names that mean the same function stand beside each other.
const std::vector<Builtin> &builtinTable();
// The numbers by name.
const QHash<QString, int> &builtins();
// The parts of the table, one per unit of the library.
std::vector<Builtin> computingBuiltins(); // text, numbers, dates, arrays
std::vector<Builtin> hostBuiltins();      // files, settings, parameters, windows, run, progress

using ScriptRunParts::startsValue;

inline ScriptValue str(const QString &s) { return ScriptValue::string(s); }
inline ScriptValue str(QString &&s) { return ScriptValue::string(std::move(s)); }
inline ScriptValue num(double x) { return ScriptValue::number(x); }
inline ScriptValue logical(bool b) { return ScriptValue::logical(b); }
inline ScriptValue date(const QDate &d) { return ScriptValue(DateToText(d)); }

// INT (the whole part, towards zero) and ABS, in the library and in
// arithmetic compiled over numbers alike.
inline double intPart(double x) { return std::trunc(x); }
inline double absPart(double x) { return std::fabs(x); }

} // namespace ScriptLibraryParts

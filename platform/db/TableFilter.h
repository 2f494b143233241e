#pragma once
// The engine's filter language, parsed once and evaluated per record:
//     B_KOD='01' and (FAM='ИВ*' or OKLAD >= 500) and DR < '01.01.1980'
// Comparisons "=", "<>", ">", "<", ">=", "<=" of a field with a constant (or
// of two fields), joined by "and" and "or" (any case; "and" binds tighter),
// parentheses. Text and date constants stand in apostrophes ('' is an
// apostrophe inside); a text constant ending in "*" compares only the
// field's first characters (a prefix; a blank after the "*" makes it an
// ordinary character, since trailing blanks never count). Numbers are written plainly. Text
// compares without trailing blanks and, unless asked otherwise, without
// regard to letter case. A date field compares with a date text
// "dd.mm.yyyy" (or "dd.mm.yy": 00-49 this century). An empty number, date
// or logical equals only the empty constant ('') and differs from every
// value; "<", ">", "<=", ">=" never hold for it.
#include "platform/db/FieldKind.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TableFilter
{
public:
    TableFilter();
    ~TableFilter();
    TableFilter(TableFilter &&) noexcept;
    TableFilter &operator=(TableFilter &&) noexcept;

    // Field values come through this: the field's value as Dataset::value
    // gives it (null for empty).
    using ValueOf = std::function<QVariant(int field)>;

    // Parses expression against the given fields; false and a message on a
    // malformed text or an unknown field.
    bool parse(const QString &expression, const FieldDefs &fields, bool caseInsensitive = true,
               QString *error = nullptr);
    bool isEmpty() const;
    QString expression() const;
    // Fields the expression reads (each once).
    QList<int> fieldsUsed() const;
    bool matches(const ValueOf &valueOf) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

#pragma once
// Key expressions of maintained indexes: field names joined by "+", with
// UPPER(x), DTOS(date), STR(number[,width[,decimals]]) and
// SUBSTR(text,start[,count]). A key that is one numeric field orders by
// number; every other key is a text built as dBase builds it (text fields
// at full width, dates as "yyyymmdd", STR right-aligned), so keys of
// several fields order field by field.
#include "platform/db/FieldKind.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class IndexKey
{
public:
    IndexKey();
    ~IndexKey();
    IndexKey(IndexKey &&) noexcept;
    IndexKey &operator=(IndexKey &&) noexcept;

    using ValueOf = std::function<QVariant(int field)>;

    bool parse(const QString &expression, const FieldDefs &fields, QString *error = nullptr);
    // The key is one numeric field: keys are numbers (double) then.
    bool isNumeric() const;
    // The key of a record: a QString, or a double for a numeric key (an empty
    // number is the lowest key).
    QVariant keyOf(const ValueOf &valueOf) const;
    QList<int> fieldsUsed() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

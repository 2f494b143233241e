#pragma once
// The binary field types of FoxPro and Visual FoxPro as their writer
// stores them: T (datetime: Julian day and milliseconds since midnight, both
// 32-bit little-endian), Y (currency: 64-bit integer of ten-thousandths),
// B (double), and the bits of the hidden _NullFlags field.
#include "platform/db/DbfFormat.h"

#include <QDateTime>
#include <QVariant>

namespace DbfTypes {

// A datetime field's value; null for an empty one (day 0 or blanks).
QVariant dateTime(const char *p);
// Writes a datetime (a QDate is its midnight); false when it is out of the
// field's range.
bool putDateTime(char *p, const QDateTime &value);

QVariant currency(const char *p);
// false when the value is beyond the field's range.
bool putCurrency(char *p, double value);

double float64(const char *p);
void putFloat64(char *p, double value);

// Bit of _NullFlags in a record; false when the table has none.
bool flagBit(const char *record, const DbfFormat::Layout &l, int bit);
void setFlagBit(char *record, const DbfFormat::Layout &l, int bit, bool on);

} // namespace DbfTypes

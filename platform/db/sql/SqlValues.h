#pragma once
// Values as the local SQL sees them. Inside SQLite a DATE column is ISO
// text ("2024-03-01"), so text order is date order; statements carry dates
// as date text ("01.03.2024"), which the date collation understands too.
#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>

namespace LocalSql {

// Two-digit years ("01.03.24", the journal writes them) fall into
// 1950..2049: 00..49 are 2000..2049, 50..99 are 1950..1999.
constexpr int kCenturyPivot = 50;
int expandTwoDigitYear(int yy);

// Date text of the statements: "dd.mm.yyyy", "d.m.yyyy", "dd.mm.yy" and
// the ISO form "yyyy-mm-dd" of the columns. Blanks around are ignored.
// Nothing (not a date) for anything else, the empty text included.
std::optional<QDate> parseDateText(QStringView text);
std::optional<QDate> parseDateText(const char *utf8, int size);

// The ISO text SQLite keeps for a date column.
QByteArray isoDate(const QDate &date);

} // namespace LocalSql

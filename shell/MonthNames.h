#pragma once
// Month names of the month-name table nammec.dbf (field nam, twelve rows,
// January to December). Read with a small reader of its own until the
// table layer serves it; switch here.
#include <QString>
#include <QStringList>

// The names of the first twelve rows of nammec.dbf in the folder (a system
// path, "" for the current folder). When the table is missing or damaged,
// the message says so and the upper-case Russian names stand in for it.
QStringList ReadMonthNames(const QString &folder);

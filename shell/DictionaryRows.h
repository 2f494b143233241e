#pragma once
// What the card and timesheet dictionaries share: their rows read as texts
// and the rule for the row a dictionary grid stands on.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Dataset;

// The texts of the given columns in every row, trailing blanks dropped, ""
// for a column the table lacks; nothing (and the reason) when the table
// cannot be opened.
std::optional<QList<QStringList>> ReadDictionaryTexts(const QString &folder, const QString &table,
                                                      const QStringList &columns, QString *error);

// Whether a dictionary grid stands on a row; eof alone says nothing (last()
// sets it too).
bool HasCurrentRow(const Dataset &d);

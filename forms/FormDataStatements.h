#pragma once
// The statements of the input table ("ВВОД-ТАБЛИЦА"), the pie chart
// ("ДИАГРАММА.") and the line chart ("ГРАФИК"): the three single
// components of the window that show table data. They change the element
// model; the input table's own table (TableTab) lives in the model, so the
// statements open, filter, move and pack it without a window.
#include "FormModel.h"
#include "FormStatements.h"

namespace FormDataStatements {

struct Parts
{
    QString head;
    QString value;
    QString property; // head after its first ".", trimmed
    bool has(const QString &word) const { return head.contains(word); }
};

// Each throws StatementError with the platform's message.
void inputTable(FormModel &m, FormActions &a, const Parts &s);
void pieChart(FormModel &m, FormActions &a, const Parts &s);
void lineChart(FormModel &m, FormActions &a, const Parts &s);

// The text of a number under a display format such as "###,###,##0.00":
// digits grouped by blanks where the format has ",", the decimals it has.
QString formatDisplay(const QString &format, double value);

// Whether a file name of a statement names a table of the working folder
// itself (no folder, no drive).
bool isBareName(const QString &name);

} // namespace FormDataStatements

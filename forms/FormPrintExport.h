#pragma once
// The print export of a run-time form: its visible elements as output
// directive lines of the print job, page by page of the notebook, with the
// window's densities, the calibration of "PrintKf.DBF" and a second copy.
#include "FormModel.h"

#include <QStringList>

namespace FormPrintExport {

struct Input
{
    double kfsl = 1, kfst = 1, tkfh = 1, tkfw = 1;
    QString interfaceFontName;
    int interfaceFontSize = 10;
    // The copy of the input table's rows in the working folder; empty when
    // the table takes no part.
    QString inputTableFile;
};

// The chart pictures of the working folder.
inline const QString PiePicture = QStringLiteral("di.bmp");
inline const QString LinePicture = QStringLiteral("gr.bmp");

// At least 1000 entries; the unused ones are empty.
QStringList lines(const FormModel &model, const Input &input);

} // namespace FormPrintExport

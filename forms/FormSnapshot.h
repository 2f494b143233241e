#pragma once
// The state snapshot of a run-time form: the exchange lines of every
// element for the scripts ("coun_frm") and the values of the inputs alone
// ("tek_sod"). Built from the element model, which the window brings up
// to date from its controls first.
#include "FormModel.h"

#include <QString>

namespace FormSnapshot {

struct Texts
{
    QString statements; // "coun_frm"
    QString values;     // "tek_sod"
};

struct Extra
{
    QString currentControl;  // Edit_Tek
    QString previousControl; // Edit_Pred
    int textReferenceHeight = 0;  // Label_aktive
    int editReferenceHeight = 0;  // Edit_etalon
    bool inputTableShown = false;
    int inputTableRecNo = 0;
};

Texts build(const FormModel &model, const Extra &extra);
// Writes both files of the working folder.
void write(const FormModel &model, const Extra &extra);

// MaskEditN3 -> "ВВОД-ЧИСЛО3."
QString languageName(const QString &controlName);

} // namespace FormSnapshot

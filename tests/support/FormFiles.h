#pragma once
// The files of a run-time form, "<base>1.frm" to "<base>4.frm": layout,
// fill, processing and transition, named as the next form to open.
#include "shell/ProgramState.h"

#include <QString>

inline void nameFormFiles(const QString &base)
{
    FormLayoutFile = base + QStringLiteral("1.frm");
    FormFillFile = base + QStringLiteral("2.frm");
    FormProcessingFile = base + QStringLiteral("3.frm");
    FormTransitionFile = base + QStringLiteral("4.frm");
}

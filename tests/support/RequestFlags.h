#pragma once
// The requests a window's commands leave for the list windows, cleared
// between tests.
#include "shell/ProgramState.h"

inline void clearRequestFlags()
{
    for (int *f : {&ConfirmFlag, &AddRequest, &CopyRequest, &EditRequest, &IndexRequest, &FindNextRequest,
                   &FilterRequest, &ExactFilterRequest, &CancelFilterRequest, &PrintRequest, &ExcelRequest,
                   &SaveWindowRequest})
        *f = 0;
}

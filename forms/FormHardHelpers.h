#pragma once
// What the units of the run-time form window share inside the forms folder:
// the test for a form file, the guard that keeps a failure inside the
// handler it happened in, and the print settings opener a relayed print
// calls.
#include "TFormHard.h"
#include "FormStatements.h"
#include "platform/os/PathResolver.h"
#include "shell/ProcedureError.h"
#include "shell/Seams.h"

#include <QFileInfo>

namespace FormHardHelpers {

inline TFormHard::PrintSettingsOpener &printSettingsOpener()
{
    static TFormHard::PrintSettingsOpener opener;
    return opener;
}

inline bool fileExists(const QString &path)
{
    return QFileInfo(PathResolver::resolve(path)).isFile();
}

// No failure leaves a handler of the window: a file that cannot be
// written or read shows its message and ends that operation.
template <class F> void guarded(F &&body)
{
    try {
        body();
    } catch (const StatementError &e) {
        Seams::showMessage(e.message());
    } catch (const ProcedureError &e) {
        Seams::showMessage(e.message());
    }
}

} // namespace FormHardHelpers

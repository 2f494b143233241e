#pragma once
// Entry point of the document runner. The script engine lives in a later
// folder and installs the real runner at program start; until it does, a
// run does nothing and reports that nothing ran.
#include <QString>
#include <functional>

// Runs a document file (script with its query and output). Mode 0 is the
// silent run of the start and stop scripts. Returns false when no runner
// is installed or the run did not take place.
bool RunFormFile(const QString &fileName, int mode);

using FormFileRunner = std::function<bool(const QString &fileName, int mode)>;
void SetFormFileRunner(FormFileRunner runner);

/*
 * Keeps one replaceable callback behind RunFormFile; while it is empty, a run returns false.
 */
#include "DocumentRunner.h"

namespace {
FormFileRunner &runner()
{
    static FormFileRunner r;
    return r;
}
} // namespace

bool RunFormFile(const QString &fileName, int mode)
{
    return runner() ? runner()(fileName, mode) : false;
}

void SetFormFileRunner(FormFileRunner r) { runner() = std::move(r); }

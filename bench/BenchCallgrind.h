#pragma once
// Instruction counts beside the times: with VELNOR_CALLGRIND set and the
// program run under `valgrind --tool=callgrind --collect-atstart=no`, each
// counted() run is collected alone and dumped under its name; the script
// bench/callgrind prints the counts by name. Without valgrind nothing is
// counted and runs cost nothing extra.
#include <valgrind/callgrind.h>

#include <QByteArray>
#include <functional>

namespace BenchCallgrind {

inline bool wanted() { return !qEnvironmentVariableIsEmpty("VELNOR_CALLGRIND") && RUNNING_ON_VALGRIND; }

// Runs f once, counted under name when wanted.
inline void counted(const char *name, const std::function<void()> &f)
{
    if (!wanted()) {
        f();
        return;
    }
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    f();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(name);
}

} // namespace BenchCallgrind

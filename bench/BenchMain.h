/*
 * Each macro expands to a whole main(), so a benchmark program uses exactly one of them, at file
 * scope and outside any namespace. The Qt application is built before benchmark::Initialize
 * because both edit argc and argv: Qt takes out the options it knows, then the library takes out
 * its own, such as --benchmark_filter. The application object lives on main's stack, so it
 * outlasts every benchmark run. The exit status is 0 whatever the benchmarks reported.
 */
#pragma once
// The main function of a benchmark: the registered benchmarks run under one
// QCoreApplication or, for one that opens windows, offscreen under one
// QApplication. The _COUNTED forms run counted() instead under callgrind
// (BenchCallgrind.h).
#include "BenchCallgrind.h"

#include <QApplication>
#include <QCoreApplication>
#include <benchmark/benchmark.h>

// The platform is set before QApplication is constructed, since the constructor picks the platform
// plugin; set later, it would have no effect and the program would need a display. The call
// replaces a QT_QPA_PLATFORM the caller had set. In these macros a comment with two slashes would
// swallow the rest of the body, because the backslashes join the lines first.
#define VELNOR_WIDGET_BENCHMARK_MAIN()                                                                                 \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                                       \
        QApplication app(argc, argv);                                                                                  \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        return 0;                                                                                                      \
    }

// For benchmarks that create no widgets: QCoreApplication gives them Qt's core services without
// loading a platform plugin, so no platform has to be set.
#define VELNOR_BENCHMARK_MAIN()                                                                                        \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication app(argc, argv);                                                                              \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }

// The argument names something callable without arguments and visible where the macro is used.
// Either it or the registered benchmarks run, not both: wanted() needs VELNOR_CALLGRIND non-empty
// and the process under valgrind. With VELNOR_CALLGRIND=1 but no valgrind, for example, it is
// false and the timed benchmarks run as usual.
#define VELNOR_WIDGET_BENCHMARK_MAIN_COUNTED(counted)                                                                  \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                                       \
        QApplication app(argc, argv);                                                                                  \
        benchmark::Initialize(&argc, argv);                                                                            \
        if (BenchCallgrind::wanted())                                                                                  \
            counted();                                                                                                 \
        else                                                                                                           \
            benchmark::RunSpecifiedBenchmarks();                                                                       \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }

// The same choice without widgets. In the counted branch --benchmark_filter is still parsed but
// selects nothing, as RunSpecifiedBenchmarks is not called; what gets measured is decided by the
// argument alone.
#define VELNOR_BENCHMARK_MAIN_COUNTED(counted)                                                                         \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication app(argc, argv);                                                                              \
        benchmark::Initialize(&argc, argv);                                                                            \
        if (BenchCallgrind::wanted())                                                                                  \
            counted();                                                                                                 \
        else                                                                                                           \
            benchmark::RunSpecifiedBenchmarks();                                                                       \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }

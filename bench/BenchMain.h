#pragma once
// The main function of a benchmark that opens windows: offscreen, under one
// QApplication, the registered benchmarks run.
#include <QApplication>
#include <benchmark/benchmark.h>

#define VELNOR_WIDGET_BENCHMARK_MAIN()                                                                                 \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                                       \
        QApplication app(argc, argv);                                                                                  \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        return 0;                                                                                                      \
    }

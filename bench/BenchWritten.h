#pragma once
// The data a benchmark writes for itself: a write refused would leave it
// measuring something else, so the run stops there, naming the write.
#include <QtGlobal>

#define BENCH_WRITTEN(write)                                                                                           \
    do {                                                                                                               \
        if (!(write))                                                                                                  \
            qFatal("the benchmark's data cannot be written: %s", #write);                                              \
    } while (false)

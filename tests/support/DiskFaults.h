#pragma once
// Runs of a write path with a disk fault injected at each of its calls in
// turn (DiskIo::FaultPlan), for the tests of every path that writes.
#include "platform/os/DiskIo.h"

#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <iostream>
#include <vector>

struct DiskFault
{
    const char *name;
    int calls; // FaultPlan::Call kinds
    int error;
    bool sticky;
    bool partial;

    // The disk layer's plan that fails the nth call of this fault's kinds.
    DiskIo::FaultPlan plan(int nth) const
    {
        DiskIo::FaultPlan p;
        p.calls = calls;
        p.nth = nth;
        p.error = error;
        p.sticky = sticky;
        p.partial = partial;
        return p;
    }
};

// A full disk (it stays full; the failing write writes half), an I/O error
// at any one call, a file grown too big, a flush that fails.
inline const std::vector<DiskFault> &diskFaults()
{
    using P = DiskIo::FaultPlan;
    static const std::vector<DiskFault> faults = {
        {"ENOSPC", P::Write | P::Truncate | P::Create, ENOSPC, true, true},
        {"EIO", P::Any, EIO, false, false},
        {"EFBIG", P::Write, EFBIG, false, true},
        {"fsync", P::Sync | P::FolderSync, EIO, false, false},
    };
    return faults;
}

// What the runs of one path gave, for the figures a test prints. A run is
// either reported done or failed; a failed one is told or silent.
struct FaultFigures
{
    int runs = 0;
    int reportedDone = 0; // runs whose operation said it was done (and found whole)
    int told = 0;         // runs that failed with a message
    int silent = 0;       // runs that failed without a message
    int unopened = 0;     // tables that did not open after a run
    int lost = 0;         // records that stood before or were returned as written, missing after a run
    int doneButNot = 0;   // runs reported done whose result was not whole
    // A failed run, by the message it gave.
    void failed(const QString &message) { ++(message.trimmed().isEmpty() ? silent : told); }
    void print(const char *path) const
    {
        std::cout << "[ faults ] " << path << ": " << runs << " runs, " << unopened << " tables failing to open, "
                  << lost << " returned records lost, " << doneButNot << " reported done but not whole, " << silent
                  << " failures without a message (" << told << " failed with a message, " << reportedDone
                  << " done and whole despite the fault)" << std::endl;
        EXPECT_EQ(told + silent + reportedDone, runs) << path;
        EXPECT_EQ(unopened + lost + doneButNot + silent, 0) << path;
    }
};

// For each fault: counts the calls of its kinds that op makes after
// prepare(), then, for each n, runs prepare(), op with call n failing, and
// check(fault, n) with the plan off again.
inline void runWithEachFault(const std::function<void()> &prepare, const std::function<void()> &op,
                             const std::function<void(const DiskFault &, int)> &check)
{
    struct PlanOff
    {
        ~PlanOff() { DiskIo::setFaultPlan(nullptr); }
    };
    for (const DiskFault &fault : diskFaults()) {
        int calls = 0;
        {
            prepare();
            PlanOff off;
            DiskIo::FaultPlan count;
            count.calls = fault.calls;
            count.nth = 1 << 30;
            DiskIo::setFaultPlan(&count);
            op();
            calls = DiskIo::faultCallsCounted();
        }
        EXPECT_GT(calls, 0) << fault.name;
        for (int n = 1; n <= calls; ++n) {
            SCOPED_TRACE(testing::Message() << fault.name << " at call " << n << " of " << calls);
            prepare();
            {
                PlanOff off;
                const DiskIo::FaultPlan plan = fault.plan(n);
                DiskIo::setFaultPlan(&plan);
                op();
            }
            check(fault, n);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

#pragma once
// Window commands that write, driven as the clerk drives them while the
// disk fails at each of their writes in turn (a full disk that stays full,
// an I/O error at one call): the figures of each command, printed as a
// table, and the checks that a failure is told, that nothing is shown done
// that the disk does not hold, and that the tables sharing a fact agree.
#include "support/DiskFaults.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

// What a run left: whether the window shows the command's result and the
// disk holds it right after the command, whether the disk holds the result
// or the state before it once what a failure left has been put back (as
// the next start does), and whether the tables sharing a fact agree.
struct WindowOutcome
{
    bool shownDone = false;
    bool storedNow = false;
    bool storedDone = false;
    bool storedBefore = false;
    bool agree = true;
};

// One window command: made ready (data and window), driven, and judged.
struct WindowCommand
{
    const char *window;
    const char *command;
    std::function<void()> ready;
    std::function<void()> drive;
    std::function<WindowOutcome()> judge;
};

// For each command and each of the two faults: one clean run counts its
// calls, then a run with each call failing in turn (about maxCalls of them,
// spread over a command of more), each from a fresh start (startOver, then ready). messages are
// those the message seam collected; a failure is told by one the clean run
// did not show.
inline void sweepWindowCommands(const std::vector<WindowCommand> &commands, const std::function<void()> &startOver,
                                QStringList &messages, int maxCalls = 60)
{
    struct Figures
    {
        int runs = 0, told = 0, shownNotStored = 0, disagreeing = 0, silent = 0, neither = 0, toldButDone = 0,
            storedNotShown = 0, calls = 0, stride = 1;
    };
    std::vector<const DiskFault *> faults;
    for (const DiskFault &fault : diskFaults())
        if (fault.error == ENOSPC || (fault.error == EIO && fault.calls == DiskIo::FaultPlan::Any))
            faults.push_back(&fault);
    std::vector<Figures> figures(commands.size());
    for (size_t c = 0; c < commands.size(); ++c) {
        const WindowCommand &cmd = commands[c];
        SCOPED_TRACE(testing::Message() << cmd.window << " | " << cmd.command);
        Figures &fig = figures[c];
        for (const DiskFault *fault : faults) {
            startOver();
            cmd.ready();
            ASSERT_FALSE(testing::Test::HasFatalFailure());
            messages.clear();
            DiskIo::FaultPlan count;
            count.calls = fault->calls;
            count.nth = 1 << 30;
            DiskIo::setFaultPlan(&count);
            cmd.drive();
            const int calls = DiskIo::faultCallsCounted();
            DiskIo::setFaultPlan(nullptr);
            // What a clean run shows (a form's files missing, a command's
            // own word that it is done) is not a failure told.
            const QStringList ordinary = messages;
            const WindowOutcome clean = cmd.judge();
            EXPECT_TRUE(clean.shownDone && clean.storedDone && clean.agree) << messages.join(u'\n').toStdString();
            ASSERT_GT(calls, 0);
            fig.calls = std::max(fig.calls, calls);
            // A command of more calls is faulted at calls spread evenly
            // over all of them, the last one included.
            const int stride = (calls + maxCalls - 1) / maxCalls;
            fig.stride = std::max(fig.stride, stride);
            for (int n = 1; n <= calls; n = n == calls || n + stride <= calls ? n + stride : calls) {
                SCOPED_TRACE(testing::Message() << fault->name << " at call " << n << " of " << calls);
                startOver();
                cmd.ready();
                ASSERT_FALSE(testing::Test::HasFatalFailure());
                messages.clear();
                const DiskIo::FaultPlan plan = fault->plan(n);
                DiskIo::setFaultPlan(&plan);
                cmd.drive();
                DiskIo::setFaultPlan(nullptr);
                const WindowOutcome o = cmd.judge();
                ++fig.runs;
                // A scratch file that could not be removed is told as a
                // notice; the command itself is done.
                const bool told = std::any_of(messages.cbegin(), messages.cend(), [&](const QString &m) {
                    return !ordinary.contains(m) && !m.startsWith(QStringLiteral("Не удаётся удалить файл"));
                });
                fig.told += told;
                fig.shownNotStored += o.shownDone && !o.storedNow;
                fig.disagreeing += !o.agree;
                // Told of a failure, yet the result stays; stored, yet not
                // shown; untold failures; a command left half done.
                fig.toldButDone += told && o.storedDone;
                fig.storedNotShown += o.storedNow && !o.shownDone;
                fig.silent += !o.storedDone && !told;
                fig.neither += !o.storedDone && !o.storedBefore;
                const std::string said = messages.join(u'|').toStdString();
                EXPECT_FALSE(o.shownDone && !o.storedNow) << said;
                EXPECT_TRUE(o.agree) << said;
                EXPECT_FALSE(told && o.storedDone) << said;
                EXPECT_FALSE(o.storedNow && !o.shownDone) << said;
                EXPECT_TRUE(o.storedDone || told);
                EXPECT_TRUE(o.storedDone || o.storedBefore) << said;
            }
        }
    }
    std::ostringstream out;
    out << "window | command | runs | told | marked saved and not | tables disagreeing\n";
    for (size_t c = 0; c < commands.size(); ++c) {
        const Figures &f = figures[c];
        out << commands[c].window << " | " << commands[c].command << " | " << f.runs << " | " << f.told << " | "
            << f.shownNotStored << " | " << f.disagreeing;
        if (f.stride > 1)
            out << "  (one call in " << f.stride << " of up to " << f.calls << " faulted, and the last)";
        if (f.silent || f.neither || f.toldButDone || f.storedNotShown)
            out << "  (" << f.silent << " failed untold, " << f.neither << " left half done, " << f.toldButDone
                << " told failed yet done, " << f.storedNotShown << " stored yet not shown)";
        out << '\n';
    }
    std::cout << out.str() << std::flush;
}

/*
 * Holds the command flags as plain ints and reaches each through its bit in Flag. A window's list
 * runs through answer, which calls handlers for flags standing at 1 and clears flags through take.
 * Calling a handler does not lower its flag; the handler has to do that.
 */
#include "CommandRelay.h"

#include "ProgramState.h"

#include <bit>
#include <iterator>
#include <utility>

// Defined beside the only code that writes them; static storage starts
// them at 0.
int ConfirmFlag, ArchiveMoveFlag, AddRequest, CopyRequest, EditRequest, IndexRequest, FindNextRequest, FilterRequest,
    ExactFilterRequest, CancelFilterRequest, PrintRequest, ExcelRequest, SaveWindowRequest;

namespace Relay {

namespace {

int *variable(unsigned bit)
{
    // In the order of the flags' bits.
    static int *const variables[] = {&ConfirmFlag,        &ArchiveMoveFlag,     &AddRequest,      &CopyRequest,
                                     &EditRequest,        &IndexRequest,        &FindNextRequest, &FilterRequest,
                                     &ExactFilterRequest, &CancelFilterRequest, &PrintRequest,    &ExcelRequest,
                                     &SaveWindowRequest};
    // A flag added to the enum and All without its variable here stops the build.
    static_assert(std::size(variables) == size_t(std::popcount(All)));
    return variables[std::countr_zero(bit)];
}

} // namespace

Flags take(Flags which)
{
    Flags raised = 0;
    for (Flags rest = which & All; rest; rest &= rest - 1) {
        // Isolates the lowest set bit: 12 (binary 1100) gives 4, and the loop step then leaves 8.
        const unsigned bit = rest & ~(rest - 1);
        int *flag = variable(bit);
        // A value of 2 or 3 is cleared too, but not reported as raised.
        if (*flag == 1)
            raised |= bit;
        *flag = 0;
    }
    return raised;
}

void set(Flag flag, int value) { *variable(flag) = value; }

bool raised(Flag flag) { return *variable(flag) == 1; }
bool confirmed() { return raised(Confirm); }
bool archiveMoveChosen() { return raised(ArchiveMove); }
bool toExcel() { return raised(Excel); }

Command clear(Flags flags, std::function<bool()> when) { return {flags, {}, std::move(when)}; }

void answer(const Commands &commands)
{
    for (const Command &step : commands) {
        if (!step.handler) {
            if (!step.when || step.when())
                take(step.flag);
        } else if (*variable(step.flag) == 1 && (!step.when || step.when())) {
            // Only the lowest bit of step.flag was tested, so a handler's step names one flag.
            step.handler();
        }
    }
}

void set(int *flag, int value)
{
    if (flag)
        *flag = value;
}

} // namespace Relay

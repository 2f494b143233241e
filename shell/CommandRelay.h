#pragma once
// The relay's flags (ProgramState.h), written here alone. The main
// window's menu and tool bar set a command's flag and activate the current
// window; each window takes the flags it answers to when it is activated
// (or created, or done with a command), and a flag nobody took acts on the
// next window activated. The delete confirmations answer through
// ConfirmFlag and ArchiveMoveFlag the same way.
//
// A window declares the commands it answers as one list (Commands, given
// to its base with setRelayCommands) and answers them from its activation
// handler with answerRelayCommands (SystemWindow.h).

#include <functional>
#include <vector>

namespace Relay {

enum Flag : unsigned {
    Confirm = 1u << 0,      // ConfirmFlag: delete, or a confirmation's yes
    ArchiveMove = 1u << 1,  // ArchiveMoveFlag: to or from the archive
    Add = 1u << 2,          // AddRequest
    Copy = 1u << 3,         // CopyRequest
    Edit = 1u << 4,         // EditRequest
    Index = 1u << 5,        // IndexRequest
    FindNext = 1u << 6,     // FindNextRequest
    Filter = 1u << 7,       // FilterRequest
    ExactFilter = 1u << 8,  // ExactFilterRequest
    CancelFilter = 1u << 9, // CancelFilterRequest
    Print = 1u << 10,       // PrintRequest
    Excel = 1u << 11,       // ExcelRequest
    SaveWindow = 1u << 12,  // SaveWindowRequest
};
using Flags = unsigned;
constexpr Flags All = (1u << 13) - 1;

// Takes the named flags: those standing at 1 come back, and every one of
// them is cleared.
Flags take(Flags which);
// Sets a flag: a relayed command, or a confirmation's answer (ConfirmFlag
// also carries the delete confirmation's caption, 2 or 3).
void set(Flag flag, int value = 1);
// The same for the flag's variable itself, as the main window's relay
// names it (one of the variables above).
void set(int *flag, int value = 1);

// Whether the flag stands at 1.
bool raised(Flag flag);
// The answers read after a confirmation: its yes (ConfirmFlag 1), its
// move to or from the archive (ArchiveMoveFlag 1).
bool confirmed();
bool archiveMoveChosen();
// Whether the print command goes to the Excel export (ExcelRequest 1
// beside PrintRequest) instead of the print settings window.
bool toExcel();

// One step of a window's relay duties. A command: its flag (one Flag) and
// the window's handler, called when the flag stands at 1; with when given, only
// while that holds too, the flag staying raised otherwise. The handler
// clears the flags it answers (one that leaves its flag raised has the
// command again at the next activation). The Excel export is no command of
// its own: the print handler asks toExcel(). A step without a handler
// (clear) clears flags without acting on them, so that they act on no
// later window; with when given, only while that holds.
struct Command {
    Flags flag;
    std::function<void()> handler;
    std::function<bool()> when = {};
};
using Commands = std::vector<Command>;

Command clear(Flags flags, std::function<bool()> when = {});

// Runs the steps in the order of the list, which is the window's order of
// its commands. Each flag is read when its step comes, so a command that
// an earlier handler took (cancel filter taking exact filter) is not
// answered again.
void answer(const Commands &commands);

} // namespace Relay

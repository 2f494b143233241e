#pragma once
// The instruction set of the interpreter. The compiler makes each statement
// into these once, when the run starts; one loop runs them, silently and
// under the step debugger alike.
//
// A statement's code ends in a Turn, the mark of a statement boundary:
// messages are let through every 1000 turns and a stop request is seen
// there. Jumps go to a statement's start or to a Turn (the turn ends there
// and the next one starts after that statement).
//
// The general instructions carry the language's meaning: the operator
// passes over one group's tokens (Passes, Flat), a call with its arguments
// (Arg, ArgPart, Call*), the value of an expression (Value). A typed
// instruction does the common case of a group inside itself (arithmetic
// and comparison over numbers, a text or an array's element appended in
// place, a value stored or passed on) and goes to its fallback f, the
// general instructions that follow it, when a guard fails; it changes
// nothing before its last guard, so the fallback starts from the same
// state. In the test mode in which every guard fails, each run of typed
// instructions starts with Fail.
#include <cstdint>

namespace ScriptCode {

enum Op : std::uint8_t {
    // ---- statements and flow
    Turn,        // the end of a turn
    Jump,        // to a
    End,         // past the last statement: the run ends normally
    Return,      // RETURN: the run ends normally
    Terminate,   // TERMINATE: the program is asked to end, the run ends normally
    EndFunction, // END_FUNCTION: back to the instruction after the call, the function's value in its place
    IfBranch,    // after an IF's condition (statement a): to b (the ELSE's turn) or c (the ENDI's turn)
    CaseBranch,  // after a CASE's condition (statement a): to b (the next CASE's start) or c (the ENDC's turn)
    SkipMark,    // an ELSE, OTHERWISE or CASE (statement a) marked to be skipped: the mark cleared, to b
    WhileBranch, // after a WHILE's condition: to b (the ENDW's turn) when it is .F.
    WhileTable,  // WHILE .NOT. Tn.EOF(): to b when table alias a is at its end, nothing evaluated
    ForCurrent,  // a FOR's (statement a) loop variable (b) read as its current value
    ForTest,     // after a FOR's (statement a) limit: to b (the ENDF's turn) once it is passed
    EndFor,      // ENDF of FOR statement a, variable b: to c (the FOR's turn) or on to the ENDF's turn d
    Evaluated,   // after an expression statement (a): the debugger's hook, the last value, the progress; its Turn next
    TooLong,     // an expression of more slots than a row holds: the run stops
    // ---- expressions, the general way
    Begin,       // room for the values of a expression's groups
    Passes,      // the operator passes over the tokens of group a of expression p
    Flat,        // the operator passes over the tokens of flat expression p; its value the formula
    Value,       // the formula: the first slot of expression p that holds a value
    Finish,      // the values of the groups let go
    // ---- calls
    Arg,         // an argument of one token (p), where it stands, read as ka (ArgFrom) tells
    ArgPart,     // an argument of the tokens of part b of group a of expression p
    Call,        // group a of expression p as a library call, its arguments read from its slots
    CallBuiltin, // built-in b of group a of expression p, the arguments made before
    CallTable,   // table function b, as CallBuiltin
    CallUser,    // user function b: a frame pushed, to the turn of its heading (c)
    CallUnknown, // a name that is neither: the message, the statement left
    // ---- typed, each with its fallback f
    Fail,        // every guard failing: to f at once
    Num,         // register c := operand a (kind ka) op x operand b (kind kb); INT follows when y
    NumInt,      // register c := INT of operand a
    NumAbs,      // register c := ABS of operand a
    Cmp,         // the truth of operand a op x operand b, into register c
    // Num and Cmp of the commonest kinds of operand, the kinds in the
    // instruction itself: V a variable, C a number written (held in k; of
    // NumVC and NumRC a whole one), R a register, E an element, G the value
    // of a group.
    NumVC, NumRC, NumVR, NumVV, NumVE, NumVG, CmpVC,
    NumStore,    // variable a (token p) := the number in register c; to b
    ElemStore,   // the element of reference a (token p) := the number in register c; to b
    NumResult,   // the number in register c as the value of group a (b < 0) or the formula, to b
    TruthResult, // the truth in register c, as NumResult
    NumArg,      // the number in register c as the next argument
    TruthArg,    // the truth in register c as the next argument
    Append,      // T := T + P + ... in place: variable a, the tokens p, a single piece read as ka (PieceFrom) tells; to c
    AddElement,  // AADD of the array the written string p names and the number in register a, in place; to c
    Store,       // variable a := operand (kind ka, index b) that needs no lookup; to c
    Pass,        // a group of one operand (kind ka, index b): its value that of group a, or the formula (a < 0); to c
};

// Flags of Num and Cmp. StoresNext: the instruction after it is the run's
// NumStore of the whole expression or TruthResult of the formula, and its
// fast case does that one's work too (the result in place, on to where
// that one goes); any other case goes on to it with the register set, the
// same state.
// PassesNext, of CallBuiltin and CallTable: the instruction after it is the
// Pass of its group's value as the formula, and a value that needs no
// lookup goes there at once, on to where the Pass goes; any other value
// goes to its group and on to the Pass, which then falls back.
// StoresNext of CallBuiltin and CallTable: the same with the Store of its
// group's value into a name.
enum Flag : std::uint8_t {
    IntNext = 1,    // INT takes the result next
    StoresNext = 2,
    PassesNext = 4,
};

// Where a typed instruction reads an operand.
enum Source : std::uint8_t {
    SrcReg,    // a register of the typed run
    SrcConst,  // a number written in the script
    SrcVar,    // a variable
    SrcElem,   // an array element of a compiled reference
    SrcResult, // the value of a group of the expression
    SrcToken,  // a token as written (p)
};

// Of 64 bytes, so that a jump's index scales by a shift.
struct alignas(64) Ins
{
    Op op = Turn;
    std::uint8_t ka = 0, kb = 0; // operand sources
    std::uint8_t x = 0;          // an operator
    std::uint8_t y = 0;          // flags (Flag) of Num, Cmp and calls; of Arg, a copy
    std::int32_t a = -1, b = -1, c = -1, d = -1;
    std::int32_t f = -1;         // the fallback of a typed instruction
    const void *p = nullptr;     // an expression or a token
    const void *h = nullptr;     // where the loop runs it: set as the loop starts
    double k = 0;                // the number written that is operand b of NumVC, NumRC and CmpVC
};
static_assert(sizeof(Ins) == 64);

} // namespace ScriptCode

// Running code for the analysis: what a routine does when called from a
// site, and what a run from an entry finds.
#include <gtest/gtest.h>

#include "code_runner.h"
#include "helpers.h"

using namespace tamsil;
using namespace tamsiltest;

namespace {

struct CallCase {
    const char *what;
    std::vector<std::uint8_t> routine;  // at $E100; the call returns to $E010
    std::vector<std::uint8_t> after;    // the bytes at $E010
    CallOutcome::Kind kind;
    std::uint16_t to;
    bool readsReturnAddress;
};

const CallCase callCases[] = {
    {"saves A and returns", {0x36, 0x32, 0x39}, {0x01}, CallOutcome::Kind::Returns, 0xE010, false},
    {"a nested call", {0xBD, 0xE1, 0x04, 0x39, 0x39}, {0x01}, CallOutcome::Kind::Returns, 0xE010, false},
    // PULX / LDAA 0,X / INX / TSTA / BPL / JMP 0,X: text ended by bit 7.
    {"text ended by bit 7", {0x38, 0xA6, 0x00, 0x08, 0x4D, 0x2A, 0xFA, 0x6E, 0x00}, {'A', 'B', 0xC3, 0x01},
     CallOutcome::Kind::Returns, 0xE013, true},
    // TSX / LDD 0,X / ADDD #2 / STD 0,X / RTS: two parameter bytes.
    {"two parameters", {0x30, 0xEC, 0x00, 0xC3, 0x00, 0x02, 0xED, 0x00, 0x39}, {0x04, 0xFF, 0x01},
     CallOutcome::Kind::Returns, 0xE012, true},
    // JSR $E110 / 'HI' / RTS, with the routine above at $E110: a call of a
    // print routine inside, which returns past its own text.
    {"calls a print routine",
     {0xBD, 0xE1, 0x10, 'H', 'I' | 0x80, 0x39, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
      0x38, 0xA6, 0x00, 0x08, 0x4D, 0x2A, 0xFA, 0x6E, 0x00},
     {0x01}, CallOutcome::Kind::Returns, 0xE010, false},
    // LDAA SCSR / BPL back / RTS: a loop that waits for an input.
    {"waits for an input", {0xB6, 0x10, 0x2E, 0x2A, 0xFB, 0x39}, {0x01}, CallOutcome::Kind::Returns, 0xE010, false},
    // BRCLR 0,Y $80 * / RTS with Y unknown: the bit is read through an
    // unknown address, and the way out is followed.
    {"waits through an unknown Y", {0x18, 0x1F, 0x00, 0x80, 0xFB, 0x39}, {0x01}, CallOutcome::Kind::Returns, 0xE010,
     false},
    // PULX / BRA *: drops its return address and stops.
    {"never returns", {0x38, 0x20, 0xFE}, {0x01}, CallOutcome::Kind::NeverReturns, 0, true},
    // PULX / LDAA 0,X / RTS: a BSR over the table whose address it pulls;
    // it returns to its caller's caller, never after the call.
    {"returns through its caller's frame", {0x38, 0xA6, 0x00, 0x39}, {0x01}, CallOutcome::Kind::NeverReturns, 0,
     true},
    // INS / INS / RTS: drops its return address and leaves to its caller's caller.
    {"drops its return address", {0x31, 0x31, 0x39}, {0x01}, CallOutcome::Kind::NeverReturns, 0, false},
    // INX / BRA back with X unknown: the same state again and again.
    {"a loop on an unknown", {0x08, 0x20, 0xFD}, {0x01}, CallOutcome::Kind::NeverReturns, 0, false},
    // LDX $40 / JMP 0,X: through RAM nobody wrote.
    {"jumps through RAM", {0xDE, 0x40, 0x6E, 0x00}, {0x01}, CallOutcome::Kind::Unknown, 0, false},
    // LDAA PORTA / BMI +1 / RTS / PULX / INX / PSHX / RTS: the ways disagree.
    {"ways disagree", {0xB6, 0x10, 0x00, 0x2B, 0x01, 0x39, 0x38, 0x08, 0x3C, 0x39}, {0x01},
     CallOutcome::Kind::Unknown, 0, false},
    // PSHA / BRA back: the stack grows without end, never the same state,
    // past the bound.
    {"past the bound", {0x36, 0x20, 0xFD}, {0x01}, CallOutcome::Kind::Unknown, 0, false},
    // LDX #0 / INX / BNE back / RTS: 65,536 rounds of a count, out of it
    // with the count unknown.
    {"a long count", {0xCE, 0x00, 0x00, 0x08, 0x26, 0xFD, 0x39}, {0x01}, CallOutcome::Kind::Returns, 0xE010, false},
    // TSX / LDX 0,X / LDD 0,X / SUBD #1 / BNE back / TSX / LDD 0,X /
    // ADDD #2 / STD 0,X / RTS: waits the 1000 rounds of its parameter and
    // returns past it.
    {"a delay of its parameter",
     {0x30, 0xEE, 0x00, 0xEC, 0x00, 0x83, 0x00, 0x01, 0x26, 0xFB, 0x30, 0xEC, 0x00, 0xC3, 0x00, 0x02, 0xED, 0x00,
      0x39},
     {0x03, 0xE8, 0x01}, CallOutcome::Kind::Returns, 0xE012, true},
    // LDAA #$80 / STAA $8000 / TST $8000 / BMI back / RTS: the busy bit of a
    // device on the bus reads as the device sets it, not as written.
    {"waits for a device it wrote", {0x86, 0x80, 0xB7, 0x80, 0x00, 0x7D, 0x80, 0x00, 0x2B, 0xFB, 0x39}, {0x01},
     CallOutcome::Kind::Returns, 0xE010, false},
    // LDAA #$20 / STAA ADCTL / LDAA ADCTL / BPL back / RTS: a register of
    // the chip is never what was written.
    {"waits for the converter", {0x86, 0x20, 0xB7, 0x10, 0x30, 0xB6, 0x10, 0x30, 0x2A, 0xFB, 0x39}, {0x01},
     CallOutcome::Kind::Returns, 0xE010, false},
    // PULX / LDAA PORTA / BMI +4 / LDX 0,X / JMP 0,X / LDX 2,X / JMP 0,X:
    // a dispatch through the two words after the call, to code elsewhere.
    {"dispatches through the words after it",
     {0x38, 0xB6, 0x10, 0x00, 0x2B, 0x04, 0xEE, 0x00, 0x6E, 0x00, 0xEE, 0x02, 0x6E, 0x00}, {0xE0, 0x00, 0xE0, 0x04},
     CallOutcome::Kind::NeverReturns, 0, true},
    // PULX / LDAA PORTA / BMI +2 / JMP 0,X / INX / INX / INX / JMP 0,X: goes
    // on after the call or skips the instruction there; nothing is known.
    {"returns or skips", {0x38, 0xB6, 0x10, 0x00, 0x2B, 0x02, 0x6E, 0x00, 0x08, 0x08, 0x08, 0x6E, 0x00},
     {0x01, 0x01, 0x01, 0x01}, CallOutcome::Kind::Unknown, 0, false},
    // SWI: a trap nothing can follow.
    {"a trap", {0x3F}, {0x01}, CallOutcome::Kind::Unknown, 0, false},
};

TEST(CodeRunner, RunsARoutineFromItsCall) {
    for (const CallCase &c : callCases) {
        SCOPED_TRACE(c.what);
        const Image image = imageOf({{0xE000, std::vector<std::uint8_t>(16, 0x01)}, {0xE010, c.after},
                                     {0xE100, c.routine}, {0xFFFE, {0xE0, 0x00}}});
        CodeRunner runner(image, 0x7F);
        const CallOutcome o = runner.runCall(0xE100, 0xE010);
        EXPECT_EQ(o.kind, c.kind);
        if (c.kind == CallOutcome::Kind::Returns) {
            EXPECT_EQ(o.to, c.to);
        }
        if (c.kind != CallOutcome::Kind::Unknown) {
            EXPECT_EQ(o.readsReturnAddress, c.readsReturnAddress);
        }
        EXPECT_LE(runner.steps(), CodeRunner::callSteps);
    }
}

// SWI as a system call: the routine of the vector reads the function
// byte after the SWI through the stacked PC and moves the PC past it.
TEST(CodeRunner, RunsTheRoutineOfAnSwi) {
    // TSX / LDY 7,X / LDAB 0,Y / INY / STY 7,X / RTI
    const std::vector<std::uint8_t> handler = {0x30, 0x1A, 0xEE, 0x07, 0x18, 0xE6, 0x00,
                                               0x18, 0x08, 0x1A, 0xEF, 0x07, 0x3B};
    const Image image = imageOf({{0xE010, {0x02, 0x01}}, {0xE100, handler}, {0xFFF6, {0xE1, 0x00}}});
    CodeRunner runner(image, 0x7F);
    const CallOutcome o = runner.runCall(0xE100, 0xE010, CallFrame::Interrupt);
    EXPECT_EQ(o.kind, CallOutcome::Kind::Returns);
    EXPECT_EQ(o.to, 0xE011);
    EXPECT_TRUE(o.readsReturnAddress);
    // An RTI alone: back to the byte after the SWI.
    const Image plain = imageOf({{0xE010, {0x01}}, {0xE100, {0x3B}}});
    CodeRunner again(plain, 0x7F);
    const CallOutcome p = again.runCall(0xE100, 0xE010, CallFrame::Interrupt);
    EXPECT_EQ(p.kind, CallOutcome::Kind::Returns);
    EXPECT_EQ(p.to, 0xE010);
}

// The stack window lies over the image where the image fills all memory.
TEST(CodeRunner, KeepsItsStackOverTheImage) {
    std::vector<std::uint8_t> all(0x10000, 0x01);
    const std::vector<std::uint8_t> routine = {0x38, 0xA6, 0x00, 0x08, 0x4D, 0x2A, 0xFA, 0x6E, 0x00};
    std::copy(routine.begin(), routine.end(), all.begin() + 0xE100);
    all[0xE010] = 'O';
    all[0xE011] = 'K' | 0x80;
    const Image image = imageOf({{0x0000, all}});
    CodeRunner runner(image, 0x7F);
    const CallOutcome o = runner.runCall(0xE100, 0xE010);
    EXPECT_EQ(o.kind, CallOutcome::Kind::Returns);
    EXPECT_EQ(o.to, 0xE012);
}

struct EntryCase {
    const char *what;
    std::vector<Piece> pieces;  // the entry at $E000
    RunFinding want;
};

const EntryCase entryCases[] = {
    // LDAA #$7E / STAA $0100 / LDX #$E200 / STX $0101 / BRA *: a RAM jump slot.
    {"a jump slot",
     {{0xE000, {0x86, 0x7E, 0xB7, 0x01, 0x00, 0xCE, 0xE2, 0x00, 0xFF, 0x01, 0x01, 0x20, 0xFE}}, {0xE200, {0x3B}}},
     {RunFinding::Kind::Stored, 0xE200, 0x0101, true}},
    // LDX #$E300 / LDY #$0040 / LDAA 0,X / STAA 0,Y / INX / INY / CPX #$E303 /
    // BNE back / JSR $0040 / BRA *: copied into RAM and entered there.
    {"code copied into RAM",
     {{0xE000, {0xCE, 0xE3, 0x00, 0x18, 0xCE, 0x00, 0x40, 0xA6, 0x00, 0x18, 0xA7, 0x00, 0x08, 0x18, 0x08, 0x8C,
                0xE3, 0x03, 0x26, 0xF3, 0x9D, 0x40, 0x20, 0xFE}},
      {0xE300, {0x01, 0x01, 0x39}}},
     {RunFinding::Kind::Copied, 0xE300, 0x0040, false}},
    // LDAB $E400 / ASLB / LDX #$E402 / ABX / LDX 0,X / JMP 0,X: a table with a known index.
    {"a table with a known index",
     {{0xE000, {0xF6, 0xE4, 0x00, 0x58, 0xCE, 0xE4, 0x02, 0x3A, 0xEE, 0x00, 0x6E, 0x00}},
      {0xE400, {0x01, 0x00, 0xE5, 0x00, 0xE5, 0x10}},
      {0xE500, {0x20, 0xFE}},
      {0xE510, {0x20, 0xFE}}},
     {RunFinding::Kind::Jumped, 0xE510, 0xE00A, false}},
    // CLR $10 / LDAA $10 / BEQ back / LDX #$E600 / STX $0200 / BRA *: waits for
    // an interrupt handler to change the byte.
    {"a loop that waits for a handler",
     {{0xE000, {0x7F, 0x00, 0x10, 0x96, 0x10, 0x27, 0xFC, 0xCE, 0xE6, 0x00, 0xFF, 0x02, 0x00, 0x20, 0xFE}},
      {0xE600, {0x3B}}},
     {RunFinding::Kind::Stored, 0xE600, 0x0200, false}},
    // LDAB $10 / CMPB #2 / BHS out / ASLB / LDX #$E402 / ABX / LDX 0,X /
    // JMP 0,X / out: BRA *: an unknown index checked against its bound.
    {"an index checked against its bound",
     {{0xE000, {0xD6, 0x10, 0xC1, 0x02, 0x24, 0x09, 0x58, 0xCE, 0xE4, 0x02, 0x3A, 0xEE, 0x00, 0x6E, 0x00, 0x20,
                0xFE}},
      {0xE402, {0xE5, 0x00, 0xE5, 0x10}},
      {0xE500, {0x20, 0xFE}},
      {0xE510, {0x20, 0xFE}}},
     {RunFinding::Kind::Jumped, 0xE510, 0xE00D, false}},
    // LDAB $10 / ANDB #$01 / ASLB / LDX #$E402 / ABX / LDX 0,X / JMP 0,X:
    // an unknown index masked to two values.
    {"an index masked to a few values",
     {{0xE000, {0xD6, 0x10, 0xC4, 0x01, 0x58, 0xCE, 0xE4, 0x02, 0x3A, 0xEE, 0x00, 0x6E, 0x00}},
      {0xE402, {0xE5, 0x00, 0xE5, 0x10}},
      {0xE500, {0x20, 0xFE}},
      {0xE510, {0x20, 0xFE}}},
     {RunFinding::Kind::Jumped, 0xE510, 0xE00B, false}},
    // The copy loop above without the JSR: the bytes copied, not entered.
    {"code copied, not entered",
     {{0xE000, {0xCE, 0xE3, 0x00, 0x18, 0xCE, 0x00, 0x40, 0xA6, 0x00, 0x18, 0xA7, 0x00, 0x08, 0x18, 0x08, 0x8C,
                0xE3, 0x03, 0x26, 0xF3, 0x20, 0xFE}},
      {0xE300, {0x01, 0x01, 0x39}}},
     {RunFinding::Kind::Copy, 0xE302, 0x0042, false}},
    // LDS #$01FF / LDX #$E700 / PSHX / RTS: a pushed address.
    {"a pushed address", {{0xE000, {0x8E, 0x01, 0xFF, 0xCE, 0xE7, 0x00, 0x3C, 0x39}}, {0xE700, {0x20, 0xFE}}},
     {RunFinding::Kind::Jumped, 0xE700, 0xE007, false}},
};

TEST(CodeRunner, RunsAnEntryForward) {
    for (const EntryCase &c : entryCases) {
        SCOPED_TRACE(c.what);
        std::vector<Piece> pieces = c.pieces;
        pieces.push_back({0xFFFE, {0xE0, 0x00}});
        const Image image = imageOf(pieces);
        CodeRunner runner(image, 0x7F);
        const std::vector<RunFinding> found = runner.runEntry(0xE000);
        bool seen = false;
        for (const RunFinding &f : found)
            seen = seen || (f.kind == c.want.kind && f.address == c.want.address && f.where == c.want.where &&
                            f.jumpSlot == c.want.jumpSlot);
        EXPECT_TRUE(seen) << found.size() << " findings";
        EXPECT_LE(runner.steps(), CodeRunner::entrySteps);
    }
}

// A pointer kept in the stack is a local's value, not a code address
// stored: LDS #$00FF / LDX #$E600 / PSHX / TSX / LDD #$E603 / STD 0,X /
// STD $0040 / BRA *.
TEST(CodeRunner, TakesNoPointerFromTheStack) {
    const Image image = imageOf({{0xE000, {0x8E, 0x00, 0xFF, 0xCE, 0xE6, 0x00, 0x3C, 0x30, 0xCC, 0xE6, 0x03, 0xED,
                                           0x00, 0xDD, 0x40, 0x20, 0xFE}},
                                 {0xE600, {0x01, 0x01, 0x01, 0x39}},
                                 {0xFFFE, {0xE0, 0x00}}});
    CodeRunner runner(image, 0x7F);
    std::vector<std::uint16_t> stored;
    for (const RunFinding &f : runner.runEntry(0xE000))
        if (f.kind == RunFinding::Kind::Stored) stored.push_back(f.where);
    EXPECT_EQ(stored, std::vector<std::uint16_t>{0x0040});
}

}  // namespace

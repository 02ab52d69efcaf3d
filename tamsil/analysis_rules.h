// What the passes of the analysis share (analysis.h): the bounds of their
// rules and the small readings of an instruction they are written in (its
// opcode, the register a load, store or jump names). Internal to the
// analysis; no other stage includes it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "analysis.h"
#include "decoder.h"
#include "image.h"
#include "opcode_map.h"
#include "hc11/instruction_set.h"

namespace tamsil {
namespace analysis_rules {

// A trial that decodes this many instructions without a fault holds.
constexpr std::size_t longestTrial = 4096;
// The fewest words of an address table; one that no traced code refers to
// needs one more.
constexpr std::size_t shortestTable = 3;
// Records of a table with other bytes than names between the words: at
// most two such bytes.
constexpr unsigned longestRecord = 4;
// A path of code stores, pushes or changes its way within this many
// instructions; data of direct-mode bytes ($90-$DF) decodes as long runs
// of loads and arithmetic.
constexpr int longestStraightRun = 24;
// Names of a command table: at most this many characters between words.
constexpr unsigned longestCommandName = 16;
// Each round of the analysis adds code; real programs need a handful.
constexpr int longestAnalysis = 64;
// How far a load of a pointer may stand before the instruction that uses it.
constexpr int pointerWindow = 3;
// How far the instructions that set up a computed jump may stand before it.
constexpr int computedJumpWindow = 8;
// A run of instructions found after the end of a path holds at least this
// many, the last of them ending its path.
constexpr int shortestRun = 8;
constexpr int longestRun = 256;
// The longest text after a call.
constexpr unsigned longestText = 255;

enum class Register : std::uint8_t { None, D, X, Y };

using hc11::Mnemonic;
using hc11::Mode;

// The bytes that start an instruction: the prefix (0 for none) and the
// opcode, with the chip's row of them (null where the chip defines none)
// and tamsil's reading (null where the opcode is a prefix again).
struct Opcode {
    std::uint8_t prefix = 0;
    std::uint8_t code = 0;
    const hc11::OpcodeRow *row = nullptr;
    const OpcodeReading *reading = nullptr;
    // The chip's instruction as the decoded text names it.
    const hc11::MnemonicFacts *named() const {
        return reading && reading->named ? &hc11::facts(reading->mnemonic) : nullptr;
    }
};

inline bool isPrefix(std::uint8_t byte) { return hc11::pageOpenedBy(byte) != hc11::Page::Plain; }

inline Opcode opcodeAt(const Image &image, std::uint32_t address) {
    std::uint8_t first = image.byteAt(address);
    const hc11::Page page = hc11::pageOpenedBy(first);
    Opcode op;
    if (page == hc11::Page::Plain) {
        op.code = first;
    } else {
        op.prefix = first;
        op.code = image.byteAt(address + 1);
    }
    if (!isPrefix(op.code)) {
        op.row = hc11::find(page, op.code);
        op.reading = &readingOf(page, op.code);
    }
    return op;
}

// The one 16-bit register D, X or Y among a set of registers, or None.
inline Register wordRegister(std::uint8_t registers) {
    if ((registers & hc11::reg::D) == hc11::reg::D) return Register::D;
    if (registers & hc11::reg::X) return Register::X;
    if (registers & hc11::reg::Y) return Register::Y;
    return Register::None;
}

// LDD, LDS, LDX, LDY: a 16-bit register read from memory or the operand.
inline bool loadsWord(const hc11::MnemonicFacts &f) {
    return f.access == hc11::Access::Read && f.width == 2 && f.reads == 0 && f.flow == hc11::Flow::Next;
}
// PULX, PULY.
inline bool pullsWord(const hc11::MnemonicFacts &f) { return f.flow == hc11::Flow::Next && f.stack == -2; }

// The register a 16-bit immediate load sets: LDD, LDX, LDY #.
inline Register immediateLoad(Opcode op) {
    if (!op.row || op.row->mode != Mode::Immediate16 || !loadsWord(hc11::facts(*op.row))) return Register::None;
    return wordRegister(hc11::facts(*op.row).writes);
}

// The register a store writes to memory: STD, STX, STY in any mode.
inline Register storeOf(Opcode op) {
    if (!op.row) return Register::None;
    const hc11::MnemonicFacts &f = hc11::facts(*op.row);
    return f.access == hc11::Access::Write && f.width == 2 ? wordRegister(f.reads) : Register::None;
}

// The register any load of a 16-bit register sets, or None: LDD, LDX, LDY
// in any mode and PULX, PULY, as the text reads them.
inline Register loadOf(Opcode op) {
    const hc11::MnemonicFacts *f = op.named();
    return f && (loadsWord(*f) || pullsWord(*f)) ? wordRegister(f->writes) : Register::None;
}

// The register PSHX or PSHY pushes.
inline Register pushOf(Opcode op) {
    if (!op.row) return Register::None;
    const hc11::MnemonicFacts &f = hc11::facts(*op.row);
    return f.flow == hc11::Flow::Next && f.stack > 0 ? wordRegister(f.reads) : Register::None;
}

// JMP 0,X / JSR 0,X and their Y forms: the register they jump through.
inline Register jumpThrough(const Image &image, std::uint32_t address, Opcode op) {
    if (!op.row || !hc11::jumpsThroughRegister(*op.row)) return Register::None;
    if (image.byteAt(address + op.row->length - 1u) != 0) return Register::None;
    return hc11::indexedByY(op.row->mode) ? Register::Y : Register::X;
}

// LDX n,X, LDX n,Y, LDY n,Y or LDY n,X: the register that reads a word of
// a table, and the index register it reads through.
struct IndexedLoad {
    Register loaded = Register::None;
    Register index = Register::None;
};

inline IndexedLoad indexedLoad(Opcode op) {
    if (!op.row || (op.row->mode != Mode::IndexedX && op.row->mode != Mode::IndexedY)) return {};
    const hc11::MnemonicFacts &f = hc11::facts(*op.row);
    const Register loaded = loadsWord(f) ? wordRegister(f.writes) : Register::None;
    if (loaded != Register::X && loaded != Register::Y) return {};
    return {loaded, hc11::indexedByY(op.row->mode) ? Register::Y : Register::X};
}

// An instruction that writes memory or the stack: stores, CLR, BSET, BCLR,
// pushes of a register.
inline bool writesMemory(Opcode op) {
    if (!op.row) return false;
    const hc11::MnemonicFacts &f = hc11::facts(*op.row);
    const Mode mode = op.row->mode;
    const bool mask = mode == Mode::DirectMask || mode == Mode::IndexedXMask || mode == Mode::IndexedYMask;
    const bool push = f.flow == hc11::Flow::Next && f.stack > 0 &&
                      (f.reads & (hc11::reg::D | hc11::reg::X | hc11::reg::Y)) != 0;
    return f.access == hc11::Access::Write || (f.access == hc11::Access::Modify && mask) || push;
}

// A JSR or BSR that names its routine, whose path goes on after the call.
inline bool isCall(Opcode op) { return op.row && hc11::isCall(*op.row) && !hc11::indexed(op.row->mode); }

// A call, JMP or BRA to the address the operand names.
inline bool goesTo(Opcode op) {
    if (!op.row || hc11::indexed(op.row->mode)) return false;
    const hc11::Flow flow = hc11::facts(*op.row).flow;
    return flow == hc11::Flow::Call || flow == hc11::Flow::Jump || flow == hc11::Flow::BranchAlways;
}

// A JMP extended: what a pseudo-vector slot or a jump table holds.
inline bool jumpsExtended(std::uint8_t opcode) {
    const hc11::OpcodeRow *row = hc11::find(hc11::Page::Plain, opcode);
    return row && hc11::isJump(*row) && row->mode == Mode::Extended;
}

// TEST runs only in the chip's test mode: in a program it is a zero byte
// of data.
inline bool isTest(std::uint8_t opcode) {
    const hc11::OpcodeRow *row = hc11::find(hc11::Page::Plain, opcode);
    return row && hc11::facts(*row).flow == hc11::Flow::Test;
}

inline bool printable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// Instructions a program seldom holds and small numbers of a data table
// often are.  Two of them in a row are data.
constexpr Mnemonic seldomInCodeMnemonics[] = {
    Mnemonic::IDIV, Mnemonic::FDIV, Mnemonic::TAP, Mnemonic::TPA, Mnemonic::CLV, Mnemonic::SEV, Mnemonic::SBA,
    Mnemonic::CBA,  Mnemonic::DAA,  Mnemonic::BRN, Mnemonic::WAI, Mnemonic::SWI, Mnemonic::STOP,
};

inline bool seldomInCode(Opcode op) {
    if (!op.row) return false;
    return std::find(std::begin(seldomInCodeMnemonics), std::end(seldomInCodeMnemonics), op.row->mnemonic) !=
           std::end(seldomInCodeMnemonics);
}

// Characters of a message besides the printable ones: BEL, BS, TAB, LF, CR, ESC.
inline bool textControl(std::uint8_t b) { return b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x1B; }

}  // namespace analysis_rules

}  // namespace tamsil

// The MC68HC11 instruction set, described once. It holds, for every opcode
// of the four pages (plain, and behind the prefix bytes $18, $1A and $CD),
// the instruction's mnemonic, addressing mode, length and E-clock cycles
// (the M68HC11 Reference Manual's instruction tables), and, for every
// mnemonic, what the instruction does in the terms its readers ask about:
// which registers it reads and writes, whether it loads, stores or changes
// memory and how wide, how it passes control (branch, call, return, jump,
// trap), what it does to the stack and which condition codes it changes.
// orvek's encoder finds an opcode here, tamsil's decoder, tracer and
// analysis read what an opcode is and does, and the engine executes from
// it. It is constant data and lookups; it reads no file and keeps no state.
// The spellings only one program knows (orvek's directives and aliases,
// tamsil's names for the opcodes the chip leaves undefined) stay with that
// program.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace hc11 {

// The opcode pages and the prefix byte that opens each.
enum class Page : std::uint8_t {
    Plain,   // no prefix
    Page2,   // $18: Y in place of X
    Page3,   // $1A: CPD, and CPY, LDY and STY indexed by X
    Page4,   // $CD: CPD, CPX, LDX and STX indexed by Y
};
constexpr int pageCount = 4;

constexpr std::uint8_t prefixByte(Page page) {
    constexpr std::uint8_t bytes[pageCount] = {0x00, 0x18, 0x1A, 0xCD};
    return bytes[static_cast<int>(page)];
}

// The page a byte opens when it comes first, or Plain for any other byte.
constexpr Page pageOpenedBy(std::uint8_t byte) {
    switch (byte) {
    case 0x18: return Page::Page2;
    case 0x1A: return Page::Page3;
    case 0xCD: return Page::Page4;
    default: return Page::Plain;
    }
}

// How an instruction reaches its operand; the bytes after the opcode.
enum class Mode : std::uint8_t {
    Inherent,            // none
    Immediate8,          // ii
    Immediate16,         // jj kk
    Direct,              // dd: address $00dd
    Extended,            // hh ll
    IndexedX,            // ff: X + ff, ff unsigned
    IndexedY,            // ff: Y + ff
    Relative,            // rr: the address after the instruction + rr, signed
    DirectMask,          // dd mm (BSET, BCLR)
    IndexedXMask,        // ff mm
    IndexedYMask,        // ff mm
    DirectMaskBranch,    // dd mm rr (BRSET, BRCLR)
    IndexedXMaskBranch,  // ff mm rr
    IndexedYMaskBranch,  // ff mm rr
};

// Operand bytes of a mode, after the prefix and opcode.
constexpr int operandBytes(Mode mode) {
    constexpr std::uint8_t bytes[] = {0, 1, 2, 1, 2, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    return bytes[static_cast<int>(mode)];
}

// Whether the mode names a memory address through an index register.
constexpr bool indexed(Mode mode) {
    return mode == Mode::IndexedX || mode == Mode::IndexedY || mode == Mode::IndexedXMask ||
           mode == Mode::IndexedYMask || mode == Mode::IndexedXMaskBranch || mode == Mode::IndexedYMaskBranch;
}
constexpr bool indexedByY(Mode mode) {
    return mode == Mode::IndexedY || mode == Mode::IndexedYMask || mode == Mode::IndexedYMaskBranch;
}
constexpr bool direct(Mode mode) {
    return mode == Mode::Direct || mode == Mode::DirectMask || mode == Mode::DirectMaskBranch;
}
// Whether the last operand byte is a branch displacement.
constexpr bool branches(Mode mode) {
    return mode == Mode::Relative || mode == Mode::DirectMaskBranch || mode == Mode::IndexedXMaskBranch ||
           mode == Mode::IndexedYMaskBranch;
}
// Whether the operand names a memory address (all modes but inherent,
// immediate and relative).
constexpr bool addressesMemory(Mode mode) {
    return mode != Mode::Inherent && mode != Mode::Immediate8 && mode != Mode::Immediate16 &&
           mode != Mode::Relative;
}

// Every mnemonic of the chip, in alphabetical order. ASL and LSL, BCC and
// BHS, BCS and BLO are one instruction each; the chip's first name is kept.
enum class Mnemonic : std::uint8_t {
    ABA, ABX, ABY, ADCA, ADCB, ADDA, ADDB, ADDD, ANDA, ANDB, ASL, ASLA, ASLB, ASLD, ASR, ASRA, ASRB,
    BCC, BCLR, BCS, BEQ, BGE, BGT, BHI, BITA, BITB, BLE, BLS, BLT, BMI, BNE, BPL, BRA, BRCLR, BRN,
    BRSET, BSET, BSR, BVC, BVS, CBA, CLC, CLI, CLR, CLRA, CLRB, CLV, CMPA, CMPB, COM, COMA, COMB,
    CPD, CPX, CPY, DAA, DEC, DECA, DECB, DES, DEX, DEY, EORA, EORB, FDIV, IDIV, INC, INCA, INCB,
    INS, INX, INY, JMP, JSR, LDAA, LDAB, LDD, LDS, LDX, LDY, LSR, LSRA, LSRB, LSRD, MUL, NEG, NEGA,
    NEGB, NOP, ORAA, ORAB, PSHA, PSHB, PSHX, PSHY, PULA, PULB, PULX, PULY, ROL, ROLA, ROLB, ROR,
    RORA, RORB, RTI, RTS, SBA, SBCA, SBCB, SEC, SEI, SEV, STAA, STAB, STD, STOP, STS, STX, STY,
    SUBA, SUBB, SUBD, SWI, TAB, TAP, TBA, TEST, TPA, TST, TSTA, TSTB, TSX, TSY, TXS, TYS, WAI,
    XGDX, XGDY,
};
constexpr int mnemonicCount = static_cast<int>(Mnemonic::XGDY) + 1;

// Registers as bits of a set. D is A and B together.
namespace reg {
constexpr std::uint8_t A = 1 << 0;
constexpr std::uint8_t B = 1 << 1;
constexpr std::uint8_t D = A | B;
constexpr std::uint8_t X = 1 << 2;
constexpr std::uint8_t Y = 1 << 3;
constexpr std::uint8_t SP = 1 << 4;
constexpr std::uint8_t CCR = 1 << 5;
constexpr std::uint8_t All = A | B | X | Y | SP | CCR;
}  // namespace reg

// The condition code bits, as they sit in the CCR.
namespace ccr {
constexpr std::uint8_t C = 1 << 0;
constexpr std::uint8_t V = 1 << 1;
constexpr std::uint8_t Z = 1 << 2;
constexpr std::uint8_t N = 1 << 3;
constexpr std::uint8_t I = 1 << 4;
constexpr std::uint8_t H = 1 << 5;
constexpr std::uint8_t X = 1 << 6;
constexpr std::uint8_t S = 1 << 7;
constexpr std::uint8_t NZV = N | Z | V;
constexpr std::uint8_t NZVC = N | Z | V | C;
constexpr std::uint8_t HNZVC = H | N | Z | V | C;
constexpr std::uint8_t All = 0xFF;
}  // namespace ccr

// What the instruction does with the memory its operand names. For bit
// branches and BSET/BCLR the operand is the byte tested or changed; for
// jumps and calls the address is a target and no data is read.
enum class Access : std::uint8_t {
    None,    // no memory operand, or a jump or call target
    Read,    // loads, compares, tests, arithmetic
    Write,   // stores, CLR
    Modify,  // read, changed and written back: INC, ASL, BSET ...
};

// How the instruction passes control.
enum class Flow : std::uint8_t {
    Next,         // to the next instruction
    Branch,       // conditional: the target or the next instruction
    BranchAlways, // BRA
    BranchNever,  // BRN: two bytes that never branch
    Jump,         // JMP
    Call,         // JSR, BSR: the return address pushed, then to the target
    Return,       // RTS: to the address pulled
    ReturnFromInterrupt,  // RTI: the registers and the address pulled
    Trap,         // SWI: the registers pushed, through its vector
    Wait,         // WAI: the registers pushed, then waits for an interrupt
    Stop,         // STOP: stops the clocks unless the S bit is set
    Test,         // TEST: only in the test modes; otherwise an illegal opcode
};

// Whether control may go on at the byte after the instruction.
constexpr bool fallsThrough(Flow flow) {
    return flow != Flow::BranchAlways && flow != Flow::Jump && flow != Flow::Return &&
           flow != Flow::ReturnFromInterrupt && flow != Flow::Trap;
}

// The branch conditions of the relative and bit branches.
enum class Condition : std::uint8_t {
    None, Always, Never, HI, LS, CC, CS, NE, EQ, VC, VS, PL, MI, GE, LT, GT, LE,
    BitsClear,  // BRCLR: every bit of the mask clear in the operand
    BitsSet,    // BRSET: every bit of the mask set in the operand
};

// What a mnemonic does.
struct MnemonicFacts {
    Mnemonic mnemonic;
    std::string_view name;  // upper case, as the chip's documentation spells it
    std::uint8_t reads;     // registers read (reg:: bits); an index register of the mode is not counted
    std::uint8_t writes;    // registers written; CCR when any condition code bit changes
    Access access;          // what it does with its memory operand
    std::uint8_t width;     // bytes of the memory or immediate operand: 1 or 2 (0: none)
    Flow flow;
    Condition condition;
    std::int8_t stack;      // bytes pushed (positive) or pulled (negative); INS -1, DES +1
    std::uint8_t changes;   // condition code bits it may change (ccr:: bits)
};

// One opcode of one page.
struct OpcodeRow {
    Page page;
    std::uint8_t opcode;
    Mnemonic mnemonic;
    Mode mode;
    std::uint8_t length;  // all bytes: prefix, opcode and operand
    std::uint8_t cycles;  // E-clock cycles; 0 for TEST, which runs until reset
};

namespace detail {

using M = Mnemonic;
using Md = Mode;
using A = Access;
using F = Flow;
using C = Condition;
namespace r = reg;
namespace c = ccr;

// clang-format off
inline constexpr MnemonicFacts mnemonicTable[] = {
    //  mnemonic  name    reads            writes               access     w  flow                   condition     stack  changes
    {M::ABA,   "ABA",   r::A | r::B,       r::A | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::HNZVC},
    {M::ABX,   "ABX",   r::B | r::X,       r::X,                A::None,   0, F::Next,               C::None,       0, 0},
    {M::ABY,   "ABY",   r::B | r::Y,       r::Y,                A::None,   0, F::Next,               C::None,       0, 0},
    {M::ADCA,  "ADCA",  r::A | r::CCR,     r::A | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::HNZVC},
    {M::ADCB,  "ADCB",  r::B | r::CCR,     r::B | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::HNZVC},
    {M::ADDA,  "ADDA",  r::A,              r::A | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::HNZVC},
    {M::ADDB,  "ADDB",  r::B,              r::B | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::HNZVC},
    {M::ADDD,  "ADDD",  r::D,              r::D | r::CCR,       A::Read,   2, F::Next,               C::None,       0, c::NZVC},
    {M::ANDA,  "ANDA",  r::A,              r::A | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::NZV},
    {M::ANDB,  "ANDB",  r::B,              r::B | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::NZV},
    {M::ASL,   "ASL",   0,                 r::CCR,              A::Modify, 1, F::Next,               C::None,       0, c::NZVC},
    {M::ASLA,  "ASLA",  r::A,              r::A | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::ASLB,  "ASLB",  r::B,              r::B | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::ASLD,  "ASLD",  r::D,              r::D | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::ASR,   "ASR",   0,                 r::CCR,              A::Modify, 1, F::Next,               C::None,       0, c::NZVC},
    {M::ASRA,  "ASRA",  r::A,              r::A | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::ASRB,  "ASRB",  r::B,              r::B | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::BCC,   "BCC",   r::CCR,            0,                   A::None,   0, F::Branch,             C::CC,         0, 0},
    {M::BCLR,  "BCLR",  0,                 r::CCR,              A::Modify, 1, F::Next,               C::None,       0, c::NZV},
    {M::BCS,   "BCS",   r::CCR,            0,                   A::None,   0, F::Branch,             C::CS,         0, 0},
    {M::BEQ,   "BEQ",   r::CCR,            0,                   A::None,   0, F::Branch,             C::EQ,         0, 0},
    {M::BGE,   "BGE",   r::CCR,            0,                   A::None,   0, F::Branch,             C::GE,         0, 0},
    {M::BGT,   "BGT",   r::CCR,            0,                   A::None,   0, F::Branch,             C::GT,         0, 0},
    {M::BHI,   "BHI",   r::CCR,            0,                   A::None,   0, F::Branch,             C::HI,         0, 0},
    {M::BITA,  "BITA",  r::A,              r::CCR,              A::Read,   1, F::Next,               C::None,       0, c::NZV},
    {M::BITB,  "BITB",  r::B,              r::CCR,              A::Read,   1, F::Next,               C::None,       0, c::NZV},
    {M::BLE,   "BLE",   r::CCR,            0,                   A::None,   0, F::Branch,             C::LE,         0, 0},
    {M::BLS,   "BLS",   r::CCR,            0,                   A::None,   0, F::Branch,             C::LS,         0, 0},
    {M::BLT,   "BLT",   r::CCR,            0,                   A::None,   0, F::Branch,             C::LT,         0, 0},
    {M::BMI,   "BMI",   r::CCR,            0,                   A::None,   0, F::Branch,             C::MI,         0, 0},
    {M::BNE,   "BNE",   r::CCR,            0,                   A::None,   0, F::Branch,             C::NE,         0, 0},
    {M::BPL,   "BPL",   r::CCR,            0,                   A::None,   0, F::Branch,             C::PL,         0, 0},
    {M::BRA,   "BRA",   0,                 0,                   A::None,   0, F::BranchAlways,       C::Always,     0, 0},
    {M::BRCLR, "BRCLR", 0,                 0,                   A::Read,   1, F::Branch,             C::BitsClear,  0, 0},
    {M::BRN,   "BRN",   0,                 0,                   A::None,   0, F::BranchNever,        C::Never,      0, 0},
    {M::BRSET, "BRSET", 0,                 0,                   A::Read,   1, F::Branch,             C::BitsSet,    0, 0},
    {M::BSET,  "BSET",  0,                 r::CCR,              A::Modify, 1, F::Next,               C::None,       0, c::NZV},
    {M::BSR,   "BSR",   r::SP,             r::SP,               A::None,   0, F::Call,               C::Always,     2, 0},
    {M::BVC,   "BVC",   r::CCR,            0,                   A::None,   0, F::Branch,             C::VC,         0, 0},
    {M::BVS,   "BVS",   r::CCR,            0,                   A::None,   0, F::Branch,             C::VS,         0, 0},
    {M::CBA,   "CBA",   r::A | r::B,       r::CCR,              A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::CLC,   "CLC",   0,                 r::CCR,              A::None,   0, F::Next,               C::None,       0, c::C},
    {M::CLI,   "CLI",   0,                 r::CCR,              A::None,   0, F::Next,               C::None,       0, c::I},
    {M::CLR,   "CLR",   0,                 r::CCR,              A::Write,  1, F::Next,               C::None,       0, c::NZVC},
    {M::CLRA,  "CLRA",  0,                 r::A | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::CLRB,  "CLRB",  0,                 r::B | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::CLV,   "CLV",   0,                 r::CCR,              A::None,   0, F::Next,               C::None,       0, c::V},
    {M::CMPA,  "CMPA",  r::A,              r::CCR,              A::Read,   1, F::Next,               C::None,       0, c::NZVC},
    {M::CMPB,  "CMPB",  r::B,              r::CCR,              A::Read,   1, F::Next,               C::None,       0, c::NZVC},
    {M::COM,   "COM",   0,                 r::CCR,              A::Modify, 1, F::Next,               C::None,       0, c::NZVC},
    {M::COMA,  "COMA",  r::A,              r::A | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::COMB,  "COMB",  r::B,              r::B | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::CPD,   "CPD",   r::D,              r::CCR,              A::Read,   2, F::Next,               C::None,       0, c::NZVC},
    {M::CPX,   "CPX",   r::X,              r::CCR,              A::Read,   2, F::Next,               C::None,       0, c::NZVC},
    {M::CPY,   "CPY",   r::Y,              r::CCR,              A::Read,   2, F::Next,               C::None,       0, c::NZVC},
    {M::DAA,   "DAA",   r::A | r::CCR,     r::A | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::DEC,   "DEC",   0,                 r::CCR,              A::Modify, 1, F::Next,               C::None,       0, c::NZV},
    {M::DECA,  "DECA",  r::A,              r::A | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZV},
    {M::DECB,  "DECB",  r::B,              r::B | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZV},
    {M::DES,   "DES",   r::SP,             r::SP,               A::None,   0, F::Next,               C::None,       1, 0},
    {M::DEX,   "DEX",   r::X,              r::X | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::Z},
    {M::DEY,   "DEY",   r::Y,              r::Y | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::Z},
    {M::EORA,  "EORA",  r::A,              r::A | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::NZV},
    {M::EORB,  "EORB",  r::B,              r::B | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::NZV},
    {M::FDIV,  "FDIV",  r::D | r::X,       r::D | r::X | r::CCR, A::None,  0, F::Next,               C::None,       0, c::Z | c::V | c::C},
    {M::IDIV,  "IDIV",  r::D | r::X,       r::D | r::X | r::CCR, A::None,  0, F::Next,               C::None,       0, c::Z | c::V | c::C},
    {M::INC,   "INC",   0,                 r::CCR,              A::Modify, 1, F::Next,               C::None,       0, c::NZV},
    {M::INCA,  "INCA",  r::A,              r::A | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZV},
    {M::INCB,  "INCB",  r::B,              r::B | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZV},
    {M::INS,   "INS",   r::SP,             r::SP,               A::None,   0, F::Next,               C::None,      -1, 0},
    {M::INX,   "INX",   r::X,              r::X | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::Z},
    {M::INY,   "INY",   r::Y,              r::Y | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::Z},
    {M::JMP,   "JMP",   0,                 0,                   A::None,   0, F::Jump,               C::None,       0, 0},
    {M::JSR,   "JSR",   r::SP,             r::SP,               A::None,   0, F::Call,               C::None,       2, 0},
    {M::LDAA,  "LDAA",  0,                 r::A | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::NZV},
    {M::LDAB,  "LDAB",  0,                 r::B | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::NZV},
    {M::LDD,   "LDD",   0,                 r::D | r::CCR,       A::Read,   2, F::Next,               C::None,       0, c::NZV},
    {M::LDS,   "LDS",   0,                 r::SP | r::CCR,      A::Read,   2, F::Next,               C::None,       0, c::NZV},
    {M::LDX,   "LDX",   0,                 r::X | r::CCR,       A::Read,   2, F::Next,               C::None,       0, c::NZV},
    {M::LDY,   "LDY",   0,                 r::Y | r::CCR,       A::Read,   2, F::Next,               C::None,       0, c::NZV},
    {M::LSR,   "LSR",   0,                 r::CCR,              A::Modify, 1, F::Next,               C::None,       0, c::NZVC},
    {M::LSRA,  "LSRA",  r::A,              r::A | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::LSRB,  "LSRB",  r::B,              r::B | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::LSRD,  "LSRD",  r::D,              r::D | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::MUL,   "MUL",   r::D,              r::D | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::C},
    {M::NEG,   "NEG",   0,                 r::CCR,              A::Modify, 1, F::Next,               C::None,       0, c::NZVC},
    {M::NEGA,  "NEGA",  r::A,              r::A | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::NEGB,  "NEGB",  r::B,              r::B | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::NOP,   "NOP",   0,                 0,                   A::None,   0, F::Next,               C::None,       0, 0},
    {M::ORAA,  "ORAA",  r::A,              r::A | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::NZV},
    {M::ORAB,  "ORAB",  r::B,              r::B | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::NZV},
    {M::PSHA,  "PSHA",  r::A | r::SP,      r::SP,               A::None,   0, F::Next,               C::None,       1, 0},
    {M::PSHB,  "PSHB",  r::B | r::SP,      r::SP,               A::None,   0, F::Next,               C::None,       1, 0},
    {M::PSHX,  "PSHX",  r::X | r::SP,      r::SP,               A::None,   0, F::Next,               C::None,       2, 0},
    {M::PSHY,  "PSHY",  r::Y | r::SP,      r::SP,               A::None,   0, F::Next,               C::None,       2, 0},
    {M::PULA,  "PULA",  r::SP,             r::A | r::SP,        A::None,   0, F::Next,               C::None,      -1, 0},
    {M::PULB,  "PULB",  r::SP,             r::B | r::SP,        A::None,   0, F::Next,               C::None,      -1, 0},
    {M::PULX,  "PULX",  r::SP,             r::X | r::SP,        A::None,   0, F::Next,               C::None,      -2, 0},
    {M::PULY,  "PULY",  r::SP,             r::Y | r::SP,        A::None,   0, F::Next,               C::None,      -2, 0},
    {M::ROL,   "ROL",   r::CCR,            r::CCR,              A::Modify, 1, F::Next,               C::None,       0, c::NZVC},
    {M::ROLA,  "ROLA",  r::A | r::CCR,     r::A | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::ROLB,  "ROLB",  r::B | r::CCR,     r::B | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::ROR,   "ROR",   r::CCR,            r::CCR,              A::Modify, 1, F::Next,               C::None,       0, c::NZVC},
    {M::RORA,  "RORA",  r::A | r::CCR,     r::A | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::RORB,  "RORB",  r::B | r::CCR,     r::B | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::RTI,   "RTI",   r::SP,             r::All,              A::None,   0, F::ReturnFromInterrupt, C::None,     -9, c::All},
    {M::RTS,   "RTS",   r::SP,             r::SP,               A::None,   0, F::Return,             C::None,      -2, 0},
    {M::SBA,   "SBA",   r::A | r::B,       r::A | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::SBCA,  "SBCA",  r::A | r::CCR,     r::A | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::NZVC},
    {M::SBCB,  "SBCB",  r::B | r::CCR,     r::B | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::NZVC},
    {M::SEC,   "SEC",   0,                 r::CCR,              A::None,   0, F::Next,               C::None,       0, c::C},
    {M::SEI,   "SEI",   0,                 r::CCR,              A::None,   0, F::Next,               C::None,       0, c::I},
    {M::SEV,   "SEV",   0,                 r::CCR,              A::None,   0, F::Next,               C::None,       0, c::V},
    {M::STAA,  "STAA",  r::A,              r::CCR,              A::Write,  1, F::Next,               C::None,       0, c::NZV},
    {M::STAB,  "STAB",  r::B,              r::CCR,              A::Write,  1, F::Next,               C::None,       0, c::NZV},
    {M::STD,   "STD",   r::D,              r::CCR,              A::Write,  2, F::Next,               C::None,       0, c::NZV},
    {M::STOP,  "STOP",  r::CCR,            0,                   A::None,   0, F::Stop,               C::None,       0, 0},
    {M::STS,   "STS",   r::SP,             r::CCR,              A::Write,  2, F::Next,               C::None,       0, c::NZV},
    {M::STX,   "STX",   r::X,              r::CCR,              A::Write,  2, F::Next,               C::None,       0, c::NZV},
    {M::STY,   "STY",   r::Y,              r::CCR,              A::Write,  2, F::Next,               C::None,       0, c::NZV},
    {M::SUBA,  "SUBA",  r::A,              r::A | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::NZVC},
    {M::SUBB,  "SUBB",  r::B,              r::B | r::CCR,       A::Read,   1, F::Next,               C::None,       0, c::NZVC},
    {M::SUBD,  "SUBD",  r::D,              r::D | r::CCR,       A::Read,   2, F::Next,               C::None,       0, c::NZVC},
    {M::SWI,   "SWI",   r::All,            r::SP | r::CCR,      A::None,   0, F::Trap,               C::None,       9, c::I},
    {M::TAB,   "TAB",   r::A,              r::B | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZV},
    {M::TAP,   "TAP",   r::A,              r::CCR,              A::None,   0, F::Next,               C::None,       0, c::All},
    {M::TBA,   "TBA",   r::B,              r::A | r::CCR,       A::None,   0, F::Next,               C::None,       0, c::NZV},
    {M::TEST,  "TEST",  0,                 0,                   A::None,   0, F::Test,               C::None,       0, 0},
    {M::TPA,   "TPA",   r::CCR,            r::A,                A::None,   0, F::Next,               C::None,       0, 0},
    {M::TST,   "TST",   0,                 r::CCR,              A::Read,   1, F::Next,               C::None,       0, c::NZVC},
    {M::TSTA,  "TSTA",  r::A,              r::CCR,              A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::TSTB,  "TSTB",  r::B,              r::CCR,              A::None,   0, F::Next,               C::None,       0, c::NZVC},
    {M::TSX,   "TSX",   r::SP,             r::X,                A::None,   0, F::Next,               C::None,       0, 0},
    {M::TSY,   "TSY",   r::SP,             r::Y,                A::None,   0, F::Next,               C::None,       0, 0},
    {M::TXS,   "TXS",   r::X,              r::SP,               A::None,   0, F::Next,               C::None,       0, 0},
    {M::TYS,   "TYS",   r::Y,              r::SP,               A::None,   0, F::Next,               C::None,       0, 0},
    {M::WAI,   "WAI",   r::All,            r::SP,               A::None,   0, F::Wait,               C::None,       9, 0},
    {M::XGDX,  "XGDX",  r::D | r::X,       r::D | r::X,         A::None,   0, F::Next,               C::None,       0, 0},
    {M::XGDY,  "XGDY",  r::D | r::Y,       r::D | r::Y,         A::None,   0, F::Next,               C::None,       0, 0},
};
static_assert(sizeof mnemonicTable / sizeof mnemonicTable[0] == mnemonicCount, "one row per mnemonic");

constexpr Page P1 = Page::Plain, P2 = Page::Page2, P3 = Page::Page3, P4 = Page::Page4;

// Every opcode the chip defines, page by page in opcode order, laid out as
// the opcode map of the reference manual is.
inline constexpr OpcodeRow opcodeTable[] = {
    // page 1, $0x: inherent
    {P1, 0x00, M::TEST,  Md::Inherent,           1,  0},
    {P1, 0x01, M::NOP,   Md::Inherent,           1,  2},
    {P1, 0x02, M::IDIV,  Md::Inherent,           1, 41},
    {P1, 0x03, M::FDIV,  Md::Inherent,           1, 41},
    {P1, 0x04, M::LSRD,  Md::Inherent,           1,  3},
    {P1, 0x05, M::ASLD,  Md::Inherent,           1,  3},
    {P1, 0x06, M::TAP,   Md::Inherent,           1,  2},
    {P1, 0x07, M::TPA,   Md::Inherent,           1,  2},
    {P1, 0x08, M::INX,   Md::Inherent,           1,  3},
    {P1, 0x09, M::DEX,   Md::Inherent,           1,  3},
    {P1, 0x0A, M::CLV,   Md::Inherent,           1,  2},
    {P1, 0x0B, M::SEV,   Md::Inherent,           1,  2},
    {P1, 0x0C, M::CLC,   Md::Inherent,           1,  2},
    {P1, 0x0D, M::SEC,   Md::Inherent,           1,  2},
    {P1, 0x0E, M::CLI,   Md::Inherent,           1,  2},
    {P1, 0x0F, M::SEI,   Md::Inherent,           1,  2},
    // $1x: inherent, and the bit operations on direct and X-indexed bytes; $18 and $1A are prefixes
    {P1, 0x10, M::SBA,   Md::Inherent,           1,  2},
    {P1, 0x11, M::CBA,   Md::Inherent,           1,  2},
    {P1, 0x12, M::BRSET, Md::DirectMaskBranch,   4,  6},
    {P1, 0x13, M::BRCLR, Md::DirectMaskBranch,   4,  6},
    {P1, 0x14, M::BSET,  Md::DirectMask,         3,  6},
    {P1, 0x15, M::BCLR,  Md::DirectMask,         3,  6},
    {P1, 0x16, M::TAB,   Md::Inherent,           1,  2},
    {P1, 0x17, M::TBA,   Md::Inherent,           1,  2},
    {P1, 0x19, M::DAA,   Md::Inherent,           1,  2},
    {P1, 0x1B, M::ABA,   Md::Inherent,           1,  2},
    {P1, 0x1C, M::BSET,  Md::IndexedXMask,       3,  7},
    {P1, 0x1D, M::BCLR,  Md::IndexedXMask,       3,  7},
    {P1, 0x1E, M::BRSET, Md::IndexedXMaskBranch, 4,  7},
    {P1, 0x1F, M::BRCLR, Md::IndexedXMaskBranch, 4,  7},
    // $2x: relative branches, taken or not in three cycles
    {P1, 0x20, M::BRA,   Md::Relative,           2,  3},
    {P1, 0x21, M::BRN,   Md::Relative,           2,  3},
    {P1, 0x22, M::BHI,   Md::Relative,           2,  3},
    {P1, 0x23, M::BLS,   Md::Relative,           2,  3},
    {P1, 0x24, M::BCC,   Md::Relative,           2,  3},
    {P1, 0x25, M::BCS,   Md::Relative,           2,  3},
    {P1, 0x26, M::BNE,   Md::Relative,           2,  3},
    {P1, 0x27, M::BEQ,   Md::Relative,           2,  3},
    {P1, 0x28, M::BVC,   Md::Relative,           2,  3},
    {P1, 0x29, M::BVS,   Md::Relative,           2,  3},
    {P1, 0x2A, M::BPL,   Md::Relative,           2,  3},
    {P1, 0x2B, M::BMI,   Md::Relative,           2,  3},
    {P1, 0x2C, M::BGE,   Md::Relative,           2,  3},
    {P1, 0x2D, M::BLT,   Md::Relative,           2,  3},
    {P1, 0x2E, M::BGT,   Md::Relative,           2,  3},
    {P1, 0x2F, M::BLE,   Md::Relative,           2,  3},
    // $3x: stack and index registers, inherent
    {P1, 0x30, M::TSX,   Md::Inherent,           1,  3},
    {P1, 0x31, M::INS,   Md::Inherent,           1,  3},
    {P1, 0x32, M::PULA,  Md::Inherent,           1,  4},
    {P1, 0x33, M::PULB,  Md::Inherent,           1,  4},
    {P1, 0x34, M::DES,   Md::Inherent,           1,  3},
    {P1, 0x35, M::TXS,   Md::Inherent,           1,  3},
    {P1, 0x36, M::PSHA,  Md::Inherent,           1,  3},
    {P1, 0x37, M::PSHB,  Md::Inherent,           1,  3},
    {P1, 0x38, M::PULX,  Md::Inherent,           1,  5},
    {P1, 0x39, M::RTS,   Md::Inherent,           1,  5},
    {P1, 0x3A, M::ABX,   Md::Inherent,           1,  3},
    {P1, 0x3B, M::RTI,   Md::Inherent,           1, 12},
    {P1, 0x3C, M::PSHX,  Md::Inherent,           1,  4},
    {P1, 0x3D, M::MUL,   Md::Inherent,           1, 10},
    {P1, 0x3E, M::WAI,   Md::Inherent,           1, 14},
    {P1, 0x3F, M::SWI,   Md::Inherent,           1, 14},
    // $4x: accumulator A, inherent
    {P1, 0x40, M::NEGA,  Md::Inherent,           1,  2},
    {P1, 0x43, M::COMA,  Md::Inherent,           1,  2},
    {P1, 0x44, M::LSRA,  Md::Inherent,           1,  2},
    {P1, 0x46, M::RORA,  Md::Inherent,           1,  2},
    {P1, 0x47, M::ASRA,  Md::Inherent,           1,  2},
    {P1, 0x48, M::ASLA,  Md::Inherent,           1,  2},
    {P1, 0x49, M::ROLA,  Md::Inherent,           1,  2},
    {P1, 0x4A, M::DECA,  Md::Inherent,           1,  2},
    {P1, 0x4C, M::INCA,  Md::Inherent,           1,  2},
    {P1, 0x4D, M::TSTA,  Md::Inherent,           1,  2},
    {P1, 0x4F, M::CLRA,  Md::Inherent,           1,  2},
    // $5x: accumulator B, inherent
    {P1, 0x50, M::NEGB,  Md::Inherent,           1,  2},
    {P1, 0x53, M::COMB,  Md::Inherent,           1,  2},
    {P1, 0x54, M::LSRB,  Md::Inherent,           1,  2},
    {P1, 0x56, M::RORB,  Md::Inherent,           1,  2},
    {P1, 0x57, M::ASRB,  Md::Inherent,           1,  2},
    {P1, 0x58, M::ASLB,  Md::Inherent,           1,  2},
    {P1, 0x59, M::ROLB,  Md::Inherent,           1,  2},
    {P1, 0x5A, M::DECB,  Md::Inherent,           1,  2},
    {P1, 0x5C, M::INCB,  Md::Inherent,           1,  2},
    {P1, 0x5D, M::TSTB,  Md::Inherent,           1,  2},
    {P1, 0x5F, M::CLRB,  Md::Inherent,           1,  2},
    // $6x: memory, X-indexed
    {P1, 0x60, M::NEG,   Md::IndexedX,           2,  6},
    {P1, 0x63, M::COM,   Md::IndexedX,           2,  6},
    {P1, 0x64, M::LSR,   Md::IndexedX,           2,  6},
    {P1, 0x66, M::ROR,   Md::IndexedX,           2,  6},
    {P1, 0x67, M::ASR,   Md::IndexedX,           2,  6},
    {P1, 0x68, M::ASL,   Md::IndexedX,           2,  6},
    {P1, 0x69, M::ROL,   Md::IndexedX,           2,  6},
    {P1, 0x6A, M::DEC,   Md::IndexedX,           2,  6},
    {P1, 0x6C, M::INC,   Md::IndexedX,           2,  6},
    {P1, 0x6D, M::TST,   Md::IndexedX,           2,  6},
    {P1, 0x6E, M::JMP,   Md::IndexedX,           2,  3},
    {P1, 0x6F, M::CLR,   Md::IndexedX,           2,  6},
    // $7x: memory, extended
    {P1, 0x70, M::NEG,   Md::Extended,           3,  6},
    {P1, 0x73, M::COM,   Md::Extended,           3,  6},
    {P1, 0x74, M::LSR,   Md::Extended,           3,  6},
    {P1, 0x76, M::ROR,   Md::Extended,           3,  6},
    {P1, 0x77, M::ASR,   Md::Extended,           3,  6},
    {P1, 0x78, M::ASL,   Md::Extended,           3,  6},
    {P1, 0x79, M::ROL,   Md::Extended,           3,  6},
    {P1, 0x7A, M::DEC,   Md::Extended,           3,  6},
    {P1, 0x7C, M::INC,   Md::Extended,           3,  6},
    {P1, 0x7D, M::TST,   Md::Extended,           3,  6},
    {P1, 0x7E, M::JMP,   Md::Extended,           3,  3},
    {P1, 0x7F, M::CLR,   Md::Extended,           3,  6},
    // $8x: immediate, accumulator A, D and X
    {P1, 0x80, M::SUBA,  Md::Immediate8,         2,  2},
    {P1, 0x81, M::CMPA,  Md::Immediate8,         2,  2},
    {P1, 0x82, M::SBCA,  Md::Immediate8,         2,  2},
    {P1, 0x83, M::SUBD,  Md::Immediate16,        3,  4},
    {P1, 0x84, M::ANDA,  Md::Immediate8,         2,  2},
    {P1, 0x85, M::BITA,  Md::Immediate8,         2,  2},
    {P1, 0x86, M::LDAA,  Md::Immediate8,         2,  2},
    {P1, 0x88, M::EORA,  Md::Immediate8,         2,  2},
    {P1, 0x89, M::ADCA,  Md::Immediate8,         2,  2},
    {P1, 0x8A, M::ORAA,  Md::Immediate8,         2,  2},
    {P1, 0x8B, M::ADDA,  Md::Immediate8,         2,  2},
    {P1, 0x8C, M::CPX,   Md::Immediate16,        3,  4},
    {P1, 0x8D, M::BSR,   Md::Relative,           2,  6},
    {P1, 0x8E, M::LDS,   Md::Immediate16,        3,  3},
    {P1, 0x8F, M::XGDX,  Md::Inherent,           1,  3},
    // $9x: direct, accumulator A, D and X
    {P1, 0x90, M::SUBA,  Md::Direct,             2,  3},
    {P1, 0x91, M::CMPA,  Md::Direct,             2,  3},
    {P1, 0x92, M::SBCA,  Md::Direct,             2,  3},
    {P1, 0x93, M::SUBD,  Md::Direct,             2,  5},
    {P1, 0x94, M::ANDA,  Md::Direct,             2,  3},
    {P1, 0x95, M::BITA,  Md::Direct,             2,  3},
    {P1, 0x96, M::LDAA,  Md::Direct,             2,  3},
    {P1, 0x97, M::STAA,  Md::Direct,             2,  3},
    {P1, 0x98, M::EORA,  Md::Direct,             2,  3},
    {P1, 0x99, M::ADCA,  Md::Direct,             2,  3},
    {P1, 0x9A, M::ORAA,  Md::Direct,             2,  3},
    {P1, 0x9B, M::ADDA,  Md::Direct,             2,  3},
    {P1, 0x9C, M::CPX,   Md::Direct,             2,  5},
    {P1, 0x9D, M::JSR,   Md::Direct,             2,  5},
    {P1, 0x9E, M::LDS,   Md::Direct,             2,  4},
    {P1, 0x9F, M::STS,   Md::Direct,             2,  4},
    // $Ax: X-indexed, accumulator A, D and X
    {P1, 0xA0, M::SUBA,  Md::IndexedX,           2,  4},
    {P1, 0xA1, M::CMPA,  Md::IndexedX,           2,  4},
    {P1, 0xA2, M::SBCA,  Md::IndexedX,           2,  4},
    {P1, 0xA3, M::SUBD,  Md::IndexedX,           2,  6},
    {P1, 0xA4, M::ANDA,  Md::IndexedX,           2,  4},
    {P1, 0xA5, M::BITA,  Md::IndexedX,           2,  4},
    {P1, 0xA6, M::LDAA,  Md::IndexedX,           2,  4},
    {P1, 0xA7, M::STAA,  Md::IndexedX,           2,  4},
    {P1, 0xA8, M::EORA,  Md::IndexedX,           2,  4},
    {P1, 0xA9, M::ADCA,  Md::IndexedX,           2,  4},
    {P1, 0xAA, M::ORAA,  Md::IndexedX,           2,  4},
    {P1, 0xAB, M::ADDA,  Md::IndexedX,           2,  4},
    {P1, 0xAC, M::CPX,   Md::IndexedX,           2,  6},
    {P1, 0xAD, M::JSR,   Md::IndexedX,           2,  6},
    {P1, 0xAE, M::LDS,   Md::IndexedX,           2,  5},
    {P1, 0xAF, M::STS,   Md::IndexedX,           2,  5},
    // $Bx: extended, accumulator A, D and X
    {P1, 0xB0, M::SUBA,  Md::Extended,           3,  4},
    {P1, 0xB1, M::CMPA,  Md::Extended,           3,  4},
    {P1, 0xB2, M::SBCA,  Md::Extended,           3,  4},
    {P1, 0xB3, M::SUBD,  Md::Extended,           3,  6},
    {P1, 0xB4, M::ANDA,  Md::Extended,           3,  4},
    {P1, 0xB5, M::BITA,  Md::Extended,           3,  4},
    {P1, 0xB6, M::LDAA,  Md::Extended,           3,  4},
    {P1, 0xB7, M::STAA,  Md::Extended,           3,  4},
    {P1, 0xB8, M::EORA,  Md::Extended,           3,  4},
    {P1, 0xB9, M::ADCA,  Md::Extended,           3,  4},
    {P1, 0xBA, M::ORAA,  Md::Extended,           3,  4},
    {P1, 0xBB, M::ADDA,  Md::Extended,           3,  4},
    {P1, 0xBC, M::CPX,   Md::Extended,           3,  6},
    {P1, 0xBD, M::JSR,   Md::Extended,           3,  6},
    {P1, 0xBE, M::LDS,   Md::Extended,           3,  5},
    {P1, 0xBF, M::STS,   Md::Extended,           3,  5},
    // $Cx: immediate, accumulator B, D and X; $CD is a prefix
    {P1, 0xC0, M::SUBB,  Md::Immediate8,         2,  2},
    {P1, 0xC1, M::CMPB,  Md::Immediate8,         2,  2},
    {P1, 0xC2, M::SBCB,  Md::Immediate8,         2,  2},
    {P1, 0xC3, M::ADDD,  Md::Immediate16,        3,  4},
    {P1, 0xC4, M::ANDB,  Md::Immediate8,         2,  2},
    {P1, 0xC5, M::BITB,  Md::Immediate8,         2,  2},
    {P1, 0xC6, M::LDAB,  Md::Immediate8,         2,  2},
    {P1, 0xC8, M::EORB,  Md::Immediate8,         2,  2},
    {P1, 0xC9, M::ADCB,  Md::Immediate8,         2,  2},
    {P1, 0xCA, M::ORAB,  Md::Immediate8,         2,  2},
    {P1, 0xCB, M::ADDB,  Md::Immediate8,         2,  2},
    {P1, 0xCC, M::LDD,   Md::Immediate16,        3,  3},
    {P1, 0xCE, M::LDX,   Md::Immediate16,        3,  3},
    {P1, 0xCF, M::STOP,  Md::Inherent,           1,  2},
    // $Dx: direct, accumulator B, D and X
    {P1, 0xD0, M::SUBB,  Md::Direct,             2,  3},
    {P1, 0xD1, M::CMPB,  Md::Direct,             2,  3},
    {P1, 0xD2, M::SBCB,  Md::Direct,             2,  3},
    {P1, 0xD3, M::ADDD,  Md::Direct,             2,  5},
    {P1, 0xD4, M::ANDB,  Md::Direct,             2,  3},
    {P1, 0xD5, M::BITB,  Md::Direct,             2,  3},
    {P1, 0xD6, M::LDAB,  Md::Direct,             2,  3},
    {P1, 0xD7, M::STAB,  Md::Direct,             2,  3},
    {P1, 0xD8, M::EORB,  Md::Direct,             2,  3},
    {P1, 0xD9, M::ADCB,  Md::Direct,             2,  3},
    {P1, 0xDA, M::ORAB,  Md::Direct,             2,  3},
    {P1, 0xDB, M::ADDB,  Md::Direct,             2,  3},
    {P1, 0xDC, M::LDD,   Md::Direct,             2,  4},
    {P1, 0xDD, M::STD,   Md::Direct,             2,  4},
    {P1, 0xDE, M::LDX,   Md::Direct,             2,  4},
    {P1, 0xDF, M::STX,   Md::Direct,             2,  4},
    // $Ex: X-indexed, accumulator B, D and X
    {P1, 0xE0, M::SUBB,  Md::IndexedX,           2,  4},
    {P1, 0xE1, M::CMPB,  Md::IndexedX,           2,  4},
    {P1, 0xE2, M::SBCB,  Md::IndexedX,           2,  4},
    {P1, 0xE3, M::ADDD,  Md::IndexedX,           2,  6},
    {P1, 0xE4, M::ANDB,  Md::IndexedX,           2,  4},
    {P1, 0xE5, M::BITB,  Md::IndexedX,           2,  4},
    {P1, 0xE6, M::LDAB,  Md::IndexedX,           2,  4},
    {P1, 0xE7, M::STAB,  Md::IndexedX,           2,  4},
    {P1, 0xE8, M::EORB,  Md::IndexedX,           2,  4},
    {P1, 0xE9, M::ADCB,  Md::IndexedX,           2,  4},
    {P1, 0xEA, M::ORAB,  Md::IndexedX,           2,  4},
    {P1, 0xEB, M::ADDB,  Md::IndexedX,           2,  4},
    {P1, 0xEC, M::LDD,   Md::IndexedX,           2,  5},
    {P1, 0xED, M::STD,   Md::IndexedX,           2,  5},
    {P1, 0xEE, M::LDX,   Md::IndexedX,           2,  5},
    {P1, 0xEF, M::STX,   Md::IndexedX,           2,  5},
    // $Fx: extended, accumulator B, D and X
    {P1, 0xF0, M::SUBB,  Md::Extended,           3,  4},
    {P1, 0xF1, M::CMPB,  Md::Extended,           3,  4},
    {P1, 0xF2, M::SBCB,  Md::Extended,           3,  4},
    {P1, 0xF3, M::ADDD,  Md::Extended,           3,  6},
    {P1, 0xF4, M::ANDB,  Md::Extended,           3,  4},
    {P1, 0xF5, M::BITB,  Md::Extended,           3,  4},
    {P1, 0xF6, M::LDAB,  Md::Extended,           3,  4},
    {P1, 0xF7, M::STAB,  Md::Extended,           3,  4},
    {P1, 0xF8, M::EORB,  Md::Extended,           3,  4},
    {P1, 0xF9, M::ADCB,  Md::Extended,           3,  4},
    {P1, 0xFA, M::ORAB,  Md::Extended,           3,  4},
    {P1, 0xFB, M::ADDB,  Md::Extended,           3,  4},
    {P1, 0xFC, M::LDD,   Md::Extended,           3,  5},
    {P1, 0xFD, M::STD,   Md::Extended,           3,  5},
    {P1, 0xFE, M::LDX,   Md::Extended,           3,  5},
    {P1, 0xFF, M::STX,   Md::Extended,           3,  5},

    // page 2, prefix $18: Y in place of X, one byte and mostly one cycle more
    {P2, 0x08, M::INY,   Md::Inherent,           2,  4},
    {P2, 0x09, M::DEY,   Md::Inherent,           2,  4},
    {P2, 0x1C, M::BSET,  Md::IndexedYMask,       4,  8},
    {P2, 0x1D, M::BCLR,  Md::IndexedYMask,       4,  8},
    {P2, 0x1E, M::BRSET, Md::IndexedYMaskBranch, 5,  8},
    {P2, 0x1F, M::BRCLR, Md::IndexedYMaskBranch, 5,  8},
    {P2, 0x30, M::TSY,   Md::Inherent,           2,  4},
    {P2, 0x35, M::TYS,   Md::Inherent,           2,  4},
    {P2, 0x38, M::PULY,  Md::Inherent,           2,  6},
    {P2, 0x3A, M::ABY,   Md::Inherent,           2,  4},
    {P2, 0x3C, M::PSHY,  Md::Inherent,           2,  5},
    {P2, 0x60, M::NEG,   Md::IndexedY,           3,  7},
    {P2, 0x63, M::COM,   Md::IndexedY,           3,  7},
    {P2, 0x64, M::LSR,   Md::IndexedY,           3,  7},
    {P2, 0x66, M::ROR,   Md::IndexedY,           3,  7},
    {P2, 0x67, M::ASR,   Md::IndexedY,           3,  7},
    {P2, 0x68, M::ASL,   Md::IndexedY,           3,  7},
    {P2, 0x69, M::ROL,   Md::IndexedY,           3,  7},
    {P2, 0x6A, M::DEC,   Md::IndexedY,           3,  7},
    {P2, 0x6C, M::INC,   Md::IndexedY,           3,  7},
    {P2, 0x6D, M::TST,   Md::IndexedY,           3,  7},
    {P2, 0x6E, M::JMP,   Md::IndexedY,           3,  4},
    {P2, 0x6F, M::CLR,   Md::IndexedY,           3,  7},
    {P2, 0x8C, M::CPY,   Md::Immediate16,        4,  5},
    {P2, 0x8F, M::XGDY,  Md::Inherent,           2,  4},
    {P2, 0x9C, M::CPY,   Md::Direct,             3,  6},
    {P2, 0xA0, M::SUBA,  Md::IndexedY,           3,  5},
    {P2, 0xA1, M::CMPA,  Md::IndexedY,           3,  5},
    {P2, 0xA2, M::SBCA,  Md::IndexedY,           3,  5},
    {P2, 0xA3, M::SUBD,  Md::IndexedY,           3,  7},
    {P2, 0xA4, M::ANDA,  Md::IndexedY,           3,  5},
    {P2, 0xA5, M::BITA,  Md::IndexedY,           3,  5},
    {P2, 0xA6, M::LDAA,  Md::IndexedY,           3,  5},
    {P2, 0xA7, M::STAA,  Md::IndexedY,           3,  5},
    {P2, 0xA8, M::EORA,  Md::IndexedY,           3,  5},
    {P2, 0xA9, M::ADCA,  Md::IndexedY,           3,  5},
    {P2, 0xAA, M::ORAA,  Md::IndexedY,           3,  5},
    {P2, 0xAB, M::ADDA,  Md::IndexedY,           3,  5},
    {P2, 0xAC, M::CPY,   Md::IndexedY,           3,  7},
    {P2, 0xAD, M::JSR,   Md::IndexedY,           3,  7},
    {P2, 0xAE, M::LDS,   Md::IndexedY,           3,  6},
    {P2, 0xAF, M::STS,   Md::IndexedY,           3,  6},
    {P2, 0xBC, M::CPY,   Md::Extended,           4,  7},
    {P2, 0xCE, M::LDY,   Md::Immediate16,        4,  4},
    {P2, 0xDE, M::LDY,   Md::Direct,             3,  5},
    {P2, 0xDF, M::STY,   Md::Direct,             3,  5},
    {P2, 0xE0, M::SUBB,  Md::IndexedY,           3,  5},
    {P2, 0xE1, M::CMPB,  Md::IndexedY,           3,  5},
    {P2, 0xE2, M::SBCB,  Md::IndexedY,           3,  5},
    {P2, 0xE3, M::ADDD,  Md::IndexedY,           3,  7},
    {P2, 0xE4, M::ANDB,  Md::IndexedY,           3,  5},
    {P2, 0xE5, M::BITB,  Md::IndexedY,           3,  5},
    {P2, 0xE6, M::LDAB,  Md::IndexedY,           3,  5},
    {P2, 0xE7, M::STAB,  Md::IndexedY,           3,  5},
    {P2, 0xE8, M::EORB,  Md::IndexedY,           3,  5},
    {P2, 0xE9, M::ADCB,  Md::IndexedY,           3,  5},
    {P2, 0xEA, M::ORAB,  Md::IndexedY,           3,  5},
    {P2, 0xEB, M::ADDB,  Md::IndexedY,           3,  5},
    {P2, 0xEC, M::LDD,   Md::IndexedY,           3,  6},
    {P2, 0xED, M::STD,   Md::IndexedY,           3,  6},
    {P2, 0xEE, M::LDY,   Md::IndexedY,           3,  6},
    {P2, 0xEF, M::STY,   Md::IndexedY,           3,  6},
    {P2, 0xFE, M::LDY,   Md::Extended,           4,  6},
    {P2, 0xFF, M::STY,   Md::Extended,           4,  6},

    // page 3, prefix $1A: CPD, and the Y register's forms indexed by X
    {P3, 0x83, M::CPD,   Md::Immediate16,        4,  5},
    {P3, 0x93, M::CPD,   Md::Direct,             3,  6},
    {P3, 0xA3, M::CPD,   Md::IndexedX,           3,  7},
    {P3, 0xAC, M::CPY,   Md::IndexedX,           3,  7},
    {P3, 0xB3, M::CPD,   Md::Extended,           4,  7},
    {P3, 0xEE, M::LDY,   Md::IndexedX,           3,  6},
    {P3, 0xEF, M::STY,   Md::IndexedX,           3,  6},

    // page 4, prefix $CD: CPD, and the X register's forms indexed by Y
    {P4, 0xA3, M::CPD,   Md::IndexedY,           3,  7},
    {P4, 0xAC, M::CPX,   Md::IndexedY,           3,  7},
    {P4, 0xEE, M::LDX,   Md::IndexedY,           3,  6},
    {P4, 0xEF, M::STX,   Md::IndexedY,           3,  6},
};
// clang-format on
constexpr int opcodeCount = sizeof opcodeTable / sizeof opcodeTable[0];
static_assert(opcodeCount == 233 + 64 + 7 + 4, "233 plain opcodes, 64 on page 2, 7 on page 3, 4 on page 4");

// The row of every page and opcode, or -1: 1,024 entries built by the
// compiler from the rows above.
struct OpcodeIndex {
    std::int16_t row[pageCount][256];
};

constexpr OpcodeIndex buildOpcodeIndex() {
    OpcodeIndex index{};
    for (auto &page : index.row)
        for (auto &entry : page) entry = -1;
    for (int i = 0; i < opcodeCount; i++)
        index.row[static_cast<int>(opcodeTable[i].page)][opcodeTable[i].opcode] = static_cast<std::int16_t>(i);
    return index;
}

inline constexpr OpcodeIndex opcodeIndex = buildOpcodeIndex();

constexpr bool rowsInOrder() {
    for (int i = 1; i < opcodeCount; i++) {
        const OpcodeRow &a = opcodeTable[i - 1], &b = opcodeTable[i];
        if (a.page > b.page || (a.page == b.page && a.opcode >= b.opcode)) return false;
    }
    for (int i = 0; i < opcodeCount; i++) {
        const OpcodeRow &row = opcodeTable[i];
        const int prefix = row.page == Page::Plain ? 0 : 1;
        if (row.length != prefix + 1 + operandBytes(row.mode)) return false;
    }
    for (int i = 0; i < mnemonicCount; i++)
        if (static_cast<int>(mnemonicTable[i].mnemonic) != i) return false;
    return true;
}
static_assert(rowsInOrder(), "rows in page and opcode order, lengths as their modes say, mnemonics in enum order");

}  // namespace detail

// The rows, for readers that walk them all.
constexpr const OpcodeRow *begin() { return detail::opcodeTable; }
constexpr const OpcodeRow *end() { return detail::opcodeTable + detail::opcodeCount; }
constexpr int opcodeCount() { return detail::opcodeCount; }

// The row of an opcode read on a page, or null where the chip defines none
// (the prefix bytes themselves are no opcode of page 1).
constexpr const OpcodeRow *find(Page page, std::uint8_t opcode) {
    const int row = detail::opcodeIndex.row[static_cast<int>(page)][opcode];
    return row < 0 ? nullptr : &detail::opcodeTable[row];
}

// The row of a mnemonic in a mode, or null where the chip has no such form.
constexpr const OpcodeRow *find(Mnemonic mnemonic, Mode mode) {
    for (const OpcodeRow &row : detail::opcodeTable)
        if (row.mnemonic == mnemonic && row.mode == mode) return &row;
    return nullptr;
}

constexpr const MnemonicFacts &facts(Mnemonic mnemonic) {
    return detail::mnemonicTable[static_cast<int>(mnemonic)];
}
constexpr const MnemonicFacts &facts(const OpcodeRow &row) { return facts(row.mnemonic); }

constexpr std::string_view name(Mnemonic mnemonic) { return facts(mnemonic).name; }

// The mnemonic of an upper-case name of the chip's, if it is one.
constexpr bool mnemonicNamed(std::string_view upperCaseName, Mnemonic &out) {
    for (const MnemonicFacts &f : detail::mnemonicTable)
        if (f.name == upperCaseName) {
            out = f.mnemonic;
            return true;
        }
    return false;
}

// The prefix and opcode bytes of a row: one or two.
struct OpcodeBytes {
    std::uint8_t count;
    std::array<std::uint8_t, 2> bytes;
};
constexpr OpcodeBytes opcodeBytes(const OpcodeRow &row) {
    if (row.page == Page::Plain) return {1, {row.opcode, 0}};
    return {2, {prefixByte(row.page), row.opcode}};
}

// Questions the tracer and the analysis ask of a row.
constexpr bool isCall(const OpcodeRow &row) { return facts(row).flow == Flow::Call; }
constexpr bool isReturn(const OpcodeRow &row) {
    return facts(row).flow == Flow::Return || facts(row).flow == Flow::ReturnFromInterrupt;
}
constexpr bool isJump(const OpcodeRow &row) { return facts(row).flow == Flow::Jump; }
constexpr bool isStore(const OpcodeRow &row) { return facts(row).access == Access::Write; }
constexpr bool writesMemory(const OpcodeRow &row) {
    return facts(row).access == Access::Write || facts(row).access == Access::Modify || facts(row).stack > 0;
}
constexpr bool isLoad(const OpcodeRow &row) {
    const MnemonicFacts &f = facts(row);
    return f.access == Access::Read && f.flow == Flow::Next && (f.writes & ~reg::CCR) != 0 && f.reads == 0;
}
// A jump or call whose target comes from an index register at run time.
constexpr bool jumpsThroughRegister(const OpcodeRow &row) {
    return (isJump(row) || isCall(row)) && indexed(row.mode);
}
constexpr bool fallsThrough(const OpcodeRow &row) { return fallsThrough(facts(row).flow); }

}  // namespace hc11

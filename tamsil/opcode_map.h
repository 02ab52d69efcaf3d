// The MC68HC11 opcode map as data.  Takes nothing; gives, for every opcode
// read without a prefix byte, its name, accumulator letter, operand forms,
// what the operands refer to and whether it ends a straight-line path; and,
// for the few opcodes whose meaning a prefix byte changes, the new name and
// index register.  It never reads an image or decides anything at run time.
#pragma once

#include <array>
#include <cstdint>

namespace tamsil {

// Index into mnemonicNames.  Names 0x00 to 0x6F are numbered by the opcode
// that has them; the rest are named here.
enum class Mnemonic : std::uint8_t {
    // Column names of opcodes 80 to FF, by the low four bits.
    SUB = 0x70, CMP, SBC, SUBD, AND, BIT, LDA, STA, EOR, ADC, ORA, ADD, CPX, JSR, LDS, STS,
    // Names that neither the opcode number nor the column gives.
    LDD = 0x80, STD, LDX, STX, ADDD, BSR, CPD, CPY, LDY, STY,
    INY, DEY, TSY, TYS, PULY, PSHY, ABY, XGDX, XGDY, STOP,
    // In the prefix table: the name of the plain opcode stays.
    SameAsPlain = 0xFF,
};

// How an operand is read and written.  ByRow and ByRowWide take the
// addressing mode from bits 4 and 5 of the opcode (immediate, direct,
// indexed, extended); ByRowWide has a 16-bit immediate.
enum class OperandForm : std::uint8_t {
    None,
    Immediate8,
    Direct,
    Indexed,
    Extended,
    Immediate16,
    Relative,
    DirectMask,   // direct address, then a bit mask
    IndexedMask,  // index offset, then a bit mask
    BitBranch,    // the branch target of BRSET and BRCLR, after the mask
    ByRow,
    ByRowWide,
};

// What the address an operand names is to the program.  Immediate is never
// in the table: the decoder gives it to a 16-bit immediate of a Word row.
enum class ReferenceKind : std::uint8_t {
    None,
    Label,      // jump, call or branch target
    Byte,       // byte data
    Word,       // word data
    Immediate,  // the value of a 16-bit immediate operand
};

// The letter written after a three-letter column name: LDA becomes LDAA.
enum class Accumulator : char { None = 0, A = 'A', B = 'B' };

enum class Flow : bool { Continues, EndsPath };

struct OpcodeRow {
    Mnemonic name;
    Accumulator accumulator;
    OperandForm firstForm;
    ReferenceKind firstReference;
    OperandForm secondForm;  // only BRSET and BRCLR have a second operand
    ReferenceKind secondReference;
    Flow flow;
};

// The three prefix bytes of the HC11, named by the opcode pages they open.
enum class PrefixKind : std::uint8_t {
    None,
    Page2,  // 18: register Y in place of X
    Page3,  // 1A: CPD, and CPY, LDY and STY indexed by X
    Page4,  // CD: CPD, CPX, LDX and STX indexed by Y
};

constexpr PrefixKind prefixKindOf(std::uint8_t byte) {
    switch (byte) {
    case 0x18: return PrefixKind::Page2;
    case 0x1A: return PrefixKind::Page3;
    case 0xCD: return PrefixKind::Page4;
    default: return PrefixKind::None;
    }
}

// The index register after a prefix row; Unchanged leaves Y after 18 and X
// after 1A and CD.
enum class IndexRegister : std::uint8_t { Unchanged, X, Y };

// One opcode whose name or index register a prefix changes; the columns are
// indexed by prefix kind minus one (18, 1A, CD).
struct PrefixRow {
    std::uint8_t opcode;
    Mnemonic name[3];
    IndexRegister index[3];
};

constexpr int mnemonicCount = 0x80 + 20;
constexpr int prefixRowCount = 23;

extern const char *const mnemonicNames[mnemonicCount];

// The names as the name field holds them: padded with blanks to its five
// characters.
struct MnemonicField {
    char chars[5];
};
extern const std::array<MnemonicField, mnemonicCount> mnemonicFields;
extern const OpcodeRow opcodeMap[256];
extern const PrefixRow prefixRows[prefixRowCount];

// The row of an opcode that a prefix changes, or null.
const PrefixRow *prefixRowOf(std::uint8_t opcode);

// Whether the chip defines an opcode read after one prefix of the given
// kind (None: no prefix).  The assembler writes every instruction it knows
// with exactly these encodings, so any other byte string that decodes to
// the same text assembles back to different bytes: a prefix the page does
// not define (18 01 reads as NOP), and the opcodes that the map names but
// the chip leaves undefined (AIM, OIM, EIM and TIM without operand, STAA
// and STAB immediate).
bool chipDefines(PrefixKind page, std::uint8_t opcode);

}  // namespace tamsil

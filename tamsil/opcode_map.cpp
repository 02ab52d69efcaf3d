// The MC68HC11 opcode map: the names, the plain opcodes with their operand
// forms, and the opcodes that a prefix byte renames or indexes by Y.
#include "opcode_map.h"

#include <array>
#include <cstddef>

namespace tamsil {

namespace {

using N = Mnemonic;
using Acc = Accumulator;
using Form = OperandForm;
using Ref = ReferenceKind;
// Marks a name in prefixRows that the prefix leaves alone, so the name from the opcode's row in
// opcodeMap still holds. In the row of 08, {N::INY, Plain, Plain} renames INX only after 18. Plain
// speaks about the name alone: whether the chip defines the opcode after that prefix is a separate
// question, which chipDefines answers.
constexpr Mnemonic Plain = Mnemonic::SameAsPlain;
// Short forms for the index columns of prefixRows. Same means that the row itself sets no index
// register, while X and Y set one. In the row of AC, {Same, X, Y} sets nothing after 18, X after
// 1A and Y after CD.
constexpr IndexRegister Same = IndexRegister::Unchanged, X = IndexRegister::X, Y = IndexRegister::Y;

}  // namespace

// clang-format off
constexpr const char *const mnemonicNames[mnemonicCount] = {
    // 0x00 to 0x6F: names by opcode; "***" is an opcode the chip does not define.
    "TEST", "NOP",  "IDIV", "FDIV", "LSRD", "ASLD", "TAP",  "TPA",
    "INX",  "DEX",  "CLV",  "SEV",  "CLC",  "SEC",  "CLI",  "SEI",
    "SBA",  "CBA",  "BRSET","BRCLR","BSET", "BCLR", "TAB",  "TBA",
    "***",  "DAA",  "***",  "ABA",  "BSET", "BCLR", "BRSET","BRCLR",
    "BRA",  "BRN",  "BHI",  "BLS",  "BCC",  "BCS",  "BNE",  "BEQ",
    "BVC",  "BVS",  "BPL",  "BMI",  "BGE",  "BLT",  "BGT",  "BLE",
    "TSX",  "INS",  "PULA", "PULB", "DES",  "TXS",  "PSHA", "PSHB",
    "PULX", "RTS",  "ABX",  "RTI",  "PSHX", "MUL",  "WAI",  "SWI",
    "NEGA", "***",  "***",  "COMA", "LSRA", "***",  "RORA", "ASRA",
    "ASLA", "ROLA", "DECA", "***",  "INCA", "TSTA", "***",  "CLRA",
    "NEGB", "***",  "***",  "COMB", "LSRB", "***",  "RORB", "ASRB",
    "ASLB", "ROLB", "DECB", "***",  "INCB", "TSTB", "***",  "CLRB",
    "NEG",  "AIM",  "OIM",  "COM",  "LSR",  "EIM",  "ROR",  "ASR",
    "ASL",  "ROL",  "DEC",  "TIM",  "INC",  "TST",  "JMP",  "CLR",
    // 0x70 to 0x7F: column names of opcodes 80 to FF.
    "SUB",  "CMP",  "SBC",  "SUBD", "AND",  "BIT",  "LDA",  "STA",
    "EOR",  "ADC",  "ORA",  "ADD",  "CPX",  "JSR",  "LDS",  "STS",
    // Extra names.
    "LDD",  "STD",  "LDX",  "STX",  "ADDD", "BSR",  "CPD",  "CPY",  "LDY",  "STY",
    "INY",  "DEY",  "TSY",  "TYS",  "PULY", "PSHY", "ABY",  "XGDX", "XGDY", "STOP",
};

// Opcodes read with no prefix byte, in opcode order.  Rows 7x take the
// names of rows 6x; the rows of the prefix bytes 18, 1A and CD are never
// decoded as opcodes.
constexpr OpcodeRow opcodeMap[256] = {
    // 0x0x: inherent; 00 is TEST
    /* 00 */ {Mnemonic{0x00}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 01 */ {Mnemonic{0x01}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 02 */ {Mnemonic{0x02}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 03 */ {Mnemonic{0x03}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 04 */ {Mnemonic{0x04}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 05 */ {Mnemonic{0x05}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 06 */ {Mnemonic{0x06}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 07 */ {Mnemonic{0x07}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 08 */ {Mnemonic{0x08}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 09 */ {Mnemonic{0x09}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 0A */ {Mnemonic{0x0A}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 0B */ {Mnemonic{0x0B}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 0C */ {Mnemonic{0x0C}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 0D */ {Mnemonic{0x0D}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 0E */ {Mnemonic{0x0E}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 0F */ {Mnemonic{0x0F}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    // 0x1x: inherent, bit operations on direct and X-indexed bytes; 18 and 1A are prefixes
    /* 10 */ {Mnemonic{0x10}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 11 */ {Mnemonic{0x11}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 12 */ {Mnemonic{0x12}, Acc::None, Form::DirectMask, Ref::Byte, Form::BitBranch, Ref::Label, Flow::Continues},
    /* 13 */ {Mnemonic{0x13}, Acc::None, Form::DirectMask, Ref::Byte, Form::BitBranch, Ref::Label, Flow::Continues},
    /* 14 */ {Mnemonic{0x14}, Acc::None, Form::DirectMask, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 15 */ {Mnemonic{0x15}, Acc::None, Form::DirectMask, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 16 */ {Mnemonic{0x16}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 17 */ {Mnemonic{0x17}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 18 */ {Mnemonic{0x18}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 19 */ {Mnemonic{0x19}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 1A */ {Mnemonic{0x1A}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 1B */ {Mnemonic{0x1B}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 1C */ {Mnemonic{0x1C}, Acc::None, Form::IndexedMask, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 1D */ {Mnemonic{0x1D}, Acc::None, Form::IndexedMask, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 1E */ {Mnemonic{0x1E}, Acc::None, Form::IndexedMask, Ref::None, Form::BitBranch, Ref::Label, Flow::Continues},
    /* 1F */ {Mnemonic{0x1F}, Acc::None, Form::IndexedMask, Ref::None, Form::BitBranch, Ref::Label, Flow::Continues},
    // 0x2x: relative branches
    /* 20 */ {Mnemonic{0x20}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::EndsPath},
    /* 21 */ {Mnemonic{0x21}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 22 */ {Mnemonic{0x22}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 23 */ {Mnemonic{0x23}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 24 */ {Mnemonic{0x24}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 25 */ {Mnemonic{0x25}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 26 */ {Mnemonic{0x26}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 27 */ {Mnemonic{0x27}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 28 */ {Mnemonic{0x28}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 29 */ {Mnemonic{0x29}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 2A */ {Mnemonic{0x2A}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 2B */ {Mnemonic{0x2B}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 2C */ {Mnemonic{0x2C}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 2D */ {Mnemonic{0x2D}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 2E */ {Mnemonic{0x2E}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 2F */ {Mnemonic{0x2F}, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    // 0x3x: stack and index register, inherent
    /* 30 */ {Mnemonic{0x30}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 31 */ {Mnemonic{0x31}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 32 */ {Mnemonic{0x32}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 33 */ {Mnemonic{0x33}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 34 */ {Mnemonic{0x34}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 35 */ {Mnemonic{0x35}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 36 */ {Mnemonic{0x36}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 37 */ {Mnemonic{0x37}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 38 */ {Mnemonic{0x38}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 39 */ {Mnemonic{0x39}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 3A */ {Mnemonic{0x3A}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 3B */ {Mnemonic{0x3B}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 3C */ {Mnemonic{0x3C}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 3D */ {Mnemonic{0x3D}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 3E */ {Mnemonic{0x3E}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 3F */ {Mnemonic{0x3F}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    // 0x4x: register A, inherent
    /* 40 */ {Mnemonic{0x40}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 41 */ {Mnemonic{0x41}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 42 */ {Mnemonic{0x42}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 43 */ {Mnemonic{0x43}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 44 */ {Mnemonic{0x44}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 45 */ {Mnemonic{0x45}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 46 */ {Mnemonic{0x46}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 47 */ {Mnemonic{0x47}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 48 */ {Mnemonic{0x48}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 49 */ {Mnemonic{0x49}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 4A */ {Mnemonic{0x4A}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 4B */ {Mnemonic{0x4B}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 4C */ {Mnemonic{0x4C}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 4D */ {Mnemonic{0x4D}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 4E */ {Mnemonic{0x4E}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 4F */ {Mnemonic{0x4F}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    // 0x5x: register B, inherent
    /* 50 */ {Mnemonic{0x50}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 51 */ {Mnemonic{0x51}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 52 */ {Mnemonic{0x52}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 53 */ {Mnemonic{0x53}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 54 */ {Mnemonic{0x54}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 55 */ {Mnemonic{0x55}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 56 */ {Mnemonic{0x56}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 57 */ {Mnemonic{0x57}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 58 */ {Mnemonic{0x58}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 59 */ {Mnemonic{0x59}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 5A */ {Mnemonic{0x5A}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 5B */ {Mnemonic{0x5B}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 5C */ {Mnemonic{0x5C}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 5D */ {Mnemonic{0x5D}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* 5E */ {Mnemonic{0x5E}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 5F */ {Mnemonic{0x5F}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    // 0x6x: memory, X-indexed; 61 62 65 6B are AIM OIM EIM TIM without operand
    /* 60 */ {Mnemonic{0x60}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 61 */ {Mnemonic{0x61}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 62 */ {Mnemonic{0x62}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 63 */ {Mnemonic{0x63}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 64 */ {Mnemonic{0x64}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 65 */ {Mnemonic{0x65}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 66 */ {Mnemonic{0x66}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 67 */ {Mnemonic{0x67}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 68 */ {Mnemonic{0x68}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 69 */ {Mnemonic{0x69}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 6A */ {Mnemonic{0x6A}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 6B */ {Mnemonic{0x6B}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 6C */ {Mnemonic{0x6C}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 6D */ {Mnemonic{0x6D}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 6E */ {Mnemonic{0x6E}, Acc::None, Form::ByRow, Ref::Label, Form::None, Ref::None, Flow::EndsPath},
    /* 6F */ {Mnemonic{0x6F}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    // 0x7x: memory, extended; 71 72 75 7B are AIM OIM EIM TIM without operand
    /* 70 */ {Mnemonic{0x60}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 71 */ {Mnemonic{0x61}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 72 */ {Mnemonic{0x62}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 73 */ {Mnemonic{0x63}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 74 */ {Mnemonic{0x64}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 75 */ {Mnemonic{0x65}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 76 */ {Mnemonic{0x66}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 77 */ {Mnemonic{0x67}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 78 */ {Mnemonic{0x68}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 79 */ {Mnemonic{0x69}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 7A */ {Mnemonic{0x6A}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 7B */ {Mnemonic{0x6B}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::EndsPath},
    /* 7C */ {Mnemonic{0x6C}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 7D */ {Mnemonic{0x6D}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 7E */ {Mnemonic{0x6E}, Acc::None, Form::ByRow, Ref::Label, Form::None, Ref::None, Flow::EndsPath},
    /* 7F */ {Mnemonic{0x6F}, Acc::None, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    // 0x8x: immediate, register A, D and X; 87 is STAA immediate, 8D BSR, 8F XGDX
    /* 80 */ {N::SUB, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 81 */ {N::CMP, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 82 */ {N::SBC, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 83 */ {N::SUBD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* 84 */ {N::AND, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 85 */ {N::BIT, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 86 */ {N::LDA, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 87 */ {N::STA, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 88 */ {N::EOR, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 89 */ {N::ADC, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 8A */ {N::ORA, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 8B */ {N::ADD, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 8C */ {N::CPX, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* 8D */ {N::BSR, Acc::None, Form::Relative, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 8E */ {N::LDS, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* 8F */ {N::XGDX, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    // 0x9x: direct, register A, D, X and S; 9D JSR
    /* 90 */ {N::SUB, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 91 */ {N::CMP, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 92 */ {N::SBC, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 93 */ {N::SUBD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* 94 */ {N::AND, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 95 */ {N::BIT, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 96 */ {N::LDA, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 97 */ {N::STA, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 98 */ {N::EOR, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 99 */ {N::ADC, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 9A */ {N::ORA, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 9B */ {N::ADD, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* 9C */ {N::CPX, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* 9D */ {N::JSR, Acc::None, Form::ByRow, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* 9E */ {N::LDS, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* 9F */ {N::STS, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    // 0xAx: indexed, register A, D, X and S; AD JSR
    /* A0 */ {N::SUB, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* A1 */ {N::CMP, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* A2 */ {N::SBC, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* A3 */ {N::SUBD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* A4 */ {N::AND, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* A5 */ {N::BIT, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* A6 */ {N::LDA, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* A7 */ {N::STA, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* A8 */ {N::EOR, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* A9 */ {N::ADC, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* AA */ {N::ORA, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* AB */ {N::ADD, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* AC */ {N::CPX, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* AD */ {N::JSR, Acc::None, Form::ByRow, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* AE */ {N::LDS, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* AF */ {N::STS, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    // 0xBx: extended, register A, D, X and S; BD JSR
    /* B0 */ {N::SUB, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* B1 */ {N::CMP, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* B2 */ {N::SBC, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* B3 */ {N::SUBD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* B4 */ {N::AND, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* B5 */ {N::BIT, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* B6 */ {N::LDA, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* B7 */ {N::STA, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* B8 */ {N::EOR, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* B9 */ {N::ADC, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* BA */ {N::ORA, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* BB */ {N::ADD, Acc::A, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* BC */ {N::CPX, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* BD */ {N::JSR, Acc::None, Form::ByRow, Ref::Label, Form::None, Ref::None, Flow::Continues},
    /* BE */ {N::LDS, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* BF */ {N::STS, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    // 0xCx: immediate, register B, D and X; C7 is STAB immediate, CD a prefix, CF STOP
    /* C0 */ {N::SUB, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* C1 */ {N::CMP, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* C2 */ {N::SBC, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* C3 */ {N::ADDD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* C4 */ {N::AND, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* C5 */ {N::BIT, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* C6 */ {N::LDA, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* C7 */ {N::STA, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* C8 */ {N::EOR, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* C9 */ {N::ADC, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* CA */ {N::ORA, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* CB */ {N::ADD, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* CC */ {N::LDD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* CD */ {Mnemonic{0x18}, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    /* CE */ {N::LDX, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* CF */ {N::STOP, Acc::None, Form::None, Ref::None, Form::None, Ref::None, Flow::Continues},
    // 0xDx: direct, register B, D and X
    /* D0 */ {N::SUB, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* D1 */ {N::CMP, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* D2 */ {N::SBC, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* D3 */ {N::ADDD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* D4 */ {N::AND, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* D5 */ {N::BIT, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* D6 */ {N::LDA, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* D7 */ {N::STA, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* D8 */ {N::EOR, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* D9 */ {N::ADC, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* DA */ {N::ORA, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* DB */ {N::ADD, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* DC */ {N::LDD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* DD */ {N::STD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* DE */ {N::LDX, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* DF */ {N::STX, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    // 0xEx: indexed, register B, D and X
    /* E0 */ {N::SUB, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* E1 */ {N::CMP, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* E2 */ {N::SBC, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* E3 */ {N::ADDD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* E4 */ {N::AND, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* E5 */ {N::BIT, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* E6 */ {N::LDA, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* E7 */ {N::STA, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* E8 */ {N::EOR, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* E9 */ {N::ADC, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* EA */ {N::ORA, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* EB */ {N::ADD, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* EC */ {N::LDD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* ED */ {N::STD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* EE */ {N::LDX, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* EF */ {N::STX, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    // 0xFx: extended, register B, D and X
    /* F0 */ {N::SUB, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* F1 */ {N::CMP, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* F2 */ {N::SBC, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* F3 */ {N::ADDD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* F4 */ {N::AND, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* F5 */ {N::BIT, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* F6 */ {N::LDA, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* F7 */ {N::STA, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* F8 */ {N::EOR, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* F9 */ {N::ADC, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* FA */ {N::ORA, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* FB */ {N::ADD, Acc::B, Form::ByRow, Ref::Byte, Form::None, Ref::None, Flow::Continues},
    /* FC */ {N::LDD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* FD */ {N::STD, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* FE */ {N::LDX, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
    /* FF */ {N::STX, Acc::None, Form::ByRowWide, Ref::Word, Form::None, Ref::None, Flow::Continues},
};

// Prefix 18 selects register Y; 1A and CD select the CPD, CPY, LDY and STY
// encodings, and CD with them indexes by Y.
constexpr PrefixRow prefixRows[prefixRowCount] = {
    //        name after 18, 1A, CD        index after 18, 1A, CD
    // Index register instructions, inherent: only 18 turns X into Y.
    {0x08, {N::INY,  Plain,   Plain }, {Same, Same, Same}},
    {0x09, {N::DEY,  Plain,   Plain }, {Same, Same, Same}},
    {0x30, {N::TSY,  Plain,   Plain }, {Same, Same, Same}},
    {0x35, {N::TYS,  Plain,   Plain }, {Same, Same, Same}},
    {0x38, {N::PULY, Plain,   Plain }, {Same, Same, Same}},
    {0x3A, {N::ABY,  Plain,   Plain }, {Same, Same, Same}},
    {0x3C, {N::PSHY, Plain,   Plain }, {Same, Same, Same}},
    {0x8F, {N::XGDY, Plain,   Plain }, {Same, Same, Same}},
    // SUBD becomes CPD after 1A (X-indexed) and CD (Y-indexed).
    {0x83, {Plain,   N::CPD,  N::CPD}, {Same, Same, Y  }},
    {0x93, {Plain,   N::CPD,  N::CPD}, {Same, Same, Y  }},
    {0xA3, {Plain,   N::CPD,  N::CPD}, {Same, Same, Y  }},
    {0xB3, {Plain,   N::CPD,  N::CPD}, {Same, Same, Y  }},
    // CPX becomes CPY after 18 and 1A; 1A indexes by X, CD compares X indexed by Y.
    {0x8C, {N::CPY,  N::CPY,  Plain }, {Same, X,    Y  }},
    {0x9C, {N::CPY,  N::CPY,  Plain }, {Same, X,    Y  }},
    {0xAC, {N::CPY,  N::CPY,  Plain }, {Same, X,    Y  }},
    {0xBC, {N::CPY,  N::CPY,  Plain }, {Same, X,    Y  }},
    // LDX becomes LDY after 18 and 1A, in the same way.
    {0xCE, {N::LDY,  N::LDY,  Plain }, {Same, X,    Y  }},
    {0xDE, {N::LDY,  N::LDY,  Plain }, {Same, X,    Y  }},
    {0xEE, {N::LDY,  N::LDY,  Plain }, {Same, X,    Y  }},
    {0xFE, {N::LDY,  N::LDY,  Plain }, {Same, X,    Y  }},
    // STX becomes STY after 18 and 1A, in the same way.
    {0xDF, {N::STY,  N::STY,  Plain }, {Same, X,    Y  }},
    {0xEF, {N::STY,  N::STY,  Plain }, {Same, X,    Y  }},
    {0xFF, {N::STY,  N::STY,  Plain }, {Same, X,    Y  }},
};
// clang-format on

namespace {

// Turns the zero-terminated names into blank-padded fields at compile time. Field n comes from
// mnemonicNames[n], so both tables take the same index, the value of a Mnemonic. Writing through
// fields[n] in a constant expression relies on std::array offering a constexpr operator[] for
// non-const arrays.
constexpr std::array<MnemonicField, mnemonicCount> padNames() {
    // The braces give every element a value before the loop writes to it. The constant evaluation
    // must not read or return indeterminate characters.
    std::array<MnemonicField, mnemonicCount> fields{};
    // One count bounds both arrays, since mnemonicNames is declared with mnemonicCount elements as
    // well, so n stays inside both of them.
    for (int n = 0; n < mnemonicCount; n++) {
        // This is a local copy of the pointer, which the next loop moves along the name while the
        // table entry stays as it is. If the table held fewer names than mnemonicCount, the
        // remaining entries would be null pointers; reading through one is not allowed in a
        // constant expression, so the build would stop here instead of producing an empty name.
        const char *name = mnemonicNames[n];
        // The pointer moves only while it stands on a real character. Once it reaches the
        // terminator it stays there, so every later character of the field becomes a blank: "LDA"
        // gives L, D, A and then blanks up to the field's end. The field's length ends the loop,
        // not the name's, so a name longer than chars would lose its tail without any error. Check
        // the field width before adding a longer name than "BRSET".
        for (char &c : fields[n].chars) c = *name != '\0' ? *name++ : ' ';
    }
    // By now every element of chars has been overwritten with a letter or a blank. There is no
    // terminating zero among them, so a reader must go by the length of chars and not treat it as
    // a C string.
    return fields;
}

}  // namespace

// Being constexpr, the table is finished before the program starts, so code that runs during
// static initialisation can already read it. It has to stand below both mnemonicNames and
// padNames, because the compiler needs their definitions to evaluate the call. constexpr also
// implies const, which gives a namespace-scope variable internal linkage unless an earlier
// declaration makes it extern.
constexpr std::array<MnemonicField, mnemonicCount> mnemonicFields = padNames();

// The sum is 112 + 16 + 20 = 148. The first part, 0x00 to 0x6F, is indexed by the opcode itself,
// so Mnemonic{0x1B} is "ABA". The second part starts at 0x70 and follows the low digit of the
// opcode, which puts "LDA" at 0x76 for 86, 96 and so on. The extra names start at 0x80. Adding a
// name therefore means changing mnemonicCount, the enumeration and this sum together.
static_assert(sizeof mnemonicNames / sizeof mnemonicNames[0] == 0x70 + 16 + 20,
              "112 numbered, 16 column and 20 extra names");
// With 256 elements, any std::uint8_t is a valid index, and definedOnPage relies on that when it
// indexes without a range check. The rows are matched to opcodes by position alone; the hex
// comments in front of them are not checked, so a row that is inserted or dropped shifts all those
// after it.
static_assert(sizeof opcodeMap / sizeof opcodeMap[0] == 256, "one row per opcode");
// prefixRowCount is also the bound of the loop in lookUpOpcodeFacts, so it must match the rows
// really written, which are 23 now. With a larger count the spare rows would hold a default
// opcode, and the loop would enter them into the facts like real ones.
static_assert(sizeof prefixRows / sizeof prefixRows[0] == prefixRowCount, "prefix rows");
// Ties the enumeration to the name table: STOP must have the value 147 when there are 148 names.
// An enumerator added without raising mnemonicCount, or the other way round, fails here. Two names
// swapped inside the table would still pass, so keep the order of both lists the same by hand.
static_assert(static_cast<int>(Mnemonic::STOP) == mnemonicCount - 1, "extra names end the table");

namespace {

// The opcodes each prefix page defines, and the named opcodes of the plain
// page that the chip does not define.
// clang-format off
constexpr std::uint8_t page2Opcodes[] = {
    0x08, 0x09, 0x1C, 0x1D, 0x1E, 0x1F, 0x30, 0x35, 0x38, 0x3A, 0x3C,
    0x60, 0x63, 0x64, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6C, 0x6D, 0x6E, 0x6F,
    0x8C, 0x8F, 0x9C,
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xBC, 0xCE, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xFE, 0xFF,
};
// The opcodes after prefix 1A. Each of them also has a row in prefixRows that renames it there:
// 83, 93, A3 and B3 to CPD, AC to CPY, EE to LDY and EF to STY. The reverse does not hold: the row
// of 8C names CPY after 1A too, but 8C is not listed, so chipDefines answers false for it on this
// page.
constexpr std::uint8_t page3Opcodes[] = {0x83, 0x93, 0xA3, 0xB3, 0xAC, 0xEE, 0xEF};
// The opcodes after prefix CD. The prefix row of each one sets index register Y. Only A3 also
// changes its name, to CPD; AC, EE and EF remain CPX, LDX and STX.
constexpr std::uint8_t page4Opcodes[] = {0xA3, 0xAC, 0xEE, 0xEF};
// These opcodes carry a proper name in opcodeMap, so the test for "***" in definedOnPage lets them
// through and they have to be listed one by one. The first eight are AIM, OIM, EIM and TIM in rows
// 6x and 7x; 87 and C7 are the immediate forms of STA. An undefined opcode whose name is "***"
// needs no entry here.
constexpr std::uint8_t namedButUndefined[] = {0x61, 0x62, 0x65, 0x6B, 0x71, 0x72, 0x75, 0x7B, 0x87, 0xC7};
// clang-format on

template <std::size_t n>
constexpr bool listed(const std::uint8_t (&list)[n], std::uint8_t opcode) {
    // A plain scan from front to back, so the lists may stand in any order, and page3Opcodes is
    // indeed not sorted: AC follows B3. A duplicate entry would change nothing. The longest list
    // has 64 entries, but the scan costs nothing at run time, because it is only used while the
    // compiler builds opcodeFacts.
    for (std::uint8_t entry : list)
        if (entry == opcode) return true;
    // Reached when all n entries differ from the opcode. n is deduced from the array passed in, so
    // a list can grow or shrink without a count to keep in step.
    return false;
}

// Decides whether one page defines one opcode, in two different ways. The prefix pages are lists
// of what exists, so an opcode missing from them is undefined. The plain page works by exclusion,
// so an opcode there counts as defined unless one of three tests rejects it. lookUpOpcodeFacts
// asks this for every page and opcode and stores the answers; chipDefines then reads only the
// stored bits.
constexpr bool definedOnPage(PrefixKind page, std::uint8_t opcode) {
    // There is no default case, which lets compilers that check switches over enumerations warn
    // when a new PrefixKind is not handled here.
    switch (page) {
    case PrefixKind::None:
        // The name has to be fetched through opcodeMap, since mnemonicNames is indexed by Mnemonic
        // and not by opcode: from 94 on, an opcode would lie past its 148 entries. Three tests
        // must pass. 41 fails the first, because its name is "***". Prefix bytes fail the second,
        // as they introduce an opcode and are not one. 87 passes both, being named STA, and fails
        // only the third, while 86, LDA, passes all of them.
        return mnemonicNames[static_cast<int>(opcodeMap[opcode].name)][0] != '*' &&
               prefixKindOf(opcode) == PrefixKind::None && !listed(namedButUndefined, opcode);
    // The page after prefix 18. Many of its opcodes, such as 60 or A6, have no row in prefixRows
    // because their name stays the same, so the list cannot be derived from those rows.
    case PrefixKind::Page2: return listed(page2Opcodes, opcode);
    // The page after prefix 1A. 9C shows why the list is asked and not the prefix row: its row
    // gives it the name CPY after 1A, yet it is not in the list and the answer is false.
    case PrefixKind::Page3: return listed(page3Opcodes, opcode);
    // The page after prefix CD, the shortest of the lists. 83 has a CD column in its prefix row as
    // well, but only its indexed counterpart A3 is listed here.
    case PrefixKind::Page4: return listed(page4Opcodes, opcode);
    }
    // Reached only by a value that matches none of the four cases, which the language allows an
    // enumeration to hold. Such a page defines nothing, and the return keeps control from running
    // off the end of a function that must give a value.
    return false;
}

// What the decoder asks of every opcode it reads, looked up once here
// from the lists and the prefix rows above.
struct OpcodeFacts {
    // The bits are independent of each other. AC has the bits of all four pages, 83 those of the
    // plain page and Page3, and the prefix byte 18 has none. The field has room for eight kinds; a
    // bit above the seventh would be lost when the result is stored back into it.
    std::uint8_t definedPages = 0;  // bit k: the page of PrefixKind k defines the opcode
    // The shift by one leaves zero free for "no row", which is also what an untouched entry holds.
    // Without it, the first row, that of opcode 08, could not be told apart from no row at all.
    // prefixRowOf takes the one off again.
    std::uint8_t prefixRow = 0;     // the index of its prefix row plus one; 0: none
};

// A function cannot return a built-in array, so the array is wrapped in a struct that can be
// returned by value. Its 256 elements cover every value of a std::uint8_t index.
struct OpcodeFactTable {
    OpcodeFacts facts[256];
};

// Gathers the lists and the prefix rows into one entry per opcode, in two passes: the first fills
// definedPages for all opcodes, the second fills prefixRow for those that have a row. The passes
// write different fields, so neither depends on the other having run.
constexpr OpcodeFactTable lookUpOpcodeFacts() {
    // Both fields of every entry start at zero, and the loops below only add to that. Zero
    // therefore remains as the answer "defined on no page" and "no prefix row" wherever nothing is
    // written.
    OpcodeFactTable table{};
    // The counter must be wider than a byte. A std::uint8_t would wrap from 255 back to 0 and the
    // condition would hold forever.
    for (unsigned opcode = 0; opcode < 256; opcode++) {
        // The conversion loses nothing, as the counter runs from 0 to 255 only.
        auto byte = static_cast<std::uint8_t>(opcode);
        // Walks the kinds by number, because an enumeration class has no increment. This needs
        // PrefixKind to count up from zero without gaps and to end with Page4; a kind added after
        // Page4 would get no bits until the bound is changed. The same number is used as the shift
        // here and in chipDefines, so the two have to stay in step.
        for (int page = 0; page <= static_cast<int>(PrefixKind::Page4); page++)
            if (definedOnPage(static_cast<PrefixKind>(page), byte)) table.facts[opcode].definedPages |= 1u << page;
    }
    // Turns the table around, from rows that name an opcode to opcodes that name their row. 83
    // stands at index 8, after the eight inherent rows, so its entry becomes 9. The opcodes of the
    // rows must be distinct, as they are now: of two rows for one opcode, the later would
    // overwrite the earlier. The stored number has to fit in a byte, which leaves room for 255
    // rows.
    for (int row = 0; row < prefixRowCount; row++)
        table.facts[prefixRows[row].opcode].prefixRow = static_cast<std::uint8_t>(row + 1);
    // The entry of 8C shows both passes at work: it has the bits of the plain page and Page2, and
    // its prefixRow is 13, for index 12.
    return table;
}

// constexpr forces the whole lookup into the build, so an index outside one of the tables would be
// a compile error and not a bad read at run time. The variable must follow opcodeMap, prefixRows
// and the page lists, whose values the evaluation reads. A change to any of them is picked up by
// recompiling; there is nothing here to edit by hand.
constexpr OpcodeFactTable opcodeFacts = lookUpOpcodeFacts();

}  // namespace

// Gives the stored answer of definedOnPage, with PrefixKind::None as the page for an opcode read
// without a prefix. It says nothing about the name or the index register, and a true answer does
// not imply that prefixRowOf finds a row: A6 is defined on Page2 but has none.
bool chipDefines(PrefixKind page, std::uint8_t opcode) {
    // Moves the bit of the page down to position 0 and masks off the others. For 83 the result is
    // true with None and Page3, and false with Page2 and Page4. The page must be one of the
    // enumerators, since its number is used as a shift count unchecked.
    return (opcodeFacts.facts[opcode].definedPages >> static_cast<int>(page)) & 1;
}

// Finds the row that tells how prefixes change the name or index register of an opcode, or returns
// null if it has none, so the caller has to test the result. Null does not mean that a prefix is
// invalid before the opcode; that is for chipDefines to say. The pointer leads into the constant
// table prefixRows, so it stays valid for the whole run and must not be freed.
const PrefixRow *prefixRowOf(std::uint8_t opcode) {
    // This is the row's index plus one, not the index itself, so it cannot be used on prefixRows
    // as it stands.
    int row = opcodeFacts.facts[opcode].prefixRow;
    // Zero has to be sorted out first, as it would otherwise lead to element -1. For 08 the stored
    // 1 gives prefixRows[0], and for 83 the stored 9 gives prefixRows[8].
    return row == 0 ? nullptr : &prefixRows[row - 1];
}

}  // namespace tamsil

// The instruction table: takes the text of a mnemonic field and gives the
// row it names (its kind, its base opcode bytes or its directive) and the
// register letter the field carries. It holds constant data only and never
// reports anything; a field that names nothing gives the unknown row.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace orvek {

// How an instruction takes its operand, and so which encoder builds it.
enum class InstructionKind : std::uint8_t {
    Unknown,            // names nothing: "opcode error", one 00 byte
    Directive,          // ORG, EQU, FCB ...
    Inherent,           // the bytes are the whole instruction
    Branch,             // relative branch, one displacement byte
    ReadModifyWrite,    // NEG..CLR: A/B forms, or an indexed or extended address
    Shift,              // LSR, ASL, LSL: as ReadModifyWrite, plus the D forms
    StoreAccumulator,   // STA: needs A or B, no immediate form
    Jump,               // JMP: indexed or extended, no direct form
    MemoryOnly,         // JSR, STS, STD: no immediate form
    StoreX,             // STX: Y-indexed through the CD page
    StoreY,             // STY: 18 page, X-indexed through the 1A page
    LoadWord,           // LDS, LDD: 16-bit immediate
    CompareD,           // CPD: 1A page, Y-indexed through the CD page
    IndexX,             // CPX, LDX: 16-bit immediate, Y-indexed through the CD page
    IndexY,             // CPY, LDY: 18 page, X-indexed through the 1A page
    Accumulator,        // CMP..ORA: needs A or B, 8-bit immediate
    AddSubtract,        // SUB, ADD: A or B, or D with a 16-bit immediate
    Stack,              // PUL, PSH: A, B, X or Y
    BitSetClear,        // BSET, BCLR: address and mask
    BitBranch,          // BRSET, BRCLR: address, mask and branch target
};

enum class Directive : std::uint8_t {
    None, Org, Equ, Set, End, Opt, Nam, Fcb, Fdb, Fcc, Rmb,
    // the extended language only
    ZeroBytes,   // ZMB, BSZ: n zero bytes
    Fill,        // FILL value,count
    Ascii,       // .ascii: a string with escapes
    Asciz,       // .asciz: the same and a 0 byte
    Ascis,       // .ascis: the last character with bit 7 set
    Include,     // INCLUDE, .include: the lines of another file
    ReserveWords,   // DS.W n: reserves 2n bytes
    Cpu,            // CPU, .cpu, PROCESSOR: names the processor, listed
    Segment,        // #ROM, #RAM ...: the segment number is the row's first opcode byte
    If,             // IF, IFNE, .if, #IF: assembled when the value is not 0
    IfEqual,        // IFEQ: assembled when the value is 0
    IfDefined,      // IFDEF name
    IfNotDefined,   // IFNDEF name
    Else,
    EndIf,          // ENDIF, ENDC
    Procedure,      // PROC: name@@ labels after it are its own
    EndProcedure,   // ENDP
};

struct InstructionRow {
    std::string_view mnemonic;         // upper case
    InstructionKind kind;
    std::uint8_t length;               // base opcode bytes; 0 for directives
    std::array<std::uint8_t, 2> opcode;
    Directive directive;
};

// The result of looking up a mnemonic field.
struct MnemonicMatch {
    const InstructionRow *row;   // never null: the unknown row when nothing matches
    char registerLetter;         // fourth character of a joined form (LDAA, PSHx), as written; 0 when none
};

namespace instruction_table {

// Matches a mnemonic field, in any letter case: the whole name first, then
// a three-letter stem alone, or followed by a register letter on the kinds
// that take one.
MnemonicMatch match(std::string_view field);

// Whether a kind is written as a stem plus a register letter (LDAA, PSHX).
bool takesRegisterLetter(InstructionKind kind);

// Whether a letter written apart from a three-letter stem ('LDA A') joins it.
bool joinsApart(InstructionKind kind, char letter);

// The names only the extended language knows (ZMB, FILL, INCLUDE, the
// ASxxxx dot directives ...), matched whole in any letter case; the
// unknown row when the field names none of them. Asked only after match()
// found nothing, so a classic name keeps its classic meaning.
const InstructionRow &matchExtended(std::string_view field);

const InstructionRow &unknown();

// Whether a directive opens, turns or closes a conditional stretch.
bool conditional(Directive d);

}  // namespace instruction_table

}  // namespace orvek

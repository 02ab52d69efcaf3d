// The instruction table: takes the text of a mnemonic field and gives the
// row it names (its kind, the chip's instructions it stands for, or its
// directive) and the register letter the field carries. It keeps what only
// orvek knows: the spellings it reads (stems with their register letters,
// three-letter beginnings, the extended language's aliases such as LDB,
// CMPX, BHS and LSL), the kinds that decide how an operand is read, and the
// directives. It names the chip's instructions by their hc11::Mnemonic and
// holds no opcode: the encoder finds every opcode in hc11/instruction_set.h.
// It holds constant data only and never reports anything; a field that
// names nothing gives the unknown row.
#pragma once

#include <cstdint>
#include <string_view>

#include "hc11/instruction_set.h"

namespace orvek {

// How an instruction takes its operand, and so which encoder builds it.
enum class InstructionKind : std::uint8_t {
    Unknown,            // names nothing: "opcode error", one 00 byte
    Directive,          // ORG, EQU, FCB ...
    Inherent,           // the opcode is the whole instruction
    Branch,             // relative branch, one displacement byte
    ReadModifyWrite,    // NEG..CLR: A/B forms, or an indexed or extended address
    Shift,              // LSR, ASL, LSL: as ReadModifyWrite, plus the D forms
    StoreAccumulator,   // STA: needs A or B, no immediate form
    Jump,               // JMP: indexed or extended, no direct form
    MemoryOnly,         // JSR, STS, STD: no immediate form
    StoreX,             // STX: no immediate form
    StoreY,             // STY: no immediate form
    LoadWord,           // LDS, LDD: 16-bit immediate
    CompareD,           // CPD: 16-bit immediate
    IndexX,             // CPX, LDX: 16-bit immediate
    IndexY,             // CPY, LDY: 16-bit immediate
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
    Segment,        // #ROM, #RAM ...: the row's segment number says which
    If,             // IF, IFNE, .if, #IF: assembled when the value is not 0
    IfEqual,        // IFEQ: assembled when the value is 0
    IfDefined,      // IFDEF name
    IfNotDefined,   // IFNDEF name
    Else,
    EndIf,          // ENDIF, ENDC
    Procedure,      // PROC: name@@ labels after it are its own
    EndProcedure,   // ENDP
};

// The chip's instructions of the register letters a stem joins (LDA: LDAA
// and LDAB; PSH: PSHA, PSHB, PSHX, PSHY; LSR: LSRA, LSRB, LSRD). Only the
// letters the row's kind takes count (joinsApart); the others are never read.
struct RegisterForms {
    hc11::Mnemonic a, b, d, x, y;
};

struct InstructionRow {
    std::string_view mnemonic;         // upper case
    InstructionKind kind;
    // The chip's instruction the row names without a register letter: BCC
    // for BHS, ASL for LSL, CPX for CMPX; the memory form of a stem with
    // accumulator forms (NEG, LSR); for a stem that needs a letter (LDA,
    // STA, SUB, PSH) its A form, assembled when the letter is missing.
    // Meaningless for directives and the unknown row.
    hc11::Mnemonic instruction;
    RegisterForms forms;
    Directive directive;
    std::uint8_t segment;              // Directive::Segment: the aspisys segment, 0 (#ROM) to 15 (#SEG9)
    // The register letter the extended language reads into a stem written
    // without one, as older Motorola assemblers did: A for LDA, STA and
    // ORA, B for LDB, STB and ORB; 0 for every other row.
    char impliedLetter;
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

// Whether a letter written apart from a three-letter stem ('LDA A') joins
// it: the letters whose register forms the kind has, in either case.
bool joinsApart(InstructionKind kind, char letter);

// The chip's instruction of a row with a register letter (either case):
// its register form where the kind takes the letter (LDA and B: LDAB; LSL
// and D: ASLD), and false where it takes none (NEG with D is the memory
// form NEG; PSH with D has no form).
bool registerForm(const InstructionRow &row, char letter, hc11::Mnemonic &out);

// The names only the extended language knows (ZMB, FILL, INCLUDE, the
// ASxxxx dot directives ...), matched whole in any letter case; the
// unknown row when the field names none of them. Asked only after match()
// found nothing, so a classic name keeps its classic meaning.
const InstructionRow &matchExtended(std::string_view field);

const InstructionRow &unknown();

// Every row by a number of one byte, and back: 0 is the unknown row. For
// those that keep a row in less room than a pointer.
std::uint8_t rowNumber(const InstructionRow &row);
const InstructionRow &numberedRow(std::uint8_t number);

// Whether a directive opens, turns or closes a conditional stretch.
bool conditional(Directive d);

}  // namespace instruction_table

}  // namespace orvek

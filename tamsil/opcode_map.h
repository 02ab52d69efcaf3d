// How tamsil reads every opcode.  Takes the chip's instruction set from
// hc11/instruction_set.h; gives, for every page (no prefix, $18, $1A, $CD)
// and opcode byte, the reading the decoder writes and the tracer follows:
// the name, the addressing mode of the operand bytes, the index register,
// what the operands refer to, whether it ends a straight-line path and the
// chip's own row where the chip defines the opcode.  It adds only what
// tamsil alone knows: its names for the opcodes the chip leaves undefined
// ("***", the AIM, OIM, EIM and TIM names without operand, STAA and STAB
// immediate), how an opcode that a prefix's page does not define is read,
// and the kinds of reference it marks.  It is constant data; it never reads
// an image or decides anything at run time.
#pragma once

#include <cstdint>

#include "hc11/instruction_set.h"

namespace tamsil {

// What the address an operand names is to the program.  Immediate is the
// value of a 16-bit immediate operand of an instruction with 16-bit data.
enum class ReferenceKind : std::uint8_t {
    None,
    Label,      // jump, call or branch target
    Byte,       // byte data
    Word,       // word data
    Immediate,  // the value of a 16-bit immediate operand
};

struct OpcodeReading {
    // The name field as the source writes it: padded with blanks to its
    // five characters.
    char name[5];
    // The chip's row of the opcode on this page, or null where the chip
    // defines none: the bytes then assemble back to other bytes.
    const hc11::OpcodeRow *row;
    // The chip's instruction the text names, where it names one (not for
    // "***" and the AIM, OIM, EIM and TIM names).
    bool named;
    hc11::Mnemonic mnemonic;
    hc11::Mode mode;  // how the operand bytes are read and written
    bool undefined;   // named "***"
    bool endsPath;    // control does not reach the next instruction
    // An extended operand of an instruction that also has the direct form.
    bool extendedWithDirectForm;
    ReferenceKind firstReference;   // what the first operand names
    ReferenceKind secondReference;  // the branch target of BRSET and BRCLR
};

// What a named reading's instruction does, as the chip's description of
// its mnemonic says: a call (JSR, BSR); a store or read-modify-write, which
// changes the byte or word it names; one whose 16-bit immediate is an
// address, of X, Y or the stack pointer (LDX, LDY, LDS, CPX, CPY; one of D
// is a number).
inline bool calls(const OpcodeReading &r) { return r.named && hc11::facts(r.mnemonic).flow == hc11::Flow::Call; }
inline bool changesMemory(const OpcodeReading &r) {
    const hc11::Access access = hc11::facts(r.mnemonic).access;
    return r.named && (access == hc11::Access::Write || access == hc11::Access::Modify);
}
inline bool takesAddress(const OpcodeReading &r) {
    const hc11::MnemonicFacts &f = hc11::facts(r.mnemonic);
    return r.named && ((f.reads | f.writes) & (hc11::reg::X | hc11::reg::Y | hc11::reg::SP)) != 0;
}

// The reading of an opcode read after the prefix that opens the page
// (Plain: no prefix).  A prefix byte itself is never read as an opcode.
const OpcodeReading &readingOf(hc11::Page page, std::uint8_t opcode);

// Whether the chip defines an opcode read after one prefix of the given
// page.  The assembler writes every instruction it knows with exactly these
// encodings, so any other byte string that decodes to the same text
// assembles back to different bytes: a prefix the page does not define
// (18 01 reads as NOP), and the opcodes that tamsil names but the chip
// leaves undefined (AIM, OIM, EIM and TIM without operand, STAA and STAB
// immediate).
inline bool chipDefines(hc11::Page page, std::uint8_t opcode) { return hc11::find(page, opcode) != nullptr; }

}  // namespace tamsil

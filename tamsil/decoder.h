// The instruction decoder.  Takes an image and an address, and reads the
// opcode as opcode_map.h does from the chip's instruction set; gives the
// Instruction there: its length, its text as the generated source writes
// it, the addresses its operands name and what they are, and whether it
// ends a straight-line path.  The tracer, which only follows and marks,
// takes the same Instruction without its text.  It never marks, traces or
// writes anything, so the tracer and the emitter decode alike.
#pragma once

#include <cstdint>
#include <string_view>

#include "image.h"
#include "opcode_map.h"

namespace tamsil {

// An address named by an operand.  Direct operands are the one-byte
// zero-page form, which the emitter must define before it is used.  An
// extended operand of an opcode that also has the direct form comes back
// from the assembler as the direct form when its address is below $100 and
// already known there.
struct OperandReference {
    std::uint16_t address = 0;
    ReferenceKind kind = ReferenceKind::None;
    bool direct = false;
    bool extendedWithDirectForm = false;
};

struct Instruction {
    // Name field (5 characters), TAB, operand field, padded with blanks.
    static constexpr int textWidth = 25;
    static constexpr int operandColumn = 6;

    std::uint32_t address = 0;  // not wrapped: the address after $FFFF is $10000
    // Prefix bytes, opcode and operand bytes; a run of prefixes can be long.
    std::uint32_t length = 0;
    // A prefix or opcode byte lies past the loaded range: nothing was decoded
    // and length counts the bytes taken before it.
    bool runsPastEnd = false;
    bool undefined = false;  // an opcode the chip does not define, named "***"
    bool endsPath = false;   // control does not reach the next instruction
    // The assembler turns the text into other bytes: more than one prefix,
    // a prefix the opcode does not take, or an opcode the chip leaves
    // undefined although the map names it.
    bool textAssemblesDifferently = false;
    // A byte of the instruction, its operands included, was never loaded.
    bool readsUnloaded = false;
    char text[textWidth] = {};  // all zero bytes when decoded without text
    OperandReference references[2];  // BRSET and BRCLR name two addresses
    std::uint8_t referenceCount = 0;
    // How the opcode was read, with the chip's row where the chip defines
    // it; null when the instruction runs past the end.
    const OpcodeReading *reading = nullptr;

    std::string_view mnemonic() const;  // the name field without its blanks
    std::string_view operand() const;   // the operand field without its blanks
};

class Decoder {
public:
    explicit Decoder(const Image &image) : image_(image) {}

    Instruction decode(std::uint32_t address) const;
    // Every field but the text, which stays empty.
    Instruction decodeWithoutText(std::uint32_t address) const;

private:
    const Image &image_;
};

}  // namespace tamsil

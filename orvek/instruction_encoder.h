// The instruction encoder: takes a parsed instruction line and the position
// of the line, evaluates its operand and gives the instruction's bytes and
// E-clock cycles. It names the chip's instruction and addressing mode and
// takes the opcode from hc11/instruction_set.h; where the chip has no form
// for what the line wrote (a store of an immediate value, a missing
// register letter), it assembles the documented form orvek always has, after
// its message. The length never depends on whether the operand could be
// evaluated, so both passes agree on every address; faults go to the
// diagnostics and leave a complete, if wrong, instruction. It never touches
// a symbol or an output.
// The extended language (the evaluator's) adds LDA, STA, ORA for the A
// forms, a stray '#' before a JMP or JSR target, a '#' before the mask of a
// bit instruction, and forward zero-page addresses in bit instructions.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "diagnostics.h"
#include "evaluator.h"
#include "hc11/instruction_set.h"
#include "line_splitter.h"

namespace orvek {

struct EncodedInstruction {
    // The longest HC11 instruction: prefix, opcode, address, mask, displacement.
    std::array<std::uint8_t, 5> bytes{};
    std::uint8_t length = 0;
    // The E-clock cycles of the chip's form whose opcode leads the bytes; 0
    // for TEST, which runs until reset.
    std::uint8_t cycles = 0;

    void append(std::uint8_t b) { bytes[length++] = b; }
    void appendWord(std::uint16_t w) {
        append(static_cast<std::uint8_t>(w >> 8));
        append(static_cast<std::uint8_t>(w));
    }
};

// How much of an instruction is wanted: all its bytes, or its length, for
// which the fields that never change it (a branch displacement, the mask
// and displacement of a bit instruction, an immediate value) are not
// evaluated; their bytes are then zero and their faults unreported.
enum class Encoding { Complete, LengthOnly };

class InstructionEncoder {
public:
    InstructionEncoder(Evaluator &evaluator, Diagnostics &diagnostics)
        : evaluator_(evaluator), diagnostics_(diagnostics) {}

    // Encodes a line whose kind is an instruction (neither a directive nor unknown).
    EncodedInstruction encode(const ParsedLine &line, LinePosition where, Encoding how = Encoding::Complete);

    // The length of an instruction whose operand the caller has read
    // itself (the first pass's plain lines): the row, its register letter
    // as written and the operand as Evaluator::operand gives it; its
    // cycles too, its bytes maybe not. Only for
    // forms that have no message: an operand of a mode the row takes (no
    // immediate value on a store, a jump or NEG..CLR; a direct or indexed
    // address on a bit instruction).
    EncodedInstruction length(const InstructionRow &row, char registerLetter, const Operand &read, LinePosition where);

    // The operands of an instruction that the caller has read itself (the
    // plain lines of the pass that reports): the first as Evaluator::operand
    // gives it, the mask of a bit instruction and the target of a branch.
    struct ReadOperands {
        Operand first;
        std::uint16_t mask = 0;
        std::uint16_t target = 0;
    };
    // All the bytes of such an instruction, with the messages of its form
    // (`mnemonic` as written, for their text).
    EncodedInstruction encodeRead(const InstructionRow &row, char registerLetter, std::string_view mnemonic,
                                  const ReadOperands &read, LinePosition where);

private:
    EncodedInstruction encodeRow(const InstructionRow &row, char registerLetter, OperandCursor &at, LinePosition where,
                                 Encoding how);
    bool commonForm(EncodedInstruction &e, const InstructionRow &row, char reg, LinePosition where);
    // The register letter an instruction is assembled with, in upper case.
    char finalLetter(const InstructionRow &row, char registerLetter) const;
    void branch(EncodedInstruction &e, hc11::Mnemonic m, OperandCursor &at, LinePosition where, Encoding how);
    void stack(EncodedInstruction &e, const InstructionRow &row, char reg);
    void memory(EncodedInstruction &e, const InstructionRow &row, char reg, OperandCursor &at, LinePosition where);
    void bitOperation(EncodedInstruction &e, const InstructionRow &row, OperandCursor &at, LinePosition where,
                      Encoding how);
    // The prefix and opcode of the chip's form of an instruction, and its cycles.
    void opcode(EncodedInstruction &e, hc11::Mnemonic m, hc11::Mode mode);
    // The opcode and operand bytes of the direct, indexed (by the operand's
    // register) and extended forms.
    void addressForm(EncodedInstruction &e, hc11::Mnemonic m, const Operand &o, AddressingMode mode);
    // The operand of the line's address forms.
    Operand operand(OperandCursor &at, LinePosition where);
    // The displacement from the end of an instruction of `length` bytes to a target.
    void displacement(EncodedInstruction &e, OperandCursor &at, LinePosition where, int length);

    bool extended() const { return evaluator_.language() == SourceLanguage::Extended; }
    // The details of the messages, with the mnemonic of the line.
    void reportExtraText(const OperandCursor &at);
    void reportNeedsRegister(InstructionKind kind);
    void reportNoImmediate(const Operand &o);
    void reportByte(std::uint16_t value, bool offset);
    std::string mnemonic() const { return std::string(mnemonic_); }
    // The mask of a bit instruction and the target of a branch: read by the
    // caller, or evaluated at the cursor.
    std::uint16_t fieldValue(OperandCursor &at, LinePosition where, std::uint16_t ReadOperands::*field);

    const InstructionRow *row_ = nullptr;   // of the line being encoded
    std::string_view mnemonic_;          // and its mnemonic as written
    Encoding how_ = Encoding::Complete;  // and how much of it is wanted
    const Operand *read_ = nullptr;      // the first operand the caller read, for length() and encodeRead()
    const ReadOperands *readAll_ = nullptr;   // every operand the caller read, for encodeRead()

    Evaluator &evaluator_;
    Diagnostics &diagnostics_;
};

}  // namespace orvek

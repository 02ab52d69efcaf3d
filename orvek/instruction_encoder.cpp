// The encoders of the instruction kinds. Each names the chip's instruction
// (from the row and the register letter) and the addressing mode (from the
// operand), and takes the opcode from the one description of the
// instruction set.
//
// Where the chip has no form for what a line wrote, orvek assembles one of
// the chip's forms in its place, as it always has, so that the length and
// every address after the line hold. "An unread index" below is an operand
// with a comma and no index register after it ('$12,Z': "syntax error").
// - A direct address on an instruction without a direct form (NEG..CLR,
//   the shifts, JMP) is assembled extended: without a message, or with
//   "Invalid addressing mode" where -x's '<' asked for the direct form.
// - An immediate value or an unread index on a store or JSR ("immediet not
//   allowed"): the direct form, with the value's low byte; on NEG..CLR and
//   the shifts the extended form with the value, and on JMP ("Invalid
//   addressing mode") the extended form too.
// - An unread index on an instruction with an immediate form: the opcode
//   of the immediate form alone, without operand bytes.
// - A stem without the register letter it needs, or with one it has no
//   form of ("need register operand"): its A form (LDAA, STAA, ADDA, PSHA).
// - A bit instruction given an immediate value ("Immediate not allowed")
//   or an unread index: the X-indexed form; given an address above $FF
//   ("operand must be in zeropage"): the direct form, with the address's
//   low byte.
// An unknown mnemonic is no instruction: the assembler puts one 00 byte.
#include "instruction_encoder.h"

#include <cassert>

namespace orvek {

namespace {

using K = InstructionKind;
using M = AddressingMode;
using Md = hc11::Mode;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The row of every mnemonic and mode of the description, built by the
// compiler, so that finding an opcode is one look instead of a walk.
constexpr int MODE_COUNT = static_cast<int>(Md::IndexedYMaskBranch) + 1;
struct FormIndex {
    const hc11::OpcodeRow *row[hc11::mnemonicCount][MODE_COUNT] = {};
};
constexpr FormIndex buildFormIndex() {
    FormIndex index;
    for (const hc11::OpcodeRow *r = hc11::begin(); r != hc11::end(); ++r)
        if (!index.row[static_cast<int>(r->mnemonic)][static_cast<int>(r->mode)])
            index.row[static_cast<int>(r->mnemonic)][static_cast<int>(r->mode)] = r;
    return index;
}
constexpr FormIndex FORMS = buildFormIndex();

const hc11::OpcodeRow *form(hc11::Mnemonic m, Md mode) {
    return FORMS.row[static_cast<int>(m)][static_cast<int>(mode)];
}

// The immediate form of an instruction: one byte or a word.
Md immediateMode(hc11::Mnemonic m) { return form(m, Md::Immediate8) ? Md::Immediate8 : Md::Immediate16; }

Md indexedMode(const Operand &o) { return o.index == IndexRegister::Y ? Md::IndexedY : Md::IndexedX; }

bool noOperand(M mode) { return mode == M::Immediate || mode == M::None; }

bool outOfBranchRange(std::uint16_t d) { return d > 0x7F && d < 0xFF80; }

// A stray '#' before a jump target is dropped by the extended language.
void skipStrayImmediate(OperandCursor &at, bool extended) {
    if (extended && at.peek() == '#') at.skip();
}

}  // namespace

EncodedInstruction InstructionEncoder::encode(const ParsedLine &line, LinePosition where, Encoding how) {
    mnemonic_ = line.mnemonic.view();
    OperandCursor at(line.operand.c_str());
    return encodeRow(*line.instruction, line.registerLetter, at, where, how);
}

EncodedInstruction InstructionEncoder::length(const InstructionRow &row, char registerLetter, const Operand &read,
                                              LinePosition where) {
    read_ = &read;
    EncodedInstruction e;
    if (commonForm(e, row, finalLetter(row, registerLetter), where)) {
        read_ = nullptr;
        return e;
    }
    mnemonic_ = row.mnemonic;
    OperandCursor at("");
    e = encodeRow(row, registerLetter, at, where, Encoding::LengthOnly);
    read_ = nullptr;
    return e;
}

EncodedInstruction InstructionEncoder::encodeRead(const InstructionRow &row, char registerLetter,
                                                  std::string_view mnemonic, const ReadOperands &read,
                                                  LinePosition where) {
    read_ = &read.first;
    readAll_ = &read;
    EncodedInstruction e;
    if (commonForm(e, row, finalLetter(row, registerLetter), where)) {
        read_ = nullptr;
        readAll_ = nullptr;
        return e;
    }
    mnemonic_ = mnemonic;
    OperandCursor at("");
    e = encodeRow(row, registerLetter, at, where, Encoding::Complete);
    read_ = nullptr;
    readAll_ = nullptr;
    return e;
}

std::uint16_t InstructionEncoder::fieldValue(OperandCursor &at, LinePosition where,
                                             std::uint16_t ReadOperands::*field) {
    return readAll_ ? readAll_->*field : evaluator_.expression(at, where).value;
}

// The forms of most lines, for operands the caller read, in one step: the
// chip's form of the operand's mode where the instruction has it (an
// address on NEG..CLR, the shifts and JMP extended, as they have no direct
// form), its opcode and operand bytes. False where the general way is
// needed: a form with a message (a missing register letter, an immediate
// value where there is none or too large, an offset beyond a byte, a bit
// instruction's address beyond the direct page, a branch too far) or one
// that takes more than the operands read.
// The extended language takes LDA, STA, ORA (and LDB, STB, ORB) without
// a register letter, as older Motorola assemblers did.
char InstructionEncoder::finalLetter(const InstructionRow &row, char registerLetter) const {
    const char reg = upper(registerLetter);
    return extended() && reg == 0 ? row.impliedLetter : reg;
}

bool InstructionEncoder::commonForm(EncodedInstruction &e, const InstructionRow &row, char reg, LinePosition where) {
    const Operand &o = *read_;
    hc11::Mnemonic m = row.instruction;
    const bool complete = readAll_ != nullptr;
    Md mode;
    switch (row.kind) {
    case K::Inherent: mode = Md::Inherent; break;
    case K::Branch: mode = Md::Relative; break;
    case K::Stack:
        if (!instruction_table::registerForm(row, reg, m)) return false;
        mode = Md::Inherent;
        break;
    case K::BitSetClear:
    case K::BitBranch: {
        const bool branches = row.kind == K::BitBranch;
        if (o.mode == M::Direct)
            mode = branches ? Md::DirectMaskBranch : Md::DirectMask;
        else if (o.mode == M::Indexed && o.index == IndexRegister::X)
            mode = branches ? Md::IndexedXMaskBranch : Md::IndexedXMask;
        else if (o.mode == M::Indexed)
            mode = branches ? Md::IndexedYMaskBranch : Md::IndexedYMask;
        else
            return false;
        if (complete && static_cast<std::int16_t>(readAll_->mask) > 255) return false;
        break;
    }
    case K::ReadModifyWrite:
    case K::Shift:
        if (instruction_table::registerForm(row, reg, m)) {
            mode = Md::Inherent;
            break;
        }
        [[fallthrough]];
    default:
        if ((row.kind == K::Accumulator || row.kind == K::AddSubtract || row.kind == K::StoreAccumulator) &&
            !instruction_table::registerForm(row, reg, m))
            return false;
        switch (o.mode) {
        case M::Direct: mode = form(m, Md::Direct) ? Md::Direct : Md::Extended; break;
        case M::Extended: mode = Md::Extended; break;
        case M::Indexed:
            if (o.value > 0xFF) return false;
            mode = indexedMode(o);
            break;
        case M::Immediate:
            mode = immediateMode(m);
            if (mode == Md::Immediate8 && o.value > 0xFF) return false;
            break;
        default: return false;
        }
        break;
    }
    const hc11::OpcodeRow *r = form(m, mode);
    if (!r) return false;   // no immediate form: a message
    if (!complete) {
        // For its length alone.
        e.length = r->length;
        e.cycles = r->cycles;
        return true;
    }
    std::uint16_t displacement = 0;
    if (mode == Md::Relative || mode == Md::DirectMaskBranch || mode == Md::IndexedXMaskBranch ||
        mode == Md::IndexedYMaskBranch) {
        displacement = static_cast<std::uint16_t>(readAll_->target - where.location - r->length);
        if (outOfBranchRange(displacement)) return false;
    }
    if (r->page != hc11::Page::Plain) e.append(hc11::opcodeBytes(*r).bytes[0]);
    e.append(r->opcode);
    e.cycles = r->cycles;
    switch (mode) {
    case Md::Inherent: break;
    case Md::Relative: e.append(static_cast<std::uint8_t>(displacement)); break;
    case Md::Extended:
    case Md::Immediate16: e.appendWord(o.value); break;
    case Md::DirectMask:
    case Md::IndexedXMask:
    case Md::IndexedYMask:
        e.append(static_cast<std::uint8_t>(o.value));
        e.append(static_cast<std::uint8_t>(readAll_->mask));
        break;
    case Md::DirectMaskBranch:
    case Md::IndexedXMaskBranch:
    case Md::IndexedYMaskBranch:
        e.append(static_cast<std::uint8_t>(o.value));
        e.append(static_cast<std::uint8_t>(readAll_->mask));
        e.append(static_cast<std::uint8_t>(displacement));
        break;
    default: e.append(static_cast<std::uint8_t>(o.value)); break;   // direct, indexed, an immediate byte
    }
    return true;
}

EncodedInstruction InstructionEncoder::encodeRow(const InstructionRow &row, char registerLetter, OperandCursor &at,
                                                 LinePosition where, Encoding how) {
    EncodedInstruction e;
    how_ = how;
    row_ = &row;
    const char reg = finalLetter(row, registerLetter);
    switch (row.kind) {
    case K::Inherent: opcode(e, row.instruction, Md::Inherent); break;
    case K::Branch: branch(e, row.instruction, at, where, how); break;
    case K::Stack: stack(e, row, reg); break;
    case K::BitSetClear:
    case K::BitBranch: bitOperation(e, row, at, where, how); break;
    default: memory(e, row, reg, at, where); break;
    }
    return e;
}

void InstructionEncoder::opcode(EncodedInstruction &e, hc11::Mnemonic m, Md mode) {
    const hc11::OpcodeRow *row = form(m, mode);
    // Every form asked for is one the chip has: the encoders choose it so.
    assert(row);
    if (!row) return;
    const hc11::OpcodeBytes opcode = hc11::opcodeBytes(*row);
    for (int i = 0; i < opcode.count; i++) e.append(opcode.bytes[static_cast<std::size_t>(i)]);
    e.cycles = row->cycles;
}

void InstructionEncoder::displacement(EncodedInstruction &e, OperandCursor &at, LinePosition where, int length) {
    const std::uint16_t target = fieldValue(at, where, &ReadOperands::target);
    std::uint16_t d = static_cast<std::uint16_t>(target - where.location - length);
    reportExtraText(at);
    if (outOfBranchRange(d))
        diagnostics_.report(LineMessage::BranchOutOfRange,
                            describe(detail::BRANCH_TOO_FAR, unsigned{target}, long{static_cast<std::int16_t>(d)}));
    e.append(static_cast<std::uint8_t>(d));
}

void InstructionEncoder::branch(EncodedInstruction &e, hc11::Mnemonic m, OperandCursor &at, LinePosition where,
                                Encoding how) {
    opcode(e, m, Md::Relative);
    if (how == Encoding::LengthOnly)
        e.append(0);
    else
        displacement(e, at, where, e.length + 1);
}

void InstructionEncoder::stack(EncodedInstruction &e, const InstructionRow &row, char reg) {
    hc11::Mnemonic m = row.instruction;
    if (!instruction_table::registerForm(row, reg, m)) reportNeedsRegister(K::Stack);
    opcode(e, m, Md::Inherent);
}

void InstructionEncoder::addressForm(EncodedInstruction &e, hc11::Mnemonic m, const Operand &o, M mode) {
    switch (mode) {
    case M::Direct:
        opcode(e, m, Md::Direct);
        e.append(static_cast<std::uint8_t>(o.value));
        break;
    case M::Indexed:
        opcode(e, m, indexedMode(o));
        if (o.value > 0xFF) reportByte(o.value, true);
        e.append(static_cast<std::uint8_t>(o.value));
        break;
    case M::Extended:
        opcode(e, m, Md::Extended);
        e.appendWord(o.value);
        break;
    default: break;
    }
}

void InstructionEncoder::memory(EncodedInstruction &e, const InstructionRow &row, char reg, OperandCursor &at,
                                LinePosition where) {
    hc11::Mnemonic m = row.instruction;
    switch (row.kind) {
    case K::ReadModifyWrite:
    case K::Shift: {
        // The accumulator forms (NEGA, CLRB, LSRD) are inherent.
        if (instruction_table::registerForm(row, reg, m)) {
            opcode(e, m, Md::Inherent);
            return;
        }
        Operand o = operand(at, where);
        if (o.forcedDirect)
            diagnostics_.report(LineMessage::InvalidAddressingMode, describe(detail::NO_DIRECT_FORM, mnemonic().c_str()));
        if (o.mode == M::Indexed) {
            addressForm(e, m, o, M::Indexed);
        } else {
            // No direct form on these: a short address is assembled extended.
            if (noOperand(o.mode)) reportNoImmediate(o);
            addressForm(e, m, o, M::Extended);
        }
        break;
    }
    case K::StoreAccumulator: {
        if (!instruction_table::registerForm(row, reg, m)) reportNeedsRegister(row.kind);
        Operand o = operand(at, where);
        if (noOperand(o.mode)) reportNoImmediate(o);
        addressForm(e, m, o, noOperand(o.mode) ? M::Direct : o.mode);
        break;
    }
    case K::Jump: {
        // JMP has no direct form: indexed or extended.
        skipStrayImmediate(at, extended());
        Operand o = operand(at, where);
        if (o.forcedDirect)
            diagnostics_.report(LineMessage::InvalidAddressingMode, describe(detail::NO_DIRECT_FORM, mnemonic().c_str()));
        if (o.mode == M::Indexed) {
            addressForm(e, m, o, M::Indexed);
        } else {
            if (noOperand(o.mode))
                diagnostics_.report(LineMessage::InvalidAddressingMode, describe(detail::JUMP_FORMS, mnemonic().c_str()));
            addressForm(e, m, o, M::Extended);
        }
        break;
    }
    case K::MemoryOnly:
    case K::StoreX:
    case K::StoreY: {
        if (m == hc11::Mnemonic::JSR) skipStrayImmediate(at, extended());
        Operand o = operand(at, where);
        if (noOperand(o.mode)) reportNoImmediate(o);
        addressForm(e, m, o, noOperand(o.mode) ? M::Direct : o.mode);
        break;
    }
    case K::Accumulator:
    case K::AddSubtract:
        if (!instruction_table::registerForm(row, reg, m)) reportNeedsRegister(row.kind);
        [[fallthrough]];
    case K::LoadWord:
    case K::CompareD:
    case K::IndexX:
    case K::IndexY: {
        Operand o = operand(at, where);
        if (o.mode == M::None) {
            opcode(e, m, immediateMode(m));
        } else if (o.mode != M::Immediate) {
            addressForm(e, m, o, o.mode);
        } else if (immediateMode(m) == Md::Immediate16) {
            opcode(e, m, Md::Immediate16);
            e.appendWord(o.value);
        } else {
            opcode(e, m, Md::Immediate8);
            // The extended language also takes a negative byte: #-1 is FF.
            const bool negativeByte = extended() && o.value >= 0xFF80;
            if (o.value > 0xFF && !negativeByte) reportByte(o.value, false);
            e.append(static_cast<std::uint8_t>(o.value));
        }
        break;
    }
    default: break;
    }
    reportExtraText(at);
}

// For the length alone an immediate value is not read: the length of an
// immediate operand's form never depends on its value (and the pass that
// wants only lengths reports nothing).
Operand InstructionEncoder::operand(OperandCursor &at, LinePosition where) {
    if (read_) return *read_;
    if (how_ == Encoding::LengthOnly && at.peek() == '#') {
        Operand o;
        o.mode = M::Immediate;
        return o;
    }
    return evaluator_.operand(at, where);
}

void InstructionEncoder::reportExtraText(const OperandCursor &at) {
    // Only the reporting pass records; the detail is made only there.
    if (at.atEnd() || !diagnostics_.recording()) return;
    diagnostics_.report(LineMessage::ExtraCharacterInOperand, describe(detail::EXTRA_TEXT, at.position()),
                        at.position());
}

// "'LDA' needs a register letter: LDAA or LDAB"
void InstructionEncoder::reportNeedsRegister(K kind) {
    if (!diagnostics_.recording()) return;
    const std::string stem(row_->mnemonic);
    std::string forms = stem + "A";
    if (kind == K::Stack) forms += ", " + stem + "B, " + stem + "X or " + stem + "Y";
    else if (kind == K::AddSubtract) forms += ", " + stem + "B or " + stem + "D";
    else forms += " or " + stem + "B";
    diagnostics_.report(LineMessage::NeedRegisterOperand, describe(detail::WHICH_REGISTER, mnemonic().c_str(), forms.c_str()));
}

void InstructionEncoder::reportNoImmediate(const Operand &o) {
    diagnostics_.report(LineMessage::ImmediateNotAllowed,
                        describe(o.mode == M::None ? detail::NO_ADDRESS : detail::NO_IMMEDIATE, mnemonic().c_str()));
}

void InstructionEncoder::reportByte(std::uint16_t value, bool offset) {
    diagnostics_.report(LineMessage::ValueOutOfRange,
                        describe(offset ? detail::OFFSET_NOT_ONE_BYTE : detail::NOT_ONE_BYTE, unsigned{value}));
}

void InstructionEncoder::bitOperation(EncodedInstruction &e, const InstructionRow &row, OperandCursor &at,
                                      LinePosition where, Encoding how) {
    const bool branches = row.kind == K::BitBranch;
    Operand o = operand(at, where);
    // Only the direct form exists, so the extended language takes a forward
    // reference that turns out below $100 as direct, without a message.
    if (extended() && o.mode == M::Extended && o.forward && o.value < 0x100) o.mode = M::Direct;
    const Md direct = branches ? Md::DirectMaskBranch : Md::DirectMask;
    Md mode = branches ? Md::IndexedXMaskBranch : Md::IndexedXMask;
    switch (o.mode) {
    case M::Direct: mode = direct; break;
    case M::Extended:
        diagnostics_.report(LineMessage::OperandMustBeInZeroPage,
                            describe(detail::NOT_ZERO_PAGE, unsigned{o.value}, mnemonic().c_str()));
        mode = direct;
        break;
    case M::Immediate:
        diagnostics_.report(LineMessage::BitImmediateNotAllowed, describe(detail::BIT_ADDRESS, mnemonic().c_str()));
        break;
    case M::Indexed:
        if (o.index == IndexRegister::Y) mode = branches ? Md::IndexedYMaskBranch : Md::IndexedYMask;
        break;
    default: break;
    }
    opcode(e, row.instruction, mode);
    e.append(static_cast<std::uint8_t>(o.value));
    if (how == Encoding::LengthOnly) {
        e.append(0);                // the mask
        if (branches) e.append(0);  // the displacement
        return;
    }

    // The fields are joined by one blank each.
    // (The fields the caller read are all there.)
    const char *fields = branches ? detail::BIT_BRANCH_FIELDS : detail::BIT_SET_FIELDS;
    if (at.peek() != ' ' && !readAll_)
        diagnostics_.report(LineMessage::RequiredSecondOperand, describe(detail::BIT_FIELDS, mnemonic().c_str(), fields),
                            at.position());
    at.skip();
    if (extended() && at.peek() == '#') at.skip();   // 'BSET PORTA,#$80'
    std::int16_t mask = static_cast<std::int16_t>(fieldValue(at, where, &ReadOperands::mask));
    if (mask > 255) reportByte(static_cast<std::uint16_t>(mask), false);
    e.append(static_cast<std::uint8_t>(mask));
    if (!branches) {
        reportExtraText(at);
        return;
    }
    if (at.peek() != ' ' && !readAll_)
        diagnostics_.report(LineMessage::RequiredThirdOperand, describe(detail::BIT_FIELDS, mnemonic().c_str(), fields),
                            at.position());
    at.skip();
    // Relative to the next instruction: the displacement byte is still to come.
    displacement(e, at, where, e.length + 1);
}

}  // namespace orvek

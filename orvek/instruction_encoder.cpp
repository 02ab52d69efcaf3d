// The encoders of the instruction kinds. Each completes the base bytes of
// the table row from the register letter and the operand.
#include "instruction_encoder.h"

namespace orvek {

namespace {

using K = InstructionKind;
using M = AddressingMode;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Opcode offsets of the addressing modes from the immediate column.
constexpr std::uint8_t DIRECT_COLUMN = 0x10;
constexpr std::uint8_t INDEXED_COLUMN = 0x20;
constexpr std::uint8_t EXTENDED_COLUMN = 0x30;

// How an instruction reaches its index registers: most put page 18 in front
// for Y; the X-register ones use page CD for Y; the Y-register ones change
// their 18 into 1A for X; CPD changes its 1A into CD for Y.
enum class IndexPages { YByPage18, YByPageCD, XByPage1A, CompareD };

IndexPages indexPages(K kind) {
    switch (kind) {
    case K::StoreX:
    case K::IndexX: return IndexPages::YByPageCD;
    case K::StoreY:
    case K::IndexY: return IndexPages::XByPage1A;
    case K::CompareD: return IndexPages::CompareD;
    default: return IndexPages::YByPage18;
    }
}

bool noOperand(M mode) { return mode == M::Immediate || mode == M::None; }

bool outOfBranchRange(std::uint16_t d) { return d > 0x7F && d < 0xFF80; }

// The extended language takes LDA, STA and ORA without a register letter
// for LDAA, STAA and ORAA, as older Motorola assemblers did.
bool meansAccumulatorA(const InstructionRow &row) {
    return row.mnemonic == "LDA" || row.mnemonic == "STA" || row.mnemonic == "ORA";
}
// LDB, STB and ORB likewise for LDAB, STAB and ORAB.
bool meansAccumulatorB(const InstructionRow &row) {
    return row.mnemonic == "LDB" || row.mnemonic == "STB" || row.mnemonic == "ORB";
}

// A stray '#' before a jump target is dropped by the extended language.
void skipStrayImmediate(OperandCursor &at, bool extended) {
    if (extended && at.peek() == '#') at.skip();
}

}  // namespace

EncodedInstruction InstructionEncoder::encode(const ParsedLine &line, LinePosition where, Encoding how) {
    EncodedInstruction e;
    line_ = &line;
    const InstructionRow &row = *line.instruction;
    for (int i = 0; i < row.length; i++) e.append(row.opcode[static_cast<std::size_t>(i)]);
    OperandCursor at(line.operand.c_str());
    char reg = upper(line.registerLetter);
    if (extended() && reg == 0 && meansAccumulatorA(row)) reg = 'A';
    if (extended() && reg == 0 && meansAccumulatorB(row)) reg = 'B';
    switch (row.kind) {
    case K::Inherent: break;
    case K::Branch: branch(e, at, where, how); break;
    case K::Stack: stack(e, reg); break;
    case K::BitSetClear:
    case K::BitBranch: bitOperation(e, row.kind, at, where, how); break;
    default: memory(e, row.kind, reg, at, where); break;
    }
    return e;
}

void InstructionEncoder::displacement(EncodedInstruction &e, OperandCursor &at, LinePosition where, int length) {
    std::uint16_t target = evaluator_.expression(at, where).value;
    std::uint16_t d = static_cast<std::uint16_t>(target - where.location - length);
    reportExtraText(at);
    if (outOfBranchRange(d))
        diagnostics_.report(LineMessage::BranchOutOfRange,
                            describe(detail::BRANCH_TOO_FAR, unsigned{target}, long{static_cast<std::int16_t>(d)}));
    e.append(static_cast<std::uint8_t>(d));
}

void InstructionEncoder::branch(EncodedInstruction &e, OperandCursor &at, LinePosition where, Encoding how) {
    if (how == Encoding::LengthOnly)
        e.append(0);
    else
        displacement(e, at, where, 2);
}

void InstructionEncoder::stack(EncodedInstruction &e, char reg) {
    const bool pull = e.bytes[0] == 0x32;   // 32 PUL, 36 PSH: the A forms
    switch (reg) {
    case 'A': break;
    case 'B': e.bytes[0]++; break;
    case 'X': e.bytes[0] = pull ? 0x38 : 0x3C; break;
    case 'Y':
        e.bytes[0] = 0x18;
        e.append(pull ? 0x38 : 0x3C);
        break;
    default: reportNeedsRegister(K::Stack); break;
    }
}

Operand InstructionEncoder::indexedOperand(EncodedInstruction &e, K kind, OperandCursor &at, LinePosition where) {
    Operand o = evaluator_.operand(at, where);
    if (o.mode != M::Indexed) return o;
    switch (indexPages(kind)) {
    case IndexPages::YByPage18:
        if (o.index == IndexRegister::Y) e.prepend(0x18);
        break;
    case IndexPages::YByPageCD:
        if (o.index == IndexRegister::Y) e.prepend(0xCD);
        break;
    case IndexPages::XByPage1A:
        if (o.index == IndexRegister::X) e.bytes[0] = 0x1A;
        break;
    case IndexPages::CompareD:
        if (o.index == IndexRegister::Y) e.bytes[0] = 0xCD;
        break;
    }
    return o;
}

void InstructionEncoder::addressForm(EncodedInstruction &e, const Operand &o, M mode) {
    switch (mode) {
    case M::Direct:
        e.opcode() += DIRECT_COLUMN;
        e.append(static_cast<std::uint8_t>(o.value));
        break;
    case M::Indexed:
        e.opcode() += INDEXED_COLUMN;
        if (o.value > 0xFF) reportByte(o.value, true);
        e.append(static_cast<std::uint8_t>(o.value));
        break;
    case M::Extended:
        e.opcode() += EXTENDED_COLUMN;
        e.appendWord(o.value);
        break;
    default: break;
    }
}

void InstructionEncoder::memory(EncodedInstruction &e, K kind, char reg, OperandCursor &at, LinePosition where) {
    switch (kind) {
    case K::ReadModifyWrite:
    case K::Shift: {
        // The accumulator forms are inherent: 4x for A, 5x for B, LSRD and ASLD for D.
        if (reg == 'A') return;
        if (reg == 'B') {
            e.bytes[0] += 0x10;
            return;
        }
        if (kind == K::Shift && reg == 'D') {
            e.bytes[0] = e.bytes[0] == 0x44 ? 0x04 : 0x05;
            return;
        }
        Operand o = indexedOperand(e, kind, at, where);
        if (o.forcedDirect)
            diagnostics_.report(LineMessage::InvalidAddressingMode, describe(detail::NO_DIRECT_FORM, mnemonic().c_str()));
        if (o.mode == M::Indexed) {
            addressForm(e, o, M::Indexed);
        } else {
            // No direct form on these: a short address is assembled extended.
            if (noOperand(o.mode)) reportNoImmediate(o);
            addressForm(e, o, M::Extended);
        }
        break;
    }
    case K::StoreAccumulator: {
        if (reg != 'A' && reg != 'B') reportNeedsRegister(kind);
        if (reg == 'B') e.bytes[0] += 0x40;
        Operand o = indexedOperand(e, kind, at, where);
        if (noOperand(o.mode)) reportNoImmediate(o);
        addressForm(e, o, noOperand(o.mode) ? M::Direct : o.mode);
        break;
    }
    case K::Jump: {
        // JMP has no direct form: 6E indexed, 7E extended.
        skipStrayImmediate(at, extended());
        Operand o = indexedOperand(e, kind, at, where);
        if (o.forcedDirect)
            diagnostics_.report(LineMessage::InvalidAddressingMode, describe(detail::NO_DIRECT_FORM, mnemonic().c_str()));
        if (o.mode == M::Indexed) {
            if (o.value > 0xFF) reportByte(o.value, true);
            e.append(static_cast<std::uint8_t>(o.value));
        } else {
            if (noOperand(o.mode))
                diagnostics_.report(LineMessage::InvalidAddressingMode, describe(detail::JUMP_FORMS, mnemonic().c_str()));
            e.opcode() += 0x10;
            e.appendWord(o.value);
        }
        break;
    }
    case K::MemoryOnly:
    case K::StoreX:
    case K::StoreY: {
        if (e.opcode() == 0x8D) skipStrayImmediate(at, extended());   // JSR
        Operand o = indexedOperand(e, kind, at, where);
        if (noOperand(o.mode)) reportNoImmediate(o);
        addressForm(e, o, noOperand(o.mode) ? M::Direct : o.mode);
        break;
    }
    case K::LoadWord:
    case K::CompareD:
    case K::IndexX:
    case K::IndexY: {
        Operand o = indexedOperand(e, kind, at, where);
        if (o.mode == M::Immediate)
            e.appendWord(o.value);
        else
            addressForm(e, o, o.mode);
        break;
    }
    case K::Accumulator:
    case K::AddSubtract: {
        const bool wordForm = kind == K::AddSubtract && reg == 'D';
        if (reg != 'A' && reg != 'B' && !wordForm) reportNeedsRegister(kind);
        if (wordForm) e.bytes[0] = e.bytes[0] == 0x80 ? 0x83 : 0xC3;   // SUBD, ADDD
        if (reg == 'B') e.bytes[0] += 0x40;
        Operand o = indexedOperand(e, kind, at, where);
        if (o.mode != M::Immediate) {
            addressForm(e, o, o.mode);
        } else if (wordForm) {
            e.appendWord(o.value);
        } else {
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

void InstructionEncoder::reportExtraText(const OperandCursor &at) {
    // Only the reporting pass records; the detail is made only there.
    if (at.atEnd() || !diagnostics_.recording()) return;
    diagnostics_.report(LineMessage::ExtraCharacterInOperand, describe(detail::EXTRA_TEXT, at.position()),
                        at.position());
}

// "'LDA' needs a register letter: LDAA or LDAB"
void InstructionEncoder::reportNeedsRegister(K kind) {
    if (!diagnostics_.recording()) return;
    const std::string stem(line_->instruction->mnemonic);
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

void InstructionEncoder::bitOperation(EncodedInstruction &e, K kind, OperandCursor &at, LinePosition where,
                                      Encoding how) {
    Operand o = indexedOperand(e, kind, at, where);
    // The direct forms: 1C/1D become 14/15, 1E/1F become 12/13.
    const std::uint8_t directMask = kind == K::BitSetClear ? 0xF7 : 0xF3;
    // Only the direct form exists, so the extended language takes a forward
    // reference that turns out below $100 as direct, without a message.
    if (extended() && o.mode == M::Extended && o.forward && o.value < 0x100) o.mode = M::Direct;
    switch (o.mode) {
    case M::Direct: e.bytes[0] &= directMask; break;
    case M::Extended:
        diagnostics_.report(LineMessage::OperandMustBeInZeroPage,
                            describe(detail::NOT_ZERO_PAGE, unsigned{o.value}, mnemonic().c_str()));
        e.bytes[0] &= directMask;
        break;
    case M::Immediate:
        diagnostics_.report(LineMessage::BitImmediateNotAllowed, describe(detail::BIT_ADDRESS, mnemonic().c_str()));
        break;
    default: break;
    }
    e.append(static_cast<std::uint8_t>(o.value));
    if (how == Encoding::LengthOnly) {
        e.append(0);                              // the mask
        if (kind == K::BitBranch) e.append(0);    // the displacement
        return;
    }

    // The fields are joined by one blank each.
    const char *fields = kind == K::BitSetClear ? detail::BIT_SET_FIELDS : detail::BIT_BRANCH_FIELDS;
    if (at.peek() != ' ')
        diagnostics_.report(LineMessage::RequiredSecondOperand, describe(detail::BIT_FIELDS, mnemonic().c_str(), fields),
                            at.position());
    at.skip();
    if (extended() && at.peek() == '#') at.skip();   // 'BSET PORTA,#$80'
    std::int16_t mask = static_cast<std::int16_t>(evaluator_.expression(at, where).value);
    if (mask > 255) reportByte(static_cast<std::uint16_t>(mask), false);
    e.append(static_cast<std::uint8_t>(mask));
    if (kind == K::BitSetClear) {
        reportExtraText(at);
        return;
    }
    if (at.peek() != ' ')
        diagnostics_.report(LineMessage::RequiredThirdOperand, describe(detail::BIT_FIELDS, mnemonic().c_str(), fields),
                            at.position());
    at.skip();
    // Relative to the next instruction: the displacement byte is still to come.
    displacement(e, at, where, e.length + 1);
}

}  // namespace orvek

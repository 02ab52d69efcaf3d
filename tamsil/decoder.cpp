// Decoding of one MC68HC11 instruction: the prefix bytes, the opcode map
// row, and the operand texts written into the instruction's text field.
#include "decoder.h"

#include <cstring>

#include "hex_text.h"

namespace tamsil {

namespace {

// Reads the operands of one instruction from the image after the bytes
// already taken and notes the addresses they name; with text, it also
// writes them into the instruction's text.
template <bool withText>
class OperandWriter {
public:
    OperandWriter(const Image &image, Instruction &instruction, bool indexByY)
        : image_(image), insn_(instruction), indexLetter_(indexByY ? 'Y' : 'X') {}

    void write(std::uint8_t opcode, OperandForm form, ReferenceKind kind);

private:
    std::uint8_t take() {
        std::uint32_t at = insn_.address + insn_.length++;
        if (!image_.isLoaded(at)) insn_.readsUnloaded = true;
        return image_.byteAt(at);
    }
    void put(char c) {
        if constexpr (withText) insn_.text[column_++] = c;
    }
    void put(const char *s) {
        while (*s) put(*s++);
    }
    void putHex(unsigned byte) {
        if constexpr (withText) {
            putHex2(insn_.text + column_, byte);
            column_ += 2;
        }
    }
    void putLabel(const char *lead, unsigned value) {
        put(lead);
        putHex(value >> 8);
        putHex(value);
    }
    void refer(std::uint16_t address, ReferenceKind kind, bool direct, bool extendedWithDirectForm = false) {
        insn_.references[insn_.referenceCount++] = OperandReference{address, kind, direct, extendedWithDirectForm};
    }

    const Image &image_;
    Instruction &insn_;
    char indexLetter_;
    int column_ = Instruction::operandColumn;
};

template <bool withText>
void OperandWriter<withText>::write(std::uint8_t opcode, OperandForm form, ReferenceKind kind) {
    // Bits 4 and 5 of the opcode give the addressing mode of rows 6x to Fx;
    // rows 8x to Fx have all four modes, rows 6x and 7x no direct one.
    bool directFormExists = false;
    if (form == OperandForm::ByRow || form == OperandForm::ByRowWide) {
        directFormExists = opcode >= 0x80;
        static const OperandForm modes[4] = {OperandForm::Immediate8, OperandForm::Direct, OperandForm::Indexed,
                                             OperandForm::Extended};
        int mode = (opcode >> 4) & 3;
        form = mode == 0 && form == OperandForm::ByRowWide ? OperandForm::Immediate16 : modes[mode];
    }
    // The branch target of BRSET and BRCLR follows the mask in the same field.
    if (form != OperandForm::BitBranch) column_ = Instruction::operandColumn;
    switch (form) {
    case OperandForm::Immediate8:
        put("#$");
        putHex(take());
        break;
    case OperandForm::Direct:
    case OperandForm::DirectMask: {
        std::uint8_t address = take();
        putLabel("L", address);
        refer(address, kind, true);
        if (form == OperandForm::DirectMask) {
            put(" $");
            putHex(take());
        }
        break;
    }
    case OperandForm::Indexed:
    case OperandForm::IndexedMask:
        put("$");
        putHex(take());
        put(',');
        put(indexLetter_);
        if (form == OperandForm::IndexedMask) {
            put(" $");
            putHex(take());
        }
        break;
    case OperandForm::Extended: {
        unsigned high = take();
        std::uint16_t address = static_cast<std::uint16_t>(high << 8 | take());
        putLabel("L", address);
        refer(address, kind, false, directFormExists);
        break;
    }
    case OperandForm::Immediate16: {
        unsigned high = take();
        std::uint16_t value = static_cast<std::uint16_t>(high << 8 | take());
        putLabel("#L", value);
        refer(value, kind == ReferenceKind::Word ? ReferenceKind::Immediate : ReferenceKind::None, false);
        break;
    }
    case OperandForm::Relative:
    case OperandForm::BitBranch: {
        auto displacement = static_cast<std::int8_t>(take());
        // A branch counts from address + 2 even after a prefix; BRSET and
        // BRCLR count from the end of the whole instruction.
        std::uint32_t from = form == OperandForm::Relative ? insn_.address + 2 : insn_.address + insn_.length;
        auto target = static_cast<std::uint16_t>(from + static_cast<std::uint32_t>(displacement));
        putLabel(form == OperandForm::Relative ? "L" : " L", target);
        refer(target, kind == ReferenceKind::Label ? kind : ReferenceKind::None, false);
        break;
    }
    default:
        break;
    }
}

bool isPrefix(std::uint8_t byte) { return prefixKindOf(byte) != PrefixKind::None; }

std::string_view trimmed(const char *field, std::size_t width) {
    std::string_view s(field, width);
    std::size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

template <bool withText>
Instruction decodeAt(const Image &image, std::uint32_t address) {
    Instruction insn;
    insn.address = address;
    PrefixKind prefix = PrefixKind::None;
    std::uint8_t opcode;
    for (;;) {
        std::uint32_t at = address + insn.length;
        if (image.isPastEnd(at)) {
            insn.runsPastEnd = true;
            return insn;
        }
        if (!image.isLoaded(at)) insn.readsUnloaded = true;
        opcode = image.byteAt(at);
        insn.length++;
        if (!isPrefix(opcode)) break;
        prefix = prefixKindOf(opcode);
    }
    // The assembler writes at most one prefix, and only before an opcode
    // that the prefix's page defines.
    std::uint32_t opcodeBytes = prefix == PrefixKind::None ? 1 : 2;
    insn.textAssemblesDifferently = insn.length > opcodeBytes || !chipDefines(prefix, opcode);
    const OpcodeRow &row = opcodeMap[opcode];
    Mnemonic name = row.name;
    bool indexByY = prefix == PrefixKind::Page2;
    if (prefix != PrefixKind::None) {
        if (const PrefixRow *changed = prefixRowOf(opcode)) {
            int column = static_cast<int>(prefix) - 1;
            if (changed->name[column] != Mnemonic::SameAsPlain) name = changed->name[column];
            if (changed->index[column] != IndexRegister::Unchanged)
                indexByY = changed->index[column] == IndexRegister::Y;
        }
    }
    insn.undefined = mnemonicNames[static_cast<int>(name)][0] == '*';
    if constexpr (withText) {
        std::memset(insn.text, ' ', Instruction::textWidth);
        std::memcpy(insn.text, mnemonicFields[static_cast<int>(name)].chars, Instruction::operandColumn - 1);
        if (row.accumulator != Accumulator::None) insn.text[3] = static_cast<char>(row.accumulator);
        insn.text[Instruction::operandColumn - 1] = '\t';
    }
    OperandWriter<withText> operands(image, insn, indexByY);
    if (row.firstForm != OperandForm::None) operands.write(opcode, row.firstForm, row.firstReference);
    if (row.secondForm != OperandForm::None) operands.write(opcode, row.secondForm, row.secondReference);
    insn.endsPath = row.flow == Flow::EndsPath;
    return insn;
}

}  // namespace

std::string_view Instruction::mnemonic() const { return trimmed(text, operandColumn - 1); }

std::string_view Instruction::operand() const { return trimmed(text + operandColumn, textWidth - operandColumn); }

Instruction Decoder::decode(std::uint32_t address) const { return decodeAt<true>(image_, address); }

Instruction Decoder::decodeWithoutText(std::uint32_t address) const { return decodeAt<false>(image_, address); }

}  // namespace tamsil

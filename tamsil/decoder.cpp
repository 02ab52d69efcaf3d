// Decoding of one MC68HC11 instruction: the prefix bytes, tamsil's reading
// of the opcode on the page they open, and the operand texts written into
// the instruction's text field.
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
    // The instruction's length must already count its prefix and opcode bytes, because take()
    // reads on from there.
    OperandWriter(const Image &image, Instruction &instruction) : image_(image), insn_(instruction) {}

    void write(const OpcodeReading &reading);

private:
    // The length is also the read position, so calls must follow the order of the bytes in memory.
    // A byte that was never loaded is still taken, and only flagged.
    std::uint8_t take() {
        std::uint32_t at = insn_.address + insn_.length++;
        if (!image_.isLoaded(at)) insn_.readsUnloaded = true;
        return image_.byteAt(at);
    }
    // Without text this does nothing, but take() still runs as an argument of putHex(), so length
    // and references come out the same either way.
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
    // Writes four digits whatever the operand's size: the direct address $40 becomes L0040.
    void putLabel(const char *lead, unsigned value) {
        put(lead);
        putHex(value >> 8);
        putHex(value);
    }
    // Fills the references in operand order. There is room for two, which BRSET and BRCLR with a
    // direct operand use up: the data address, then the target.
    void refer(std::uint16_t address, ReferenceKind kind, bool direct, bool extendedWithDirectForm = false) {
        insn_.references[insn_.referenceCount++] = OperandReference{address, kind, direct, extendedWithDirectForm};
    }
    void direct(ReferenceKind kind) {
        std::uint8_t address = take();
        putLabel("L", address);
        refer(address, kind, true);
    }
    // Notes no reference, since the address depends on what the index register holds at run time.
    void indexed(char indexLetter) {
        put("$");
        putHex(take());
        put(',');
        put(indexLetter);
    }
    void mask() {
        put(" $");
        putHex(take());
    }
    // The target of BRSET and BRCLR, after the mask, counts from the end of
    // the whole instruction.
    void bitBranch(ReferenceKind kind) {
        auto displacement = static_cast<std::int8_t>(take());
        // The displacement was the last byte taken, so length is already complete. For a four-byte
        // BRSET at $E000, a displacement of $FC (-4) gives $E000 + 4 - 4 = $E000. The cast to 16
        // bits wraps targets around the address space.
        auto target = static_cast<std::uint16_t>(insn_.address + insn_.length + static_cast<std::uint32_t>(displacement));
        putLabel(" L", target);
        refer(target, kind, false);
    }

    const Image &image_;
    Instruction &insn_;
    int column_ = Instruction::operandColumn;
};

template <bool withText>
void OperandWriter<withText>::write(const OpcodeReading &reading) {
    using hc11::Mode;
    const char indexLetter = hc11::indexedByY(reading.mode) ? 'Y' : 'X';
    switch (reading.mode) {
    case Mode::Inherent: break;
    case Mode::Immediate8:
        put("#$");
        putHex(take());
        break;
    case Mode::Direct: direct(reading.firstReference); break;
    case Mode::DirectMask:
        direct(reading.firstReference);
        mask();
        break;
    case Mode::DirectMaskBranch:
        direct(reading.firstReference);
        mask();
        bitBranch(reading.secondReference);
        break;
    case Mode::IndexedX:
    case Mode::IndexedY: indexed(indexLetter); break;
    case Mode::IndexedXMask:
    case Mode::IndexedYMask:
        indexed(indexLetter);
        mask();
        break;
    case Mode::IndexedXMaskBranch:
    case Mode::IndexedYMaskBranch:
        indexed(indexLetter);
        mask();
        bitBranch(reading.secondReference);
        break;
    case Mode::Extended: {
        // The high byte is taken in a statement of its own: C++ leaves the order of two take()
        // calls within one | expression open, and the bytes could be swapped.
        unsigned high = take();
        std::uint16_t address = static_cast<std::uint16_t>(high << 8 | take());
        putLabel("L", address);
        refer(address, reading.firstReference, false, reading.extendedWithDirectForm);
        break;
    }
    case Mode::Immediate16: {
        unsigned high = take();
        std::uint16_t value = static_cast<std::uint16_t>(high << 8 | take());
        // The value is written as a label and noted even if it is a plain number; the reference
        // kind lets the caller tell the two apart.
        putLabel("#L", value);
        refer(value, reading.firstReference, false);
        break;
    }
    case Mode::Relative: {
        // The displacement is signed: $FE is -2, so a branch at $E000 with it goes to $E000,
        // itself.
        auto displacement = static_cast<std::int8_t>(take());
        // A branch counts from address + 2, even after a prefix.
        auto target = static_cast<std::uint16_t>(insn_.address + 2 + static_cast<std::uint32_t>(displacement));
        putLabel("L", target);
        refer(target, reading.firstReference, false);
        break;
    }
    }
}

bool isPrefix(std::uint8_t byte) { return hc11::pageOpenedBy(byte) != hc11::Page::Plain; }

// A field of blanks alone gives an empty view. The result points into the field and copies
// nothing.
std::string_view trimmed(const char *field, std::size_t width) {
    std::string_view s(field, width);
    std::size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

template <bool withText>
Instruction decodeAt(const Image &image, std::uint32_t address) {
    Instruction insn;
    insn.address = address;
    hc11::Page page = hc11::Page::Plain;
    std::uint8_t opcode;
    // Each further prefix replaces the page, so the last one before the opcode decides how it is
    // read.
    for (;;) {
        std::uint32_t at = address + insn.length;
        // Tested before the byte is counted, so length covers only the bytes taken so far. The
        // early return leaves reading null, which callers must check before using it.
        if (image.isPastEnd(at)) {
            insn.runsPastEnd = true;
            return insn;
        }
        if (!image.isLoaded(at)) insn.readsUnloaded = true;
        opcode = image.byteAt(at);
        insn.length++;
        if (!isPrefix(opcode)) break;
        page = hc11::pageOpenedBy(opcode);
    }
    const OpcodeReading &reading = readingOf(page, opcode);
    // The assembler writes at most one prefix, and only before an opcode
    // that the prefix's page defines.
    std::uint32_t opcodeBytes = page == hc11::Page::Plain ? 1 : 2;
    // Must be worked out before the operands are taken, while length still counts only prefixes
    // and opcode. Two prefixes and an opcode make 3, more than the 2 the assembler would write.
    insn.textAssemblesDifferently = insn.length > opcodeBytes || reading.row == nullptr;
    insn.undefined = reading.undefined;
    insn.reading = &reading;
    if constexpr (withText) {
        // The blanks matter: trimmed() finds the end of the name and of the operand by them, and
        // no terminating zero is written.
        std::memset(insn.text, ' ', Instruction::textWidth);
        std::memcpy(insn.text, reading.name, Instruction::operandColumn - 1);
        insn.text[Instruction::operandColumn - 1] = '\t';
    }
    OperandWriter<withText> operands(image, insn);
    operands.write(reading);
    insn.endsPath = reading.endsPath;
    return insn;
}

}  // namespace

// The view points into this instruction's own text, so it must not be kept after the Instruction
// is gone, as with a temporary from decode().
std::string_view Instruction::mnemonic() const { return trimmed(text, operandColumn - 1); }

std::string_view Instruction::operand() const { return trimmed(text + operandColumn, textWidth - operandColumn); }

Instruction Decoder::decode(std::uint32_t address) const { return decodeAt<true>(image_, address); }

// Shares decodeAt() with decode(), so a change to lengths, references or flags there reaches both.
Instruction Decoder::decodeWithoutText(std::uint32_t address) const { return decodeAt<false>(image_, address); }

}  // namespace tamsil

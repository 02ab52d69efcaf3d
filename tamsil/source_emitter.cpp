// The emission pass: definitions around the loaded range, the traced code
// as instruction lines and everything else as FCC and FCB data.
#include "source_emitter.h"

#include "hex_text.h"

namespace tamsil {

namespace {

// String runs hold the printable characters other than the apostrophe,
// which would end the FCC string.
bool printable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E && b != 0x27; }

// More bytes come only from repeated prefixes; such an instruction is
// written as data so that no byte is lost.
constexpr std::uint32_t longestInstruction = 5;

}  // namespace

void DataLineWriter::add(std::uint8_t byte) {
    RunKind kind = printable(byte) ? RunKind::Characters : RunKind::Bytes;
    int limit = kind == RunKind::Characters ? charactersPerLine : bytesPerLine;
    if (kind != kind_ || count_ >= limit) flush();
    kind_ = kind;
    pending_[count_++] = byte;
}

void DataLineWriter::flush() {
    if (count_ == 0) return;
    if (kind_ == RunKind::Characters) {
        text_ += "\tFCC\t'";
        text_.append(reinterpret_cast<const char *>(pending_), static_cast<std::size_t>(count_));
        text_ += '\'';
    } else {
        text_ += "\tFCB\t";
        for (int i = 0; i < count_; i++) {
            if (i) text_ += ',';
            text_ += '$';
            appendHex2(text_, pending_[i]);
        }
    }
    text_ += lineEnd_;
    count_ = 0;
}

// Early zero-page labels are defined ahead of the body instead.
bool SourceEmitter::labelledInPlace(std::uint32_t address) const {
    auto a = static_cast<std::uint16_t>(address);
    return trace_.flags.hasAny(a, namingFlags) && !(a < 0x100 && trace_.earlyZeroPage[a]);
}

void SourceEmitter::writeEqu(std::uint16_t address) {
    text_ += 'L';
    appendHex4(text_, address);
    text_ += "\tEQU\t$";
    appendHex4(text_, address);
    text_ += lineEnd_;
}

void SourceEmitter::writeOrg(std::uint16_t address) {
    text_ += "\tORG\t$";
    appendHex4(text_, address);
    text_ += lineEnd_;
}

// Defines an address outside the body by EQU, or reserves it by RMB.
void SourceEmitter::defineOutside(std::uint16_t address) {
    if (address < 0x100 && trace_.earlyZeroPage[address]) return;
    const AddressFlags &flags = trace_.flags;
    if (flags.hasAny(address, AddressFlag::Label | AddressFlag::ImmediateValue)) {
        writeEqu(address);
    } else if (flags.hasAny(address, AddressFlag::ByteReference | AddressFlag::WordReference)) {
        if (address != nextAddress_) writeOrg(address);
        bool byte = flags.has(address, AddressFlag::ByteReference);
        text_ += 'L';
        appendHex4(text_, address);
        text_ += byte ? "\tRMB\t1" : "\tRMB\t2";
        text_ += lineEnd_;
        nextAddress_ = static_cast<std::uint16_t>(address + (byte ? 1 : 2));
        reserved_ = true;
    }
}

std::string SourceEmitter::emit() {
    writePrologue();
    std::uint32_t end = writeBody();
    writeEpilogue(end);
    return std::move(text_);
}

void SourceEmitter::writePrologue() {
    const std::uint16_t lowest = image_.lowest();
    for (unsigned a = 0; a < lowest; a++) defineOutside(static_cast<std::uint16_t>(a));
    for (unsigned a = lowest; a < 0x100; a++)
        if (trace_.earlyZeroPage[a]) writeEqu(static_cast<std::uint16_t>(a));
    // The assembler's counter starts at 0, so a body at $FFFF needs its
    // origin unless a reservation really ends there.
    if (nextAddress_ != lowest || (!reserved_ && lowest <= image_.highest())) writeOrg(lowest);
}

// A prefix run that reaches the end of the range is not written: the body
// ends where it starts.
std::uint32_t SourceEmitter::writeBody() {
    std::uint32_t address = image_.lowest();
    while (!image_.isPastEnd(address)) {
        // A byte the trace never reached is taken alone and not decoded.
        if (!trace_.flags.has(static_cast<std::uint16_t>(address), AddressFlag::Code)) {
            writeData(address, 1);
            address++;
            continue;
        }
        Instruction insn = decoder_.decode(address);
        if (insn.runsPastEnd) break;
        if (insn.undefined || insn.length > longestInstruction)
            writeData(address, insn.length);
        else
            writeInstruction(insn);
        address += insn.length;
    }
    data_.flush();
    return address;
}

// Bytes of the last instruction past $FFFF leave nothing above the body.
void SourceEmitter::writeEpilogue(std::uint32_t end) {
    nextAddress_ = static_cast<std::uint16_t>(end);
    for (std::uint32_t a = end; a <= 0xFFFF; a++) defineOutside(static_cast<std::uint16_t>(a));
    text_ += "\tEND";
    text_ += lineEnd_;
}

void SourceEmitter::writeInstruction(const Instruction &insn) {
    inData_ = false;
    data_.flush();
    if (labelledInPlace(insn.address)) {
        text_ += 'L';
        appendHex4(text_, insn.address);
    }
    text_ += '\t';
    text_.append(insn.text, Instruction::textWidth);
    text_ += lineEnd_;
    // A label on a byte inside the instruction is defined by value; bytes
    // past $FFFF are defined where their wrapped address lies.
    for (std::uint32_t i = 1; i < insn.length; i++) {
        std::uint32_t a = insn.address + i;
        if (a <= 0xFFFF && labelledInPlace(a)) writeEqu(static_cast<std::uint16_t>(a));
    }
}

void SourceEmitter::writeData(std::uint32_t address, std::uint32_t length) {
    auto start = static_cast<std::uint16_t>(address);
    // A stretch of bytes nothing refers to starts with a comment naming it.
    if (!inData_ && trace_.flags.none(start)) {
        text_ += "* L";
        appendHex4(text_, start);
        text_ += lineEnd_;
    }
    inData_ = true;
    for (std::uint32_t i = 0; i < length; i++) {
        auto a = static_cast<std::uint16_t>(address + i);
        if (labelledInPlace(a)) {
            data_.flush();
            text_ += 'L';
            appendHex4(text_, a);
        }
        data_.add(image_.byteAt(a));
    }
}

}  // namespace tamsil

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

// The second name of a zero-page address that an extended operand uses.
constexpr const char *extendedSuffix = "_EXT";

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

std::uint32_t SourceEmitter::writeBody() {
    std::uint32_t address = image_.lowest();
    while (!image_.isPastEnd(address)) {
        if (options_.keepGaps && !image_.isLoaded(address)) {
            address = writeGap(address);
            continue;
        }
        bool code = trace_.flags.has(static_cast<std::uint16_t>(address), AddressFlag::Code);
        if (!code && options_.allVectors && writeVector(address)) {
            address += 2;
            continue;
        }
        // A byte the trace never reached is taken alone and not decoded; so
        // is the first byte of a prefix run that reaches the end of the range.
        Instruction insn;
        if (code) insn = decoder_.decode(address);
        if (!code || insn.runsPastEnd) {
            writeData(address, 1);
            address++;
            continue;
        }
        if (options_.keepGaps && insn.readsUnloaded) {
            // Only the bytes before the first unloaded one are written.
            std::uint32_t loaded = 1;
            while (image_.isLoaded(address + loaded)) loaded++;
            writeData(address, loaded);
            address += loaded;
            continue;
        }
        if (insn.undefined || insn.length > longestInstruction)
            writeData(address, insn.length);
        else if (insn.textAssemblesDifferently)
            writeInstructionBytes(insn);
        else
            writeInstruction(insn);
        address += insn.length;
    }
    data_.flush();
    return address;
}

std::uint32_t SourceEmitter::writeGap(std::uint32_t address) {
    data_.flush();
    inData_ = false;
    for (; !image_.isPastEnd(address) && !image_.isLoaded(address); address++)
        if (labelledInPlace(address)) writeEqu(static_cast<std::uint16_t>(address));
    if (!image_.isPastEnd(address)) writeOrg(static_cast<std::uint16_t>(address));
    return address;
}

bool SourceEmitter::writeVector(std::uint32_t address) {
    std::uint32_t low = address + 1;
    if (!isVectorAddress(address) || !image_.isLoaded(address) || !image_.isLoaded(low) ||
        trace_.flags.has(static_cast<std::uint16_t>(low), AddressFlag::Code) || labelledInPlace(low))
        return false;
    beginData(static_cast<std::uint16_t>(address));
    data_.flush();
    writeLabelField(address);
    auto target = static_cast<std::uint16_t>(image_.byteAt(address) << 8 | image_.byteAt(low));
    // Every address with a flag is defined somewhere in the source.
    text_ += trace_.flags.hasAny(target, namingFlags) ? "\tFDB\tL" : "\tFDB\t$";
    appendHex4(text_, target);
    text_ += "\t\t";
    text_ += vectorNames[(address - firstVector) / 2];
    text_ += lineEnd_;
    return true;
}

// Bytes of the last instruction past $FFFF leave nothing above the body.
void SourceEmitter::writeEpilogue(std::uint32_t end) {
    nextAddress_ = static_cast<std::uint16_t>(end);
    for (std::uint32_t a = end; a <= 0xFFFF; a++) defineOutside(static_cast<std::uint16_t>(a));
    for (unsigned a = 0; a < 0x100; a++) {
        if (!extendedNames_[a]) continue;
        text_ += 'L';
        appendHex4(text_, a);
        text_ += extendedSuffix;
        text_ += "\tEQU\t$";
        appendHex4(text_, a);
        text_ += lineEnd_;
    }
    text_ += "\tEND";
    text_ += lineEnd_;
}

void SourceEmitter::writeLabelField(std::uint32_t address) {
    if (!labelledInPlace(address)) return;
    text_ += 'L';
    appendHex4(text_, address);
}

// A label on a byte inside the instruction is defined by value; bytes past
// $FFFF are defined where their wrapped address lies.
void SourceEmitter::defineLabelsInside(const Instruction &insn) {
    for (std::uint32_t i = 1; i < insn.length; i++) {
        std::uint32_t a = insn.address + i;
        if (a <= 0xFFFF && labelledInPlace(a)) writeEqu(static_cast<std::uint16_t>(a));
    }
}

// The assembler writes the direct form for an address below $100 that is
// known at the line; a label defined further down keeps the extended form.
// When the operand's own label stands above, a second name for the same
// address is defined at the end of the source.
std::string SourceEmitter::extendedOperand(const Instruction &insn, const OperandReference &ref) {
    std::string operand = "L";
    appendHex4(operand, ref.address);
    bool definedFurtherDown = ref.address > insn.address && labelledInPlace(ref.address);
    if (!definedFurtherDown) {
        operand += extendedSuffix;
        extendedNames_[ref.address] = true;
    }
    return operand;
}

void SourceEmitter::writeInstruction(const Instruction &insn) {
    inData_ = false;
    data_.flush();
    writeLabelField(insn.address);
    text_ += '\t';
    const OperandReference &first = insn.references[0];
    if (insn.referenceCount == 1 && first.extendedWithDirectForm && first.address < 0x100) {
        std::string line(insn.text, Instruction::operandColumn);
        line += extendedOperand(insn, first);
        if (line.size() < Instruction::textWidth) line.resize(Instruction::textWidth, ' ');
        text_ += line;
    } else {
        text_.append(insn.text, Instruction::textWidth);
    }
    text_ += lineEnd_;
    defineLabelsInside(insn);
}

void SourceEmitter::writeInstructionBytes(const Instruction &insn) {
    inData_ = false;
    data_.flush();
    writeLabelField(insn.address);
    text_ += "\tFCB\t";
    for (std::uint32_t i = 0; i < insn.length; i++) {
        if (i) text_ += ',';
        text_ += '$';
        appendHex2(text_, image_.byteAt(insn.address + i));
    }
    text_ += "\t\t";
    text_ += insn.mnemonic();
    if (!insn.operand().empty()) {
        text_ += ' ';
        text_ += insn.operand();
    }
    text_ += lineEnd_;
    defineLabelsInside(insn);
}

// A stretch of bytes nothing refers to starts with a comment naming it.
void SourceEmitter::beginData(std::uint16_t address) {
    if (!inData_ && trace_.flags.none(address)) {
        text_ += "* L";
        appendHex4(text_, address);
        text_ += lineEnd_;
    }
    inData_ = true;
}

// Operand bytes of a last instruction past $FFFF were never loaded there;
// written, they would land at $0000 again.
void SourceEmitter::writeData(std::uint32_t address, std::uint32_t length) {
    beginData(static_cast<std::uint16_t>(address));
    for (std::uint32_t i = 0; i < length && address + i <= 0xFFFF; i++) {
        auto a = static_cast<std::uint16_t>(address + i);
        if (labelledInPlace(a)) {
            data_.flush();
            writeLabelField(a);
        }
        data_.add(image_.byteAt(a));
    }
}

}  // namespace tamsil

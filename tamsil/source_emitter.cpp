// The emission pass: definitions around the loaded range, the traced code
// as instruction lines and everything else as FCC and FCB data.
#include "source_emitter.h"

#include "hex_text.h"
#include "written_form.h"

namespace tamsil {

namespace {

// String runs hold the printable characters other than the apostrophe,
// which would end the FCC string.
bool printable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E && b != 0x27; }

// About what a body of code takes: an instruction line of some thirty
// characters for every two or three bytes.
constexpr std::size_t expectedCharactersPerByte = 12;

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
    if (!comment_.empty()) {
        text_ += "\t\t";
        text_ += comment_;
        comment_.clear();
    }
    text_.endLine();
    count_ = 0;
}

// Early zero-page labels are defined ahead of the body instead.
bool SourceEmitter::labelledInPlace(std::uint32_t address) const {
    auto a = static_cast<std::uint16_t>(address);
    return trace_.flags.hasAny(a, namingFlags) && !(a < 0x100 && trace_.earlyZeroPage[a]);
}

template <class Text>
void SourceEmitter::appendName(Text &text, std::uint16_t address) const {
    if (annotations_) {
        if (const std::string *name = annotations_->nameOf(address)) {
            text += *name;
            return;
        }
    }
    text += 'L';
    appendHex4(text, address);
}

void SourceEmitter::writeEqu(std::uint16_t address) {
    appendName(text_, address);
    text_ += "\tEQU\t$";
    appendHex4(text_, address);
    endDefinition();
}

// Comments of the info file.  A comment line stands before the line that
// holds its address; line comments of all the addresses a line holds are
// joined in its comment field.
void SourceEmitter::writeCommentLines(std::uint32_t from, std::uint32_t to) {
    if (!annotations_) return;
    bool flushed = false;
    annotations_->forEachCommentLine(from, to, [&](const std::string &line) {
        if (!flushed) data_.flush();
        flushed = true;
        text_ += "* ";
        text_ += line;
        text_.endLine();
    });
}

std::string SourceEmitter::lineComments(std::uint32_t from, std::uint32_t to) const {
    return annotations_ ? annotations_->lineCommentsIn(from, to) : std::string();
}

void SourceEmitter::appendLineComments(std::uint32_t from, std::uint32_t to, const char *separator) {
    const std::string field = lineComments(from, to);
    if (field.empty()) return;
    text_ += separator;
    text_ += field;
}

// Outside the body a line comment goes on the definition of its address,
// or on a comment line of its own when the address has none.
void SourceEmitter::writeOutsideComments(std::uint16_t address, bool defined) {
    writeCommentLines(address, address);
    std::string field = lineComments(address, address);
    if (field.empty()) return;
    if (defined) {
        pendingField_ = std::move(field);
        return;
    }
    text_ += "* ";
    text_ += field;
    text_.endLine();
}

// Ends a definition line, with the line comment waiting for it.
void SourceEmitter::endDefinition() {
    if (!pendingField_.empty()) {
        text_ += "\t\t";
        text_ += pendingField_;
        pendingField_.clear();
    }
    text_.endLine();
}

void SourceEmitter::writeOrg(std::uint16_t address) {
    text_ += "\tORG\t$";
    appendHex4(text_, address);
    text_.endLine();
}

// Without an info file, an address outside the body that has no flag has
// nothing to define: most of them, which the loops pass over quickly.
bool SourceEmitter::mayDefineOutside(std::uint32_t address) const {
    return annotations_ || !trace_.flags.none(static_cast<std::uint16_t>(address));
}

// Defines an address outside the body by EQU, or reserves it by RMB.
void SourceEmitter::defineOutside(std::uint16_t address) {
    if (address < 0x100 && trace_.earlyZeroPage[address]) return;
    const AddressFlags &flags = trace_.flags;
    if (annotations_) writeOutsideComments(address, flags.hasAny(address, namingFlags));
    if (flags.hasAny(address, AddressFlag::Label | AddressFlag::ImmediateValue | AddressFlag::Named)) {
        writeEqu(address);
    } else if (flags.hasAny(address, AddressFlag::ByteReference | AddressFlag::WordReference)) {
        if (address != nextAddress_) writeOrg(address);
        bool byte = flags.has(address, AddressFlag::ByteReference);
        appendName(text_, address);
        text_ += byte ? "\tRMB\t1" : "\tRMB\t2";
        endDefinition();
        nextAddress_ = static_cast<std::uint16_t>(address + (byte ? 1 : 2));
        reserved_ = true;
    }
}

std::string SourceEmitter::emit() {
    // Room for a body of code, so that the text is rarely copied as it grows.
    if (!image_.isPastEnd(image_.lowest()))
        text_.reserve(expectedCharactersPerByte * (image_.highest() - image_.lowest() + 1u));
    writeSource();
    return text_.take();
}

void SourceEmitter::emit(std::ostream &out) {
    text_.sendTo(out);
    writeSource();
    text_.finish();
}

void SourceEmitter::writeSource() {
    writePrologue();
    std::uint32_t end = writeBody();
    writeEpilogue(end);
}

void SourceEmitter::writePrologue() {
    const std::uint16_t lowest = image_.lowest();
    for (unsigned a = 0; a < lowest; a++)
        if (mayDefineOutside(a)) defineOutside(static_cast<std::uint16_t>(a));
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
        if (findings_) {
            if (findings_->hasComments(address)) writeFindingComments(static_cast<std::uint16_t>(address));
            if (findings_->wordStartsAt(address) && !image_.isPastEnd(address + 1) &&
                (!options_.keepGaps || image_.isLoaded(address + 1))) {
                writeTableItem(address, true);
                address += 2;
                continue;
            }
        }
        if (annotations_ && annotations_->itemStartsAt(address) && !image_.isPastEnd(address + 1) &&
            (!options_.keepGaps || image_.isLoaded(address + 1))) {
            writeTableItem(address, annotations_->kindAt(address) != RangeKind::Word);
            address += 2;
            continue;
        }
        bool code = trace_.flags.has(static_cast<std::uint16_t>(address), AddressFlag::Code);
        if (!code && options_.allVectors && writeVector(address)) {
            address += 2;
            continue;
        }
        // A byte the trace never reached is taken alone and not decoded.
        if (!code) {
            writeData(address, 1);
            address++;
            continue;
        }
        const Instruction insn = decoder_.decode(address);
        const WrittenForm written = writtenForm(insn, image_, options_);
        switch (written.form) {
        case LineForm::Data: writeData(address, written.length); break;
        case LineForm::InstructionBytes: writeInstructionBytes(insn); break;
        case LineForm::Instruction: writeInstruction(insn); break;
        }
        address += written.length;
    }
    data_.flush();
    return address;
}

std::uint32_t SourceEmitter::writeGap(std::uint32_t address) {
    data_.flush();
    inData_ = false;
    for (; !image_.isPastEnd(address) && !image_.isLoaded(address); address++) {
        if (annotations_) writeOutsideComments(static_cast<std::uint16_t>(address), labelledInPlace(address));
        if (labelledInPlace(address)) writeEqu(static_cast<std::uint16_t>(address));
    }
    if (!image_.isPastEnd(address)) writeOrg(static_cast<std::uint16_t>(address));
    return address;
}

void SourceEmitter::writeFindingComments(std::uint16_t address) {
    data_.flush();
    for (const std::string &line : findings_->commentsAt(address)) {
        text_ += "* ";
        text_ += line;
        text_.endLine();
    }
}

bool SourceEmitter::writeVector(std::uint32_t address) {
    std::uint32_t low = address + 1;
    if (!isVectorAddress(address) || !image_.isLoaded(address) || !image_.isLoaded(low) ||
        trace_.flags.has(static_cast<std::uint16_t>(low), AddressFlag::Code) || labelledInPlace(low))
        return false;
    std::string comment = vectorNames[(address - firstVector) / 2];
    std::string field = lineComments(address, low);
    if (!field.empty()) comment += "; " + field;
    writeWordItem(address, true, comment);
    return true;
}

// Word items are numbers; pointer and vector items name their targets,
// which the trace has marked.  A label on the low byte is defined by value.
void SourceEmitter::writeTableItem(std::uint32_t address, bool nameTarget) {
    std::uint32_t low = address + 1;
    writeWordItem(address, nameTarget, lineComments(address, low));
    if (labelledInPlace(low)) writeEqu(static_cast<std::uint16_t>(low));
}

// One FDB line for the two bytes at address, high byte first: the target's
// name when asked for and it has one (every address with a flag is defined
// somewhere in the source), otherwise the number; then the comment field.
void SourceEmitter::writeWordItem(std::uint32_t address, bool nameTarget, const std::string &comment) {
    std::uint32_t low = address + 1;
    writeCommentLines(address, low);
    beginData(static_cast<std::uint16_t>(address));
    data_.flush();
    writeLabelField(address);
    auto target = static_cast<std::uint16_t>(image_.byteAt(address) << 8 | image_.byteAt(low));
    text_ += "\tFDB\t";
    if (nameTarget && trace_.flags.hasAny(target, namingFlags)) {
        appendName(text_, target);
    } else {
        text_ += '$';
        appendHex4(text_, target);
    }
    if (!comment.empty()) {
        text_ += "\t\t";
        text_ += comment;
    }
    text_.endLine();
}

// Bytes of the last instruction past $FFFF leave nothing above the body.
void SourceEmitter::writeEpilogue(std::uint32_t end) {
    nextAddress_ = static_cast<std::uint16_t>(end);
    for (std::uint32_t a = end; a <= 0xFFFF; a++)
        if (mayDefineOutside(a)) defineOutside(static_cast<std::uint16_t>(a));
    for (unsigned a = 0; a < 0x100; a++) {
        if (!extendedNames_[a]) continue;
        text_ += 'L';
        appendHex4(text_, a);
        text_ += extendedSuffix;
        text_ += "\tEQU\t$";
        appendHex4(text_, a);
        text_.endLine();
    }
    text_ += "\tEND";
    text_.endLine();
}

void SourceEmitter::writeLabelField(std::uint32_t address) {
    if (!labelledInPlace(address)) return;
    appendName(text_, static_cast<std::uint16_t>(address));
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
    std::string operand;
    bool definedFurtherDown = ref.address > insn.address && labelledInPlace(ref.address);
    if (definedFurtherDown) {
        appendName(operand, ref.address);
    } else {
        // The second name is always of the Lxxxx form, which no info file
        // may give, so that it stays distinct within 16 characters.
        operand = "L";
        appendHex4(operand, ref.address);
        operand += extendedSuffix;
        extendedNames_[ref.address] = true;
    }
    return operand;
}

// The decoder writes every address of an operand as L and four digits
// (the other operand texts hold no L); a named address takes its name.
std::string SourceEmitter::annotatedText(const Instruction &insn) const {
    std::string line(insn.text, Instruction::operandColumn);
    std::string_view operand(insn.text + Instruction::operandColumn, Instruction::textWidth - Instruction::operandColumn);
    bool constant = annotations_->kindAt(insn.address) == RangeKind::Const;
    for (std::size_t i = 0; i < operand.size(); i++) {
        if (operand[i] == 'L' && i + 4 < operand.size()) {
            unsigned value = 0;
            for (std::size_t d = 1; d <= 4; d++) value = value * 16 + static_cast<unsigned>(hexDigitValue(operand[i + d]));
            if (constant && i > 0 && operand[i - 1] == '#') {
                line += '$';
                line.append(operand.substr(i + 1, 4));
            } else {
                appendName(line, static_cast<std::uint16_t>(value));
            }
            i += 4;
        } else {
            line += operand[i];
        }
    }
    // The blanks of the field stay as the decoder wrote them, for alignment.
    std::size_t end = line.find_last_not_of(' ');
    line.resize(end + 1);
    if (line.size() < Instruction::textWidth) line.resize(Instruction::textWidth, ' ');
    return line;
}

// Ends a data run, then writes the comment lines and the label field of
// an instruction's line; gives the instruction's last address.
std::uint32_t SourceEmitter::startInstructionLine(const Instruction &insn) {
    inData_ = false;
    data_.flush();
    const std::uint32_t last = insn.address + insn.length - 1;
    if (annotations_) writeCommentLines(insn.address, last);
    writeLabelField(insn.address);
    return last;
}

void SourceEmitter::writeInstruction(const Instruction &insn) {
    const std::uint32_t last = startInstructionLine(insn);
    text_ += '\t';
    const OperandReference &first = insn.references[0];
    if (insn.referenceCount == 1 && first.extendedWithDirectForm && first.address < 0x100) {
        std::string line(insn.text, Instruction::operandColumn);
        line += extendedOperand(insn, first);
        if (line.size() < Instruction::textWidth) line.resize(Instruction::textWidth, ' ');
        text_ += line;
    } else if (annotations_) {
        text_ += annotatedText(insn);
    } else {
        text_.appendField(insn.text);
    }
    appendLineComments(insn.address, last, "\t");
    text_.endLine();
    defineLabelsInside(insn);
}

void SourceEmitter::writeInstructionBytes(const Instruction &insn) {
    const std::uint32_t last = startInstructionLine(insn);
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
        if (annotations_) {
            // The comment names the addresses as the rest of the source does.
            std::string named = annotatedText(insn).substr(Instruction::operandColumn);
            text_ += named.substr(0, named.find_last_not_of(' ') + 1);
        } else {
            text_ += insn.operand();
        }
    }
    // The instruction text is the comment already: the line comments follow it.
    appendLineComments(insn.address, last, "; ");
    text_.endLine();
    defineLabelsInside(insn);
}

// A stretch of bytes nothing refers to starts with a comment naming it.
void SourceEmitter::beginData(std::uint16_t address) {
    if (!inData_ && trace_.flags.none(address)) {
        text_ += "* L";
        appendHex4(text_, address);
        text_.endLine();
    }
    inData_ = true;
}

// Operand bytes of a last instruction past $FFFF were never loaded there;
// written, they would land at $0000 again.
void SourceEmitter::writeData(std::uint32_t address, std::uint32_t length) {
    beginData(static_cast<std::uint16_t>(address));
    for (std::uint32_t i = 0; i < length && address + i <= 0xFFFF; i++) {
        auto a = static_cast<std::uint16_t>(address + i);
        if (annotations_) writeCommentLines(a, a);
        if (labelledInPlace(a)) {
            data_.flush();
            writeLabelField(a);
        }
        data_.add(image_.byteAt(a));
        // After the byte, which may have begun a new line.
        if (annotations_) {
            std::string field = lineComments(a, a);
            if (!field.empty()) data_.addComment(field);
        }
    }
}

}  // namespace tamsil

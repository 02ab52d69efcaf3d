// The two passes and the frame around every source line.
#include "assembler.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "messages.h"

namespace orvek {

namespace {

// A record carrying only Assigned (or only OnOrgLine) is an EQU still
// waiting for its value; every other label is defined by the end of its line.
void settle(Symbol *s) {
    if (s && !s->flags.is(SymbolFlag::OnOrgLine) && !s->flags.is(SymbolFlag::Assigned))
        s->flags.add(SymbolFlag::Defined);
}

// Data bytes share the source line four at a time.
constexpr std::size_t DATA_PER_LINE = 4;

const char HEX_DIGITS[] = "0123456789ABCDEF";

// How much object text waits before it is written.
constexpr std::size_t OBJECT_PIECE = std::size_t{1} << 15;

}  // namespace

Assembler::Assembler(const AssemblerOptions &options, AssemblerOutputs outputs)
    : options_(options),
      outputs_(outputs),
      splitter_(options.language),
      evaluator_(symbols_, diagnostics_, options.language),
      encoder_(evaluator_, diagnostics_),
      directives_(evaluator_, diagnostics_),
      listing_({options.listingFile, options.consoleListing, options.truncate}, outputs.listing, outputs.console,
               options.editorMessages ? outputs.editor : nullptr) {}

void Assembler::assemble(SourceReader &source) {
    reader_ = &source;
    // The extended language names its source in a header record, the file
    // name without its folders.
    if (options_.language == SourceLanguage::Extended)
        object_.header(std::string_view(source.name()).substr(source.name().find_last_of('/') + 1));
    runPass(source, 1);
    diagnostics_.resetTotal();
    source.rewind();
    runPass(source, 2);
    object_.finish();
    if (options_.objectFile) outputs_.object.write(object_.text());
    // Without a listing file the symbol list goes to the console.
    if (options_.symbolList) listing_.symbolList(symbols_.records(), options_.consoleListing || !options_.listingFile);
}

void Assembler::runPass(SourceReader &source, int pass) {
    reporting_ = pass == 2;
    diagnostics_.setRecording(reporting_);
    location_ = 0;
    const bool extended = options_.language == SourceLanguage::Extended;
    SourceLine line;
    while (source.next(line)) {
        diagnostics_.startLine();
        diagnostics_.setLine(line);
        lineFile_ = line.fileName;
        overlapWarned_ = wrapWarned_ = false;
        if (!extended && !line.continued && pass == 1) {
            const std::size_t first = line.text.find_first_not_of(" \t");
            if (first != std::string_view::npos && line.text[first] == ';') semicolonLines_++;
        }
        // The rest of a classic line of more than 127 characters is assembled
        // as a line of its own, which is never what its writer meant.
        if (line.continued && reporting_)
            diagnostics_.report(LineMessage::LineTooLong, describe(detail::PIECE, line.pieceColumn));
        if (!line.text.empty() && (line.text[0] == '*' || (extended && line.text[0] == ';'))) {
            if (reporting_) listing_.commentLine(line.fileLine, line.text);
            if (reporting_) finishLine(line);
        } else {
            assembleLine(line, source);
        }
    }
}

// The first pass defines the label of a line; the second finds it again.
Symbol *Assembler::defineLabel(const ParsedLine &line, const SourceLine &source) {
    if (reporting_) {
        Symbol *label = symbols_.find(line.label);
        checkLabel(label, line);
        return label;
    }
    Definition how = line.directive() == Directive::Set ? Definition::Set : Definition::Label;
    Symbol *label = symbols_.define(line.label, location_, source.number, how);
    if (!label) {
        outputs_.console.write(console::SYMBOL_TABLE_OVERFLOW);
        if (outputs_.editor && options_.editorMessages)
            outputs_.editor->write(std::string(console::PROGRAM_PREFIX) + console::SYMBOL_TABLE_OVERFLOW);
        throw RunAborted{ExitCode::SymbolTableFull};
    }
    // A record created on this line lists the line's number within its file.
    if (label->line == source.number) {
        label->listedLine = source.fileLine;
        label->file = keptFileName(source.fileName);
        label->fileLine = source.physicalLine;
    }
    return label;
}

std::string_view Assembler::keptFileName(std::string_view name) {
    if (fileNames_.empty() || fileNames_.back() != name) {
        for (const std::string &kept : fileNames_)
            if (kept == name) return kept;
        fileNames_.emplace_back(name);
    }
    return fileNames_.back();
}

// "'LOOP', defined at lines 12 and 40", each line with its file when that is
// not the file of the line reported.
std::string Assembler::multipleDetail(const Symbol &label) const {
    std::string text = describe(detail::DEFINED_AT, label.name.c_str());
    std::vector<const Symbol *> lines;
    for (const Symbol *s = &label; s; s = symbols_.nextOfName(*s)) lines.push_back(s);
    const std::string_view here = lineFile_;
    for (std::size_t k = 0; k < lines.size(); k++) {
        if (k > 0) text += k + 1 == lines.size() ? detail::AND : ", ";
        const Symbol &s = *lines[k];
        if (s.file == here)
            text += std::to_string(s.fileLine);
        else
            text += describe(detail::LINE_OF_FILE, unsigned{s.fileLine}, std::string(s.file).c_str());
    }
    return text;
}

// "'MOVW' is no HC11 mnemonic or directive", and "; -x reads it" when the
// extended language knows the name.
std::string Assembler::opcodeDetail(const ParsedLine &line) const {
    std::string text = describe(detail::NO_MNEMONIC, std::string(line.mnemonic.view()).c_str());
    if (options_.language == SourceLanguage::Classic &&
        instruction_table::matchExtended(line.mnemonic.view()).kind != InstructionKind::Unknown)
        text += detail::EXTENDED_READS_IT;
    return text;
}

void Assembler::finishLine(const SourceLine &line) {
    const bool included = line.depth > 0 && diagnostics_.lineHasMessages() && outputs_.editor;
    listing_.finishLine(line, diagnostics_.lineMessages(), &diagnostics_.lineFacts(),
                        included && reader_ ? reader_->includeChain() : std::vector<SourceReader::IncludedAt>());
}

// The second pass finds every label where the first pass put it.
void Assembler::checkLabel(Symbol *label, const ParsedLine &line) {
    if (!label) {
        diagnostics_.reportSymbolLost(location_, line.label);
    } else if (label->flags.has(SymbolFlag::Multiple)) {
        diagnostics_.report(LineMessage::MultiDefinedLabel, multipleDetail(*label));
    } else if (!label->flags.hasAny(SymbolFlag::OnOrgLine | SymbolFlag::Assigned) && label->value != location_) {
        diagnostics_.reportPhaseError(location_, line.label, label->value);
    }
}

// "FILE:LINE: warning: TEXT", built in a text kept from line to line.
void Assembler::warn(const SourceLine &source, std::string_view text, std::string_view otherFile) {
    if (!outputs_.editor) return;
    warning_.assign(source.fileName);
    warning_ += ':';
    warning_ += std::to_string(source.physicalLine);
    warning_ += console::EDITOR_WARNING;
    warning_ += text;
    if (!otherFile.empty()) {
        warning_ += console::OF_FILE;
        warning_ += otherFile;
    }
    warning_ += '\n';
    outputs_.editor->write(warning_);
}

void Assembler::emit(const SourceLine &source, std::uint16_t address, const std::uint8_t *bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; i++) {
        const auto at = static_cast<std::uint16_t>(address + i);
        // A byte at $0000 right after one at $FFFF, on this line or the one
        // before: the program runs on past the top of memory.
        if (at == 0 && lastAtTop_ && !wrapWarned_) {
            wrapWarned_ = true;
            warn(source, console::WRAPS_PAST_TOP);
        }
        lastAtTop_ = at == 0xFFFF;
        LinePlace first;
        if (written_.write(at, {source.fileName, source.physicalLine}, first) && !overlapWarned_) {
            overlapWarned_ = true;
            // "$XXXX already written by line N", made by hand: a source that
            // writes its addresses again may have one on most of its lines.
            char text[64] = {'$'};
            for (int digit = 0; digit < 4; digit++) text[1 + digit] = HEX_DIGITS[(at >> (12 - 4 * digit)) & 15];
            std::string_view by = console::ALREADY_WRITTEN_BY;
            by.copy(text + 5, by.size());
            const std::string number = std::to_string(first.line);
            number.copy(text + 5 + by.size(), number.size());
            warn(source, {text, 5 + by.size() + number.size()}, first.file == source.fileName ? "" : first.file);
        }
    }
    if (!options_.objectFile) return;
    for (std::size_t i = 0; i < count; i++) object_.put(static_cast<std::uint16_t>(address + i), bytes[i]);
    // The object goes out in pieces, so its text never grows large.
    if (object_.text().size() >= OBJECT_PIECE) {
        outputs_.object.write(object_.text());
        object_.clearText();
    }
}

// INCLUDE: the named file is read next; a file that cannot be read is
// reported on this line, and the assembly goes on after it.
void Assembler::include(const ParsedLine &line, const SourceLine &at, SourceReader &source) {
    std::string path;
    switch (source.include(Directives::includeName(line), path)) {
    case IncludeResult::Opened: break;
    case IncludeResult::Unreadable:
        diagnostics_.reportFile(LineMessage::IncludeOpenError, path, detail::INCLUDE_UNREADABLE);
        break;
    case IncludeResult::Cycle: diagnostics_.reportFile(LineMessage::IncludeCycle, path, detail::INCLUDE_CYCLE); break;
    case IncludeResult::TooDeep: diagnostics_.reportFile(LineMessage::IncludeTooDeep, path, detail::INCLUDE_DEPTH); break;
    case IncludeResult::TooLarge: {
        // A file this large is no source: the run ends here, naming the line.
        const std::string place = std::string(at.fileName) + ':' + std::to_string(at.physicalLine);
        std::string text = place + ": ";
        std::string message(console::INCLUDE_TOO_LARGE);
        message.replace(message.find("%s"), 2, path);
        text += message;
        outputs_.console.write(text);
        if (outputs_.editor && options_.editorMessages) {
            outputs_.editor->write(place + console::EDITOR_ERROR + message);
        }
        throw RunAborted{ExitCode::FileError};
    }
    }
}

void Assembler::assembleLine(const SourceLine &source, SourceReader &reader) {
    const ParsedLine line = splitter_.split(source);
    diagnostics_.setFields(line);
    if (line.invalidLabel && reporting_)
        diagnostics_.report(LineMessage::InvalidLabel,
                            describe(detail::INVALID_LABEL, std::string(line.label).c_str()));
    if (line.extraAfterString && reporting_) {
        const std::string_view operand = line.operand.view();
        std::string after(line.rest.substr(0, line.rest.find_first_of(" \t\n")));
        diagnostics_.report(LineMessage::ExtraCharacterAfterString,
                            describe(detail::AFTER_STRING, after.c_str(), operand.empty() ? '?' : operand[0]),
                            line.operand.c_str() + operand.size());
    }

    Symbol *label = line.label.empty() ? nullptr : defineLabel(line, source);
    const LinePosition where{location_, source.number};
    char code[12];

    switch (line.kind()) {
    case InstructionKind::Unknown: {
        settle(label);
        if (line.mnemonic.empty()) {
            if (reporting_) {
                // The extended language: a label or nothing, then a ';' or '*' comment.
                const bool comment = options_.language == SourceLanguage::Extended && !line.rest.empty() &&
                                     (line.rest.front() == ';' || line.rest.front() == '*');
                if (comment && line.label.empty())
                    listing_.commentLine(source.fileLine, source.text);
                else if (comment)
                    listing_.sourceLine(source.fileLine, location_, "", line);
                else if (!line.label.empty())
                    listing_.labelLine(source.fileLine, location_, line.label);
                else
                    listing_.emptyLine(source.fileLine);
            }
            break;
        }
        // An unknown mnemonic still takes one byte, so the addresses after it hold.
        if (reporting_) diagnostics_.report(LineMessage::OpcodeError, opcodeDetail(line));
        const std::uint8_t zero = 0;
        if (reporting_) {
            listing_.sourceLine(source.fileLine, location_, hexCode(&zero, 1, code), line);
            emit(source, location_, &zero, 1);
        }
        location_++;
        break;
    }
    case InstructionKind::Directive: {
        if (line.directive() == Directive::Include) include(line, source, reader);
        const DirectiveResult r = directives_.process(line, label, where);
        settle(label);
        location_ = r.location;
        switch (r.listing) {
        case DirectiveResult::Listing::Plain:
            if (reporting_) listing_.sourceLine(source.fileLine, location_, "", line);
            location_ = static_cast<std::uint16_t>(location_ + r.reserved);
            break;
        case DirectiveResult::Listing::Assignment:
            if (reporting_) listing_.assignmentLine(source.fileLine, r.assigned, line);
            break;
        case DirectiveResult::Listing::Data: {
            const std::uint16_t start = location_;
            location_ = static_cast<std::uint16_t>(location_ + r.data.count);
            if (!reporting_) break;
            const std::size_t first = std::min(r.data.count, DATA_PER_LINE);
            listing_.sourceLine(source.fileLine, start, hexCode(r.data.bytes, first, code), line);
            emit(source, start, r.data.bytes, first);
            finishLine(source);
            for (std::size_t at = first; at < r.data.count; at += DATA_PER_LINE) {
                const std::size_t n = std::min(r.data.count - at, DATA_PER_LINE);
                const auto address = static_cast<std::uint16_t>(start + at);
                listing_.dataLine(address, r.data.bytes + at, n);
                emit(source, address, r.data.bytes + at, n);
            }
            return;
        }
        }
        break;
    }
    default: {
        // The first pass needs only the length, to place the labels. The
        // line's own label is defined before its operand is read, in both
        // passes alike, so that 'L0040 LDAA L0040' is direct in both.
        settle(label);
        const Encoding how = reporting_ ? Encoding::Complete : Encoding::LengthOnly;
        const EncodedInstruction e = encoder_.encode(line, where, how);
        if (reporting_) {
            listing_.sourceLine(source.fileLine, location_, hexCode(e.bytes.data(), e.length, code), line);
            emit(source, location_, e.bytes.data(), e.length);
        }
        location_ = static_cast<std::uint16_t>(location_ + e.length);
        break;
    }
    }
    if (reporting_) finishLine(source);
}

}  // namespace orvek

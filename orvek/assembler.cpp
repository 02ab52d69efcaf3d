// The two passes and the frame around every source line.
#include "assembler.h"

#include <algorithm>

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
               options.editorMessages ? outputs.editor : nullptr, outputs.editor) {}

// A first pass over a fresh symbol table.
void Assembler::defineFresh(SourceReader &source) {
    symbols_ = SymbolTable();
    runPass(source, Pass::Define);
    source.rewind();
}

// With -z: the first pass again and again from the short layout, each time
// followed by a pass that checks every forward address with all names
// known, until no line grows; then once more for the symbols the second
// pass starts from.
void Assembler::layOut(SourceReader &source) {
    evaluator_.useForwardForms(&forwardForms_);
    for (;;) {
        defineFresh(source);
        forwardForms_.startRound();
        runPass(source, Pass::Check);
        source.rewind();
        if (!forwardForms_.grewThisRound()) break;
    }
    defineFresh(source);
}

void Assembler::assemble(SourceReader &source) {
    if (options_.directForward)
        layOut(source);
    else
        defineFresh(source);
    diagnostics_.resetTotal();
    runPass(source, Pass::Report);
    object_.finish();
    if (options_.objectFile) outputs_.object.write(object_.text());
    // Without a listing file the symbol list goes to the console.
    if (options_.symbolList) listing_.symbolList(symbols_.records(), options_.consoleListing || !options_.listingFile);
}

void Assembler::runPass(SourceReader &source, Pass pass) {
    reporting_ = pass == Pass::Report;
    defining_ = pass == Pass::Define;
    diagnostics_.setRecording(reporting_);
    location_ = 0;
    const bool extended = options_.language == SourceLanguage::Extended;
    SourceLine line;
    while (source.next(line)) {
        diagnostics_.startLine();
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
    if (!defining_) {
        Symbol *label = symbols_.find(line.label);
        if (reporting_) checkLabel(label, line);
        return label;
    }
    Definition how = line.directive() == Directive::Set ? Definition::Set : Definition::Label;
    Symbol *label = symbols_.define(line.label, location_, source.number, how);
    if (!label) {
        outputs_.console.write(console::SYMBOL_TABLE_OVERFLOW);
        throw RunAborted{ExitCode::SymbolTableFull};
    }
    // A record created on this line lists the line's number within its file.
    if (label->line == source.number) label->listedLine = source.fileLine;
    return label;
}

// The second pass finds every label where the first pass put it.
void Assembler::checkLabel(Symbol *label, const ParsedLine &line) {
    if (!label) {
        diagnostics_.reportSymbolLost(location_, line.label);
    } else if (label->flags.has(SymbolFlag::Multiple)) {
        diagnostics_.report(LineMessage::MultiDefinedLabel);
    } else if (!label->flags.hasAny(SymbolFlag::OnOrgLine | SymbolFlag::Assigned) && label->value != location_) {
        diagnostics_.reportPhaseError(location_, line.label, label->value);
    }
}

void Assembler::emit(std::uint16_t address, const std::uint8_t *bytes, std::size_t count) {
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
void Assembler::include(const ParsedLine &line, SourceReader &source) {
    std::string path;
    switch (source.include(Directives::includeName(line), path)) {
    case IncludeResult::Opened: break;
    case IncludeResult::Unreadable: diagnostics_.reportFile(LineMessage::IncludeOpenError, path); break;
    case IncludeResult::Cycle: diagnostics_.reportFile(LineMessage::IncludeCycle, path); break;
    case IncludeResult::TooDeep: diagnostics_.reportFile(LineMessage::IncludeTooDeep, path); break;
    }
}

void Assembler::assembleLine(const SourceLine &source, SourceReader &reader) {
    const ParsedLine line = splitter_.split(source);
    if (line.invalidLabel) diagnostics_.report(LineMessage::InvalidLabel);
    if (line.extraAfterString) diagnostics_.report(LineMessage::ExtraCharacterAfterString);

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
        diagnostics_.report(LineMessage::OpcodeError);
        const std::uint8_t zero = 0;
        if (reporting_) {
            listing_.sourceLine(source.fileLine, location_, hexCode(&zero, 1, code), line);
            emit(location_, &zero, 1);
        }
        location_++;
        break;
    }
    case InstructionKind::Directive: {
        if (line.directive() == Directive::Include) include(line, reader);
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
            emit(start, r.data.bytes, first);
            finishLine(source);
            for (std::size_t at = first; at < r.data.count; at += DATA_PER_LINE) {
                const std::size_t n = std::min(r.data.count - at, DATA_PER_LINE);
                const auto address = static_cast<std::uint16_t>(start + at);
                listing_.dataLine(address, r.data.bytes + at, n);
                emit(address, r.data.bytes + at, n);
            }
            return;
        }
        }
        break;
    }
    default: {
        // The first pass needs only the length, to place the labels.
        const Encoding how = reporting_ ? Encoding::Complete : Encoding::LengthOnly;
        const EncodedInstruction e = encoder_.encode(line, where, how);
        settle(label);
        if (reporting_) {
            listing_.sourceLine(source.fileLine, location_, hexCode(e.bytes.data(), e.length, code), line);
            emit(location_, e.bytes.data(), e.length);
        }
        location_ = static_cast<std::uint16_t>(location_ + e.length);
        break;
    }
    }
    if (reporting_) finishLine(source);
}

}  // namespace orvek

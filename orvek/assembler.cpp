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
      extended_(options.language == SourceLanguage::Extended),
      outputs_(outputs),
      splitter_(options.language),
      evaluator_(symbols_, diagnostics_, options.language),
      encoder_(evaluator_, diagnostics_),
      directives_(evaluator_, diagnostics_),
      listing_({options.listingFile, options.consoleListing, options.truncate}, outputs.listing, outputs.console,
               options.editorMessages ? outputs.editor : nullptr, outputs.editor) {
    if (extended_) evaluator_.useLocalLabels(&localLabels_);
}

// The names of -D, before the first line: NAME alone is 1, NAME=VALUE the
// value of an expression that may use the names before it. A value that
// does not read whole ends the run before any file is written.
void Assembler::predefine() {
    for (const std::string &d : options_.defines) {
        const std::size_t equals = d.find('=');
        const std::string name = d.substr(0, equals);
        std::uint16_t value = 1;
        bool good = !name.empty();
        if (equals != std::string::npos) {
            const std::string text = d.substr(equals + 1);
            OperandCursor at(text.c_str());
            const Value v = evaluator_.expression(at, {0, 0});
            good = good && !text.empty() && at.atEnd() && v.resolved;
            value = v.value;
        }
        if (!good) {
            outputs_.console.write(std::string(console::BAD_DEFINITION_BEFORE) + d + console::BAD_DEFINITION_AFTER);
            throw RunAborted{ExitCode::BadOption};
        }
        Symbol *s = symbols_.define(name, value, 0, Definition::Label);
        if (!s) {
            outputs_.console.write(console::SYMBOL_TABLE_OVERFLOW);
            throw RunAborted{ExitCode::SymbolTableFull};
        }
        s->flags.add(SymbolFlag::Assigned | SymbolFlag::Defined);
    }
}

// A first pass over a fresh symbol table.
void Assembler::defineFresh(SourceReader &source) {
    symbols_ = SymbolTable();
    predefine();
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
    conditionals_.startPass();
    segments_.startPass();
    localLabels_.startPass();
    const bool extended = extended_;
    SourceLine line;
    while (source.next(line)) {
        diagnostics_.startLine();
        if (extended) conditionals_.enterLine(line.depth);
        if (!line.text.empty() && (line.text[0] == '*' || (extended && line.text[0] == ';'))) {
            if (reporting_) listing_.commentLine(line.fileLine, line.text);
            if (reporting_) finishLine(line);
        } else {
            assembleLine(line, source);
        }
    }
    conditionals_.endOfSource();
}

// The extended language joins blanks around one operator and one term; a
// comment after an operand that begins with another operator may be an
// expression cut short ('STD OPCHAR + 2 + 1'), so it is told. A '*' is
// the usual comment mark and passes.
void Assembler::warnOperatorInComment(const ParsedLine &line) {
    if (line.operand.empty() || line.rest.empty()) return;
    switch (line.rest.front()) {
    case '+': case '-': case '/': case '&': case '|': case '^': case '<': case '>': break;
    default: return;
    }
    if (line.kind() == InstructionKind::Directive) {
        switch (line.directive()) {
        case Directive::Opt: case Directive::Nam: case Directive::Fcc: case Directive::Ascii:
        case Directive::Asciz: case Directive::Ascis: case Directive::Include: case Directive::Cpu: return;
        default: break;
        }
    }
    std::string_view text = line.rest;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    diagnostics_.warn(LineWarning::TextReadAsComment, text);
}

// IF and its kin open a stretch, ELSE turns it, ENDIF closes it; a
// condition is read only where lines are assembled.
void Assembler::conditionalLine(const ParsedLine &line, const SourceLine &source) {
    const LinePosition where{location_, source.number};
    switch (line.directive()) {
    case Directive::Else:
        if (!conditionals_.otherwise(source.depth)) diagnostics_.report(LineMessage::ElseWithoutIf);
        break;
    case Directive::EndIf:
        if (!conditionals_.close(source.depth)) diagnostics_.report(LineMessage::EndifWithoutIf);
        break;
    default: {
        const bool condition = conditionals_.assembling() && directives_.condition(line, where);
        if (conditionals_.unclosed(source.number)) diagnostics_.report(LineMessage::IfWithoutEndif);
        conditionals_.open(condition, source.number, source.depth);
        break;
    }
    }
    if (!reporting_) return;
    listing_.fieldsLine(source.fileLine, line);
    finishLine(source);
}

// The first pass defines the label of a line; the second finds it again.
// The name the label of a line is kept under. In the extended language an
// ordinary label (not of an EQU or SET) begins a new stretch for the '1$'
// labels, a PROC line begins the procedure of its 'name@@' labels, and a
// local label is kept with its scope.
std::string_view Assembler::labelName(const ParsedLine &line) {
    if (!extended_) return line.label;
    const bool assignment = line.kind() == InstructionKind::Directive &&
                            (line.directive() == Directive::Equ || line.directive() == Directive::Set);
    if (!line.label.empty() && !assignment && !LocalLabels::isLocal(line.label)) localLabels_.ordinaryLabel(line.label);
    const std::string_view name = localLabels_.scoped(line.label, scopedLabel_);
    if (line.kind() == InstructionKind::Directive && line.directive() == Directive::Procedure)
        localLabels_.enterProcedure(line.label.empty() ? line.operand.view() : line.label);
    if (line.kind() == InstructionKind::Directive && line.directive() == Directive::EndProcedure)
        localLabels_.leaveProcedure();
    return name;
}

Symbol *Assembler::defineLabel(std::string_view name, const ParsedLine &line, const SourceLine &source) {
    if (!defining_) {
        Symbol *label = symbols_.find(name);
        if (reporting_) checkLabel(label, line);
        return label;
    }
    Definition how = line.directive() == Directive::Set ? Definition::Set : Definition::Label;
    Symbol *label = symbols_.define(name, location_, source.number, how);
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
    if (line.kind() == InstructionKind::Directive && instruction_table::conditional(line.directive())) {
        conditionalLine(line, source);
        return;
    }
    // A line of a stretch that is not assembled is listed as it is.
    if (!conditionals_.assembling()) {
        if (reporting_) {
            listing_.commentLine(source.fileLine, source.text);
            finishLine(source);
        }
        return;
    }
    if (extended_) warnOperatorInComment(line);
    if (line.invalidLabel) diagnostics_.report(LineMessage::InvalidLabel);
    if (line.extraAfterString) diagnostics_.report(LineMessage::ExtraCharacterAfterString);

    const std::string_view name = labelName(line);
    Symbol *label = name.empty() ? nullptr : defineLabel(name, line, source);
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
        DirectiveResult r = directives_.process(line, label, where);
        settle(label);
        if (r.started && reporting_) object_.setStart(r.assigned);
        if (line.directive() == Directive::Segment)
            r.location = segments_.enter(line.instruction->opcode[0], location_, r.placed, r.location);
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

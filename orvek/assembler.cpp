// The two passes and the frame around every source line.
#include "assembler.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "hex_digits.h"
#include "messages.h"
#include "plain_line.h"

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
// The code field of an instruction shows its first six bytes.
constexpr std::size_t CODE_LISTED = 6;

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
      listing_({options.listingFile, options.consoleListing, options.truncate, options.cycles}, outputs.listing,
               outputs.console, options.editorMessages ? outputs.editor : nullptr, outputs.editor) {
    if (extended()) evaluator_.useLocalLabels(&localLabels_);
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
            diagnostics_.beginQuiet();
            const Value v = evaluator_.expression(at, {0, 0});
            const bool faults = diagnostics_.endQuiet();
            good = good && !text.empty() && at.atEnd() && v.resolved && !faults;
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
    plainMemo_.clear();
    symbols_ = SymbolTable();
    predefine();
    runPass(source, Pass::Define);
    plainMemo_.rewind();
    keepingFields_ = false;
    source.rewind();
}

// With -z: the first pass again and again from the short layout, each time
// followed by a pass that checks every forward address with all names
// known, until no line grows. The second pass starts from the symbols of
// the last first pass, which a first pass on the same layout would give
// again; they are kept aside while the checking pass runs (it sets the
// names of SET as it goes).
void Assembler::layOut(SourceReader &source) {
    evaluator_.useForwardForms(&forwardForms_);
    for (;;) {
        defineFresh(source);
        // The checking pass runs on a copy; the first pass's own records,
        // which the kept plain lines point into, come back after it.
        SymbolTable defined = symbols_;
        std::swap(symbols_, defined);
        forwardForms_.startRound();
        runPass(source, Pass::Check);
        source.rewind();
        plainMemo_.rewind();
        std::swap(symbols_, defined);
        if (!forwardForms_.grewThisRound()) return;
    }
}

void Assembler::assemble(SourceReader &source) {
    reader_ = &source;
    // The extended language names its source in a header record, the file
    // name without its folders.
    if (extended())
        object_.header(std::string_view(source.name()).substr(source.name().find_last_of('/') + 1));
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
    pass_ = pass;
    lastFileName_ = {};
    diagnostics_.setRecording(reporting());
    location_ = 0;
    cycleTotal_ = 0;
    conditionals_.startPass();
    segments_.startPass();
    localLabels_.startPass();
    SourceLine line;
    while (source.next(line)) {
        diagnostics_.startLine(line);
        lineFile_ = line.fileName;
        overlapWarned_ = wrapWarned_ = false;
        // The rest of a classic line of more than 127 characters is assembled
        // as a line of its own, which is never what its writer meant.
        if (line.continued && reporting())
            diagnostics_.report(LineMessage::LineTooLong, describe(detail::PIECE, line.pieceColumn));
        if (extended()) conditionals_.enterLine(line.depth);
        if (!line.text.empty() && (line.text[0] == '*' || (extended() && line.text[0] == ';'))) {
            if (reporting()) listing_.commentLine(line.fileLine, line.text);
            if (reporting()) finishLine(line);
        } else {
            assembleLine(line, source);
        }
    }
    conditionals_.endOfSource();
}


// The extended language joins blanks around one operator and one term; a
// comment after an operand that begins with an operator or a comma and
// then a term may be an expression or a list cut short ('STD OPCHAR + 2 +
// 1', 'LDAA 0 ,X', 'FCB 1 ,2'), so it is told; a comment whose first word
// after them is no number and no name of the program passes
// ('LDAA COUNT  -- FACTORIAL (outer) LOOP --').
void Assembler::warnOperatorInComment(const ParsedLine &line) {
    const CommentAfterOperand comment = LineSplitter::commentAfterOperand(line);
    if (comment.start == CommentStart::Plain) return;
    if (comment.start == CommentStart::Name) {
        const Symbol *s = symbols_.find(comment.name);
        if (!s || !s->flags.has(SymbolFlag::Defined)) return;
    }
    std::string_view text = line.rest;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    diagnostics_.warn(LineWarning::TextReadAsComment, {text});
}

// A quote in an FCB list of the extended language begins a string item
// only where the classic reading, of character constants, fails: 'k,' is
// the character k, a comma and a blank, as classically, 'Ready' a string.
// (Classically a ';' is no comment mark, so a list it ends directly does
// not read.) Where both read and give other bytes, the classic reading
// holds, and is told.
void Assembler::readQuotes(ParsedLine &line, const SourceLine &source) {
    if (!conditionals_.assembling() || line.kind() != InstructionKind::Directive || line.directive() != Directive::Fcb ||
        line.operand.view().find_first_of("'\"") == std::string_view::npos)
        return;
    const LinePosition where{location_, source.number};
    std::vector<std::uint8_t> characters, strings;
    // The rest of the line follows the blanks after the operand, if any.
    const bool semicolonJoined = !line.rest.empty() && line.rest.front() == ';' && line.rest.data()[-1] != ' ' &&
                                 line.rest.data()[-1] != '\t';
    const bool classic = directives_.readsWhole(line, where, characters) && !semicolonJoined;
    if (classic && !reporting()) return;
    ParsedLine quoted = splitter_.split(source, QuotedRuns::Strings);
    if (!classic) {
        line = quoted;
        return;
    }
    if (directives_.readsWhole(quoted, where, strings) && strings != characters)
        diagnostics_.warn(LineWarning::QuotesReadAsCharacters, {quoted.operand.view()});
    // The second reading used the splitter's room for long fields.
    line = splitter_.split(source);
}

// IF and its kin open a stretch, ELSE turns it, ENDIF closes it; a
// condition is read only where lines are assembled.
void Assembler::conditionalLine(const ParsedLine &line, const SourceLine &source) {
    const LinePosition where{location_, source.number};
    switch (line.directive()) {
    case Directive::Else:
        if (!conditionals_.otherwise(source.depth)) diagnostics_.report(LineMessage::ElseWithoutIf, detail::NO_IF_OPEN);
        break;
    case Directive::EndIf:
        if (!conditionals_.close(source.depth)) diagnostics_.report(LineMessage::EndifWithoutIf, detail::NO_IF_OPEN);
        break;
    default: {
        const bool condition = conditionals_.assembling() && directives_.condition(line, where);
        if (conditionals_.unclosed(source.number)) diagnostics_.report(LineMessage::IfWithoutEndif, detail::IF_LEFT_OPEN);
        conditionals_.open(condition, source.number, source.depth);
        break;
    }
    }
}

// The first pass defines the label of a line; the second finds it again.
// The name the label of a line is kept under. In the extended language an
// ordinary label (not of an EQU or SET) begins a new stretch for the '1$'
// labels, a PROC line begins the procedure of its 'name@@' labels, and a
// local label is kept with its scope.
std::string_view Assembler::labelName(const ParsedLine &line) {
    if (!extended()) return line.label;
    const bool directive = line.kind() == InstructionKind::Directive;
    std::string_view name = line.label;
    if (!name.empty()) {
        if (LocalLabels::isLocal(name))
            name = localLabels_.scoped(name, scopedLabel_);
        else if (!directive || (line.directive() != Directive::Equ && line.directive() != Directive::Set))
            localLabels_.ordinaryLabel(name);
    }
    if (directive && line.directive() == Directive::Procedure)
        localLabels_.enterProcedure(line.label.empty() ? line.operand.view() : line.label);
    if (directive && line.directive() == Directive::EndProcedure && !localLabels_.leaveProcedure())
        diagnostics_.report(LineMessage::EndpWithoutProc, detail::NO_PROC_OPEN);
    return name;
}

Symbol *Assembler::defineLabel(std::string_view name, const ParsedLine &line, const SourceLine &source) {
    if (!defining()) {
        Symbol *label = symbols_.find(name);
        if (reporting()) checkLabel(label, line);
        return label;
    }
    return newLabel(name, line.directive() == Directive::Set ? Definition::Set : Definition::Label, source);
}

// A label of the first pass, at the location counter.
Symbol *Assembler::newLabel(std::string_view name, Definition how, const SourceLine &source) {
    Symbol *label = symbols_.define(name, location_, source.number, how);
    if (!label) {
        outputs_.console.write(console::SYMBOL_TABLE_OVERFLOW);
        if (outputs_.editor && options_.editorMessages)
            outputs_.editor->write(std::string(console::PROGRAM_PREFIX) + console::SYMBOL_TABLE_OVERFLOW);
        throw RunAborted{ExitCode::SymbolTableFull};
    }
    // A record created on this line lists the line's number within its file.
    if (label->line == source.number) {
        label->listedLine = source.fileLine;
        label->file = fileNumber(source.fileName);
        label->fileLine = source.physicalLine;
    }
    return label;
}

std::uint32_t Assembler::fileNumber(std::string_view name) {
    // The lines of a file carry its name as the very same text.
    if (name.data() == lastFileName_.data() && name.size() == lastFileName_.size()) return lastFileNumber_;
    lastFileName_ = name;
    lastFileNumber_ = lookUpFile(name);
    return lastFileNumber_;
}

std::uint32_t Assembler::lookUpFile(std::string_view name) {
    if (!fileNames_.empty() && fileNames_.back() == name) return static_cast<std::uint32_t>(fileNames_.size() - 1);
    for (std::size_t k = 0; k < fileNames_.size(); k++)
        if (fileNames_[k] == name) return static_cast<std::uint32_t>(k);
    fileNames_.emplace_back(name);
    return static_cast<std::uint32_t>(fileNames_.size() - 1);
}

// "'LOOP', defined at lines 12 and 40", each line with its file when that is
// not the file of the line reported.
std::string Assembler::multipleDetail(const Symbol &label) const {
    std::string text = describe(detail::DEFINED_AT, label.cName());
    std::vector<const Symbol *> lines;
    for (const Symbol *s = &label; s; s = symbols_.nextOfName(*s)) lines.push_back(s);
    const std::string_view here = lineFile_;
    for (std::size_t k = 0; k < lines.size(); k++) {
        if (k > 0) text += k + 1 == lines.size() ? detail::AND : ", ";
        const Symbol &s = *lines[k];
        if (s.fileLine == 0 || s.file >= fileNames_.size()) {
            text += detail::ON_COMMAND_LINE;   // a -D name
            continue;
        }
        const std::string &file = fileNames_[s.file];
        if (file == here)
            text += std::to_string(s.fileLine);
        else
            text += describe(detail::LINE_OF_FILE, unsigned{s.fileLine}, file.c_str());
    }
    return text;
}

// "'MOVW' is no HC11 mnemonic or directive", and "; -x reads it" when the
// extended language knows the name.
std::string Assembler::opcodeDetail(const ParsedLine &line) const {
    std::string text = describe(detail::NO_MNEMONIC, std::string(line.mnemonic.view()).c_str());
    if (!extended() &&
        instruction_table::matchExtended(line.mnemonic.view()).kind != InstructionKind::Unknown)
        text += detail::EXTENDED_READS_IT;
    return text;
}

void Assembler::finishLine(const SourceLine &line) {
    // Most lines raise nothing, and their listing line is only ended.
    if (!diagnostics_.lineRaisedAny())
        listing_.finishLine(line);
    else
        listing_.finishLine(line, diagnostics_, reader_);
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

// TEST has no count: it runs until reset, and adds nothing.
CycleColumn Assembler::countCycles(const EncodedInstruction &e) {
    if (!options_.cycles) return {};
    if (e.cycles == 0) return {CycleColumn::Shape::Uncounted, 0, cycleTotal_};
    cycleTotal_ += e.cycles;
    return {CycleColumn::Shape::Counted, e.cycles, cycleTotal_};
}

// Made by hand: a source that writes its addresses again may have this
// warning on most of its lines.
void Assembler::warnWrittenBefore(const SourceLine &source, std::uint16_t at, const LinePlace &first) {
    overlapWarned_ = true;
    // The bytes of a file's lines name the file by the very text its lines
    // carry, so the same file is mostly the same characters.
    const bool sameFile = (first.file.data() == source.fileName.data() && first.file.size() == source.fileName.size()) ||
                          first.file == source.fileName;
    diagnostics_.warnAlreadyWritten(at, first.line, sameFile, first.file);
}

void Assembler::emit(const SourceLine &source, std::uint16_t address, const std::uint8_t *bytes, std::size_t count) {
    // Most classic lines place a few bytes, right after those of the line
    // before and where no line placed any, in the room of the object's
    // record: they take no call. Such bytes are never at $0000, and the
    // object's text only grows on the other way. The extended language,
    // whose lines may name several files, goes the other way at once.
    if (!extended() && (!options_.objectFile || object_.goesOn(address, count)) && address + count <= 0x10000 &&
        written_.writeOn(address, count, source.physicalLine)) {
        lastAtTop_ = address + count == 0x10000;
        if (options_.objectFile) object_.putInRoom(bytes, count);
        return;
    }
    emitAnyWay(source, address, bytes, count);
}

void Assembler::emitAnyWay(const SourceLine &source, std::uint16_t address, const std::uint8_t *bytes,
                           std::size_t count) {
    // Any line that writes no address twice still takes the short way
    // of the written bytes; the others, that of each byte.
    if (address + count <= 0x10000 && !(address == 0 && lastAtTop_) &&
        written_.writeFree(address, count, {source.fileName, source.physicalLine}, !extended()))
        lastAtTop_ = address + count == 0x10000;
    else
        noteEach(source, address, count);
    if (!options_.objectFile) return;
    object_.put(address, bytes, count);
    // The object goes out in pieces, so its text never grows large.
    if (object_.textSize() >= OBJECT_PIECE) writeObjectPiece();
}

void Assembler::noteEach(const SourceLine &source, std::uint16_t address, std::size_t count) {
    if (count == 0) return;
    if (!(address == 0 && lastAtTop_) && address + count <= 0x10000) {
        LinePlace first;
        const std::size_t free =
            written_.write(address, count, {source.fileName, source.physicalLine}, first, !extended());
        if (free < count && !overlapWarned_) warnWrittenBefore(source, static_cast<std::uint16_t>(address + free), first);
        lastAtTop_ = address + count - 1 == 0xFFFF;
    } else {
        emitAcrossTop(source, address, count);
    }
}

void Assembler::writeObjectPiece() {
    outputs_.object.write(object_.text());
    object_.clearText();
}

void Assembler::emitAcrossTop(const SourceLine &source, std::uint16_t address, std::size_t count) {
    for (std::size_t i = 0; i < count; i++) {
        const auto at = static_cast<std::uint16_t>(address + i);
        // A byte at $0000 right after one at $FFFF, on this line or the one
        // before: the program runs on past the top of memory.
        if (at == 0 && lastAtTop_ && !wrapWarned_) {
            wrapWarned_ = true;
            diagnostics_.warn(LineWarning::WrapsPastTop);
        }
        lastAtTop_ = at == 0xFFFF;
        LinePlace first;
        if (written_.write(at, {source.fileName, source.physicalLine}, first) && !overlapWarned_)
            warnWrittenBefore(source, at, first);
    }
}

// INCLUDE: the named file is read next; a file that cannot be read is
// reported on this line, and the assembly goes on after it.
void Assembler::include(const ParsedLine &line, const SourceLine &at, SourceReader &source) {
    // The reader's names of the files it reads may move.
    lastFileName_ = {};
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
        const std::string message = describe(console::INCLUDE_TOO_LARGE, path.c_str());
        text += message;
        outputs_.console.write(text);
        if (outputs_.editor && options_.editorMessages) {
            outputs_.editor->write(place + console::EDITOR_ERROR + message);
        }
        throw RunAborted{ExitCode::FileError};
    }
    }
}

// One line, stage by stage: its fields, whether it is assembled, its
// label, its statement (what it places and gives), its bytes, and its
// listing line with its messages. Each stage takes what the ones before it
// gave; only the pass that reports emits and lists.
void Assembler::assembleLine(const SourceLine &source, SourceReader &reader) {
    if (placePlainLine(source) || checkPlainLine(source) || reportPlainLine(source)) return;
    ParsedLine line;
    readFields(source, line);
    const Statement done = conditionedStatement(line, source, reader);
    if (!reporting()) return;
    emit(source, done.address, done.bytes(), done.count);
    // An END whose text is no value is listed as before the start address
    // was read: the text is its comment.
    if (done.listed == Statement::Listed::EndComment)
        listLine(done, {line.label, line.mnemonic.view(), {}, line.fromOperand}, source);
    else
        listLine(done, line, source);
}

// The first pass needs of a line only its label and its length. A plain
// instruction line gives both from one scan: its label is defined at the
// location counter, then its operand read as the evaluator would read it
// (a name: its value when defined on this line or before, else a forward
// reference, which takes the extended form, or with -z the direct form
// until the layout grows it), and the encoder gives the length of the
// form. A line whose form would have a message, and every other line,
// takes the full way; so does a line the extended language reads
// otherwise.
bool Assembler::placePlainLine(const SourceLine &source) {
    if (!defining() || !options_.plainLines || source.continued ||
        !conditionals_.assembling())
        return false;
    PlainLine p;
    if (!PlainLineScanner::scan(source.text, p)) return false;
    if (extended() && !PlainLineScanner::readsAlikeExtended(p, source.text)) return false;
    // The extended language: an ordinary label begins a new stretch for the '1$' labels.
    if (extended() && !p.label.empty()) localLabels_.ordinaryLabel(p.label);
    if (p.operand == PlainOperand::Data) {
        // Data: the label at the counter, the counter past the bytes.
        Symbol *label = nullptr;
        if (!p.label.empty()) {
            cycleTotal_ = 0;
            label = newLabel(p.label, Definition::Label, source);
            settle(label);
        }
        location_ = static_cast<std::uint16_t>(location_ + p.number);
        plainMemo_.keep(source, p, label, nullptr);
        return true;
    }
    using K = InstructionKind;
    const K kind = p.row->kind;
    const bool bits = kind == K::BitSetClear || kind == K::BitBranch;
    // The forms that tell of an immediate value: stores, jumps, NEG..CLR and the shifts, the bit instructions.
    const bool takesImmediate = kind == K::LoadWord || kind == K::CompareD || kind == K::IndexX ||
                                kind == K::IndexY || kind == K::Accumulator || kind == K::AddSubtract;
    if (p.operand == PlainOperand::Immediate && !takesImmediate) return false;
    Operand o;
    const Symbol *named = nullptr;
    switch (p.operand) {
    case PlainOperand::None:
    case PlainOperand::Data: break;
    case PlainOperand::Immediate: o.mode = AddressingMode::Immediate; break;
    case PlainOperand::IndexedX:
    case PlainOperand::IndexedY:
        o.mode = AddressingMode::Indexed;
        o.index = p.operand == PlainOperand::IndexedX ? IndexRegister::X : IndexRegister::Y;
        break;
    case PlainOperand::Number:
        o.value = p.number;
        plainAddressMode(o, true, source.number);
        break;
    case PlainOperand::Name: {
        // The line's own label is defined before its operand is read: a
        // name that is the label takes the full way.
        if (PlainLineScanner::sameName(p.name, p.label)) return false;
        const Symbol *s = symbols_.find(p.key);
        const bool known = s && s->flags.has(SymbolFlag::Defined);
        if (known) named = s;
        o.value = known ? s->value : 0;
        o.forward = !known || s->line > source.number;
        if (!plainAddressMode(o, known, source.number)) return false;
        break;
    }
    }
    // A bit instruction's address beyond the direct page has a message.
    if (bits && o.mode != AddressingMode::Direct && o.mode != AddressingMode::Indexed) return false;
    Symbol *label = nullptr;
    if (!p.label.empty()) {
        cycleTotal_ = 0;
        label = newLabel(p.label, Definition::Label, source);
        settle(label);
    }
    const EncodedInstruction e = encoder_.length(*p.row, p.registerLetter, o, {location_, source.number});
    location_ = static_cast<std::uint16_t>(location_ + e.length);
    plainMemo_.keep(source, p, label, named);
    return true;
}

// The pass that reports takes a plain line from what the first pass kept:
// its label found where the first pass put it, its terms read one by one
// as the evaluator reads them, its bytes from the encoder's own rules. Any
// doubt (a label defined twice or moved, a name not defined, a form with
// a message) and the line takes the full way, which reports it.
bool Assembler::reportPlainLine(const SourceLine &source) {
    if (!reporting() || !conditionals_.assembling()) return false;
    const PlainRecord *r = plainMemo_.recall(source);
    if (!r) return false;
    Symbol *label = r->label ? &symbols_.record(r->label) : nullptr;
    if (label && (label->flags.has(SymbolFlag::Multiple) ||
                  (!label->flags.hasAny(SymbolFlag::OnOrgLine | SymbolFlag::Assigned) && label->value != location_)))
        return false;
    const InstructionRow &row = r->instruction();
    if (row.kind == InstructionKind::Directive) return reportPlainData(*r, row, source);
    InstructionEncoder::ReadOperands read;
    if (!readPlainOperands(*r, row, source, read)) return false;
    const std::string_view text = source.text;
    const PlainRecord &f = *r;
    const std::string_view mnemonic = text.substr(f.mnemonicAt, f.mnemonicEnd - f.mnemonicAt);
    const LinePosition where{location_, source.number};
    diagnostics_.beginQuiet();
    const EncodedInstruction e = encoder_.encodeRead(row, r->registerLetter, mnemonic, read, where);
    if (diagnostics_.endQuiet()) return false;
    // The line is taken: the label starts the cycle count again.
    if (label) {
        cycleTotal_ = 0;
        settle(label);
        if (extended()) localLabels_.ordinaryLabel(plainFields(*r, source).label);
    }
    Statement done;
    done.address = where.location;
    done.cycles = countCycles(e);
    std::copy(e.bytes.begin(), e.bytes.begin() + e.length, done.code.begin());
    done.count = e.length;
    location_ = static_cast<std::uint16_t>(location_ + e.length);
    emit(source, done.address, done.code.data(), done.count);
    listLine(done, plainFields(*r, source), source);
    return true;
}

// The places were measured on this very text.
ListedFields Assembler::plainFields(const PlainRecord &r, const SourceLine &source) {
    const char *const text = source.text.data();
    const PlainRecord &f = r;
    return {{text, f.labelEnd},
            {text + f.mnemonicAt, static_cast<std::size_t>(f.mnemonicEnd - f.mnemonicAt)},
            {text + f.operandAt, static_cast<std::size_t>(f.operandEnd - f.operandAt)},
            {text + f.restAt, source.text.size() - f.restAt}};
}

// A data line kept by the first pass: FCB and FDB of terms, FCC.
bool Assembler::reportPlainData(const PlainRecord &r, const InstructionRow &row, const SourceLine &source) {
    const std::string_view text = source.text;
    std::string_view operand = text.substr(r.operandAt, r.operandEnd - r.operandAt);
    std::size_t count = 0;
    if (row.directive == Directive::Fcc) {
        // Between the delimiter and its next appearance, or the line end.
        for (std::size_t k = 1; k < operand.size() && operand[k] != operand[0]; k++)
            plainData_[count++] = static_cast<std::uint8_t>(operand[k]);
    } else {
        const bool words = row.directive == Directive::Fdb;
        for (;;) {
            const std::size_t comma = operand.find(',');
            std::uint16_t v = 0;
            bool forward = false;
            if (!plainTerm(operand.substr(0, comma), source, v, forward)) return false;
            if (words) plainData_[count++] = static_cast<std::uint8_t>(v >> 8);
            plainData_[count++] = static_cast<std::uint8_t>(v);
            if (comma == std::string_view::npos) break;
            operand.remove_prefix(comma + 1);
        }
    }
    if (r.label) {
        cycleTotal_ = 0;
        settle(&symbols_.record(r.label));
        if (extended()) localLabels_.ordinaryLabel(plainFields(r, source).label);
    }
    Statement done;
    done.listed = Statement::Listed::Data;
    done.address = location_;
    done.data = plainData_.data();
    done.count = count;
    location_ = static_cast<std::uint16_t>(location_ + count);
    emit(source, done.address, done.data, done.count);
    listLine(done, plainFields(r, source), source);
    return true;
}

// The form of an address as Evaluator::operand gives it: extended from
// $100 on and for a forward reference; with -z a forward reference is
// direct until the layout finds it must grow. False where the full way
// must take it: a known forward address of $100 or more, which grows.
bool Assembler::plainAddressMode(Operand &o, bool resolved, std::uint32_t line) {
    if (o.forward && options_.directForward && forwardForms_.direct(line)) {
        if (resolved && o.value >= 0x100) return false;
        o.mode = AddressingMode::Direct;
        return true;
    }
    o.mode = o.value >= 0x100 || o.forward ? AddressingMode::Extended : AddressingMode::Direct;
    return true;
}

// The checking pass of -z needs of a kept line only its length, from its
// operands as they read now (its label stands where the first pass put
// it). The pass runs on a copy of the records, whose SET names it changes:
// a kept record's number finds the copy's record.
bool Assembler::checkPlainLine(const SourceLine &source) {
    if (pass_ != Pass::Check || !conditionals_.assembling()) return false;
    const PlainRecord *kept = plainMemo_.recall(source);
    if (!kept) return false;
    // (The copy holds the same records under the same numbers.)
    const PlainRecord &r = *kept;
    std::uint16_t length = 0;
    const InstructionRow &row = r.instruction();
    if (row.kind == InstructionKind::Directive) {
        const std::string_view operand = plainFields(r, source).operand;
        if (row.directive == Directive::Fcc) {
            const std::size_t close = operand.find(operand[0], 1);
            length = static_cast<std::uint16_t>((close == std::string_view::npos ? operand.size() : close) - 1);
        } else {
            length = static_cast<std::uint16_t>(std::count(operand.begin(), operand.end(), ',') + 1);
            if (row.directive == Directive::Fdb) length = static_cast<std::uint16_t>(length * 2);
        }
    } else {
        // (The target of a branch and the mask of a bit instruction never change a length.)
        InstructionEncoder::ReadOperands read;
        if (!readPlainOperands(r, row, source, read, true)) return false;
        length = encoder_.length(row, r.registerLetter, read.first, {location_, source.number}).length;
    }
    if (r.label && extended()) localLabels_.ordinaryLabel(plainFields(r, source).label);
    location_ = static_cast<std::uint16_t>(location_ + length);
    return true;
}

bool Assembler::plainTerm(std::string_view field, const SourceLine &source, std::uint16_t &value, bool &forward) {
    PlainTerm t;
    if (!PlainLineScanner::term(field, t)) return false;
    if (extended() && field == ".") return false;   // the location counter
    forward = false;
    if (!t.name) {
        value = t.number;
        return true;
    }
    const Symbol *s = symbols_.find(t.key);
    if (!s || !s->flags.has(SymbolFlag::Defined)) return false;
    value = s->value;
    forward = s->line > source.number;
    return true;
}

// The operand fields of a kept line, apart by one blank each, read as
// Evaluator::operand reads the first and the expression the others.
bool Assembler::readPlainOperands(const PlainRecord &r, const InstructionRow &row, const SourceLine &source,
                                  InstructionEncoder::ReadOperands &read, bool firstOnly) {
    using K = InstructionKind;
    std::string_view fields =
        source.text.substr(r.operandAt, r.operandEnd - r.operandAt);
    auto nextField = [&fields]() {
        const std::size_t blank = fields.find(' ');
        const std::string_view field = fields.substr(0, blank);
        fields.remove_prefix(blank == std::string_view::npos ? fields.size() : blank + 1);
        return field;
    };
    bool forward = false;
    switch (row.kind) {
    case K::Inherent:
    case K::Stack: return true;
    case K::Branch: return firstOnly || plainTerm(nextField(), source, read.target, forward);
    default: break;
    }
    if (fields.empty()) return true;   // NEGA, LSRD: no operand
    std::string_view first = nextField();
    Operand &o = read.first;
    if (first[0] == '#') {
        o.mode = AddressingMode::Immediate;
        if (!plainTerm(first.substr(1), source, o.value, o.forward)) return false;
    } else if (first.size() >= 2 && first[first.size() - 2] == ',') {
        // An offset (none is 0) and the index register.
        const char index = static_cast<char>(first.back() & ~0x20);
        if (index != 'X' && index != 'Y') return false;
        first.remove_suffix(2);
        if (!first.empty() && !plainTerm(first, source, o.value, o.forward)) return false;
        o.mode = AddressingMode::Indexed;
        o.index = index == 'X' ? IndexRegister::X : IndexRegister::Y;
    } else {
        if (r.operand) {
            // The name the first pass found defined.
            const Symbol &named = symbols_.record(r.operand);
            o.value = named.value;
            o.forward = named.line > source.number;
        } else if (!plainTerm(first, source, o.value, o.forward)) {
            return false;
        }
        if (!plainAddressMode(o, true, source.number)) return false;
    }
    if (row.kind != K::BitSetClear && row.kind != K::BitBranch) return fields.empty();
    if (firstOnly) return true;
    if (!plainTerm(nextField(), source, read.mask, forward)) return false;
    if (row.kind == K::BitBranch && !plainTerm(nextField(), source, read.target, forward)) return false;
    return fields.empty();
}

// The statement of an assembled line, after its label; a conditional line
// and a line of a stretch that is not assembled are only listed.
Statement Assembler::conditionedStatement(const ParsedLine &line, const SourceLine &source, SourceReader &reader) {
    switch (lineCondition(line, source)) {
    case LineCondition::Conditional: {
        Statement done;
        done.listed = Statement::Listed::FieldsAlone;
        return done;
    }
    case LineCondition::Skipped: {
        Statement done;
        done.listed = Statement::Listed::Comment;
        return done;
    }
    case LineCondition::Assembled: break;
    }
    reportFields(line, source);
    Symbol *label = placeLabel(line, source);
    return statement(line, label, source, reader);
}

// The split of the line: made now, or, with -z, whose first pass runs
// again and again, made by the first pass and kept, given back to the
// passes after it. (Measured in paired runs, the split kept for the one
// pass after the first of a plain run costs as much CPU time in the memory
// it takes as it saves: 1 to 2 % more on 60,000 and 200,000 lines.) An
// FCB list with quotes of the extended language is read again in each
// pass: its reading depends on what its items give. An INCLUDE line, even
// in a stretch that is not assembled, drops what is kept: a later pass may
// read another file under the same line numbers.
void Assembler::readFields(const SourceLine &source, ParsedLine &line) {
    const bool kept = options_.directForward;
    if (!kept || keepingFields_ || !memo_.recall(source, line)) {
        splitter_.split(source, line);
        if (extended()) {
            const bool quotedList = line.kind() == InstructionKind::Directive && line.directive() == Directive::Fcb &&
                                    line.operand.view().find_first_of("'\"") != std::string_view::npos;
            if (line.kind() == InstructionKind::Directive && line.directive() == Directive::Include) {
                memo_.drop();
                plainMemo_.stopAt(source);
            }
            readQuotes(line, source);
            if (kept && keepingFields_ && !quotedList) memo_.keep(source, line);
        } else if (kept && keepingFields_) {
            memo_.keep(source, line);
        }
    }
    // Classic lines whose first character other than a blank is ';', for
    // the hint at -x: the ';' begins the label field or, after blanks, the
    // mnemonic. Counted once, in the pass that reports (with -z the first
    // pass runs more than once).
    if (!extended() && reporting() && !source.continued && !source.text.empty()) {
        const char first = source.text[0];
        if (first == ';' || ((first == ' ' || first == '\t') && line.mnemonic.at(0) == ';')) semicolonLines_++;
    }
    diagnostics_.setFields(line);
}

// IF and its kin are the conditional stage's own lines; a line of a
// stretch that is not assembled is listed as it is.
LineCondition Assembler::lineCondition(const ParsedLine &line, const SourceLine &source) {
    if (line.kind() == InstructionKind::Directive && instruction_table::conditional(line.directive())) {
        conditionalLine(line, source);
        return LineCondition::Conditional;
    }
    return conditionals_.assembling() ? LineCondition::Assembled : LineCondition::Skipped;
}

// The faults the splitter flagged, and the extended language's comment
// that may be more operand.
// Only the pass that reports keeps messages and warnings, so the others
// skip the checks.
void Assembler::reportFields(const ParsedLine &line, const SourceLine &source) {
    if (!reporting()) return;
    if (extended()) warnOperatorInComment(line);
    // Two labels that differ only after their 32nd character are one name.
    // (A piece of a long line has its own message.)
    if (!line.cutLabel.empty() && !source.continued) diagnostics_.warn(LineWarning::LabelCut, {line.cutLabel});
    if (line.invalidLabel)
        diagnostics_.report(LineMessage::InvalidLabel,
                            describe(detail::INVALID_LABEL, std::string(line.label).c_str()));
    if (line.extraAfterString) {
        const std::string_view operand = line.operand.view();
        std::string after(line.rest.substr(0, line.rest.find_first_of(" \t\n")));
        diagnostics_.report(LineMessage::ExtraCharacterAfterString,
                            describe(detail::AFTER_STRING, after.c_str(), operand.empty() ? '?' : operand[0]),
                            line.operand.c_str() + operand.size());
    }
}

// The label: defined in the first pass, found again in the others. A
// label, on any line, starts the total of the cycle column again.
Symbol *Assembler::placeLabel(const ParsedLine &line, const SourceLine &source) {
    if (!line.label.empty()) cycleTotal_ = 0;
    const std::string_view name = labelName(line);
    return name.empty() ? nullptr : defineLabel(name, line, source);
}

// What the line is: an instruction, a directive, an unknown name or only a
// label or a comment. It moves the location counter past what it places.
Statement Assembler::statement(const ParsedLine &line, Symbol *label, const SourceLine &source,
                               SourceReader &reader) {
    Statement done;
    done.address = location_;
    switch (line.kind()) {
    case InstructionKind::Unknown:
        settle(label);
        if (line.mnemonic.empty()) {
            // The extended language: a label or nothing, then a ';' or '*' comment.
            const bool comment =
                extended() && !line.rest.empty() && (line.rest.front() == ';' || line.rest.front() == '*');
            done.listed = comment ? (line.label.empty() ? Statement::Listed::Comment : Statement::Listed::Fields)
                          : !line.label.empty() ? Statement::Listed::Label
                                                : Statement::Listed::Empty;
            return done;
        }
        // An unknown mnemonic still takes one byte, so the addresses after it hold.
        if (reporting()) diagnostics_.report(LineMessage::OpcodeError, opcodeDetail(line));
        done.code[0] = 0;
        done.count = 1;
        location_++;
        return done;
    case InstructionKind::Directive: return directiveStatement(line, label, source, reader);
    default: {
        // The first pass needs only the length, to place the labels. The
        // line's own label is defined before its operand is read, in both
        // passes alike, so that 'L0040 LDAA L0040' is direct in both.
        settle(label);
        const Encoding how = reporting() ? Encoding::Complete : Encoding::LengthOnly;
        const EncodedInstruction e = encoder_.encode(line, {location_, source.number}, how);
        if (reporting()) done.cycles = countCycles(e);
        std::copy(e.bytes.begin(), e.bytes.begin() + e.length, done.code.begin());
        done.count = e.length;
        location_ = static_cast<std::uint16_t>(location_ + e.length);
        return done;
    }
    }
}

Statement Assembler::directiveStatement(const ParsedLine &line, Symbol *label, const SourceLine &source,
                                        SourceReader &reader) {
    if (line.directive() == Directive::Include) include(line, source, reader);
    // RMB's own label, like an instruction's, is defined before its
    // operand is read, in both passes: 'Y RMB Y' reserves Y bytes.
    if (line.directive() == Directive::Rmb || line.directive() == Directive::ReserveWords) settle(label);
    DirectiveResult r = directives_.process(line, label, {location_, source.number});
    settle(label);
    if (r.started && reporting()) object_.setStart(r.assigned);
    if (line.directive() == Directive::Segment)
        r.location = segments_.enter(line.instruction->segment, location_, r.placed, r.location);
    location_ = r.location;
    // A new place for the counter: a byte at $0000 after it is no wrap.
    if (line.directive() == Directive::Org || line.directive() == Directive::Segment) lastAtTop_ = false;
    Statement done;
    done.address = location_;
    switch (r.listing) {
    case DirectiveResult::Listing::Plain:
        if (line.directive() == Directive::End && !r.started && !line.operand.empty())
            done.listed = Statement::Listed::EndComment;
        location_ = static_cast<std::uint16_t>(location_ + r.reserved);
        break;
    case DirectiveResult::Listing::Assignment:
        done.listed = Statement::Listed::Assignment;
        done.assigned = r.assigned;
        break;
    case DirectiveResult::Listing::Data:
        done.listed = Statement::Listed::Data;
        done.data = r.data.bytes;
        done.count = r.data.count;
        location_ = static_cast<std::uint16_t>(location_ + r.data.count);
        break;
    }
    return done;
}

// The listing line of the statement, then the messages of the line; the
// data bytes past the first four follow on lines of their own.
void Assembler::listLine(const Statement &done, const ListedFields &line, const SourceLine &source) {
    // Most lines are an instruction or data of the main file that raised
    // nothing: formatted and ended at once, with the bytes of an
    // instruction (its code) in the code field, the first four of data.
    if (source.depth == 0 && !diagnostics_.lineRaisedAny()) {
        if (done.listed == Statement::Listed::Fields && !done.data &&
            listing_.quietSourceLine(source.fileLine, done.address, done.code.data(), done.count, line))
            return;
        if (done.listed == Statement::Listed::Data &&
            listing_.quietSourceLine(source.fileLine, done.address, done.bytes(),
                                     std::min(done.count, DATA_PER_LINE), line))
            return listDataLines(done);
    }
    listAnyLine(done, line, source);
}

void Assembler::listAnyLine(const Statement &done, const ListedFields &line, const SourceLine &source) {
    char code[2 * CODE_LISTED];
    switch (done.listed) {
    case Statement::Listed::Fields:
        listing_.sourceLine(source.fileLine, done.address, hexCode(done.bytes(), done.count, code), line,
                            done.cycles);
        break;
    case Statement::Listed::Data:
        listing_.sourceLine(source.fileLine, done.address,
                            hexCode(done.bytes(), std::min(done.count, DATA_PER_LINE), code), line);
        break;
    case Statement::Listed::Assignment: listing_.assignmentLine(source.fileLine, done.assigned, line); break;
    case Statement::Listed::EndComment: listing_.sourceLine(source.fileLine, done.address, "", line); break;
    case Statement::Listed::Label: listing_.labelLine(source.fileLine, done.address, line.label); break;
    case Statement::Listed::Empty: listing_.emptyLine(source.fileLine); break;
    case Statement::Listed::Comment: listing_.commentLine(source.fileLine, source.text); break;
    case Statement::Listed::FieldsAlone: listing_.fieldsLine(source.fileLine, line); break;
    }
    finishLine(source);
    if (done.listed == Statement::Listed::Data) listDataLines(done);
}

// The data bytes past the first four, on lines of their own.
void Assembler::listDataLines(const Statement &done) {
    for (std::size_t at = DATA_PER_LINE; at < done.count; at += DATA_PER_LINE) {
        const std::size_t n = std::min(done.count - at, DATA_PER_LINE);
        listing_.dataLine(static_cast<std::uint16_t>(done.address + at), done.bytes() + at, n);
    }
}

}  // namespace orvek

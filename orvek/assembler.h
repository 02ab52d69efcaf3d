// The assembler: takes the source text and the run's options, drives the
// two passes over it and gives the listing, console and object text to its
// outputs. The first pass defines the labels; the second evaluates every
// operand, reports, lists and emits. It owns one of each stage; it opens no
// file and reads no command line (the source reader loads included files).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "conditionals.h"
#include "diagnostics.h"
#include "directives.h"
#include "evaluator.h"
#include "instruction_encoder.h"
#include "line_memo.h"
#include "line_splitter.h"
#include "listing_writer.h"
#include "plain_line.h"
#include "local_labels.h"
#include "segments.h"
#include "source_reader.h"
#include "srecord_writer.h"
#include "symbol_table.h"
#include "text_output.h"
#include "written_bytes.h"

namespace orvek {

// Exit codes of a run.
enum class ExitCode : int {
    Ok = 0,               // no error; also after the help text
    FileError = 1,        // a file cannot be opened or written, memory ran out, input ended at a prompt
    SymbolTableFull = 2,  // symbol table overflow in the first pass
    Errors = 3,           // assembled, and at least one error was reported
    BadOption = 4,        // an unknown option letter on the command line
};

// Thrown to end a run early with an exit code, after its message is out.
struct RunAborted {
    ExitCode code;
};

struct AssemblerOptions {
    bool listingFile = true;     // not -o or -c
    bool objectFile = true;      // not -l
    bool consoleListing = false; // -c
    bool symbolList = false;     // -s
    bool truncate = false;       // -t
    SourceLanguage language = SourceLanguage::Classic;   // -x: Extended
    bool editorMessages = false; // -e: every message also as FILE:LINE to the editor output
    bool directForward = false;  // -z: forward references below $100 in the direct form
    bool cycles = false;         // -y, --cycles: the E-clock cycles of each instruction in the listing
    std::vector<std::string> defines;   // -DNAME or -DNAME=VALUE, defined before the first line
    // The first pass of a classic run places plain instruction lines from
    // one scan of their text, without the full split; off, every line takes
    // the full way (for the tests that hold the two to the same result).
    bool plainLines = true;
};

struct AssemblerOutputs {
    TextOutput &console;
    TextOutput &listing;
    TextOutput &object;
    TextOutput *editor = nullptr;   // standard error: the warnings, and with -e the messages
};

// Whether a line is assembled: the conditional lines (IF, ELSE, ENDIF and
// their kin) are the conditional stage's own, and a line of a stretch that
// is not assembled is only listed.
enum class LineCondition : std::uint8_t { Assembled, Conditional, Skipped };

// What the statement of a line gives the bytes and the listing: where it
// stands, the bytes it emits (code of an instruction, or data of a
// directive, kept by the directives until the next line) and the form of
// its listing line.
struct Statement {
    enum class Listed : std::uint8_t {
        Fields,        // address, code bytes (with -y the cycle column) and fields
        Data,          // the same with the first four data bytes; the rest on lines of their own
        Assignment,    // the value of EQU or SET in place of the address
        EndComment,    // END whose text is no value: the text is comment
        Label,         // a label alone
        Empty,         // nothing
        Comment,       // the line as it is
        FieldsAlone,   // the fields without address: the conditional lines
    };
    Listed listed = Listed::Fields;
    std::uint16_t address = 0;
    std::array<std::uint8_t, 8> code{};
    const std::uint8_t *data = nullptr;
    std::size_t count = 0;
    std::uint16_t assigned = 0;
    CycleColumn cycles;

    const std::uint8_t *bytes() const { return data ? data : code.data(); }
};

class Assembler {
public:
    Assembler(const AssemblerOptions &options, AssemblerOutputs outputs);

    // Both passes, the end record and the symbol list; throws RunAborted
    // when the symbol table overflows or memory runs out.
    void assemble(SourceReader &source);

    // The messages of the second pass.
    long errorCount() const { return diagnostics_.total(); }

    // The closing total line of the listing and the console.
    void writeTotal() { listing_.total(errorCount()); }

    // Classic lines whose first character other than a blank is ';'.
    long semicolonLines() const { return semicolonLines_; }

private:
    // The first pass defines the labels; with -z a checking pass after it
    // finds the forward addresses that must grow; the reporting pass lists,
    // reports and emits.
    enum class Pass { Define, Check, Report };
    void runPass(SourceReader &source, Pass pass);
    void layOut(SourceReader &source);
    void defineFresh(SourceReader &source);
    void predefine();
    // One line through the stages, in their order.
    void assembleLine(const SourceLine &line, SourceReader &source);
    // The first pass of a classic run: a plain line's label and length from
    // one scan, or false when the line takes the full way.
    bool placePlainLine(const SourceLine &source);
    // The pass that reports: a plain line the first pass kept, encoded,
    // emitted and listed from what it kept, or false when the line takes
    // the full way.
    bool reportPlainLine(const SourceLine &source);
    // The operands of a kept line, or with `firstOnly` the one its length depends on.
    bool readPlainOperands(const PlainRecord &r, const InstructionRow &row, const SourceLine &source,
                           InstructionEncoder::ReadOperands &read, bool firstOnly = false);
    bool reportPlainData(const PlainRecord &r, const InstructionRow &row, const SourceLine &source);
    bool checkPlainLine(const SourceLine &source);
    bool plainAddressMode(Operand &o, bool resolved, std::uint32_t line);
    static ListedFields plainFields(const PlainRecord &r, const SourceLine &source);
    // A term of a plain line's operand: its value and whether it rests on
    // a later line; false when it is no term or names no defined label.
    bool plainTerm(std::string_view field, const SourceLine &source, std::uint16_t &value, bool &forward);
    void readFields(const SourceLine &source, ParsedLine &line);
    LineCondition lineCondition(const ParsedLine &line, const SourceLine &source);
    Statement conditionedStatement(const ParsedLine &line, const SourceLine &source, SourceReader &reader);
    void reportFields(const ParsedLine &line, const SourceLine &source);
    Symbol *placeLabel(const ParsedLine &line, const SourceLine &source);
    Statement statement(const ParsedLine &line, Symbol *label, const SourceLine &source, SourceReader &reader);
    Statement directiveStatement(const ParsedLine &line, Symbol *label, const SourceLine &source,
                                 SourceReader &reader);
    void listLine(const Statement &done, const ListedFields &line, const SourceLine &source);
    // Any listing line the long way, its messages after it.
    [[gnu::noinline]] void listAnyLine(const Statement &done, const ListedFields &line, const SourceLine &source);
    void listDataLines(const Statement &done);
    // The details of the messages that need more than one stage knows.
    std::string opcodeDetail(const ParsedLine &line) const;
    std::string multipleDetail(const Symbol &label) const;
    // The number of a file name among fileNames_, which keeps a copy for the run.
    std::uint32_t fileNumber(std::string_view name);
    std::uint32_t lookUpFile(std::string_view name);
    void include(const ParsedLine &line, const SourceLine &at, SourceReader &source);
    void conditionalLine(const ParsedLine &line, const SourceLine &source);
    void warnOperatorInComment(const ParsedLine &line);
    void readQuotes(ParsedLine &line, const SourceLine &source);
    void finishLine(const SourceLine &line);
    Symbol *defineLabel(std::string_view name, const ParsedLine &line, const SourceLine &source);
    Symbol *newLabel(std::string_view name, Definition how, const SourceLine &source);
    std::string_view labelName(const ParsedLine &line);
    void checkLabel(Symbol *label, const ParsedLine &line);
    // With --cycles: what the cycle column of an instruction's line shows,
    // its cycles added to the total since the last label.
    CycleColumn countCycles(const EncodedInstruction &e);
    // Puts the bytes into the object (unless -l) and warns of a byte
    // written twice and of code that wraps past $FFFF.
    void emit(const SourceLine &source, std::uint16_t address, const std::uint8_t *bytes, std::size_t count);
    // The rare ways of emit, kept apart from its common one: any other
    // line's bytes (emitAnyWay), the bytes
    // of a line noted one by one (one that reaches $0000 after $FFFF in
    // emitAcrossTop), a byte written before told, a piece of the object
    // written out.
    [[gnu::noinline]] void emitAnyWay(const SourceLine &source, std::uint16_t address, const std::uint8_t *bytes,
                                      std::size_t count);
    [[gnu::noinline]] void noteEach(const SourceLine &source, std::uint16_t address, std::size_t count);
    [[gnu::noinline]] void emitAcrossTop(const SourceLine &source, std::uint16_t address, std::size_t count);
    [[gnu::noinline]] void warnWrittenBefore(const SourceLine &source, std::uint16_t at, const LinePlace &first);
    [[gnu::noinline]] void writeObjectPiece();

    bool extended() const { return options_.language == SourceLanguage::Extended; }
    // The pass under way, and what it does.
    bool reporting() const { return pass_ == Pass::Report; }
    bool defining() const { return pass_ == Pass::Define; }

    AssemblerOptions options_;
    AssemblerOutputs outputs_;
    SymbolTable symbols_;
    Diagnostics diagnostics_;
    LineSplitter splitter_;
    LineMemo memo_;   // with -z, the first pass's split of each line, for the passes after it
    PlainLineMemo plainMemo_;   // the plain lines of the first pass, for the pass that reports
    std::array<std::uint8_t, 256> plainData_{};   // the bytes of a plain data line
    bool keepingFields_ = true;   // the first pass: every line is split (and with -z kept)
    Evaluator evaluator_;
    InstructionEncoder encoder_;
    Directives directives_;
    ListingWriter listing_;
    SRecordWriter object_;

    WrittenBytes written_;
    SourceReader *reader_ = nullptr;         // during assemble(), for the INCLUDE lines of a message
    std::string_view lineFile_;              // the file of the current line
    std::vector<std::string> fileNames_;     // the files that define labels, by fileNumber
    std::string_view lastFileName_;          // the name fileNumber was last asked, as the line carried it
    std::uint32_t lastFileNumber_ = 0;
    ForwardForms forwardForms_;
    Conditionals conditionals_;
    Segments segments_;
    LocalLabels localLabels_;
    std::string scopedLabel_;   // the text of a local label's scoped name

    Pass pass_ = Pass::Define;
    std::uint16_t location_ = 0;      // the location counter
    unsigned long cycleTotal_ = 0;    // --cycles: the cycles listed since the last label
    long semicolonLines_ = 0;
    // What the current line has been warned of, and whether the last byte
    // emitted went to $FFFF.
    bool overlapWarned_ = false, wrapWarned_ = false, lastAtTop_ = false;
};

}  // namespace orvek

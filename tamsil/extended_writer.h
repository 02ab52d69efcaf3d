// The extended source writer (-x): the same program as the classic
// emitter's, written in orvek's extended language to be read and kept.
// Takes the image, a decoder, the trace result, the cross-references, the
// facts of the run (entry points with their reasons, address tables), the
// generation options and the annotations of the info files; gives the
// source as one string or in pieces to a stream: a header with the input,
// the loaded ranges, the entry points and a memory map; the definitions
// outside the body; the body with `;` comments, tab-separated fields,
// names that say what an address is (sub_, loc_, dat_, str_, tbl_, the
// vector's routine, the HC11 registers), the users of every label, numbers
// where an immediate is no address, text, FILL runs and 16-byte FCB lines;
// and END.  Whatever it writes assembles with `orvek -x` to exactly the
// bytes the classic emitter gives back.  It never changes the flags or
// the annotations.
#pragma once

#include <bitset>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cross_references.h"
#include "decoder.h"
#include "entry_points.h"
#include "generation_options.h"
#include "image.h"
#include "info_file.h"
#include "source_text.h"
#include "tracer.h"

namespace tamsil {

// The layout of the extended source, as numbers the tests and the README
// quote.
struct ExtendedLayout {
    static constexpr int shortestText = 4;      // printable characters of a text line
    static constexpr int longestText = 100;     // characters in one string item
    static constexpr int shortestFill = 8;      // equal bytes written as one FILL
    static constexpr int bytesPerLine = 16;     // FCB lines, on 16-byte boundaries
    static constexpr int usersPerComment = 5;   // names in a cross-reference comment
};

class ExtendedWriter {
public:
    ExtendedWriter(const Image &image, const Decoder &decoder, const TraceResult &trace,
                   const CrossReferences &references, const RunFacts &facts, std::string inputName,
                   std::string lineEnd, GenerationOptions options = {}, const Annotations *annotations = nullptr);

    ExtendedWriter(const ExtendedWriter &) = delete;
    ExtendedWriter &operator=(const ExtendedWriter &) = delete;

    // Once per writer: the text is moved out.
    std::string write();
    // Once per writer, in place of write(): the text goes to out in pieces.
    void write(std::ostream &out);

private:
    // One line of the body, or a stretch of it, as planned before writing.
    enum class ItemKind : std::uint8_t {
        Instruction,       // a traced instruction
        InstructionBytes,  // one the assembler would encode otherwise: FCB with the text as comment
        TableItem,         // a word of an address table or an info range: FDB
        VectorItem,        // a slot of the vector table: FDB
        Gap,               // -g: not loaded, not written
        Raw,               // data bytes, split into the three kinds below
        Text,
        Fill,
        Bytes,
        Word,  // an address after a text that ends in 0: FDB, in tables of names and addresses
    };
    struct Item {
        ItemKind kind;
        std::uint32_t address;
        std::uint32_t length;
    };

    void decideLabels();
    void planBody();
    // Splits a stretch of data bytes into text, FILL and FCB lines.
    void planData(std::uint32_t from, std::uint32_t to);
    // A text line at `at` of at least `shortest` characters; 0 when none.
    std::uint32_t textLength(std::uint32_t at, std::uint32_t limit, std::uint32_t shortest) const;
    // Whether the two bytes at `at` are an address in the loaded image.
    bool wordAt(std::uint32_t at, std::uint32_t limit) const;
    // And the address of a traced instruction that has a label.
    bool codeWordAt(std::uint32_t at, std::uint32_t limit) const;
    std::uint32_t fillLength(std::uint32_t at, std::uint32_t limit) const;
    bool dataBreakAt(std::uint32_t address) const;

    bool labelledInPlace(std::uint32_t address) const;
    bool isRoutineStart(std::uint16_t address) const;
    // The name of an address with a label; also the extended operand's.
    std::string nameOf(std::uint16_t address) const;
    const std::string *infoName(std::uint16_t address) const;
    std::string_view registerName(std::uint16_t address) const;
    std::string_view registerMeaning(std::uint16_t address) const;
    // The name of the label at or before a user, or its address.
    std::string userName(std::uint16_t from) const;
    // The meanings of the vectors that point to an address, at most five
    // and the count of the rest; empty when none does.
    std::string vectorsOf(std::uint16_t address) const;
    // One text a line: who calls, jumps to, reads, writes, lists an address.
    std::vector<std::string> usersOf(std::uint16_t address) const;

    void writeSource();
    void writeHeader();
    void writePrologue();
    void writeBody();
    void writeEpilogue(std::uint32_t end);
    void defineOutside(std::uint16_t address);
    void writeEqu(std::uint16_t address);
    void writeOrg(std::uint16_t address);
    // The blank line, separator and user comments above a label, then the
    // label field.
    void startLine(std::uint32_t address, std::uint32_t last);
    void writeInstruction(const Instruction &instruction, bool asBytes);
    std::string operandText(const Instruction &instruction);
    // Whether a JSR or BSR comes right after the instruction.
    bool callFollows(const Instruction &instruction) const;
    std::string extendedOperand(const Instruction &instruction, const OperandReference &reference);
    void writeWordItem(std::uint32_t address, bool nameTarget, std::string comment);
    void writeDataLine(const Item &item);
    char itemQuote(const Item &item, std::uint32_t start) const;
    void defineLabelsInside(std::uint32_t address, std::uint32_t length);
    void writeCommentLines(std::uint32_t from, std::uint32_t to);
    std::string lineComments(std::uint32_t from, std::uint32_t to) const;
    // Ends the line with its comment field, if any.
    void endLine(const std::string &comment = {});
    void blankLine();

    const Image &image_;
    const Decoder &decoder_;
    const TraceResult &trace_;
    const CrossReferences &references_;
    RunFacts facts_;
    std::string inputName_;
    GenerationOptions options_;
    const Annotations *annotations_;  // null without an info file
    SourceText text_;

    std::vector<bool> labels_;       // every address the source names
    std::vector<bool> textStarts_;   // text lines, for str_
    std::vector<bool> tableStarts_;  // address tables, for tbl_
    std::vector<Item> plan_;
    std::vector<std::uint16_t> bodyLabels_;  // labels at the start of body lines, in order
    std::unordered_map<std::uint16_t, std::string_view> vectorRoutines_;
    std::unordered_set<std::string> infoNames_;  // in upper case
    std::uint16_t registerBase_;
    std::bitset<256> extendedNames_;
    std::uint16_t nextAddress_ = 0xFFFF;
    bool reserved_ = false;
    bool lastBlank_ = true;  // nothing yet, or a blank line last
};

}  // namespace tamsil

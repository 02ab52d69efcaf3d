// The source emitter.  Takes the image, a decoder, the trace result, the
// line end and the generation options; gives the generated orvek source as
// one string: definitions of the addresses below the loaded range, the body
// (traced instructions as instruction lines, everything else as FCC and FCB
// data), definitions of the addresses above it, and END.  Every traced
// instruction is written so that the assembler gives back its bytes: one
// the assembler would encode otherwise becomes an FCB line with the
// instruction in its comment.  With annotations from an info file, named
// addresses are written by their names, word, pointer and vector items as
// FDB lines, 16-bit immediates of const ranges as numbers, and the comments
// before and on the lines that hold their addresses.  With the findings of
// the analysis, each entry found is commented at its line (why it was
// taken) and the words of address tables are written as FDB lines naming
// their targets.  It never changes the flags.
#pragma once

#include <bitset>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "analysis.h"
#include "decoder.h"
#include "generation_options.h"
#include "image.h"
#include "info_file.h"
#include "source_text.h"
#include "tracer.h"

namespace tamsil {

// Collects data bytes into FCC lines of printable characters and FCB lines
// of the other bytes, writing a line when it is full or the kind changes.
class DataLineWriter {
public:
    explicit DataLineWriter(SourceText &text) : text_(text) {}

    void add(std::uint8_t byte);
    // Text for the comment field of the pending line.
    void addComment(std::string_view comment) {
        if (!comment_.empty()) comment_ += "; ";
        comment_ += comment;
    }
    // Writes the pending line, if any.
    void flush();

private:
    enum class RunKind { Characters, Bytes };
    static constexpr int charactersPerLine = 40;
    static constexpr int bytesPerLine = 8;

    SourceText &text_;
    RunKind kind_ = RunKind::Bytes;
    std::uint8_t pending_[charactersPerLine] = {};
    int count_ = 0;
    std::string comment_;
};

class SourceEmitter {
public:
    SourceEmitter(const Image &image, const Decoder &decoder, const TraceResult &trace, std::string lineEnd,
                  GenerationOptions options = {}, const Annotations *annotations = nullptr,
                  const FindingsIndex *findings = nullptr)
        : image_(image),
          decoder_(decoder),
          trace_(trace),
          options_(options),
          annotations_(annotations && !annotations->empty() ? annotations : nullptr),
          findings_(findings),
          text_(std::move(lineEnd)),
          data_(text_) {}

    SourceEmitter(const SourceEmitter &) = delete;
    SourceEmitter &operator=(const SourceEmitter &) = delete;

    // Once per emitter: the text is moved out.
    std::string emit();
    // Once per emitter, in place of emit(): the text is written to out in
    // pieces as it goes.
    void emit(std::ostream &out);

private:
    // The whole source: prologue, body and epilogue.
    void writeSource();
    // Definitions below the body and the early zero-page labels, then ORG.
    void writePrologue();
    // The loaded range; gives the address after the last byte written.
    std::uint32_t writeBody();
    // Definitions from the end of the body to $FFFF, the names of extended
    // operands below $100, then END.
    void writeEpilogue(std::uint32_t end);
    bool labelledInPlace(std::uint32_t address) const;
    bool mayDefineOutside(std::uint32_t address) const;
    void defineOutside(std::uint16_t address);
    // -g: the labels of an unloaded stretch and the origin after it; gives
    // the next loaded address.
    std::uint32_t writeGap(std::uint32_t address);
    // -a: the comment lines of why the analysis took an address.
    void writeFindingComments(std::uint16_t address);
    // -v: a vector as an FDB line; false when the bytes there are no vector.
    bool writeVector(std::uint32_t address);
    std::uint32_t startInstructionLine(const Instruction &instruction);
    void writeInstruction(const Instruction &instruction);
    // An instruction the assembler would encode otherwise, as its bytes.
    void writeInstructionBytes(const Instruction &instruction);
    void writeLabelField(std::uint32_t address);
    void defineLabelsInside(const Instruction &instruction);
    // The operand text of an extended operand below $100.
    std::string extendedOperand(const Instruction &instruction, const OperandReference &reference);
    void beginData(std::uint16_t address);
    void writeData(std::uint32_t address, std::uint32_t length);
    void writeEqu(std::uint16_t address);
    // The name of an address: from the info file, or Lxxxx; into the
    // source text or a string.
    template <class Text>
    void appendName(Text &text, std::uint16_t address) const;
    // The instruction text with names and const numbers put in.
    std::string annotatedText(const Instruction &instruction) const;
    // An item of a word, pointer or vector range, or a word of an address
    // table found by the analysis, as an FDB line.
    void writeTableItem(std::uint32_t address, bool nameTarget);
    void writeWordItem(std::uint32_t address, bool nameTarget, const std::string &comment);
    // The comment lines of the addresses from..to, before their line.
    void writeCommentLines(std::uint32_t from, std::uint32_t to);
    // The line comments of the addresses from..to, for a comment field.
    std::string lineComments(std::uint32_t from, std::uint32_t to) const;
    // Those comments after the separator, at the end of the current line; nothing when there are none.
    void appendLineComments(std::uint32_t from, std::uint32_t to, const char *separator);
    // The comment lines of an address outside the body; its line comment
    // waits for the definition line when there is one.
    void writeOutsideComments(std::uint16_t address, bool defined);
    void endDefinition();
    void writeOrg(std::uint16_t address);

    const Image &image_;
    const Decoder &decoder_;
    const TraceResult &trace_;
    GenerationOptions options_;
    const Annotations *annotations_;  // none without an info file
    const FindingsIndex *findings_;   // none without -a
    SourceText text_;
    DataLineWriter data_;
    bool inData_ = false;                 // the last body line was data
    std::uint16_t nextAddress_ = 0xFFFF;  // the assembler's counter after the last reservation
    bool reserved_ = false;               // a reservation has set the counter
    // Zero-page addresses that an extended operand names by a second label,
    // defined at the end so that the assembler keeps the extended form.
    std::bitset<256> extendedNames_;
    std::string pendingField_;  // a line comment for the next definition line
};

}  // namespace tamsil

// The source emitter.  Takes the image, a decoder, the trace result and the
// line end; gives the generated orvek source as one string: definitions of
// the addresses below the loaded range, the body (traced instructions as
// instruction lines, everything else as FCC and FCB data), definitions of
// the addresses above it, and END.  It never changes the flags.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "decoder.h"
#include "image.h"
#include "tracer.h"

namespace tamsil {

// Collects data bytes into FCC lines of printable characters and FCB lines
// of the other bytes, writing a line when it is full or the kind changes.
class DataLineWriter {
public:
    DataLineWriter(std::string &text, const std::string &lineEnd) : text_(text), lineEnd_(lineEnd) {}

    void add(std::uint8_t byte);
    // Writes the pending line, if any.
    void flush();

private:
    enum class RunKind { Characters, Bytes };
    static constexpr int charactersPerLine = 40;
    static constexpr int bytesPerLine = 8;

    std::string &text_;
    const std::string &lineEnd_;
    RunKind kind_ = RunKind::Bytes;
    std::uint8_t pending_[charactersPerLine] = {};
    int count_ = 0;
};

class SourceEmitter {
public:
    SourceEmitter(const Image &image, const Decoder &decoder, const TraceResult &trace, std::string lineEnd)
        : image_(image), decoder_(decoder), trace_(trace), lineEnd_(std::move(lineEnd)), data_(text_, lineEnd_) {}

    SourceEmitter(const SourceEmitter &) = delete;
    SourceEmitter &operator=(const SourceEmitter &) = delete;

    // Once per emitter: the text is moved out.
    std::string emit();

private:
    // Definitions below the body and the early zero-page labels, then ORG.
    void writePrologue();
    // The loaded range; gives the address after the last byte written.
    std::uint32_t writeBody();
    // Definitions from the end of the body to $FFFF, then END.
    void writeEpilogue(std::uint32_t end);
    bool labelledInPlace(std::uint32_t address) const;
    void defineOutside(std::uint16_t address);
    void writeInstruction(const Instruction &instruction);
    void writeData(std::uint32_t address, std::uint32_t length);
    void writeEqu(std::uint16_t address);
    void writeOrg(std::uint16_t address);

    const Image &image_;
    const Decoder &decoder_;
    const TraceResult &trace_;
    std::string lineEnd_;
    std::string text_;
    DataLineWriter data_;
    bool inData_ = false;                 // the last body line was data
    std::uint16_t nextAddress_ = 0xFFFF;  // the assembler's counter after the last reservation
    bool reserved_ = false;               // a reservation has set the counter
};

}  // namespace tamsil

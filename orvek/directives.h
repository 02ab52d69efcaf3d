// The directives: take a parsed directive line, the record of its label
// (or null) and the position of the line, and give what the line does to
// the program: a new origin, a reservation, data bytes, or an assigned
// value. They assign the label of ORG, EQU and SET; they write no output.
// The extended language adds ZMB/BSZ, FILL, the .ascii family with its
// escapes, and a stray '#' before an EQU, SET, FCB or FDB value. INCLUDE is
// the assembler's: here it only names its file.
#pragma once

#include <string_view>
#include <vector>
#include <cstddef>
#include <cstdint>

#include "diagnostics.h"
#include "evaluator.h"
#include "line_splitter.h"
#include "symbol_table.h"

namespace orvek {

// Bytes of FCB, FDB, FCC and the extended data directives. They stay in a
// buffer of the directives, reused line after line, until the next line.
struct DataBytes {
    const std::uint8_t *bytes = nullptr;
    std::size_t count = 0;
};

struct DirectiveResult {
    enum class Listing { Plain, Assignment, Data } listing = Listing::Plain;
    std::uint16_t location = 0;   // the location counter after ORG, or unchanged
    std::uint16_t reserved = 0;   // bytes skipped by RMB
    std::uint16_t assigned = 0;   // the value of EQU or SET, for the listing
    DataBytes data;               // for Listing::Data
    bool placed = false;          // a segment line gave its start, in location
    bool started = false;         // END gave the start address, in assigned
};

class Directives {
public:
    Directives(Evaluator &evaluator, Diagnostics &diagnostics) : evaluator_(evaluator), diagnostics_(diagnostics) {
        buffer_.reserve(512);
    }

    DirectiveResult process(const ParsedLine &line, Symbol *label, LinePosition where);

    // Whether the lines after an IF, IFEQ, IFNE, IFDEF or IFNDEF line are
    // assembled. The value must be known at that point ("Forward reference
    // in condition"), and a name counts as defined only on a line above.
    bool condition(const ParsedLine &line, LinePosition where);

    // A trial reading of an FCB or FDB list, the same in both passes:
    // whether it reads without a fault of reading (a name without a value
    // or a division by zero does not count), and its bytes.
    bool readsWhole(const ParsedLine &line, LinePosition where, std::vector<std::uint8_t> &bytes);

    // The file an INCLUDE line names: its operand, without the quotes.
    static std::string_view includeName(const ParsedLine &line);

private:
    void data(const ParsedLine &line, OperandCursor &at, LinePosition where);
    void string(const ParsedLine &line);
    void escapedString(const ParsedLine &line);
    // A count of bytes, known at this point: ZMB, and the second value of FILL.
    std::uint16_t count(OperandCursor &at, LinePosition where);
    void skipStrayImmediate(OperandCursor &at) const;
    void endOfOperand(const OperandCursor &at);
    std::string forwardDetail() const;
    void push(std::uint8_t b) { buffer_.push_back(b); }

    Evaluator &evaluator_;
    Diagnostics &diagnostics_;
    std::vector<std::uint8_t> buffer_;
    const ParsedLine *line_ = nullptr;   // the line being processed
};

}  // namespace orvek

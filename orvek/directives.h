// The directives: take a parsed directive line, the record of its label
// (or null) and the position of the line, and give what the line does to
// the program: a new origin, a reservation, data bytes, or an assigned
// value. They assign the label of ORG, EQU and SET; they write no output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "diagnostics.h"
#include "evaluator.h"
#include "line_splitter.h"
#include "symbol_table.h"

namespace orvek {

// Bytes of FCB, FDB and FCC; no 127-character line can make more.
struct DataBytes {
    std::array<std::uint8_t, 512> bytes;
    std::size_t count = 0;
    void push(std::uint8_t b) { bytes[count++] = b; }
};

struct DirectiveResult {
    enum class Listing { Plain, Assignment, Data } listing = Listing::Plain;
    std::uint16_t location = 0;   // the location counter after ORG, or unchanged
    std::uint16_t reserved = 0;   // bytes skipped by RMB
    std::uint16_t assigned = 0;   // the value of EQU or SET, for the listing
    DataBytes data;               // for Listing::Data
};

class Directives {
public:
    Directives(Evaluator &evaluator, Diagnostics &diagnostics) : evaluator_(evaluator), diagnostics_(diagnostics) {}

    DirectiveResult process(const ParsedLine &line, Symbol *label, LinePosition where);

private:
    void data(const ParsedLine &line, OperandCursor &at, LinePosition where, DataBytes &out);
    void string(const ParsedLine &line, DataBytes &out);
    void endOfOperand(const OperandCursor &at);

    Evaluator &evaluator_;
    Diagnostics &diagnostics_;
};

}  // namespace orvek

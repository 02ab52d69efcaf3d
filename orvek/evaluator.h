// The expression evaluator: takes operand text at a cursor, the symbol
// table and the position of the line, and gives the value of an expression
// (whether it rests on a forward reference, whether every name in it was
// defined) or an instruction operand with its addressing mode. It moves the
// cursor past what it read and reports its faults to the diagnostics; it
// never changes a symbol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "diagnostics.h"
#include "symbol_table.h"

namespace orvek {

// A read position in operand text; past the end it reads NUL.
class OperandCursor {
public:
    explicit OperandCursor(std::string_view text) : text_(text) {}
    char peek(std::size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }
    char take() { return pos_ < text_.size() ? text_[pos_++] : '\0'; }
    void skip() {
        if (pos_ < text_.size()) pos_++;
    }
    bool atEnd() const { return pos_ >= text_.size(); }
    // Skips to the next blank or the end.
    void skipToBlank() {
        while (!atEnd() && text_[pos_] != ' ') pos_++;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Where the line being assembled stands.
struct LinePosition {
    std::uint16_t location;   // the value of '*'
    std::uint32_t line;       // its number: a name created on a later line is a forward reference
};

struct Value {
    std::uint16_t value = 0;
    bool forward = false;     // rests on a name defined further down, or not at all
    bool resolved = true;     // every name in it had a value
};

enum class AddressingMode : std::uint8_t { None, Immediate, Direct, Indexed, Extended };
enum class IndexRegister : std::uint8_t { X, Y };

struct Operand {
    std::uint16_t value = 0;
    AddressingMode mode = AddressingMode::None;
    bool forward = false;
    IndexRegister index = IndexRegister::X;   // for AddressingMode::Indexed
};

class Evaluator {
public:
    Evaluator(const SymbolTable &symbols, Diagnostics &diagnostics) : symbols_(symbols), diagnostics_(diagnostics) {}

    // An expression: terms joined by + - * / & |, applied left to right
    // with no precedence, optionally led by a sign.
    Value expression(OperandCursor &at, LinePosition where);

    // An instruction operand: #value, value, value,X or value,Y. A value
    // below $100 that rests on nothing further down is direct.
    Operand operand(OperandCursor &at, LinePosition where);

private:
    std::uint16_t term(OperandCursor &at, LinePosition where, std::uint32_t &latestLine, bool &resolved);

    const SymbolTable &symbols_;
    Diagnostics &diagnostics_;
};

}  // namespace orvek

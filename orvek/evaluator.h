// The expression evaluator: takes operand text at a cursor, the symbol
// table and the position of the line, and gives the value of an expression
// (whether it rests on a forward reference, whether every name in it was
// defined) or an instruction operand with its addressing mode. It moves the
// cursor past what it read and reports its faults to the diagnostics; it
// never changes a symbol. The extended language adds terms ('A' with its
// closing quote, 0x1F, 1Fh, parenthesised expressions, <term and >term for
// the low and high byte) and the forcing of the direct (<) and extended (>)
// forms; an expression without parentheses means what it means classically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "diagnostics.h"
#include "forward_forms.h"
#include "local_labels.h"
#include "source_language.h"
#include "symbol_table.h"

namespace orvek {

// A read position in NUL-terminated operand text; it never moves past the
// NUL. Operand text holds no NUL of its own: the line splitter stops there.
class OperandCursor {
public:
    explicit OperandCursor(const char *text) : at_(text) {}
    // The character under the cursor, or the one after it.
    char peek() const { return at_[0]; }
    char peekNext() const { return at_[0] ? at_[1] : '\0'; }
    char take() { return *at_ ? *at_++ : '\0'; }
    void skip() {
        if (*at_) at_++;
    }
    bool atEnd() const { return *at_ == '\0'; }
    // The text from the cursor on, and a move past n characters of it
    // that are known to be there (none of them the NUL).
    const char *position() const { return at_; }
    void advance(std::size_t n) { at_ += n; }
    // Skips to the next blank or the end.
    void skipToBlank() {
        while (*at_ && *at_ != ' ') at_++;
    }

private:
    const char *at_;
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
    bool forcedDirect = false;                // written '<expr' in the extended language
};

class Evaluator {
public:
    Evaluator(const SymbolTable &symbols, Diagnostics &diagnostics, SourceLanguage language = SourceLanguage::Classic)
        : symbols_(symbols), diagnostics_(diagnostics), language_(language) {}

    // An expression: terms joined by + - * / & |, applied left to right
    // with no precedence, optionally led by a sign.
    Value expression(OperandCursor &at, LinePosition where);

    // An instruction operand: #value, value, value,X or value,Y. A value
    // below $100 that rests on nothing further down is direct. In the
    // extended language '<value' is always direct (its low byte, "value out
    // of range" from $100 on) and '>value' always extended.
    Operand operand(OperandCursor &at, LinePosition where);

    SourceLanguage language() const { return language_; }

    // Whether a name has a value from a line above this one (or from -D).
    bool definedAbove(std::string_view name, LinePosition where) const {
        const Symbol *s = symbols_.find(NameKey(name));
        return s && s->flags.has(SymbolFlag::Defined) && s->line < where.line;
    }

    // With -z: forward addresses are direct on the lines the forms still
    // keep short, and a line whose value comes out at $100 or more grows.
    void useForwardForms(ForwardForms *forms) { forwardForms_ = forms; }
    // The extended language: local names ('1$', 'name@@') are looked up in their scope.
    void useLocalLabels(const LocalLabels *locals) { localLabels_ = locals; }

private:
    // One name or one hexadecimal number alone, or false (nothing read).
    bool loneTerm(OperandCursor &at, LinePosition where, Value &result);
    // Every other expression, through the expression loop; kept out of
    // the short path, so that it costs the lone term nothing.
    [[gnu::noinline]] Value anyExpression(OperandCursor &at, LinePosition where);
    // The messages of an operand, kept out of its reading.
    [[gnu::noinline]] void reportNoIndex(const char *afterComma, const char *end);
    [[gnu::noinline]] void reportStray(const char *stray);

    const SymbolTable &symbols_;
    Diagnostics &diagnostics_;
    SourceLanguage language_;
    ForwardForms *forwardForms_ = nullptr;
    const LocalLabels *localLabels_ = nullptr;
};

}  // namespace orvek

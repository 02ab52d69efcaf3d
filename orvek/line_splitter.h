// The line splitter: takes one source line and gives its fields as a
// ParsedLine: label, mnemonic (with the instruction it names and its
// register letter), operand and the rest of the line, which is comment. It
// evaluates nothing and reports nothing itself; the two faults it can see
// are flags of the result, for the caller to report in order.
#pragma once

#include <cstddef>
#include <string_view>

#include "instruction_table.h"
#include "source_reader.h"

namespace orvek {

// A field of bounded size built character by character, always followed by
// a NUL, as the end of a line is.
template <std::size_t Capacity>
class FieldText {
public:
    FieldText() { data_[0] = '\0'; }
    void push(char c) {
        data_[size_++] = c;
        data_[size_] = '\0';
    }
    std::string_view view() const { return {data_, size_}; }
    const char *c_str() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char at(std::size_t i) const { return i < size_ ? data_[i] : '\0'; }

private:
    char data_[Capacity + 1];
    std::size_t size_ = 0;
};

struct ParsedLine {
    std::string_view label;          // at most 32 characters, without its colon
    FieldText<136> mnemonic;         // as written; 'LDA A' when the letter stands apart
    const InstructionRow *instruction = nullptr;
    char registerLetter = 0;         // as written, joined or apart; 0 when none
    // The fields of a bit instruction are joined by one blank each.
    FieldText<264> operand;
    std::string_view rest;           // everything after the fields, line feed included
    bool invalidLabel = false;       // the label does not begin with a letter or '_'
    bool extraAfterString = false;   // an FCC string is followed directly by more text

    InstructionKind kind() const { return instruction->kind; }
    Directive directive() const { return instruction->directive; }
};

class LineSplitter {
public:
    ParsedLine split(const SourceLine &line) const;
};

}  // namespace orvek

// The line splitter: takes one source line and the source language, and
// gives its fields as a ParsedLine: label, mnemonic (with the instruction it
// names and its register letter), operand and the rest of the line, which
// is comment. It evaluates nothing and reports nothing itself; the two
// faults it can see are flags of the result, for the caller to report in
// order. In the extended language a ';' outside a quote or string begins
// the comment, and the operand of a bit instruction may separate its
// fields by commas; the operand then holds the fields joined by one blank.
// A quote in an FCB list of the extended language is read as the classic
// character constants or, when asked, as string items; the caller, which
// can evaluate, chooses. The splitter also tells whether the comment
// after an operand begins like more operand, for the caller's warning.
// A parsed line of the extended language may keep long fields in the
// splitter, so it is valid until the next split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "instruction_table.h"
#include "source_language.h"
#include "source_reader.h"

namespace orvek {

// A field built character by character, always followed by a NUL, as the
// end of a line is. Up to Capacity characters (more than a classic line can
// fill) it lives in place; a longer field of the extended language, whose
// lines have any length, moves on into the overflow text it was given (the
// splitter's, valid until the next line is split). Without one, characters
// beyond Capacity are dropped.
template <std::size_t Capacity>
class FieldText {
public:
    FieldText() { data_[0] = '\0'; }
    void overflowInto(std::string *text) { overflow_ = text; }
    // For the classic language, whose fields always fit.
    void pushWithin(char c) {
        data_[size_++] = c;
        data_[size_] = '\0';
    }
    void appendWithin(const char *text, std::size_t n) {
        copy(data_ + size_, text, n);
        size_ += n;
        data_[size_] = '\0';
    }
    void push(char c) {
        if (size_ < Capacity)
            pushWithin(c);
        else
            pushLong(c);
    }
    // A run of characters, at once while it fits in place.
    void append(const char *text, std::size_t n) {
        if (size_ + n <= Capacity) {
            appendWithin(text, n);
            return;
        }
        for (std::size_t i = 0; i < n; i++) push(text[i]);
    }
    std::string_view view() const { return {c_str(), size_}; }
    const char *c_str() const { return size_ <= Capacity ? data_ : overflow_->c_str(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char at(std::size_t i) const { return i < size_ ? c_str()[i] : '\0'; }

private:
    // A field is most often a few characters: up to 16 they are moved in
    // two pieces that may overlap, each of a size the compiler knows,
    // without a call; every byte read lies within the n given.
    static void copy(char *to, const char *from, std::size_t n) {
        if (n >= 8 && n <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else if (n > 0 && n < 4) {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        } else if (n > 16) {
            std::memcpy(to, from, n);
        }
    }
    void pushLong(char c) {
        if (!overflow_) return;
        if (size_ == Capacity) overflow_->assign(data_, Capacity);
        overflow_->push_back(c);
        size_++;
    }
    char data_[Capacity + 1];
    std::size_t size_ = 0;
    std::string *overflow_ = nullptr;
};

struct ParsedLine {
    std::string_view label;          // at most 32 characters, without its colon
    FieldText<136> mnemonic;         // as written; 'LDA A' when the letter stands apart
    const InstructionRow *instruction = nullptr;
    char registerLetter = 0;         // as written, joined or apart; 0 when none
    // The fields of a bit instruction are joined by one blank each.
    FieldText<264> operand;
    std::string_view rest;           // everything after the fields, line feed included
    std::string_view fromOperand;    // the text from where the operand field begins, line feed included
    bool invalidLabel = false;       // the label does not begin with a letter or '_'
    std::string_view cutLabel;       // the whole label field when it was longer than a label keeps
    bool extraAfterString = false;   // an FCC string is followed directly by more text
    bool stringItems = false;        // the quoted runs of an FCB list were read as string items
    std::size_t mnemonicAt = 0;      // where the mnemonic field begins in the line's text
    // The classic splitter's word that the mnemonic stands as written at
    // mnemonicAt and the operand where fromOperand begins (no register
    // letter joined, no blank or tab in place of another).
    bool fieldsAsWritten = false;

    InstructionKind kind() const { return instruction->kind; }
    Directive directive() const { return instruction->directive; }
};

// How the extended language reads a quote in an FCB list: as the classic
// character constants ('k,' is the character k, a comma and a blank), or,
// where that reading fails, as string items ('Ready' and "Hi there").
enum class QuotedRuns : std::uint8_t { Characters, Strings };

// What the comment after an operand begins with, for the warning that it
// may have been meant as part of the operand.
enum class CommentStart : std::uint8_t {
    Plain,      // anything a reader would not take for more operand
    Literal,    // operators or a comma, then a number, a character constant or (after a comma) X or Y
    Name,       // operators or a comma, then a name: in doubt when the program defines it
};

struct CommentAfterOperand {
    CommentStart start = CommentStart::Plain;
    std::string_view name;   // the name, for CommentStart::Name
};

class LineSplitter {
public:
    explicit LineSplitter(SourceLanguage language = SourceLanguage::Classic) : language_(language) {}
    ParsedLine split(const SourceLine &line, QuotedRuns runs = QuotedRuns::Characters) const;
    // The same into a fresh ParsedLine of the caller's, which is not copied.
    void split(const SourceLine &line, ParsedLine &into, QuotedRuns runs = QuotedRuns::Characters) const;
    // How the comment of a line of the extended language begins: after an
    // operator (of those the splitter joins across blanks, '*' aside, which
    // is a comment mark) or a comma, a term could have been meant as more
    // operand ('STD OPCHAR + 2 + 1', 'FCB 1 ,2', 'ORG $1000 >5').
    static CommentAfterOperand commentAfterOperand(const ParsedLine &p);

private:
    void splitClassic(const SourceLine &line, ParsedLine &p) const;
    void splitExtended(const SourceLine &line, QuotedRuns runs, ParsedLine &p) const;
    SourceLanguage language_;
    // Where long fields of the extended language go on; a parsed line of
    // the extended language is valid until the next split.
    mutable std::string mnemonicOverflow_, operandOverflow_;
};

}  // namespace orvek

// The listing writer: takes each assembled line (its number, address, code
// bytes and fields), the messages raised on it and the symbol records, and
// gives the listing text and the console text, routed by the options: the
// listing file, a console copy of every line, or only the lines with
// messages. It formats and routes; it decides nothing about the program.
// A line read from an included file carries a '+' between its number (the
// number within its file) and its address. With an editor output (-e) every
// message is also written there as "FILE:LINE: error: MESSAGE". With
// --cycles every line that has fields carries a column of E-clock cycles
// right after the code bytes, filled as the assembler says (CycleColumn).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.h"
#include "line_splitter.h"
#include "source_reader.h"
#include "symbol_table.h"
#include "text_output.h"

namespace orvek {

struct ListingOptions {
    bool toFile = true;          // a listing file is written
    bool copyToConsole = false;  // every listing line also goes to the console
    bool truncate = false;       // source lines are cut at 79 columns
    bool cycles = false;         // --cycles: the cycle column after the code bytes
};

// What the cycle column of --cycles shows on a line: blanks (no
// instruction), "[  4    12]" (the instruction's cycles and the running
// total), or "[  -    12]" (an instruction without a count: TEST, which
// runs until reset). Each number is right-aligned in its width, or wider.
struct CycleColumn {
    enum class Shape : std::uint8_t { Blank, Counted, Uncounted };
    Shape shape = Shape::Blank;
    unsigned count = 0;        // Counted: the instruction's cycles
    unsigned long total = 0;   // Counted and Uncounted: the total since the last label
};

class ListingWriter {
public:
    ListingWriter(ListingOptions options, TextOutput &listing, TextOutput &console, TextOutput *editor = nullptr,
                  TextOutput *warnings = nullptr)
        : options_(options), listing_(listing), console_(console), editor_(editor), warnings_(warnings) {}

    // The warnings of a line (each with its line feed), as "FILE:LINE:
    // warning: TEXT" on the warnings output (standard error), with or
    // without -e.
    void warnings(const SourceLine &source, std::string_view texts);

    // The line of the listing for the current source line, one of these:
    // "LINE ADDR CODE LABEL MNEMONIC OPERAND REST", the form of every
    // instruction and most directives, with code being the hex of its bytes;
    void sourceLine(std::uint32_t number, std::uint16_t address, std::string_view code, const ParsedLine &line,
                    CycleColumn cycles = {});
    // the value of an EQU or SET in place of the address;
    void assignmentLine(std::uint32_t number, std::uint16_t value, const ParsedLine &line);
    // a label alone with its address; an empty line; a comment line.
    void labelLine(std::uint32_t number, std::uint16_t address, std::string_view label);
    void emptyLine(std::uint32_t number);
    // The fields alone, without address or code: the conditional lines.
    void fieldsLine(std::uint32_t number, const ParsedLine &line);
    void commentLine(std::uint32_t number, std::string_view text);

    // Writes the current line of the source line, then the messages raised
    // on it; a line with messages always shows on the console. The editor
    // lines (-e) add each message's column and detail, and after them the
    // INCLUDE lines that lead to an included line (`includedFrom`).
    void finishLine(const SourceLine &source, const std::vector<std::string> &messages,
                    const std::vector<MessageFacts> *facts = nullptr,
                    const std::vector<SourceReader::IncludedAt> &includedFrom = {});

    // A further line of data bytes (after the first four on the source line).
    void dataLine(std::uint16_t address, const std::uint8_t *bytes, std::size_t count);

    // "Symbols:" and one line per record, in creation order.
    void symbolList(const std::deque<Symbol> &symbols, bool toConsole);

    // The closing total: into the listing, and always to the console.
    void total(long errors);

private:
    void toListingAndCopy(std::string_view text, bool toConsole);
    void fields(const ParsedLine &line);
    // With --cycles: the cycle column and the blank after it.
    void cycleColumn(CycleColumn cycles);

    // The current listing line, built in place: it is formatted for every
    // source line, so it never allocates.
    class LineBuffer {
    public:
        void clear() { size_ = 0; }
        void put(char c) {
            if (size_ < sizeof text_) text_[size_++] = c;
        }
        void append(std::string_view s);
        void blanks(std::size_t n);
        // The text, then blanks up to the width; a longer text is kept whole.
        void padded(std::string_view s, std::size_t width);
        // LABEL, MNEMONIC and OPERAND padded to 8, 7 and 16 columns, each
        // followed by a blank, then the rest.
        void fields(std::string_view label, std::string_view mnemonic, std::string_view operand,
                    std::string_view rest);
        void hex4(unsigned v);
        // The number right-aligned in five columns, or wider.
        void lineNumber(std::uint32_t v);
        // The number right-aligned in `width` columns, or wider.
        void number(unsigned long v, std::size_t width);
        // Puts the mark in the column after the line number.
        void markNumber(char mark);
        std::size_t size() const { return size_; }
        void cut(std::size_t n) { size_ = n; }
        std::string_view view() const { return {text_, size_}; }
        static constexpr std::size_t CAPACITY = 4096;
        bool full() const { return size_ == CAPACITY; }

    private:
        char text_[CAPACITY];
        std::size_t size_ = 0;
        std::size_t afterNumber_ = 0;
    };
    void editorMessages(const SourceLine &source, const std::vector<std::string> &messages,
                        const std::vector<MessageFacts> *facts,
                        const std::vector<SourceReader::IncludedAt> &includedFrom);
    // "FILE:LINE: error: " or "FILE:LINE: warning: ", then the text (without
    // its line feed), built in a text kept from line to line.
    void fileLineMessage(const SourceLine &source, const char *kind, std::string_view text, TextOutput &out);

    ListingOptions options_;
    TextOutput &listing_;
    TextOutput &console_;
    TextOutput *editor_;
    TextOutput *warnings_;
    LineBuffer line_;
    std::string fileLine_;
};

// The code field of the listing: the hex digits of the bytes.
std::string_view hexCode(const std::uint8_t *bytes, std::size_t count, char (&buffer)[12]);

}  // namespace orvek

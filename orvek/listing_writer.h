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
// Each listing line is formatted once, straight into the listing's output
// text (its line feed as CR LF), and copied only where it also goes to the
// console.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.h"
#include "hex_digits.h"
#include "text_copy.h"
#include "line_splitter.h"
#include "source_reader.h"
#include "symbol_table.h"
#include "text_output.h"

namespace orvek {

// The four fields of a listing line as the line gave them: label,
// mnemonic, operand (a bit instruction's fields joined by one blank each)
// and the rest, its line feed included. Made from a split line, or straight
// from the pieces of a plain line's text.
struct ListedFields {
    std::string_view label, mnemonic, operand, rest;
    ListedFields() = default;
    ListedFields(std::string_view l, std::string_view m, std::string_view o, std::string_view r)
        : label(l), mnemonic(m), operand(o), rest(r) {}
    ListedFields(const ParsedLine &line)
        : label(line.label), mnemonic(line.mnemonic.view()), operand(line.operand.view()), rest(line.rest) {}
};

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
        : options_(options), listing_(listing), console_(console), editor_(editor), warnings_(warnings),
          plainEnds_(!options.copyToConsole && !options.truncate), shortLines_(options.toFile && !options.cycles),
          shortPlace_(plainEnds_ ? Place::PlainListing : Place::Listing),
          quietTails_(plainEnds_ && shortLines_ && listing.roomKept() >= LineBuffer::CAPACITY
                          ? LineBuffer::CAPACITY - SHORT_ROOM + 1
                          : 0) {}

    // The warning lines of a source line as the diagnostics keep them
    // ("FILE:LINE: warning: TEXT", each with its line feed), to the
    // warnings output (standard error), with or without -e.
    void warnings(const SourceLine &, std::string_view lines) {
        if (!warnings_ || lines.empty()) return;
        // Straight into the pending text where the line ends stay as they are.
        char *room = warnings_->convertsLineEnds() ? nullptr : warnings_->reserve(lines.size());
        if (!room) return warnings_->write(lines);
        std::memcpy(room, lines.data(), lines.size());
        warnings_->commit(lines.size());
    }

    // The line of the listing for the current source line, one of these:
    // "LINE ADDR CODE LABEL MNEMONIC OPERAND REST", the form of every
    // instruction and most directives, with code being the hex of its bytes;
    void sourceLine(std::uint32_t number, std::uint16_t address, std::string_view code, const ListedFields &line,
                    const CycleColumn &cycles = {});
    // The same line for a source line of the main file that raised
    // nothing, with code being the hex of its first bytes (at most five),
    // formatted the short way and ended at once: straight into the
    // listing's pending text, its line feed as CR LF. False, with nothing
    // written, where it cannot go that way; sourceLine and finishLine
    // then take it.
    bool quietSourceLine(std::uint32_t number, std::uint16_t address, const std::uint8_t *bytes, std::size_t count,
                         const ListedFields &line);
    // the value of an EQU or SET in place of the address;
    void assignmentLine(std::uint32_t number, std::uint16_t value, const ListedFields &line);
    // a label alone with its address; an empty line; a comment line.
    void labelLine(std::uint32_t number, std::uint16_t address, std::string_view label);
    void emptyLine(std::uint32_t number);
    // The fields alone, without address or code: the conditional lines.
    void fieldsLine(std::uint32_t number, const ListedFields &line);
    void commentLine(std::uint32_t number, std::string_view text);

    // Writes the current line of the source line, then the messages and
    // warnings raised on it; a line with messages always shows on the
    // console. The editor lines (-e) add each message's column and detail,
    // and after them the INCLUDE lines that lead to an included line (from
    // `reader`, when there is one).
    [[gnu::noinline]] void finishLine(const SourceLine &source, const Diagnostics &raised, const SourceReader *reader);
    // The same for a source line that raised nothing, the most common line:
    // with no mark, nothing to cut and no console copy it only goes to the
    // listing, as it is formatted.
    void finishLine(const SourceLine &source) {
        if (place_ == Place::PlainListing && source.depth == 0)
            commitLine();
        else
            finishMarkedLine(source);
    }

    // A further line of data bytes (after the first four on the source line).
    void dataLine(std::uint16_t address, const std::uint8_t *bytes, std::size_t count);

    // "Symbols:" and one line per record, in creation order.
    void symbolList(const SymbolRecords &symbols, bool toConsole);

    // The closing total: into the listing, and always to the console.
    void total(long errors);

private:
    void toListingAndCopy(std::string_view text, bool toConsole);
    // Any comment line, the long way.
    [[gnu::noinline]] void anyCommentLine(std::uint32_t number, std::string_view text);
    // Any line of sourceLine, the long way.
    [[gnu::noinline]] void anySourceLine(std::uint32_t number, std::uint16_t address, std::string_view code,
                                         const ListedFields &line, const CycleColumn &cycles);
    // The room a short line takes before its rest, with what the stores of
    // a fixed size reach past it and its line end.
    static constexpr std::size_t SHORT_ROOM = 128;
    // The pieces of a line, each written at p, giving the place after it.
    static char *fields(char *p, const ListedFields &line);
    [[gnu::noinline]] static char *wideFields(char *p, const ListedFields &line);
    // With --cycles: the cycle column and the blank after it.
    static char *cycleColumn(char *p, CycleColumn cycles);
    // Starts the next listing line, of at most `longest` characters, and
    // gives where it begins: straight in the listing's pending text when
    // there is a listing file, else in the writer's own text.
    char *beginLine(std::size_t longest) {
        char *room = options_.toFile ? listing_.reserve(longest + LineBuffer::SPARE) : nullptr;
        place_ = room ? Place::Listing : Place::Own;
        if (!room) room = ownRoom(longest + LineBuffer::SPARE);
        line_.start(room);
        return room;
    }
    char *ownRoom(std::size_t n);
    // The current line to the listing (its line feed as CR LF) and, when
    // asked, as it is to the console.
    void endLine(bool toConsole) {
        if (toConsole) console_.write(line_.view());
        if (place_ != Place::Own) commitLine();
    }
    void commitLine() {
        place_ = Place::Own;
        char *text = line_.data();
        std::size_t n = line_.size();
        // A line feed can only end a listing line: every field stops at the
        // end of its source line. Every line has its number or its blanks
        // before anything else.
        assert(n > 0 && !std::memchr(text, '\n', n - 1));
        if (text[n - 1] == '\n') {
            text[n - 1] = '\r';
            text[n++] = '\n';
        }
        listing_.commit(n);
    }
    [[gnu::noinline]] void finishMarkedLine(const SourceLine &source);
    // The end of a line with messages, the INCLUDE lines to it from `reader`.
    [[gnu::noinline]] void finishReportedLine(const SourceLine &source, const Diagnostics &raised,
                                              const SourceReader *reader);
    void finishMarkedLine(const SourceLine &source, const std::vector<std::string> &messages,
                          const std::vector<MessageFacts> *facts,
                          const std::vector<SourceReader::IncludedAt> &includedFrom);

    // The current listing line, formatted in place, in room made for the
    // longest it can be: in the listing output's pending text, or in the
    // writer's own text. Only its first CAPACITY characters are kept. The
    // room has SPARE bytes past the longest line, for the fixed-size stores
    // of the fields (bytes past the line's end are never taken) and for the
    // CR of its line end.
    class LineBuffer {
    public:
        static constexpr std::size_t CAPACITY = 4096;
        static constexpr std::size_t SPARE = 64;

        void start(char *storage) { begin_ = end_ = storage; }
        // The line number as the first field, at the start: right-aligned
        // in five columns, or wider; its digits are kept from the line
        // before and counted on when the number is the next one.
        char *lineNumber(std::uint32_t v) {
            if (!nextNumber(v)) newNumber(v);
            return putNumber(begin_);
        }
        // Whether the number is the next one, counted on when it is (the
        // short way checks this before it writes anything).
        bool nextNumber(std::uint32_t v) {
            if (v != lastNumber_ + 1 || v == 0) return false;
            lastNumber_ = v;
            if (number_[DIGITS - 1] != '9') {
                number_[DIGITS - 1]++;
                return true;
            }
            std::size_t k = DIGITS - 1;
            while (number_[k] == '9') number_[k--] = '0';
            number_[k] = number_[k] == ' ' ? '1' : static_cast<char>(number_[k] + 1);
            if (k < numberFrom_) numberFrom_ = k;
            return true;
        }
        // Its field at p, in one store of 16 (the blanks after it are
        // written over); gives the place after it.
        char *putNumber(char *p) const {
            std::memcpy(p, number_ + numberFrom_, 16);
            return p + (DIGITS - numberFrom_);
        }
        // The line formatted from p to end, shorter than CAPACITY.
        void shortLine(char *p, char *end) {
            begin_ = p;
            end_ = end;
        }
        // The line ends at p; only its first CAPACITY characters are kept.
        void close(char *p) { end_ = static_cast<std::size_t>(p - begin_) > CAPACITY ? begin_ + CAPACITY : p; }
        // Puts the mark in the column after the line number.
        void markNumber(char mark);
        // Cuts the line to n characters and ends it with a line feed.
        void cutAndEnd(std::size_t n) {
            end_ = begin_ + n;
            *end_++ = '\n';
        }
        char *data() { return begin_; }
        std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
        std::string_view view() const { return {begin_, size()}; }
        bool full() const { return size() == CAPACITY; }

    private:
        // Any number but the next one.
        void newNumber(std::uint32_t v);
        static constexpr std::size_t DIGITS = 10;

        char *begin_ = nullptr;
        char *end_ = nullptr;
        // The last line number, right-aligned after blanks in its ten
        // columns, and blanks after them: its field begins at numberFrom_,
        // five columns before the end or at its first digit when it has more.
        char number_[DIGITS + 16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '0', ' ', ' ', ' ',
                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        std::size_t numberFrom_ = DIGITS - 5;
        std::uint32_t lastNumber_ = 0;
    };
    void editorMessages(const SourceLine &source, const std::vector<std::string> &messages,
                        const std::vector<MessageFacts> *facts,
                        const std::vector<SourceReader::IncludedAt> &includedFrom);

    ListingOptions options_;
    TextOutput &listing_;
    TextOutput &console_;
    TextOutput *editor_;
    TextOutput *warnings_;
    LineBuffer line_;
    // Where the current line lies: in the writer's own text, or in the
    // listing's pending text; there as a line of the short way too, that
    // goes to the listing alone as it is when it raised nothing.
    enum class Place : std::uint8_t { Own, Listing, PlainListing };
    Place place_ = Place::Own;
    // Whether a line without messages goes to the listing alone, as it is.
    bool plainEnds_;
    // Whether a source line may take the short way: it goes to a listing
    // file, with no cycle column; and where such a line lies.
    bool shortLines_;
    Place shortPlace_;
    // A line that raised nothing may be ended as it is formatted (the short
    // way, to the listing alone) when its operand and rest are shorter than
    // this: none where its lines go elsewhere too or may change, or where
    // the listing does not always keep room for the longest.
    std::size_t quietTails_;
    std::string own_;
};

// The code field of the listing: the hex digits of the bytes, as many as
// the buffer holds, each put in its place with one jump on their count.
inline std::string_view hexCode(const std::uint8_t *bytes, std::size_t count, char (&buffer)[12]) {
    const std::size_t n = count < sizeof buffer / 2 ? count : sizeof buffer / 2;
    switch (n) {
    case 6: putHexByte(buffer + 10, bytes[5]); [[fallthrough]];
    case 5: putHexByte(buffer + 8, bytes[4]); [[fallthrough]];
    case 4: putHexByte(buffer + 6, bytes[3]); [[fallthrough]];
    case 3: putHexByte(buffer + 4, bytes[2]); [[fallthrough]];
    case 2: putHexByte(buffer + 2, bytes[1]); [[fallthrough]];
    case 1: putHexByte(buffer, bytes[0]); [[fallthrough]];
    default: break;
    }
    return {buffer, 2 * n};
}

// The hex digits of the first n bytes (at most six) at p, each pair put in
// its place with one jump on their count.
inline void putHexCode(char *p, const std::uint8_t *bytes, std::size_t n) {
    switch (n) {
    case 6: putHexByte(p + 10, bytes[5]); [[fallthrough]];
    case 5: putHexByte(p + 8, bytes[4]); [[fallthrough]];
    case 4: putHexByte(p + 6, bytes[3]); [[fallthrough]];
    case 3: putHexByte(p + 4, bytes[2]); [[fallthrough]];
    case 2: putHexByte(p + 2, bytes[1]); [[fallthrough]];
    case 1: putHexByte(p, bytes[0]); [[fallthrough]];
    default: break;
    }
}

// The most common line of all, that of an instruction or of data that
// raised nothing: "LINE ADDR CODE       LABEL    MNEMONIC OPERAND REST",
// the number first (the blanks after it are written over), then the
// blanks of everything up to the rest in stores of 16, then the pieces
// over them, and the line end as CR LF; a field wider than its columns,
// a number that is not the next one or too little room, and it is left
// to the long way.
[[gnu::always_inline]] inline bool ListingWriter::quietSourceLine(std::uint32_t number, std::uint16_t address,
                                                                  const std::uint8_t *bytes, std::size_t count,
                                                                  const ListedFields &line) {
    const std::size_t tail = line.operand.size() + line.rest.size();
    // At most five bytes (the longest instruction), a label of at most 8
    // and a mnemonic of at most 7 characters: each sum below 16, told at once.
    // The listing keeps room for the line (SHORT_ROOM + tail < CAPACITY).
    if (((count + 10) | (line.label.size() + 7) | (line.mnemonic.size() + 8)) >= 16 || tail >= quietTails_ ||
        !line_.nextNumber(number))
        return false;
    assert(listing_.hasRoom(SHORT_ROOM + tail));
    char *const room = listing_.pending();
    char *const f = line_.putNumber(room);
    std::memset(f, ' ', 80);
    putHexByte(putHexByte(f + 1, address >> 8), address);
    putHexCode(f + 6, bytes, count);
    char *const p = f + 17;
    if (!line.label.empty()) copyShortText(p, line.label);  // most lines have none
    copyShortText(p + 9, line.mnemonic);
    const std::size_t operandSize = line.operand.size();
    copyAny(p + 17, line.operand);
    char *const rest = p + 17 + (operandSize > 16 ? operandSize : 16);
    *rest = ' ';
    char *end;
    if (line.rest.size() == 1 && line.rest[0] == '\n') {
        // Most lines end at their operand.
        std::memcpy(rest + 1, "\r\n", 2);
        end = rest + 3;
    } else {
        end = copyAny(rest + 1, line.rest);
        // Every field stops at the end of its source line: a line feed can
        // only be the last character.
        assert(!std::memchr(room, '\n', static_cast<std::size_t>(end - room) - 1));
        if (end[-1] == '\n') {
            end[-1] = '\r';
            *end++ = '\n';
        }
    }
    listing_.commit(static_cast<std::size_t>(end - room));
    return true;
}

}  // namespace orvek

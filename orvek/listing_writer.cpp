// Listing lines, their routing to the listing file and the console, the
// symbol list and the closing total.
#include "listing_writer.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "hex_digits.h"
#include "messages.h"

namespace orvek {

namespace {

// Listing lines are cut at 79 columns, and keep a line feed.
constexpr std::size_t TRUNCATE_AT = 79;

// The widths of the cycle column: an instruction takes at most 41 cycles,
// and a total since a label fits in five digits on any real program (a
// larger one widens its line).
constexpr std::size_t COUNT_WIDTH = 3;
constexpr std::size_t TOTAL_WIDTH = 5;
constexpr std::size_t CYCLE_COLUMN = 1 + COUNT_WIDTH + 1 + TOTAL_WIDTH + 1;

// The most a line takes besides its fields and code: the line number (ten
// digits at most), address, the blanks between and after the fields, and
// the cycle column with two numbers of twenty digits at most.
constexpr std::size_t FRAME = 10 + 1 + 4 + 1 + 10 + 1 + 8 + 7 + 16 + 3 + 1 + 20 + 1 + 20 + 2;

std::size_t fieldsSize(const ListedFields &line) {
    return line.label.size() + line.mnemonic.size() + line.operand.size() + line.rest.size();
}

// The pieces of a line, each written at p, giving the place after it. A
// line is formatted in room made for its longest form, so no piece checks
// for room.

inline char *blanks(char *p, std::size_t n) {
    std::memset(p, ' ', n);
    return p + n;
}

// The text, then blanks up to the width (at most 16); a longer text is
// kept whole. The blanks go first, in one store of 16 that may reach past
// the field: what follows is written over it.
inline char *padded(char *p, std::string_view s, std::size_t width) {
    std::memset(p, ' ', 16);
    copyText(p, s);
    return p + (s.size() > width ? s.size() : width);
}

// The rest of a line, mostly its line feed alone.
[[gnu::always_inline]] inline char *copyRest(char *p, std::string_view s) {
    if (s.size() != 1) return copyAny(p, s);
    *p = s[0];
    return p + 1;
}

inline char *hex4(char *p, unsigned v) { return putHexByte(putHexByte(p, v >> 8), v); }

// The number right-aligned in `width` columns, or wider.
char *number(char *p, unsigned long v, std::size_t width) {
    // The digits are made from the last one back, then copied at once.
    char digits[20];
    std::size_t first = sizeof digits;
    do {
        digits[--first] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    const std::size_t n = sizeof digits - first;
    if (n < width) p = blanks(p, width - n);
    return copyText(p, {digits + first, n});
}

}  // namespace

void ListingWriter::LineBuffer::newNumber(std::uint32_t v) {
    lastNumber_ = v;
    std::size_t k = DIGITS;
    do {
        number_[--k] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    numberFrom_ = std::min(k, DIGITS - 5);
    while (k > 0) number_[--k] = ' ';
}

void ListingWriter::LineBuffer::markNumber(char mark) {
    // The column after the line number's field.
    const std::size_t afterNumber = DIGITS - numberFrom_;
    if (afterNumber >= size()) return;
    if (begin_[afterNumber] == ' ') {
        begin_[afterNumber] = mark;
    } else if (begin_[afterNumber] == '\n' && size() < CAPACITY) {
        begin_[afterNumber] = mark;
        *end_++ = '\n';
    }
}

// "LABEL MNEMONIC OPERAND REST": the first three padded to 8, 7 and 16
// columns, each followed by a blank.
inline char *ListingWriter::fields(char *p, const ListedFields &line) {
    if (line.label.size() > 8 || line.mnemonic.size() > 7 || line.operand.size() > 16) return wideFields(p, line);
    // Each field in its columns: the blanks of all three first, in three
    // stores of 16, then the fields over them.
    std::memset(p, ' ', 48);
    copyShortText(p, line.label);
    copyShortText(p + 9, line.mnemonic);
    copyShortText(p + 17, line.operand);
    return copyAny(p + 34, line.rest);
}

// A field wider than its columns moves the ones after it.
char *ListingWriter::wideFields(char *p, const ListedFields &line) {
    p = padded(p, line.label, 8);
    *p++ = ' ';
    p = padded(p, line.mnemonic, 7);
    *p++ = ' ';
    p = padded(p, line.operand, 16);
    *p++ = ' ';
    return copyText(p, line.rest);
}

char *ListingWriter::cycleColumn(char *p, CycleColumn cycles) {
    switch (cycles.shape) {
    case CycleColumn::Shape::Blank: p = blanks(p, CYCLE_COLUMN); break;
    case CycleColumn::Shape::Counted:
    case CycleColumn::Shape::Uncounted:
        *p++ = '[';
        if (cycles.shape == CycleColumn::Shape::Counted) {
            p = number(p, cycles.count, COUNT_WIDTH);
        } else {
            p = blanks(p, COUNT_WIDTH - 1);
            *p++ = '-';
        }
        *p++ = ' ';
        p = number(p, cycles.total, TOTAL_WIDTH);
        *p++ = ']';
        break;
    }
    *p++ = ' ';
    return p;
}

char *ListingWriter::ownRoom(std::size_t n) {
    if (own_.size() < n) own_.resize(n);
    return own_.data();
}

// The most common line of all, that of an instruction or of data, goes
// the short way: straight into the listing's pending text, with its label
// and mnemonic in their columns, the line number the next one, and room
// enough. It is formatted in a few stores of a fixed size over blanks,
// with no call.
void ListingWriter::sourceLine(std::uint32_t number, std::uint16_t address, std::string_view code,
                               const ListedFields &line, const CycleColumn &cycles) {
    // An operand of any width (a list of data) moves only the rest.
    const std::size_t tail = line.operand.size() + line.rest.size();
    if (!shortLines_ || code.size() > 16 || line.label.size() > 8 || line.mnemonic.size() > 7 ||
        tail > LineBuffer::CAPACITY - SHORT_ROOM)
        return anySourceLine(number, address, code, line, cycles);
    if (!listing_.hasRoom(SHORT_ROOM + tail) || !line_.nextNumber(number))
        return anySourceLine(number, address, code, line, cycles);
    char *const room = listing_.pending();
    place_ = shortPlace_;
    // "LINE ADDR CODE       LABEL    MNEMONIC OPERAND          REST": the
    // number first (the blanks after it are written over), then the blanks
    // of everything up to the rest, in stores of 16, then the pieces.
    char *const f = line_.putNumber(room);
    std::memset(f, ' ', 80);
    hex4(f + 1, address);
    copyShortText(f + 6, code);
    char *const p = f + 6 + std::max(code.size(), std::size_t{10}) + 1;
    if (!line.label.empty()) copyShortText(p, line.label);   // most lines have none
    copyShortText(p + 9, line.mnemonic);
    copyAny(p + 17, line.operand);
    char *const rest = p + 17 + std::max(line.operand.size(), std::size_t{16});
    *rest = ' ';
    line_.shortLine(room, copyRest(rest + 1, line.rest));
}

void ListingWriter::anySourceLine(std::uint32_t number, std::uint16_t address, std::string_view code,
                                  const ListedFields &line, const CycleColumn &cycles) {
    beginLine(FRAME + code.size() + fieldsSize(line));
    char *p = line_.lineNumber(number);
    // " ADDR CODE       ": the blanks first, in two stores of 16, then the
    // address and the code over them.
    std::memset(p, ' ', 32);
    hex4(p + 1, address);
    copyText(p + 6, code);
    p += 6 + std::max(code.size(), std::size_t{10});
    *p++ = ' ';
    if (options_.cycles) p = cycleColumn(p, cycles);
    line_.close(fields(p, line));
}

void ListingWriter::assignmentLine(std::uint32_t number, std::uint16_t value, const ListedFields &line) {
    beginLine(FRAME + fieldsSize(line));
    char *p = blanks(line_.lineNumber(number), 6);
    p = blanks(hex4(p, value), 7);
    if (options_.cycles) p = cycleColumn(p, {});
    line_.close(fields(p, line));
}

void ListingWriter::labelLine(std::uint32_t number, std::uint16_t address, std::string_view label) {
    // The short way, as for an instruction: the label after the address
    // and 12 blanks.
    if (shortLines_ && label.size() <= LineBuffer::CAPACITY - SHORT_ROOM &&
        listing_.hasRoom(SHORT_ROOM + label.size()) && line_.nextNumber(number)) {
        char *const room = listing_.pending();
        place_ = shortPlace_;
        char *const f = line_.putNumber(room);
        std::memset(f, ' ', 32);
        hex4(f + 1, address);
        copyAny(f + 17, label);
        char *const p = f + 17 + std::max(label.size(), std::size_t{8});
        *p = '\n';
        line_.shortLine(room, p + 1);
        return;
    }
    beginLine(FRAME + label.size());
    char *p = line_.lineNumber(number);
    *p++ = ' ';
    p = blanks(hex4(p, address), 12);
    if (options_.cycles) p = cycleColumn(p, {});
    p = padded(p, label, 8);
    *p++ = '\n';
    line_.close(p);
}

void ListingWriter::fieldsLine(std::uint32_t number, const ListedFields &line) {
    beginLine(FRAME + fieldsSize(line));
    char *p = blanks(line_.lineNumber(number), 17);
    if (options_.cycles) p = cycleColumn(p, {});
    line_.close(fields(p, line));
}

void ListingWriter::emptyLine(std::uint32_t number) {
    beginLine(FRAME);
    char *p = line_.lineNumber(number);
    *p++ = '\n';
    line_.close(p);
}

void ListingWriter::commentLine(std::uint32_t number, std::string_view text) {
    // The short way, as for an instruction: the text after 17 blanks.
    if (shortLines_ && text.size() <= LineBuffer::CAPACITY - SHORT_ROOM &&
        listing_.hasRoom(SHORT_ROOM + text.size()) && line_.nextNumber(number)) {
        char *const room = listing_.pending();
        place_ = shortPlace_;
        char *const f = line_.putNumber(room);
        std::memset(f, ' ', 32);
        line_.shortLine(room, copyAny(f + 17, text));
        return;
    }
    anyCommentLine(number, text);
}

void ListingWriter::anyCommentLine(std::uint32_t number, std::string_view text) {
    beginLine(FRAME + text.size());
    char *p = blanks(line_.lineNumber(number), 17);
    if (options_.cycles) p = cycleColumn(p, {});
    line_.close(copyText(p, text));
}

void ListingWriter::toListingAndCopy(std::string_view text, bool toConsole) {
    if (options_.toFile) listing_.write(text);
    if (toConsole) console_.write(text);
}

void ListingWriter::finishLine(const SourceLine &source, const Diagnostics &raised, const SourceReader *reader) {
    // A line warned of (a source that writes its addresses again has a
    // warning on most lines) ends as one that raised nothing.
    if (raised.lineMessages().empty())
        finishLine(source);
    else
        finishReportedLine(source, raised, reader);
    warnings(source, raised.lineWarnings());
}

void ListingWriter::finishReportedLine(const SourceLine &source, const Diagnostics &raised,
                                       const SourceReader *reader) {
    finishMarkedLine(source, raised.lineMessages(), &raised.lineFacts(),
                     editor_ && source.depth > 0 && reader ? reader->includeChain()
                                                            : std::vector<SourceReader::IncludedAt>());
}

// A line of the long way, or one marked, cut or copied to the console.
void ListingWriter::finishMarkedLine(const SourceLine &source) {
    if (plainEnds_ && source.depth == 0 && !line_.full()) {
        if (place_ != Place::Own) commitLine();
    } else {
        finishMarkedLine(source, {}, nullptr, {});
    }
}

void ListingWriter::finishMarkedLine(const SourceLine &source, const std::vector<std::string> &messages,
                                     const std::vector<MessageFacts> *facts,
                                     const std::vector<SourceReader::IncludedAt> &includedFrom) {
    const std::uint32_t number = source.fileLine;
    if (source.depth > 0) line_.markNumber('+');
    if (options_.truncate && line_.size() >= TRUNCATE_AT + 1) line_.cutAndEnd(TRUNCATE_AT);
    // A line too long for the buffer still ends its listing line.
    if (line_.full() && line_.view().back() != '\n') line_.cutAndEnd(line_.size() - 1);
    if (editor_ && !messages.empty()) editorMessages(source, messages, facts, includedFrom);
    endLine(options_.copyToConsole || !messages.empty());
    for (const std::string &m : messages) {
        if (options_.toFile) listing_.write(m);
        if (options_.copyToConsole) {
            console_.write(m);
        } else {
            // "%05u  message": the line number in five digits, or more.
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%05u  ", static_cast<unsigned>(number));
            console_.write(prefix);
            console_.write(m);
        }
    }
}

// "FILE:LINE:COLUMN: error: MESSAGE: DETAIL", then for a line of an included
// file "note: included from FILE:LINE" for each INCLUDE line up to the main source.
void ListingWriter::editorMessages(const SourceLine &source, const std::vector<std::string> &messages,
                                   const std::vector<MessageFacts> *facts,
                                   const std::vector<SourceReader::IncludedAt> &includedFrom) {
    std::string line;
    for (std::size_t k = 0; k < messages.size(); k++) {
        const std::string &m = messages[k];
        // Facts pair with messages by index. The list may be null or shorter than the messages; a
        // message without a fact gets column 1 and no detail.
        const MessageFacts *fact = facts && k < facts->size() ? &(*facts)[k] : nullptr;
        line.assign(source.fileName);
        line += ':';
        line += std::to_string(source.physicalLine);
        line += ':';
        line += std::to_string(fact ? fact->column : 1);
        line += console::EDITOR_ERROR;
        // The message's own line feed is left off so that the detail can follow on the same line.
        // Testing for empty first keeps back() off an empty string.
        line.append(m, 0, m.empty() || m.back() != '\n' ? m.size() : m.size() - 1);
        if (fact && !fact->detail.empty()) {
            line += ": ";
            line += fact->detail;
        }
        line += '\n';
        for (const SourceReader::IncludedAt &at : includedFrom) {
            line += detail::INCLUDED_FROM;
            line += at.file;
            line += ':';
            line += std::to_string(at.line);
            line += '\n';
        }
        editor_->write(line);
    }
}

void ListingWriter::dataLine(std::uint16_t address, const std::uint8_t *bytes, std::size_t count) {
    char code[12];
    // Straight into the listing, with its line end, when it goes there
    // alone and no line waits there: "      ADDR CODE     " over blanks.
    if (shortLines_ && !options_.copyToConsole && place_ == Place::Own && listing_.hasRoom(SHORT_ROOM)) {
        char *const room = listing_.pending();
        std::memset(room, ' ', 32);
        hex4(room + 6, address);
        const std::size_t shown = std::min(count, std::size_t{6});
        putHexCode(room + 11, bytes, shown);
        char *const p = room + 11 + std::max(2 * shown, std::size_t{9});
        p[0] = '\r';
        p[1] = '\n';
        listing_.commit(static_cast<std::size_t>(p + 2 - room));
        return;
    }
    char *p = blanks(beginLine(FRAME + sizeof code), 6);
    p = hex4(p, address);
    *p++ = ' ';
    p = padded(p, hexCode(bytes, count, code), 9);
    *p++ = '\n';
    line_.close(p);
    endLine(options_.copyToConsole);
}

void ListingWriter::symbolList(const SymbolRecords &symbols, bool toConsole) {
    toListingAndCopy("\nSymbols:\n\n", toConsole);
    char row[128];
    for (const Symbol &s : symbols) {
        std::snprintf(row, sizeof row, "%-32s|  value %04X  flag %c%c%c(%02X)  line %5d\n", s.cName(), s.value,
                      s.flags.has(SymbolFlag::Defined) ? ' ' : 'U', s.flags.has(SymbolFlag::Multiple) ? 'M' : ' ',
                      s.flags.has(SymbolFlag::Assigned) ? '=' : ' ', s.flags.bits(),
                      s.line == FORWARD_LINE ? -1 : static_cast<int>(s.listedLine));
        toListingAndCopy(row, toConsole);
    }
    toListingAndCopy("\n", toConsole);
}

void ListingWriter::total(long errors) {
    char line[64];
    // The format begins with a line feed and ends without one, so whatever is written next
    // continues on the same line.
    std::snprintf(line, sizeof line, console::TOTAL_ERRORS, errors);
    if (options_.toFile) listing_.write(line);
    console_.write(line);
}

}  // namespace orvek

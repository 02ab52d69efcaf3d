// Listing lines, their routing to the listing file and the console, the
// symbol list and the closing total.
#include "listing_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "hex_digits.h"
#include "messages.h"

namespace orvek {

namespace {

// Listing lines are cut at 79 columns, and keep a line feed.
constexpr std::size_t TRUNCATE_AT = 79;

}  // namespace

void ListingWriter::LineBuffer::append(std::string_view s) {
    std::size_t n = std::min(s.size(), sizeof text_ - size_);
    std::memcpy(text_ + size_, s.data(), n);
    size_ += n;
}

void ListingWriter::LineBuffer::blanks(std::size_t n) {
    n = std::min(n, sizeof text_ - size_);
    std::memset(text_ + size_, ' ', n);
    size_ += n;
}

void ListingWriter::LineBuffer::padded(std::string_view s, std::size_t width) {
    append(s);
    if (s.size() < width) blanks(width - s.size());
}

void ListingWriter::LineBuffer::hex4(unsigned v) {
    for (int shift = 12; shift >= 0; shift -= 4) put(hexDigit(v >> shift));
}

void ListingWriter::LineBuffer::number(unsigned long v, std::size_t width) {
    // The digits are made from the last one back, then copied at once.
    char digits[20];
    std::size_t first = sizeof digits;
    do {
        digits[--first] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    const std::size_t n = sizeof digits - first;
    if (n < width) blanks(width - n);
    append({digits + first, n});
}

void ListingWriter::LineBuffer::lineNumber(std::uint32_t v) {
    // Every line starts with its number: below 100000, five columns of
    // blanks and digits written from the right.
    if (v < 100000 && size_ + 5 <= sizeof text_) {
        char *field = text_ + size_;
        int k = 4;
        do {
            field[k--] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        while (k >= 0) field[k--] = ' ';
        size_ += 5;
    } else {
        number(v, 5);
    }
    afterNumber_ = size_;
}

void ListingWriter::LineBuffer::markNumber(char mark) {
    if (afterNumber_ >= size_) return;
    if (text_[afterNumber_] == ' ') {
        text_[afterNumber_] = mark;
    } else if (text_[afterNumber_] == '\n' && size_ < sizeof text_) {
        text_[afterNumber_] = mark;
        put('\n');
    }
}

std::string_view hexCode(const std::uint8_t *bytes, std::size_t count, char (&buffer)[12]) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count && n + 2 <= sizeof buffer; i++) {
        buffer[n++] = hexDigit(bytes[i] >> 4);
        buffer[n++] = hexDigit(bytes[i]);
    }
    return {buffer, n};
}

// "LABEL MNEMONIC OPERAND REST", the fields at their widths.
void ListingWriter::fields(const ParsedLine &line) {
    line_.fields(line.label, line.mnemonic.view(), line.operand.view(), line.rest);
}

// The four fields written at once where they fit, as padded() and put()
// would write them.
void ListingWriter::LineBuffer::fields(std::string_view label, std::string_view mnemonic, std::string_view operand,
                                       std::string_view rest) {
    const std::size_t widths[3] = {8, 7, 16};
    const std::string_view padded[3] = {label, mnemonic, operand};
    std::size_t total = rest.size();
    for (int k = 0; k < 3; k++) total += std::max(padded[k].size(), widths[k]) + 1;
    if (size_ + total > sizeof text_) {
        for (int k = 0; k < 3; k++) {
            this->padded(padded[k], widths[k]);
            put(' ');
        }
        append(rest);
        return;
    }
    char *out = text_ + size_;
    for (int k = 0; k < 3; k++) {
        std::memcpy(out, padded[k].data(), padded[k].size());
        out += padded[k].size();
        for (std::size_t n = padded[k].size(); n < widths[k]; n++) *out++ = ' ';
        *out++ = ' ';
    }
    std::memcpy(out, rest.data(), rest.size());
    size_ += total;
}

// The widths of the cycle column: an instruction takes at most 41 cycles,
// and a total since a label fits in five digits on any real program (a
// larger one widens its line).
constexpr std::size_t COUNT_WIDTH = 3;
constexpr std::size_t TOTAL_WIDTH = 5;
constexpr std::size_t CYCLE_COLUMN = 1 + COUNT_WIDTH + 1 + TOTAL_WIDTH + 1;

void ListingWriter::cycleColumn(CycleColumn cycles) {
    if (!options_.cycles) return;
    switch (cycles.shape) {
    case CycleColumn::Shape::Blank: line_.blanks(CYCLE_COLUMN); break;
    case CycleColumn::Shape::Counted:
    case CycleColumn::Shape::Uncounted:
        line_.put('[');
        if (cycles.shape == CycleColumn::Shape::Counted) {
            line_.number(cycles.count, COUNT_WIDTH);
        } else {
            line_.blanks(COUNT_WIDTH - 1);
            line_.put('-');
        }
        line_.put(' ');
        line_.number(cycles.total, TOTAL_WIDTH);
        line_.put(']');
        break;
    }
    line_.put(' ');
}

void ListingWriter::sourceLine(std::uint32_t number, std::uint16_t address, std::string_view code,
                               const ParsedLine &line, CycleColumn cycles) {
    line_.clear();
    line_.lineNumber(number);
    line_.put(' ');
    line_.hex4(address);
    line_.put(' ');
    line_.padded(code, 10);
    line_.put(' ');
    cycleColumn(cycles);
    fields(line);
}

void ListingWriter::assignmentLine(std::uint32_t number, std::uint16_t value, const ParsedLine &line) {
    line_.clear();
    line_.lineNumber(number);
    line_.blanks(6);
    line_.hex4(value);
    line_.blanks(7);
    cycleColumn({});
    fields(line);
}

void ListingWriter::labelLine(std::uint32_t number, std::uint16_t address, std::string_view label) {
    line_.clear();
    line_.lineNumber(number);
    line_.put(' ');
    line_.hex4(address);
    line_.blanks(12);
    cycleColumn({});
    line_.padded(label, 8);
    line_.put('\n');
}

void ListingWriter::fieldsLine(std::uint32_t number, const ParsedLine &line) {
    line_.clear();
    line_.lineNumber(number);
    line_.blanks(17);
    cycleColumn({});
    fields(line);
}

void ListingWriter::emptyLine(std::uint32_t number) {
    line_.clear();
    line_.lineNumber(number);
    line_.put('\n');
}

void ListingWriter::commentLine(std::uint32_t number, std::string_view text) {
    line_.clear();
    line_.lineNumber(number);
    line_.blanks(17);
    cycleColumn({});
    line_.append(text);
}

void ListingWriter::toListingAndCopy(std::string_view text, bool toConsole) {
    if (options_.toFile) listing_.write(text);
    if (toConsole) console_.write(text);
}

void ListingWriter::finishLine(const SourceLine &source, const std::vector<std::string> &messages,
                               const std::vector<MessageFacts> *facts,
                               const std::vector<SourceReader::IncludedAt> &includedFrom) {
    const std::uint32_t number = source.fileLine;
    if (source.depth > 0) line_.markNumber('+');
    if (options_.truncate && line_.size() >= TRUNCATE_AT + 1) {
        line_.cut(TRUNCATE_AT);
        line_.put('\n');
    }
    // A line too long for the buffer still ends its listing line.
    if (line_.full() && line_.view().back() != '\n') {
        line_.cut(line_.size() - 1);
        line_.put('\n');
    }
    if (editor_ && !messages.empty()) editorMessages(source, messages, facts, includedFrom);
    toListingAndCopy(line_.view(), options_.copyToConsole || !messages.empty());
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
        const MessageFacts *fact = facts && k < facts->size() ? &(*facts)[k] : nullptr;
        line.assign(source.fileName);
        line += ':';
        line += std::to_string(source.physicalLine);
        line += ':';
        line += std::to_string(fact ? fact->column : 1);
        line += console::EDITOR_ERROR;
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

void ListingWriter::warnings(const SourceLine &source, std::string_view texts) {
    if (!warnings_) return;
    while (!texts.empty()) {
        const std::size_t end = texts.find('\n');
        fileLineMessage(source, console::EDITOR_WARNING, texts.substr(0, end), *warnings_);
        texts.remove_prefix(end == std::string_view::npos ? texts.size() : end + 1);
    }
}

void ListingWriter::fileLineMessage(const SourceLine &source, const char *kind, std::string_view text,
                                    TextOutput &out) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    char number[12];
    const char *end = std::to_chars(number, number + sizeof number, source.physicalLine).ptr;
    fileLine_.assign(source.fileName);
    fileLine_ += ':';
    fileLine_.append(number, static_cast<std::size_t>(end - number));
    fileLine_ += kind;
    fileLine_ += text;
    fileLine_ += '\n';
    out.write(fileLine_);
}

void ListingWriter::dataLine(std::uint16_t address, const std::uint8_t *bytes, std::size_t count) {
    char code[12];
    line_.clear();
    line_.blanks(6);
    line_.hex4(address);
    line_.put(' ');
    line_.padded(hexCode(bytes, count, code), 9);
    line_.put('\n');
    toListingAndCopy(line_.view(), options_.copyToConsole);
}

void ListingWriter::symbolList(const std::deque<Symbol> &symbols, bool toConsole) {
    toListingAndCopy("\nSymbols:\n\n", toConsole);
    char row[128];
    for (const Symbol &s : symbols) {
        std::snprintf(row, sizeof row, "%-32s|  value %04X  flag %c%c%c(%02X)  line %5d\n", s.name.c_str(), s.value,
                      s.flags.has(SymbolFlag::Defined) ? ' ' : 'U', s.flags.has(SymbolFlag::Multiple) ? 'M' : ' ',
                      s.flags.has(SymbolFlag::Assigned) ? '=' : ' ', s.flags.bits(),
                      s.line == FORWARD_LINE ? -1 : static_cast<int>(s.listedLine));
        toListingAndCopy(row, toConsole);
    }
    toListingAndCopy("\n", toConsole);
}

void ListingWriter::total(long errors) {
    char line[64];
    std::snprintf(line, sizeof line, console::TOTAL_ERRORS, errors);
    if (options_.toFile) listing_.write(line);
    console_.write(line);
}

}  // namespace orvek

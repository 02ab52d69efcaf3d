// The S-record loader: a reader of S1, S2 and S3 records, one record at a
// time, that stops at the first end record.
#include "srecord_loader.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "hex_text.h"

namespace tamsil {

namespace {

// The value of every character as a hex digit, upper or lower case; -1 for
// the characters that are none.
struct DigitValues {
    std::int8_t of[256];
};

constexpr DigitValues lookUpDigitValues() {
    DigitValues values{};
    for (int c = 0; c < 256; c++) {
        char digit = static_cast<char>(c);
        values.of[c] = static_cast<std::int8_t>(isHexDigit(digit) ? hexDigitValue(digit) : -1);
    }
    return values;
}

constexpr DigitValues digitValues = lookUpDigitValues();

// Reads the text of an S-record file from the front: anything up to the
// 'S' of a record and its type, then the bytes of its fields, in which every
// character must be a hex digit.
class RecordReader {
public:
    explicit RecordReader(std::string_view text) : text_(text) {}

    // Moves past the next 'S' and the record type after it; false when the
    // text ends first.
    bool nextRecord(char &type) {
        std::size_t mark = text_.find('S', at_);
        if (mark == std::string_view::npos || mark + 1 >= text_.size()) return false;
        line_ += static_cast<std::size_t>(std::count(text_.begin() + at_, text_.begin() + mark, '\n'));
        type = text_[mark + 1];
        at_ = mark + 2;
        bytesRead_ = 0;
        sum_ = 0;
        return true;
    }
    // The bytes of the current record read so far, and their sum.
    unsigned bytesRead() const { return bytesRead_; }
    std::uint8_t sum() const { return sum_; }
    // Why the last readByte failed: the first of its two characters that is
    // no hex digit, or 0 where the record's line or the text ended.
    char offending() const {
        for (std::size_t i = at_; i < at_ + 2; i++) {
            if (i >= text_.size() || text_[i] == '\n' || text_[i] == '\r') return 0;
            if (digitValues.of[static_cast<unsigned char>(text_[i])] < 0) return text_[i];
        }
        return 0;
    }
    // The line of the file on which the record begins, counted from 1.
    std::size_t line() const { return line_; }
    // One byte as two hex digits; false when a character is none or the
    // text ends: the record is cut short.
    bool readByte(std::uint8_t &byte) {
        if (text_.size() - at_ < 2) return false;
        int high = digitValues.of[static_cast<unsigned char>(text_[at_])];
        int low = digitValues.of[static_cast<unsigned char>(text_[at_ + 1])];
        if (high < 0 || low < 0) return false;
        at_ += 2;
        byte = static_cast<std::uint8_t>(high << 4 | low);
        bytesRead_++;
        sum_ = static_cast<std::uint8_t>(sum_ + byte);
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    unsigned bytesRead_ = 0;
    std::uint8_t sum_ = 0;
};

}  // namespace

std::string SRecordLoader::fileNameFor(const std::string &argument) {
    // A '.' after the last directory separator starts an extension.
    bool extension = false;
    for (char c : argument) {
        if (c == '.') extension = true;
        if (c == '/') extension = false;
    }
    if (extension) return argument;
    // Without one, NAME.S19, or NAME.s19 (the name orvek writes) when only that exists.
    std::error_code ec;
    if (!std::filesystem::exists(argument + ".S19", ec) && std::filesystem::exists(argument + ".s19", ec))
        return argument + ".s19";
    return argument + ".S19";
}

namespace {

// The number of address bytes of the data records S1, S2, S3 and of the
// end records S9, S8, S7; 0 for the other types.
int addressBytesOf(char type) {
    switch (type) {
    case '1': case '9': return 2;
    case '2': case '8': return 3;
    case '3': case '7': return 4;
    default: return 0;
    }
}

}  // namespace

LoadOutcome SRecordLoader::loadText(std::string_view text) {
    RecordReader reader(text);
    std::vector<std::size_t> wrappedLines;
    bool first = true;
    std::uint16_t lowest = image_.lowest(), highest = image_.highest();
    std::vector<BadChecksum> badChecksums;
    RecordFault fault;
    std::uint8_t count = 0;
    auto finish = [&](LoadResult result) {
        image_.setLoadedRange(lowest, highest);
        LoadOutcome outcome;
        outcome.result = result;
        outcome.line = result == LoadResult::Loaded ? 0 : reader.line();
        outcome.wrappedLines = std::move(wrappedLines);
        outcome.fault = fault;
        outcome.badChecksums = std::move(badChecksums);
        return outcome;
    };
    // A record that cannot be read: what is wrong with it.
    auto refuse = [&]() {
        using Kind = RecordFault::Kind;
        const char c = reader.offending();
        fault.kind = c ? Kind::NotHexDigit : reader.bytesRead() == 0 ? Kind::EndsBeforeCount : Kind::EndsEarly;
        fault.character = c;
        fault.read = reader.bytesRead();
        fault.counted = count + 1u;
        return finish(LoadResult::FormatError);
    };
    for (char type; reader.nextRecord(type);) {
        const int addressBytes = addressBytesOf(type);
        if (type == '7' || type == '8' || type == '9') {
            // Loading has ended; the start address is kept when the record
            // holds one, but a record cut short is no fault here.
            LoadOutcome done = finish(LoadResult::Loaded);
            // A data record after it is not read: it is told.
            auto ended = [&]() {
                for (char next; reader.nextRecord(next);)
                    if (next == '1' || next == '2' || next == '3') {
                        done.afterEndLine = reader.line();
                        break;
                    }
                return done;
            };
            std::uint8_t count = 0, byte = 0;
            std::uint32_t start = 0;
            if (!reader.readByte(count) || count < addressBytes + 1) return ended();
            for (int i = 0; i < addressBytes; i++) {
                if (!reader.readByte(byte)) return ended();
                start = start << 8 | byte;
            }
            done.startAddress = start;
            return ended();
        }
        if (addressBytes == 0) continue;
        // The count covers the address bytes and the checksum byte.
        std::uint8_t checksum = 0;
        if (!reader.readByte(count)) return refuse();
        if (count < addressBytes + 1) {
            fault.kind = RecordFault::Kind::CountTooSmall;
            fault.value = count;
            return finish(LoadResult::FormatError);
        }
        std::uint32_t wide = 0;
        for (int i = 0; i < addressBytes; i++) {
            std::uint8_t byte = 0;
            if (!reader.readByte(byte)) return refuse();
            wide = wide << 8 | byte;
        }
        // S2 and S3 records name 24- and 32-bit addresses; memory ends at
        // $FFFF, so a record that begins above it has no place.  Bytes that
        // run on past $FFFF wrap to $0000, as those of an S1 record do.
        const unsigned dataBytes = count - addressBytes - 1u;
        if (wide > 0xFFFF) {
            fault.kind = RecordFault::Kind::AboveMemory;
            fault.value = wide;
            return finish(LoadResult::AddressAboveMemory);
        }
        auto address = static_cast<std::uint16_t>(wide);
        // The first record sets both ends, even one without data; later
        // records only lower the bottom, their bytes raise the top.
        if (first) {
            lowest = highest = address;
            first = false;
        } else if (address < lowest) {
            lowest = address;
        }
        for (unsigned i = 0; i < dataBytes; i++) {
            std::uint8_t byte = 0;
            if (!reader.readByte(byte)) return refuse();
            if (address > highest) highest = address;
            image_.store(address, byte);
            address = static_cast<std::uint16_t>(address + 1);
        }
        // Bytes past $FFFF went on at $0000, which then belongs to the range
        // as it would for a record of its own there.
        if (wide + dataBytes > 0x10000) {
            lowest = 0;
            wrappedLines.push_back(reader.line());
        }
        // The checksum makes the sum of the record's bytes $FF; it is told,
        // and the record loads all the same.
        const std::uint8_t expected = static_cast<std::uint8_t>(~reader.sum());
        if (!reader.readByte(checksum)) return refuse();
        if (checksum != expected) badChecksums.push_back({reader.line(), checksum, expected});
    }
    return finish(LoadResult::Loaded);
}

}  // namespace tamsil

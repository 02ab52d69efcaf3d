// The S-record loader: a reader of S1, S2 and S3 records, one record at a
// time, that stops at the first end record.
#include "srecord_loader.h"

#include <filesystem>
#include <string_view>

#include "hex_text.h"
#include "input_text.h"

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
        type = text_[mark + 1];
        recordAt_ = mark;
        at_ = mark + 2;
        return true;
    }
    // One byte as two hex digits; false when a character is none or the
    // text ends: the record is cut short.
    bool readByte(std::uint8_t &byte) {
        if (text_.size() - at_ < 2) return false;
        int high = digitValues.of[static_cast<unsigned char>(text_[at_])];
        int low = digitValues.of[static_cast<unsigned char>(text_[at_ + 1])];
        if (high < 0 || low < 0) return false;
        at_ += 2;
        byte = static_cast<std::uint8_t>(high << 4 | low);
        return true;
    }

    // The line of the record begun last, counted from 1.
    std::size_t line() const {
        std::size_t n = 1;
        for (std::size_t i = 0; i < recordAt_; i++) n += text_[i] == '\n';
        return n;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t recordAt_ = 0;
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

LoadOutcome SRecordLoader::load(const std::string &fileName) {
    std::string text;
    if (!readInputText(fileName, text)) return LoadOutcome{LoadResult::CannotOpen, 0, std::nullopt};
    return loadText(text);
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
    bool first = true;
    std::uint16_t lowest = image_.lowest(), highest = image_.highest();
    auto finish = [&](LoadResult result) {
        image_.setLoadedRange(lowest, highest);
        return LoadOutcome{result, result == LoadResult::Loaded ? 0 : reader.line(), std::nullopt};
    };
    for (char type; reader.nextRecord(type);) {
        const int addressBytes = addressBytesOf(type);
        if (type == '7' || type == '8' || type == '9') {
            // Loading has ended; the start address is kept when the record
            // holds one, but a record cut short is no fault here.
            LoadOutcome done = finish(LoadResult::Loaded);
            std::uint8_t count = 0, byte = 0;
            std::uint32_t start = 0;
            if (!reader.readByte(count) || count < addressBytes + 1) return done;
            for (int i = 0; i < addressBytes; i++) {
                if (!reader.readByte(byte)) return done;
                start = start << 8 | byte;
            }
            done.startAddress = start;
            return done;
        }
        if (addressBytes == 0) continue;
        // The count covers the address bytes and the checksum byte, which
        // is read but not verified.
        std::uint8_t count = 0, checksum = 0;
        if (!reader.readByte(count) || count < addressBytes + 1) return finish(LoadResult::FormatError);
        std::uint32_t wide = 0;
        for (int i = 0; i < addressBytes; i++) {
            std::uint8_t byte = 0;
            if (!reader.readByte(byte)) return finish(LoadResult::FormatError);
            wide = wide << 8 | byte;
        }
        // S2 and S3 records name 24- and 32-bit addresses; memory ends at
        // $FFFF, so a byte of theirs above it has no place.
        const unsigned dataBytes = count - addressBytes - 1u;
        if (addressBytes > 2 && wide + dataBytes > (dataBytes == 0 ? 0xFFFFu : 0x10000u))
            return finish(LoadResult::AddressAboveMemory);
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
            if (!reader.readByte(byte)) return finish(LoadResult::FormatError);
            if (address > highest) highest = address;
            image_.store(address, byte);
            address = static_cast<std::uint16_t>(address + 1);
        }
        if (!reader.readByte(checksum)) return finish(LoadResult::FormatError);
    }
    return finish(LoadResult::Loaded);
}

}  // namespace tamsil

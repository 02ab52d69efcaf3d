// The S-record loader: a reader of S1 records, one record at a time, that
// stops at the first S9 record.
#include "srecord_loader.h"

#include <filesystem>
#include <fstream>
#include <string_view>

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
        type = text_[mark + 1];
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

private:
    std::string_view text_;
    std::size_t at_ = 0;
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

LoadResult SRecordLoader::load(const std::string &fileName) {
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(fileName, ec)) in.open(fileName, std::ios::binary);
    if (!in.is_open()) return LoadResult::CannotOpen;
    // Straight into the text, up to the end.  The size of the file, when it
    // has one (a pipe has none), saves the text from growing on the way.
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(fileName, sizeError);
    std::string text(sizeError ? std::size_t{1} << 16 : static_cast<std::size_t>(size) + 1, '\0');
    std::size_t got = 0;
    while (in.read(&text[got], static_cast<std::streamsize>(text.size() - got)), in.gcount() > 0) {
        got += static_cast<std::size_t>(in.gcount());
        if (got == text.size()) text.resize(2 * text.size());
    }
    text.resize(got);
    return parse(text);
}

LoadResult SRecordLoader::parse(const std::string &text) {
    RecordReader reader(text);
    bool first = true;
    std::uint16_t lowest = image_.lowest(), highest = image_.highest();
    auto finish = [&](LoadResult result) {
        image_.setLoadedRange(lowest, highest);
        return result;
    };
    for (char type; reader.nextRecord(type);) {
        if (type == '9') return finish(LoadResult::Loaded);
        if (type != '1') continue;
        // The count covers the two address bytes and the checksum byte,
        // which is read but not verified.
        std::uint8_t count = 0, high = 0, low = 0, checksum = 0;
        if (!reader.readByte(count) || count < 3) return finish(LoadResult::FormatError);
        if (!reader.readByte(high) || !reader.readByte(low)) return finish(LoadResult::FormatError);
        auto address = static_cast<std::uint16_t>(high << 8 | low);
        // The first record sets both ends, even one without data; later
        // records only lower the bottom, their bytes raise the top.
        if (first) {
            lowest = highest = address;
            first = false;
        } else if (address < lowest) {
            lowest = address;
        }
        for (unsigned i = 3; i < count; i++) {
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

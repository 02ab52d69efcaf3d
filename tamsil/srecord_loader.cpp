// The S-record loader: a character-by-character reader of S1 records that
// stops at the first S9 record.
#include "srecord_loader.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "hex_text.h"

namespace tamsil {

namespace {

// Where the reader stands: outside a record, after the 'S', or at a digit
// of a field of an S1 record.
enum class Field {
    Outside,
    RecordType,
    CountHigh,
    CountLow,
    Address1,
    Address2,
    Address3,
    Address4,
    DataHigh,  // or the first checksum digit, when no data byte is left
    DataLow,
    ChecksumLow,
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
    std::string text;
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(fileName, ec)) in.open(fileName, std::ios::binary);
    if (!in.is_open()) return LoadResult::CannotOpen;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return parse(text);
}

LoadResult SRecordLoader::parse(const std::string &text) {
    Field field = Field::Outside;
    int count = 0;
    std::uint16_t address = 0;
    unsigned byte = 0;
    bool first = true;
    std::uint16_t lowest = image_.lowest(), highest = image_.highest();
    auto finish = [&](LoadResult result) {
        image_.setLoadedRange(lowest, highest);
        return result;
    };
    for (char c : text) {
        bool inRecord = field != Field::Outside && field != Field::RecordType;
        // Inside a record every character is a digit, upper or lower case.
        if (inRecord && !isHexDigit(c)) return finish(LoadResult::FormatError);
        int digit = hexDigitValue(c);
        switch (field) {
        case Field::Outside:
            if (c == 'S') field = Field::RecordType;
            break;
        case Field::RecordType:
            if (c == '9') return finish(LoadResult::Loaded);
            field = c == '1' ? Field::CountHigh : Field::Outside;
            break;
        case Field::CountHigh:
            count = digit;
            field = Field::CountLow;
            break;
        case Field::CountLow:
            // The count covers the two address bytes and the checksum byte.
            count = count * 16 + digit;
            if (count < 3) return finish(LoadResult::FormatError);
            count -= 3;
            field = Field::Address1;
            break;
        case Field::Address1:
            address = static_cast<std::uint16_t>(digit);
            field = Field::Address2;
            break;
        case Field::Address2:
            address = static_cast<std::uint16_t>(address * 16 + digit);
            field = Field::Address3;
            break;
        case Field::Address3:
            address = static_cast<std::uint16_t>(address * 16 + digit);
            field = Field::Address4;
            break;
        case Field::Address4:
            address = static_cast<std::uint16_t>(address * 16 + digit);
            // The first record sets both ends, even one without data; later
            // records only lower the bottom, their bytes raise the top.
            if (first) {
                lowest = highest = address;
                first = false;
            } else if (address < lowest) {
                lowest = address;
            }
            field = Field::DataHigh;
            break;
        case Field::DataHigh:
            if (count == 0) {
                field = Field::ChecksumLow;
            } else {
                count--;
                byte = static_cast<unsigned>(digit);
                field = Field::DataLow;
            }
            break;
        case Field::DataLow:
            byte = (byte * 16 + static_cast<unsigned>(digit)) & 0xFF;
            if (address > highest) highest = address;
            image_.store(address, static_cast<std::uint8_t>(byte));
            address = static_cast<std::uint16_t>(address + 1);
            field = Field::DataHigh;
            break;
        case Field::ChecksumLow:
            field = Field::Outside;
            break;
        }
    }
    // The file ended inside a data record: it was cut short.
    bool inRecord = field != Field::Outside && field != Field::RecordType;
    return finish(inRecord ? LoadResult::FormatError : LoadResult::Loaded);
}

}  // namespace tamsil

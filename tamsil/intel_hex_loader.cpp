// The Intel HEX loader: one record a line, ':' then the count, the address,
// the type, the data and a checksum that makes the sum of all bytes 0.
#include "intel_hex_loader.h"

#include <cstdint>
#include <vector>

#include "hex_text.h"

namespace tamsil {

namespace {

enum class HexRecord : std::uint8_t {
    Data = 0x00,
    EndOfFile = 0x01,
    ExtendedSegmentAddress = 0x02,
    StartSegmentAddress = 0x03,
    ExtendedLinearAddress = 0x04,
    StartLinearAddress = 0x05,
};

// The bytes of one record after its ':', or false when a character is no
// hex digit or the digits are odd in number.
bool readRecordBytes(std::string_view digits, std::vector<std::uint8_t> &bytes) {
    bytes.clear();
    if (digits.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        if (!isHexDigit(digits[i]) || !isHexDigit(digits[i + 1])) return false;
        bytes.push_back(static_cast<std::uint8_t>(hexDigitValue(digits[i]) << 4 | hexDigitValue(digits[i + 1])));
    }
    return true;
}

}  // namespace

LoadOutcome IntelHexLoader::loadText(std::string_view text) {
    LoadOutcome outcome;
    bool any = false;
    std::uint16_t lowest = image_.lowest(), highest = image_.highest();
    std::uint32_t base = 0;  // of the extended segment or linear address
    std::vector<std::uint8_t> bytes;
    std::size_t line = 0;
    auto fail = [&](LoadResult result) {
        outcome.result = result;
        outcome.line = line;
        return outcome;
    };
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view record = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line++;
        while (!record.empty() && (record.back() == '\r' || record.back() == ' ' || record.back() == '\t'))
            record.remove_suffix(1);
        while (!record.empty() && (record.front() == ' ' || record.front() == '\t')) record.remove_prefix(1);
        if (record.empty()) continue;
        // Count, address, type and checksum at least; the count must tell
        // the length and the sum of all bytes must be 0.
        if (record[0] != ':' || !readRecordBytes(record.substr(1), bytes) || bytes.size() < 5 ||
            bytes.size() != bytes[0] + 5u)
            return fail(LoadResult::FormatError);
        std::uint8_t sum = 0;
        for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
        if (sum != 0) return fail(LoadResult::FormatError);
        const unsigned count = bytes[0];
        const std::uint32_t offset = static_cast<std::uint32_t>(bytes[1] << 8 | bytes[2]);
        const std::uint8_t *data = bytes.data() + 4;
        auto word = [&](int i) { return static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]); };
        switch (static_cast<HexRecord>(bytes[3])) {
        case HexRecord::Data: {
            if (count == 0) break;
            const std::uint32_t first = base + offset;
            if (first + count > 0x10000) return fail(LoadResult::AddressAboveMemory);
            for (unsigned i = 0; i < count; i++) image_.store(static_cast<std::uint16_t>(first + i), data[i]);
            auto last = static_cast<std::uint16_t>(first + count - 1);
            if (!any || first < lowest) lowest = static_cast<std::uint16_t>(first);
            if (!any || last > highest) highest = last;
            any = true;
            break;
        }
        case HexRecord::EndOfFile:
            image_.setLoadedRange(lowest, highest);
            return outcome;
        case HexRecord::ExtendedSegmentAddress:
            if (count != 2) return fail(LoadResult::FormatError);
            base = word(0) << 4;
            break;
        case HexRecord::ExtendedLinearAddress:
            if (count != 2) return fail(LoadResult::FormatError);
            base = word(0) << 16;
            break;
        case HexRecord::StartSegmentAddress:
        case HexRecord::StartLinearAddress: {
            if (count != 4) return fail(LoadResult::FormatError);
            bool segment = bytes[3] == static_cast<std::uint8_t>(HexRecord::StartSegmentAddress);
            outcome.startAddress = segment ? (word(0) << 4) + word(2) : word(0) << 16 | word(2);
            break;
        }
        default: return fail(LoadResult::FormatError);
        }
    }
    // A file without its end record loads what it holds, and says so.
    image_.setLoadedRange(lowest, highest);
    outcome.endMissing = true;
    return outcome;
}

}  // namespace tamsil

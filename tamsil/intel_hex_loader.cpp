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
// hex digit (named in the fault) or the digits are odd in number.
bool readRecordBytes(std::string_view digits, std::vector<std::uint8_t> &bytes, RecordFault &fault) {
    bytes.clear();
    for (char c : digits) {
        if (isHexDigit(c)) continue;
        fault.kind = RecordFault::Kind::NotHexDigit;
        fault.character = c;
        return false;
    }
    if (digits.size() % 2 != 0) {
        fault.kind = RecordFault::Kind::OddDigits;
        return false;
    }
    for (std::size_t i = 0; i < digits.size(); i += 2) {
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
    using Kind = RecordFault::Kind;
    auto fail = [&](LoadResult result, Kind kind = Kind::None, std::uint32_t value = 0) {
        outcome.result = result;
        outcome.line = line;
        if (kind != Kind::None) outcome.fault.kind = kind;
        if (value) outcome.fault.value = value;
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
        if (record[0] != ':') {
            outcome.fault.character = record[0];
            return fail(LoadResult::FormatError, Kind::NoRecordMark);
        }
        if (!readRecordBytes(record.substr(1), bytes, outcome.fault)) return fail(LoadResult::FormatError);
        if (bytes.empty()) return fail(LoadResult::FormatError, Kind::EndsBeforeCount);
        if (bytes.size() != bytes[0] + 5u) {
            outcome.fault.counted = bytes[0] + 5u;
            outcome.fault.read = static_cast<unsigned>(bytes.size());
            return fail(LoadResult::FormatError, Kind::CountDisagrees);
        }
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); i++) sum = static_cast<std::uint8_t>(sum + bytes[i]);
        // The checksum makes the sum of all the record's bytes 0.
        if (static_cast<std::uint8_t>(sum + bytes.back()) != 0) {
            outcome.fault.written = bytes.back();
            outcome.fault.computed = static_cast<std::uint8_t>(-sum);
            return fail(LoadResult::FormatError, Kind::BadChecksum);
        }
        const unsigned count = bytes[0];
        const std::uint32_t offset = static_cast<std::uint32_t>(bytes[1] << 8 | bytes[2]);
        const std::uint8_t *data = bytes.data() + 4;
        auto word = [&](int i) { return static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]); };
        switch (static_cast<HexRecord>(bytes[3])) {
        case HexRecord::Data: {
            if (count == 0) break;
            // A record that begins above $FFFF has no place; bytes that run
            // on past $FFFF wrap to $0000, which then belongs to the range as
            // it would for a record of its own there.
            const std::uint32_t first = base + offset;
            if (first > 0xFFFF) return fail(LoadResult::AddressAboveMemory, Kind::AboveMemory, first);
            for (unsigned i = 0; i < count; i++) image_.store(static_cast<std::uint16_t>(first + i), data[i]);
            const bool wraps = first + count > 0x10000;
            auto last = static_cast<std::uint16_t>(wraps ? 0xFFFF : first + count - 1);
            if (!any || first < lowest) lowest = static_cast<std::uint16_t>(first);
            if (!any || last > highest) highest = last;
            if (wraps) {
                lowest = 0;
                outcome.wrappedLines.push_back(line);
            }
            any = true;
            break;
        }
        case HexRecord::EndOfFile:
            image_.setLoadedRange(lowest, highest);
            // A data record after it is not read: it is told, by the
            // first one (count, address, then the type 00).
            for (std::size_t after = line; !text.empty();) {
                std::size_t end = text.find('\n');
                std::string_view rest = text.substr(0, end);
                text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
                after++;
                const std::size_t mark = rest.find(':');
                if (mark != std::string_view::npos && rest.substr(mark + 1).substr(6, 2) == "00") {
                    outcome.afterEndLine = after;
                    break;
                }
            }
            return outcome;
        case HexRecord::ExtendedSegmentAddress:
            if (count != 2) {
                outcome.fault.read = count;
                return fail(LoadResult::FormatError, Kind::WrongLength, bytes[3]);
            }
            base = word(0) << 4;
            break;
        case HexRecord::ExtendedLinearAddress:
            if (count != 2) {
                outcome.fault.read = count;
                return fail(LoadResult::FormatError, Kind::WrongLength, bytes[3]);
            }
            base = word(0) << 16;
            break;
        case HexRecord::StartSegmentAddress:
        case HexRecord::StartLinearAddress: {
            if (count != 4) {
                outcome.fault.read = count;
                return fail(LoadResult::FormatError, Kind::WrongLength, bytes[3]);
            }
            bool segment = bytes[3] == static_cast<std::uint8_t>(HexRecord::StartSegmentAddress);
            outcome.startAddress = segment ? (word(0) << 4) + word(2) : word(0) << 16 | word(2);
            break;
        }
        default: return fail(LoadResult::FormatError, Kind::UnknownType, bytes[3]);
        }
    }
    // A file without its end record loads what it holds, and says so.
    image_.setLoadedRange(lowest, highest);
    outcome.endMissing = true;
    return outcome;
}

}  // namespace tamsil

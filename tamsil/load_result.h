// What a loader gives back beside the bytes it stores in the image: whether
// the file loaded, the line of the record it could not take, the lines of
// the records whose bytes ran past $FFFF and the start address of the end
// record.  One type for every text format a ROM comes in
// (S-records, Intel HEX), so that the driver says their failures alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tamsil {

enum class LoadResult { Loaded, CannotOpen, TooLarge, FormatError, AddressAboveMemory };

// The fault of a record a loader refuses, with the facts its message names.
struct RecordFault {
    enum class Kind {
        None,
        NotHexDigit,       // `character`
        EndsEarly,         // after `read` of the `counted` bytes its count gives
        EndsBeforeCount,
        CountTooSmall,     // `value` is the count
        NoRecordMark,      // `character` stands where ':' begins an Intel HEX record
        OddDigits,
        CountDisagrees,    // `counted` bytes by the count, `read` on the line
        BadChecksum,       // `written`, `computed`
        UnknownType,       // `value` is the type
        WrongLength,       // `value` is the type, `read` its data bytes
        AboveMemory,       // `value` is the address the record begins at
    };
    Kind kind = Kind::None;
    char character = 0;
    unsigned read = 0, counted = 0;
    std::uint32_t value = 0;
    std::uint8_t written = 0, computed = 0;
};

// A record whose checksum is not the one its bytes give.
struct BadChecksum {
    std::size_t line;
    std::uint8_t written, computed;
};

struct LoadOutcome {
    LoadResult result = LoadResult::Loaded;
    // The line (from 1) of the record that failed; 0 when none did.
    std::size_t line = 0;
    // The lines (from 1) of the records whose bytes ran past $FFFF and went
    // on at $0000, as the address wraps; in their order.
    std::vector<std::size_t> wrappedLines;
    // The execution start address of an end record (S7, S8, S9, or Intel
    // HEX type 03 or 05), as the file gives it; none when it has none.
    std::optional<std::uint32_t> startAddress;
    // The file ended before its end record (Intel HEX type 01), which may
    // mean it was cut short.
    bool endMissing = false;
    // The line (from 1) of the first record after the end record, which is
    // not read; 0 when none follows.
    std::size_t afterEndLine = 0;
    // What is wrong with the record that failed, for its message.
    RecordFault fault;
    // The records whose checksum is not the one their bytes give, which the
    // S-record loader loads all the same; in their order.
    std::vector<BadChecksum> badChecksums;
};

// The text formats of a ROM file, told from the file's first record.
enum class InputFormat { SRecords, IntelHex };

// Intel HEX when the first character that is no blank or line end is the
// record mark ':'; S-records otherwise (anything before their first 'S' is
// skipped, as ever).
InputFormat formatOf(const char *text, std::size_t size);

}  // namespace tamsil

// What a loader gives back beside the bytes it stores in the image: whether
// the file loaded, the line of the record it could not take, and the start
// address of the end record.  One type for every text format a ROM comes in
// (S-records, Intel HEX), so that the driver says their failures alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tamsil {

enum class LoadResult { Loaded, CannotOpen, FormatError, AddressAboveMemory };

struct LoadOutcome {
    LoadResult result = LoadResult::Loaded;
    // The line (from 1) of the record that failed; 0 when none did.
    std::size_t line = 0;
    // The execution start address of an end record (S7, S8, S9, or Intel
    // HEX type 03 or 05), as the file gives it; none when it has none.
    std::optional<std::uint32_t> startAddress;
    // The file ended before its end record (Intel HEX type 01), which may
    // mean it was cut short.
    bool endMissing = false;
};

// The text formats of a ROM file, told from the file's first record.
enum class InputFormat { SRecords, IntelHex };

// Intel HEX when the first character that is no blank or line end is the
// record mark ':'; S-records otherwise (anything before their first 'S' is
// skipped, as ever).
InputFormat formatOf(const char *text, std::size_t size);

}  // namespace tamsil

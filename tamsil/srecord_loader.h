// The S-record loader.  Takes a file name and an image; gives the image the
// bytes of the S1 records up to the first S9 record and sets the loaded
// range from them, and the lines of the records whose bytes ran past $FFFF
// (they go on at $0000, as the address wraps).  A wrong checksum does not
// stop the load; the record's line and both sums are given back, and so
// are the line and the fault of a record it cannot read.  It never prints,
// the driver reports a failed load and the warnings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace tamsil {

enum class LoadResult { Loaded, CannotOpen, TooLarge, FormatError };


class SRecordLoader {
public:
    explicit SRecordLoader(Image &image) : image_(image) {}

    // The name of the file to open for a command-line argument: the
    // argument when its file name has an extension; otherwise with ".S19",
    // or ".s19" when only that file exists.
    static std::string fileNameFor(const std::string &argument);

    LoadResult load(const std::string &fileName);
    // After a load: the lines (counted from 1) on which the records begin
    // whose bytes ran past $FFFF, in their order.
    const std::vector<std::size_t> &wrappedLines() const { return wrappedLines_; }

    // A record whose checksum is not the one its bytes give.
    struct BadChecksum {
        std::size_t line;
        std::uint8_t written, computed;
    };
    const std::vector<BadChecksum> &badChecksums() const { return badChecksums_; }

    // After a FormatError: the record's line and what is wrong with it.
    struct RecordFault {
        std::size_t line = 0;
        char character = 0;          // the character that is no hex digit, 0 when the line ended
        unsigned bytesRead = 0;      // the bytes read before (the count included)
        unsigned bytesCounted = 0;   // the bytes its count gives, the count included; 0 before the count
        unsigned count = 256;        // a count too small for the address and checksum; 256: not that
    };
    const RecordFault &fault() const { return fault_; }

private:
    LoadResult parse(const std::string &text);

    Image &image_;
    std::vector<std::size_t> wrappedLines_;
    std::vector<BadChecksum> badChecksums_;
    RecordFault fault_;
};

}  // namespace tamsil

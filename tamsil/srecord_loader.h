// The S-record loader.  Takes a file name and an image; gives the image the
// bytes of the S1 records up to the first S9 record and sets the loaded
// range from them, and the lines of the records whose bytes ran past $FFFF
// (they go on at $0000, as the address wraps).  Checksums are not verified;
// it never prints, the driver reports a failed load and the warnings.
#pragma once

#include <cstddef>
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

private:
    LoadResult parse(const std::string &text);

    Image &image_;
    std::vector<std::size_t> wrappedLines_;
};

}  // namespace tamsil

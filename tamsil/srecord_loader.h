// The S-record loader.  Takes a file name and an image; gives the image the
// bytes of the S1 records up to the first S9 record and sets the loaded
// range from them.  Checksums are not verified; it never prints, the driver
// reports a failed load.
#pragma once

#include <string>

#include "image.h"

namespace tamsil {

enum class LoadResult { Loaded, CannotOpen, FormatError };

class SRecordLoader {
public:
    explicit SRecordLoader(Image &image) : image_(image) {}

    // The name of the file to open for a command-line argument: the
    // argument when its file name has an extension; otherwise with ".S19",
    // or ".s19" when only that file exists.
    static std::string fileNameFor(const std::string &argument);

    LoadResult load(const std::string &fileName);

private:
    LoadResult parse(const std::string &text);

    Image &image_;
};

}  // namespace tamsil

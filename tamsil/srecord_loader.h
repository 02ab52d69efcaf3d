// The S-record loader.  Takes a file name (or its text) and an image; gives
// the image the bytes of the S1, S2 and S3 records up to the first end
// record (S7, S8, S9) and sets the loaded range from them; gives back the
// start address of that end record and the line of a record it refuses.
// Checksums are not verified; it never prints, the driver reports a failed
// load.
#pragma once

#include <string>
#include <string_view>

#include "image.h"
#include "load_result.h"

namespace tamsil {

class SRecordLoader {
public:
    explicit SRecordLoader(Image &image) : image_(image) {}

    // The name of the file to open for a command-line argument: the
    // argument when its file name has an extension; otherwise with ".S19",
    // or ".s19" when only that file exists.
    static std::string fileNameFor(const std::string &argument);

    LoadOutcome load(const std::string &fileName);
    LoadOutcome loadText(std::string_view text);

private:

    Image &image_;
};

}  // namespace tamsil

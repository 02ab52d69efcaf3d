// The S-record loader.  Takes the text of an S-record file and an image;
// gives the image the bytes of the S1, S2 and S3 records up to the first
// end record (S7, S8, S9) and sets the loaded range from them; gives back
// the start address of that end record, the line of a record it refuses and
// the lines of the records whose bytes ran past $FFFF (they go on at $0000,
// as the address wraps).  A wrong checksum does not stop the load: the
// record's line and both sums are given back, and so is what is wrong with
// a record it refuses.  It never prints, the driver reports a failed load
// and the warnings.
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

    LoadOutcome loadText(std::string_view text);

private:
    Image &image_;
};

}  // namespace tamsil

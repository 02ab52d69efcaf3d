// The Intel HEX loader.  Takes the text of an Intel HEX file and an image;
// gives the image the bytes of the data records (type 00) up to the end
// record (01) and sets the loaded range from the lowest to the highest byte
// stored.  Extended segment and linear addresses (02, 04) are taken as long
// as every record begins below $10000; bytes of a record that run past $FFFF
// go on at $0000, as the address wraps, and its line is given back.  The
// start addresses of types 03 and 05 are given back, and whether the file
// ended before its end record.  Every record is checked, checksum included;
// the first bad one ends the load with its line.  It never prints.
#pragma once

#include <string_view>

#include "image.h"
#include "load_result.h"

namespace tamsil {

class IntelHexLoader {
public:
    explicit IntelHexLoader(Image &image) : image_(image) {}

    LoadOutcome loadText(std::string_view text);

private:
    Image &image_;
};

}  // namespace tamsil

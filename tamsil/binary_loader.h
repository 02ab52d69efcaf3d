// The raw binary loader.  Takes a file name, an image and where the file
// goes: at a given address, or so that its last byte lands at $FFFF (a ROM
// dump).  Gives the image every byte of the file and the loaded range from
// the first to the last.  It never prints; the driver reports a failed load,
// and it stores nothing unless the whole file fits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image.h"

namespace tamsil {

enum class BinaryLoadResult { Loaded, CannotOpen, Empty, DoesNotFit };

class BinaryLoader {
public:
    explicit BinaryLoader(Image &image) : image_(image) {}

    // origin: the address of the first byte; none: the top of memory.
    BinaryLoadResult load(const std::string &fileName, std::optional<std::uint16_t> origin);

private:
    Image &image_;
};

}  // namespace tamsil

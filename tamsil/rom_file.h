// Loading a ROM file of a text format.  Takes a file name and an image;
// reads the file whole (at most 16 MiB), tells its format from the first
// record (Intel HEX or S-records, whatever the name's extension) and gives
// the text to that format's loader.  Gives back the loader's outcome (or
// why the file could not be read) and the format it was read in.  It never
// prints.
#pragma once

#include <string>

#include "image.h"
#include "load_result.h"

namespace tamsil {

LoadOutcome loadRomFile(const std::string &fileName, Image &image, InputFormat &format);

}  // namespace tamsil

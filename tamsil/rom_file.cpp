// A ROM file read, told and loaded.
#include "rom_file.h"

#include "input_text.h"
#include "intel_hex_loader.h"
#include "srecord_loader.h"

namespace tamsil {

// On a failed read the image is left untouched, since only the loaders receive it.
LoadOutcome loadRomFile(const std::string &fileName, Image &image, InputFormat &format) {
    // Set before reading, so the early returns below still leave the caller a definite format.
    format = InputFormat::SRecords;
    std::string text;
    LoadOutcome failed;
    switch (readInputText(fileName, text)) {
    case InputText::CannotOpen: failed.result = LoadResult::CannotOpen; return failed;
    case InputText::TooLarge: failed.result = LoadResult::TooLarge; return failed;
    case InputText::Read: break;
    }
    format = formatOf(text.data(), text.size());
    // Any format but IntelHex goes to the S-record loader, so a new InputFormat value needs its
    // own case here.
    return format == InputFormat::IntelHex ? IntelHexLoader(image).loadText(text) : SRecordLoader(image).loadText(text);
}

}  // namespace tamsil

// Whole files read in pieces, straight into the text, to the bound; the
// format of a ROM file told from its first record.
#include "input_text.h"

#include <filesystem>
#include <fstream>

#include "load_result.h"

namespace tamsil {

InputText readInputText(const std::string &name, std::string &text) {
    namespace fs = std::filesystem;
    text.clear();
    std::error_code ec;
    std::ifstream in;
    if (!fs::is_directory(name, ec)) in.open(name, std::ios::binary);
    if (!in.is_open()) return InputText::CannotOpen;
    // The size of a file, when it has one (a pipe or a device has none),
    // saves the text from growing on the way.
    const fs::file_status status = fs::status(name, ec);
    if (!ec && fs::is_regular_file(status)) {
        const std::uintmax_t size = fs::file_size(name, ec);
        if (!ec && size > largestInput) return InputText::TooLarge;
        if (!ec) text.reserve(static_cast<std::size_t>(size));
    }
    char piece[1 << 16];
    while (in.read(piece, sizeof piece), in.gcount() > 0) {
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > largestInput - text.size()) {
            text = std::string();
            return InputText::TooLarge;
        }
        text.append(piece, got);
    }
    return in.bad() ? InputText::CannotOpen : InputText::Read;
}

InputFormat formatOf(const char *text, std::size_t size) {
    for (std::size_t i = 0; i < size; i++) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        return c == ':' ? InputFormat::IntelHex : InputFormat::SRecords;
    }
    return InputFormat::SRecords;
}

}  // namespace tamsil

// The input read straight into a text of its size.
#include "input_text.h"

#include <filesystem>
#include <fstream>

#include "load_result.h"

namespace tamsil {

bool readInputText(const std::string &fileName, std::string &text) {
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(fileName, ec)) in.open(fileName, std::ios::binary);
    if (!in.is_open()) return false;
    // The size of the file, when it has one (a pipe has none), saves the
    // text from growing on the way.
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(fileName, sizeError);
    text.assign(sizeError ? std::size_t{1} << 16 : static_cast<std::size_t>(size) + 1, '\0');
    std::size_t got = 0;
    while (in.read(&text[got], static_cast<std::streamsize>(text.size() - got)), in.gcount() > 0) {
        got += static_cast<std::size_t>(in.gcount());
        if (got == text.size()) text.resize(2 * text.size());
    }
    text.resize(got);
    return true;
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

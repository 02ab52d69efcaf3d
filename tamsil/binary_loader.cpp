// The raw binary loader: the file read whole, at most one byte more than
// memory holds, and placed at its origin.
#include "binary_loader.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace tamsil {

namespace {

constexpr std::uint32_t memorySize = 0x10000;

}  // namespace

BinaryLoadResult BinaryLoader::load(const std::string &fileName, std::optional<std::uint16_t> origin) {
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(fileName, ec)) in.open(fileName, std::ios::binary);
    if (!in.is_open()) return BinaryLoadResult::CannotOpen;
    // One byte past the memory size is enough to know that it does not fit.
    std::vector<char> bytes(memorySize + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return BinaryLoadResult::CannotOpen;
    auto size = static_cast<std::uint32_t>(in.gcount());
    if (size == 0) return BinaryLoadResult::Empty;
    if (size > memorySize) return BinaryLoadResult::DoesNotFit;
    std::uint32_t first = origin ? *origin : memorySize - size;
    if (first + size > memorySize) return BinaryLoadResult::DoesNotFit;
    for (std::uint32_t i = 0; i < size; i++)
        image_.store(static_cast<std::uint16_t>(first + i), static_cast<std::uint8_t>(bytes[i]));
    image_.setLoadedRange(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(first + size - 1));
    return BinaryLoadResult::Loaded;
}

}  // namespace tamsil

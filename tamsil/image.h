// The memory image of one run: 65536 bytes, which of them were loaded, and
// the loaded range.  Filled by a loader (or a test); read by the decoder,
// the tracer and the emitter.  It never interprets the bytes.  Nothing
// loaded is the range $FFFF..$0000, which holds no address.
#pragma once

#include <cstdint>
#include <vector>

namespace tamsil {

class Image {
public:
    Image() : bytes_(0x10000, 0), loaded_(0x10000, 0) {}

    // Addresses past $FFFF wrap to the bottom, as the CPU's do.
    std::uint8_t byteAt(std::uint32_t address) const { return bytes_[address & 0xFFFF]; }
    // Stores a byte that the input loads.
    void store(std::uint16_t address, std::uint8_t byte) {
        bytes_[address] = byte;
        loaded_[address] = 1;
        holdsData_ = true;
    }
    // Whether the input loaded any byte at all.
    bool holdsData() const { return holdsData_; }
    // Whether the input loaded a byte at this address; not wrapped, so an
    // address past $FFFF was never loaded.
    bool isLoaded(std::uint32_t address) const { return address <= 0xFFFF && loaded_[address] != 0; }

    void setLoadedRange(std::uint16_t lowest, std::uint16_t highest) {
        lowest_ = lowest;
        highest_ = highest;
    }
    std::uint16_t lowest() const { return lowest_; }
    std::uint16_t highest() const { return highest_; }
    // Not wrapped, so that an instruction running past $FFFF is outside.
    bool contains(std::uint32_t address) const { return address >= lowest_ && address <= highest_; }
    bool isPastEnd(std::uint32_t address) const { return address > highest_; }
    // Whether the interrupt and reset vectors at the top are loaded.
    bool reachesTop() const { return highest_ == 0xFFFF; }

private:
    std::vector<std::uint8_t> bytes_;
    // One byte a mark rather than one bit: the decoder asks for every byte it reads.
    std::vector<std::uint8_t> loaded_;
    std::uint16_t lowest_ = 0xFFFF;
    std::uint16_t highest_ = 0;
    bool holdsData_ = false;
};

}  // namespace tamsil

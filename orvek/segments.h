// The segments of the aspisys ASM11 dialect (#ROM, #RAM, #DATA, #EEPROM,
// #XROM, #VECTORS, #SEG0 ... #SEG9): takes the segment a line enters, the
// location counter it leaves and an optional start, and gives the location
// to go on at. Each segment keeps its own location counter, which goes on
// where that segment stopped; one never placed starts at 0. Lines before
// the first segment directive are in #ROM; an ORG moves the counter of the
// segment it stands in.
#pragma once

#include <array>
#include <cstdint>

namespace orvek {

class Segments {
public:
    static constexpr int COUNT = 16;   // ROM RAM DATA EEPROM XROM VECTORS SEG0..SEG9

    void startPass() {
        locations_.fill(0);
        current_ = 0;
    }

    std::uint16_t enter(int segment, std::uint16_t leaving, bool placed, std::uint16_t start) {
        locations_[static_cast<std::size_t>(current_)] = leaving;
        current_ = segment;
        if (placed) locations_[static_cast<std::size_t>(segment)] = start;
        return locations_[static_cast<std::size_t>(segment)];
    }

private:
    std::array<std::uint16_t, COUNT> locations_{};
    int current_ = 0;
};

}  // namespace orvek

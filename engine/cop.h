// The computer operating properly (COP) watchdog. Takes the CONFIG value
// at reset (NOCOP clear: the watchdog runs), OPTION's CR1:0 and the writes
// to COPRST; gives the cycle at which it times out. A program serves it by
// writing $55 and then $AA to COPRST; one that stops doing so is reset
// through the COP vector when the time-out (2^15 E cycles times 1, 4, 16
// or 64) has passed since the last service or reset.
#pragma once

#include <cstdint>

#include "notices.h"

namespace engine {

class Cop {
public:
    void reset(std::uint64_t now, std::uint8_t config) {
        enabled_ = (config & 0x04) == 0;
        rate_ = 0;
        armed_ = false;
        served_ = now;
    }
    void setRate(std::uint8_t cr) { rate_ = cr & 3; }
    void write(std::uint8_t value, std::uint64_t now) {
        if (value == 0x55) {
            armed_ = true;
        } else if (value == 0xAA && armed_) {
            armed_ = false;
            served_ = now;
        }
    }
    bool enabled() const { return enabled_; }
    std::uint64_t timeout() const { return std::uint64_t{32768} << (2 * rate_); }
    std::uint64_t nextEvent() const { return enabled_ ? served_ + timeout() : never; }

private:
    bool enabled_ = false;
    unsigned rate_ = 0;
    bool armed_ = false;
    std::uint64_t served_ = 0;
};

}  // namespace engine

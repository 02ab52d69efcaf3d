// The serial peripheral interface (SPI) as a master with nothing on the
// far end of its lines: SPCR, SPSR and SPDR. A byte written to SPDR while
// SPE and MSTR are set goes out in eight bit times (the E clock divided by
// 2, 4, 16 or 32, SPR1:0); then SPIF sets and SPDR reads the byte that came
// in on MISO, whose level (PD2) the user gives for port D. A write during
// a transfer sets WCOL and is lost. Reading SPSR with SPIF or WCOL set,
// then SPDR, clears them. Slave mode (no clock from outside) and the mode
// fault (SS is never driven) are not modelled. Takes register accesses at
// a cycle; gives the values, its interrupt request and its next event.
#pragma once

#include <cstdint>

#include "notices.h"

namespace engine {

class Spi {
public:
    void reset() {
        spcr_ = spsr_ = seen_ = 0;
        received_ = 0;
        doneAt_ = never;
    }
    void setMisoLevel(bool high) { miso_ = high ? 0xFF : 0x00; }

    // Offsets $28-$2A.
    std::uint8_t read(unsigned offset) {
        switch (offset) {
        case 0x28: return spcr_;
        case 0x29: seen_ = spsr_; return spsr_;
        default:
            clearSeen();
            return received_;
        }
    }
    void write(unsigned offset, std::uint8_t value, std::uint64_t now) {
        switch (offset) {
        case 0x28: spcr_ = value; break;
        case 0x29: break;
        default:
            clearSeen();
            if (doneAt_ != never) {
                spsr_ |= WCOL;  // a transfer is under way: the byte is lost
            } else if ((spcr_ & (SPE | MSTR)) == (SPE | MSTR)) {
                static constexpr unsigned divide[4] = {2, 4, 16, 32};
                doneAt_ = now + 8u * divide[spcr_ & 3];
            }
            break;
        }
    }
    void runUntil(std::uint64_t now) {
        if (doneAt_ > now) return;
        doneAt_ = never;
        received_ = miso_;
        spsr_ |= SPIF;
    }
    std::uint64_t nextEvent() const { return doneAt_; }
    bool interruptRequested() const { return (spcr_ & SPIE) && (spsr_ & SPIF); }
    bool mayInterrupt() const { return (spcr_ & SPIE) && doneAt_ != never; }

private:
    static constexpr std::uint8_t SPIE = 0x80, SPE = 0x40, MSTR = 0x10;
    static constexpr std::uint8_t SPIF = 0x80, WCOL = 0x40;
    void clearSeen() {
        spsr_ &= static_cast<std::uint8_t>(~(seen_ & (SPIF | WCOL)));
        seen_ = 0;
    }
    std::uint8_t spcr_ = 0, spsr_ = 0, seen_ = 0;
    std::uint8_t received_ = 0, miso_ = 0;
    std::uint64_t doneAt_ = never;
};

}  // namespace engine

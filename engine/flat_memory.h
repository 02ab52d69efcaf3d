// Plain memory at every address: the bus of the CPU's tests and of its
// benchmark. It takes the bytes a caller loads (known) and gives them to the
// CPU; a byte nobody loaded or wrote reads as $00, unknown. It counts the
// E-clock cycles that pass and raises the interrupt or reset a caller sets,
// as long as the CCR's masks let it through. No peripherals.
#pragma once

#include <array>
#include <cstdint>

#include "engine/bus.h"

namespace engine {

class FlatMemory {
public:
    FlatMemory() { known_.fill(false); bytes_.fill(0); }

    void load(std::uint16_t address, std::uint8_t value) {
        bytes_[address] = value;
        known_[address] = true;
    }
    void forget(std::uint16_t address) { known_[address] = false; }
    Byte peek(std::uint16_t address) const { return {bytes_[address], known_[address]}; }

    // The bus.
    Byte read(std::uint16_t address) { return {bytes_[address], known_[address]}; }
    Byte fetch(std::uint16_t address) { return {bytes_[address], known_[address]}; }
    void write(std::uint16_t address, Byte value) {
        bytes_[address] = value.value;
        known_[address] = value.known;
    }
    void advance(unsigned cycles) { cycles_ += cycles; }
    std::uint16_t pendingInterrupt(bool xMasked, bool iMasked) const {
        if (interrupt_ == 0) return 0;
        if (interrupt_ == static_cast<std::uint16_t>(Vector::Xirq)) return xMasked ? 0 : interrupt_;
        return iMasked ? 0 : interrupt_;
    }
    bool canWake(bool, bool) const { return canWake_; }
    std::uint16_t pendingReset() const { return reset_; }

    // What the caller sets: an interrupt source that stays asserted until
    // cleared (0: none), whether a waiting CPU could be woken, a reset.
    void raise(Vector vector) { interrupt_ = static_cast<std::uint16_t>(vector); }
    void clearInterrupt() { interrupt_ = 0; }
    void setCanWake(bool canWake) { canWake_ = canWake; }
    void requestReset(std::uint16_t vector) { reset_ = vector; }

    unsigned long long cycles() const { return cycles_; }

private:
    std::array<std::uint8_t, 0x10000> bytes_;
    std::array<bool, 0x10000> known_;
    unsigned long long cycles_ = 0;
    std::uint16_t interrupt_ = 0;
    std::uint16_t reset_ = 0;
    bool canWake_ = false;
};

}  // namespace engine

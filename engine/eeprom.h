// The 512 bytes of EEPROM at $B600-$B7FF and the CONFIG byte, programmed
// through PPROG as the MC68HC11E9 does: set EELAT (with BYTE, ROW and ERASE
// for an erase), write the byte to its address (latched, not stored), set
// EPGM, wait 10 ms, clear PPROG. Programming can only clear bits (the new
// byte is the old AND the data); an erase sets the byte, the row of 16 or
// the whole array to $FF. BPROT protects blocks (and CONFIG) until the
// program clears its bits in the first 64 cycles after reset. While EELAT
// is set the array cannot be read. Takes register and array accesses at a
// cycle; gives the bytes, and CONFIG as it was latched at reset.
#pragma once

#include <array>
#include <cstdint>

#include "notices.h"

namespace engine {

class Eeprom {
public:
    static constexpr std::uint16_t first = 0xB600, size = 0x200;
    static constexpr std::uint16_t configAddressOffset = 0x3F;  // in the register block

    explicit Eeprom(const MachineContext &context) : context_(context) { bytes_.fill(0xFF); }

    // The contents an image gives (erased $FF elsewhere) and the CONFIG cell.
    void load(std::uint16_t offset, std::uint8_t value) { bytes_[offset] = value; }
    void setConfigCell(std::uint8_t value) { configCell_ = value; }

    // CONFIG takes its cell's value, PPROG clears, BPROT protects all.
    void reset();
    std::uint8_t config() const { return config_; }  // as latched at reset
    std::uint8_t configCell() const { return configCell_; }

    // The array, by offset from $B600. A read while EELAT is set gives
    // false (nothing readable).
    bool latched() const { return (pprog_ & EELAT) != 0; }
    std::uint8_t byteAt(std::uint16_t offset) const { return bytes_[offset]; }
    // A write to the array or to CONFIG (register address `address`).
    void writeArray(std::uint16_t address, std::uint8_t value, std::uint64_t now);

    std::uint8_t readPprog() const { return pprog_; }
    void writePprog(std::uint8_t value, std::uint64_t now);
    std::uint8_t readBprot() const { return bprot_; }
    void writeBprot(std::uint8_t value, std::uint64_t now, bool early);

    // For the machine's memory map: whether the array bytes changed since
    // it last asked, so that it refreshes its copy.
    bool takeChanged() {
        const bool c = changed_;
        changed_ = false;
        return c;
    }

private:
    static constexpr std::uint8_t BYTE = 0x10, ROW = 0x08, ERASE = 0x04, EELAT = 0x02, EPGM = 0x01;
    bool isProtected(std::uint16_t address) const;
    void program(std::uint64_t now);

    const MachineContext &context_;
    std::array<std::uint8_t, size> bytes_{};
    std::uint8_t configCell_ = 0x0F, config_ = 0x0F;
    std::uint8_t pprog_ = 0, bprot_ = 0x1F;
    bool haveLatch_ = false;
    std::uint16_t latchAddress_ = 0;
    std::uint8_t latchData_ = 0xFF;
    std::uint64_t programStart_ = 0;
    bool changed_ = false;
};

}  // namespace engine

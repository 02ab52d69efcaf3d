// The parallel ports B, C, D and E (port A is the timer's) and the A/D
// converter. A port reads the levels the user gave for its input pins
// (hc11sim --port=NAME=XX) and the output latch for the pins its data
// direction register makes outputs; the converter returns the value given
// for each channel (--adc=N=XX), each of the four results 32 E cycles
// after the last, CCF once all four are in. The handshake of port C
// (PIOC, STRA/STRB) and the converter's reference channels beyond VRH, VRL
// and VRH/2 are not modelled: PIOC and PORTCL hold what is written or read.
#pragma once

#include <array>
#include <cstdint>

namespace engine {

enum class Port : std::uint8_t { A, B, C, D, E };
constexpr int portCount = 5;

class Ports {
public:
    void setLevels(const std::array<std::uint8_t, portCount> &levels) { levels_ = levels; }
    std::uint8_t level(Port port) const { return levels_[static_cast<int>(port)]; }
    void reset() { portb_ = portc_ = ddrc_ = portd_ = ddrd_ = pioc_ = 0; }

    // Offsets $02-$0A of the register block.
    std::uint8_t read(unsigned offset) const {
        switch (offset) {
        case 0x02: return pioc_;
        case 0x03: case 0x05: return mix(portc_, ddrc_, level(Port::C));
        case 0x04: return portb_;
        case 0x07: return ddrc_;
        case 0x08: return static_cast<std::uint8_t>(mix(portd_, ddrd_, level(Port::D)) & 0x3F);
        case 0x09: return ddrd_;
        case 0x0A: return level(Port::E);
        default: return 0;
        }
    }
    void write(unsigned offset, std::uint8_t value) {
        switch (offset) {
        case 0x02: pioc_ = value; break;
        case 0x03: case 0x05: portc_ = value; break;
        case 0x04: portb_ = value; break;
        case 0x07: ddrc_ = value; break;
        case 0x08: portd_ = value & 0x3F; break;
        case 0x09: ddrd_ = value & 0x3F; break;
        default: break;
        }
    }

private:
    static std::uint8_t mix(std::uint8_t latch, std::uint8_t ddr, std::uint8_t levels) {
        return static_cast<std::uint8_t>((latch & ddr) | (levels & ~ddr));
    }
    std::array<std::uint8_t, portCount> levels_{};
    std::uint8_t portb_ = 0, portc_ = 0, ddrc_ = 0, portd_ = 0, ddrd_ = 0, pioc_ = 0;
};

class Adc {
public:
    void setValues(const std::array<std::uint8_t, 8> &values) { values_ = values; }
    void reset() {
        adctl_ = 0;
        started_ = 0;
        running_ = false;
        results_.fill(0);
    }
    // ADCTL ($30): a write starts a sequence of four conversions.
    void start(std::uint8_t value, std::uint64_t now) {
        adctl_ = value & 0x3F;
        started_ = now;
        running_ = true;
    }
    std::uint8_t read(unsigned offset, std::uint64_t now) {
        settle(now);
        if (offset == 0x30) return adctl_;
        return results_[offset - 0x31];
    }

private:
    std::uint8_t channelValue(unsigned channel) const {
        if (channel < 8) return values_[channel];
        switch (channel) {
        case 0x0C: return 0xFF;  // VRH
        case 0x0E: return 0x80;  // VRH / 2
        default: return 0x00;    // VRL, and the reserved codes
        }
    }
    void settle(std::uint64_t now) {
        if (!running_) return;
        const std::uint64_t done = (now - started_) / 32;
        const bool scan = (adctl_ & 0x20) != 0, mult = (adctl_ & 0x10) != 0;
        for (unsigned i = 0; i < 4 && i < done; i++)
            results_[i] = channelValue(mult ? (adctl_ & 0x0C) + i : adctl_ & 0x0F);
        if (done >= 4) {
            adctl_ |= 0x80;  // CCF
            if (!scan) running_ = false;
        }
    }
    std::array<std::uint8_t, 8> values_{};
    std::array<std::uint8_t, 4> results_{};
    std::uint8_t adctl_ = 0;
    std::uint64_t started_ = 0;
    bool running_ = false;
};

}  // namespace engine

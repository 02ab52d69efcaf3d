// What the CPU core and the machine around it exchange. The CPU's steps
// (engine/cpu.h) are templates over a bus class that gives them memory and
// interrupts; the simulated chip (engine/machine.h) is one such bus, the
// analysis of tamsil -a another, the tests of the CPU a third (plain memory
// at every address). Every byte carries whether its value is known: a value
// computed from an unknown one is unknown. This header holds the values
// that cross the boundary and the shape a bus must have; it holds no state.
#pragma once

#include <cstdint>

namespace engine {

// A byte and whether its value is known. An unknown byte still has a value
// (the simulator reads memory nobody wrote as $00 and runs on), so that a
// caller who must decide can take it as the chip would.
struct Byte {
    std::uint8_t value = 0;
    bool known = true;
};

struct Word {
    std::uint16_t value = 0;
    bool known = true;
};

// The interrupt vectors of the MC68HC11, highest priority first. The value
// is the address of the vector's high byte.
enum class Vector : std::uint16_t {
    Reset = 0xFFFE,
    ClockMonitor = 0xFFFC,
    Cop = 0xFFFA,
    IllegalOpcode = 0xFFF8,
    Swi = 0xFFF6,
    Xirq = 0xFFF4,
    Irq = 0xFFF2,
    RealTime = 0xFFF0,
    InputCapture1 = 0xFFEE,
    InputCapture2 = 0xFFEC,
    InputCapture3 = 0xFFEA,
    OutputCompare1 = 0xFFE8,
    OutputCompare2 = 0xFFE6,
    OutputCompare3 = 0xFFE4,
    OutputCompare4 = 0xFFE2,
    OutputCompare5 = 0xFFE0,   // or input capture 4, as I4/O5 selects
    TimerOverflow = 0xFFDE,
    PulseAccumulatorOverflow = 0xFFDC,
    PulseAccumulatorInput = 0xFFDA,
    Spi = 0xFFD8,
    Sci = 0xFFD6,
};

// The shape of a bus, as the CPU's steps use it:
//
//   Byte read(std::uint16_t address);              // a data read by the program
//   Byte fetch(std::uint16_t address);             // an opcode or operand byte
//   void write(std::uint16_t address, Byte value); // a data write (stores, pushes)
//   void advance(unsigned cycles);                 // E-clock cycles have passed
//   // The vector of the interrupt that would be taken now, given the masks of
//   // the CCR (XIRQ only when X is clear, the others only when I is clear),
//   // or 0 when none is pending. The machine resolves the priorities (HPRIO).
//   std::uint16_t pendingInterrupt(bool xMasked, bool iMasked);
//   // Whether any interrupt could ever become pending while the CPU waits
//   // (WAI): a source that is enabled and counts, or the SCI receiver with
//   // input still to come.
//   bool canWake(bool xMasked, bool iMasked);
//   // A reset the machine asks for (COP time-out, clock monitor): its vector,
//   // or 0. Asked between instructions, before pendingInterrupt.
//   std::uint16_t pendingReset();
//
// The CPU calls advance once for each instruction or interrupt entry it
// completes, with that step's cycles, after its memory accesses.

}  // namespace engine

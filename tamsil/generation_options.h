// The choices of one run that change what the tracer follows and what the
// emitter writes.  Set by the driver from the command line; read by the
// tracer and the emitter.  All off gives the classic result.
#pragma once

#include <cstdint>

namespace tamsil {

struct GenerationOptions {
    // -g: unloaded stretches inside the range are left out of the body, so
    // the reassembled file loads exactly the input's addresses.
    bool keepGaps = false;
    // -v: every HC11 interrupt vector is an entry point and the vector table
    // is written as FDB lines.
    bool allVectors = false;
    // -a: the analysis looks for code that the paths do not reach (tables,
    // pointers, pseudo-vectors, computed jumps, text after calls); it also
    // takes every vector as -v does.
    bool analyse = false;
    // -x: the source in orvek's extended language, written to be kept.
    bool extendedSource = false;
    // --cycles: with -x, each instruction's E-clock cycles lead its comment.
    bool cycles = false;
};

// The HC11 vector table: 21 vectors from $FFD6 (SCI) to $FFFE (reset).
constexpr std::uint16_t firstVector = 0xFFD6;
constexpr int vectorCount = 21;
// The four vectors every run follows: illegal opcode, COP, clock monitor, reset.
constexpr std::uint16_t firstClassicVector = 0xFFF8;

// The names of the vectors, from $FFD6 up, for the comments of the table.
constexpr const char *vectorNames[vectorCount] = {
    "SCI",          "SPI",          "pulse accumulator edge", "pulse accumulator overflow",
    "timer overflow", "output compare 5", "output compare 4", "output compare 3",
    "output compare 2", "output compare 1", "input capture 3", "input capture 2",
    "input capture 1", "real-time interrupt", "IRQ", "XIRQ",
    "SWI",          "illegal opcode", "COP failure", "clock monitor",
    "reset",
};

constexpr bool isVectorAddress(std::uint32_t address) {
    return address >= firstVector && address <= 0xFFFE && (address - firstVector) % 2 == 0;
}

}  // namespace tamsil

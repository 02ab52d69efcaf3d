// The speed of the CPU core: E-clock cycles simulated per second of CPU
// time, on plain memory (no peripherals, no trace), for two programs that
// run until a cycle count is reached:
//   loop:  a mix of the work firmware does (indexed loads and stores, 8- and
//          16-bit arithmetic, compares, branches, a call, shifts, a bit
//          branch through Y, a return);
//   poll:  a loop that waits for a status bit, as a monitor waits for the
//          serial receiver.
// Usage: engine_speed [CYCLES]   (default 1,000,000,000 per program)
// Prints, for each program, the cycles and instructions run, the CPU time
// (user + system) and the wall time, and the cycles per second of CPU time.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sys/resource.h>

#include "engine/cpu.h"
#include "engine/flat_memory.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Program {
    const char *name;
    std::initializer_list<std::uint8_t> bytes;  // loaded at $E000
};

// clang-format off
const Program programs[] = {
    {"loop", {
        0x8E, 0x01, 0xFF,        // E000       LDS   #$01FF
        0xCE, 0x01, 0x00,        // E003       LDX   #$0100
        0xA6, 0x00,              // E006 loop  LDAA  0,X
        0x8B, 0x01,              // E008       ADDA  #1
        0xA7, 0x00,              // E00A       STAA  0,X
        0x08,                    // E00C       INX
        0x8C, 0x02, 0x00,        // E00D       CPX   #$0200
        0x26, 0x03,              // E010       BNE   cont
        0xCE, 0x01, 0x00,        // E012       LDX   #$0100
        0xDC, 0x10,              // E015 cont  LDD   $10
        0xC3, 0x00, 0x03,        // E017       ADDD  #3
        0xDD, 0x10,              // E01A       STD   $10
        0xBD, 0xE0, 0x21,        // E01C       JSR   sub
        0x20, 0xE5,              // E01F       BRA   loop
        0x44,                    // E021 sub   LSRA
        0x56,                    // E022       RORB
        0x18, 0xCE, 0x00, 0x40,  // E023       LDY   #$0040
        0x18, 0x1F, 0x00, 0x80, 0x01,  // E027 BRCLR 0,Y,#$80,skip
        0x01,                    // E02C       NOP
        0x39,                    // E02D skip  RTS
    }},
    {"poll", {
        0xB6, 0x10, 0x2E,        // E000 wait  LDAA  $102E
        0x85, 0x20,              // E003       BITA  #$20
        0x27, 0xF9,              // E005       BEQ   wait
    }},
};
// clang-format on

}  // namespace

int main(int argc, char **argv) {
    const unsigned long long limit = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000000ULL;
    for (const Program &program : programs) {
        static engine::FlatMemory memory;
        memory = engine::FlatMemory();
        for (unsigned a = 0; a < 0x200; a++) memory.load(static_cast<std::uint16_t>(a), 0);
        std::uint16_t address = 0xE000;
        for (std::uint8_t b : program.bytes) memory.load(address++, b);
        memory.load(0xFFFE, 0xE0);
        memory.load(0xFFFF, 0x00);
        engine::Cpu cpu;
        cpu.reset(memory);

        const double cpu0 = cpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        unsigned long long instructions = 0;
        while (memory.cycles() < limit) {
            const engine::Step step = cpu.step(memory);
            if (step.status != engine::Status::Executed) {
                std::fprintf(stderr, "engine_speed: %s stopped at $%04X\n", program.name, step.pc);
                return 1;
            }
            instructions++;
        }
        const double cpuTime = cpuSeconds() - cpu0;
        const double wallTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        std::printf("%-5s %llu cycles, %llu instructions: cpu %.3f s, wall %.3f s, %.1f M cycles/s (cpu), "
                    "%.1f M cycles/s (wall)\n",
                    program.name, memory.cycles(), instructions, cpuTime, wallTime,
                    static_cast<double>(memory.cycles()) / cpuTime / 1e6,
                    static_cast<double>(memory.cycles()) / wallTime / 1e6);
    }
    return 0;
}

// What a run found out about its image, for tamsil: the bytes each step
// executed, and every address the run reached in a way a trace of the
// image cannot follow by itself (the start, a jump or call through an
// index register, an interrupt or trap handler, a return to somewhere
// other than after a call or an interrupted instruction). At the stop it
// writes an info file (doc/info-file.md): an `entry` for each such address
// in the image, a `data` range for each run of image bytes the program
// read and never executed. Takes the steps of the CPU and the machine's
// marks; gives the file's text.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/cpu.h"
#include "engine/machine.h"

namespace hc11sim {

class Coverage {
public:
    Coverage() : marks_(0x10000, 0) {}

    void start(std::uint16_t pc) { marks_[pc] |= Entry; }
    // A step of the CPU, and the PC it left.
    void step(const engine::Step &step, std::uint16_t newPc);

    bool executed(std::uint16_t address) const { return (marks_[address] & Executed) != 0; }
    bool isEntry(std::uint16_t address) const { return (marks_[address] & Entry) != 0; }

    // The info file; lines end as `lineEnd` says.
    void write(std::ostream &out, const engine::Machine &machine, const std::string &heading,
               const char *lineEnd) const;

private:
    static constexpr std::uint8_t Executed = 1 << 0;
    static constexpr std::uint8_t Entry = 1 << 1;
    static constexpr std::uint8_t ReturnPoint = 1 << 2;   // after a call that ran
    static constexpr std::uint8_t Interrupted = 1 << 3;   // an interrupt stacked this address

    std::vector<std::uint8_t> marks_;
};

}  // namespace hc11sim

// A pass of the analysis (analysis_pass.h): entries run forward.  Takes the
// image, the decoder, the trial decoding and the start address of the end
// record, and each round the trace and the findings so far; runs each entry
// point on the engine (code_runner.h) with registers, RAM and inputs
// unknown, bounded as CodeRunner::runEntry is: the reset vector first, then
// the other vectors, the start address, the lowest address of an image
// without vectors, then every entry of the findings in the order found,
// whatever found it, and the routines whose traced code jumps or calls
// through X or Y (a dispatch on an index they check against a bound shows
// each of its targets when run alone).  Each runs once, in the first round whose trace has
// followed it.  An entry of the findings is mostly a routine whose run
// ends at its RTS: its run has a bound of its own (a copy loop of some
// 600 bytes fits), and the runs of all of them share one, so that a delay
// loop that a thousand handlers call keeps the whole within its time.  Gives back as entries, each naming the run, the known code
// addresses a run stores (RAM jump slots, pseudo-vectors, tables built at
// run time), jumps to through a register or a pushed address, and the code
// it copies into RAM and enters there, or that traced code calls or jumps
// to by its RAM address; each holds in a trial first.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <unordered_map>
#include <utility>

#include "analysis_pass.h"
#include "code_runner.h"
#include "decoder.h"
#include "image.h"
#include "trial_decoding.h"

namespace tamsil {

class EntryRuns : public AnalysisPass {
public:
    EntryRuns(const Image &image, const Decoder &decoder, TrialDecoding &trials,
              std::optional<std::uint32_t> startAddress)
        : image_(image), decoder_(decoder), trials_(trials), startAddress_(startAddress), runner_(image, 0x7F),
          run_(0x10000, 0), asked_(0x10000, 0), calledThere_(0x10000, 0) {}

    Findings run(const AnalysisRound &round) override;

private:
    // Runs the entry forward and adds what it found.
    void runForward(std::uint16_t entry, std::int32_t by, Findings &found, std::size_t bound = CodeRunner::entrySteps);
    // Whether the traced code of a routine jumps or calls through X or Y.
    bool jumpsThroughRegister(std::uint16_t routine) const;
    // The entries of code copied into RAM that traced code calls there.
    void calledCopies(Findings &found);

    const Image &image_;
    const Decoder &decoder_;
    TrialDecoding &trials_;
    std::optional<std::uint32_t> startAddress_;
    CodeRunner runner_;
    std::vector<std::uint8_t> run_;    // by address, 1: the entry was run
    std::vector<std::uint8_t> asked_;  // by routine, 1: whether it jumps through X or Y was asked
    std::vector<std::uint8_t> calledThere_;  // by call, 1: it calls a copy in RAM
    // The bytes the runs copied from the image into RAM: by RAM address,
    // where from and the run that copied it.
    std::unordered_map<std::uint16_t, std::pair<std::uint16_t, std::int32_t>> copies_;
    // The bounds in instructions of the runs of found entries: each, and
    // all of them together (some 20 ms on the machine of the benchmark).
    static constexpr std::size_t foundEntrySteps = 4096, foundEntriesSteps = 1u << 19;
    std::size_t foundSteps_ = 0;  // what their runs took so far
};

}  // namespace tamsil

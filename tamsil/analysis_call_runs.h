// A pass of the analysis (analysis_pass.h): calls run from their sites.
// Takes the image, the decoder and the trial decoding, and each round the
// trace's calls of routines that touch the stack below their return
// address (a pull, INS, TSX or TSY on their traced paths); runs each such
// routine on the engine (code_runner.h) from the call site and gives back
// what the run showed: the text or parameters between the call and the
// address every way comes back to (with that address as an entry, "return
// address of L8DE9 after its text"), a routine that never returns, and as
// facts for the rules the calls it decided and the routines it saw return.
// Keeps from round to round what a routine was found to do and which
// sites were run, so that no site is run twice.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis_pass.h"
#include "code_runner.h"
#include "decoder.h"
#include "image.h"
#include "trial_decoding.h"

namespace tamsil {

class CallRuns : public AnalysisPass {
public:
    CallRuns(const Image &image, const Decoder &decoder, TrialDecoding &trials)
        : image_(image), decoder_(decoder), trials_(trials), called_(0x10000, Called::NotAsked),
          siteRun_(0x10000, 0), unknownRuns_(0x10000, 0), passesCall_(0x10000, 0) {}

    Findings run(const AnalysisRound &round) override;

private:
    // The runner, its stack in a page that the image does not load and the
    // first trace does not name.
    CodeRunner &runner(const TraceResult &trace);
    // Whether the traced code of a routine pulls, moves the stack pointer
    // up or reads through it (TSX, TSY) before it returns.
    bool touchesItsFrame(std::uint16_t routine) const;
    // Whether the bytes from an address begin as code does.
    bool holdsCode(std::uint16_t address) const;
    void decided(Findings &found, std::uint16_t site);
    // Runs the call at the site; gives where it comes back to when that
    // is past its text or parameters.
    std::optional<std::uint16_t> runSite(std::uint16_t site, const AnalysisRound &round, Findings &found);
    // The next call on the straight path from an address, within a few
    // instructions of it.
    std::optional<std::uint16_t> nextCall(std::uint32_t from) const;
    static constexpr std::size_t chainSearch = 32, longestChain = 4096;

    const Image &image_;
    const Decoder &decoder_;
    TrialDecoding &trials_;
    std::optional<CodeRunner> runner_;
    // What running a routine from a call showed, by routine: not asked,
    // the same from every site (returns, or never does), or to be run from
    // each site, or not run at all (it leaves its frame alone).
    enum class Called : std::uint8_t { NotAsked, Returns, NeverReturns, EachSite, NotRun };
    std::vector<Called> called_;
    // By call site: run, and the run decided (its outcome stands over the rules).
    std::vector<std::uint8_t> siteRun_;
    static constexpr std::uint8_t siteDecided = 2;
    std::vector<std::uint8_t> unknownRuns_;  // by routine: runs in a row that told nothing
    std::vector<std::uint8_t> passesCall_;   // routines a run saw return past their call
};

}  // namespace tamsil

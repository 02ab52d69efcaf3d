// What a pass of the analysis (analysis.h) takes and gives.  A pass has one
// job; it is made once for the whole analysis with the image, the decoder
// and the trial decoding (trial_decoding.h), keeps what it learns from
// round to round as its own, and each round takes an AnalysisRound (the
// trace of the round and the findings so far, those of the passes before it
// in the round among them) and gives back what it found as Findings, each
// entry with its reason.  The round takes them in, the first entry of an
// address counting, unless a later one was found by running the code.
#pragma once

#include <cstdint>
#include <vector>

#include "findings.h"
#include "tracer.h"

namespace tamsil {

class AnalysisRound {
public:
    // The findings of the rounds before, over the trace of this one.
    AnalysisRound(const TraceResult &trace, Findings before) { begin(trace, std::move(before)); }
    AnalysisRound() = default;
    // Begins the next round, keeping the memory of the last.
    void begin(const TraceResult &trace, Findings before);

    const TraceResult &trace() const { return *trace_; }
    const Findings &findings() const { return found_; }
    // By address, 1 for an entry of the findings.
    const std::vector<std::uint8_t> &entryKnown() const { return entryKnown_; }
    bool neverReturns(std::uint16_t routine) const { return (calls_[routine] & neverReturnsBit) != 0; }
    // Whether a call of the routine does not come back to the byte after
    // it: it reads the text after its calls, never returns, or a run saw
    // it return past its call.
    bool callEnds(std::uint16_t routine) const {
        return (calls_[routine] & (neverReturnsBit | readsTextBit | returnsPastBit)) != 0;
    }
    // Whether the run of the call at the address decided where it comes back to.
    bool decidedByItsRun(std::uint16_t site) const { return (calls_[site] & decidedBit) != 0; }
    // Whether a run saw the routine come back, to its call or past it.
    bool seenReturning(std::uint16_t routine) const {
        return (calls_[routine] & (returnsBackBit | returnsPastBit)) != 0;
    }

    // Whether a pass of this round found text or a call that never returns:
    // the trace reads some bytes wrongly until it is made again.
    // So too when a pass stopped at code that leaves text for the next
    // round to find (the table search, at a table whose routine reads it).
    bool readingChanged() const {
        return leftText_ || found_.texts.size() != textsAtStart_ || found_.noReturn.size() != noReturnAtStart_;
    }

    // Takes what a pass found into the findings.
    void take(const Findings &found);
    // Gives the findings, leaving the round empty.
    Findings release() { return std::move(found_); }

private:
    void takeEntry(const FoundEntry &entry);
    static constexpr std::uint8_t neverReturnsBit = 0x01, readsTextBit = 0x02, returnsPastBit = 0x04,
                                  returnsBackBit = 0x08, decidedBit = 0x10;
    static std::uint8_t bitOf(CallFact fact);

    const TraceResult *trace_ = nullptr;
    Findings found_;
    std::vector<std::uint8_t> entryKnown_;
    std::vector<std::int32_t> entryAt_;  // by address, the index of its entry, or -1
    std::vector<std::uint8_t> calls_;    // by address, the bits of what is known of calls
    std::size_t textsAtStart_ = 0, noReturnAtStart_ = 0;
    bool leftText_ = false;
};

class AnalysisPass {
public:
    virtual ~AnalysisPass() = default;
    virtual Findings run(const AnalysisRound &round) = 0;
};

}  // namespace tamsil

// A pass of the analysis (analysis_pass.h): the rule for calls that never
// return.  Takes the image, the decoder and the trial decoding, and each
// round the trace's calls that no run decided, of routines no run saw come
// back; gives back the routines whose traced code reaches no RTS, RTI,
// indexed jump or unknown code (every path ends in a loop on itself or a
// jump to one), so that the bytes after their calls are not followed.
// Keeps what it found of each routine from round to round, until text
// found since takes some of the traced code away.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis_pass.h"
#include "decoder.h"
#include "image.h"
#include "trial_decoding.h"

namespace tamsil {

class CallsThatNeverReturn : public AnalysisPass {
public:
    CallsThatNeverReturn(const Image &image, const Decoder &decoder, TrialDecoding &trials)
        : image_(image), decoder_(decoder), trials_(trials), seen_(0x10000, 0), listed_(0x10000, 0) {}

    Findings run(const AnalysisRound &round) override;

private:
    // Whether the traced code from a routine on reaches RTS, RTI, an
    // indexed jump or code the trace does not know.
    bool mayReturn(std::uint16_t routine);

    const Image &image_;
    const Decoder &decoder_;
    TrialDecoding &trials_;
    std::vector<std::int8_t> returns_;  // mayReturn of a routine; -1: not asked yet
    std::size_t textsSeen_ = 0;         // texts of the findings when returns_ was made
    std::vector<std::uint8_t> seen_;    // the instructions mayReturn has been through
    std::vector<std::uint32_t> work_, visited_;  // its work list and what it marked
    std::vector<std::uint8_t> listed_;           // 1: found in this run
};

}  // namespace tamsil

// A pass of the analysis (analysis_pass.h): the rule for text after calls.
// Takes the image, the decoder, the trial decoding and the info file's
// annotations, and each round the trace's calls that no run decided; a
// routine that takes its return address first (PULX or PULY) and reads
// through it, itself or in a routine it calls, reads the text after its
// calls: that text ends at the byte it compares with ($00 for a bare BEQ
// or BNE, bit 7 for BMI or BPL).  Gives back the texts after its calls
// that the code goes on after, and, as facts for the trial decoding, the
// routines found to read their text.  Keeps what it found of each routine
// from round to round.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis_pass.h"
#include "decoder.h"
#include "image.h"
#include "info_file.h"
#include "trial_decoding.h"

namespace tamsil {

class TextAfterCalls : public AnalysisPass {
public:
    TextAfterCalls(const Image &image, const Decoder &decoder, TrialDecoding &trials, const Annotations *annotations)
        : image_(image), decoder_(decoder), trials_(trials), annotations_(annotations),
          terminators_(0x10000, unknownRoutine) {}

    Findings run(const AnalysisRound &round) override;

private:
    // The byte that ends the text after the routine's calls, or noPrintRoutine.
    std::int16_t terminatorOf(std::uint16_t routine, Findings &found);
    // The end byte of a text read through the register from `from` on, in
    // the routine or, `calls` deep, in one it calls or jumps to.
    std::int16_t terminatorRead(std::uint32_t from, int pointerRegister, int calls) const;
    std::optional<std::uint16_t> textEnd(std::uint32_t from, std::int16_t terminator) const;

    const Image &image_;
    const Decoder &decoder_;
    TrialDecoding &trials_;
    const Annotations *annotations_;
    // Per routine address: unknown, none, or the byte that ends the text
    // after its calls (highBit: the last character has bit 7 set).
    std::vector<std::int16_t> terminators_;
    static constexpr std::int16_t unknownRoutine = -2, noPrintRoutine = -1, highBit = 256;
};

}  // namespace tamsil

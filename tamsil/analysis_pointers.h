// Passes of the analysis (analysis.h) that follow the code: where the
// program starts (the start address of the end record, or the lowest
// address of an image without vectors), pseudo-vectors, code pointers and
// JMP tables.  Each takes the image, the decoder and the trial decoding
// with its map of the round (and the trace's instruction starts); gives
// the entries it found, each with its reason, in the order found.  Every
// guess holds in a trial first (and is then code in the map); the caller
// takes the entries into the findings, the first of an address counting.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "decoder.h"
#include "findings.h"
#include "image.h"
#include "trial_decoding.h"

namespace tamsil {

// What the passes below share: the image and the trial decoding.
class CodeRule {
public:
    CodeRule(const Image &image, const Decoder &decoder, TrialDecoding &trials)
        : image_(image), decoder_(decoder), trials_(trials) {}

protected:
    const Image &image_;
    const Decoder &decoder_;
    TrialDecoding &trials_;
};

// The start address of the end record (taken on trust), else for an image
// without vectors its lowest loaded address.
class StartEntries : public CodeRule {
public:
    using CodeRule::CodeRule;
    std::vector<FoundEntry> run(std::optional<std::uint32_t> startAddress);
};

// A JMP in a slot of a program loaded there: the slot and its target.
class PseudoVectorRule : public CodeRule {
public:
    using CodeRule::CodeRule;
    std::vector<FoundEntry> run();
};

// A 16-bit immediate that the code stores, pushes or jumps through.
// entryKnown: by address, 1 for the entries of the findings so far (not
// guessed again).
class CodePointerRule : public CodeRule {
public:
    using CodeRule::CodeRule;
    std::vector<FoundEntry> run(const std::vector<std::uint8_t> &entryKnown);
};

// Three or more JMPs in a row, of which the paths follow at most some.
class JumpTableRule : public CodeRule {
public:
    using CodeRule::CodeRule;
    std::vector<FoundEntry> run();
};

}  // namespace tamsil

// The tracer.  Takes the image, a decoder, the generation options and the
// address flags with the start addresses of the command line marked as
// labels; follows every straight-line path from the entry points and gives
// back a TraceResult: the flags with instruction starts and referenced
// addresses marked, and the zero-page labels used before their place.  It
// never writes source text.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "address_flags.h"
#include "decoder.h"
#include "generation_options.h"
#include "image.h"

namespace tamsil {

struct TraceResult {
    AddressFlags flags;
    // Zero-page addresses named by a direct operand at or above them: a
    // label defined further down would be a forward reference to the
    // assembler, which then chooses the extended form, so these are defined
    // by EQU ahead of the body.  The operand's own line counts too: the
    // assembler's first pass does not know that line's label yet.
    std::bitset<256> earlyZeroPage;
};

class Tracer {
public:
    Tracer(const Image &image, const Decoder &decoder, GenerationOptions options = {})
        : image_(image), decoder_(decoder), options_(options) {}

    TraceResult trace(AddressFlags startAddresses);

private:
    void markEntryPoints();
    void followPath(std::uint32_t entry);
    void record(const Instruction &instruction);
    void markLabel(std::uint16_t address);

    const Image &image_;
    const Decoder &decoder_;
    GenerationOptions options_;
    TraceResult result_;
    std::vector<std::uint32_t> pending_;  // a min-heap of entry addresses
    bool ranPastEnd_ = false;
};

}  // namespace tamsil

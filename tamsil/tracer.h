// The tracer.  Takes the image, a decoder, the generation options and the
// address flags with the start addresses of the command line marked as
// labels; follows every straight-line path from the entry points and gives
// back a TraceResult: the flags with instruction starts and referenced
// addresses marked, and the zero-page labels used before their place.
// With annotations from an info file it also marks their names, takes the
// targets of vector items as entry points and those of pointer items as
// data, never decodes an instruction that touches a table or data range,
// and marks no 16-bit immediate of a const range.  With the findings of
// the analysis it also takes their entries, steps over the text after a
// call, ends a path before a table and after a call of a routine that
// never returns.  It never writes source text.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "address_flags.h"
#include "decoder.h"
#include "entry_points.h"
#include "generation_options.h"
#include "image.h"
#include "info_file.h"

namespace tamsil {

class FindingsIndex;

struct TraceResult {
    AddressFlags flags;
    // Zero-page addresses named by a direct operand at or above them: a
    // label defined further down would be a forward reference to the
    // assembler, which then chooses the extended form, so these are defined
    // by EQU ahead of the body.  The operand's own line counts too: the
    // assembler's first pass does not know that line's label yet.
    std::bitset<256> earlyZeroPage;
    // A path ran past the loaded range, which ended the trace.
    bool ranPastEnd = false;
    // The vectors the trace started from, or the lowest loaded address.
    std::vector<EntryPoint> entries;
};

class Tracer {
public:
    Tracer(const Image &image, const Decoder &decoder, GenerationOptions options = {},
           const Annotations *annotations = nullptr, const FindingsIndex *findings = nullptr)
        : image_(image), decoder_(decoder), options_(options), annotations_(annotations), findings_(findings) {}

    TraceResult trace(AddressFlags startAddresses);
    // Follows the entries of the findings that the previous trace did not
    // have, as a trace from the start would; not after one that ran past
    // the end, nor when the findings add text after a call.
    TraceResult resume(TraceResult previous);

private:
    TraceResult followPending();
    void markEntryPoints();
    // The names and the targets of pointer and vector items.
    void markAnnotations();
    // Whether an instruction touches a table or data range.
    bool touchesTable(const Instruction &instruction) const;
    void followPath(std::uint32_t entry);
    bool callsAt(std::uint32_t address) const;
    void record(const Instruction &instruction);
    void markLabel(std::uint16_t address);

    const Image &image_;
    const Decoder &decoder_;
    GenerationOptions options_;
    const Annotations *annotations_;  // none without an info file
    const FindingsIndex *findings_;   // none without -a
    TraceResult result_;
    std::vector<std::uint32_t> pending_;  // a min-heap of entry addresses
    bool ranPastEnd_ = false;
};

}  // namespace tamsil

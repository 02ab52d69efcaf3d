// Who uses each address: the cross-references of a traced image.  Built
// once from the image, the decoder, the trace result and the annotations,
// after the trace; gives, for an address, its uses in address order of the
// user: calls, jumps and branches, reads, writes, 16-bit immediates of the
// index and stack registers (an address loaded into X, Y or S) and items
// of address tables.  The extended writer
// reads it for its label comments and its names.  It never marks flags and
// never writes source text.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "decoder.h"
#include "generation_options.h"
#include "image.h"
#include "info_file.h"
#include "tracer.h"

namespace tamsil {

enum class UseKind : std::uint8_t {
    Call,     // JSR, BSR
    Jump,     // JMP, a branch, the target of BRSET and BRCLR
    Read,     // byte or word data the instruction only reads
    Write,    // a store, or a read-modify-write (CLR, INC, BSET ...)
    Address,  // LDX, LDY, LDS, CPX or CPY immediate: the value is an address
    Listed,   // an item of an address table names it
};
constexpr int useKindCount = 6;

struct Use {
    std::uint16_t target;
    std::uint16_t from;  // the first byte of the instruction or item
    UseKind kind;
};

class CrossReferences {
public:
    CrossReferences() = default;
    // Every traced instruction decoded once; the items of the annotation's
    // pointer and vector ranges and the words of the tables.
    static CrossReferences build(const Image &image, const Decoder &decoder, const TraceResult &trace,
                                 GenerationOptions options, const Annotations *annotations,
                                 const std::vector<std::uint16_t> &tableWords);

    // The uses of an address, by kind, then by user.
    std::pair<const Use *, const Use *> usesOf(std::uint16_t address) const;
    bool has(std::uint16_t address, UseKind kind) const;

private:
    std::vector<Use> uses_;  // sorted by target, kind and user
};

}  // namespace tamsil

// Cross-references: the uses of every address, from one walk over the
// traced instructions and the address tables.
#include "cross_references.h"

#include <algorithm>
#include <tuple>

#include "written_form.h"

namespace tamsil {

namespace {

// Compares all three fields, so two uses that neither precede the other are identical. Target
// comes first because the binary searches in usesOf() need the uses of one target to lie together.
bool before(const Use &a, const Use &b) {
    return std::tie(a.target, a.kind, a.from) < std::tie(b.target, b.kind, b.from);
}

}  // namespace

// A use of the wrong kind is never recorded: an 8-bit immediate names
// nothing, a 16-bit immediate of D is a number, and const ranges hold
// numbers only.
CrossReferences CrossReferences::build(const Image &image, const Decoder &decoder, const TraceResult &trace,
                                       GenerationOptions options, const Annotations *annotations,
                                       const std::vector<std::uint16_t> &tableWords) {
    CrossReferences x;
    // The counter is wider than 16 bits: with an image reaching $FFFF, a 16-bit one would wrap to
    // 0 and the loop would not end.
    for (std::uint32_t a = image.lowest(); a <= image.highest(); a++) {
        if (!trace.flags.has(static_cast<std::uint16_t>(a), AddressFlag::Code)) continue;
        Instruction insn = decoder.decode(a);
        // What the source writes as data uses nothing.
        if (writtenForm(insn, image, options).form == LineForm::Data) continue;
        const bool constant = annotations && annotations->kindAt(a) == RangeKind::Const;
        const OpcodeReading &reading = *insn.reading;
        // BRSET and BRCLR can carry two references, so one instruction may record both a data use
        // of its operand and a jump to its target.
        for (int i = 0; i < insn.referenceCount; i++) {
            const OperandReference &ref = insn.references[i];
            UseKind kind;
            switch (ref.kind) {
            case ReferenceKind::None: continue;
            case ReferenceKind::Label: kind = calls(reading) ? UseKind::Call : UseKind::Jump; break;
            case ReferenceKind::Byte:
            case ReferenceKind::Word: kind = changesMemory(reading) ? UseKind::Write : UseKind::Read; break;
            case ReferenceKind::Immediate:
                if (constant || !takesAddress(reading)) continue;
                kind = UseKind::Address;
                break;
            }
            x.uses_.push_back(Use{ref.address, static_cast<std::uint16_t>(a), kind});
        }
    }
    // Words are stored high byte first: $E0 at $C000 and $12 at $C001 record a Listed use of $E012
    // from $C000.
    auto item = [&](std::uint32_t at) {
        auto target = static_cast<std::uint16_t>(image.byteAt(at) << 8 | image.byteAt(at + 1));
        x.uses_.push_back(Use{target, static_cast<std::uint16_t>(at), UseKind::Listed});
    };
    if (annotations && annotations->hasRanges()) {
        // Stops one short of the highest address, as an item takes two bytes and item() also reads
        // a + 1.
        for (std::uint32_t a = image.lowest(); a < image.highest(); a++) {
            RangeKind kind = annotations->kindAt(a);
            if ((kind == RangeKind::Pointer || kind == RangeKind::Vector) && annotations->itemStartsAt(a) &&
                (!options.keepGaps || (image.isLoaded(a) && image.isLoaded(a + 1))))
                item(a);
        }
    }
    for (std::uint16_t a : tableWords)
        if (a < 0xFFFF) item(a);
    std::sort(x.uses_.begin(), x.uses_.end(), before);
    // Sorting has to come first, since std::unique drops only adjacent duplicates. They arise when
    // a word of tableWords also lies in a pointer or vector range and item() records it twice.
    x.uses_.erase(std::unique(x.uses_.begin(), x.uses_.end(),
                              [](const Use &a, const Use &b) { return !before(a, b) && !before(b, a); }),
                  x.uses_.end());
    return x;
}

// Gives a half-open range, with both pointers equal when nothing uses the address. It points into
// uses_, so it must not outlive this object.
std::pair<const Use *, const Use *> CrossReferences::usesOf(std::uint16_t address) const {
    auto low = std::lower_bound(uses_.begin(), uses_.end(), address,
                                [](const Use &u, std::uint16_t a) { return u.target < a; });
    auto high = std::upper_bound(low, uses_.end(), address,
                                 [](std::uint16_t a, const Use &u) { return a < u.target; });
    // Offsets from data() avoid dereferencing an iterator that may be uses_.end().
    const Use *base = uses_.data();
    return {base + (low - uses_.begin()), base + (high - uses_.begin())};
}

bool CrossReferences::has(std::uint16_t address, UseKind kind) const {
    auto range = usesOf(address);
    return std::any_of(range.first, range.second, [kind](const Use &u) { return u.kind == kind; });
}

}  // namespace tamsil

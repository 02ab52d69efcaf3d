// The trace: a work list of entry points, lowest address first, each
// followed along its straight-line path.
#include "tracer.h"

#include "analysis.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace tamsil {

namespace {

const std::greater<std::uint32_t> later;

AddressFlag flagFor(ReferenceKind kind) {
    switch (kind) {
    case ReferenceKind::Label: return AddressFlag::Label;
    case ReferenceKind::Byte: return AddressFlag::ByteReference;
    case ReferenceKind::Word: return AddressFlag::WordReference;
    case ReferenceKind::Immediate:
    case ReferenceKind::None: break;
    }
    return AddressFlag::ImmediateValue;
}

}  // namespace

void Tracer::markEntryPoints() {
    if (image_.reachesTop()) {
        // Classically the illegal-opcode, COP, clock-monitor and reset
        // vectors; with -v every vector whose two bytes the input loads,
        // except one that points into the table itself (an erased EPROM
        // reads $FFFF there).
        unsigned first = options_.allVectors ? firstVector : firstClassicVector;
        for (unsigned vector = first; vector <= 0xFFFE; vector += 2) {
            auto target = static_cast<std::uint16_t>(image_.byteAt(vector) << 8 | image_.byteAt(vector + 1));
            if (options_.allVectors &&
                (!image_.isLoaded(vector) || !image_.isLoaded(vector + 1) || target >= firstVector))
                continue;
            result_.flags.mark(target, AddressFlag::Label);
            result_.entries.push_back(EntryPoint{target, EntryOrigin::Vector, static_cast<std::uint16_t>(vector)});
        }
    } else if (!options_.analyse) {
        // With -a the lowest address is a guess of the analysis.
        // With gaps kept, the first byte the input loads (a record without
        // data can set the bottom of the range).
        std::uint32_t entry = image_.lowest();
        if (options_.keepGaps)
            while (entry < image_.highest() && !image_.isLoaded(entry)) entry++;
        result_.flags.mark(static_cast<std::uint16_t>(entry), AddressFlag::Label);
        result_.entries.push_back(EntryPoint{static_cast<std::uint16_t>(entry), EntryOrigin::LowestAddress, 0});
    }
}

// The lowest pending entry is always followed next, as a scan from the
// bottom of the range would find it; entries already decoded are dropped
// when they come up.  Running past the loaded range ends the whole trace.
// JSR extended or direct, or BSR: the path goes on after them.
bool Tracer::callsAt(std::uint32_t address) const {
    const hc11::OpcodeRow *row = hc11::find(hc11::Page::Plain, image_.byteAt(address));
    return row && hc11::isCall(*row) && !hc11::indexed(row->mode);
}

TraceResult Tracer::trace(AddressFlags startAddresses) {
    result_ = TraceResult{std::move(startAddresses), {}, false, {}};
    ranPastEnd_ = false;
    markEntryPoints();
    if (annotations_) markAnnotations();
    if (findings_)
        for (const FoundEntry &e : findings_->findings().entries) result_.flags.mark(e.address, AddressFlag::Label);
    pending_.clear();
    for (std::uint32_t a = image_.lowest(); a <= image_.highest(); a++)
        if (result_.flags.has(static_cast<std::uint16_t>(a), AddressFlag::Label)) pending_.push_back(a);
    std::make_heap(pending_.begin(), pending_.end(), later);
    return followPending();
}

// Flags are only added, so following the new entries from where the last
// trace stopped gives what a trace from the start would give, unless that
// one ran past the end.
TraceResult Tracer::resume(TraceResult previous) {
    result_ = std::move(previous);
    ranPastEnd_ = false;
    pending_.clear();
    if (findings_)
        for (const FoundEntry &e : findings_->findings().entries) markLabel(e.address);
    return followPending();
}

TraceResult Tracer::followPending() {
    while (!pending_.empty() && !ranPastEnd_) {
        std::pop_heap(pending_.begin(), pending_.end(), later);
        std::uint32_t entry = pending_.back();
        pending_.pop_back();
        if (result_.flags.isPendingEntry(static_cast<std::uint16_t>(entry))) followPath(entry);
    }
    result_.ranPastEnd = ranPastEnd_;
    return std::move(result_);
}

// An item is read only where its two bytes are in the body (with gaps
// kept: loaded), exactly where the emitter writes it as FDB.
void Tracer::markAnnotations() {
    for (const auto &named : annotations_->names()) result_.flags.mark(named.first, AddressFlag::Named);
    if (!annotations_->hasRanges()) return;
    for (std::uint32_t a = image_.lowest(); a < image_.highest(); a++) {
        if (!annotations_->itemStartsAt(a)) continue;
        if (options_.keepGaps && (!image_.isLoaded(a) || !image_.isLoaded(a + 1))) continue;
        auto target = static_cast<std::uint16_t>(image_.byteAt(a) << 8 | image_.byteAt(a + 1));
        switch (annotations_->kindAt(a)) {
        case RangeKind::Pointer: result_.flags.mark(target, AddressFlag::ByteReference); break;
        case RangeKind::Vector: result_.flags.mark(target, AddressFlag::Label); break;
        default: break;
        }
    }
}

bool Tracer::touchesTable(const Instruction &insn) const {
    for (std::uint32_t i = 0; i < insn.length; i++)
        if (annotations_->isTable(insn.address + i)) return true;
    return false;
}

void Tracer::followPath(std::uint32_t entry) {
    const bool ranges = annotations_ && annotations_->hasRanges();
    for (std::uint32_t address = entry;;) {
        // A path that reaches a table or data range ends before it; one
        // that reaches the text after a call goes on behind it.
        if (ranges && annotations_->isTable(address)) return;
        if (findings_) {
            if (std::optional<std::uint16_t> last = findings_->textFrom(address)) {
                address = *last + 1u;
                continue;
            }
            if (findings_->isData(address)) return;
        }
        Instruction insn = decoder_.decodeWithoutText(address);
        if (ranges && touchesTable(insn)) return;
        if (findings_)
            for (std::uint32_t i = 1; i < insn.length; i++)
                if (findings_->isData(address + i)) return;
        // With gaps kept, an instruction that reads an unloaded byte ends the
        // path: its operand bytes are unknown, so they name nothing.
        if (options_.keepGaps && insn.readsUnloaded && !insn.runsPastEnd) {
            result_.flags.mark(static_cast<std::uint16_t>(address), AddressFlag::Code);
            return;
        }
        record(insn);
        if (insn.runsPastEnd) {
            ranPastEnd_ = true;
            return;
        }
        if (insn.endsPath) return;
        // A call of a routine that never returns ends the path.
        if (findings_ && insn.referenceCount > 0 && insn.references[0].kind == ReferenceKind::Label &&
            findings_->neverReturns(insn.references[0].address) && callsAt(address))
            return;
        address += insn.length;
    }
}

void Tracer::record(const Instruction &insn) {
    auto start = static_cast<std::uint16_t>(insn.address);
    // A prefix run that reaches the end still started an instruction.
    if (insn.length != 0) result_.flags.mark(start, AddressFlag::Code);
    const bool constant = annotations_ && annotations_->kindAt(start) == RangeKind::Const;
    for (int i = 0; i < insn.referenceCount; i++) {
        const OperandReference &ref = insn.references[i];
        if (constant && ref.kind == ReferenceKind::Immediate) continue;
        if (ref.direct && ref.address >= image_.lowest() && ref.address >= start)
            result_.earlyZeroPage[ref.address] = true;
        if (ref.kind == ReferenceKind::None) continue;
        if (ref.kind == ReferenceKind::Label)
            markLabel(ref.address);
        else
            result_.flags.mark(ref.address, flagFor(ref.kind));
    }
}

// A label is pending once, from when it is first marked: marked again, it
// is still pending or has been followed, which would only happen again.
void Tracer::markLabel(std::uint16_t address) {
    if (result_.flags.has(address, AddressFlag::Label)) return;
    result_.flags.mark(address, AddressFlag::Label);
    if (image_.contains(address)) {
        pending_.push_back(address);
        std::push_heap(pending_.begin(), pending_.end(), later);
    }
}

}  // namespace tamsil

// Entries run forward (analysis_entry_runs.h).
#include "analysis_entry_runs.h"

#include <algorithm>

#include "analysis.h"
#include "routine_walk.h"

namespace tamsil {

void EntryRuns::runForward(std::uint16_t entry, std::int32_t by, Findings &found, std::size_t bound) {
    run_[entry] = 1;
    for (const RunFinding &f : runner_.runEntry(entry, bound)) {
        if (f.kind != RunFinding::Kind::Copy && (!image_.contains(f.address) || trials_.isData(f.address))) continue;
        EntryReason reason = EntryReason::StoredByRun;
        switch (f.kind) {
        case RunFinding::Kind::Stored: {
            // A word may be any number: a JMP slot, a pseudo-vector or a
            // value no counter starts from.
            const bool slot = f.jumpSlot || pseudoVectorName(f.where - 1u);
            if (!slot && (f.address < 0x100 || (f.address & 0xFF) == 0)) continue;
            break;
        }
        case RunFinding::Kind::Jumped: reason = EntryReason::JumpedByRun; break;
        case RunFinding::Kind::Copied: reason = EntryReason::CopiedByRun; break;
        case RunFinding::Kind::Copy: copies_.emplace(f.where, std::make_pair(f.address, by)); continue;
        }
        if (trials_.accept(f.address)) found.entries.push_back(FoundEntry{f.address, reason, f.where, -1, by});
    }
}

namespace {

// A JSR, BSR, JMP or branch that names its target: the target, else -1.
std::int32_t namedTarget(const Instruction &insn, bool calls) {
    const hc11::MnemonicFacts *f = factsOf(insn);
    if (!f || hc11::indexed(insn.reading->row->mode) || insn.referenceCount == 0 ||
        insn.references[0].kind != ReferenceKind::Label)
        return -1;
    if (f->flow == hc11::Flow::Call || (!calls && f->flow == hc11::Flow::Jump)) return insn.references[0].address;
    return -1;
}

// How far the walk through a routine's traced code goes.
constexpr std::size_t routineSearch = 64;

}  // namespace

bool EntryRuns::jumpsThroughRegister(std::uint16_t routine) const {
    return anyInRoutine(decoder_, trials_, routine, routineSearch, [](const Instruction &insn, const hc11::MnemonicFacts &) {
        return hc11::jumpsThroughRegister(*insn.reading->row);
    });
}

void EntryRuns::calledCopies(Findings &found) {
    if (copies_.empty()) return;
    for (std::uint16_t a : trials_.starts()) {
        if (calledThere_[a]) continue;
        const std::int32_t target = namedTarget(decoder_.decodeWithoutText(a), false);
        if (target < 0 || image_.isLoaded(static_cast<std::uint32_t>(target))) continue;
        const auto copy = copies_.find(static_cast<std::uint16_t>(target));
        if (copy == copies_.end()) continue;
        const std::uint16_t from = copy->second.first;
        calledThere_[a] = 1;
        if (!trials_.isData(from) && trials_.accept(from))
            found.entries.push_back(
                FoundEntry{from, EntryReason::CopiedAndCalled, static_cast<std::uint16_t>(target), a, copy->second.second});
    }
}

Findings EntryRuns::run(const AnalysisRound &round) {
    Findings found;
    if (image_.isPastEnd(image_.lowest())) return found;
    // Once from each, when the trace has followed it: the rules have then
    // seen its code.
    auto ready = [&](std::uint32_t address) {
        return address <= 0xFFFF && image_.isLoaded(address) && !run_[address] &&
               round.trace().flags.has(static_cast<std::uint16_t>(address), AddressFlag::Code);
    };
    // Reset first, then the interrupts, then an entry without a vector.
    if (image_.reachesTop()) {
        for (int i = vectorCount - 1; i >= 0; i--) {
            const std::uint32_t v = firstVector + 2u * static_cast<std::uint32_t>(i);
            if (!image_.isLoaded(v) || !image_.isLoaded(v + 1)) continue;
            const std::uint32_t entry = image_.byteAt(v) << 8 | image_.byteAt(v + 1);
            if (ready(entry)) runForward(static_cast<std::uint16_t>(entry), i, found);
        }
    }
    if (startAddress_ && *startAddress_ != 0 && ready(*startAddress_))
        runForward(static_cast<std::uint16_t>(*startAddress_), tamsil::runFrom + static_cast<std::int32_t>(*startAddress_),
                found);
    if (!image_.reachesTop()) {
        std::uint32_t lowest = image_.lowest();
        while (lowest < image_.highest() && !image_.isLoaded(lowest)) lowest++;
        if (ready(lowest)) runForward(static_cast<std::uint16_t>(lowest), tamsil::runFrom + static_cast<std::int32_t>(lowest), found);
    }
    // What the passes found, whatever found it: a handler a table names may
    // install others.
    for (const FoundEntry &e : round.findings().entries) {
        if (foundSteps_ >= foundEntriesSteps) break;
        if (!ready(e.address)) continue;
        const std::size_t before = runner_.steps();
        runForward(e.address, tamsil::runFrom + e.address, found,
                   std::min(foundEntrySteps, foundEntriesSteps - foundSteps_));
        foundSteps_ += runner_.steps() - before;
    }
    // The routines that jump through X or Y, run alone, bounded as found
    // entries are.
    for (std::uint16_t a : trials_.starts()) {
        if (foundSteps_ >= foundEntriesSteps) break;
        const std::int32_t routine = namedTarget(decoder_.decodeWithoutText(a), true);
        if (routine < 0 || asked_[routine]) continue;
        asked_[routine] = 1;
        if (!ready(static_cast<std::uint32_t>(routine)) || !jumpsThroughRegister(static_cast<std::uint16_t>(routine)))
            continue;
        const std::size_t before = runner_.steps();
        runForward(static_cast<std::uint16_t>(routine), tamsil::runFrom + routine, found,
                   std::min(foundEntrySteps, foundEntriesSteps - foundSteps_));
        foundSteps_ += runner_.steps() - before;
    }
    calledCopies(found);
    return found;
}

}  // namespace tamsil

// The analysis: the names of what its passes find, and the rounds. The
// trial decoding that checks every guess is a stage of its own
// (trial_decoding.h). The passes live in files of their own:
// analysis_runs.cpp (calls run from their sites, entries run forward),
// analysis_calls.cpp (text after calls, calls that never return), and, as
// classes that give back what they found, analysis_pointers.h (the end
// record, pseudo-vectors, code pointers, JMP tables), analysis_tables.h
// (computed jumps, address tables), analysis_path_ends.h (runs after path
// ends).
#include "analysis.h"

#include <algorithm>

#include "analysis_path_ends.h"
#include "analysis_pointers.h"
#include "analysis_rules.h"
#include "analysis_tables.h"
#include "generation_options.h"
#include "hex_text.h"

namespace tamsil {

using namespace analysis_rules;

const char *pseudoVectorName(std::uint32_t slot) {
    if (slot < firstPseudoVector || (slot - firstPseudoVector) % 3 != 0) return nullptr;
    std::uint32_t index = (slot - firstPseudoVector) / 3;
    return index < static_cast<std::uint32_t>(pseudoVectorCount) ? vectorNames[index] : nullptr;
}

namespace {

// The entry a run started from: "reset", "the IRQ handler", "the code at $E000".
std::string runName(std::int32_t by) {
    if (by == vectorCount - 1) return "reset";
    if (by >= 0 && by < vectorCount) return "the " + std::string(vectorNames[by]) + " handler";
    return "the code at " + dollar4(static_cast<std::uint16_t>(by - runFrom));
}

}  // namespace

std::string whatFound(const FoundEntry &entry) {
    switch (entry.reason) {
    case EntryReason::StartRecord: return "start address of the end record";
    case EntryReason::LowestAddress: return "lowest address";
    case EntryReason::AddressTable: return "address table at " + dollar4(entry.source);
    case EntryReason::CodePointer:
        if (entry.slot >= 0)
            return "address stored into the " + std::string(vectorNames[entry.slot]) + " pseudo-vector at " +
                   dollar4(entry.source);
        return "address loaded at " + dollar4(entry.source);
    case EntryReason::PseudoVector:
        if (entry.address == entry.source)
            return std::string(vectorNames[entry.slot]) + " pseudo-vector";
        return std::string(vectorNames[entry.slot]) + " interrupt, pseudo-vector at " + dollar4(entry.source);
    case EntryReason::JumpTable: return "JMP table at " + dollar4(entry.source);
    case EntryReason::ComputedJump: return "table of the computed jump at " + dollar4(entry.source);
    case EntryReason::AfterPathEnd: return "instructions after the end of the path at " + dollar4(entry.source);
    case EntryReason::AfterCallData:
        return "return address of L" + hex4(entry.source) + (entry.slot ? " after its text" : " after its parameters");
    case EntryReason::StoredByRun: return "stored into " + dollar4(entry.source) + " by " + runName(entry.by);
    case EntryReason::JumpedByRun:
        return "jumped to from " + dollar4(entry.source) + " in the run of " + runName(entry.by);
    case EntryReason::CopiedByRun:
        return "copied to " + dollar4(entry.source) + " and entered there by " + runName(entry.by);
    }
    return "";
}

std::string describe(const FoundEntry &entry) { return "entry: " + whatFound(entry); }

FindingsIndex::FindingsIndex(const Findings &findings) : findings_(findings), layout_(0x10000, 0) {
    for (const FoundRange &t : findings.tables)
        for (std::uint32_t a = t.first; a <= t.last; a++) layout_[a] |= tableByte;
    for (std::uint16_t w : findings.tableWords) {
        layout_[w] |= wordStart | tableByte;
        if (w < 0xFFFF) layout_[w + 1u] |= tableByte;
    }
    for (const FoundRange &t : findings.texts) {
        for (std::uint32_t a = t.first; a <= t.last; a++) layout_[a] |= textByte;
        layout_[t.first] |= textStart;
        textEnds_[t.first] = t.last;
    }
    for (const FoundEntry &e : findings.entries) layout_[e.address] |= commented;
    for (const FoundRange &t : findings.tables) layout_[t.first] |= commented;
    for (std::uint16_t r : findings.noReturn) layout_[r] |= noReturnStart | commented;
}

std::optional<std::uint16_t> FindingsIndex::textFrom(std::uint32_t address) const {
    if (address > 0xFFFF || !(layout_[address] & textStart)) return std::nullopt;
    return textEnds_.at(static_cast<std::uint16_t>(address));
}

std::vector<std::string> FindingsIndex::commentsAt(std::uint16_t address) const {
    std::vector<std::string> lines;
    if (!hasComments(address)) return lines;
    if (neverReturns(address)) lines.push_back("never returns: the bytes after its calls are not followed");
    for (const FoundRange &t : findings_.tables) {
        if (t.first != address) continue;
        auto words = std::count_if(findings_.tableWords.begin(), findings_.tableWords.end(),
                                   [&](std::uint16_t w) { return w >= t.first && w <= t.last; });
        lines.push_back("address table of " + std::to_string(words) + " words, " + dollar4(t.first) + "-" +
                        dollar4(t.last));
    }
    for (const FoundEntry &e : findings_.entries)
        if (e.address == address) lines.push_back(describe(e));
    return lines;
}

Findings Analyzer::analyse(const TraceResult &trace, const Findings &before) {
    found_ = before;
    trace_ = &trace;
    trials_.newRound(trace, before);
    if (printRoutine_.empty()) printRoutine_.assign(0x10000, unknownRoutine);
    entryKnown_.assign(0x10000, 0);
    for (const FoundEntry &e : found_.entries) entryKnown_[e.address] = 1;
    noReturn_.assign(0x10000, 0);
    for (std::uint16_t r : found_.noReturn) noReturn_[r] = 1;
    // What the traced code of a routine reaches stays as it is from round
    // to round, the trace having followed every path of it, unless text
    // found since took some of that code away.
    if (returns_.empty() || before.texts.size() != textsSeen_) returns_.assign(0x10000, -1);
    textsSeen_ = before.texts.size();
    // Text that the paths ran into is decoded as code until the trace is
    // made again: the other passes wait for that round. Running a routine
    // from its call decides first; the rules guess where it could not.
    if (runCallsFromTheirSites()) return std::move(found_);
    if (findTextAfterCalls(trace)) return std::move(found_);
    // So does a call that never returns.
    if (findCallsThatDoNotReturn()) return std::move(found_);
    // The passes that follow the code come first; the searches through
    // the bytes no path reaches only run on a trace that those left as it
    // was, so that they never take bytes that a later path would decode.
    searched_ = false;
    take(StartEntries(image_, decoder_, trials_).run(startAddress_));
    take(PseudoVectorRule(image_, decoder_, trials_).run());
    take(CodePointerRule(image_, decoder_, trials_).run(entryKnown_));
    TableSearch tables(image_, decoder_, trace, trials_, entryKnown_);
    take(tables.computedJumps());
    take(JumpTableRule(image_, decoder_, trials_).run());
    // What the rules found keeps their comment; the runs add the rest.
    runEntriesForward();
    searched_ = found_.size() == before.size();
    if (!searched_) return std::move(found_);
    take(tables.addressTables());
    take(PathEndSearch(image_, decoder_, trace, trials_).run());
    return std::move(found_);
}

void Analyzer::addEntry(std::uint16_t address, EntryReason reason, std::uint16_t source, int slot, std::int32_t by) {
    if (entryKnown_[address]) return;
    entryKnown_[address] = 1;
    found_.entries.push_back(FoundEntry{address, reason, source, slot, by});
}

namespace {

std::size_t instructionStarts(const Image &image, const TraceResult &trace) {
    std::size_t n = 0;
    for (std::uint32_t a = image.lowest(); a <= image.highest() && !image.isPastEnd(a); a++)
        n += trace.flags.has(static_cast<std::uint16_t>(a), AddressFlag::Code);
    return n;
}

}  // namespace

TraceResult traceWithAnalysis(const Image &image, const Decoder &decoder, GenerationOptions options,
                              const Annotations *annotations, const AddressFlags &startAddresses,
                              std::optional<std::uint32_t> startAddress, Findings &findings) {
    TraceResult trace = Tracer(image, decoder, options, annotations).trace(startAddresses);
    Analyzer analyzer(image, decoder, annotations, startAddress);
    for (int round = 0; round < longestAnalysis; round++) {
        Findings next = analyzer.analyse(trace, findings);
        if (next.size() == findings.size()) break;
        const bool newText =
            next.texts.size() != findings.texts.size() || next.noReturn.size() != findings.noReturn.size();
        findings = std::move(next);
        FindingsIndex index(findings);
        Tracer tracer(image, decoder, options, annotations, &index);
        const std::size_t before = instructionStarts(image, trace);
        trace = newText || trace.ranPastEnd ? tracer.trace(startAddresses) : tracer.resume(std::move(trace));
        // A round that searched and whose entries were all known code (the
        // targets of table words, mostly) leaves nothing for another.
        if (analyzer.searched() && !newText && instructionStarts(image, trace) == before) break;
    }
    return trace;
}

}  // namespace tamsil
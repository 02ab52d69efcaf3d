// The analysis: the names of what its passes find, the list of the passes
// and the rounds. The trial decoding that checks every guess is a stage of
// its own (trial_decoding.h). Each pass lives in a file of its own:
// analysis_call_runs.h (calls run from their sites), analysis_call_text.h
// (text after calls), analysis_no_return.h (calls that never return),
// analysis_entry_runs.h (entries run forward), analysis_pointers.h (the
// end record, pseudo-vectors, code pointers, JMP tables),
// analysis_tables.h (computed jumps, address tables), analysis_path_ends.h
// (runs after path ends).
#include "analysis.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "analysis_call_runs.h"
#include "analysis_call_text.h"
#include "analysis_entry_runs.h"
#include "analysis_no_return.h"
#include "analysis_path_ends.h"
#include "analysis_pointers.h"
#include "analysis_rules.h"
#include "analysis_tables.h"
#include "generation_options.h"
#include "hex_text.h"

namespace tamsil {

using namespace analysis_rules;

// Takes the address a slot starts at, so only every third address from firstPseudoVector gives a
// name: $00C4 is index 0 and $00FD is (253 - 196) / 3 = 19, the last one. $00C5 fails the
// remainder test, and $0100 gives index 20, which is past the end, so both return null.
const char *pseudoVectorName(std::uint32_t slot) {
    if (slot < firstPseudoVector || (slot - firstPseudoVector) % 3 != 0) return nullptr;
    std::uint32_t index = (slot - firstPseudoVector) / 3;
    return index < static_cast<std::uint32_t>(pseudoVectorCount) ? vectorNames[index] : nullptr;
}

namespace {

// The entry a run started from: "reset", "the IRQ handler", "the code at $E000".
std::string runName(std::int32_t by) {
    // `by` carries two kinds of value: a vector index below vectorCount, or an address with
    // runFrom added. Reset is the last vector index, so it has to be tested before the general
    // range, which would also match it.
    if (by == vectorCount - 1) return "reset";
    if (by >= 0 && by < vectorCount) return "the " + std::string(vectorNames[by]) + " handler";
    return "the code at " + dollar4(static_cast<std::uint16_t>(by - runFrom));
}

}  // namespace

// The meaning of `source`, `slot` and `by` depends on the reason. `slot` may be an index into
// vectorNames, a flag that tells text from parameters, or the address of a call, so a new reason
// must settle what it stores there before it gets a case here.
std::string whatFound(const FoundEntry &entry) {
    switch (entry.reason) {
    case EntryReason::StartRecord: return "start address of the end record";
    case EntryReason::LowestAddress: return "lowest address";
    case EntryReason::AddressTable: return "address table at " + dollar4(entry.source);
    case EntryReason::CodePointer:
        // A negative slot means that the pointer was not tied to a pseudo-vector; testing it first
        // keeps it from being used as an index into vectorNames.
        if (entry.slot >= 0)
            return "address stored into the " + std::string(vectorNames[entry.slot]) + " pseudo-vector at " +
                   dollar4(entry.source);
        return "address loaded at " + dollar4(entry.source);
    case EntryReason::PseudoVector:
        // When entry and source are equal, the entry is the slot itself. Otherwise the entry lies
        // elsewhere and the slot's address is added to the text.
        if (entry.address == entry.source)
            return std::string(vectorNames[entry.slot]) + " pseudo-vector";
        return std::string(vectorNames[entry.slot]) + " interrupt, pseudo-vector at " + dollar4(entry.source);
    case EntryReason::JumpTable: return "JMP table at " + dollar4(entry.source);
    case EntryReason::ComputedJump: return "table of the computed jump at " + dollar4(entry.source);
    case EntryReason::AfterPathEnd: return "instructions after the end of the path at " + dollar4(entry.source);
    case EntryReason::AfterCallData:
        return "return address of L" + hex4(entry.source) + (entry.slot ? " after its text" : " after its parameters");
    // A store into $00C5 is looked up as slot $00C4. The unsigned subtraction turns a source of 0
    // into a very large number, for which pseudoVectorName gives null, so the plain wording is
    // used.
    case EntryReason::StoredByRun:
        // The word of a slot follows its JMP opcode.
        if (const char *slot = pseudoVectorName(entry.source - 1u))
            return "stored into " + dollar4(entry.source) + ", the " + slot + " pseudo-vector, by " + runName(entry.by);
        return "stored into " + dollar4(entry.source) + " by " + runName(entry.by);
    case EntryReason::JumpedByRun:
        return "jumped to from " + dollar4(entry.source) + " in the run of " + runName(entry.by);
    case EntryReason::CopiedByRun:
        return "copied to " + dollar4(entry.source) + " and entered there by " + runName(entry.by);
    case EntryReason::AfterSwiData:
        return "return address of the SWI at " + dollar4(entry.source) +
               (entry.slot ? " after its text" : " after its parameters");
    case EntryReason::CopiedAndCalled:
        return "copied to " + dollar4(entry.source) + " by " + runName(entry.by) + ", called there from " +
               dollar4(static_cast<std::uint16_t>(entry.slot));
    }
    return "";
}

std::string describe(const FoundEntry &entry) { return "entry: " + whatFound(entry); }

// Folds the lists into one byte of bits for each address, so that the tracer's questions cost one
// lookup. The findings are kept by reference and must outlive the index; entries added to them
// later would not show in layout_.
FindingsIndex::FindingsIndex(const Findings &findings) : findings_(findings), layout_(0x10000, 0) {
    // The counter is wider than 16 bits so that a range ending at $FFFF ends the loop instead of
    // wrapping to 0.
    for (const FoundRange &t : findings.tables)
        for (std::uint32_t a = t.first; a <= t.last; a++) layout_[a] |= tableByte;
    for (std::uint16_t w : findings.tableWords) {
        // Both bytes of a word are data, but only the first starts a word. A word at $FFFF has no
        // second byte in the layout, hence the test before w + 1.
        layout_[w] |= wordStart | tableByte;
        if (w < 0xFFFF) layout_[w + 1u] |= tableByte;
    }
    for (const FoundRange &t : findings.texts) {
        for (std::uint32_t a = t.first; a <= t.last; a++) layout_[a] |= textByte;
        layout_[t.first] |= textStart;
        textEnds_[t.first] = t.last;
    }
    // Only the first address of a table is marked as commented, since commentsAt describes a table
    // there and nowhere else inside it.
    for (const FoundEntry &e : findings.entries) layout_[e.address] |= commented;
    for (const FoundRange &t : findings.tables) layout_[t.first] |= commented;
    for (std::uint16_t r : findings.noReturn) layout_[r] |= noReturnStart | commented;
}

// Answers only for the first byte of a text. With a text from $8100 to $8110, $8100 gives $8110,
// while $8101 gives nothing although isData holds for it. The textStart bit is set together with
// the map entry, so at() finds its key.
std::optional<std::uint16_t> FindingsIndex::textFrom(std::uint32_t address) const {
    if (address > 0xFFFF || !(layout_[address] & textStart)) return std::nullopt;
    return textEnds_.at(static_cast<std::uint16_t>(address));
}

// The lists are scanned from end to end, so the commented bit is tested first to spare that work
// for the many addresses without a comment. The order of the lines is fixed: never returns, then
// tables, then entries.
std::vector<std::string> FindingsIndex::commentsAt(std::uint16_t address) const {
    std::vector<std::string> lines;
    if (!hasComments(address)) return lines;
    if (neverReturns(address)) lines.push_back("never returns: the bytes after its calls are not followed");
    for (const FoundRange &t : findings_.tables) {
        if (t.first != address) continue;
        // Counts the word starts inside the range instead of halving its length. A table
        // $E812-$E819 with starts at $E812, $E814, $E816 and $E818 gives 4.
        auto words = std::count_if(findings_.tableWords.begin(), findings_.tableWords.end(),
                                   [&](std::uint16_t w) { return w >= t.first && w <= t.last; });
        lines.push_back("address table of " + std::to_string(words) + " words, " + dollar4(t.first) + "-" +
                        dollar4(t.last));
    }
    for (const FoundEntry &e : findings_.entries)
        if (e.address == address) lines.push_back(describe(e));
    return lines;
}

// Resets the state for a new round and rebuilds the lookups by address from the earlier findings.
// Only a pointer to the trace is kept, so the trace must stay alive and in place while the passes
// run.
void AnalysisRound::begin(const TraceResult &trace, Findings before) {
    trace_ = &trace;
    found_ = std::move(before);
    entryKnown_.assign(0x10000, 0);
    entryAt_.assign(0x10000, -1);
    calls_.assign(0x10000, 0);
    // entryAt_ holds positions in found_.entries, with -1 for none. They stay valid through the
    // round because takeEntry only appends or overwrites in place; removing or sorting entries
    // would break them.
    for (std::size_t i = 0; i < found_.entries.size(); i++) {
        entryKnown_[found_.entries[i].address] = 1;
        entryAt_[found_.entries[i].address] = static_cast<std::int32_t>(i);
    }
    for (std::uint16_t r : found_.noReturn) calls_[r] |= neverReturnsBit;
    for (const FoundCall &c : found_.calls) calls_[c.address] |= bitOf(c.fact);
    leftText_ = false;
    // Counted after found_ has been filled from the earlier findings, so that texts and routines
    // beyond these counts are known to come from this round.
    textsAtStart_ = found_.texts.size();
    noReturnAtStart_ = found_.noReturn.size();
}

std::uint8_t AnalysisRound::bitOf(CallFact fact) {
    switch (fact) {
    case CallFact::ReadsItsText: return readsTextBit;
    case CallFact::ReturnsPastItsCall: return returnsPastBit;
    case CallFact::ReturnsToItsCall: return returnsBackBit;
    case CallFact::DecidedByItsRun: return decidedBit;
    }
    return 0;
}

// Keeps one entry for an address. Replacing its reason leaves the number of entries as it was, so
// a better explanation alone does not make a round count as having found something new.
void AnalysisRound::takeEntry(const FoundEntry &entry) {
    const std::int32_t at = entryAt_[entry.address];
    if (at < 0) {
        entryKnown_[entry.address] = 1;
        entryAt_[entry.address] = static_cast<std::int32_t>(found_.entries.size());
        found_.entries.push_back(entry);
        return;
    }
    // Running the code shows what a rule guessed: the run's finding stands.
    // Of two runs, the run of a call says more than an entry's run that
    // jumped there through the return address it moved.
    FoundEntry &known = found_.entries[static_cast<std::size_t>(at)];
    // An entry from an address table gives way to one stored by a run, but a second rule's finding
    // for the same address is dropped. AfterCallData and AfterSwiData also replace JumpedByRun,
    // which the first half of the test would refuse where both came from runs.
    const bool afterData = entry.reason == EntryReason::AfterCallData || entry.reason == EntryReason::AfterSwiData;
    if ((foundByRun(entry.reason) && !foundByRun(known.reason)) ||
        (afterData && known.reason == EntryReason::JumpedByRun))
        known = entry;
}

// Merges what one pass found. Tables, table words and texts are appended unchecked, so a pass must
// not report one that is already held; routines, call facts and entries are filtered by address
// here. Once a pass leaves text, leftText_ stays set until the next begin.
void AnalysisRound::take(const Findings &found) {
    leftText_ = leftText_ || found.leavesText;
    found_.tables.insert(found_.tables.end(), found.tables.begin(), found.tables.end());
    found_.tableWords.insert(found_.tableWords.end(), found.tableWords.begin(), found.tableWords.end());
    found_.texts.insert(found_.texts.end(), found.texts.begin(), found.texts.end());
    for (std::uint16_t r : found.noReturn) {
        // The bit is set as each routine is taken, so this also drops a repeat within the findings
        // of a single pass.
        if (calls_[r] & neverReturnsBit) continue;
        calls_[r] |= neverReturnsBit;
        found_.noReturn.push_back(r);
    }
    for (const FoundCall &c : found.calls) {
        if (calls_[c.address] & bitOf(c.fact)) continue;
        calls_[c.address] |= bitOf(c.fact);
        found_.calls.push_back(c);
    }
    for (const FoundEntry &e : found.entries) takeEntry(e);
}

namespace {

// A rule class of analysis_pointers.h, analysis_tables.h or
// analysis_path_ends.h as a pass: made each round, it gives its findings.
class RulePass : public AnalysisPass {
public:
    using Run = std::function<Findings(const AnalysisRound &)>;
    explicit RulePass(Run run) : run_(std::move(run)) {}
    Findings run(const AnalysisRound &round) override { return run_(round); }

private:
    Run run_;
};

Findings entriesOf(std::vector<FoundEntry> entries) {
    Findings found;
    found.entries = std::move(entries);
    return found;
}

}  // namespace

// The order of registration is the order in which round() runs the passes. The stored lambdas hold
// `this`, so the object must stay where it was built, and the image, decoder and annotations must
// outlive it.
Analysis::Analysis(const Image &image, const Decoder &decoder, const Annotations *annotations,
                   std::optional<std::uint32_t> startAddress)
    : image_(image), decoder_(decoder), startAddress_(startAddress),
      trials_(image, decoder, annotations, [this](std::uint16_t routine) { return round_.callEnds(routine); }) {
    auto pass = [this](const char *job, RunsOn runsOn, std::unique_ptr<AnalysisPass> p) {
        passes_.push_back(Pass{job, runsOn, std::move(p)});
    };
    // Captures `pass` by reference, which is sound only because `rule` is used up within the
    // constructor; the closures it stores must not refer to the constructor's locals.
    auto rule = [&pass](const char *job, RunsOn runsOn, RulePass::Run run) {
        pass(job, runsOn, std::make_unique<RulePass>(std::move(run)));
    };
    // Running a routine from its calls decides first; the rules for calls
    // guess where it could not.
    pass("calls run from their sites", RunsOn::DecodedTrace, std::make_unique<CallRuns>(image, decoder, trials_));
    pass("text after calls", RunsOn::DecodedTrace,
         std::make_unique<TextAfterCalls>(image, decoder, trials_, annotations));
    pass("calls that never return", RunsOn::DecodedTrace,
         std::make_unique<CallsThatNeverReturn>(image, decoder, trials_));
    // The passes that follow the code.
    rule("the end record", RunsOn::DecodedTrace, [this](const AnalysisRound &) {
        return entriesOf(StartEntries(image_, decoder_, trials_).run(startAddress_));
    });
    rule("pseudo-vectors", RunsOn::DecodedTrace,
         [this](const AnalysisRound &) { return entriesOf(PseudoVectorRule(image_, decoder_, trials_).run()); });
    // The known entries are asked for when the pass runs, so they include what earlier passes of
    // the same round found.
    rule("code pointers", RunsOn::DecodedTrace, [this](const AnalysisRound &round) {
        return entriesOf(CodePointerRule(image_, decoder_, trials_).run(round.entryKnown()));
    });
    rule("computed jumps", RunsOn::DecodedTrace, [this](const AnalysisRound &round) {
        return TableSearch(image_, decoder_, round.trace(), trials_, round.entryKnown()).computedJumps();
    });
    rule("JMP tables", RunsOn::DecodedTrace,
         [this](const AnalysisRound &) { return entriesOf(JumpTableRule(image_, decoder_, trials_).run()); });
    // Built once and kept for all rounds, like the three call passes above, whereas the rule
    // classes are made afresh inside their lambdas each round.
    pass("entries run forward", RunsOn::DecodedTrace, std::make_unique<EntryRuns>(image, decoder, trials_, startAddress));
    // The searches through the bytes no path reaches.
    rule("address tables", RunsOn::UnchangedTrace, [this](const AnalysisRound &round) {
        return TableSearch(image_, decoder_, round.trace(), trials_, round.entryKnown()).addressTables();
    });
    rule("runs after path ends", RunsOn::UnchangedTrace, [this](const AnalysisRound &round) {
        return entriesOf(PathEndSearch(image_, decoder_, round.trace(), trials_).run());
    });
}

Analysis::~Analysis() = default;

// Works on a copy of `before` and returns it with this round's additions. Both the round and the
// trials must be set to the new trace before a pass runs, because the passes read from both.
Findings Analysis::round(const TraceResult &trace, const Findings &before) {
    AnalysisRound &round = round_;
    round.begin(trace, before);
    trials_.newRound(trace, before);
    searched_ = false;
    std::size_t bySearches = 0;  // what the searches of this round found
    for (Pass &p : passes_) {
        // Text found, or a search stopped at code that leaves text for the
        // next round: the bytes after it are not for the passes after it.
        if (round.readingChanged()) break;
        const std::size_t size = round.findings().size();
        // What the searches found is subtracted, so one search does not shut out the next. With 10
        // findings before and 3 from the address tables, 13 - 3 is still 10 and the path end
        // search runs; a single code pointer found earlier makes it 11 and both searches are
        // skipped.
        if (p.runsOn == RunsOn::UnchangedTrace && size - bySearches != before.size()) continue;
        round.take(p.pass->run(round));
        if (p.runsOn == RunsOn::UnchangedTrace) {
            // Set even when the search finds nothing: traceWithAnalysis needs to know that it ran,
            // not that it succeeded.
            searched_ = true;
            bySearches += round.findings().size() - size;
        }
    }
    return round.release();
}

namespace {

// Counts traced instructions as a measure of progress; two traces with the same count are taken to
// have reached the same code. The wide counter lets an image that ends at $FFFF finish the loop.
std::size_t instructionStarts(const Image &image, const TraceResult &trace) {
    std::size_t n = 0;
    for (std::uint32_t a = image.lowest(); a <= image.highest() && !image.isPastEnd(a); a++)
        n += trace.flags.has(static_cast<std::uint16_t>(a), AddressFlag::Code);
    return n;
}

}  // namespace

// The first trace runs without findings; each round then analyses the latest trace and traces
// again with all that is known. longestAnalysis bounds the rounds should the findings keep
// growing.
TraceResult traceWithAnalysis(const Image &image, const Decoder &decoder, GenerationOptions options,
                              const Annotations *annotations, const AddressFlags &startAddresses,
                              std::optional<std::uint32_t> startAddress, Findings &findings) {
    TraceResult trace = Tracer(image, decoder, options, annotations).trace(startAddresses);
    Analysis analysis(image, decoder, annotations, startAddress);
    for (int round = 0; round < longestAnalysis; round++) {
        Findings next = analysis.round(trace, findings);
        const bool grew = next.size() != findings.size();
        // New texts or routines that never return can turn bytes already decoded as code into
        // data, which matters for how the next trace is made.
        const bool newText =
            next.texts.size() != findings.texts.size() || next.noReturn.size() != findings.noReturn.size();
        if (!grew) {
            // A run may have named what a rule found before it.
            findings = std::move(next);
            break;
        }
        // Must come before the index is built, because the index refers to `findings` itself and
        // reads its lists once, on construction.
        findings = std::move(next);
        FindingsIndex index(findings);
        Tracer tracer(image, decoder, options, annotations, &index);
        // Has to be counted here: the next statement may move the old trace into resume().
        const std::size_t before = instructionStarts(image, trace);
        // Resuming builds on the code already marked, and flags are only ever added. When earlier
        // decoding may have to be taken back, the trace therefore starts again from the start
        // addresses.
        trace = newText || trace.ranPastEnd ? tracer.trace(startAddresses) : tracer.resume(std::move(trace));
        // A round that searched and whose entries were all known code (the
        // targets of table words, mostly) leaves nothing for another.
        if (analysis.searched() && !newText && instructionStarts(image, trace) == before) break;
    }
    // If the round limit ends the loop, this trace already follows the last findings, since a
    // round that grew traces again before the limit is tested.
    return trace;
}

}  // namespace tamsil

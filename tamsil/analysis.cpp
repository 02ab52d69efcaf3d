// The analysis: the names of what its passes find, the trial decoding
// that checks every guess, and the rounds. The passes live in files of
// their own: analysis_runs.cpp (calls run from their sites, entries run
// forward), analysis_calls.cpp (text after calls, calls that never
// return), analysis_pointers.cpp (the end record, pseudo-vectors, code
// pointers, computed jumps, JMP tables), analysis_tables.cpp (address
// tables), analysis_path_ends.cpp (runs after path ends).
#include "analysis.h"

#include <algorithm>

#include "analysis_rules.h"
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
    if (firstLength_.empty()) {
        firstLength_.assign(0x10000, 0);
        lengths_.assign(0x10000, 0);
    }
    wordFree_.clear();
    mapTrace(trace, before);
    failed_.assign(0x10000, 0);
    plausible_.assign(0x10000, -1);
    noWord_.assign(0x10000, 0);
    trialMark_.assign(0x10000, 0);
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
    findStartRecord();
    findLowestAddress();
    findPseudoVectors();
    findCodePointers(trace);
    findComputedJumps(trace);
    findJumpTables();
    // What the rules found keeps their comment; the runs add the rest.
    runEntriesForward();
    searched_ = found_.size() == before.size();
    if (!searched_) return std::move(found_);
    findAddressTables(trace);
    findCodeAfterPathEnds();
    return std::move(found_);
}

void Analyzer::mapTrace(const TraceResult &trace, const Findings &before) {
    cover_.assign(0x10000, Cover::None);
    dataFlags_.assign(0x10000, 0);
    starts_.clear();
    if (image_.isPastEnd(image_.lowest())) return;
    const std::uint8_t code = static_cast<std::uint8_t>(AddressFlag::Code);
    const std::uint8_t dataUse = (AddressFlag::ByteReference | AddressFlag::WordReference).bits();
    for (std::uint32_t a = image_.lowest(); a <= image_.highest(); a++) {
        const std::uint8_t bits = trace.flags.bits(static_cast<std::uint16_t>(a));
        if (!(bits & code)) {
            if (bits & dataUse) dataFlags_[a] = readAsData;
            continue;
        }
        starts_.push_back(static_cast<std::uint16_t>(a));
        cover_[a] = Cover::Start;
        const std::uint32_t length = lengthAt(a);
        for (std::uint32_t i = 1; i < length && a + i <= 0xFFFF; i++)
            if (cover_[a + i] == Cover::None) cover_[a + i] = Cover::Inside;
    }
    // What is known as data outside the trace: the findings so far, the
    // info file's ranges, and the vector table, which has its own rule.
    auto known = [&](std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t a = first; a <= last && a <= 0xFFFF; a++) dataFlags_[a] = knownData;
    };
    for (const FoundRange &t : before.tables) known(t.first, t.last);
    for (std::uint16_t w : before.tableWords) known(w, w + 1u);
    for (const FoundRange &t : before.texts) known(t.first, t.last);
    if (annotations_ && annotations_->hasRanges())
        for (std::uint32_t a = image_.lowest(); a <= image_.highest(); a++)
            if (annotations_->isTable(a)) dataFlags_[a] = knownData;
    if (image_.reachesTop()) known(firstVector, 0xFFFF);
}

namespace {

// What the prefix and the opcode alone tell of an instruction: its length,
// and whether a program holds it (defined, encoded as the assembler does).
struct OpcodeFacts {
    std::uint8_t length = 0;
    bool held = false;
};

// For each prefix kind (none, 18, 1A, CD) and opcode, decoded once from a
// small image; an opcode that is itself a prefix stays 0 (a run of
// prefixes, decoded in full where it occurs).
struct OpcodeFactsTable {
    OpcodeFacts of[4][256];
};

const OpcodeFactsTable &opcodeFacts() {
    static const OpcodeFactsTable table = [] {
        OpcodeFactsTable t;
        Image image;
        for (std::uint16_t a = 0x1000; a < 0x1008; a++) image.store(a, 0x01);
        image.setLoadedRange(0x1000, 0x1007);
        Decoder decoder(image);
        for (int p = 0; p < 4; p++) {
            for (int op = 0; op < 256; op++) {
                if (isPrefix(static_cast<std::uint8_t>(op))) continue;
                std::uint16_t at = 0x1000;
                if (p) image.store(at++, hc11::prefixByte(static_cast<hc11::Page>(p)));
                image.store(at, static_cast<std::uint8_t>(op));
                const Instruction insn = decoder.decodeWithoutText(0x1000);
                t.of[p][op] = OpcodeFacts{static_cast<std::uint8_t>(insn.length),
                                          !insn.undefined && !insn.textAssemblesDifferently};
                image.store(0x1000, 0x01);
                image.store(0x1001, 0x01);
            }
        }
        return t;
    }();
    return table;
}

int prefixColumn(std::uint8_t byte) { return static_cast<int>(hc11::pageOpenedBy(byte)); }

}  // namespace

// The length comes from the prefix and the opcode; only near the end of the
// range and for runs of prefixes is the instruction decoded in full.
std::uint32_t Analyzer::lengthAt(std::uint32_t address) const {
    if (lengths_[address] != 0) return lengths_[address];
    const std::uint8_t first = image_.byteAt(address);
    const int column = prefixColumn(first);
    const std::uint8_t opcode = column ? image_.byteAt(address + 1) : first;
    if (address + 6 <= image_.highest() && !isPrefix(opcode)) {
        const OpcodeFacts &facts = opcodeFacts().of[column][opcode];
        bool loaded = true;
        for (std::uint32_t i = 0; i < facts.length; i++) loaded = loaded && image_.isLoaded(address + i);
        firstLength_[address] = static_cast<std::int8_t>(facts.held && loaded && !isTest(first) ? facts.length : 0);
        lengths_[address] = facts.length;
        return facts.length;
    }
    {
        const Instruction insn = decoder_.decodeWithoutText(address);
        bool defined = !insn.undefined && !insn.runsPastEnd && !insn.readsUnloaded &&
                       !insn.textAssemblesDifferently && insn.length <= 5 && !isTest(image_.byteAt(address));
        firstLength_[address] = static_cast<std::int8_t>(defined ? insn.length : 0);
        lengths_[address] = insn.length > 255 ? 255 : static_cast<std::uint8_t>(insn.length);
    }
    return lengths_[address];
}

bool Analyzer::isData(std::uint32_t address) const { return address > 0xFFFF || dataFlags_[address] != 0; }

bool Analyzer::tryCode(std::uint16_t entry, FoundRange extra, Trial &trial) {
    const std::size_t before = trial.instructions.size();
    bool claimHit = false;
    auto claimed = [&](std::uint32_t a) {
        bool hit = a >= extra.first && a <= extra.last;
        claimHit = claimHit || hit;
        return hit;
    };
    auto fail = [&]() {
        // A failure that the guess's own table did not cause stays one for the round.
        if (!claimHit) failed_[entry] = 1;
        for (std::size_t i = before; i < trial.instructions.size(); i++)
            for (std::uint32_t k = 0; k < trial.instructions[i].second; k++)
                trialMark_[trial.instructions[i].first + k] = 0;
        trial.instructions.resize(before);
        return false;
    };
    if (failed_[entry]) return false;
    trial.work.assign(1, entry);
    while (!trial.work.empty()) {
        std::uint32_t a = trial.work.back();
        trial.work.pop_back();
        bool lastSeldom = false;
        int straight = 0;  // instructions since the last write or change of flow
        for (;;) {
            if (a > 0xFFFF) return fail();
            if (cover_[a] == Cover::Start || trialMark_[a] == 1) break;
            if (cover_[a] == Cover::Inside || trialMark_[a] == 2 || !isFree(a) || claimed(a)) return fail();
            const Instruction insn = decoder_.decodeWithoutText(a);
            if (insn.runsPastEnd || insn.undefined || insn.readsUnloaded || insn.textAssemblesDifferently ||
                insn.length > 5 || isTest(image_.byteAt(a)))
                return fail();
            for (std::uint32_t i = 1; i < insn.length; i++) {
                std::uint32_t b = a + i;
                if (b > 0xFFFF || cover_[b] != Cover::None || trialMark_[b] != 0 || !isFree(b) || claimed(b))
                    return fail();
            }
            const Opcode op = opcodeAt(image_, a);
            const bool seldom = seldomInCode(op);
            if (seldom && lastSeldom) return fail();
            lastSeldom = seldom;
            const bool turns = insn.endsPath || (insn.referenceCount > 0 && insn.references[insn.referenceCount - 1].kind ==
                                                                                 ReferenceKind::Label);
            straight = turns || writesMemory(op) ? 0 : straight + 1;
            if (straight > longestStraightRun) return fail();
            trialMark_[a] = 1;
            for (std::uint32_t i = 1; i < insn.length; i++) trialMark_[a + i] = 2;
            trial.instructions.emplace_back(a, insn.length);
            if (trial.instructions.size() - before > longestTrial) {
                trial.work.clear();
                return true;
            }
            bool callsPrinter = false;
            for (int r = 0; r < insn.referenceCount; r++) {
                const OperandReference &ref = insn.references[r];
                if (ref.kind != ReferenceKind::Label) continue;
                // A branch stays near; only a jump or call leaves the image.
                bool branch = !op.row || hc11::branches(op.row->mode);
                if (!image_.contains(ref.address)) {
                    if (branch) return fail();
                    continue;
                }
                if (isCall(op) && printRoutine_[ref.address] >= 0) callsPrinter = true;
                if (isCall(op) && noReturn_[ref.address]) callsPrinter = true;
                if (isCall(op) && !passesCall_.empty() && passesCall_[ref.address]) callsPrinter = true;
                if (cover_[ref.address] != Cover::Start && trialMark_[ref.address] != 1)
                    trial.work.push_back(ref.address);
            }
            // After a call of a routine that reads the text after it, the
            // next round finds where the code goes on.
            if (callsPrinter) trial.leavesText = true;
            if (insn.endsPath || callsPrinter) break;
            a += insn.length;
        }
    }
    return true;
}

void Analyzer::commit(Trial &trial) {
    for (const auto &[a, length] : trial.instructions) {
        cover_[a] = Cover::Start;
        trialMark_[a] = 0;
        if (!wordFree_.empty())
            for (std::uint32_t i = 0; i < length; i++) wordFree_[a + i] = 0;
        for (std::uint32_t i = 1; i < length; i++) {
            cover_[a + i] = Cover::Inside;
            trialMark_[a + i] = 0;
        }
    }
    trial.instructions.clear();
}

void Analyzer::discard(Trial &trial) {
    for (const auto &[a, length] : trial.instructions)
        for (std::uint32_t i = 0; i < length; i++) trialMark_[a + i] = 0;
    trial.instructions.clear();
}

bool Analyzer::accept(std::uint16_t entry, FoundRange extra) {
    if (isCode(entry)) return true;
    const bool plain = extra.first > extra.last;
    if (plain && failed_[entry]) return false;
    Trial trial;
    if (!tryCode(entry, extra, trial)) {
        if (plain) failed_[entry] = 1;
        return false;
    }
    commit(trial);
    return true;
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
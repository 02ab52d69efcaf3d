// The trial decoding (trial_decoding.h).
#include "trial_decoding.h"

#include <algorithm>

#include "analysis_rules.h"

namespace tamsil {

using namespace analysis_rules;

void TrialDecoding::newRound(const TraceResult &trace, const Findings &before) {
    if (firstLength_.empty()) {
        firstLength_.assign(0x10000, 0);
        lengths_.assign(0x10000, 0);
    }
    wordFree_.clear();
    failed_.assign(0x10000, 0);
    trialMark_.assign(0x10000, 0);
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
    if (pastText_.empty()) pastText_.assign(0x10000, 0);
    for (const FoundRange &t : before.texts) {
        known(t.first, t.last);
        pastText_[t.first] = t.last + 1u;
    }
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
std::uint32_t TrialDecoding::lengthAt(std::uint32_t address) const {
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

// What a trial needs of the instruction at an address, decoded the first
// time a trial meets it.
const TrialDecoding::Step &TrialDecoding::stepAt(std::uint32_t a) const {
    if (steps_.empty()) steps_.assign(0x10000, Step{});
    Step &step = steps_[a];
    if (step.bits & Step::decoded) return step;
    const Instruction insn = decoder_.decodeWithoutText(a);
    step.bits = Step::decoded;
    if (insn.runsPastEnd || insn.undefined || insn.readsUnloaded || insn.textAssemblesDifferently ||
        insn.length > 5 || isTest(image_.byteAt(a))) {
        step.bits |= Step::bad;
        return step;
    }
    step.length = static_cast<std::uint8_t>(insn.length);
    const Opcode op = opcodeAt(image_, a);
    if (seldomInCode(op)) step.bits |= Step::seldom;
    if (insn.endsPath ||
        (insn.referenceCount > 0 && insn.references[insn.referenceCount - 1].kind == ReferenceKind::Label))
        step.bits |= Step::turns;
    if (writesMemory(op)) step.bits |= Step::writes;
    if (insn.endsPath) step.bits |= Step::endsPath;
    if (isCall(op)) step.bits |= Step::call;
    if (!op.row || hc11::branches(op.row->mode)) step.bits |= Step::branch;
    for (int r = 0; r < insn.referenceCount; r++)
        if (insn.references[r].kind == ReferenceKind::Label) step.labels[step.labelCount++] = insn.references[r].address;
    return step;
}

bool TrialDecoding::tryCode(std::uint16_t entry, FoundRange extra, Trial &trial) {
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
        // After a call of known code that takes its return address: the
        // first instruction after it, the work then, the byte after it.
        constexpr std::size_t noCall = static_cast<std::size_t>(-1);
        std::size_t textFrom = noCall, workFrom = 0;
        std::uint32_t textStart = 0;
        auto stopAtText = [&]() {
            if (textFrom == noCall || a > textStart + longestText) return false;
            for (std::size_t i = textFrom; i < trial.instructions.size(); i++)
                for (std::uint32_t k = 0; k < trial.instructions[i].second; k++)
                    trialMark_[trial.instructions[i].first + k] = 0;
            trial.instructions.resize(textFrom);
            trial.work.resize(workFrom);
            trial.leavesText = true;
            return true;
        };
        for (;;) {
            if (a > 0xFFFF) {
                if (stopAtText()) break;
                return fail();
            }
            if (cover_[a] == Cover::Start || trialMark_[a] == 1) break;
            if (cover_[a] == Cover::Inside || trialMark_[a] == 2 || !isFree(a) || claimed(a)) {
                if (stopAtText()) break;
                return fail();
            }
            const Step &insn = stepAt(a);
            if (insn.bits & Step::bad) {
                if (stopAtText()) break;
                return fail();
            }
            for (std::uint32_t i = 1; i < insn.length; i++) {
                std::uint32_t b = a + i;
                if (b > 0xFFFF || cover_[b] != Cover::None || trialMark_[b] != 0 || !isFree(b) || claimed(b))
                    {
                if (stopAtText()) break;
                return fail();
            }
            }
            const bool seldom = (insn.bits & Step::seldom) != 0;
            if (seldom && lastSeldom) {
                if (stopAtText()) break;
                return fail();
            }
            lastSeldom = seldom;
            straight = (insn.bits & (Step::turns | Step::writes)) ? 0 : straight + 1;
            if (straight > longestStraightRun) {
                if (stopAtText()) break;
                return fail();
            }
            trialMark_[a] = 1;
            for (std::uint32_t i = 1; i < insn.length; i++) trialMark_[a + i] = 2;
            trial.instructions.emplace_back(a, insn.length);
            if (trial.instructions.size() - before > longestTrial) {
                trial.work.clear();
                return true;
            }
            bool callsPrinter = false;
            for (int r = 0; r < insn.labelCount; r++) {
                const std::uint16_t target = insn.labels[r];
                // A branch stays near; only a jump or call leaves the image.
                if (!image_.contains(target)) {
                    if (insn.bits & Step::branch) {
                if (stopAtText()) break;
                return fail();
            }
                    continue;
                }
                if ((insn.bits & Step::call) && callEnds_(target)) callsPrinter = true;
                if (cover_[target] != Cover::Start && trialMark_[target] != 1) trial.work.push_back(target);
            }
            // After a call of a routine that reads the text after it, the
            // next round finds where the code goes on.
            if (callsPrinter) trial.leavesText = true;
            if ((insn.bits & Step::endsPath) || callsPrinter) break;
            if ((insn.bits & Step::call) && insn.labelCount > 0 && takesReturnAddress(insn.labels[0])) {
                textFrom = trial.instructions.size();
                workFrom = trial.work.size();
                textStart = a + insn.length;
            }
            a += insn.length;
            // The text or the parameters after a call: the code goes on
            // behind them, as the trace's does.
            if (a <= 0xFFFF && pastText_[a] != 0) a = pastText_[a];
        }
    }
    return true;
}

bool TrialDecoding::takesReturnAddress(std::uint16_t routine) const {
    if (takesReturn_.empty()) takesReturn_.assign(0x10000, -1);
    std::int8_t &known = takesReturn_[routine];
    if (known >= 0) return known != 0;
    known = 0;
    // Its first instructions, along its branches (not into its calls).
    std::vector<std::uint32_t> work{routine}, seen;
    while (!work.empty() && seen.size() < 32) {
        const std::uint32_t a = work.back();
        work.pop_back();
        if (a > 0xFFFF || std::find(seen.begin(), seen.end(), a) != seen.end()) continue;
        // Bytes that are no code before the stack is touched: no routine.
        if (!image_.isLoaded(a) || isData(a) || cover_[a] == Cover::Inside) return false;
        seen.push_back(a);
        const Opcode op = opcodeAt(image_, a);
        if (!op.row || isTest(op.code)) return false;
        const Instruction insn = decoder_.decodeWithoutText(a);
        if (insn.undefined || insn.runsPastEnd) return false;
        const hc11::MnemonicFacts &f = hc11::facts(*op.row);
        // PULA, PULB, PULX, PULY, INS; TSX, TSY.
        if ((f.flow == hc11::Flow::Next && f.stack < 0) || f.mnemonic == hc11::Mnemonic::TSX ||
            f.mnemonic == hc11::Mnemonic::TSY) {
            known = 1;
            return true;
        }
        if (!isCall(op))
            for (int r = 0; r < insn.referenceCount; r++)
                if (insn.references[r].kind == ReferenceKind::Label) work.push_back(insn.references[r].address);
        if (!insn.endsPath) work.push_back(a + insn.length);
    }
    return false;
}

void TrialDecoding::commit(Trial &trial) {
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

void TrialDecoding::discard(Trial &trial) {
    for (const auto &[a, length] : trial.instructions)
        for (std::uint32_t i = 0; i < length; i++) trialMark_[a + i] = 0;
    trial.instructions.clear();
}

bool TrialDecoding::accept(std::uint16_t entry, FoundRange extra) {
    if (isCode(entry)) return true;
    const bool plain = extra.first > extra.last;
    if (plain && failed_[entry]) return false;
    // One trial for every guess, so that its lists keep their room.
    Trial &trial = scratch_;
    trial.leavesText = false;
    if (!tryCode(entry, extra, trial)) {
        if (plain) failed_[entry] = 1;
        return false;
    }
    commit(trial);
    return true;
}


void TrialDecoding::markData(std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t a = first; a <= last; a++) {
        dataFlags_[a] = knownData;
        if (!wordFree_.empty()) wordFree_[a] = 0;
    }
}

void TrialDecoding::beginSearch() {
    std::vector<std::uint8_t> free(0x10000, 0);
    for (std::uint32_t a = image_.lowest(); a <= image_.highest(); a++) free[a] = isWordFree(a);
    wordFree_ = std::move(free);
}

}  // namespace tamsil

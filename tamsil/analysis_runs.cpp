// The passes of the analysis that run code on the engine (code_runner.h):
// calls run from their sites, and entries run forward. What a run shows
// is checked by the trial decoding as every other guess is.
#include <algorithm>

#include "analysis.h"

namespace tamsil {

namespace {

// The reading of an instruction that a program holds, or null.
const hc11::MnemonicFacts *factsOf(const Instruction &insn) {
    if (!insn.reading || !insn.reading->row || insn.undefined) return nullptr;
    return &hc11::facts(*insn.reading->row);
}

// A JSR or BSR that names its routine.
bool namedCall(const Instruction &insn) {
    const hc11::MnemonicFacts *f = factsOf(insn);
    return f && f->flow == hc11::Flow::Call && !hc11::indexed(insn.reading->row->mode) && insn.referenceCount > 0 &&
           insn.references[0].kind == ReferenceKind::Label;
}

// A byte of a message: a character, one with bit 7 set (the last of a
// text ended so), a control character of a terminal, or $00 and $04 (EOT)
// that end texts. Bytes after a call that are all of these are its text,
// else its parameters.
bool printableOrControl(std::uint8_t b) {
    const std::uint8_t c = b & 0x7F;
    return (c >= 0x20 && c <= 0x7E) || c == 0x07 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x1B ||
           b == 0x00 || b == 0x04;
}

// The longest text or run of parameters after a call.
constexpr std::uint32_t longestCallData = 255;
// A routine whose runs from this many call sites in a row told nothing is
// not run again.
constexpr std::uint8_t unknownRunsOfARoutine = 3;
// How far the walk that looks for a pull in a routine goes.
constexpr std::size_t frameSearch = 64;

}  // namespace

CodeRunner &Analyzer::runner() {
    if (!runner_) {
        // A page for the stack of the call runs that the image does not
        // load and the traced code does not name, from $7F00 down.
        int chosen = -1;
        for (int page = 0x7F; page >= 0x02 && chosen < 0; page--) {
            bool free = true;
            for (std::uint32_t a = static_cast<std::uint32_t>(page) << 8; free && a < (page + 1u) << 8; a++)
                free = !image_.isLoaded(a) && (!trace_ || trace_->flags.bits(static_cast<std::uint16_t>(a)) == 0);
            if (free) chosen = page;
        }
        for (int page = 0xFE; page >= 0x02 && chosen < 0; page--) {
            bool free = true;
            for (std::uint32_t a = static_cast<std::uint32_t>(page) << 8; free && a < (page + 1u) << 8; a++)
                free = !image_.isLoaded(a);
            if (free) chosen = page;
        }
        runner_.emplace(image_, static_cast<std::uint8_t>(chosen < 0 ? 0x7F : chosen));
    }
    return *runner_;
}

bool Analyzer::touchesItsFrame(std::uint16_t routine) {
    std::vector<std::uint32_t> work{routine};
    std::vector<std::uint32_t> visited;
    bool touches = false;
    while (!work.empty() && !touches && visited.size() < frameSearch) {
        const std::uint32_t a = work.back();
        work.pop_back();
        if (a > 0xFFFF || !trials_.isCode(a) || std::find(visited.begin(), visited.end(), a) != visited.end()) continue;
        visited.push_back(a);
        const Instruction insn = decoder_.decodeWithoutText(a);
        const hc11::MnemonicFacts *f = factsOf(insn);
        if (!f) continue;
        // PULA, PULB, PULX, PULY, INS; TSX, TSY.
        if ((f->flow == hc11::Flow::Next && f->stack < 0) || f->mnemonic == hc11::Mnemonic::TSX ||
            f->mnemonic == hc11::Mnemonic::TSY)
            touches = true;
        if (f->flow != hc11::Flow::Call)
            for (int r = 0; r < insn.referenceCount; r++)
                if (insn.references[r].kind == ReferenceKind::Label) work.push_back(insn.references[r].address);
        if (!insn.endsPath) work.push_back(a + insn.length);
    }
    return touches;
}

// The first instructions from an address, up to four and as far as the
// first that changes the flow: defined by the chip, no TEST, loaded. (A
// trial would meet the bytes after the call, which the trace decoded
// before their text was known.)
bool Analyzer::holdsCode(std::uint16_t address) {
    std::uint32_t a = address;
    for (int i = 0; i < 4 && a <= 0xFFFF; i++) {
        if (trials_.heldLength(a) == 0) return false;
        const Instruction insn = decoder_.decodeWithoutText(a);
        // What follows a call or a branch may be text or data again.
        const hc11::MnemonicFacts *f = factsOf(insn);
        if (insn.endsPath || !f || f->flow != hc11::Flow::Next) return true;
        a += insn.length;
    }
    return a <= 0xFFFF;
}

bool Analyzer::runCallsFromTheirSites() {
    if (called_.empty()) {
        called_.assign(0x10000, Called::NotAsked);
        siteRun_.assign(0x10000, 0);
        unknownRuns_.assign(0x10000, 0);
        passesCall_.assign(0x10000, 0);
    }
    const std::size_t texts = found_.texts.size(), noReturn = found_.noReturn.size();
    for (std::uint16_t a : trials_.starts()) {
        if (siteRun_[a]) continue;
        const Instruction insn = decoder_.decodeWithoutText(a);
        if (!namedCall(insn)) continue;
        const std::uint16_t routine = insn.references[0].address;
        const std::uint32_t after = a + insn.length;
        if (!image_.contains(routine) || !trials_.isCode(routine) || after > 0xFFFF) continue;
        Called &kind = called_[routine];
        if (kind == Called::NotAsked) kind = touchesItsFrame(routine) ? Called::EachSite : Called::NotRun;
        if (kind == Called::NotRun) continue;
        if (kind == Called::Returns || kind == Called::NeverReturns) {
            siteRun_[a] = siteDecided;
            continue;
        }
        siteRun_[a] = 1;
        const CallOutcome outcome = runner().runCall(routine, static_cast<std::uint16_t>(after));
        if (outcome.kind == CallOutcome::Kind::NeverReturns) {
            // Also one that drops its return address (PULX) first: the
            // error stop of a program that restarts through the watchdog.
            kind = Called::NeverReturns;
            siteRun_[a] = siteDecided;
            if (!noReturn_[routine]) {
                noReturn_[routine] = 1;
                found_.noReturn.push_back(routine);
            }
            continue;
        }
        if (outcome.kind == CallOutcome::Kind::Unknown) {
            // What no site can know, or what three sites in a row could
            // not: the rules decide for the routine's calls.
            if (!outcome.readsReturnAddress || ++unknownRuns_[routine] >= unknownRunsOfARoutine) kind = Called::NotRun;
            continue;
        }
        if (outcome.to == after) {
            siteRun_[a] = siteDecided;
            unknownRuns_[routine] = 0;
            if (!outcome.readsReturnAddress) kind = Called::Returns;
            continue;
        }
        // Past the call: the bytes between are its text or parameters.
        if (outcome.to < after || outcome.to - after > longestCallData || !image_.contains(outcome.to)) continue;
        bool free = true, text = true;
        for (std::uint32_t b = after; b < outcome.to && free; b++) {
            free = image_.isLoaded(b) && !trials_.isKnownData(b);
            text = text && printableOrControl(image_.byteAt(b));
        }
        // The code the call comes back to must hold as every guess's does.
        if (!free || !image_.isLoaded(outcome.to)) continue;
        if (!holdsCode(outcome.to)) continue;
        siteRun_[a] = siteDecided;
        unknownRuns_[routine] = 0;
        passesCall_[routine] = 1;
        const auto last = static_cast<std::uint16_t>(outcome.to - 1);
        found_.texts.push_back(FoundRange{static_cast<std::uint16_t>(after), last});
        trials_.markData(after, last);
        addEntry(outcome.to, EntryReason::AfterCallData, routine, text ? 1 : 0);
    }
    return found_.texts.size() != texts || found_.noReturn.size() != noReturn;
}

void Analyzer::runEntriesForward() {
    if (image_.isPastEnd(image_.lowest())) return;
    // Reset first, then the interrupts, then an entry without a vector.
    std::vector<std::pair<std::uint16_t, std::int32_t>> entries;
    auto add = [&](std::uint32_t address, std::int32_t by) {
        if (address > 0xFFFF || !image_.isLoaded(address)) return;
        for (const auto &e : entries)
            if (e.first == address) return;
        entries.emplace_back(static_cast<std::uint16_t>(address), by);
    };
    if (image_.reachesTop()) {
        for (int i = vectorCount - 1; i >= 0; i--) {
            const std::uint32_t v = firstVector + 2u * static_cast<std::uint32_t>(i);
            if (image_.isLoaded(v) && image_.isLoaded(v + 1)) add(image_.byteAt(v) << 8 | image_.byteAt(v + 1), i);
        }
    }
    if (startAddress_ && *startAddress_ != 0) add(*startAddress_, runFrom + static_cast<std::int32_t>(*startAddress_));
    if (!image_.reachesTop()) {
        std::uint32_t lowest = image_.lowest();
        while (lowest < image_.highest() && !image_.isLoaded(lowest)) lowest++;
        add(lowest, runFrom + static_cast<std::int32_t>(lowest));
    }
    for (const auto &[entry, by] : entries) {
        // Once from each, when the trace has followed it: the rules have
        // then seen its code.
        if (!trace_->flags.has(entry, AddressFlag::Code) ||
            std::find(entriesRun_.begin(), entriesRun_.end(), entry) != entriesRun_.end())
            continue;
        entriesRun_.push_back(entry);
        for (const RunFinding &f : runner().runEntry(entry)) {
            if (!image_.contains(f.address) || trials_.isData(f.address)) continue;
            switch (f.kind) {
            case RunFinding::Kind::Stored: {
                // A word may be any number: a JMP slot, a pseudo-vector or
                // a value no counter starts from.
                const bool slot = f.jumpSlot || pseudoVectorName(f.where - 1u);
                if (!slot && (f.address < 0x100 || (f.address & 0xFF) == 0)) continue;
                if (trials_.accept(f.address)) addEntry(f.address, EntryReason::StoredByRun, f.where, -1, by);
                break;
            }
            case RunFinding::Kind::Jumped:
                if (trials_.accept(f.address)) addEntry(f.address, EntryReason::JumpedByRun, f.where, -1, by);
                break;
            case RunFinding::Kind::Copied:
                if (trials_.accept(f.address)) addEntry(f.address, EntryReason::CopiedByRun, f.where, -1, by);
                break;
            }
        }
    }
}

}  // namespace tamsil

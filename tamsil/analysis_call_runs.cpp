// Calls run from their sites (analysis_call_runs.h). What a run shows is
// checked as every other guess is.
#include "analysis_call_runs.h"

#include <algorithm>

#include "hc11/instruction_set.h"
#include "routine_walk.h"

namespace tamsil {

namespace {

// A JSR or BSR that names its routine.
bool namedCall(const Instruction &insn) {
    const hc11::MnemonicFacts *f = factsOf(insn);
    return f && f->flow == hc11::Flow::Call && !hc11::indexed(insn.reading->row->mode) && insn.referenceCount > 0 &&
           insn.references[0].kind == ReferenceKind::Label;
}

// An SWI: the chip's system call, through the vector at $FFF6.
bool systemCall(const Instruction &insn) {
    const hc11::MnemonicFacts *f = factsOf(insn);
    return f && f->mnemonic == hc11::Mnemonic::SWI;
}
constexpr std::uint32_t swiVector = 0xFFF6;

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

CodeRunner &CallRuns::runner(const TraceResult &trace) {
    if (!runner_) {
        // A page for the stack of the call runs that the image does not
        // load and the traced code does not name, from $7F00 down.
        int chosen = -1;
        for (int page = 0x7F; page >= 0x02 && chosen < 0; page--) {
            bool free = true;
            for (std::uint32_t a = static_cast<std::uint32_t>(page) << 8; free && a < (page + 1u) << 8; a++)
                free = !image_.isLoaded(a) && trace.flags.bits(static_cast<std::uint16_t>(a)) == 0;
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

bool CallRuns::touchesItsFrame(std::uint16_t routine) const {
    // PULA, PULB, PULX, PULY, INS; TSX, TSY.
    return anyInRoutine(decoder_, trials_, routine, frameSearch, [](const Instruction &, const hc11::MnemonicFacts &f) {
        return (f.flow == hc11::Flow::Next && f.stack < 0) || f.mnemonic == hc11::Mnemonic::TSX ||
               f.mnemonic == hc11::Mnemonic::TSY;
    });
}

// The first instructions from an address, up to four and as far as the
// first that changes the flow: defined by the chip, no TEST, loaded. (A
// trial would meet the bytes after the call, which the trace decoded
// before their text was known.)
bool CallRuns::holdsCode(std::uint16_t address) const {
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

void CallRuns::decided(Findings &found, std::uint16_t site) {
    siteRun_[site] = siteDecided;
    found.calls.push_back(FoundCall{site, CallFact::DecidedByItsRun});
}

std::optional<std::uint16_t> CallRuns::runSite(std::uint16_t a, const AnalysisRound &round, Findings &found) {
    if (siteRun_[a]) return std::nullopt;
    const Instruction insn = decoder_.decodeWithoutText(a);
    // A JSR or BSR to its routine; an SWI to the routine of its vector,
    // which may read the bytes after the SWI (a system call's number
    // and arguments) and move the stacked return address past them.
    CallFrame entered = CallFrame::Subroutine;
    std::uint16_t routine = 0;
    if (namedCall(insn)) {
        routine = insn.references[0].address;
    } else if (systemCall(insn) && image_.isLoaded(swiVector) && image_.isLoaded(swiVector + 1u)) {
        routine = static_cast<std::uint16_t>(image_.byteAt(swiVector) << 8 | image_.byteAt(swiVector + 1u));
        entered = CallFrame::Interrupt;
    } else {
        return std::nullopt;
    }
    const std::uint32_t after = a + insn.length;
    if (!image_.contains(routine) || !trials_.isCode(routine) || after > 0xFFFF) return std::nullopt;
    Called &kind = called_[routine];
    if (kind == Called::NotAsked) kind = touchesItsFrame(routine) ? Called::EachSite : Called::NotRun;
    if (kind == Called::NotRun) return std::nullopt;
    if (kind == Called::Returns || kind == Called::NeverReturns) {
        decided(found, a);
        return std::nullopt;
    }
    siteRun_[a] = 1;
    const CallOutcome outcome = runner(round.trace()).runCall(routine, static_cast<std::uint16_t>(after), entered);
    // An SWI whose routine never comes back is a breakpoint into a
    // monitor as often as an end: what follows it is left to the trace.
    if (outcome.kind == CallOutcome::Kind::NeverReturns && entered == CallFrame::Interrupt) return std::nullopt;
    if (outcome.kind == CallOutcome::Kind::NeverReturns) {
        // Also one that drops its return address (PULX) first: the
        // error stop of a program that restarts through the watchdog.
        kind = Called::NeverReturns;
        decided(found, a);
        if (!round.neverReturns(routine)) found.noReturn.push_back(routine);
        return std::nullopt;
    }
    if (outcome.kind == CallOutcome::Kind::Unknown) {
        // What no site can know, or what three sites in a row could
        // not: the rules decide for the routine's calls.
        if (!outcome.readsReturnAddress || ++unknownRuns_[routine] >= unknownRunsOfARoutine) kind = Called::NotRun;
        return std::nullopt;
    }
    if (outcome.to == after) {
        decided(found, a);
        unknownRuns_[routine] = 0;
        if (!outcome.readsReturnAddress) {
            kind = Called::Returns;
            found.calls.push_back(FoundCall{routine, CallFact::ReturnsToItsCall});
        }
        return std::nullopt;
    }
    // Past the call: the bytes between are its text or parameters.
    if (outcome.to < after || outcome.to - after > longestCallData || !image_.contains(outcome.to)) return std::nullopt;
    bool free = true, text = true;
    for (std::uint32_t b = after; b < outcome.to && free; b++) {
        free = image_.isLoaded(b) && !trials_.isKnownData(b);
        text = text && printableOrControl(image_.byteAt(b));
    }
    // The code the call comes back to must hold as every guess's does.
    if (!free || !image_.isLoaded(outcome.to)) return std::nullopt;
    if (!holdsCode(outcome.to)) return std::nullopt;
    decided(found, a);
    unknownRuns_[routine] = 0;
    if (!passesCall_[routine]) {
        passesCall_[routine] = 1;
        found.calls.push_back(FoundCall{routine, CallFact::ReturnsPastItsCall});
    }
    const auto last = static_cast<std::uint16_t>(outcome.to - 1);
    found.texts.push_back(FoundRange{static_cast<std::uint16_t>(after), last});
    trials_.markData(after, last);
    if (entered == CallFrame::Interrupt)
        found.entries.push_back(FoundEntry{outcome.to, EntryReason::AfterSwiData, a, text ? 1 : 0});
    else
        found.entries.push_back(FoundEntry{outcome.to, EntryReason::AfterCallData, routine, text ? 1 : 0});
    return outcome.to;
}

std::optional<std::uint16_t> CallRuns::nextCall(std::uint32_t from) const {
    std::uint32_t a = from;
    for (std::size_t i = 0; i < chainSearch; i++) {
        if (a > 0xFFFF || trials_.heldLength(a) == 0 || trials_.isKnownData(a)) return std::nullopt;
        const Instruction insn = decoder_.decodeWithoutText(a);
        if (namedCall(insn) || systemCall(insn)) return static_cast<std::uint16_t>(a);
        if (insn.endsPath || !factsOf(insn)) return std::nullopt;
        a += insn.length;
    }
    return std::nullopt;
}

Findings CallRuns::run(const AnalysisRound &round) {
    Findings found;
    for (std::uint16_t a : trials_.starts()) {
        std::optional<std::uint16_t> next = runSite(a, round, found);
        // The code after a call's text is traced only in the next round;
        // the calls on its way run now, so that a help screen of a hundred
        // calls, each with its line of text after it, takes one round.
        for (std::size_t chained = 0; next && chained < longestChain; chained++) {
            const std::optional<std::uint16_t> site = nextCall(*next);
            if (!site) break;
            next = runSite(*site, round, found);
        }
    }
    return found;
}

}  // namespace tamsil
